/*
 * Keeps a chat history of wrapped lines and the state of a window that scrolls over it.
 * Add_Message splits a text into pieces flagged as first and last of their message, appends them,
 * moves the scroll state and trims the oldest messages. Shown counts the lines in view and Offset
 * how many newer lines lie below them; adding, trimming, resizing and scrolling all keep this pair
 * in step with the history. Scroll requests collect in Pending until Apply_Scroll carries them
 * out.
 */
#include "app/Client/social/usermsg.h"

#include <algorithm>
#include <cstring>

#include "app/Client/interface/split_string.h"
#include "base/report/debug_report.h"

UserMessageListClass::UserMessageListClass(int max_lines) : MaxLines(max_lines > 0 ? max_lines : 1) {
  // Stands in for a line that does not exist, so lookups never return null. Being both first and
  // last, it also ends a walk over the pieces of a message.
  EndMarker = new UserMessageClass(-1, std::string(), Vector3(0.0f, 0.0f, 0.0f),
                                   UserMessageClass::FLAG_DIRTY | UserMessageClass::FLAG_FIRST |
                                       UserMessageClass::FLAG_LAST | UserMessageClass::FLAG_END);
}

UserMessageListClass::~UserMessageListClass() {
  for (UserMessageClass* line : History) line->Release_Ref();
  History.clear();
  EndMarker->Release_Ref();
}

// The caller owns the new reference and must store the line in History or release it.
UserMessageClass* UserMessageListClass::Make_Line(const std::string& text, const Vector3& colour, uint8_t flags) {
  return new UserMessageClass(NextSequence++, text, colour, flags);
}

std::vector<std::string> UserMessageListClass::Wrap(Font32BitClass* font, const std::string& text) const {
  SplitStringClass split(font);
  split.Split(text.c_str(), static_cast<float>(WrapWidth), -1);
  std::vector<std::string> pieces;
  for (int i = 0; i < split.Get_Line_Count(); ++i) pieces.emplace_back(split.Get_Line(i));
  // A text of blanks only still makes one (empty) line.
  if (pieces.empty()) pieces.emplace_back();
  return pieces;
}

void UserMessageListClass::Append(UserMessageClass* line) {
  History.push_back(line);
  // The line that has just passed the top of the window is marked once.
  const int index = Count() - Rows - 1;
  // With 5 rows, the sixth line gives index 0, so the oldest line is marked; with five lines the
  // index is -1 and nothing is.
  if (index >= 0 && index < Count()) {
    UserMessageClass* out = History[static_cast<size_t>(index)];
    if (!out->Is_Scrolled_Out()) out->Flags |= UserMessageClass::FLAG_SCROLLED_OUT | UserMessageClass::FLAG_DIRTY;
  }
}

void UserMessageListClass::Add_Message(Font32BitClass* font, const float* colour, const char* text) {
  if (text == nullptr || text[0] == '\0') return;
  const Vector3 rgb = colour != nullptr ? Vector3(colour[0], colour[1], colour[2]) : Vector3(1.0f, 1.0f, 1.0f);
  std::vector<std::string> pieces = Wrap(font, text);
  // A message longer than the whole history would trim itself away: it keeps its first lines.
  if (static_cast<int>(pieces.size()) > MaxLines) pieces.resize(static_cast<size_t>(MaxLines));
  const size_t n = pieces.size();
  for (size_t i = 0; i < n; ++i) {
    uint8_t flags = UserMessageClass::FLAG_DIRTY;
    if (i == 0) flags |= UserMessageClass::FLAG_FIRST;
    if (i + 1 == n) flags |= UserMessageClass::FLAG_LAST;
    Append(Make_Line(pieces[i], rgb, flags));
  }
  // Counted line by line: with 5 rows, 4 shown and no offset, three new lines raise Shown to 5 and
  // leave Offset at 0, so the view stays on the newest.
  for (size_t i = 0; i < n; ++i) {
    if (Offset > 0) {
      ++Offset;  // the scrolled-back view keeps showing the same lines
    } else if (Shown < Rows) {
      ++Shown;
    }
  }
  Trim();
}

// Whole messages go, never single pieces, so the history still starts with a first piece. With a
// limit of 10 and 11 lines, an oldest message of three lines leaves 8.
void UserMessageListClass::Trim() {
  while (Count() > MaxLines) {
    auto last = std::find_if(History.begin(), History.end(), [](UserMessageClass* l) { return l->Is_Last(); });
    if (last == History.end()) last = History.end() - 1;
    // The newest message is never trimmed (it is at most MaxLines long).
    if (last + 1 == History.end()) break;
    for (auto it = History.begin(); it != last + 1; ++it) (*it)->Release_Ref();
    History.erase(History.begin(), last + 1);
  }
  // Lines removed from the front can leave the scroll state past the oldest line.
  Shown = std::min(Shown, Count());
  Offset = std::clamp(Offset, 0, std::max(0, Count() - Shown));
}

