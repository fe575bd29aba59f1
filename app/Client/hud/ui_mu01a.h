#pragma once
// MU01AMenuInterface: the five-option menu drawn by the animated model "mu01". It only animates: an idle
// animation while shown and a short one for the option clicked. Every click is left unhandled, so the
// command ids 1 to 5 reach the view's own command handling.
//
// MenuViewClass: the small interface view of the space HUD whose only window is that menu.
//
// Main thread only.

#include <cstdint>

#include "app/Client/hud/mesh_interface.h"
#include "app/Client/interface/interface_scene.h"

class MU01AMenuInterface : public MeshInterfaceClass {
 public:
  static constexpr int OPTION_COUNT = 5;
  MU01AMenuInterface(ViewClass* view, const LayerClass& layer);

  void Load_Layout();
  void Activate() override;
  bool Handle_Command(uint32_t command) override;

 protected:
  ~MU01AMenuInterface() override = default;
};

class MenuViewClass : public UIViewClass {
 public:
  explicit MenuViewClass(void* owner);
  ~MenuViewClass() override;

  // After Init: the menu window, laid out and added to the view.
  void Create_Interfaces();
  MU01AMenuInterface* Peek_Menu() const { return Menu; }

 private:
  MU01AMenuInterface* Menu = nullptr;
};
