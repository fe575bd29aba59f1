#pragma once
// Small model trees for the client asset and appearance tests: nodes that are meshes (a material
// info and a material description of their own, shared between clones until made unique) or
// containers, with or without bones; and the client mesh hooks over them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Client/figures/client_mesh_hooks.h"
#include "client_assets_desc_util.h"
#include "engine/core/rendobj.h"
#include "engine/mesh/matinfo.h"
#include "engine/mesh/vertmat.h"

namespace assettest {

// The model a mesh node draws: shared by clones until one is made unique.
struct Model {
  MaterialInfoClass* Info = new MaterialInfoClass;
  MeshMaterialDescClass* Desc = nullptr;
  std::vector<int> FirstVertex;  // per polygon
  bool CullingTree = false;
  uint32_t Flags = 0;
  int PositionCopies = 0;
  int MaterialChanges = 0;  // times the mesh renderer was told to take the model again
  ~Model() {
    Info->Release_Ref();
    Delete_Desc(Desc);
  }
};

class Node : public RenderObjClass {
 public:
  Node(const char* name, int class_id) : Name(name), Id(class_id) {}
  Node(const Node& that)
      : RenderObjClass(that), Name(that.Name), Id(that.Id), Polys(that.Polys), Mdl(that.Mdl), Scaled(that.Scaled) {
    for (const auto& [bone, kids] : that.Bones) {
      Bones.push_back({bone, {}});
      for (Node* k : kids) Bones.back().second.push_back(static_cast<Node*>(k->Clone()));
    }
  }
  ~Node() override {
    for (auto& [bone, kids] : Bones)
      for (Node* k : kids) k->Release_Ref();
  }
  RenderObjClass* Clone() const override {
    ++Clones;
    return new Node(*this);
  }
  void Render(RenderContextClass&) override {}
  int Class_ID() const override { return Id; }
  const char* Get_Name() const override { return Name.c_str(); }
  int Get_Num_Polys() const override { return Polys; }
  // With a reference added, as a mesh gives it.
  MaterialInfoClass* Get_Material_Info() override {
    if (!Mdl) return nullptr;
    Mdl->Info->Add_Ref();
    return Mdl->Info;
  }
  void Scale(float factor) override { Scaled *= factor; }

  // Sub-objects: every child of every bone, bone by bone.
  int Get_Num_Sub_Objects() const override {
    int n = 0;
    for (const auto& b : Bones) n += int(b.second.size());
    return n;
  }
  RenderObjClass* Get_Sub_Object(int index) const override {
    for (const auto& b : Bones) {
      if (index < int(b.second.size())) {
        b.second[size_t(index)]->Add_Ref();
        return b.second[size_t(index)];
      }
      index -= int(b.second.size());
    }
    return nullptr;
  }
  bool Remove_Sub_Object(RenderObjClass* object) override {
    for (auto& b : Bones)
      for (auto it = b.second.begin(); it != b.second.end(); ++it)
        if (*it == object) {
          (*it)->Release_Ref();
          b.second.erase(it);
          return true;
        }
    return false;
  }
  // Bones count only when named (an unnamed "bone" holds the plain sub-objects).
  int Get_Num_Bones() const override { return (Bones.empty() || Bones[0].first.empty()) ? 0 : int(Bones.size()); }
  const char* Get_Bone_Name(int bone) const override { return Bones[size_t(bone)].first.c_str(); }
  int Get_Num_Sub_Objects_On_Bone(int bone) const override { return int(Bones[size_t(bone)].second.size()); }
  RenderObjClass* Get_Bone_Sub_Object(int index, int bone) const override {
    Node* n = Bones[size_t(bone)].second[size_t(index)];
    n->Add_Ref();
    return n;
  }
  void Set_Animation(HAnimClass* anim, float frame, int mode) override {
    LastAnim = anim;
    LastFrame = frame;
    LastMode = mode;
  }

