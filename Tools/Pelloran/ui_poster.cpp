/*
 * Shows the character and the ship side by side in two views the user can turn, with a heading to
 * edit and buttons to go on, save a picture or go back. Each PosterShipView keeps a base camera in
 * Cam, which drags and spins change and from which Update_Camera derives the real camera and the
 * lights. PosterInterface takes commands in Handle_Command, which turns the buttons off and mostly
 * leaves a flag; Think acts on the flags and turns the buttons on again when the picture, the edit
 * or the quit box is done.
 */
#include "Tools/Pelloran/ui_poster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Tools/Pelloran/creator_task.h"
#include "Tools/Pelloran/poster_picture.h"
#include "app/Client/figures/avatar.h"
#include "app/Client/figures/charview.h"
#include "app/Client/figures/decal.h"
#include "app/Client/figures/env_map_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/figures/ship_model.h"
#include "app/Client/interface/signal_map.h"
#include "app/Client/interface/software_mouse.h"
#include "app/Client/tasks/tsk_login.h"
#include "app/Client/interface/text_gadget.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/camera.h"
#include "engine/core/light.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector2.h"

namespace {

float Engine_Seconds() { return float(QF3D::Get_Sync_Time()) / 1000.0f; }
// One source shared by every view. It drives only the ship's bobbing; coasting and drag speeds use
// the frame time from Step_Seconds.
float (*TimeSource)() = &Engine_Seconds;
float Step_Seconds() { return float(QF3D::Get_Frame_Time()) / 1000.0f; }

Matrix3x4 Translation(const Vector3& t) {
  Matrix3x4 m;
  m.Set_Translation(t);
  return m;
}

Matrix3x4 Direction_Frame(const Vector3& direction) { return Light_Direction_Frame(direction); }

struct LightSetup {
  float Intensity;
  Vector3 Diffuse;
};

// Directions by race: ship key, ship fill, figure key, figure fill.
const Vector3 DIRECTIONS[3][4] = {
    {Vector3(-1, -1, -1), Vector3(1, 1, 1), Vector3(0.5f, -1, -2), Vector3(-0.75f, 1, 1)},
    {Vector3(1, -1, -1), Vector3(-1, 1, 1), Vector3(0.5f, -1, -1), Vector3(-0.75f, 1, 1)},
    {Vector3(-1, -1, -1), Vector3(1, 1, 1), Vector3(0.5f, -1, -2), Vector3(-0.75f, 1, 1)},
};

// Settings by race: ship key, ship fill, figure key, figure fill.
const LightSetup LIGHTS[3][4] = {
    {{4.0f, Vector3(1, 1, 1)}, {1.3f, Vector3(0.35f, 0.49f, 0.56f)}, {1.0f, Vector3(1, 1, 1)},
     {1.0f, Vector3(0.4f, 0.42f, 0.99f)}},
    {{1.0f, Vector3(1, 1, 1)}, {1.3f, Vector3(0.4f, 0.42f, 0.99f)}, {1.0f, Vector3(0.9f, 0.8f, 0.85f)},
     {2.0f, Vector3(0.4f, 0.42f, 0.99f)}},
    {{4.0f, Vector3(1, 1, 1)}, {1.3f, Vector3(0, 0, 0)}, {1.0f, Vector3(0.9f, 0.8f, 0.85f)},
     {1.0f, Vector3(1.0f, 0.05f, 0.05f)}},
};

struct RaceLook {
  const char* Background;
  Vector3 Fog;
  float FogStart, FogEnd;
};
const RaceLook RACES[3] = {
    {"Fe_Poster03", Vector3(0.48f, 0.56f, 0.6f), 100.0f, 750.0f},
    {"Fe_Poster04", Vector3(0.27f, 0.33f, 0.41f), 100.0f, 1000.0f},
    {"Fe_Poster02", Vector3(0.56f, 0.5f, 0.48f), 100.0f, 1000.0f},
};

// Keeps every table lookup in range: 0 to 2 pass unchanged, while -1 or 3 become 0. Callers
// compare the result with the race they passed in to warn about the replacement.
int Race_Index(int race) { return race >= 0 && race < 3 ? race : 0; }

struct ButtonSpec {
  uint32_t Command;
  const char* Part;
  const char* Label;
};
// The order matters: Peek_Button finds command n at index n - 1. Part names a piece of the screen
// model and Label a text of the text file, and the two do not match by name: the part
// "BUTTON_SAVE" belongs to command 3, the text "BUTTON_SAVE" to command 2.
const ButtonSpec BUTTONS[4] = {
    {1, "BUTTON_NEW", "BUTTON_NEXT"},
    {2, "BUTTON_EMAIL", "BUTTON_SAVE"},
    {3, "BUTTON_SAVE", "BUTTON_EDIT_LABEL"},
    {4, "EXIT", "BUTTON_PREVIOUS"},
};

const char* const NARRATION[4] = {"1492_00_853Se.mp3", "1492_00_854Se.mp3", "1492_00_855Se.mp3",
                                  "1492_00_856Se.mp3"};

}  // namespace

