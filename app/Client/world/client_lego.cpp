/*
 * Implements one piece of a model built from pieces hung on each other's bones. Splitting an
 * identifier against the piece's own tells which bone leads to the wanted piece and whether it is
 * a direct child or deeper; deeper requests are passed to the child on that bone. Pieces whose
 * branch has no child yet wait in Orphans under that bone until one is added. Changes of radius
 * and asset travel the other way, through Parent.
 */
#include "app/Client/world/client_lego.h"

#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"

namespace {

std::string Key_Of(const StringClass& bone) { return std::string(bone.Peek_Buffer()); }

}  // namespace

ClientLegoImpl::ClientLegoImpl(const LegoIdentifier& id, int32_t type) : Identifier(id), Type(type) {}

ClientLegoImpl::~ClientLegoImpl() {
  // Children are expected to be gone by now. If not, Take_All unhooks them while RenderObject is
  // still held, and their references are dropped with the local list.
  G_ASSERT(Children.empty() && Orphans.empty());
  if (!Children.empty() || !Orphans.empty()) {
    std::vector<LegoRef> rest;
    Take_All(rest);
  }
  Parent = nullptr;
  if (RenderObject != nullptr) RenderObject->Release_Ref();
  RenderObject = nullptr;
}

size_t ClientLegoImpl::Orphan_Count(const char* bone) const {
  auto it = Orphans.find(bone != nullptr ? bone : "");
  return it == Orphans.end() ? 0 : it->second.size();
}

RenderObjClass* ClientLegoImpl::Get_Render_Object() {
  if (RenderObject != nullptr) RenderObject->Add_Ref();
  return RenderObject;
}

// The model is a parameter because Set_Asset hangs children on the new model before it becomes
// RenderObject. A child without a model of its own gets the bone's transform but no parent, and
// Detach_Child mirrors that.
void ClientLegoImpl::Attach_Child(LegoClass* child, RenderObjClass* robj, LegoMount* knob) {
  FAIL_IF(child == nullptr);
  if (child == nullptr) return;
  FAIL_IF(knob == nullptr);
  if (knob == nullptr) return;
  child->On_Attached(AttachFlag);
  if (robj == nullptr) return;
  robj->Take_Bone_Control(knob->BoneIndex);
  robj->Set_Controlled_Bone_Transform(knob->BoneIndex, child->Get_Attach_Transform(), false);
  RenderObjClass* child_robj = child->Get_Render_Object();
  if (child_robj != nullptr) {
    robj->Attach_To_Bone(child_robj, knob->BoneName.Peek_Buffer());
    child_robj->Release_Ref();
    child->Set_Parent(this);
  }
}

void ClientLegoImpl::Detach_Child(LegoClass* child, RenderObjClass* robj, LegoMount* knob) {
  FAIL_IF(child == nullptr);
  if (child == nullptr) return;
  FAIL_IF(knob == nullptr);
  if (knob == nullptr) return;
  if (robj == nullptr) return;
  robj->Release_Bone_Control(knob->BoneIndex);
  RenderObjClass* child_robj = child->Get_Render_Object();
  robj->Remove_Sub_Object(child_robj);
  if (child_robj != nullptr) child_robj->Release_Ref();
  // Only a child that was hung (it had a model) knows this piece as its parent.
  if (child_robj != nullptr) child->Clear_Parent();
}

// The radius is the larger of the piece's own and the farthest reach of a hung child, which is the
// child's radius plus its bone's distance from the model's position. With an own radius of 3, a
// child of radius 2 on a bone 4 away gives 6, while one 0.5 away reaches 2.5 and leaves 3.
void ClientLegoImpl::Update_Radius() {
  FAIL_IF(!BoneMap);
  if (!BoneMap) {
    if (Radius != 0.0f) {
      Radius = 0.0f;
      On_Radius_Changed();
    }
    return;
  }
  const float base = BoneMap->Get_Radius();
  if (RenderObject == nullptr) {
    Radius = base;
    On_Radius_Changed();
    return;
  }
  float m = 0.0f;
  const Vector3 origin = RenderObject->Get_Position();
  for (auto& [bone, entry] : Children) {
    // A child without a knob is not hung on the model, so it adds no reach.
    if (!entry.Knob || !entry.Child) continue;
    const Matrix3x4& t = RenderObject->Get_Bone_Transform(bone.c_str());
    const float d = (t.Get_Translation() - origin).Length();
    const float r = entry.Child->Get_Radius() + d;
    if (r > m) m = r;
  }
  Radius = base > m ? base : m;
  On_Radius_Changed();
}

