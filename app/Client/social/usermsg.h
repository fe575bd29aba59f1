#pragma once
// The chat message history: every text that reaches the chat window is word-wrapped into display lines,
// coloured, numbered and kept oldest first, at most a fixed number of lines (a whole message is dropped
// at a time). The history also holds the chat window's scroll state: its rows, how many lines it shows,
// how far the user has scrolled back from the newest line, pending scroll steps and the paging switch.
//
// Lines are reference counted: the chat text window's line objects hold the lines they show, so moving
// the view never copies text, and a line's dirty flag tells the window which texts to rebuild.

#include <cstdint>
#include <string>
#include <vector>

#include "Qflib/refcount.h"
#include "engine/math/vector3.h"

class Font32BitClass;

class UserMessageClass : public RefCountedClass {
 public:
  enum : uint8_t {
    FLAG_DIRTY = 1,         // the line's text object must be rebuilt
    FLAG_FIRST = 2,         // first piece of its message
    FLAG_LAST = 4,          // last piece of its message
    FLAG_SCROLLED_OUT = 8,  // the line has left the window at least once
    FLAG_END = 16,          // the end marker
  };

  UserMessageClass(int32_t sequence, std::string text, const Vector3& colour, uint8_t flags)
      : Sequence(sequence), Text(std::move(text)), Colour(colour), Flags(flags) {}

  bool Is_First() const { return (Flags & FLAG_FIRST) != 0; }
  bool Is_Last() const { return (Flags & FLAG_LAST) != 0; }
  bool Is_Dirty() const { return (Flags & FLAG_DIRTY) != 0; }
  bool Is_Scrolled_Out() const { return (Flags & FLAG_SCROLLED_OUT) != 0; }
  bool Is_End() const { return (Flags & FLAG_END) != 0; }
  void Set_Dirty(bool on) { Flags = on ? uint8_t(Flags | FLAG_DIRTY) : uint8_t(Flags & ~FLAG_DIRTY); }

  int32_t Sequence;
  std::string Text;
  Vector3 Colour;
  uint8_t Flags;

 protected:
  ~UserMessageClass() override = default;
};

class UserMessageListClass {
 public:
  static constexpr int32_t NO_WRAP_WIDTH = 8388607;

  explicit UserMessageListClass(int max_lines);
  ~UserMessageListClass();
  UserMessageListClass(const UserMessageListClass&) = delete;
  UserMessageListClass& operator=(const UserMessageListClass&) = delete;

  // Wraps the text with the font (null: one unit a character) at the wrap width and appends its lines
  // in the colour (three floats). An empty text adds nothing. A message longer than the history keeps
  // its first lines up to the history's size, so that the newest message always stays.
  void Add_Message(Font32BitClass* font, const float* colour, const char* text);
  // A new row count and wrap width (the lines are wrapped again at a new width); true when either changed.
  bool Set_Size(int rows, int width, Font32BitClass* font);
  // Applies pending scroll steps; by how many lines the top visible line moved.
  int Apply_Scroll();
  // The line at the index, or the end marker out of range (no reference added).
  UserMessageClass* Get_Line(int index) const;
  // Piece n of the newest message, or the end marker.
  UserMessageClass* Get_Newest_Piece(int n) const;
  // "/chat page" (a prefix) toggles page mode.
  bool Handle_Chat_Command(const char* text);

  int Count() const { return static_cast<int>(History.size()); }
  int Get_Max_Lines() const { return MaxLines; }
  int Get_Wrap_Width() const { return WrapWidth; }
  bool Is_Page_Mode() const { return PageMode; }
  // The index of the top visible line.
  int Top_Index() const { return Count() - Shown - Offset; }
  UserMessageClass* Peek_End_Marker() const { return EndMarker; }

  // The scroll state, read and written by the chat display.
  int Rows = 0;
  int Offset = 0;
  int Shown = 0;
  int Pending = 0;

 private:
  UserMessageClass* Make_Line(const std::string& text, const Vector3& colour, uint8_t flags);
  std::vector<std::string> Wrap(Font32BitClass* font, const std::string& text) const;
  void Append(UserMessageClass* line);
  void Trim();
  void Rewrap(Font32BitClass* font);

  std::vector<UserMessageClass*> History;  // one reference each
  UserMessageClass* EndMarker = nullptr;
  int MaxLines;
  int WrapWidth = NO_WRAP_WIDTH;
  int32_t NextSequence = 0;
  bool PageMode = false;
};