// ---------------------------------------------------------------------------------------------
// PosterShipView

void PosterShipView::Set_Time_Source(float (*source)()) { TimeSource = source != nullptr ? source : &Engine_Seconds; }

PosterShipView::PosterShipView(int kind, float scale) : ShipPIPGadget(kind), Scale(scale) {}

void PosterShipView::Setup_Lights(int race) {
  const int r = Race_Index(race);
  if (r != race) DEBUG_WARN("pip", "race %d has no poster lights; race 0's are used", race);
  // Each race's row holds the ship's pair first and the figure's second, so a figure view of race
  // 1 reads entries 2 and 3 of row 1.
  const int base = Get_Kind() == KIND_SHIP ? 0 : 2;
  KeyDir = DIRECTIONS[r][base];
  FillDir = DIRECTIONS[r][base + 1];
  ShipPIPGadget::Setup_Lights(0);
  for (int n = 0; n < 2; ++n) {
    LightClass* light = Peek_Light(n);
    if (light == nullptr) continue;
    const LightSetup& setup = LIGHTS[r][base + n];
    light->Set_Intensity(setup.Intensity);
    light->Set_Diffuse(setup.Diffuse);
    light->Set_Ambient(Vector3(0, 0, 0));
    light->Set_Specular(Vector3(0, 0, 0));
    light->Set_Near_Attenuation_Range(1000000.0f, 1000000.0f);
    light->Set_Far_Attenuation_Range(1000000.0f, 1000000.0f);
  }
  // The lights get their directions only here, from KeyDir and FillDir, so this has to follow both
  // the choice of the directions and the base class's setup.
  Update_Camera();
}

// Rest is the placement Update bobs around. It must be taken anew whenever the object changes, or
// the next Update would put a new ship where the old one stood.
void PosterShipView::Take_Rest_Transform() {
  RenderObjClass* object = Peek_Object();
  if (object == nullptr) return;
  Rest = object->Get_Transform();
}

void PosterShipView::Set_Object(RenderObjClass* model) {
  ShipPIPGadget::Set_Object(model);
  Take_Rest_Transform();
  Reset_View();
}

// Unlike Set_Object this leaves Cam alone, so a model swapped in is seen from the angle the user
// had turned to.
void PosterShipView::Replace_Object(RenderObjClass* model) {
  ShipPIPGadget::Replace_Object(model);
  Take_Rest_Transform();
}

void PosterShipView::Reset_View() {
  float radius = 1.0f;
  if (RenderObjClass* object = Peek_Object()) {
    SphereClass sphere;
    object->Get_Local_Bounding_Sphere(sphere);
    radius = sphere.Radius;
  }
  // The radius stays 1 with no object. For a ship of radius 10 at scale 2.8, d is 28 and the
  // camera stands at (22.4, -16.8, 0), still 28 from the origin since 0.8 and 0.6 make a unit
  // vector. A figure is seen straight along the x axis.
  const float d = radius * Scale;
  Matrix3x4 m;
  if (Get_Kind() == KIND_SHIP)
    m.Camera_Look_At(Vector3(0.8f * d, -0.6f * d, 0.0f), Vector3(0, 0, 0), 0.0f);
  else
    m.Camera_Look_At(Vector3(d, 0.0f, 0.0f), Vector3(0, 0, 0), 0.0f);
  Cam = m;
  Update_Camera();
}

