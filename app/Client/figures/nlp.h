#pragma once
// Turns a typed chat line into a chat edit stream for the figure that speaks it. The line is cut into
// segments, each played with a talk animation whose length level suits it, or with the gesture a known
// phrase calls for; slash words name gestures or moods directly. Phrases come from a lexicon file,
// "nlp\lexicon%02d.ini"; animations and moods are looked up by name in the speaker's personality.
//
// Lexicon file: sections "LEXICON-0", "LEXICON-1", ... (the first missing number ends the list), each
// with keys "Phrase0", "Phrase1", ... and the five context keys "ContextBegin", "ContextMiddle",
// "ContextEnd", "ContextAlone" and "ContextAlways" that every phrase of the section shares. A context
// name "none" means no gesture.

#include <memory>
#include <vector>

class ChatEditStreamClass;
class PersonalityClass;

struct NLPPhraseRecord {
  static constexpr int PHRASE_SIZE = 128;
  static constexpr int CONTEXT_SIZE = 32;
  char Phrase[PHRASE_SIZE];
  char Begin[CONTEXT_SIZE];   // the phrase opens a line that goes on
  char Middle[CONTEXT_SIZE];  // words before and after it
  char End[CONTEXT_SIZE];     // it ends a line with words before it
  char Alone[CONTEXT_SIZE];   // it is the whole line
  char Always[CONTEXT_SIZE];  // read, not used by the parser
};

class NLPLexicon {
 public:
  // Reads "nlp\<name>" (the folder is not added when the name holds it already) through the reading
  // file factory. A missing file gives an initialised, empty lexicon. Phrases and names too long for
  // their fields are cut with a report.
  void Load(const char* filename);
  void Unload();
  // The longest phrase the text starts with, as a whole word (a match running into a letter is passed
  // over), without regard to case; null when none.
  const NLPPhraseRecord* Find_Phrase(const char* text) const;

  bool Is_Initialised() const { return Initialised; }
  int Get_Count() const { return static_cast<int>(Records.size()); }

 private:
  struct LetterIndex {
    int First = 0;
    int Count = 0;
  };

  bool Initialised = false;
  std::vector<NLPPhraseRecord> Records;  // sorted by phrase, without regard to case
  LetterIndex Index[256] = {};
};

class NLPClass {
 public:
  // Talk-animation levels: a value below 7 is level 1, below 15 level 2, below 30 level 3, below 45
  // level 4, else 5.
  static int Talk_Level(int value);

  NLPClass() = default;
  virtual ~NLPClass() { Unload(); }
  NLPClass(const NLPClass&) = delete;
  NLPClass& operator=(const NLPClass&) = delete;

  // Takes the personality of that index from the personality manager (none when out of range) and
  // reads "lexicon%02d.ini" of that number.
  virtual bool Load(int personality_index, int lexicon_number);
  // Parses text (at most length characters) into stream; a mood named by a slash word goes to mood_out.
  virtual void Parse_Text(const char* text, int length, int* mood_out, ChatEditStreamClass& stream);
  virtual void Unload();
  // The start of the next word after position (over the word, then over blanks); null when there is
  // none or the parser is not initialised. A word followed directly by punctuation stops on it.
  virtual const char* Next_Word(const char* position, const char* end) const;

  // The personality's "sit_talk%d", "idle_talk%d" or "talk%d" animation for the value's level.
  int Pick_Talk_Animation(int value, bool seated) const;
  // The talk animation for length characters of text, by its speech delay and mouth shapes.
  int Pick_Talk_Animation_For_Text(const char* text, int length) const;
  // The number of the personality's body animation of that name; 0 with a report when missing.
  int Get_Body_Anim(const char* name) const;

  // For a caller that owns its personality (and for tests): uses it instead of the manager's.
  void Set_Personality(const PersonalityClass* personality) { Personality = personality; }
  void Set_Lexicon(std::unique_ptr<NLPLexicon> lexicon);
  bool Is_Initialised() const { return Initialised; }

 private:
  void Parse(const char* text, int length, const NLPLexicon* lexicon, int* mood_out, ChatEditStreamClass& stream);
  // The body animation of that name, or -1 without a report.
  int Find_Body_Anim(const char* name) const;

  bool Initialised = false;
  const PersonalityClass* Personality = nullptr;
  std::unique_ptr<NLPLexicon> Lexicon;
};
