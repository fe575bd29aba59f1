#pragma once
// The group's formation as the group window draws it: the formation's shape as a small model (by the
// formation's name: "Slot Back", "Block" or "Pipe", any case; anything else the empty shape), a large
// ship icon on the player's slot and small ones on the members' slots, slot 0 orange and the others
// white, and a red flash of two seconds on one slot when the player picks that member.

#include <cstdint>
#include <string>

#include "engine/math/vector3.h"

class RenderObjClass;
struct GroupState;

class FormationDisplayClass {
 public:
  static constexpr int SLOT_COUNT = 6;
  static constexpr float FLASH_SECONDS = 2.0f;
  enum IconKind : int32_t { ICON_NONE = 0, ICON_LARGE = 1, ICON_SMALL = 2 };

  FormationDisplayClass();
  ~FormationDisplayClass();
  FormationDisplayClass(const FormationDisplayClass&) = delete;
  FormationDisplayClass& operator=(const FormationDisplayClass&) = delete;

  // The kind of the formation (0 none, 1 Slot Back, 2 Block, 3 Pipe).
  static int32_t Formation_Kind(bool formation, const std::string& name);
  static Vector3 Slot_Color(int slot);

  // Rebuilt from the group record; `state` null: the player has no replicated data (the empty shape,
  // hidden).
  void Refresh(const GroupState* state);
  void Clear();
  void Flash(int slot);
  void Update_Flash(float seconds);

  // The formation model with one reference for the caller, or null.
  RenderObjClass* Get_Model() const;
  // What the display shows: the model's name (empty: none), whether it is hidden, each slot's icon and
  // colour, the flashing slot (-1 none) and its time.
  const std::string& Get_Model_Name() const { return ModelName; }
  bool Is_Model_Hidden() const { return ModelHidden; }
  IconKind Get_Icon(int slot) const { return Valid_Slot(slot) ? Icons[slot] : ICON_NONE; }
  Vector3 Get_Icon_Color(int slot) const { return Valid_Slot(slot) ? Colors[slot] : Vector3(0, 0, 0); }
  int Get_Flash_Slot() const { return FlashSlot; }
  float Get_Flash_Time() const { return FlashTime; }

 private:
  static bool Valid_Slot(int slot) { return slot >= 0 && slot < SLOT_COUNT; }
  void Set_Model(const std::string& name);
  void Set_Icon(int slot, IconKind kind);
  void Color_Icon(int slot, const Vector3& color);

  RenderObjClass* Model = nullptr;
  RenderObjClass* IconObjects[SLOT_COUNT] = {};
  IconKind Icons[SLOT_COUNT] = {};
  Vector3 Colors[SLOT_COUNT];
  std::string ModelName;
  bool ModelHidden = false;
  int FlashSlot = -1;
  float FlashTime = 0.0f;
};
