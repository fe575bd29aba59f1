#pragma once
// The chat text window: draws the visible lines of a chat message history as text objects in a scene.
// A small pool of line text objects is kept; each history line is bound to the slot its sequence number
// picks (sequence modulo the pool length), so consecutive lines use consecutive slots of a ring and a
// line keeps its slot while it stays in the ring. Shown lines are placed from the top of the window's
// rectangle downwards, and their glyphs are rebuilt a bounded number per frame.

#include <cstdint>
#include <vector>

#include "app/Client/interface/font_sys.h"

class SceneClass;
class UserMessageClass;
class UserMessageListClass;

// A chat line's text object: the line it shows (one reference held; null when unbound).
class ChatLineTextClass : public FontSys {
 public:
  ChatLineTextClass();
  ~ChatLineTextClass() override;
  // Binds the line (nothing when it is already bound): the line becomes dirty and the object leaves its
  // scene until its text has been rebuilt.
  void Set_Line(UserMessageClass* line);
  UserMessageClass* Peek_Line() const { return Line; }
  // Colour and text ("^" before a line that has scrolled out, else a blank) from the bound line.
  void Rebuild();

 private:
  UserMessageClass* Line = nullptr;
};

class TextWindowClass {
 public:
  // Tuning values are held below these (they are typed in with "/chat ..." commands).
  static constexpr int MAX_BUDGET = 1000;
  static constexpr int MAX_EXTRA_LINES = 100;

  struct Rect {
    float Left = 0.0f, Top = 0.0f, Right = 0.0f, Bottom = 0.0f;
  };

  // The rows argument is not used: the pool is made by Set_Rect.
  TextWindowClass(const Rect& rect, int rows, SceneClass* scene);
  ~TextWindowClass();
  TextWindowClass(const TextWindowClass&) = delete;
  TextWindowClass& operator=(const TextWindowClass&) = delete;

  void Set_Rect(const Rect& rect, int rows);
  void Resize(int rows);
  void Set_Extra_Lines(int n);
  void Set_Render_Budget(int n);
  void Set_Build_Budget(int n);

  // Binds the lines around the visible window (after scrolling, or when the display was marked dirty).
  void Fill(UserMessageListClass* history);
  // Binds the pieces of the newest message.
  void Update_Newest(UserMessageListClass* history);
  // Once a frame: rebuilds and shows line objects within the budgets.
  void Build_Step();
  // Unbinds every line object.
  void Clear();

  int Get_Rows() const { return Rows; }
  int Get_Pool_Size() const { return static_cast<int>(Lines.size()); }
  int Get_Extra_Lines() const { return ExtraLines; }
  int Get_Render_Budget() const { return RenderBudget; }
  int Get_Build_Budget() const { return BuildBudget; }
  int32_t Get_Top_Sequence() const { return TopSequence; }
  int Get_Shown_Count() const { return ShownCount; }
  float Get_Line_Spacing() const { return LineSpacing; }
  bool Is_Dirty() const { return Dirty; }
  const Rect& Get_Rect() const { return Area; }
  // The pool's slot (ring position) of a sequence number, and its object.
  int Slot_Of(int32_t sequence) const;
  ChatLineTextClass* Peek_Slot(int slot) const;

 private:
  void Bind(int32_t sequence, UserMessageClass* line);
  void Layout_Lines();

  SceneClass* Scene = nullptr;
  Rect Area;
  int Rows = 0;
  float LineSpacing = 0.0f;
  std::vector<ChatLineTextClass*> Lines;  // one reference each; null for an empty slot
  int32_t TopSequence = 0;
  int ShownCount = 0;
  bool Dirty = true;
  int RenderBudget = 0;
  int ExtraLines = 0;
  int BuildBudget = 1;
};
