/*
 * Turns a line of chat into records on a ChatEditStreamClass: text with an animation number,
 * gestures and moods. NLPLexicon reads phrases with their animation names from an INI file, sorts
 * them and indexes them by first letter. NLPClass::Parse walks a private copy of the line, asking
 * the Personality for animations and moods and the lexicon for phrases. Load or Set_Lexicon has to
 * come before parsing, otherwise the whole text goes out as one plain record.
 */
#include "app/Client/nlp.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Qflib/ini.h"
#include "Qflib/random.h"
#include "app/Client/chat_edit_stream.h"
#include "base/report/debug_report.h"
#include "app/shared/lipsync_text.h"
#include "app/shared/personality.h"

namespace {

constexpr const char* LEXICON_FOLDER = "nlp\\";
constexpr int READ_SIZE = 256;  // values are read into a 255-character buffer
// Cuts only the name that is looked up. Parse still steps over the whole slash word, however long
// it is.
constexpr int MAX_SLASH_WORD = 63;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool Is_Punctuation(char c) { return c == '!' || c == ',' || c == '.' || c == '?'; }

// Copies value into a field of size bytes, cutting it with a report when it does not fit.
void Copy_Field(char* field, int size, const char* value, const char* what) {
  const size_t length = strlen(value);
  // A value of exactly size characters is already too long, because the terminator needs the last
  // byte.
  if (length >= static_cast<size_t>(size))
    DEBUG_WARN("nlp", "lexicon %s \"%.40s...\" is longer than %d characters; cut\n", what, value, size - 1);
  snprintf(field, static_cast<size_t>(size), "%s", value);
}

}  // namespace

// ---- Lexicon -------------------------------------------------------------------------------------

void NLPLexicon::Unload() {
  // Index holds positions into Records, so the two are emptied together.
  Records.clear();
  for (LetterIndex& entry : Index) entry = LetterIndex();
  Initialised = false;
}

// A file that does not load is only reported: loading carries on and the lexicon still ends up
// initialised.
void NLPLexicon::Load(const char* filename) {
  Unload();
  std::string path = filename != nullptr ? filename : "";
  std::string lowered = path;
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](char c) { return Lower(c); });
  // A bare name gets the folder put in front, so "lexicon03.ini" becomes "nlp\lexicon03.ini". A
  // path that already names the folder, in either case and with either slash, stays as it is.
  if (lowered.find("nlp\\") == std::string::npos && lowered.find("nlp/") == std::string::npos)
    path = LEXICON_FOLDER + path;

  INIClass ini;
  if (!ini.Load_File(path.c_str())) DEBUG_WARN("nlp", "no lexicon \"%s\"; phrases give no gestures\n", path.c_str());

  char buffer[READ_SIZE];
  // Sections count up from 0 and the first missing number ends the reading, so a gap hides every
  // section after it. The phrase keys below work the same way.
  for (int section_number = 0;; ++section_number) {
    char section[32];
    snprintf(section, sizeof(section), "LEXICON-%d", section_number);
    if (ini.Find_Section(section) == nullptr) break;

    // The five context animations belong to the section and are copied into the record of each of
    // its phrases.
    NLPPhraseRecord contexts = {};
    static const char* const context_keys[] = {"ContextBegin", "ContextMiddle", "ContextEnd", "ContextAlone",
                                               "ContextAlways"};
    char* const fields[] = {contexts.Begin, contexts.Middle, contexts.End, contexts.Alone, contexts.Always};
    for (int i = 0; i < 5; ++i) {
      ini.Get_String(section, context_keys[i], "", buffer, READ_SIZE);
      Copy_Field(fields[i], NLPPhraseRecord::CONTEXT_SIZE, buffer, "animation name");
    }

    for (int phrase_number = 0;; ++phrase_number) {
      char key[32];
      snprintf(key, sizeof(key), "Phrase%d", phrase_number);
      if (ini.Find_Entry(section, key) == nullptr) break;
      ini.Get_String(section, key, "", buffer, READ_SIZE);
      NLPPhraseRecord record = contexts;
      Copy_Field(record.Phrase, NLPPhraseRecord::PHRASE_SIZE, buffer, "phrase");
      if (record.Phrase[0] == '\0') continue;  // an empty phrase would match nothing
      Records.push_back(record);
    }
  }

  // Sorting without case puts phrases with the same first letter side by side and a phrase before
  // its longer forms, "hi" before "hi there". Find_Phrase depends on both. Equal phrases keep
  // their file order.
  std::stable_sort(Records.begin(), Records.end(), [](const NLPPhraseRecord& a, const NLPPhraseRecord& b) {
    return strcasecmp(a.Phrase, b.Phrase) < 0;
  });
  // Each letter's phrases form one unbroken block after the sort, so its first position and a
  // count describe it.
  for (int i = 0; i < static_cast<int>(Records.size()); ++i) {
    LetterIndex& entry = Index[static_cast<unsigned char>(Lower(Records[static_cast<size_t>(i)].Phrase[0]))];
    if (entry.Count == 0) entry.First = i;
    ++entry.Count;
  }
  Initialised = true;
}

