// The shared INI files of the sample set: fonts, colours and effects, the default and dialog texts,
// window styles, sound definitions and the tutorial step.

#include <string>
#include <vector>

#include "tools/ini_text.h"
#include "tools/q3d_builder.h"
#include "tools/sample_content.h"
#include "tools/screen_table.h"

namespace {

struct FontSlot {
  const char* File;
  const char* Id;
  float Scale;
  int Spacing;
};

// The fonts every set-up offers; entries choose them by id ("space6" is every entry's default).
constexpr FontSlot FONT_SLOTS[] = {
    {"font_small.tga", "space6", 1.0f, 2},
    {"font_med.tga", "space8", 1.0f, 2},
    {"font_large.tga", "space12", 1.0f, 3},
    {"font_large.tga", "title", 1.25f, 3},
};

void Add_Font_Setups(SampleSet& set) {
  IniText ini;
  const int modes[][2] = {{640, 480}, {800, 600}};
  for (int m = 0; m < 2; ++m) {
    const std::string s = "INIT-" + std::to_string(m);
    ini.Put(s, "ResWidth", modes[m][0]).Put(s, "ResHeight", modes[m][1]);
    for (int i = 0; i < int(std::size(FONT_SLOTS)); ++i) {
      const std::string n = std::to_string(i);
      ini.Put(s, "Font" + n, FONT_SLOTS[i].File);
      ini.Put(s, "FontID" + n, FONT_SLOTS[i].Id);
      ini.Put_Float(s, "Scale" + n, FONT_SLOTS[i].Scale);
      ini.Put(s, "Spacing" + n, FONT_SLOTS[i].Spacing);
    }
  }
  Add_Ini_File(set, "fontsys.ini", ini);
}

struct ColorDef {
  const char* Id;
  const char* Rgb;
};
struct EffectDef {
  const char* Id;
  const char* Type;
  float Initial, Intensity, Speed, Time;
  const char* Direction;
};

void Add_Colors_And_Effects(SampleSet& set, const char* file, std::initializer_list<ColorDef> colors,
                            std::initializer_list<EffectDef> effects) {
  IniText ini;
  int n = 0;
  for (const ColorDef& c : colors) {
    const std::string s = "COLOR-" + std::to_string(n++);
    ini.Put(s, "ColorID", c.Id).Put(s, "RGB", c.Rgb);
  }
  n = 0;
  for (const EffectDef& e : effects) {
    const std::string s = "EFFECT-" + std::to_string(n++);
    ini.Put(s, "EffectID", e.Id).Put(s, "EffectType", e.Type);
    ini.Put_Float(s, "Initial", e.Initial).Put_Float(s, "Intensity", e.Intensity);
    ini.Put_Float(s, "Speed", e.Speed).Put_Float(s, "Time", e.Time);
    ini.Put(s, "Direction", e.Direction).Put_Floats(s, "Offset", {0.0f, 0.0f});
  }
  Add_Ini_File(set, file, ini);
}

// One screen-text entry with the keys every label needs.
void Put_Text(IniText& ini, int index, const std::string& id, const std::string& text, const std::string& font,
              const std::string& color) {
  const std::string s = "STR-" + std::to_string(index);
  ini.Put(s, "StringID", id).Put(s, "String0", text).Put(s, "FontType", font).Put(s, "Color", color);
}

void Add_Default_Texts(SampleSet& set) {
  IniText ini;
  Put_Text(ini, 0, "DebugFont", "Text", "space6", "WHITE");
  Put_Text(ini, 1, "TOOLTIP_FONT", "Tip", "space6", "WHITE");
  Add_Ini_File(set, "fc_default.ini", ini);
}

void Add_Dialogs(SampleSet& set) {
  IniText ini;
  // Header0 supplies the font of the box text, so every type has one (a value of blanks only would
  // be trimmed away by the reader and the line dropped).
  ini.Put("YES_NO", "Header0", "Are you sure?");
  ini.Put("YES_NO", "Option0", "Yes").Put("YES_NO", "Key0", "Return");
  ini.Put("YES_NO", "Option1", "No").Put("YES_NO", "Key1", "Esc");
  ini.Put("OK", "Header0", "Notice").Put("OK", "Option0", "OK").Put("OK", "Key0", "Return");
  ini.Put("CANCEL", "Header0", "Please wait").Put("CANCEL", "Option0", "Cancel").Put("CANCEL", "Key0", "Esc");
  Add_Ini_File(set, "dialogbox.ini", ini);

  IniText fc;
  Put_Text(fc, 0, "DIALOG_INFO", "Dialog", "space8", "WHITE");
  for (int i = 0; i < 5; ++i) Put_Text(fc, 1 + i, "OPTION_INFO_" + std::to_string(i), "Option", "space8", "GOLD");
  Add_Ini_File(set, "fc_dialogbox.ini", fc);
}

constexpr const char* FRAME_MODEL = "dw_frame";

// The window frame: four corner brackets whose places two animations set, one frame per interface
// unit. The frame's origin is its top-left corner (y up). "RIGHT" carries the right corners and takes
// the width on its X; "BOTTOM" and "BOTTOM_RIGHT" (under RIGHT) take the height on their Y, so the two
// animations move no pivot in common.
void Add_Frame_Model(SampleSet& set) {
  Q3DModel model;
  model.Name = FRAME_MODEL;
  model.Tree = Q3DTree(FRAME_MODEL);
  const int right = model.Tree.Add("RIGHT", 0, {64, 0, 0});
  model.Tree.Add("TOP_LEFT", 0);
  model.Tree.Add("TOP_RIGHT", right);
  model.Tree.Add("BOTTOM", 0, {0, -32, 0});
  model.Tree.Add("BOTTOM_RIGHT", right, {0, -32, 0});
  // Each bracket: two bars meeting at the corner, pointing into the window.
  const struct {
    const char* Bone;
    float Dx, Dy;  // the directions into the window
  } corners[4] = {{"TOP_LEFT", 1, -1}, {"TOP_RIGHT", -1, -1}, {"BOTTOM", 1, 1}, {"BOTTOM_RIGHT", -1, 1}};
  for (const auto& c : corners) {
    Q3DMesh m = Make_Quad(c.Dx * 6, c.Dy * 1, 12, 2);
    m.Append(Make_Quad(c.Dx * 1, c.Dy * 6, 2, 12));
    m = Coloured(m, c.Bone, {0, 0, 0}, "frame");
    m.Materials[0].Ambient = {0, 0, 0};
    m.Materials[0].Emissive = {200, 210, 255};
    model.Add_Part(m, model.Tree.Find(c.Bone));
  }
  Add_Model_File(set, model);
}

// "dw_frame-<axis><min>": frame f puts the frame's width (x) or height (y) at min + f, up to the
// screen's size, so styles of the same minimum share it whatever their maximum.
std::string Add_Frame_Anim(SampleSet& set, char axis, int min) {
  const int max = axis == 'x' ? 640 : 480;
  const std::string name = std::string(FRAME_MODEL) + "-" + axis + std::to_string(min);
  Q3DTree tree(FRAME_MODEL);
  const int right = tree.Add("RIGHT", 0);
  tree.Add("TOP_LEFT", 0);
  tree.Add("TOP_RIGHT", right);
  const int bottom = tree.Add("BOTTOM", 0);
  const int bottom_right = tree.Add("BOTTOM_RIGHT", right);
  Q3DRawAnim a;
  a.Name = name;
  a.TreeName = FRAME_MODEL;
  a.NumFrames = static_cast<uint32_t>(max - min + 1);
  std::vector<float> values;
  for (int f = 0; f <= max - min; ++f) values.push_back(axis == 'x' ? float(min + f) : -float(min + f));
  if (axis == 'x') {
    a.Add_Translation(right, 0, values);
  } else {
    a.Add_Translation(bottom, 1, values);
    a.Add_Translation(bottom_right, 1, values);
  }
  if (set.Find(name + ".q3d") == nullptr) {
    ByteVector bytes;
    std::string error;
    const bool ok = Encode_Anim(a, bytes, &error);
    Add_Chunk_File(set, name + ".q3d", ok, std::move(bytes), error);
  }
  return std::string(FRAME_MODEL) + "." + name;
}

void Add_Window_Styles(SampleSet& set) {
  IniText ini;
  struct Style {
    const char* Name;
    int MinX, MinY, MaxX, MaxY;
    float BorderX, BorderY;
  };
  const Style styles[] = {
      {"TOOLTIPS", 16, 8, 400, 240, 4.0f, 2.0f},
      {"DIALOG_BOX_WINDOW", 64, 32, 600, 440, 8.0f, 8.0f},
      {"DIALOG_BOX_INFO", 32, 16, 560, 360, 4.0f, 4.0f},
      {"DIALOG_BOX_OPTION", 48, 16, 200, 40, 6.0f, 3.0f},
  };
  Add_Frame_Model(set);
  for (const Style& s : styles) {
    ini.Put(s.Name, "MinX", s.MinX).Put(s.Name, "MinY", s.MinY).Put(s.Name, "MaxX", s.MaxX).Put(s.Name, "MaxY", s.MaxY);
    ini.Put_Float(s.Name, "BorderX", s.BorderX).Put_Float(s.Name, "BorderY", s.BorderY);
    ini.Put(s.Name, "MeshFile", FRAME_MODEL);
    ini.Put(s.Name, "AnimX", Add_Frame_Anim(set, 'x', s.MinX)).Put(s.Name, "AnimY", Add_Frame_Anim(set, 'y', s.MinY));
  }
  Add_Ini_File(set, "dynawin.ini", ini);
}

struct SoundDef {
  const char* Name;
  const char* File;
  int Type;  // 0 music, 1 effect, 2 dialog
  int LoopCount;
  float Volume;
};

// The definitions the creator plays by name. The music loops (count 0); effects may overlap.
constexpr SoundDef SOUND_DEFS[] = {
    {"Login_Mouse_Click", "click01.wav", 1, 1, 0.8f},
    {"Login_Mouse_Over_Buttons", "hover01.wav", 1, 1, 0.6f},
    {"ButtonClick02.wav", "ButtonClick02.wav", 1, 1, 0.8f},
    {"planet_spin.wav", "planet_spin.wav", 1, 1, 0.7f},
    {"Avatar_Delete_Character", "avatar_delete.wav", 1, 1, 0.8f},
    {"Avatar_Highlight", "avatar_highlight.wav", 1, 1, 0.7f},
    {"Roll_Select02b.wav", "Roll_Select02b.wav", 1, 1, 0.8f},
    {"fontclick.wav", "fontclick.wav", 1, 1, 0.5f},
    {"fe_music.mp3", "fe_music.mp3", 0, 0, 0.6f},
    {"1492_00_320se.mp3", "1492_00_320se.mp3", 2, 1, 1.0f},
    {"1492_00_321se.mp3", "1492_00_321se.mp3", 2, 1, 1.0f},
    {"Step_Hard_Walk", "step_hard_walk.wav", 1, 1, 0.5f},
    {"Step_Hard_Run", "step_hard_run.wav", 1, 1, 0.6f},
    {"Step_Soft_Walk", "step_soft_walk.wav", 1, 1, 0.5f},
    {"Step_Soft_Run", "step_soft_run.wav", 1, 1, 0.6f},
    {"Step_Loose_Walk", "step_loose_walk.wav", 1, 1, 0.5f},
    {"Step_Loose_Run", "step_loose_run.wav", 1, 1, 0.6f},
};

// The footsteps of the 32 surface types, in surface order (the section's place is its type). Each
// surface sounds hard, soft or loose; the spare types at the end sound as the default floor.
void Add_Footsteps(SampleSet& set) {
  struct Surface {
    const char* Name;
    const char* Kind;  // "Hard", "Soft" or "Loose"
  };
  static const Surface SURFACES[32] = {
      {"Default", "Hard"},  {"DeckPlate", "Hard"}, {"Grating", "Hard"},  {"Catwalk", "Hard"},
      {"HullPlate", "Hard"}, {"Stone", "Hard"},    {"Concrete", "Hard"}, {"Tile", "Hard"},
      {"Glass", "Hard"},    {"Crystal", "Hard"},   {"Ice", "Hard"},      {"Wood", "Soft"},
      {"Carpet", "Soft"},   {"Rubber", "Soft"},    {"Cloth", "Soft"},    {"Grass", "Soft"},
      {"Moss", "Soft"},     {"Mud", "Soft"},       {"Snow", "Soft"},     {"Foam", "Soft"},
      {"Sand", "Loose"},    {"Gravel", "Loose"},   {"Dirt", "Loose"},    {"Ash", "Loose"},
      {"Leaves", "Loose"},  {"Rubble", "Loose"},   {"Shallows", "Loose"}, {"Spare27", "Hard"},
      {"Spare28", "Hard"},  {"Spare29", "Hard"},   {"Spare30", "Hard"},  {"Spare31", "Hard"},
  };
  IniText ini;
  for (const Surface& s : SURFACES) {
    ini.Put(s.Name, "SoundWalking", std::string("Step_") + s.Kind + "_Walk");
    ini.Put(s.Name, "SoundRunning", std::string("Step_") + s.Kind + "_Run");
  }
  Add_Ini_File(set, "footsteps.ini", ini);
}

void Add_Sound_Definitions(SampleSet& set) {
  IniText ini;
  ini.Put_Float("SOUND_DEFAULTS", "Default_Volume", 1.0f).Put("SOUND_DEFAULTS", "Default_MaxInstances", 4);
  for (const SoundDef& d : SOUND_DEFS) {
    ini.Put(d.Name, "SoundFilename", d.File).Put(d.Name, "SoundType", d.Type).Put(d.Name, "SoundLoopCount", d.LoopCount);
    ini.Put_Float(d.Name, "SoundVolume", d.Volume).Put_Float(d.Name, "SoundPriority", d.Type == 1 ? 0.5f : 1.0f);
    ini.Put(d.Name, "SoundMaxInstances", d.Type == 1 ? 4 : 1);
  }
  Add_Ini_File(set, "sounds.ini", ini);
}

void Add_Tutorial(SampleSet& set) {
  IniText ini;
  ini.Put("TUTORIAL-0", "Step", "WelcomePelloran");
  // Each line names a sound definition of sounds.ini; its text is the one spoken in that file.
  const char* lines[] = {"1492_00_320se.mp3", "1492_00_321se.mp3"};
  for (int i = 0; i < 2; ++i) {
    ini.Put("TUTORIAL-0", "Speech" + std::to_string(i), lines[i]).Put("TUTORIAL-0", "Text" + std::to_string(i), Narration_Text(lines[i]));
  }
  ini.Put("TUTORIAL-0", "SkipBlend", "false");
  Add_Ini_File(set, "tutorialdef.ini", ini);
}

}  // namespace

