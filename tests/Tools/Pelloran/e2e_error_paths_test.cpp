// The creator end to end when things go wrong: no registry key, damaged character files, a character
// folder that cannot be written (and the selection's exit button around a delete that fails), the window
// closed in the middle, the quit question answered "No" on every screen, and the narrator's model or the
// selection's fly-in missing.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Tools/Pelloran/program_reports.h"
#include "e2e_fixture.h"
#include "platform/kernel/files.h"
#include "platform/window/drawn_message_box.h"
#include "screen_probe.h"
#include "tests/support/png_image.h"

namespace {

using e2e::CreatorEndToEnd;
using e2e::Files_In;
using e2e::StoredCharacter;
using e2e::Unexpected;

std::vector<unsigned char> Sample_Character() {
  StoredCharacter c;
  c.Read(std::string(TESS_SAMPLE_DIR) + "/characters/Avatar1.dat");
  return c.Bytes;
}

void Write_Bytes(const std::string& file, const std::vector<unsigned char>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<unsigned char> Read_Bytes(const std::string& file) {
  StoredCharacter c;
  c.Read(file);
  return c.Bytes;
}

// Every file under the folder, with its path relative to it.
std::set<std::string> Tree(const std::string& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    names.insert(std::filesystem::relative(it->path(), folder).string());
  return names;
}

class CreatorWithoutFiles : public CreatorEndToEnd {
 protected:
  // Makes a first character; it is in its slot once the poster has gone on to the selection.
  void Make_Character_Kept_In_Memory() {
    bool in_memory = false;
    std::string a, b;
    std::vector<Step> s;
    Make_Character(s, a, b);
    Wait(s, "selection", [&] { return Settled(2); },
         [&] {
           in_memory = Task->Is_Slot_Used(0);
           Task->Quit();
         });
    Driver.Script = std::move(s);
    ASSERT_TRUE(Run_Creator());
    EXPECT_EQ(Driver.TimedOutAt, "");
    EXPECT_TRUE(in_memory);
  }
};

// Without the program's registry key nothing is saved anywhere: the character lives in memory only. The
// user is told so, once, when the first character would be saved (in a box and in the log, with the key,
// the store and what to do); saving it again adds only a line to the log.
TEST_F(CreatorWithoutFiles, NoRegistryKeyWritesNothingAndSaysSoOnce) {
  const std::set<std::string> before = Tree(Folder.Get_Path());
  const std::string log = Folder.File("state/pelloran.log");
  const DebugReportCallback reports_before = Start_Program_Reports(false, log);
  size_t boxes_after_first = 0;
  bool in_memory = false;
  std::string a, b;
  std::vector<Step> s;
  Make_Character(s, a, b);
  // Saved again: chosen, on through its screens, and the poster's "next".
  Click(s, "selection: slot 1", [&] { return Settled(2) && Task->Is_Slot_Used(0); },
        AvatarSelectionInterface::COMMAND_FIRST_NAME);
  Wait(s, "selection: stands forward", [&] {
    auto* selection = Screen_As<EditAvatarSelectionInterface>();
    return selection != nullptr && selection->Is_Active_Avatar();
  }, [&] { boxes_after_first = Boxes().size(); });
  Click(s, "selection: continue", nullptr, AvatarSelectionInterface::COMMAND_CONTINUE);
  Click(s, "appearance", [&] { return Settled(4); }, AvatarCreationInterface::COMMAND_CONFIRM);
  Click(s, "ship", [&] { return Settled(6); }, ShipCustomizeInterface::COMMAND_CONFIRM);
  Click(s, "poster: next", [&] { return Settled(13) && Screen_As<PosterInterface>()->Are_Buttons_On(); },
        PosterInterface::COMMAND_NEXT);
  Wait(s, "selection again", [&] { return Settled(2); },
       [&] {
         in_memory = Task->Is_Slot_Used(0);
         Task->Quit();
       });
  Driver.Script = std::move(s);
  const bool ran = Run_Creator();
  Stop_Program_Reports();
  Set_Debug_Report_Callback(reports_before);
  ASSERT_TRUE(ran);
  ASSERT_EQ(Driver.TimedOutAt, "") << Dump();
  EXPECT_TRUE(in_memory);

  // New are only the home folder's desktop with its two pictures, the log and what the window system keeps.
  for (const std::string& name : Tree(Folder.Get_Path())) {
    if (before.count(name) != 0) continue;
    EXPECT_EQ(name.find("Avatar"), std::string::npos) << name;
    EXPECT_EQ(name.find("Quillfen"), std::string::npos) << name;
  }
  const std::string key = "SOFTWARE\\Quillfen Studios\\Zeltrane\\Tessival";
  const std::string store = Folder.File("registry.ini");
  ASSERT_EQ(Boxes().size(), 1u) << "said once, at the first save";
  EXPECT_EQ(boxes_after_first, 1u);
  const std::string& box = Boxes()[0];
  for (const std::string& part : {std::string("Character #1 cannot be saved"), "\"" + key + "\" is not in " + store,
                                  "[" + key + "]", std::string("scripts/setup.sh"), std::string("until the program ends")})
    EXPECT_NE(box.find(part), std::string::npos) << part << "\n" << box;
  std::ifstream in(log);
  const std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(logged.find("Character #1 cannot be saved"), std::string::npos) << logged;
  EXPECT_NE(logged.find("\"" + key + "\" is not in " + store), std::string::npos) << logged;
  EXPECT_NE(logged.find("Character #1 is kept until the program ends, not saved"), std::string::npos) << logged;
}

// Damaged files leave their slots empty and are never changed. A changed label still loads (only the
// first byte and the length make the checksum); a short file is refused, a longer one loads from its
// first 564 bytes.
TEST_F(CreatorEndToEnd, ShortOrCorruptFilesLeaveSlotsEmptyAndFilesUntouched) {
  Enable_Character_Files();
  const std::vector<unsigned char> good = Sample_Character();
  ASSERT_EQ(good.size(), 564u);
  struct Case {
    int slot;
    const char* what;
    std::vector<unsigned char> bytes;
    bool loads;
  };
  std::vector<Case> cases = {{1, "563 bytes", {good.begin(), good.end() - 1}, false},
                             {2, "first byte changed", good, false},
                             {3, "label changed", good, true},
                             {4, "600 bytes", good, true}};
  cases[1].bytes[4] = 'D';
  cases[2].bytes[436] = 'Z';
  cases[3].bytes.resize(600, 0x5A);
  for (const Case& c : cases) Write_Bytes(Avatar_File(c.slot), c.bytes);
  std::vector<bool> used;
  Driver.Script = {
      {"front", [&] { return Settled(14); }, [] { creatortest::Press(VK_RETURN); }},
      {"introduction",
       [&] {
         auto* intro = Screen_As<IntroductionInterface>();
         return Settled(1) && intro != nullptr && !intro->Is_Busy();
       },
       [] { creatortest::Press(VK_RETURN); }},
      {"selection", [&] { return Settled(2); },
       [&] {
         for (int slot = 0; slot < 5; ++slot) used.push_back(Task->Is_Slot_Used(slot));
         Task->Quit();
       }},
  };
  ReportCapture reports;
  ASSERT_TRUE(Run_Creator());
  EXPECT_EQ(Driver.TimedOutAt, "");
  ASSERT_EQ(used.size(), 5u);
  EXPECT_FALSE(used[0]);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(used[size_t(c.slot)], c.loads);
    EXPECT_EQ(Read_Bytes(Avatar_File(c.slot)), c.bytes) << "the file is as it was";
  }
  EXPECT_TRUE(reports.Count() > 0) << "the damaged files are reported";
  // The user is told once, in one box, which files did not load.
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find(Avatar_File(1)), std::string::npos) << Boxes()[0];
  EXPECT_NE(Boxes()[0].find(Avatar_File(2)), std::string::npos) << Boxes()[0];
  EXPECT_EQ(Boxes()[0].find(Avatar_File(3)), std::string::npos) << Boxes()[0];
  EXPECT_EQ(Boxes()[0].find(Avatar_File(4)), std::string::npos) << Boxes()[0];
}

