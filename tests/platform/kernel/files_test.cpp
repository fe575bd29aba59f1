#include "platform/kernel/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class PlatformFiles : public ::testing::Test, protected TempDir {
 protected:
  PlatformFiles() : TempDir("tess_files") {}
  void SetUp() override { ASSERT_TRUE(Made()); }
};

TEST_F(PlatformFiles, ResolvesExistingComponentsWithoutRegardToCase) {
  Put("Data/Client/Rock.TGA", "x");
  struct Case {
    const char* asked;
    const char* found;
  };
  const Case cases[] = {
      {"data\\client\\rock.tga", "Data/Client/Rock.TGA"},
      {"DATA/CLIENT/ROCK.TGA", "Data/Client/Rock.TGA"},
      {"Data\\Client\\Rock.TGA", "Data/Client/Rock.TGA"},
      {".\\data\\\\client\\rock.tga", "./Data/Client/Rock.TGA"},
      // Past the first missing component the name stays as given.
      {"data\\New\\Sub\\File.txt", "Data/New/Sub/File.txt"},
      {"data/client/rock.dds", "Data/Client/rock.dds"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat::Resolve_Path(Root + "\\" + c.asked), P(c.found)) << c.asked;
  }
  EXPECT_EQ(plat::Resolve_Path(""), "");
}

TEST_F(PlatformFiles, RelativeNamesResolveFromTheWorkingDirectory) {
  Put("Data/Ini/Screen.ini", "x");
  const fs::path old = fs::current_path();
  fs::current_path(Root);
  EXPECT_EQ(plat::Resolve_Path(".\\data\\INI\\screen.INI"), "./Data/Ini/Screen.ini");
  EXPECT_EQ(plat::Resolve_Path("data\\ini\\screen.ini"), "Data/Ini/Screen.ini");
  EXPECT_TRUE(plat::File_Exists("DATA\\INI\\SCREEN.INI"));
  EXPECT_TRUE(plat::Folder_Exists("data\\ini"));
  EXPECT_FALSE(plat::File_Exists("data\\ini"));
  fs::current_path(old);
}

TEST_F(PlatformFiles, FolderCacheSeesFilesCreatedAfterALookup) {
  Put("Dir/a.txt", "a");
  // Fill the cache of Dir with a miss, then create the file from outside the layer at once.
  EXPECT_EQ(plat::Resolve_Path(P("dir/NEW.TXT")), P("Dir/NEW.TXT"));
  Put("Dir/New.txt", "n");
  EXPECT_EQ(plat::Resolve_Path(P("dir/NEW.TXT")), P("Dir/New.txt"));
  // Through the layer: the new file gets the name as given and is found in any case at once.
  const plat::FileHandle h = plat::Open_File(P("dir/Made.Here"), plat::FILE_RIGHT_READ_WRITE);
  ASSERT_NE(h, plat::INVALID_FILE);
  EXPECT_TRUE(plat::Close_File(h));
  EXPECT_TRUE(fs::exists(P("Dir/Made.Here")));
  EXPECT_EQ(plat::Resolve_Path(P("DIR/MADE.HERE")), P("Dir/Made.Here"));
  // A removed file is no longer found in another case.
  fs::remove(P("Dir/New.txt"));
  EXPECT_FALSE(plat::File_Exists(P("dir/new.txt")));
}

TEST_F(PlatformFiles, ExactSpellingWinsOverOtherCases) {
  Put("Case/abc.txt", "lower");
  Put("Case/ABC.txt", "upper");
  EXPECT_EQ(plat::Resolve_Path(P("Case/ABC.txt")), P("Case/ABC.txt"));
  EXPECT_EQ(plat::Resolve_Path(P("Case/abc.txt")), P("Case/abc.txt"));
  // Neither spelling: the same one every time.
  const std::string first = plat::Resolve_Path(P("case/Abc.TXT"));
  EXPECT_TRUE(first == P("Case/ABC.txt") || first == P("Case/abc.txt"));
  plat::Forget_Folder_Cache();
  EXPECT_EQ(plat::Resolve_Path(P("case/Abc.TXT")), first);
}

