// The seeds of the options file's fuzz entry, written here by the options' own save (the first byte
// of a seed picks the player), and the entry run over them and their variants
// (tests/support/fuzz_seeds.h).

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "Qflib/ffactory.h"
#include "app/kernel/options.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_dir.h"

extern "C" int Tess_Fuzz_Options_Ini(const uint8_t* data, size_t size);

namespace {

std::filesystem::path Seed_Folder() {
  return std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "options_ini";
}

// The player's file as the options save it, after the change.
template <class Change>
Bytes Saved(int player, Change change) {
  TempDir dir{"options_seed"};
  EXPECT_TRUE(dir.Made());
  DiskFileFactoryClass files;
  files.Set_Sub_Directory((dir.Root + "/").c_str());
  FileFactoryClass* previous_read = TheFileFactory;
  FileFactoryClass* previous_write = TheWritingFileFactory;
  TheFileFactory = &files;
  TheWritingFileFactory = &files;
  OptionsClass options;
  options.Load(player, ClientRenderSettings{});
  change(options);
  EXPECT_TRUE(options.Save());
  TheFileFactory = previous_read;
  TheWritingFileFactory = previous_write;
  return Cat({Bytes{uint8_t(player)}, fuzzseeds::Read_File(dir.Root + "/" + OptionsClass::File_Name(player))});
}

std::map<std::string, Bytes> Written_Seeds() {
  std::map<std::string, Bytes> seeds;
  seeds["defaults"] = Saved(1, [](OptionsClass&) {});
  seeds["changed"] = Saved(2, [](OptionsClass& o) {
    o.Find_Bool("Chat_Tell")->Value = false;
    o.Find_Int("Starmap_Label")->Value = -17;
    o.Find_Float("Sound_Music")->Value = 62.5f;
    OptionsClass::Set_Vector3_Value(o.Find_Vector3("Color_Tell"), 0.25f, -1.0f, 1e6f);
    o.Find_String("Channel_Label")->Value = "Outer Reach traders";
  });
  return seeds;
}

}  // namespace

TEST(OptionsFuzz, SeedsAreWhatTheOptionsSave) { fuzzseeds::Expect_Seeds_Match(Seed_Folder(), Written_Seeds()); }

TEST(OptionsFuzz, SeedsAndTheirVariantsLoadAndSaveAgain) {
  ReportCapture reports;  // obsolete and malformed entries are reported; the reports are not the point here
  fuzzseeds::Run_Seeds_And_Variants(Seed_Folder(), &Tess_Fuzz_Options_Ini, 97);
}