  // ---- building ----
  Node* Add(Node* child, const std::string& bone = "") {
    if (Bones.empty() || Bones.back().first != bone) Bones.push_back({bone, {}});
    Bones.back().second.push_back(child);
    return child;
  }
  // Makes this a mesh with a model of the polygons, vertices and passes.
  Node* Make_Model(int polys, int vertices, int passes = 1) {
    Mdl = std::make_shared<Model>();
    Mdl->Desc = New_Desc(polys, vertices, passes);
    Mdl->FirstVertex.assign(size_t(polys), 0);
    Polys = polys;
    return this;
  }
  // A named vertex material with a diffuse colour, added to the info (and, by default, set as the
  // single material of pass 0). The info holds the reference.
  VertexMaterialClass* Add_Material(const char* name, const Vector3& diffuse, bool single = true) {
    auto* vm = new VertexMaterialClass;
    vm->Set_Name(name);
    vm->Set_Diffuse(diffuse);
    vm->Set_Ambient(diffuse);
    Mdl->Info->Add_Vertex_Material(vm);
    if (single) Set_Single_Material(Mdl->Desc, vm);
    vm->Release_Ref();
    return vm;
  }
  VertexMaterialClass* Material(int i) { return Mdl->Info->Peek_Vertex_Material(i); }

  std::string Name;
  int Id;
  int Polys = 0;
  std::shared_ptr<Model> Mdl;
  float Scaled = 1.0f;
  std::vector<std::pair<std::string, std::vector<Node*>>> Bones;
  HAnimClass* LastAnim = nullptr;
  float LastFrame = -1;
  int LastMode = -1;
  mutable int Clones = 0;
  int Uniques = 0;
};

inline Node* Mesh(const char* name, int polys = 2, int vertices = 3) {
  return (new Node(name, RenderObjClass::CLASSID_MESH))->Make_Model(polys, vertices);
}
inline Node* Container(const char* name, int id = RenderObjClass::CLASSID_HLOD) { return new Node(name, id); }
inline Node* As_Node(RenderObjClass* r) { return static_cast<Node*>(r); }

// The client mesh hooks over the test nodes, installed for the test's life.
class MeshHooks {
 public:
  MeshHooks() {
    ClientMeshHooks h;
    h.Peek_Material_Desc = [](RenderObjClass* m) { return As_Node(m)->Mdl ? As_Node(m)->Mdl->Desc : nullptr; };
    h.Make_Model_Unique = [](RenderObjClass* m) {
      Node* n = As_Node(m);
      ++n->Uniques;
      if (!n->Mdl || n->Mdl.use_count() == 1) return;
      auto copy = std::make_shared<Model>();
      copy->Info->Release_Ref();
      copy->Info = new MaterialInfoClass(*n->Mdl->Info);
      copy->Desc = Copy_Desc(n->Mdl->Desc);
      copy->FirstVertex = n->Mdl->FirstVertex;
      copy->CullingTree = n->Mdl->CullingTree;
      copy->Flags = n->Mdl->Flags;
      // The copy's single materials are the copy's own vertex materials, pass by pass.
      for (int p = 0; p < Pass_Count(copy->Desc); ++p)
        for (int i = 0; i < n->Mdl->Info->Vertex_Material_Count(); ++i)
          if (Single_Material(copy->Desc, p) == n->Mdl->Info->Peek_Vertex_Material(i))
            Set_Single_Material(copy->Desc, copy->Info->Peek_Vertex_Material(i), p);
      n->Mdl = copy;
    };
    h.Make_Positions_Unique = [](RenderObjClass* m) { ++As_Node(m)->Mdl->PositionCopies; };
    h.Material_Changed = [](RenderObjClass* m) { ++As_Node(m)->Mdl->MaterialChanges; };
    h.Get_Model_Flags = [](RenderObjClass* m) { return As_Node(m)->Mdl->Flags; };
    h.Has_Culling_Tree = [](RenderObjClass* m) { return As_Node(m)->Mdl->CullingTree; };
    h.Generate_Culling_Tree = [](RenderObjClass* m) { As_Node(m)->Mdl->CullingTree = true; };
    h.Get_Polygon_Vertex = [](RenderObjClass* m, int poly, int) { return As_Node(m)->Mdl->FirstVertex[size_t(poly)]; };
    h.Get_Anim_Frame_Count = [](const HAnimClass*) { return 11; };
    Set_Client_Mesh_Hooks(h);
  }
  ~MeshHooks() { Set_Client_Mesh_Hooks(ClientMeshHooks{}); }
};

}  // namespace assettest
