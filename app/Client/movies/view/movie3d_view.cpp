#include "app/Client/movies/view/movie3d_view.h"

#include "app/Audio/model_sound.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/movies/view/movie_client.h"
#include "app/Client/movies/view/movie_view_common.h"
#include "app/Client/session/sclient.h"
#include "app/Client/session/starbase_info.h"
#include "app/Client/world/client_object.h"
#include "app/Client/world/proxy_robj.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/light.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"

using movie_view::HALF_PI;
using movie_view::HORIZONTAL_HALF_FOV;
using movie_view::Release;
using movie_view::Take_Out;
using movie_view::VERTICAL_HALF_FOV;

Movie3DViewClass::Movie3DViewClass(void* owner, int32_t movie_index, MovieClientInterface* client)
    : Movie3DViewClass(owner, movie_index, client, nullptr) {}

Movie3DViewClass::Movie3DViewClass(void* owner, int32_t movie_index, MovieClientInterface* client, const INIClass* ini)
    : SessionMovieView(owner, VIEW_MODE), Client(client), MovieIndex(movie_index) {
  ViewerSettings = std::make_unique<SceneSettingsClass>();
  Light = new LightClass(LightClass::POINT);
  if (ini == nullptr) {
    OwnIni = std::make_unique<INIClass>("movie3d.ini");
    ini = OwnIni.get();
  }
  Ini = ini;
  ShipProxy = new ProxyRObj;
}

Movie3DViewClass::~Movie3DViewClass() {
  for (auto it = Models.rbegin(); it != Models.rend(); ++it) {
    (*it)->Remove_Observer(this);
    (*it)->Remove_From_Scene();
  }
  Models.clear();
  Sounds.reset();
  if (!Shut) {
    if (ViewerSettings != nullptr) Take_Out(ViewerSettings->Peek_Light());
    Take_Out(Light);
    Release(Scene);
    Release(Camera);
  }
  Release(Light);
  ViewerSettings.reset();
  if (ShipProxy != nullptr) {
    Take_Out(ShipProxy);
    ShipProxy->Set_Render_Obj(nullptr);
  }
  Release(ShipProxy);
}

bool Movie3DViewClass::Init() {
  Scene = new SceneClass;
  Camera = new CameraClass;
  Camera->Set_Clip_Planes(20.0f, 100000.0f);
  Camera->Set_View_Plane(2.0f * HORIZONTAL_HALF_FOV, 2.0f * VERTICAL_HALF_FOV);
  ClientViewClass::Init();
  Plan = Read_Movie3D_Plan(*Ini, MovieIndex, Movie3D_Random());
  MovieIndex = Plan.MovieIndex;
  if (!Load_Movie()) return true;
  Load_Lights();
  if (Plan.ShipIndex >= 0) {
    SpaceClientClass* client = Client != nullptr ? Client->Get_Client() : nullptr;
    ClientObjectClass* player = client != nullptr ? client->Get_Player_Object() : nullptr;
    RenderObjClass* ship = player != nullptr ? player->Get_Render_Obj() : nullptr;
    if (ship != nullptr) {
      ShipProxy->Set_Render_Obj(ship);
      ShipProxy->Set_LOD_Level(ship->Get_LOD_Count() - 1);
      Models[size_t(Plan.ShipIndex)]->Attach_To_Bone(ShipProxy, "Ship");
    }
  }
  CameraIndex = Plan.CameraIndex;
  Sounds = std::make_unique<ModelSoundSetClass>(*Ini, Plan.SoundSection.c_str());
  Started = true;
  return true;
}

bool Movie3DViewClass::Load_Movie() {
  G_ASSERT(!Started);
  if (!Plan.Loaded) return false;
  for (const Movie3DObject& object : Plan.Objects) {
    auto mesh = std::make_unique<UIMeshClass>(object.Mesh.c_str(), object.ChannelCount > 0 ? object.ChannelCount : 1);
    mesh->Add_To_Scene(Scene);
    mesh->Add_Observer(this);
    mesh->Set_Play_Mode(UIMeshClass::PLAY_STEP | UIMeshClass::PLAY_FROZEN);
    for (const Movie3DAnimation& anim : object.Animations)
      mesh->Add_Indexed_Animation(anim.Channel, anim.Key, anim.Name.c_str(), anim.Cycle, anim.Delete, anim.Backward, 0, -1);
    Models.push_back(std::move(mesh));
  }
  // The plan's indices were checked against the models with a mesh; a model whose file is missing
  // still stands in the list (empty), so the indices keep their meaning.
  return true;
}

