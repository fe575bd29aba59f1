#pragma once
// The scripted movie view: plays "moviescript.txt" inside a game session. It owns the movie's scene,
// camera, lights, models, sounds and effects, fires the script's commands on its clock (the scripted
// movie of movie_script.h, for which it is the stage), and draws the sky, the stars, the orbitals, the
// scene, the screen fade and letterbox, and the frame statistics. It takes the keyboard while it
// exists (Escape ends the movie, Page Down moves the camera to the next camera of the list) and ends
// when the script or the user ends it; the session then returns to its previous view.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/figures/charview.h"
#include "app/Client/session/session_areas.h"
#include "app/Client/movies/view/movie_client.h"
#include "app/Client/movies/movie_script.h"
#include "app/Client/movies/movie_stage.h"
#include "app/Client/views/cameraeffects.h"
#include "app/Client/world/main_view_access.h"
#include "app/Client/world/orbitalmanager.h"
#include "engine/math/matrix3x4.h"

class BackgroundInterface;
class CameraClass;
class ClientObjectClass;
class DazzleLayerClass;
class Draw2DTextClass;
class EffectObjectClass;
class Font3DInstanceClass;
class LightClass;
class MeshSoundClass;
class RenderObjClass;
class SceneClass;
class SceneSettingsClass;
class SpaceClientClass;
class StarFieldClass;
class UIMeshClass;
struct InputEvent;

// The camera's transform of a frame, from the transform it is based on: the bone's when the camera
// rides a bone, else the one the movie last gave it. With MAX camera off the model's axes are turned
// to the camera's (a quarter turn about Y, then about Z); with mouse look the mouse turns it (yaw
// about Y, then pitch about X; scaled by the mouse range with MAX camera on). The result is never
// fed back as the next frame's base, so a camera without a bone does not keep turning.
Matrix3x4 Movie_Camera_Transform(const Matrix3x4& base, bool max_camera, bool mouse_camera, float mouse_x,
                                 float mouse_y, float mouse_range);

