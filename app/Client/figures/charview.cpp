/*
 * Draws the character screens as stacked scenes (backdrop, main, front stage, interface) and runs
 * what lives in them: view objects in numbered slots, their scene animations, the player, narrator
 * and class figures, lights, music and narrator speech. Render advances animations, colours and
 * figures, then places the camera and draws the scenes back to front. The slot number ties an
 * object to its scene, animation and lights, so replacing an object also drops what hangs on its
 * slot. Screens, the mouse and the client come through hooks installed from outside. Objects are
 * reference counted, and Shutdown empties the scenes before releasing them.
 */
#include "app/Client/figures/charview.h"

#include <cmath>

#include "app/Audio/sound_library.h"
#include "app/Client/figures/charview_figure.h"
#include "app/Client/interface/dialog_box.h"
#include "app/Client/figures/env_map_manager.h"
#include "app/Client/interface/software_mouse.h"
#include "app/input/input.h"
#include "base/report/debug_report.h"
#include "engine/audio/qfaudio.h"
#include "engine/audio/sound_effect.h"
#include "engine/core/assetmgr.h"
#include "engine/core/camera.h"
#include "engine/core/dazzle.h"
#include "engine/core/light.h"
#include "engine/core/qf3d.h"
#include "engine/device/frame_motion.h"
#include "engine/device/textureloader.h"
#include "engine/models/predlod.h"
#include "engine/core/scene.h"
#include "engine/mesh/dx8renderer.h"
#include "engine/mesh/matinfo.h"
#include "engine/mesh/vertmat.h"
#include "engine/models/hanim.h"

namespace {

// The factory and both hook sets live in function-local statics, built on first use, so code that
// installs them while other globals are still being constructed finds them ready. They are shared
// by the whole program, not kept per view.
CharacterScreenFactory& Screen_Factory() {
  static CharacterScreenFactory factory = nullptr;
  return factory;
}

CharacterViewTaskHooks& Task_Hooks() {
  static CharacterViewTaskHooks hooks;
  return hooks;
}

ClientViewHooks& Client_Hooks() {
  static ClientViewHooks hooks;
  return hooks;
}

constexpr float DEG = 3.14159265358979f / 180.0f;
// Used for the near and the far attenuation range alike, so the falloff starts beyond anything the
// scenes hold and a light keeps its full strength at every distance drawn here.
constexpr float FAR_ATTENUATION = 1000000.0f;

bool Valid_Type(int type) { return type >= 0 && type < CharacterViewClass::VIEW_OBJECT_COUNT; }

// The caller owns the one reference the light is created with. Adding the light to a scene does
// not hand that over; the light arrays give it back in their Remove functions.
LightClass* New_Light(float intensity, const Vector3& ambient, const Vector3& diffuse, const Vector3& direction) {
  LightClass* light = New_Directional_Light(intensity, ambient, diffuse);
  light->Set_Transform(Light_Direction_Frame(direction));
  return light;
}

// Drops the held reference and forgets the object.
template <class T>
void Release_Ref(T*& object) {
  if (object == nullptr) return;
  object->Release_Ref();
  object = nullptr;
}

// The view plane of a horizontal field of view in degrees, the height from the camera's aspect.
void Apply_Field_Of_View(CameraClass* camera, float degrees) {
  if (camera != nullptr) camera->Set_View_Plane(degrees * DEG);
}

// Every sub-object at its finest level of detail.
void Finest_Detail(RenderObjClass* object) {
  // The highest level number is the finest, so an object with 4 levels is set to 3. The recursion
  // carries this down to nested sub-objects.
  if (object == nullptr) return;
  object->Set_LOD_Level(object->Get_LOD_Count() - 1);
  for (int i = 0; i < object->Get_Num_Sub_Objects(); ++i) {
    RenderObjClass* sub = object->Get_Sub_Object(i);
    if (sub == nullptr) continue;
    Finest_Detail(sub);
    // Get_Sub_Object hands out a counted reference; without this release each pass would keep the
    // sub-object alive for good.
    sub->Release_Ref();
  }
}

const char* const PRESET_NAMES[CharacterViewClass::PRESET_COUNT + 1] = {
    "Preset_Pilot",    "Preset_Trader",   "Preset_Scout",     "Preset_Engineer", "Preset_Medic",
    "Preset_Guard",    "Preset_Merchant", "Preset_Explorer",  "Preset_Captain",  "Preset_Mechanic",
    "Preset_Smuggler", "Preset_Courier",  "Preset_Navigator", "Preset_Miner",    "Preset_Diplomat",
    "Preset_Gunner",   "Preset_Cadet",    ""};

}  // namespace

// Returns the factory that was installed before, so a caller can put its own in place for a while
// and restore the old one afterwards.
CharacterScreenFactory Set_Character_Screen_Factory(CharacterScreenFactory factory) {
  CharacterScreenFactory previous = Screen_Factory();
  Screen_Factory() = factory;
  return previous;
}

void Set_Character_View_Task_Hooks(const CharacterViewTaskHooks& hooks) { Task_Hooks() = hooks; }
const CharacterViewTaskHooks& Get_Character_View_Task_Hooks() { return Task_Hooks(); }
CharacterScreenFactory Get_Character_Screen_Factory() { return Screen_Factory(); }

// ---- lights ----

LightClass* New_Directional_Light(float intensity, const Vector3& ambient, const Vector3& diffuse) {
  auto* light = new LightClass(LightClass::DIRECTIONAL);
  light->Set_Intensity(intensity);
  light->Set_Ambient(ambient);
  light->Set_Diffuse(diffuse);
  light->Set_Specular(Vector3(0, 0, 0));
  light->Set_Far_Attenuation_Range(FAR_ATTENUATION, FAR_ATTENUATION);
  light->Set_Near_Attenuation_Range(FAR_ATTENUATION, FAR_ATTENUATION);
  light->Set_Always_Visible(true);
  return light;
}