// A damaged file in the slot a new character is saved to is not written over: it is kept beside the
// new file under another name, and the user is told both times.
TEST_F(CreatorWithoutFiles, DamagedFileIsKeptWhenItsSlotIsSaved) {
  Enable_Character_Files();
  std::vector<unsigned char> damaged = Sample_Character();
  damaged[4] = 'D';
  Write_Bytes(Avatar_File(0), damaged);
  Make_Character_Kept_In_Memory();
  EXPECT_EQ(Read_Bytes(Avatar_File(0) + ".damaged"), damaged);
  StoredCharacter saved;
  ASSERT_TRUE(saved.Read(Avatar_File(0)));
  EXPECT_TRUE(saved.Checksum_Holds());
  EXPECT_EQ(saved.Label(), e2e::HEADING);
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_NE(Boxes()[0].find("damaged"), std::string::npos) << Boxes()[0];
  EXPECT_NE(Boxes()[1].find("was kept as " + Avatar_File(0) + ".damaged"), std::string::npos) << Boxes()[1];
}

// A delete that cannot remove the file (a folder that cannot be written; for the superuser, the file
// held by a writer) says so, and the character stays in its slot and on disk.
TEST_F(CreatorEndToEnd, FailedDeleteSaysSoAndKeepsTheCharacter) {
  Enable_Character_Files();
  Write_Bytes(Avatar_File(0), Sample_Character());
  const std::string folder = Character_Folder();
  plat::FileHandle held = plat::INVALID_FILE;
  bool kept = false;
  std::vector<Step> s;
  Through_Introduction_By_Keys(s);
  // Once the character is loaded, its file can no longer be removed.
  Wait(s, "loaded", [&] { return Settled(2) && Task->Is_Slot_Used(0); },
       [&] {
         if (geteuid() != 0) {
           EXPECT_EQ(chmod(folder.c_str(), 0555), 0);
         } else {
           held = plat::Open_File(Avatar_File(0), plat::FILE_RIGHT_READ_WRITE);
           EXPECT_NE(held, plat::INVALID_FILE);
         }
       });
  Click(s, "selection: the slot", nullptr, AvatarSelectionInterface::COMMAND_FIRST_NAME);
  Click(s, "selection: delete", nullptr, AvatarSelectionInterface::COMMAND_DELETE);
  Key(s, "delete box: yes", [&] { return Box_Open(); }, VK_RETURN);
  Wait(s, "told", [&] { return !Boxes().empty(); });
  Wait(s, "settled again", [&] { return Clickable(AvatarSelectionInterface::COMMAND_CANCEL); },
       [&] {
         kept = Task->Is_Slot_Used(0);
         Task->Quit();
       });
  Driver.Script = std::move(s);
  ASSERT_TRUE(Run_Creator());
  if (held != plat::INVALID_FILE) plat::Close_File(held);
  chmod(folder.c_str(), 0755);
  EXPECT_EQ(Driver.TimedOutAt, "");
  EXPECT_TRUE(kept) << "the character is still in its slot";
  EXPECT_EQ(Read_Bytes(Avatar_File(0)), Sample_Character());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("Character #1 could not be deleted"), std::string::npos) << Boxes()[0];
}

