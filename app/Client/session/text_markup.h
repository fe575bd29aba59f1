#pragma once
// Strip_Markup: removes the tags of a text shown on the game's screens. Every character from a "<" up
// to and including the next ">" is dropped. The text changes only when at least one ">" closed such a
// tag; an unclosed "<" then also drops the rest of the text. A text without a closed tag stays exactly
// as it was.

#include <string>

void Strip_Markup(std::string& text);