void PosterShipView::Set_Camera_Offset(float x, float y) {
  OffsetX = x;
  OffsetY = y;
  Update_Camera();
}

void PosterShipView::Update_Camera() {
  if (CameraClass* camera = Peek_Camera()) {
    // The offset is added to a copy, along the camera's own x and y axes. Cam itself stays free of
    // it, so repeated calls do not add it up and Orbit_View turns the plain view.
    Matrix3x4 m = Cam;
    m.Set_Translation(m.Get_Translation() + m.Get_X_Vector() * OffsetX + m.Get_Y_Vector() * OffsetY);
    camera->Set_Transform(m);
  }
  // Cam's rotation without its position. KeyDir and FillDir are given in camera axes and turned
  // into world axes here, so the lights keep their place relative to the viewer while the view
  // orbits.
  const Matrix3x4 rotation(Cam[0].x, Cam[0].y, Cam[0].z, 0, Cam[1].x, Cam[1].y, Cam[1].z, 0, Cam[2].x, Cam[2].y,
                           Cam[2].z, 0);
  if (LightClass* key = Peek_Light(0)) key->Set_Transform(Direction_Frame(rotation.Rotate_Vector(KeyDir)));
  if (LightClass* fill = Peek_Light(1)) fill->Set_Transform(Direction_Frame(rotation.Rotate_Vector(FillDir)));
}

void PosterShipView::Orbit_View(float x0, float y0, float x1, float y1) {
  const Quaternion q = Build_Trackball_Quaternion(x0, y0, x1, y1, TRACKBALL_RADIUS);
  // The turn is in the camera's own axes, about the world origin: the camera's place turns with it.
  Matrix3x4 inverse;
  // The inverse's translation is the world origin as the camera sees it. A camera looking at the
  // origin from 28 away has it 28 in front, and turning about that point keeps the distance at 28.
  Cam.Get_Orthogonal_Inverse(inverse);
  const Vector3 origin = inverse.Get_Translation();
  Cam = Cam * Translation(origin) * Matrix3x4(q, Vector3(0, 0, 0)) * Translation(-origin);
  Update_Camera();
}

void PosterShipView::Update() {
  if (Get_Kind() == KIND_SHIP) {
    if (RenderObjClass* object = Peek_Object()) {
      // Worked out from Rest each time, not from the object's present place, so the bobbing cannot
      // drift: the ship stays within BOB_AMPLITUDE of Rest along its own z axis.
      Matrix3x4 m = Rest;
      m.Set_Translation(Rest.Get_Translation() + Rest.Get_Z_Vector() * (BOB_AMPLITUDE * std::sin(TimeSource())));
      object->Set_Transform(m);
    }
  }
  if (!Coasting) return;
  const float dt = Step_Seconds();
  // The poster has no held buttons, so only the spins turn the view.
  float yaw_spin = Get_Yaw_Spin() * COAST_DAMPING;
  float pitch_spin = Get_Pitch_Spin() * COAST_DAMPING;
  // The damped spins are stored back, so each call starts from the slower value of the one before
  // and the turn dies away.
  Set_Spin(yaw_spin, pitch_spin);
  const float yaw = dt * yaw_spin;
  const float pitch = dt * pitch_spin;
  // The spins are in half-widths and half-heights a second: a yaw spin of 2 over a frame of 20 ms
  // turns the view like a drag of 0.04. Turns under 0.0001 both ways are dropped.
  if (std::fabs(yaw) < 0.0001f && std::fabs(pitch) < 0.0001f) return;
  Orbit_View(0.0f, 0.0f, yaw, Get_Kind() == KIND_AVATAR ? 0.0f : pitch);
}

// Maps pixels to -1..1 with y upwards. In a view 426 wide and 480 high, (0, 0) becomes (-1, 1),
// and (213, 240) becomes (0, 0). A side without size gives 0 instead of a division by zero.
void PosterShipView::Normalised(int mx, int my, float& x, float& y) const {
  const float hw = Get_Width() / 2.0f, hh = Get_Height() / 2.0f;
  x = hw > 0.0f ? (float(mx) - hw) / hw : 0.0f;
  y = hh > 0.0f ? (hh - float(my)) / hh : 0.0f;
}