// Builds a rotation whose third column is the normalised direction, with the other two axes made
// by cross products. A zero vector has no direction and falls back to (0, 0, 1). For (1, 0, 0) the
// first column becomes (0, 1, 0) and the second (0, 0, 1).
Matrix3x4 Light_Direction_Frame(const Vector3& direction) {
  const float length = direction.Length();
  const Vector3 z = length > 0.0f ? direction * (1.0f / length) : Vector3(0, 0, 1);
  // The cross product with the up axis shrinks to nothing as the direction nears vertical and
  // could not be normalised, so from 0.99 on the fixed X axis is used. For (0, 0, 2), z is (0, 0,
  // 1), x is (1, 0, 0) and y is (0, 1, 0).
  Vector3 x = std::fabs(z.z) < 0.99f ? Vector3::Cross_Product(Vector3(0, 0, 1), z) : Vector3(1, 0, 0);
  x.Normalize();
  const Vector3 y = Vector3::Cross_Product(z, x);
  return Matrix3x4(x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0);
}

// ---- arithmetic ----

float Step_Scene_Anim_Frame(float frame, int frame_count, float rate, float dt, bool& done) {
  // Both comparisons with this value are written as "not less than", so a frame that is not a
  // number also counts as being at the end and never gets stuck in between.
  const float last = float(frame_count - 1);
  if (frame < 0.0f || !(frame < last)) return frame;  // stopped, or at its end already
  // The first step after a start goes to frame 1 whatever the elapsed time, so a long frame spent
  // loading does not skip the opening of the animation. With only 2 frames, 1 is already the last
  // and the animation is done at once.
  if (frame == 0.0f) {
    frame = 1.0f;
  } else {
    const float step = rate * dt;
    // A rate that would never bring it to its end (none, backwards, no number) ends it at once.
    frame = step > 0.0f ? frame + step : last;
  }
  if (!(frame < last)) {
    frame = last;
    done = true;
  }
  return frame;
}

// One step of an exponential fade: a fixed share of the current colour is kept and the rest comes
// from the target. It is applied once per rendered frame, and the remaining distance shrinks by
// the same factor each time.
Vector3 Blend_Backdrop_Color(const Vector3& current, const Vector3& target) {
  return current * CharacterViewClass::BACKDROP_KEEP + target * (1.0f - CharacterViewClass::BACKDROP_KEEP);
}

// The angles are in degrees and are applied in X, Y, Z order on top of the bone's own rotation;
// changing the order changes the view. The offset is then passed through the rotated matrix, so it
// is measured along the turned camera axes and not along those of the bone.
Matrix3x4 Main_Camera_Transform(const Matrix3x4& bone, const Vector3& angles, const Vector3& offset) {
  Matrix3x4 m = bone;
  m.Rotate_X(angles.x * DEG);
  m.Rotate_Y(angles.y * DEG);
  m.Rotate_Z(angles.z * DEG);
  m.Set_Translation(m * offset);
  return m;
}

// Valid indices are 0 to 2; anything else gives black instead of reading past the table.
Vector3 CharacterViewClass::Backdrop_Table_Color(int index) {
  static const Vector3 colors[3] = {Vector3(0.8f, 0.1f, 0.05f), Vector3(0.95f, 0.51f, 0.13f),
                                    Vector3(0.0f, 0.52f, 0.45f)};
  if (index < 0 || index > 2) return Vector3(0, 0, 0);
  return colors[index];
}

// ---- life ----

CharacterViewClass::CharacterViewClass(void* task, int mode, CharacterFigureServices& figures)
    : UIViewClass(task, 2), Figures(&figures), Mode(mode), PreviousMode(mode) {
  // Init builds the class figures through Figure_Services, so Figures has to be set in the
  // initialiser list before this call. The view keeps only a pointer to the services, which
  // therefore must outlive it. Being called from a constructor, this runs this class's Init even
  // when a derived class overrides it.
  Init();
}

// Accepts any view, null included: the cast then yields null and the general avatar services are
// returned in place of a character view's own.
CharacterFigureServices& CharacterViewClass::Figure_Services_Of(const UIViewClass* view) {
  const auto* character_view = dynamic_cast<const CharacterViewClass*>(view);
  return character_view != nullptr ? character_view->Figure_Services() : Avatar_Figures();
}

// Shutdown clears Initialised, so a view that was already shut down by hand is not taken apart a
// second time.
CharacterViewClass::~CharacterViewClass() {
  if (Initialised) Shutdown();
  NarratorLines.clear();
}

bool CharacterViewClass::Init() {
  if (Initialised) return true;  // built once; a second call would leak the scenes
  UIViewClass::Init();
  MainScene = new SceneClass;
  MainScene->Set_Ambient_Light(Vector3(0, 0, 0));
  MainCamera = new CameraClass;
  // The main scene gets the depth range 0.5 to 1.0 and the front scene 0.25 to 0.5. The two do not
  // overlap, so the stage figures cover the main scene whatever their distances from their own
  // camera.
  MainCamera->Set_Depth_Range(0.5f, 1.0f);
  MainLayer = LayerClass(MainScene, MainCamera);
  InterfaceLayer = LayerClass(Get_Interface_Scene(), Get_Interface_Camera());
  if (Get_Interface_Scene() != nullptr) Get_Interface_Scene()->Set_Ambient_Light(Vector3(1, 1, 1));

  BackScene = new SceneClass;
  BackScene->Set_Ambient_Light(Vector3(1, 1, 1));
  BackCamera = new CameraClass;
  BackCamera->Set_Position(Vector3(0, 0, 640));
  BackCamera->Set_Clip_Planes(1.0f, 10000.0f);

  FrontScene = new SceneClass;
  FrontScene->Set_Ambient_Light(Vector3(0, 0, 0));
  FrontCamera = new CameraClass;
  FrontCamera->Set_Position(Vector3(0, 0, 640));
  FrontCamera->Set_Clip_Planes(1.0f, 1000.0f);
  FrontCamera->Set_Depth_Range(0.25f, 0.5f);

  for (CameraClass* camera : {MainCamera, BackCamera, FrontCamera}) Apply_Field_Of_View(camera, 45.0f);
  MainCamera->Set_Clip_Planes(1.0f, 1000.0f);

  DazzleLayer = std::make_unique<DazzleLayerClass>();
  DazzleRenderObjClass::Install_Visibility_Handler(nullptr);

  if (Music != nullptr) {
    Music->Stop(true);
    Music->Release_Ref();
    Music = nullptr;
  }
  Music = SoundLibraryClass::Play_Sound("fe_music.mp3", 1);
  if (Music != nullptr) Music->Set_Loop_Count(0);

  // Has to come before Build_Class_Avatars, which passes this manager to every figure it creates.
  EnvMaps = std::make_unique<EnvironmentMapManagerClass>();
  EnvMaps->Init("envmaps.ini");
  EnvMaps->Get_Env_Map(100000, false);

  Initialised = true;
  Build_Class_Avatars();
  // Colour and target start out equal, so the backdrop opens on the first table colour without a
  // fade.
  BackdropColor = BackdropTarget = Backdrop_Table_Color(0);
  return true;
}

