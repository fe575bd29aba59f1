/*
 * Tests RegistryClass against a text store in a temporary directory. The fixture points the
 * registry at StorePath before each test. The read tests write the store text directly and query
 * it through the class, while the write tests go through the class and then compare the file or
 * read the values back. The store path and the read-only flag are set outside any RegistryClass
 * object, so TearDown resets both for whatever runs next.
 */
#include "Qflib/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Qflib/wwstring.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const char* const TESS_KEY = "SOFTWARE\\Quillfen Studios\\Zeltrane\\Tessival";

class Registry : public ::testing::Test, protected TempDir {
 protected:
  Registry() : TempDir("tess_qfreg") {}
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // directory.
    ASSERT_TRUE(Made());
    StorePath = fs::path(Root) / "tessival" / "registry.ini";
    plat::Set_Registry_Store_Path(StorePath.string());
    RegistryClass::Set_Read_Only(false);
  }
  void TearDown() override {
    // ReadOnlyModeWritesNothing leaves the flag on, so it is cleared here as well as in SetUp.
    RegistryClass::Set_Read_Only(false);
    plat::Set_Registry_Store_Path("");
  }
  void Write_Store(const std::string& text) {
    // SetUp only names the path. The directory is made here, or by the first write through
    // RegistryClass in a test that does not call this.
    fs::create_directories(StorePath.parent_path());
    // The stream is a temporary, closed at the end of the statement, so the text is in the file
    // before a key is opened.
    std::ofstream(StorePath, std::ios::binary) << text;
  }
  std::string Read_Store() {
    std::ifstream in(StorePath, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  // One value for each case the reads distinguish: 2a is 42, ffffffff is -1 as a signed int, Two
  // is a nonzero number other than 1, and Text is 40 characters long.
  void Write_Sample() {
    Write_Store(std::string("[") + TESS_KEY +
                "]\n"
                "\"Count\"=dword:0000002a\n"
                "\"Negative\"=dword:ffffffff\n"
                "\"Two\"=dword:00000002\n"
                "\"Zero\"=dword:00000000\n"
                "\"Text\"=\"0123456789012345678901234567890123456789\"\n"
                "\"Short\"=\"abc\"\n");
  }

  fs::path StorePath;
};

TEST_F(Registry, TypedReadsFallBackToDefaults) {
  Write_Sample();
  RegistryClass reg(TESS_KEY);
  ASSERT_TRUE(reg.Is_Open());
  struct IntCase {
    const char* name;
    int def;
    int expected;
  };
  // Names match whatever their case, and a value of the wrong type gives the default just as an
  // absent one does.
  const IntCase ints[] = {
      {"Count", 7, 42}, {"count", 7, 42}, {"Negative", 7, -1}, {"Text", 7, 7} /* a REG_SZ */, {"Absent", -5, -5},
  };
  for (const IntCase& c : ints) EXPECT_EQ(reg.Get_Int(c.name, c.def), c.expected) << c.name;

  struct BoolCase {
    const char* name;
    bool def;
    bool expected;
  };
  // A nonzero number such as 2 counts as true. Short is a string, so it is listed with both
  // defaults to show that the default comes back rather than a fixed answer.
  const BoolCase bools[] = {
      {"Two", false, true}, {"Zero", true, false}, {"Short", true, true}, {"Short", false, false}, {"Absent", true, true},
  };
  for (const BoolCase& c : bools) EXPECT_EQ(reg.Get_Bool(c.name, c.def), c.expected) << c.name << " " << c.def;

  // A key that does not open answers every default.
  RegistryClass missing("SOFTWARE\\Nobody");
  EXPECT_FALSE(missing.Is_Open());
  EXPECT_EQ(missing.Get_Int("Count", 3), 3);
  EXPECT_TRUE(missing.Get_Bool("Two", true));
}

TEST_F(Registry, StringIntoStringClass) {
  Write_Sample();
  RegistryClass reg(TESS_KEY);
  StringClass text;
  EXPECT_EQ(reg.Get_String(text, "Text", "default"), plat::REG_RESULT_SUCCESS);
  EXPECT_STREQ(text, "0123456789012345678901234567890123456789");
  EXPECT_EQ(text.Get_Length(), 40) << "the length is counted from the text read";

  EXPECT_EQ(reg.Get_String(text, "Absent", "default"), plat::REG_RESULT_NOT_FOUND);
  EXPECT_STREQ(text, "default");
  EXPECT_EQ(reg.Get_String(text, "Count", "kept"), plat::REG_RESULT_SUCCESS) << "the query itself succeeded";
  EXPECT_STREQ(text, "kept") << "a value of another type keeps the default";
  EXPECT_EQ(reg.Get_String(text, "Absent"), plat::REG_RESULT_NOT_FOUND);
  EXPECT_TRUE(text.Is_Empty());

  RegistryClass missing("SOFTWARE\\Nobody");
  // Only failure is required here, not a particular code, but the default must still reach the
  // string.
  EXPECT_NE(missing.Get_String(text, "Text", "fallback"), plat::REG_RESULT_SUCCESS);
  EXPECT_STREQ(text, "fallback");
}

TEST_F(Registry, StringIntoBuffer) {
  Write_Sample();
  RegistryClass reg(TESS_KEY);
  struct Case {
    const char* name;
    int size;
    const char* def;
    const char* expected;
  };
  // The size counts the terminator: Text does not fit in 8 bytes, so the default is cut to 7
  // characters plus the terminator, and size 1 leaves room for the terminator alone.
  const Case cases[] = {
      {"Short", 16, "dflt", "abc"},
      {"Short", 4, "dflt", "abc"},       // exactly fits with its terminator
      {"Short", 3, "dflt", "df"},        // does not fit: the default, cut to the buffer
      {"Absent", 16, "dflt", "dflt"},
      {"Absent", 16, nullptr, ""},
      {"Count", 16, "dword", "dword"},   // another type
      {"Text", 8, "a much longer default", "a much "},
      {"Short", 1, "dflt", ""},
  };
  for (const Case& c : cases) {
    // Larger than the biggest size in the table (16), so buffer[c.size] is still inside the array
    // and shows whether a call wrote one byte too far.
    char buffer[32];
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(reg.Get_String(c.name, buffer, c.size, c.def), buffer);
    EXPECT_STREQ(buffer, c.expected) << c.name << " size " << c.size;
    EXPECT_EQ(buffer[c.size], 'X') << "nothing written past the buffer: " << c.name << " size " << c.size;
  }
  char untouched[4] = {'Q', 'Q', 'Q', 'Q'};
  // With size 0 there is no room even for a terminator, so the buffer must stay as it was.
  reg.Get_String("Short", untouched, 0, "dflt");
  EXPECT_EQ(untouched[0], 'Q');
}

TEST_F(Registry, CreateAndWrite) {
  {
    RegistryClass absent(TESS_KEY, false);
    EXPECT_FALSE(absent.Is_Open());
    EXPECT_FALSE(fs::exists(StorePath)) << "opening without create writes nothing";
  }
  {
    RegistryClass created(TESS_KEY, true);
    ASSERT_TRUE(created.Is_Open());
    EXPECT_TRUE(created.Set_Bool("Enabled", true));
    EXPECT_TRUE(created.Set_Bool("Other", false));
  }
  // Comparing the whole text pins the order of the values as well as the eight-digit number form.
  EXPECT_EQ(Read_Store(), std::string("[") + TESS_KEY + "]\n\"Enabled\"=dword:00000001\n\"Other\"=dword:00000000\n");

  RegistryClass reopened(TESS_KEY);
  ASSERT_TRUE(reopened.Is_Open());
  EXPECT_TRUE(reopened.Get_Bool("enabled", false));
  EXPECT_EQ(reopened.Get_Int("Other", 9), 0);
  // A key opened for reading asks for write access when it is written.
  EXPECT_TRUE(reopened.Set_Bool("Other", true));
  EXPECT_TRUE(reopened.Get_Bool("Other", false));
}

TEST_F(Registry, ReadOnlyModeWritesNothing) {
  RegistryClass::Set_Read_Only(true);
  {
    RegistryClass reg(TESS_KEY, true);
    EXPECT_FALSE(reg.Is_Open()) << "create only opens in read-only mode";
  }
  EXPECT_FALSE(fs::exists(StorePath));

  // The sample is written straight to the file, so read-only mode does not stop it. The key then
  // exists, and opening it with create succeeds where it failed above.
  Write_Sample();
  const std::string before = Read_Store();
  RegistryClass reg(TESS_KEY, true);
  ASSERT_TRUE(reg.Is_Open());
  EXPECT_FALSE(reg.Set_Bool("Zero", true));
  EXPECT_EQ(Read_Store(), before);
  // The default is the opposite of the stored value, so false can only have come from the store.
  EXPECT_FALSE(reg.Get_Bool("Zero", true));
}

TEST_F(Registry, ReadsNeedNoWriteAccess) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  Write_Sample();
  chmod(StorePath.c_str(), 0444);
  // The directory loses write permission too, since a file can be replaced through its directory
  // whatever its own mode is.
  chmod(StorePath.parent_path().c_str(), 0555);
  {
    RegistryClass reg(TESS_KEY);
    ASSERT_TRUE(reg.Is_Open());
    EXPECT_EQ(reg.Get_Int("Count", 0), 42);
    EXPECT_FALSE(reg.Set_Bool("Zero", true));
    // Asking to create needs write access, so this fails although the key exists. In read-only
    // mode the same call opens an existing key.
    RegistryClass create(TESS_KEY, true);
    EXPECT_FALSE(create.Is_Open());
  }
  // Deleting the store later needs write permission on its directory.
  chmod(StorePath.parent_path().c_str(), 0755);
  chmod(StorePath.c_str(), 0644);
}

}  // namespace
