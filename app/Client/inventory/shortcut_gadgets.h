#pragma once
// The part of a window that owns the shortcut gadgets made from its slots: it puts them on the HUD's
// shortcut bars, remembers where each one sits and keeps that per player and window in "shortcut.ini",
// and puts them back once the bars are up again.
//
// "shortcut.ini": one section "<player id>_<window name>" (the player's 64-bit id in decimal), keys
//   Name                 the character's display name (written only when known; line breaks and other
//                        control characters become blanks, so the text stays one value)
//   Num                  the number of records (at most MAX_RECORDS are read)
//   %d_Bar, %d_Group, %d_Button   the place of record i (a negative place is reported and skipped)
//   %d_Key               the key text of record i (read whole)
//   ShortcutBeenCreated  yes/no: a shortcut was ever created for this window
// The file is written whole through the writing factory, which puts it in place with a rename.
//
// It is abstract: a derived set says how a gadget is made from a slot and from a key text. Main thread
// only.

#include <cstdint>
#include <string>
#include <vector>

#include "Qflib/refcount.h"

class INIClass;
class GadgetClass;
class SlotDataGadget;
class SpaceClientClass;

// The HUD's shortcut bars as the shortcut sets use them (the HUD fills it). Reference counted.
class ShortcutBarSet : public RefCountedClass {
 public:
  virtual bool Is_Active() const = 0;
  virtual SpaceClientClass* Get_Client() const = 0;
  virtual bool Add_Gadget_At(SlotDataGadget* gadget, int bar, int group, int button) = 0;
  virtual bool Add_Gadget_On_Bar(SlotDataGadget* gadget, int bar) = 0;
  virtual bool Add_Gadget(SlotDataGadget* gadget) = 0;
  virtual bool Find_Gadget(SlotDataGadget* gadget, int* bar, int* group, int* button) const = 0;
  virtual void Remove_Gadget(SlotDataGadget* gadget) = 0;
};

// A button of a bar that takes a gadget dropped on it.
class ShortcutBarButton {
 public:
  virtual bool Take_Gadget(SlotDataGadget* gadget) = 0;

 protected:
  ~ShortcutBarButton() = default;
};

struct ShortcutRestoreRecord {
  std::string Key;
  int32_t Bar = -1;
  int32_t Group = -1;
  int32_t Button = -1;
};

// The records of one section of the file as Load reads them: places checked, keys read whole, at most
// MAX_RECORDS. been_created gets "ShortcutBeenCreated".
constexpr int32_t MAX_SHORTCUT_RECORDS = 1024;
std::vector<ShortcutRestoreRecord> Read_Shortcut_Section(const INIClass& ini, const char* section, bool* been_created);
// Replaces the section with the records.
void Write_Shortcut_Section(INIClass& ini, const char* section, const std::string& name,
                            const std::vector<ShortcutRestoreRecord>& records, bool been_created);
// The text as one INI value: control characters become blanks.
std::string Sanitize_Shortcut_Text(const std::string& text);

class ShortcutGadgetInterface {
 public:
  enum : int { STATE_NONE = 0, STATE_NOT_RESTORED = 1, STATE_RESTORED = 2 };
  static constexpr const char* FILE_NAME = "shortcut.ini";

  // The section from the client's player id and the name; the records read from the file.
  ShortcutGadgetInterface(const char* name, SpaceClientClass* client);
  virtual ~ShortcutGadgetInterface();
  ShortcutGadgetInterface(const ShortcutGadgetInterface&) = delete;
  ShortcutGadgetInterface& operator=(const ShortcutGadgetInterface&) = delete;

  virtual void Attach(ShortcutBarSet* bars);
  virtual void Detach();
  virtual SlotDataGadget* Create_Gadget(int32_t /*slot*/) { return nullptr; }
  virtual bool Get_Key(SlotDataGadget* /*gadget*/, std::string& /*key*/) { return false; }
  virtual SlotDataGadget* Create_Gadget_From_Key(const char* /*key*/) { return nullptr; }
  virtual int Get_Default_Bar() { return 0; }

  void Load();
  void Save();
  int Get_State() const;
  bool Restore_Gadgets();
  SlotDataGadget* Add_Shortcut(int32_t slot, ShortcutBarButton* button = nullptr);
  bool Remove_Shortcut(size_t index);
  void Update_Restore();

  const std::string& Get_Section() const { return Section; }
  const std::string& Get_Name() const { return Name; }
  const std::vector<ShortcutRestoreRecord>& Get_Restore() const { return Restore; }
  const std::vector<SlotDataGadget*>& Get_Gadgets() const { return ShortcutGadgets; }
  bool Was_Shortcut_Created() const { return ShortcutBeenCreated; }
  ShortcutBarSet* Peek_Bars() const { return ShortcutUI; }

 protected:
  void Take_Name_From(SpaceClientClass* client);
  void Destroy_Gadgets();

  ShortcutBarSet* ShortcutUI = nullptr;
  std::vector<SlotDataGadget*> ShortcutGadgets;
  std::string Section;
  std::string Name;
  std::vector<ShortcutRestoreRecord> Restore;
  bool ShortcutBeenCreated = false;
};