class ScriptedMovieViewClass : public SessionMovieView,
                               public MovieStageInterface,
                               public CameraEffectsViewInterface,
                               public MainViewInterface,
                               public OrbitalClientInterface {
 public:
  static constexpr unsigned VIEW_MODE = 6;
  static constexpr float LOD_BUDGET = 50000.0f;
  // How long a texture may lie unused before the texture loader's sweep drops it, while the view lives.
  static constexpr uint32_t TEXTURE_IDLE_AGE_MS = 300000;
  // Windows key codes the view answers.
  static constexpr uint16_t KEY_ESCAPE = 27, KEY_SPACE = 32, KEY_PAGE_DOWN = 34, KEY_NUMPAD_PLUS = 107;

  // The view of the owner task playing the script; the client interface is owned by the view.
  ScriptedMovieViewClass(void* owner, const char* script_file, MovieClientInterface* client);
  ~ScriptedMovieViewClass() override;

  bool Init() override { return ClientViewClass::Init(); }
  void Render(bool clear) override;
  void Shutdown() override;
  void Think() override;
  // What Render draws between the frame's start and its presentation.
  void Draw_Frame();

  // With true the scripted camera becomes the client's camera and the movie starts (the old started
  // flag is returned; false when the script is not loaded). With false the client's camera is cleared.
  bool Set_Active(bool active);
  bool Is_Finished() const;
  bool Has_Ended() override { return Is_Finished(); }
  void Show_As_Current(bool current) override { Set_Active(current); }
  // A key event the session's own windows did not take; true when the view used it.
  bool Handle_Key(const InputEvent& event);

  CameraClass* Peek_Camera() const { return Camera; }
  SceneClass* Peek_Scene() const { return Scene; }
  ScriptedMovieClass& Get_Movie() { return Movie; }
  // The script's steps, run by the view's movie: reading the script file into the command list,
  // advancing the clock by the frame step and firing what is due, and running one command (false
  // when it failed).
  void Load_Script(const char* file_name) { Movie.Load_Script(file_name); }
  void Process_Commands() { Movie.Process_Commands(FrameStep); }
  bool Execute_Command(ScriptCommandClass& command) { return Movie.Execute_Command(command); }
  bool Is_Started() const { return Started; }
  uint32_t Get_Frame_Step() const { return FrameStep; }
  // The first frame of three statistics lines, empty when they are not shown.
  const std::string& Get_Statistics_Text() const { return StatisticsText; }
  UIMeshClass* Peek_Model(MovieModelId model) const;
  LightClass* Peek_Light(MovieLightId light) const;
  const Vector3& Get_Ambient() const { return Ambient.Current; }

  // ---- CameraEffectsViewInterface and MainViewInterface (the sky's backdrop) ----
  CameraClass* Get_Camera() override { return Camera; }
  void Place_Camera() override {}
  SceneClass* Get_World_Scene() override { return Scene; }
  SceneClass* Get_Backdrop_Scene() override { return BackgroundScene; }
  OrbitalManager* Get_Orbital_Manager() override { return Orbitals.get(); }
  // ---- OrbitalClientInterface ----
  SplineDatabase* Get_Spline_Database() override;
  BaseAssetClientInterface* Get_Base_Asset_Client() override;

  // ---- MovieStageInterface ----
  MovieModelId Create_Model(const char* name, bool ship) override;
  void Destroy_Model(MovieModelId model) override;
  void Play_Animation(MovieModelId model, const char* animation, bool cycle, int32_t first_frame, int32_t last_frame,
                      bool hold) override;
  void Set_Model_Hidden(MovieModelId model, bool hidden) override;
  int32_t Find_Bone(MovieModelId model, const char* bone) override;
  void Remove_Model_From_Scene(MovieModelId model) override;
  bool Attach_Model_To_Bone(MovieModelId model, MovieModelId host, const char* bone) override;
  void Attach_Camera_To_Bone(MovieModelId model, const char* bone) override;
  void Attach_Camera_To_Bone_Index(MovieModelId model, int32_t bone, float horizontal, float vertical) override;
  void Set_Camera_View_Plane(float horizontal, float vertical) override;
  void Set_Camera_Clip_Planes(float near_plane, float far_plane) override;
  void Shake_Camera(float amount, float seconds) override;
  MovieLightId Create_Light(bool directional) override;
  bool Remove_Light(MovieLightId light) override;
  void Attach_Light_To_Bone(MovieLightId light, MovieModelId model, const char* bone) override;
  void Set_Light_Direction(MovieLightId light, const Vector3& direction) override;
  bool Get_Bone_Z_Axis(MovieModelId model, const char* bone, Vector3* axis) override;
  void Set_Light_Intensity(MovieLightId light, float intensity) override;
  void Set_Light_Far_Attenuation(MovieLightId light, float start, float end) override;
  void Set_Light_Color(MovieLightId light, MovieLightColor which, const Vector3& color) override;
  bool Set_Ambient_Light(const Vector3& color, float seconds) override;
  bool Turn_On_Fog(const Vector3& color, float start, float end, float seconds) override;
  bool Turn_Off_Fog() override;
  void Create_Skybox(int32_t asset_id) override;
  void Create_Stars(int32_t sector, int32_t budget) override;
  bool Create_Orbitals(int32_t orbital_id) override;
  void Set_Screen_Fade_Color(float red, float green, float blue, float seconds) override;
  void Set_Screen_Fade_Opacity(float opacity, float seconds) override;
  void Set_Letterbox(bool on, float seconds) override;
  bool Play_Sound_2D(const char* sound, bool loop, float volume) override;
  void Add_Mesh_Sound(const char* sound, const char* bone, MovieModelId model, bool loop, float volume) override;
  bool Stop_Mesh_Sound(const char* sound) override;
  void Set_Engine_Trails(MovieModelId model, bool on) override;
  void Set_Damage_Particles(MovieModelId model, const int32_t damage[4]) override;
  void Apply_Ship_Materials(MovieModelId model, const MovieShipMaterial parts[4]) override;
  void Set_Ship_Name(MovieModelId model, const char* name, const Vector3& color) override;
  bool Apply_Ship_Decal(MovieModelId model, int32_t decal) override;
  int32_t New_Movie_Object_ID() override;
  void Create_Proxy(int32_t id, MovieModelId model, int32_t bone) override;
  void Remove_Proxy(int32_t id) override;
  MovieEffectKind Create_Effect(int32_t effect_number, int32_t id, uint32_t duration, float scale,
                                const Vector3& hsv_shift) override;
  void Set_Effect_Source(int32_t id, int32_t source_id) override;
  void Set_Effect_Target(int32_t id, int32_t target_id) override;
  void Add_Effect(int32_t id) override;
  void Stop_Effect(int32_t id) override;
  void Show_Script_Error(const char* text) override;

 private:
  struct ColorGlide {
    Vector3 Current{0.0f, 0.0f, 0.0f};
    Vector3 Target{0.0f, 0.0f, 0.0f};
    Vector3 Rate{0.0f, 0.0f, 0.0f};
    void Start(const Vector3& from, const Vector3& to, float seconds);
    void Step(float seconds);
  };
  class OrbitalView;
  class KeyReceiver;

  void Update_Camera();
  void Render_Layer(SceneClass* scene, float znear, float zfar, float zmin, float zmax);
  void Release_Scenes();
  RenderObjClass* Model_Object(MovieModelId model) const;
  ClientObjectClass* Find_Client_Object(int32_t id) const;

  std::unique_ptr<MovieClientInterface> ClientInterface;
  std::unique_ptr<CameraEffectsClass> CameraEffects;
  CameraClass* Camera = nullptr;
  SceneClass* Scene = nullptr;
  std::unique_ptr<SceneSettingsClass> ViewerSettings;
  ScriptedMovieClass Movie;
  bool Started = false;
  bool Shut = false;
  float LastMouseX = -1.0f, LastMouseY = -1.0f;
  Matrix3x4 CameraBase = Matrix3x4::Identity;
  uint32_t FrameStep = 0;
  ColorGlide Ambient, Fog;
  std::map<MovieModelId, std::unique_ptr<UIMeshClass>> Models;
  std::map<MovieLightId, LightClass*> Lights;
  MovieModelId NextModel = 1;
  MovieLightId NextLight = 1;
  std::vector<std::unique_ptr<MeshSoundClass>> MeshSounds;
  std::map<int32_t, ClientObjectClass*> Proxies;  // proxy client objects the movie made, by id
  std::map<int32_t, EffectObjectClass*> HeldEffects;  // made, not yet added to the client
  SceneClass* BackgroundScene = nullptr;
  BackgroundInterface* Background = nullptr;
  SceneClass* StarsScene = nullptr;
  StarFieldClass* StarField = nullptr;
  std::unique_ptr<OrbitalManager> Orbitals;
  SceneClass* OrbitalScene = nullptr;
  int32_t OrbitalID = -1;
  std::unique_ptr<DazzleLayerClass> BackgroundDazzles;
  Font3DInstanceClass* StatisticsFont = nullptr;
  std::unique_ptr<Draw2DTextClass> StatisticsText2D;
  std::string StatisticsText;
  bool PadFadeStarted = false;
  bool SoundtrackStarted = false;
  bool SavedBackgroundLoading = true;
  uint32_t SavedTextureIdleAge = 0;
  KeyReceiver* Keys = nullptr;
};
