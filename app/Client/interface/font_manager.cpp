/*
 * Builds the text objects for a render object from the matching database entries, keeps them in a
 * set keyed by text name, and answers lookups by render object and name. The manager owns its
 * sets, and a set holds one reference to each text it files, given up when the text is replaced or
 * the set is destroyed. Entries that wrap are split into lines, each its own text object sharing
 * the entry's StringID. Operations by name therefore go either through the key, reaching one text,
 * or through the StringID, reaching all its lines.
 */
#include "app/Client/interface/font_manager.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/Client/interface/font32bit.h"
#include "app/Client/interface/split_string.h"
#include "base/report/debug_report.h"

namespace {

FontManagerClass* Instance = nullptr;

}  // namespace

// ---- text sets ----

TextSetClass::TextSetClass(RenderObjClass* owner) : Name(owner ? owner->Get_Name() : ""), Owner(owner) {
  FontDatabaseClass* database = FontDatabaseClass::Get_Instance();
  if (database == nullptr || owner == nullptr) return;
  std::vector<TextEntryClass> mine;
  // Matching entries are copied first, so texts are created only after the walk over the database
  // has ended.
  database->For_Each_Entry([&](const TextEntryClass& entry) {
    if (strcasecmp(entry.RenderObj.c_str(), Name.c_str()) == 0) mine.push_back(entry);
  });
  for (const TextEntryClass& entry : mine) {
    if (entry.Is_Wrapped())
      Build_Wrapped_Texts(entry, owner);
    else
      Add_Text(new FontSys(entry, owner, nullptr));
  }
}

TextSetClass::~TextSetClass() {
  for (auto& [key, text] : Texts) text->Remove_And_Release();
  Texts.clear();
}

bool TextSetClass::Add_Text(FontSys* text) {
  if (text == nullptr) return false;
  const TextEntryClass& entry = text->Get_Entry();
  const std::string& key = entry.LineKey.empty() ? entry.StringID : entry.LineKey;
  if (Find_Text(key.c_str()) != nullptr) {
    DEBUG_WARN("fontmanager", "text \"%s\" of \"%s\" is filed twice; the second one is dropped", key.c_str(),
               Name.c_str());
    // The reference passed in is used up on this path too, so after false the caller must not
    // touch the text.
    text->Release_Ref();
    return false;
  }
  Texts.emplace(key, text);
  return true;
}

FontSys* TextSetClass::Find_Text(const char* key) const {
  if (key == nullptr) return nullptr;
  auto it = Texts.find(key);
  if (it != Texts.end()) return it->second;
  // A wrapped entry has no text under its plain name: asking for "WInfo" fails above and finds
  // "WInfo_0" here.
  it = Texts.find(std::string(key) + "_0");
  return it != Texts.end() ? it->second : nullptr;
}

void TextSetClass::Build_Wrapped_Texts(const TextEntryClass& source, RenderObjClass* owner) {
  TextEntryClass entry = source;
  if (entry.String.empty()) entry.String.push_back(' ');
  FontDatabaseClass* database = FontDatabaseClass::Get_Instance();
  Font32BitClass* font = database ? database->Find_Font(entry.FontType.c_str()) : nullptr;
  Name = owner ? owner->Get_Name() : "";
  Owner = owner;
  const float h = font ? font->Get_Char_Height_Scaled(480.0f) : 0.0f;
  float width = 640.0f;
  float box_height = 0.0f;
  if (entry.Width > 0.0f) {
    width = entry.Width;
  } else if (owner != nullptr && !entry.Attach.empty()) {
    if (RenderObjClass* object = owner->Get_Sub_Object_By_Name(entry.Attach.c_str())) {
      const AlignedBoxClass& box = object->Get_Bounding_Box();
      const Vector3 c = box.Center, e = box.Extent;
      // Edges are cut to whole units before the margins come off: centre 0, extent 100.5 and
      // offset 4 give 100 + 100 - 8 = 192.
      width = float(static_cast<int>(c.x + e.x) - static_cast<int>(c.x - e.x)) - 2.0f * entry.BoxOffset.x;
      box_height = float(static_cast<int>(2.0f * e.y - 2.0f * entry.BoxOffset.y));
      object->Release_Ref();
    }
  }
  // Room for the dots is kept on every line, because FontSys may append "..." to a line near the
  // bottom of its clip box.
  if (font != nullptr) width -= font->Get_String_Width_Scaled("...", 640.0f);
  SplitStringClass split(font, entry.String.c_str(), width);
  // A blank text keeps one blank line: the set must still hold the entry (its box, font and place) for
  // the next text it takes.
  const int n = std::max(1, split.Get_Line_Count());
  // Line height 20, spacing -1, five lines and a box of 60 give an overflow of 40, so each line's
  // scroll limit lies 40 above its base. Text that fits gives a negative value, and the limit
  // stays at the base.
  const float overflow = std::fabs(h * entry.Spacing) * float(n) - box_height;
  for (int i = 0; i < n; ++i) {
    TextEntryClass line = entry;
    line.LineKey = entry.StringID + "_" + std::to_string(i);
    line.String = i < split.Get_Line_Count() ? split.Get_Line(i) : " ";
    FontSys* text = new FontSys(line, Owner, nullptr);
    // Seconds become milliseconds, capped so the cast fits an int: index 2 with TimeSpacing 0.5
    // and Wait 1 waits 2000.
    const float delay = (float(i) * entry.TimeSpacing + entry.Wait) * 1000.0f;
    text->Set_Wait_Delay(delay < 2.0e9f ? static_cast<int>(delay) : 2000000000);
    Vector3 base = text->Get_Base_Position();
    base.y += float(i) * entry.Spacing * h;
    text->Set_Base_Position(base);
    text->Set_Scroll_Limit(std::max(base.y, base.y + overflow));
    text->Set_Line(i + 1, n);
    Add_Text(text);
  }
}

