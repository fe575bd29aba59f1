#pragma once
// StationBrowserInterface: the starbase's "Intergalactic Net" terminal, a window over the model "JWEB00"
// that shows the page host's page 3 inside the screen box of its "BROWSER" part. The page opens on the
// twentieth update after each activation and closes again at deactivation; there is no browser component
// on this platform, so the page host shows nothing and reports no page. "exit", "exit_button" and Escape
// leave the terminal through the starbase view. The software mouse cursor is hidden while the window is
// open. Main thread only.

#include <cstdint>

#include "app/Client/hud/mesh_interface.h"

class SpaceClientClass;
class StarbaseViewClass;

class StationBrowserInterface : public MeshInterfaceClass {
 public:
  static constexpr const char* MODEL = "JWEB00";
  static constexpr const char* TEXT_FILE = "FA_JWEB00.INI";
  static constexpr int PAGE = 3;
  static constexpr int32_t OPEN_DELAY = 20;
  enum : uint32_t { COMMAND_EXIT = 1, COMMAND_EXIT_BUTTON = 2, COMMAND_BACKGROUND = 4 };

  StationBrowserInterface(StarbaseViewClass* view, SpaceClientClass* client);

  // The one-time gadget step: the exit buttons, the background and Escape.
  void Build_Gadgets();
  void Activate() override;
  void Deactivate() override;
  void Think() override;
  bool Handle_Command(uint32_t command) override;

  int32_t Get_Countdown() const { return Countdown; }
  bool Is_Page_Requested() const { return PageRequested; }

 protected:
  ~StationBrowserInterface() override;

 private:
  void Close_Page();

  StarbaseViewClass* Owner;
  SpaceClientClass* Client;
  GadgetClass* ExitButtons[2] = {};
  int32_t Countdown = 0;
  bool PageRequested = false;
  bool GadgetsBuilt = false;
};