bool PosterShipView::Fire_Event(InputEvent& event, float x, float y, uint32_t flags) {
  GadgetClass::Fire_Event(event, x, y, flags);
  if (!Is_Enabled()) return false;
  // Asked before anything is released, as the release branch below needs to know whether this view
  // held the mouse. A release that began elsewhere therefore starts no coasting here.
  const bool holding = Left_Sticky() == this || Right_Sticky() == this;
  if (flags & (GADGET_LEFT_PRESS | GADGET_RIGHT_PRESS)) {
    Set_Sticky();
    Hit_Test(x, y);
    // The start of the drag, so that the first move is measured from the press and not from where
    // the last drag ended.
    LastX = Get_Mouse_X();
    LastY = Get_Mouse_Y();
    return true;
  }
  if ((flags & (GADGET_LEFT_RELEASE | GADGET_RIGHT_RELEASE)) && holding) {
    Coasting = true;
    Release_Sticky();
    return true;
  }
  if (holding && (flags & (GADGET_LEFT_DOWN | GADGET_RIGHT_DOWN))) {
    Hit_Test(x, y);
    float x0, y0, x1, y1;
    Normalised(LastX, LastY, x0, y0);
    Normalised(Get_Mouse_X(), Get_Mouse_Y(), x1, y1);
    const float dt = Step_Seconds();
    // A frame of no length keeps the old spins, since the speeds divide by dt.
    if (dt > 0.0f) {
      // A pointer at rest lets the spin fade before the button is let go: with no pitch, a yaw
      // spin of 2.0 goes to 1.32 and then to 0.87, which is under 1 and becomes 0. Holding still
      // for a moment thus ends the drag without coasting.
      float yaw_spin = x1 != x0 ? (x1 - x0) / dt : Get_Yaw_Spin() * 0.66f;
      float pitch_spin = y1 != y0 ? (y1 - y0) / dt : Get_Pitch_Spin() * 0.66f;
      if (std::fabs(yaw_spin) + std::fabs(pitch_spin) < 1.0f) yaw_spin = pitch_spin = 0.0f;
      Set_Spin(yaw_spin, pitch_spin);
    }
    // While the button is down the drag alone turns the view; Update would otherwise add the spin
    // on top.
    Coasting = false;
    // A figure turns only about its upright axis, so the vertical part of the drag is dropped, as
    // Update drops the pitch when coasting.
    if (Get_Kind() == KIND_AVATAR) {
      y0 = y1 = 0.0f;
    }
    Orbit_View(x0, y0, x1, y1);
    LastX = Get_Mouse_X();
    LastY = Get_Mouse_Y();
    return true;
  }
  return holding;
}

// ---------------------------------------------------------------------------------------------
// PosterInterface

const char* PosterInterface::Background_Of(int race) { return RACES[Race_Index(race)].Background; }

