// The chat panel's data in the session archive: the panel model "tsi05b" with its buttons, menu
// buttons, speaker frame, text box and typed-line anchor, its screen texts "fa_tsi05b.ini", the
// symbol chat's "symbolchatdef.ini" and the popups' texts "fc_symbolchat.ini".

#include "tools/ini_text.h"
#include "tools/sample_content.h"
#include "tools/screen_table.h"

void Add_Chat_Content(SampleSet& set) {
  const Q3DColor frame{30, 40, 60};
  const Q3DColor box{10, 14, 22};
  Add_Screen(set, "tsi05b", "fa_tsi05b.ini",
             {{"new_frame01", -150, -170, 340, 140, frame, false, nullptr, nullptr},
              {"text box", -150, -160, 320, 100, box, false, nullptr, nullptr},
              // The typed line starts right of the destination box.
              {"text_input", -225, -222, 10, 12, box, false, nullptr, nullptr},
              Ui_Button("DEST_BOX", -274, -222, 80, 14, "dest_TSI05B", "Local:"),
              Ui_Button("B05", 60, -92, 40, 14, "message_TSI05B", "Message"),
              // The menu buttons are wide enough for their captions.
              Ui_Button("b00", -282, -92, 64, 14, "menu_chat", "Chat"),
              Ui_Button("b01", -214, -92, 64, 14, "menu_group", "Group"),
              Ui_Button("b02", -146, -92, 64, 14, "menu_options", "Options"),
              Ui_Button("b03", -78, -92, 64, 14, "menu_help", "Help"),
              Ui_Button("b04", -10, -92, 64, 14, "menu_emote", "Emote"),
              {"FRAME_DETAIL", 250, -170, 120, 130, frame, false, nullptr, nullptr},
              {"FRAME_DETAIL_MI", 250, -210, 120, 40, frame, false, nullptr, nullptr},
              Ui_Button("AVATAR_THEM", 250, -165, 100, 100),
              Ui_Button("RESIZE_MAX00", 300, -200, 14, 14),
              Ui_Button("RESIZE_MIN00", 300, -110, 14, 14)},
             {{"avatar_name_TSI05B", "Speaker", "space6", "GOLD", "FRAME_DETAIL", 0, 0, nullptr}});

  IniText symbols;
  struct Symbol {
    const char* Section;
    const char* Text;
    const char* Asset;
  };
  const Symbol table[] = {
      {"GENERIC_INFO_0", "Attack my target", "G_ATTACK"}, {"GENERIC_INFO_1", "Hold position", "G_HOLD"},
      {"GENERIC_INFO_2", "Follow me", "G_FOLLOW"},        {"TEAM_INFO_0", "Regroup", "T_REGROUP"},
      {"TEAM_INFO_1", "Need repairs", "T_REPAIR"},        {"CONTEXT_INFO_0", "Target this", "G_TARGET"},
  };
  for (const Symbol& s : table) symbols.Put(s.Section, "SymbolString", s.Text).Put(s.Section, "SymbolAsset", s.Asset);
  Add_Ini_File(set, "symbolchatdef.ini", symbols);

  // The popups' option texts: usable and unusable.
  IniText popup;
  popup.Put("STR-0", "StringID", "Symbol_Chat_Default").Put("STR-0", "String0", "Option");
  popup.Put("STR-0", "FontType", "space8").Put("STR-0", "Color", "WHITE");
  popup.Put("STR-1", "StringID", "Symbol_Chat_Unusable").Put("STR-1", "String0", "Option");
  popup.Put("STR-1", "FontType", "space8").Put("STR-1", "Color", "GREY");
  Add_Ini_File(set, "fc_symbolchat.ini", popup);
}