void Add_Shared_Ini_Files(SampleSet& set) {
  Add_Font_Setups(set);
  Add_Colors_And_Effects(set, "fontcode.ini",
                         {{"WHITE", "255,255,255"}, {"BLACK", "0,0,0"}, {"GOLD", "255,204,64"}, {"GREY", "128,128,128"}, {"RED", "220,48,40"}},
                         {{"FADE_IN", "FADE", 0.0f, 1.0f, 1.0f, 0.5f, "UP"},
                          {"PULSE_SLOW", "PULSE", 0.6f, 0.4f, 2.0f, 0.0f, "UP"},
                          {"RANDLETTER_IN", "RANDLETTER", 0.0f, 1.0f, 30.0f, 0.8f, "RIGHT"},
                          {"LETTER_IN", "LETTER", 0.0f, 1.0f, 20.0f, 1.0f, "RIGHT"},
                          {"STAY", "STAY", 1.0f, 1.0f, 0.0f, 2.0f, "UP"},
                          {"BLINK", "BLINK", 1.0f, 1.0f, 2.0f, 0.0f, "UP"}});
  Add_Colors_And_Effects(set, "fontart.ini", {{"BLUE", "64,128,255"}, {"GREEN", "64,200,96"}},
                         {{"FADE_OUT", "FADE", 1.0f, -1.0f, 1.0f, 0.5f, "DOWN"}, {"SCROLL_LEFT", "SCROLL", 0.0f, 1.0f, 40.0f, 1.0f, "LEFT"}});
  Add_Default_Texts(set);
  Add_Dialogs(set);
  Add_Window_Styles(set);
  Add_Sound_Definitions(set);
  Add_Footsteps(set);
  Add_Tutorial(set);
}

const std::vector<std::string>& Required_Sound_Names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const SoundDef& d : SOUND_DEFS) v.push_back(d.Name);
    return v;
  }();
  return names;
}
