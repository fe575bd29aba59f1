// The seeds of the animated-sound fuzz entry, written here with the INI writer the definitions are
// kept with, and the entry run over them and their variants (tests/support/fuzz_seeds.h).

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "Qflib/bytesource.h"
#include "Qflib/ini.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/report_capture.h"

// Builds INI texts of sound definitions with the INI writer, checks that the seed files in the
// corpus folder hold the same bytes, and runs the fuzz entry over the seeds and their variants.
// Definitions are put into an INI object, saved to a sink that collects the bytes, and stored
// under the seed's name. A changed writer or seed therefore fails the first test until the corpus
// files agree again.
extern "C" int Tess_Fuzz_Animsound_Ini(const uint8_t* data, size_t size);

namespace {

std::filesystem::path Seed_Folder() {
  return std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "animsound_ini";
}

class BytesSink : public DataSinkClass {
 public:
  // A null buffer or a length of zero or less adds nothing, yet the length is still returned as if
  // it had been taken.
  int Put(const void* buffer, int length) override {
    if (buffer != nullptr && length > 0) {
      const auto* b = static_cast<const uint8_t*>(buffer);
      Data.insert(Data.end(), b, b + length);
    }
    return length;
  }
  Bytes Data;
};

Bytes Saved(INIClass& ini) {
  BytesSink sink;
  ini.Save_To(sink);
  return sink.Data;
}

std::map<std::string, Bytes> Written_Seeds() {
  std::map<std::string, Bytes> seeds;
  INIClass walk;
  walk.Put_String("HUMAN.WALK", "BoneName", "HEAD");
  walk.Put_String("HUMAN.WALK", "1", "12,FOOTSTEP");
  walk.Put_String("HUMAN.WALK", "2", "30,CLANK,2");
  walk.Put_String("HUMAN.WALK", "3", "31,CLANK,1");
  walk.Put_String("HUMAN.RUN", "1", "4,FOOTSTEP");
  walk.Put_String("HUMAN.RUN", "2", "9,FOOTSTEP");
  // A section with a bone but no sounds.
  walk.Put_String("ONLY.BONE", "BoneName", "NECK");
  seeds["walk"] = Saved(walk);
  INIClass wide;
  // The frames are edge values: a negative one, the largest 32-bit int, and 16777217, the first
  // whole number a float cannot hold exactly. Spaces around a name and a third field of 3 are
  // covered too.
  wide.Put_String("SHIP.DOCK", "Clamp", "-5,CLAMP_OPEN");
  wide.Put_String("SHIP.DOCK", "Hiss", "2147483647,HISS,2");
  wide.Put_String("SHIP.DOCK", "Hum", "16777217, HUM ,3");
  seeds["frames"] = Saved(wide);
  return seeds;
}

}  // namespace

TEST(AnimsoundFuzz, SeedsAreWhatTheWriterWrites) { fuzzseeds::Expect_Seeds_Match(Seed_Folder(), Written_Seeds()); }

TEST(AnimsoundFuzz, SeedsAndTheirVariantsAreReadSafely) {
  ReportCapture reports;
  fuzzseeds::Run_Seeds_And_Variants(Seed_Folder(), &Tess_Fuzz_Animsound_Ini);
}