// The selection's exit button, as each frame drew it, reads one word for one state: "Quit" while nothing
// is selected (from the first frame the screen shows, after a back-out and after a delete that failed),
// "Previous" while a character stands forward or walks there.
TEST_F(CreatorEndToEnd, SelectionExitButtonReadsOneWordForEachState) {
  Enable_Character_Files();
  Write_Bytes(Avatar_File(0), Sample_Character());
  const std::string folder = Character_Folder();
  plat::FileHandle held = plat::INVALID_FILE;
  struct Drawn {
    int Frame;
    int Selected;
    bool Forward;  // the selected figure stands forward or walks there
    std::string Word;
  };
  std::vector<Drawn> drawn;
  int first_selection_frame = -1;
  // The word the exit button showed in the last frame, at each resting point of the walk.
  std::vector<std::pair<std::string, std::string>> at_rest;
  auto last_word = [&] { return drawn.empty() || drawn.back().Frame != Driver.Frames ? std::string("(not drawn)") : drawn.back().Word; };
  probe::FrameProbe texts;
  auto selection = [this] { return Screen_As<EditAvatarSelectionInterface>(); };
  auto idle = [this, selection] {
    auto* screen = selection();
    return Settled(2) && screen != nullptr && !screen->Is_Flying_In() && !screen->Is_Walking_In() &&
           !screen->Is_Walking_Back() && !screen->Is_Blocked() && screen->Get_Wait_Timer() == 0.0f && !Box_Open();
  };
  std::vector<Step> s;
  Through_Introduction_By_Keys(s);
  Wait(s, "entered", idle, [&] { at_rest.push_back({"entered", last_word()}); });
  Click(s, "selection: the slot", nullptr, AvatarSelectionInterface::COMMAND_FIRST_NAME);
  Wait(s, "chosen", [&] { return selection()->Is_Active_Avatar() && idle(); },
       [&] { at_rest.push_back({"chosen", last_word()}); });
  Click(s, "selection: back", nullptr, AvatarSelectionInterface::COMMAND_CANCEL);
  Wait(s, "backed out", [&] { return selection()->Get_Selected() == -1 && idle(); },
       [&] {
         at_rest.push_back({"backed out", last_word()});
         // From here the character's file can no longer be removed.
         if (geteuid() != 0) {
           EXPECT_EQ(chmod(folder.c_str(), 0555), 0);
         } else {
           held = plat::Open_File(Avatar_File(0), plat::FILE_RIGHT_READ_WRITE);
           EXPECT_NE(held, plat::INVALID_FILE);
         }
       });
  Click(s, "selection: the slot again", nullptr, AvatarSelectionInterface::COMMAND_FIRST_NAME);
  Click(s, "selection: delete", [&] { return selection()->Is_Active_Avatar() && idle(); },
        AvatarSelectionInterface::COMMAND_DELETE);
  Key(s, "delete box: yes", [&] { return Box_Open(); }, VK_RETURN);
  Wait(s, "told", [&] { return !Boxes().empty(); });
  Wait(s, "delete failed", [&] { return idle() && Clickable(AvatarSelectionInterface::COMMAND_CANCEL); },
       [&] { at_rest.push_back({"delete failed", last_word()}); });
  Wait(s, "done", nullptr, [this] { Task->Quit(); });
  Driver.Script = std::move(s);
  // Each frame once it is drawn: the word the exit button showed and the state the screen showed it in.
  Driver.Every_Frame = [&] {
    texts.Next_Frame();
    auto* screen = selection();
    if (screen == nullptr) return;
    if (first_selection_frame < 0) first_selection_frame = Driver.Frames;
    for (const probe::DrawnText& t : texts.Last_Frame()) {
      if (t.Id == "fe12_exit")
        drawn.push_back({Driver.Frames, screen->Get_Selected(), screen->Is_Active_Avatar() || screen->Is_Walking_In(), t.Text});
    }
  };
  Before_Task = [&] { texts.Install(); };
  const bool ran = Run_Creator();
  texts.Remove();
  if (held != plat::INVALID_FILE) plat::Close_File(held);
  chmod(folder.c_str(), 0755);
  ASSERT_TRUE(ran);
  ASSERT_EQ(Driver.TimedOutAt, "") << Dump();
  EXPECT_EQ(Read_Bytes(Avatar_File(0)), Sample_Character()) << "the delete failed and left the file";
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("could not be deleted"), std::string::npos) << Boxes()[0];

  ASSERT_FALSE(drawn.empty()) << "the exit button was never drawn";
  EXPECT_EQ(drawn.front().Frame, first_selection_frame) << "the exit button is drawn from the screen's first frame";
  EXPECT_EQ(drawn.front().Word, "Quit") << "the screen's first frame, nothing selected";
  EXPECT_EQ(at_rest, (std::vector<std::pair<std::string, std::string>>{
                         {"entered", "Quit"}, {"chosen", "Previous"}, {"backed out", "Quit"}, {"delete failed", "Quit"}}));
  int wrong = 0;
  for (const Drawn& d : drawn) {
    const char* expected = d.Selected < 0 ? "Quit" : d.Forward ? "Previous" : nullptr;
    if (expected == nullptr || d.Word == expected || ++wrong > 5) continue;
    ADD_FAILURE() << "frame " << d.Frame << ", " << (d.Selected < 0 ? "nothing selected" : "a character forward")
                  << ": the exit button reads \"" << d.Word << "\", not \"" << expected << "\"";
  }
  EXPECT_EQ(wrong, 0) << "frames whose exit button read the wrong word, of " << drawn.size();
}