// Takes the view apart in dependency order: animations and view objects go while their scenes
// still exist, then figures and the current screen, and scenes and cameras last. After a first
// shutdown, or before a completed Init, only the base class part runs.
void CharacterViewClass::Shutdown() {
  if (!Initialised) {
    UIViewClass::Shutdown();
    return;
  }
  // Cleared first, so a Render or Update_Sound call arriving while the view is being taken apart
  // returns at once.
  Initialised = false;
  for (int type = 0; type < VIEW_OBJECT_COUNT; ++type) Clear_Scene_Anim(type);
  for (int type = 0; type < VIEW_OBJECT_COUNT; ++type) Remove_View_RObj(type);
  Clear_Narrator_Queue();
  EnvMaps.reset();
  Release_Class_Avatars();
  if (Music != nullptr) {
    Music->Stop(true);
    Music->Release_Ref();
    Music = nullptr;
  }
  Remove_Player_Avatar();
  Remove_Narrator();
  Remove_Class_Avatars();
  Remove_Interface();
  UIViewClass::Shutdown();
  Remove_Main_Lights();
  Remove_Front_Lights();
  Release_Ref(MainScene);
  Release_Ref(BackScene);
  Release_Ref(FrontScene);
  Release_Ref(MainCamera);
  Release_Ref(BackCamera);
  Release_Ref(FrontCamera);
  // The layers were built from the scene and camera pointers released above, so they are replaced
  // by empty ones rather than left pointing at them.
  MainLayer = LayerClass();
  InterfaceLayer = LayerClass();
  // The current dazzle layer is a global setting. It is cleared only if it is this view's layer,
  // since another view may have set its own in the meantime.
  if (DazzleRenderObjClass::Get_Current_Dazzle_Layer() == DazzleLayer.get())
    DazzleRenderObjClass::Set_Current_Dazzle_Layer(nullptr);
  DazzleLayer.reset();
}

// ---- frame ----

void CharacterViewClass::Play_Narrator_Lines() {
  SoundLibraryClass::Update_Dialog();
  if (SoundLibraryClass::Is_Dialog_Playing() || NarratorLines.empty()) return;
  const std::string name = NarratorLines.front();
  NarratorLines.pop_front();
  // A file that cannot be played is skipped: the next frame takes the next one.
  if (!name.empty()) Play_Dialog_Sound(name.c_str(), 2);
}

// Steps each slot that is playing and hands the pose to its object. Held slots are skipped because
// the object loops them itself, and a negative Frame means stopped. A finished slot stays on its
// last frame and goes on setting that pose.
void CharacterViewClass::Advance_Scene_Anims(float dt) {
  for (int type = 0; type < VIEW_OBJECT_COUNT; ++type) {
    SceneAnim& slot = SceneAnims[type];
    if (slot.Anim == nullptr || slot.Held || slot.Frame < 0.0f) continue;
    const int count = slot.Anim->Get_Frame_Count();
    if (count <= 1) {  // nothing to play: done at once, shown at its only frame, stopped
      slot.Done = true;
      slot.Frame = -1.0f;
      if (ViewRObjs[type] != nullptr) ViewRObjs[type]->Set_Animation(slot.Anim, 0.0f, 0);
      continue;
    }
    slot.Frame = Step_Scene_Anim_Frame(slot.Frame, count, slot.Anim->Get_Frame_Rate(), dt, slot.Done);
    if (ViewRObjs[type] == nullptr) continue;
    const float last = float(count > 0 ? count - 1 : 0);
    // Frame counts upwards in both directions; a reversed slot only mirrors what is shown. With 31
    // frames, Frame 1 shows 29 and Frame 30 shows 0, so the end test in Step_Scene_Anim_Frame
    // works unchanged.
    ViewRObjs[type]->Set_Animation(slot.Anim, slot.Reverse ? last - slot.Frame : slot.Frame, 0);
  }
}

// Fades the backdrop one step, writes the colour into the glow of the backdrop's "box02" mesh and
// tints the second front light to match. The sub-object and its material info are counted
// references and are released here; the peeked material is not.
void CharacterViewClass::Update_Backdrop() {
  if (ViewRObjs[3] == nullptr) return;
  BackdropColor = Blend_Backdrop_Color(BackdropColor, BackdropTarget);
  if (RenderObjClass* box = ViewRObjs[3]->Get_Sub_Object_By_Name("box02")) {
    if (MaterialInfoClass* info = box->Get_Material_Info()) {
      if (VertexMaterialClass* material = info->Peek_Vertex_Material(0)) material->Set_Emissive(BackdropColor);
      info->Release_Ref();
    }
    box->Release_Ref();
  }
  if (ViewRObjs[4] != nullptr && FrontLights[1] != nullptr) {
    // Dark components are lifted halfway to 0.5 so that the stage figures stay readable. The first
    // table colour (0.8, 0.1, 0.05) becomes (0.8, 0.3, 0.275) on the light, while the backdrop
    // keeps the original.
    Vector3 c = BackdropColor;
    for (float* k : {&c.x, &c.y, &c.z})
      if (*k < 0.5f) *k = (*k + 0.5f) / 2.0f;
    FrontLights[1]->Set_Diffuse(c);
  }
}

