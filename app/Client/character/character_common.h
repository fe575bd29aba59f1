#pragma once
// Small services the character screens share: their reports, their screen texts (found without the font
// manager's fallback text, so that a missing text is known), wrapped strings and interface sounds.

#include <cstdint>

class FontSys;
class RenderObjClass;
class TextSetClass;
class SpaceClientClass;

namespace charscreens {

void Report(const char* text, const char* file, int line);
// The text set the font manager keeps for the model, or null.
TextSetClass* Text_Set(RenderObjClass* model);
// The model's text of that name, or null (no fallback).
FontSys* Find_Text(RenderObjClass* model, const char* name);
// Writes the text (mode 0); false when the model has no such text.
bool Set_Text(RenderObjClass* model, const char* name, const char* text);
// A wrapped string of the model's text set ("WRAP_..."); nothing without a set.
void Replace_Wrapped(RenderObjClass* model, const char* name, const char* text);
// An interface sound, played and forgotten.
void Play(const char* name);
// The player's game id, 0 without a client.
int32_t Player_ID(SpaceClientClass* client);
// True while the player's ship is incapacitated.
bool Is_Incapacitated(SpaceClientClass* client);

// The number of skills in the skill names table.
unsigned Skill_Count();

}  // namespace charscreens

#define CHAR_REPORT(text) ::charscreens::Report(text, TESS_SOURCE_NAME, __LINE__)
