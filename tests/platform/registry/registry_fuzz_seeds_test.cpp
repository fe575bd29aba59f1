// The seeds of the registry store's fuzz entry, written here through the registry calls, and the
// entry run over them and their variants (tests/support/fuzz_seeds.h).

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/registry/registry.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_dir.h"

extern "C" int Tess_Fuzz_Registry_Store(const uint8_t* data, size_t size);

namespace {

using namespace plat;

std::filesystem::path Seed_Folder() {
  return std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "registry_store";
}

void Set(const char* key_path, const char* name, const RegValue& value) {
  RegKey key;
  ASSERT_EQ(Reg_Create_Key(key_path, key), REG_RESULT_SUCCESS) << key_path;
  ASSERT_EQ(Reg_Set_Value(key, name, value), REG_RESULT_SUCCESS) << name;
}

RegValue Number(DWORD n) {
  RegValue v;
  v.Type = REG_TYPE_DWORD;
  v.Dword = n;
  return v;
}

RegValue Text(std::string text) {
  RegValue v;
  v.Type = REG_TYPE_SZ;
  v.Text = std::move(text);
  return v;
}

// The store the calls write: the program's key with its values, a nested key, and texts that need
// every escape.
Bytes Written_Store() {
  TempDir dir{"registry_seed"};
  EXPECT_TRUE(dir.Made());
  const std::string store = dir.Root + "/registry.ini";
  Set_Registry_Store_Path(store);
  const char* program = "SOFTWARE\\Quillfen Studios\\Zeltrane\\Tessival";
  Set(program, "Version", Number(1));
  Set(program, "Install Folder", Text("/opt/tessival"));
  Set(program, "", Text("the key's unnamed value"));
  Set("SOFTWARE\\Quillfen Studios\\Zeltrane\\Tessival\\Render", "PolyBudget", Number(12000));
  Set("SOFTWARE\\Quillfen Studios\\Zeltrane\\Tessival\\Render", "TextureReduction", Number(0xFFFFFFFFu));
  Set("HKEY_LOCAL_MACHINE\\SOFTWARE\\Other", "Quoted \"name\"", Text("back\\slash, tab\t, bell\x07, \xE9t\xE9"));
  Set(program, "Version", Number(2));  // replaced where it stands
  Set_Registry_Store_Path("");
  return fuzzseeds::Read_File(store);
}

}  // namespace

TEST(RegistryStoreFuzz, SeedsAreWhatTheCallsWrite) {
  fuzzseeds::Expect_Seeds_Match(Seed_Folder(), {{"written", Written_Store()}});
}

TEST(RegistryStoreFuzz, SeedsAndTheirVariantsAreReadAndChangedSafely) {
  ReportCapture reports;  // lines not understood are reported; the reports are not the point here
  fuzzseeds::Run_Seeds_And_Variants(Seed_Folder(), &Tess_Fuzz_Registry_Store, 3);
}
