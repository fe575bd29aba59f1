/*
 * Builds and refills the heading of an examined item: an icon beside a column that holds the name
 * above a subtitle row. The constructor makes these parts once and keeps them; later calls change
 * the name and icon in place, while the subtitle's pieces are dropped and created again for each
 * type.
 */
#include "app/Client/inventory/ui_item_examination_title.h"

#include <cstdio>
#include <string>

#include "app/Client/inventory/manufacturing_category_ui_util.h"
#include "app/Client/item/item_property_classes.h"
#include "app/shared/strconv_lib.h"
#include "base/report/debug_report.h"

// The slots are fixed, icon 0 and column 1, and inside the column name 0 and subtitle 1, so a part
// that could not be created does not shift the others.
ItemExaminationTitle::ItemExaminationTitle() : HorizontalDynamicWindow(DWF_EXPAND_X | DWF_EXPAND_Y) {
  Icon = Create_Icon_Window(Get_Manufacturing_Category_Icon(100), Vector2(32.0f, 32.0f), 0);
  NameText = Create_Text_Window("TITLE_IEI00", "", DWF_EXPAND_X | DWF_EXPAND_Y);
  Subtitle = RefPtr<HorizontalDynamicWindow>::Adopt(new HorizontalDynamicWindow(DWF_EXPAND_X | DWF_EXPAND_Y));
  auto column = RefPtr<VerticalDynamicWindow>::Adopt(new VerticalDynamicWindow(DWF_EXPAND_X | DWF_EXPAND_Y));
  if (NameText) column->Set_Element(RefPtr<DynamicWindowBase>(NameText.Peek()), 0);
  column->Set_Element(RefPtr<DynamicWindowBase>(Subtitle.Peek()), 1);
  if (Icon) Set_Element(RefPtr<DynamicWindowBase>(Icon.Peek()), 0);
  Set_Element(RefPtr<DynamicWindowBase>(column.Peek()), 1);
}

ItemExaminationTitle::~ItemExaminationTitle() {
  Clear_Children(true);
  Subtitle = nullptr;
  NameText = nullptr;
  Icon = nullptr;
}

void ItemExaminationTitle::Set_Name(const ClientItemPropertyName& name) {
  if (NameText) NameText->Set_Text(name.Get_Name().c_str());
}

void ItemExaminationTitle::Set_Icon(const ClientItemPropertyIcon& icon) {
  if (Icon) Icon->Set_Texture(icon.Peek_Icon_Texture());
}

// If a piece cannot be created, the failure is reported and the pieces already added stay, which
// leaves a shorter subtitle.
void ItemExaminationTitle::Set_Type(const ClientItemPropertyType& type) {
  Subtitle->Clear_Children(true);
  char level[32];
  // The longest 32-bit value takes 11 characters, so the text needs at most 19 bytes with its
  // terminator.
  std::snprintf(level, sizeof level, "Level %d ", type.Get_Tech_Level());
  RefPtr<DynamicTextWindow> text = Create_Text_Window("SUBTITLE_TECH_LEVEL_IEI00", level, DWF_ALIGN_RIGHT);
  if (!text) {
    Fail_If_Reported("!text", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  Subtitle->Set_Element(RefPtr<DynamicWindowBase>(text.Peek()), 0);
  if (type.Has_Damage_Type()) {
    const std::string name = Damage_Type_Name(type.Get_Damage_Type());
    // An unnamed damage type is skipped, as it would add a piece holding just the separating
    // space.
    if (!name.empty()) {
      text = Create_Text_Window("SUBTITLE_DAMAGE_TYPE_IEI00", (name + " ").c_str(), 0);
      if (!text) {
        Fail_If_Reported("!text", TESS_SOURCE_NAME, __LINE__);
        return;
      }
      Subtitle->Append(RefPtr<DynamicWindowBase>(text.Peek()));
    }
  }
  text = Create_Text_Window("SUBTITLE_TYPE_IEI00", Get_Manufacturing_Category_Name(type.Get_Subcategory()), DWF_ALIGN_LEFT);
  if (!text) {
    Fail_If_Reported("!text", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  Subtitle->Append(RefPtr<DynamicWindowBase>(text.Peek()));
}

void ItemExaminationTitle::Clear() {
  if (NameText) NameText->Set_Text("");
  Subtitle->Clear_Children(true);
}
