// The standard static sort list with the mesh renderer's flush behind it: levels drawn from the
// highest down with a flush after each level that drew, refused objects giving no flush.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/core/rinfo.h"
#include "engine/core/rendobj.h"
#include "engine/core/sortlist.h"

namespace {

// One list shared by the objects, the render hook and the flush hook, so their calls can be
// compared as a single sequence.
std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

class Named : public RenderObjClass {
 public:
  explicit Named(std::string name) : Name(std::move(name)) {}
  RenderObjClass* Clone() const override { return new Named(Name); }
  const char* Get_Name() const override { return Name.c_str(); }
  void Set_Name(const char* name) override { Name = name; }
  void Render(RenderContextClass&) override { Events().push_back(Name); }

 private:
  std::string Name;
};

// Refusing in Pre_Render keeps the object's Render from running, but Post_Render is still called
// and leaves its mark in the events.
class Refuse : public RenderHookClass {
 public:
  bool Pre_Render(RenderObjClass*, RenderContextClass&) override { return false; }
  void Post_Render(RenderObjClass* object, RenderContextClass&) override {
    Events().push_back(std::string("after ") + object->Get_Name());
  }
};

class StaticSort : public ::testing::Test {
 protected:
  void SetUp() override {
    Events().clear();
    Saved = QF3DHooks.Mesh_Renderer_Flush;
    // The hook is a plain function pointer, so the lambda can capture nothing and reaches the
    // events through the global function. The old hook is saved first, as the table is shared by
    // the whole program.
    QF3DHooks.Mesh_Renderer_Flush = [] { Events().push_back("flush"); };
  }
  void TearDown() override { QF3DHooks.Mesh_Renderer_Flush = Saved; }
  void (*Saved)() = nullptr;
};

}  // namespace

TEST_F(StaticSort, HigherLevelsFirstWithAFlushAfterEachLevelThatDrew) {
  StandardSortListClass list;
  auto* low = new Named("low");
  auto* high = new Named("high");
  auto* refused = new Named("refused");
  refused->Set_Render_Hook(new Refuse);
  list.Add_To_List(low, 5);
  list.Add_To_List(high, 20);
  list.Add_To_List(low, 5);
  list.Add_To_List(refused, 12);
  list.Add_To_List(high, 0);
  list.Add_To_List(high, 33);
  // Each accepted entry holds one reference: low has its own plus two, high its own plus one.
  // Levels 0 and 33 were not taken, or high would have four.
  EXPECT_EQ(low->Num_Refs(), 3);
  EXPECT_EQ(high->Num_Refs(), 2);
  CameraClass camera;
  RenderContextClass context(camera);
  list.Render_And_Clear(context);
  // Levels run 20, 12, 5. Level 12 drew nothing because its object refused, so no flush follows
  // it, and the two entries at level 5 share one.
  EXPECT_EQ(Events(), (std::vector<std::string>{"high", "flush", "after refused", "low", "low", "flush"}));
  EXPECT_EQ(low->Num_Refs(), 1);
  EXPECT_EQ(high->Num_Refs(), 1);
  EXPECT_EQ(refused->Num_Refs(), 1);
  // Emptied: a second pass draws nothing.
  Events().clear();
  list.Render_And_Clear(context);
  EXPECT_TRUE(Events().empty());
  for (RenderObjClass* obj : {static_cast<RenderObjClass*>(low), static_cast<RenderObjClass*>(high),
                              static_cast<RenderObjClass*>(refused)})
    obj->Release_Ref();
}
