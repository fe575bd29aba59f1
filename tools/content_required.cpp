// What the creator's front, introduction and end screens and its shared services read by name. The
// tests hold the archive against these tables.

#include "tools/sample_content.h"

#include <cstdio>

// The list is built once, by the lambda on the first call, and the returned reference stays valid
// until the program ends. Fixed names come first; the numbered animations and the names held in
// other tables are appended after them, so those tables stay the one place to edit.
const std::vector<std::string>& Required_Files() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> v = {
        "fontsys.ini", "fontcode.ini", "fontart.ini", "fc_default.ini", "dialogbox.ini", "fc_dialogbox.ini", "dynawin.ini",
        "sounds.ini", "tutorialdef.ini", "avatardef.ini", "personalities\\Personality00.ini", "personalities\\Personality01.ini",
        "FE_Front.ini", "FA_FE01B.INI", "FE_End.ini", "fe_button.tga",
        "click01.wav", "hover01.wav", "ButtonClick02.wav", "planet_spin.wav", "avatar_delete.wav", "avatar_highlight.wav",
        "Roll_Select02b.wav", "fontclick.wav", "fe_music.mp3", "envmaps.ini", "env_cloth.tga", "env_hull.tga", "refl_default.tga",
        "refl_100000.tga", "nlp\\lexicon00.ini"};
    // Gives six names, AMHANIM00.q3d to AMHANIM02.q3d and the same three for AF.
    for (const char* g : {"AM", "AF"}) {
      for (int n = 0; n < 3; ++n) v.push_back(std::string(g) + "HANIM0" + std::to_string(n) + ".q3d");
    }
    // A model added to Required_Models is demanded as a file here too, even if its list of names
    // is empty.
    for (const RequiredModel& m : Required_Models()) v.push_back(m.File);
    for (const std::string& f : Strip_Font_Files()) v.push_back(f);
    for (const std::string& f : Cursor_Files()) v.push_back(f);
    for (const std::string& f : Narration_Files()) v.push_back(f);
    // The second number starts at 1, not 0: sixteen names from ABANIM00-01.q3d to ABANIM01-08.q3d.
    for (int p = 0; p < 2; ++p) {
      for (int n = 1; n <= 8; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "ABANIM%02d-%02d.q3d", p, n);
        v.push_back(name);
      }
    }
    return v;
  }();
  return files;
}

// Pairs each model file with the names it has to contain. The leading space in names such as "
// LEFTHAND" is part of the name. The screen entries repeat node names given in Add_Screen_Files,
// so renaming a button there needs the same change here.
const std::vector<RequiredModel>& Required_Models() {
  static const std::vector<RequiredModel> models = {
      {"FE_Front.q3d", {"BUTTON_NEXT", "BUTTON_EXIT"}},
      {"FE01B.q3d", {"EXIT", "BUTTON_NEW"}},
      {"FE_End.q3d", {"LOGO00", "LOGO01", "LOGO02", "LOGO03", "WEBSITE_BUTTON", "EXIT"}},
      {"COMP00A.q3d", {"box02"}},
      {"FE_NARRATOR01.q3d", {"platform", "NARRATOR"}},
      {"AMDEFAULTSKEL.q3d", {"skel_reference", "K_HEAD", " LEFTFOREARM", " LEFTHAND", " RIGHTFOREARM", " RIGHTHAND"}},
      {"AFDEFAULTSKEL.q3d", {"skel_reference", "K_HEAD", " LEFTFOREARM", " LEFTHAND", " RIGHTFOREARM", " RIGHTHAND"}},
      {"AMHSKEL.q3d", {"HEAD", "JAW", "BROW", "EYES"}},
      {"AFHSKEL.q3d", {"HEAD", "JAW", "BROW", "EYES"}},
      {"ANPCBODY000.q3d", {}},
      {"ANPCHEAD000.q3d", {}},
      {"avcollision.q3d", {"avcollision"}},
  };
  return models;
}