TEST_F(PlatformFiles, ShareModes) {
  Put("s.bin", "12345");
  const std::string name = P("S.BIN");
  struct Case {
    int first;
    int second;
    bool second_opens;
  };
  const Case cases[] = {
      {plat::FILE_RIGHT_READ, plat::FILE_RIGHT_READ, true},
      {plat::FILE_RIGHT_READ, plat::FILE_RIGHT_WRITE, false},
      {plat::FILE_RIGHT_READ, plat::FILE_RIGHT_READ_WRITE, false},
      {plat::FILE_RIGHT_WRITE, plat::FILE_RIGHT_READ, false},
      {plat::FILE_RIGHT_WRITE, plat::FILE_RIGHT_WRITE, false},
      {plat::FILE_RIGHT_READ_WRITE, plat::FILE_RIGHT_READ, false},
      {plat::FILE_RIGHT_READ_WRITE, plat::FILE_RIGHT_READ_WRITE, false},
  };
  for (const Case& c : cases) {
    const plat::FileHandle a = plat::Open_File(name, c.first);
    ASSERT_NE(a, plat::INVALID_FILE);
    errno = 0;
    const plat::FileHandle b = plat::Open_File(name, c.second);
    EXPECT_EQ(b != plat::INVALID_FILE, c.second_opens) << c.first << " then " << c.second;
    if (b != plat::INVALID_FILE) {
      EXPECT_TRUE(plat::Close_File(b));
    } else {
      EXPECT_EQ(errno, EACCES);
    }
    // A file open in any way cannot be deleted or renamed.
    EXPECT_FALSE(plat::Delete_File(name));
    EXPECT_FALSE(plat::Rename_File(name, P("other.bin")));
    EXPECT_TRUE(plat::Close_File(a));
    // Once closed, every kind of open works again.
    const plat::FileHandle c3 = plat::Open_File(name, plat::FILE_RIGHT_READ_WRITE);
    ASSERT_NE(c3, plat::INVALID_FILE);
    EXPECT_TRUE(plat::Close_File(c3));
  }
}

TEST_F(PlatformFiles, BadRightsFoldersAndMissingFilesOpenNothing) {
  Put("dir/f.txt", "x");
  errno = 0;
  EXPECT_EQ(plat::Open_File(P("dir/f.txt"), 4), plat::INVALID_FILE);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(plat::Open_File(P("dir/f.txt"), 0), plat::INVALID_FILE);
  EXPECT_EQ(plat::Open_File(P("DIR"), plat::FILE_RIGHT_READ), plat::INVALID_FILE);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(plat::Open_File(P("dir"), plat::FILE_RIGHT_WRITE), plat::INVALID_FILE);
  EXPECT_EQ(plat::Open_File(P("dir/missing.txt"), plat::FILE_RIGHT_READ), plat::INVALID_FILE);
  EXPECT_EQ(plat::Open_File(P("nodir/new.txt"), plat::FILE_RIGHT_WRITE), plat::INVALID_FILE);
  EXPECT_EQ(plat::Open_File("", plat::FILE_RIGHT_READ), plat::INVALID_FILE);
  EXPECT_FALSE(plat::Close_File(plat::INVALID_FILE));
  EXPECT_FALSE(plat::Close_File(0));  // standard input is not ours to close
}

