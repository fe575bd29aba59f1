#pragma once
// The poster: the last step of making a character. The figure stands on the left and its ship floats on
// the right, each in a poster ship view, over a background of the character's race, under an editable
// heading (the slot's label). Next stores the records and saves the slot; a picture of the poster goes
// to the desktop as "PosterNN.jpg" (buttons and cursor hidden for that frame); previous goes back to the
// ship editor; Escape asks whether to quit.
//
// Screen model "FE_POSTER00" with the texts "FA_FE14A.INI"; backgrounds "Fe_Poster03", "Fe_Poster04" and
// "Fe_Poster02" for races 0, 1 and 2.

#include <memory>

#include "Tools/Pelloran/character_file.h"
#include "app/Client/interface/interface_view.h"
#include "app/Client/figures/ship_pip.h"
#include "app/Client/screens/ui_screen_parts.h"

class CharacterViewClass;
class DecalMaterialManagerClass;
class LoginTaskClass;
class ShipModelClass;
class SubObjectButtonClass;
class TextGadgetClass;
struct FlashingGadgetEvent;

// A picture-in-picture view of the poster: lights by race that stay fixed to the view, a slow bob of the
// ship, a trackball turn with the mouse that coasts on after a quick drag, and a camera offset.
class PosterShipView : public ShipPIPGadget {
 public:
  static constexpr float BOB_AMPLITUDE = 2.0f;
  static constexpr float COAST_DAMPING = 0.99f;

  PosterShipView(int kind, float scale);

  void Setup_Lights(int race) override;
  void Update() override;
  void Set_Object(RenderObjClass* model) override;
  void Replace_Object(RenderObjClass* model) override;
  void Reset_View() override;
  void Update_Camera() override;
  bool Fire_Event(InputEvent& event, float x, float y, uint32_t flags) override;
  virtual void Set_Camera_Offset(float x, float y);

  // ---- probe ----
  float Get_Scale() const { return Scale; }
  bool Is_Coasting() const { return Coasting; }
  const Matrix3x4& Get_View_Transform() const { return Cam; }
  const Matrix3x4& Get_Rest_Transform() const { return Rest; }
  const Vector3& Get_Key_Direction() const { return KeyDir; }
  const Vector3& Get_Fill_Direction() const { return FillDir; }

  // The seconds of the engine clock (tests may give their own).
  static void Set_Time_Source(float (*source)());

 private:
  void Take_Rest_Transform();
  void Orbit_View(float x0, float y0, float x1, float y1);
  void Normalised(int mx, int my, float& x, float& y) const;

  float Scale;
  Matrix3x4 Rest;
  Matrix3x4 Cam;
  float OffsetX = 0.0f, OffsetY = 0.0f;
  bool Coasting = false;
  Vector3 KeyDir{0, 0, -1};
  Vector3 FillDir{0, 0, -1};
  int LastX = 0, LastY = 0;
};

class PosterInterface : public InterfaceClass {
 public:
  enum : uint32_t {
    COMMAND_NEXT = 1, COMMAND_PICTURE = 2, COMMAND_EDIT_HEADING = 3, COMMAND_PREVIOUS = 4, COMMAND_HEADING = 5,
    COMMAND_QUIT = 6, COMMAND_VIEWS = 7,
  };
  static constexpr const char* SCREEN_MODEL = "FE_POSTER00";
  static constexpr const char* TEXT_FILE = "FA_FE14A.INI";
  static constexpr int HEADING_LENGTH = 128;
  static constexpr float HEADING_WIDTH = 620.0f;

  explicit PosterInterface(CharacterViewClass* view);

  bool Handle_Command(uint32_t command) override;
  void Think() override;
  void Show_Buttons(bool on);

  // ---- probe ----
  bool Are_Buttons_On() const { return ButtonsOn; }
  bool Is_Picture_Requested() const { return PictureRequested; }
  // A picture asked for is drawn and written over the next frames.
  bool Is_Animating() const override { return PictureRequested; }
  bool Are_Buttons_Hidden() const { return ButtonsHidden; }
  bool Is_Editing_Heading() const { return EditingHeading; }
  const std::string& Get_Last_Picture() const { return LastPicture; }
  PosterShipView* Peek_Figure_View() const { return FigureView; }
  PosterShipView* Peek_Ship_View() const { return ShipView; }
  TextGadgetClass* Peek_Heading() const { return Heading; }
  SubObjectButtonClass* Peek_Button(uint32_t command) const;
  const CharacterLabelClass& Get_Label() const { return *Label; }
  const ui_screen::ScreenTexts& Get_Texts() const { return Texts; }

  // The background model of a race (races outside 0..2 use race 0's).
  static const char* Background_Of(int race);

 protected:
  ~PosterInterface() override;

 private:
  void On_Gadget_Flashing(FlashingGadgetEvent* event, GadgetClass* sender);
  void Show_Button_Parts(bool show);
  void Clip_Heading();

  CharacterViewClass* View;
  LoginTaskClass* Task;
  RenderObjClass* Model = nullptr;
  ui_screen::ScreenTexts Texts;
  SubObjectButtonClass* Buttons[4] = {};
  std::unique_ptr<DecalMaterialManagerClass> Decals;
  std::unique_ptr<ShipModelClass> Ship;
  PosterShipView* FigureView = nullptr;
  PosterShipView* ShipView = nullptr;
  TextGadgetClass* Heading = nullptr;
  CharacterLabelClass OwnLabel;
  CharacterLabelClass* Label = &OwnLabel;
  std::string ShownHeading;
  std::string LastPicture;
  bool ButtonsOn = true;
  bool PictureRequested = false;
  bool ButtonsHidden = false;
  bool EditingHeading = false;
  bool OwnQuitBox = false;
};
