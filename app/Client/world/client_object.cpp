/*
 * Keeps one world object as the client shows it: its model, the lego pieces on it, looping sounds,
 * radius and presented motion. Set_Render_Obj swaps the model and carries scene, sounds and lego
 * root over to it, then Refresh_Render_Obj_Parts puts back what hangs on the model.
 * Per_Frame_Update lets the lego root apply record changes, takes the transform from Motion, adds
 * the banking and gives the result to the model before the damage and engine hooks run. Queries
 * for position, velocity and transform read Motion at the client's current time.
 */
#include "app/Client/world/client_object.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "Qflib/ini.h"
#include "app/Client/figures/client_assetmgr.h"
#include "app/Client/interface/signal_map.h"
#include "app/Client/world/client_lego_root.h"
#include "app/Client/world/client_render_hook.h"
#include "app/Client/world/observer.h"
#include "app/shared/auxdata/aux_data.h"
#include "app/shared/auxdata/object_trees.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/boxobj.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/device/texture.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/meshdata.h"
#include "engine/mesh/meshmatdesc.h"

namespace {

// Entries may be null, so each call below tests its pointer first. Setting the hooks replaces the
// whole set.
ClientObjectHooks ObjectHooks;

constexpr float TWO_PI = 6.28318530718f;
// The collision type of the debug collision box: the one the camera sweeps test.
constexpr int COLLISION_MESH_TYPE = 16;

struct ThrusterPlace {
  int32_t Asset;
  const char* Bone;
};
// The order is a contract with Show_Bank_Thrusters, whose flag lists go by index: 0 to 3 serve the
// banking, 4 and 5 light together on thrust state 2. Entries 0 and 4 share the bone ~FL, 1 and 5
// share ~FR.
constexpr ThrusterPlace THRUSTERS[ClientObjectClass::BANK_THRUSTERS] = {
    {1560, "~FL"}, {1559, "~FR"}, {1560, "~BL"}, {1559, "~BR"}, {1855, "~FL"}, {1855, "~FR"},
};

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void Set_Client_Object_Hooks(const ClientObjectHooks& hooks) { ObjectHooks = hooks; }
const ClientObjectHooks& Get_Client_Object_Hooks() { return ObjectHooks; }

namespace {
// The display steps and the ship helpers are filled by the client's install (object_displays.h); the
// bound data (radar), emotes and colour regions come with their own modules, and until those exist the
// object simply shows nothing more.
constexpr std::array OBJECT_SLOTS = {
    TESS_HOOK_MEMBER(ClientObjectHooks, Get_Client_Object_Hooks(), Remove_Bound_Data, Client),
    TESS_HOOK_MEMBER(ClientObjectHooks, Get_Client_Object_Hooks(), Update_Emote, Client),
    TESS_HOOK_MEMBER(ClientObjectHooks, Get_Client_Object_Hooks(), Copy_Light_Values, Client),
    TESS_HOOK_MEMBER(ClientObjectHooks, Get_Client_Object_Hooks(), Show_Damage_Decals, Client),
    TESS_HOOK_MEMBER(ClientObjectHooks, Get_Client_Object_Hooks(), Update_Engines, Client),
    TESS_HOOK_MEMBER(ClientObjectHooks, Get_Client_Object_Hooks(), Show_Hull_Damage, Client),
    TESS_HOOK_MEMBER(ClientObjectHooks, Get_Client_Object_Hooks(), Update_Warp, Client),
    TESS_HOOK_MEMBER(ClientObjectHooks, Get_Client_Object_Hooks(), Show_Fill_State, Client),
    TESS_HOOK_MEMBER(ClientObjectHooks, Get_Client_Object_Hooks(), Attach_Ship_Engine_Effects, Client),
    TESS_HOOK_MEMBER(ClientObjectHooks, Get_Client_Object_Hooks(), Attach_Ship_Damage_Effects, Client),
    TESS_HOOK_MEMBER(ClientObjectHooks, Get_Client_Object_Hooks(), Apply_Colour_Regions, Client),
};
static_assert(Every_Member_Listed<ClientObjectHooks>(OBJECT_SLOTS));
}  // namespace

HookSlotTable Client_Object_Hook_Slots() { return OBJECT_SLOTS; }

namespace {
std::atomic<int> LiveObjects{0};
}  // namespace

int ClientObjectClass::Get_Live_Count() { return LiveObjects.load(); }

ClientObjectClass::ClientObjectClass(ClientObjectSessionInterface* client, int kind, int32_t game_id)
    : MountableObjectClass(this),
      DecalSystemClass(NUM_DAMAGE_POOLS, DAMAGE_POOL_SIZES),
      Client(client),
      GameID(game_id),
      Kind(kind),
      Motion(std::make_unique<ExtrapolatedPositionalStateClass>()) {
  ++LiveObjects;
  // The tree must exist before the lego root, whose constructor looks up its record in it.
  AuxData = Create_Aux_Data(kind, uint32_t(game_id));
  LegoRoot = Create_Lego_Root(*this);
  Bank.Start(0.0f, 0.0f, Get_Bank_Rate_Change());
}

// The order follows the dependencies: the bound-data hook sees the object still whole, sounds stop
// before the model they are bound to goes, and the lego root, which points into AuxData, is
// dropped before that tree is freed.
ClientObjectClass::~ClientObjectClass() {
  --LiveObjects;
  if (ObjectHooks.Remove_Bound_Data != nullptr) ObjectHooks.Remove_Bound_Data(*this);
  for (auto& sound : Sounds) {
    if (sound) sound->Stop();
    sound.reset();
  }
  if (LegoRoot) LegoRoot->Release_All();
  LegoRoot = nullptr;
  if (RenderObject != nullptr) {
    RenderObject->Remove();
    RenderObject->Release_Ref();
    RenderObject = nullptr;
  }
  Motion.reset();
  AuxData.reset();
  GameID = -1;
  Drop_Bank_Thrusters();
  NameText = "";
  ColourRegions.clear();
  SubParts.clear();
  ListNode.Unlink();
  Watchers.reset();
}

void ClientObjectClass::Drop_Bank_Thrusters() {
  for (RenderObjClass*& t : BankThrusters) {
    if (t != nullptr) {
      t->Remove();
      t->Release_Ref();
    }
    t = nullptr;
  }
}

// Adds a reference that the caller has to release; null comes back without one.
RenderObjClass* ClientObjectClass::Get_Render_Obj() {
  if (RenderObject != nullptr) RenderObject->Add_Ref();
  return RenderObject;
}

WatcherListClass* ClientObjectClass::Get_Watcher_List() {
  if (!Watchers) Watchers = std::make_unique<WatcherListClass>();
  return Watchers.get();
}

// Null asks for the default state. Motion is used below without a null test, so it has to hold a
// state until the destructor.
void ClientObjectClass::Set_Positional_State(std::unique_ptr<PositionalStateClass> state) {
  Motion = state ? std::move(state) : std::make_unique<ExtrapolatedPositionalStateClass>();
}

// The caller gets the old state, and the object goes on with a fresh extrapolated one, not with a
// copy of the old motion.
std::unique_ptr<PositionalStateClass> ClientObjectClass::Take_Positional_State() {
  std::unique_ptr<PositionalStateClass> state = std::move(Motion);
  Motion = std::make_unique<ExtrapolatedPositionalStateClass>();
  return state;
}

// A null sound empties the slot. Without a model the new sound stays unbound here and is bound by
// the next Set_Render_Obj that brings one.
void ClientObjectClass::Set_Sound(SoundSlot slot, std::unique_ptr<ObjectLoopSoundInterface> sound) {
  if (Sounds[slot]) Sounds[slot]->Stop();
  Sounds[slot] = std::move(sound);
  if (Sounds[slot] && RenderObject != nullptr) Sounds[slot]->Bind(RenderObject, -1);
}

// Until this runs, the lego root finds the same change flags on its next Update and applies them
// again. It belongs after Per_Frame_Update: called before it, the changes would be lost to the
// root.
void ClientObjectClass::Clear_Aux_Changes() {
  if (AuxData) AuxData->Clear_Changed();
}

bool ClientObjectClass::Is_Local_Player() const {
  return Client != nullptr && GameID == Client->Get_Player_Game_ID();
}

// A missing tree, a missing leaf or a leaf that is not valid counts as not organic.
bool ClientObjectClass::Is_Organic_Set() {
  if (!AuxData) return false;
  BoolLeaf* organic = Find_Delta<BoolLeaf>(AuxData.get(), "IsOrganic");
  return organic != nullptr && organic->Is_Valid() && organic->Get();
}

bool ClientObjectClass::Shows_Ship_Damage() { return Is_Ship_Or_Hulk() && !Is_Organic_Set(); }

bool ClientObjectClass::Appears_In_Radar() {
  // Kind 37 decides through its own record leaf and stays off without a tree or leaf; for the
  // other kinds the answer is fixed by this list.
  switch (Kind) {
    case 37: {
      if (!AuxData) return false;
      BoolLeaf* appears = Find_Delta<BoolLeaf>(AuxData.get(), "AppearsInRadar");
      return appears != nullptr && appears->Get();
    }
    case 0: case 1: case 2: case 3: case 4: case 11: case 12: case 24: case 25: case 34: case 35: case 38:
      return true;
    default:
      return false;
  }
}

void ClientObjectClass::Set_Relationship(const PlayerObjectRelationship& relationship) {
  // Built before the member is overwritten, since it carries both the old relationship and the new
  // one.
  PlayerObjectRelationshipChangeEvent event{this, Relationship, relationship};
  Relationship = relationship;
  // Listeners hear every call, also when nothing changed.
  Get_Global_Signal_Map().Emit<ClientObjectClass, PlayerObjectRelationshipChangeEvent>(this, &event);
}

void ClientObjectClass::Set_Speech_Highlight(const Vector3& colour) {
  // Seconds left: Per_Frame_Update takes off the elapsed milliseconds times 0.001, so at 20 ms a
  // frame 2.0 lasts about 100 frames. A repeated call starts the time again and does not add to
  // it.
  SpeechHighlight = 2.0f;
  SpeechColour = colour;
}

void ClientObjectClass::Set_Hidden(bool hidden) {
  G_ASSERT(RenderObject != nullptr);
  if (RenderObject != nullptr) RenderObject->Set_Hidden(hidden);
}

// ---- base-asset render objects ----

void ClientObjectClass::Update_Radius() {
  // The result is (Radius + RadiusAdjust) * Scale from the asset's section, with 0 for a missing
  // key: 10, -2 and a scale of 1.5 give 12.
  if (RenderObject == nullptr) return;
  const INIClass& ini = Client_Base_Asset_File();
  char section[32];
  std::snprintf(section, sizeof(section), "BASE-%d", int(BaseAssetID));
  const float radius = ini.Get_Float(section, "Radius", 0.0f);
  RadiusAdjust = ini.Get_Float(section, "RadiusAdjust", 0.0f);
  // The correction is written to the member, so later users such as Create_Collision_Mesh get it
  // too. A NaN scale passes this test and is caught by the finite check below.
  if (Scale <= 0.0f) {
    FAIL_IF(Scale <= 0.0f);
    Scale = 1.0f;
  }
  float r = (radius + RadiusAdjust) * Scale;
  // A radius beyond the float range (or none at all) from the file would spoil every bounds test.
  if (!std::isfinite(r)) {
    FAIL_IF(!std::isfinite(r));
    r = 0.0f;
  }
  // A negative adjustment can outweigh the radius: 2 with -5 at scale 1 gives -3, which becomes 0.
  if (r < 0.0f) {
    FAIL_IF(r < 0.0f);
    r = 0.0f;
  }
  Set_Radius(r);
}

// render_object is borrowed: the object adds a reference of its own. The old model is let go
// before that, so a caller passing the current model again must hold its own reference to it.
void ClientObjectClass::Set_Render_Obj(RenderObjClass* render_object, int32_t base_asset_id, float scale) {
  SceneClass* scene = nullptr;
  if (RenderObject != nullptr) {
    // The new model joins the scene the old one was in. A first model has none to inherit, so
    // adding it to a scene is up to the caller.
    scene = RenderObject->Get_Scene();  // reference added
    RenderObject->Remove();
    RenderObject->Release_Ref();
    RenderObject = nullptr;
    for (auto& sound : Sounds)
      if (sound) sound->Bind(nullptr, -1);
  }
  Scale = scale;
  RenderObject = render_object;
  BaseAssetID = base_asset_id;
  if (RenderObject != nullptr) RenderObject->Add_Ref();
  if (LegoRoot) LegoRoot->Set_Asset(base_asset_id, RenderObject);
  if (RenderObject != nullptr) {
    if (scene != nullptr) scene->Add_Render_Object(RenderObject);
    // The render object owns its hook and deletes the one it had.
    RenderObject->Set_Render_Hook(new MaterialPassHookClass());
    // Runs after Set_Asset, so the radius from the file replaces one the lego root may have
    // reported through On_Radius_Changed in that step.
    Update_Radius();
    for (auto& sound : Sounds)
      if (sound) sound->Bind(RenderObject, -1);
  } else {
    // Has to come before the refresh below, which builds the bounding sphere from Radius when
    // there is no model.
    Set_Radius(0.0f);
  }
  if (scene != nullptr) scene->Release_Ref();
  Refresh_Render_Obj_Parts();
}

// Puts back what depends on the model and its pieces. Set_Render_Obj, Set_Sub_Parts and the lego
// root's attachment changes end with it, and a new way of changing either needs the same call.
void ClientObjectClass::Refresh_Render_Obj_Parts() {
  if (Is_Ship_Or_Hulk() && RenderObject != nullptr) {
    if (ObjectHooks.Attach_Ship_Engine_Effects != nullptr) ObjectHooks.Attach_Ship_Engine_Effects(RenderObject, false);
    const int32_t quadrants[4] = {1, 1, 1, 1};
    if (ObjectHooks.Attach_Ship_Damage_Effects != nullptr)
      DamageEffectHandle = ObjectHooks.Attach_Ship_Damage_Effects(RenderObject, quadrants, 1, *this, DamageEffectHandle);
    // The remembered display state is set to match the values just passed to the hooks: false for
    // the engines, 1 for the damage.
    EnginesLit = false;
    for (int32_t& level : DamageLevels) level = 1;
  }
  // The sphere is kept in the object's own space; Get_World_Bounding_Sphere moves it into the
  // world.
  if (RenderObject != nullptr) {
    RenderObject->Get_Local_Bounding_Sphere(BoundingSphere);
  } else {
    BoundingSphere = SphereClass(Vector3(0.0f, 0.0f, 0.0f), Radius);
  }
  if (!ColourRegions.empty() && RenderObject != nullptr && ObjectHooks.Apply_Colour_Regions != nullptr)
    ObjectHooks.Apply_Colour_Regions(*this);
  if (Is_Local_Player() && Client != nullptr) Client->Player_Render_Obj_Changed();
  // All six or none: one missing model clears BankThrustersReady, which skips the attaching here
  // and the showing in Show_Bank_Thrusters. The loop still makes the others, and
  // Drop_Bank_Thrusters releases them later.
  if (Is_Ship() && !Is_Organic_Set()) {
    Drop_Bank_Thrusters();
    BankThrustersReady = true;
    for (int i = 0; i < BANK_THRUSTERS; ++i) {
      BankThrusters[i] = Create_Asset_Render_Obj(THRUSTERS[i].Asset, Client, 1.0f, HSV_NO_SHIFT);
      G_ASSERT(BankThrusters[i] != nullptr);
      if (BankThrusters[i] == nullptr) {
        BankThrustersReady = false;
        continue;
      }
      BankThrusters[i]->Set_Hidden(true);
    }
    if (BankThrustersReady && RenderObject != nullptr) Attach_Bank_Thrusters(RenderObject);
  }
}

// Goes through the model and, by recursion, its sub-objects, since a thruster bone may sit in a
// nested part. Bone index 0 is taken as not found.
void ClientObjectClass::Attach_Bank_Thrusters(RenderObjClass* render_object) {
  if (render_object == nullptr) return;
  for (int i = 0; i < BANK_THRUSTERS; ++i) {
    const int bone = render_object->Get_Bone_Index(THRUSTERS[i].Bone);
    if (bone != 0 && BankThrusters[i] != nullptr) render_object->Attach_To_Bone(BankThrusters[i], bone);
  }
  for (int i = 0; i < render_object->Get_Num_Sub_Objects(); ++i) {
    RenderObjClass* sub = render_object->Get_Sub_Object(i);
    if (sub == nullptr) continue;
    Attach_Bank_Thrusters(sub);
    sub->Release_Ref();
  }
}

void ClientObjectClass::Set_Sub_Parts(const std::vector<ClientSubPart>& entries) {
  if (LegoRoot) {
    // Backwards, so that with parents listed before their children the child goes first. Removing
    // the parent first would leave the child waiting as an orphan.
    for (auto it = SubParts.rbegin(); it != SubParts.rend(); ++it) LegoRoot->Remove(*it);
  }
  SubParts.clear();
  G_ASSERT(Client != nullptr);
  for (const ClientSubPart& entry : entries) {
    LegoIdentifier id(entry.Place.Peek_Buffer());
    // Noted even if no piece can be made, so the next call clears each listed place without having
    // to know which ones succeeded.
    SubParts.push_back(id);
    if (LegoRoot && Client != nullptr) {
      LegoRef piece = Create_Lego_By_Type(id, 1, entry.BaseAssetID, Client, 1.0f);
      if (piece) LegoRoot->Add(piece);
    }
  }
  Refresh_Render_Obj_Parts();
}

void ClientObjectClass::Get_World_Bounding_Sphere(SphereClass* sphere) {
  FAIL_IF(sphere == nullptr);
  if (sphere == nullptr) return;
  *sphere = BoundingSphere;
  // The transform without banking is used, so asking does not advance the bank. The radius is
  // passed on unchanged; just the centre moves.
  sphere->Center = Get_Transform(false) * BoundingSphere.Center;
}

// Without a lego root the part is ignored and the whole model's transform is returned, or a
// default matrix when there is no model either.
Matrix3x4 ClientObjectClass::Get_Attach_Transform(const LegoIdentifier& part) {
  if (LegoRoot) return LegoRoot->Get_Transform(part);
  G_ASSERT(RenderObject != nullptr);
  if (RenderObject == nullptr) return Matrix3x4();
  return RenderObject->Get_Transform();
}

namespace {

// Gives the collision mesh the look of the swatch mesh: its own copy of the model, one pass, and the
// swatch's texture, shader and vertex material on it.
void Dress_As_Swatch(MeshClass& mesh, MeshClass& swatch) {
  MeshDataClass* look = swatch.Peek_Model();
  MeshMaterialDescClass* from = look != nullptr ? look->Peek_Current_Material_Desc() : nullptr;
  // Has to come before Peek_Model on this mesh: the edits below must land in the private copy, not
  // in model data that other meshes may share.
  mesh.Make_Private_Copy(true);
  MeshDataClass* model = mesh.Peek_Model();
  MeshMaterialDescClass* to = model != nullptr ? model->Peek_Current_Material_Desc() : nullptr;
  if (from == nullptr || to == nullptr) return;
  to->Set_Pass_Count(1);
  TextureClass* texture = from->Get_Single_Texture(0, 0);
  to->Set_Single_Texture(texture, 0, 0);
  if (texture != nullptr) texture->Release_Ref();
  model->Set_Single_Shader(from->Get_Single_Shader(0), 0);
  to->Set_Single_Material(from->Peek_Material(0, 0), 0);
}

}  // namespace

// The result belongs to the caller, who has to release it; it is neither stored nor put in a scene
// here. It is null when there is no usable collision model and no drawn model to box.
RenderObjClass* ClientObjectClass::Create_Collision_Mesh() {
  const INIClass& ini = Server_Base_Asset_File();
  char section[32];
  std::snprintf(section, sizeof(section), "BASE-%d", int(BaseAssetID));
  char rep[256];
  ini.Get_String(section, "CollisionRep", "", rep, sizeof(rep));
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  RenderObjClass* swatch = assets != nullptr ? assets->Create_Render_Obj("swatch_col") : nullptr;
  RenderObjClass* mesh = nullptr;
  if (assets != nullptr && rep[0] != 0) {
    if (auto* client_assets = dynamic_cast<ZLTAssetManager*>(assets))
      mesh = client_assets->Create_Render_Obj(rep, Scale, HSV_NO_SHIFT);
    else
      mesh = assets->Create_Render_Obj(rep);
  }
  // Both have to be meshes before the casts below. A collision model of another class, or a
  // missing swatch, ends in the box instead.
  if (mesh != nullptr && mesh->Class_ID() == RenderObjClass::CLASSID_MESH && swatch != nullptr &&
      swatch->Class_ID() == RenderObjClass::CLASSID_MESH) {
    Dress_As_Swatch(*static_cast<MeshClass*>(mesh), *static_cast<MeshClass*>(swatch));
    mesh->Set_Transform(Get_Transform(false));
  } else {
    // No collision model of its own (or nothing to dress it with): a green box around the drawn
    // object, upright, in world space.
    if (mesh != nullptr) mesh->Release_Ref();
    mesh = nullptr;
    G_ASSERT(RenderObject != nullptr);
    if (RenderObject != nullptr) {
      AlignedBoxClass local;
      RenderObject->Get_Local_Bounding_Box(local);
      RenderObject->Refresh_Transform();
      OrientedBoxClass box;
      RenderObject->Get_Transform().Transform_AABox(local.Center, local.Extent, &box.Center, &box.Extent);
      auto* shape = new OBBoxRenderObjClass(box);
      shape->Set_Color(Vector3(0.0f, 1.0f, 0.0f));
      shape->Set_Opacity(0.5f);
      shape->Set_Translucent(true);
      shape->Set_Collision_Type(COLLISION_MESH_TYPE);
      mesh = shape;
    }
  }
  if (swatch != nullptr) swatch->Release_Ref();
  return mesh;
}

// ---- presented motion ----

void ClientObjectClass::Clamp_To_Sector(Vector3& p) {
  // Limits the shown position of a kind 1 object to the sector: with x bounds of -100 and 100, 130
  // becomes 100. Motion itself is not changed. Motion types 12, 13 and 14 pass unlimited, as does
  // everything while the client has no bounds.
  if (Kind != 1 || Client == nullptr) return;
  const int type = Motion->Get_Type();
  if (type == 12 || type == 13 || type == 14) return;
  Vector3 lo, hi;
  if (!Client->Get_Sector_Bounds(lo, hi)) return;
  p.z = std::fmin(std::fmax(p.z, lo.z), hi.z);
  p.x = std::fmin(std::fmax(p.x, lo.x), hi.x);
  p.y = std::fmin(std::fmax(p.y, lo.y), hi.y);
}

Vector3 ClientObjectClass::Get_Position() {
  const uint32_t t = Client != nullptr ? Client->Get_Client_Time() : 0;
  Vector3 p = Motion->Get_Transform(t).Get_Translation();
  // Tested before the clamp, because fmax and fmin drop a NaN and would turn it into a plausible
  // sector bound.
  if (!Finite(p)) {
    G_ASSERT(Finite(p));
    return p;
  }
  Clamp_To_Sector(p);
  return p;
}

Vector3 ClientObjectClass::Get_Velocity() {
  return Motion->Get_Velocity(Client != nullptr ? Client->Get_Client_Time() : 0);
}

// With banking on, a call moves BankAngle one step and switches the thrusters and their sound, so
// it is meant for one call a frame. Pass false to just read the transform.
Matrix3x4 ClientObjectClass::Get_Transform(bool with_bank) {
  Matrix3x4 m = Motion->Get_Transform(Client != nullptr ? Client->Get_Client_Time() : 0);
  if (with_bank) {
    Apply_Bank(m);
    Show_Bank_Thrusters();
  }
  Vector3 p = m.Get_Translation();
  Clamp_To_Sector(p);
  m.Set_Translation(p);
  return m;
}

// Gives the angle in radians still to turn to the desired heading, measured in the direction the
// object is turning now. Kind 1 and objects without yaw give 0.
float ClientObjectClass::Get_Course_Deviation() {
  if (Kind == 1) return 0.0f;
  const uint32_t t = Client != nullptr ? Client->Get_Client_Time() : 0;
  float h = Motion->Get_Desired_Rotation(t).z;
  if (h < 0.0f) h += TWO_PI;
  const float yaw = Motion->Get_Rotation_Rate(t).z;
  if (yaw == 0.0f) return 0.0f;
  const Matrix3x4 m = Motion->Get_Transform(t);
  // The first column is the direction of the model's x axis. When it points almost straight up or
  // down, its x and y are too short to give a heading, and heading 0 is used.
  float x = m.Row[0].x;
  float y = m.Row[1].x;
  const float len2 = x * x + y * y;
  if (len2 < 0.0001f) {
    x = 1.0f;
    y = 0.0f;
  } else {
    const float len = std::sqrt(len2);
    x /= len;
    y /= len;
  }
  // Rounding may leave x a hair beyond 1, where acos gives NaN.
  x = std::fmin(std::fmax(x, -1.0f), 1.0f);
  float a = std::acos(x);
  // acos covers just 0 to pi, so a negative y selects the other half: x 0 and y -1 give pi/2,
  // which becomes 3/2 pi.
  if (y < 0.0f) a = TWO_PI - a;
  if (std::fabs(a - h) <= DEVIATION_DEAD_ZONE) return 0.0f;
  // Turning away from the goal counts the long way round. With a = 6.0 and h = 0.5, a positive yaw
  // crosses the full turn and gives 0.5 + 6.283 - 6.0 = 0.783, a negative one gives 5.5.
  if (yaw > 0.0f) return a <= h ? h - a : h + TWO_PI - a;
  return h > a ? a + TWO_PI - h : a - h;
}

float ClientObjectClass::Get_Target_Bank() {
  const uint32_t t = Client != nullptr ? Client->Get_Client_Time() : 0;
  const float s = Motion->Get_Rotation_Rate(t).z * TARGET_BANK_GAIN;
  float factor = 1.0f;
  if (Kind != 1) {
    // Other kinds level out once little of the turn is left, and also when not turning, as the
    // deviation is 0 then. Kind 1 banks by its yaw rate alone.
    if (Get_Course_Deviation() < COURSE_DEVIATION_THRESHOLD) return 0.0f;
    factor = NPC_BANK_FACTOR;
  }
  return std::fmin(std::fmax(s * factor, -BANK_LIMIT), BANK_LIMIT);
}

void ClientObjectClass::Apply_Bank(Matrix3x4& m) {
  if (!Is_Ship() || Is_Organic_Set()) return;
  const float target = Get_Target_Bank();
  const float b = BankAngle;
  const float r = Bank.Get_Current();
  const float base = Get_Base_Bank_Rate();
  // The angle still covered while the rate falls to 0 at a constant change: a rate of 0.02 and a
  // change of 0.001 give 0.0004 / 0.002 = 0.2.
  const float braking = r * r / (2.0f * Get_Bank_Rate_Change());
  // Inside this distance the target rate becomes 0 and the bank slows down. It is at least one
  // step at the base rate, so the angle does not swing back and forth around the target.
  const float threshold = base > braking ? base : braking;
  float rate_target = 0.0f;
  if (std::fabs(target - b) > threshold) rate_target = target > b ? base : (target < b ? -base : 0.0f);
  Bank.Set_Target(rate_target);
  if (Bank.Is_Active()) Bank.Update(float(Client != nullptr ? Client->Get_Frame_Elapsed_Ms() : 0));
  BankAngle += Bank.Get_Current();
  const float s = std::sin(BankAngle);
  const float c = std::cos(BankAngle);
  // Turns the matrix about its own x axis by mixing the y and z columns; the x column and the
  // translation stay. Both old values are read first because each new one needs both. At a quarter
  // turn the new y is the old z and the new z is minus the old y.
  for (int i = 0; i < 3; ++i) {
    const float m1 = m.Row[i].y;
    const float m2 = m.Row[i].z;
    m.Row[i].y = c * m1 + s * m2;
    m.Row[i].z = c * m2 - s * m1;
  }
}

void ClientObjectClass::Show_Bank_Thrusters() {
  if (!BankThrustersReady) return;
  IntLeaf* thrust = AuxData ? Find_Delta<IntLeaf>(AuxData.get(), "EngineThrustState") : nullptr;
  const bool valid = thrust != nullptr && thrust->Is_Valid();
  // Holds back the start of the banking sound, not the display: the thrusters still show, and a
  // sound already playing goes on.
  const bool busy = valid && (thrust->Get() == 1 || Is_In_Warp());
  ObjectLoopSoundInterface* sound = Sounds[THRUST_SOUND].get();
  auto show = [this](std::array<bool, BANK_THRUSTERS> on) {
    for (int i = 0; i < BANK_THRUSTERS; ++i)
      if (BankThrusters[i] != nullptr) BankThrusters[i]->Set_Hidden(!on[size_t(i)]);
  };
  auto start = [sound](bool allowed) {
    if (allowed && sound != nullptr && !sound->Is_Playing()) sound->Play();
  };
  // Thrust state 2 comes before the banking: it shows the last two thrusters whatever the bank
  // angle, and starts the sound even in warp.
  if (valid && thrust->Get() == 2) {
    start(true);
    show({false, false, false, false, true, true});
  } else if (BankAngle < -THRUSTER_BANK_THRESHOLD) {
    start(!busy);
    show({false, true, true, false, false, false});
  } else if (BankAngle > THRUSTER_BANK_THRESHOLD) {
    start(!busy);
    show({true, false, false, true, false, false});
  } else {
    if (sound != nullptr && sound->Is_Playing()) sound->Stop();
    show({false, false, false, false, false, false});
  }
}

void ClientObjectClass::Per_Frame_Update() {
  if (ObjectHooks.Update_Emote != nullptr) ObjectHooks.Update_Emote(*this);
  // Before the transform is used, since applying record changes can rebuild pieces and refresh the
  // model's parts.
  if (LegoRoot) LegoRoot->Update();
  Matrix3x4 m = Get_Transform(true);
  if (Is_Local_Player() && Client != nullptr) {
    const Vector3 p = m.Get_Translation();
    char text[96];
    std::snprintf(text, sizeof(text), "Player Pos(%6.1f,%6.1f,%3.1f) ", double(p.x), double(p.y), double(p.z));
    Client->Print_Debug_Text(text);
  }
  if (Kind == 8 && ObjectHooks.Copy_Light_Values != nullptr) ObjectHooks.Copy_Light_Values(*this);
  // Kind 41 ends here: its model is not moved, and the speech highlight below does not run down.
  if (Kind == 41) return;
  if (RenderObject != nullptr) {
    if (!m.Is_Orthogonal()) m.Re_Orthogonalize();
    RenderObject->Set_Transform(m);
    if (ObjectHooks.Show_Damage_Decals != nullptr) ObjectHooks.Show_Damage_Decals(*this);
    // The model is tested again before each further hook, because a hook gets the whole object and
    // could take the model away.
    if (ObjectHooks.Update_Engines != nullptr && RenderObject != nullptr) ObjectHooks.Update_Engines(*this);
    if (ObjectHooks.Show_Hull_Damage != nullptr && RenderObject != nullptr) ObjectHooks.Show_Hull_Damage(*this);
    FAIL_IF(RenderObject == nullptr);
  }
  if (Is_Ship() && ObjectHooks.Update_Warp != nullptr) ObjectHooks.Update_Warp(*this);
  if (Kind == 38 && ObjectHooks.Show_Fill_State != nullptr) ObjectHooks.Show_Fill_State(*this);
  if (SpeechHighlight > 0.0f) {
    SpeechHighlight -= float(Client != nullptr ? Client->Get_Frame_Elapsed_Ms() : 0) * 0.001f;
    if (SpeechHighlight < 0.0f) SpeechHighlight = 0.0f;
  }
}
