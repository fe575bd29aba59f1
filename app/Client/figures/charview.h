#pragma once
// The character view: the 3D stage of the front-end screens.
//
// Three scenes besides the interface: the backdrop (a box tinted towards a wanted colour), the main scene
// (whose camera sits on the "CAMERA" bone of view object 1) and the front scene (the turning platform with
// the narrator and the class figures of view object 4). Five view-object slots, one per scene role, each
// with a scene-animation slot that the screens play forwards, backwards or hand to the object to loop.
// The view also keeps the figures (player, narrator, the eighteen prebuilt class figures), the narrator's
// queue of spoken files, the front-end music, the environment maps and the records being edited.
//
// The view's mode picks its screen; screens come from a factory that later screens fill in, and a mode
// without a screen shows none. The task answers the quit question's "yes" (Reset_View) and owns the
// software mouse; both reach the view through CharacterViewTaskHooks.

#include <deque>
#include <memory>
#include <string>

#include "app/Client/figures/avatar_figures.h"
#include "app/Client/figures/charview_figure.h"
#include "app/Client/interface/interface_scene.h"
#include "app/shared/avatar_desc.h"
#include "app/shared/shipcust_desc.h"
#include "engine/core/camera.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"

class CameraClass;
class CharacterViewClass;
class DazzleLayerClass;
class EnvironmentMapManagerClass;
class HAnimClass;
class LightClass;
class RenderObjClass;
class SceneClass;
class SoftwareMouseClass;
class SoundEffectClass;

enum CharacterViewMode : int {
  CHARACTER_POPUP_MESSAGE = 0,
  CHARACTER_LOGIN = 1,
  CHARACTER_SELECTION = 2,
  CHARACTER_CLASS_SELECT = 3,
  CHARACTER_CREATION = 4,
  CHARACTER_SHARD_SELECT = 5,
  CHARACTER_SHIP_CUSTOMIZE = 6,
  CHARACTER_LASTVIEWMODE = 15,
};

// The screen of a mode for the view (the caller's reference), or null for none.
using CharacterScreenFactory = InterfaceClass* (*)(CharacterViewClass* view, int mode, const LayerClass& layer);
// Installs the factory of the front end's screens (null: no screens); returns the previous one.
// Optional: a view that builds its own screens (the creator's avatar view) needs none.
CharacterScreenFactory Set_Character_Screen_Factory(CharacterScreenFactory factory);
CharacterScreenFactory Get_Character_Screen_Factory();

// What the view needs of the task that made it; filled by LoginTaskClass::Install_View_Hooks.
struct CharacterViewTaskHooks {
  // The quit question was answered "yes": the end of the front end.
  void (*Reset_View)(void* task) = nullptr;
  // The task's software mouse (null when none).
  SoftwareMouseClass* (*Get_Software_Mouse)(void* task) = nullptr;
};
void Set_Character_View_Task_Hooks(const CharacterViewTaskHooks& hooks);
const CharacterViewTaskHooks& Get_Character_View_Task_Hooks();

// A (u, v) position on a palette picture and a tattoo's offset and scale.
struct PalettePosition {
  float U = 0.5f, V = 0.5f;
};
struct TattooPosition {
  float U = 0.5f, V = 0.5f, Scale = 1.0f;
};

class CharacterViewClass : public UIViewClass {
 public:
  static constexpr int VIEW_OBJECT_COUNT = 5;
  static constexpr int MAX_OFFSET = 10;
  static constexpr int NARRATOR_SHOW_DELAY = 3;
  static constexpr int PRESET_COUNT = 17;
  static constexpr float BACKDROP_KEEP = 0.95f;
  static constexpr float PLATFORM_RATE = 0.2f;  // radians a second

  // One scene animation: frame -1 means stopped.
  struct SceneAnim {
    HAnimClass* Anim = nullptr;
    float Frame = -1.0f;
    bool Held = false;
    bool Done = false;
    bool Reverse = false;
  };

  // The figures (class, player, preset and narrator) are made and driven by the given services: the
  // avatars unless a caller brings its own.
  CharacterViewClass(void* task, int mode, CharacterFigureServices& figures = Avatar_Figures());
  ~CharacterViewClass() override;

  bool Init() override;
  void Render(bool clear_color) override;
  void Shutdown() override;
  virtual void Create_Interface();
  virtual void Activate_Interface(bool on);

  // ---- modes and screens ----
  void Set_Mode(int mode);
  using ViewClass::Remove_Interface;
  void Remove_Interface();
  int Get_Mode() const { return Mode; }
  int Get_Previous_Mode() const { return PreviousMode; }
  InterfaceClass* Peek_Interface() const { return Interface; }

  // ---- view objects and their scene animations ----
  void Set_View_RObj(int type, const char* name);
  void Remove_View_RObj(int type);
  // Marks a type for removal at the next screen construction.
  void Flag_View_RObj_Removal(int type, bool on = true);
  void Remove_All_View_RObjs();
  RenderObjClass* Peek_View_RObj(int type) const;
  bool Set_Scene_Anim(int type, const char* name);
  void Clear_Scene_Anim(int type);
  void Play_Scene_Anim(int type);
  void Play_Scene_Anim_Reverse(int type);
  void Hold_Scene_Anim(int type);
  // The done flag, which the call clears.
  bool Is_Scene_Anim_Done(int type);
  const SceneAnim* Peek_Scene_Anim(int type) const;

