// The chat panel on its model: the speaker picture (the shown and the pinned speaker, the name, the big
// and small frames, collapsed and expanded, hidden), talking to a player target, emotes in a starbase
// sent as a chat stream, the menus as combo boxes whose chosen row is the choice, and the reply menu's
// popup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Client/interface/combo_box.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Client/social/ui_symbolchat.h"
#include "chat_link_fake.h"
#include "tests/app/Client/interface/ui_test_view.h"
#include "tests/app/Client/screens/ui_model_util.h"
#include "tests/support/report_capture.h"

namespace {

using Strings = std::vector<std::string>;
using uitest::TestModel;

constexpr const char* PARTS[] = {"cockpit",      "FRAME_DETAIL",    "FRAME_DETAIL_MI", "RESIZE_MIN01", "RESIZE_MAX01",
                                 "AVATAR_THEM",  "RESIZE_MAX00",    "RESIZE_MIN00",    "DEST_BOX",     "B05",
                                 "new_frame01",  "text box",        "text_input"};

class PanelOnModel : public uitest::UIModelFixture {
 protected:
  void SetUp() override {
    UIModelFixture::SetUp();
    Add_Model("tsi05b", [] {
      auto* model = new TestModel("tsi05b");
      for (const char* part : PARTS) {
        auto* sub = new TestModel(part);
        model->Add_Sub_Object(sub);
        sub->Release_Ref();
      }
      for (const char* bone : {"b00", "b01", "b02", "b03", "b04"}) model->Add_Bone(bone, Vector3(0, 0, 0));
      return model;
    });
    // The menus' model (a bare one: the menus keep their items without rows).
    Add_Model("Combo01", [] { return new TestModel("Combo01"); });
    Link = new FakeChatLink();
    Link->Objects = {{5, "Vex"}, {9, "Ann"}};
    P = new ChatPanelInterface(nullptr, Link);
    P->Load_Layout();
  }
  void TearDown() override {
    P->Release_Ref();
    UIModelFixture::TearDown();
  }
  bool Hidden(const char* part) const { return P->Peek_Part(part)->Is_Hidden(); }
  bool Button_On(uint32_t command) const {
    SubObjectButtonClass* b = P->Peek_Button(command);
    return b->Is_Enabled() && (b->Get_Object_State() & RenderObjGadgetClass::HIDDEN) == 0;
  }
  // The speaker, the pinned speaker and the name shown.
  std::string Speaker() const {
    return std::to_string(P->Get_Speaker_ID()) + "/" + std::to_string(P->Get_Pinned_Speaker_ID()) + "/" +
           P->Get_Speaker_Name();
  }

