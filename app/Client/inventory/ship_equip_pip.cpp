/*
 * Shows a ship in a small scene of its own that the mouse can turn and zoom, and beside it a list
 * of the ship's statistics. The gadget turns mouse events into Rotate and Zoom calls on the
 * picture, which move the camera around the ship's bounding sphere and take the light along; the
 * ship itself stays put. The statistics display is independent of the picture: its Update reads
 * the ship's replicated data and rewrites the fields that changed, with a colour and an arrow for
 * each.
 */
#include "app/Client/inventory/ship_equip_pip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/Client/hud/session_hud_client.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/Client/world/proxy_robj.h"
#include "app/input/input_event.h"
#include "app/shared/auxdata/delta.h"
#include "app/shared/auxdata/delta_template.h"
#include "app/shared/auxdata/player_records.h"
#include "app/shared/ro_funcs.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/camera.h"
#include "engine/core/light.h"
#include "engine/core/scene.h"
#include "engine/device/texture.h"
#include "engine/math/quaternion.h"
#include "engine/math/sphere.h"

// ---- picture ----

ShipEquipPIPHud::ShipEquipPIPHud(SpaceClientClass* client) : Hud(std::make_unique<SessionHudClient>(client)) {}
ShipEquipPIPHud::~ShipEquipPIPHud() = default;