// A character folder that cannot be written: the character stays in memory, the user is told in a box,
// no file and nothing half written is left. (A folder without write permission does not stop the
// superuser, so the folder's place is then taken by a plain file.)
TEST_F(CreatorWithoutFiles, UnwritableFolderLeavesNothing) {
  Enable_Character_Files();
  const std::string folder = Character_Folder();
  std::filesystem::create_directories(folder);
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  const bool blocked_by_mode = access(folder.c_str(), W_OK) != 0;
  if (!blocked_by_mode) {
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    std::filesystem::remove_all(folder);
    std::ofstream(folder.substr(0, folder.size() - 1)) << "not a folder";
  }
  Make_Character_Kept_In_Memory();
  if (blocked_by_mode) {
    EXPECT_EQ(Files_In(folder), std::set<std::string>{});
    chmod(folder.c_str(), 0755);
  } else {
    EXPECT_EQ(Read_Bytes(folder.substr(0, folder.size() - 1)).size(), 12u) << "the blocking file is untouched";
    EXPECT_EQ(Files_In(std::filesystem::path(folder).parent_path().parent_path().string()),
              std::set<std::string>{"Tessival"});
  }
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("Character #1 could not be saved"), std::string::npos) << Boxes()[0];
}

// The save-failed box on a display whose desktop box does not show: drawn in the program's window over
// the poster, its message readable there, and answered by a click on its OK button. The clicks given
// meanwhile on where the selection's first slot and its "Continue" stand are the box's: after OK the
// selection stands as it came, nothing chosen and no editor opened.
TEST_F(CreatorEndToEnd, SaveFailedBoxShowsInTheWindowAndOwnsTheClicks) {
  Enable_Character_Files();
  Write_Bytes(Avatar_File(0), Sample_Character());
  Shown_Window = true;  // as the program's is: the box is drawn over what the window shows
  plat::window::Set_Message_Box_Hook(nullptr);
  const std::string folder = Character_Folder();
  const std::string folder_path = folder.substr(0, folder.size() - 1);
  std::vector<std::pair<int, int>> points;
  int state_after = -1;
  bool chosen_after = true;
  std::vector<Step> s;
  Through_Introduction_By_Keys(s);
  Click(s, "selection: slot 1", [&] { return Settled(2) && Task->Is_Slot_Used(0); },
        AvatarSelectionInterface::COMMAND_FIRST_NAME);
  Wait(s, "selection: stands forward", [&] {
    auto* selection = Screen_As<EditAvatarSelectionInterface>();
    return selection != nullptr && selection->Is_Active_Avatar() && Clickable(AvatarSelectionInterface::COMMAND_CONTINUE);
  }, [&] { points.push_back(Point); });
  Click(s, "selection: continue", nullptr, AvatarSelectionInterface::COMMAND_CONTINUE);
  Wait(s, "continue noted", nullptr, [&] { points.push_back(Point); });
  Click(s, "appearance", [&] { return Settled(4); }, AvatarCreationInterface::COMMAND_CONFIRM);
  Click(s, "ship", [&] { return Settled(6); }, ShipCustomizeInterface::COMMAND_CONFIRM);
  // The folder gives way to a file: the save fails, for the superuser too.
  Click(s, "poster: next",
        [&] {
          if (!(Settled(13) && Screen_As<PosterInterface>()->Are_Buttons_On())) return false;
          std::filesystem::rename(folder_path, folder_path + ".away");
          std::ofstream(folder_path) << "not a folder";
          return true;
        },
        PosterInterface::COMMAND_NEXT);
  Wait(s, "selection again", [&] { return Settled(2) && Clickable(AvatarSelectionInterface::COMMAND_FIRST_NAME); });
  // A key given now is taken after anything given before it: once its quit box is up, the clicks
  // given during the save box would have been taken too.
  Key(s, "escape", nullptr, VK_ESCAPE);
  Wait(s, "quit box", [&] { return Box_Open(); }, [&] {
    state_after = Task->Get_State();
    auto* selection = Screen_As<EditAvatarSelectionInterface>();
    chosen_after = selection == nullptr || selection->Is_Active_Avatar();
    Task->Quit();
  });
  Driver.Script = std::move(s);

  // The user at the box: looks at it, clicks on the slot and on "Continue" behind it, moves the pointer
  // beside the box and onto it, then clicks on OK.
  std::vector<plat::window::DrawnBoxPlace> boxes;
  png::Image shot, pointer_beside, pointer_on_box;
  POINT beside{}, on_box{};
  const auto box_picture = [](png::Image& picture) {
    std::vector<uint32_t> argb;
    int width = 0, height = 0;
    EXPECT_TRUE(plat::window::Read_Drawn_Box_Window(argb, width, height));
    picture.Resize(width, height);
    for (size_t i = 0; i < argb.size(); ++i) {
      uint8_t* p = picture.Rgb.data() + i * 3;
      p[0] = uint8_t(argb[i] >> 16);
      p[1] = uint8_t(argb[i] >> 8);
      p[2] = uint8_t(argb[i]);
    }
  };
  int turns = 0;
  const auto previous_turn = plat::window::Set_Drawn_Box_Turn_Hook([&](const plat::window::DrawnBoxPlace& place) {
    ++turns;
    if (turns == 1) {
      boxes.push_back(place);
      box_picture(shot);
      for (const auto& [x, y] : points) {
        plat::window::Post_Mouse_Move(x, y);
        plat::window::Post_Mouse_Button(1, true, x, y);
        plat::window::Post_Mouse_Button(1, false, x, y);
      }
      beside = POINT{place.Box.left / 2, place.Box.top / 2};
      plat::window::Post_Mouse_Move(int(beside.x), int(beside.y));
    } else if (turns == 2) {
      box_picture(pointer_beside);
      on_box = POINT{place.Box.left + 8, place.Box.top + plat::window::DRAWN_BOX_CAPTION_HEIGHT + 4};
      plat::window::Post_Mouse_Move(int(on_box.x), int(on_box.y));
    } else if (turns == 3) {
      box_picture(pointer_on_box);
      const int x = int(place.Button.left + place.Button.right) / 2, y = int(place.Button.top + place.Button.bottom) / 2;
      plat::window::Post_Mouse_Move(x, y);
      plat::window::Post_Mouse_Button(1, true, x, y);
      plat::window::Post_Mouse_Button(1, false, x, y);
    } else if (turns == 20) {
      // A box that takes no input ends as the window closes, so that the run fails instead of waiting.
      ADD_FAILURE() << "the box did not take its OK";
      plat::window::Post_Close();
    }
  });
  const bool ran = Run_Creator();
  plat::window::Set_Drawn_Box_Turn_Hook(previous_turn);
  std::filesystem::remove(folder_path);
  std::filesystem::rename(folder_path + ".away", folder_path);
  ASSERT_TRUE(ran);
  ASSERT_EQ(Driver.TimedOutAt, "") << Dump();
  ASSERT_EQ(points.size(), 2u);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(turns, 3) << "the box stayed up until its OK, and ended there";
  EXPECT_EQ(state_after, 2) << "still the selection, no editor";
  EXPECT_FALSE(chosen_after) << "no slot chosen";

  // What the user saw: the box in the window, the poster darkened around it, the message in its lines.
  const plat::window::DrawnBoxPlace& box = boxes[0];
  std::string text;
  for (const std::string& line : box.Lines) text += line + " ";
  EXPECT_NE(text.find("Character #1 could not be saved"), std::string::npos) << text;
  EXPECT_NE(text.find("It stays here until the program ends."), std::string::npos) << text;
  ASSERT_EQ(shot.Width, e2e::CLIENT_WIDTH);
  ASSERT_EQ(shot.Height, e2e::CLIENT_HEIGHT);
  if (const char* dir = std::getenv("TESS_PICTURES_DIR")) png::Write(std::string(dir) + "/save_failed_box.png", shot);
  EXPECT_FALSE(box.OwnWindow);
  EXPECT_GE(box.Box.left, 0);
  EXPECT_LE(box.Box.right, e2e::CLIENT_WIDTH);
  EXPECT_GE(box.Box.top, 0);
  EXPECT_LE(box.Box.bottom, e2e::CLIENT_HEIGHT);
  auto luma = [&](int x, int y) {
    const uint8_t* p = shot.At(x, y);
    return (p[0] * 3 + p[1] * 6 + p[2]) / 10;
  };
  // Dark letters on the box's light ground, in every line that holds text.
  const int line_height = (box.Button.top - box.Box.top - plat::window::DRAWN_BOX_CAPTION_HEIGHT -
                           plat::window::DRAWN_BOX_PADDING - plat::window::DRAWN_BOX_BUTTON_SPACE) /
                          int(box.Lines.size());
  for (size_t i = 0; i < box.Lines.size(); ++i) {
    if (box.Lines[i].empty()) continue;
    const int top = box.Box.top + plat::window::DRAWN_BOX_CAPTION_HEIGHT + plat::window::DRAWN_BOX_PADDING + int(i) * line_height;
    int ink = 0, ground = 0;
    for (int y = top; y < top + line_height; ++y)
      for (int x = box.Box.left + 2; x < box.Box.right - 2; ++x) {
        const int l = luma(x, y);
        ink += l < 100;
        ground += l > 230;
      }
    EXPECT_GT(ink, 2 * int(box.Lines[i].size())) << box.Lines[i];
    EXPECT_GT(ground, ink) << box.Lines[i];
  }
  // The poster around the box is darkened, not gone: it still shows more than one shade.
  int darkest = 255, lightest = 0;
  for (int y = 4; y < box.Box.top - 4; y += 3)
    for (int x = 4; x < e2e::CLIENT_WIDTH - 4; x += 3) {
      darkest = std::min(darkest, luma(x, y));
      lightest = std::max(lightest, luma(x, y));
    }
  EXPECT_LT(lightest, 130) << "darkened";
  EXPECT_GT(lightest - darkest, 10) << "the poster behind the box";

  // The program's pointer (the gold arrow of the front end's screens) is drawn over the box and what
  // lies around it, where the mouse is, and nowhere else.
  const auto gold_at = [](const png::Image& picture, POINT at) {
    int gold = 0;
    for (int y = int(at.y); y < std::min(int(at.y) + 32, picture.Height); ++y)
      for (int x = int(at.x); x < std::min(int(at.x) + 32, picture.Width); ++x) {
        const uint8_t* p = picture.At(x, y);
        gold += p[0] >= 215 && p[1] >= 160 && p[1] <= 230 && p[2] <= 130;
      }
    return gold;
  };
  if (const char* dir = std::getenv("TESS_PICTURES_DIR")) png::Write(std::string(dir) + "/save_failed_box_pointer.png", pointer_on_box);
  ASSERT_EQ(pointer_beside.Width, e2e::CLIENT_WIDTH);
  ASSERT_EQ(pointer_on_box.Width, e2e::CLIENT_WIDTH);
  EXPECT_GT(gold_at(pointer_beside, beside), 80) << "the pointer beside the box";
  EXPECT_EQ(gold_at(pointer_beside, on_box), 0);
  EXPECT_GT(gold_at(pointer_on_box, on_box), 80) << "the pointer on the box";
  EXPECT_EQ(gold_at(pointer_on_box, beside), 0) << "it moved";
}

