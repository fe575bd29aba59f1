/*
 * Checks the registry calls against a store that is a plain text file: what they read from
 * hand-written lines, the exact text they write back, the result each kind of failure gives, and
 * where the store lies when no path is set. The fixture's tests point the store path at a file in
 * a temporary folder, fill it or let the calls create it, then compare both the calls' answers and
 * the file. The two path tests clear that setting and steer the default through HOME and the XDG
 * variables, the last one also as a user the password database does not know. The path and the
 * environment belong to the whole process, so a test must not leave its own settings behind.
 */
#include "platform/registry/registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "tests/support/report_capture.h"
#include "tests/support/stranger_user.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace plat;

// Reads in binary mode, so that a "\r\n" in the store is compared as it stands. A file that cannot
// be opened gives an empty string, the same as an empty file.
std::string Read_Text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The folders are made first because an ofstream creates a file but no folder. A file already
// there is replaced whole.
void Write_Text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
 public:
  // The old value is copied into a string, since the text getenv points to may change at the next
  // setenv. A null value unsets the variable, which is a different case from setting it to "".
  ScopedEnv(const char* name, const char* value) : Name(name) {
    if (const char* old = std::getenv(name)) Old = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    // An empty Old means the variable was not set before, so it is removed again rather than left
    // as an empty string.
    if (Old) {
      setenv(Name, Old->c_str(), 1);
    } else {
      unsetenv(Name);
    }
  }

 private:
  // Held as a bare pointer: the name must outlive the object, as the string literals passed in
  // these tests do.
  const char* Name;
  std::optional<std::string> Old;
};

// Gives each test a store path of its own, two folders deep in a temporary folder. Neither the
// folders nor the file are made here, so a test starts with no store at all unless it writes one.
class RegistryStore : public ::testing::Test, protected TempDir {
 protected:
  RegistryStore() : TempDir("tess_registry") {}
  void SetUp() override {
    ASSERT_TRUE(Made());
    StorePath = fs::path(Root) / "config" / "tessival" / "registry.ini";
    Set_Registry_Store_Path(StorePath.string());
  }
  void TearDown() override { Set_Registry_Store_Path(""); }

  // Opens the key for reading and queries one value. Only the query's result can be chosen: the
  // key itself must open, so a missing key has to be tested with Reg_Open_Key directly. The checks
  // are EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
  RegValue Query(const char* key_path, const char* name, long expected = REG_RESULT_SUCCESS) {
    RegKey key;
    EXPECT_EQ(Reg_Open_Key(key_path, RegAccess::READ, key), REG_RESULT_SUCCESS) << key_path;
    RegValue value;
    EXPECT_EQ(Reg_Query_Value(key, name, value), expected) << key_path << " / " << name;
    return value;
  }

  fs::path StorePath;
};

// Holds the spellings a reader must accept: both comment signs, a key with and without the root's
// name, spaces around the equals sign, a "\r\n" ending, the unnamed value as @, and dword in
// capitals. It is ten lines long, and the report test below counts on that for its line number.
const char* const SCRIPT_STORE =
    "# written by the setup script\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillfen Studios\\Zeltrane\\Tessival]\n"
    "\"Version\"=dword:00000001\n"
    "\"Install Folder\"=\"/opt/tess ival\"\n"
    "\"Quoted\" = \"say \\\"hi\\\" C:\\\\Games\\x09end\"  \r\n"
    "@=\"unnamed\"\n"
    "\n"
    "; sound settings\n"
    "[Software\\Quillfen Studios\\Zeltrane\\Sound]\n"
    "\"Volume\"=DWORD:FFffFFfe\n";

