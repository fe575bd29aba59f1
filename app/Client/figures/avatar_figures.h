#pragma once
// The character view's figures are avatars: these services make and drive AvatarClass figures for it.
// Install_Avatar_Figures puts them in place (the client's hook installation does); Remove puts back
// what was there before.

void Install_Avatar_Figures();
void Remove_Avatar_Figures();
