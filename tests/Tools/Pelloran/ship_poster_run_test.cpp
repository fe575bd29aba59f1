// The ship editor and the poster in the running creator on the sample set, driven through the window:
// clicks edit the ship, typed keys name it, Enter confirms; on the poster a picture goes to the desktop
// (read back by an independent decoder at 800x600) and next saves the slot, whose file holds exactly
// the ship that was made and the heading as its label.

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "Tools/Pelloran/character_file.h"
#include "Tools/Pelloran/poster_picture.h"
#include "Tools/Pelloran/ui_edit_avatar_selection.h"
#include "Tools/Pelloran/ui_poster.h"
#include "app/Client/client_hooks.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/interface/text_gadget.h"
#include "app/shared/linear_buffer.h"
#include "tests/support/creator_run.h"
#include "jpeg_size_util.h"

namespace {

using creatortest::CreatorRun;
using creatortest::Press;
using creatortest::Step;

// Gives the bytes that Write puts out for a record, so two records can be compared by what would
// be stored. Write runs on a local copy, so the caller's const record stays as it is.
std::vector<uint8_t> Wire(const ShipCustomizationClass& record) {
  ShipCustomizationClass copy = record;
  LinearBuffer buffer(0, 256);
  EXPECT_TRUE(copy.Write(buffer));
  return std::vector<uint8_t>(buffer.Get_Buffer(), buffer.Get_Buffer() + buffer.Get_Size());
}

// The script is built in full before the program runs, while Ship and Poster are still null. The
// steps therefore capture this and read the members when they run; a pointer or point read at
// build time would be useless.
class ShipPosterRun : public CreatorRun {
 protected:
  // The old HOME and desktop program are read before they are overwritten, since TearDown puts
  // them back. The test later expects the picture under home/Desktop of the test folder, which
  // rests on the HOME set here.
  void SetUp() override {
    CreatorRun::SetUp();
    Enable_Character_Files();
    Install_Client_Engine_Hooks();
    OldHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    setenv("HOME", Folder.File("home").c_str(), 1);
    OldProgram = Desktop_Folder_Program();
    Desktop_Folder_Program() = Folder.File("no-desktop-program");
  }
  void TearDown() override {
    Stop_App();  // a failed test's program stops in the folders and with the hooks it started with
    Desktop_Folder_Program() = OldProgram;
    setenv("HOME", OldHome.c_str(), 1);
    Remove_Client_Engine_Hooks();
    CreatorRun::TearDown();
  }

  // Px and Py turn interface coordinates, with the origin in the middle and y upward, into pixels
  // of an 800x600 window with y downward. The point (100, 100) gives 420 * 800 / 640 = 525 and 140
  // * 600 / 480 = 175.
  static int Px(float x) { return int(std::lround((x + 320.0f) * 800.0f / 640.0f)); }
  static int Py(float y) { return int(std::lround((240.0f - y) * 600.0f / 480.0f)); }

