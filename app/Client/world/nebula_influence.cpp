/*
 * Splits a nebula's HLOD into one room per bone and, on each camera update, decides which room the
 * camera is in and changes the scene and view to match. Add_Room files the rooms in a box tree,
 * Finish_Rooms makes the first one the outside room, and the first update moves them all into the
 * world. Searches go through the tree first and then ask the boundary meshes, because a box is
 * only a rough answer. Rooms are reference counted: the room list, the default room and the
 * current room each hold their own reference.
 */
#include "app/Client/world/nebula_influence.h"

#include <strings.h>

#include <string>

#include "Qflib/ini.h"
#include "app/Client/world/basset.h"
#include "app/Client/world/client_object.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/mesh/matinfo.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/meshdata.h"
#include "engine/mesh/shader.h"
#include "engine/mesh/vertmat.h"
#include "engine/models/collect.h"
#include "engine/models/hlod.h"
#include "engine/models/htree.h"

namespace {

constexpr const char* REPORT_CATEGORY = "influence";
constexpr float COLOUR_SCALE = 0.003921569f;  // 1 / 255

// A missing key reads as 0, so an absent section gives black. A stored 128 becomes about 0.502 and
// 255 becomes about 1.
Vector3 Read_Colour(const INIClass& ini, const char* section, const char* r, const char* g, const char* b) {
  return Vector3(float(ini.Get_Int(section, r, 0)) * COLOUR_SCALE, float(ini.Get_Int(section, g, 0)) * COLOUR_SCALE,
                 float(ini.Get_Int(section, b, 0)) * COLOUR_SCALE);
}

// The fallbacks here equal the defaults of NebulaFogStruct: black, from 0 to 1.
NebulaFogStruct Read_Fog(const INIClass& ini, const char* section) {
  NebulaFogStruct fog;
  fog.Colour = Read_Colour(ini, section, "FogColorR", "FogColorG", "FogColorB");
  fog.Near = ini.Get_Float(section, "FogNearRange", 0.0f);
  fog.Far = ini.Get_Float(section, "FogFarRange", 1.0f);
  return fog;
}

}  // namespace

// ---- rooms ----

NebulaRoomClass::NebulaRoomClass(RenderObjClass* model, MeshClass* boundary, bool outside)
    : Model(model), BoundaryMesh(boundary), Outside(outside) {
  // The room takes its own references, so Cut_Model can release its own right after Add_Room.
  if (Model != nullptr) Model->Add_Ref();
  if (BoundaryMesh != nullptr) BoundaryMesh->Add_Ref();
}

NebulaRoomClass::~NebulaRoomClass() {
  if (BoundaryMesh != nullptr) BoundaryMesh->Release_Ref();
  if (Model != nullptr) Model->Release_Ref();
}

bool NebulaRoomClass::Holds(const Vector3& point) const {
  // A room without a boundary has no inside, and room 0 without one no outside: neither is entered.
  if (BoundaryMesh == nullptr) return false;
  // The comparison inverts the test for the outside room. For a point inside the mesh, an ordinary
  // room gives true != false, which is true, while room 0 gives true != true, which is false.
  return BoundaryMesh->Contains(point) != Outside;
}

// The transform is multiplied onto the current one, so a second call would apply world twice.
// Place_Rooms runs once, guarded by Placed.
void NebulaRoomClass::Place(const Matrix3x4& world) {
  Matrix3x4 placed;
  if (Model != nullptr) {
    Matrix3x4::Multiply(world, Model->Get_Transform(), placed);
    Model->Set_Transform(placed);
  }
  if (BoundaryMesh != nullptr) {
    Matrix3x4::Multiply(world, BoundaryMesh->Get_Transform(), placed);
    BoundaryMesh->Set_Transform(placed);
    // The box follows the room to where it now stands.
    Set_Cull_Box(BoundaryMesh->Get_Bounding_Box());
  }
}

// ---- the influence ----

NebulaInfluenceClass::NebulaInfluenceClass(ClientObjectSessionInterface* client, int32_t id, NebulaViewInterface* view)
    : ObjectSphereObserverClass(client, id), View(view), Session(client) {}

