/*
 * Keeps one object's icon on the star map and swaps in a picture of its own model once the zoom
 * makes it outgrow the icon. Update_Position comes first and settles scene, size and icon model;
 * Place then uses them to set the transforms and choose between icon and sprite. The sprite is
 * built on first need, and its quad again whenever the zoom differs from LastZoom. A new or
 * changed icon also flags the session's object list as changed, so that the map's labels are made
 * anew.
 */
#include "app/Client/hud/starmap_data.h"

#include <cmath>
#include <string_view>

#include "app/Client/hud/data_binder.h"
#include "app/Client/hud/navigation_data.h"
#include "app/Client/hud/radar_system_data_cache.h"
#include "app/Client/hud/robj2texture.h"
#include "app/Client/session/client.h"
#include "app/Client/world/client_object.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/device/texture.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/sphere.h"
#include "engine/mesh/dynamesh.h"
#include "engine/mesh/shader.h"

namespace {

constexpr float QUARTER_TURN = 1.5707964f;
constexpr float SPRITE_RADIUS_SHRINK = 0.70710677f;

// 0 stands for not measured yet, so a failed measurement is tried again on the next request.
float& Icon_Size_Cache() {
  static float size = 0.0f;
  return size;
}

void Mark_Map_Changed(ClientObjectClass* object) {
  ClientObjectSessionInterface* session = object != nullptr ? object->Peek_Client() : nullptr;
  ClientClass* client = session != nullptr ? session->Peek_Session() : nullptr;
  if (client != nullptr) client->Mark_Object_List_Changed();
}

}  // namespace

float Get_Starmap_Icon_Size() {
  float& size = Icon_Size_Cache();
  if (size != 0.0f) return size;
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  RenderObjClass* robj = assets != nullptr ? assets->Create_Render_Obj(StarmapDataClass::SIZE_MODEL) : nullptr;
  if (REPORT_IF(!robj)) return 0.0f;
  size = robj->Get_Bounding_Sphere().Radius * 2.0f;
  robj->Release_Ref();
  return size;
}

// Kind 25 and the default both give "m_dead", so only known tells them apart.
const char* StarmapDataClass::Icon_For_Kind(int kind, bool* known) {
  if (known != nullptr) *known = true;
  switch (kind) {
    case 0: return "m_npc";
    case 1: return "m_pc";
    case 2: return "m_cap";
    case 3: return "m_planet";
    case 4: return "m_item";
    case 9: return "m_misile";
    case 10: return "m_nebula";
    case 11: return "m_gate";
    case 12: return "m_sbase";
    case 24: return "m_build";
    case 25: return "m_dead";
    case 27: return "m_mine";
    case 34:
    case 38: return "m_resrce";
    case 35: return "m_drone";
    case 37: return "m_deco";
    default:
      if (known != nullptr) *known = false;
      return "m_dead";
  }
}

StarmapDataClass::StarmapDataClass(ClientObjectClass* object) : RadarIconDataClass(object, nullptr) {
  const char* icon = "m_dead";
  if (!REPORT_IF(!object)) {
    bool known = true;
    icon = Icon_For_Kind(object->Get_Object_Kind(), &known);
    G_ASSERT(known);
  }
  // The base was given no icon name, so the icon is made here through this class's Set_Icon, which
  // also records IconName for the later tests against UNKNOWN_ICON.
  Set_Icon(icon);
  Mark_Map_Changed(object);
}

StarmapDataClass::~StarmapDataClass() {
  if (Sprite != nullptr) {
    if (Sprite->Peek_Scene() != nullptr) Sprite->Remove();
    Sprite->Release_Ref();
    Sprite = nullptr;
  }
  if (Get_Icon_RObj() != nullptr && Get_Icon_RObj()->Peek_Scene() != nullptr) Get_Icon_RObj()->Remove();
  if (SpriteTexture != nullptr) SpriteTexture->Release_Ref();
  SpriteTexture = nullptr;
}

bool StarmapDataClass::Set_Icon(const char* name) {
  // Keeps the pointer, not a copy: the name must outlive this object, as the literals passed in
  // this file do.
  IconName = name;
  const bool made = RadarIconDataClass::Set_Icon(name);
  if (Sprite != nullptr) Sprite->Set_Sort_Level(3);
  return made;
}

bool StarmapDataClass::Remove_From_Scene() {
  if (Sprite != nullptr && Sprite->Peek_Scene() != nullptr) Sprite->Remove();
  return RadarIconDataClass::Remove_From_Scene();
}

RenderObjClass* StarmapDataClass::Get_Attached_Render_Object() {
  // The added reference belongs to the caller, who must release it. The result is null until a
  // sprite has been built.
  if (Sprite != nullptr) Sprite->Add_Ref();
  return Sprite;
}

Vector3 StarmapDataClass::Get_Icon_Position() const {
  RenderObjClass* icon = Get_Icon_RObj();
  return icon != nullptr ? icon->Get_Transform().Get_Translation() : MapPosition;
}