// Brings the narrator's visibility in line with what was last asked for. NarratorWantOff is the
// request and NarratorOff the present state; while they differ a walk is under way. Leaving, he is
// hidden only once he has picked an idle again. Arriving, he stays hidden while the delay counts
// down by one per rendered frame, so the walk has begun before he appears.
void CharacterViewClass::Update_Narrator_Appearance() {
  if (NarratorAvatar == nullptr || NarratorWantOff == NarratorOff) return;
  if (NarratorWantOff) {
    if (Figure_Services().Has_Picked_Idle(NarratorAvatar)) {
      NarratorAvatar->Set_Hidden(true);
      NarratorOff = true;
    }
    return;
  }
  if (NarratorShowDelay > 0) {
    --NarratorShowDelay;
    return;
  }
  NarratorAvatar->Set_Hidden(false);
  NarratorOff = false;
}

// Must run after Advance_Scene_Anims, which poses the object carrying the CAMERA bone; otherwise
// the camera would trail its animation by a frame. Without view object 1 the camera stays where it
// was.
void CharacterViewClass::Place_Main_Camera() {
  if (ViewRObjs[1] == nullptr || MainCamera == nullptr) return;
  const Matrix3x4& bone = ViewRObjs[1]->Get_Bone_Transform("CAMERA");
  MainCamera->Set_Transform(Main_Camera_Transform(bone, CameraAngles, CameraOffset));
}

// Render calls this before Place_Main_Camera, so the listener takes the camera position of the
// previous frame.
void CharacterViewClass::Update_Sound() {
  if (!Initialised) return;
  Play_Narrator_Lines();
  if (MainCamera != nullptr) Set_Sound_Listener_Transform(MainCamera->Get_Transform());
  if (QFAudioClass* audio = SoundLibraryClass::Get_Audio()) audio->On_Frame_Update(0);
}

// Tells whether the picture would change without input. Any figure, or the stage with its turning
// platform, counts as movement by merely being there; the other tests look for actual progress.
bool CharacterViewClass::Is_Animating() const {
  for (RenderObjClass* figure : {PlayerAvatar, NarratorAvatar, ClassAvatars[0], ClassAvatars[1]})
    if (figure != nullptr) return true;
  if (ViewRObjs[4] != nullptr) return true;  // the platform turns
  for (int type = 0; type < VIEW_OBJECT_COUNT; ++type) {
    const SceneAnim& slot = SceneAnims[type];
    if (slot.Anim == nullptr || ViewRObjs[type] == nullptr) continue;
    const int count = slot.Anim->Get_Frame_Count();
    // Held: the object loops it; playing: until it stands on its last frame.
    if (slot.Held ? count > 1 : slot.Frame >= 0.0f && slot.Frame < float(count - 1)) return true;
  }
  // Compares the colour with its own next fade step instead of with the target: rounding can stop
  // the fade just short of the target, and an equality test with the target would then keep frames
  // coming forever.
  if (ViewRObjs[3] != nullptr && !(Blend_Backdrop_Color(BackdropColor, BackdropTarget) == BackdropColor)) return true;
  // A texture drawn from its thumbnail is replaced when its file is read.
  if (TextureLoader::Get_Unfinished_Job_Count() > 0) return true;
  return Interface != nullptr && Interface->Is_Animating();
}

// Decides whether the caller needs to draw at all. Any sign of input, or a changed screen or mode,
// restarts the settling time; beyond that only real motion asks for frames. The first call always
// answers yes through ChangeSeen, as nothing has been drawn before it.
bool CharacterViewClass::Is_Frame_Wanted(uint32_t now_ms) {
  bool change = InputNoted || !ChangeSeen;
  InputNoted = false;
  float x = 0.0f, y = 0.0f;
  Input_Get_Mouse_Position(x, y);
  if (x != LastMouseX || y != LastMouseY) {
    LastMouseX = x;
    LastMouseY = y;
    change = true;
  }
  InputEvent waiting;
  // The event is only peeked at, so it stays in the queue for the screen that is meant to handle
  // it.
  if (Input_Peek_Event(waiting)) change = true;
  // Held buttons and keys drive the screens (a held turn button, a drag).
  for (int vk = 1; vk < 256 && !change; ++vk) change = Input_Is_Key_Down(vk);
  if (Interface != SeenInterface || Mode != SeenMode) {
    SeenInterface = Interface;
    SeenMode = Mode;
    change = true;
  }
  if (change) {
    LastChangeMs = now_ms;
    ChangeSeen = true;
  }
  // What moves is drawn while it moves; after input or a new screen the frames go on for a while, for
  // what a screen changes in answer without telling (a button's light, a material's colour).
  const bool moving = FrameMotionClass::Take();
  return moving || Is_Animating() || now_ms - LastChangeMs < STILL_SETTLE_MS;
}

// Runs one whole frame. State is advanced first (sound, platform, animations, backdrop, figures,
// camera), then visibility is checked for every scene, and only then is anything drawn, so that
// all scenes show the same moment.
void CharacterViewClass::Render(bool clear_color) {
  if (!Initialised) return;
  Update_Sound();

  // Frame time comes in milliseconds: 16 becomes 0.016 seconds. The platform angle is in radians
  // and keeps growing even while no stage is loaded.
  const float dt = float(QF3D::Get_Frame_Time()) / 1000.0f;
  PlatformAngle += PLATFORM_RATE * dt;
  if (ViewRObjs[4] != nullptr) {
    const int bone = ViewRObjs[4]->Get_Bone_Index("platform");
    // Only an index above 0 is driven; a model without a usable "platform" bone is simply drawn as
    // it stands.
    if (bone > 0) {
      ViewRObjs[4]->Take_Bone_Control(bone);
      Matrix3x4 m;
      m.Rotate_Z(PlatformAngle);
      ViewRObjs[4]->Set_Controlled_Bone_Transform(bone, m, false);
    }
  }
  Advance_Scene_Anims(dt);
  Update_Backdrop();

  CharacterFigureServices& figures = Figure_Services();
  if (PlayerAvatar != nullptr) figures.Update(PlayerAvatar);
  if (NarratorAvatar != nullptr) {
    figures.Update(NarratorAvatar);
    Update_Narrator_Appearance();
  }
  for (RenderObjClass* figure : ClassAvatars)
    if (figure != nullptr) figures.Update(figure);

  Place_Main_Camera();

  // The frame is a layer the device draws again only from its first change on: what stands still
  // before the first moving thing (the clear, the backdrop, a screen's still parts) is put back from
  // the device's copy.
  QF3D::Begin_Reused_Layer(FRAME_LAYER);
  QF3D::Begin_Render(clear_color, true, Vector3(0, 0, 0));
  PredictiveLODOptimizerClass::Clear();
  SceneClass* ui_scene = Get_Interface_Scene();
  CameraClass* ui_camera = Get_Interface_Camera();
  BackScene->Visibility_Check(BackCamera);
  MainScene->Visibility_Check(MainCamera);
  FrontScene->Visibility_Check(FrontCamera);
  if (ui_scene != nullptr && ui_camera != nullptr) ui_scene->Visibility_Check(ui_camera);
  if (Get_Top_Scene() != nullptr && Get_Top_Camera() != nullptr) Get_Top_Scene()->Visibility_Check(Get_Top_Camera());
  DazzleRenderObjClass::Set_Current_Dazzle_Layer(DazzleLayer.get());

  // Drawing order is the stacking order. The dazzles belong to the main scene, so they use its
  // camera and come before the front scene, which then covers them; the interface and the top
  // scene lie over everything.
  QF3D::Render(BackScene, BackCamera);
  QF3D::Render(MainScene, MainCamera);
  DazzleLayer->Render(MainCamera);
  QF3D::Render(FrontScene, FrontCamera);
  if (InterfaceSceneClass* ui = As_Interface_Scene(ui_scene); ui != nullptr && ui_camera != nullptr)
    ui->Render_With_PIP(ui_camera);
  if (Get_Top_Scene() != nullptr && Get_Top_Camera() != nullptr) QF3D::Render(Get_Top_Scene(), Get_Top_Camera());
  QF3D::End_Reused_Layer();
  QF3D::End_Render(true);
}

