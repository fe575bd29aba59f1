/*
 * Plays a scripted movie by acting as the stage of the script held in Movie: it makes the models,
 * lights, proxies and effects that the script names by integer ids. The constructor builds the
 * scene, camera and overlay before it loads the script, Set_Active starts the movie, Think
 * advances it by one frame and Render draws the layers from the sky forward to the overlay. Maps
 * lead from the ids to the objects, and an id they do not know finds nothing. Objects that use
 * others are taken down first, and the global texture settings changed at the start are put back
 * at the end.
 */
#include "app/Client/movies/view/movie_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Qflib/ini.h"
#include "app/Audio/model_sound.h"
#include "app/Audio/sound_library.h"
#include "app/Client/figures/attached_postate.h"
#include "app/Client/figures/shiputils.h"
#include "app/Client/interface/ui_mesh.h"
#include "app/Client/movies/view/movie_overlay.h"
#include "app/Client/movies/view/movie_view_common.h"
#include "app/Client/session/sclient.h"
#include "app/Client/session/starbase_info.h"
#include "app/Client/world/backint.h"
#include "app/Client/world/basset.h"
#include "app/Client/world/client_object.h"
#include "app/Client/world/eff_o.h"
#include "app/Client/world/stars.h"
#include "app/input/input.h"
#include "app/input/input_dispatcher.h"
#include "app/input/input_event.h"
#include "base/report/debug_report.h"
#include "engine/audio/sound_effect.h"
#include "engine/core/assetmgr.h"
#include "engine/core/camera.h"
#include "engine/core/dazzle.h"
#include "engine/core/light.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/device/draw2d.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/font3d.h"
#include "engine/device/textureloader.h"
#include "engine/mesh/dx8renderer.h"
#include "engine/models/predlod.h"
#include "platform/window/window.h"

namespace {

using movie_view::HALF_PI;
using movie_view::HORIZONTAL_HALF_FOV;
using movie_view::Release;
using movie_view::Take_Out;
using movie_view::VERTICAL_HALF_FOV;

constexpr int32_t PROXY_OBJECT_KIND = 41;

// The movie's object ids count down from -1, process-wide, so that no two movies reuse an id that an
// effect of the client may still name.
int32_t MovieObjectCounter = 0;

}  // namespace

// ---- camera ----

Matrix3x4 Movie_Camera_Transform(const Matrix3x4& base, bool max_camera, bool mouse_camera, float mouse_x,
                                 float mouse_y, float mouse_range) {
  Matrix3x4 m = base;
  if (!max_camera) {
    // Rotations do not commute, so these two quarter turns must stay in this order and come before
    // the mouse turns. A max camera is taken as it stands.
    m.Rotate_Y(-HALF_PI);
    m.Rotate_Z(-HALF_PI);
  }
  if (mouse_camera) {
    // The mouse position 0.5 is the centre and turns nothing. At x = 1 a max camera with a range
    // of 0.4 yaws by -0.2 radians; without a max camera the range is ignored and the yaw is -0.5.
    const float scale = max_camera ? mouse_range : 1.0f;
    const float yaw = -(mouse_x - 0.5f) * scale;
    const float pitch = -(mouse_y - 0.5f) * scale;
    m.Rotate_Y(yaw);
    m.Rotate_X(pitch);
  }
  return m;
}

// ---- the pieces the view hands out ----

class ScriptedMovieViewClass::OrbitalView : public ViewInterface {
 public:
  explicit OrbitalView(ScriptedMovieViewClass& view) : View(view) {}
  // Read from the view at each call, so that Create_Orbitals can set the scene and the id after
  // this object is made. The view must outlive it.
  SceneClass* Get_Orbital_Scene() override { return View.OrbitalScene; }
  int Get_Sector() override { return View.OrbitalID; }

 private:
  ScriptedMovieViewClass& View;
};

// Turns a dispatcher command back into a key for Handle_Key. It is reference counted and can
// outlive the view, so the destructor clears View, after which Execute answers false.
class ScriptedMovieViewClass::KeyReceiver : public CommandReceiverClass {
 public:
  explicit KeyReceiver(ScriptedMovieViewClass* view) : View(view) {}
  bool Execute(uint32_t value) override {
    if (View == nullptr) return false;
    InputEvent key;
    key.Code = uint16_t(value);
    return View->Handle_Key(key);
  }
  ScriptedMovieViewClass* View;
};

// The rate is kept per component and signed: from 0.2 to 0.8 in 2 s gives 0.3 per second. A time
// under 0.0001 s would make the division useless, so the colour jumps and the zero rate makes Step
// return at once.
void ScriptedMovieViewClass::ColorGlide::Start(const Vector3& from, const Vector3& to, float seconds) {
  if (seconds >= 0.0001f) {
    Current = from;
    Target = to;
    Rate = (Target - Current) / seconds;
  } else {
    Current = Target = to;
    Rate = Vector3(0.0f, 0.0f, 0.0f);
  }
}

// The components arrive separately: one whose step would pass its target is set to it and its rate
// becomes zero. When all three rates are zero the glide is over and later calls cost nothing.
void ScriptedMovieViewClass::ColorGlide::Step(float seconds) {
  if (Rate.x == 0.0f && Rate.y == 0.0f && Rate.z == 0.0f) return;
  float* current[3] = {&Current.x, &Current.y, &Current.z};
  float* rate[3] = {&Rate.x, &Rate.y, &Rate.z};
  const float target[3] = {Target.x, Target.y, Target.z};
  for (int i = 0; i < 3; ++i) {
    const float step = *rate[i] * seconds;
    if (std::fabs(step) > std::fabs(target[i] - *current[i])) {
      *current[i] = target[i];
      *rate[i] = 0.0f;
    } else {
      *current[i] += step;
    }
  }
}

// ---- life ----

