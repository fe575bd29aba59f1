/*
 * Shows a section of the chat history as text objects that are reused in a ring. A message's
 * sequence number modulo the pool size picks its slot, so scrolling by a line rebinds few objects.
 * Fill or Update_Newest binds messages and lays out the positions, and then repeated Build_Step
 * calls make the text and put it in the scene within a budget. Changing the pool size empties the
 * slots, so Fill has to follow. Text objects and messages are reference counted, and each bound
 * slot holds one reference to its message.
 */
#include "app/Client/social/textwin.h"

#include <algorithm>
#include <cmath>

#include "app/Client/social/usermsg.h"
#include "base/report/debug_report.h"
#include "engine/core/scene.h"

namespace {
// Chat lines draw over the window's model, as the typed line does.
constexpr int LINE_SORT_LEVEL = 2;
}  // namespace

ChatLineTextClass::ChatLineTextClass() : FontSys("Chat_Line", nullptr, " ") { Set_Sort_Level(LINE_SORT_LEVEL); }

ChatLineTextClass::~ChatLineTextClass() {
  if (Line != nullptr) Line->Release_Ref();
}

// Binds another message to this text object. The new one is marked dirty because the object still
// carries the old text, and the object leaves the scene so that the old text is not seen before
// Build_Step has rebuilt it and added it again.
void ChatLineTextClass::Set_Line(UserMessageClass* line) {
  if (line == Line) return;
  if (line != nullptr) {
    line->Add_Ref();
    line->Set_Dirty(true);
  }
  if (Line != nullptr) Line->Release_Ref();
  Line = line;
  if (Is_In_Scene()) Remove();
}

void ChatLineTextClass::Rebuild() {
  if (Line == nullptr) return;
  Line->Set_Dirty(false);
  Set_Color(Line->Colour);
  // The first character is '^' for a scrolled-out line and a space otherwise, which keeps the text
  // in the same column position. The message is passed as an argument, so a percent sign typed by
  // a player is not read as a format.
  Change_Text_Printf(0, "%c%s", Line->Is_Scrolled_Out() ? '^' : ' ', Line->Text.c_str());
}

// The row count is not used here: the pool stays empty until Set_Rect or Resize makes the lines.
// The window holds its own reference to the scene.
TextWindowClass::TextWindowClass(const Rect& rect, int /*rows*/, SceneClass* scene) : Scene(scene), Area(rect) {
  G_ASSERT(Scene);
  if (Scene != nullptr) Scene->Add_Ref();
}

TextWindowClass::~TextWindowClass() {
  const int extra = ExtraLines;
  ExtraLines = 0;
  Resize(0);
  ExtraLines = extra;
  G_ASSERT(Scene);
  if (Scene != nullptr) Scene->Release_Ref();
  for (ChatLineTextClass* line : Lines) {
    if (line == nullptr) continue;
    if (line->Is_In_Scene()) line->Remove();
    line->Release_Ref();
  }
}

void TextWindowClass::Set_Rect(const Rect& rect, int rows) {
  Area = rect;
  rows = std::max(rows, 0);
  // The height is shared evenly: Top 0.5 and Bottom -0.5 with 10 rows give a spacing of 0.1. Zero
  // rows give 0 instead of a division by zero.
  LineSpacing = rows > 0 ? std::fabs(Area.Bottom - Area.Top) / static_cast<float>(rows) : 0.0f;
  Resize(rows);
}

void TextWindowClass::Resize(int rows) {
  Rows = std::max(rows, 0);
  // Extra lines are kept on both sides of the window, hence twice: 8 rows with 3 extra lines make
  // 14 slots.
  const size_t wanted = static_cast<size_t>(Rows + 2 * ExtraLines);
  if (Lines.size() == wanted) return;
  for (ChatLineTextClass* line : Lines) {
    if (line == nullptr) continue;
    // All slots are unbound, even those that stay, because a new pool size changes the remainder
    // that assigns each sequence number to a slot.
    line->Set_Line(nullptr);
    if (line->Is_In_Scene()) line->Remove();
  }
  while (Lines.size() > wanted) {
    if (Lines.back() != nullptr) Lines.back()->Release_Ref();
    Lines.pop_back();
  }
  Lines.resize(wanted, nullptr);
  Dirty = true;
  for (ChatLineTextClass*& line : Lines) {
    if (line == nullptr) line = new ChatLineTextClass();
  }
}

void TextWindowClass::Set_Extra_Lines(int n) {
  n = std::clamp(n, 0, MAX_EXTRA_LINES);
  if (n == ExtraLines) return;
  ExtraLines = n;
  Resize(Rows);
}

void TextWindowClass::Set_Render_Budget(int n) { RenderBudget = std::clamp(n, 0, MAX_BUDGET); }
void TextWindowClass::Set_Build_Budget(int n) { BuildBudget = std::clamp(n, 0, MAX_BUDGET); }

int TextWindowClass::Slot_Of(int32_t sequence) const {
  const int size = Get_Pool_Size();
  if (size == 0) return -1;
  const int slot = static_cast<int>(sequence % size);
  // The remainder of a negative number is negative in C++: sequence -3 with 14 slots gives -3 and
  // is moved to slot 11.
  return slot < 0 ? slot + size : slot;
}

