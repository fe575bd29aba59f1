#pragma once
// The builders of the sample set's content, one group of files each. They add to the set and record
// the first failure as its error.

#include <cstdint>
#include <string>
#include <vector>

#include "sample_gen/byte_writer.h"
#include "sample_gen/font_writer.h"
#include "sample_gen/sample_set.h"
#include "sample_gen/targa_writer.h"

class IniText;
struct Q3DModel;
struct Q3DRawAnim;

// Adding one built file: a refused INI value or a model that could not be encoded becomes the set's
// error, naming the file.
void Add_Ini_File(SampleSet& set, const std::string& name, IniText& ini);
void Add_Chunk_File(SampleSet& set, const std::string& name, bool encoded, ByteVector bytes, const std::string& error);
// "<model name>.q3d" holding the model.
void Add_Model_File(SampleSet& set, const Q3DModel& model);
// "<animation name>.q3d" holding the animation.
void Add_Anim_File(SampleSet& set, const Q3DRawAnim& anim);

// fontsys.ini, fontcode.ini, fontart.ini, fc_default.ini, dialogbox.ini, fc_dialogbox.ini,
// dynawin.ini (with the window frame model dw_frame and its size animations), sounds.ini, tutorialdef.ini.
void Add_Shared_Ini_Files(SampleSet& set);
// The front, introduction and end screens: their models and screen-text files, the backdrop model
// COMP00A and the narrator stage FE_NARRATOR01.
void Add_Screen_Files(SampleSet& set);
// font_small.tga, font_med.tga, font_large.tga and ship_font.tga (exactly 16 high): grid fonts drawn
// from the options' TrueType face.
void Add_Fonts(const SampleOptions& options, SampleSet& set);
// The appearance editor's metal swatches, each with its metal's name drawn from the options' face.
void Add_Metal_Swatches(const SampleOptions& options, SampleSet& set);
// envmaps.ini with its base and reflection pictures.
void Add_Environment_Maps(SampleSet& set);
// The 25 cursor pictures.
void Add_Cursors(SampleSet& set);
// The pictures of the world's projectors: the blob shadow and the two projector gradients (64 x 64 grey;
// rows run along the gradient's coordinate, top to bottom).
constexpr const char* SHADOW_BLOB_FILE = "shadow.tga";
constexpr const char* MULT_PROJECTOR_GRADIENT_FILE = "MultProjectorGradient.tga";
constexpr const char* ADD_PROJECTOR_GRADIENT_FILE = "AddProjectorGradient.tga";
void Add_Shadow_Textures(SampleSet& set);
// The sound effects (WAV), the music and the narration lines.
void Add_Sounds(const SampleOptions& options, SampleSet& set);
// The narrator: skeletons, body, head, face poses, the picking box, personalities, the lexicon,
// body animations.
void Add_Narrator(SampleSet& set);

// The 27 attachment models, "<gender><race><kind><nn>.q3d".
const std::vector<std::string>& Avatar_Attachment_Files();
// The ship parts: hulls, wings and profession parts of every race and style, the three engines and
// PU43.
const std::vector<std::string>& Ship_Part_Files();
// The four palettes (64 x 64 gradients).
void Add_Palettes(SampleSet& set);
// The player figures: avatardef.ini (players, narrator, morphs, facial features, presets), the 54
// bodies, 12 heads and 27 attachments, face and tattoo pictures, the shadow and the teleport effects.
void Add_Avatars(SampleSet& set);
// The character selection, class selection and appearance screens with their scenes, and the holder
// of the picture-in-picture views.
void Add_Creator_Screens(SampleSet& set);
// The ship parts, decals and ship screens, and the poster.
void Add_Ship_Files(SampleSet& set);
// Avatar1.dat beside the archive: a saved class-0 character written by the project's record writers.
void Add_Character_Fixture(SampleSet& set);
// The game's login and galaxy screens (FE01A, FE02A) with their texts, animations and name-field pictures.
void Add_Login_Screens(SampleSet& set);

