#pragma once
// HotKeysInterface: a window without model that binds the targeting and combat keys of the space views
// and carries them out: autofollow, fire all weapons, next and previous (context) target, the five
// group rows, the nearest player, attacker, enemy, friend, navigation point and object, and the player
// itself. The keys act only while the main view is current; elsewhere (a starbase) they are not taken.
// Main thread only.

#include <cstdint>

#include "app/Client/interface/interface_view.h"

class HudSessionLink;

class HotKeysInterface : public InterfaceClass {
 public:
  static constexpr int COMMAND_COUNT = 18;
  enum : uint32_t {
    CMD_AUTOFOLLOW = 0,
    CMD_FIRE_ALL = 1,
    CMD_NEXT_CONTEXT = 2,
    CMD_PREV_CONTEXT = 3,
    CMD_NEXT = 4,
    CMD_PREV = 5,
    CMD_GROUP_1 = 6,
    CMD_NEAR_PLAYER = 11,
    CMD_NEAR_ATTACKER = 12,
    CMD_NEAR_ENEMY = 13,
    CMD_NEAR_FRIENDLY = 14,
    CMD_NEAR_NAVIGATION = 15,
    CMD_NEAR_OBJECT = 16,
    CMD_SELF = 17,
  };
  static constexpr uint8_t MOVE_AUTOFOLLOW = 12;
  static constexpr int8_t ACTION_FIRE_ALL = 9;
  // The action name of each command in "control_keys.ini".
  static const char* const ACTION_NAMES[COMMAND_COUNT];

  // The link is not owned (it outlives the window); the keys are those of the view it is given.
  explicit HotKeysInterface(HudSessionLink* link);

  void Add_Control_Keys(ControlKeysManager* manager) override;
  void Remove_Control_Keys(ControlKeysManager* manager) override;
  bool Handle_Command(uint32_t command) override;

 protected:
  ~HotKeysInterface() override = default;

 private:
  HudSessionLink* Link;
};