PosterInterface::PosterInterface(CharacterViewClass* view)
    : InterfaceClass(view), View(view), Task(ui_screen::Login_Task_Of(view)) {
  // The views' picture scenes and the poster model belong to this screen in the sort list.
  LocalInterfaceSort sort(this);
  if (Task != nullptr)
    if (CreatorTaskClass* creator = Task->As_Creator_Task()) Label = &creator->Get_Label(Task->Get_Current_Slot());

  const AvatarDescClass& desc = View->Get_Edit_Desc();
  const int race = Race_Index(desc.race);
  if (race != desc.race) DEBUG_WARN("Creator", "race %d has no poster; race 0's is shown", int(desc.race));

  View->Remove_All_View_RObjs();
  View->Set_View_RObj(0, SCREEN_MODEL);
  Model = View->Peek_View_RObj(0);
  if (Model != nullptr) {
    // The screen holds a reference of its own, given back in the destructor, so Model stays valid
    // even if the view's slot 0 has been given another object by then.
    Model->Add_Ref();
    if (RenderObjClass* box = Model->Get_Sub_Object_By_Name("BOX01")) {
      box->Set_Hidden(true);
      box->Release_Ref();
    }
    if (QF3DAssetManager* assets = QF3DAssetManager::Get_Instance()) {
      if (RenderObjClass* background = assets->Create_Render_Obj(RACES[race].Background)) {
        Model->Add_Sub_Object(background);
        // The model keeps the background alive once it is added; this gives back only the
        // reference from its creation.
        background->Release_Ref();
      } else {
        DEBUG_WARN("Creator", "no poster background \"%s\"", RACES[race].Background);
      }
    }
  } else {
    DEBUG_WARN("Creator", "No screen model \"%s\": the poster has no buttons", SCREEN_MODEL);
  }
  if (EnvironmentMapManagerClass* maps = View->Peek_Env_Maps()) maps->Get_Env_Map(100005, false);

  // An avatar the view already has is used as it is; one is built from the description only when
  // there is none.
  if (View->Peek_Player_Avatar() == nullptr) View->Create_Player_Avatar(desc, false);
  if (auto* avatar = dynamic_cast<AvatarClass*>(View->Peek_Player_Avatar())) {
    avatar->Update_Clothing_Materials(View->Peek_Env_Maps());
    avatar->Show_Shadow(true);
  }

  FigureView = new PosterShipView(ShipPIPGadget::KIND_AVATAR, 3.0f);
  FigureView->Set_View(View);
  FigureView->Setup_Lights(race);
  // The widths of 214 and 426 share out a screen 640 wide. With -213 and 107 as centres, the
  // figure's view runs from -320 to -106 and the ship's from -106 to 320.
  FigureView->Set_Rect(Vector2(214.0f, 480.0f), Vector2(-213.0f, 0.0f), 26);
  FigureView->Set_Sort_Order(1);  // behind the buttons
  Add_Gadget(FigureView, COMMAND_VIEWS);
  FigureView->Set_Object(View->Peek_Player_Avatar());
  FigureView->Set_Camera_Offset(4.5f, 0.7f);

  // Made before the ship, which is handed a plain pointer to it, and let go after the ship in the
  // destructor.
  Decals = std::make_unique<DecalMaterialManagerClass>();
  Decals->Init("decal_textures.ini", "decal_swatches.ini", "secret_decal_textures.ini");
  const ShipCustomizationClass& record = View->Get_Ship_Desc();
  Ship = std::make_unique<ShipModelClass>(record, View->Peek_Env_Maps(), record.SelectedDecal, Decals.get());

  ShipView = new PosterShipView(ShipPIPGadget::KIND_SHIP, 2.8f);
  ShipView->Set_View(View);
  ShipView->Setup_Lights(race);
  ShipView->Set_Rect(Vector2(426.0f, 480.0f), Vector2(107.0f, 0.0f), 28);
  ShipView->Set_Sort_Order(1);  // behind the buttons
  Add_Gadget(ShipView, COMMAND_VIEWS);
  ShipView->Set_Object(Ship->Peek_Hull());
  ShipView->Set_Camera_Offset(-10.0f, -15.0f);
  if (SceneClass* scene = ShipView->Peek_Scene()) {
    scene->Set_Fog_Enable(true);
    scene->Set_Fog_Color(RACES[race].Fog);
    scene->Set_Fog_Range(RACES[race].FogStart, RACES[race].FogEnd);
  }

  Texts.Load(TEXT_FILE, Model);
  // Without a screen model there are no buttons and no heading, but the keys added below still
  // send their commands.
  for (int i = 0; i < 4; ++i)
    if (Model != nullptr)
      Buttons[i] = ui_screen::Add_Part_Button(*this, Model, BUTTONS[i].Part, 85, 3, BUTTONS[i].Command);
  Add_Key(ui_screen::Key(ui_screen::KEY_ESCAPE), COMMAND_QUIT);
  Add_Key(ui_screen::Key(ui_screen::KEY_ENTER), COMMAND_NEXT);
  Show_Buttons(true);

  if (Model != nullptr) {
    Heading = new TextGadgetClass(this, HEADING_LENGTH, "POSTER_HEADING", Model, 4800, nullptr);
    Heading->Set_Text(Label->Get_Text());
    // The starting point for Clip_Heading, which compares against it: the stored heading is left
    // alone until the text changes.
    ShownHeading = Label->Get_Text();
    Add_Gadget(Heading, COMMAND_HEADING);
  }

  for (const char* line : NARRATION) View->Queue_Narrator_Line(line);
  Get_Signal_Map().Connect<GadgetClass>(nullptr, this, &PosterInterface::On_Gadget_Flashing);
}

