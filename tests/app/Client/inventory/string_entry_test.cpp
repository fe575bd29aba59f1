// The text entry popup on a small "TRADE01A" model: the field takes what its mode allows, a name shows
// formatted and cut to 16 characters, Enter confirms as "CONFIRM" does, Escape and "CANCEL" cancel, and a
// new activation starts a fresh entry.

#include <gtest/gtest.h>

#include <string>

#include "app/Client/interface/text_gadget.h"
#include "app/Client/inventory/slot_interface.h"
#include "app/Client/inventory/string_entry.h"
#include "app/input/input_event.h"
#include "tests/app/Client/screens/ui_model_util.h"
#include "tests/support/report_capture.h"

namespace {

// Drives the text entry popup headless through its public calls, from opening to a confirmed or
// cancelled result. Open hands the popup to the fixture, which closes and releases it in TearDown.
// Text goes in with Set_Text, keys go straight to the popup's text field through Key, and Think is
// the frame that turns them into a Result and reformats names. Button commands skip that frame and
// change Result at once.
class EntryPopup : public uitest::UIModelFixture {
 protected:
  void SetUp() override {
    UIModelFixture::SetUp();
    Add_Model("TRADE01A", [] {
      auto* model = new uitest::TestModel("TRADE01A");
      for (const char* part : {"CANCEL", "EXIT", "CONFIRM", "VALUE_BUTTON", "VALUE_BUTTON01", "TITLE01"}) {
        auto* sub = new uitest::TestModel(part);
        model->Add_Sub_Object(sub);
        // Add_Sub_Object holds its own reference, so the one from new is given back here and the
        // model alone keeps the part alive.
        sub->Release_Ref();
      }
      return model;
    });
  }
  void TearDown() override {
    // The flags test opens no popup, so the pointer can still be null here.
    if (Popup != nullptr) {
      Popup->Deactivate();
      Popup->Release_Ref();
    }
    UIModelFixture::TearDown();
  }
  StringEntryInterface* Open(int32_t mode, int32_t max_length) {
    // The fixture keeps one pointer, so a second Open in the same test would lose the first
    // popup's reference.
    Popup = new StringEntryInterface(nullptr, mode, max_length);
    Popup->Init();
    Popup->Activate();
    return Popup;
  }
  // A key pressed and released in the field.
  void Key(uint16_t code) {
    TextGadgetClass* field = Popup->Peek_Text_Gadget();
    InputEvent down{code, 0, 0, 0, 0};
    field->Fire_Event(down, 0, 0, GADGET_KEY);
    InputEvent up{code, INPUT_FLAG_RELEASE, 0, 0, 0};
    field->Fire_Event(up, 0, 0, GADGET_KEY);
  }

  StringEntryInterface* Popup = nullptr;
};

TEST_F(EntryPopup, ModesGiveTheFieldItsCharacterClass) {
  // The mask 0x0C covers both class bits, so comparing with 0x04 also proves that 0x08 is clear;
  // mode 2 sets neither.
  EXPECT_EQ(StringEntryInterface::Edit_Flags(0) & 0x0C, 0x04);
  EXPECT_EQ(StringEntryInterface::Edit_Flags(1) & 0x0C, 0x08);
  EXPECT_EQ(StringEntryInterface::Edit_Flags(2) & 0x0C, 0);
  for (int mode : {0, 1, 2}) EXPECT_EQ(StringEntryInterface::Edit_Flags(mode) & 0x40, 0) << "Enter must end the entry";
}

TEST_F(EntryPopup, EnterConfirmsAndEscapeCancels) {
  StringEntryInterface* popup = Open(0, 9);
  ASSERT_NE(popup->Peek_Text_Gadget(), nullptr);
  EXPECT_TRUE(popup->Peek_Text_Gadget()->Has_Focus());
  popup->Set_Text("250");
  popup->Think();
  // Setting text and running a frame must not end the entry; it takes the Enter key (code 13)
  // below.
  EXPECT_EQ(popup->Result, StringEntryInterface::RESULT_OPEN);
  Key(13);
  popup->Think();
  EXPECT_EQ(popup->Result, StringEntryInterface::RESULT_CONFIRMED);
  EXPECT_EQ(popup->Get_Text(), "250");

  // Activated again: a fresh, empty entry; Escape leaves it cancelled.
  popup->Deactivate();
  popup->Activate();
  EXPECT_EQ(popup->Result, StringEntryInterface::RESULT_OPEN);
  EXPECT_EQ(popup->Get_Text(), "");
  Key(27);
  popup->Think();
  EXPECT_EQ(popup->Result, StringEntryInterface::RESULT_CANCELLED);

  // The buttons.
  popup->Deactivate();
  popup->Activate();
  // No Think is needed here: the command sets the result itself. The cancel after it shows that a
  // confirmed result can still be overwritten.
  EXPECT_TRUE(popup->Handle_Command(StringEntryInterface::CMD_CONFIRM));
  EXPECT_EQ(popup->Result, StringEntryInterface::RESULT_CONFIRMED);
  EXPECT_TRUE(popup->Handle_Command(StringEntryInterface::CMD_CANCEL));
  EXPECT_EQ(popup->Result, StringEntryInterface::RESULT_CANCELLED);
  EXPECT_FALSE(popup->Handle_Command(99));
}

TEST_F(EntryPopup, NamesShowFormattedAndCutTo16) {
  StringEntryInterface* popup = Open(1, 20);
  popup->Format_As_Name = true;
  popup->Set_Text("aBCD");
  popup->Think();
  EXPECT_EQ(popup->Get_Text(), "Abcd");
  // These are 20 letters and the popup was opened with a limit of 20, so the cut after
  // "Qwertyuiop" plus "asdfgh" (10 + 6) comes from the name formatting and not from the length
  // limit.
  popup->Set_Text("qwertyuiopasdfghjklz");
  popup->Think();
  EXPECT_EQ(popup->Get_Text(), "Qwertyuiopasdfgh");
  EXPECT_EQ(popup->Result, StringEntryInterface::RESULT_OPEN);
}

}  // namespace
