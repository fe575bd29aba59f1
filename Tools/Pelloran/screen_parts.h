#pragma once
// Pieces the creator's screens share: the screen model with its screen texts, and its buttons (sub-objects
// of the model made unique and wrapped in buttons).

#include <cstdint>
#include <string>
#include <vector>

class FontSys;
class InterfaceClass;
class RenderObjClass;
class SubObjectButtonClass;

namespace creator_screen {

constexpr const char* CLICK_SOUND = "Login_Mouse_Click";
constexpr const char* HOVER_SOUND = "Login_Mouse_Over_Buttons";
constexpr float DIM_ALPHA = 0.33f;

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
  // Draws the text at that opacity (nothing when the text is missing).
  void Set_Alpha(const char* name, float alpha) const;
  // False (reported) when the text is missing.
  bool Change(const char* name, const char* text) const;

 private:
  std::string IniName;
  RenderObjClass* Model = nullptr;
};

// A button for the model's sub-object of that name (made unique first), added to the screen with the
// command; null (reported) when the model has no such part.
SubObjectButtonClass* Add_Sub_Object_Button(InterfaceClass& screen, RenderObjClass* model, const char* name,
                                            uint32_t event_mask, uint32_t button_flags, uint32_t command);

// Enables or disables the buttons and draws their texts lit (1.0) or dim (0.33).
void Light_Buttons(const std::vector<SubObjectButtonClass*>& buttons, const ScreenTexts& texts,
                   const std::vector<const char*>& text_names, bool on);

void Play_Click();

}  // namespace creator_screen
