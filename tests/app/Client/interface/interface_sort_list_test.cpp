/*
 * Checks the order in which an InterfaceStaticSortList draws, without a view or a device.
 * Interfaces are registered, objects are registered under whichever interface is current, then
 * parked at a level and drawn by one Render_Interfaces call. The pass hooks are swapped for
 * functions that append to Drawn(), so a test compares a list of names. The list's budget for
 * picture-in-picture scenes is checked beside the order.
 */
#include "app/Client/interface/interface_sort_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Client/interface/interface_view.h"
#include "engine/core/camera.h"
#include "engine/core/rendobj.h"
#include "engine/core/rinfo.h"
#include "engine/core/scene.h"
#include "tests/app/Client/interface/drawn_objects.h"
#include "tests/support/report_capture.h"

namespace {

// A scene that carries a name, so that the drawing hook can tell which one it was given.
class Pip : public SceneClass {
 public:
  explicit Pip(std::string name) : Name(std::move(name)) {}
  std::string Name;
};

// The downcast holds because the scenes these tests file with Add_PIP_Scene are Pip objects.
void Test_PIP(SceneClass* scene, CameraClass*, float) { Drawn().push_back("pip " + static_cast<Pip*>(scene)->Name); }

class Ui : public InterfaceClass {
 public:
  // The cast fixes the argument's type as void*, so the choice of constructor does not depend on
  // how a bare nullptr converts.
  Ui() : InterfaceClass(static_cast<void*>(nullptr)) {}
};

class SortListTest : public ::testing::Test {
 protected:
  // Drawn() is shared by the tests, so names left by an earlier one are cleared here.
  void SetUp() override {
    Set_Interface_Pass_Hooks(InterfacePassHooks{&Test_Pass, &Test_PIP});
    Drawn().clear();
  }
  // List is a member and outlives this body, so objects and interfaces are unregistered before
  // their references go; otherwise it would be left with pointers to freed ones.
  void TearDown() override {
    for (Named* n : Objects) {
      List.Unregister_Render_Object(n);
      n->Release_Ref();
    }
    for (Ui* ui : Uis) {
      List.Unregister_Interface(ui);
      ui->Release_Ref();
    }
    Camera->Release_Ref();
    Scene->Release_Ref();
    Set_Interface_Pass_Hooks(InterfacePassHooks{});
  }
  // The creating reference stays in Uis, and TearDown gives it up.
  Ui* Add_Ui() {
    Uis.push_back(new Ui);
    List.Register_Interface(Uis.back());
    return Uis.back();
  }
  // The list takes the owner from the current interface at the moment of registration, so it must
  // be set first, and set to null for an object that belongs to no screen.
  Named* Object(const char* name, Ui* owner) {
    auto* n = new Named(name);
    if (owner != nullptr) List.Set_Current_Interface(owner);
    else List.Set_Current_Interface(nullptr);
    ReportCapture quiet;
    List.Register_Render_Object(n);
    Objects.push_back(n);
    return n;
  }
  // Parks the objects in the order given, then draws once. Parking lasts one frame, so each call
  // names everything it wants drawn.
  void Frame(const std::vector<std::pair<Named*, unsigned>>& parked) {
    for (auto& [obj, level] : parked) List.Add_To_List(obj, level);
    List.Render_Interfaces(Scene, Camera);
  }

  InterfaceStaticSortList List;
  std::vector<Ui*> Uis;
  std::vector<Named*> Objects;
  CameraClass* Camera = new CameraClass;
  SceneClass* Scene = new SceneClass;
};

TEST_F(SortListTest, ScreensDrawBackToFrontEachByLevelFrontListLast) {
  Ui* first = Add_Ui();
  Ui* second = Add_Ui();
  Named* a = Object("a", first);
  Named* b = Object("b", second);
  Named* loose = Object("loose", nullptr);
  Named* a_high = Object("a-high", first);
  // Level counts only within a screen: b at 2 still follows a at 1, because its screen lies in
  // front. Within the first screen 9 comes before 1, and the object without a screen comes last.
  Frame({{loose, 3}, {b, 2}, {a, 1}, {a_high, 9}});
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"a-high", "a", "b", "loose"}));
  Drawn().clear();
  List.Add_Interface(first);  // activated again: now over the second
  Frame({{loose, 3}, {b, 2}, {a, 1}});
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"b", "a", "loose"}));
  // The order is kept back to front with a null entry at each end; loose objects are drawn with
  // the last one.
  EXPECT_EQ(List.Order(), (std::vector<InterfaceClass*>{nullptr, second, first, nullptr}));
}

