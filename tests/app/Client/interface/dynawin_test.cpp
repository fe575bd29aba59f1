/*
 * Builds small trees of stacks and leaf blocks of known size, lays them out and compares sizes and
 * positions with figures worked out by hand. A second group reads window styles from INI text, and
 * a third puts whole windows on a test frame model whose sizing calls are logged. Coordinates have
 * y up, so rows further down a stack have more negative y. The style file, the frame hooks and the
 * frame log are shared by the whole process, so the fixtures set them up before a window is built
 * and reset the file and hooks afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Qflib/ini.h"
#include "app/Client/interface/dynawin.h"
#include "engine/core/assetmgr.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/math/aabox.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_folder.h"

namespace {

// A render object of a fixed size whose box's top-left corner is its origin (y up).
class Block : public RenderObjClass {
 public:
  Block(float w, float h) : W(w), H(h) {}
  void Render(RenderContextClass&) override {}
  // The box is given as centre and half extents. A 40 x 10 block has centre (20, -5) and half
  // extents (20, 5), so it covers x 0..40 and y -10..0, and its layout position is directly its
  // top-left corner.
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override {
    box = AlignedBoxClass(Vector3(W * 0.5f, -H * 0.5f, 0), Vector3(W * 0.5f, H * 0.5f, 0));
  }
  float W, H;
};

// The creation reference on the block is dropped once the element is built, so the element has to
// hold its own for the block to outlive this call.
RefPtr<DynamicWindowBase> Leaf(float w, float h, int flags) {
  auto* block = new Block(w, h);
  auto leaf = RefPtr<DynamicWindowBase>::Adopt(new DynamicWindowElement(block, flags));
  block->Release_Ref();
  return leaf;
}

// The cast is unchecked: pass only nodes made by Leaf, not stacks. The pointer is borrowed and
// lasts no longer than the node.
DynamicRenderObjectWindow* As_Leaf(const RefPtr<DynamicWindowBase>& node) {
  return static_cast<DynamicRenderObjectWindow*>(node.Peek());
}

// The file is found by its bare name while the temporary folder exists, so it is loaded before
// returning. Callers use the loaded object after the folder has gone out of scope.
std::unique_ptr<INIClass> Ini(const std::string& text) {
  TempFolder folder;
  folder.Write_Text("w.ini", text);
  auto ini = std::make_unique<INIClass>();
  ini->Load_File("w.ini");
  return ini;
}

// The children need 10 + 20 of the 50 units, which leaves 20 spare. One expanding child takes all
// 20, two take 10 each, and with none the spare stays unused below the second child.
TEST(DynaWinLayout, VerticalSharesSpareHeightAmongExpandingChildren) {
  struct Case {
    int FirstFlags, SecondFlags;
    float FirstH, SecondH, SecondY;
  };
  const Case cases[] = {
      {DWF_EXPAND_Y, 0, 30, 20, -30},
      {0, DWF_EXPAND_Y, 10, 40, -10},
      {DWF_EXPAND_Y, DWF_EXPAND_Y, 20, 30, -20},
      {0, 0, 10, 20, -10},
  };
  for (const Case& c : cases) {
    auto stack = RefPtr<VerticalDynamicWindow>::Adopt(new VerticalDynamicWindow(0));
    // Top alignment makes the object's position equal the top edge of its slot. Centred, a block
    // 20 high in a slot 40 high would sit 10 units lower and hide where the slot starts.
    auto a = Leaf(40, 10, c.FirstFlags | DWF_ALIGN_TOP);
    auto b = Leaf(40, 20, c.SecondFlags | DWF_ALIGN_TOP);
    stack->Append(a);
    stack->Append(b);
    EXPECT_FLOAT_EQ(stack->Get_Min_Size().y, 30);
    stack->Layout(Vector2(0, 0), Vector2(40, 50));
    EXPECT_FLOAT_EQ(a->Get_Size().y, c.FirstH) << c.FirstFlags << "/" << c.SecondFlags;
    EXPECT_FLOAT_EQ(b->Get_Size().y, c.SecondH) << c.FirstFlags << "/" << c.SecondFlags;
    EXPECT_FLOAT_EQ(As_Leaf(b)->Get_Layout_Position().y, c.SecondY) << c.FirstFlags << "/" << c.SecondFlags;
  }
}

TEST(DynaWinLayout, ChildPlacedAcrossTheStackByItsAlignment) {
  // X and W are the position and size across the stack. The horizontal cases reuse them for y and
  // height.
  struct Case {
    int Flags;
    float X, W;
  };
  // A child 30 wide in a vertical stack 100 wide laid out at x = 5. An expanding child gets the whole
  // width and centres its object in it.
  const Case vertical[] = {{0, 40, 30}, {DWF_ALIGN_RIGHT, 75, 30}, {DWF_ALIGN_LEFT, 5, 30}, {DWF_EXPAND_X, 40, 100},
                           {DWF_EXPAND_X | DWF_ALIGN_LEFT, 5, 100}};
  for (const Case& c : vertical) {
    auto stack = RefPtr<VerticalDynamicWindow>::Adopt(new VerticalDynamicWindow(0));
    auto child = Leaf(30, 10, c.Flags);
    stack->Append(child);
    // Centred is 5 + (100 - 30) / 2 = 40 and right-aligned is 5 + 100 - 30 = 75.
    stack->Layout(Vector2(5, 0), Vector2(100, 10));
    EXPECT_FLOAT_EQ(child->Get_Size().x, c.W) << c.Flags;
    EXPECT_FLOAT_EQ(As_Leaf(child)->Get_Layout_Position().x, c.X) << c.Flags;
  }
  // A child 10 high in a horizontal stack 40 high laid out at y = 0 (y up).
  const Case horizontal[] = {{0, -15, 10}, {DWF_ALIGN_BOTTOM, -30, 10}, {DWF_ALIGN_TOP, 0, 10}, {DWF_EXPAND_Y, -15, 40},
                             {DWF_EXPAND_Y | DWF_ALIGN_TOP, 0, 40}};
  for (const Case& c : horizontal) {
    auto stack = RefPtr<HorizontalDynamicWindow>::Adopt(new HorizontalDynamicWindow(0));
    auto child = Leaf(30, 10, c.Flags);
    stack->Append(child);
    // Centred is -(40 - 10) / 2 = -15 and bottom-aligned is -(40 - 10) = -30.
    stack->Layout(Vector2(0, 0), Vector2(30, 40));
    EXPECT_FLOAT_EQ(child->Get_Size().y, c.W) << c.Flags;
    EXPECT_FLOAT_EQ(As_Leaf(child)->Get_Layout_Position().y, c.X) << c.Flags;
  }
}

TEST(DynaWinLayout, HorizontalMinimumAndSharesMirrorVertical) {
  auto row = RefPtr<HorizontalDynamicWindow>::Adopt(new HorizontalDynamicWindow(0));
  auto a = Leaf(10, 5, DWF_EXPAND_X);
  auto b = Leaf(20, 8, 0);
  row->Append(a);
  row->Append(b);
  // Widths add up along the row (10 + 20), while the height is that of the tallest child, 8.
  EXPECT_FLOAT_EQ(row->Get_Min_Size().x, 30);
  EXPECT_FLOAT_EQ(row->Get_Min_Size().y, 8);
  // The container expands as its children do.
  EXPECT_TRUE(row->Has_Flags(DWF_EXPAND_X));
  EXPECT_FALSE(row->Has_Flags(DWF_EXPAND_Y));
  // The 20 spare units all go to the expanding child, which grows from 10 to 30 and pushes its
  // neighbour to x = 30.
  row->Layout(Vector2(0, 0), Vector2(50, 8));
  EXPECT_FLOAT_EQ(a->Get_Size().x, 30);
  EXPECT_FLOAT_EQ(As_Leaf(b)->Get_Layout_Position().x, 30);
}

TEST(DynaWinLayout, UndersizedStackReportsAndKeepsMinimumHeights) {
  ReportCapture reports;
  auto stack = RefPtr<VerticalDynamicWindow>::Adopt(new VerticalDynamicWindow(0));
  auto a = Leaf(10, 10, DWF_EXPAND_Y | DWF_ALIGN_TOP);
  auto b = Leaf(10, 20, DWF_ALIGN_TOP);
  stack->Append(a);
  stack->Append(b);
  // The children need 30 units and get 15. The shortfall is reported but not taken from the
  // expanding child, so the second child still starts at -10 and runs past the given height.
  stack->Layout(Vector2(0, 0), Vector2(10, 15));
  EXPECT_TRUE(reports.Contains("excess_y < 0"));
  EXPECT_FLOAT_EQ(a->Get_Size().y, 10);
  EXPECT_FLOAT_EQ(As_Leaf(b)->Get_Layout_Position().y, -10);
}

TEST(DynaWinLayout, HolesTakeNoRoom) {
  auto stack = RefPtr<VerticalDynamicWindow>::Adopt(new VerticalDynamicWindow(0));
  auto a = Leaf(10, 10, DWF_ALIGN_TOP);
  auto b = Leaf(10, 20, DWF_ALIGN_TOP);
  auto c = Leaf(10, 30, DWF_ALIGN_TOP);
  stack->Append(a);
  stack->Append(b);
  stack->Set_Element(c, 4);  // positions 2 and 3 are holes
  EXPECT_EQ(stack->Get_Child_Count(), 5);
  EXPECT_FLOAT_EQ(stack->Get_Min_Size().y, 60);
  stack->Layout(Vector2(0, 0), stack->Get_Min_Size());
  EXPECT_FLOAT_EQ(As_Leaf(c)->Get_Layout_Position().y, -30);
  // Removal also clears the child's parent. The test's own reference keeps the child alive for the
  // checks that follow.
  EXPECT_TRUE(stack->Remove_Child(b.Peek()));
  EXPECT_EQ(b->Peek_Parent(), nullptr);
  EXPECT_FLOAT_EQ(stack->Get_Min_Size().y, 40);
  // Positions are read after a fresh layout with the new minimum of 10 + 30.
  stack->Layout(Vector2(0, 0), stack->Get_Min_Size());
  EXPECT_FLOAT_EQ(As_Leaf(c)->Get_Layout_Position().y, -10);
  EXPECT_FALSE(stack->Remove_Child(b.Peek()));
}

TEST(DynaWinLayout, FlagsAlignmentAndParentReports) {
  auto leaf = Leaf(10, 10, 0x46);
  // The new alignment replaces the old one instead of being added to it: 0x40 goes, 0x20 comes in
  // and the low bits 0x06 stay.
  leaf->Set_Alignment(0x20);
  EXPECT_EQ(leaf->Get_Flags(), 0x26);
  ReportCapture reports;
  auto stack = RefPtr<VerticalDynamicWindow>::Adopt(new VerticalDynamicWindow(0));
  stack->Set_Element(RefPtr<DynamicWindowBase>(), 0);
  EXPECT_EQ(reports.Count(), 1u);
  leaf->Clear_Parent();  // without a parent: reported, nothing done
  EXPECT_EQ(reports.Count(), 2u);
}

TEST(DynaWinLayout, ElementAddedToAStackInASceneShowsAtOnce) {
  auto* scene = new SceneClass;
  auto stack = RefPtr<VerticalDynamicWindow>::Adopt(new VerticalDynamicWindow(0));
  auto early = Leaf(5, 5, 0);
  stack->Append(early);
  EXPECT_EQ(early->Peek_Scene(), nullptr);
  // One child is added before this call and one after it, to cover both ways into a scene: handed
  // down by the stack, and picked up on being appended.
  stack->Add_To_Scene(scene);
  EXPECT_EQ(early->Peek_Scene(), scene);
  auto late = Leaf(5, 5, 0);
  stack->Append(late);
  EXPECT_EQ(late->Peek_Scene(), scene);
  stack->Remove_From_Scene();
  EXPECT_EQ(late->Peek_Scene(), nullptr);
  scene->Release_Ref();
}

// ---- window styles ----

class DynaWinStyles : public ::testing::Test {
 protected:
  // The style file is global, so it is cleared to keep one test's styles out of the next.
  void TearDown() override { Set_Dynamic_Window_File(nullptr); }
};

TEST_F(DynaWinStyles, UseInheritsAtAnyDepthAndLoopsAreCut) {
  Set_Dynamic_Window_File(Ini(
      "[BASE]\nMinX=10\nMinY=11\nMaxX=100\nMaxY=110\nBorderX=2\nBorderY=3\nMeshFile=frame\nAnimX=frame.x\nAnimY=frame.y\n"
      "[MID]\nUse=BASE\nMinX=20\n"
      "[TOP]\nUse=MID\nBorderY=5\n"
      "[LOOP_A]\nUse=LOOP_B\nMinX=1\n"
      "[LOOP_B]\nUse=LOOP_A\nMinY=2\n"
      "[SELF]\nUse=SELF\nMaxX=9\n"));
  ReportCapture reports;
  // The nearest section wins. BorderY 5 is TOP's own, MinX 20 comes from MID over BASE's 10, and
  // MinY 11 is found two levels up in BASE. A chain that ends properly gives no report.
  auto top = Load_Dynamic_Window_Definition("TOP");
  EXPECT_EQ(top->MinX, 20);
  EXPECT_EQ(top->MinY, 11);
  EXPECT_EQ(top->MaxX, 100);
  EXPECT_FLOAT_EQ(top->BorderX, 2);
  EXPECT_FLOAT_EQ(top->BorderY, 5);
  EXPECT_EQ(top->MeshName, "frame");
  EXPECT_EQ(top->AnimY, "frame.y");
  EXPECT_EQ(reports.Count(), 0u);

  // Values met before the loop closes are kept: MinX from LOOP_A itself and MinY from LOOP_B. This
  // load and the one of SELF leave two reports between them.
  auto loop = Load_Dynamic_Window_Definition("LOOP_A");
  EXPECT_EQ(loop->MinX, 1);
  EXPECT_EQ(loop->MinY, 2);
  auto self = Load_Dynamic_Window_Definition("SELF");
  EXPECT_EQ(self->MaxX, 9);
  EXPECT_EQ(reports.Count(), 2u);

  // An unknown style still yields a usable definition, with zeros and an empty mesh name.
  auto missing = Load_Dynamic_Window_Definition("NOPE");
  EXPECT_EQ(missing->MinX, 0);
  EXPECT_TRUE(missing->MeshName.empty());
}

TEST_F(DynaWinStyles, LongUseChainIsCut) {
  std::string text;
  // Each section's MinX is its own number, so a value inherited over S0's own 0 would show up as
  // non-zero.
  for (int i = 0; i < 40; ++i) text += "[S" + std::to_string(i) + "]\nUse=S" + std::to_string(i + 1) + "\nMinX=" + std::to_string(i) + "\n";
  Set_Dynamic_Window_File(Ini(text));
  ReportCapture reports;
  auto def = Load_Dynamic_Window_Definition("S0");
  EXPECT_EQ(def->MinX, 0);
  EXPECT_EQ(reports.Count(), 1u);
}

TEST_F(DynaWinStyles, MissingFileGivesNullFramesThatStillLayOut) {
  TempFolder empty;
  ReportCapture reports;
  DynamicWindowClass window("TOOLTIPS");
  EXPECT_TRUE(reports.Contains("dynawin.ini"));
  ASSERT_NE(window.Peek_Render_Object(), nullptr);
  EXPECT_STREQ(window.Peek_Render_Object()->Get_Name(), "DynaWinNull");
  window.Add_Element(Leaf(30, 10, 0), 0);
  window.Add_Element(Leaf(20, 15, 0), 1);
  // The missing style is a definition of zeros: borders 0, the frame's two units around the rows.
  EXPECT_FLOAT_EQ(window.Get_Min_Size().x, 32);
  // Rows stack downwards, so their heights add up: 10 + 15 + 2 = 27. The width follows the wider
  // row, 30 + 2.
  EXPECT_FLOAT_EQ(window.Get_Min_Size().y, 27);
  window.Set_Center(Vector2(0, 0));
  EXPECT_FLOAT_EQ(window.Get_Size().x, 32);
  EXPECT_FLOAT_EQ(window.Get_Center().x, 0);
  EXPECT_FLOAT_EQ(window.Get_Center().y, 0);
}

// A frame prototype whose size the frame hooks record.
struct FrameLog {
  // The hook lambdas capture nothing, so they record into this static list. Clear it before the
  // call to be measured.
  static std::vector<std::pair<float, float>>& Frames() {
    static std::vector<std::pair<float, float>> v;
    return v;
  }
};

class FramePrototype : public PrototypeClass {
 public:
  // Must match MeshFile in the fixture's style text, or the windows get no frame model.
  const char* Get_Name() const override { return "TESTFRAME"; }
  RenderObjClass* Create() override { return new Block(64, 32); }
};

class DynaWinFrames : public DynaWinStyles {
 protected:
  // Windows are given just a style name, so the asset manager, hooks and style file must all be in
  // place before a test builds one.
  void SetUp() override {
    Assets = new QF3DAssetManager;
    Assets->Add_Prototype(new FramePrototype);
    DynaWinFrameHooks hooks;
    // The name "missing" plays an animation that cannot be loaded. Otherwise the int is a mere
    // non-null token, which the Destroy hook frees with the same type.
    hooks.Create = [](RenderObjClass*, const char* x, const char* y) -> void* {
      return std::string(x) == "missing" || std::string(y) == "missing" ? nullptr : new int(0);
    };
    hooks.Set_Frames = [](void*, RenderObjClass*, float fx, float, float fy) { FrameLog::Frames().push_back({fx, fy}); };
    hooks.Destroy = [](void* state) { delete static_cast<int*>(state); };
    Set_DynaWin_Frame_Hooks(hooks);
    FrameLog::Frames().clear();
    Set_Dynamic_Window_File(Ini(
        "[W]\nMinX=40\nMinY=20\nMaxX=300\nMaxY=200\nBorderX=4\nBorderY=3\nMeshFile=TESTFRAME\nAnimX=a.x\nAnimY=a.y\n"
        "[NOANIM]\nUse=W\nAnimY=missing\n"));
  }
  // Windows are locals of the test bodies, so they are gone before the hooks and the asset manager
  // they used are taken away.
  void TearDown() override {
    Set_DynaWin_Frame_Hooks(DynaWinFrameHooks{});
    delete Assets;
    DynaWinStyles::TearDown();
  }
  QF3DAssetManager* Assets = nullptr;
};

TEST_F(DynaWinFrames, FrameSizeIsClampedToTheStyleRange) {
  struct Case {
    float Width, Height;
    int FrameW, FrameH;
    float FramesX, FramesY;
  };
  // The frame values are the clamped, rounded size less the style minimum. 500 is held to 300 and
  // gives 300 - 40 = 260; 50.6 rounds to 51 and gives 51 - 20 = 31.
  const Case cases[] = {{20, 10, 40, 20, 0, 0}, {500, 400, 300, 200, 260, 180}, {100.4f, 50.6f, 100, 51, 60, 31}};
  for (const Case& c : cases) {
    DynamicWindowClass window("W");
    EXPECT_TRUE(window.Has_Frame_Model());
    // Drops whatever construction logged, so that the single entry expected below belongs to
    // Resize.
    FrameLog::Frames().clear();
    window.Resize(Vector2(c.Width, c.Height));
    EXPECT_EQ(window.Get_Frame_Width(), c.FrameW) << c.Width;
    EXPECT_EQ(window.Get_Frame_Height(), c.FrameH) << c.Height;
    ASSERT_EQ(FrameLog::Frames().size(), 1u);
    EXPECT_FLOAT_EQ(FrameLog::Frames()[0].first, c.FramesX);
    EXPECT_FLOAT_EQ(FrameLog::Frames()[0].second, c.FramesY);
  }
}

TEST_F(DynaWinFrames, BordersAroundTheRowsAndPlacementOnScreen) {
  DynamicWindowClass window("W");
  auto a = Leaf(100, 10, 0);
  window.Add_Element(a, 0);
  // Contents minimum + 2 x border + 2.
  EXPECT_FLOAT_EQ(window.Get_Min_Size().x, 110);
  // 10 + 2 x 3 + 2 = 18.
  EXPECT_FLOAT_EQ(window.Get_Min_Size().y, 18);
  window.Resize(Vector2(200, 18));
  window.Set_Center(Vector2(300, 0));
  // A window 200 wide centred at x = 300 stays 5 units inside the screen.
  EXPECT_FLOAT_EQ(window.Get_Screen_Position().x, 115);
  // The position is the window's top-left corner and the screen spans -320..320 by -240..240. The
  // top stops at 240 - 5 = 235.
  window.Set_Center(Vector2(0, 300));
  EXPECT_FLOAT_EQ(window.Get_Screen_Position().y, 235);
  // At the lower left the left edge stops at -320 + 5 = -315. The bottom edge stops at -235, so
  // the top of a window 18 high is at 18 - 235.
  window.Set_Center(Vector2(-400, -300));
  EXPECT_FLOAT_EQ(window.Get_Screen_Position().x, -315);
  EXPECT_FLOAT_EQ(window.Get_Screen_Position().y, 18 - 235);
  // The rows start a border inside the frame.
  window.Resize(Vector2(110, 18));
  // Border 4 plus one of the frame's two units. The screen position set above does not enter into
  // the layout position.
  EXPECT_FLOAT_EQ(As_Leaf(a)->Get_Layout_Position().x, 4 + 1);
}

TEST_F(DynaWinFrames, RowsByIndexAndFromTheEnd) {
  DynamicWindowClass window("W");
  // Index -1 means the last row, and creates one if there is none. An index past the end adds the
  // rows in between, so 2 makes three rows and 6 makes seven.
  window.Add_Element(Leaf(1, 1, 0), -1);
  EXPECT_EQ(window.Get_Row_Count(), 1);
  window.Add_Element(Leaf(1, 1, 0), 2);
  EXPECT_EQ(window.Get_Row_Count(), 3);
  window.Add_Element(Leaf(1, 1, 0), -1);
  EXPECT_EQ(window.Peek_Row(2)->Get_Child_Count(), 2);
  window.Add_Element(Leaf(1, 1, 0), 6);
  EXPECT_EQ(window.Get_Row_Count(), 7);
  ReportCapture reports;
  auto stray = Leaf(1, 1, 0);
  EXPECT_FALSE(window.Remove_Element(stray.Peek(), 9));
  EXPECT_EQ(reports.Count(), 1u);
  window.Clear(true);
  EXPECT_EQ(window.Get_Row_Count(), 0);
}

TEST_F(DynaWinFrames, MissingAnimationIsReportedAndTheFrameStillSizes) {
  ReportCapture reports;
  DynamicWindowClass window("NOANIM");
  EXPECT_EQ(reports.Count(), 1u);
  // The size lies within the style's range and is taken as it is. With no animation state from the
  // Create hook, Set_Frames is not called and the log stays empty.
  window.Resize(Vector2(80, 30));
  EXPECT_EQ(window.Get_Frame_Width(), 80);
  EXPECT_TRUE(FrameLog::Frames().empty());
}

TEST_F(DynaWinFrames, WindowGadgetHitsTheFrameBoxOnlyWhenShown) {
  auto* scene = new SceneClass;
  auto window = RefPtr<DynamicWindowClass>::Adopt(new DynamicWindowClass("W"));
  window->Add_Element(Leaf(100, 50, 0), 0);
  window->Set_Center(Vector2(0, 0));
  DynamicWindowGadget* gadget = new DynamicWindowGadget(window.Peek(), 0x55, 3, false);
  EXPECT_FALSE(gadget->Hit_Test(0.5f, 0.5f));  // in no scene
  window->Add_To_Scene(scene);
  EXPECT_TRUE(gadget->Hit_Test(0.5f, 0.5f));
  // Hit tests take fractions of the screen, 640 units wide. The window is 100 + 2 x 4 + 2 = 110
  // wide, so its half width is 55 / 640, about 0.086.
  const float half_w = window->Get_Size().x * 0.5f / 640.0f;
  EXPECT_TRUE(gadget->Hit_Test(0.5f + half_w, 0.5f));  // the edge
  EXPECT_FALSE(gadget->Hit_Test(0.5f + half_w + 0.01f, 0.5f));
  EXPECT_EQ(gadget->Get_Render_Object(), nullptr);
  // The gadget was given a plain pointer to the window, so it is destroyed while the window still
  // exists.
  Destroy_Gadget(gadget);
  window->Remove_From_Scene();
  scene->Release_Ref();
}

}  // namespace