// The window closed on the poster, before "next": nothing is saved and no page is opened.
TEST_F(CreatorEndToEnd, WindowClosedOnThePosterSavesNothing) {
  Enable_Character_Files();
  std::string a, b;
  std::vector<Step> s;
  Make_Character(s, a, b);
  // In place of the last click ("next"), the window is closed.
  s.resize(s.size() - 3);
  Wait(s, "poster idle", [&] { return Settled(13) && Screen_As<PosterInterface>()->Are_Buttons_On(); },
       [] { plat::window::Post_Close(); });
  Driver.Script = std::move(s);
  ASSERT_TRUE(Run_Creator());
  EXPECT_EQ(Driver.TimedOutAt, "");
  EXPECT_EQ(Final_State, 13);
  EXPECT_FALSE(e2e::File_Exists(Avatar_File(0)));
  EXPECT_EQ(Get_Exit_Page(), "");
}

// Escape on each screen once it is idle asks whether to quit; "No" (Escape again) leaves the screen as
// it was, its buttons live.
TEST_F(CreatorEndToEnd, QuitBoxNoOnEveryScreen) {
  Enable_Character_Files();
  Write_Bytes(Avatar_File(0), Sample_Character());
  std::vector<int> asked;
  std::vector<Step> s;
  auto no = [&](int state, uint32_t live_command) {
    Key(s, "escape on " + std::to_string(state),
        [this, state, live_command] { return Settled(state) && Clickable(live_command); }, VK_ESCAPE);
    Key(s, "no on " + std::to_string(state), [this] { return Box_Open(); }, VK_ESCAPE);
    Wait(s, "back on " + std::to_string(state),
         [this, state, live_command] { return !Box_Open() && Settled(state) && Clickable(live_command); },
         [this, &asked] { asked.push_back(Task->Get_State()); });
  };
  no(14, FrontInterface::COMMAND_NEXT);
  Key(s, "front", nullptr, VK_RETURN);
  no(1, IntroductionInterface::COMMAND_NEXT);
  Key(s, "introduction", nullptr, VK_RETURN);
  no(2, AvatarSelectionInterface::COMMAND_FIRST_NAME + 1);
  Click(s, "an empty slot", nullptr, AvatarSelectionInterface::COMMAND_FIRST_NAME + 1);
  no(3, ClassSelectInterface::COMMAND_CONFIRM);
  Key(s, "class", nullptr, VK_RETURN);
  no(4, AvatarCreationInterface::COMMAND_CONFIRM);
  Key(s, "appearance", nullptr, VK_RETURN);
  no(6, ShipCustomizeInterface::COMMAND_CONFIRM);
  Key(s, "ship", nullptr, VK_RETURN);
  no(13, PosterInterface::COMMAND_NEXT);
  Wait(s, "done", nullptr, [this] { Task->Quit(); });
  Driver.Script = std::move(s);
  ReportCapture reports;
  ASSERT_TRUE(Run_Creator());
  EXPECT_EQ(Driver.TimedOutAt, "") << "state " << Final_State;
  EXPECT_EQ(asked, (std::vector<int>{14, 1, 2, 3, 4, 6, 13}));
  EXPECT_EQ(Unexpected(reports), std::vector<std::string>{});
}

