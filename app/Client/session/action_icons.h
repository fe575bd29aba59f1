#pragma once
// The action icon table: one icon definition per numbered action, read from "action.ini" sections
// "Action0000", "Action0001", ... up to the first missing number:
//   Texture  texture file name (none: no texture)     ToolTip  text (default empty)
//   UserData int (default 0)                          Group    int 0 to 255 (default 0; others keep
//                                                              their low 8 bits, reported)

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class INIClass;
class TextureClass;

class IconInfoClass {
 public:
  // Reads "ToolTip", "UserData" and "Texture" of the section.
  IconInfoClass(int index, const INIClass& ini, const char* section);
  virtual ~IconInfoClass();
  IconInfoClass(const IconInfoClass&) = delete;
  IconInfoClass& operator=(const IconInfoClass&) = delete;

  std::string ToolTip;
  int UserData = 0;
  TextureClass* Texture = nullptr;  // one reference held, or none
  int Index = 0;
};

class ActionIconClass : public IconInfoClass {
 public:
  ActionIconClass(int index, const INIClass& ini, const char* section);
  uint8_t Group = 0;
};

// Position N holds the icon of "Action%04d" with N; the table owns the icons.
extern std::vector<std::unique_ptr<ActionIconClass>> ActionIcons;

void Load_Action_Icons(const char* file_name);
// Deletes every icon; the entries are left empty (the table keeps its size until the next load).
void Free_Action_Icons();