TEST_F(RegistryStore, ReadsWhatAScriptWrote) {
  Write_Text(StorePath, SCRIPT_STORE);
  // Spelled in another case than the store, as are some value names below, so that every lookup by
  // this path depends on case being ignored.
  const char* tess = "software\\QUILLFEN STUDIOS\\zeltrane\\tessival";

  RegValue v = Query(tess, "version");
  EXPECT_EQ(v.Type, REG_TYPE_DWORD);
  EXPECT_EQ(v.Dword, 1u);
  v = Query(tess, "INSTALL FOLDER");
  EXPECT_EQ(v.Type, REG_TYPE_SZ);
  EXPECT_EQ(v.Text, "/opt/tess ival");
  // The hex escape takes exactly two digits: in \x09end the "e" is a hex digit too, but it belongs
  // to the text, so the result is a tab followed by "end".
  EXPECT_EQ(Query(tess, "Quoted").Text, "say \"hi\" C:\\Games\tend");
  EXPECT_EQ(Query(tess, "").Text, "unnamed");
  // The digits are in mixed case and the top bit is set, so a reader that went through a signed
  // 32-bit number would fail here.
  EXPECT_EQ(Query("SOFTWARE\\Quillfen Studios\\Zeltrane\\Sound", "Volume").Dword, 0xFFFFFFFEu);
  Query(tess, "Missing", REG_RESULT_NOT_FOUND);

  // Parent keys exist without a line of their own; extra separators do not matter.
  RegKey key;
  EXPECT_EQ(Reg_Open_Key("SOFTWARE\\Quillfen Studios", RegAccess::READ, key), REG_RESULT_SUCCESS);
  EXPECT_EQ(Reg_Open_Key("\\SOFTWARE\\\\Quillfen Studios\\", RegAccess::READ, key), REG_RESULT_SUCCESS);
  EXPECT_EQ(Reg_Open_Key("SOFTWARE\\Quillfen", RegAccess::READ, key), REG_RESULT_NOT_FOUND) << "not a whole name";
  // The same key object was open from the call before; a failed open must leave it closed and not
  // still usable for the earlier key.
  EXPECT_FALSE(key.Open);
  EXPECT_EQ(Reg_Open_Key("SOFTWARE\\Quillfen Studios\\Zeltrane\\Tessival\\Deeper", RegAccess::READ, key),
            REG_RESULT_NOT_FOUND);

  // The calls take the root's name in front of a path as the store's lines do: a value set there
  // is the value of the key below the root, and reads back.
  EXPECT_EQ(Query("hkey_local_machine\\SOFTWARE\\Quillfen Studios\\Zeltrane\\Tessival", "Version").Dword, 1u);
  ASSERT_EQ(Reg_Create_Key("HKEY_LOCAL_MACHINE\\Software\\Other", key), REG_RESULT_SUCCESS);
  RegValue text;
  text.Type = REG_TYPE_SZ;
  text.Text = "kept";
  ASSERT_EQ(Reg_Set_Value(key, "Name", text), REG_RESULT_SUCCESS);
  EXPECT_EQ(Query("HKEY_LOCAL_MACHINE\\Software\\Other", "Name").Text, "kept");
  EXPECT_EQ(Query("Software\\Other", "Name").Text, "kept");
}

TEST_F(RegistryStore, MissingStoreIsEmpty) {
  RegKey key;
  EXPECT_EQ(Reg_Open_Key("SOFTWARE\\Quillfen Studios\\Zeltrane\\Tessival", RegAccess::READ, key),
            REG_RESULT_NOT_FOUND);
  EXPECT_FALSE(fs::exists(StorePath)) << "reading creates nothing";
  RegValue value;
  // The failed open above left the key closed, so the answer is about the handle and not about the
  // missing value.
  EXPECT_EQ(Reg_Query_Value(key, "Version", value), REG_RESULT_INVALID_HANDLE);
}