// ---- modes and screens ----

void CharacterViewClass::Set_Mode(int mode) {
  if (REPORT_IF(mode < CHARACTER_POPUP_MESSAGE || mode >= CHARACTER_LASTVIEWMODE)) return;
  PreviousMode = Mode;
  Mode = mode;
  Create_Interface();
  Activate_Interface(true);
}

// The new screen is made before the old one is removed, so a factory that returns null leaves the
// current screen in place. The view takes over the factory's reference and gives it back in
// Remove_Interface.
void CharacterViewClass::Create_Interface() {
  CharacterScreenFactory factory = Screen_Factory();
  if (factory == nullptr || Mode < CHARACTER_POPUP_MESSAGE || Mode > CHARACTER_SHIP_CUSTOMIZE) return;
  InterfaceClass* screen = factory(this, Mode, InterfaceLayer);
  if (screen == nullptr) return;
  Remove_Interface();
  Interface = screen;
  Interface->Register_Self();
  // Joins the view's interfaces (a screen that joined in its constructor stays as it is).
  Interface->Set_View(this, false);
  if (SoftwareMouseClass* mouse = Get_Software_Mouse()) {
    mouse->Show();
    mouse->Set_Cursor(2);
  }
}

void CharacterViewClass::Activate_Interface(bool on) {
  if (Interface == nullptr) return;
  if (on) Interface->Activate();
  else Interface->Deactivate();
}

void CharacterViewClass::Remove_Interface() {
  if (Interface == nullptr) return;
  InterfaceClass* screen = Interface;
  // Forgotten before Deactivate runs, so if that leads back into this function the second call
  // finds no screen and returns, instead of releasing it twice.
  Interface = nullptr;
  screen->Deactivate();
  if (screen->Get_View() == this) screen->Set_View(nullptr, false);
  else ViewClass::Remove_Interface(screen);
  screen->Release_Ref();
}

SoftwareMouseClass* CharacterViewClass::Get_Software_Mouse() const {
  if (Task_Hooks().Get_Software_Mouse == nullptr) return nullptr;
  return Task_Hooks().Get_Software_Mouse(Get_Owner());
}

// ---- view objects ----

SceneClass* CharacterViewClass::Scene_Of_Type(int type) const {
  switch (type) {
    case 0: return const_cast<CharacterViewClass*>(this)->Get_Interface_Scene();
    case 1:
    case 2: return MainScene;
    case 3: return BackScene;
    case 4: return FrontScene;
    default: return nullptr;
  }
}

RenderObjClass* CharacterViewClass::Peek_View_RObj(int type) const {
  return Valid_Type(type) ? ViewRObjs[type] : nullptr;
}

// Replaces the object of a slot. The old one goes first, so a model that cannot be created leaves
// the slot empty. The removal also clears the slot's animation and, for slots 1 and 2, the main
// lights, so Set_Scene_Anim and Set_Main_Lights have to be called after this.
void CharacterViewClass::Set_View_RObj(int type, const char* name) {
  if (REPORT_IF(!Valid_Type(type))) return;
  Remove_View_RObj(type);
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  if (type == 2) Figure_Services().Set_Avatar_Asset_Load(true);
  RenderObjClass* object = (assets != nullptr && name != nullptr) ? assets->Create_Render_Obj(name) : nullptr;
  ViewRObjs[type] = object;
  if (object == nullptr) {
    DEBUG_WARN("charview", "view object %d: no model \"%s\"", type, name != nullptr ? name : "(null)");
    G_ASSERT(ViewRObjs[type]);
  } else {
    if (SceneClass* scene = Scene_Of_Type(type)) scene->Add_Render_Object(object);
    if (type == 1 || type == 2) Finest_Detail(object);
    if (type == 4) Create_Front_Lights();
  }
  // Placed after both branches so that the load mode is switched off again even when the model
  // could not be created.
  if (type == 2) Figure_Services().Set_Avatar_Asset_Load(false);
}

// Empties a slot together with what depends on it: the front lights for 4, the main lights for 1
// or 2, and the slot's animation. Also works on an empty slot, where it still clears lights and
// animation.
void CharacterViewClass::Remove_View_RObj(int type) {
  if (!Valid_Type(type)) return;
  if (type == 4) {
    Remove_Front_Lights();
    // Figures hanging on the stage come off it while it is still there; they stay the view's.
    if (RenderObjClass* stage = ViewRObjs[4]) {
      for (RenderObjClass* figure : {NarratorAvatar, ClassAvatars[0], ClassAvatars[1]})
        if (figure != nullptr && figure->Get_Container() == stage) figure->Remove();
    }
  }
  if (type == 1 || type == 2) Remove_Main_Lights();
  RenderObjClass* object = ViewRObjs[type];
  if (object != nullptr) {
    if (SceneClass* scene = Scene_Of_Type(type)) scene->Remove_Render_Object(object);
    Release_Ref(ViewRObjs[type]);
  }
  Clear_Scene_Anim(type);
}

