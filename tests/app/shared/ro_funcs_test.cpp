/*
 * Checks functions that work on whole trees of render objects, along with the sphere and texel
 * arithmetic beside them. Node stands in for the engine's objects and records what it is told, so
 * a test builds a small tree, makes one call on the top and reads the fields back. The tree
 * functions reach children through Get_Sub_Object and know a mesh by its material information.
 */
#include "app/shared/ro_funcs.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/rendobj.h"
#include "engine/math/sphere.h"
#include "engine/mesh/matinfo.h"
#include "tests/support/report_capture.h"

namespace {

// A node of a test tree: a mesh when it has material information, else a container of its children.
class Node : public RenderObjClass {
 public:
  explicit Node(bool mesh = false, int level = 0) : Mesh(mesh), Level(level) {}
  ~Node() override {
    // The node owns one reference to each child, so destroying the top frees the whole tree.
    for (Node* c : Children) c->Release_Ref();
    Info->Release_Ref();
  }
  void Render(RenderContextClass&) override {}
  MaterialInfoClass* Get_Material_Info() override {
    if (!Mesh) return nullptr;
    // The caller gets a reference of its own to release; the node's first one stays for the
    // destructor. Get_Sub_Object follows the same rule.
    Info->Add_Ref();
    return Info;
  }
  MaterialInfoClass* Info = new MaterialInfoClass();
  int Class_ID() const override { return Id; }
  int Get_Num_Sub_Objects() const override { return static_cast<int>(Children.size()); }
  RenderObjClass* Get_Sub_Object(int i) const override {
    Children[i]->Add_Ref();
    return Children[i];
  }
  int Get_Sort_Level() const override { return Level; }
  void Set_Sort_Level(int level) override { Level = level; }
  int Get_LOD_Count() const override { return Lods; }
  void Set_LOD_Level(int level) override { Lod = level; }
  // Takes over the reference that the child was created with, so none is added here.
  Node* Add(Node* child) {
    Children.push_back(child);
    return child;
  }
  bool Mesh;
  int Level;
  int Id = CLASSID_NULL;
  int Lods = 1, Lod = -1;
  // Stays at -1 until the emissive hook has reached this node.
  float Emissive = -1;
  std::vector<Node*> Children;
};

bool Test_Emissive(RenderObjClass* mesh, float r, float, float) {
  // The cast holds because the trees in these tests are made of Node objects only.
  static_cast<Node*>(mesh)->Emissive = r;
  return true;
}

TEST(RenderObjFunctions, RaiseSortLevelFromTheLowestSubObject) {
  struct Case {
    int Own, A, B, Delta;
    bool Set;
    int Own_After, Sub_After;
  };
  const Case cases[] = {
      {0, 5, 3, 0, true, 3, 2},   // base from the lowest non-zero sub-object level
      {0, 0, 0, -1, true, 31, 30},  // no levels below: 32
      {0, 0, 0, 0, false, 0, 0},  // 32 is out of range
      {1, 4, 4, -1, false, 1, 4},  // 0 is out of range
      {10, 0, 0, -1, true, 9, 8},
  };
  for (const Case& c : cases) {
    Node top(false, c.Own);
    Node* a = top.Add(new Node(true, c.A));
    top.Add(new Node(true, c.B));
    Node* grand = a->Add(new Node(true, 0));
    // The base is the object's own level if it is not 0, else the lowest non-zero level below,
    // else 32; Delta is then added. In the first row the base is 3, so the top gets 3, its
    // children 2 and the grandchild 1. A result of 0 or 32 is refused and the top keeps its level.
    EXPECT_EQ(Raise_Sort_Level(&top, c.Delta), c.Set);
    EXPECT_EQ(top.Level, c.Own_After);
    if (c.Set) {
      EXPECT_EQ(a->Level, c.Sub_After);
      EXPECT_EQ(grand->Level, c.Sub_After - 1) << "steps down by one per generation";
    }
  }
}

TEST(RenderObjFunctions, SortLevelAndDetailReachTheWholeTree) {
  Node top;
  Node* a = top.Add(new Node);
  Node* b = a->Add(new Node(true));
  // Levels count from 0, so four of them make 3 the highest, while the top with its single level
  // gets 0.
  a->Lods = 4;
  EXPECT_EQ(Set_Sort_Level_Recursive(&top, 7, false), 1);
  EXPECT_EQ(b->Level, 7);
  Set_LOD_To_Max_Recursive(&top);
  EXPECT_EQ(top.Lod, 0);
  EXPECT_EQ(a->Lod, 3);
}

TEST(RenderObjFunctions, MeshFunctionsWalkToTheMeshes) {
  Node no_mesh;
  no_mesh.Add(new Node);
  Node tree;
  Node* m1 = tree.Add(new Node(true));
  Node* inner = tree.Add(new Node);
  // This mesh lies one container deeper than the other, so a walk over direct children alone would
  // miss it.
  Node* m2 = inner->Add(new Node(true));
  EXPECT_FALSE(Set_Render_Obj_Highlight_Shader(&no_mesh));
  EXPECT_TRUE(Set_Render_Obj_Highlight_Shader(&tree));
  RenderObjMeshHooks hooks;
  hooks.Set_Emissive = &Test_Emissive;
  Set_Render_Obj_Mesh_Hooks(hooks);
  EXPECT_FALSE(Set_Render_Obj_Emissive(&no_mesh, 1, 1, 1));
  EXPECT_TRUE(Set_Render_Obj_Emissive(&tree, 0.5f, 0.5f, 0.5f));
  EXPECT_EQ(m1->Emissive, 0.5f);
  EXPECT_EQ(m2->Emissive, 0.5f);
  EXPECT_EQ(Make_Render_Obj_Unique(&tree, false), 2);
  // The hooks are shared by the whole program; clearing them keeps Test_Emissive, which expects a
  // Node, out of later calls.
  Set_Render_Obj_Mesh_Hooks(RenderObjMeshHooks{});
}

TEST(RenderObjFunctions, SpheresGrowToEncloseEachOther) {
  struct Case {
    SphereClass A, B, Expected;
  };
  const Case cases[] = {
      {{{0, 0, 0}, 1}, {{0, 0, 0}, 2}, {{0, 0, 0}, 2}},    // same centre
      {{{0, 0, 0}, 10}, {{1, 0, 0}, 1}, {{0, 0, 0}, 10}},  // the first holds the second
      {{{0, 0, 0}, 1}, {{1, 0, 0}, 10}, {{1, 0, 0}, 10}},  // the second holds the first
      {{{0, 0, 0}, 1}, {{4, 0, 0}, 1}, {{2, 0, 0}, 3}},
  };
  for (const Case& c : cases) {
    SphereClass s = c.A;
    // In the last row the spheres span -1 to 5 along X, a width of 6, which gives centre 2 and
    // radius 3.
    Grow_Sphere(s, c.B);
    EXPECT_FLOAT_EQ(s.Center.x, c.Expected.Center.x);
    EXPECT_FLOAT_EQ(s.Radius, c.Expected.Radius);
  }
  ReportCapture reports;
  Node top;
  EXPECT_EQ(Get_Bounds_With_Emitters(nullptr, &top), 0);
  EXPECT_TRUE(reports.Contains("!sphere"));
}

TEST(RenderObjFunctions, TexelAtThePaletteEdgeStaysInside) {
  struct Case {
    int Size;
    float Fraction;
    int Texel;
  };
  const Case cases[] = {{64, 0.999f, 63}, {64, 1.0f, 63}, {64, 0.5f, 32}, {64, 0.0f, 0},
                        {64, -0.5f, 0},   {64, 7.0f, 63}, {1, 0.9f, 0},   {0, 0.5f, 0}};
  // The fraction times the size is cut to a whole number and held within 0 to Size - 1: 0.999 * 64
  // is 63.9 and gives 63, while 1.0 would give 64 and is held at 63. A size of 0 gives 0.
  for (const Case& c : cases) EXPECT_EQ(Texel_Of(c.Size, c.Fraction), c.Texel) << c.Size << " " << c.Fraction;
  ReportCapture reports;
  Node not_a_mesh;
  // A node that is no mesh has no material information, so the result is black and a report.
  RenderObjColor black = Get_Render_Obj_Texel(&not_a_mesh, 0.5f, 0.5f);
  EXPECT_EQ(black.R + black.G + black.B, 0.0f);
  EXPECT_TRUE(reports.Contains("!material"));
}

}  // namespace
