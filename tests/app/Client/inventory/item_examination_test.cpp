// The item examination window: the router sends each property kind to its panel, the panels build their
// rows sorted (headers always, the options frame only with options), special segments pick their entries
// by boldness and usability, tooltips make gadgets only when there is a text, an option's check box asks
// the option to change; the window opens for an item, stays closed without one, closes by command 1
// (close icon or Escape) only, and empties its panels when it closes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/signal_map.h"
#include "app/Client/inventory/ui_item_examination.h"
#include "app/Client/inventory/ui_item_examination_panels.h"
#include "app/Client/inventory/ui_item_examination_title.h"
#include "app/Client/item/item_property_classes.h"
#include "app/input/input.h"
#include "engine/core/assetmgr.h"
#include "tests/app/Client/interface/ui_test_view.h"
#include "tests/app/Client/inventory/slot_window_fixture.h"
#include "tests/app/input/input_fixture.h"
#include "tests/support/report_capture.h"

namespace item_examination_test {

using namespace slottest;

class TestAttribute : public ClientItemPropertyAttribute {
 public:
  TestAttribute(int32_t order, std::string label, std::string tooltip = "")
      : ClientItemPropertyAttribute(order, std::move(label), "m", std::move(tooltip), 0, ITEM_COMPARE_EQUAL) {}
  std::string Get_Value_Text() const override { return "12"; }
};

class TestSpecial : public ClientItemPropertySpecial {
 public:
  TestSpecial(int32_t order, std::vector<ClientItemPropertyTextSegment> segments, bool usable, std::string tooltip = "")
      : ClientItemPropertySpecial(order, std::move(tooltip), 0, ITEM_COMPARE_EQUAL),
        Segments(std::move(segments)),
        Usable(usable) {}
  std::vector<ClientItemPropertyTextSegment> Get_Label_Segments() const override { return Segments; }
  bool Is_Usable() const override { return Usable; }
  std::vector<ClientItemPropertyTextSegment> Segments;
  bool Usable;
};

class TestOption : public ClientItemPropertyOption {
 public:
  TestOption(int32_t order, std::string label, bool state, std::string tooltip = "tip")
      : ClientItemPropertyOption(order, std::move(label), std::move(tooltip), 0), State(state) {}
  bool Get_State() const override { return State; }
  void Set_State(bool on) override { Asked.push_back(on); }
  bool State;
  mutable std::vector<bool> Asked;
};

// A property kind no panel shows.
class StrayProperty : public ClientItemProperty {
 public:
  std::string Get_Tooltip() const override { return ""; }
};

// A gadget collection that only counts.
class TestCollection : public GadgetCollectionInterface {
 public:
  GadgetClass* Get_Window_Gadget() override { return nullptr; }
  void Add_Gadget(GadgetClass* gadget, int, int sort_offset) override {
    Gadgets.push_back(gadget);
    Offsets.push_back(sort_offset);
  }
  void Remove_Gadget(GadgetClass* gadget) override {
    for (auto it = Gadgets.begin(); it != Gadgets.end(); ++it)
      if (*it == gadget) {
        Offsets.erase(Offsets.begin() + (it - Gadgets.begin()));
        Gadgets.erase(it);
        return;
      }
  }
  int Next_ID() override { return Id++; }
  std::vector<GadgetClass*> Gadgets;
  std::vector<int> Offsets;
  int Id = 100;
};

template <class T, class... A>
RefPtr<T> Make(A&&... args) {
  return RefPtr<T>::Adopt(new T(std::forward<A>(args)...));
}

std::string Text_Of(DynamicWindowBase* element) {
  auto* text = dynamic_cast<DynamicTextWindow*>(element);
  return text != nullptr && text->Peek_Font() != nullptr ? text->Peek_Font()->Get_Text() : "?";
}

// Icons and check boxes as plain quads.
struct QuadScope {
  QuadScope() {
    DynaWinQuadHooks hooks;
    hooks.Make_Quad = [](TextureClass*, float, float) -> RenderObjClass* { return new uitest::TestModel("quad"); };
    Set_DynaWin_Quad_Hooks(hooks);
    if (QF3DAssetManager::Get_Instance() == nullptr) Assets = std::make_unique<QF3DAssetManager>();
  }
  ~QuadScope() {
    Set_DynaWin_Quad_Hooks(DynaWinQuadHooks{});
    Assets.reset();
  }
  std::unique_ptr<QF3DAssetManager> Assets;
};

struct Panels {
  QuadScope Quads;
  TestCollection Collection;
  RefPtr<ItemExaminationTitle> Title = Make<ItemExaminationTitle>();
  RefPtr<ItemExaminationAttributes> Attributes = Make<ItemExaminationAttributes>(&Collection);
  RefPtr<ItemExaminationSpecials> Specials = Make<ItemExaminationSpecials>(&Collection);
  RefPtr<ItemExaminationOptions> Options = Make<ItemExaminationOptions>(&Collection);
  RefPtr<ItemExaminationDescription> Description = Make<ItemExaminationDescription>();
  ItemExaminationPropertyRouter Router{Title.Peek(), Attributes.Peek(), Specials.Peek(), Options.Peek(), Description.Peek()};
  void Show() {
    Attributes->Show();
    Specials->Show();
    Options->Show();
  }
};

TEST(ItemExaminationPanels, TheRouterSendsEachKindToItsPanel) {
  ReportCapture reports;
  Panels p;
  p.Router.Add_Property(RefPtr<ClientItemProperty>(ClientItemPropertyName::Create("Laser").Peek()));
  p.Router.Add_Property(RefPtr<ClientItemProperty>(ClientItemPropertyDescription::Create("A bright beam.").Peek()));
  p.Router.Add_Property(RefPtr<ClientItemProperty>(Make<TestAttribute>(2, "Range").Peek()));
  p.Router.Add_Property(RefPtr<ClientItemProperty>(Make<TestAttribute>(1, "Damage").Peek()));
  p.Router.Add_Property(RefPtr<ClientItemProperty>(Make<TestSpecial>(0, std::vector<ClientItemPropertyTextSegment>{{"Made by ", false}}, true).Peek()));
  // Nothing shows before Show; the name and the description show at once.
  EXPECT_STREQ(p.Title->Peek_Name_Text()->Peek_Font()->Get_Text(), "Laser");
  EXPECT_EQ(p.Description->Get_Current_Text(), "A bright beam.");
  EXPECT_EQ(p.Attributes->Get_Stored_Count(), 2u);
  EXPECT_EQ(p.Attributes->Peek_List()->Get_Child_Count(), 0);
  p.Show();
  // Sorted by sort order: Damage (1) before Range (2); each row is label, then value and units.
  ASSERT_EQ(p.Attributes->Peek_List()->Get_Child_Count(), 2);
  auto* first = dynamic_cast<HorizontalDynamicWindow*>(p.Attributes->Peek_List()->Peek_Child(0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Text_Of(first->Peek_Child(0)), "Damage");
  auto* value = dynamic_cast<HorizontalDynamicWindow*>(first->Peek_Child(1));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(Text_Of(value->Peek_Child(0)), "12 ");
  EXPECT_EQ(Text_Of(value->Peek_Child(1)), "m");
  EXPECT_EQ(p.Specials->Peek_List()->Get_Child_Count(), 1);
  EXPECT_FALSE(p.Options->Is_Frame_Shown());  // no option: no frame, no header
  EXPECT_FALSE(reports.Has("ASSERTION FAILED: 0"));

  // A null property and a kind without a route are reported and ignored.
  p.Router.Add_Property(RefPtr<ClientItemProperty>());
  EXPECT_TRUE(reports.Has("ERROR: !property"));
  p.Router.Add_Property(RefPtr<ClientItemProperty>(Make<StrayProperty>().Peek()));
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: 0"));

  // Clearing empties the lists and the texts.
  p.Attributes->Clear();
  p.Specials->Clear();
  p.Description->Clear();
  p.Title->Clear();
  EXPECT_EQ(p.Attributes->Peek_List()->Get_Child_Count(), 0);
  EXPECT_EQ(p.Attributes->Get_Stored_Count(), 0u);
  EXPECT_EQ(p.Specials->Peek_List()->Get_Child_Count(), 0);
  EXPECT_EQ(p.Description->Get_Current_Text(), "");
}

TEST(ItemExaminationPanels, SpecialSegmentsPickTheirEntriesAndTooltipsNeedText) {
  EXPECT_EQ(Special_Segment_Entry(false, true), "SPECIALS00_IEI00");
  EXPECT_EQ(Special_Segment_Entry(true, true), "SPECIALS00_IEI00_BOLD");
  EXPECT_EQ(Special_Segment_Entry(false, false), "SPECIALS00_IEI00_UNUSABLE");
  EXPECT_EQ(Special_Segment_Entry(true, false), "SPECIALS00_IEI00_BOLD_UNUSABLE");

  Panels p;
  p.Specials->Add_Special(Make<TestSpecial>(1, std::vector<ClientItemPropertyTextSegment>{{"Level ", false}, {"12", true}}, false, "Needs level 12"));
  p.Specials->Add_Special(Make<TestSpecial>(0, std::vector<ClientItemPropertyTextSegment>{{"No trade", false}}, true));
  p.Specials->Show();
  ASSERT_EQ(p.Specials->Peek_List()->Get_Child_Count(), 2);
  auto* usable = dynamic_cast<ItemSpecialObject*>(p.Specials->Peek_List()->Peek_Child(0));
  auto* unusable = dynamic_cast<ItemSpecialObject*>(p.Specials->Peek_List()->Peek_Child(1));
  ASSERT_NE(usable, nullptr);
  ASSERT_NE(unusable, nullptr);
  EXPECT_EQ(usable->Get_Segment_Entries(), (std::vector<std::string>{"SPECIALS00_IEI00"}));
  EXPECT_EQ(unusable->Get_Segment_Entries(),
            (std::vector<std::string>{"SPECIALS00_IEI00_UNUSABLE", "SPECIALS00_IEI00_BOLD_UNUSABLE"}));
  // Only the one with a tooltip has a gadget, a quick one, in the collection.
  EXPECT_EQ(usable->Peek_Tooltip_Gadget(), nullptr);
  ASSERT_NE(unusable->Peek_Tooltip_Gadget(), nullptr);
  EXPECT_STREQ(unusable->Peek_Tooltip_Gadget()->Get_Tool_Tip(), "Needs level 12");
  EXPECT_NE(unusable->Peek_Tooltip_Gadget()->Get_State() & GADGET_STATE_QUICK_TOOLTIP, 0u);
  EXPECT_EQ(p.Collection.Gadgets.size(), 1u);
  EXPECT_EQ(p.Collection.Offsets[0], -2);
  // Clearing releases the rows, and with them their gadgets.
  p.Specials->Clear();
  EXPECT_TRUE(p.Collection.Gadgets.empty());
}

TEST(ItemExaminationPanels, AnOptionRowTogglesAndAsksTheOption) {
  Panels p;
  auto option = Make<TestOption>(0, "Auto fire", true);
  p.Options->Add_Option(option);
  p.Options->Show();
  ASSERT_TRUE(p.Options->Is_Frame_Shown());
  ASSERT_EQ(p.Options->Peek_List()->Get_Child_Count(), 1);
  auto* row = dynamic_cast<ItemOptionObject*>(p.Options->Peek_List()->Peek_Child(0));
  ASSERT_NE(row, nullptr);
  ToggleButtonDynamicWindow* toggle = row->Peek_Toggle();
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->Get_State(), 1);  // the option is on
  EXPECT_EQ(Text_Of(row->Peek_Child(1)), "Auto fire");
  // The option's tooltip gadget: named, not quick, one place behind the window's gadget.
  ASSERT_NE(row->Peek_Tooltip_Gadget(), nullptr);
  EXPECT_EQ(std::string(row->Peek_Tooltip_Gadget()->Get_Name()).rfind("ItemOptionObject", 0), 0u);
  EXPECT_EQ(row->Peek_Tooltip_Gadget()->Get_State() & GADGET_STATE_QUICK_TOOLTIP, 0u);

  // A click on the check box (the collection's event for its id) flips it off and asks for off.
  GadgetEvent click{toggle->Get_Gadget_Id()};
  Get_Signal_Map().Emit<GadgetCollectionInterface>(static_cast<GadgetCollectionInterface*>(&p.Collection), &click);
  EXPECT_EQ(toggle->Get_State(), 0);
  EXPECT_EQ(option->Asked, (std::vector<bool>{false}));
  Get_Signal_Map().Emit<GadgetCollectionInterface>(static_cast<GadgetCollectionInterface*>(&p.Collection), &click);
  EXPECT_EQ(option->Asked, (std::vector<bool>{false, true}));
  {
    ReportCapture reports;
    row->On_Toggle(nullptr, toggle);
    EXPECT_TRUE(reports.Has("ERROR: !event"));
    EXPECT_EQ(option->Asked.size(), 2u);
  }
  // Clearing takes the frame out again and drops the row's gadgets.
  p.Options->Clear();
  EXPECT_FALSE(p.Options->Is_Frame_Shown());
  EXPECT_TRUE(p.Collection.Gadgets.empty());
}

TEST(ItemExaminationPanels, TheSameDescriptionTwiceIsNotLaidOutAgain) {
  Panels p;
  p.Description->Set_Text("Hull plate.");
  p.Description->Set_Text("Hull plate.");
  EXPECT_EQ(p.Description->Get_Layout_Count(), 1);
  p.Description->Set_Text("Hull plates.");
  EXPECT_EQ(p.Description->Get_Layout_Count(), 2);
}

// ---- the window over a cargo window ----

class ExaminationWindows : public SlotWindows {
 protected:
  void SetUp() override {
    SlotWindows::SetUp();
    SlotWindowHooks hooks = Get_Slot_Window_Hooks();
    hooks.Create_Item_Info_Window = &Create_Item_Examination_Window;
    Set_Slot_Window_Hooks(hooks);
    View = std::make_unique<UITestView>();
    Hwnd = Start_Input_On_Hidden_Window();
    ASSERT_NE(Hwnd, nullptr);
    plat::window::Set_Client_Size(640, 480);
  }
  void TearDown() override {
    if (Window != nullptr) Window->Set_View(nullptr, false);
    View.reset();
    Input_Shutdown();
    plat::window::Close_Main_Window();
    SlotWindows::TearDown();
  }
  ItemExaminationInterface* Info() { return dynamic_cast<ItemExaminationInterface*>(Window->Peek_Info_Window()); }