void CharacterViewClass::Flag_View_RObj_Removal(int type, bool on) {
  if (Valid_Type(type)) ViewRObjRemove[type] = on;
}

// Despite its name this removes only the slots marked through Flag_View_RObj_Removal. Each mark is
// used up, so a second call does nothing until new ones are set.
void CharacterViewClass::Remove_All_View_RObjs() {
  for (int type = 0; type < VIEW_OBJECT_COUNT; ++type) {
    if (!ViewRObjRemove[type]) continue;
    Remove_View_RObj(type);
    ViewRObjRemove[type] = false;
  }
}

// ---- scene animations ----

bool CharacterViewClass::Set_Scene_Anim(int type, const char* name) {
  if (REPORT_IF(!Valid_Type(type))) return false;
  SceneAnim& slot = SceneAnims[type];
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  HAnimClass* anim = (assets != nullptr && name != nullptr) ? assets->Get_HAnim(name) : nullptr;
  if (anim != nullptr) {
    Release_Ref(slot.Anim);
    slot.Anim = anim;
  } else {
    DEBUG_WARN("charview", "scene animation %d: no animation \"%s\"", type, name != nullptr ? name : "(null)");
  }
  slot.Frame = -1.0f;
  slot.Done = false;
  return anim != nullptr;
}

void CharacterViewClass::Clear_Scene_Anim(int type) {
  if (!Valid_Type(type)) return;
  SceneAnim& slot = SceneAnims[type];
  Release_Ref(slot.Anim);
  slot.Frame = -1.0f;
  slot.Held = false;
  slot.Done = false;
  slot.Reverse = false;
}

void CharacterViewClass::Play_Scene_Anim(int type) {
  if (!Valid_Type(type) || SceneAnims[type].Anim == nullptr) return;
  SceneAnims[type].Frame = 0.0f;
  SceneAnims[type].Held = false;
  SceneAnims[type].Reverse = false;
}

// Frame still starts at 0 and counts up; Advance_Scene_Anims does the mirroring from the Reverse
// flag.
void CharacterViewClass::Play_Scene_Anim_Reverse(int type) {
  if (!Valid_Type(type) || SceneAnims[type].Anim == nullptr) return;
  SceneAnims[type].Frame = 0.0f;
  SceneAnims[type].Held = false;
  SceneAnims[type].Reverse = true;
}

// Hands the animation to the object to loop by itself, after which Advance_Scene_Anims leaves the
// slot alone until one of the play functions clears Held.
void CharacterViewClass::Hold_Scene_Anim(int type) {
  if (!Valid_Type(type)) return;
  SceneAnim& slot = SceneAnims[type];
  slot.Held = true;
  if (slot.Anim != nullptr && ViewRObjs[type] != nullptr) ViewRObjs[type]->Set_Animation(slot.Anim, 0.0f, 1);
}

// Reading the flag clears it, so each finished animation is reported to one caller only; a second
// reader of the same slot would get false.
bool CharacterViewClass::Is_Scene_Anim_Done(int type) {
  if (!Valid_Type(type)) return false;
  const bool done = SceneAnims[type].Done;
  SceneAnims[type].Done = false;
  return done;
}

const CharacterViewClass::SceneAnim* CharacterViewClass::Peek_Scene_Anim(int type) const {
  return Valid_Type(type) ? &SceneAnims[type] : nullptr;
}

// ---- camera, lights, backdrop, platform ----

void CharacterViewClass::Set_Camera_Offsets(const Vector3& offset, const Vector3& angles, float fov) {
  CameraOffset = offset;
  CameraAngles = angles;
  FieldOfView = fov;
  Apply_Field_Of_View(MainCamera, fov);
}

// Each light is taken out of its scene before the view's own reference is dropped, and the slot
// ends up null, so repeated calls do no harm.
void CharacterViewClass::Remove_Main_Lights() {
  for (LightClass*& light : MainLights) {
    if (light == nullptr) continue;
    light->Remove();
    Release_Ref(light);
  }
}

// Preset 1 gives the soft pair: a white light of intensity 1 and a reddish one from the opposite
// side. Every other value gives a white light of intensity 3, with an opposite one that is black
// and adds nothing but keeps both slots filled for the loop below.
void CharacterViewClass::Set_Main_Lights(int preset) {
  Remove_Main_Lights();
  if (MainScene == nullptr) return;
  const bool soft = preset == 1;
  const Vector3 dir = soft ? Vector3(-1.0f, -0.4f, 0.0f) : Vector3(-0.66f, -1.0f, 1.0f);
  MainLights[0] = New_Light(soft ? 1.0f : 3.0f, Vector3(0, 0, 0), Vector3(1, 1, 1), dir);
  MainLights[1] = New_Light(1.0f, Vector3(0, 0, 0), soft ? Vector3(0.8f, 0.3f, 0.3f) : Vector3(0, 0, 0), -dir);
  for (LightClass* light : MainLights) MainScene->Add_Render_Object(light);
}

void CharacterViewClass::Remove_Front_Lights() {
  for (LightClass*& light : FrontLights) {
    if (light == nullptr) continue;
    light->Remove();
    Release_Ref(light);
  }
}

// The second light's colour is only a starting value; Update_Backdrop overwrites it each frame
// while the stage and the backdrop object are both loaded.
void CharacterViewClass::Create_Front_Lights() {
  Remove_Front_Lights();
  if (FrontScene == nullptr) return;
  FrontLights[0] = New_Light(1.0f, Vector3(0.03f, 0.03f, 0.03f), Vector3(1, 1, 1), Vector3(1, 0, -0.75f));
  FrontLights[1] = New_Light(1.0f, Vector3(0, 0, 0), Vector3(0.8f, 0.3f, 0.3f), Vector3(-1, 0, 0.75f));
  for (LightClass* light : FrontLights) FrontScene->Add_Render_Object(light);
}