// The Hud base has to be constructed before PIPSceneClass, which receives the pointer it owns.
ShipEquipPIP::ShipEquipPIP(SpaceClientClass* client) : ShipEquipPIPHud(client), PIPSceneClass(Hud.get()) {
  Light = new LightClass(LightClass::POINT);
  Light->Set_Intensity(4.0f);
  Light->Set_Near_Attenuation_Range(1.0e6f, 1.0e6f);
  Light->Set_Far_Attenuation_Range(1.0e6f, 1.0e6f);
  Light->Set_Ambient(Vector3(0.0f, 0.0f, 0.0f));
  Light->Set_Specular(Vector3(0.0f, 0.0f, 0.0f));
  Light->Set_Diffuse(Vector3(0.8f, 0.8f, 0.8f));
  Light->Set_Transform(Matrix3x4());
  // The holder stays in the scene for good; changing ships only swaps what it holds.
  Ship_Holder = new ProxyRObj();
  SceneClass* scene = Peek_Scene();
  if (scene == nullptr) {
    Fail_If_Reported("!scene", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  scene->Set_Ambient_Light(Vector3(0.2f, 0.2f, 0.2f));
  scene->Add_Render_Object(Ship_Holder);
  scene->Add_Render_Object(Light);
}

// This body runs before the base classes are torn down, so the scene is still there when the
// holder and the light are removed from it. Each then loses the reference its creation gave.
ShipEquipPIP::~ShipEquipPIP() {
  if (Ship_Holder != nullptr) {
    Ship_Holder->Remove();
    Ship_Holder->Release_Ref();
  }
  if (Light != nullptr) {
    Light->Remove();
    Light->Release_Ref();
  }
}

// Turns the camera's transform by 30 degrees about the world X axis and then the Y axis, position
// included, so the light stands off to one side of the view. An unturned camera at (0, 0, 10) puts
// the light at about (4.33, -5, 7.5), at the same distance from the origin.
Matrix3x4 ShipEquipPIP::Light_Transform(const Matrix3x4& camera) {
  const float s = std::sin(0.5235988f), c = std::cos(0.5235988f);
  Matrix3x4 m = camera;
  // About the world X axis: rows Y and Z.
  const Vector4 y = m[1], z = m[2];
  // Computed from the copies y and z, because row 1 is overwritten before row 2 is worked out.
  m[1] = Vector4(c * y.x - s * z.x, c * y.y - s * z.y, c * y.z - s * z.z, c * y.w - s * z.w);
  m[2] = Vector4(c * z.x + s * y.x, c * z.y + s * y.y, c * z.z + s * y.z, c * z.w + s * y.w);
  // Then about the world Y axis: rows X and Z.
  const Vector4 x = m[0], z2 = m[2];
  // z2 already contains the first turn, so the two turns can't be swapped without moving the
  // light.
  m[0] = Vector4(c * x.x + s * z2.x, c * x.y + s * z2.y, c * x.z + s * z2.z, c * x.w + s * z2.w);
  m[2] = Vector4(c * z2.x - s * x.x, c * z2.y - s * x.y, c * z2.z - s * x.z, c * z2.w - s * x.w);
  return m;
}

void ShipEquipPIP::Set_Ship(RenderObjClass* ship) {
  // Passing the ship already shown changes nothing, so the user's view of it survives repeated
  // calls. A null ship empties the holder and leaves the camera where it was.
  if (Ship_Holder == nullptr || Ship_Holder->Peek_Render_Obj() == ship) return;
  Ship_Holder->Set_Render_Obj(ship);
  if (ship == nullptr) return;
  // With the ship at the identity, the centre of its local bounding sphere can be used directly as
  // the point the camera looks at and circles.
  ship->Set_Transform(Matrix3x4());
  CameraClass* camera = Peek_Camera();
  if (camera == nullptr) {
    Fail_If_Reported("!camera", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  SphereClass sphere;
  ship->Get_Local_Bounding_Sphere(sphere);
  Centre = sphere.Center;
  Radius = sphere.Radius;
  // The eye is offset equally along the three axes, so its real distance is START_FACTOR * Radius
  // * 1.732. Scaling by the radius makes small and large ships fill the view alike.
  const Vector3 eye = Centre + Vector3(START_FACTOR * Radius, START_FACTOR * Radius, START_FACTOR * Radius);
  Matrix3x4 transform;
  transform.Camera_Look_At(eye, Centre, 0.0f);
  camera->Set_Transform(transform);
  if (Light != nullptr) Light->Set_Transform(Light_Transform(transform));
  // Zoom moves the camera by the difference to this value, so it must match the camera's true
  // distance from Centre.
  Camera_Distance = (eye - Centre).Length();
}

// Takes the mouse position as fractions of the picture. A call with start set only records the
// point; each later call turns the camera by the movement since the previous one.
void ShipEquipPIP::Rotate(float x, float y, bool start) {
  // Maps 0..1 to -1..1 with y flipped: (0.75, 0.25) becomes (0.5, 0.5).
  const float tx = 2.0f * x - 1.0f, ty = 2.0f * (1.0f - y) - 1.0f;
  if (start) {
    Trackball_Last[0] = tx;
    Trackball_Last[1] = ty;
    return;
  }
  CameraClass* camera = Peek_Camera();
  if (camera == nullptr) {
    Fail_If_Reported("!camera", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  const Quaternion q = Build_Trackball_Quaternion(Trackball_Last[0], Trackball_Last[1], tx, ty, TRACKBALL_RADIUS);
  const Matrix3x4 to_centre(Quaternion(), Centre);
  const Matrix3x4 rotation(q, Vector3(0.0f, 0.0f, 0.0f));
  const Matrix3x4 from_centre(Quaternion(), Vector3(-Centre.x, -Centre.y, -Centre.z));
  // Read from right to left: shift Centre to the origin, turn, shift back. The camera thus circles
  // the ship at an unchanged distance, and Camera_Distance stays right without an update.
  const Matrix3x4 transform = to_centre * rotation * from_centre * camera->Get_Transform();
  camera->Set_Transform(transform);
  if (Light != nullptr) Light->Set_Transform(Light_Transform(transform));
  Trackball_Last[0] = tx;
  Trackball_Last[1] = ty;
}

// The amount is in ship radii, positive to move away: 0.5 with a radius of 10 backs the camera off
// by 5 units, unless the limits cut it short.
void ShipEquipPIP::Zoom(float amount) {
  CameraClass* camera = Peek_Camera();
  if (camera == nullptr) {
    Fail_If_Reported("!camera", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  const float distance = std::clamp(Camera_Distance + amount * Radius, MIN_DISTANCE * Radius, MAX_DISTANCE * Radius);
  Matrix3x4 transform = camera->Get_Transform();
  Vector3 away = transform.Get_Translation() - Centre;
  const float length = away.Length();
  if (length > 0.0f) {
    away = away * (1.0f / length);
    // Moves along the line from the centre through the camera by the clamped change only, so at a
    // limit the camera stands still.
    const Vector3 position = transform.Get_Translation() + away * (distance - Camera_Distance);
    transform.Set_Translation(position);
    camera->Set_Transform(transform);
  }
  Camera_Distance = distance;
  if (Light != nullptr) Light->Set_Transform(Light_Transform(transform));
}

// ---- gadget ----

ShipEquipPIPGadget::ShipEquipPIPGadget(ShipEquipPIP* picture) : PIPSceneGadgetClass(picture), ShipPIP(picture) {}

// Fire_Event works from the position stored here and not from its own x and y, so the hit test has
// to run before it.
bool ShipEquipPIPGadget::Hit_Test(float x, float y) {
  Mouse[0] = x;
  Mouse[1] = y;
  return PIPSceneGadgetClass::Hit_Test(x, y);
}

void ShipEquipPIPGadget::Cursor(int cursor) {
  Last_Cursor = cursor;
  if (ShipPIP != nullptr && ShipPIP->Peek_Client() != nullptr) Set_Cursor(cursor);
}

// Returns true when the event was used. A press captures the gadget and records which button did
// it, moves with the button down rotate or zoom, and the release of that same button ends the
// capture.
bool ShipEquipPIPGadget::Fire_Event(InputEvent& event, float x, float y, uint32_t flags) {
  if (!Is_Enabled()) return false;
  if (ShipPIP == nullptr) {
    Fail_If_Reported("!ShipPIP", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  // Taken before the branches below overwrite Remembered.
  const bool moved = Mouse[0] != Remembered[0] || Mouse[1] != Remembered[1];
  if ((flags & (GADGET_LEFT_PRESS | GADGET_RIGHT_PRESS)) != 0) {
    PIPSceneGadgetClass::Fire_Event(event, x, y, flags);
    Set_Sticky();
    // 1 for the left button, 2 for the right; left wins if both flags arrive together.
    Captured = (flags & GADGET_LEFT_PRESS) != 0 ? 1 : 2;
    Cursor(Captured == 1 ? CURSOR_ROTATE : CURSOR_ZOOM);
    Remembered[0] = Mouse[0];
    Remembered[1] = Mouse[1];
    return true;
  }
  if (((flags & GADGET_LEFT_RELEASE) != 0 && Captured == 1) || ((flags & GADGET_RIGHT_RELEASE) != 0 && Captured == 2)) {
    PIPSceneGadgetClass::Fire_Event(event, x, y, flags);
    Release_Sticky();
    Captured = 0;
    Cursor(CURSOR_NORMAL);
    Dragging = false;
    return true;
  }
  if ((flags & GADGET_LEFT_DOWN) != 0) {
    PIPSceneGadgetClass::Fire_Event(event, x, y, flags);
    // Without movement the event is still used up, but the picture is left alone.
    if (!moved) return true;
    if (Dragging) {
      ShipPIP->Rotate(Mouse[0], Mouse[1], false);
      Remembered[0] = Mouse[0];
      Remembered[1] = Mouse[1];
    } else {
      // The first move of a drag only gives the trackball its starting point; turning begins with
      // the next one.
      ShipPIP->Rotate(Mouse[0], Mouse[1], true);
      Dragging = true;
    }
    return true;
  }
  if ((flags & GADGET_RIGHT_DOWN) != 0) {
    PIPSceneGadgetClass::Fire_Event(event, x, y, flags);
    if (!moved) return true;
    if (Dragging) {
      // The first move left Remembered at the press position, so nothing is lost: press at 0.50,
      // move to 0.52, then to 0.55, and this zooms by 0.05.
      const float dy = Mouse[1] - Remembered[1];
      Remembered[0] = Mouse[0];
      Remembered[1] = Mouse[1];
      ShipPIP->Zoom(dy);
      Cursor(dy < 0.0f ? CURSOR_ZOOM : CURSOR_ZOOM_IN);
    } else {
      Dragging = true;
    }
    return true;
  }
  // While the gadget holds the left capture, these events are passed to the base class and used up
  // here.
  if ((flags & GADGET_LEFT_UP) != 0 && Left_Sticky() != nullptr) {
    PIPSceneGadgetClass::Fire_Event(event, x, y, flags);
    return true;
  }
  if ((flags & GADGET_WHEEL) != 0) {
    // The two codes zoom by the same step in opposite directions; any other wheel code is reported
    // and left unused.
    if (event.Code == 257) {
      ShipPIP->Zoom(WHEEL_STEP);
    } else if (event.Code == 258) {
      ShipPIP->Zoom(-WHEEL_STEP);
    } else {
      G_Assert_Failed("false", TESS_SOURCE_NAME, __LINE__);
      return false;
    }
    PIPSceneGadgetClass::Fire_Event(event, x, y, flags);
    return true;
  }
  return false;
}

// ---- statistics ----

namespace {

// Name serves twice: as the name of the text in the model and, except for entry 0, as the member
// name under "BaseStats." and "CurrentStats.".
struct FieldDef {
  const char* Name;
  bool Kilo;  // "%.1fk" of the value times 0.001
};

// The position in this table is the index used for Texts, ChangeArrows, References and the
// "ud%02d" part names, so reordering it means renumbering the model's arrows too.
const FieldDef FIELDS[SSDC::NUM_SHIP_DISPLAY_FIELDS] = {
    {"HullStrength", false}, {"Defense", false},         {"MissileDefense", false}, {"Speed", false},
    {"WarpSpeed", false},    {"TurnRate", false},        {"ScanRange", true},       {"Visibility", true},
    {"ResistImpact", false}, {"ResistExplosive", false}, {"ResistPlasma", false},   {"ResistEnergy", false},
    {"ResistEMP", false},    {"ResistChemical", false},  {"ResistPsionic", false},
};

// True when both members exist and hold values, and either one changed or a redraw is asked for.
// Callers rely on this before they read through the two pointers.
template <class T>
bool Pair_Shown_Anew(T* a, T* b, bool reset, bool force) {
  if (a == nullptr || b == nullptr || !a->Is_Valid() || !b->Is_Valid()) return false;
  return reset || force || a->Is_Changed() || b->Is_Changed();
}

}  // namespace

const Vector3 ShipStatsDisplay::COLOR_EQUAL{0.33f, 0.33f, 0.99f};
const Vector3 ShipStatsDisplay::COLOR_BETTER{0.0f, 1.0f, 0.0f};
const Vector3 ShipStatsDisplay::COLOR_WORSE{0.66f, 0.0f, 0.0f};

const char* ShipStatsDisplay::Get_Field_Name(int index) {
  if (index < 0 || index >= SSDC::NUM_SHIP_DISPLAY_FIELDS) return "";
  return FIELDS[index].Name;
}

ShipStatsDisplay::ShipStatsDisplay(SpaceClientClass* client, RenderObjClass* model) : Client(client) {
  G_ASSERT(Client != nullptr);
  if (model == nullptr) {
    Fail_If_Reported("!Display", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  Display = model;
  // Keeps the model alive as long as this display; the destructor gives the reference back.
  Display->Add_Ref();
  FontManagerClass* fonts = FontManagerClass::Get_Instance();
  for (int i = 0; i < SSDC::NUM_SHIP_DISPLAY_FIELDS; ++i) {
    Texts[size_t(i)] = fonts != nullptr ? fonts->Get_Text(FIELDS[i].Name, Display) : nullptr;
    char name[16];
    std::snprintf(name, sizeof name, "ud%02d", i);
    // The lookup hands over a reference for each arrow, released in the destructor. A part that
    // isn't found is reported, and Show then skips its texture.
    ChangeArrows[size_t(i)] = Display->Get_Sub_Object_By_Name(name);
    if (ChangeArrows[size_t(i)] == nullptr) Fail_If_Reported("!ChangeArrows[lp]", TESS_SOURCE_NAME, __LINE__);
  }
  // The display keeps its own reference (released in the destructor); the arrow only lends its texture.
  if (ChangeArrows[0] != nullptr) EqualTexture = Get_Render_Obj_Texture(ChangeArrows[0], 0);
  if (EqualTexture != nullptr) EqualTexture->Add_Ref();
  if (QF3DAssetManager* assets = QF3DAssetManager::Get_Instance()) {
    UpTexture = assets->Get_Texture("if_check_up.tga");
    DownTexture = assets->Get_Texture("if_check_dn.tga");
  }
}

ShipStatsDisplay::~ShipStatsDisplay() {
  for (RenderObjClass*& arrow : ChangeArrows)
    if (arrow != nullptr) arrow->Release_Ref();
  if (EqualTexture != nullptr) EqualTexture->Release_Ref();
  if (UpTexture != nullptr) UpTexture->Release_Ref();
  if (DownTexture != nullptr) DownTexture->Release_Ref();
  if (Display != nullptr) Display->Release_Ref();
}

// The field's record is filled in before the text and arrow are looked at, so it is right even
// where the model lacks them.
void ShipStatsDisplay::Show(int index, const std::string& text, const Vector3& color, Arrow arrow) {
  Field& field = Fields[size_t(index)];
  field.Text = text;
  field.Color = color;
  field.Direction = arrow;
  field.Written = true;
  if (FontSys* font = Texts[size_t(index)]) {
    font->Change_Text(text.c_str(), 0);
    font->Set_Color(color);
  } else {
    Fail_If_Reported("!font", TESS_SOURCE_NAME, __LINE__);
  }
  if (RenderObjClass* object = ChangeArrows[size_t(index)]) {
    TextureClass* texture = arrow == ARROW_UP ? UpTexture : arrow == ARROW_DOWN ? DownTexture : EqualTexture;
    if (texture != nullptr) Set_Render_Obj_Texture(object, texture, 0);
  }
}

// The colour compares a value with its base, the arrow with the reference taken at the last reset.
// With base 150, reference 100 and current 120, the field is in the worse colour with an up arrow.
void ShipStatsDisplay::Update(bool force) {
  if (Display == nullptr) return;
  // The ship is looked up anew at each call and not kept. If it isn't there, the early return
  // leaves Reset set, so the reset waits for the first update with data.
  ClientObjectClass* ship = Client != nullptr ? Client->Find_Object(Client->Get_Second_Object_ID()) : nullptr;
  DeltaContainerClass* data = ship != nullptr ? ship->Peek_Aux_Data() : nullptr;
  if (data == nullptr) {
    Fail_If_Reported("!ship", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  auto arrow_of = [](int32_t value, int32_t reference) {
    return value == reference ? ARROW_EQUAL : reference < value ? ARROW_UP : ARROW_DOWN;
  };
  FloatLeaf* points = Find_Delta<FloatLeaf>(data, "HullPoints");
  FloatLeaf* maximum = Find_Delta<FloatLeaf>(data, "MaxHullPoints");
  if (Pair_Shown_Anew(points, maximum, Reset, force)) {
    const int32_t p = static_cast<int32_t>(points->Get());
    const int32_t m = static_cast<int32_t>(maximum->Get());
    char text[48];
    std::snprintf(text, sizeof text, "%d/%d", static_cast<int>(p), static_cast<int>(m));
    // The reference is taken before Show, so right after a reset the arrow reads equal.
    if (Reset) References[0] = m;
    // Entry 0 differs from the rest: the colour warns when the points fall below half the maximum,
    // while the arrow follows the maximum. The halving is in whole numbers: with a maximum of 101,
    // 50 points keep the normal colour and 49 do not.
    Show(0, text, p < m / 2 ? COLOR_WORSE : COLOR_EQUAL, arrow_of(m, References[0]));
  }
  for (int i = 1; i < SSDC::NUM_SHIP_DISPLAY_FIELDS; ++i) {
    IntLeaf* base = Find_Delta<IntLeaf>(data, (std::string("BaseStats.") + FIELDS[i].Name).c_str());
    IntLeaf* current = Find_Delta<IntLeaf>(data, (std::string("CurrentStats.") + FIELDS[i].Name).c_str());
    if (!Pair_Shown_Anew(base, current, Reset, force)) continue;
    const int32_t b = base->Get(), c = current->Get();
    const Vector3 color = c == b ? COLOR_EQUAL : c > b ? COLOR_BETTER : COLOR_WORSE;
    char text[48];
    // A value of 12345 is shown as "12.3k"; colour and arrow still use the full number.
    if (FIELDS[i].Kilo) std::snprintf(text, sizeof text, "%.1fk", static_cast<double>(c) * 0.001);
    else std::snprintf(text, sizeof text, "%d", static_cast<int>(c));
    if (Reset) References[size_t(i)] = c;
    Show(i, text, color, arrow_of(c, References[size_t(i)]));
  }
  // Cleared after the loop, since every field has to see the same reset.
  Reset = false;
}
