#pragma once
// The class selection screen: the user picks the race and profession of a new character.
//
// A planet (view object 1, "fe_class01") carries nine class emblems and turns, the shorter way round,
// so that the chosen class faces the camera; beside the narrator stand a male and a female sample figure
// of the class. The class's title, subtitle, four information lines and up to seven statistic bars come
// from "fa_fe_class00.ini" (sections "CLASS-<race><profession>", keys Info0..3 and Stat0..6), which is
// also the screen's text file. Three classes are closed unless the program runs with
// "-NOCLASSRESTRICTIONS". Confirm writes a fresh description of the class (keeping the gender) into
// the view and goes on; back returns to the introduction when the user came from there, else one step.

#include <cstdint>

#include "Qflib/ini.h"
#include "app/Client/interface/interface_view.h"
#include "app/Client/screens/ui_screen_parts.h"

class CharacterViewClass;
class GadgetClass;
class LayerClass;
class LoginTaskClass;
class RenderObjClass;
class SubObjectButtonClass;
struct FlashingGadgetEvent;

class ClassSelectInterface : public InterfaceClass {
 public:
  static constexpr int CLASS_COUNT = 9;
  static constexpr int BUTTON_COUNT = 14;
  static constexpr int STAT_COUNT = 7;
  static constexpr float TURN_SECONDS = 1.0f;
  enum : uint32_t {
    COMMAND_CONFIRM = 1,
    COMMAND_BACK = 2,
    COMMAND_PREVIOUS = 3,
    COMMAND_NEXT = 4,
    COMMAND_DETAILS = 5,
    COMMAND_FIRST_CLASS = 6,
    COMMAND_QUIT = 16,
  };

  struct ClassInfo {
    int Race;
    int Profession;
    float Angle;  // the planet's angle (degrees) that shows the class's emblem
    bool Restricted;
    const char* DisplayName;
  };
  static const ClassInfo ClassTable[CLASS_COUNT];

  ClassSelectInterface(CharacterViewClass* view, const LayerClass& layer);

  void Think() override;
  bool Handle_Command(uint32_t command) override;

  // The class after index, forwards or backwards, skipping the closed ones unless the switch is given.
  static int Next_Class(int index, bool forward);
  static bool Classes_Unrestricted();
  // The target of a turn from start to angle: the difference cut to whole degrees and taken the
  // shorter way round.
  static float Turn_Target(float start, float angle);
  // The template name of a class ("Enforcer", ...).
  static const char* Template_Name(int index);

  // ---- state (tests) ----
  int Get_Class() const { return Class; }
  float Get_Planet_Angle() const { return PlanetAngle; }
  float Get_Start_Angle() const { return StartAngle; }
  float Get_Target_Angle() const { return TargetAngle; }
  float Get_Turn_Left() const { return TurnLeft; }
  bool Is_Blocked() const { return Blocked; }
  // While the planet turns (and the frame after, while the buttons are still dimmed) a click waits
  // for the turn's end; a box over the screen takes its own clicks.
  bool Is_Input_Deferred() const override { return !Blocked && (TurnLeft > 0.0f || TurnDimmed); }
  SubObjectButtonClass* Peek_Button(uint32_t command) const {
    return command >= 1 && command <= uint32_t(BUTTON_COUNT) ? Buttons[command - 1] : nullptr;
  }
  RenderObjClass* Peek_Stat_Bar(int index) const { return index >= 0 && index < STAT_COUNT ? Stats[index] : nullptr; }

 protected:
  ~ClassSelectInterface() override;

 private:
  void Show_Class();
  void Update_Planet(float dt);
  void Set_Buttons_Enabled(bool on);
  void Apply_Class_Restrictions();
  void Queue_Class_Lines(int index);
  void Rotate_Bone(const char* bone, float radians);
  void On_Gadget_Flashing(FlashingGadgetEvent* event, GadgetClass* sender);

  CharacterViewClass* View;
  LoginTaskClass* Task;
  int Class = 0;
  SubObjectButtonClass* Buttons[BUTTON_COUNT] = {};
  RenderObjClass* Stats[STAT_COUNT] = {};
  float StartAngle = 0.0f;
  float TargetAngle = 0.0f;
  float PlanetAngle = 0.0f;
  float TurnLeft = 0.0f;
  bool TurnDimmed = false;  // the last update dimmed the buttons for a turn
  float SpinAngle = 0.0f;
  bool Blocked = false;
  INIClass Settings;
  ui_screen::ScreenTexts Texts;
};
