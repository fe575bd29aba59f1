#pragma once
// LipSyncTextClass: turns a line of text into mouth shapes (visemes 0..15) for an avatar that speaks
// it. A small dictionary of letter groups is tried first at each position, then one rule per letter,
// several of which look at the neighbouring letters. The analyser is held by the personality manager,
// which prepares the dictionary once.

#include <cstdint>

class LipSyncTextClass {
 public:
  static constexpr int MAX_TEXT = 1023;  // characters of a text that are analysed
  static constexpr int NO_VISEME = -1;

  // Sorts the dictionary and indexes it by first letter.
  LipSyncTextClass();

  // Writes the visemes of the text into out (at most max_count) and returns how many it wrote. A
  // viseme equal to the one written just before it is not repeated. Case does not matter.
  int Text_To_Visemes(const char* text, int* out, int max_count) const;

  struct VisemeEntry {
    const char* Group;
    int First;
    int Second;  // NO_VISEME when the group gives one viseme
  };
  static constexpr int DICTIONARY_SIZE = 35;

 private:
  struct LetterIndex {
    int First = 0;
    int Count = 0;
  };

  VisemeEntry Sorted[DICTIONARY_SIZE];
  LetterIndex Index[26];
};
