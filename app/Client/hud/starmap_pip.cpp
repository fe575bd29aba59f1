/*
 * Draws the star map picture: fits the measured extents into the viewport, keeps the camera over
 * the centre and shows icons, route lines, labels and a coordinate readout. The radar drives a
 * frame through the hooks installed at the end: Begin_Frame refits and follows the locked object,
 * Update_Object places one object, End_Frame settles the mouse object, lines and labels. World
 * positions times Cur give map scene units, where Cur is Ws2Cam (the fit) times Scale (the zoom).
 * CentreX and CentreY are kept in those scaled units, so a change of Cur has to go through
 * Set_Cur.
 */
#include "app/Client/hud/starmap_pip.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Qflib/wwstring.h"
#include "app/Client/hud/data_binder.h"
#include "app/Client/hud/gd_starmap.h"
#include "app/Client/hud/gd_toggle.h"
#include "app/Client/hud/starmap_pip_support.h"
#include "app/Client/hud/mouse_targeting.h"
#include "app/Client/hud/nav_list_builder.h"
#include "app/Client/hud/nav_list_line_draw.h"
#include "app/Client/hud/radar_data.h"
#include "app/Client/hud/radar_label.h"
#include "app/Client/hud/radar_system.h"
#include "app/Client/hud/radar_system_data_cache.h"
#include "app/Client/hud/starmap_data.h"
#include "app/Client/hud/session_hud_area.h"
#include "app/Client/hud/ui_scan.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/interface_view.h"
#include "app/Client/session/sclient.h"
#include "app/Client/views/camctrl_cinematic.h"
#include "app/Client/world/client_object.h"
#include "app/kernel/options.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/math/matrix3x4.h"

namespace {

constexpr float FLOAT_BIG = 3.4028235e38f;
constexpr float QUARTER_TURN = 1.5707964f;
const char* const READOUT_ENTRIES[3] = {"STARMAP_X_POS", "STARMAP_Y_POS", "STARMAP_Z_POS"};
const Vector3 MOUSE_OBJECT_COLOUR(1.0f, 1.0f, 0.0f);
const Vector3 TARGET_COLOUR(1.0f, 0.1f, 0.1f);
const Vector3 MOUSE_POINT_COLOUR(0.1f, 1.0f, 0.1f);
const Vector3 CENTRE_COLOUR(0.0f, 0.5f, 1.0f);

// Tests for the option before reading it, so a missing one gives the caller's fallback.
int32_t Option_Int(const char* name, int32_t fallback) {
  OptionsClass* options = OptionsClass::Get_Instance();
  if (options == nullptr || options->Find_Int(name) == nullptr) return fallback;
  return options->Get_Int(name);
}

// Changes only a record that already exists; a value for an unknown name is dropped. Nothing is
// saved until the destructor calls Save.
void Write_Option_Int(const char* name, int32_t value) {
  OptionsClass* options = OptionsClass::Get_Instance();
  OptionIntRecord* record = options != nullptr ? options->Find_Int(name) : nullptr;
  if (record != nullptr) record->Value = value;
}

// Needs both the object and its radar data; when either is missing the answer is false.
bool Is_Group_Member_Id(SpaceClientClass* client, int32_t id) {
  if (client == nullptr) return false;
  ClientObjectClass* object = client->Find_Object(id);
  RadarDataClass* rdata = object != nullptr ? DataBinder::Get_Radar_Data(object, false) : nullptr;
  return rdata != nullptr && rdata->Is_Group_Member();
}

}  // namespace

StarmapPIPClass::StarmapPIPClass(SpaceClientClass* client, HudClientInterface* hud) : MapPIPClass(hud, true), Client(client) {
  // The font file is taken before the readout texts are made, and given back in the destructor
  // after they are released.
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Load_Ini(FONT_FILE);
  TargetPath = std::make_unique<NavListLineDrawClass>(client, 0.75f, 1, Vector3(0.0f, 0.8f, 0.0f), 0.5f);
  WarpPath = std::make_unique<NavListLineDrawClass>(client, 0.75f, 2, Vector3(0.8f, 0.0f, 0.0f), 0.5f);
  TargetLabel = std::make_unique<RadarLabelClass>(Peek_Scene(), false, RadarLabelClass::KIND_NAME);
  MouseLabel = std::make_unique<RadarLabelClass>(Peek_Scene(), true, RadarLabelClass::KIND_NAME);
  for (int i = 0; i < 3; ++i) Readout[i] = new FontSys(READOUT_ENTRIES[i], nullptr, "");
  // Stored values are forced into the valid modes: a saved label mode of 7 is read as 3.
  ShowCoords = std::clamp(Option_Int("Starmap_ShowCoords", 0), 0, 2);
  LabelMode = std::clamp(Option_Int("Starmap_Label", 3), 0, 3);
  Reset_Extents();
}