ScriptedMovieViewClass::ScriptedMovieViewClass(void* owner, const char* script_file, MovieClientInterface* client)
    : SessionMovieView(owner, VIEW_MODE), ClientInterface(client), Movie(*this) {
  // A missing client interface is reported but construction goes on, which is why the uses of the
  // pointer test it again.
  if (ClientInterface == nullptr) G_Assert_Failed("ClientInterface", TESS_SOURCE_NAME, __LINE__);
  SpaceClientClass* sclient = ClientInterface != nullptr ? ClientInterface->Get_Client() : nullptr;
  CameraEffects = std::make_unique<CameraEffectsClass>(this, sclient);
  ViewerSettings = std::make_unique<SceneSettingsClass>();
  Scene = new SceneClass;
  Camera = new CameraClass;
  Camera->Set_Clip_Planes(20.0f, 100000.0f);
  // The constants are half angles, while the view plane takes the full ones.
  Camera->Set_View_Plane(2.0f * HORIZONTAL_HALF_FOV, 2.0f * VERTICAL_HALF_FOV);
  // Kept apart from the camera's own transform because Update_Camera overwrites that one each
  // frame. Turning the camera from its last result would add up the rotations frame after frame.
  CameraBase = Camera->Get_Transform();
  // The interface objects of the view.
  UIViewClass::Init();
  // Must come before the fade calls below, which are ignored while no overlay exists.
  Screen_Fade_Init();
  // Textures load in the foreground while the movie lives, so that none shows late, and one the movie
  // shows again after a while is still there.
  SavedBackgroundLoading = QF3D::Is_Background_Texture_Loading_Enabled();
  QF3D::Enable_Background_Texture_Loading(false);
  SavedTextureIdleAge = TextureLoader::Get_Inactivity_Override();
  TextureLoader::Set_Inactivity_Override(TEXTURE_IDLE_AGE_MS);
  Load_Script(script_file);
  if (Movie.Get_Pad_Time() > 0) {
    // Zero seconds make both changes jump, so the movie opens on full black. Think fades it away
    // over one second once the clock reaches the pad time.
    Screen_Fade_Set_Color(0.0f, 0.0f, 0.0f, 0.0f);
    Screen_Fade_Set_Opacity(1.0f, 0.0f);
  }
  StatisticsFont = new Font3DInstanceClass("font12x16.tga");
  StatisticsText2D = std::make_unique<Draw2DTextClass>(StatisticsFont);
  StatisticsText2D->Set_Coordinate_Range(Draw2DClass::Get_Screen_Resolution());
  StatisticsText2D->Enable_Alpha(true);
  // The keys reach the view through its own dispatcher, which the session hands every key its
  // windows did not take.
  Keys = new KeyReceiver(this);
  for (uint16_t code : {KEY_ESCAPE, KEY_SPACE, KEY_PAGE_DOWN, KEY_NUMPAD_PLUS}) {
    InputEvent key;
    key.Code = code;
    // The key code is also the command value, from which Execute rebuilds the key. The view's
    // address marks the registrations as its own and is what the destructor unregisters them by.
    Get_Input_Dispatcher()->Register(key, Keys, code, reinterpret_cast<uintptr_t>(this));
  }
}

ScriptedMovieViewClass::~ScriptedMovieViewClass() {
  if (Keys != nullptr) {
    // This list must match the one in the constructor, or a key would stay registered after the
    // view is gone.
    for (uint16_t code : {KEY_ESCAPE, KEY_SPACE, KEY_PAGE_DOWN, KEY_NUMPAD_PLUS}) {
      InputEvent key;
      key.Code = code;
      Get_Input_Dispatcher()->Unregister(key, reinterpret_cast<uintptr_t>(this));
    }
    // Cleared before the release, since anyone still holding a reference could call Execute and
    // would reach a destroyed view.
    Keys->View = nullptr;
    Keys->Release_Ref();  // the view's own reference; the dispatcher gave up its registrations above
    Keys = nullptr;
  }
  // Skipped when Shutdown has already released the scenes; the flag keeps this from happening
  // twice.
  if (!Shut) Release_Scenes();
  // The script's objects: proxies leave the client, models their scenes.
  Movie.Release_Stage_Objects();
  while (!Proxies.empty()) Remove_Proxy(Proxies.begin()->first);
  // The proxies removed above were given the models' render objects, so the models go after them,
  // and while Scene still exists.
  for (auto& [id, model] : Models) {
    (void)id;
    if (model != nullptr) model->Remove_From_Scene();
  }
  Models.clear();
  for (auto& [id, light] : Lights) {
    (void)id;
    // The light leaves its scene or bone first; then the view gives up the reference it has held
    // since Create_Light.
    Take_Out(light);
    Release(light);
  }
  Lights.clear();
  ViewerSettings.reset();
  for (auto& sound : MeshSounds) sound->Stop(true);
  MeshSounds.clear();
  Stop_All_Sounds();
  // Effects that were created but not added still belong to the view. Those passed to Add_Effect
  // have left this map and are not deleted here.
  for (auto& [id, effect] : HeldEffects) {
    (void)id;
    delete effect;
  }
  HeldEffects.clear();
  CameraEffects.reset();
  Screen_Fade_Shutdown();
  ClientInterface.reset();
  StatisticsText2D.reset();
  Release(StatisticsFont);
  Release(Camera);
  Release(Scene);
  // Comes after the models, camera and scenes are given up, so that the assets they used can count
  // as unused.
  if (QF3DAssetManager* assets = QF3DAssetManager::Get_Instance())
    assets->Free_Unused_Assets();
  else
    G_Assert_Failed("AssetManager", TESS_SOURCE_NAME, __LINE__);
  DX8MeshRenderer::Invalidate();
  DX8Wrapper::Resource_Manager_Discard_Bytes(0);
  QF3D::Enable_Background_Texture_Loading(SavedBackgroundLoading);
  TextureLoader::Set_Inactivity_Override(SavedTextureIdleAge);
}

void ScriptedMovieViewClass::Release_Scenes() {
  // Only the light is taken out here. The settings object itself stays until the destructor,
  // because Render asks it for the background colour.
  if (ViewerSettings != nullptr) Take_Out(ViewerSettings->Peek_Light());
  // What draws into a scene goes before that scene: the background, then the star field, then the
  // orbitals, with their dazzle layer last.
  if (Background != nullptr) {
    Background->Set_View(nullptr, false);
    Release(Background);
  }
  if (StarField != nullptr) Take_Out(StarField);
  Release(StarField);
  Release(StarsScene);
  Release(BackgroundScene);
  Orbitals.reset();
  Release(OrbitalScene);
  BackgroundDazzles.reset();
}

