/*
 * Builds the table of action icons from an INI file: the loader walks the numbered sections and
 * makes one icon for each, whose base part reads the common keys and takes the texture reference
 * that its destructor releases.
 */
#include "app/Client/session/action_icons.h"

#include <cstdio>

#include "Qflib/ini.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/device/texture.h"

std::vector<std::unique_ptr<ActionIconClass>> ActionIcons;

IconInfoClass::IconInfoClass(int index, const INIClass& ini, const char* section) : Index(index) {
  ToolTip = ini.Get_String(section, "ToolTip", "").Peek_Buffer();
  UserData = ini.Get_Int(section, "UserData", 0);
  std::string texture = ini.Get_String(section, "Texture", "").Peek_Buffer();
  if (texture.size() > 254) texture.resize(254);
  if (!texture.empty()) {
    if (QF3DAssetManager* assets = QF3DAssetManager::Get_Instance()) {
      Texture = assets->Get_Texture(texture.c_str(), 1, TF_UNKNOWN, true);
    } else {
      Fail_If_Reported("!QF3DAssetManager::Get_Instance()", TESS_SOURCE_NAME, __LINE__);
    }
  }
}

IconInfoClass::~IconInfoClass() {
  if (Texture) Texture->Release_Ref();
}

ActionIconClass::ActionIconClass(int index, const INIClass& ini, const char* section)
    : IconInfoClass(index, ini, section) {
  const int group = ini.Get_Int(section, "Group", 0);
  // A value out of range is reported, then cut by the cast: 300 is stored as 44.
  G_ASSERT((group >= 0) && (group < 256));
  Group = static_cast<uint8_t>(group);
}

void Load_Action_Icons(const char* file_name) {
  INIClass ini;
  if (file_name) ini.Load_File(file_name);
  size_t count = 0;
  for (;; ++count) {
    char section[32];
    std::snprintf(section, sizeof section, "Action%04zu", count);
    if (ini.Find_Section(section) == nullptr) break;
    // With 12 sections the size goes to 10, then 20, and the last resize cuts it to 12.
    if (count >= ActionIcons.size()) ActionIcons.resize(count + 10);
    ActionIcons[count] = std::make_unique<ActionIconClass>(int(count), ini, section);
  }
  // After a reload with fewer sections this also deletes the icons left from the load before.
  ActionIcons.resize(count);
}

void Free_Action_Icons() {
  for (std::unique_ptr<ActionIconClass>& icon : ActionIcons) icon.reset();
}