TEST_F(RegistryStore, WritesExactText) {
  RegKey key;
  ASSERT_EQ(Reg_Create_Key("SOFTWARE\\Quillfen Studios\\Zeltrane\\Tessival", key), REG_RESULT_SUCCESS);
  // Creating a key is enough to write the file, with the folders above it, even before any value
  // is set.
  EXPECT_EQ(Read_Text(StorePath), "[SOFTWARE\\Quillfen Studios\\Zeltrane\\Tessival]\n");

  RegValue dword;
  dword.Type = REG_TYPE_DWORD;
  dword.Dword = 0xABC;
  ASSERT_EQ(Reg_Set_Value(key, "Flag", dword), REG_RESULT_SUCCESS);
  RegValue text;
  text.Type = REG_TYPE_SZ;
  // The lengths are given because the second literal holds a zero byte: eight characters up to
  // \x7f, then the zero and "tail". What is stored must be the first eight.
  text.Text = std::string("a\"b\\c\nd\x7f", 8) + std::string("\0tail", 5);  // stops at the zero byte
  ASSERT_EQ(Reg_Set_Value(key, "Name \"x\"", text), REG_RESULT_SUCCESS);
  RegKey other;
  ASSERT_EQ(Reg_Create_Key("Software\\Other", other), REG_RESULT_SUCCESS);
  text.Text = "v";
  ASSERT_EQ(Reg_Set_Value(other, "", text), REG_RESULT_SUCCESS);
  dword.Dword = 7;
  // The new spelling finds "Flag" and changes its number from 0xABC to 7; the text below shows
  // that the first spelling and the first place stay.
  ASSERT_EQ(Reg_Set_Value(key, "FLAG", dword), REG_RESULT_SUCCESS) << "replaces, whatever the case";

  // Quotes and backslashes get a backslash, and the newline and \x7f become two-digit hex escapes.
  // In \x0ad the "d" is the next letter of the text. A dword is padded to eight digits, and a
  // blank line parts the two keys.
  EXPECT_EQ(Read_Text(StorePath),
            "[SOFTWARE\\Quillfen Studios\\Zeltrane\\Tessival]\n"
            "\"Flag\"=dword:00000007\n"
            "\"Name \\\"x\\\"\"=\"a\\\"b\\\\c\\x0ad\\x7f\"\n"
            "\n"
            "[Software\\Other]\n"
            "@=\"v\"\n");
  RegValue back = Query("software\\quillfen studios\\zeltrane\\tessival", "name \"X\"");
  EXPECT_EQ(back.Text, "a\"b\\c\nd\x7f");

  // No temporary file is left beside the store.
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(StorePath.parent_path())) {
    ++entries;
    EXPECT_EQ(entry.path().filename(), "registry.ini");
  }
  EXPECT_EQ(entries, 1);
}