void ScriptedMovieViewClass::Shutdown() {
  if (!Shut) {
    Shut = true;
    Release_Scenes();
  }
  ClientViewClass::Shutdown();
}

// Answers whether the movie had been started by an earlier call, so the first activation gives
// false, as do a deactivation and a script that is not loaded. Deactivating clears the client's
// camera but leaves Started set, so the movie is not started anew by the next activation.
bool ScriptedMovieViewClass::Set_Active(bool active) {
  if (!active) {
    if (ClientInterface != nullptr) ClientInterface->Set_Camera(nullptr);
    return false;
  }
  if (ClientInterface != nullptr) ClientInterface->Set_Camera(Camera);
  if (!Movie.Is_Loaded()) return false;
  const bool old = Started;
  Started = true;
  return old;
}

// A movie that was not yet activated also counts as finished, so a caller must activate it before
// asking for its end.
bool ScriptedMovieViewClass::Is_Finished() const { return !Movie.Is_Loaded() || !Started || Movie.Is_Ended(); }

bool ScriptedMovieViewClass::Handle_Key(const InputEvent& event) {
  // Releases are left alone, or one stroke of Page Down would switch the camera twice.
  if ((event.Flags & INPUT_FLAG_RELEASE) != 0) return false;
  switch (event.Code) {
    case KEY_ESCAPE:
      Movie.Set_Ended();
      return true;
    case KEY_PAGE_DOWN:
      Movie.Next_Camera();
      return true;
    case KEY_SPACE:
    case KEY_NUMPAD_PLUS:
      // Pause and skip belong to a debug capability that this client never grants.
      return true;
    default:
      return false;
  }
}

// ---- frame ----

void ScriptedMovieViewClass::Think() {
  // One step in milliseconds serves all the updates of this frame and the frame rate in the
  // statistics.
  FrameStep = QF3D::Get_Frame_Time();
  // 2. The pad's fade-in, once.
  if (!PadFadeStarted && Movie.Get_Pad_Time() > 0 && Movie.Get_Clock() >= Movie.Get_Pad_Time()) {
    PadFadeStarted = true;
    Screen_Fade_Set_Opacity(0.0f, 1.0f);
  }
  // Until the view is activated the commands wait, while the models, sounds, overlay and colours
  // below are updated all the same.
  if (Started) Process_Commands();
  // 4. The first update starts the soundtrack and ends there.
  if (!SoundtrackStarted) {
    if (!Movie.Get_Soundtrack().empty()) SoundLibraryClass::Play_Sound(Movie.Get_Soundtrack().c_str(), 2);
    SoundtrackStarted = true;
    // The commands of this first pass have already run, but the models, camera and overlay get
    // their first update in the next one.
    return;
  }
  for (auto& [id, model] : Models) {
    (void)id;
    if (model == nullptr) {
      Fail_If_Reported("(*itor).Mesh == NULL", TESS_SOURCE_NAME, __LINE__);
      return;
    }
    model->Update();
  }
  UIViewClass::Think();
  // Follows the model updates, so that a camera on a bone takes the pose of this frame. It sets
  // the whole transform, so a change made to the camera earlier in the frame would be lost; the
  // camera effects therefore come after it.
  Update_Camera();
  if (CameraEffects != nullptr) CameraEffects->Update();
  for (auto& sound : MeshSounds) sound->Update(int(Movie.Get_Clock()), float(FrameStep) * 0.001f);
  Screen_Fade_Update(FrameStep);
  const float seconds = float(FrameStep) * 0.001f;
  Ambient.Step(seconds);
  Fog.Step(seconds);
  if (Scene == nullptr) {
    Fail_If_Reported("ScriptedScene == NULL", TESS_SOURCE_NAME, __LINE__);
  } else {
    // Written each frame even when no glide runs, so a colour set directly on the scene lasts only
    // until the next full Think. Changes have to go through Ambient and Fog.
    Scene->Set_Ambient_Light(Ambient.Current);
    Scene->Set_Fog_Color(Fog.Current);
  }
  // The factor is 1/3600, so the orbitals get their step in hours: 36 s would be 0.01.
  if (Orbitals != nullptr && Camera != nullptr) Orbitals->Update(*Camera, seconds * 0.00027777778f, false);
}