StarmapPIPClass::~StarmapPIPClass() {
  // ShowCoords is written to its option nowhere else, so this must come before Save or the last
  // choice is lost.
  Write_Option_Int("Starmap_ShowCoords", ShowCoords);
  Write_Option_Int("Starmap_Label", LabelMode);
  if (OptionsClass* options = OptionsClass::Get_Instance()) options->Save();
  if (Is_Attached()) Detach();
  Labels.clear();
  TargetLabel.reset();
  MouseLabel.reset();
  TargetPath.reset();
  WarpPath.reset();
  for (FontSys*& text : Readout) {
    // The readout stands in the interface's scene, not the picture's, so each text has to be taken
    // out by hand before its reference is dropped.
    if (text->Peek_Scene() != nullptr) text->Remove();
    text->Release_Ref();
    text = nullptr;
  }
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(FONT_FILE);
}

PIPSceneGadgetClass* StarmapPIPClass::Create_Viewport_Gadget() { return new StarmapGadgetClass(this); }

bool StarmapPIPClass::Is_Gadget_Dragging() const {
  PIPSceneGadgetClass* gadget = Peek_Viewport_Gadget();
  return gadget != nullptr && gadget->Is_Dragging();
}

// ---- extents, fit, zoom and centre ----

float StarmapPIPClass::Label_Scale() const {
  // The layout's 480 units of height are spread over the picture's height: the letters are drawn
  // larger by the inverse, so that they keep their own size on the screen.
  return Get_Height() > 1.0f ? 480.0f / Get_Height() : 1.0f;
}

// Runs on each successful Set_Centre and viewport placement, so existing labels follow a new
// picture height. Add_Label gives later ones the same settings.
void StarmapPIPClass::Clip_Labels() {
  // The picture's texts draw in layout units spread over its rectangle: the whole layout is the picture.
  const float scale = Label_Scale();
  for (RadarLabelClass* label : {TargetLabel.get(), MouseLabel.get()}) {
    label->Set_Clip_Rect(-320, 240, 320, -240);
    label->Set_Text_Scale(scale);
  }
  for (auto& label : Labels) {
    label->Set_Clip_Rect(-320, 240, 320, -240);
    label->Set_Text_Scale(scale);
  }
}

void StarmapPIPClass::Reset_Extents() {
  ExtentsValid = false;
  ExtentsDirty = false;
  // The box starts inside out: the first Extend then sets all four sides, and Set_Centre can tell
  // from a minimum above its maximum that nothing was measured.
  MinX = MinY = FLOAT_BIG;
  MaxX = MaxY = -FLOAT_BIG;
}

// Grows the box to hold a circle and never shrinks it. With MinX at 960, a point at x 1000 with
// radius 50 moves MinX to 950. The dirty mark makes the next Begin_Frame refit.
void StarmapPIPClass::Extend(const Vector3& p, float radius) {
  bool changed = false;
  if (p.x - radius < MinX) MinX = p.x - radius, changed = true;
  if (p.x + radius > MaxX) MaxX = p.x + radius, changed = true;
  if (p.y - radius < MinY) MinY = p.y - radius, changed = true;
  if (p.y + radius > MaxY) MaxY = p.y + radius, changed = true;
  if (!changed) return;
  RangeX = MaxX - MinX;
  RangeY = MaxY - MinY;
  ExtentsDirty = true;
}

