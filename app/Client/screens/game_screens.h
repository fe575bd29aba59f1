#pragma once
// The screens of the game's own front end by view mode, for the character view's screen factory:
// 0 end, 1 login, 2 character selection, 3 class selection, 4 appearance editor, 5 galaxy selection,
// 6 ship editor; for every other mode, none.

class CharacterViewClass;
class InterfaceClass;
class LayerClass;

InterfaceClass* Create_Game_Screen(CharacterViewClass* view, int mode, const LayerClass& layer);