void ClientLegoImpl::On_Radius_Changed() {
  // The report ends at a piece without a parent, which is either the root or a piece that is not
  // hung.
  if (Parent != nullptr) Parent->Child_Radius_Changed(Identifier);
}

void ClientLegoImpl::Set_Asset(int32_t base_asset_id, RenderObjClass* render_object) {
  BoneMap = Get_Lego_Bone_Map(base_asset_id);
  BaseAssetID = base_asset_id;
  Radius = BoneMap->Get_Radius();
  // Runs before RenderObject is replaced: each child is taken off the old model and hung on the
  // new one. The knob is looked up again, and a child whose bone the new map lacks stays in
  // Children without being hung.
  for (auto& [bone, entry] : Children) {
    if (entry.Knob) Detach_Child(entry.Child.Peek(), RenderObject, entry.Knob.Peek());
    entry.Knob = BoneMap->Find_Mount(bone.c_str());
    if (entry.Knob) Attach_Child(entry.Child.Peek(), render_object, entry.Knob.Peek());
  }
  // The new reference is taken before the old one is released, so passing the current model again
  // cannot destroy it.
  if (render_object != nullptr) render_object->Add_Ref();
  if (RenderObject != nullptr) RenderObject->Release_Ref();
  RenderObject = render_object;
  if (RenderObject != nullptr) {
    // The inverse brings this piece's ATTACH bone onto the bone it hangs from. For a model at the
    // origin with an unrotated ATTACH at (0, 0, 2), it shifts by (0, 0, -2).
    RenderObject->Get_Bone_Transform("ATTACH").Get_Inverse(AttachTransform);
  } else {
    AttachTransform.Make_Identity();
  }
  Update_Radius();
  // Comes last because the parent reads this piece's attach transform in answer.
  if (Parent != nullptr) Parent->Child_Asset_Changed(Identifier);
}

// Places the knob's bone again by the child's new attach transform. The child must be a direct one
// that is hung on a knob.
void ClientLegoImpl::Child_Asset_Changed(const LegoIdentifier& child) {
  LegoIdentifierSplit split(Identifier, child);
  FAIL_IF(split.Is_Invalid());
  if (split.Is_Invalid()) return;
  auto it = Children.find(Key_Of(split.Bone));
  FAIL_IF(it == Children.end());
  if (it == Children.end()) return;
  FAIL_IF(!it->second.Child);
  if (!it->second.Child) return;
  FAIL_IF(!it->second.Knob);
  if (!it->second.Knob) return;
  if (RenderObject == nullptr) return;
  const int i = it->second.Knob->BoneIndex;
  RenderObject->Release_Bone_Control(i);
  RenderObject->Take_Bone_Control(i);
  RenderObject->Set_Controlled_Bone_Transform(i, it->second.Child->Get_Attach_Transform(), false);
}

void ClientLegoImpl::Set_Scale(float scale) {
  if (scale == Scale) return;
  Scale = scale;
  // Children are scaled first, since Update_Radius reads their radii.
  for (auto& [bone, entry] : Children)
    if (entry.Child) entry.Child->Set_Scale(scale);
  Update_Radius();
}

void ClientLegoImpl::Update() {
  // A child's step may not change this piece's children; a copy keeps the walk safe if it does.
  std::vector<LegoRef> children;
  for (auto& [bone, entry] : Children) children.push_back(entry.Child);
  for (LegoRef& c : children)
    if (c) c->Update();
}