void ScriptedMovieViewClass::Update_Camera() {
  if (Camera == nullptr) {
    Fail_If_Reported("ScriptedCamera == NULL", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  // The base: the bone's transform while the camera rides one, else the transform the movie gave it.
  if (RenderObjClass* host = Camera->Get_Container()) CameraBase = host->Get_Bone_Transform(host->Get_Sub_Object_Bone(Camera));
  // The last position is kept as a member, so a mouse that moves by no more than 0.0001 in both
  // directions leaves the view exactly still. Without a mouse camera the two values are passed on
  // but not used.
  float x = LastMouseX, y = LastMouseY;
  if (Movie.Is_Mouse_Camera()) {
    float mx = 0.0f, my = 0.0f;
    Input_Get_Mouse_Position(mx, my);
    if (std::fabs(mx - LastMouseX) > 0.0001f || std::fabs(my - LastMouseY) > 0.0001f) {
      LastMouseX = x = mx;
      LastMouseY = y = my;
    }
  }
  Camera->Set_Transform(Movie_Camera_Transform(CameraBase, Movie.Is_Max_Camera(), Movie.Is_Mouse_Camera(), x, y,
                                               Movie.Get_Mouse_Range()));
}

// Draws a scene with its own clip planes and depth range and puts the camera's values back, since
// the following layers share the camera. With zmin and zmax both 1 all of the scene lands at the
// far depth, so later layers cover it however near it is in its own units. The camera must not be
// null.
void ScriptedMovieViewClass::Render_Layer(SceneClass* scene, float znear, float zfar, float zmin, float zmax) {
  float saved_near = 0.0f, saved_far = 0.0f, saved_min = 0.0f, saved_max = 1.0f;
  Camera->Get_Clip_Planes(saved_near, saved_far);
  Camera->Get_Depth_Range(saved_min, saved_max);
  Camera->Set_Clip_Planes(znear, zfar);
  Camera->Set_Depth_Range(zmin, zmax);
  QF3D::Render(scene, Camera);
  Camera->Set_Clip_Planes(saved_near, saved_far);
  Camera->Set_Depth_Range(saved_min, saved_max);
}

void ScriptedMovieViewClass::Render(bool clear) {
  // Missing settings are reported, but the frame is still drawn, on black.
  if (ViewerSettings == nullptr) G_Assert_Failed("ViewerSettings", TESS_SOURCE_NAME, __LINE__);
  if (Scene == nullptr || Camera == nullptr) {
    G_Assert_Failed("ScriptedScene", TESS_SOURCE_NAME, __LINE__);
    // Leaves before Begin_Render, so that beginning and ending a frame stay paired.
    return;
  }
  const Vector3 background = ViewerSettings != nullptr ? ViewerSettings->Get_Background_Color() : Vector3(0, 0, 0);
  QF3D::Begin_Render(clear, true, background);
  Draw_Frame();
  QF3D::End_Render(true);
}

// Expects to run between Begin_Render and End_Render. The order of the layers matters: the
// background layers rely on being drawn first and on their depth ranges to stay behind the movie's
// scene.
void ScriptedMovieViewClass::Draw_Frame() {
  if (Scene == nullptr || Camera == nullptr) return;
  // Sky and stars at the far depth.
  if (BackgroundScene != nullptr) Render_Layer(BackgroundScene, 20.0f, 100000.0f, 1.0f, 1.0f);
  if (StarsScene != nullptr) Render_Layer(StarsScene, 50.0f, 150.0f, 1.0f, 1.0f);
  // The orbitals just in front of it, their dazzles behind everything.
  if (OrbitalScene != nullptr && Orbitals != nullptr) {
    // Set before the orbitals are rendered, so that their dazzles are gathered in this layer,
    // which is drawn separately below.
    if (BackgroundDazzles != nullptr) DazzleRenderObjClass::Set_Current_Dazzle_Layer(BackgroundDazzles.get());
    const float th = std::tan(Camera->Get_Horizontal_FOV() * 0.5f);
    const float tv = std::tan(Camera->Get_Vertical_FOV() * 0.5f);
    // The near distance is measured from the eye, but a clip plane is measured along the view
    // axis, and a corner ray is longer than its depth by this root. With both half angles at 45
    // degrees the root is 1.732, so a distance of 100 gives a plane at 57.7 and nothing is cut in
    // the corners.
    const float znear = Orbitals->Get_Near_Distance() / std::sqrt(1.0f + th * th + tv * tv);
    const float zfar = Orbitals->Get_Far_Distance();
    Render_Layer(OrbitalScene, znear, zfar, 0.95f, 1.0f);
    if (BackgroundDazzles != nullptr) {
      float saved_near = 0.0f, saved_far = 0.0f, saved_min = 0.0f, saved_max = 1.0f;
      Camera->Get_Clip_Planes(saved_near, saved_far);
      Camera->Get_Depth_Range(saved_min, saved_max);
      Camera->Set_Clip_Planes(znear, zfar);
      Camera->Set_Depth_Range(1.0f, 1.0f);
      BackgroundDazzles->Render(Camera);
      Camera->Set_Clip_Planes(saved_near, saved_far);
      Camera->Set_Depth_Range(saved_min, saved_max);
    }
  }
  // The movie's scene, its levels of detail within the budget.
  PredictiveLODOptimizerClass::Clear();
  // The visibility check has to stand between clearing and optimizing, because it supplies the
  // visible objects among which the optimizer shares the budget.
  Scene->Visibility_Check(Camera);
  PredictiveLODOptimizerClass::Optimize_LODs(LOD_BUDGET);
  QF3D::Render(Scene, Camera);
  // Drawn after the scene so that the fade covers it; the statistics text follows and stays
  // readable on a black screen.
  Screen_Fade_Render();
  StatisticsText.clear();
  if (Movie.Is_Debug_Mode() && Movie.Is_Showing_Current_Frame()) {
    // A step of 0 ms counts as 1 ms, which avoids a division by zero and shows a rate of 1000.
    const uint32_t step = FrameStep == 0 ? 1 : FrameStep;
    const float rate = 1.0f / (float(step) * 0.001f);
    const uint32_t clock = Movie.Get_Clock();
    const uint32_t pad = Movie.Get_Pad_Time();
    // Counts 30 frames per second from the end of the pad: a clock of 3500 with a pad of 500 gives
    // frame 90. The comparison keeps the unsigned difference from wrapping during the pad, and the
    // 64-bit product keeps long running times from overflowing.
    const unsigned frame = clock > pad ? unsigned((uint64_t(clock - pad) * 30u) / 1000u) : 0u;
    const unsigned polys = DX8Wrapper::Get_Last_Frame_Polygons();
    const unsigned verts = DX8Wrapper::Get_Last_Frame_Vertices();
    char text[512];
    std::snprintf(text, sizeof text, "Frame: %d  Frame Rate: %f\n%d Polys/frame (%dk pps)\n%d Verts/frame (%dk vps)\n",
                  int(frame), double(rate), int(polys), int(float(polys) * rate / 1000.0f), int(verts),
                  int(float(verts) * rate / 1000.0f));
    StatisticsText = text;
    StatisticsText2D->Reset();
    StatisticsText2D->Set_Location(Vector2(0.0f, 0.0f));
    StatisticsText2D->Draw_Text(text, 0xFFFF0000u);
    StatisticsText2D->Render();
  }
}

// ---- stage: models ----

UIMeshClass* ScriptedMovieViewClass::Peek_Model(MovieModelId model) const {
  // An id erased by Destroy_Model is no longer found, so calls that reach a model through here
  // quietly do nothing for it.
  const auto found = Models.find(model);
  return found != Models.end() ? found->second.get() : nullptr;
}

RenderObjClass* ScriptedMovieViewClass::Model_Object(MovieModelId model) const {
  UIMeshClass* mesh = Peek_Model(model);
  return mesh != nullptr ? mesh->Peek_Render_Obj() : nullptr;
}

LightClass* ScriptedMovieViewClass::Peek_Light(MovieLightId light) const {
  const auto found = Lights.find(light);
  return found != Lights.end() ? found->second : nullptr;
}

// The answer 0 means failure: no name, or a name that yields no render object. An id is taken from
// the counter only after success, and a failed mesh is freed on return.
MovieModelId ScriptedMovieViewClass::Create_Model(const char* name, bool ship) {
  if (name == nullptr || name[0] == '\0') return 0;
  std::unique_ptr<UIMeshClass> mesh;
  if (ship) {
    SpaceClientClass* client = ClientInterface != nullptr ? ClientInterface->Get_Client() : nullptr;
    mesh = std::make_unique<UIMeshClass>(name, static_cast<void*>(client));
  } else {
    mesh = std::make_unique<UIMeshClass>(name, 1);
  }
  RenderObjClass* object = mesh->Peek_Render_Obj();
  if (object == nullptr) return 0;
  mesh->Add_To_Scene(Scene);
  object->Set_Always_Visible(true);
  // Starts at the highest level number, 3 for a count of 4. Without the test a count of 0 would
  // ask for level -1.
  if (object->Get_LOD_Count() > 0) object->Set_LOD_Level(object->Get_LOD_Count() - 1);
  // The model stands still until Play_Animation clears the step flag; the frozen flag goes then
  // too unless the animation is to be held.
  mesh->Set_Play_Mode(UIMeshClass::PLAY_STEP | UIMeshClass::PLAY_FROZEN);
  const MovieModelId id = NextModel++;
  Models[id] = std::move(mesh);
  return id;
}

void ScriptedMovieViewClass::Destroy_Model(MovieModelId model) {
  const auto found = Models.find(model);
  if (found == Models.end()) return;
  // The id stays known (camera entries and proxies keep it) but names nothing any more.
  if (found->second != nullptr) {
    // A camera riding this model is detached before the model goes. CameraBase keeps the bone's
    // last transform, so the picture stays where it was.
    Take_Out(Camera->Get_Container() == found->second->Peek_Render_Obj() ? Camera : nullptr);
    found->second->Remove_From_Scene();
  }
  Models.erase(found);
}

void ScriptedMovieViewClass::Play_Animation(MovieModelId model, const char* animation, bool cycle, int32_t first_frame,
                                            int32_t last_frame, bool hold) {
  UIMeshClass* mesh = Peek_Model(model);
  if (mesh == nullptr) return;
  // The movie's animation uses key 0, so removing that key first makes the new animation replace
  // the old one instead of joining it.
  mesh->Remove_Animations_With_Key(0);
  mesh->Set_Play_Mode(mesh->Get_Play_Mode() & ~UIMeshClass::PLAY_STEP);
  mesh->Add_Animation(0, animation, cycle, false, false, first_frame, last_frame);
  const int mode = mesh->Get_Play_Mode();
  mesh->Set_Play_Mode(hold ? (mode | UIMeshClass::PLAY_FROZEN) : (mode & ~UIMeshClass::PLAY_FROZEN));
}

void ScriptedMovieViewClass::Set_Model_Hidden(MovieModelId model, bool hidden) {
  if (RenderObjClass* object = Model_Object(model)) object->Set_Hidden(hidden);
}

// Answers -1 for an unknown model, a null name or a missing bone. Since 0 is a valid answer, the
// root, callers must test for less than zero.
int32_t ScriptedMovieViewClass::Find_Bone(MovieModelId model, const char* bone) {
  RenderObjClass* object = Model_Object(model);
  if (object == nullptr || bone == nullptr) return -1;
  const int index = object->Get_Bone_Index(bone);
  if (index > 0) return index;
  // Index 0 is also the answer for an unknown name: only the root's own name counts.
  const char* root = object->Get_Num_Bones() > 0 ? object->Get_Bone_Name(0) : nullptr;
  return root != nullptr && strcasecmp(root, bone) == 0 ? 0 : -1;
}

// Just the render object leaves its scene or host; the model stays in the map and can be attached
// somewhere else under the same id.
void ScriptedMovieViewClass::Remove_Model_From_Scene(MovieModelId model) { Take_Out(Model_Object(model)); }

bool ScriptedMovieViewClass::Attach_Model_To_Bone(MovieModelId model, MovieModelId host, const char* bone) {
  UIMeshClass* object = Peek_Model(model);
  UIMeshClass* host_mesh = Peek_Model(host);
  // All checks come before the model is taken out, so a missing host or bone leaves it where it
  // was.
  if (object == nullptr || host_mesh == nullptr || Find_Bone(host, bone) < 0) return false;
  Take_Out(object->Peek_Render_Obj());
  return host_mesh->Attach_Mesh_To_Bone(object, bone);
}

// ---- stage: camera ----

void ScriptedMovieViewClass::Attach_Camera_To_Bone(MovieModelId model, const char* bone) {
  // The zero angles mean that the present view plane is kept.
  Attach_Camera_To_Bone_Index(model, Find_Bone(model, bone), 0.0f, 0.0f);
}

void ScriptedMovieViewClass::Attach_Camera_To_Bone_Index(MovieModelId model, int32_t bone, float horizontal,
                                                         float vertical) {
  // The camera leaves its old host even when the new model turns out to be unknown. It then rides
  // nothing and stays at the last CameraBase.
  Take_Out(Camera);
  // A horizontal angle of 0 keeps the view plane, whatever the vertical one says.
  if (horizontal != 0.0f) Camera->Set_View_Plane(horizontal, vertical);
  RenderObjClass* host = Model_Object(model);
  if (host == nullptr) return;
  // The -1 that Find_Bone gives for a missing bone falls back to the root, so the camera still
  // follows the model.
  host->Attach_To_Bone(Camera, bone < 0 ? 0 : bone);
}

void ScriptedMovieViewClass::Set_Camera_View_Plane(float horizontal, float vertical) {
  Camera->Set_View_Plane(horizontal, vertical);
}

void ScriptedMovieViewClass::Set_Camera_Clip_Planes(float near_plane, float far_plane) {
  Camera->Set_Clip_Planes(near_plane, far_plane);
}

void ScriptedMovieViewClass::Shake_Camera(float amount, float seconds) {
  if (CameraEffects != nullptr) CameraEffects->Add_Effect(3, amount, seconds);
}

// ---- stage: lights ----

MovieLightId ScriptedMovieViewClass::Create_Light(bool directional) {
  auto* light = new LightClass(directional ? LightClass::DIRECTIONAL : LightClass::POINT);
  light->Set_Always_Visible(true);
  // A directional light works from the scene at once. A point light is only created here and has
  // no place until Attach_Light_To_Bone gives it one.
  if (directional) Scene->Add_Render_Object(light);
  const MovieLightId id = NextLight++;
  Lights[id] = light;
  return id;
}

bool ScriptedMovieViewClass::Remove_Light(MovieLightId id) {
  const auto found = Lights.find(id);
  if (found == Lights.end()) return false;
  LightClass* light = found->second;
  // Has to be read before Take_Out, which ends the placement. The answer tells whether the light
  // was in use, so a point light that was never attached is removed with false.
  const bool placed = light->Peek_Scene() != nullptr || light->Get_Container() != nullptr;
  Take_Out(light);
  Release(light);
  Lights.erase(found);
  return placed;
}

void ScriptedMovieViewClass::Attach_Light_To_Bone(MovieLightId id, MovieModelId model, const char* bone) {
  LightClass* light = Peek_Light(id);
  UIMeshClass* mesh = Peek_Model(model);
  if (light == nullptr || mesh == nullptr) return;
  // A directional light leaves the scene here, where Create_Light had put it, because it is about
  // to belong to the model's bone instead.
  Take_Out(light);
  mesh->Attach_To_Bone(light, bone);
}

void ScriptedMovieViewClass::Set_Light_Direction(MovieLightId id, const Vector3& direction) {
  LightClass* light = Peek_Light(id);
  const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
  // A zero vector gives no direction and would divide by zero below, so the light keeps its old
  // one.
  if (light == nullptr || length <= 0.0f) return;
  // A directional light shines along its Z axis.
  const Vector3 z(direction.x / length, direction.y / length, direction.z / length);
  // The helper vector must not be nearly parallel to z, or the cross product below would shrink
  // toward zero and could not be normalized. A direction close to the vertical therefore uses the
  // X axis.
  const Vector3 up = std::fabs(z.z) < 0.99f ? Vector3(0.0f, 0.0f, 1.0f) : Vector3(1.0f, 0.0f, 0.0f);
  // The cross products are x = up × z and y = z × x, which give a right-handed set of unit axes.
  // For the direction (0, -2, 0), z is (0, -1, 0), x is (1, 0, 0) and y is (0, 0, 1).
  Vector3 x(up.y * z.z - up.z * z.y, up.z * z.x - up.x * z.z, up.x * z.y - up.y * z.x);
  const float xl = std::sqrt(x.x * x.x + x.y * x.y + x.z * x.z);
  x = Vector3(x.x / xl, x.y / xl, x.z / xl);
  const Vector3 y(z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x);
  // Begins with the light's present transform because just the three axis columns are replaced;
  // the position in the fourth column stays.
  Matrix3x4 m = light->Get_Transform();
  const Vector3 axes[3] = {x, y, z};
  for (int column = 0; column < 3; ++column) {
    m[0][column] = axes[column].x;
    m[1][column] = axes[column].y;
    m[2][column] = axes[column].z;
  }
  light->Set_Transform(m);
}

bool ScriptedMovieViewClass::Get_Bone_Z_Axis(MovieModelId model, const char* bone, Vector3* axis) {
  const int32_t index = Find_Bone(model, bone);
  RenderObjClass* object = Model_Object(model);
  // On failure the caller's axis is left untouched, so it must not be used without checking the
  // answer.
  if (index < 0 || object == nullptr) return false;
  *axis = object->Get_Bone_Transform(index).Get_Z_Vector();
  return true;
}

void ScriptedMovieViewClass::Set_Light_Intensity(MovieLightId id, float intensity) {
  if (LightClass* light = Peek_Light(id)) light->Set_Intensity(intensity);
}

void ScriptedMovieViewClass::Set_Light_Far_Attenuation(MovieLightId id, float start, float end) {
  if (LightClass* light = Peek_Light(id)) light->Set_Far_Attenuation_Range(start, end);
}

void ScriptedMovieViewClass::Set_Light_Color(MovieLightId id, MovieLightColor which, const Vector3& color) {
  LightClass* light = Peek_Light(id);
  if (light == nullptr) return;
  switch (which) {
    case MovieLightColor::AMBIENT: light->Set_Ambient(color); break;
    case MovieLightColor::SPECULAR: light->Set_Specular(color); break;
    case MovieLightColor::DIFFUSE: light->Set_Diffuse(color); break;
  }
}

// ---- stage: scene ----

bool ScriptedMovieViewClass::Set_Ambient_Light(const Vector3& color, float seconds) {
  if (Scene == nullptr) return false;
  // Glides from the colour the scene shows now, so a call during a running glide continues from
  // there without a jump.
  Ambient.Start(Scene->Get_Ambient_Light(), color, seconds);
  return true;
}

bool ScriptedMovieViewClass::Turn_On_Fog(const Vector3& color, float start, float end, float seconds) {
  if (Scene == nullptr) return false;
  // The fog itself and its range apply at once; only the colour takes the given time.
  Scene->Set_Fog_Enable(true);
  Scene->Set_Fog_Range(start, end);
  Fog.Start(Scene->Get_Fog_Color(), color, seconds);
  return true;
}

bool ScriptedMovieViewClass::Turn_Off_Fog() {
  if (Scene == nullptr) return false;
  Scene->Set_Fog_Enable(false);
  return true;
}

void ScriptedMovieViewClass::Create_Skybox(int32_t asset_id) {
  // The scene and the background are made by the first call and kept; later calls just exchange
  // the backdrop.
  if (BackgroundScene == nullptr) BackgroundScene = new SceneClass;
  if (Background == nullptr) {
    Background = new BackgroundInterface(this, this, BackgroundScene);
    Background->Init();
    Background->Set_View(this, true);
  }
  RenderObjClass* sky = Create_Asset_Render_Obj(asset_id, Get_Base_Asset_Client(), 1.0f, Vector3(0, 0, 0));
  Background->Set_Backdrop(sky);
  // Gives up the reference gained by creating the object, so that the backdrop's holder alone
  // decides how long it lives.
  if (sky != nullptr) sky->Release_Ref();
}

void ScriptedMovieViewClass::Create_Stars(int32_t sector, int32_t budget) {
  if (StarsScene == nullptr) StarsScene = new SceneClass;
  // A second call replaces the star field but keeps its scene. The old field must leave the scene
  // before it is released.
  if (StarField != nullptr) {
    Take_Out(StarField);
    Release(StarField);
  }
  // A negative budget becomes 0, since the cast alone would turn it into a huge unsigned number.
  StarField = new StarFieldClass(budget < 0 ? 0u : uint32_t(budget));
  StarField->Load_Sector(sector);
  StarsScene->Add_Render_Object(StarField);
}

bool ScriptedMovieViewClass::Create_Orbitals(int32_t orbital_id) {
  char name[32];
  // Pads the number to four digits: id 7 reads orbital0007.ini.
  std::snprintf(name, sizeof name, "orbital%04d.ini", int(orbital_id));
  INIClass ini(name);
  // Tested before anything is changed, so a missing or empty file leaves the orbitals of an
  // earlier call in place.
  if (!ini.Is_Loaded() || ini.Section_Count() == 0) return false;
  if (OrbitalScene == nullptr) OrbitalScene = new SceneClass;
  if (BackgroundDazzles == nullptr) BackgroundDazzles = std::make_unique<DazzleLayerClass>();
  // Set before the sector loads, because the orbital manager asks for it through OrbitalView.
  OrbitalID = orbital_id;
  if (Orbitals == nullptr) Orbitals = std::make_unique<OrbitalManager>(this, new OrbitalView(*this));
  // Clears what an earlier call loaded, or the two sectors would be mixed.
  Orbitals->Remove_All();
  Orbitals->Load_Sector(ini);
  return true;
}

SplineDatabase* ScriptedMovieViewClass::Get_Spline_Database() {
  SpaceClientClass* client = ClientInterface != nullptr ? ClientInterface->Get_Client() : nullptr;
  return client != nullptr ? client->Peek_Spline_Database() : nullptr;
}

BaseAssetClientInterface* ScriptedMovieViewClass::Get_Base_Asset_Client() {
  SpaceClientClass* client = ClientInterface != nullptr ? ClientInterface->Get_Client() : nullptr;
  return client != nullptr ? client->Get_Object_Session() : nullptr;
}

// ---- stage: overlay and sound ----

void ScriptedMovieViewClass::Set_Screen_Fade_Color(float red, float green, float blue, float seconds) {
  Screen_Fade_Set_Color(red, green, blue, seconds);
}
void ScriptedMovieViewClass::Set_Screen_Fade_Opacity(float opacity, float seconds) {
  Screen_Fade_Set_Opacity(opacity, seconds);
}
void ScriptedMovieViewClass::Set_Letterbox(bool on, float seconds) { Screen_Fade_Set_Letterbox(on, seconds); }

bool ScriptedMovieViewClass::Play_Sound_2D(const char* sound, bool loop, float volume) {
  SoundEffectClass* effect = SoundLibraryClass::Play_Sound(sound, 0);
  if (effect == nullptr) return false;
  // A count of 0 repeats without end, 1 plays once.
  effect->Set_Loop_Count(loop ? 0 : 1);
  effect->Set_Volume(volume);
  effect->Play();
  effect->Release_Ref();  // the audio library keeps the playing sound
  return true;
}

void ScriptedMovieViewClass::Add_Mesh_Sound(const char* sound, const char* bone, MovieModelId model, bool loop,
                                            float volume) {
  auto mesh_sound = std::make_unique<MeshSoundClass>(sound, bone);
  mesh_sound->Loop = loop;
  mesh_sound->Volume = volume;
  // Taken from the same clock that Think passes to the sound's update, so the two values can be
  // compared.
  mesh_sound->StartFrame = int(Movie.Get_Clock());
  // With an unknown model the sound is still kept and updated, but it is attached to nothing.
  if (RenderObjClass* object = Model_Object(model)) mesh_sound->Attach_To_Mesh(object);
  MeshSounds.push_back(std::move(mesh_sound));
}

bool ScriptedMovieViewClass::Stop_Mesh_Sound(const char* sound) {
  for (auto it = MeshSounds.begin(); it != MeshSounds.end(); ++it) {
    if ((*it)->Name_Is(sound)) {
      (*it)->Stop(true);
      // Removes the first sound of that name and returns at once, since erasing makes the iterator
      // invalid. A second sound of the same name needs another call.
      MeshSounds.erase(it);
      return true;
    }
  }
  return false;
}

// ---- stage: ship looks ----

void ScriptedMovieViewClass::Set_Engine_Trails(MovieModelId model, bool on) {
  if (RenderObjClass* object = Model_Object(model)) Attach_Ship_Engine_Effects(object, on);
}

void ScriptedMovieViewClass::Set_Damage_Particles(MovieModelId model, const int32_t damage[4]) {
  RenderObjClass* object = Model_Object(model);
  if (object == nullptr) return;
  const int levels[4] = {damage[0], damage[1], damage[2], damage[3]};
  Attach_Ship_Damage_Effects(object, levels, damage[0], nullptr, -1);
}

void ScriptedMovieViewClass::Apply_Ship_Materials(MovieModelId model, const MovieShipMaterial parts[4]) {
  RenderObjClass* object = Model_Object(model);
  if (object == nullptr) return;
  // The four entries keep the order of the parts, since the index is all that tells them apart.
  std::vector<RegionMaterialDef> defs(4);
  for (int i = 0; i < 4; ++i) {
    defs[i].primary.metal = parts[i].PrimaryMetal;
    defs[i].primary.color = parts[i].PrimaryColor;
    defs[i].secondary.metal = parts[i].SecondaryMetal;
    defs[i].secondary.color = parts[i].SecondaryColor;
  }
  SpaceClientClass* client = ClientInterface != nullptr ? ClientInterface->Get_Client() : nullptr;
  ::Apply_Ship_Materials(object, defs, client != nullptr ? client->Peek_Env_Map_Manager() : nullptr);
}

void ScriptedMovieViewClass::Set_Ship_Name(MovieModelId model, const char* name, const Vector3& color) {
  if (RenderObjClass* object = Model_Object(model)) Set_Ship_Name_Texture(object, name, color);
}

// False means that there is no decal manager. An unknown model changes nothing but still answers
// true.
bool ScriptedMovieViewClass::Apply_Ship_Decal(MovieModelId model, int32_t decal) {
  SpaceClientClass* client = ClientInterface != nullptr ? ClientInterface->Get_Client() : nullptr;
  DecalMaterialManagerClass* decals = client != nullptr ? client->Peek_Decal_Manager() : nullptr;
  if (decals == nullptr) return false;
  if (RenderObjClass* object = Model_Object(model)) Apply_Ship_Decals(object, Ship_Decal_List(decal), decals);
  return true;
}

// ---- stage: client objects and effects ----

int32_t ScriptedMovieViewClass::New_Movie_Object_ID() { return --MovieObjectCounter; }

// Looks among the movie's own proxies alone, so an id of some other object in the client gives
// null.
ClientObjectClass* ScriptedMovieViewClass::Find_Client_Object(int32_t id) const {
  const auto found = Proxies.find(id);
  return found != Proxies.end() ? found->second : nullptr;
}

void ScriptedMovieViewClass::Create_Proxy(int32_t id, MovieModelId model, int32_t bone) {
  SpaceClientClass* client = ClientInterface != nullptr ? ClientInterface->Get_Client() : nullptr;
  RenderObjClass* object = Model_Object(model);
  // An id already in use keeps its first proxy; a repeated call does not move it to another model
  // or bone.
  if (client == nullptr || object == nullptr || Proxies.count(id) != 0) return;
  auto* proxy = new ClientObjectClass(client->Get_Object_Session(), PROXY_OBJECT_KIND, id);
  proxy->Set_Render_Obj(object, -1, 1.0f);
  auto state = std::make_unique<AttachedPositionalStateClass>(object, nullptr, nullptr);
  // A bone of 0 or less leaves the state's own default index.
  if (bone > 0) state->BoneIndex = bone;
  proxy->Set_Positional_State(std::move(state));
  client->Add_Object(proxy);
  // The client and this map now hold the same pointer, so a proxy must go through Remove_Proxy,
  // which clears both.
  Proxies[id] = proxy;
}

void ScriptedMovieViewClass::Remove_Proxy(int32_t id) {
  const auto found = Proxies.find(id);
  if (found == Proxies.end()) return;
  SpaceClientClass* client = ClientInterface != nullptr ? ClientInterface->Get_Client() : nullptr;
  // The client lets go of the object before it is deleted, or it would keep a pointer to freed
  // memory.
  if (client != nullptr) client->Remove_Object(id);
  delete found->second;
  Proxies.erase(found);
}

MovieEffectKind ScriptedMovieViewClass::Create_Effect(int32_t effect_number, int32_t id, uint32_t duration, float scale,
                                                      const Vector3& hsv_shift) {
  SpaceClientClass* client = ClientInterface != nullptr ? ClientInterface->Get_Client() : nullptr;
  if (client == nullptr) return MovieEffectKind::NONE;
  EffectObjectClass* effect = ::Create_Effect(effect_number, id, duration, 0, client->Get_Object_Session(), scale,
                                              hsv_shift, 1.0f, -1, false);
  if (effect == nullptr) return MovieEffectKind::NONE;
  // An effect still held under this id is replaced. The lookup adds a null entry for a new id, and
  // deleting null does nothing. When creation fails above, the old effect stays.
  delete HeldEffects[id];
  HeldEffects[id] = effect;
  // The kind tells the caller which ends can be set: a source for a unary effect, a source and a
  // target for a binary one.
  if (effect->As_Unary() != nullptr) return MovieEffectKind::UNARY;
  if (effect->As_Binary() != nullptr) return MovieEffectKind::BINARY;
  return MovieEffectKind::OTHER;
}

void ScriptedMovieViewClass::Set_Effect_Source(int32_t id, int32_t source_id) {
  const auto found = HeldEffects.find(id);
  // Works only between Create_Effect and Add_Effect, because an added effect has left this map.
  if (found == HeldEffects.end()) return;
  if (UnaryEffectClass* unary = found->second->As_Unary()) unary->Set_Source_Object_ID(source_id);
  if (BinaryEffectClass* binary = found->second->As_Binary()) binary->Set_Source_Object_ID(source_id);
}

void ScriptedMovieViewClass::Set_Effect_Target(int32_t id, int32_t target_id) {
  const auto found = HeldEffects.find(id);
  if (found == HeldEffects.end()) return;
  if (BinaryEffectClass* binary = found->second->As_Binary()) binary->Set_Target_Object_ID(target_id);
}

void ScriptedMovieViewClass::Add_Effect(int32_t id) {
  const auto found = HeldEffects.find(id);
  if (found == HeldEffects.end()) return;
  SpaceClientClass* client = ClientInterface != nullptr ? ClientInterface->Get_Client() : nullptr;
  EffectObjectClass* effect = found->second;
  // Ownership leaves the view here, so the destructor will not delete the effect. Without a client
  // to take it over it is deleted at once.
  HeldEffects.erase(found);
  if (client == nullptr) {
    delete effect;
    return;
  }
  client->Add_Effect(effect, Scene, Camera);
}

void ScriptedMovieViewClass::Stop_Effect(int32_t id) {
  const auto found = HeldEffects.find(id);
  if (found != HeldEffects.end()) {
    found->second->Stop();
    // An effect that was not yet added belongs to the view and is deleted. One that was added is
    // looked up in the client below and merely stopped, since the view no longer owns it.
    delete found->second;
    HeldEffects.erase(found);
    return;
  }
  SpaceClientClass* client = ClientInterface != nullptr ? ClientInterface->Get_Client() : nullptr;
  if (client == nullptr) return;
  if (EffectObjectClass* effect = client->Find_Effect(id)) effect->Stop();
}

void ScriptedMovieViewClass::Show_Script_Error(const char* text) {
  // The window layer's box never waits without a display (standard error then).
  MessageBoxA(nullptr, text, "Script Error", MB_OK);
}
