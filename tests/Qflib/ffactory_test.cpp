/*
 * Asks file factories for files by name and checks the resulting path, the kind of file object and
 * who takes it back. Files are placed in a temporary directory with forward slashes, while the
 * search paths use backslashes, so the lookups also cross that difference. A file from Get_File
 * goes back through Return_File of the same factory, either directly or when a FileHolderClass
 * ends. The last test changes the search path while other threads look names up.
 */
#include "Qflib/ffactory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// A failed assertion in SetUp keeps the test body from running, so no test works without its
// temporary directory.
class FactoryTest : public ::testing::Test, protected TempDir {
 protected:
  FactoryTest() : TempDir("tess_ffactory") {}
  void SetUp() override { ASSERT_TRUE(Made()); }
};

// Counts what it hands out and takes back.
class CountingFactory : public FileFactoryClass {
 public:
  FileClass* Get_File(const char* name) override {
    // Counted before the choice below, so a request answered with null counts as given too.
    ++Given;
    return Hand_Out ? new ReadAheadFileClass(name) : nullptr;
  }
  void Return_File(FileClass* file) override {
    ++Returned;
    delete file;
  }
  bool Hand_Out = true;
  int Given = 0;
  int Returned = 0;
};

TEST_F(FactoryTest, SearchPathTakesTheFirstDirectoryHoldingTheFile) {
  Put("Data/Client/Ini/only_second.ini", "2");
  Put("Data/Client/both.ini", "first");
  Put("Data/Client/Ini/both.ini", "second");
  DiskFileFactoryClass factory;
  const std::string first = Root + "\\Data\\Client\\";
  const std::string second = Root + "\\Data\\Client\\Ini\\";
  // Directories are separated by semicolons and searched in order. Each keeps its trailing
  // backslash because the file name is appended directly.
  factory.Set_Sub_Directory((first + ";" + second).c_str());

  struct Case {
    const char* name;
    std::string expected;
    bool available;
  };
  // BOTH.INI matches both.ini in either directory and the first one wins, yet the resulting name
  // keeps the spelling that was asked for.
  const Case cases[] = {
      {"only_second.ini", second + "only_second.ini", true},
      {"BOTH.INI", first + "BOTH.INI", true},
      {"missing.ini", second + "missing.ini", false},  // no directory holds it: the last names it
  };
  for (const Case& c : cases) {
    FileClass* f = factory.Get_File(c.name);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::string(f->Get_Name()), c.expected) << c.name;
    EXPECT_EQ(f->Is_Available(), c.available) << c.name;
    EXPECT_NE(dynamic_cast<ReadAheadFileClass*>(f), nullptr);
    factory.Return_File(f);
  }
  FileHolderClass holder(&factory, "both.ini");
  char buf[8] = {};
  // Eight bytes are asked for and five come back, the length of "first"; the copy in the second
  // directory would give six.
  EXPECT_EQ(holder->Read(buf, 8), 5);
  EXPECT_EQ(std::string(buf, 5), "first");
}

TEST_F(FactoryTest, NamesBelowOneSubDirectoryOrRooted) {
  DiskFileFactoryClass factory;
  struct Case {
    const char* sub;
    const char* name;
    const char* expected;
  };
  // A drive letter, a leading double backslash or a leading slash makes the name bypass the sub
  // directory. A drive without a separator, as in c:x.ini, is enough, even with two directories to
  // search.
  const Case cases[] = {
      {"", "Data\\a.ini", "Data\\a.ini"},
      {".\\Data\\", "a.ini", ".\\Data\\a.ini"},
      {".\\Data\\", "C:\\Games\\a.ini", "C:\\Games\\a.ini"},
      {".\\Data\\", "\\\\server\\share\\a.ini", "\\\\server\\share\\a.ini"},
      {".\\Data\\", "/abs/a.ini", "/abs/a.ini"},
      {".\\Data\\;.\\More\\", "c:x.ini", "c:x.ini"},
  };
  for (const Case& c : cases) {
    factory.Set_Sub_Directory(c.sub);
    FileClass* f = factory.Get_File(c.name);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->Get_Name(), c.expected) << c.sub << " + " << c.name;
    factory.Return_File(f);
  }
  factory.Set_Sub_Directory(".\\Kept\\");
  factory.Set_Sub_Directory(nullptr);  // changes nothing
  EXPECT_STREQ(factory.Get_Sub_Directory().Peek_Buffer(), ".\\Kept\\");
  EXPECT_EQ(factory.Get_File(nullptr), nullptr);

  factory.Set_Strip_Path(true);
  // Stripping cuts at the last separator of either kind, leaving name.tga, and the sub directory
  // is then put in front.
  FileClass* f = factory.Get_File("Some\\Where/else\\name.tga");
  EXPECT_STREQ(f->Get_Name(), ".\\Kept\\name.tga");
  factory.Return_File(f);
}

