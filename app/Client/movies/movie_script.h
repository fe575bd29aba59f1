#pragma once
// The movie script ("moviescript.txt"): frame-stamped command lines read into a time-ordered list,
// and the scripted movie that fires them on its clock against a stage (movie_stage.h).
//
// A line is "<frame> <COMMAND>[ ignored], param, param, ...": the frame first, the parameters after
// the first comma of the command text. A parameter in double quotes may hold commas. Everything is
// stored upper-cased. A frame f fires at f * 1000 / 30 ms after the start. Lines starting with ';'
// are comments. FRAME_PAD <n> shifts the frames of the lines after it (set-up at frame 0 by CREATE
// commands excepted); SOUNDTRACK, <sound> names the movie's soundtrack.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/movies/movie_stage.h"

// The line buffer of the script reader: a line holds at most DEFAULT_STRING_SIZE - 1 characters.
constexpr int DEFAULT_STRING_SIZE = 512;
constexpr int MAX_LIGHTS_PER_SCENE = 4;
constexpr int MOVIE_FRAMES_PER_SECOND = 30;

// The movie time of a frame count: f * 1000 / 30, truncated toward zero. Counts whose time does not
// fit 32 bits give the largest time (never reached) rather than wrapping to an early one.
uint32_t Movie_Frame_To_Time(int64_t frames);

// One stored script line.
class ScriptCommandClass {
 public:
  ScriptCommandClass() = default;
  ScriptCommandClass(const ScriptCommandClass&) = delete;
  ScriptCommandClass& operator=(const ScriptCommandClass&) = delete;

  // Stores an upper-cased copy of the text; the cursor at its start.
  void Set_Text(const char* text);
  // True when the text at the cursor begins with the word (case-insensitive, strlen(word) characters);
  // the cursor then moves past the word, to the first comma (or the end) and past that comma.
  bool Is_Command(const char* word);
  // The next parameter (leading blanks skipped, quotes kept together and removed, trailing blanks
  // dropped), living inside the command's text; null when there is none left.
  const char* Get_Next_Param();
  // Frees the text and nulls the cursor; the time stays.
  void Clear();

  uint32_t Time = 0;
  const char* Get_Text() const { return Text.empty() ? nullptr : Text.data(); }
  bool Has_Text() const { return !Text.empty(); }

 private:
  std::vector<char> Text;  // zero-terminated; empty when there is no text
  char* Cursor = nullptr;
};

// Time order, then rank: CREATE_OBJECT, CREATE_SHIP_OBJECT, CREATE_POINT_LIGHT, CREATE_DIRECTIONAL_LIGHT
// (and its FROM_BONE form), then everything else. Commands of equal time and rank keep no order.
bool Script_Command_Less(const ScriptCommandClass* a, const ScriptCommandClass* b);

// What the reader made of a script's text.
struct MovieScriptText {
  std::vector<std::unique_ptr<ScriptCommandClass>> Commands;  // in file order, not yet sorted
  uint32_t PadTime = 0;                                       // the last FRAME_PAD in ms
  std::string Soundtrack;                                     // empty: none
};

// Reads a script's bytes (plain 8-bit text, LF line ends). Each CREATE_SFX command is handed to
// preload (when given) as it is read. Reports and skips bad lines; never reads outside the data.
using MovieScriptPreload = void (*)(void* context, ScriptCommandClass& command);
MovieScriptText Read_Movie_Script(const char* data, size_t size, MovieScriptPreload preload = nullptr,
                                  void* context = nullptr);

// The scripted movie: the command list, clock and the state the commands build, played against a
// stage. The scripted movie view owns one, implements the stage, and forwards its update and keys.
class ScriptedMovieClass {
 public:
  explicit ScriptedMovieClass(MovieStageInterface& stage);
  ~ScriptedMovieClass();
  ScriptedMovieClass(const ScriptedMovieClass&) = delete;
  ScriptedMovieClass& operator=(const ScriptedMovieClass&) = delete;

  // Reads the named script through the file factory (reports "filename", "scriptfile", "size") into a
  // sorted command list, preloading the effects it uses; the movie counts as loaded afterwards, also
  // when the file held no commands.
  void Load_Script(const char* filename);
  // The same from bytes in memory.
  void Load_Script_Text(const char* data, size_t size);

  // Advances the clock by the frame step (ms), stops the timed effects that are due, and fires every
  // command that is due, in list order. A failing command shows the "Script Error" box, ends the movie
  // and stays in the list.
  void Process_Commands(uint32_t frame_step);
  // Runs one command; false when it failed.
  bool Execute_Command(ScriptCommandClass& command);

  // Page Down: attaches the camera to the next camera-list entry, after the last the first again.
  void Next_Camera();
  // Takes the movie's models, proxies and lights off the stage (the view's destruction).
  void Release_Stage_Objects();

