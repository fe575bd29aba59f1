#pragma once
// The game's end screen: four shop logos and an exit button over "end_screen00", and a 30-second
// countdown ("EXIT_end_screen00" shows "Exit in %d sec"). A logo leaves its page with the browser's page
// host and quits; exit, Escape or the end of the countdown quit without a page. Enter does nothing here.
// Program time drives the countdown; a long frame counts at most half a second.

#include <cstdint>

#include "app/Client/interface/interface_view.h"
#include "app/Client/screens/ui_screen_parts.h"

class CharacterViewClass;
class LayerClass;
class LoginTaskClass;
class RenderObjClass;

class PopupMessageInterface : public InterfaceClass {
 public:
  static constexpr int NUM_SITES = 4;
  static constexpr uint32_t COMMAND_EXIT = 5;
  static constexpr float COUNTDOWN_SECONDS = 30.0f;
  static constexpr float LONGEST_STEP = 0.5f;
  static const char* const SITES[NUM_SITES];

  PopupMessageInterface(CharacterViewClass* view, const LayerClass& layer);

  void Think() override;
  bool Handle_Command(uint32_t command) override;
  float Get_Elapsed() const { return Elapsed; }
  RenderObjClass* Peek_Model() const { return Model; }

  // Leaves the site's page with the page host (an address stored before stays); a site out of range is
  // reported and leaves nothing.
  static void Open_Site(int site);

 protected:
  ~PopupMessageInterface() override;

 private:
  CharacterViewClass* View;
  LoginTaskClass* Task;
  RenderObjClass* Model = nullptr;
  float Elapsed = -1.0f;
  ui_screen::ScreenTexts Texts;
};
