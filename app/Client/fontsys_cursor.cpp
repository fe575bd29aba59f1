/*
 * Positions a rectangle at one character of a text line by measuring the text before it, in units
 * of a 640 x 480 screen. Set_Scene only stores the target; the rectangle enters that scene at the
 * next Place_In_Line, which does nothing without a target.
 */
#include "app/Client/fontsys_cursor.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/Client/font32bit.h"
#include "app/Client/font_sys.h"
#include "app/Client/interface_scene.h"
#include "base/report/debug_report.h"
#include "engine/core/scene.h"

TextCursorClass::TextCursorClass(const Vector4& color, float x, float y, float width, float height,
                                 InterfaceClass* ui)
    : Rect3DClass(color, x, y, width, height), Interface(ui) {}

TextCursorClass::~TextCursorClass() {
  Remove_From_Scene();
  Interface = nullptr;
  if (TargetScene != nullptr) TargetScene->Release_Ref();
  TargetScene = nullptr;
}

void TextCursorClass::Set_Scene(SceneClass* scene) {
  Remove_From_Scene();
  // The new reference is taken before the old one is dropped, so setting the same scene again
  // cannot free it in between.
  if (scene != nullptr) scene->Add_Ref();
  if (TargetScene != nullptr) TargetScene->Release_Ref();
  TargetScene = scene;
}

void TextCursorClass::Remove_From_Scene() {
  if (Peek_Scene() != nullptr) Remove();
}

void TextCursorClass::Place_In_Line(FontSys* line, int position, bool underline, bool centred) {
  if (TargetScene == nullptr) return;
  if (line == nullptr) {
    FAIL_IF(!line);
    return;
  }
  if (Peek_Scene() == nullptr) {
    if (Interface != nullptr) {
      // The sort object has to live across the Add, hence the block.
      LocalInterfaceSort sort(Interface);
      Add(TargetScene);
    } else {
      Add(TargetScene);
    }
  }
  const char* text = line->Get_Text();
  if (text == nullptr) {
    FAIL_IF(!text);
    return;
  }
  Font32BitClass* font = line->Peek_Font();
  if (REPORT_IF(!font)) return;

  // One level below the line's own, but at least 1: level 5 gives 4, level 1 stays 1.
  Set_Sort_Level(std::max(line->Get_Sort_Level() - 1, 1));
  const int length = static_cast<int>(std::strlen(text));
  position = std::clamp(position, 0, length);
  // Past the end there is no character to measure, so the caret takes the width of an 'n'.
  const unsigned char at = position < length ? static_cast<unsigned char>(text[position]) : 'n';
  const float cw = font->Get_Char_Width_Scaled(at, 640.0f);
  const std::string before(text, static_cast<size_t>(position));
  const float ox = font->Get_String_Width_Scaled(before.c_str(), 640.0f);
  const float ch = font->Get_Char_Height_Scaled(480.0f);

  const Vector3 anchor = line->Get_Text_Rect();
  float x = anchor.x, y = anchor.y;
  if (centred) x -= static_cast<float>(static_cast<int>(font->Get_String_Width_Scaled(text, 640.0f) / 2.0f));
  const int vertical = line->Get_Entry().Justify[0];
  if (vertical != FontSys::JUSTIFY_TOP && vertical != FontSys::JUSTIFY_BOTTOM) y += ch / 2.0f;

  int width = static_cast<int>(cw);
  // A measured 7.8 becomes 8; anything below 1 becomes 2, so the caret stays visible.
  width = width < 1 ? 2 : width + 1;
  if (underline)
    Set_Rect(x + ox, y - (ch - 2.0f), static_cast<float>(width), 2.0f);
  else
    Set_Rect(x + ox, y, static_cast<float>(width), ch - 1.0f);
}
