/*
 * Maps text to a list of mouth-shape numbers by walking a lower-case copy from left to right. The
 * constructor sorts the dictionary and builds a range of it per first letter; Text_To_Visemes then
 * tries that range at its position and falls back on a switch over the letter. Whichever answers
 * gives one or two visemes and the number of characters used, which moves the position on. The
 * analysis changes no member, so the constructor is the sole setup needed.
 */
#include "app/shared/lipsync_text.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// In the order the dictionary is written; sorted at construction.
constexpr LipSyncTextClass::VisemeEntry VisemeDictionary[LipSyncTextClass::DICTIONARY_SIZE] = {
    {"air", 2, -1},  {"ar", 3, -1},  {"ch", 8, -1},  {"ea", 1, -1},   {"ee", 1, -1},   {"er", 15, -1},
    {"oa", 3, -1},   {"oo", 4, -1},  {"ou", 3, 4},   {"ow", 4, 0},    {"qu", 4, -1},   {"sch", 14, 12},
    {"sh", 8, -1},   {"tch", 8, -1}, {"th", 10, -1}, {"gn", 13, -1},  {"kn", 13, -1},  {"eye", 2, -1},
    {"uy", 2, -1},   {"ar", 3, -1},  {"kw", 4, -1},  {"and", 13, 11}, {"ze", 6, 1},    {"ro", 4, 3},
    {"one", 4, 0},   {"two", 1, 4},  {"thr", 10, 6}, {"fou", 7, 3},   {"ive", 2, 7},   {"six", 5, 2},
    {"se", 5, 1},    {"ven", 7, 1},  {"eight", 0, 1}, {"ni", 10, 2},  {"ne", 10, -1},
};

