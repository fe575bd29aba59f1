#pragma once
// The text-line panel of the extended contexts: one line per text entry "TEXT%02d_HARV" of the layout,
// placed under the display's first info line; a kind of panel says what each line holds.

#include <string>
#include <vector>

#include "app/Client/hud/ui_mfd_extended_context.h"

class FontSys;

// Text lines "TEXT%02d_HARV" under the display's first info line.
class MFDExtendedContextStringsClass : public MFDExtendedContextClass {
 public:
  using MFDExtendedContextClass::MFDExtendedContextClass;
  void Create_Fonts();
  void Init_Strings();
  void Update_Strings();
  void Activate() override;
  void Deactivate() override;
  virtual std::string Get_Font_Name(int /*line*/) { return std::string(); }
  virtual bool Line_Changed(int /*line*/) { return false; }
  virtual std::string Get_Line_Text(int /*line*/) { return std::string(); }
  int Line_Count() const { return int(Fonts.size()); }
  FontSys* Peek_Font(int line) const { return Fonts[size_t(line)]; }

 protected:
  ~MFDExtendedContextStringsClass() override;
  std::vector<FontSys*> Fonts;
  std::vector<bool> StringEmpty;
};
