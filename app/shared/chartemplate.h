#pragma once
// Character templates: every player character starts from one of nine templates, one for each pair of
// race (0..2) and profession (0 warrior, 1 tradesman, 2 explorer). Index = race * 3 + profession.

constexpr unsigned int NUMBER_PLAYER_RACES = 3;
constexpr unsigned int MAX_PLAYER_PROFESSIONS = 3;
constexpr unsigned int NUM_CHAR_TEMPLATES = 9;

// The template index; a race or profession out of range is reported and gives NUM_CHAR_TEMPLATES
// (no template). Negative values passed in count as large unsigned numbers and are refused alike.
unsigned int Get_Char_Template(unsigned int race, unsigned int prof);

// The template's name ("Enforcer", "Tradesman", ...); an index of 9 or more is reported and gives null.
const char* Get_Char_Template_Name(unsigned int template_idx);
