// The galaxy map's renderer: its elements, rebuild, layout, hover, highlight and focus targets.

#include "app/Client/hud/galaxy_map_render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "Qflib/ini.h"
#include "app/Client/hud/galaxy_map_client.h"
#include "app/Client/hud/galaxy_map_robj.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_sys.h"
#include "app/dbgmgr/program_clock.h"
#include "app/shared/ro_funcs.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/camera.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/math/aabox.h"
#include "engine/math/castresult.h"
#include "engine/math/colltest.h"
#include "engine/math/lineseg.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/sphere.h"

namespace {

// Turns the client's galaxy records into scene objects and works out what lies under the mouse. An
// update compares the map's version with the last one seen and, when it differs, rebuilds:
// elements of vanished records go, new ones are made, sectors are tied to systems and gates to
// sectors, and the layout places them and measures the galaxy. The mouse becomes a point on the
// map plane, picking sets the hovered system, sector or gate, and the highlight follows from
// these. Hover pointers, the planet list and the links between elements hold no references, so
// they must be cleared or rebuilt when elements are released.
constexpr float EPSILON = 0.0001f;
constexpr float PI = 3.14159265358979f;
constexpr float SPIN = 0.01f;
constexpr float SECTOR_TURN = 0.2617994f;
constexpr float FAR_AWAY = 2044368640.0f;
constexpr const char* SETTINGS_FILE = "galaxy_map_c.ini";
constexpr const char* RADAR_TEXTS = "fc_radar.ini";
const Vector3 GREY(0.35f, 0.35f, 0.35f);

Vector3 Inverted(const Vector3& c) { return Vector3(1.0f - c.x, 1.0f - c.y, 1.0f - c.z); }

RenderObjClass* Create_Model(const char* name) {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  return assets != nullptr ? assets->Create_Render_Obj(name) : nullptr;
}

// Leaves the scene before giving up the reference, then nulls the caller's pointer so that a
// repeated call is harmless.
void Release(RenderObjClass*& object) {
  if (object == nullptr) return;
  object->Remove();
  object->Release_Ref();
  object = nullptr;
}

void Add_Label(FontSys* label, SceneClass* scene) {
  if (label == nullptr) return;
  // The effects restart even for a label that is already in the scene, while adding it happens
  // once.
  label->Restart_Effects(0);
  if (label->Peek_Scene() == nullptr && scene != nullptr) label->Add(scene);
}

// The widest gap between sorted angles (wrapping round), its middle brought into -pi..pi.
float Widest_Gap_Direction(std::vector<float> angles) {
  std::sort(angles.begin(), angles.end());
  std::vector<float> ring;
  // The last angle minus a full turn and the first plus a full turn close the circle, so the gap
  // across -pi..pi is measured like the others. The list must not be empty. For 0 and pi / 2 the
  // ring is -3pi/2, 0, pi/2, 2pi; the first gap of 3pi/2 wins and its middle is -3pi/4, opposite
  // both lines.
  ring.push_back(angles.back() - 2.0f * PI);
  ring.insert(ring.end(), angles.begin(), angles.end());
  ring.push_back(angles.front() + 2.0f * PI);
  size_t widest = 0;
  float size = -1.0f;
  for (size_t i = 0; i + 1 < ring.size(); ++i) {
    const float gap = ring[i + 1] - ring[i];
    if (gap > size) size = gap, widest = i;
  }
  float direction = (ring[widest] + ring[widest + 1]) * 0.5f;
  while (direction > PI) direction -= 2.0f * PI;
  while (direction < -PI) direction += 2.0f * PI;
  return direction;
}

// The nearest hit of the pick line on the objects' spheres then boxes; index or -1.
template <typename Element>
Element* Nearest_Hit(const std::vector<Element*>& elements, const LineSegmentClass& line, const Vector3& point) {
  Element* best = nullptr;
  float best_distance = 0.0f;
  for (Element* element : elements) {
    RenderObjClass* robj = element != nullptr ? element->Peek_Render_Obj() : nullptr;
    if (robj == nullptr) continue;
    CastResult sphere_hit;
    // The sphere test sorts out most misses before the box is tried; a line that starts inside a
    // volume counts as a hit in both tests.
    if (!CollisionTests::Collide(line, robj->Get_Bounding_Sphere(), sphere_hit) && !sphere_hit.StartInside) continue;
    CastResult box_hit;
    box_hit.ComputeContactPoint = true;
    if (!CollisionTests::Collide(line, robj->Get_Bounding_Box(), box_hit) && !box_hit.StartInside) continue;
    const Vector3 at = line.Start + line.Delta * box_hit.Fraction;
    // Candidates are ranked by how near their box hit lies to the mouse's map point, not to the
    // camera. Squared lengths are enough for comparing, and a tie keeps the earlier element.
    const float distance = (at - point).Length2();
    if (best == nullptr || distance < best_distance) best = element, best_distance = distance;
  }
  return best;
}

}  // namespace

// ---- elements ----

GalaxyMapRenderElement::~GalaxyMapRenderElement() { Release(RObj); }

void GalaxyMapRenderElement::Release_Render_Objects() { Release(RObj); }

// The base version must not be reached: Update_At spins the entries of Planets, which are sectors
// with an override of their own.
void GalaxyMapRenderElement::Spin() { G_ASSERT(false); }

