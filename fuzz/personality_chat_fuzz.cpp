// Fuzz entry for a figure's speech settings and a chat line another player typed: the input is a
// personality file, a zero byte, a chat lexicon file, a zero byte and the chat line. Both files are
// read through the reading factory; the line is turned into mouth shapes and, with the personality
// and the lexicon, parsed into a chat edit stream. Every animation the personality lists must be
// found by its tag; the mouth shapes must be shapes and fit their buffer; the stream must be whole
// records of the kinds the parser writes, each text one a piece of the line. Nothing may read
// outside the input.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library app_client. The tests compile this file
// with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Personality_Chat.

#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "Qflib/ffactory.h"
#include "app/Client/interface/chat_edit_stream.h"
#include "app/Client/figures/nlp.h"
#include "app/shared/lipsync_text.h"
#include "app/shared/personality.h"
#include "fuzz/fuzz_support.h"

namespace {

// The scratch folder, with folder names taken off: "nlp\lexicon00.ini" is "lexicon00.ini" there.
DiskFileFactoryClass& Files() {
  static DiskFileFactoryClass* files = [] {
    auto* f = new DiskFileFactoryClass;
    f->Set_Sub_Directory((fuzz::Scratch_Folder() + "/").c_str());
    f->Set_Strip_Path(true);
    return f;
  }();
  return *files;
}

// The next piece of the input up to a zero byte (or its end); the zero is passed over.
std::string Take_Piece(const uint8_t*& at, const uint8_t* end) {
  const auto* zero = static_cast<const uint8_t*>(std::memchr(at, 0, size_t(end - at)));
  const uint8_t* stop = zero != nullptr ? zero : end;
  std::string piece(reinterpret_cast<const char*>(at), size_t(stop - at));
  at = zero != nullptr ? zero + 1 : end;
  return piece;
}

void Check_Personality(const PersonalityClass& personality) {
  for (const PersonalityAnim& anim : personality.Get_Anims()) {
    FUZZ_CHECK(anim.AnimNumber >= 0 && anim.AnimNumber <= 255);
    const PersonalityAnim* found = personality.Find_Anim(anim.Tag.c_str());
    FUZZ_CHECK(found != nullptr && strcasecmp(found->Tag.c_str(), anim.Tag.c_str()) == 0);
  }
}

void Check_Stream(const ChatEditStreamClass& stream, const std::string& line) {
  const uint8_t* bytes = stream.Get_Data();
  int at = 0;
  while (at < stream.Get_Size()) {
    const int size = ChatEditStreamClass::Record_Size(bytes + at, stream.Get_Size() - at);
    FUZZ_CHECK(size > 0);
    const uint8_t type = bytes[at];
    FUZZ_CHECK(type == ChatEditStreamClass::TEXT || type == ChatEditStreamClass::GESTURE ||
               type == ChatEditStreamClass::MOOD);
    if (type == ChatEditStreamClass::TEXT) {
      const int payload = size - ChatEditStreamClass::HEADER_SIZE;
      FUZZ_CHECK(payload >= 2 && bytes[at + size - 1] == 0);
      const std::string text(reinterpret_cast<const char*>(bytes + at + ChatEditStreamClass::HEADER_SIZE),
                             size_t(payload - 1));
      FUZZ_CHECK(line.find(text) != std::string::npos);
    } else {
      FUZZ_CHECK(size == ChatEditStreamClass::HEADER_SIZE);
    }
    at += size;
  }
  FUZZ_CHECK(at == stream.Get_Size());
}

}  // namespace

extern "C" int Tess_Fuzz_Personality_Chat(const uint8_t* data, size_t size) {
  const uint8_t* at = data;
  const uint8_t* const end = data + size;
  const std::string personality_file = Take_Piece(at, end);
  const std::string lexicon_file = Take_Piece(at, end);
  const std::string line(reinterpret_cast<const char*>(at), size_t(end - at));
  const auto* personality_bytes = reinterpret_cast<const uint8_t*>(personality_file.data());
  const auto* lexicon_bytes = reinterpret_cast<const uint8_t*>(lexicon_file.data());
  FUZZ_CHECK(fuzz::Write_File(fuzz::Scratch_File("Personality00.ini"), personality_bytes, personality_file.size()));
  FUZZ_CHECK(fuzz::Write_File(fuzz::Scratch_File("lexicon00.ini"), lexicon_bytes, lexicon_file.size()));

  FileFactoryClass* previous = TheFileFactory;
  TheFileFactory = &Files();
  PersonalityClass personality;
  const bool has_personality = personality.Load("personalities\\Personality00.ini");
  if (has_personality) Check_Personality(personality);
  auto lexicon = std::make_unique<NLPLexicon>();
  lexicon->Load("lexicon00.ini");
  FUZZ_CHECK(lexicon->Is_Initialised());
  TheFileFactory = previous;

  // The line as the lip-sync analyser takes it: up to its first zero byte.
  const LipSyncTextClass analyser;
  int shapes[64];
  const int count = analyser.Text_To_Visemes(line.c_str(), shapes, 64);
  FUZZ_CHECK(count >= 0 && count <= 64);
  for (int i = 0; i < count; ++i) FUZZ_CHECK(shapes[i] >= 0 && shapes[i] <= 15);
  if (const NLPPhraseRecord* phrase = lexicon->Find_Phrase(line.c_str()))
    FUZZ_CHECK(strncasecmp(phrase->Phrase, line.c_str(), std::strlen(phrase->Phrase)) == 0);

  NLPClass parser;
  if (has_personality) parser.Set_Personality(&personality);
  parser.Set_Lexicon(std::move(lexicon));
  ChatEditStreamClass stream;
  int mood = -1;
  const int length = line.size() > 4096 ? 4096 : int(line.size());
  parser.Parse_Text(line.c_str(), length, &mood, stream);
  Check_Stream(stream, line);
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return Tess_Fuzz_Personality_Chat(data, size);
}
#endif