// Matches the StringID rather than the key, so one name reaches every line of a wrapped entry; a
// null name reaches the whole set.
template <class F>
void TextSetClass::For_Each_Named(const char* name, F f) {
  for (auto& [key, text] : Texts)
    if (name == nullptr || text->Get_Entry().StringID == name) f(text);
}

void TextSetClass::Replace_String(const char* name, const char* text) {
  TextEntryClass entry;
  for (auto it = Texts.begin(); it != Texts.end();) {
    if (name != nullptr && it->second->Get_Entry().StringID == name) {
      // The layout is copied before the release, which may destroy the text that holds it. LineKey
      // and String are overwritten when the lines are rebuilt.
      entry = it->second->Get_Entry();
      it->second->Remove_And_Release();
      it = Texts.erase(it);
    } else {
      ++it;
    }
  }
  entry.String = text ? text : "";
  Build_Wrapped_Texts(entry, Owner);
}

// Only the one text found is changed; for a wrapped entry that is its first line, while
// Replace_String lays out all lines anew.
bool TextSetClass::Change_Text(const char* name, const char* text, int mode) {
  FontSys* found = Find_Text(name);
  if (found == nullptr) return false;
  found->Change_Text(text, mode);
  return true;
}

void TextSetClass::Set_Sort_Level_By_Name(int level, const char* name) {
  For_Each_Named(name, [level](FontSys* text) { text->Set_Sort_Level(level); });
}

void TextSetClass::Show_By_Name(const char* name) {
  For_Each_Named(name, [](FontSys* text) { text->Set_Hidden(false); });
}

void TextSetClass::Hide_By_Name(const char* name) {
  For_Each_Named(name, [](FontSys* text) { text->Set_Hidden(true); });
}

// ---- font manager ----

FontManagerClass::FontManagerClass() : Fallback(new FontSys(FALLBACK_ENTRY, nullptr, nullptr)) {
  Sets.reserve(100);
}

FontManagerClass::~FontManagerClass() {
  for (auto& [object, set] : Sets) delete set;
  Sets.clear();
  Fallback->Release_Ref();
}

TextSetClass* FontManagerClass::Add_Render_Object_Texts(RenderObjClass* object) {
  if (object == nullptr) {
    DEBUG_WARN("fontmanager", "texts asked for without a render object");
    return nullptr;
  }
  TextSetClass* set = new TextSetClass(object);
  auto it = Sets.find(object);
  if (it != Sets.end()) {
    // The old set is deleted only once its replacement is complete; pointers to it end here.
    delete it->second;
    it->second = set;
  } else {
    Sets.emplace(object, set);
  }
  return set;
}

void FontManagerClass::Remove_Render_Object_Texts(RenderObjClass* object) {
  auto it = Sets.find(object);
  if (it == Sets.end()) return;
  delete it->second;
  Sets.erase(it);
}

TextSetClass* FontManagerClass::Find_Text_Set(RenderObjClass* object) const {
  auto it = Sets.find(object);
  return it != Sets.end() ? it->second : nullptr;
}

FontSys* FontManagerClass::Get_Text(const char* name, RenderObjClass* object) const {
  TextSetClass* set = Find_Text_Set(object);
  if (set == nullptr) {
    DEBUG_WARN("fontmanager", "no texts for the render object asked for \"%s\"", name ? name : "(null)");
    // The fallback is shared by all failed lookups, so a change made to it shows up for each of
    // them.
    return Fallback;
  }
  FontSys* text = set->Find_Text(name);
  if (text == nullptr) {
    DEBUG_WARN("fontmanager", "no text \"%s\" on \"%s\"", name ? name : "(null)", set->Get_Name());
    return Fallback;
  }
  return text;
}

bool FontManagerClass::Change_Text(const char* name, const char* text, RenderObjClass* object, int mode) {
  TextSetClass* set = Find_Text_Set(object);
  if (set == nullptr || !set->Change_Text(name, text, mode)) {
    DEBUG_WARN("fontmanager", "text \"%s\" to change is not there", name ? name : "(null)");
    return false;
  }
  return true;
}

FontManagerClass* FontManagerClass::Get_Instance() { return Instance; }
void FontManagerClass::Set_Instance(FontManagerClass* manager) { Instance = manager; }
