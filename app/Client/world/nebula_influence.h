#pragma once
// NebulaInfluenceClass: how a nebula changes the look of space while the camera is inside it.
//
// The nebula's model is an HLOD whose bones are rooms; each room carries a closed boundary mesh (the
// model named "<hierarchy>.<bone name>", or "<hierarchy>.NEBULA_ROOT" for the whole nebula), and room
// 0 is the nebula as a whole. The influence cuts the model into rooms, keeps them in a box tree and,
// every frame, finds the room that holds the camera:
// - outside the nebula (room 0's mesh does not hold the camera): room 0's model is shown (the nebula
//   seen from outside) and the view is left alone;
// - inside a room: that room's model is shown, with the "Room" fog of "nebula.ini" and backdrop 1;
// - inside the nebula but in no room: no room model, the "Between" fog, the sky object and backdrop 2.
// The rooms are placed in the world on the first update (the nebula object is positioned by then): each
// room's model, its boundary mesh and its cull box follow the nebula's transform.
//
// A room without a boundary mesh is reported when the rooms are built and never entered (it has no
// inside). The update answers false once the nebula's object has gone; its room model then leaves the
// scene.
//
// Main thread only.

#include <cstdint>
#include <vector>

#include "app/Client/world/camera_observer.h"
#include "engine/math/aabox.h"
#include "engine/math/boxtree_cull.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/vector3.h"

class ClientObjectSessionInterface;
class INIClass;
class MeshClass;
class RenderObjClass;
class SceneClass;

// One room: its model (what is drawn while the camera is in it) and the mesh that bounds it.
class NebulaRoomClass : public Cullable {
 public:
  NebulaRoomClass(RenderObjClass* model, MeshClass* boundary, bool outside);
  ~NebulaRoomClass() override;

  RenderObjClass* Peek_Model() const { return Model; }
  MeshClass* Peek_Boundary_Mesh() const { return BoundaryMesh; }
  bool Is_Outside_Room() const { return Outside; }
  // Whether the point counts as in this room (room 0 counts while the point is outside its mesh).
  bool Holds(const Vector3& point) const;
  // The room's model and mesh moved by the transform (world × their current transform), and the cull box
  // made from the mesh's box again.
  void Place(const Matrix3x4& world);
  void Set_Outside(bool outside) { Outside = outside; }

 private:
  RenderObjClass* Model;     // one reference
  MeshClass* BoundaryMesh;   // one reference, or null
  bool Outside;
};

// What the nebula changes on the main view: its scene's fog, its sky object and its backdrop.
class NebulaViewInterface {
 public:
  // The scene whose fog the nebula sets (null: no fog is set).
  virtual SceneClass* Peek_Fog_Scene() = 0;
  // The sky object shown and the normal look cleared, with backdrop 1 (in a room) or 2 (between rooms).
  virtual void Show_Nebula_Sky(RenderObjClass* sky, int backdrop) = 0;
  virtual ~NebulaViewInterface() = default;
};

struct NebulaFogStruct {
  Vector3 Colour{0.0f, 0.0f, 0.0f};
  float Near = 0.0f;
  float Far = 1.0f;
};

class NebulaInfluenceClass : public ObjectSphereObserverClass {
 public:
  static constexpr int SKY_BASE_ASSET = 311;

  // Cuts the model (an HLOD with bones; anything else is reported and gives no rooms). The view may be
  // null (nothing on the view changes then).
  NebulaInfluenceClass(ClientObjectSessionInterface* client, int32_t id, RenderObjClass* model,
                       NebulaViewInterface* view = nullptr);
  // Without a model: the rooms are added with Add_Room and closed with Finish_Rooms.
  NebulaInfluenceClass(ClientObjectSessionInterface* client, int32_t id, NebulaViewInterface* view);
  ~NebulaInfluenceClass() override;

  // A room of the model at the bone's transform; the boundary mesh may be null (reported; the room is
  // never entered). References are added.
  void Add_Room(RenderObjClass* model, MeshClass* boundary, const Matrix3x4& bone_transform);
  // Room 0 becomes the default (outside) room and the box tree is balanced.
  void Finish_Rooms();
  // "nebula.ini"'s sections "Room" and "Between".
  void Read_Settings(const INIClass& ini);
  void Set_View(NebulaViewInterface* view) { View = view; }

  // False once the nebula's object has gone.
  bool Update_Camera_Position(const Vector3& camera_position) override;

  NebulaRoomClass* Peek_Current_Room() const { return CurrentRoom; }
  NebulaRoomClass* Peek_Default_Room() const { return DefaultRoom; }
  NebulaRoomClass* Peek_Room(int index) const;
  int Get_Room_Count() const { return int(TempRoomPtrs.size()); }
  bool Is_Placed() const { return Placed; }
  RenderObjClass* Peek_Sky_Object() const { return SkyObject; }
  const NebulaFogStruct& Get_Room_Fog() const { return RoomFog; }
  const NebulaFogStruct& Get_Between_Fog() const { return BetweenFog; }
  const Vector3& Get_Sky_Colour() const { return SkyColour; }

 private:
  void Cut_Model(RenderObjClass* model);
  void Make_Sky();
  void Place_Rooms();
  NebulaRoomClass* Find_Room(const Vector3& point);
  void Show_Room(NebulaRoomClass* room);

  BoxTreeCullSystemClass CullSystem;
  NebulaRoomClass* CurrentRoom = nullptr;   // one reference
  NebulaRoomClass* DefaultRoom = nullptr;   // one reference
  bool Placed = false;
  RenderObjClass* SkyObject = nullptr;      // one reference
  NebulaFogStruct RoomFog;
  NebulaFogStruct BetweenFog;
  Vector3 SkyColour{0.0f, 0.0f, 0.0f};
  std::vector<NebulaRoomClass*> TempRoomPtrs;  // one reference each
  NebulaViewInterface* View = nullptr;
  ClientObjectSessionInterface* Session;
};