// Measures afresh from the player's object and the objects with navigation data. With none of
// these it returns false and leaves the extents invalid, so Begin_Frame tries again on the next
// frame.
bool StarmapPIPClass::Compute_Extents() {
  Reset_Extents();
  if (Client == nullptr) return false;
  bool found = false;
  if (ClientObjectClass* player = Client->Get_Player_Object()) {
    Extend(player->Get_Position(), player->Get_Radius());
    found = true;
  }
  for (ClientObjectClass* co : Client->Peek_Object_List().Values()) {
    if (co == nullptr) {
      Fail_If_Reported("!co", TESS_SOURCE_NAME, __LINE__);
      continue;
    }
    if (DataBinder::Get_Navigation_Data(co, false) == nullptr) continue;
    Extend(co->Get_Position(), co->Get_Radius());
    found = true;
  }
  if (!found) return false;
  // Must be set before Fit, which does nothing while the extents are not valid.
  ExtentsValid = true;
  Fit(false);
  // A locked object gets its centre from Begin_Frame. Otherwise a Scale of 1 shows the middle of
  // the box, and another zoom looks at the player.
  if (LockedID == 0) {
    if (Scale == 1.0f) {
      Set_Centre((MinX + MaxX) * 0.5f, (MinY + MaxY) * 0.5f);
    } else if (ClientObjectClass* player = Client->Get_Player_Object()) {
      const Vector3 p = player->Get_Position();
      Set_Centre(p.x, p.y);
    }
  }
  return true;
}

// Keeps the same world point in the centre while the scale changes. It turns the centre back to
// world units with the old Cur first: 200 at 0.02 is world 10000, which becomes 400 at 0.04.
// Dividing after Cur has changed would make the map jump.
void StarmapPIPClass::Set_Cur(float ws2cam, float scale) {
  float cur = Cur;
  if (cur < EPSILON) {
    Fail_If_Reported("CurMult < QFMATH_EPSILON", TESS_SOURCE_NAME, __LINE__);
    cur = 1.0f;
  }
  const float wx = CentreX / cur, wy = CentreY / cur;
  Ws2Cam = ws2cam;
  Scale = scale;
  Cur = Ws2Cam * Scale;
  Debug_Say_Level("Starmap", "info", TESS_SOURCE_NAME, __LINE__, 1, 0, "Mult: Ws2Cam(%1.4f) Scale(%1.4f) Cur(%1.4f)",
                  double(Ws2Cam), double(Scale), double(Cur));
  Set_Centre(wx, wy);
}