TEST_F(PlatformFiles, WritingReplacesTheFileOnlyAtClose) {
  Put("Save/Avatar1.dat", "old contents");
  fs::permissions(P("Save/Avatar1.dat"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const plat::FileHandle h = plat::Open_File(P("save/avatar1.DAT"), plat::FILE_RIGHT_WRITE);
  ASSERT_NE(h, plat::INVALID_FILE);
  EXPECT_EQ(plat::Write_File(h, "new", 3), 3);
  EXPECT_EQ(plat::File_Size(h), 3);
  // Meanwhile the old file is whole, and the name counts as open for writing.
  EXPECT_EQ(Get("Save/Avatar1.dat"), "old contents");
  EXPECT_EQ(plat::Open_File(P("Save/Avatar1.dat"), plat::FILE_RIGHT_READ), plat::INVALID_FILE);
  EXPECT_TRUE(plat::Close_File(h));
  EXPECT_EQ(Get("Save/Avatar1.dat"), "new");
  EXPECT_EQ(fs::status(P("Save/Avatar1.dat")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Nothing else is left in the folder.
  int count = 0;
  for (const auto& e : fs::directory_iterator(P("Save"))) {
    (void)e;
    ++count;
  }
  EXPECT_EQ(count, 1);

  // A new file written through the layer appears only at close, with the name as given.
  const plat::FileHandle n = plat::Open_File(P("Save/Poster.JPG"), plat::FILE_RIGHT_WRITE);
  ASSERT_NE(n, plat::INVALID_FILE);
  EXPECT_FALSE(fs::exists(P("Save/Poster.JPG")));
  EXPECT_EQ(plat::Write_File(n, "jpeg", 4), 4);
  EXPECT_TRUE(plat::Close_File(n));
  EXPECT_EQ(Get("Save/Poster.JPG"), "jpeg");
}

TEST_F(PlatformFiles, ShortWriteNeverReplacesTheFile) {
  Put("Save/Avatar2.dat", "old contents");
  const plat::FileHandle h = plat::Open_File(P("Save/Avatar2.dat"), plat::FILE_RIGHT_WRITE);
  ASSERT_NE(h, plat::INVALID_FILE);

  // A file-size limit of 4 bytes makes the next write come up short, as a full disk would.
  struct rlimit old_limit {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old_limit;
  small.rlim_cur = 4;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int64_t put = plat::Write_File(h, "new contents", 12);
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(put, 4);
  EXPECT_FALSE(plat::Close_File(h));
  EXPECT_EQ(Get("Save/Avatar2.dat"), "old contents");
  int count = 0;
  for (const auto& e : fs::directory_iterator(P("Save"))) {
    (void)e;
    ++count;
  }
  EXPECT_EQ(count, 1);  // the temporary file is gone too
}

TEST_F(PlatformFiles, ReadSeekAndSize) {
  Put("r.bin", "0123456789");
  const plat::FileHandle h = plat::Open_File(P("R.bin"), plat::FILE_RIGHT_READ);
  ASSERT_NE(h, plat::INVALID_FILE);
  EXPECT_EQ(plat::File_Size(h), 10);
  char buf[16] = {};
  EXPECT_EQ(plat::Read_File(h, buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "0123");
  EXPECT_EQ(plat::Seek_File(h, 2, plat::FILE_SEEK_CURRENT), 6);
  EXPECT_EQ(plat::Read_File(h, buf, 16), 4);
  EXPECT_EQ(plat::Read_File(h, buf, 16), 0);
  EXPECT_EQ(plat::Seek_File(h, -3, plat::FILE_SEEK_END), 7);
  EXPECT_EQ(plat::Seek_File(h, 1, 7), -1);
  EXPECT_EQ(plat::Write_File(h, "x", 1), -1);  // open for reading only
  EXPECT_TRUE(plat::Close_File(h));
}

TEST_F(PlatformFiles, DosDateAndTime) {
  tm noon{};
  noon.tm_year = 2002 - 1900;
  noon.tm_mon = 0;
  noon.tm_mday = 1;
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  const time_t t = mktime(&noon);
  const uint32_t expected = (uint32_t((22u << 9) | (1u << 5) | 1u) << 16) | (12u << 11);
  EXPECT_EQ(plat::Dos_Date_Time_From_Time(t), expected);
  EXPECT_EQ(plat::Time_From_Dos_Date_Time(expected), t);
  // Two-second steps: an odd second rounds down.
  EXPECT_EQ(plat::Dos_Date_Time_From_Time(t + 3), expected | 1u);
  // Outside the DOS range, and values that name no time.
  EXPECT_EQ(plat::Dos_Date_Time_From_Time(0), 0u);
  EXPECT_EQ(plat::Time_From_Dos_Date_Time(0), time_t(-1));
  EXPECT_EQ(plat::Time_From_Dos_Date_Time((uint32_t((22u << 9) | (13u << 5) | 1u) << 16)), time_t(-1));
  EXPECT_EQ(plat::Time_From_Dos_Date_Time((uint32_t((22u << 9) | (2u << 5) | 31u) << 16)), time_t(-1));
  EXPECT_EQ(plat::Time_From_Dos_Date_Time(expected | (24u << 11)), time_t(-1));

  // On a file: written and read back through the handle.
  Put("d.bin", "x");
  const plat::FileHandle h = plat::Open_File(P("d.bin"), plat::FILE_RIGHT_READ_WRITE);
  ASSERT_NE(h, plat::INVALID_FILE);
  EXPECT_TRUE(plat::Set_File_Dos_Date_Time(h, expected));
  EXPECT_EQ(plat::Get_File_Dos_Date_Time(h), expected);
  EXPECT_FALSE(plat::Set_File_Dos_Date_Time(h, 0));
  EXPECT_TRUE(plat::Close_File(h));
  struct stat st;
  ASSERT_EQ(stat(P("d.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, t);
}

TEST_F(PlatformFiles, ListsFolderByPatternWithoutRegardToCase) {
  Put("Data/Mixfiles/b.mix", "");
  Put("Data/Mixfiles/A.MIX", "");
  Put("Data/Mixfiles/c.Mix", "");
  Put("Data/Mixfiles/readme.txt", "");
  Put("Data/Mixfiles/d.mix.bak", "");
  const auto names = plat::List_Folder(P("data\\mixfiles\\"), "*.MIX");
  EXPECT_EQ(names, (std::vector<std::string>{"A.MIX", "b.mix", "c.Mix"}));
  EXPECT_EQ(plat::List_Folder(P("data/mixfiles"), "*").size(), 5u);
  EXPECT_TRUE(plat::List_Folder(P("nowhere"), "*").empty());

  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.mix", "X.MIX", true},  {"*.mix", "x.mixx", false}, {"?.mix", "ab.mix", false},
      {"a?c", "ABC", true},      {"*", "", true},            {"", "a", false},
      {"a*b*c", "aXXbYYc", true}, {"a*b*c", "aXXbYY", false}, {"**x", "abx", true},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::Match_Pattern_No_Case(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(PlatformFiles, CreatesFoldersOnceAndFindsThemWithoutRegardToCase) {
  Put("Data/keep.txt", "x");
  EXPECT_TRUE(plat::Create_Folder(P("data/Saves")));   // parent found without regard to case
  EXPECT_TRUE(fs::is_directory(P("Data/Saves")));
  EXPECT_TRUE(plat::Create_Folder(P("DATA/SAVES")));   // already there
  EXPECT_FALSE(plat::Create_Folder(P("Missing/Saves")));  // no parent
  EXPECT_FALSE(plat::Create_Folder(P("Data/keep.txt")));  // a file, not a folder
  const std::string self = plat::Program_Folder();
  ASSERT_FALSE(self.empty());
  EXPECT_EQ(self.back(), '/');
  EXPECT_TRUE(fs::is_directory(self));
}

// A folder with every folder above it: the existing ones found without regard to case, the rest made.
TEST_F(PlatformFiles, CreatesFoldersWithTheirParents) {
  Put("Data/keep.txt", "x");
  EXPECT_TRUE(plat::Create_Folders(P("data/.local/share/Quillfen Studios/Tessival")));
  EXPECT_TRUE(fs::is_directory(P("Data/.local/share/Quillfen Studios/Tessival")));
  EXPECT_TRUE(plat::Create_Folders(P("DATA/.local")));  // already there
  EXPECT_FALSE(plat::Create_Folders(P("Data/keep.txt/below")));  // a file on the way
  EXPECT_FALSE(fs::exists(P("Data/keep.txt/below")));
}

// A write of a name first removes what earlier writes of it left when their process died; a living
// process's temporary file, and this process's own open one, stay.
TEST_F(PlatformFiles, StaleTemporariesOfANameGoAtItsNextWrite) {
  Put("Save/Avatar1.dat", "old");
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  waitpid(gone, nullptr, 0);
  const std::string dead = "Save/.Avatar1.dat.tmp" + std::to_string(gone) + "-3";
  const std::string live = "Save/.Avatar1.dat.tmp" + std::to_string(getppid()) + "-0";
  const std::string other = "Save/.Avatar2.dat.tmp" + std::to_string(gone) + "-0";
  for (const std::string& name : {dead, live, other}) Put(name, "half");
  const plat::FileHandle open_here = plat::Open_File(P("Save/Avatar1.dat"), plat::FILE_RIGHT_WRITE);
  ASSERT_NE(open_here, plat::INVALID_FILE);
  EXPECT_FALSE(fs::exists(P(dead)));
  EXPECT_TRUE(fs::exists(P(live)));
  EXPECT_TRUE(fs::exists(P(other))) << "another name's temporary files are its own business";
  // This process's own file, still being written, is no leftover.
  EXPECT_EQ(plat::Remove_Stale_Temporaries(P("Save/Avatar1.dat")), 0);
  EXPECT_EQ(plat::Write_File(open_here, "new", 3), 3);
  EXPECT_TRUE(plat::Close_File(open_here));
  EXPECT_EQ(Get("Save/Avatar1.dat"), "new");
  EXPECT_EQ(plat::Remove_Stale_Temporaries(P("Save/Avatar2.dat")), 1);
  EXPECT_FALSE(fs::exists(P(other)));
}

TEST_F(PlatformFiles, DeleteAndRename) {
  Put("k/One.txt", "1");
  EXPECT_TRUE(plat::Rename_File(P("K/one.TXT"), P("k/Two.txt")));
  EXPECT_FALSE(plat::File_Exists(P("k/one.txt")));
  EXPECT_EQ(Get("k/Two.txt"), "1");
  EXPECT_FALSE(plat::Delete_File(P("k/one.txt")));
  EXPECT_FALSE(plat::Delete_File(P("k")));
  EXPECT_TRUE(plat::Delete_File(P("K/TWO.TXT")));
  EXPECT_FALSE(fs::exists(P("k/Two.txt")));
}

}  // namespace