  QuadScope Quads;
  std::unique_ptr<UITestView> View;
  HWND Hwnd = nullptr;
};

TEST_F(ExaminationWindows, OpensForAnItemAndClosesOnlyByCommandOne) {
  Client.Add_Template(invtest::Template(500).Texts("Laser", "A bright beam.", "Tessa Works"));
  Send_Cargo({500, -1}, {1, 0});
  Open(2);
  ItemExaminationInterface* info = Info();
  ASSERT_NE(info, nullptr);  // the slot window made its examination window
  EXPECT_EQ(info->Get_Slot_Data(), Window->Peek_Slot_Data());
  EXPECT_NE(info->Peek_Close_Gadget(), nullptr);
  EXPECT_STREQ(info->Peek_Close_Gadget()->Get_Tool_Tip(), "Close this window");

  // An empty slot leaves it closed and unchanged.
  EXPECT_FALSE(info->Show_Slot(View.get(), 1, true, true));
  EXPECT_EQ(info->Get_State(), ItemExaminationInterface::UI_CLOSED);

  ASSERT_TRUE(info->Show_Slot(View.get(), 0, true, true));
  EXPECT_EQ(info->Get_State(), ItemExaminationInterface::UI_OPEN);
  EXPECT_STREQ(info->Peek_Title()->Peek_Name_Text()->Peek_Font()->Get_Text(), "Laser");

  // The close gadget reports the close icon's picture and where it stands (its position bit), as the
  // highlight of a gadget needs; a row's tooltip gadget, without the bit, reports nothing.
  DynamicElementGadget* close = info->Peek_Close_Gadget();
  EXPECT_EQ(close->Get_Sort_Order(), -1000);
  EXPECT_NE(close->Get_State() & GADGET_STATE_QUICK_TOOLTIP, 0u);
  EXPECT_NE(close->Get_Object_State() & DynamicElementGadget::REPORTS_POSITION, 0);
  auto* icon = dynamic_cast<DynamicRenderObjectWindow*>(close->Peek_Element());
  ASSERT_NE(icon, nullptr);
  Vector3 at(-1, -1, -1);
  RenderObjClass* picture = close->Get_Render_Object(&at);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture, icon->Peek_Render_Object());
  EXPECT_EQ(close->Get_Render_Object(), picture);
  const Vector3 placed = picture->Get_Position();
  EXPECT_FLOAT_EQ(at.x, placed.x);
  EXPECT_FLOAT_EQ(at.y, placed.y);
  // Top right of the window: right of and above the window's centre.
  const DynamicWindowBox window_box = info->Peek_Main_Window()->Get_Bounding_Box();
  EXPECT_GT(at.x, window_box.Center.x);
  EXPECT_GT(at.y, window_box.Center.y);
  DynamicElementGadget row_gadget(icon);
  EXPECT_EQ(row_gadget.Get_Render_Object(), nullptr);
  EXPECT_EQ(row_gadget.Get_Render_Object(&at), nullptr);
  EXPECT_EQ(info->Peek_Description()->Get_Current_Text(), "A bright beam.");
  EXPECT_GT(info->Peek_Specials()->Get_Stored_Count(), 0u);  // the maker at least
  {
    ReportCapture reports;
    EXPECT_FALSE(info->Build_Content());  // not while open
    EXPECT_TRUE(reports.Has("ERROR: State != UI_CLOSED"));
  }