NebulaInfluenceClass::NebulaInfluenceClass(ClientObjectSessionInterface* client, int32_t id, RenderObjClass* model,
                                           NebulaViewInterface* view)
    : NebulaInfluenceClass(client, id, view) {
  // The sky object must exist before Read_Settings runs, because the settings also tint its mesh.
  Cut_Model(model);
  Make_Sky();
  INIClass ini;
  // When the file cannot be loaded, an empty database is read instead, so every setting gets its
  // fallback value.
  if (ini.Load_File("nebula.ini")) Read_Settings(ini);
  else Read_Settings(INIClass());
}

NebulaInfluenceClass::~NebulaInfluenceClass() {
  if (CurrentRoom != nullptr) {
    // Show_Room put this model into the scene, so it is taken out before the room's reference
    // goes.
    if (CurrentRoom->Peek_Model() != nullptr) CurrentRoom->Peek_Model()->Remove();
    CurrentRoom->Release_Ref();
  }
  if (DefaultRoom != nullptr) DefaultRoom->Release_Ref();
  if (SkyObject != nullptr) SkyObject->Release_Ref();
  for (NebulaRoomClass* room : TempRoomPtrs) {
    // Rooms without a boundary were not added to the tree, hence the test. The others must leave
    // it before their release, since CullSystem is a member and is destroyed only after this body.
    if (room->Get_Culling_System() == &CullSystem) CullSystem.Remove_Object(room);
    room->Release_Ref();
  }
}

NebulaRoomClass* NebulaInfluenceClass::Peek_Room(int index) const {
  return index >= 0 && index < int(TempRoomPtrs.size()) ? TempRoomPtrs[size_t(index)] : nullptr;
}

// The order of calls sets the room numbers, and the first room added becomes the outside room in
// Finish_Rooms. Each room starts as an ordinary one.
void NebulaInfluenceClass::Add_Room(RenderObjClass* model, MeshClass* boundary, const Matrix3x4& bone_transform) {
  if (boundary == nullptr)
    DEBUG_WARN(REPORT_CATEGORY, "nebula room %d has no boundary mesh; it is never entered", int(TempRoomPtrs.size()));
  auto* room = new NebulaRoomClass(model, boundary, false);
  if (model != nullptr) model->Set_Transform(bone_transform);
  if (boundary != nullptr) {
    // The mesh is moved to the bone before its box is read, and the box is set before the room
    // enters the tree, which sorts by boxes.
    boundary->Set_Transform(bone_transform);
    room->Set_Cull_Box(boundary->Get_Bounding_Box());
  }
  TempRoomPtrs.push_back(room);
  // Without a mesh the room has no box worth searching: it stays out of the tree.
  if (boundary != nullptr) CullSystem.Add_Object(room, -1);
}

// Call this after the last Add_Room. With no rooms DefaultRoom stays null, and
// Update_Camera_Position then leaves the view alone. Releasing the old default first cannot free a
// room, because TempRoomPtrs holds its own reference.
void NebulaInfluenceClass::Finish_Rooms() {
  if (TempRoomPtrs.empty()) return;
  if (DefaultRoom != nullptr) DefaultRoom->Release_Ref();
  DefaultRoom = TempRoomPtrs[0];
  DefaultRoom->Add_Ref();
  DefaultRoom->Set_Outside(true);
  CullSystem.Re_Partition();
}