  // ---- camera, lights, backdrop, platform ----
  void Set_Camera_Offsets(const Vector3& offset, const Vector3& angles, float fov);
  void Set_Main_Lights(int preset);
  void Set_Backdrop_Color(int index, bool immediate);
  void Show_Platform(bool on);
  const Vector3& Get_Backdrop_Color() const { return BackdropColor; }
  float Get_Platform_Angle() const { return PlatformAngle; }
  LightClass* Peek_Main_Light(int n) const { return MainLights[n]; }
  LightClass* Peek_Front_Light(int n) const { return FrontLights[n]; }

  // ---- per-gender stores of the appearance editor ----
  void Get_Palette_Positions(PalettePosition* positions, int size, int gender) const;
  void Set_Palette_Positions(const PalettePosition* positions, int size, int gender);
  PalettePosition Get_Pull_Position(int gender) const;
  void Set_Pull_Position(const PalettePosition& position, int gender);
  TattooPosition Get_Tattoo_Position(int gender) const;
  void Set_Tattoo_Position(const TattooPosition& position, int gender);

  // ---- figures ----
  void Create_Player_Avatar(const AvatarDescClass& desc, bool from_defaults);
  void Remove_Player_Avatar();
  void Create_Preset_Avatar();
  void Create_Narrator();
  void Remove_Narrator();
  void Narrator_Walk(bool away);
  void Queue_Narrator_Line(const char* sound_file);
  void Clear_Narrator_Queue();
  void Build_Class_Avatars();
  void Show_Class_Avatars(int race, int profession);
  void Remove_Class_Avatars();
  void Release_Class_Avatars();
  RenderObjClass* Peek_Player_Avatar() const { return PlayerAvatar; }
  RenderObjClass* Peek_Narrator() const { return NarratorAvatar; }
  RenderObjClass* Peek_Class_Avatar(int gender) const { return ClassAvatars[gender]; }
  RenderObjClass* Peek_Class_Avatar(int race, int profession, int gender) const {
    return ClassAvatarTable[race][profession][gender];
  }
  bool Is_Narrator_Off() const { return NarratorOff; }
  bool Is_Narrator_Wanted_Off() const { return NarratorWantOff; }
  const std::deque<std::string>& Get_Narrator_Lines() const { return NarratorLines; }
  // The shared cursor over the preset table (tests).
  static int& Preset_Cursor();
  static const char* const* Preset_Names();

  // ---- still pictures ----
  // Whether the next frame would show anything new: something on the stage animates (Is_Animating),
  // anything moved on the last frame or since (FrameMotionClass: a text effect, a moving texture, an
  // object shown, hidden, moved, added or removed), or within STILL_SETTLE_MS of input (Note_Input,
  // waiting input, a move of the mouse, a held button or key) or of a change of screen. A frame that
  // is not wanted need not be drawn: the picture on the screen is the same.
  bool Is_Frame_Wanted(uint32_t now_ms);
  // True while the stage moves by itself: a figure (they breathe and blink), the turning platform, a
  // scene animation under way or looping, the backdrop's colour blend, a texture still loading, or a
  // screen that says it animates (InterfaceClass::Is_Animating).
  virtual bool Is_Animating() const;
  // The task took an input event this cycle.
  void Note_Input() { InputNoted = true; }
  // The sound step of every frame cycle, drawn or not: the narrator's next line, the listener, the
  // audio's frame update.
  void Update_Sound();
  static constexpr uint32_t STILL_SETTLE_MS = 1000;
  // The device's slot of the frame as a layer drawn again only from its first change on
  // (QF3D::Begin_Reused_Layer).
  static constexpr int FRAME_LAYER = 0;

  // ---- quit question ----
  void Ask_Quit();
  // True when the box was answered "no" (once).
  bool Update_Quit_Box();
  bool Is_Quit_Box_Open() const { return QuitBoxOpen; }

  // ---- accessors for the screens ----
  AvatarDescClass& Get_Edit_Desc() { return EditDesc; }
  ShipCustomizationClass& Get_Ship_Desc() { return ShipDesc; }
  EnvironmentMapManagerClass* Peek_Env_Maps() const { return EnvMaps.get(); }
  // What makes and drives this view's figures.
  CharacterFigureServices& Figure_Services() const { return *Figures; }
  // The figure services of a view that is a character view, the avatars for any other view.
  static CharacterFigureServices& Figure_Services_Of(const UIViewClass* view);
  const LayerClass& Get_Interface_Layer() const { return InterfaceLayer; }
  const LayerClass& Get_Main_Layer() const { return MainLayer; }
  CameraClass* Peek_Main_Camera() const { return MainCamera; }
  CameraClass* Peek_Back_Camera() const { return BackCamera; }
  CameraClass* Peek_Front_Camera() const { return FrontCamera; }
  SceneClass* Peek_Main_Scene() const { return MainScene; }
  SceneClass* Peek_Back_Scene() const { return BackScene; }
  SceneClass* Peek_Front_Scene() const { return FrontScene; }
  SoundEffectClass* Peek_Music() const { return Music; }
  SoftwareMouseClass* Get_Software_Mouse() const;
  void* Get_Task() const { return Get_Owner(); }

