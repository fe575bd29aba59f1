#pragma once
// Line splitting: cuts a text into display lines that fit a width, reporting the widest line and the
// line and column of a cursor position. SplitStringBase counts every character as one unit;
// SplitStringClass measures with a bitmap font in layout units (640 across the screen).
//
// Breaks: a line feed, a carriage return with a line feed, and (with the escape option) the two
// characters "\" and "n" end a line. A character that does not fit ends the line after its last
// blank (the word moves down) or, in a word without blanks, at that character. A character wider
// than the whole width goes alone on a line of its own, so splitting always ends.

#include <string>
#include <vector>

class Font32BitClass;

class SplitStringBase {
 public:
  // Splits at once when the text is not null; a cursor position below 0 stands for none.
  explicit SplitStringBase(const char* text = nullptr, float width = 0.0f, int cursor = -1);
  virtual ~SplitStringBase() = default;
  SplitStringBase(const SplitStringBase&) = delete;
  SplitStringBase& operator=(const SplitStringBase&) = delete;

  virtual float Get_String_Width(const char* str);
  virtual float Get_Char_Width(unsigned char ch);

  // Replaces the lines.
  void Split(const char* text, float width, int cursor);

  int Get_Line_Count() const { return static_cast<int>(Lines.size()); }
  // Null when the index is out of range; "" for a line without characters.
  const char* Get_Line(int index) const;
  float Get_Widest_Width() const { return WidestWidth; }
  int Get_Cursor_Line() const { return CursorLine; }
  int Get_Cursor_Column() const { return CursorColumn; }
  int Get_Break_Count() const { return BreakCount; }

  void Set_Escape(bool on) { Escape = on; }
  void Set_Trim_Last(bool on) { TrimLast = on; }

 private:
  void Store_Line(std::string& line, float& line_width);

  std::vector<std::string> Lines;
  float WidestWidth = 0.0f;
  int CursorLine = 0;
  int CursorColumn = 0;
  int BreakCount = 0;
  bool Escape = true;
  bool TrimLast = true;
};

class SplitStringClass : public SplitStringBase {
 public:
  // The font gets a reference (it may be null: then every character is one unit).
  explicit SplitStringClass(Font32BitClass* font = nullptr, const char* text = nullptr, float width = 0.0f,
                            int cursor = -1);
  ~SplitStringClass() override;

  float Get_String_Width(const char* str) override;
  float Get_Char_Width(unsigned char ch) override;

  // Replaces the font without splitting again.
  void Set_Font(Font32BitClass* font);
  Font32BitClass* Peek_Font() const { return Font; }

  static constexpr float LAYOUT_WIDTH = 640.0f;

 private:
  Font32BitClass* Font = nullptr;
};
