// The creator end to end on fresh folders, as a user drives it: every screen from the front to the end,
// the character written and read back, the poster pictures, the delete, the website page.

#include <gtest/gtest.h>

#include "e2e_fixture.h"
#include "app/shared/linear_buffer.h"
#include "jpeg_size_util.h"

namespace {

// A record's bytes as it writes itself.
template <class Record>
std::vector<uint8_t> Wire(const Record& record) {
  Record copy = record;
  LinearBuffer buffer(0, 256);
  copy.Write(buffer);
  return std::vector<uint8_t>(buffer.Get_Buffer(), buffer.Get_Buffer() + buffer.Get_Size());
}

using e2e::CreatorEndToEnd;
using e2e::HEADING;
using e2e::SHIP_NAME;
using e2e::StoredCharacter;
using e2e::Files_In;
using e2e::Unexpected;

// Run A: a first character made with the mouse on fresh folders, stored, then deleted; the end screen's
// website button opens the page after the program has stopped.
TEST_F(CreatorEndToEnd, RunAFirstCharacterByMouse) {
  Enable_Character_Files();
  std::vector<int> states;
  // What the poster saves: the view's records while the poster is up.
  AvatarDescClass on_poster;
  ShipCustomizationClass ship_on_poster;
  Driver.Every_Frame = [&] {
    if (Task != nullptr && (states.empty() || states.back() != Task->Get_State())) states.push_back(Task->Get_State());
    if (Settled(13)) {
      on_poster = View()->Get_Edit_Desc();
      ship_on_poster = View()->Get_Ship_Desc();
    }
  };
  StoredCharacter saved;
  bool saved_read = false;
  std::string picture_a, picture_b;
  std::vector<Step> s;
  Make_Character(s, picture_a, picture_b, true);
  Click(s, "selection: the slot",
        [&] {
          if (!Settled(2) || Screen_As<EditAvatarSelectionInterface>() == nullptr) return false;
          if (!saved_read) saved_read = saved.Read(Avatar_File(0));
          return true;
        },
        AvatarSelectionInterface::COMMAND_FIRST_NAME);
  Click(s, "selection: delete", nullptr, AvatarSelectionInterface::COMMAND_DELETE);
  int yes_frame = 0, deleted_frame = 0;
  Key(s, "delete box: yes", [&] { return Box_Open() && (yes_frame = Driver.Frames) > 0; }, VK_RETURN);
  Click(s, "selection: cancel",
        [&] {
          if (Task->Is_Slot_Used(0) || e2e::File_Exists(Avatar_File(0))) return false;
          if (deleted_frame == 0) deleted_frame = Driver.Frames;
          return !Box_Open();
        },
        AvatarSelectionInterface::COMMAND_CANCEL);
  Click(s, "end: website", [&] { return Settled(0) && Screen_As<EndInterface>() != nullptr; },
        5);
  Driver.Script = std::move(s);
  // The desktop's opener, first on the path: it notes each argument it is given.
  Folder.Write_Text("bin/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> \"" + Folder.File("opened.txt") +
                                        "\"; done\n");
  ASSERT_EQ(chmod(Folder.File("bin/xdg-open").c_str(), 0755), 0);
  const char* path = std::getenv("PATH");
  const std::string old_path = path != nullptr ? path : "";
  setenv("PATH", (Folder.File("bin") + ":" + old_path).c_str(), 1);
  bool opened_while_running = false;
  auto every = Driver.Every_Frame;
  Driver.Every_Frame = [&, every] {
    every();
    opened_while_running = opened_while_running || e2e::File_Exists(Folder.File("opened.txt"));
  };
  ReportCapture reports;
  Trace(reports);
  const bool ran = Run_Program();
  setenv("PATH", old_path.c_str(), 1);
  ASSERT_TRUE(ran) << "the program ended in a fatal error";
  EXPECT_EQ(Driver.TimedOutAt, "") << "state " << Final_State;
  EXPECT_EQ(Final_State, 17);
  EXPECT_EQ(states, (std::vector<int>{14, 1, 3, 4, 6, 13, 2, 0, 17}));
  EXPECT_EQ(Unexpected(reports), std::vector<std::string>{});

  // The character as stored, read at its own offsets.
  ASSERT_TRUE(saved_read) << "Avatar1.dat was written";
  EXPECT_EQ(saved.Bytes.size(), 564u);
  EXPECT_TRUE(saved.Checksum_Holds());
  EXPECT_EQ(saved.First_Name(), "Character #1");
  EXPECT_EQ(saved.Ship_Name(), SHIP_NAME);
  EXPECT_EQ(saved.Label(), HEADING);
  EXPECT_EQ(saved.Ship_Race(), saved.Race());
  // Each change made on the way is in the file: the class stepped on once (Terran tradesman), the body
  // pad's weights (not the normal shape, and adding up to 1), the shirt's colour and metal; the hull's
  // paint and finish, its second setting's metal, and the insignia. The description and the ship are stored as the view had
  // them, byte for byte (the first name is the slot's).
  EXPECT_EQ(saved.Race(), 0);
  EXPECT_EQ(saved.Profession(), 1);
  const AvatarDescClass defaults(0, 1, 0);
  float body_sum = 0.0f;
  for (int i = 0; i < 5; ++i) body_sum += on_poster.body_weight[i];
  EXPECT_NEAR(body_sum, 1.0f, 1e-5f);
  EXPECT_NE(on_poster.body_weight[0], 1.0f) << "the body pad was moved";
  EXPECT_EQ(std::vector<float>(on_poster.head_weight, on_poster.head_weight + 5),
            std::vector<float>(on_poster.body_weight, on_poster.body_weight + 5));
  EXPECT_FALSE(on_poster.shirt_primary_color.x == defaults.shirt_primary_color.x &&
               on_poster.shirt_primary_color.y == defaults.shirt_primary_color.y)
      << "the shirt was painted";
  EXPECT_EQ(on_poster.shirt_primary_metal, 1);
  ShipCustomizationClass fresh_ship;
  fresh_ship.Set_Race(0);
  fresh_ship.Set_Profession(1);
  const ShipPartSettingsClass& hull = ship_on_poster.PartAttributes[0].Settings[0];
  const ShipPartSettingsClass& fresh_hull = fresh_ship.PartAttributes[0].Settings[0];
  EXPECT_FALSE(hull.Color.x == fresh_hull.Color.x && hull.Color.y == fresh_hull.Color.y) << "the hull was painted";
  EXPECT_EQ(hull.Metal, SHIP_METAL_NONE);
  EXPECT_TRUE(hull.IsMatte);
  EXPECT_EQ(ship_on_poster.PartAttributes[0].Settings[1].Metal, 1);
  EXPECT_NE(ship_on_poster.SelectedDecal, 0x7FFFFFF) << "an insignia was chosen";
  const std::vector<uint8_t> desc_wire = Wire(on_poster), ship_wire = Wire(ship_on_poster);
  ASSERT_EQ(saved.Bytes.size(), 564u);
  EXPECT_EQ(std::vector<uint8_t>(saved.Bytes.begin() + 4 + 20, saved.Bytes.begin() + 243),
            std::vector<uint8_t>(desc_wire.begin() + 20, desc_wire.end()));
  EXPECT_EQ(std::vector<uint8_t>(saved.Bytes.begin() + 243, saved.Bytes.begin() + 436), ship_wire);
  // The figure teleports away first: the file goes after 3.2 s of the program's clock (20 ms a cycle),
  // however busy the sound's own thread is.
  EXPECT_GE(deleted_frame - yes_frame, 160);
  EXPECT_LE(deleted_frame - yes_frame, 170);
  // Deleted again; nothing else left in the character folder.
  EXPECT_EQ(Files_In(Character_Folder()), std::set<std::string>{});

  // Two poster pictures on the desktop, each a whole 800 x 600 picture to another decoder (djpeg, which
  // scripts/setup.sh installs).
  EXPECT_NE(picture_a, picture_b);
  EXPECT_EQ(Files_In(Desktop()).size(), 2u);
  ASSERT_TRUE(Have_Djpeg()) << "djpeg is missing: run scripts/setup.sh";
  for (const std::string& picture : {picture_a, picture_b}) {
    EXPECT_EQ(std::filesystem::path(picture).parent_path(), std::filesystem::path(Desktop()));
    EXPECT_EQ(Decoded_Size(picture), "800x600") << picture;
  }
  // The page chosen on the end screen is opened by the program once it is down: not while it ran, and
  // then one run of the desktop's opener with the address as its one argument.
  EXPECT_EQ(Get_Exit_Page(), EndInterface::PAGES[4]);
  EXPECT_FALSE(opened_while_running);
  std::ifstream record(Folder.File("opened.txt"));
  std::vector<std::string> arguments;
  for (std::string line; std::getline(record, line);) arguments.push_back(line);
  EXPECT_EQ(arguments, std::vector<std::string>{EndInterface::PAGES[4]});
}

}  // namespace