  // The backdrop colour of a table index ((0, 0, 0) outside the table).
  static Vector3 Backdrop_Table_Color(int index);

 protected:
  CharacterFigureServices* Figures;  // never null; not owned
  // The scene of a view-object type (null outside 0..4).
  SceneClass* Scene_Of_Type(int type) const;
  void Advance_Scene_Anims(float dt);
  void Update_Backdrop();
  void Update_Narrator_Appearance();
  void Place_Main_Camera();
  void Play_Narrator_Lines();
  void Create_Front_Lights();
  void Remove_Front_Lights();
  void Remove_Main_Lights();
  void Release_All();

  Vector3 CameraOffset{0, 0, 0};
  Vector3 CameraAngles{0, 0, 0};
  float FieldOfView = 45.0f;
  CameraClass* MainCamera = nullptr;
  SceneClass* MainScene = nullptr;
  LayerClass MainLayer;
  LayerClass InterfaceLayer;
  CameraClass* BackCamera = nullptr;
  SceneClass* BackScene = nullptr;
  CameraClass* FrontCamera = nullptr;
  SceneClass* FrontScene = nullptr;
  AvatarDescClass EditDesc;
  RenderObjClass* PlayerAvatar = nullptr;
  RenderObjClass* NarratorAvatar = nullptr;
  bool NarratorOff = true;
  bool NarratorWantOff = true;
  float PlatformAngle = 0.0f;
  RenderObjClass* ClassAvatars[2] = {};
  int Mode = 0;
  int PreviousMode = 0;
  InterfaceClass* Interface = nullptr;
  RenderObjClass* ViewRObjs[VIEW_OBJECT_COUNT] = {};
  bool ViewRObjRemove[VIEW_OBJECT_COUNT] = {};
  SceneAnim SceneAnims[VIEW_OBJECT_COUNT];
  SoundEffectClass* Music = nullptr;
  bool QuitBoxOpen = false;
  int NarratorShowDelay = 0;
  std::unique_ptr<DazzleLayerClass> DazzleLayer;
  ShipCustomizationClass ShipDesc;
  std::unique_ptr<EnvironmentMapManagerClass> EnvMaps;
  LightClass* MainLights[2] = {};
  LightClass* FrontLights[2] = {};
  RenderObjClass* ClassAvatarTable[3][3][2] = {};
  PalettePosition PalettePositions[MAX_OFFSET][2];
  PalettePosition PullPosition[2];
  TattooPosition TattooPositions[2];
  Vector3 BackdropColor{0, 0, 0};
  Vector3 BackdropTarget{0, 0, 0};
  std::deque<std::string> NarratorLines;
  bool Initialised = false;
  // What the last frame decision saw.
  bool InputNoted = false;
  bool ChangeSeen = false;
  uint32_t LastChangeMs = 0;
  float LastMouseX = -1.0f, LastMouseY = -1.0f;
  const InterfaceClass* SeenInterface = nullptr;
  int SeenMode = -1;
};

// The arithmetic of a scene-animation step, shared with the tests: the next frame of a playing animation
// (frame >= 0) of frame_count frames at rate frames a second after dt seconds; done is set on reaching
// the last frame.
float Step_Scene_Anim_Frame(float frame, int frame_count, float rate, float dt, bool& done);
// One frame of the backdrop blend.
Vector3 Blend_Backdrop_Color(const Vector3& current, const Vector3& target);
// The main camera's transform from the "CAMERA" bone: rotations about X, Y, Z (degrees) then the offset
// along its own axes.
Matrix3x4 Main_Camera_Transform(const Matrix3x4& bone, const Vector3& angles, const Vector3& offset);

// A directional light of the front end: both attenuation distances 1000000, no specular, always visible.
LightClass* New_Directional_Light(float intensity, const Vector3& ambient, const Vector3& diffuse);
// The transform of a directional light that shines along the direction (the light's Z axis).
Matrix3x4 Light_Direction_Frame(const Vector3& direction);

// The small base of the game's own views: the game client of the task it belongs to (the task is the
// game task). The game task's hook install fills them.
struct ClientViewHooks {
  void* (*Get_Client)(void* task) = nullptr;
  void* (*Get_Game_Object)(void* client) = nullptr;
};
void Set_Client_View_Hooks(const ClientViewHooks& hooks);
const ClientViewHooks& Get_Client_View_Hooks();

class ClientViewClass : public UIViewClass {
 public:
  explicit ClientViewClass(void* task, unsigned camera_mode = 0);
  void Shutdown() override;
  void* Get_Client() const { return Client; }
  // The windows made for the view take their control keys from the client's key manager.
  void* Get_Key_Context() override { return Client; }
  // The client's own game object; null without a client.
  void* Get_Game_Object() const;

 private:
  void* Client = nullptr;
};
