#pragma once
// The character view's figures are avatars: these services make and drive AvatarClass figures for it.

class CharacterFigureServices;

// The avatar figure services (one set for the program).
CharacterFigureServices& Avatar_Figures();