// Searches the letter's block from the back, so "hi there" is tried before "hi" and the longest
// match wins; among equal phrases the last one loaded wins. The result points into Records and is
// good only until the next Load or Unload.
const NLPPhraseRecord* NLPLexicon::Find_Phrase(const char* text) const {
  if (!Initialised || text == nullptr || text[0] == '\0' || Records.empty()) return nullptr;
  const unsigned char first = static_cast<unsigned char>(Lower(text[0]));
  if (first >= 128) return nullptr;
  const LetterIndex& entry = Index[first];
  for (int i = entry.First + entry.Count - 1; i >= entry.First && entry.Count > 0; --i) {
    const NLPPhraseRecord& record = Records[static_cast<size_t>(i)];
    const size_t length = strlen(record.Phrase);
    if (strncasecmp(text, record.Phrase, length) != 0) continue;
    // strncasecmp stopped at the text's end when it is shorter, so text[length] is readable here.
    const char next = Lower(text[length]);
    // Only a letter blocks the match: "hi" is found in "hi!" and "hi5" but not in "his".
    if (next >= 'a' && next <= 'z') continue;  // half a word
    return &record;
  }
  return nullptr;
}

// ---- Parser --------------------------------------------------------------------------------------

int NLPClass::Talk_Level(int value) {
  // Each limit belongs to the level above it: 6 gives 1, 7 gives 2, 44 gives 4 and 45 gives 5.
  if (value < 7) return 1;
  if (value < 15) return 2;
  if (value < 30) return 3;
  if (value < 45) return 4;
  return 5;
}

// Returns true even when the personality or the lexicon file is missing; the lookups then simply
// find nothing.
bool NLPClass::Load(int personality_index, int lexicon_number) {
  Unload();
  PersonalityManagerClass* manager = PersonalityManagerClass::Get_Instance();
  Personality = manager != nullptr ? manager->Get_Personality(personality_index) : nullptr;
  char name[32];
  snprintf(name, sizeof(name), "lexicon%02d.ini", lexicon_number);
  Lexicon = std::make_unique<NLPLexicon>();
  Lexicon->Load(name);
  Initialised = true;
  return true;
}

// Takes over the lexicon. A null one also sets Initialised, which is why Parse tests the lexicon
// pointer as well.
void NLPClass::Set_Lexicon(std::unique_ptr<NLPLexicon> lexicon) {
  Lexicon = std::move(lexicon);
  Initialised = true;
}

void NLPClass::Unload() {
  Lexicon.reset();
  Initialised = false;
}

void NLPClass::Parse_Text(const char* text, int length, int* mood_out, ChatEditStreamClass& stream) {
  Parse(text, length, Lexicon.get(), mood_out, stream);
}

