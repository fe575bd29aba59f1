#pragma once
// TextCursorClass: the caret of a typed field: the rectangle placed over (or under, as an underline) the
// character at the typing position of a text object. It holds the scene it shows in and the interface it
// sorts with; without a scene it stays inactive.

#include "app/Client/rect3d.h"

class FontSys;
class InterfaceClass;
class SceneClass;

class TextCursorClass : public Rect3DClass {
 public:
  TextCursorClass(const Vector4& color, float x, float y, float width, float height, InterfaceClass* ui);
  ~TextCursorClass() override;
  TextCursorClass(const TextCursorClass&) = delete;
  TextCursorClass& operator=(const TextCursorClass&) = delete;

  // The scene the caret shows in (a reference is held; null makes it inactive). Leaves the old one first.
  void Set_Scene(SceneClass* scene);
  SceneClass* Peek_Target_Scene() const { return TargetScene; }
  InterfaceClass* Get_Interface() const { return Interface; }
  // Puts the caret at the character at position of the line (past the end: where the next one goes); a bar
  // two units high along the bottom in underline mode, else a block over it.
  void Place_In_Line(FontSys* line, int position, bool underline, bool centred);
  void Remove_From_Scene();

 private:
  SceneClass* TargetScene = nullptr;
  InterfaceClass* Interface = nullptr;
};