// Works in three passes: an empty collection for each bone, clones of the level 0 parts and
// aggregates sorted into them by bone, then one Add_Room per bone. A model that is not an HLOD, or
// has no bones, yields no rooms.
void NebulaInfluenceClass::Cut_Model(RenderObjClass* model) {
  const int count = model != nullptr ? model->Get_Num_Bones() : 0;
  auto* hlod = model != nullptr && model->Class_ID() == RenderObjClass::CLASSID_HLOD ? static_cast<HLODClass*>(model)
                                                                                      : nullptr;
  if (count == 0 || hlod == nullptr) {
    G_ASSERT(0);
    return;
  }
  G_ASSERT(hlod->Get_Lod_Count() == 1);
  std::vector<RenderObjClass*> models(size_t(count), nullptr);
  std::vector<MeshClass*> boundaries(size_t(count), nullptr);
  for (int i = 0; i < count; ++i) {
    auto* collection = new CollectionClass();
    char name[32];
    std::snprintf(name, sizeof(name), "Room%02d", i);
    collection->Set_Name(name);
    models[size_t(i)] = collection;
  }
  const HTreeClass* tree = hlod->Get_HTree();
  const std::string hierarchy = tree != nullptr ? tree->Get_Name() : "";
  const std::string root_name = hierarchy + "." + "NEBULA_ROOT";
  const int level0 = hlod->Get_Lod_Count() > 0 ? hlod->Get_Lod_Model_Count(0) : 0;
  for (int j = 0; j < level0; ++j) {
    const int b = hlod->Get_Lod_Model_Bone(0, j);
    RenderObjClass* source = hlod->Peek_Lod_Model(0, j);
    if (source == nullptr || b < 0 || b >= count) continue;
    // Clones go into the rooms, so the source model keeps its own parts.
    RenderObjClass* clone = source->Clone();
    models[size_t(b)]->Add_Sub_Object(clone);
    const char* bone_name = hlod->Get_Bone_Name(b);
    const std::string room_mesh = hierarchy + "." + (bone_name != nullptr ? bone_name : "");
    const char* name = clone->Get_Name();
    // The comparison ignores case. With hierarchy H and bone B, the part named H.B bounds the room
    // of B, and the root name is accepted on whichever bone carries it.
    if (strcasecmp(name, room_mesh.c_str()) == 0 || strcasecmp(name, root_name.c_str()) == 0) {
      if (clone->Class_ID() != RenderObjClass::CLASSID_MESH) {
        G_ASSERT(0);
      } else {
        // A second boundary for a room replaces the first.
        G_ASSERT(boundaries[size_t(b)] == nullptr);
        if (boundaries[size_t(b)] != nullptr) boundaries[size_t(b)]->Release_Ref();
        // The boundary list needs a reference of its own, as the one from Clone is released at the
        // end of the loop.
        clone->Add_Ref();
        boundaries[size_t(b)] = static_cast<MeshClass*>(clone);
      }
    }
    clone->Release_Ref();
  }
  for (int k = 0; k < hlod->Get_Aggregate_Count(); ++k) {
    const int b = hlod->Get_Aggregate_Bone(k);
    RenderObjClass* source = hlod->Peek_Aggregate(k);
    if (source == nullptr || b < 0 || b >= count) continue;
    RenderObjClass* clone = source->Clone();
    RenderObjClass*& room_model = models[size_t(b)];
    // The first aggregate on a bone wraps the room's collection in a one-level HLOD of the same
    // name. Further aggregates on that bone find the HLOD and are added to it directly.
    if (room_model->Class_ID() != RenderObjClass::CLASSID_HLOD) {
      RenderObjClass* level = room_model;
      auto* wrapped = new HLODClass(room_model->Get_Name(), &level, 1);
      room_model->Release_Ref();
      room_model = wrapped;
    }
    room_model->Add_Sub_Object(clone);
    clone->Release_Ref();
  }
  // Bone i becomes room i, even when nothing was attached to it, so bone 0 supplies the room for
  // the nebula as a whole.
  for (int i = 0; i < count; ++i) {
    Add_Room(models[size_t(i)], boundaries[size_t(i)], model->Get_Bone_Transform(i));
    models[size_t(i)]->Release_Ref();
    if (boundaries[size_t(i)] != nullptr) boundaries[size_t(i)]->Release_Ref();
  }
  Finish_Rooms();
}

// The result may be null. Read_Settings and the destructor both check for that.
void NebulaInfluenceClass::Make_Sky() {
  SkyObject = Create_Asset_Render_Obj(SKY_BASE_ASSET, Session, 1.0f, Vector3(0.0f, 0.0f, 0.0f));
}

void NebulaInfluenceClass::Read_Settings(const INIClass& ini) {
  RoomFog = Read_Fog(ini, "Room");
  BetweenFog = Read_Fog(ini, "Between");
  SkyColour = Read_Colour(ini, "Between", "SkyBoxColorR", "SkyBoxColorG", "SkyBoxColorB");
  RenderObjClass* first = SkyObject != nullptr && SkyObject->Get_Num_Sub_Objects() > 0 ? SkyObject->Get_Sub_Object(0)
                                                                                         : nullptr;
  // The fog and the sky colour are stored by now, so a missing sky object only skips the tinting.
  if (first == nullptr) return;
  if (first->Class_ID() == RenderObjClass::CLASSID_MESH) {
    MeshDataClass* data = static_cast<MeshClass*>(first)->Peek_Model();
    MaterialInfoClass* materials = data != nullptr ? data->Peek_Material_Info() : nullptr;
    if (VertexMaterialClass* material = materials != nullptr ? materials->Peek_Vertex_Material(0) : nullptr)
      material->Set_Emissive(SkyColour);
    if (data != nullptr) {
      ShaderClass shader = data->Get_Single_Shader(0);
      // Modulating multiplies the texture by the lit vertex colour, which lets the emissive colour
      // set above tint the sky.
      shader.Set_Primary_Gradient(ShaderClass::GRADIENT_MODULATE);
      data->Set_Single_Shader(shader, 0);
    }
  }
  // Get_Sub_Object returned a counted reference, unlike the Peek calls above.
  first->Release_Ref();
}