// A missing narrator model or selection fly-in (a loose empty file in the working folder wins over the
// archive) must not stall the flow: the introduction and the selection still go on.
TEST_F(CreatorEndToEnd, MissingNarratorOrFlyInDoesNotStall) {
  Expect_Report(" charview.cpp 513", "the fly-in's model is an empty file");
  for (const char* missing : {"FE_NARRATOR01.q3d", "FE01C-1.q3d"}) {
    SCOPED_TRACE(missing);
    Enable_Character_Files();
    Write_Bytes(Avatar_File(0), Sample_Character());
    Folder.Write_Text(missing, "");
    Driver.Next = 0;
    Driver.Waited = 0;
    Driver.Budget = 300;
    bool narrator = false;
    std::vector<Step> s;
    Key(s, "front", [this] { return Settled(14); }, VK_RETURN);
    Key(s, "introduction",
        [&] {
          auto* intro = Screen_As<IntroductionInterface>();
          narrator = narrator || View()->Peek_Narrator() != nullptr;
          return Settled(1) && intro != nullptr && !intro->Is_Busy();
        },
        VK_RETURN);
    Click(s, "selection live", [this] { return Settled(2); }, AvatarSelectionInterface::COMMAND_FIRST_NAME + 1);
    Wait(s, "class", [this] { return Settled(3); }, [this] { Task->Quit(); });
    Driver.Script = std::move(s);
    ASSERT_TRUE(Run_Creator());
    EXPECT_EQ(Driver.TimedOutAt, "");
    if (std::string(missing) == "FE_NARRATOR01.q3d") {
      EXPECT_FALSE(narrator) << "the narrator's stage is missing";
    }
    std::remove(Folder.File(missing).c_str());
  }
}

}  // namespace
