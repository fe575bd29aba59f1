#pragma once
// TextEntryClass: the description of one piece of screen text, one section "STR-%d" or "WRAP-%d" of a
// screen-text INI file: its model and sub-object, fonts, colours, blend, layout, timing, sounds and
// effects. The font database files the entries of the loaded files by StringID; text objects keep
// copies of their own. A StringID beginning with an upper-case "W" is laid out as wrapped lines.

#include <string>

#include "engine/math/vector2.h"

class TextEntryClass {
 public:
  static constexpr int MAX_EFFECTS = 4;

  std::string StringID = "NewStringInfo";
  std::string LineKey;
  std::string String;
  std::string RenderObj;
  std::string Attach;
  int BlendType = 0;
  int AltBlendType = 0;
  std::string FontType = "space6";
  std::string AltFontType = "space6";
  std::string Color = "WHITE";
  std::string AltColor = "BLACK";
  int Justify[2] = {1, 3};
  Vector2 Offset;
  Vector2 Target;
  Vector2 BoxOffset;
  float Width = 0.0f;
  float Wait = 0.0f;
  float TimeSpacing = 0.0f;
  float TriggerTime = 1.0f;
  float Spacing = 1.0f;
  float WrapWidth = 0.0f;
  bool Rotate90 = false;
  bool Underline = false;
  std::string SoundOnID;
  float SoundOnVol = 1.0f;
  float SoundOnDur = -1.0f;
  std::string SoundOverID;
  float SoundOverVol = 1.0f;
  float SoundOverDur = -1.0f;
  std::string SoundClickID;
  float SoundClickVol = 1.0f;
  float SoundClickDur = -1.0f;
  std::string EffectOn[MAX_EFFECTS];
  std::string EffectConst[MAX_EFFECTS];
  std::string EffectOff[MAX_EFFECTS];
  std::string MouseOver[MAX_EFFECTS];
  std::string MouseClick[MAX_EFFECTS];
  std::string EffectTriggered[MAX_EFFECTS];

  // Entries whose StringID begins with an upper-case W are laid out as wrapped lines.
  bool Is_Wrapped() const { return !StringID.empty() && StringID[0] == 'W'; }
};
