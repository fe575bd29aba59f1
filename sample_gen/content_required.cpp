// What the creator's front, introduction and end screens and its shared services read by name. The
// tests hold the archive against these tables.

#include "sample_gen/sample_content.h"

#include <cstdio>

namespace {

// Puts one number into a printf-style name. The format must take exactly one int, since nothing
// checks it against the argument. snprintf never writes past the 32 bytes but cuts a longer result
// to 31 characters without telling the caller; the longest name made here, "Av_tele04a-1.q3d", has
// 16.
std::string Numbered(const char* format, int n) {
  char name[32];
  std::snprintf(name, sizeof name, format, n);
  // The return builds a std::string from the buffer, so the caller's copy outlives the local
  // array.
  return name;
}

}  // namespace

// Joins fixed names, numbered series and the lists of other functions into one flat list of file
// names. Nothing sorts it or drops duplicates, so a name that two sources give stands in it twice.
// Names keep the upper and lower case they are written in.
const std::vector<std::string>& Required_Files() {
  // The lambda runs once, on the first call, and later calls return the same vector. The functions
  // it calls must not call Required_Files() themselves: entering a static's initialisation again
  // while it runs is undefined behaviour.
  static const std::vector<std::string> files = [] {
    std::vector<std::string> v = {
        "fontsys.ini", "fontcode.ini", "fontart.ini", "fc_default.ini", "dialogbox.ini", "fc_dialogbox.ini", "dynawin.ini",
        "sounds.ini", "tutorialdef.ini", "avatardef.ini", "personalities\\Personality00.ini", "personalities\\Personality01.ini",
        "FE_Front.ini", "FA_FE01B.INI", "FE_End.ini", "fe_button.tga",
        "click01.wav", "hover01.wav", "ButtonClick02.wav", "planet_spin.wav", "avatar_delete.wav", "avatar_highlight.wav",
        "Roll_Select02b.wav", "fontclick.wav", "fe_music.mp3", "envmaps.ini", "env_cloth.tga", "env_hull.tga", "refl_default.tga",
        "refl_100000.tga", "nlp\\lexicon00.ini", "FA_FE12B.ini", "fa_fe_class00.ini", "fa_fe_avatar00.ini", "FE01C-1.q3d",
        "FE01C-10.q3d", "FE12B-1.q3d", "ATATTOO00.tga", "ATATTOO01.tga", "ATATTOO02.tga", "ATATTOO03.tga"};
    // Adds "FE01C-5.q3d" to "FE01C-9.q3d", without padding. Numbers 1 and 10 stand in the fixed
    // list above, and 2 to 4 are not required.
    for (int n = 5; n <= 9; ++n) v.push_back("FE01C-" + std::to_string(n) + ".q3d");
    // The two-digit padding matters: 1 gives "fe_stats01.q3d" and 10 gives "fe_stats10.q3d".
    for (int n = 1; n <= 10; ++n) v.push_back(Numbered("fe_stats%02d.q3d", n));
    for (int n = 1; n <= 4; ++n) v.push_back(Numbered("Av_tele%02da-1.q3d", n));
    // Add_Palettes writes its pictures from this same list, so a palette added there is both
    // written and required without a change here.
    for (const std::string& f : Palette_Files()) v.push_back(f);
    for (const std::string& f : Ship_Part_Files()) v.push_back(f);
    for (const char* f : {"decal_textures.ini", "secret_decal_textures.ini", "decal_swatches.ini", "swatch00.q3d", "default.tga", "BLACK.TGA",
                          "metal_equivalent_rgbs.ini", "fa_ship01.ini", "fa_ship02.ini", "fa_ship03.ini", "fa_ship04.ini", "FA_FE14A.INI",
                          "Fe_Poster02.q3d", "Fe_Poster03.q3d", "Fe_Poster04.q3d"}) {
      v.push_back(f);
    }
    for (const std::string& f : Avatar_Attachment_Files()) v.push_back(f);
    // Gives "AMHANIM00.q3d" to "AMHANIM02.q3d" and the same three for "AF". The first zero is part
    // of the text, so a count above 10 would make three-digit names.
    for (const char* g : {"AM", "AF"}) {
      for (int n = 0; n < 3; ++n) v.push_back(std::string(g) + "HANIM0" + std::to_string(n) + ".q3d");
    }
    // Takes only the file name of each model; the bone names stay in Required_Models(). A model
    // added to that table becomes a required file by itself, so it needs no second entry here.
    for (const RequiredModel& m : Required_Models()) v.push_back(m.File);
    for (const SampleFont& f : Sample_Fonts()) v.push_back(f.File);
    for (const std::string& f : Cursor_Files()) v.push_back(f);
    for (const std::string& f : Narration_Files()) v.push_back(f);
    for (int p = 0; p < 2; ++p) {
      for (int n = 1; n <= 8; ++n) {
        // Numbered() takes a single number and these names hold two, hence the separate buffer.
        // The loops give 2 x 8 = 16 names, from "ABANIM00-01.q3d" to "ABANIM01-08.q3d": the first
        // number counts from 0, the second from 1.
        char name[48];
        std::snprintf(name, sizeof name, "ABANIM%02d-%02d.q3d", p, n);
        v.push_back(name);
      }
    }
    return v;
  }();
  // The reference stays valid until the program's statics are destroyed, so callers may keep it
  // without copying the list.
  return files;
}