// Gives null for an empty identifier or a piece that is not there. Orphans are searched only when
// the bone has no child, as a bone with a child keeps none waiting.
LegoRef ClientLegoImpl::Find(const LegoIdentifier& id) {
  if (id.Get_Count() == 0) return LegoRef();
  LegoIdentifierSplit split(Identifier, id);
  FAIL_IF(split.Is_Invalid());
  if (split.Is_Invalid()) return LegoRef();
  const std::string bone = Key_Of(split.Bone);
  auto it = Children.find(bone);
  if (split.Status == SPLIT_CHILD) return it == Children.end() ? LegoRef() : it->second.Child;
  if (it != Children.end()) return it->second.Child ? it->second.Child->Find(id) : LegoRef();
  auto orphans = Orphans.find(bone);
  if (orphans == Orphans.end()) return LegoRef();
  for (const LegoRef& piece : orphans->second)
    if (piece && piece->Get_Identifier() == id) return piece;
  return LegoRef();
}

// An empty or invalid identifier gives this piece's own transform. For a direct child, or a deeper
// piece whose branch is missing, the result is the transform of the bone where the branch hangs.
Matrix3x4 ClientLegoImpl::Get_Transform(const LegoIdentifier& id) {
  if (id.Get_Count() == 0) {
    FAIL_IF(RenderObject == nullptr);
    if (RenderObject == nullptr) return Matrix3x4();
    return RenderObject->Get_Transform();
  }
  LegoIdentifierSplit split(Identifier, id);
  if (split.Is_Invalid()) {
    FAIL_IF(split.Is_Invalid());
    FAIL_IF(RenderObject == nullptr);
    if (RenderObject == nullptr) return Matrix3x4();
    return RenderObject->Get_Transform();
  }
  const std::string bone = Key_Of(split.Bone);
  auto it = Children.find(bone);
  if (split.Status == SPLIT_DESCENDANT && it != Children.end() && it->second.Child)
    return it->second.Child->Get_Transform(id);
  FAIL_IF(RenderObject == nullptr);
  if (RenderObject == nullptr) return Matrix3x4();
  if (!BoneMap) return RenderObject->Get_Transform();
  RefPtr<LegoMount> mount = BoneMap->Find_Mount(bone.c_str());
  if (mount) return RenderObject->Get_Bone_Transform(mount->BoneIndex);
  return RenderObject->Get_Bone_Transform(bone.c_str());
}

// Files the piece by its identifier: as a direct child, passed down to the child on its branch, or
// as an orphan when that child is missing. Adding on an occupied bone replaces the child there.
void ClientLegoImpl::Add(const LegoRef& piece) {
  if (!piece) return;
  LegoIdentifierSplit split(Identifier, piece->Get_Identifier());
  FAIL_IF(split.Is_Invalid());
  if (split.Is_Invalid()) return;
  const std::string bone = Key_Of(split.Bone);
  auto it = Children.find(bone);
  if (split.Status == SPLIT_DESCENDANT) {
    if (it != Children.end() && it->second.Child)
      it->second.Child->Add(piece);
    else
      Orphans[bone].push_back(piece);
    return;
  }
  if (it != Children.end()) {
    // A replacement takes over everything that hung below the piece it replaces.
    std::vector<LegoRef> below;
    LegoRef old = it->second.Child;
    if (old) old->Take_All(below);
    if (it->second.Knob && old) Detach_Child(old.Peek(), RenderObject, it->second.Knob.Peek());
    it->second.Child = piece;
    if (it->second.Knob) {
      Attach_Child(piece.Peek(), RenderObject, it->second.Knob.Peek());
      Update_Radius();
    }
    // Take_All lists deeper pieces before the ones they hang on. A grandchild added first
    // therefore waits among the new piece's orphans and is claimed when its own parent is added
    // next.
    for (LegoRef& p : below) piece->Add(p);
    return;
  }
  ChildEntry entry;
  entry.Child = piece;
  if (BoneMap) entry.Knob = BoneMap->Find_Mount(bone.c_str());
  // Both values are copied out before entry is moved into the map; the map's reference keeps the
  // mount alive for the plain pointer.
  const bool hung = static_cast<bool>(entry.Knob);
  LegoMount* knob = entry.Knob.Peek();
  Children.emplace(bone, std::move(entry));
  if (hung) {
    Attach_Child(piece.Peek(), RenderObject, knob);
    Update_Radius();
  }
  auto orphans = Orphans.find(bone);
  if (orphans != Orphans.end()) {
    // The bone now has a child, so its waiting pieces go to that child and the list is erased.
    // Find and Remove depend on a bone not having both.
    LegoOrphanList waiting = std::move(orphans->second);
    Orphans.erase(orphans);
    for (LegoRef& p : waiting) piece->Add(p);
  }
}