  bool Is_Loaded() const { return Loaded; }
  bool Is_Ended() const { return Ended; }
  void Set_Ended() { Ended = true; }
  uint32_t Get_Clock() const { return Clock; }
  uint32_t Get_Pad_Time() const { return PadTime; }
  const std::string& Get_Soundtrack() const { return Soundtrack; }
  bool Is_Debug_Mode() const { return DebugMode; }
  bool Is_Showing_Current_Frame() const { return ShowCurrentFrame; }
  bool Is_Max_Camera() const { return MaxCamera; }
  bool Is_Mouse_Camera() const { return MouseCamera; }
  float Get_Mouse_Range() const { return MouseRange; }
  size_t Get_Command_Count() const { return Commands.size(); }
  const ScriptCommandClass* Peek_Command(size_t index) const { return Commands[index].get(); }
  MovieLightId Get_Light(int slot) const { return (slot >= 0 && slot < MAX_LIGHTS_PER_SCENE) ? Lights[slot] : 0; }
  // The model of the first object of the slot; 0 when none.
  MovieModelId Find_Model(int32_t slot) const;
  size_t Get_Timed_Stop_Count() const { return TimedStops.size(); }

 private:
  struct ObjectEntry {
    MovieModelId Model = 0;
    int32_t Slot = 0;
    int32_t ClientID = 0;  // 0 until the object gets a proxy
  };
  struct CameraEntry {
    MovieModelId Model = 0;
    int32_t Bone = -1;
    float Horizontal = 0.0f;
    float Vertical = 0.0f;
  };
  struct BoneProxyEntry {
    MovieModelId Model = 0;
    int32_t Bone = -1;
    int32_t ClientID = 0;
  };
  struct TimedStop {
    int32_t EffectID = 0;
    uint32_t StopTime = 0;
  };

  static void Preload_Effect(void* context, ScriptCommandClass& command);
  void Take_Script(MovieScriptText&& text);

  ObjectEntry* Find_Object(int32_t slot);
  int32_t Object_Proxy(ObjectEntry& object);
  int32_t Bone_Proxy(MovieModelId model, const char* bone);

  // Handlers (movie_commands.cpp).
  bool Create_Object(ScriptCommandClass& command, bool ship);
  bool Destroy_Object(ScriptCommandClass& command);
  bool Play_Animation(ScriptCommandClass& command, bool load_only);
  bool Hide_Object(ScriptCommandClass& command, bool hide);
  bool Attach_Camera(ScriptCommandClass& command);
  bool Add_Camera(ScriptCommandClass& command);
  bool Attach_To_Bone(ScriptCommandClass& command);
  bool Attach_Light_To_Bone(ScriptCommandClass& command);
  bool Set_Ambient_Light(ScriptCommandClass& command);
  int Create_Light_Slot(ScriptCommandClass& command);
  bool Create_Point_Light(ScriptCommandClass& command);
  bool Create_Directional_Light(ScriptCommandClass& command, bool from_bone);
  bool Set_Light_Value(ScriptCommandClass& command, int which);
  bool Set_Camera_View_Plane(ScriptCommandClass& command);
  bool Set_Clip_Plane(ScriptCommandClass& command);
  bool Shake_Camera(ScriptCommandClass& command);
  bool Set_Screen_Fade_Color(ScriptCommandClass& command);
  bool Set_Screen_Fade_Opacity(ScriptCommandClass& command);
  bool Enable_Letterbox(ScriptCommandClass& command, bool on);
  bool Play_Audio(ScriptCommandClass& command);
  bool Stop_Audio(ScriptCommandClass& command);
  bool Set_Fog(ScriptCommandClass& command, bool on);
  bool Create_Skybox(ScriptCommandClass& command);
  bool Create_Stars(ScriptCommandClass& command);
  bool Create_Orbital(ScriptCommandClass& command);
  bool Toggle_Engine_Trails(ScriptCommandClass& command, bool on);
  bool Turn_On_Damage_Particles(ScriptCommandClass& command);
  bool Change_Ship_Color(ScriptCommandClass& command);
  bool Make_Ship_Metal(ScriptCommandClass& command, int32_t metal);
  bool Add_Name_Decal(ScriptCommandClass& command);
  bool Add_Decal_To_Ship(ScriptCommandClass& command);
  bool Skip_Frames(ScriptCommandClass& command);
  bool Create_Special_Effect(ScriptCommandClass& command, int kind);
  bool Make_Effect(ScriptCommandClass& command, const char* handler, MovieEffectKind* kind, int32_t* id);

  MovieStageInterface& Stage;
  std::deque<std::unique_ptr<ScriptCommandClass>> Commands;
  std::vector<ObjectEntry> Objects;
  std::vector<CameraEntry> Cameras;
  std::vector<BoneProxyEntry> BoneProxies;
  std::vector<TimedStop> TimedStops;
  MovieLightId Lights[MAX_LIGHTS_PER_SCENE] = {};
  std::string Soundtrack;
  uint32_t Clock = 0;
  uint32_t PadTime = 0;
  size_t CurrentCamera = 0;
  float MouseRange = 1.0f;
  bool Loaded = false;
  bool Ended = false;
  bool Preloading = false;
  bool DebugMode = false;
  bool ShowCurrentFrame = false;
  bool MaxCamera = true;
  bool MouseCamera = false;
};