void NebulaInfluenceClass::Place_Rooms() {
  RenderObjClass* robj = Peek_Object() != nullptr ? Peek_Object()->Get_Render_Obj() : nullptr;
  // The transform is copied, so it outlives the release on the next line. Without a render object
  // the rooms stay where their bones put them.
  const Matrix3x4 world = robj != nullptr ? robj->Get_Transform() : Matrix3x4::Identity;
  if (robj != nullptr) robj->Release_Ref();
  for (NebulaRoomClass* room : TempRoomPtrs) room->Place(world);
  // Placing changed the cull boxes, so the tree has to be partitioned again before it is searched.
  if (!TempRoomPtrs.empty()) CullSystem.Re_Partition();
  Placed = true;
}

// Returns the default room when no box contains the point, the first collected room that holds it,
// or null when boxes match but no room does, which means the space between rooms. A point inside
// both the nebula's mesh and room 3's mesh is refused by room 0 and accepted by room 3.
NebulaRoomClass* NebulaInfluenceClass::Find_Room(const Vector3& point) {
  CullSystem.Reset_Collection();
  CullSystem.Collect_Objects(point);
  Cullable* first = CullSystem.Get_First_Collected();
  if (first == nullptr) return DefaultRoom;
  for (Cullable* c = first; c != nullptr; c = CullSystem.Get_Next_Collected(c)) {
    auto* room = static_cast<NebulaRoomClass*>(c);
    if (room->Holds(point)) return room;
  }
  return nullptr;
}

// The room may be the current one again. Releasing it before adding a reference is harmless, since
// TempRoomPtrs keeps it alive. CurrentRoom is set even when the nebula's object is in no scene and
// nothing can be drawn.
void NebulaInfluenceClass::Show_Room(NebulaRoomClass* room) {
  if (CurrentRoom != nullptr) {
    if (CurrentRoom->Peek_Model() != nullptr) CurrentRoom->Peek_Model()->Remove();
    CurrentRoom->Release_Ref();
  }
  CurrentRoom = room;
  if (room == nullptr) return;
  room->Add_Ref();
  RenderObjClass* robj = Peek_Object() != nullptr ? Peek_Object()->Get_Render_Obj() : nullptr;
  SceneClass* scene = robj != nullptr ? robj->Peek_Scene() : nullptr;
  if (robj != nullptr) robj->Release_Ref();
  if (scene != nullptr && room->Peek_Model() != nullptr) room->Peek_Model()->Add(scene);
}

bool NebulaInfluenceClass::Update_Camera_Position(const Vector3& camera_position) {
  if (Peek_Object() == nullptr) {
    if (CurrentRoom != nullptr && CurrentRoom->Peek_Model() != nullptr) CurrentRoom->Peek_Model()->Remove();
    return false;
  }
  if (!Placed) Place_Rooms();
  // The search runs only when the current room no longer holds the camera, so where rooms overlap
  // the camera stays in the one it entered first. Between rooms CurrentRoom is null and every
  // update searches.
  if (CurrentRoom == nullptr || !CurrentRoom->Holds(camera_position)) Show_Room(Find_Room(camera_position));
  if (CurrentRoom != nullptr && CurrentRoom == DefaultRoom) return true;
  // Inside the nebula: fog, the sky and the backdrop of a room or of the space between rooms.
  if (DefaultRoom == nullptr) return true;
  const bool in_room = CurrentRoom != nullptr;
  const NebulaFogStruct& fog = in_room ? RoomFog : BetweenFog;
  if (View != nullptr) {
    View->Show_Nebula_Sky(SkyObject, in_room ? 1 : 2);
    if (SceneClass* scene = View->Peek_Fog_Scene()) {
      scene->Set_Fog_Enable(true);
      scene->Set_Fog_Range(fog.Near, fog.Far);
      scene->Set_Fog_Color(fog.Colour);
    }
  }
  return true;
}
