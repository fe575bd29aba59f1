// The creator task's flow and storage, and the login task's own steps, on a started application (the
// tasks make their views): the next and back tables, steps from states outside them, the character
// files written, read and deleted through the task, and the deletion of a registered character.

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "Qflib/task.h"
#include "Tools/Pelloran/creator_task.h"
#include "Tools/Pelloran/pelloran_app.h"
#include "app/kernel/kernel.h"
#include "tests/support/creator_run.h"

namespace {

using creatortest::CreatorRun;

std::vector<uint8_t> Read_File(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

void Use_Slot(LoginTaskClass& task, int slot) {
  task.Get_Character_Info(slot).avatar_id = -1;
  task.Get_Character_Info(slot).shard_id = -1;
}

TEST_F(CreatorRun, CreatorStepsFollowTheirTables) {
  Expect_Reports({" creator_task.cpp 165", " creator_task.cpp 193"}, "steps asked of states that have none");
  ASSERT_TRUE(Start_App());
  {
    CreatorTaskClass task;
    EXPECT_EQ(task.Get_State(), 14);
    struct Case {
      int from;
      int used_slot;   // -1: none
      int current;
      int next, back;  // -1: reported, the state stays
    };
    const Case cases[] = {
        {14, -1, 0, 1, 0},  {1, -1, 0, 3, 0},  {1, 3, 0, 2, 0},    {2, -1, 0, 3, 0},   {2, 2, 2, 4, 0},
        {2, 2, 1, 3, 0},    {3, -1, 0, 4, 1},  {3, 4, 0, 4, 2},    {4, -1, 0, 6, 3},   {4, 0, 0, 6, 2},
        {6, -1, 0, 13, 4},  {13, -1, 0, 2, 6}, {0, -1, 0, -1, -1}, {5, -1, 0, -1, -1},
    };
    for (const Case& c : cases) {
      for (bool forward : {true, false}) {
        SCOPED_TRACE(std::to_string(c.from) + (forward ? " next" : " back"));
        for (int slot = 0; slot < 5; ++slot) task.Get_Character_Info(slot) = CharacterInfoClass();
        if (c.used_slot >= 0) Use_Slot(task, c.used_slot);
        task.Set_Current_Slot(c.current);
        task.Set_State(c.from);
        ReportCapture reports;
        if (forward) task.Go_Next_Step();
        else task.Go_Back_Step();
        const int want = forward ? c.next : c.back;
        EXPECT_EQ(task.Get_State(), want < 0 ? c.from : want);
        EXPECT_EQ(task.Get_Previous_State(), c.from);
        EXPECT_TRUE(task.Is_State_Changed()) << "every step rebuilds the screen";
        EXPECT_EQ(reports.Count() > 0, want < 0) << "only a step outside the table is reported";
      }
    }
    // The quit question's "yes": the end screen, its stage objects flagged for removal.
    task.Set_State(4);
    EXPECT_TRUE(task.Reset_View());
    EXPECT_EQ(task.Get_State(), 0);
    EXPECT_TRUE(task.Is_State_Changed());
  }
  Stop_App();
}

TEST_F(CreatorRun, CreatorSavesLoadsAndDeletesCharacterFiles) {
  Enable_Character_Files();
  ASSERT_TRUE(Start_App());
  {
    CreatorTaskClass task;
    // Saving slot 2: "Avatar3.dat" of 564 bytes, the name replaced, the checksum of a first byte "C".
    task.Set_Current_Slot(2);
    task.Get_Label(2).Set_Text("My ship");
    AvatarDescClass desc(1, 2, 1);
    desc.Set_First_Name("Someone", true);
    ShipCustomizationClass ship;
    task.Create_Character(desc, ship, -1, true);
    const std::string file = Character_Folder() + "Avatar3.dat";
    const std::vector<uint8_t> bytes = Read_File(file);
    ASSERT_EQ(bytes.size(), 564u);
    EXPECT_EQ(bytes[4], 'C');
    EXPECT_EQ(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24, 194040);
    EXPECT_STREQ(task.Get_Avatar_Desc(2).avatar_first_name, "Character #3");
    EXPECT_TRUE(task.Is_Slot_Used(2));
    EXPECT_EQ(task.Get_Character_Info(2).shard_id, -1);

    // Loading: the slot comes back with its label, the others stay empty.
    CreatorTaskClass again;
    EXPECT_FALSE(again.Request_Character_List());
    EXPECT_TRUE(again.Is_Character_List_Received());
    EXPECT_TRUE(again.Is_Slot_Used(2));
    EXPECT_FALSE(again.Is_Slot_Used(0));
    EXPECT_STREQ(again.Get_Label(2).Get_Text(), "My ship");

    // Deleting an empty slot changes nothing.
    again.Set_Character_List_Received(false);
    again.Set_Current_Slot(0);
    again.Delete_Character();
    EXPECT_FALSE(again.Is_Character_List_Received());

    // A file damaged on disk stays; the slot is reset all the same.
    std::vector<uint8_t> damaged = bytes;
    damaged[4] = 'D';
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(damaged.data()), std::streamsize(damaged.size()));
    again.Set_Current_Slot(2);
    again.Delete_Character();
    EXPECT_FALSE(again.Is_Slot_Used(2));
    EXPECT_STREQ(again.Get_Label(2).Get_Text(), "");
    EXPECT_TRUE(again.Is_Character_List_Received());
    EXPECT_TRUE(Exists(file));

    // A sound file is deleted.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    EXPECT_FALSE(again.Request_Character_List());
    again.Delete_Character();
    EXPECT_FALSE(Exists(file));
  }
  Stop_App();
}

TEST_F(CreatorRun, FailedSaveIsReportedAndKeepsTheCharacterInMemory) {
  Enable_Character_Files();
  ASSERT_TRUE(Start_App());
  {
    CreatorTaskClass task;
    task.Request_Character_List();  // makes the folder
    // A folder where the file should be: no user, the superuser included, can write the file.
    ASSERT_EQ(mkdir((Character_Folder() + "Avatar1.dat").c_str(), 0700), 0);
    task.Set_Current_Slot(0);
    AvatarDescClass desc;
    ShipCustomizationClass ship;
    ReportCapture reports;
    task.Create_Character(desc, ship, -1, true);
    EXPECT_TRUE(reports.Contains("Character #1 could not be saved"));
    EXPECT_TRUE(reports.Contains("Creator warning creator_task.cpp ")) << "the box's report names the place that told the user";
    EXPECT_TRUE(task.Is_Slot_Used(0));
    struct stat info;
    ASSERT_EQ(stat((Character_Folder() + "Avatar1.dat").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
  }
  Stop_App();
}

// The game's own flow: its tables, the states that block steps, and which deletion touches the local file.
TEST_F(CreatorRun, LoginTaskStepsAndDeletion) {
  Expect_Reports({" tsk_login.cpp 444", " tsk_login.cpp 478"}, "steps asked of states that have none");
  Expect_Report("ASSERTION FAILED: Network_INI.Is_Loaded()", "the task's connection is looked up without a network.ini");
  ASSERT_TRUE(Start_App());
  {
    LoginTaskClass task(1);
    struct Case {
      int from, next, back;
    };
    for (const Case c : {Case{0, 1, 17}, Case{1, 2, 0}, Case{2, 3, 1}, Case{3, 4, 2}, Case{4, 6, 3}, Case{6, 5, 4},
                         Case{7, 1, 1}, Case{8, 1, 1}, Case{13, -1, -1}}) {
      for (bool forward : {true, false}) {
        SCOPED_TRACE(std::to_string(c.from) + (forward ? " next" : " back"));
        task.Set_State(c.from, true);
        ReportCapture reports;
        if (forward) task.Go_Next_Step();
        else task.Go_Back_Step();
        const int want = forward ? c.next : c.back;
        EXPECT_EQ(task.Get_State(), want < 0 ? c.from : want);
        EXPECT_EQ(reports.Count() > 0, want < 0);
      }
    }
    task.Set_State(16);
    task.Set_State(2);
    EXPECT_EQ(task.Get_State(), 16) << "refused while leaving for the game";
    task.Go_Next_Step();
    EXPECT_EQ(task.Get_State(), 16);
    task.Set_State(2, true);
    EXPECT_EQ(task.Get_State(), 2);

    static std::vector<int> deleted;
    deleted.clear();
    LocalCharacterFileHooks hooks;
    hooks.Delete = [](int slot) {
      deleted.push_back(slot);
      return true;
    };
    const LocalCharacterFileHooks previous = Set_Local_Character_File_Hooks(hooks);
    // Slot 1 is on the server; slot 3 is a local character.
    task.Get_Character_Info(1).avatar_id = 77;
    task.Get_Character_Info(1).shard_id = 4;
    Use_Slot(task, 3);
    task.Set_Current_Slot(1);
    task.Delete_Character();
    EXPECT_FALSE(task.Is_Slot_Used(1));
    EXPECT_TRUE(deleted.empty()) << "the local file under a server character stays";
    EXPECT_FALSE(task.Is_Character_List_Received());
    task.Set_Current_Slot(3);
    task.Delete_Character();
    EXPECT_EQ(deleted, std::vector<int>{3});
    EXPECT_TRUE(task.Is_Character_List_Received());
    Set_Local_Character_File_Hooks(previous);
  }
  Stop_App();
}

// The application's shut-down while the creator task holds the focus (the window closed, or a caller
// that stops the program between two screens): the kernel stops first, so the task yields and every
// task in the kernel is shut down and deleted instead of being left to the destroyed kernel.
TEST_F(CreatorRun, ShutdownTakesDownTheTasksWhileTheCreatorHoldsTheFocus) {
  struct Probe : TaskClass {
    explicit Probe(bool* deleted) : Deleted(deleted) {}
    ~Probe() override { *Deleted = true; }
    bool Delete_When_Removed() override { return true; }
    bool* Deleted;
  };
  ASSERT_TRUE(Start_App());
  KernelClass* kernel = PelloranApplication::Instance().Get_Kernel();
  ASSERT_NE(kernel, nullptr);
  auto* creator = new CreatorTaskClass;
  kernel->Add_Task(creator);
  if (kernel->Get_Focus_Task() != creator) kernel->Set_Focus_Task(creator);
  ASSERT_EQ(kernel->Get_Focus_Task(), creator);
  ASSERT_FALSE(creator->Yield_Focus()) << "the creator keeps the focus outside its hand-overs";
  bool probe_deleted = false;
  kernel->Add_Task(new Probe(&probe_deleted));
  Stop_App();
  EXPECT_TRUE(probe_deleted) << "the tasks were left to the destroyed kernel";
}

}  // namespace