  // The background and activating again change nothing; command 1 closes and empties the panels.
  EXPECT_TRUE(info->Handle_Command(DynamicWindowInterface::WINDOW_GADGET_COMMAND));
  info->Activate();
  EXPECT_EQ(info->Get_State(), ItemExaminationInterface::UI_OPEN);
  EXPECT_TRUE(info->Handle_Command(ItemExaminationInterface::COMMAND_CLOSE));
  EXPECT_EQ(info->Get_State(), ItemExaminationInterface::UI_CLOSED);
  EXPECT_FALSE(info->Is_Active());
  EXPECT_EQ(info->Peek_Description()->Get_Current_Text(), "");
  EXPECT_EQ(info->Peek_Specials()->Get_Stored_Count(), 0u);
  EXPECT_EQ(info->Peek_Specials()->Peek_List()->Get_Child_Count(), 0);
  info->Deactivate();  // closed: nothing
  EXPECT_EQ(info->Get_State(), ItemExaminationInterface::UI_CLOSED);

  // The same slot toggles it.
  ASSERT_TRUE(info->Show_Slot(View.get(), 0, true, true));
  EXPECT_FALSE(info->Show_Slot(View.get(), 0, true, true));
  EXPECT_EQ(info->Get_State(), ItemExaminationInterface::UI_CLOSED);
}

TEST_F(ExaminationWindows, EscapeClosesTheOpenWindow) {
  Client.Add_Template(invtest::Template(500).Texts("Laser", "", ""));
  Send_Cargo({500}, {1});
  Open(1);
  ItemExaminationInterface* info = Info();
  ASSERT_NE(info, nullptr);
  ASSERT_TRUE(info->Show_Slot(View.get(), 0, true, true));
  plat::window::Post_Key(27, true);
  plat::window::Post_Key(27, false);
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  for (int i = 0; i < 4; ++i) Process_View_Input(View.get());
  EXPECT_EQ(info->Get_State(), ItemExaminationInterface::UI_CLOSED);
}

}  // namespace item_examination_test