// Takes the smaller ratio so that both axes fit: a 640 by 480 picture over ranges of 80000 and
// 40000 gives 0.008 and 0.012, so Ws2Cam is 0.008. An early return leaves ExtentsDirty as it was,
// and Begin_Frame tries again while it is set.
void StarmapPIPClass::Fit(bool keep_magnification) {
  if (!ExtentsValid) return;
  if (RangeX < EPSILON) {
    Fail_If_Reported("MapRange_ws.X < QFMATH_EPSILON", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (RangeY < EPSILON) {
    Fail_If_Reported("MapRange_ws.Y < QFMATH_EPSILON", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  // A picture not placed yet has no size to fit into.
  if (Get_Width() <= 0.0f || Get_Height() <= 0.0f) return;
  // Read before Set_Cur overwrites it; the old product is needed to keep the magnification.
  const float old_ws2cam = Ws2Cam;
  const float w = std::min(Get_Width() / RangeX, Get_Height() / RangeY);
  if (w != Ws2Cam) Set_Cur(w, Scale);
  if (keep_magnification) {
    // Scale takes up the change in the fit: 0.008 at Scale 2 is 0.016, so a new fit of 0.004 needs
    // Scale 4. The minimum wins if the result would fall below it.
    const float s = std::max(MIN_SCALE, old_ws2cam * Scale / Ws2Cam);
    if (s != Scale) Set_Cur(Ws2Cam, s);
  }
  ExtentsDirty = false;
}

void StarmapPIPClass::Zoom(float amount) {
  // An amount of 0.25 magnifies by 1.5 and -0.25 halves. At -0.5 or less the factor is zero or
  // negative, and the minimum scale takes over.
  const float s = std::max(MIN_SCALE, Scale * (1.0f + 2.0f * amount));
  if (!std::isfinite(s)) {
    Fail_If_Reported("!finite zoom", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (s != Scale) Set_Cur(Ws2Cam, s);
}

// Takes world units, holds the point inside the measured box, stores it in scaled units and moves
// the camera there. The scroll bars are set last, since their positions follow from the clamped
// point.
void StarmapPIPClass::Set_Centre(float x, float y) {
  CameraClass* camera = Peek_Camera();
  if (camera == nullptr) {
    Fail_If_Reported("!camera", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (!std::isfinite(x) || !std::isfinite(y)) {
    Fail_If_Reported("!finite centre", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  // Extents that were never measured hold nothing to clamp to.
  if (MinX <= MaxX) x = std::clamp(x, MinX, MaxX);
  if (MinY <= MaxY) y = std::clamp(y, MinY, MaxY);
  CentreX = x * Cur;
  CentreY = y * Cur;
  // Only the camera gets the snapped copy. CentreX and CentreY keep the exact value, so rounding
  // does not build up when Set_Cur converts them back.
  float cx = CentreX, cy = CentreY;
  Snap_To_Pixel(cx, cy);
  Matrix3x4 at = Matrix3x4::Identity;
  at.Set_Translation(Vector3(cx, cy, CameraHeight));
  camera->Set_Transform(at);
  Clip_Labels();
  if (Scale < EPSILON) {
    Fail_If_Reported("ScaleMult < QFMATH_EPSILON", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (RangeX < EPSILON || RangeY < EPSILON) return;
  // With a range of 1000 and Scale 2 the bar gets a length of 3000 and a span of 500, and its
  // position runs from 0 at MinX to 2500 at MaxX; the middle of the box gives 1250.
  if (MapScrollBarClass* bar = Peek_Horizontal_Scroll_Bar())
    bar->Set_Range(3 * RangeX, RangeX / Scale, (3 * RangeX - RangeX / Scale) * (x - MinX) / RangeX, true);
  // Measured down from MaxY, because the bar counts from the top while world y grows upwards.
  if (MapScrollBarClass* bar = Peek_Vertical_Scroll_Bar())
    bar->Set_Range(3 * RangeY, RangeY / Scale, (3 * RangeY - RangeY / Scale) * (MaxY - y) / RangeY, false);
}

// Takes fractions of the picture, with 0.5 in the middle and sy growing downwards, hence the sign.
// With a width of 400, CentreX 200 and Cur 0.02, an sx of 0.75 gives (100 + 200) / 0.02 = 15000.
void StarmapPIPClass::Screen_To_World(float sx, float sy, float& x, float& y) const {
  x = ((sx - 0.5f) * Get_Width() + CentreX) / Cur;
  y = (-(sy - 0.5f) * Get_Height() + CentreY) / Cur;
}

// ---- locks and targeting ----

void StarmapPIPClass::Center_On_Player(bool modifier) {
  // Only the lock is set here; the next Begin_Frame moves the camera. The modifier also zooms out
  // to the smallest scale.
  LockedID = Client != nullptr ? Client->Get_Player_ID() : 0;
  if (modifier && Scale != MIN_SCALE) Set_Cur(Ws2Cam, MIN_SCALE);
}

// Turning it off clears whatever lock is set, also one on another object.
void StarmapPIPClass::Lock_On_Player(bool on) { LockedID = on && Client != nullptr ? Client->Get_Player_ID() : 0; }

bool StarmapPIPClass::Has_Mouse_Object() const {
  RadarSystemClass* radar = RadarSystemClass::Find_For_Client(Client);
  return radar != nullptr && radar->Get_Mouse_Over() != nullptr;
}

bool StarmapPIPClass::Lock_On_Mouse_Object() {
  RadarSystemClass* radar = RadarSystemClass::Find_For_Client(Client);
  ClientObjectClass* object = radar != nullptr ? radar->Get_Mouse_Over() : nullptr;
  if (object == nullptr) return false;
  // The lock is an id, not a pointer, so it is looked up afresh each frame and an object that is
  // gone is simply not followed.
  LockedID = object->Get_Game_ID();
  return true;
}

bool StarmapPIPClass::Target_Mouse_Object() {
  RadarSystemClass* radar = RadarSystemClass::Find_For_Client(Client);
  if (radar == nullptr) {
    Fail_If_Reported("!radar", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  ClientObjectClass* object = radar->Get_Mouse_Over();
  // The player's own object cannot be targeted.
  if (object == nullptr || object->Get_Game_ID() == Client->Get_Player_ID()) return false;
  const RadarConsumerHooks& hooks = Get_Radar_Consumer_Hooks();
  // The chooser is reached through a hook and answers false when the session has none. The sound
  // is played only after a successful choice.
  if (hooks.Choose_Target == nullptr || !hooks.Choose_Target(Client, object)) {
    Fail_If_Reported("!targeting", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (hooks.Play_Sound != nullptr) hooks.Play_Sound(TARGET_SOUND);
  return true;
}

// ---- the radar's frame ----

void StarmapPIPClass::Begin_Frame(MouseTargetingClass* mouse) {
  // MouseTarget is borrowed for one frame and cleared by End_Frame, so a value left over here
  // means that the last frame was not ended.
  if (MouseTarget != nullptr) {
    Fail_If_Reported("MouseTarget", TESS_SOURCE_NAME, __LINE__);
    MouseTarget = nullptr;
  }
  // Leaves MouseTarget null, so objects updated in this frame are not offered to the mouse.
  if (!ExtentsValid && !Compute_Extents()) return;
  // Keeps the magnification, so that extents growing during play do not change the size of what
  // the user is looking at.
  if (ExtentsDirty) Fit(true);
  // While the map is being dragged nothing is picked under the mouse, and End_Frame then clears
  // MouseObject.
  if (!Is_Gadget_Dragging()) MouseTarget = mouse;
  if (MouseTarget != nullptr) {
    PIPSceneGadgetClass* gadget = Peek_Viewport_Gadget();
    const float size = Get_Starmap_Icon_Size();
    const float w = Get_Width() > 0 ? Get_Width() : 1.0f, h = Get_Height() > 0 ? Get_Height() : 1.0f;
    // The mouse position and the icon size are both given as fractions of the picture; -1 puts the
    // mouse outside it when there is no gadget.
    MouseTarget->Set_Mouse(gadget != nullptr ? gadget->Get_Mouse_X() : -1.0f, gadget != nullptr ? gadget->Get_Mouse_Y() : -1.0f,
                           size / w, size / h, Peek_Scene(), Peek_Camera());
  }
  // Comes after the refit and runs every frame, so the lock overrides a centre set by other means.
  if (LockedID != 0 && Client != nullptr)
    if (ClientObjectClass* locked = Client->Find_Object(LockedID)) {
      const Vector3 p = locked->Get_Position();
      Set_Centre(p.x, p.y);
    }
}

void StarmapPIPClass::Update_Object(RadarSystemDataCache& cache) {
  ClientObjectClass* co = cache.Peek_Object();
  StarmapDataClass* sdata = co != nullptr ? DataBinder::Get_Starmap_Data(co, true) : nullptr;
  if (sdata == nullptr) {
    Fail_If_Reported("!sdata", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  const Vector3 p = co->Get_Position();
  const float radius = co->Get_Radius();
  // Snapped to whole pixels, as the camera is, so that icons keep still against each other while
  // the map moves.
  float vx = p.x * Cur, vy = p.y * Cur;
  Snap_To_Pixel(vx, vy);
  // Objects without navigation data widen the box here too, although Compute_Extents passes over
  // them. The new box takes effect at the next Begin_Frame.
  if (sdata->Update_Position(cache, Vector3(p.x, p.y, 0.0f), Peek_Scene())) Extend(p, radius);
  float dx = vx - CentreX, dy = vy - CentreY;
  Snap_To_Pixel(dx, dy);
  const float w = Get_Width() > 0 ? Get_Width() : 1.0f, h = Get_Height() > 0 ? Get_Height() : 1.0f;
  // From an offset to the centre to picture fractions, with y turned over: in a 400 by 300 picture
  // an offset of 100, 75 gives 0.75, 0.25.
  const float px = dx / w + 0.5f, py = 0.5f - dy / h;
  // Takes off the quarter turn that Build_Sprite puts into the sprite's picture.
  const float heading = co->Get_Transform().Get_Z_Rotation() - QUARTER_TURN;
  // Only a ship's icon turns with its heading; other icons stay upright.
  sdata->Place(Vector3(vx, vy, 0.0f), px, py, heading, Cur, co->Is_Ship());
  // Objects outside the picture cannot be picked. The radius goes in as a fraction of the
  // picture's width, like the icon's half width beside it.
  if (MouseTarget != nullptr && px >= 0.0f && px <= 1.0f && py >= 0.0f && py <= 1.0f)
    MouseTarget->Consider(sdata, Vector3(px, py, -1.0f), radius * Cur / w, MouseTarget->Get_Half_Icon_Width());
}

void StarmapPIPClass::End_Frame(ClientObjectClass* target, const NavListBuilderClass& target_list,
                                const NavListBuilderClass& warp_list) {
  ClientObjectClass* player = Client != nullptr ? Client->Get_Player_Object() : nullptr;
  // A line is built again only when its list has a new generation; moving along an unchanged route
  // needs just the index.
  if (int64_t(target_list.Get_Generation()) != TargetGeneration) {
    TargetGeneration = target_list.Get_Generation();
    TargetPath->Build(player, target_list, Peek_Scene(), false);
  }
  TargetPath->Update(target_list.Get_Index());
  if (int64_t(warp_list.Get_Generation()) != WarpGeneration) {
    WarpGeneration = warp_list.Get_Generation();
    WarpPath->Build(player, warp_list, Peek_Scene(), true);
  }
  WarpPath->Update(warp_list.Get_Index());
  // Read once all objects have been considered, and needed by the mouse label and the readout
  // below.
  MouseObject = MouseTarget != nullptr ? MouseTarget->Get_Best_Object() : nullptr;
  MouseLabel->Update(MouseObject);
  TargetLabel->Update(target);
  Rebuild_Labels(false);
  Update_Coordinates(target, MouseObject);
  // Ends the borrowing begun in Begin_Frame; the pointer must not be kept into the next frame.
  MouseTarget = nullptr;
  if (MouseObject != nullptr) {
    const Vector3 p = MouseObject->Get_Position();
    Debug_Say_Level("Starmap", "info", TESS_SOURCE_NAME, __LINE__, 1, 0, "Mouse Obj: Pos(%1.2f,%1.2f,%1.2f) Rad(%1.2f) ID(%d) ",
                    double(p.x), double(p.y), double(p.z), double(MouseObject->Get_Radius()), int(MouseObject->Get_Game_ID()));
  }
}

// ---- labels and readout ----

void StarmapPIPClass::Add_Label(int kind, ClientObjectClass* object) {
  auto label = std::make_unique<RadarLabelClass>(Peek_Scene(), false, kind);
  // The picture's texts draw in layout units spread over its rectangle: the whole layout is the picture.
  label->Set_Clip_Rect(-320, 240, 320, -240);
  label->Set_Text_Scale(Label_Scale());
  label->Update(object);
  Labels.push_back(std::move(label));
}

// Brings the labels in line with the object list. While the list is unchanged the existing labels
// are only moved on; after a change, a forced call or with no labels yet, all are made anew.
void StarmapPIPClass::Rebuild_Labels(bool force) {
  if (LabelMode == 0) {
    Labels.clear();
    return;
  }
  if (Client == nullptr) return;
  const bool changed = Client->Take_Object_List_Changed();
  if (!changed && !Labels.empty() && !force) {
    // Labels hold ids, and an object that is gone passes null to its label.
    for (auto& label : Labels) label->Update(Client->Find_Object(label->Get_Tracked_ID()));
    return;
  }
  Labels.clear();
  const int32_t self = Client->Get_Player_ID();
  for (ClientObjectClass* co : Client->Peek_Object_List().Values()) {
    if (co == nullptr || DataBinder::Get_Starmap_Data(co, false) == nullptr) continue;
    if (co->Peek_Render_Obj() != nullptr && co->Peek_Render_Obj()->Is_Hidden()) continue;
    const int32_t id = co->Get_Game_ID();
    const bool member = co->Is_Player() && Is_Group_Member_Id(Client, id);
    const bool is_self = id == self;
    StringClass name;
    co->Get_Display_Name(name);
    if (name.Peek_Buffer() == nullptr || name.Peek_Buffer()[0] == '\0') continue;
    // Mode 1 keeps the player and the group, mode 2 all players, and mode 3 every object that has
    // a name and passed the tests above.
    if (LabelMode == 1 && !member && !is_self) continue;
    if (LabelMode == 2 && !co->Is_Player()) continue;
    int kind = RadarLabelClass::KIND_PLAYER;
    // The order decides: a group member with an active rescue beacon gets the jumpstart kind, not
    // the group kind.
    if (co->Is_Player() && co->Is_Rescue_Beacon_Active()) kind = RadarLabelClass::KIND_JUMPSTART;
    else if (member) kind = RadarLabelClass::KIND_GROUP;
    else if (!co->Is_Player()) kind = RadarLabelClass::KIND_OBJECT;
    Add_Label(kind, co);
  }
}

void StarmapPIPClass::Cycle_Label_Mode() {
  LabelMode = (LabelMode + 1) % 4;
  Write_Option_Int("Starmap_Label", LabelMode);
  // Forced, because a new mode does not mark the object list as changed and the old labels would
  // otherwise stay.
  Rebuild_Labels(true);
}

// Modes 1 and 2 put the texts into the interface's scene; any other value turns the readout off
// and takes them out.
void StarmapPIPClass::Set_Show_Coords(int mode) {
  SceneClass* scene = Peek_Interface() != nullptr ? Peek_Interface()->Get_Scene() : nullptr;
  if (mode == 1 || mode == 2) {
    ShowCoords = mode;
    for (FontSys* text : Readout)
      if (text->Peek_Scene() == nullptr && scene != nullptr) scene->Add_Render_Object(text);
    return;
  }
  ShowCoords = 0;
  for (FontSys* text : Readout)
    if (text->Peek_Scene() != nullptr) text->Remove();
}

// From mode 2 this passes 3, which Set_Show_Coords treats as off, so the cycle is 0, 1, 2, 0.
void StarmapPIPClass::Cycle_Show_Coords() { Set_Show_Coords(ShowCoords + 1); }

// Picks one point to show, the object under the mouse before the locked object. Mode 2 also falls
// back on bare points: the one under the mouse, or the map's centre when the mouse is elsewhere.
// With no point the texts are blanked.
void StarmapPIPClass::Update_Coordinates(ClientObjectClass* target, ClientObjectClass* mouse_object) {
  if (ShowCoords == 0) return;
  bool have = false;
  Vector3 point, colour;
  if (Is_Mouse_Over()) {
    if (mouse_object != nullptr) {
      point = mouse_object->Get_Position(), colour = MOUSE_OBJECT_COLOUR, have = true;
    } else if (target != nullptr && MouseObject == target) {
      point = target->Get_Position(), colour = TARGET_COLOUR, have = true;
    } else if (ShowCoords == 2) {
      PIPSceneGadgetClass* gadget = Peek_Viewport_Gadget();
      float x = 0, y = 0;
      Screen_To_World(gadget->Get_Mouse_X(), gadget->Get_Mouse_Y(), x, y);
      point = Vector3(x, y, 0.0f), colour = MOUSE_POINT_COLOUR, have = true;
    }
  }
  if (!have) {
    ClientObjectClass* locked = LockedID != 0 && Client != nullptr ? Client->Find_Object(LockedID) : nullptr;
    if (locked != nullptr) {
      point = locked->Get_Position(), colour = CENTRE_COLOUR, have = true;
    } else if (ShowCoords == 2) {
      point = Vector3(CentreX / Cur, CentreY / Cur, 0.0f), colour = CENTRE_COLOUR, have = true;
    }
  }
  if (!have) {
    for (FontSys* text : Readout) text->Change_Text("", 0);
    return;
  }
  const char* formats[3] = {"X: %5.2f", "Y: %5.2f", "Z: %5.2f"};
  const float values[3] = {point.x, point.y, point.z};
  for (int i = 0; i < 3; ++i) {
    // Shown in thousands of world units: 12500 reads as 12.50.
    Readout[i]->Change_Text_Printf(0, formats[i], double(values[i] * 0.001f));
    Readout[i]->Set_Color(colour);
  }
}

const NavListClass* StarmapPIPClass::Get_Destination_List() const {
  const NavListClass& warp = WarpPath->Get_Route();
  // The warp route goes before the target route. A route whose last id is 0 is passed over. The
  // list still belongs to its path line, so the caller must not keep it beyond this picture.
  if (!warp.Ids().empty() && warp.Ids().back() != 0) return &warp;
  const NavListClass& target = TargetPath->Get_Route();
  if (!target.Ids().empty() && target.Ids().back() != 0) return &target;
  return nullptr;
}

// ---- placement and activation ----

bool StarmapPIPClass::Place_Viewport(RenderObjGadgetClass* frame) {
  if (!MapPIPClass::Place_Viewport(frame)) return false;
  // Set before Fit, because Set_Centre places the camera at this height.
  CameraHeight = std::max(Get_Width(), Get_Height());
  Fit(false);
  // Needed even after Fit, which may return without reaching Set_Centre, for example when the
  // scale has not changed.
  Clip_Labels();
  for (FontSys* text : Readout) text->Set_Position(Vector3(Get_Left(), Get_Top(), 0.0f));
  return true;
}

bool StarmapPIPClass::Activate(bool on) {
  // Each opening starts locked on the player. Closing drops the labels, and the empty list makes
  // the next frame build them again.
  if (on) Lock_On_Player(true);
  else Labels.clear();
  const bool changed = MapPIPClass::Activate(on);
  // The texts join after the base is active. On closing they are removed without touching
  // ShowCoords, so the same mode returns at the next opening.
  if (changed && on && ShowCoords != 0) Set_Show_Coords(ShowCoords);
  if (changed && !on)
    for (FontSys* text : Readout)
      if (text->Peek_Scene() != nullptr) text->Remove();
  return changed;
}

// ---- the radar's consumer entries ----

int32_t Current_Route_Waypoint(const NavListClass& route, bool* is_last) {
  if (is_last != nullptr) *is_last = route.Is_Last_Waypoint();
  return route.Get_Current_Waypoint();
}

void Install_Starmap_Hooks() {
  // Starts from the hooks already set and replaces only its own, so that entries such as
  // Play_Sound survive.
  RadarConsumerHooks hooks = Get_Radar_Consumer_Hooks();
  hooks.Choose_Target = [](SpaceClientClass* client, ClientObjectClass* object) {
    std::shared_ptr<RequestTargetFinder> finder = Session_Target_Finder(client);
    if (finder == nullptr) return false;
    finder->Choose(object);
    return true;
  };
  // The radar hands the map back as a bare pointer. The cast is unchecked, so it must have been
  // given as a StarmapPIPClass.
  hooks.Starmap_Is_Mouse_Over = [](void* starmap) { return static_cast<StarmapPIPClass*>(starmap)->Is_Mouse_Over(); };
  hooks.Starmap_Begin_Frame = [](void* starmap, ClientObjectClass*, MouseTargetingClass* mouse) {
    static_cast<StarmapPIPClass*>(starmap)->Begin_Frame(mouse);
  };
  hooks.Starmap_Update_Object = [](void* starmap, RadarSystemDataCache& cache) {
    static_cast<StarmapPIPClass*>(starmap)->Update_Object(cache);
  };
  hooks.Starmap_End_Frame = [](void* starmap, ClientObjectClass* target, const NavListBuilderClass& target_path,
                               const NavListBuilderClass& warp_path) {
    static_cast<StarmapPIPClass*>(starmap)->End_Frame(target, target_path, warp_path);
  };
  hooks.Starmap_Remove_Icon = [](ClientObjectClass* object) {
    if (StarmapDataClass* sdata = DataBinder::Get_Starmap_Data(object, false)) sdata->Remove_From_Scene();
  };
  Set_Radar_Consumer_Hooks(hooks);
  // The warp camera follows the radar's committed warp route, whose index the server moves on.
  CinematicCameraHooks cinematic = Get_Cinematic_Camera_Hooks();
  // Without a radar the answer is waypoint -1, and not the last one.
  cinematic.Get_Route_Waypoint = [](SpaceClientClass* client, bool* is_last) -> int32_t {
    RadarSystemClass* radar = RadarSystemClass::Find_For_Client(client);
    if (radar == nullptr) {
      if (is_last != nullptr) *is_last = false;
      return -1;
    }
    return Current_Route_Waypoint(radar->Get_Warp_Path(), is_last);
  };
  Set_Cinematic_Camera_Hooks(cinematic);
}

void Remove_Starmap_Hooks() {
  // Clears exactly the entries that Install_Starmap_Hooks sets; a hook added there has to be
  // cleared here as well.
  RadarConsumerHooks hooks = Get_Radar_Consumer_Hooks();
  hooks.Starmap_Is_Mouse_Over = nullptr;
  hooks.Starmap_Begin_Frame = nullptr;
  hooks.Starmap_Update_Object = nullptr;
  hooks.Starmap_End_Frame = nullptr;
  hooks.Starmap_Remove_Icon = nullptr;
  hooks.Choose_Target = nullptr;
  Set_Radar_Consumer_Hooks(hooks);
  CinematicCameraHooks cinematic = Get_Cinematic_Camera_Hooks();
  cinematic.Get_Route_Waypoint = nullptr;
  Set_Cinematic_Camera_Hooks(cinematic);
}