// Sets only the target, and Update_Backdrop fades towards it. With immediate the current colour
// jumps there too, leaving nothing to fade.
void CharacterViewClass::Set_Backdrop_Color(int index, bool immediate) {
  if (REPORT_IF(index < 0 || index > 2)) return;
  BackdropTarget = Backdrop_Table_Color(index);
  if (immediate) BackdropColor = BackdropTarget;
}

void CharacterViewClass::Show_Platform(bool on) {
  if (ViewRObjs[4] == nullptr) return;
  if (RenderObjClass* platform = ViewRObjs[4]->Get_Sub_Object_By_Name("platform")) {
    platform->Set_Hidden(!on);
    platform->Release_Ref();
  }
}

// ---- per-gender stores ----

void CharacterViewClass::Get_Palette_Positions(PalettePosition* positions, int size, int gender) const {
  if (REPORT_IF(size > MAX_OFFSET) || positions == nullptr || size < 0 || gender < 0 || gender > 1) return;
  for (int i = 0; i < size; ++i) positions[i] = PalettePositions[i][gender];
}

void CharacterViewClass::Set_Palette_Positions(const PalettePosition* positions, int size, int gender) {
  if (REPORT_IF(size > MAX_OFFSET) || positions == nullptr || size < 0 || gender < 0 || gender > 1) return;
  for (int i = 0; i < size; ++i) PalettePositions[i][gender] = positions[i];
}

// Any gender other than 0 or 1 gets a default-built position here, and is ignored by the setter.
PalettePosition CharacterViewClass::Get_Pull_Position(int gender) const {
  return (gender == 0 || gender == 1) ? PullPosition[gender] : PalettePosition{};
}

void CharacterViewClass::Set_Pull_Position(const PalettePosition& position, int gender) {
  if (gender == 0 || gender == 1) PullPosition[gender] = position;
}

TattooPosition CharacterViewClass::Get_Tattoo_Position(int gender) const {
  return (gender == 0 || gender == 1) ? TattooPositions[gender] : TattooPosition{};
}

void CharacterViewClass::Set_Tattoo_Position(const TattooPosition& position, int gender) {
  if (gender == 0 || gender == 1) TattooPositions[gender] = position;
}

// ---- figures ----

void CharacterViewClass::Create_Player_Avatar(const AvatarDescClass& desc, bool from_defaults) {
  if (PlayerAvatar != nullptr) return;
  CharacterFigureServices& figures = Figure_Services();
  if (from_defaults) {
    AvatarDescClass defaults(desc.race, desc.profession, desc.gender);
    PlayerAvatar = figures.Create(defaults, true, true, EnvMaps.get());
  } else {
    PlayerAvatar = figures.Create(desc, true, true, EnvMaps.get());
  }
  RenderObjClass* AvatarRObj = PlayerAvatar;
  G_ASSERT(AvatarRObj);
  if (AvatarRObj == nullptr) return;
  figures.Enable_Update(PlayerAvatar, 1);
  figures.Set_Motion(PlayerAvatar, false, true, true);
  DX8MeshRenderer::Invalidate();
}

void CharacterViewClass::Remove_Player_Avatar() {
  if (PlayerAvatar == nullptr) return;
  PlayerAvatar->Remove();
  Release_Ref(PlayerAvatar);
}

// Shared by all views and kept between them, so a newly opened view goes on with the next preset
// instead of starting over.
int& CharacterViewClass::Preset_Cursor() {
  static int cursor = 0;
  return cursor;
}

const char* const* CharacterViewClass::Preset_Names() { return PRESET_NAMES; }

// Replaces the player figure with the next preset and starts again from the first after the last.
// The cursor moves on even when the figure could not be created, so one bad preset does not block
// those behind it.
void CharacterViewClass::Create_Preset_Avatar() {
  Remove_Player_Avatar();
  int& cursor = Preset_Cursor();
  if (cursor < 0 || cursor >= PRESET_COUNT || PRESET_NAMES[cursor][0] == '\0') cursor = 0;
  AvatarDescClass desc(AVATAR_TYPE_NAMED, PRESET_NAMES[cursor]);
  CharacterFigureServices& figures = Figure_Services();
  PlayerAvatar = figures.Create(desc, true, false, EnvMaps.get());
  if (PlayerAvatar != nullptr) figures.Enable_Update(PlayerAvatar, 1);
  ++cursor;
}

// Needs the stage in slot 4, whose NARRATOR bone carries him. He starts hidden with the walk
// already begun; clearing NarratorWantOff at the end is what lets Update_Narrator_Appearance show
// him once the delay has run out.
void CharacterViewClass::Create_Narrator() {
  if (NarratorAvatar != nullptr || ViewRObjs[4] == nullptr) return;
  CharacterFigureServices& figures = Figure_Services();
  AvatarDescClass desc(AVATAR_TYPE_NARRATOR, "narrator");
  NarratorAvatar = figures.Create(desc, true, false, nullptr);
  RenderObjClass* NarratorRObj = NarratorAvatar;
  G_ASSERT(NarratorRObj);
  if (NarratorRObj == nullptr) return;
  ViewRObjs[4]->Attach_To_Bone(NarratorAvatar, "NARRATOR");
  figures.Enable_Update(NarratorAvatar, 1);
  NarratorOff = NarratorWantOff = true;
  NarratorAvatar->Set_Hidden(true);
  figures.Say_Text(NarratorAvatar, "/walk_on", true, true);
  NarratorShowDelay = NARRATOR_SHOW_DELAY;
  NarratorWantOff = false;
}

void CharacterViewClass::Remove_Narrator() {
  if (NarratorAvatar == nullptr) return;
  Figure_Services().Stop_Tutorial(NarratorAvatar);
  NarratorAvatar->Remove();
  Release_Ref(NarratorAvatar);
  NarratorOff = NarratorWantOff = true;
}

// Ignored when he already is where he is being sent, or while an earlier walk is unfinished, so
// requests do not overlap. Walking away leaves him visible for now; Update_Narrator_Appearance
// hides him later.
void CharacterViewClass::Narrator_Walk(bool away) {
  if (NarratorAvatar == nullptr || away == NarratorOff || NarratorWantOff != NarratorOff) return;
  if (away) {
    Figure_Services().Say_Text(NarratorAvatar, "/walk_off", true, false);
  } else {
    Figure_Services().Say_Text(NarratorAvatar, "/walk_on", true, true);
    NarratorShowDelay = NARRATOR_SHOW_DELAY;
  }
  NarratorWantOff = away;
}

