#pragma once
// The texts of the screens' models. FontManagerClass files one TextSetClass per render object (a
// screen's model); the set holds a text object for every screen-text entry whose RenderObj names
// the model (ignoring case), entries whose StringID begins with an upper-case W laid out as wrapped
// lines filed under "<StringID>_0", "_1" and so on. Screens fetch texts by StringID; a lookup that
// finds nothing is reported and answered with the shared fallback text (the "DebugFont" entry), so
// it never returns null.

#include <string>
#include <unordered_map>

#include "Qflib/ref_ptr.h"
#include "app/Client/interface/font_sys.h"

class TextSetClass {
 public:
  explicit TextSetClass(RenderObjClass* owner);
  ~TextSetClass();
  TextSetClass(const TextSetClass&) = delete;
  TextSetClass& operator=(const TextSetClass&) = delete;

  // Files the text under its key (LineKey, else StringID) and takes over its reference; a key
  // already filed (also as the first line "<key>_0") is reported and the text released.
  bool Add_Text(FontSys* text);
  // The text of the key, else the first line of a wrapped entry of that name, else null.
  FontSys* Find_Text(const char* key) const;
  void Build_Wrapped_Texts(const TextEntryClass& entry, RenderObjClass* owner);
  // Re-creates the texts of the StringID as wrapped lines of the new string with their old layout.
  void Replace_String(const char* name, const char* text);
  // False when the set has no text of that name.
  bool Change_Text(const char* name, const char* text, int mode);
  void Set_Sort_Level_By_Name(int level, const char* name);
  void Show_By_Name(const char* name);
  void Hide_By_Name(const char* name);

  const char* Get_Name() const { return Name.c_str(); }
  RenderObjClass* Peek_Owner() const { return Owner; }
  int Get_Count() const { return static_cast<int>(Texts.size()); }

 private:
  template <class F>
  void For_Each_Named(const char* name, F f);

  std::string Name;
  RenderObjClass* Owner = nullptr;  // not referenced
  std::unordered_map<std::string, FontSys*> Texts;
};

class FontManagerClass {
 public:
  static constexpr const char* FALLBACK_ENTRY = "DebugFont";

  FontManagerClass();
  ~FontManagerClass();
  FontManagerClass(const FontManagerClass&) = delete;
  FontManagerClass& operator=(const FontManagerClass&) = delete;

  // The object must not be null (reported, null returned); adding it again replaces its set.
  TextSetClass* Add_Render_Object_Texts(RenderObjClass* object);
  TextSetClass* Add_Render_Object_Texts_Ref(const RefPtr<RenderObjClass>& object) {
    return Add_Render_Object_Texts(object.Peek());
  }
  void Remove_Render_Object_Texts(RenderObjClass* object);
  void Remove_Render_Object_Texts_Ref(const RefPtr<RenderObjClass>& object) {
    Remove_Render_Object_Texts(object.Peek());
  }
  TextSetClass* Find_Text_Set(RenderObjClass* object) const;
  FontSys* Get_Text(const char* name, RenderObjClass* object) const;
  RefPtr<FontSys> Get_Text_Ref(const char* name, RenderObjClass* object) const {
    return RefPtr<FontSys>(Get_Text(name, object));
  }
  // False (reported) when the object has no set or the set no text of that name.
  bool Change_Text(const char* name, const char* text, RenderObjClass* object, int mode);
  FontSys* Peek_Fallback() const { return Fallback; }

  static FontManagerClass* Get_Instance();
  static void Set_Instance(FontManagerClass* manager);

 private:
  std::unordered_map<RenderObjClass*, TextSetClass*> Sets;
  FontSys* Fallback = nullptr;
};