  // A click on a gadget's centre through the window: move, press, release, then the check.
  void Click(std::vector<Step>& script, const std::string& what, std::function<GadgetClass*()> gadget,
             std::function<void()> check = nullptr) {
    // The gadget is looked up when this step runs, because the screen that owns it does not exist
    // when the script is built. Its centre goes into Point, which the press and release steps read
    // afterwards, so the three must stay in this order.
    script.push_back({what, nullptr, [this, gadget, what] {
                        GadgetClass* g = gadget();
                        ASSERT_NE(g, nullptr) << what;
                        float c[3] = {}, e[3] = {};
                        g->Get_Bounding_Box(c, e);
                        Point = {Px(c[0]), Py(c[1])};
                        plat::window::Post_Mouse_Move(Point.first, Point.second);
                      }});
    script.push_back({what + " down", nullptr, [this] { plat::window::Post_Mouse_Button(1, true, Point.first, Point.second); }});
    script.push_back({what + " up", nullptr, [this] { plat::window::Post_Mouse_Button(1, false, Point.first, Point.second); }});
    // An empty step between the release and the check, so the check does not run in the step
    // directly after the button goes up.
    script.push_back({what + " settle", nullptr, nullptr});
    script.push_back({what + " done", nullptr, std::move(check)});
  }
  void Ship_Click(std::vector<Step>& script, uint32_t command, std::function<void()> check = nullptr) {
    Click(script, "ship " + std::to_string(command), [this, command] { return Ship->Peek_Button(command); },
          std::move(check));
  }
  void Poster_Click(std::vector<Step>& script, uint32_t command, std::function<void()> check = nullptr) {
    Click(script, "poster " + std::to_string(command), [this, command] { return Poster->Peek_Button(command); },
          std::move(check));
  }
  // Each key is followed by two empty steps, which keeps successive presses apart in the script.
  void Key(std::vector<Step>& script, int vk) {
    script.push_back({"key " + std::to_string(vk), nullptr, [vk] { Press(vk); }});
    script.push_back({"key wait", nullptr, nullptr});
    script.push_back({"key wait 2", nullptr, nullptr});
  }
  // Borrowed pointers to the screen on show, set by the step that finds it and set back to null by
  // a later step once the test is done with it.
  CreatorShipCustomizeInterface* Ship = nullptr;
  PosterInterface* Poster = nullptr;
  std::pair<int, int> Point{0, 0};
  std::string OldHome, OldProgram;
};

// The record in expect is changed alongside the screen: the check after an editing click makes the
// same edit by hand, and the view and the saved file are compared with it later. The steps hold
// the test's locals by reference, which works because Run_Creator runs them before the test
// returns.
TEST_F(ShipPosterRun, TheShipMadeOnScreenIsTheShipInTheSavedFileAndThePosterPictureDecodes) {
  if (!Have_Djpeg()) GTEST_SKIP() << "djpeg is not installed";
  ShipCustomizationClass expect;
  std::vector<uint8_t> before;
  std::string picture;
  std::vector<Step> script = {
      {"front", [this] { return Settled(14); },
       [this] {
         View()->Get_Edit_Desc() = AvatarDescClass(1, 2, 0);
         Task->Set_Current_Slot(0);
         Task->Set_State(LoginTaskClass::STATE_SHIP);
       }},
      {"ship state", [this] { return Settled(6); },
       [this, &expect, &before] {
         // The program's own ship screen, the only one, as a player meets it.
         Ship = dynamic_cast<CreatorShipCustomizeInterface*>(View()->Peek_Interface());
         // A failed assertion leaves the step here, before the null pointer is used below.
         ASSERT_NE(Ship, nullptr) << "the ship state shows the ship screen";
         // The expected record starts from what the editor holds, while before keeps the view's
         // own bytes to show later that editing left them alone.
         expect = Ship->Get_Editor().Record();
         before = Wire(View()->Get_Ship_Desc());
       }},
  };
  // The hull style wraps around after three: 0 gives 1, and 2 gives 0.
  Ship_Click(script, ShipCustomizeInterface::COMMAND_HULL_RIGHT, [&] { expect.HullStyle = (expect.HullStyle + 1) % 3; });
  Ship_Click(script, ShipCustomizeInterface::COMMAND_PAINT_TAB,
             [this] { ASSERT_EQ(Ship->Get_Mode(), ShipCustomizeInterface::MODE_PAINT); });
  Ship_Click(script, ShipCustomizeInterface::COMMAND_WING);
  // The metal goes to part 2, the one picked by the wing click before it. Here the button's offset
  // is the stored value.
  Ship_Click(script, ShipCustomizeInterface::COMMAND_METAL0 + 2,
             [&] { expect.PartAttributes[2].Settings[0].Metal = 2; });
  Ship_Click(script, ShipCustomizeInterface::COMMAND_INSIGNIA_TAB,
             [this] { ASSERT_EQ(Ship->Get_Mode(), ShipCustomizeInterface::MODE_INSIGNIA); });
  // The stored decal is one less than the button's offset: offset 3 gives 2.
  Ship_Click(script, ShipCustomizeInterface::COMMAND_DECAL0 + 3, [&] { expect.SelectedDecal = 2; });
  Ship_Click(script, ShipCustomizeInterface::COMMAND_NAME_TAB,
             [this] { ASSERT_EQ(Ship->Get_Mode(), ShipCustomizeInterface::MODE_NAME); });
  Ship_Click(script, ShipCustomizeInterface::COMMAND_NAME);
  // The key codes are capital letters pressed without shift, so the name arrives in lower case.
  for (int vk : {'V', 'E', 'G', 'A'}) Key(script, vk);
  Key(script, 13);  // leaves the name field
  script.push_back({"typed", nullptr, [this, &expect, &before] {
                      EXPECT_STREQ(Ship->Get_Editor().Record().ShipName, "vega");
                      // The whole array is cleared first, so no characters of a longer earlier
                      // name stay behind the terminator and upset the byte comparison.
                      std::memset(expect.ShipName, 0, sizeof(expect.ShipName));
                      std::strcpy(expect.ShipName, "vega");
                      EXPECT_EQ(Wire(View()->Get_Ship_Desc()), before) << "nothing reaches the view before confirm";
                    }});
  Key(script, 13);  // confirms
  script.push_back({"poster state", [this] { return Settled(13); },
                    [this, &expect] {
                      EXPECT_EQ(Wire(View()->Get_Ship_Desc()), Wire(expect));
                      Ship = nullptr;  // the program let go of it with its state
                      Poster = dynamic_cast<PosterInterface*>(View()->Peek_Interface());
                      ASSERT_NE(Poster, nullptr) << "the poster state shows the poster";
                      Poster->Peek_Heading()->Set_Text("Vega of the Reach");
                    }});
  script.push_back({"poster shown", nullptr, nullptr});
  Poster_Click(script, PosterInterface::COMMAND_PICTURE);
  // Waits until the picture request is no longer pending; only then is the path of the finished
  // picture read.
  script.push_back({"picture", [this] { return !Poster->Is_Picture_Requested(); },
                    [this, &picture] { picture = Poster->Get_Last_Picture(); }});
  Poster_Click(script, PosterInterface::COMMAND_NEXT);
  script.push_back({"selection state", [this] { return Settled(2); }, [this] {
                      Poster = nullptr;
                      Driver.Get_Kernel()->Set_Quit();
                    }});
  Driver.Script = std::move(script);
  ASSERT_TRUE(Run_Creator());
  EXPECT_EQ(Driver.TimedOutAt, "");
  EXPECT_EQ(Ship, nullptr);
  EXPECT_EQ(Poster, nullptr);

  ASSERT_FALSE(picture.empty());
  EXPECT_EQ(std::filesystem::path(picture).parent_path().string(), Folder.File("home/Desktop"));
  EXPECT_EQ(Decoded_Size(picture), "800x600");

  CharacterInfoClass info;
  AvatarDescClass desc;
  ShipCustomizationClass ship;
  CharacterLabelClass label;
  // Slot 0 is the one the first step selected. The file is read into fresh objects, so the
  // comparisons below see only what was saved.
  ASSERT_TRUE(Load_Character_File(Character_Folder().c_str(), 0, info, desc, ship, label));
  EXPECT_EQ(Wire(ship), Wire(expect));
  EXPECT_STREQ(ship.ShipName, "vega");
  EXPECT_STREQ(label.Get_Text(), "Vega of the Reach");
}

}  // namespace