// The name is copied, so the caller's string need not last. Null becomes an empty entry, which
// Play_Narrator_Lines discards.
void CharacterViewClass::Queue_Narrator_Line(const char* sound_file) {
  NarratorLines.emplace_back(sound_file != nullptr ? sound_file : "");
}

void CharacterViewClass::Clear_Narrator_Queue() {
  SoundLibraryClass::Stop_Dialog();
  NarratorLines.clear();
}

// Creates the 3 x 3 x 2 = 18 class figures ahead of time, so that Show_Class_Avatars only has to
// attach ready ones. Filled slots are skipped and failed ones stay null, so another call tries
// just those again.
void CharacterViewClass::Build_Class_Avatars() {
  CharacterFigureServices& figures = Figure_Services();
  for (int race = 0; race < 3; ++race)
    for (int profession = 0; profession < 3; ++profession)
      for (int gender = 0; gender < 2; ++gender) {
        RenderObjClass*& slot = ClassAvatarTable[race][profession][gender];
        if (slot != nullptr) continue;
        AvatarDescClass desc(race, profession, gender);
        desc.body_weight[0] = 0.5f;
        if (gender == 0) {
          desc.body_weight[2] = desc.body_weight[3] = desc.body_weight[4] = 0.25f;
        } else {
          desc.body_weight[1] = 0.25f;
        }
        slot = figures.Create(desc, true, false, EnvMaps.get());
      }
}

void CharacterViewClass::Release_Class_Avatars() {
  for (auto& race : ClassAvatarTable)
    for (auto& profession : race)
      for (RenderObjClass*& figure : profession) Release_Ref(figure);
}

// Takes the shown pair off the stage and drops only the reference added by Show_Class_Avatars; the
// table still holds the figures for the next choice.
void CharacterViewClass::Remove_Class_Avatars() {
  CharacterFigureServices& figures = Figure_Services();
  for (RenderObjClass*& figure : ClassAvatars) {
    if (figure == nullptr) continue;
    figure->Remove();
    figures.End_Teleport(figure);
    Release_Ref(figure);
  }
}

// Puts both genders of one class on the stage's "male" and "female" bones. The former pair is
// removed before the indices are checked, so an invalid choice leaves the stage empty. Without a
// stage nothing changes.
void CharacterViewClass::Show_Class_Avatars(int race, int profession) {
  if (ViewRObjs[4] == nullptr) return;
  Remove_Class_Avatars();
  if (REPORT_IF(race < 0 || race > 2 || profession < 0 || profession > 2)) return;
  CharacterFigureServices& figures = Figure_Services();
  static const char* const bones[2] = {"male", "female"};
  for (int gender = 0; gender < 2; ++gender) {
    RenderObjClass* figure = ClassAvatarTable[race][profession][gender];
    if (figure == nullptr) continue;
    // The table and ClassAvatars each need a reference of their own: Remove_Class_Avatars releases
    // the shown one, and without this the table would be left with a dead figure.
    figure->Add_Ref();
    ClassAvatars[gender] = figure;
    ViewRObjs[4]->Attach_To_Bone(figure, bones[gender]);
    figures.Enable_Update(figure, 1);
    figures.Start_Teleport(figure, 4);
    figures.Set_Motion(figure, false, true, true);
  }
}

// ---- quit question ----

void CharacterViewClass::Ask_Quit() {
  auto* box = dynamic_cast<DialogBoxClass*>(Get_Dialog_Box());
  if (box == nullptr) {
    DEBUG_WARN("charview", "no dialog box for the quit question");
    return;
  }
  // The box stays up after a choice so that the answer can be taken; Update_Quit_Box closes it.
  box->Show("YES_NO", false, "Are you sure you want to quit?", 320, false, false);
  QuitBoxOpen = true;
}

// To be polled while the question is open. It returns true when the question ended without
// quitting, either by "no" or because no dialog box exists any more. It returns false while there
// is no answer, and also after "yes", which calls the Reset_View hook instead.
bool CharacterViewClass::Update_Quit_Box() {
  if (!QuitBoxOpen) return false;
  auto* box = dynamic_cast<DialogBoxClass*>(Get_Dialog_Box());
  if (box == nullptr) {  // nothing can answer: the question is dropped as "no"
    QuitBoxOpen = false;
    return true;
  }
  const uint32_t result = box->Take_Result("YES_NO");
  if (result == 0) return false;
  if (result == 1) {
    // The view's state is settled before the hook is called, and nothing of the view is touched
    // after it returns.
    QuitBoxOpen = false;
    box->Deactivate();
    if (Task_Hooks().Reset_View != nullptr) Task_Hooks().Reset_View(Get_Owner());
    return false;
  }
  // "No": the question is closed, and so is its box, which would otherwise stay on show.
  QuitBoxOpen = false;
  box->Close("YES_NO");
  return true;
}

// ---- the game's own views ----

void Set_Client_View_Hooks(const ClientViewHooks& hooks) { Client_Hooks() = hooks; }
const ClientViewHooks& Get_Client_View_Hooks() { return Client_Hooks(); }

// The client is looked up once, here, so the hooks have to be installed before such a view is
// created; installing them later does not fill it in.
ClientViewClass::ClientViewClass(void* task, unsigned camera_mode) : UIViewClass(task, camera_mode) {
  if (Client_Hooks().Get_Client != nullptr) Client = Client_Hooks().Get_Client(task);
}

// The client pointer is forgotten but not released, as the view does not own it. From then on
// Get_Game_Object returns null.
void ClientViewClass::Shutdown() {
  Client = nullptr;
  UIViewClass::Shutdown();
}

// Asks the hook on every call and stores nothing, so a game object that changes during the life of
// the view is picked up.
void* ClientViewClass::Get_Game_Object() const {
  if (Client == nullptr || Client_Hooks().Get_Game_Object == nullptr) return nullptr;
  return Client_Hooks().Get_Game_Object(Client);
}
