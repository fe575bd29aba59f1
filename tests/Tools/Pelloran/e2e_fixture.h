#pragma once
// The fixture of the end-to-end runs: a fresh user (home, configuration and data folders of its own under
// the temporary folder), the reports a run may make, and the making of a first character by mouse.

#include <cstdlib>
#include <filesystem>
#include <set>

#include "Tools/Pelloran/front_end_screens.h"
#include "Tools/Pelloran/ui_edit_avatar_selection.h"
#include "Tools/Pelloran/ui_introduction.h"
#include "Tools/Pelloran/ui_poster.h"
#include "app/Client/interface/text_gadget.h"
#include "app/Client/screens/ui_class.h"
#include "tests/support/creator_user_run.h"
#include "tests/support/fresh_user.h"
#include "tests/support/report_places.h"

namespace e2e {

inline constexpr const char* SHIP_NAME = "Dawn Runner";
inline constexpr const char* HEADING = "First Light";

// What the runs may report without a fault: debug lines, the input layer's traces and the times of the
// start's and the exit's stages; but none of them so often that the report layer leaves some out. The
// counts left out so far are asked for first (the program, and a run as it stops, tell them as well).
inline std::vector<std::string> Unexpected(const ReportCapture& reports) {
  Debug_Report_Tell_Left_Out();
  return reportplaces::Not_Allowed(reports.Texts(), {"win32_handlers", "stage_clock"});
}

inline std::set<std::string> Files_In(const std::string& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    names.insert(it->path().filename().string());
  return names;
}

class CreatorEndToEnd : public UserRun {
 protected:
  void SetUp() override {
    UserRun::SetUp();
    User.Enter(Folder.File("home"));
    ASSERT_FALSE(File_Exists(Folder.File("home")));
    Boxes().clear();
    PreviousBoxHook = plat::window::Set_Message_Box_Hook([](const char* text, const char*) { Boxes().push_back(text); });
  }
  void TearDown() override {
    Stop_App();  // a failed test's program stops in the user's folders it started in
    plat::window::Set_Message_Box_Hook(PreviousBoxHook);
    User.Restore();
    UserRun::TearDown();
  }
  // With TESS_E2E_TRACE set, each step and each report as it comes (for looking into a failing run).
  void Trace(const ReportCapture& reports) {
    if (std::getenv("TESS_E2E_TRACE") == nullptr) return;
    auto every = Driver.Every_Frame;
    Driver.Every_Frame = [this, every, &reports, seen = size_t(0), step = size_t(-1)]() mutable {
      if (every) every();
      if (Driver.Next != step) {
        step = Driver.Next;
        std::fprintf(stderr, "[%d] step %zu %s state %d\n", Driver.Frames, step,
                     step < Driver.Script.size() ? Driver.Script[step].What.c_str() : "-", Task ? Task->Get_State() : -1);
      }
      for (; seen < reports.Count(); ++seen) std::fprintf(stderr, "[%d]   report %s\n", Driver.Frames, reports.Texts()[seen].c_str());
    };
  }
  std::string Desktop() const { return Folder.File("home") + "/Desktop"; }
  // The program's key, as an installer makes it; the character folder then lies under the user's data
  // folder (~/.local/share).
  void Enable_Character_Files() { Folder.Write_Text("registry.ini", "[SOFTWARE\\Quillfen Studios\\Zeltrane\\Tessival]\n"); }
  std::string Character_Folder() const override {
    return Folder.File("home") + "/.local/share/Quillfen Studios/Zeltrane/Tessival/";
  }
  // The texts of the message boxes the program showed.
  static std::vector<std::string>& Boxes() {
    static std::vector<std::string> boxes;
    return boxes;
  }

  // From the front screen through the introduction (once its narrator has greeted) by mouse: the
  // class screen comes next.
  void To_Class_Screen(std::vector<Step>& s) {
    Click(s, "front", [this] { return Settled(14); }, FrontInterface::COMMAND_NEXT);
    Click(s, "introduction",
          [this] {
            auto* intro = Screen_As<IntroductionInterface>();
            return Settled(1) && intro != nullptr && !intro->Is_Busy();
          },
          IntroductionInterface::COMMAND_NEXT);
  }

  // The same by the Enter key: the selection comes next when a character is stored, else the class
  // screen.
  void Through_Introduction_By_Keys(std::vector<Step>& s) {
    Key(s, "front", [this] { return Settled(14); }, VK_RETURN);
    Key(s, "introduction",
        [this] {
          auto* intro = Screen_As<IntroductionInterface>();
          return Settled(1) && intro != nullptr && !intro->Is_Busy();
        },
        VK_RETURN);
  }

