#pragma once
// The title block of the item examination window: the item's icon beside its name, and under the name a
// subtitle that reads the tech level ("Level 5 ", right-aligned), the damage type when the item has one
// ("Energy "), and the category ("Beam Weapon"). The examination window's property router feeds it the
// name, icon and type properties of each item.
//
//   [ Icon | [ NameText ] ]
//          | [ Subtitle ] ]
//
// The text entries come from "FA_IEI00.INI" (loaded by the examination window): "TITLE_IEI00",
// "SUBTITLE_TECH_LEVEL_IEI00", "SUBTITLE_DAMAGE_TYPE_IEI00", "SUBTITLE_TYPE_IEI00".

#include "Qflib/ref_ptr.h"
#include "app/Client/interface/dynawin.h"
#include "app/Client/interface/dynawin_elements.h"

class ClientItemPropertyIcon;
class ClientItemPropertyName;
class ClientItemPropertyType;

class ItemExaminationTitle : public HorizontalDynamicWindow {
 public:
  ItemExaminationTitle();
  ~ItemExaminationTitle() override;

  void Set_Name(const ClientItemPropertyName& name);
  void Set_Icon(const ClientItemPropertyIcon& icon);
  // Replaces the subtitle.
  void Set_Type(const ClientItemPropertyType& type);
  // Empties the name and the subtitle; the icon keeps its last texture.
  void Clear();

  DynamicIconWindow* Peek_Icon() const { return Icon.Peek(); }
  DynamicTextWindow* Peek_Name_Text() const { return NameText.Peek(); }
  HorizontalDynamicWindow* Peek_Subtitle() const { return Subtitle.Peek(); }

 private:
  RefPtr<DynamicIconWindow> Icon;
  RefPtr<DynamicTextWindow> NameText;
  RefPtr<HorizontalDynamicWindow> Subtitle;
};
