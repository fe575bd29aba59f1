// The shared INI files of the sample set: fonts, colours and effects, the default and dialog texts,
// window styles, sound definitions and the tutorial step.

#include <string>
#include <utility>
#include <vector>

#include "sample_gen/ini_text.h"
#include "sample_gen/q3d_builder.h"
#include "sample_gen/sample_content.h"
#include "sample_gen/screen_table.h"

namespace {

struct FontSlot {
  const char* File;
  const char* Id;
  float Scale;
};

// The fonts every set-up offers; entries choose them by id ("space6" is every entry's default). Each
// is set with the spacing its picture was drawn for.
constexpr FontSlot FONT_SLOTS[] = {
    {"font_small.tga", "space6", 1.0f},
    {"font_med.tga", "space8", 1.0f},
    {"font_large.tga", "space12", 1.0f},
    {"font_large.tga", "title", 1.25f},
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
      ini.Put(s, "Spacing" + n, Sample_Font_Spacing(FONT_SLOTS[i].File));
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
  float OffsetX = 0, OffsetY = 0;  // a drop shadow's offset, in glyph pixels right and down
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
    ini.Put(s, "Direction", e.Direction).Put_Floats(s, "Offset", {e.OffsetX, e.OffsetY});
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
  // Each answer is its option's number plus one, so the order of the options is what the callers read:
  // the first one proceeds, except for the destruction question, whose second option (2) destroys.
  const auto two = [&ini](const char* type, const std::vector<std::string>& headers, const char* first,
                          const char* first_key, const char* second, const char* second_key) {
    for (size_t i = 0; i < headers.size(); ++i) ini.Put(type, "Header" + std::to_string(i), headers[i]);
    ini.Put(type, "Option0", first).Put(type, "Key0", first_key);
    ini.Put(type, "Option1", second).Put(type, "Key1", second_key);
  };
  const auto one = [&ini](const char* type, const std::vector<std::string>& headers, const char* label) {
    for (size_t i = 0; i < headers.size(); ++i) ini.Put(type, "Header" + std::to_string(i), headers[i]);
    ini.Put(type, "Option0", label).Put(type, "Key0", "Return");
  };
  // The server's messages: its text replaces the header lines.
  two("OK_CANCEL", {"Notice"}, "OK", "Return", "Cancel", "Esc");
  one("server_message", {"Message"}, "OK");
  two("GROUP_INVITE", {"Group invitation"}, "Accept", "Return", "Decline", "Esc");
  two("CONFIRMED_ACTION_DIALOG", {"Are you sure?"}, "Yes", "Return", "No", "Esc");
  for (const char* guild : {"GUILD_LEADER_CONFIRM", "GUILD_PROMOTE_CONFIRM", "GUILD_DEMOTE_CONFIRM",
                            "GUILD_REMOVE_CONFIRM", "GUILD_LEAVE_CONFIRM", "GUILD_DISBAND_CONFIRM",
                            "GUILD_RECRUIT_CONFIRM", "GUILD_GM_DISBAND_CONFIRM", "GUILD_GM_RENAME_CONFIRM"})
    two(guild, {"Guild"}, "Yes", "Return", "No", "Esc");
  // The vendor's purchase and sale questions bring their own text.
  two("BUY_CONFIRMATION", {"Confirm the trade"}, "Yes", "Return", "No", "Esc");
  // The questions that bring no text of their own say it in their header lines.
  two("UI_TRANSACTION_DUMP_ITEM", {"Destroy the items?", "They cannot be recovered."}, "No", "Esc", "Yes", "Return");
  two("UI_MISSN", {"Forfeit this mission?", "Its progress is lost."}, "Yes", "Return", "No", "Esc");
  two("PETITION_ENTRY_CANCEL", {"Cancel this petition?", "What you have written is lost."}, "Yes", "Return", "No",
      "Esc");
  one("PETITION_ENTRY_NO_DATA", {"Please give a subject and describe", "the problem before you send it."}, "OK");
  one("PETITION_PLAYER_ENTRY_NO_DATA",
      {"Please name the player and describe", "the problem before you send it."}, "OK");
  Add_Ini_File(set, "dialogbox.ini", ini);

  IniText fc;
  Put_Text(fc, 0, "DIALOG_INFO", "Dialog", "space8", "WHITE");
  for (int i = 0; i < 5; ++i) Put_Text(fc, 1 + i, "OPTION_INFO_" + std::to_string(i), "Option", "space8", "GOLD");
  Add_Ini_File(set, "fc_dialogbox.ini", fc);
}

constexpr const char* FRAME_MODEL = "dw_frame";
// The option buttons' frame (brackets round a lighter fill) and the plain panel (a fill alone) share
// the frame's tree and so its animations.
constexpr const char* BUTTON_FRAME_MODEL = "dw_button";
constexpr const char* PANEL_FRAME_MODEL = "dw_panel";
constexpr const char* FRAME_FILL_TEXTURE = "dw_fill.tga";
constexpr const char* BUTTON_FILL_TEXTURE = "dw_button_fill.tga";

// The frame's size in its rest pose. A window places its frame by the frame's bounds in this pose
// (their top-left corner on the window's), so every corner keeps its rest place here and the
// animations move the corners from it.
constexpr float FRAME_REST_WIDTH = 64.0f, FRAME_REST_HEIGHT = 32.0f;

// The window frame's tree: the origin is its top-left corner (y up). "RIGHT" carries the right
// corners and takes the width on its X; "BOTTOM" and "BOTTOM_RIGHT" (under RIGHT) take the height
// on their Y, so the two animations move no pivot in common.
Q3DTree Frame_Tree() {
  Q3DTree tree(FRAME_MODEL);
  const int right = tree.Add("RIGHT", 0, {FRAME_REST_WIDTH, 0, 0});
  tree.Add("TOP_LEFT", 0);
  tree.Add("TOP_RIGHT", right);
  tree.Add("BOTTOM", 0, {0, -FRAME_REST_HEIGHT, 0});
  tree.Add("BOTTOM_RIGHT", right, {0, -FRAME_REST_HEIGHT, 0});
  tree.Add("FILL", 0);
  return tree;
}

// The four corner brackets, each two bars meeting at its corner and pointing into the window. They
// lie half a unit in front of the fill, which the renderer draws after them (a skin comes after the
// rigid meshes of its sort level).
std::vector<std::pair<Q3DMesh, int>> Frame_Brackets(const Q3DTree& tree) {
  std::vector<std::pair<Q3DMesh, int>> parts;
  const struct {
    const char* Bone;
    float Dx, Dy;  // the directions into the window
  } corners[4] = {{"TOP_LEFT", 1, -1}, {"TOP_RIGHT", -1, -1}, {"BOTTOM", 1, 1}, {"BOTTOM_RIGHT", -1, 1}};
  for (const auto& c : corners) {
    Q3DMesh m = Make_Quad(c.Dx * 6, c.Dy * 1, 12, 2, 0.5f);
    m.Append(Make_Quad(c.Dx * 1, c.Dy * 6, 2, 12, 0.5f));
    m = Coloured(m, c.Bone, {0, 0, 0}, "frame");
    m.Materials[0].Ambient = {0, 0, 0};
    m.Materials[0].Emissive = {200, 210, 255};
    parts.emplace_back(m, tree.Find(c.Bone));
  }
  return parts;
}

// The fill behind the window's contents: a skin of four vertices, each on its corner's pivot, so it
// covers the whole frame at any size. Its colour is its picture's, lit by the emissive colour that
// the window's gadget sets (dim, or full under the mouse).
Q3DMesh Frame_Fill(const Q3DTree& tree, const char* texture) {
  // The quad's corners in its order (lower left, lower right, upper right, upper left), each at
  // its pivot's place.
  Q3DMesh m = Make_Quad(0, 0, 1, 1);
  const char* bones[4] = {"BOTTOM", "BOTTOM_RIGHT", "TOP_RIGHT", "TOP_LEFT"};
  m.Positions.assign(4, Vec3{});
  for (const char* bone : bones) m.BoneLinks.push_back(static_cast<uint16_t>(tree.Find(bone)));
  m.Name = "FILL";
  Q3DVertexMaterial mat;
  mat.Name = "fill";
  mat.Ambient = {0, 0, 0};
  mat.Diffuse = {0, 0, 0};
  mat.Emissive = {255, 255, 255};
  m.Materials.push_back(mat);
  m.Textures.push_back(texture);
  m.Shaders.push_back(Q3DShader::Opaque(true));
  return m;
}

// A frame model on the shared tree: the fill first (drawn first at the frame's sort level, so the
// brackets lie over it), then the brackets when it has them. "dw_frame.q3d" also holds the tree.
void Add_Frame_Model(SampleSet& set, const char* name, const char* fill, bool brackets) {
  const Q3DTree tree = Frame_Tree();
  std::vector<std::pair<Q3DMesh, int>> parts = {{Frame_Fill(tree, fill), tree.Find("FILL")}};
  if (brackets) {
    for (auto& part : Frame_Brackets(tree)) parts.push_back(std::move(part));
  }
  ByteVector bytes;
  std::string error;
  bool ok = true;
  if (std::string(name) == FRAME_MODEL) ok = Encode_Tree(tree, bytes, &error);
  ok = ok && Encode_Bound_Model(name, tree, parts, bytes, &error);
  Add_Chunk_File(set, std::string(name) + ".q3d", ok, std::move(bytes), error);
}

void Add_Frame_Models(SampleSet& set) {
  Add_Frame_Model(set, FRAME_MODEL, FRAME_FILL_TEXTURE, true);
  Add_Frame_Model(set, BUTTON_FRAME_MODEL, BUTTON_FILL_TEXTURE, true);
  Add_Frame_Model(set, PANEL_FRAME_MODEL, FRAME_FILL_TEXTURE, false);
  set.Add(FRAME_FILL_TEXTURE, Encode_Targa(ImageRGBA(8, 8, {16, 24, 56, 255}), false));
  set.Add(BUTTON_FILL_TEXTURE, Encode_Targa(ImageRGBA(8, 8, {56, 80, 176, 255}), false));
}

// "dw_frame-<axis><min>": frame f puts the frame's width (x) or height (y) at min + f, up to the
// screen's size, so styles of the same minimum share it whatever their maximum. The engine adds a
// channel to its pivot's rest place, so each value is the size less the rest size.
std::string Add_Frame_Anim(SampleSet& set, char axis, int min) {
  const int max = axis == 'x' ? 640 : 480;
  const std::string name = std::string(FRAME_MODEL) + "-" + axis + std::to_string(min);
  const Q3DTree tree = Frame_Tree();
  Q3DRawAnim a;
  a.Name = name;
  a.TreeName = FRAME_MODEL;
  a.NumFrames = static_cast<uint32_t>(max - min + 1);
  std::vector<float> values;
  for (int f = 0; f <= max - min; ++f) values.push_back(axis == 'x' ? float(min + f) - FRAME_REST_WIDTH : FRAME_REST_HEIGHT - float(min + f));
  if (axis == 'x') {
    a.Add_Translation(tree.Find("RIGHT"), 0, values);
  } else {
    a.Add_Translation(tree.Find("BOTTOM"), 1, values);
    a.Add_Translation(tree.Find("BOTTOM_RIGHT"), 1, values);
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
    const char* Mesh;
  };
  // The dialog's text sits on its window's fill; its options are framed buttons.
  const Style styles[] = {
      {"TOOLTIPS", 16, 8, 400, 240, 4.0f, 2.0f, FRAME_MODEL},
      {"DIALOG_BOX_WINDOW", 64, 32, 600, 440, 8.0f, 8.0f, FRAME_MODEL},
      {"DIALOG_BOX_INFO", 32, 16, 560, 360, 4.0f, 4.0f, PANEL_FRAME_MODEL},
      {"DIALOG_BOX_OPTION", 48, 16, 200, 40, 6.0f, 3.0f, BUTTON_FRAME_MODEL},
      // The chat's popup menus: the window, a section per group of options, an option.
      {"SYMBOL_CHAT_WINDOW", 32, 16, 300, 400, 4.0f, 4.0f, FRAME_MODEL},
      {"SYMBOL_CHAT_SECTION", 24, 12, 280, 380, 2.0f, 2.0f, PANEL_FRAME_MODEL},
      {"SYMBOL_CHAT_OPTION", 24, 12, 260, 24, 4.0f, 2.0f, BUTTON_FRAME_MODEL},
      // The item examination window and its panels.
      {"ITEM_EXAMINATION_MAIN", 64, 32, 600, 440, 8.0f, 8.0f, FRAME_MODEL},
      {"ITEM_EXAMINATION_ATTRIBUTES", 32, 16, 560, 400, 4.0f, 4.0f, PANEL_FRAME_MODEL},
      {"ITEM_EXAMINATION_SPECIALS", 32, 16, 560, 400, 4.0f, 4.0f, PANEL_FRAME_MODEL},
      {"ITEM_EXAMINATION_OPTIONS", 32, 16, 560, 400, 4.0f, 4.0f, PANEL_FRAME_MODEL},
      {"ITEM_EXAMINATION_DESCRIPTION", 32, 16, 560, 400, 4.0f, 4.0f, PANEL_FRAME_MODEL},
      // The skill information window of the skills page.
      {"SKILL_INFO_MAIN", 64, 32, 400, 360, 8.0f, 8.0f, FRAME_MODEL},
      // The talk window's popup with an answer too long for its line.
      {"TALK_TREE_WINDOW", 32, 16, 460, 200, 4.0f, 3.0f, FRAME_MODEL},
  };
  Add_Frame_Models(set);
  for (const Style& s : styles) {
    ini.Put(s.Name, "MinX", s.MinX).Put(s.Name, "MinY", s.MinY).Put(s.Name, "MaxX", s.MaxX).Put(s.Name, "MaxY", s.MaxY);
    ini.Put_Float(s.Name, "BorderX", s.BorderX).Put_Float(s.Name, "BorderY", s.BorderY);
    ini.Put(s.Name, "MeshFile", s.Mesh);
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

// The definitions the creator and the game play by name. The music loops (count 0); effects may overlap.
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
    {"TextClick01.wav", "text_click_1.wav", 1, 1, 0.6f},
    {"TextClick03.wav", "text_click_3.wav", 1, 1, 0.6f},
    {"SR_generalclick04.wav", "general_click.wav", 1, 1, 0.6f},
    {"targety1.wav", "target_chirp.wav", 1, 1, 0.7f},
    {"message_1.wav", "message_chime.wav", 1, 1, 0.7f},
    {"symbol_chat_1.wav", "chat_symbol.wav", 1, 1, 0.6f},
    {"success_1.wav", "success_chime.wav", 1, 1, 0.7f},
    {"failure_1.wav", "failure_buzz.wav", 1, 1, 0.7f},
    {"slider_bar_1.wav", "slider_tick.wav", 1, 1, 0.5f},
    {"SR_ziprollover02.wav", "zip_rollover.wav", 1, 1, 0.6f},
    {"INTERFACE_MenuSlide01C.wav", "menu_slide.wav", 1, 1, 0.6f},
    {"vidscreen_1.wav", "screen_on.wav", 1, 1, 0.6f},
    {"SR_scifielectronic42.wav", "electronic_sweep.wav", 1, 1, 0.6f},
    {"critical_hit_1.wav", "critical_alarm.wav", 1, 1, 0.9f},
    {"Docking_Init", "docking_clamps.wav", 1, 1, 0.8f},
    // A ship's warp: the drive's hum and the shimmer beside it loop while it is in warp; the start,
    // entry and exit sound once (warp power level 1).
    {"engine_loop_22", "warp_drive_loop.wav", 1, 0, 0.7f},
    {"Warp_Secondary", "warp_shimmer_loop.wav", 1, 0, 0.5f},
    {"warp_start_1", "warp_start.wav", 1, 1, 0.8f},
    {"warp_enter_1", "warp_enter.wav", 1, 1, 0.8f},
    {"warp_exit_1", "warp_exit.wav", 1, 1, 0.8f},
    // The crackle of a badly hurt hull ("blood.ini"'s looping sound), for as long as the damage lasts.
    {"Hull_Breach_Loop", "hull_breach_loop.wav", 1, 0, 0.6f},
    {"Lost_Connection", "lost_connection.wav", 1, 1, 0.9f},
    {"1512_00_032Se.mp3", "lift_off.wav", 1, 1, 0.8f},
    // The ship's bridge ("bridgesounds.ini", files of the session's archive): each race's looping hum and
    // its chirp.
    {"bridge_hum_Terran.wav", "bridge_hum_Terran.wav", 1, 0, 0.4f},
    {"bridge_hum_Ossimar.wav", "bridge_hum_Ossimar.wav", 1, 0, 0.4f},
    {"bridge_hum_Kaldri.wav", "bridge_hum_Kaldri.wav", 1, 0, 0.4f},
    {"bridge_chirp_Terran.wav", "bridge_chirp_Terran.wav", 1, 1, 0.5f},
    {"bridge_chirp_Ossimar.wav", "bridge_chirp_Ossimar.wav", 1, 1, 0.5f},
    {"bridge_chirp_Kaldri.wav", "bridge_chirp_Kaldri.wav", 1, 1, 0.5f},
    // The sample sector's ambience: the two looping drones and the ping.
    {SESSION_AMBIENCE_LOW_DRONE, SESSION_AMBIENCE_LOW_DRONE, 1, 0, 0.5f},
    {SESSION_AMBIENCE_HIGH_DRONE, SESSION_AMBIENCE_HIGH_DRONE, 1, 0, 0.5f},
    {SESSION_AMBIENCE_PING, SESSION_AMBIENCE_PING, 1, 1, 0.5f},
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
                          {"BLINK", "BLINK", 1.0f, 1.0f, 2.0f, 0.0f, "UP"},
                          // A shadow in the text's second colour one glyph pixel right of and under it.
                          {"SHADOW", "DROP", 1.0f, 1.0f, 0.0f, 0.0f, "UP", 1.0f, 1.0f}});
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
