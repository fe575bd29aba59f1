#pragma once
// Ships and effects for the ship tests: part models written as Q3D chunks (a tree and a hierarchy
// model, so the asset manager builds real hierarchical models with named bones), whose parts are
// the test mesh nodes of client_assets_util.h made by prototypes of the same name.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Qflib/chunkio.h"
#include "app/Client/figures/client_assetmgr.h"
#include "client_assets_util.h"
#include "tests/app/Client/interface/recording_device.h"
#include "tests/engine/models/hlod_fixtures.h"
#include "tests/support/temp_folder.h"

namespace shiptest {

using assettest::Node;

// A prototype whose objects are clones of a template node.
class NodeProto : public PrototypeClass {
 public:
  explicit NodeProto(Node* node) : Template(node) {}
  ~NodeProto() override { Template->Release_Ref(); }
  const char* Get_Name() const override { return Template->Get_Name(); }
  int Get_Class_ID() const override { return Template->Class_ID(); }
  RenderObjClass* Create() override { return Template->Clone(); }

 private:
  Node* Template;
};

struct Bone {
  std::string Name;
  int Parent = 0;
};
// A part of a model: a mesh bound to the pivot of its own name, with one vertex material.
struct Part {
  std::string Name;
  std::string Material;  // "~s1", "~s2", other names are left alone
};

// The hierarchical-model assets of the engine tests, in a client asset manager on the recording device.
class ShipAssets : public hlodtest::ModelAssets {
 protected:
  void SetUp() override {
    Start_Recording_Device();
    ModelAssets::SetUp();
    Assets.reset();
    Assets = std::make_unique<ZLTAssetManager>();
  }
  void TearDown() override {
    ModelAssets::TearDown();
    Stop_Recording_Device();
  }
  ZLTAssetManager* Client_Assets() { return static_cast<ZLTAssetManager*>(Assets.get()); }

  // A model of the name: the tree (root, the bones, one pivot per part) and the hierarchy model
  // binding each part "NAME.PART" to its pivot. Parts are meshes of the test kind.
  void Add_Model(const std::string& name, const std::vector<Bone>& bones, const std::vector<Part>& parts = {}) {
    std::vector<treetest::Pivot> pivots = {{"ROOT", 0xFFFFFFFFu}};
    for (const Bone& b : bones) pivots.push_back({b.Name, uint32_t(b.Parent)});
    std::vector<hlodtest::Node> nodes;
    for (const Part& p : parts) {
      nodes.push_back({0x302, p.Name, uint16_t(pivots.size())});
      pivots.push_back({p.Name, 0});
      Node* mesh = assettest::Mesh((name + "." + p.Name).c_str());
      mesh->Add_Material(p.Material.c_str(), Vector3(0.5f, 0.5f, 0.5f));
      Assets->Add_Prototype(new NodeProto(mesh));
    }
    ASSERT_TRUE(Load([&](ChunkWriterClass& w) {
      treetest::Write_Tree(w, 0x30000, name.c_str(), pivots);
      hlodtest::Write_HModel(w, 0x30000, name, name, nodes);
    }));
  }
  // An object without bones or meshes (an effect), of a class.
  void Add_Object(const char* name, int class_id = RenderObjClass::CLASSID_NULL) {
    Assets->Add_Prototype(new NodeProto(assettest::Container(name, class_id)));
  }
  // A one-pivot animation "TREE.TREE-1" of that many frames (and its tree).
  void Add_Anim(const std::string& tree, uint32_t frames) {
    ASSERT_TRUE(Load([&](ChunkWriterClass& w) {
      treetest::Write_Tree(w, 0x30000, tree.c_str(), {{"ROOT", 0xFFFFFFFFu}});
      animtest::Write_Raw(w, animtest::Raw_Header(0x30000, (tree + "-1").c_str(), tree.c_str(), frames, 30), {});
    }));
  }

  TempFolder Folder;  // the working folder: files the code reads by name
  assettest::MeshHooks Hooks;
};

// The names of the objects on a bone of the model, in order.
inline std::vector<std::string> On_Bone(RenderObjClass* model, const char* bone_name) {
  std::vector<std::string> names;
  int bone = -1;
  for (int b = 0; b < model->Get_Num_Bones(); ++b)
    if (std::string(model->Get_Bone_Name(b)) == bone_name) bone = b;
  if (bone < 0) return {"<no bone>"};
  for (int j = 0; j < model->Get_Num_Sub_Objects_On_Bone(bone); ++j) {
    RenderObjClass* sub = model->Get_Bone_Sub_Object(j, bone);
    names.push_back(sub->Get_Name());
    sub->Release_Ref();
  }
  return names;
}

// The first object on the bone with that name, no reference (null when none).
inline RenderObjClass* Peek_On_Bone(RenderObjClass* model, const char* bone_name, const char* object_name) {
  for (int b = 0; b < model->Get_Num_Bones(); ++b) {
    if (std::string(model->Get_Bone_Name(b)) != bone_name) continue;
    for (int j = 0; j < model->Get_Num_Sub_Objects_On_Bone(b); ++j) {
      RenderObjClass* sub = model->Get_Bone_Sub_Object(j, b);
      sub->Release_Ref();  // the model still holds it
      if (std::string(sub->Get_Name()) == object_name) return sub;
    }
  }
  return nullptr;
}

}  // namespace shiptest
