#pragma once
// A framed window in which one of the browser's numbered pages shows inside the game screen: the frame,
// the title and the close button are the window's own, the page is opened over the model's part
// "BROWSER" on the fifth frame after the window was laid out, so that the frame has been placed. The
// software cursor is hidden while the window is active. Pages are always the page table's own
// addresses; where the platform has no browser component, the frame shows without a page.

#include <string>

#include "app/Client/options/option_dialog.h"

class PopupBrowserInterface : public OptionDialogBase {
 public:
  static constexpr int OPEN_DELAY_FRAMES = 5;
  PopupBrowserInterface(ChatPanelInterface* panel, std::shared_ptr<OptionServices> services, int page, const char* title);
  ~PopupBrowserInterface() override;
  void Load_Layout() override;
  void Activate() override;
  void Deactivate() override;
  void Think() override;
  void Update();
  bool Handle_Command(uint32_t command) override;

  int Get_Page() const { return Page; }
  const std::string& Get_Title() const { return Title; }
  int Get_Countdown() const { return Countdown; }
  bool Was_Page_Asked() const { return PageAsked; }

 private:
  int Page;
  std::string Title;
  int Countdown = 0;
  bool PageAsked = false;
};
