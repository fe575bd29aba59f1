// Text sets of a model: entries picked by render-object name, wrapped entries as lines, lookups
// with the fallback text, replacing strings, showing and hiding by name.

#include <gtest/gtest.h>

#include <string>

#include "app/Client/interface/font_manager.h"
#include "text_object_util.h"

namespace {

using textobj::TextObjectTest;

// Gives a model a name that entries can be matched against through their RenderObj key. The name
// is copied into a string, so the pointer from Get_Name stays good as long as the model lives and
// Name is not changed.
class NamedModel : public RenderObjClass {
 public:
  explicit NamedModel(const char* name) : Name(name) {}
  void Render(RenderContextClass&) override {}
  const char* Get_Name() const override { return Name.c_str(); }
  std::string Name;
};

// RenderObj is spelled MODEL_A, model_a and Model_A on purpose, to test matching without regard to
// case. The ids beginning with W are looked up below under line keys such as WShort_0. DebugFont
// names no model; its text "debug" is what the fallback shows.
const char* const SCREEN =
    "[STR-0]\nStringID=DebugFont\nString0=debug\n"
    "[STR-1]\nStringID=Title\nRenderObj=MODEL_A\nString0=Hello\n"
    "[STR-2]\nStringID=WRAP_Story\nRenderObj=model_a\nString0=aaaa bbbb cccc dddd eeee ffff gggg hhhh\n"
    "Width=100\nWait=0.5\nTimeSpacing=0.25\nSpacing=-1\n"
    "[STR-3]\nStringID=WShort\nRenderObj=Model_A\nString0=tiny\n"
    "[STR-4]\nStringID=WNoBox\nRenderObj=Model_A\nAttach=missing\nString0=x\n"
    "[STR-5]\nStringID=Other\nRenderObj=Model_B\nString0=elsewhere\n";

class FontManagerTest : public TextObjectTest {
 protected:
  void SetUp() override {
    TextObjectTest::SetUp();
    // The file must be written before it is parsed, and parsed before a test asks for the model's
    // texts.
    Folder.Write_Text("fc_test.ini", SCREEN);
    Database->Parse_Screen_Ini("fc_test.ini");
    Manager = new FontManagerClass;
  }
  // The manager goes first, while the model that its sets are filed under is still alive. The
  // fixture then gives up the reference it has held since the model was made.
  void TearDown() override {
    delete Manager;
    Model->Release_Ref();
    TextObjectTest::TearDown();
  }
  FontManagerClass* Manager = nullptr;
  NamedModel* Model = new NamedModel("Model_A");
};

TEST_F(FontManagerTest, SetPicksTheModelsEntriesIgnoringCase) {
  TextSetClass* set = Manager->Add_Render_Object_Texts(Model);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(Manager->Find_Text_Set(Model), set);
  EXPECT_STREQ(Manager->Get_Text("Title", Model)->Get_Text(), "Hello");
  EXPECT_NE(set->Find_Text("WShort_0"), nullptr);
  // Clearing here makes the count of 1 below belong to the failed lookup of "Other", an entry of
  // Model_B.
  Reports.Clear();
  EXPECT_EQ(Manager->Get_Text("Other", Model), Manager->Peek_Fallback());
  EXPECT_EQ(Reports.Count(), 1u);
}

TEST_F(FontManagerTest, WrappedEntriesBecomeLines) {
  TextSetClass* set = Manager->Add_Render_Object_Texts(Model);
  // 100 units less the width of "..." (30) holds 7 letters: one four-letter word a line.
  FontSys* first = Manager->Get_Text("WRAP_Story", Model);
  ASSERT_NE(first, Manager->Peek_Fallback());
  EXPECT_STREQ(first->Get_Text(), "aaaa");
  EXPECT_EQ(first, set->Find_Text("WRAP_Story_0"));
  FontSys* third = set->Find_Text("WRAP_Story_2");
  ASSERT_NE(third, nullptr);
  EXPECT_STREQ(third->Get_Text(), "cccc");
  // Lines are 16 units high, so the third one stands 2 x 16 units below the first.
  EXPECT_FLOAT_EQ(third->Get_Base_Position().y, -32.0f) << "negative Spacing stacks the lines downward";
  // The third line waits (2 x 0.25 + 0.5) s = 1000 ms.
  Frame(*third, 0);
  // Nine frames make 900 ms, still inside the wait. The tenth reaches 1000 ms and starts the text
  // at 0, and the eleventh adds the 100 checked below.
  for (int i = 0; i < 9; ++i) Frame(*third, 100);
  EXPECT_EQ(third->Get_Time_Since_Shown(), 0);
  Frame(*third, 100);
  Frame(*third, 100);
  EXPECT_EQ(third->Get_Time_Since_Shown(), 100);

  FontSys* one = set->Find_Text("WShort");
  ASSERT_NE(one, nullptr);
  // A wrapped entry that fits on one line is still numbered, so code that walks the lines can
  // start at _0 in either case.
  EXPECT_EQ(one->Get_Entry().LineKey, "WShort_0");
  EXPECT_EQ(set->Find_Text("WShort_1"), nullptr);
  FontSys* no_box = set->Find_Text("WNoBox_0");
  ASSERT_NE(no_box, nullptr);
  // An attachment that cannot be found does not drop the text; it is filed and carries the failure
  // in its state.
  EXPECT_EQ(no_box->Get_Attach_State(), FontSys::ATTACH_NOT_FOUND);
}

TEST_F(FontManagerTest, LookupsNeverReturnNull) {
  Reports.Clear();
  EXPECT_EQ(Manager->Get_Text("Title", Model), Manager->Peek_Fallback()) << "no set yet";
  EXPECT_EQ(Reports.Count(), 1u);
  EXPECT_STREQ(Manager->Peek_Fallback()->Get_Text(), "debug");
  // The reference held here is a local, so it is given back at the end of the test body, before
  // TearDown deletes the manager.
  RefPtr<FontSys> held = Manager->Get_Text_Ref("Title", Model);
  EXPECT_EQ(held.Peek(), Manager->Peek_Fallback());
  // Changing a text does not fall back as reading does: with no set for the model it returns
  // false.
  EXPECT_FALSE(Manager->Change_Text("Title", "x", Model, 0));
  EXPECT_EQ(Manager->Add_Render_Object_Texts(nullptr), nullptr);
}

// Replacing a string builds its lines anew, so the texts are looked up again after each call
// instead of being kept from before. Even an entry that was not wrapped comes back with a numbered
// line key, here Title_0.
TEST_F(FontManagerTest, ReplaceStringRebuildsAsWrappedLines) {
  TextSetClass* set = Manager->Add_Render_Object_Texts(Model);
  set->Replace_String("Title", "aaaa bbbb");
  FontSys* title = Manager->Get_Text("Title", Model);
  ASSERT_NE(title, Manager->Peek_Fallback());
  EXPECT_STREQ(title->Get_Text(), "aaaa bbbb") << "640 units wide: one line";
  EXPECT_EQ(title->Get_Entry().LineKey, "Title_0");
  // A name that is not in the set gets a default entry, filed as NewStringInfo_0 and not under the
  // name asked for.
  set->Replace_String("Nothing", "new");
  EXPECT_NE(set->Find_Text("NewStringInfo_0"), nullptr);
  // A blank text keeps its entry: the next text is wrapped in the entry's own width again.
  set->Replace_String("WRAP_Story", " ");
  FontSys* blank = set->Find_Text("WRAP_Story");
  ASSERT_NE(blank, nullptr);
  EXPECT_TRUE(blank->Is_Blank());
  set->Replace_String("WRAP_Story", "xxxx yyyy");
  ASSERT_NE(set->Find_Text("WRAP_Story_1"), nullptr);
  EXPECT_STREQ(set->Find_Text("WRAP_Story_1")->Get_Text(), "yyyy") << "100 units wide: a word a line";
}

TEST_F(FontManagerTest, AWrappedTextWrittenBlankCanBeWrittenAgain) {
  TextSetClass* set = Manager->Add_Render_Object_Texts(Model);
  // A blank keeps one blank line, which holds the entry for the next text.
  set->Replace_String("WRAP_Story", " ");
  ASSERT_NE(set->Find_Text("WRAP_Story_0"), nullptr);
  EXPECT_EQ(set->Find_Text("WRAP_Story_1"), nullptr);
  set->Replace_String("WRAP_Story", "aaaa bbbb");
  FontSys* first = set->Find_Text("WRAP_Story_0");
  ASSERT_NE(first, nullptr) << "the entry is the model's own again";
  EXPECT_STREQ(first->Get_Text(), "aaaa");
  // The width of 100 shows that the entry from the ini file came back, not a default one.
  EXPECT_EQ(first->Get_Entry().Width, 100.0f);
  EXPECT_EQ(set->Find_Text("NewStringInfo_0"), nullptr);
  // Another model's entry is not taken: a default entry, as for an unknown name.
  set->Replace_String("Other", "x");
  EXPECT_EQ(set->Find_Text("Other_0"), nullptr);
  EXPECT_NE(set->Find_Text("NewStringInfo_0"), nullptr);
}

TEST_F(FontManagerTest, ShowHideAndChangeByName) {
  TextSetClass* set = Manager->Add_Render_Object_Texts(Model);
  set->Hide_By_Name(nullptr);
  EXPECT_FALSE(set->Find_Text("Title")->Is_Shown_Flag());
  EXPECT_FALSE(set->Find_Text("WRAP_Story_3")->Is_Shown_Flag());
  set->Show_By_Name("WRAP_Story");
  EXPECT_TRUE(set->Find_Text("WRAP_Story_3")->Is_Shown_Flag());
  EXPECT_FALSE(set->Find_Text("Title")->Is_Shown_Flag());
  set->Set_Sort_Level_By_Name(5, "Title");
  EXPECT_EQ(set->Find_Text("Title")->Get_Sort_Level(), 5);
  EXPECT_TRUE(Manager->Change_Text("Title", "Bye", Model, 0));
  EXPECT_STREQ(set->Find_Text("Title")->Get_Text(), "Bye");
  // Adding the model again replaces its set; removing it twice is harmless.
  TextSetClass* again = Manager->Add_Render_Object_Texts(Model);
  EXPECT_EQ(Manager->Find_Text_Set(Model), again);
  EXPECT_STREQ(again->Find_Text("Title")->Get_Text(), "Hello");
  Manager->Remove_Render_Object_Texts(Model);
  Manager->Remove_Render_Object_Texts(Model);
  EXPECT_EQ(Manager->Find_Text_Set(Model), nullptr);
}

// A text whose key is already taken is refused: Add_Text returns false, makes one report and
// leaves the count as it was.
TEST_F(FontManagerTest, KeyFiledTwiceIsReportedAndDropped) {
  TextSetClass* set = Manager->Add_Render_Object_Texts(Model);
  const int before = set->Get_Count();
  TextEntryClass entry = Entry("dup");
  entry.StringID = "WShort";  // taken through its first line "WShort_0"
  Reports.Clear();
  EXPECT_FALSE(set->Add_Text(new FontSys(entry, Model, nullptr)));
  EXPECT_EQ(set->Get_Count(), before);
  EXPECT_EQ(Reports.Count(), 1u);
}

}  // namespace