void Movie3DViewClass::Load_Lights() {
  Light->Set_Intensity(1.0f);
  Light->Set_Always_Visible(true);
  Light->Set_Far_Attenuation_Range(1000000.0f, 1000000.0f);
  Light->Set_Ambient(Vector3(0.0f, 1.0f, 0.0f));
  Light->Set_Diffuse(Vector3(1.0f, 1.0f, 1.0f));
  Light->Set_Specular(Vector3(1.0f, 1.0f, 1.0f));
  LightClass* settings_light = ViewerSettings->Peek_Light();
  if (settings_light != nullptr) {
    settings_light->Set_Always_Visible(true);
    settings_light->Set_Far_Attenuation_Range(1000000.0f, 1000000.0f);
  }
  Vector3 target(0.0f, 0.0f, 0.0f);
  if (Plan.LightIndex >= 0) {
    if (RenderObjClass* model = Models[size_t(Plan.LightIndex)]->Peek_Render_Obj()) target = model->Get_Position();
  }
  const bool loaded = !Plan.LightFile.empty() && ViewerSettings->Load(Plan.LightFile.c_str(), target);
  Scene->Set_Ambient_Light(loaded ? ViewerSettings->Get_Ambient_Color() : Vector3(0.33f, 0.33f, 0.33f));
  if (settings_light != nullptr) Scene->Add_Render_Object(settings_light);
}

void Movie3DViewClass::Set_Active(bool active) {
  if (!active) {
    if (Client != nullptr) Client->Set_Camera(nullptr);
    return;
  }
  if (Client != nullptr) Client->Set_Camera(Camera);
  if (Started && !Playing) {
    for (auto& model : Models) model->Set_Play_Mode(model->Get_Play_Mode() & ~UIMeshClass::PLAY_FROZEN);
    Playing = true;
  }
}

bool Movie3DViewClass::Is_Finished() const {
  if (!Started || !Playing) return true;
  // A key-0 animation that has played to its end without cycling holds its last frame but runs no
  // more: without this, a movie whose closing animation is not deleted would never end, and nothing
  // else leaves the viewer.
  return Models.empty() || Models.front()->Find_Animation(0) == nullptr || FirstModelDone;
}

void Movie3DViewClass::On_Mesh_Event(UIMeshClass& mesh, const UIMeshNotification& note) {
  if (note.Animation == nullptr) return;
  const int key = note.Animation->Get_Key();
  if (note.Code == UIMeshAnimClass::CODE_FINISHED && key == 0 && !Models.empty() && &mesh == Models.front().get()) {
    UIProcAnimClass* clip = note.Animation->As_Proc_Anim();
    if (clip == nullptr || !clip->Is_Cycle()) FirstModelDone = true;
  }
  if (Sounds == nullptr) return;
  switch (note.Code) {
    case 0: Sounds->Set_Frame(key, note.Value); break;
    case 1: Sounds->Attach_Anim(key, note.Value, mesh.Peek_Render_Obj()); break;
    case 2: Sounds->Clear_Anim(key); break;
    default: break;
  }
}

void Movie3DViewClass::Think() {
  for (auto it = Models.rbegin(); it != Models.rend(); ++it) (*it)->Update();
  UIViewClass::Think();
  if (CameraIndex >= 0 && size_t(CameraIndex) < Models.size() && Camera != nullptr) {
    Matrix3x4 m = Models[size_t(CameraIndex)]->Get_Bone_Transform("camera");
    m.Rotate_Y(-HALF_PI);
    m.Rotate_Z(-HALF_PI);
    Camera->Set_Transform(m);
    Light->Set_Transform(m);
  }
}

void Movie3DViewClass::Render(bool clear) {
  if (Scene == nullptr || Camera == nullptr) return;
  QF3D::Begin_Render(clear, true, ViewerSettings->Get_Background_Color());
  Scene->Visibility_Check(Camera);
  SceneClass* interface_scene = Get_Interface_Scene();
  CameraClass* interface_camera = Get_Interface_Camera();
  if (interface_scene != nullptr && interface_camera != nullptr) interface_scene->Visibility_Check(interface_camera);
  if (Get_Top_Scene() != nullptr && Get_Top_Camera() != nullptr) Get_Top_Scene()->Visibility_Check(Get_Top_Camera());
  QF3D::Render(Scene, Camera);
  if (interface_scene != nullptr && interface_camera != nullptr) {
    if (InterfaceSceneClass* ui = As_Interface_Scene(interface_scene)) ui->Render_With_PIP(interface_camera);
  }
  if (Get_Top_Scene() != nullptr && Get_Top_Camera() != nullptr) QF3D::Render(Get_Top_Scene(), Get_Top_Camera());
  QF3D::End_Render(true);
  // The first five frames step the animations one frame an update; elapsed time drives them after.
  if (FrameCount == STEP_FRAMES - 1)
    for (auto& model : Models) model->Set_Play_Mode(model->Get_Play_Mode() & ~UIMeshClass::PLAY_STEP);
  ++FrameCount;
  if (Sounds != nullptr) Sounds->Update_All(float(QF3D::Get_Frame_Time()));
}

void Movie3DViewClass::Shutdown() {
  if (!Shut) {
    Shut = true;
    if (ViewerSettings != nullptr) Take_Out(ViewerSettings->Peek_Light());
    Take_Out(Light);
    for (auto& model : Models) model->Remove_From_Scene();
    Release(Scene);
    Release(Camera);
  }
  UIViewClass::Shutdown();
}
