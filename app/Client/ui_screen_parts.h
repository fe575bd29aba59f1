#pragma once
// Pieces the front end's game screens share: the screen texts of a model, buttons over named parts of a
// model, the login task of a character view, and fire-and-forget sounds.

#include <cstdint>
#include <string>
#include <vector>

#include "app/Packets/galaxy_entry.h"
#include "app/input/input_event.h"

class AvatarDescClass;
class CharacterViewClass;
class FontSys;
class InterfaceClass;
class LoginTaskClass;
class RenderObjClass;
class SubObjectButtonClass;
class GadgetClass;
struct FlashingGadgetEvent;

namespace ui_screen {

constexpr const char* CLICK_SOUND = "Login_Mouse_Click";
constexpr const char* HOVER_SOUND = "Login_Mouse_Over_Buttons";
constexpr float DIM_ALPHA = 0.33f;
constexpr uint16_t KEY_TAB = 9;
constexpr uint16_t KEY_ENTER = 13;
constexpr uint16_t KEY_ESCAPE = 27;

// The screen texts of a model: the text file is loaded and the model's texts made; both are let go on
// Release (or destruction).
class ScreenTexts {
 public:
  ScreenTexts() = default;
  ~ScreenTexts() { Release(); }
  ScreenTexts(const ScreenTexts&) = delete;
  ScreenTexts& operator=(const ScreenTexts&) = delete;

  void Load(const char* ini_name, RenderObjClass* model);
  void Release();
  // The model's text of that name, or null.
  FontSys* Find(const char* name) const;
  // Draws the text at that opacity and marks it for a rebuild (nothing when the text is missing).
  void Set_Alpha(const char* name, float alpha) const;
  // False (reported) when the text is missing. A wrapped text is laid out again in its lines.
  bool Change(const char* name, const char* text) const;

 private:
  std::string IniName;
  RenderObjClass* Model = nullptr;
};

// A button for the model's part of that name (made unique first), added to the screen with the command;
// null (reported) when the model has no such part.
SubObjectButtonClass* Add_Part_Button(InterfaceClass& screen, RenderObjClass* model, const char* name,
                                      uint32_t event_mask, uint32_t button_flags, uint32_t command);

// A key event with that code and no modifier.
InputEvent Key(uint16_t code);

// The login task behind a view (null, reported, when the view has none).
LoginTaskClass* Login_Task_Of(CharacterViewClass* view);

// Brings a description read from outside into range: race and profession 0..2, gender 0..1, body and
// trouser styles 0..2, every other part number at least 0; what is out of range becomes 0. True when
// anything changed.
bool Sanitize_Desc(AvatarDescClass& desc);

// True while the view's dialog box is up.
bool Dialog_Open(CharacterViewClass* view);

void Play(const char* sound);

// The engine's last frame in seconds (0 for a frame that is no number or negative).
float Frame_Seconds();

// The gadget of a flashing event when it flashes under the pointer (the hover sound's test); null
// events and gadgets are reported.
GadgetClass* Flashing_Under_Pointer(FlashingGadgetEvent* event);

}  // namespace ui_screen

// What the game's screens need of the session: by default the login task's galaxy list and its reply to
// the creation request (taking a reply clears it from the task, so the same reply again counts again), and
// a narrator that has always finished speaking (the figures speak no named tutorials yet). Tests and the
// game install their own.
class FrontEndSessionServices {
 public:
  virtual ~FrontEndSessionServices() = default;
  // The galaxies of the account's character list, in the server's order (the login task's).
  virtual std::vector<GalaxyEntryClass> Get_Galaxies(LoginTaskClass* task);
  // The reply to the creation request: 0 none, 1 approved, 2 refused (with its error code); taking it
  // clears it.
  virtual int Take_Reply(LoginTaskClass* task, int& error);
  // The narrator speaks a named tutorial; true once it has finished speaking it.
  virtual void Speak(CharacterViewClass* /*view*/, const char* /*tutorial*/) {}
  virtual bool Has_Finished(CharacterViewClass* /*view*/, const char* /*tutorial*/) { return true; }
};
FrontEndSessionServices& Session_Services();
// Installs services (null restores the empty set); returns the previous ones (null for the empty set).
FrontEndSessionServices* Set_Session_Services(FrontEndSessionServices* services);