ChatLineTextClass* TextWindowClass::Peek_Slot(int slot) const {
  if (slot < 0 || slot >= Get_Pool_Size()) return nullptr;
  return Lines[static_cast<size_t>(slot)];
}

void TextWindowClass::Bind(int32_t sequence, UserMessageClass* line) {
  if (Lines.empty()) {
    Fail_If_Reported("!size", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  ChatLineTextClass* object = Peek_Slot(Slot_Of(sequence));
  if (object == nullptr) {
    Fail_If_Reported("!line_ptr", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  object->Set_Line(line);
}

void TextWindowClass::Fill(UserMessageListClass* history) {
  if (history == nullptr) {
    Fail_If_Reported("!user_msg", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (Lines.empty()) return;
  ShownCount = history->Shown;
  const int top = history->Top_Index();
  // Starts ExtraLines before the top line, and up to as many again when Offset is larger. With top
  // 10 and 3 extra lines, Offset 0 starts at 7, Offset 1 at 6 and Offset 3 or more at 4; the start
  // never goes below 0.
  const int first = std::max(0, top - ExtraLines - std::min(history->Offset, ExtraLines));
  for (int i = 0; i < Get_Pool_Size(); ++i) {
    UserMessageClass* line = history->Get_Line(first + i);
    if (line->Is_End()) break;
    if (first + i == top) TopSequence = line->Sequence;
    Bind(line->Sequence, line);
  }
  Layout_Lines();
  Dirty = true;
}

void TextWindowClass::Update_Newest(UserMessageListClass* history) {
  if (history == nullptr) {
    Fail_If_Reported("!user_msg", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (Lines.empty()) return;
  // Binds only the pieces of the newest message. Each takes the slot of the line one pool size
  // earlier: with 14 slots, sequence 20 replaces sequence 6 in slot 6.
  for (int n = 0;; ++n) {
    UserMessageClass* piece = history->Get_Newest_Piece(n);
    if (piece->Is_End()) break;
    Bind(piece->Sequence, piece);
  }
  UserMessageClass* top = history->Get_Line(history->Top_Index());
  if (!top->Is_End()) TopSequence = top->Sequence;
  ShownCount = history->Shown;
  Layout_Lines();
  Dirty = true;
}

void TextWindowClass::Layout_Lines() {
  const int size = Get_Pool_Size();
  if (size == 0) return;
  const int shown = std::min(ShownCount, size);
  const int start = Slot_Of(TopSequence);
  float y = Area.Top;
  for (int i = 0; i < size; ++i) {
    // Walks the ring from the top line and wraps at the end: with 14 slots and a start at 6, the
    // ninth line is in slot 0. This relies on shown lines having consecutive sequence numbers.
    ChatLineTextClass* object = Lines[static_cast<size_t>((start + i) % size)];
    if (object == nullptr) continue;
    if (i < shown) {
      object->Set_Position(Vector3(Area.Left, y, 0.0f));
      y -= LineSpacing;
    } else if (object->Is_In_Scene()) {
      object->Remove();
    }
  }
}

// Does a limited share of the work per call. Dirty is cleared only by a call that finds nothing
// left to do, so 5 new shown lines with a render budget of 2 take three calls before the lines
// outside the window get their turn.
void TextWindowClass::Build_Step() {
  if (!Dirty) return;
  const int size = Get_Pool_Size();
  if (size == 0) {
    Dirty = false;
    return;
  }
  const int shown = std::min(ShownCount, size);
  const int start = Slot_Of(TopSequence);
  // Shown lines first, top line first.
  int budget = RenderBudget > 0 ? RenderBudget : shown;
  int done = 0;
  for (int i = 0; i < shown && done < budget; ++i) {
    ChatLineTextClass* object = Lines[static_cast<size_t>((start + i) % size)];
    if (object == nullptr || object->Peek_Line() == nullptr) continue;
    bool rebuilt = false;
    if (object->Peek_Line()->Is_Dirty()) {
      object->Rebuild();
      rebuilt = true;
    }
    // A line that is both rebuilt and added counts once against the budget. Rebuilding comes
    // first, so the line enters the scene with its new text.
    if (!object->Is_In_Scene() && Scene != nullptr) {
      object->Add(Scene);
      ++done;
    } else if (rebuilt) {
      ++done;
    }
  }
  // Any work on shown lines ends the call, so lines outside the window wait until the visible ones
  // are complete.
  if (done > 0) return;
  // Then the lines kept ahead outside the window.
  budget = BuildBudget > 0 ? BuildBudget : size;
  for (int i = shown; i < size && done < budget; ++i) {
    ChatLineTextClass* object = Lines[static_cast<size_t>((start + i) % size)];
    if (object == nullptr || object->Peek_Line() == nullptr || !object->Peek_Line()->Is_Dirty()) continue;
    object->Rebuild();
    ++done;
  }
  if (done > 0) return;
  Dirty = false;
}

// Releases the messages but keeps the text objects for reuse. Build_Step skips slots without a
// message, so nothing returns to the scene until lines are bound again.
void TextWindowClass::Clear() {
  for (ChatLineTextClass* object : Lines) {
    if (object == nullptr) {
      Fail_If_Reported("!font_ptr", TESS_SOURCE_NAME, __LINE__);
      continue;
    }
    object->Set_Line(nullptr);
    if (object->Is_In_Scene()) object->Remove();
  }
  Dirty = true;
}
