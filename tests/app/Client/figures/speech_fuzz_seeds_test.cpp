// The seeds of the narrator's speech fuzz entries, made from the build's sample set: the personality,
// the chat lexicon and chat lines for the personality-and-chat entry, the chat edit streams the
// chat-line parser makes of such lines with them, and the tutorial definitions for the tutorial
// entry. The entries compiled into the tests run over their seeds and the seeds' variants
// (tests/support/fuzz_seeds.h).

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "Qflib/ffactory.h"
#include "Qflib/mixfile.h"
#include "app/Client/interface/chat_edit_stream.h"
#include "app/Client/figures/nlp.h"
#include "app/shared/personality.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/report_capture.h"

extern "C" int Tess_Fuzz_Personality_Chat(const uint8_t* data, size_t size);
extern "C" int Tess_Fuzz_Tutorial(const uint8_t* data, size_t size);

namespace {

std::filesystem::path Corpus(const char* target) {
  return std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / target;
}

const std::string Mix_Folder = std::string(TESS_SAMPLE_DIR) + "/Data/Mixfiles/";

class SpeechFuzzSeeds : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(Mix_Folder + "SAMPLE.MIX")) GTEST_SKIP() << "no sample set in " << TESS_SAMPLE_DIR;
  }
  static Bytes File(const char* name) {
    Bytes bytes = fuzzseeds::Sample_File(Mix_Folder, name);
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
  }
};

TEST_F(SpeechFuzzSeeds, PersonalityAndChatSeedsAreTheSampleFiles) {
  const Bytes personality = File("personalities\\Personality00.ini");
  const Bytes lexicon = File("nlp\\lexicon00.ini");
  auto seed = [&](const std::string& line) {
    return Cat({personality, Bytes{0}, lexicon, Bytes{0}, Bytes(line.begin(), line.end())});
  };
  // Phrases at the start, in the middle and alone; a gesture and a mood by slash word; punctuation.
  const std::map<std::string, Bytes> seeds = {
      {"greeting", seed("Hello there, traveller! /wave Welcome to the yard.")},
      {"answers", seed("yes")},
      {"moods", seed("/happy maybe we fly /shrug perhaps not? /angry /sit_talk3 ...")},
  };
  fuzzseeds::Expect_Seeds_Match(Corpus("personality_chat"), seeds);
}

TEST_F(SpeechFuzzSeeds, ChatStreamSeedsAreWhatTheParserWrites) {
  DiskFileFactoryClass disk;
  disk.Set_Sub_Directory(Mix_Folder.c_str());
  MixArchiveFactoryClass mix("SAMPLE.MIX", &disk);
  FileFactoryClass* previous = TheFileFactory;
  TheFileFactory = &mix;
  PersonalityClass personality;
  const bool loaded = personality.Load("personalities\\Personality00.ini");
  auto lexicon = std::make_unique<NLPLexicon>();
  lexicon->Load("lexicon00.ini");
  TheFileFactory = previous;
  ASSERT_TRUE(loaded);
  ASSERT_GT(lexicon->Get_Count(), 0);
  NLPClass parser;
  parser.Set_Personality(&personality);
  parser.Set_Lexicon(std::move(lexicon));
  auto parsed = [&](const std::string& line) {
    ChatEditStreamClass stream;
    int mood = -1;
    parser.Parse_Text(line.c_str(), int(line.size()), &mood, stream);
    stream.Terminate();
    return Bytes(stream.Get_Data(), stream.Get_Data() + stream.Get_Size());
  };
  // Texts with talk animations, phrase gestures, slash gestures and moods, punctuation.
  const std::map<std::string, Bytes> seeds = {
      {"parsed_greeting", parsed("Hello there, traveller! /wave Welcome to the yard.")},
      {"parsed_moods", parsed("/happy maybe we fly /shrug perhaps not? /angry yes")},
  };
  fuzzseeds::Expect_Seeds_Match(Corpus("chat_stream"), seeds);
}

TEST_F(SpeechFuzzSeeds, TutorialSeedsAreTheSampleDefinitions) {
  const Bytes definitions = File("tutorialdef.ini");
  // The first byte says what stands as the completion marker: nothing, or a file.
  fuzzseeds::Expect_Seeds_Match(Corpus("tutorial"), {{"sample", Cat({Bytes{0}, definitions})},
                                                     {"sample_completed", Cat({Bytes{1}, definitions})}});
}

TEST(SpeechFuzz, SeedsAndTheirVariantsAreReadSafely) {
  ReportCapture reports;
  fuzzseeds::Run_Seeds_And_Variants(Corpus("personality_chat"), &Tess_Fuzz_Personality_Chat, 29);
  fuzzseeds::Run_Seeds_And_Variants(Corpus("tutorial"), &Tess_Fuzz_Tutorial, 5);
}

}  // namespace
