/*
 * Keeps a column of text objects whose names and contents come from a derived panel. Create_Fonts
 * makes the texts, Init_Strings fills them, Update_Strings rewrites the ones that report a change,
 * and Activate and Deactivate move them into and out of the owner's scene. Until Create_Fonts has
 * run, the other methods find an empty list and change nothing.
 */
#include "app/Client/hud/ui_mfd_extended_context_strings.h"

#include "app/Client/hud/ui_mfd.h"
#include "app/Client/interface/font_database.h"
#include "app/Client/interface/font_sys.h"
#include "base/report/debug_report.h"
#include "engine/core/scene.h"

// ---- the text lines ----

MFDExtendedContextStringsClass::~MFDExtendedContextStringsClass() {
  for (FontSys* font : Fonts) {
    // Taken out of its scene before the reference made in Create_Fonts is given up.
    if (font->Peek_Scene() != nullptr) font->Remove();
    font->Release_Ref();
  }
}

void MFDExtendedContextStringsClass::Create_Fonts() {
  FontSys* base = Peek_Owner() != nullptr ? Peek_Owner()->Peek_Line(0).Text : nullptr;
  int level = 15;
  if (base != nullptr) level = base->Get_Sort_Level();
  else Fail_If_Reported("0 != fontbase", TESS_SOURCE_NAME, __LINE__);
  for (int i = 0;; ++i) {
    const std::string name = Get_Font_Name(i);
    FontDatabaseClass* db = FontDatabaseClass::Get_Instance();
    if (name.empty() || db == nullptr || db->Find_Entry(name.c_str()) == nullptr) break;
    auto* font = new FontSys(name.c_str(), nullptr, "");
    font->Set_Sort_Level(level);
    Fonts.push_back(font);
  }
  StringEmpty.assign(Fonts.size(), true);
}

void MFDExtendedContextStringsClass::Init_Strings() {
  for (size_t i = 0; i < Fonts.size(); ++i) {
    const std::string text = Get_Line_Text(int(i));
    StringEmpty[i] = text.empty();
    Fonts[i]->Change_Text(text.c_str(), 2);
  }
}

void MFDExtendedContextStringsClass::Update_Strings() {
  // The loop below indexes both lists with the same number, so their lengths must agree.
  if (Fonts.size() != StringEmpty.size()) {
    Fail_If_Reported("Fonts.size() == StringEmpty.size()", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  for (size_t i = 0; i < Fonts.size(); ++i) {
    if (!Line_Changed(int(i))) continue;
    const std::string text = Get_Line_Text(int(i));
    StringEmpty[i] = text.empty();
    Fonts[i]->Change_Text(text.c_str(), 2);
  }
}

void MFDExtendedContextStringsClass::Activate() {
  FontSys* base = Peek_Owner() != nullptr ? Peek_Owner()->Peek_Line(0).Text : nullptr;
  if (base == nullptr) {
    Fail_If_Reported("0 != fontbase", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  SceneClass* scene = Peek_Owner()->Get_Layer().Peek_Scene();
  if (scene == nullptr) {
    Fail_If_Reported("0 != scene", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  const Vector3 at = base->Get_Position();
  for (FontSys* font : Fonts) {
    // A text already in a scene is just moved, so a repeated call does not add it twice.
    if (font->Peek_Scene() == nullptr) scene->Add_Render_Object(font);
    font->Set_Position(at);
  }
}

void MFDExtendedContextStringsClass::Deactivate() {
  for (FontSys* font : Fonts)
    if (font->Peek_Scene() != nullptr) font->Remove();
}