// Takes the screen down in the order of use. The screen is deactivated while its gadgets still
// exist, each view lets go of its object before that object is removed, and the screen model goes
// last, after the texts loaded onto it.
PosterInterface::~PosterInterface() {
  View->Clear_Narrator_Queue();
  if (Is_Active()) Deactivate();
  Get_Signal_Map().Disconnect<GadgetClass>(nullptr, this, &PosterInterface::On_Gadget_Flashing);
  if (Heading != nullptr) {
    if (Heading->Has_Focus()) Heading->Set_Focus(false);
    Remove_Gadget(Heading);
    Heading = nullptr;
  }
  if (ShipView != nullptr) {
    ShipView->Remove_Object();
    ShipView->Clear();
    Remove_Gadget(ShipView);
    ShipView = nullptr;
  }
  if (FigureView != nullptr) {
    FigureView->Remove_Object();
    Remove_Gadget(FigureView);
    FigureView = nullptr;
  }
  // The ship view has dropped the hull by now, so clearing the ship leaves no view pointing at it.
  if (Ship != nullptr) Ship->Clear();
  Ship.reset();
  Decals.reset();
  for (SubObjectButtonClass*& button : Buttons) {
    if (button != nullptr) Remove_Gadget(button);
    button = nullptr;
  }
  Texts.Release();
  View->Remove_Player_Avatar();
  if (Model != nullptr) {
    if (View->Peek_View_RObj(0) == Model) View->Remove_View_RObj(0);
    Model->Release_Ref();
    Model = nullptr;
  }
}

SubObjectButtonClass* PosterInterface::Peek_Button(uint32_t command) const {
  return command >= 1 && command <= 4 ? Buttons[command - 1] : nullptr;
}

// Changes what is shown and what can be clicked, not ButtonsOn. Callers set that flag as well,
// because it is what stops the keys, which do not pass through a button.
void PosterInterface::Show_Buttons(bool on) {
  for (int i = 0; i < 4; ++i) {
    if (Buttons[i] != nullptr) Buttons[i]->Set_Enabled(on);
    Texts.Set_Alpha(BUTTONS[i].Label, on ? 1.0f : ui_screen::DIM_ALPHA);
  }
  if (FigureView != nullptr) FigureView->Set_Enabled(on);
  if (ShipView != nullptr) ShipView->Set_Enabled(on);
}

// Hides the buttons, their texts and the mouse pointer for the picture. The heading is not
// touched, so it stays in view.
void PosterInterface::Show_Button_Parts(bool show) {
  for (int i = 0; i < 4; ++i) {
    if (Buttons[i] != nullptr)
      if (RenderObjClass* part = Buttons[i]->Peek_Render_Object()) part->Set_Hidden(!show);
    if (FontSys* text = Texts.Find(BUTTONS[i].Label)) text->Set_Hidden(!show);
  }
  if (SoftwareMouseClass* mouse = View->Get_Software_Mouse()) {
    if (show)
      mouse->Show();
    else
      mouse->Hide();
  }
}

bool PosterInterface::Handle_Command(uint32_t command) {
  if (!ButtonsOn) return false;
  // The heading's own command is refused before the click sound and the dimming, so typing in it
  // does not switch the buttons off.
  if (command < COMMAND_NEXT || command > COMMAND_QUIT || command == COMMAND_HEADING) return false;
  ui_screen::Play(ui_screen::CLICK_SOUND);
  Show_Buttons(false);
  switch (command) {
    case COMMAND_NEXT: {
      // The last heading Think has seen stands in when the gadget is missing or gives no text.
      std::string heading = ShownHeading;
      if (Heading != nullptr) {
        char* text = Heading->Get_Text();
        if (text != nullptr) heading = text;
        // Get_Text hands over an array the caller must free; it has been copied into the string by
        // then, and deleting null does nothing.
        delete[] text;
      }
      // This is the one place where the screen writes the heading to the label, so leaving by the
      // previous button does not store an edit.
      Label->Set_Text(heading.c_str());
      ButtonsOn = false;
      if (Task != nullptr) {
        Task->Create_Character(View->Get_Edit_Desc(), View->Get_Ship_Desc(), -1, true);
        Task->Go_Next_Step();
      }
      break;
    }
    case COMMAND_PICTURE:
      // The picture is not taken here, because the buttons still show; Think hides them first.
      PictureRequested = true;
      ButtonsOn = false;
      break;
    case COMMAND_EDIT_HEADING:
      if (Heading != nullptr) Heading->Set_Focus(true);
      EditingHeading = true;
      ButtonsOn = false;
      break;
    case COMMAND_PREVIOUS:
      ButtonsOn = false;
      if (Task != nullptr) Task->Go_Back_Step();
      break;
    case COMMAND_QUIT:
      ButtonsOn = false;
      // Makes Think poll the quit box only when this screen has opened it.
      OwnQuitBox = true;
      View->Ask_Quit();
      break;
    default:
      break;
  }
  return true;
}