// Returns the removed piece alone, or null when it is not found. What hung below a removed child
// stays behind as orphans of its bone.
LegoRef ClientLegoImpl::Remove(const LegoIdentifier& id) {
  LegoIdentifierSplit split(Identifier, id);
  FAIL_IF(split.Is_Invalid());
  if (split.Is_Invalid()) return LegoRef();
  const std::string bone = Key_Of(split.Bone);
  auto it = Children.find(bone);
  if (split.Status == SPLIT_DESCENDANT) {
    if (it != Children.end()) return it->second.Child ? it->second.Child->Remove(id) : LegoRef();
    auto orphans = Orphans.find(bone);
    if (orphans == Orphans.end()) return LegoRef();
    LegoOrphanList& list = orphans->second;
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i] && list[i]->Get_Identifier() == id) {
        // Takes a reference before the list drops its own, which keeps the piece alive for the
        // caller.
        LegoRef found = list[i];
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        if (list.empty()) Orphans.erase(orphans);
        return found;
      }
    }
    return LegoRef();
  }
  if (it == Children.end()) return LegoRef();
  LegoRef child = it->second.Child;
  RefPtr<LegoMount> knob = it->second.Knob;
  if (child) {
    // The descendants wait here for a replacement.
    std::vector<LegoRef> below;
    child->Take_All(below);
    if (!below.empty()) {
      LegoOrphanList& list = Orphans[bone];
      for (LegoRef& p : below) list.push_back(p);
    }
  }
  // Erased before Update_Radius so that the removed child no longer counts; the local references
  // keep the child and its knob alive for Detach_Child.
  Children.erase(it);
  if (knob && child) {
    Detach_Child(child.Peek(), RenderObject, knob.Peek());
    Update_Radius();
  }
  return child;
}

// Empties this piece and appends everything below it to out, unhooked, with each child after its
// own descendants and this piece's orphans last.
void ClientLegoImpl::Take_All(std::vector<LegoRef>& out) {
  // The map is moved out first because the children report radius changes to this piece during the
  // walk, and it must not be changed or read while half emptied.
  std::map<std::string, ChildEntry> children = std::move(Children);
  Children.clear();
  for (auto& [bone, entry] : children) {
    if (!entry.Child) continue;
    entry.Child->Take_All(out);
    if (entry.Knob) Detach_Child(entry.Child.Peek(), RenderObject, entry.Knob.Peek());
    out.push_back(entry.Child);
  }
  std::map<std::string, LegoOrphanList> orphans = std::move(Orphans);
  Orphans.clear();
  for (auto& [bone, list] : orphans)
    for (LegoRef& p : list) out.push_back(p);
  Update_Radius();
}

// A piece hangs under one parent at a time, so Clear_Parent must come before a new parent is set.
// No reference to the parent is taken.
void ClientLegoImpl::Set_Parent(LegoParentClass* parent) {
  G_ASSERT(parent != nullptr);
  G_ASSERT(Parent == nullptr);
  Parent = parent;
}

LegoParentClass* ClientLegoImpl::Clear_Parent() {
  G_ASSERT(Parent != nullptr);
  LegoParentClass* old = Parent;
  Parent = nullptr;
  return old;
}

// Gives null for a negative asset id. The model may be null; otherwise the piece takes its own
// reference and the caller keeps theirs.
LegoRef Create_Lego(const LegoIdentifier& id, int32_t type, int32_t base_asset_id, RenderObjClass* render_object) {
  FAIL_IF(base_asset_id < 0);
  if (base_asset_id < 0) return LegoRef();
  LegoRef piece = LegoRef::Adopt(new ClientLegoImpl(id, type));
  piece->Set_Asset(base_asset_id, render_object);
  return piece;
}