// A picture follows the objects at its own level and precedes those below it: level 10 falls after
// the object at 10 and before the one at 7. Of two pictures at one level the later added is drawn
// first.
TEST_F(SortListTest, PictureInPictureScenesDrawBetweenLevels) {
  struct Case {
    std::vector<std::pair<const char*, int>> Pips;  // added in this order
    std::vector<unsigned> Levels;
    std::vector<std::string> Expected;
  };
  const Case cases[] = {
      {{{"ten", 10}, {"five", 5}}, {12, 10, 7, 5}, {"12", "10", "pip ten", "7", "5", "pip five"}},
      {{{"top", 12}}, {12, 3}, {"12", "pip top", "3"}},
      {{{"old", 6}, {"new", 6}}, {8, 2}, {"8", "pip new", "pip old", "2"}},
  };
  for (const Case& c : cases) {
    // Screens and objects of earlier cases stay registered until TearDown, but none of them is
    // parked again, so they add nothing to this case's order.
    Ui* ui = Add_Ui();
    std::vector<Pip*> scenes;
    for (auto& [name, level] : c.Pips) {
      scenes.push_back(new Pip(name));
      List.Set_Current_Interface(ui);
      EXPECT_TRUE(List.Add_PIP_Scene(scenes.back(), Camera, 100.0f, level));
    }
    std::vector<std::pair<Named*, unsigned>> parked;
    for (unsigned level : c.Levels) parked.emplace_back(Object(std::to_string(level).c_str(), ui), level);
    Drawn().clear();
    Frame(parked);
    EXPECT_EQ(Drawn(), c.Expected);
    for (Pip* p : scenes) {
      EXPECT_TRUE(List.Remove_PIP_Scene(p));
      p->Release_Ref();
    }
  }
  EXPECT_NEAR(List.Get_PIP_Poly_Budget(), 0.0f, 0.0001f);
}

// The scenes' budget is the sum of the filed scenes' budgets whatever their sizes: the maps' pictures
// come with 2041954940, the target monitor and the speaker pictures with about a thousand, and any of
// them may go first. Once every picture has gone the sum is nothing again, as the list's end asks.
TEST_F(SortListTest, ThePictureBudgetIsTheSumOfTheFiledScenesWhateverTheirSizes) {
  // Floats of this size lie 128 apart, so a running float sum would lose the small budgets: MAP +
  // 1000 rounds to MAP + 1024, and taking MAP away leaves 1024 instead of 1000. Hence the exact
  // comparisons below.
  constexpr float MAP = float(2041954940);
  struct Case {
    std::vector<float> Budgets;      // added in this order
    std::vector<size_t> Removed;     // then removed in this order
    std::vector<float> Sums;         // the sum after each removal
  };
  // In the second case removing index 1 takes MAP out of the middle and leaves 1000 + 800 = 1800.
  // In the third, twice MAP is exact in a float, since doubling changes only the exponent.
  const Case cases[] = {
      {{MAP, 1000.0f}, {0, 1}, {1000.0f, 0.0f}},
      {{1000.0f, MAP, 800.0f}, {1, 0, 2}, {1800.0f, 800.0f, 0.0f}},
      {{MAP, MAP, 1000.0f}, {2, 0, 1}, {float(2.0 * double(MAP)), MAP, 0.0f}},
  };
  Ui* ui = Add_Ui();
  for (const Case& c : cases) {
    std::vector<Pip*> scenes;
    for (float budget : c.Budgets) {
      scenes.push_back(new Pip("p"));
      List.Set_Current_Interface(ui);
      ASSERT_TRUE(List.Add_PIP_Scene(scenes.back(), Camera, budget, 5));
    }
    for (size_t i = 0; i < c.Removed.size(); ++i) {
      EXPECT_TRUE(List.Remove_PIP_Scene(scenes[c.Removed[i]]));
      EXPECT_EQ(List.Get_PIP_Poly_Budget(), c.Sums[i]) << "after removal " << i;
    }
    for (Pip* p : scenes) p->Release_Ref();
  }
}

TEST_F(SortListTest, MisuseIsReportedAndChangesNothing) {
  ReportCapture reports;
  Ui* ui = Add_Ui();
  List.Register_Interface(ui);
  EXPECT_TRUE(reports.Contains("InterfaceMap.find(ui) != InterfaceMap.end()"));
  // The two null ends and the one interface: the second registration added no entry.
  EXPECT_EQ(List.Order().size(), 3u);
  Pip never("never");
  // The scene is on the stack, so an extra reference makes sure that one given up by the list is
  // not the last.
  never.Add_Ref();
  List.Set_Current_Interface(ui);
  ASSERT_TRUE(List.Add_PIP_Scene(&never, Camera, 50.0f, 4));
  Pip other("other");
  // A scene that was never filed is refused, and the 50 of the filed one stays in the sum.
  EXPECT_FALSE(List.Remove_PIP_Scene(&other));
  EXPECT_FLOAT_EQ(List.Get_PIP_Poly_Budget(), 50.0f);
  EXPECT_TRUE(List.Remove_PIP_Scene(&never));
  Ui stranger;
  List.Add_Interface(&stranger);
  EXPECT_TRUE(reports.Contains("imt_it == InterfaceMap.end()"));
}

TEST_F(SortListTest, ObjectsOfALeavingScreenAreStillDrawnAndFreed) {
  Ui* gone = Add_Ui();
  Named* orphan = Object("orphan", gone);
  List.Unregister_Interface(gone);
  // The test gives up this interface itself, so TearDown must not unregister and release it again.
  // The orphan stays in Objects and is freed there.
  Uis.clear();
  gone->Release_Ref();
  Frame({{orphan, 4}});
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"orphan"}));
}

}  // namespace