// Rebuilt lines get new sequence numbers and count as already scrolled out. They go straight into
// History, and the closing Trim brings the count and the scroll state back in range.
void UserMessageListClass::Rewrap(Font32BitClass* font) {
  constexpr uint8_t REBUILT = UserMessageClass::FLAG_DIRTY | UserMessageClass::FLAG_SCROLLED_OUT;
  // Join: each message back into one line, every piece followed by one blank.
  std::vector<UserMessageClass*> joined;
  std::string accumulator;
  for (UserMessageClass* line : History) {
    accumulator += line->Text;
    accumulator += ' ';
    if (line->Is_Last()) {
      joined.push_back(Make_Line(accumulator, line->Colour,
                                 UserMessageClass::FLAG_FIRST | UserMessageClass::FLAG_LAST | REBUILT));
      accumulator.clear();
    }
    line->Release_Ref();
  }
  History.clear();
  // Wrap: each joined line split anew at the new width.
  for (UserMessageClass* message : joined) {
    std::vector<std::string> pieces = Wrap(font, message->Text);
    if (static_cast<int>(pieces.size()) > MaxLines) pieces.resize(static_cast<size_t>(MaxLines));
    const size_t n = pieces.size();
    for (size_t i = 0; i < n; ++i) {
      uint8_t flags = REBUILT;
      if (i == 0) flags |= UserMessageClass::FLAG_FIRST;
      if (i + 1 == n) flags |= UserMessageClass::FLAG_LAST;
      History.push_back(Make_Line(pieces[i], message->Colour, flags));
    }
    message->Release_Ref();
  }
  Trim();
}

bool UserMessageListClass::Set_Size(int rows, int width, Font32BitClass* font) {
  bool changed = false;
  rows = std::max(rows, 0);
  if (rows != Rows) {
    const int old_shown = Shown;
    // Held in range: a window shrunk by more than it shows shows nothing, never a negative count.
    Shown = std::clamp(Shown + rows - Rows, 0, Count());
    Rows = rows;
    // Shown plus Offset is the distance from the window's top to the newest end; keeping the sum
    // keeps the top line. Going from 10 rows to 6 with 10 shown and an offset of 3 gives 10 + 3 -
    // 6 = 7.
    if (Offset != 0) Offset = std::max(0, old_shown + Offset - Shown);
    changed = true;
  }
  if (width != WrapWidth) {
    WrapWidth = width;
    Rewrap(font);
    changed = true;
  }
  return changed;
}

int UserMessageListClass::Apply_Scroll() {
  if (Rows == 0 || Pending == 0) return 0;
  const int top = Top_Index();
  if (Pending > 0) {
    // In page mode one call moves at most a window's height and the rest waits in Pending: 25
    // lines over 10 rows take calls of 10, 10 and 5.
    const int step = PageMode ? std::min(Pending, Rows) : Pending;
    Offset += step;
    Pending -= step;
  } else {
    const int step = PageMode ? std::min(-Pending, Rows) : -Pending;
    Offset -= step;
    Pending += step;
  }
  // Scrolling back first fills a window that is partly empty: 10 rows, 7 shown and an offset of 5
  // become 10 shown and an offset of 2.
  while (Offset > 0 && Shown < Rows) {
    --Offset;
    ++Shown;
  }
  // This may turn Offset negative when the loop above raised Shown past the line count; the next
  // loop then takes the excess off Shown again.
  if (Offset > Count() - Shown) Offset = Count() - Shown;
  // Scrolling forward past the newest line empties the window from the bottom: an offset of -4
  // with 10 shown leaves 6 shown.
  while (Offset < 0) {
    ++Offset;
    if (Shown > 0) --Shown;
  }
  return Top_Index() - top;
}

// Index 0 is the oldest line. No reference is added for the caller.
UserMessageClass* UserMessageListClass::Get_Line(int index) const {
  if (index < 0 || index >= Count()) return EndMarker;
  return History[static_cast<size_t>(index)];
}

// Walks back from the newest line to the first piece of its message, then counts n forward; an n
// past the message's end yields the end marker.
UserMessageClass* UserMessageListClass::Get_Newest_Piece(int n) const {
  if (History.empty() || n < 0) return EndMarker;
  int first = Count() - 1;
  if (!History[static_cast<size_t>(first)]->Is_Last()) G_Assert_Failed("(*it)->Is_Last()", TESS_SOURCE_NAME, __LINE__);
  while (!History[static_cast<size_t>(first)]->Is_First()) {
    if (first == 0) {
      Fail_If_Reported("it == History.begin()", TESS_SOURCE_NAME, __LINE__);
      break;
    }
    --first;
  }
  return Get_Line(first + n);
}

bool UserMessageListClass::Handle_Chat_Command(const char* text) {
  static constexpr char PAGE[] = "/chat page";
  // Only the first ten characters are compared, so text after the command is accepted too.
  if (text == nullptr || std::strncmp(text, PAGE, sizeof(PAGE) - 1) != 0) return false;
  PageMode = !PageMode;
  return true;
}