TEST_F(RegistryStore, ChangeKeepsEveryOtherLine) {
  const std::string original = std::string(SCRIPT_STORE) +
                               "\"dangling\"=\"no end\n"
                               "\"too long\"=dword:123456789\n"
                               "bare=1\n"
                               "\n";
  // Adds a line that stands before any key, besides the broken lines at the end, so that text
  // belonging to no key must survive a save as well.
  Write_Text(StorePath, "orphan=\"before any key\"\n" + original);
  // A mode that a newly made file would not usually get, so the check at the end can tell a kept
  // mode from a default one.
  chmod(StorePath.c_str(), 0640);

  RegKey key;
  ASSERT_EQ(Reg_Open_Key("Software\\Quillfen Studios\\Zeltrane\\Sound", RegAccess::WRITE, key), REG_RESULT_SUCCESS);
  // This line has no closing quote, and the next one has nine digits where a dword holds at most
  // eight. Neither gives a value, yet both lines must still be in the file after the changes.
  Query("Software\\Quillfen Studios\\Zeltrane\\Sound", "dangling", REG_RESULT_NOT_FOUND);
  Query("Software\\Quillfen Studios\\Zeltrane\\Sound", "too long", REG_RESULT_NOT_FOUND);

  RegValue v;
  v.Type = REG_TYPE_DWORD;
  v.Dword = 3;
  ASSERT_EQ(Reg_Set_Value(key, "Music", v), REG_RESULT_SUCCESS);
  std::string expected = "orphan=\"before any key\"\n" + original;
  const std::string anchor = "bare=1\n";
  // Inserts right after "bare=1" and its line end, which is before the empty line that closes the
  // text.
  expected.insert(expected.find(anchor) + anchor.size(), "\"Music\"=dword:00000003\n");
  EXPECT_EQ(Read_Text(StorePath), expected) << "the new value goes before the block's blank lines";

  v.Dword = 0;
  ASSERT_EQ(Reg_Set_Value(key, "volume", v), REG_RESULT_SUCCESS);
  // 23 is the length of the old line's text: 8 for the quoted name, 1 for the equals sign, 6 for
  // "DWORD:" and 8 digits. The line was set as "volume" but keeps "Volume", while its dword is
  // written anew in small letters.
  expected.replace(expected.find("\"Volume\"=DWORD:FFffFFfe"), 23, "\"Volume\"=dword:00000000");
  EXPECT_EQ(Read_Text(StorePath), expected) << "a changed value keeps its place and first spelling";

  struct stat st;
  ASSERT_EQ(stat(StorePath.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the store keeps its mode";
}

TEST_F(RegistryStore, LinesNotUnderstoodAreReportedThroughTheHookOnce) {
  Write_Text(StorePath, std::string(SCRIPT_STORE) + "bare=1\n");
  ReportCapture reports;
  // One Query makes two registry calls, an open and a query, and still only one report may come of
  // them.
  Query("Software\\Quillfen Studios\\Zeltrane\\Sound", "Volume");
  ASSERT_EQ(reports.Count(), 1u);
  // rfind with position 0 looks at the start alone, so this checks that the report begins with the
  // prefix.
  EXPECT_EQ(reports.Texts()[0].rfind("registry warning ", 0), 0u) << reports.Texts()[0];
  EXPECT_TRUE(reports.Has(StorePath.string() + " line 11 is not understood and is kept as it is"));

  Query("Software\\Quillfen Studios\\Zeltrane\\Sound", "Volume");
  EXPECT_EQ(reports.Count(), 1u) << "the same store text is reported once";
}

TEST_F(RegistryStore, AccessRules) {
  Write_Text(StorePath, SCRIPT_STORE);
  const char* tess = "SOFTWARE\\Quillfen Studios\\Zeltrane\\Tessival";
  RegKey read_key;
  ASSERT_EQ(Reg_Open_Key(tess, RegAccess::READ, read_key), REG_RESULT_SUCCESS);
  RegValue v;
  v.Type = REG_TYPE_DWORD;
  // The store file is writable here: the refusal comes from the access the key was opened with.
  EXPECT_EQ(Reg_Set_Value(read_key, "Version", v), REG_RESULT_ACCESS_DENIED);

  RegKey write_key;
  ASSERT_EQ(Reg_Open_Key(tess, RegAccess::WRITE, write_key), REG_RESULT_SUCCESS);
  v.Type = 3;  // binary data has no place in this store
  EXPECT_EQ(Reg_Set_Value(write_key, "Blob", v), REG_RESULT_INVALID_PARAMETER);
  Reg_Close_Key(write_key);
  EXPECT_FALSE(write_key.Open);
  v.Type = REG_TYPE_DWORD;
  EXPECT_EQ(Reg_Set_Value(write_key, "Version", v), REG_RESULT_INVALID_HANDLE);
  // Checks that none of the three refused writes touched the file, not even to lay it out anew.
  EXPECT_EQ(Read_Text(StorePath), SCRIPT_STORE);

  if (geteuid() != 0) {  // permissions do not bind the superuser
    chmod(StorePath.c_str(), 0444);
    EXPECT_EQ(Reg_Open_Key(tess, RegAccess::READ, read_key), REG_RESULT_SUCCESS) << "reads need no write access";
    // The missing permission shows when the key is opened for writing, before any value is set.
    EXPECT_EQ(Reg_Open_Key(tess, RegAccess::WRITE, write_key), REG_RESULT_ACCESS_DENIED);
    EXPECT_EQ(Reg_Create_Key("Software\\New", write_key), REG_RESULT_ACCESS_DENIED);
    chmod(StorePath.c_str(), 0000);
    // A store that is there but may not be read gives a result of its own, unlike a missing store,
    // which reads as empty.
    EXPECT_EQ(Reg_Open_Key(tess, RegAccess::READ, read_key), REG_RESULT_ACCESS_DENIED);
    chmod(StorePath.c_str(), 0644);
  }
}

// What saves of the store left when their process died goes at the next look at the store: the
// temporary files of processes that are gone, and the older programs' "registry.ini.XXXXXX" once a
// minute old. A younger one may be another program's save under way, and stays.
TEST_F(RegistryStore, StaleTemporariesOfTheStoreAreRemoved) {
  // Gets a process id that belongs to no running process: the child ends at once and waitpid
  // collects it, since until then its id would still be taken. _exit keeps the child from running
  // the test program's exit work.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  waitpid(gone, nullptr, 0);
  const fs::path folder = StorePath.parent_path();
  fs::create_directories(folder);
  // The process id is part of the temporary's name, which is how a leftover can be told from a
  // save still under way.
  const fs::path dead = folder / (".registry.ini.tmp" + std::to_string(gone) + "-0");
  const fs::path old_style = folder / "registry.ini.Ab12Cd";
  const fs::path young = folder / "registry.ini.Zz99Yy";
  for (const fs::path& p : {dead, old_style, young}) std::ofstream(p) << "[half";
  // Five minutes is well past the one-minute limit. The file named as young keeps the time it was
  // just written, so age is the only thing that sets the two apart.
  fs::last_write_time(old_style, fs::file_time_type::clock::now() - std::chrono::minutes(5));
  RegKey key;
  // Any look at the store would do; creating a key also shows that the half-written leftovers do
  // not find their way into the saved text.
  ASSERT_EQ(Reg_Create_Key("SOFTWARE\\Quillfen Studios\\Zeltrane\\Tessival", key), REG_RESULT_SUCCESS);
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_FALSE(fs::exists(old_style));
  EXPECT_TRUE(fs::exists(young));
  EXPECT_EQ(Read_Text(StorePath), "[SOFTWARE\\Quillfen Studios\\Zeltrane\\Tessival]\n");
}

TEST_F(RegistryStore, UnusableStoreIsNeverReplaced) {
  // The store's name is taken by a folder: it cannot be read, so it must not be written either.
  fs::create_directories(StorePath / "inside");
  RegKey key;
  EXPECT_EQ(Reg_Open_Key("Software", RegAccess::READ, key), REG_RESULT_CANTREAD);
  // Creating a key must fail with the read error as well: writing a store whose present content is
  // unknown could lose it.
  EXPECT_EQ(Reg_Create_Key("Software\\New", key), REG_RESULT_CANTREAD);
  EXPECT_TRUE(fs::is_directory(StorePath / "inside"));

  // The store's folder is taken by a file: nothing can be created.
  Set_Registry_Store_Path(P("plainfile/registry.ini"));
  Write_Text(P("plainfile"), "not a folder");
  // The result differs from the folder case above: here no store exists that could be read, and it
  // is the creating that fails.
  EXPECT_EQ(Reg_Create_Key("Software\\New", key), REG_RESULT_ACCESS_DENIED);
  EXPECT_FALSE(key.Open);
  EXPECT_EQ(Read_Text(P("plainfile")), "not a folder");
}

TEST_F(RegistryStore, CommonAppDataFromXdgUnlessStored) {
  const char* folders = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  {
    ScopedEnv data("XDG_DATA_HOME", "/srv/data");
    // No store file exists at this point, yet the key opens and gives the value, both taken from
    // the environment.
    EXPECT_EQ(Query(folders, "Common AppData").Text, "/srv/data");
    EXPECT_EQ(Query("software\\microsoft\\windows\\currentversion\\explorer\\shell folders", "COMMON APPDATA").Text,
              "/srv/data");
    // The key is there, but that does not make up values for other names.
    Query(folders, "Personal", REG_RESULT_NOT_FOUND);
  }
  {
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(Query(folders, "Common AppData").Text, "/home/someone/.local/share");
  }
  {
    // A relative path is passed over, and the result is the same as when the variable is not set.
    ScopedEnv data("XDG_DATA_HOME", "relative/is/ignored");
    ScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(Common_App_Data_Folder(), "/home/someone/.local/share");
  }
  Write_Text(StorePath, std::string("[") + folders + "]\n\"Common AppData\"=\"/var/games\"\n");
  // The stored line wins over the folder worked out from the environment, and its name too is
  // found in any case.
  EXPECT_EQ(Query(folders, "common appdata").Text, "/var/games");
}

TEST(RegistryStorePath, FollowsXdgConfigHome) {
  // This test does not use the fixture, so it clears the path itself; a path that is set would
  // hide the default being tested.
  Set_Registry_Store_Path("");
  ScopedEnv home("HOME", "/home/someone");
  {
    ScopedEnv config("XDG_CONFIG_HOME", "/etc/xdg-user");
    EXPECT_EQ(Get_Registry_Store_Path(), "/etc/xdg-user/tessival/registry.ini");
  }
  {
    // Set but empty must count as not set; otherwise the path would start at "/tessival".
    ScopedEnv config("XDG_CONFIG_HOME", "");
    EXPECT_EQ(Get_Registry_Store_Path(), "/home/someone/.config/tessival/registry.ini");
  }
  {
    ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(Get_Registry_Store_Path(), "/home/someone/.config/tessival/registry.ini");
  }
  Set_Registry_Store_Path("/tmp/elsewhere.ini");
  EXPECT_EQ(Get_Registry_Store_Path(), "/tmp/elsewhere.ini");
  Set_Registry_Store_Path("");
}

// The store and the data folder are the user's own: the home from HOME or, without it, from the password
// database. A user with neither keeps the registry in memory, said once, and has no data folder; neither
// is ever put in a folder that other users share.
TEST(RegistryStorePath, OnlyInTheUsersOwnFolders) {
  Set_Registry_Store_Path("");
  const passwd* entry = getpwuid(geteuid());
  // Copied into a string at once, because getpwuid returns storage that a later call may
  // overwrite. It stays empty when there is no absolute home folder, and the checks for the known
  // user are then left out.
  const std::string own_home = entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/'
                                   ? entry->pw_dir : "";
  struct Case {
    const char* Home;  // nullptr: not set
    const char* Config;
    const char* Data;
    std::string Store, Folder;  // what a user the password database knows has
    std::string StrangerStore, StrangerFolder;  // what a user it does not know has
  };
  // The first three rows make HOME and both XDG variables useless in three ways: unset, empty and
  // relative. A known user then falls back on the password database and a stranger gets empty
  // paths. The fourth row shows that absolute XDG folders are enough without HOME, the fifth that
  // HOME alone is enough. The first row is used again below as the case with no home, so it must
  // stay first.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, own_home + "/.config/tessival/registry.ini", own_home + "/.local/share", "", ""},
      {"", "", "", own_home + "/.config/tessival/registry.ini", own_home + "/.local/share", "", ""},
      {"relative", "relative", "relative", own_home + "/.config/tessival/registry.ini", own_home + "/.local/share",
       "", ""},
      {nullptr, "/x/config", "/x/data", "/x/config/tessival/registry.ini", "/x/data",
       "/x/config/tessival/registry.ini", "/x/data"},
      {"/h", nullptr, nullptr, "/h/.config/tessival/registry.ini", "/h/.local/share",
       "/h/.config/tessival/registry.ini", "/h/.local/share"},
  };
  // Sets all three variables each time, so nothing is carried over from the row before. It
  // restores nothing itself.
  const auto enter = [](const Case& c) {
    const std::pair<const char*, const char*> variables[] = {
        {"HOME", c.Home}, {"XDG_CONFIG_HOME", c.Config}, {"XDG_DATA_HOME", c.Data}};
    for (const auto& [name, value] : variables) {
      if (value != nullptr) setenv(name, value, 1);
      else unsetenv(name);
    }
  };
  const auto trace = [](const Case& c) {
    return std::string("HOME=") + (c.Home ? c.Home : "(unset)") + " XDG_CONFIG_HOME=" +
           (c.Config ? c.Config : "(unset)") + " XDG_DATA_HOME=" + (c.Data ? c.Data : "(unset)");
  };
  {
    // These are here for their destructors: enter changes the variables freely, and they are put
    // back when the block ends.
    ScopedEnv home("HOME", nullptr), config("XDG_CONFIG_HOME", nullptr), data("XDG_DATA_HOME", nullptr);
    if (!own_home.empty()) {
      for (const Case& c : cases) {
        SCOPED_TRACE(trace(c));
        enter(c);
        EXPECT_EQ(Get_Registry_Store_Path(), c.Store);
        EXPECT_EQ(Common_App_Data_Folder(), c.Folder);
      }
    }
  }

  TempDir folder("tess_registry_stranger");
  ASSERT_TRUE(folder.Made());
  const std::string said_file = folder.P("said");
  // The function answers with a number instead of gtest checks: 1 for wrong paths, 3 when the
  // value cannot be set, 4 when it does not read back, 5 for Common AppData, and 0 when all is
  // well.
  const int status = Run_As_Stranger(said_file, [&] {
    // What the program reports goes to standard error, where the test reads it.
    const ReportCapture reports;
    // Counted rather than returned at once, so that every wrong row is printed.
    int wrong = 0;
    for (const Case& c : cases) {
      enter(c);
      if (Get_Registry_Store_Path() != c.StrangerStore || Common_App_Data_Folder() != c.StrangerFolder) {
        std::fprintf(stderr, "with %s the store is \"%s\" and the data folder \"%s\"\n", trace(c).c_str(),
                     Get_Registry_Store_Path().c_str(), Common_App_Data_Folder().c_str());
        ++wrong;
      }
    }
    if (wrong != 0) return 1;
    // No home: the registry works in memory, and "Common AppData" is not given.
    enter(cases[0]);
    RegKey key;
    RegValue value;
    value.Type = REG_TYPE_DWORD;
    value.Dword = 7;
    if (Reg_Create_Key("SOFTWARE\\Test", key) != REG_RESULT_SUCCESS ||
        Reg_Set_Value(key, "Seven", value) != REG_RESULT_SUCCESS)
      return 3;
    Reg_Close_Key(key);
    // Emptied first, so that the 7 checked next must come from the registry and not from the value
    // that was just written.
    value = RegValue{};
    if (Reg_Open_Key("SOFTWARE\\Test", RegAccess::READ, key) != REG_RESULT_SUCCESS ||
        Reg_Query_Value(key, "Seven", value) != REG_RESULT_SUCCESS || value.Dword != 7)
      return 4;
    // The key still opens without a home folder; only the value is missing, so a caller must check
    // the query and not the open alone.
    if (Reg_Open_Key(SHELL_FOLDERS_KEY, RegAccess::READ, key) != REG_RESULT_SUCCESS ||
        Reg_Query_Value(key, COMMON_APP_DATA_VALUE, value) != REG_RESULT_NOT_FOUND)
      return 5;
    Say_Captured_Reports();
    return 0;
  });
  // Looked at before the status check below, which would otherwise fail where the test cannot
  // change its user.
  if (status == STRANGER_UNAVAILABLE) GTEST_SKIP() << "the test cannot be a user the password database does not know";
  const std::string said = Read_Text(said_file);
  ASSERT_EQ(status, 0) << said;
  size_t told = 0;
  // Counts every place where the notice stands. Several registry calls ran in memory, so a notice
  // given at each call would be counted more than once.
  for (size_t at = said.find("kept in memory only"); at != std::string::npos; at = said.find("kept in memory only", at + 1))
    ++told;
  EXPECT_EQ(told, 1u) << said;
}

}  // namespace