constexpr int PALETTE_SIZE = 64;
// The light editors' palette (the others are the creator's, named by the screens that use them).
constexpr const char* LIGHT_PALETTE_FILE = "fa_light_color.tga";
struct Vec3Color {
  float R = 0, G = 0, B = 0;
};
const std::vector<std::string>& Palette_Files();
// The palette's texel at column x, row y from the top.
RGBA Palette_Texel(const std::string& file, int x, int y);
// The colour (0..1) at the image coordinate (s, t), as the screens pick it.
Vec3Color Palette_Pick(const std::string& file, float s, float t);

// What the creator's screens and services need by name; the tests hold the archive against it.
struct RequiredModel {
  std::string File;                // the .q3d file
  std::vector<std::string> Bones;  // pivots its users look up by name
};
const std::vector<std::string>& Required_Files();
const std::vector<RequiredModel>& Required_Models();
// The font pictures, each with the style it is drawn in; the interface fonts' spacing is the one
// fontsys.ini sets them with, the ship's name plate sets its font with none.
struct SampleFont {
  const char* File;
  GridFontStyle Style;
};
const std::vector<SampleFont>& Sample_Fonts();
// The spacing fontsys.ini gives the font of that picture (0 for a picture not in the table).
int Sample_Font_Spacing(const std::string& file);
// The 25 cursor pictures in table order.
std::vector<std::string> Cursor_Files();
// Sound definitions the creator plays by name.
const std::vector<std::string>& Required_Sound_Names();
// The narration lines the screens queue by file name, and the text spoken in one (empty for a name
// that is not a line).
std::vector<std::string> Narration_Files();
std::string Narration_Text(const std::string& file);

// ---- the game session's set, written as its own archive beside the creator's ----

// Base asset ids: the three backdrops (space, planet surface, gas giant), the sun, a ship, a station
// and the effect's model.
constexpr int SESSION_ASSET_SKY_SPACE = 309;
constexpr int SESSION_ASSET_SKY_PLANET = 1020;
constexpr int SESSION_ASSET_SKY_GAS = 1141;
constexpr int SESSION_ASSET_SUN = 400;
constexpr int SESSION_ASSET_SHIP = 2001;
constexpr int SESSION_ASSET_STATION = 3001;
constexpr int SESSION_ASSET_EFFECT = 1142;
// The one effect of effect.ini.
constexpr int SESSION_EFFECT_ID = 362;
// More effects: an endless glow with a half-second cycle, a beam between two objects that grows over a
// quarter second, and a short glow whose end starts the first effect.
constexpr int SESSION_EFFECT_ENDLESS_ID = 363;
constexpr int SESSION_EFFECT_BEAM_ID = 364;
constexpr int SESSION_EFFECT_CHAIN_ID = 365;
// The beam's segmented line, and the ship's model as a render-state track (list 0 of rs.ini).
constexpr int SESSION_ASSET_BEAM = 1143;
constexpr int SESSION_ASSET_SHIP_TRACK = 2002;
constexpr const char* SESSION_SKY_SPACE = "bk_space";
constexpr const char* SESSION_SKY_PLANET = "bk_planet";
constexpr const char* SESSION_SKY_GAS = "bk_gas";
constexpr const char* SESSION_SUN_MODEL = "sun01";
constexpr const char* SESSION_SHIP_MODEL = "shp_scout01";
constexpr const char* SESSION_STATION_MODEL = "stn_outpost01";
constexpr const char* SESSION_THRUSTER_MODEL = "fx_thrust";
constexpr const char* SESSION_EFFECT_MODEL = "fx_glow";
// The creature damage model and looping sound of "blood.ini", and the session music's one theme.
constexpr const char* SESSION_DAMAGE_MODEL = "mobdamred1";
constexpr const char* SESSION_DAMAGE_LOOP_SOUND = "Hull_Breach_Loop";
constexpr const char* SESSION_MUSIC_FILE = "fe_music.mp3";
// The Terran bar room of a starbase.
constexpr const char* SESSION_ROOM_MODEL = "tbar01";
// Its bar counter, its tables and the plug of its closed door.
constexpr const char* SESSION_ROOM_BAR = "tbar05";
constexpr const char* SESSION_ROOM_TABLE = "tbar07";
constexpr const char* SESSION_ROOM_PLUG = "tbar08";
// The Terran main deck between the hangar and the bar, and the plug of its closed doors.
constexpr const char* SESSION_MAIN_DECK_MODEL = "tbar01_h";
constexpr const char* SESSION_MAIN_DECK_PLUG = "tbar08_H";
// The Terran hangar of a starbase, its animations (its idle loop, the ship landing, the ship rising
// to leave, the ship arriving by teleport) and the teleport effect of a rescue arrival.
constexpr const char* SESSION_HANGAR_MODEL = "tsd01a";
constexpr const char* SESSION_HANGAR_ANIMS[4] = {"tsd01a-1", "tsd01a-in", "tsd01a-out", "tsd01a-tele"};
constexpr float SESSION_HANGAR_LANDING_SECONDS = 0.25f;
constexpr float SESSION_HANGAR_LEAVING_SECONDS = 1.0f;
constexpr float SESSION_HANGAR_SHIP_DROP = 12.0f;
constexpr int SESSION_TELEPORT_EFFECT_ID = 782;
// The sun's light and sky intensity curves in splines.wsd (beside the three default colour sets).
constexpr const char* SESSION_SUN_LIGHT_CURVE = "LightIntensity.Sun";
constexpr const char* SESSION_SUN_SKY_CURVE = "SkyIntensity.Sun";
// The land's height and colour maps are this many pixels a side.
constexpr int SESSION_LAND_SIZE = 64;
// The item templates a test server hands out: [ITEM-<id>] Info ("n:value^n:value", the item info
// text form) and Icon. Each icon is also base asset <id> of "basset.ini" (key Icon), as a template names it.
constexpr const char* SESSION_ITEMS_FILE = "session_items.ini";