bool Is_Letter(char c) { return c >= 'a' && c <= 'z'; }
bool Is_Vowel(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

LipSyncTextClass::LipSyncTextClass() {
  std::copy(std::begin(VisemeDictionary), std::end(VisemeDictionary), Sorted);
  // Sorting puts a group after its own prefixes ("th" before "thr"), which the backward search in
  // Text_To_Visemes relies on to find the longest match. The stable sort keeps the two equal "ar"
  // entries in their written order.
  std::stable_sort(std::begin(Sorted), std::end(Sorted),
                   [](const VisemeEntry& a, const VisemeEntry& b) { return std::strcmp(a.Group, b.Group) < 0; });
  // Walking down leaves First at the lowest index of the letter, while Count grows to the number
  // of its groups. A letter without groups keeps First 0 and Count 0.
  for (int i = DICTIONARY_SIZE - 1; i >= 0; --i) {
    const char first = Sorted[i].Group[0];
    if (!Is_Letter(first)) continue;
    LetterIndex& slot = Index[first - 'a'];
    slot.First = i;
    ++slot.Count;
  }
}

int LipSyncTextClass::Text_To_Visemes(const char* text, int* out, int max_count) const {
  if (text == nullptr || out == nullptr || max_count <= 0) return 0;

  // Two spare zero bytes, so that looking two characters ahead never leaves the buffer.
  char buffer[MAX_TEXT + 3] = {};
  // Longer text is cut to MAX_TEXT characters without a report; the zeroed rest of the buffer ends
  // the text.
  for (int i = 0; i < MAX_TEXT && text[i] != 0; ++i) buffer[i] = Lower(text[i]);

  const auto at = [&buffer](int i) -> char { return (i >= 0 && i < MAX_TEXT + 3) ? buffer[i] : 0; };

  int count = 0;
  int last = NO_VISEME;
  char prev = 0;
  int pos = 0;
  while (buffer[pos] != 0) {
    const char c = buffer[pos];
    int a = NO_VISEME;
    int b = NO_VISEME;
    int consumed = 0;

    if (Is_Letter(c)) {
      const LetterIndex& slot = Index[c - 'a'];
      // Runs from the last group to the first, so "three" meets "thr" before "th" and uses three
      // characters. "ship" fails on "six", matches "sh" for viseme 8, and goes on at "i".
      for (int i = slot.First + slot.Count - 1; i >= slot.First && slot.Count > 0; --i) {
        const size_t length = std::strlen(Sorted[i].Group);
        if (std::strncmp(buffer + pos, Sorted[i].Group, length) == 0) {
          a = Sorted[i].First;
          b = Sorted[i].Second;
          consumed = static_cast<int>(length);
          break;
        }
      }
    }

    // No group matched, so one rule per letter decides. The values set here stay for a character
    // that no case handles, so a space or a digit also gives 11.
    if (consumed == 0) {
      a = 11;
      b = NO_VISEME;
      consumed = 1;
      const char n1 = at(pos + 1);
      const char n2 = at(pos + 2);
      // These look at the text itself, so letters that a group or an earlier rule has used still
      // count as neighbours.
      const char b1 = pos >= 1 ? buffer[pos - 1] : 0;
      const char b2 = pos >= 2 ? buffer[pos - 2] : 0;
      const auto set = [&](int first, int second, int chars) {
        a = first;
        b = second;
        consumed = chars;
      };
      switch (c) {
        case 'b': case 'm': case 'p': a = 9; break;
        case 'c': case 'g': case 'k': case 'q': a = 12; break;
        case 'd': case 'h': case 'y': a = 11; break;
        case 'f': case 'v': a = 7; break;
        case 'j': a = 8; break;
        case 'l': a = 10; break;
        case 'n': a = 13; break;
        case 'r': a = 6; break;
        case 'w': a = 4; break;
        case 'x': set(12, 14, 1); break;
        case 'z': a = 14; break;
        case 't':
          if (n1 == 'c' && n2 == 'h') set(8, NO_VISEME, 3);
          else if (n1 == 'h') set(10, NO_VISEME, 2);
          else a = 11;
          break;
        // A vowel two characters on changes the result: "make" takes 11 and 1 for its a, while
        // "cat" takes 0. Both use up one character, so the letter between is read next.
        case 'a':
          if (n1 == 'i') {
            if (n2 == 's') set(0, 1, 2);
            else set(11, 1, 2);
          } else if (n1 == 'o') {
            set(11, 1, 2);
          } else if (n1 == 'u') {
            if (prev == 'g') set(11, 1, 2);
            else if (prev == 's') set(0, 4, 2);
            else set(0, NO_VISEME, 2);  // after l, and otherwise
          } else if (n1 == 'a' || n1 == 'e') {
            set(11, NO_VISEME, 2);
          } else if (n2 == 0) {
            a = 0;
          } else if (Is_Vowel(n2)) {
            set(11, 1, 1);
          } else {
            a = 0;
          }
          break;
        case 'e':
          if (n1 == 'a') {
            if (n2 == 'u') set(1, 4, 3);
            else set(1, NO_VISEME, 2);
          } else if (n1 == 'e') {
            set(1, NO_VISEME, 2);
          } else if (n1 == 'i') {
            if (prev == 'h') set(0, 1, 2);
            else if (n2 == 'g') set(11, 1, 2);
            else if (n2 == 'z') set(1, NO_VISEME, 2);
            else set(2, NO_VISEME, 2);
          } else if (n1 == 'o') {
            set(prev == 'p' ? 1 : 11, NO_VISEME, 2);
          } else if (n1 == 'u') {
            set(4, NO_VISEME, 2);
          } else {
            // An e without a vowel after it gives 1 after b or at the end of the whole text, and 4
            // elsewhere; an e before a space is not at the end.
            a = (prev == 'b' || n1 == 0) ? 1 : 4;
          }
          break;
        case 'i':
          if (n1 == 'e') {
            if (n2 == 0 && prev == 'l') set(0, 1, 2);
            else if (n2 == 'u' || n2 == 'w') set(4, NO_VISEME, 3);
            else set(1, NO_VISEME, 2);
          } else if (n1 == 'o') {
            set(1, NO_VISEME, 2);
          } else if (n1 == 'a' || n1 == 'i' || n1 == 'u') {
            set(11, NO_VISEME, 2);
          } else {
            a = 2;
          }
          break;
        case 'o':
          if (n1 == 'a') {
            if (b2 == 'b' && b1 == 'r') set(5, NO_VISEME, 2);
            else set(3, 4, 2);
          } else if (n1 == 'e') {
            if (b1 == 'd' && n2 == 's') set(5, NO_VISEME, 2);
            else if (b2 == 'p' && b1 == 'h') set(1, NO_VISEME, 2);
            else set(4, NO_VISEME, 2);
          } else if (n1 == 'i') {
            set(5, 1, 2);
          } else if (n1 == 'o') {
            set(4, NO_VISEME, 2);
          } else if (n1 == 'u') {
            if (b2 == 't' && b1 == 'r') {
              set(5, NO_VISEME, 2);
            } else if (b2 == 't' && b1 == 'h') {
              if (at(pos + 2) == 'g' && at(pos + 3) == 'h' && at(pos + 4) == 't') set(5, NO_VISEME, 5);
              else set(4, NO_VISEME, 2);
            } else if (n2 == 'r') {
              set(11, NO_VISEME, 3);
            } else {
              set(4, NO_VISEME, 2);
            }
          } else if (n1 == 0) {
            a = 3;
          } else {
            a = Is_Vowel(n2) ? 4 : 3;
          }
          break;
        case 's':
          if (n1 == 'h' || n1 == 'u') {
            a = 8;
          } else if (n1 == 'c') {
            if (n2 == 'h') set(8, 11, 3);
            else set(11, NO_VISEME, 2);
          } else if (n1 == 'e' && n2 == 'o' && at(pos + 3) == 'u') {
            set(8, NO_VISEME, 4);
          } else {
            a = 14;
          }
          break;
        case 'u':
          if (n1 == 'e' || n1 == 'i') set(4, NO_VISEME, 2);
          else if (n1 == 'a' || n1 == 'o' || n1 == 'u') set(5, NO_VISEME, 2);
          else a = 5;
          break;
        default: break;  // characters other than letters keep 11
      }
    }

    // A viseme equal to last is dropped, also across characters: "mm" gives one 9. NO_VISEME is
    // negative and is skipped without changing last. The count is tested after each write, so a
    // full out ends the analysis at once, even between a and b.
    for (const int viseme : {a, b}) {
      if (viseme >= 0 && viseme != last) {
        out[count++] = viseme;
        last = viseme;
        if (count >= max_count) return count;
      }
    }
    // Never step past the end of the text, whatever a rule consumed.
    for (int i = 0; i < consumed && buffer[pos] != 0; ++i) prev = buffer[pos++];
  }
  return count;
}