  // From the front screen to the poster's "next" by mouse and keys: the ship named, the heading typed,
  // two poster pictures taken. The pictures' files are noted. With `edit`, the class is stepped on once,
  // the body pad, a shirt colour and its metal are changed on the appearance screen, and on the ship
  // screen the hull's first paint and its finish, its second setting's metal, and an insignia.
  void Make_Character(std::vector<Step>& s, std::string& picture_a, std::string& picture_b, bool edit = false) {
  To_Class_Screen(s);
  auto on_class = [this] { return Settled(3) && Screen_As<ClassSelectInterface>() != nullptr; };
  if (edit) {
    Click(s, "class: next", on_class, ClassSelectInterface::COMMAND_NEXT);
    // The planet turns; the buttons come back when it stands.
  }
  Click(s, "class", on_class, ClassSelectInterface::COMMAND_CONFIRM);
  auto on_appearance = [this] { return Settled(4) && Screen_As<CreatorAvatarCreationInterface>() != nullptr; };
  if (edit) {
    Click(s, "appearance: body tab", on_appearance, AvatarCreationInterface::COMMAND_BODY);
    Drag(s, "appearance: body pad", nullptr, AvatarCreationInterface::COMMAND_BODY_PAD, 22, -14);
    Click(s, "appearance: shirt colour", nullptr, 42);
    Drag(s, "appearance: palette", nullptr, AvatarCreationInterface::COMMAND_PALETTE, 18, 11);
    Click(s, "appearance: metal", nullptr, AvatarCreationInterface::COMMAND_METAL0 + 1);
  }
  Click(s, "appearance", on_appearance, AvatarCreationInterface::COMMAND_CONFIRM);
  auto on_ship = [this] { return Settled(6) && Screen_As<CreatorShipCustomizeInterface>() != nullptr; };
  if (edit) {
    auto mode = [this, on_ship](int m) {
      return [this, on_ship, m] { return on_ship() && Screen_As<CreatorShipCustomizeInterface>()->Get_Mode() == m; };
    };
    Click(s, "ship: paint tab", on_ship, ShipCustomizeInterface::COMMAND_PAINT_TAB);
    Click(s, "ship: hull", mode(ShipCustomizeInterface::MODE_PAINT), ShipCustomizeInterface::COMMAND_HULL);
    Drag(s, "ship: palette", nullptr, ShipCustomizeInterface::COMMAND_PALETTE, -16, 9);
    Click(s, "ship: flat", nullptr, ShipCustomizeInterface::COMMAND_FLAT);
    Click(s, "ship: secondary", nullptr, ShipCustomizeInterface::COMMAND_SECONDARY);
    Click(s, "ship: metal", nullptr, ShipCustomizeInterface::COMMAND_METAL0 + 1);
    Click(s, "ship: insignia tab", nullptr, ShipCustomizeInterface::COMMAND_INSIGNIA_TAB);
    Click(s, "ship: insignia", mode(ShipCustomizeInterface::MODE_INSIGNIA), ShipCustomizeInterface::COMMAND_DECAL0 + 2);
  }
  Click(s, "ship: name tab", on_ship, ShipCustomizeInterface::COMMAND_NAME_TAB);
  Click(s, "ship: name",
        [&] { return Screen_As<CreatorShipCustomizeInterface>()->Get_Mode() == ShipCustomizeInterface::MODE_NAME; },
        ShipCustomizeInterface::COMMAND_NAME);
  Type(s, SHIP_NAME);
  Click(s, "ship: confirm", nullptr, ShipCustomizeInterface::COMMAND_CONFIRM);
  Click(s, "poster: heading", [&] { return Settled(13) && Screen_As<PosterInterface>() != nullptr; },
        PosterInterface::COMMAND_EDIT_HEADING);
  Type(s, HEADING);
  Key(s, "poster: heading done", nullptr, VK_RETURN);
  Click(s, "poster: picture 1", [&] { return !Screen_As<PosterInterface>()->Is_Editing_Heading(); },
        PosterInterface::COMMAND_PICTURE);
  Click(s, "poster: picture 2",
        [&] {
          auto* poster = Screen_As<PosterInterface>();
          if (poster->Get_Last_Picture().empty() || poster->Is_Picture_Requested() || !poster->Are_Buttons_On()) return false;
          picture_a = poster->Get_Last_Picture();
          return true;
        },
        PosterInterface::COMMAND_PICTURE);
  Click(s, "poster: next",
        [&] {
          auto* poster = Screen_As<PosterInterface>();
          if (poster->Get_Last_Picture() == picture_a || poster->Is_Picture_Requested() || !poster->Are_Buttons_On())
            return false;
          picture_b = poster->Get_Last_Picture();
          return true;
        },
        PosterInterface::COMMAND_NEXT);
  }

  FreshUserFolders User;
  plat::window::MessageBoxHook PreviousBoxHook = nullptr;
};

}  // namespace e2e