// Shortens the heading to HEADING_WIDTH as measured in the font it is drawn with. Called at the
// start of each Think, it does its work only when the text differs from ShownHeading.
void PosterInterface::Clip_Heading() {
  if (Heading == nullptr) return;
  char* text = Heading->Get_Text();
  if (text == nullptr) return;
  std::string typed = text;
  delete[] text;
  if (typed == ShownHeading) return;
  FontSys* shown = Heading->Peek_Text_Object();
  Font32BitClass* font = shown != nullptr ? shown->Peek_Font() : nullptr;
  if (font != nullptr) {
    // The clipping gets a copy to work on, so that typed still holds the full text for the
    // comparison below. A null result counts as an empty heading.
    std::string clipped = typed;
    int cursor = int(clipped.size());
    char* first = Clip_Text_To_Width(clipped.data(), HEADING_WIDTH, font, &cursor);
    const std::string kept = first != nullptr ? std::string(first) : std::string();
    if (kept != typed) {
      Heading->Set_Text(kept.c_str(), true);
      typed = kept;
    }
  }
  // Holds the text after clipping, which is what the gadget now has, so the next Think finds no
  // change and returns early.
  ShownHeading = typed;
}

void PosterInterface::Think() {
  // Clipping comes before the display update, so a heading that has grown too wide is cut before
  // it is shown.
  Clip_Heading();
  if (Heading != nullptr) Heading->Update_Display();

  // Takes two calls: the first hides the buttons and the pointer, the next saves the picture,
  // which leaves room for a frame without them in between. With no desktop folder nothing is saved
  // and LastPicture is empty, but the buttons come back all the same.
  if (PictureRequested) {
    if (ButtonsHidden) {
      const std::string folder = Desktop_Folder();
      LastPicture = folder.empty() ? std::string() : Save_Poster_Picture(folder);
      PictureRequested = false;
      ButtonsHidden = false;
      Show_Button_Parts(true);
      ButtonsOn = true;
      Show_Buttons(true);
    } else {
      Show_Button_Parts(false);
      ButtonsHidden = true;
    }
  }

  // The edit ends when the heading loses the focus, however that happens. With no heading it ends
  // at the next Think, so the buttons cannot stay off.
  if (EditingHeading && (Heading == nullptr || !Heading->Has_Focus())) {
    EditingHeading = false;
    ButtonsOn = true;
    Show_Buttons(true);
  }

  // Update_Quit_Box is called only while the flag is set; a true result hands the screen back to
  // the user.
  if (OwnQuitBox && View->Update_Quit_Box()) {
    OwnQuitBox = false;
    ButtonsOn = true;
    Show_Buttons(true);
  }

  if (ShipView != nullptr) ShipView->Update();
  if (FigureView != nullptr) FigureView->Update();
}

void PosterInterface::On_Gadget_Flashing(FlashingGadgetEvent* event, GadgetClass*) {
  if (REPORT_IF(!event)) return;
  GadgetClass* gadget = event->Gadget;
  if (REPORT_IF(!gadget)) return;
  if ((gadget->Get_State() & GADGET_STATE_UNDER_MOUSE) == 0) return;
  // Only the four buttons make the hover sound; the two views and the heading are gadgets too and
  // stay silent.
  for (SubObjectButtonClass* button : Buttons)
    if (button != nullptr && button == gadget) {
      ui_screen::Play(ui_screen::HOVER_SOUND);
      return;
    }
}