void GalaxyMapRenderElement::Add_To_Scene(SceneClass* scene) {
  if (scene == nullptr) {
    Fail_If_Reported("!scene", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (RObj != nullptr && RObj->Peek_Scene() == nullptr) RObj->Add(scene);
}

SceneClass* GalaxyMapRenderElement::Remove_From_Scene() {
  // The scene is read before Remove, which would clear it, so the caller learns where the object
  // was.
  SceneClass* scene = RObj != nullptr ? RObj->Peek_Scene() : nullptr;
  if (RObj != nullptr) RObj->Remove();
  return scene;
}

void GalaxyMapRenderElement::Set_Render_Obj(RenderObjClass* robj) {
  if (robj != nullptr) Make_Render_Obj_Unique(robj, false);
  // Remembering the old object's scene lets the replacement take its place there.
  SceneClass* scene = RObj != nullptr ? RObj->Peek_Scene() : nullptr;
  Release(RObj);
  RObj = robj;
  if (RObj != nullptr) {
    // The element takes a reference of its own; the caller keeps the one it came with and must
    // release it.
    RObj->Add_Ref();
    if (scene != nullptr) RObj->Add(scene);
  }
}

bool GalaxyMapRenderElement::Set_Scale(const Vector3& scale) {
  if (scale.x < EPSILON) return Fail_If_Reported("scale.X < QFMATH_EPSILON", TESS_SOURCE_NAME, __LINE__), false;
  if (scale.y < EPSILON) return Fail_If_Reported("scale.Y < QFMATH_EPSILON", TESS_SOURCE_NAME, __LINE__), false;
  if (scale.z < EPSILON) return Fail_If_Reported("scale.Z < QFMATH_EPSILON", TESS_SOURCE_NAME, __LINE__), false;
  if (RObj == nullptr) return Fail_If_Reported("!RObj", TESS_SOURCE_NAME, __LINE__), false;
  // Scaling is relative to the present size, so the factor is new over old: going from 1 to 1.5
  // applies 1.5, and going on to 3 applies 2. The checks above also keep zero out of Scale, the
  // next call's divisor.
  RObj->Scale(scale.x / Scale.x, scale.y / Scale.y, scale.z / Scale.z);
  Scale = scale;
  return true;
}

void GalaxyMapRenderElement::Set_Emissive(const Vector3& colour) {
  if (RObj != nullptr) Set_Render_Obj_Emissive(RObj, colour.x, colour.y, colour.z);
}

GalaxyMapSystemRender::GalaxyMapSystemRender(GalaxyMapSystem* record) : Record(record) {
  // The element's reference keeps the record alive after the galaxy map drops it, so that a
  // rebuild can still ask whether it is in the map.
  if (Record != nullptr) Record->Add_Ref();
  auto* quad = new GalaxyMapSystemRObj(record);
  // The creation reference is kept as the element's own, so no Add_Ref is needed.
  RObj = quad;
}

GalaxyMapSystemRender::~GalaxyMapSystemRender() {
  if (Record != nullptr) Record->Release_Ref();
}

GalaxyMapObject* GalaxyMapSystemRender::Get_Record() const { return Record; }

// The cast relies on RObj being the quad made in the constructor; putting another kind of object
// there would break it.
GalaxyMapSystemRObj* GalaxyMapSystemRender::Peek_Quad() const { return static_cast<GalaxyMapSystemRObj*>(RObj); }

GalaxyMapSectorRender::GalaxyMapSectorRender(GalaxyMapSector* record) : Record(record) {
  if (Record != nullptr) Record->Add_Ref();
  const int32_t kind = Record != nullptr ? Record->Kind : -1;
  const char* model = nullptr;
  if (kind == GalaxyMapSector::SPACE) model = "sm_sector";
  else if (kind == GalaxyMapSector::PLANET || kind == GalaxyMapSector::PLANET_OTHER) model = "sm_planet";
  // A missing record or an unknown kind leaves the element without model, label and dot, which is
  // why the other methods check each of them for null.
  if (model == nullptr) {
    G_ASSERT(false);
    return;
  }
  Planet = kind != GalaxyMapSector::SPACE;
  if (RenderObjClass* robj = Create_Model(model)) {
    Set_Render_Obj(robj);
    // Set_Render_Obj has taken its own reference, so the creation reference ends here.
    robj->Release_Ref();
    if (Planet) Set_Scale(Vector3(1.5f, 1.5f, 1.5f));
  }
  // The label is made here but enters a scene only through Add_Label, when a highlight asks for
  // it.
  Label = new FontSys(LABEL_ENTRY, nullptr, "");
  Label->Change_Text(Record->Name.c_str(), 0);
  Label->Set_Glyph_Scale(0.1f);
  Label->Set_Scene_Space(true);
  Label->Set_Sort_Level(9);
  // Unbounded: no edge of the map cuts the name (the clip's top is its upper, larger y).
  Label->Set_Clip_Rect(-16777215, 16777215, 16777215, -16777215);
  Label->EndAction = FontSys::END_REMOVE;
  Dot = Create_Model("sm_dot");
  if (Dot != nullptr) Dot->Scale(0.25f);
}

GalaxyMapSectorRender::~GalaxyMapSectorRender() {
  // Named in full because a destructor does not reach further overrides. The base destructor then
  // finds RObj already null.
  GalaxyMapSectorRender::Release_Render_Objects();
  if (Record != nullptr) Record->Release_Ref();
}

void GalaxyMapSectorRender::Release_Render_Objects() {
  GalaxyMapRenderElement::Release_Render_Objects();
  Release(Dot);
  if (Label != nullptr) {
    Label->Remove();
    Label->Release_Ref();
    Label = nullptr;
  }
}

GalaxyMapObject* GalaxyMapSectorRender::Get_Record() const { return Record; }

void GalaxyMapSectorRender::Spin() {
  if (RObj == nullptr) return;
  Matrix3x4 m = RObj->Get_Transform();
  // Turns by 0.01 radians a call, so a full turn takes about 628 updates.
  m.Rotate_Z(SPIN);
  RObj->Set_Transform(m);
}

void GalaxyMapSectorRender::Add_To_Scene(SceneClass* scene) {
  GalaxyMapRenderElement::Add_To_Scene(scene);
  // The dot is a separate object and has to be added and removed alongside the model.
  if (Dot != nullptr && scene != nullptr && Dot->Peek_Scene() == nullptr) Dot->Add(scene);
}

SceneClass* GalaxyMapSectorRender::Remove_From_Scene() {
  if (Dot != nullptr) Dot->Remove();
  if (Label != nullptr) Label->Remove();
  return GalaxyMapRenderElement::Remove_From_Scene();
}

// Grey stands for a sector that is unknown or not yet tied to a system, so Known and System have
// to be set before this is asked for a colour.
Vector3 GalaxyMapSectorRender::Get_Color(bool inverted) const {
  Vector3 c = GREY;
  if (Known && System != nullptr) {
    if (System->Peek_System() == nullptr) {
      Fail_If_Reported("!sys_data", TESS_SOURCE_NAME, __LINE__);
    } else {
      const Vector3& s = System->Peek_System()->Color;
      // Mixes the system's colour one fifth of the way to white: a channel of 0.5 becomes 0.6, and
      // 0 becomes 0.2.
      c = Vector3(s.x + (1.0f - s.x) * 0.2f, s.y + (1.0f - s.y) * 0.2f, s.z + (1.0f - s.z) * 0.2f);
    }
  }
  return inverted ? Inverted(c) : c;
}

// Shows or hides the model, passes the line choices to the outgoing gates and places the name.
// With labels set, the sector is drawn in its inverted colour and the gates also place the names
// of the sectors they lead to. Without it those neighbours' names are sent away, so the order in
// which sectors get their states matters.
void GalaxyMapSectorRender::Set_State(bool shown, bool inter, bool intra, bool labels) {
  if (RObj != nullptr) RObj->Set_Hidden(!shown);
  const Vector3 colour = Get_Color(labels);
  Set_Emissive(colour);
  if (Label != nullptr) Label->Set_Color(colour);
  std::vector<float> angles;
  for (GalaxyMapGateRender* gate : Gates) {
    // Each gate answers with the direction its line leaves in, which the placing of this sector's
    // own name needs below.
    const float angle = gate->Update(inter, intra, labels);
    if (labels) angles.push_back(angle);
  }
  if (Label == nullptr || RObj == nullptr) return;
  const Vector3 at = RObj->Get_Position();
  if (labels) {
    Matrix3x4 m;
    if (!angles.empty()) {
      // The name goes where the outgoing lines leave the most room.
      const float direction = Widest_Gap_Direction(angles);
      const Vector3 place(at.x + std::cos(direction) * GalaxyMapRenderClass::LABEL_DISTANCE,
                          at.y + std::sin(direction) * GalaxyMapRenderClass::LABEL_DISTANCE, at.z);
      // On the left half the text is turned by a further half turn so that it does not stand on
      // its head, and is right-justified so that it still ends next to the sector. A direction of
      // 135 degrees becomes a turn of -45.
      if (std::fabs(direction) > PI * 0.5f) {
        m.Rotate_Z(direction - PI);
        Label->Set_Justify(0, FontSys::JUSTIFY_RIGHT);
      } else {
        m.Rotate_Z(direction);
        Label->Set_Justify(0, FontSys::JUSTIFY_LEFT);
      }
      m.Set_Translation(place);
    } else {
      // Without outgoing gates there is nothing to avoid, and the name stands level above the
      // sector.
      Label->Set_Justify(FontSys::JUSTIFY_BOTTOM, 0);
      m.Set_Translation(Vector3(at.x, at.y + GalaxyMapRenderClass::LABEL_DISTANCE, at.z));
    }
    Label->Set_Transform(m);
    // The name joins the scene the model is in; while the model is in none, it is not added.
    Add_Label(Label, RObj->Peek_Scene());
  } else if (Label->Peek_Scene() != nullptr) {
    // The name is not removed here: its effects are restarted, and END_REMOVE was set as its end
    // action.
    Label->Restart_Effects(2);
  }
}

GalaxyMapGateRender::GalaxyMapGateRender(GalaxyMapGate* record) : Record(record) {
  if (Record != nullptr) Record->Add_Ref();
  // The line is empty until Build_Line gives it its ends and colour; the creation reference stays
  // with the element.
  RObj = new GalaxyMapLineRObj;
}

GalaxyMapGateRender::~GalaxyMapGateRender() {
  if (Record != nullptr) Record->Release_Ref();
}

GalaxyMapObject* GalaxyMapGateRender::Get_Record() const { return Record; }

GalaxyMapLineRObj* GalaxyMapGateRender::Peek_Line() const { return static_cast<GalaxyMapLineRObj*>(RObj); }

// Sets the line's fading and, with label set, puts the name of the sector at the far end beside
// the near one, along the line. Returns the line's direction in radians, or 0 when no label is
// wanted or an end is missing.
float GalaxyMapGateRender::Update(bool inter, bool intra, bool label) {
  GalaxyMapLineRObj* line = Peek_Line();
  if (line == nullptr) return Fail_If_Reported("!line", TESS_SOURCE_NAME, __LINE__), 0.0f;
  // Intra picks which of the two switches applies: lines within a system follow intra, the others
  // inter.
  line->Fade_Out = Intra ? !intra : !inter;
  if (To == nullptr || From == nullptr || To->Peek_Render_Obj() == nullptr || From->Peek_Render_Obj() == nullptr)
    return 0.0f;
  FontSys* name = To->Peek_Label();
  if (!label) {
    if (name != nullptr) name->Restart_Effects(2);
    return 0.0f;
  }
  const Vector3 a = From->Peek_Render_Obj()->Get_Position(), b = To->Peek_Render_Obj()->Get_Position();
  Vector3 d = b - a;
  const float length = d.Length();
  // Two sectors at the same place would divide by zero; the direction then stays zero and the
  // angle is 0.
  if (length != 0.0f) d = Vector3(d.x / length, d.y / length, 0.0f);
  const float angle = std::atan2(d.y, d.x);
  if (name == nullptr) return angle;
  Matrix3x4 m;
  if (std::fabs(angle) > PI * 0.5f) {
    // As for a sector's own name, text pointing left is turned round to stay readable, and its
    // right end is put at the start of the line.
    m.Rotate_Z(angle + PI);
    m.Set_Translation(a + d * GalaxyMapRenderClass::LABEL_DISTANCE);
    name->Set_Justify(0, FontSys::JUSTIFY_RIGHT);
  } else {
    m.Rotate_Z(angle);
    m.Set_Translation(a + d * GalaxyMapRenderClass::LABEL_DISTANCE);
    name->Set_Justify(0, FontSys::JUSTIFY_LEFT);
  }
  name->Set_Transform(m);
  name->Set_Color(To->Get_Color(false));
  Add_Label(name, line->Peek_Scene());
  return angle;
}

// Gives the distance from the point to the gate's line in x and y, or -1 when the point lies
// outside the box around both ends widened by the tolerance. Pick rejects the -1 by asking for a
// distance above zero.
float GalaxyMapGateRender::Distance_To(const Vector3& p) const {
  RenderObjClass* from = From != nullptr ? From->Peek_Render_Obj() : nullptr;
  RenderObjClass* to = To != nullptr ? To->Peek_Render_Obj() : nullptr;
  if (from == nullptr || to == nullptr) return Fail_If_Reported("!robj", TESS_SOURCE_NAME, __LINE__), -1.0f;
  const Vector3 a = from->Get_Position(), b = to->Get_Position();
  const float tol = GalaxyMapRenderClass::PICK_TOLERANCE;
  if (p.x < std::min(a.x, b.x) - tol || p.x > std::max(a.x, b.x) + tol || p.y < std::min(a.y, b.y) - tol ||
      p.y > std::max(a.y, b.y) + tol)
    return -1.0f;
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  // Ends that coincide have no direction to measure against, so the distance to the point they
  // share is used.
  if (length < EPSILON) return std::hypot(p.x - a.x, p.y - a.y);
  // The cross product over the length is the perpendicular distance. With a at (0, 0), b at (10,
  // 0) and p at (4, 3) it is |4 * 0 - 3 * 10| / 10 = 3.
  return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / length;
}

void GalaxyMapGateRender::Colour_Ends() {
  for (GalaxyMapSectorRender* end : {From, To}) {
    if (end == nullptr) continue;
    // One end is inverted at a time: From while HighlightFrom is set, To otherwise.
    const bool inverted = end == From ? HighlightFrom : !HighlightFrom;
    const Vector3 c = end->Get_Color(inverted);
    end->Set_Emissive(c);
    if (end->Peek_Label() != nullptr) end->Peek_Label()->Set_Color(c);
  }
}

// Expects the other sectors to have been set to their hidden state just before, which faded all
// lines; this brings back the hovered one and places both names at the mouse.
void GalaxyMapGateRender::Hover_Highlight(const Vector3& p) {
  GalaxyMapLineRObj* line = Peek_Line();
  if (line == nullptr) return Fail_If_Reported("!line", TESS_SOURCE_NAME, __LINE__), void();
  Colour_Ends();
  line->Fade_Out = false;
  if (To != nullptr && From != nullptr) {
    // The way back is a gate of its own, listed at the far sector, and drawn over the same
    // stretch; it is kept visible too.
    for (GalaxyMapGateRender* back : To->Gates)
      if (back->To == From && back->Peek_Line() != nullptr) back->Peek_Line()->Fade_Out = false;
  }
  if (From == nullptr || To == nullptr || From->Peek_Render_Obj() == nullptr || To->Peek_Render_Obj() == nullptr) return;
  FontSys* to_name = To->Peek_Label();
  FontSys* from_name = From->Peek_Label();
  if (to_name == nullptr) return Fail_If_Reported("!to_name", TESS_SOURCE_NAME, __LINE__), void();
  if (from_name == nullptr) return Fail_If_Reported("!from_name", TESS_SOURCE_NAME, __LINE__), void();
  const Vector3 a = From->Peek_Render_Obj()->Get_Position(), b = To->Peek_Render_Obj()->Get_Position();
  Vector3 d = b - a;
  const float length = d.Length();
  if (length != 0.0f) d = Vector3(d.x / length, d.y / length, 0.0f);
  const float angle = std::atan2(d.y, d.x);
  const Vector3 normal(-d.y, d.x, 0.0f);
  // The offset from the line is taken away from the mouse point, which drops it onto the line. For
  // a line along x from (0, 0) and a mouse at (4, 3), off is 3 and the names go to (4, 0).
  const float off = (p.x - a.x) * normal.x + (p.y - a.y) * normal.y;
  Matrix3x4 m;
  m.Rotate_Z(angle);
  m.Set_Translation(Vector3(p.x - normal.x * off, p.y - normal.y * off, a.z));
  if (std::fabs(angle) > PI * 0.5f) {
    // For a line pointing left the text is turned by half a turn, and the justifications are
    // swapped with it so that each name keeps to its own side and end.
    m.Rotate_Z(PI);
    to_name->Set_Justify(FontSys::JUSTIFY_BOTTOM, FontSys::JUSTIFY_RIGHT);
    from_name->Set_Justify(FontSys::JUSTIFY_TOP, FontSys::JUSTIFY_LEFT);
  } else {
    to_name->Set_Justify(FontSys::JUSTIFY_TOP, FontSys::JUSTIFY_LEFT);
    from_name->Set_Justify(FontSys::JUSTIFY_BOTTOM, FontSys::JUSTIFY_RIGHT);
  }
  for (FontSys* name : {to_name, from_name}) {
    name->Set_Transform(m);
    Add_Label(name, line->Peek_Scene());
  }
}

// ---- the renderer ----

GalaxyMapRenderClass::GalaxyMapRenderClass(ClientGalaxyMapClass* map) : GalaxyMap(map) {
  G_ASSERT(GalaxyMap);
  // Minimum above maximum marks an empty extent. It stays so while there are no systems, and the
  // focal point's Pan then does not clamp.
  MinX = MinY = 3.4028235e38f;
  MaxX = MaxY = -3.4028235e38f;
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Load_Ini(RADAR_TEXTS);
  HomeSectorRObj = Create_Model(HOME_MODEL);
  Load_Settings();
}

GalaxyMapRenderClass::~GalaxyMapRenderClass() {
  // The plain pointers to elements go before the elements do.
  Drop_Hover();
  Planets.clear();
  Drop_Elements();
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(RADAR_TEXTS);
  if (Scene != nullptr) Scene->Release_Ref();
  if (Camera != nullptr) Camera->Release_Ref();
  Release(HomeSectorRObj);
}

void GalaxyMapRenderClass::Drop_Elements() {
  auto drop = [](auto& map) {
    for (auto& entry : map) {
      // Called outright instead of left to the destructor, so that the objects leave the scene
      // even if someone else still holds a reference to the element.
      entry.second->Release_Render_Objects();
      entry.second->Release_Ref();
    }
    map.clear();
  };
  // Gates point to sectors and sectors to systems, so those that point go first.
  drop(Gates);
  drop(Sectors);
  drop(Systems);
}

void GalaxyMapRenderClass::Load_Settings() {
  INIClass ini;
  ini.Load_File(SETTINGS_FILE);
  // The present value is the default, so a file without the entry changes nothing.
  SystemZoomMinRadius = ini.Get_Float("Render", "SystemZoomMinRadius", SystemZoomMinRadius);
}

bool GalaxyMapRenderClass::Update(bool reload) { return Update_At(reload, Get_Program_Time_Ms()); }

bool GalaxyMapRenderClass::Update_At(bool reload, uint32_t now) {
  if (GalaxyMap == nullptr) return Fail_If_Reported("!GalaxyMap", TESS_SOURCE_NAME, __LINE__), false;
  if (reload) {
    Load_Settings();
    // Zero differs from the version of a map that has received data, so this forces a rebuild.
    // While the map's version is itself still 0, nothing is rebuilt.
    SeenVersion = 0;
    NextRebuild = 0;
  }
  // The signed difference keeps working when the millisecond clock wraps: with now at 5 and
  // NextRebuild 16 short of the wrap, it is 21. A burst of messages is gathered into one rebuild,
  // since the version still differs when the second is over.
  if (GalaxyMap->Version != SeenVersion && int32_t(now - NextRebuild) >= 0) {
    Rebuild();
    SeenVersion = GalaxyMap->Version;
    NextRebuild = now + 1000;
    // The home sector may have appeared or moved with the rebuild, so its marker is placed again.
    Set_Home_Sector(HomeSector);
    // Rebuilding dropped the hover and may have made elements that have no state yet.
    Update_Highlight(true);
    return true;
  }
  for (GalaxyMapSectorRender* planet : Planets) planet->Spin();
  if (HomeSectorRObj == nullptr) {
    Fail_If_Reported("!HomeSectorRObj", TESS_SOURCE_NAME, __LINE__);
  } else {
    Matrix3x4 m = HomeSectorRObj->Get_Transform();
    m.Rotate_Z(SPIN);
    HomeSectorRObj->Set_Transform(m);
  }
  return false;
}

// Switches off the quad's highlight and forgets the three pointers. Sector states, labels and
// lines stay as they were until Update_Highlight runs.
void GalaxyMapRenderClass::Drop_Hover() {
  if (HoveredSystem != nullptr && HoveredSystem->Peek_Quad() != nullptr) HoveredSystem->Peek_Quad()->Set_Highlight(false);
  HoveredSystem = nullptr;
  HoveredSector = nullptr;
  HoveredGate = nullptr;
}

void GalaxyMapRenderClass::Rebuild() {
  if (GalaxyMap == nullptr) return Fail_If_Reported("!GalaxyMap", TESS_SOURCE_NAME, __LINE__), void();
  ++RebuildCount;
  Drop_Hover();
  Planets.clear();
  // Elements whose record left the map.
  auto drop_gone = [](auto& map) {
    for (auto it = map.begin(); it != map.end();) {
      // The element's own reference keeps the record valid here even when the map has already let
      // go of it.
      GalaxyMapObject* record = it->second->Get_Record();
      if (record == nullptr || !record->Is_In_Galaxy_Map()) {
        it->second->Release_Render_Objects();
        it->second->Release_Ref();
        it = map.erase(it);
      } else {
        ++it;
      }
    }
  };
  // From here until the loops below have run, remaining elements may still link to released ones;
  // these links must not be followed before they are cleared.
  drop_gone(Gates);
  drop_gone(Sectors);
  drop_gone(Systems);

  for (const auto& entry : GalaxyMap->Get_Systems()) {
    GalaxyMapSystem* record = entry.second->As_System();
    if (record == nullptr) continue;
    auto it = Systems.find(entry.first);
    if (it != Systems.end()) {
      // A kept system starts with an empty list, since each sector enters itself again below and
      // would otherwise be listed twice.
      it->second->Sectors.clear();
      continue;
    }
    auto* element = new GalaxyMapSystemRender(record);
    // Elements are stored under the record's key in the map, the id by which Find_System looks
    // them up.
    Systems[entry.first] = element;
    if (Scene != nullptr) element->Add_To_Scene(Scene);
  }
  for (const auto& entry : GalaxyMap->Get_Sectors()) {
    GalaxyMapSector* record = entry.second->As_Sector();
    if (record == nullptr) continue;
    GalaxyMapSectorRender* element = nullptr;
    auto it = Sectors.find(entry.first);
    if (it != Sectors.end()) {
      element = it->second;
      // Emptied for the same reason; Connect_Gate fills it again.
      element->Gates.clear();
    } else {
      element = new GalaxyMapSectorRender(record);
      Sectors[entry.first] = element;
      if (Scene != nullptr) element->Add_To_Scene(Scene);
    }
    // A sector whose system is not known is dropped, and the next rebuild makes it anew if the
    // system has come by then. Erasing is fine inside this loop, which walks the map's records and
    // not Sectors.
    if (!Attach_Sector(element, GalaxyMap->Is_Sector_Known(record))) {
      element->Release_Render_Objects();
      element->Release_Ref();
      Sectors.erase(entry.first);
      continue;
    }
    if (element->Is_Planet()) Planets.push_back(element);
  }
  for (const auto& entry : GalaxyMap->Get_Gates()) {
    GalaxyMapGate* record = entry.second->As_Gate();
    if (record == nullptr) continue;
    GalaxyMapGateRender* element = nullptr;
    auto it = Gates.find(entry.first);
    if (it != Gates.end()) {
      element = it->second;
    } else {
      element = new GalaxyMapGateRender(record);
      Gates[entry.first] = element;
      if (Scene != nullptr) element->Add_To_Scene(Scene);
    }
    // Gates come last because both their sectors must exist. One with a missing end is dropped and
    // tried again at the next rebuild.
    if (!Connect_Gate(element)) {
      element->Release_Render_Objects();
      element->Release_Ref();
      Gates.erase(entry.first);
    }
  }
  // The layout needs the finished links: systems are fitted round their sectors and lines run
  // between them.
  Layout();
}

bool GalaxyMapRenderClass::Attach_Sector(GalaxyMapSectorRender* sector, bool known) {
  sector->Known = known;
  sector->System = nullptr;
  auto it = Systems.find(sector->Peek_Sector()->SystemHashID);
  if (it == Systems.end()) {
    Fail_If_Reported("it == container.end()", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  sector->System = it->second;
  it->second->Sectors.push_back(sector);
  // The colour depends on Known and System, so it is set once both are.
  sector->Set_Emissive(sector->Get_Color(false));
  return true;
}

bool GalaxyMapRenderClass::Connect_Gate(GalaxyMapGateRender* gate) {
  // Cleared first, so that a gate that fails to connect keeps no pointer to a released sector.
  gate->From = gate->To = nullptr;
  GalaxyMapSectorRender* from = Find_Sector(gate->Peek_Gate()->FromSector);
  GalaxyMapSectorRender* to = Find_Sector(gate->Peek_Gate()->ToSector);
  if (from == nullptr || to == nullptr) return false;
  gate->From = from;
  gate->To = to;
  // Listed at its starting sector alone: a sector's Gates are those leading out of it.
  from->Gates.push_back(gate);
  return true;
}

// Places the systems with their sectors, measures the galaxy and then builds the lines, in that
// order because the lines are built from the placed models.
void GalaxyMapRenderClass::Layout() {
  MinX = MinY = 3.4028235e38f;
  MaxX = MaxY = -3.4028235e38f;
  LargestSystemRadius = 1.0f;
  for (auto& entry : Systems) {
    Vector3 centre(0.0f, 0.0f, 0.0f);
    float radius = 0.0f;
    Place_System(entry.second, centre, radius);
    // Each system counts with its radius plus the zoom minimum. With a centre x of 10, a radius of
    // 5 and a minimum of 15, it spans -10 to 30.
    MinX = std::min(MinX, centre.x - (radius + SystemZoomMinRadius));
    MaxX = std::max(MaxX, centre.x + (radius + SystemZoomMinRadius));
    MinY = std::min(MinY, centre.y - (radius + SystemZoomMinRadius));
    MaxY = std::max(MaxY, centre.y + (radius + SystemZoomMinRadius));
    LargestSystemRadius = std::max(LargestSystemRadius, radius);
  }
  if (Systems.empty()) {
    GalaxyCentre = Vector3(0.0f, 0.0f, 0.0f);
    GalaxyRadius = SystemZoomMinRadius;
  } else {
    GalaxyCentre = Vector3((MinX + MaxX) * 0.5f, (MinY + MaxY) * 0.5f, 0.0f);
    // Half the longer side of the extent, not the distance to a corner.
    GalaxyRadius = std::max((MaxX - MinX) * 0.5f, (MaxY - MinY) * 0.5f);
  }
  INIClass ini;
  // Read once here and shared by all the lines.
  ini.Load_File(SETTINGS_FILE);
  for (auto& entry : Gates) Build_Line(entry.second, ini);
}

// Moves the system's quad and its sectors, then fits the quad. If it has to give up early, centre
// and radius keep the values the caller gave them.
void GalaxyMapRenderClass::Place_System(GalaxyMapSystemRender* system, Vector3& centre, float& radius) {
  GalaxyMapSystemRObj* quad = system->Peek_Quad();
  if (quad == nullptr) return Fail_If_Reported("!robj", TESS_SOURCE_NAME, __LINE__), void();
  if (GalaxyMap == nullptr) return Fail_If_Reported("!map", TESS_SOURCE_NAME, __LINE__), void();
  const GalaxyMapSystem* record = system->Peek_System();
  const Vector3 position = GalaxyMap->To_Map_Position(record->Position * record->PositionScale);
  quad->Set_Position(position);
  std::vector<Vector3> offsets;
  for (GalaxyMapSectorRender* sector : system->Sectors) {
    if (sector == nullptr) {
      Fail_If_Reported("!sector", TESS_SOURCE_NAME, __LINE__);
      continue;
    }
    Place_Sector(sector, position);
    // The quad is fitted to offsets from the system's position, while the sectors themselves are
    // placed in map coordinates.
    offsets.push_back(GalaxyMap->To_System_Offset(sector->Peek_Sector()->Offset));
  }
  quad->Fit_To_Points(offsets);
  // Taken after the fitting, which is what gives the quad its size.
  const SphereClass& sphere = quad->Get_Bounding_Sphere();
  centre = sphere.Center;
  radius = sphere.Radius;
}

void GalaxyMapRenderClass::Place_Sector(GalaxyMapSectorRender* sector, const Vector3& system_position) {
  const Vector3 at = system_position + GalaxyMap->To_System_Offset(sector->Peek_Sector()->Offset);
  RenderObjClass* robj = sector->Peek_Render_Obj();
  if (robj == nullptr) return Fail_If_Reported("!robj", TESS_SOURCE_NAME, __LINE__), void();
  Matrix3x4 m;
  // About 15 degrees. Setting the translation afterwards leaves the sector turning about its own
  // centre; the fresh matrix also undoes what Spin has added since the last layout.
  m.Rotate_Z(SECTOR_TURN);
  m.Set_Translation(at);
  const Vector3 scale = sector->Get_Scale();
  robj->Set_Transform(m);
  if (scale.x != 1.0f || scale.y != 1.0f || scale.z != 1.0f) robj->Scale(scale.x, scale.y, scale.z);
  if (sector->Peek_Dot() != nullptr) sector->Peek_Dot()->Set_Position(at);
  if (sector->Peek_Label() != nullptr) sector->Peek_Label()->Set_Position(Vector3(at.x, at.y + 1.0f, 2.0f));
}

void GalaxyMapRenderClass::Build_Line(GalaxyMapGateRender* gate, const INIClass& ini) {
  if (gate->From == nullptr) return Fail_If_Reported("!From", TESS_SOURCE_NAME, __LINE__), void();
  if (gate->To == nullptr) return Fail_If_Reported("!To", TESS_SOURCE_NAME, __LINE__), void();
  // Decided anew at each layout; Update and Pick both rely on it to tell lines inside a system
  // from those between systems.
  gate->Intra = gate->From->Peek_Sector()->SystemHashID == gate->To->Peek_Sector()->SystemHashID;
  // A line takes the colour of the sector it leads to, inverted when it stays inside one system.
  const Vector3 colour = gate->To->Get_Color(gate->Intra);
  if (GalaxyMapLineRObj* line = gate->Peek_Line())
    line->Build(ini, gate->Intra ? "IntraGateLine" : "InterGateLine", colour, gate->From->Peek_Render_Obj(),
                gate->To->Peek_Render_Obj());
}

bool GalaxyMapRenderClass::Set_Home_Sector(uint32_t sector) {
  // Kept even when the sector has no element yet, so that Update_At can place the marker after a
  // later rebuild.
  HomeSector = sector;
  GalaxyMapSectorRender* element = Find_Sector(sector);
  if (element == nullptr) return false;
  if (HomeSectorRObj == nullptr) return Fail_If_Reported("!HomeSectorRObj", TESS_SOURCE_NAME, __LINE__), false;
  RenderObjClass* robj = element->Peek_Render_Obj();
  if (robj == nullptr) return Fail_If_Reported("!robj", TESS_SOURCE_NAME, __LINE__), false;
  // Without a scene there is nothing to place, and the call still succeeds; it has to be made
  // again once a scene is set.
  if (Scene != nullptr) {
    if (HomeSectorRObj->Peek_Scene() == nullptr) HomeSectorRObj->Add(Scene);
    HomeSectorRObj->Set_Position(robj->Get_Position());
    Set_Render_Obj_Emissive(HomeSectorRObj, 1.0f - element->Get_Color(false).x, 1.0f - element->Get_Color(false).y,
                            1.0f - element->Get_Color(false).z);
  }
  return true;
}

void GalaxyMapRenderClass::Set_Scene(SceneClass* scene, CameraClass* camera) {
  if (scene == nullptr) return Fail_If_Reported("!scene", TESS_SOURCE_NAME, __LINE__), void();
  if (camera == nullptr) return Fail_If_Reported("!camera", TESS_SOURCE_NAME, __LINE__), void();
  // The new references are taken before the old ones go, so passing the same scene or camera again
  // cannot destroy it in between.
  scene->Add_Ref();
  camera->Add_Ref();
  if (Scene != nullptr) Scene->Release_Ref();
  if (Camera != nullptr) Camera->Release_Ref();
  Scene = scene;
  Camera = camera;
  // Elements already in a scene are left there, so a change to another scene needs Leave_Scene
  // first.
  for (auto& e : Systems) e.second->Add_To_Scene(Scene);
  for (auto& e : Sectors) e.second->Add_To_Scene(Scene);
  for (auto& e : Gates) e.second->Add_To_Scene(Scene);
}

void GalaxyMapRenderClass::Leave_Scene() {
  if (HomeSectorRObj == nullptr) return Fail_If_Reported("!HomeSectorRObj", TESS_SOURCE_NAME, __LINE__), void();
  HomeSectorRObj->Remove();
  Drop_Hover();
  // Brings sectors and lines back to the plain state before they leave, so the map does not open
  // again with sectors hidden by an old hover.
  Update_Highlight(true);
  for (auto& e : Systems) e.second->Remove_From_Scene();
  for (auto& e : Sectors) e.second->Remove_From_Scene();
  for (auto& e : Gates) e.second->Remove_From_Scene();
  if (Scene != nullptr) Scene->Release_Ref();
  if (Camera != nullptr) Camera->Release_Ref();
  Scene = nullptr;
  Camera = nullptr;
}

GalaxyMapSystemRender* GalaxyMapRenderClass::Find_System(uint32_t hash) const {
  auto it = Systems.find(hash);
  return it != Systems.end() ? it->second : nullptr;
}

GalaxyMapSectorRender* GalaxyMapRenderClass::Find_Sector(uint32_t hash) const {
  auto it = Sectors.find(hash);
  if (it == Sectors.end()) return nullptr;
  if (it->second == nullptr) Fail_If_Reported("!result", TESS_SOURCE_NAME, __LINE__);
  return it->second;
}

GalaxyMapGateRender* GalaxyMapRenderClass::Find_Gate(uint32_t hash) const {
  auto it = Gates.find(hash);
  return it != Gates.end() ? it->second : nullptr;
}

// ---- hover, highlight and focus ----

void GalaxyMapRenderClass::Mouse_Over(float x, float y) {
  if (Camera == nullptr) return Fail_If_Reported("!Camera", TESS_SOURCE_NAME, __LINE__), void();
  Vector3 through;
  // Turns window coordinates of 0 to 1 into -1 to 1 with y pointing up: (0.5, 0.25) becomes (0,
  // 0.5).
  Camera->Un_Project(through, Vector2(2.0f * x - 1.0f, -(2.0f * y - 1.0f)));
  const Vector3 eye = Camera->Get_Position();
  const Vector3 d = through - eye;
  Vector3 point = eye;
  // A line of sight running level with the map never meets it; the point then stays at the eye.
  if (std::fabs(d.z) >= EPSILON) {
    // Solves for z 0 along the line: from height 10 with d.z at -2, t is 5.
    const float t = -eye.z / d.z;
    point = eye + d * t;
    point.z = 0.0f;
  }
  Mouse_Over_Point(point);
}

void GalaxyMapRenderClass::Mouse_Over_Point(const Vector3& map_point) {
  // Stored first, because Pick and the highlight read the point from the member.
  MouseMapPoint = map_point;
  Update_Highlight(Pick());
}

// Finds what is under the mouse and returns whether that changed. A system is looked for first,
// then a sector within it; gate lines are tried only when no system is hit.
bool GalaxyMapRenderClass::Pick() {
  bool changed = false;
  // Without a camera the map is looked at straight from above.
  Vector3 view(0.0f, 0.0f, 1.0f);
  Vector3 eye = MouseMapPoint + Vector3(0.0f, 0.0f, 1000.0f);
  if (Camera != nullptr) {
    view = Camera->Get_Transform().Get_Z_Vector();
    eye = Camera->Get_Position();
  }
  // A line through the mouse's map point along the view direction, far on both sides.
  const Vector3 start = std::fabs(eye.z) >= FAR_AWAY ? eye : MouseMapPoint + view * FAR_AWAY;
  // The end mirrors the start through the mouse point, so the line reaches equally far on both
  // sides of the map.
  const Vector3 end = MouseMapPoint - (start - MouseMapPoint);
  const LineSegmentClass line(start, end);

  std::vector<GalaxyMapSystemRender*> systems;
  for (auto& e : Systems) systems.push_back(e.second);
  GalaxyMapSystemRender* system = Nearest_Hit(systems, line, MouseMapPoint);
  if (system != HoveredSystem) {
    if (HoveredSystem != nullptr && HoveredSystem->Peek_Quad() != nullptr) HoveredSystem->Peek_Quad()->Set_Highlight(false);
    // Sector and gate belonged to the previous hover and must not outlive it.
    HoveredSector = nullptr;
    HoveredGate = nullptr;
    HoveredSystem = system;
    changed = true;
  }
  if (HoveredSystem != nullptr) {
    if (HoveredSystem->Peek_Quad() == nullptr) Fail_If_Reported("!robj", TESS_SOURCE_NAME, __LINE__);
    else HoveredSystem->Peek_Quad()->Set_Highlight(true);
    GalaxyMapSectorRender* sector = Nearest_Hit(HoveredSystem->Sectors, line, MouseMapPoint);
    if (sector != HoveredSector) {
      HoveredSector = sector;
      changed = true;
    }
    HoveredGate = nullptr;
    return changed;
  }
  // The hovered gate is kept while the mouse stays near it, even if another line comes closer, so
  // the highlight does not flicker where lines cross.
  if (HoveredGate != nullptr) {
    const float d = HoveredGate->Distance_To(MouseMapPoint);
    if (d > 0.0f && d < PICK_TOLERANCE) return changed;
  }
  GalaxyMapGateRender* best = nullptr;
  float best_distance = 0.0f;
  for (auto& e : Gates) {
    if (e.second->Intra) continue;
    const float d = e.second->Distance_To(MouseMapPoint);
    if (d > 0.0f && d < PICK_TOLERANCE && (best == nullptr || d < best_distance)) best = e.second, best_distance = d;
  }
  if (best != HoveredGate) {
    HoveredGate = best;
    // Where the hover began is the reference for telling which end the mouse is moving towards.
    GateHoverStart = MouseMapPoint;
    changed = true;
  }
  return changed;
}

void GalaxyMapRenderClass::Clear_Hover() {
  // Asked before the hover is dropped, since afterwards it would be false. With nothing hovered,
  // the update below returns at once and costs nothing each frame.
  const bool any = Is_Anything_Hovered();
  if (HoveredSystem != nullptr && HoveredSystem->Peek_Quad() == nullptr) Fail_If_Reported("!robj", TESS_SOURCE_NAME, __LINE__);
  Drop_Hover();
  Update_Highlight(any);
}

void GalaxyMapRenderClass::Show_System_Labels(bool on) {
  for (auto& e : Systems) {
    if (e.second->Peek_Quad() == nullptr) Fail_If_Reported("!robj", TESS_SOURCE_NAME, __LINE__);
    else e.second->Peek_Quad()->Show_Label(on);
  }
}

// With refresh, sets the state of all sectors, lines and labels from the hover; without it, only
// checks whether the hovered gate's highlighted end has to change.
void GalaxyMapRenderClass::Update_Highlight(bool refresh) {
  if (!refresh) {
    if (HoveredGate == nullptr || HoveredGate->To == nullptr || HoveredGate->To->Peek_Render_Obj() == nullptr) return;
    const Vector3 to = HoveredGate->To->Peek_Render_Obj()->Get_Position();
    const float d1 = (MouseMapPoint - to).Length();
    const float d0 = (GateHoverStart - to).Length();
    // Moving away from To picks the From end. If the hover began 10 from To and the mouse is now
    // 14 away, From is highlighted; at 6 it is To.
    const bool from_end = d0 < d1;
    if (from_end != HoveredGate->HighlightFrom) {
      HoveredGate->HighlightFrom = from_end;
      HoveredGate->Colour_Ends();
    }
    return;
  }
  if (HoveredSector != nullptr) {
    for (auto& e : Sectors)
      if (e.second != HoveredSector) e.second->Set_State(false, false, false, false);
    // Last on purpose: the other sectors' gates send away the names they lead to, which would hide
    // the names shown here.
    HoveredSector->Set_State(true, true, true, true);
    Show_System_Labels(false);
  } else if (HoveredSystem != nullptr) {
    // All sectors first lose their lines, then those of the hovered system get the lines inside it
    // back.
    for (auto& e : Sectors) e.second->Set_State(true, false, false, false);
    for (GalaxyMapSectorRender* sector : HoveredSystem->Sectors) {
      if (sector == nullptr) Fail_If_Reported("!sector", TESS_SOURCE_NAME, __LINE__);
      else sector->Set_State(true, false, true, false);
    }
    Show_System_Labels(true);
  } else if (HoveredGate != nullptr) {
    for (auto& e : Sectors) e.second->Set_State(false, false, false, false);
    // Has to follow the loop, which fades this line and sends away both names.
    HoveredGate->Hover_Highlight(MouseMapPoint);
    Show_System_Labels(true);
  } else {
    // With nothing hovered, the sectors and the lines between systems show, without sector names.
    for (auto& e : Sectors) e.second->Set_State(true, true, false, false);
    Show_System_Labels(true);
  }
  // Names of any length are fine: snprintf cuts the text at the buffer's size and still ends it
  // with a zero.
  char line[128];
  if (HoveredSystem != nullptr)
    std::snprintf(line, sizeof(line), "System Over: (%d) %s", int(HoveredSystem->Peek_System()->HashID),
                  HoveredSystem->Peek_System()->Name.c_str());
  else
    std::snprintf(line, sizeof(line), "%-64s", "System Over: None");
  Debug_Say("Galaxy", "info", TESS_SOURCE_NAME, __LINE__, "%s", line);
  if (HoveredSector != nullptr)
    std::snprintf(line, sizeof(line), "Sector Over: (%d) %s", int(HoveredSector->Peek_Sector()->HashID),
                  HoveredSector->Peek_Sector()->Name.c_str());
  else
    std::snprintf(line, sizeof(line), "%-64s", "Sector Over: None");
  Debug_Say("Galaxy", "info", TESS_SOURCE_NAME, __LINE__, "%s", line);
}

// Chooses the centre and radius a click flies to, from the hovered system, the hovered gate, or
// else the mouse point or the whole galaxy. On a reported failure in the gate case both values are
// left as the caller set them.
void GalaxyMapRenderClass::Get_Focus_Target(Vector3& centre, float& radius, bool zoom_out) {
  if (HoveredSystem != nullptr) {
    RenderObjClass* robj = HoveredSystem->Peek_Render_Obj();
    if (robj == nullptr) {
      G_ASSERT(false);
      centre = MouseMapPoint;
      radius = LargestSystemRadius;
    } else {
      const SphereClass& sphere = robj->Get_Bounding_Sphere();
      centre = sphere.Center;
      radius = std::max(sphere.Radius, SystemZoomMinRadius);
      // Doubled after the minimum is applied: a radius of 10 with a minimum of 15 gives 30.
      if (zoom_out) radius *= 2.0f;
    }
  } else if (HoveredGate != nullptr) {
    // Zooming in goes to the end that is highlighted at the moment; zooming out frames the whole
    // line, with its middle as centre and half its length as radius.
    GalaxyMapSectorRender* end = HoveredGate->HighlightFrom ? HoveredGate->From : HoveredGate->To;
    RenderObjClass* a = HoveredGate->From != nullptr ? HoveredGate->From->Peek_Render_Obj() : nullptr;
    RenderObjClass* b = HoveredGate->To != nullptr ? HoveredGate->To->Peek_Render_Obj() : nullptr;
    if (!zoom_out) {
      RenderObjClass* robj = end != nullptr ? end->Peek_Render_Obj() : nullptr;
      if (robj == nullptr) return Fail_If_Reported("!robj", TESS_SOURCE_NAME, __LINE__), void();
      centre = robj->Get_Bounding_Sphere().Center;
      radius = LargestSystemRadius;
    } else {
      if (a == nullptr || b == nullptr) return Fail_If_Reported("!robj", TESS_SOURCE_NAME, __LINE__), void();
      centre = (a->Get_Position() + b->Get_Position()) * 0.5f;
      radius = (b->Get_Position() - a->Get_Position()).Length() * 0.5f;
    }
  } else if (!zoom_out) {
    centre = MouseMapPoint;
    radius = LargestSystemRadius;
  } else {
    centre = GalaxyCentre;
    radius = GalaxyRadius;
  }
  // The floor holds for the gate and empty-space cases too, so that a short line cannot bring the
  // camera too close.
  radius = std::max(radius, SystemZoomMinRadius);
}

bool GalaxyMapRenderClass::Get_Home_Focus_Target(Vector3& centre, float& radius) {
  GalaxyMapSectorRender* home = Find_Sector(HomeSector);
  // Without a home element or its system the whole galaxy is the target, and false tells the
  // caller so.
  if (home == nullptr || home->System == nullptr) {
    centre = GalaxyCentre;
    radius = std::max(GalaxyRadius, SystemZoomMinRadius);
    return false;
  }
  if (HoveredSystem != home->System) {
    Drop_Hover();
    // The home system is made the hovered one so that Get_Focus_Target frames it. The hover stays
    // set afterwards, until the next pick or Clear_Hover replaces it.
    HoveredSystem = home->System;
  }
  Get_Focus_Target(centre, radius, false);
  return true;
}