TEST_F(FactoryTest, RawFactoryHandsOutUnbufferedFiles) {
  RawFileFactoryClass raw;
  FileClass* f = raw.Get_File("x\\y.wav");
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->Get_Name(), "x\\y.wav");
  // Together the two casts pin the type: a disk file, but not one that reads ahead.
  EXPECT_EQ(dynamic_cast<ReadAheadFileClass*>(f), nullptr);
  EXPECT_NE(dynamic_cast<DiskFileClass*>(f), nullptr);
  raw.Return_File(f);
}

TEST_F(FactoryTest, HolderNeverHoldsNullAndGivesBackWhatItGot) {
  CountingFactory factory;
  {
    // The inner scope ends the holder, so its return is already counted when the expectations
    // below run.
    FileHolderClass holder(&factory, "a.txt");
    EXPECT_STREQ(holder->Get_Name(), "a.txt");
  }
  EXPECT_EQ(factory.Given, 1);
  EXPECT_EQ(factory.Returned, 1);

  factory.Hand_Out = false;
  {
    FileHolderClass holder(&factory, "b.txt");
    // With nothing from the factory the holder supplies an unnamed file of its own, so callers may
    // use the arrow without a null check.
    ASSERT_NE(holder.Get_File(), nullptr);
    EXPECT_STREQ(holder->Get_Name(), "");
    EXPECT_FALSE(holder->Is_Available());
  }
  EXPECT_EQ(factory.Returned, 1);  // its own file is not handed to the factory
  FileHolderClass no_factory(nullptr, "c.txt");
  EXPECT_NE(no_factory.Get_File(), nullptr);
}

TEST_F(FactoryTest, GlobalFactoriesStartOverTheWorkingDirectory) {
  ASSERT_NE(TheFileFactory, nullptr);
  ASSERT_NE(TheDiskFileFactory, nullptr);
  ASSERT_NE(TheWritingFileFactory, nullptr);
  EXPECT_EQ(TheFileFactory, static_cast<FileFactoryClass*>(TheDiskFileFactory));
  EXPECT_NE(TheWritingFileFactory, TheFileFactory);
  FileClass* f = TheWritingFileFactory->Get_File("out.txt");
  EXPECT_STREQ(f->Get_Name(), "out.txt");
  TheWritingFileFactory->Return_File(f);
}

TEST_F(FactoryTest, SubDirectoryChangesWhileOtherThreadsLookUp) {
  Put("A/x.ini", "a");
  Put("B/x.ini", "b");
  DiskFileFactoryClass factory;
  const std::string a = P("A/");
  const std::string b = P("B/");
  factory.Set_Sub_Directory(a.c_str());
  std::atomic<bool> bad{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 300; ++i) {
        FileClass* f = factory.Get_File("x.ini");
        const std::string name = f->Get_Name();
        // A lookup may see the old or the new directory, but never a mixture. The flag is atomic
        // because three threads may set it.
        if (name != a + "x.ini" && name != b + "x.ini") bad = true;
        factory.Return_File(f);
      }
    });
  }
  // Even steps set b and odd ones a. As the factory starts at a, each call really changes the
  // path.
  for (int i = 0; i < 300; ++i) factory.Set_Sub_Directory((i % 2 ? a : b).c_str());
  for (auto& t : threads) t.join();
  EXPECT_FALSE(bad);
}

}  // namespace
