#pragma once
// Lego pieces: a composed model drawn as a tree of pieces. Each piece shows one base asset through its
// own render object and hangs its children on mount bones (knobs) of that render object, as listed in the
// asset's bone map. A piece is addressed by its LegoIdentifier, the chain of mount-bone names from the
// root. Pieces may arrive in any order: a piece whose way down is missing waits as an orphan at the
// deepest existing ancestor, under the first missing bone name, and is handed down as soon as a piece
// arrives at that bone; a removed piece leaves its descendants waiting there for its replacement. Each
// piece keeps a radius that covers its children and tells its parent when it changes.
//
// A bone that the bone map does not list is no error: the child is kept (Find finds it) but is not hung
// on the parent's model and does not count for the radius. Main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Qflib/ref_ptr.h"
#include "Qflib/refcount.h"
#include "app/Client/world/lego_bone_map.h"
#include "app/shared/lego_identifier.h"
#include "engine/math/matrix3x4.h"

class RenderObjClass;
class LegoClass;

using LegoRef = RefPtr<LegoClass>;

// How a child reaches its parent.
class LegoParentClass {
 public:
  virtual void Child_Asset_Changed(const LegoIdentifier& child) = 0;
  virtual void Child_Radius_Changed(const LegoIdentifier& child) = 0;

 protected:
  ~LegoParentClass() = default;
};

class LegoClass : public RefCountedClass {
 public:
  virtual const LegoIdentifier& Get_Identifier() const = 0;
  virtual float Get_Scale() const = 0;
  virtual void Set_Scale(float scale) = 0;
  virtual float Get_Radius() const = 0;
  // Called on a child when it is hung on a bone.
  virtual void On_Attached(bool flag) = 0;
  // The per-frame step.
  virtual void Update() = 0;
  virtual void Set_Asset(int32_t base_asset_id, RenderObjClass* render_object) = 0;
  // The render object with a reference for the caller, or null.
  virtual RenderObjClass* Get_Render_Object() = 0;
  virtual LegoRef Find(const LegoIdentifier& id) = 0;
  virtual Matrix3x4 Get_Transform(const LegoIdentifier& id) = 0;
  virtual void Add(const LegoRef& piece) = 0;
  virtual LegoRef Remove(const LegoIdentifier& id) = 0;
  // Empties the piece of everything below it: per child its descendants, then the child; then the orphans.
  virtual void Take_All(std::vector<LegoRef>& out) = 0;
  virtual void Set_Data(const char* data) = 0;
  virtual void Set_Parent(LegoParentClass* parent) = 0;
  virtual LegoParentClass* Clear_Parent() = 0;
  virtual void On_Radius_Changed() = 0;
  virtual const Matrix3x4& Get_Attach_Transform() const = 0;
};

class ClientLegoImpl : public LegoClass, public LegoParentClass {
 public:
  ClientLegoImpl(const LegoIdentifier& id, int32_t type);
  ~ClientLegoImpl() override;
  ClientLegoImpl(const ClientLegoImpl&) = delete;
  ClientLegoImpl& operator=(const ClientLegoImpl&) = delete;

  const LegoIdentifier& Get_Identifier() const override { return Identifier; }
  float Get_Scale() const override { return Scale; }
  void Set_Scale(float scale) override;
  float Get_Radius() const override { return Radius; }
  void On_Attached(bool /*flag*/) override {}
  void Update() override;
  void Set_Asset(int32_t base_asset_id, RenderObjClass* render_object) override;
  RenderObjClass* Get_Render_Object() override;
  LegoRef Find(const LegoIdentifier& id) override;
  Matrix3x4 Get_Transform(const LegoIdentifier& id) override;
  void Add(const LegoRef& piece) override;
  LegoRef Remove(const LegoIdentifier& id) override;
  void Take_All(std::vector<LegoRef>& out) override;
  void Set_Data(const char* /*data*/) override {}
  void Set_Parent(LegoParentClass* parent) override;
  LegoParentClass* Clear_Parent() override;
  void On_Radius_Changed() override;
  const Matrix3x4& Get_Attach_Transform() const override { return AttachTransform; }

  void Child_Asset_Changed(const LegoIdentifier& child) override;
  void Child_Radius_Changed(const LegoIdentifier& /*child*/) override { Update_Radius(); }

  int32_t Get_Type() const { return Type; }
  int32_t Get_Base_Asset_ID() const { return BaseAssetID; }
  LegoParentClass* Peek_Parent() const { return Parent; }
  size_t Child_Count() const { return Children.size(); }
  // The number of pieces waiting under that bone.
  size_t Orphan_Count(const char* bone) const;

 protected:
  void Update_Radius();
  void Attach_Child(LegoClass* child, RenderObjClass* robj, LegoMount* knob);
  void Detach_Child(LegoClass* child, RenderObjClass* robj, LegoMount* knob);

 private:
  struct ChildEntry {
    LegoRef Child;
    RefPtr<LegoMount> Knob;
  };

  std::map<std::string, ChildEntry> Children;
  // The pieces waiting under one bone of this piece for their parent to arrive; an entry exists only
  // while its list is not empty.
  using LegoOrphanList = std::vector<LegoRef>;
  std::map<std::string, LegoOrphanList> Orphans;
  LegoIdentifier Identifier;
  int32_t Type;
  int32_t BaseAssetID = -1;
  RefPtr<LegoBoneMap> BoneMap;
  float Scale = 1.0f;
  float Radius = 0.0f;
  bool Flag1 = true;
  bool AttachFlag = true;
  RenderObjClass* RenderObject = nullptr;  // one reference
  Matrix3x4 AttachTransform;
  LegoParentClass* Parent = nullptr;
};

// A new piece showing the asset; null (reported) for an id below 0.
LegoRef Create_Lego(const LegoIdentifier& id, int32_t type, int32_t base_asset_id, RenderObjClass* render_object);