namespace {

// Run B on run A's file, by keyboard: the stored character loads into its slot, going through its
// screens to the poster again writes the very same bytes, and a second character gets the next slot.
// The selection screen binds no key to a slot, so choosing one is the one click there.
TEST_F(CreatorEndToEnd, RunBStoredCharacterByKeyboard) {
  Enable_Character_Files();
  // Run A's file, with everything changed that can be.
  {
    std::string a, b;
    std::vector<Step> s;
    Make_Character(s, a, b, true);
    Wait(s, "stored", [&] { return Settled(2); }, [&] { Task->Quit(); });
    Driver.Script = std::move(s);
    ASSERT_TRUE(Run_Creator());
    ASSERT_EQ(Driver.TimedOutAt, "");
  }
  StoredCharacter first;
  ASSERT_TRUE(first.Read(Avatar_File(0)));
  ASSERT_EQ(first.Bytes.size(), 564u);

  std::vector<int> states;
  Driver.Every_Frame = [&] {
    if (Task != nullptr && (states.empty() || states.back() != Task->Get_State())) states.push_back(Task->Get_State());
  };
  StoredCharacter rewritten;
  bool loaded = false;
  std::string loaded_ship_name;
  std::vector<Step> s;
  Through_Introduction_By_Keys(s);
  Click(s, "selection: the stored slot",
        [&] {
          if (!Settled(2)) return false;
          loaded = Task->Is_Slot_Used(0) && !Task->Is_Slot_Used(1);
          loaded_ship_name = Task->Get_Ship_Desc(0).ShipName;
          return true;
        },
        AvatarSelectionInterface::COMMAND_FIRST_NAME);
  // The figure steps forward; the screen takes commands again once its buttons are live.
  Key(s, "selection: continue", [&] { return Clickable(AvatarSelectionInterface::COMMAND_CONTINUE); }, VK_RETURN);
  Key(s, "appearance", [&] { return Settled(4); }, VK_RETURN);
  Key(s, "ship", [&] { return Settled(6); }, VK_RETURN);
  Key(s, "poster", [&] { return Settled(13); }, VK_RETURN);
  Click(s, "selection: an empty slot",
        [&] {
          if (!Settled(2)) return false;
          rewritten.Read(Avatar_File(0));
          return true;
        },
        AvatarSelectionInterface::COMMAND_FIRST_NAME + 1);
  // An empty slot chosen: the panel flies out to the class choice.
  Key(s, "class", [&] { return Settled(3); }, VK_RETURN);
  Key(s, "appearance 2", [&] { return Settled(4); }, VK_RETURN);
  Key(s, "ship 2", [&] { return Settled(6); }, VK_RETURN);
  Key(s, "poster 2", [&] { return Settled(13); }, VK_RETURN);
  Wait(s, "stored 2", [&] { return Settled(2); }, [&] { Task->Quit(); });
  Driver.Script = std::move(s);
  Driver.Next = 0;
  Driver.Waited = 0;
  ReportCapture reports;
  Trace(reports);
  ASSERT_TRUE(Run_Creator());
  EXPECT_EQ(Driver.TimedOutAt, "") << "state " << Final_State;
  EXPECT_EQ(states, (std::vector<int>{14, 1, 2, 4, 6, 13, 2, 3, 4, 6, 13, 2, 17}));
  EXPECT_EQ(Unexpected(reports), std::vector<std::string>{});
  EXPECT_TRUE(loaded) << "the stored character, and only it, is in its slot";
  EXPECT_EQ(loaded_ship_name, first.Ship_Name());
  EXPECT_EQ(rewritten.Bytes, first.Bytes) << "the same character is written back byte for byte";
  StoredCharacter second;
  ASSERT_TRUE(second.Read(Avatar_File(1)));
  EXPECT_EQ(second.Bytes.size(), 564u);
  EXPECT_TRUE(second.Checksum_Holds());
  EXPECT_EQ(second.First_Name(), "Character #2");
  StoredCharacter still;
  ASSERT_TRUE(still.Read(Avatar_File(0)));
  EXPECT_EQ(still.Bytes, first.Bytes);
}

}  // namespace

