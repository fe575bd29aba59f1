#pragma once
// The cockpit's loot and harvest windows: an inventory window of a wreck's cargo (kind HULK_CARGO) or of
// a harvested object's resources (kind HARVEST_CARGO) inside a frame model of its own, "PSI09A": eight
// slot buttons "PSI09A.s00".."PSI09A.s07" in four rows of two, a slider paging them a row at a time, a
// close button "X_SPECIALS" and a background between the buttons.
//
// The cockpit makes both windows once, keeps them inactive and switches them. Each activation puts the
// frame into the view's interface scene and plays its opening animation "PSI09A.PSI09A-1" once; each
// deactivation queues the same animation backwards (removing itself when done) and takes the frame out
// of the scene. The frame's animations advance every frame, active or not, so that the closing run ends
// while the window is hidden. The close button asks the owning cockpit to close the window.
//
// A missing frame model is reported ("!robj") and leaves a window without buttons, which activates and
// deactivates harmlessly. Main thread only.

#include <cstdint>
#include <memory>

#include "app/Client/inventory/inv_interface.h"

class CockpitInterface;
class GadgetInvSlider;
class SubObjectButtonClass;
class UIMeshClass;

class CockpitInvInterface : public InvInterface {
 public:
  enum : uint32_t { COMMAND_CLOSE = 9, COMMAND_SLIDER = 10, COMMAND_BACKGROUND = 4095 };
  static constexpr const char* MODEL = "PSI09A";
  static constexpr const char* SLOT_PATTERN = "PSI09A.s%02d";
  static constexpr const char* OPEN_ANIMATION = "PSI09A.PSI09A-1";
  static constexpr const char* CLOSE_BUTTON = "X_SPECIALS";
  static constexpr int SLOT_COUNT = 8;
  static constexpr int ROWS = 4;
  static constexpr int COLUMNS = 2;
  static constexpr uint32_t CLOSE_EVENT_MASK = 85;
  static constexpr uint32_t CLOSE_BUTTON_FLAGS = 3;

  // inventory_type: HULK_CARGO for the loot window, HARVEST_CARGO for the harvest window.
  CockpitInvInterface(CockpitInterface* owner, SpaceClientClass* client, int32_t inventory_type);

  // The inventory's set-up, then the frame model with its slot buttons, close button, slider and background.
  void Init() override;
  void Activate() override;
  void Deactivate() override;
  bool Handle_Command(uint32_t command) override;
  // The frame's animations, then the inventory's frame step.
  void Think() override;
  void Think_Inactive() override;

  CockpitInterface* Peek_Owner() const { return Owner; }
  UIMeshClass* Peek_Frame() const { return Frame.get(); }
  SubObjectButtonClass* Peek_Close_Button() const { return CloseButton; }
  GadgetInvSlider* Peek_Slider() const { return Slider; }
  // True from an activation that started the opening animation to the next deactivation.
  bool Is_Open() const { return Open; }

 protected:
  ~CockpitInvInterface() override;

 private:
  void Restart_Frame_Animation(bool closing);

  CockpitInterface* Owner;
  std::unique_ptr<UIMeshClass> Frame;
  SubObjectButtonClass* CloseButton = nullptr;
  GadgetInvSlider* Slider = nullptr;
  bool Open = false;
};