bool StarmapDataClass::Update_Position(RadarSystemDataCache& cache, const Vector3& position, SceneClass* scene) {
  bool changed = false;
  if (position.x != MapPosition.x || position.y != MapPosition.y || position.z != MapPosition.z) {
    MapPosition = position;
    changed = true;
  }
  ClientObjectClass* co = Peek_Client_Object();
  G_ASSERT(co);
  if (RadarIconDataClass::Add_To_Scene(scene)) {
    // Size is read only when the icon joins the scene, so a later change of scale is not seen
    // until it joins again.
    if (co != nullptr) Size = co->Get_Scale();
    changed = true;
  }
  // Without navigation data the icon stays as it is. With it, the icon is swapped only when the
  // visited state and the shown icon disagree, not on every call.
  if (NavigationDataClass* nav = cache.Get_Navigation_Data()) {
    const bool shows_unknown = IconName != nullptr && std::string_view(IconName) == UNKNOWN_ICON;
    if (nav->PlayerHasVisited && shows_unknown) {
      Set_Icon(Icon_For_Kind(co != nullptr ? co->Get_Object_Kind() : -1));
      Unvisited = false;
      Mark_Map_Changed(co);
      changed = true;
    } else if (!nav->PlayerHasVisited && !shows_unknown) {
      Set_Icon(UNKNOWN_ICON);
      Unvisited = true;
      Mark_Map_Changed(co);
      changed = true;
    }
  }
  // Runs after the possible swap, so a new icon model gets its radar colour in the same call.
  Apply_Radar_Color();
  return changed;
}

void StarmapDataClass::Place(const Vector3& position, float icon_x, float icon_y, float heading, float zoom, bool oriented) {
  RenderObjClass* icon = Get_Icon_RObj();
  Matrix3x4 at = Matrix3x4::Identity;
  if (oriented) at.Rotate_Z(heading);
  at.Set_Translation(position);
  if (icon != nullptr) icon->Set_Transform(at);
  Set_Icon_Point(icon_x, icon_y);

  const bool unknown = IconName != nullptr && std::string_view(IconName) == UNKNOWN_ICON;
  // Both sides are diameters in map scene units. With an icon size of 12 and a Size of 500, a zoom
  // of 0.01 gives 10 and the icon stands alone; a zoom of 0.02 gives 20 and the sprite is shown.
  if (unknown || Get_Starmap_Icon_Size() >= zoom * Size * 2.0f) {
    if (Sprite != nullptr && Sprite->Peek_Scene() != nullptr) Sprite->Remove();
    return;
  }
  if (Sprite == nullptr && !Build_Sprite()) return;
  SceneClass* scene = Peek_Icon_Scene();
  if (Sprite->Peek_Scene() == nullptr && scene != nullptr) scene->Add_Render_Object(Sprite);
  // The corners have the zoom worked into them, so a new zoom needs a new quad. A fresh sprite has
  // LastZoom at -1 and so gets its first quad here.
  if (zoom != LastZoom) Build_Quad(zoom);
  Matrix3x4 sprite_at = at;
  // The sprite shows the heading in either case; an oriented icon's transform already holds that
  // turn, and a second one would double it.
  if (!oriented) sprite_at.Rotate_Z(heading);
  Sprite->Set_Transform(sprite_at);
}

void StarmapDataClass::Build_Quad(float zoom) {
  const float half = zoom * Size;
  Sprite->Reset();
  Sprite->Set_Texture(SpriteTexture);
  Sprite->Set_Shader(ShaderClass::Preset_Alpha_Blend);
  Sprite->Begin_Tri_Strip();
  // Strip order: lower left, lower right, upper left, upper right, which makes the two triangles
  // and four vertices the mesh was created for. V is 1 along the lower edge.
  const float corners[4][4] = {{-half, -half, 0, 1}, {half, -half, 1, 1}, {-half, half, 0, 0}, {half, half, 1, 0}};
  for (const auto& c : corners) {
    Sprite->Location(c[0], c[1], 0.0f);
    Sprite->Set_UV(c[2], c[3]);
    Sprite->End_Vertex();
  }
  Sprite->End_Tri_Strip();
  LastZoom = zoom;
}

bool StarmapDataClass::Build_Sprite() {
  ClientObjectClass* co = Peek_Client_Object();
  if (co == nullptr) {
    G_Assert_Failed("co", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  RenderObjClass* robj = co->Peek_Render_Obj();
  if (robj == nullptr) {
    G_Assert_Failed("robj", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  // The object's own model is turned for the picture, so its transform is put back right after
  // rendering, before the texture is tested, and a failure leaves it unchanged too.
  const Matrix3x4 saved = robj->Get_Transform();
  Matrix3x4 posed = Matrix3x4::Identity;
  // Update_Object takes the same quarter turn off the heading, so the two cancel: an object turned
  // by 90 degrees gets heading 0 and shows the picture as rendered.
  posed.Rotate_Z(QUARTER_TURN);
  robj->Set_Transform(posed);
  const SphereClass sphere = robj->Get_Bounding_Sphere();
  // A square with this half side just fits inside the sphere's outline: a radius of 100 gives
  // 70.7, whose corners lie 100 from the centre.
  const float radius = sphere.Radius * SPRITE_RADIUS_SHRINK;
  NavigationDataClass* nav = DataBinder::Get_Navigation_Data(co, false);
  const int size = nav != nullptr && nav->IsHuge ? HUGE_SPRITE_SIZE : SPRITE_SIZE;
  RObj2Texture renderer(size, size, 0, 0, 0, 0);
  renderer.Set_Orthographic(true);
  TextureClass* texture = renderer.Render_TextureMap(robj, &sphere.Center, &radius);
  robj->Set_Transform(saved);
  if (texture == nullptr) return false;
  if (SpriteTexture != nullptr) SpriteTexture->Release_Ref();
  SpriteTexture = texture;
  Sprite = new DynamicMeshClass(2, 4);
  Sprite->Set_Sort_Level(SPRITE_SORT_LEVEL);
  LastZoom = -1.0f;
  return true;
}