// Gives the start of whatever follows the current word: "there" for "hello there", the mark itself
// for "hi!". It gives null when nothing follows, and also when position is already on a
// punctuation mark. The character at end is read, so it must be readable; Parse's copy has its
// terminator there.
const char* NLPClass::Next_Word(const char* position, const char* end) const {
  if (!Initialised || position == nullptr || *position == '\0') return nullptr;
  const char* p = position;
  while (p < end && *p != '\0' && *p != ' ' && !Is_Punctuation(*p)) ++p;
  if (*p != '\0')
    while (p < end && *p == ' ') ++p;
  return (p != position && *p != '\0') ? p : nullptr;
}

int NLPClass::Find_Body_Anim(const char* name) const {
  if (Personality == nullptr || name == nullptr) return -1;
  const PersonalityAnim* anim = Personality->Find_Anim(name);
  return anim != nullptr ? anim->AnimNumber : -1;
}

// Like Find_Body_Anim, but a miss goes through FAIL_IF and comes back as 0, which the caller
// cannot tell from animation number 0.
int NLPClass::Get_Body_Anim(const char* name) const {
  const int number = Find_Body_Anim(name);
  FAIL_IF(number < 0);
  return number < 0 ? 0 : number;
}

// The value picks the level and the posture picks the name: 20 is level 3, so a seated speaker
// gets "sit_talk3". A standing one gets "idle_talk3" when the draw is 3 or more, otherwise
// "talk3".
int NLPClass::Pick_Talk_Animation(int value, bool seated) const {
  if (Personality == nullptr) return 0;
  char name[64];
  if (seated)
    snprintf(name, sizeof(name), "sit_talk%d", Talk_Level(value));
  else
    snprintf(name, sizeof(name), ProgramRandom.Get_Range(0, 10) >= 3 ? "idle_talk%d" : "talk%d", Talk_Level(value));
  const int number = Find_Body_Anim(name);
  G_ASSERT(number >= 0);
  return number < 0 ? 0 : number;
}

// Estimates how long the text takes to speak from its mouth shapes. With a speech delay of 2 and 5
// shapes the value is 2 * (5 + 3) = 16, which is talk level 3.
int NLPClass::Pick_Talk_Animation_For_Text(const char* text, int length) const {
  if (Personality == nullptr || text == nullptr) return 0;
  static const LipSyncTextClass analyser;
  // A negative length counts as 0 and a long one is cut to the analyser's limit; strnlen below
  // also stops at an earlier terminator.
  const int taken = std::clamp(length, 0, LipSyncTextClass::MAX_TEXT);
  const std::string part(text, strnlen(text, static_cast<size_t>(taken)));
  int shapes[256];
  const int count = analyser.Text_To_Visemes(part.c_str(), shapes, 255);
  return Pick_Talk_Animation(Personality->Get_Speech_Delay() * (count + 3), false);
}