// Pairs each model file with the names that must be found in it; an empty list asks for the file
// alone. The table is a static of its own, built on first use, so it makes no difference whether
// this or Required_Files() is called first.
const std::vector<RequiredModel>& Required_Models() {
  // The spelling of each name is part of the data. Some begin with a blank (" LEFTHAND"), some
  // stop at 15 characters ("shirt_style_lef", "pant_style_righ"), and case differs between models
  // ("enforcer" in "fe_class00.q3d", "Enforcer" in "fe_class01.q3d"). Tidying one here makes it a
  // different string from the bone's name.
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
      {"avatar_shadow.q3d", {"avatar_shadow"}},
      {"ANPCBODY001.q3d", {}},
      {"ANPCHEAD001.q3d", {}},
      {"av_tele01.q3d", {"beam", "ring"}},
      {"av_tele02.q3d", {"beam", "ring"}},
      {"av_tele03.q3d", {"beam", "ring"}},
      {"av_tele04.q3d", {"beam", "ring"}},
      {"FE01C.q3d", {"CAMERA", "DUDE00", "DUDE01", "DUDE02", "DUDE03", "DUDE04"}},
      {"FE12B.q3d", {"name00", "name01", "name02", "name03", "name04", "delete", "continue", "cancel"}},
      {"FE_ROOM.q3d", {"floor"}},
      {"fe_class00.q3d", {"confirm", "exit", "shirt_style_lef", "shirt_style_rig", "detail", "enforcer", "tradesman", "sentinel",
                          "warrior", "defender", "explorer", "stats01", "stats02", "stats03", "stats04", "stats05", "stats06", "stats07"}},
      {"fe_class01.q3d", {"CAMERA", "planet", "Enforcer", "Tradesman", "Scout", "Defender", "Seeker", "Explorer", "Warrior",
                          "Privateer", "Sentinel", "Enforcer03", "Tradesman03", "Scout03", "Defender03", "Seeker03", "Explorer03",
                          "Warrior03", "Privateer03", "Sentinel03"}},
      {"FE_NAR_AGG.q3d", {"platform", "NARRATOR", "male", "female"}},
      {"fe_avatar00.q3d", {"gender_tab", "head_tab", "body_tab", "random", "turn", "turn_left", "turn_right", "zoom_in", "zoom_out",
                           "pan", "pan_up", "pan_down", "pan_left", "pan_right", "confirm", "exit", "hair_left", "hair_right",
                           "beard_left", "beard_right", "head_type_left", "head_type_right", "face_left", "face_right",
                           "tattoo_left", "tattoo_right", "eye_left", "eye_right", "ear_left", "ear_right", "hair_color",
                           "eye_color", "skin_color", "scale_in", "scale_out", "shirt_style_lef", "shirt_style_rig",
                           "pant_style_left", "pant_style_righ", "p_shirt_color", "s_shirt_color", "p_pant_color",
                           "s_pant_color", "move_up", "move_down", "move_left", "move_right", "metal00", "metal01", "metal02",
                           "COLOR_PALETTE", "PULL_COLOR", "FRAME_COLOR", "BODY_AREA", "BODY_PULL", "HEAD_AREA", "HEAD_PULL",
                           "turn_down", "turn_up"}},
      {"BONE_HOV01A.q3d", {"NewShipScale"}},
      {"dw_frame.q3d", {"RIGHT", "TOP_LEFT", "TOP_RIGHT", "BOTTOM", "BOTTOM_RIGHT", "FILL"}},
      {"dw_button.q3d", {"RIGHT", "TOP_LEFT", "TOP_RIGHT", "BOTTOM", "BOTTOM_RIGHT", "FILL"}},
      {"dw_panel.q3d", {"FILL"}},
      {"FA_SHIP01.q3d", {"HULL_TAB", "INSIGNIA_TAB", "NAME_TAB", "PAINT_TAB", "CONFIRM", "EXIT", "RANDOM", "TURN_UP", "TURN_DOWN",
                         "TURN_LEFT", "TURN_RIGHT", "PAN_LEFT", "PAN_RIGHT", "PAN_UP", "PAN_DOWN", "ZOOM_IN", "ZOOM_OUT", "PAN", "TURN",
                         "HULL_LEFT", "HULL_RIGHT", "WING_LEFT", "WING_RIGHT"}},
      {"FA_SHIP02.q3d", {"HULL_TAB", "CONFIRM", "EXIT", "RANDOM", "TURN", "PAN", "FLAT", "GLOSSY", "METAL00", "METAL01", "METAL02",
                         "PRIMARY", "SECONDARY", "HULL", "WING", "PROFESSION", "ENGINE", "COLOR_PALETTE", "PULL_COLOR"}},
      {"FA_SHIP03.q3d", {"HULL_TAB", "CONFIRM", "EXIT", "RANDOM", "TURN", "PAN", "D00", "D01", "D02", "D03", "D04", "D05", "D06", "D07",
                         "D08", "D09", "LEFT", "RIGHT"}},
      {"FA_SHIP04.q3d", {"HULL_TAB", "CONFIRM", "EXIT", "RANDOM", "TURN", "PAN", "NAME", "COLOR_PALETTE", "PULL_COLOR"}},
      {"FE_POSTER00.q3d", {"BUTTON_NEW", "BUTTON_EMAIL", "BUTTON_SAVE", "EXIT", "BOX01"}},
      {"STH11.q3d", {"~01", "~02", "~03_01", "~03_02", "decal01", "decal02", "namedecal"}},
      {"SOH21.q3d", {"~01", "~02", "~03_01", "~03_02", "decal01", "decal02", "namedecal"}},
      {"SKH31.q3d", {"~01", "~02", "~03_01", "~03_02", "decal01", "decal02", "namedecal"}},
      {"SKP21.q3d", {"~weap_01", "~weap_02"}},
  };
  return models;
}