  ReportCapture Reports;
  FakeChatLink* Link = nullptr;
  ChatPanelInterface* P = nullptr;
};

TEST_F(PanelOnModel, SpeakersThePinnedTargetAndLeavingTheArea) {
  ASSERT_NE(P->Peek_Part("FRAME_DETAIL"), nullptr);
  // No speaker yet: both frames hidden, the cockpit too.
  EXPECT_TRUE(Hidden("FRAME_DETAIL"));
  EXPECT_TRUE(Hidden("FRAME_DETAIL_MI"));
  EXPECT_TRUE(Hidden("cockpit"));
  Link->TargetID = 9;
  struct Step {
    const char* What;
    int32_t Id;
    bool Force;
    const char* Expected;
  };
  const Step steps[] = {
      {"another player speaks", 5, false, "5/0/Vex"},
      {"the target speaks: pinned", 9, false, "9/9/Ann"},
      {"another speaks over the pinned one", 5, false, "5/9/Vex"},
      {"an id with no object clears both", 77, false, "0/0/Vex"},
      {"a forced id is pinned though not the target", 5, true, "5/5/Vex"},
  };
  for (const Step& s : steps) {
    P->Show_Speaker_Avatar(s.Id, s.Force);
    EXPECT_EQ(Speaker(), s.Expected) << s.What;
  }
  // The big frame with the picture while expanded.
  P->Show_Speaker_Avatar(9, false);
  P->Show_Speaker_Avatar(5, false);
  P->Update(0.0f);
  EXPECT_FALSE(Hidden("FRAME_DETAIL"));
  EXPECT_TRUE(Hidden("FRAME_DETAIL_MI"));
  EXPECT_FALSE(Hidden("cockpit"));
  EXPECT_TRUE(Button_On(ChatPanelInterface::COMMAND_COLLAPSE));
  EXPECT_FALSE(Button_On(ChatPanelInterface::COMMAND_EXPAND));
  EXPECT_TRUE(P->Is_Picture_Showing());

  // The speaker leaves the area: the pinned target comes back; then the target leaves too.
  Link->Objects.erase(5);
  P->Update(0.0f);
  EXPECT_EQ(Speaker(), "9/9/Ann");
  Link->Objects.erase(9);
  P->Update(0.0f);
  EXPECT_EQ(Speaker(), "0/0/");
  EXPECT_TRUE(Hidden("FRAME_DETAIL"));
  EXPECT_TRUE(Hidden("FRAME_DETAIL_MI"));
  EXPECT_FALSE(P->Is_Picture_Showing());

  // In a starbase the picture stays as it is.
  Link->Objects[5] = "Vex";
  Link->Starbase = true;
  P->Show_Speaker_Avatar(5, true);
  EXPECT_EQ(Speaker(), "0/0/");
}

// Hiding (the target is no player, or there is none) takes the speaker and the pinned target away with
// the picture and the name; the next update brings neither back, and hiding again changes nothing.
TEST_F(PanelOnModel, HidingTheSpeakerTakesThePinnedTargetAndThePictureAway) {
  Link->TargetID = 9;
  P->Show_Speaker_Avatar(9, false);
  P->Show_Speaker_Avatar(5, false);
  P->Update(0.0f);
  ASSERT_EQ(Speaker(), "5/9/Vex");
  ASSERT_TRUE(P->Is_Picture_Showing());
  P->Hide_Speaker_Avatar();
  EXPECT_EQ(Speaker(), "0/0/");
  EXPECT_FALSE(P->Is_Picture_Showing());
  P->Update(0.0f);
  EXPECT_EQ(Speaker(), "0/0/");
  EXPECT_TRUE(Hidden("FRAME_DETAIL"));
  EXPECT_TRUE(Hidden("FRAME_DETAIL_MI"));
  EXPECT_TRUE(Hidden("cockpit"));
  P->Hide_Speaker_Avatar();
  EXPECT_EQ(Speaker(), "0/0/");
  // A new speaker shows as before.
  P->Show_Speaker_Avatar(5, false);
  P->Update(0.0f);
  EXPECT_EQ(Speaker(), "5/0/Vex");
  EXPECT_TRUE(P->Is_Picture_Showing());
  EXPECT_FALSE(Hidden("FRAME_DETAIL"));
}

TEST_F(PanelOnModel, CollapsedANewSpeakerChangesTheNameButNotThePicture) {
  P->Show_Speaker_Avatar(5, false);
  P->Handle_Command(ChatPanelInterface::COMMAND_COLLAPSE);
  EXPECT_FALSE(P->Is_Expanded());
  EXPECT_FALSE(P->Is_Picture_Showing());
  EXPECT_EQ(Link->Sounds.back(), "vidscreen_1.wav");
  P->Show_Speaker_Avatar(9, false);
  P->Update(0.0f);
  EXPECT_EQ(P->Get_Speaker_Name(), "Ann");
  EXPECT_FALSE(P->Is_Picture_Showing());
  EXPECT_TRUE(Hidden("FRAME_DETAIL"));
  EXPECT_FALSE(Hidden("FRAME_DETAIL_MI"));
  EXPECT_TRUE(Hidden("cockpit"));
  EXPECT_TRUE(Button_On(ChatPanelInterface::COMMAND_EXPAND));
  EXPECT_EQ(P->Peek_Button(ChatPanelInterface::COMMAND_AVATAR)->Get_Tool_Tip(), nullptr);
  P->Handle_Command(ChatPanelInterface::COMMAND_EXPAND);
  EXPECT_TRUE(P->Is_Picture_Showing());
  EXPECT_FALSE(Hidden("FRAME_DETAIL"));
  EXPECT_FALSE(Hidden("cockpit"));
}

TEST_F(PanelOnModel, TheAvatarButtonTellsAPlayerTarget) {
  Link->TargetID = 9;
  P->Handle_Command(ChatPanelInterface::COMMAND_AVATAR);
  EXPECT_TRUE(Link->Talks.empty()) << "the target is no player's ship";
  Link->TargetIsPlayer = true;
  P->Handle_Command(ChatPanelInterface::COMMAND_AVATAR_FRAME);
  EXPECT_EQ(Link->Talks, std::vector<bool>{true});
  EXPECT_EQ(P->Get_Correspondent(0), "Ann");
  EXPECT_EQ(P->Get_Destination_Type(), 6);
  Link->Starbase = true;
  P->Handle_Command(ChatPanelInterface::COMMAND_AVATAR);
  EXPECT_EQ(Link->Talks.size(), 1u);
}

TEST_F(PanelOnModel, StarbaseEmotesGoAsAChatStreamOfTheFigure) {
  Link->Starbase = true;
  P->Update(0.0f);
  Link->Packets.clear();  // the first update's channel requests
  P->Choose_Menu_Item("Wave");
  P->Handle_Command(ChatPanelInterface::COMMAND_MENU_CHOICE);
  EXPECT_TRUE(Link->Packets.empty()) << "no figure, nothing sent";
  Link->HasFigure = true;
  P->Handle_Command(ChatPanelInterface::COMMAND_MENU_CHOICE);
  ASSERT_EQ(Link->Packets.size(), 1u);
  EXPECT_EQ(Link->Packets[0].rfind("stream 1234 1 ", 0), 0u) << Link->Packets[0];
  EXPECT_TRUE(Link->Commands.empty());
  // A space emote in a starbase does nothing.
  P->Choose_Menu_Item("Loop");
  P->Handle_Command(ChatPanelInterface::COMMAND_MENU_CHOICE);
  EXPECT_EQ(Link->Packets.size(), 1u);
  EXPECT_TRUE(Link->Commands.empty());
}

TEST_F(PanelOnModel, MenusAreComboBoxesWhoseChosenRowIsTheChoice) {
  // A program without the menus' model keeps the items and makes no menu gadget, silently.
  {
    Assets()->Remove_Prototype("Combo01");
    ReportCapture quiet;
    auto* bare = new ChatPanelInterface(nullptr, new FakeChatLink());
    bare->Load_Layout();
    EXPECT_EQ(bare->Peek_Menu(0), nullptr);
    EXPECT_EQ(bare->Get_Menu_Items(ChatPanelInterface::MENU_OPTIONS).size(), 5u);
    bare->Release_Ref();
    EXPECT_FALSE(quiet.Contains("!InterfaceMesh"));
    Add_Model("Combo01", [] { return new TestModel("Combo01"); });
  }
  for (int menu = 0; menu < ChatPanelInterface::NUM_COMBO; ++menu) {
    ComboBoxClass* combo = P->Peek_Menu(menu);
    ASSERT_NE(combo, nullptr) << menu;
    ASSERT_EQ(combo->Get_Item_Count(), int(P->Get_Menu_Items(menu).size())) << menu;
  }
  static Strings made;
  made.clear();
  ChatPanelDialogHooks hooks;
  hooks.Create_Dialog = [](ChatPanelInterface*, int32_t kind, int32_t mode, const char*) -> ChatPanelBaseClass* {
    made.push_back(std::to_string(kind) + "/" + std::to_string(mode));
    return nullptr;
  };
  const ChatPanelDialogHooks old = Set_Chat_Panel_Dialog_Hooks(hooks);
  // The options menu opens (its open command), then its fourth row is chosen.
  P->Handle_Command(ChatPanelInterface::COMMAND_MENU_FIRST + uint32_t(ChatPanelInterface::MENU_OPTIONS));
  EXPECT_EQ(P->Get_Open_Menu(), ChatPanelInterface::MENU_OPTIONS);
  P->Peek_Menu(ChatPanelInterface::MENU_OPTIONS)->Select(3);  // "Graphics"
  EXPECT_EQ(made, Strings{std::to_string(CHAT_DIALOG_SLIDER_OPTIONS) + "/1"});
  EXPECT_EQ(P->Get_Open_Menu(), -1);
  Set_Chat_Panel_Dialog_Hooks(old);
  // Entering a starbase refills the emote menu's rows.
  Link->Starbase = true;
  P->Update(0.0f);
  EXPECT_EQ(P->Peek_Menu(ChatPanelInterface::MENU_EMOTES)->Get_Item_Count(), 23);
}

TEST_F(PanelOnModel, TheReplyMenuIsThePopupAndItsChoiceTheReply) {
  OptionPopupInterface* popup = P->Peek_Reply_Popup();
  ASSERT_NE(popup, nullptr);
  P->Note_Private_Sender("Vex");
  P->Note_Private_Sender("Ann");
  ASSERT_TRUE(P->Open_Reply_Menu(1));
  P->Update(0.0f);
  ASSERT_EQ(popup->Get_Options().size(), 2u);
  EXPECT_EQ(popup->Get_Options()[1].Text, "Vex");
  popup->Handle_Command(2);
  P->Update(0.0f);
  EXPECT_EQ(P->Get_Destination_Type(), 9);
  EXPECT_EQ(P->Get_Tell_Name(), "Vex");
  EXPECT_FALSE(P->Is_Reply_Menu_Open());
  EXPECT_EQ(Link->Talks, std::vector<bool>{true});
}

}  // namespace