struct SessionAsset {
  int Id;
  std::string Model;                // the model's name (its file is "<name>.q3d")
  float Radius;                     // cbasset.ini's Radius
  std::vector<std::string> Mounts;  // its mount bones, in mount order
};
const std::vector<SessionAsset>& Session_Assets();
struct SessionItem {
  int Id;
  std::string Info;
  std::string Icon;
  uint8_t Colour[3];
};
const std::vector<SessionItem>& Session_Items();
// Every model of the session set with the bones its users look up.
const std::vector<RequiredModel>& Session_Models();
// Makes every file of the session set. False (with the set's error) when a builder failed.
// The options give the face its few pictures of words are drawn from.
bool Build_Session_Set(const SampleOptions& options, SampleSet& set);
// The chat panel's model and screen texts and the symbol chat's symbols (in the session set).
void Add_Chat_Content(SampleSet& set);
// The movies: the rig model (bones "camera" and "Ship") and its sweep, the movie viewer's
// "movie3d.ini" with its light file, and the sample movie script beside the archive
// ("movies/moviescript.txt"), which ends at its END_MOVIE frame after the pad.
constexpr const char* SESSION_MOVIE_RIG_MODEL = "mv_rig01";
constexpr const char* SESSION_MOVIE_RIG_ANIM = "mv_rig01_sweep";
constexpr uint32_t SESSION_MOVIE_RIG_FRAMES = 90;
constexpr int SESSION_MOVIE_PAD_FRAMES = 15;
constexpr int SESSION_MOVIE_END_FRAME = 90;
std::string Sample_Movie_Script();
void Add_Movie_Content(SampleSet& set);
void Add_Option_Content(SampleSet& set);
// The tooltips of the option, help and petition dialogs' buttons (sections "UI_OPTION_*", "UI_COMMANDS"
// and "UI_PETITION*" of "tooltip.ini").
void Put_Option_Tooltips(IniText& tooltips);
// The galaxy map's models and pictures, and its settings and gate-line sections of "galaxy_map_c.ini"
// (put into the file the loading screen writes).
void Add_Galaxy_Map_Content(SampleSet& set);
void Put_Galaxy_Map_Settings(IniText& ini);
// The vault, the PDA's cargo and equipment pages and the vendor trade screen: models and screen texts.
void Add_Inventory_Content(const SampleOptions& options, SampleSet& set);
// The chat service's windows: friends, ignore list, guild and guild list, private channel dialogs and
// the channel member list.
void Add_Social_Content(SampleSet& set);
// The group window with its formation shapes, the group options and finder, the player trade window
// and the job board.
void Add_Group_Content(SampleSet& set);
// The tooltips of the group window's buttons and rows ("UI_FORMATION", "UI_GROUP") and of the text
// entry popup ("UI_STRINGENTRY").
void Put_Group_Tooltips(IniText& tooltips);
// The tooltips of the other session windows: social windows, maps, HUD parts, cargo and equipment pages,
// trade, terminals (with every category icon) and character screens.
void Put_Window_Tooltips(IniText& tooltips);
// The star-map icons, the star map screen "tsi26a" with "fa_tsi26a.ini", the PDA "TSI14A" and the
// connection window "TSI05C" with "fc_ping.ini".
void Add_Starmap_Content(SampleSet& set);
// The star map screen's large map frame (layout units, y up). With its toolbar above (35 units) and its
// destination strip below (22 units) the window lies between the cockpit's top bar (y 184) and the chat
// menu and target display (y -82), clear of the chat's speaker picture (x 231 and beyond).
constexpr float STARMAP_LEFT = -200, STARMAP_RIGHT = 200, STARMAP_TOP = 146, STARMAP_BOTTOM = -56;
// The cockpit: its model and texts, the gutter frame, the scanner with its texts and resource lines,
// and the verb buttons.
void Add_Cockpit_Content(SampleSet& set);
// The HUD windows around the cockpit: talk windows, buff bar and icons, shortcut bars, message line styles.
void Add_Hud_Bar_Content(SampleSet& set);
// The starbase terminals: the manufacture, analysis and refinery screens, the station browser, the
// category icons, the terminal's close-up model FE_COMP1.
void Add_Terminal_Content(SampleSet& set);
// The character screens: the character information window, attributes page, skill rows, upgrade panel,
// skill information rows, missions, factions, bio and talk dialog, their texts and the
// dots' pictures.
void Add_Character_Content(SampleSet& set);
// The scroll bars' thumbs (with their stretching animations) and arrow buttons.
void Add_Slider_Models(SampleSet& set);
// "control_keys.ini": every command the game client's modules claim or install, with its text, its tab
// and its default keys in both schemes.
void Add_Control_Keys_Content(SampleSet& set);
// The ship's bridge: the races' bridge models (Terran, Ossimar, Kaldri) with their chairs, camera bones
// and turn animations, "bridgesounds.ini" with its sounds, the camera modes of "spacecam.ini" and the
// seated personalities 2 to 9 with their animations (8 and 9 are the bridge's pilots).
const std::vector<std::string>& Bridge_Models();
constexpr int SESSION_PILOT_PERSONALITY = 8;
constexpr float SESSION_BRIDGE_CHIRP_MIN_SECONDS = 0.3f;
constexpr float SESSION_BRIDGE_CHIRP_MAX_SECONDS = 0.6f;
const std::vector<std::string>& Bridge_Bones();
void Add_Bridge_Content(SampleSet& set);
// The ambience of the sample sector (SESSION_AMBIENCE_SECTOR), "sectorsounds<sector>.ini": two height
// bands of the listener, each a looping drone: the low band up to SESSION_AMBIENCE_LOW_TOP, the high
// band above it, which also sounds a distant ping now and then. (The ping's delays come from the
// program's random numbers, which also place a figure entering a starbase: near the sector's plane,
// where the sessions fly, the ambience draws none.) Each entry is a sounds.ini name; the drones and the
// ping are sounds of the creator's archive, where sounds.ini defines them (the drones looping).
constexpr int SESSION_AMBIENCE_SECTOR = 1;
constexpr float SESSION_AMBIENCE_LOW_TOP = 600.0f;
constexpr float SESSION_AMBIENCE_HIGH_TOP = 30000.0f;
constexpr const char* SESSION_AMBIENCE_LOW_DRONE = "sector_drone_low.wav";
constexpr const char* SESSION_AMBIENCE_HIGH_DRONE = "sector_drone_high.wav";
constexpr const char* SESSION_AMBIENCE_PING = "sector_ping.wav";
void Add_Sector_Ambience(SampleSet& set);