// Text not yet sent is the run of n characters at s, and at the top of the loop p is always s + n.
// Every branch that sends the run must therefore reset both s and n.
void NLPClass::Parse(const char* text, int length, const NLPLexicon* lexicon, int* mood_out,
                     ChatEditStreamClass& stream) {
  if (text == nullptr) return;
  length = static_cast<int>(strnlen(text, static_cast<size_t>(std::max(length, 0))));
  // This comes before the length test, so without a lexicon even an empty text appends a record,
  // while with one it appends nothing.
  if (!Initialised || lexicon == nullptr) {
    stream.Append_Record(ChatEditStreamClass::TEXT, 0, text, length);
    return;
  }
  if (length < 1) return;

  // A private copy ends exactly at the given length, so phrase and word searches stop there.
  const std::string line(text, static_cast<size_t>(length));
  const char* const start = line.c_str();
  const char* const end = start + length;
  const char* s = start;
  int n = 0;

  auto append_text = [&](const char* from, int count, int attribute) {
    stream.Append_Record(ChatEditStreamClass::TEXT, attribute, from, count);
  };
  // Leaves s and n alone; a caller that goes on parsing resets them.
  auto flush = [&]() {
    if (n > 0) append_text(s, n, Pick_Talk_Animation_For_Text(s, n));
  };
  // Drops a run made only of spaces, so the gap between two slash words does not become a text
  // record.
  auto flush_if_not_blank = [&]() {
    for (int i = 0; i < n; ++i)
      if (s[i] != ' ') {
        flush();
        return;
      }
  };

  const char* p = start;
  while (p < end) {
    // The mark goes out with the run before it, though the animation is chosen without it:
    // "Hello!" is six characters with the animation for five. With no run the mark stands alone,
    // so "Wait..." gives "Wait.", "." and ".".
    if (Is_Punctuation(*p)) {
      if (n > 0)
        append_text(s, n + 1, Pick_Talk_Animation_For_Text(s, n));
      else
        append_text(p, 1, 0);
      ++p;
      s = p;
      n = 0;
      continue;
    }

    // The word runs up to a space, so punctuation counts as part of it: "/wave!" looks up "wave!".
    if (*p == '/') {
      const char* word_end = p + 1;
      while (word_end < end && *word_end != ' ') ++word_end;
      const int word_length = std::min(static_cast<int>(word_end - (p + 1)), MAX_SLASH_WORD);
      const std::string word(p + 1, static_cast<size_t>(word_length));
      // Counts the slash, the word and one following space: 6 for "/wave hello", which leaves p on
      // "hello".
      const int w = static_cast<int>((word_end < end ? word_end + 1 : end) - p);
      const int anim = Find_Body_Anim(word.c_str());
      // A mood is looked up only when no animation has the name, so an animation wins over a mood
      // of the same name.
      const int mood = (anim < 0 && Personality != nullptr) ? Personality->Find_Mood(word.c_str()) : -1;
      if (anim >= 0 || mood >= 0) {
        flush_if_not_blank();
        if (anim >= 0) {
          stream.Append_Record(ChatEditStreamClass::GESTURE, anim, nullptr, 0);
        } else {
          // The last mood in the line wins; without one the caller's value stays untouched.
          if (mood_out != nullptr) *mood_out = mood;
          stream.Append_Record(ChatEditStreamClass::MOOD, mood, nullptr, 0);
        }
        p += w;
        s = p;
        n = 0;
      } else {
        // An unknown slash word stays in the run as ordinary text, slash included, and is not
        // searched for phrases.
        n += w;
        p += w;
      }
      continue;
    }

    const NLPPhraseRecord* phrase = lexicon->Find_Phrase(p);
    if (phrase != nullptr) {
      const int l = static_cast<int>(strlen(phrase->Phrase));
      const bool at_start = p == start;
      const bool further = Next_Word(p + l, end) != nullptr;
      // Only a phrase on the line's first character can be Begin or Alone. "hi there" uses Begin,
      // while "hi!" uses Alone, because Next_Word finds nothing when it starts on a mark.
      const char* context = at_start ? (further ? phrase->Begin : phrase->Alone) : (further ? phrase->Middle : phrase->End);
      const int anim = strcasecmp(context, "none") != 0 ? Find_Body_Anim(context) : -1;
      // Text waiting before the phrase shares its record and animation, so "well hi" can go out as
      // one. With "none" or an unknown animation the phrase is handled below as plain words.
      if (anim >= 0) {
        append_text(s, n + l, anim);
        p += l;
        s = p;
        n = 0;
        continue;
      }
    }
    const char* next = Next_Word(p, end);
    // Without a next word the rest of the line is taken, trailing spaces included. Either way p
    // moves forward, so the loop ends.
    const char* to = next != nullptr ? next : end;
    n += static_cast<int>(to - p);
    p = to;
  }
  // Sends what follows the last mark or phrase, even if it is only spaces.
  flush();
}
