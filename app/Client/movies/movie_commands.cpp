// The movie script's commands: the matching order, the parameters of each command and what it does
// to the movie's state and its stage.

#include <cstring>
#include <limits>

#include "app/Client/movies/movie_script.h"
#include "app/Client/movies/movie_text.h"
#include "base/report/debug_report.h"

namespace {

// In seconds, a tenth of a millisecond. Negative times also lie below it and become 0.
constexpr float MIN_TIME = 0.0001f;
// The two bounds are inclusive: Turn_On_Damage_Particles accepts a damage of 0 to 4 and reports
// other values.
constexpr int32_t DAMAGE_PARTICLES_NO_CHANGE = 0;
constexpr int32_t DAMAGE_PARTICLES_3 = 4;

// The next parameter; a missing one is reported as "(param == NULL) && \"User error: ...\"".
const char* Need(ScriptCommandClass& command, const char* handler, const char* message,
                 const char* condition = "(param == NULL)") {
  // Reading moves the command on by one parameter, so the calls in a handler must follow the order
  // in which the script writes its parameters. The condition changes nothing but the text of the
  // report.
  const char* param = command.Get_Next_Param();
  if (param == nullptr) Movie_User_Error(condition, handler, message);
  return param;
}

// Tells a missing parameter from a present one; how a text that is not a number reads is up to
// Movie_Read_Int. On false the value keeps what the caller put there and the report has been made.
bool Need_Int(ScriptCommandClass& command, const char* handler, const char* message, int32_t* value) {
  const char* param = Need(command, handler, message);
  if (param == nullptr) return false;
  *value = Movie_Read_Int(param);
  return true;
}

// The same contract as Need_Int for a real number: false means already reported and the value
// unchanged.
bool Need_Real(ScriptCommandClass& command, const char* handler, const char* message, float* value) {
  const char* param = Need(command, handler, message);
  if (param == nullptr) return false;
  *value = Movie_Read_Real(param);
  return true;
}

// The chain stops at the first missing part, so there is one report, and the parts before it are
// already written. A command that ends after two numbers has filled x and y and reports "Need
// blue".
bool Need_Color(ScriptCommandClass& command, const char* handler, Vector3* color) {
  return Need_Real(command, handler, "Need red", &color->x) && Need_Real(command, handler, "Need green", &color->y) &&
         Need_Real(command, handler, "Need blue", &color->z);
}

// A time in seconds as the stage takes it: below the smallest time it is 0 (at once).
float Fade_Time(float seconds) { return seconds < MIN_TIME ? 0.0f : seconds; }

// Seconds as whole milliseconds, truncated, kept inside the unsigned range.
uint32_t Seconds_To_Ms(float seconds) {
  // Computed in double because a float near the 32-bit limit moves in steps of 256. 1.5 seconds
  // give 1500, and 0.0005 seconds give 0.5, which the cast cuts to 0.
  const double ms = double(seconds) * 1000.0;
  // Written as a negated comparison so that NaN, which compares false with everything, gives 0 as
  // negative times do.
  if (!(ms > 0.0)) return 0;
  // The cap must come before the cast, since converting a double beyond the range of the target
  // type is undefined.
  if (ms >= double(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
  return uint32_t(ms);
}

// The matching order: the longer of two words with a common beginning comes first where it matters.
enum CommandWord {
  // The position of a word is both its place in the search and its index into COMMAND_WORDS, so a
  // new word goes into both lists at the same place. CREATE_DIRECTIONAL_LIGHT_FROM_BONE stands
  // before CREATE_DIRECTIONAL_LIGHT, which is its beginning; keep such pairs in that order.
  W_CREATE_OBJECT, W_CREATE_SHIP_OBJECT, W_CREATE_SFX_ON_OBJECT, W_CREATE_SFX_BETWEEN_OBJECTS,
  W_CREATE_SFX_BETWEEN_BONES, W_CREATE_SFX_BETWEEN_OBJECT_AND_BONE, W_CREATE_SFX_ON_BONE, W_CREATE_STARS,
  W_CREATE_SKYBOX, W_CREATE_ORBITAL, W_DESTROY_OBJECT, W_PLAY_ANIMATION, W_LOAD_ANIMATION, W_ATTACH_CAMERA,
  W_ADD_CAMERA, W_ATTACH_TO_BONE, W_ATTACH_LIGHT_TO_BONE, W_SET_AMBIENT_LIGHT, W_CREATE_POINT_LIGHT,
  W_CREATE_DIRECTIONAL_LIGHT_FROM_BONE, W_CREATE_DIRECTIONAL_LIGHT, W_SET_LIGHT_INTENSITY,
  W_SET_LIGHT_FAR_ATTENUATION, W_SET_LIGHT_ATTENUATION, W_SET_LIGHT_AMBIENT_COLOR, W_SET_LIGHT_SPECULAR_COLOR,
  W_SET_LIGHT_DIFFUSE_COLOR, W_SET_CAMERA_VIEW_PLANE, W_SHAKE_CAMERA, W_SET_SCREEN_FADE_COLOR,
  W_SET_SCREEN_FADE_OPACITY, W_PLAY_AUDIO, W_TURN_ON_MAX_CAMERA, W_TURN_OFF_MAX_CAMERA, W_ENABLE_LETTERBOX,
  W_DISABLE_LETTERBOX, W_SET_CLIP_PLANE, W_TURN_ON_FOG, W_TURN_OFF_FOG, W_STOP_AUDIO,
  W_TURN_ON_MOUSE_MOVEMENT_OF_CAMERA, W_TURN_OFF_MOUSE_MOVEMENT_OF_CAMERA, W_TURN_ON_ENGINE_TRAILS,
  W_TURN_OFF_ENGINE_TRAILS, W_TURN_ON_DAMAGE_PARTICLES, W_CHANGE_SHIP_COLOR, W_MAKE_SHIP_BRONZE, W_MAKE_SHIP_COPPER,
  W_MAKE_SHIP_CHROME, W_ADD_NAME_DECAL, W_ADD_DECAL, W_END_MOVIE, W_SHOW_CURRENT_FRAME, W_DONT_SHOW_CURRENT_FRAME,
  W_SKIP_FRAMES, W_HIDE_OBJECT, W_UNHIDE_OBJECT, W_DEBUG_MODE, W_COUNT
};

// Entry i is the text of enumerator i. The size comes from W_COUNT: one string too many does not
// compile, but one too few leaves a null pointer at the end, which the search would hand to
// Is_Command.
constexpr const char* COMMAND_WORDS[W_COUNT] = {
    "CREATE_OBJECT", "CREATE_SHIP_OBJECT", "CREATE_SFX_ON_OBJECT", "CREATE_SFX_BETWEEN_OBJECTS",
    "CREATE_SFX_BETWEEN_BONES", "CREATE_SFX_BETWEEN_OBJECT_AND_BONE", "CREATE_SFX_ON_BONE", "CREATE_STARS",
    "CREATE_SKYBOX", "CREATE_ORBITAL", "DESTROY_OBJECT", "PLAY_ANIMATION", "LOAD_ANIMATION", "ATTACH_CAMERA",
    "ADD_CAMERA", "ATTACH_TO_BONE", "ATTACH_LIGHT_TO_BONE", "SET_AMBIENT_LIGHT", "CREATE_POINT_LIGHT",
    "CREATE_DIRECTIONAL_LIGHT_FROM_BONE", "CREATE_DIRECTIONAL_LIGHT", "SET_LIGHT_INTENSITY",
    "SET_LIGHT_FAR_ATTENUATION", "SET_LIGHT_ATTENUATION", "SET_LIGHT_AMBIENT_COLOR", "SET_LIGHT_SPECULAR_COLOR",
    "SET_LIGHT_DIFFUSE_COLOR", "SET_CAMERA_VIEW_PLANE", "SHAKE_CAMERA", "SET_SCREEN_FADE_COLOR",
    "SET_SCREEN_FADE_OPACITY", "PLAY_AUDIO", "TURN_ON_MAX_CAMERA", "TURN_OFF_MAX_CAMERA", "ENABLE_LETTERBOX",
    "DISABLE_LETTERBOX", "SET_CLIP_PLANE", "TURN_ON_FOG", "TURN_OFF_FOG", "STOP_AUDIO",
    "TURN_ON_MOUSE_MOVEMENT_OF_CAMERA", "TURN_OFF_MOUSE_MOVEMENT_OF_CAMERA", "TURN_ON_ENGINE_TRAILS",
    "TURN_OFF_ENGINE_TRAILS", "TURN_ON_DAMAGE_PARTICLES", "CHANGE_SHIP_COLOR", "MAKE_SHIP_BRONZE", "MAKE_SHIP_COPPER",
    "MAKE_SHIP_CHROME", "ADD_NAME_DECAL", "ADD_DECAL", "END_MOVIE", "SHOW_CURRENT_FRAME", "DONT_SHOW_CURRENT_FRAME",
    "SKIP_FRAMES", "HIDE_OBJECT", "UNHIDE_OBJECT", "DEBUG_MODE"};

// The light setters, in the order of their table.
enum LightValue { LV_INTENSITY, LV_ATTENUATION, LV_AMBIENT, LV_SPECULAR, LV_DIFFUSE };

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Dispatch

bool ScriptedMovieClass::Execute_Command(ScriptCommandClass& command) {
  // The first word that matches wins. When none does, the search ends at W_COUNT and the switch
  // takes its default branch. The handlers then read their own parameters from the same command,
  // and their result is the result of the call.
  int word = 0;
  while (word < W_COUNT && !command.Is_Command(COMMAND_WORDS[word])) ++word;
  switch (word) {
    case W_CREATE_OBJECT: return Create_Object(command, false);
    case W_CREATE_SHIP_OBJECT: return Create_Object(command, true);
    // The number tells the five effect forms apart. It selects the parameters to read, the handler
    // name in reports and the ends to bind, so it must agree with the switches in
    // Create_Special_Effect.
    case W_CREATE_SFX_ON_OBJECT: return Create_Special_Effect(command, 0);
    case W_CREATE_SFX_BETWEEN_OBJECTS: return Create_Special_Effect(command, 1);
    case W_CREATE_SFX_BETWEEN_BONES: return Create_Special_Effect(command, 2);
    case W_CREATE_SFX_BETWEEN_OBJECT_AND_BONE: return Create_Special_Effect(command, 3);
    case W_CREATE_SFX_ON_BONE: return Create_Special_Effect(command, 4);
    case W_CREATE_STARS: return Create_Stars(command);
    case W_CREATE_SKYBOX: return Create_Skybox(command);
    case W_CREATE_ORBITAL: return Create_Orbital(command);
    case W_DESTROY_OBJECT: return Destroy_Object(command);
    case W_PLAY_ANIMATION: return Play_Animation(command, false);
    case W_LOAD_ANIMATION: return Play_Animation(command, true);
    case W_ATTACH_CAMERA: return Attach_Camera(command);
    case W_ADD_CAMERA: return Add_Camera(command);
    case W_ATTACH_TO_BONE: return Attach_To_Bone(command);
    case W_ATTACH_LIGHT_TO_BONE: return Attach_Light_To_Bone(command);
    case W_SET_AMBIENT_LIGHT: return Set_Ambient_Light(command);
    case W_CREATE_POINT_LIGHT: return Create_Point_Light(command);
    case W_CREATE_DIRECTIONAL_LIGHT_FROM_BONE: return Create_Directional_Light(command, true);
    case W_CREATE_DIRECTIONAL_LIGHT: return Create_Directional_Light(command, false);
    case W_SET_LIGHT_INTENSITY: return Set_Light_Value(command, LV_INTENSITY);
    // Both spellings take the same parameters and set the far attenuation.
    case W_SET_LIGHT_FAR_ATTENUATION:
    case W_SET_LIGHT_ATTENUATION: return Set_Light_Value(command, LV_ATTENUATION);
    case W_SET_LIGHT_AMBIENT_COLOR: return Set_Light_Value(command, LV_AMBIENT);
    case W_SET_LIGHT_SPECULAR_COLOR: return Set_Light_Value(command, LV_SPECULAR);
    case W_SET_LIGHT_DIFFUSE_COLOR: return Set_Light_Value(command, LV_DIFFUSE);
    case W_SET_CAMERA_VIEW_PLANE: return Set_Camera_View_Plane(command);
    case W_SHAKE_CAMERA: return Shake_Camera(command);
    case W_SET_SCREEN_FADE_COLOR: return Set_Screen_Fade_Color(command);
    case W_SET_SCREEN_FADE_OPACITY: return Set_Screen_Fade_Opacity(command);
    case W_PLAY_AUDIO: return Play_Audio(command);
    // Kept in the movie's own state without a call to the stage, as are the mouse, end, frame and
    // debug switches below.
    case W_TURN_ON_MAX_CAMERA: MaxCamera = true; return true;
    case W_TURN_OFF_MAX_CAMERA: MaxCamera = false; return true;
    case W_ENABLE_LETTERBOX: return Enable_Letterbox(command, true);
    case W_DISABLE_LETTERBOX: return Enable_Letterbox(command, false);
    case W_SET_CLIP_PLANE: return Set_Clip_Plane(command);
    case W_TURN_ON_FOG: return Set_Fog(command, true);
    case W_TURN_OFF_FOG: return Set_Fog(command, false);
    case W_STOP_AUDIO: return Stop_Audio(command);
    case W_TURN_ON_MOUSE_MOVEMENT_OF_CAMERA: {
      MouseCamera = true;
      // The range is optional. Without it MouseRange keeps its former value, so turning the
      // movement off and on again does not reset it.
      if (const char* range = command.Get_Next_Param()) MouseRange = Movie_Read_Degrees(range);
      return true;
    }
    case W_TURN_OFF_MOUSE_MOVEMENT_OF_CAMERA: MouseCamera = false; return true;
    case W_TURN_ON_ENGINE_TRAILS: return Toggle_Engine_Trails(command, true);
    case W_TURN_OFF_ENGINE_TRAILS: return Toggle_Engine_Trails(command, false);
    case W_TURN_ON_DAMAGE_PARTICLES: return Turn_On_Damage_Particles(command);
    case W_CHANGE_SHIP_COLOR: return Change_Ship_Color(command);
    // Bronze is metal 1, copper 2 and chrome 0. Zero is a metal here; Change_Ship_Color passes -1
    // in the same place for plain colors.
    case W_MAKE_SHIP_BRONZE: return Make_Ship_Metal(command, 1);
    case W_MAKE_SHIP_COPPER: return Make_Ship_Metal(command, 2);
    case W_MAKE_SHIP_CHROME: return Make_Ship_Metal(command, 0);
    case W_ADD_NAME_DECAL: return Add_Name_Decal(command);
    case W_ADD_DECAL: return Add_Decal_To_Ship(command);
    case W_END_MOVIE: Ended = true; return true;
    case W_SHOW_CURRENT_FRAME: ShowCurrentFrame = true; return true;
    case W_DONT_SHOW_CURRENT_FRAME: ShowCurrentFrame = false; return true;
    case W_SKIP_FRAMES: return Skip_Frames(command);
    case W_HIDE_OBJECT: return Hide_Object(command, true);
    case W_UNHIDE_OBJECT: return Hide_Object(command, false);
    case W_DEBUG_MODE: DebugMode = true; return true;
    default: break;
  }
  // Reached when no word matched. The stage gets the text of the command to show, with an empty
  // string in place of a null one, and the command fails.
  Stage.Show_Script_Error(command.Get_Text() != nullptr ? command.Get_Text() : "");
  G_Assert_Failed("!\"User error: Unrecognized command\"", TESS_SOURCE_NAME, __LINE__);
  return false;
}

// ---------------------------------------------------------------------------------------------------
// Objects, proxies and animation

ScriptedMovieClass::ObjectEntry* ScriptedMovieClass::Find_Object(int32_t slot) {
  // Searches in the order of creation. Create_Object appends without looking for the slot, so when
  // a number is used twice the older object is found until it is destroyed. Use the pointer before
  // Objects is next changed, because adding or erasing an entry can invalidate it.
  for (ObjectEntry& object : Objects)
    if (object.Slot == slot) return &object;
  return nullptr;
}

// Gives 0 for an empty slot. Create_Object stores no model whose id is 0, so the value cannot be
// mistaken for a live one.
MovieModelId ScriptedMovieClass::Find_Model(int32_t slot) const {
  for (const ObjectEntry& object : Objects)
    if (object.Slot == slot) return object.Model;
  return 0;
}

int32_t ScriptedMovieClass::Object_Proxy(ObjectEntry& object) {
  // The proxy is made the first time the object is an end of an effect, and its id is kept in the
  // entry so that later effects share it. ClientID 0 means none yet. The -1 stands where
  // Bone_Proxy passes a bone index: this proxy belongs to the object as a whole.
  if (object.ClientID == 0) {
    object.ClientID = Stage.New_Movie_Object_ID();
    Stage.Create_Proxy(object.ClientID, object.Model, -1);
  }
  return object.ClientID;
}

// Returns the proxy for one bone of a model, made on first use. 0 means that the model has no such
// bone, and the effect commands treat it as a missing end.
int32_t ScriptedMovieClass::Bone_Proxy(MovieModelId model, const char* bone_name) {
  const int32_t bone = Stage.Find_Bone(model, bone_name);
  G_ASSERT(bone >= 0);
  // Tested again after the assertion, so that a negative index does not reach the proxy list if
  // execution goes on.
  if (bone < 0) return 0;
  for (const BoneProxyEntry& proxy : BoneProxies) {
    // Model and bone together are the key: two effects on one bone share a proxy, while another
    // bone of the same model gets its own.
    if (proxy.Model == model && proxy.Bone == bone) {
      // Ids of movie objects are below zero, which keeps them apart from 0, the mark for no proxy.
      // Destroy_Object relies on the same rule.
      G_ASSERT(proxy.ClientID < 0);
      return proxy.ClientID;
    }
  }
  const int32_t id = Stage.New_Movie_Object_ID();
  Stage.Create_Proxy(id, model, bone);
  BoneProxies.push_back({model, bone, id});
  return id;
}

// Takes a slot and a mesh name. The slot is a number chosen by the script, and later commands
// reach the model through it. The ship flag is handed on to the stage.
bool ScriptedMovieClass::Create_Object(ScriptCommandClass& command, bool ship) {
  int32_t slot = 0;
  if (!Need_Int(command, "Create_Object", "Need slot number", &slot)) return false;
  const char* name = Need(command, "Create_Object", "Need mesh name");
  if (name == nullptr) return false;
  const MovieModelId model = Stage.Create_Model(name, ship);
  G_ASSERT(model);
  // A model that could not be made gets no entry, so later commands on its slot fail in the
  // lookup, while this command still counts as done. The last 0 means that the object has no proxy
  // yet.
  if (model != 0) Objects.push_back({model, slot, 0});
  return true;
}

bool ScriptedMovieClass::Destroy_Object(ScriptCommandClass& command) {
  int32_t slot = 0;
  if (!Need_Int(command, "Destroy_Object", "Need slot number", &slot)) return false;
  for (auto it = Objects.begin(); it != Objects.end(); ++it) {
    // The first entry with the slot is destroyed and the search ends there. A second object with
    // the same number stays and is found from then on.
    if (it->Slot != slot) continue;
    // The proxy follows the model: it goes with it rather than outliving it in the client.
    if (it->ClientID < 0) Stage.Remove_Proxy(it->ClientID);
    Stage.Destroy_Model(it->Model);
    // Erasing makes the iterator invalid, so the loop must not go on after this line.
    Objects.erase(it);
    return true;
  }
  // An empty slot fails the command without a report.
  return false;
}

// Takes a slot and an animation name; the playing form also takes an optional cycle flag, first
// and last. LOAD_ANIMATION does not read these and passes the defaults.
bool ScriptedMovieClass::Play_Animation(ScriptCommandClass& command, bool load_only) {
  int32_t slot = 0;
  if (!Need_Int(command, "Play_Animation", "Need slot number", &slot)) return false;
  const char* animation = Need(command, "Play_Animation", "Need animation name");
  if (animation == nullptr) return false;
  // Without the optional values the animation does not cycle, first is 0 and last is -1. They are
  // read by position, so a script that sets last must write the cycle flag and first too.
  int32_t cycle = 0, first = 0, last = -1;
  if (!load_only) {
    if (const char* p = command.Get_Next_Param()) cycle = Movie_Read_Int(p);
    if (const char* p = command.Get_Next_Param()) first = Movie_Read_Int(p);
    if (const char* p = command.Get_Next_Param()) last = Movie_Read_Int(p);
  }
  // The lookup comes after the parameters, so a missing parameter is reported first, while an
  // empty slot just gives false.
  const ObjectEntry* object = Find_Object(slot);
  if (object == nullptr) return false;
  Stage.Play_Animation(object->Model, animation, cycle != 0, first, last, load_only);
  return true;
}

bool ScriptedMovieClass::Hide_Object(ScriptCommandClass& command, bool hide) {
  int32_t slot = 0;
  if (!Need_Int(command, "Hide_Object", "Need slot number", &slot)) return false;
  const ObjectEntry* object = Find_Object(slot);
  if (object == nullptr) return false;
  Stage.Set_Model_Hidden(object->Model, hide);
  // The trails follow the visibility: hiding turns them off, and unhiding turns them on even when
  // TURN_OFF_ENGINE_TRAILS had switched them off earlier.
  Stage.Set_Engine_Trails(object->Model, !hide);
  return true;
}

// ATTACH_TO_BONE, slot, host slot, bone: the object leaves the scene and rides on the host's bone.
bool ScriptedMovieClass::Attach_To_Bone(ScriptCommandClass& command) {
  int32_t slot = 0, host_slot = 0;
  if (!Need_Int(command, "Attach_To_Bone", "Need slot number", &slot)) return false;
  if (!Need_Int(command, "Attach_To_Bone", "Need host slot", &host_slot)) return false;
  const ObjectEntry* object = Find_Object(slot);
  const ObjectEntry* host = Find_Object(host_slot);
  // Both objects must exist before the scene is changed.
  if (object == nullptr || host == nullptr) return false;
  Stage.Remove_Model_From_Scene(object->Model);
  const char* bone = Need(command, "Attach_To_Bone", "Need bone name");
  if (bone == nullptr) return false;
  // The stage decides whether the attachment worked. Attach_Camera, by contrast, succeeds as soon
  // as its object is found.
  return Stage.Attach_Model_To_Bone(object->Model, host->Model, bone);
}

// ---------------------------------------------------------------------------------------------------
// Cameras

bool ScriptedMovieClass::Attach_Camera(ScriptCommandClass& command) {
  int32_t slot = 0;
  if (!Need_Int(command, "Attach_Camera", "Need slot number", &slot)) return false;
  const char* bone = Need(command, "Attach_Camera", "Need bone name");
  if (bone == nullptr) return false;
  const ObjectEntry* object = Find_Object(slot);
  if (object == nullptr) return false;
  Stage.Attach_Camera_To_Bone(object->Model, bone);
  return true;
}

// Takes a slot, a bone and an optional pair of view plane angles. The camera is added to the
// movie's list; the stage's camera is not moved here.
bool ScriptedMovieClass::Add_Camera(ScriptCommandClass& command) {
  int32_t slot = 0;
  if (!Need_Int(command, "Add_Camera", "Need slot number", &slot)) return false;
  const char* bone = Need(command, "Add_Camera", "Need bone name");
  if (bone == nullptr) return false;
  float horizontal = 0.0f, vertical = 0.0f;
  // The angles come as a pair: once the horizontal one is given, a missing vertical one fails the
  // command before a camera is added. Without the pair both are stored as 0.
  if (const char* h = command.Get_Next_Param()) {
    horizontal = Movie_Read_Degrees(h);
    const char* v = Need(command, "Add_Camera", "Need Y view plane");
    if (v == nullptr) return false;
    vertical = Movie_Read_Degrees(v);
  }
  const ObjectEntry* object = Find_Object(slot);
  if (object == nullptr) return false;
  // The bone name is turned into its index now, so the list does not depend on the command's text.
  Cameras.push_back({object->Model, Stage.Find_Bone(object->Model, bone), horizontal, vertical});
  return true;
}

bool ScriptedMovieClass::Set_Camera_View_Plane(ScriptCommandClass& command) {
  const char* h = Need(command, "Set_Camera_View_Plane", "Need x view plane value");
  if (h == nullptr) return false;
  const char* v = Need(command, "Set_Camera_View_Plane", "Need y view plane value");
  if (v == nullptr) return false;
  // Called once both values are present, so a command with half a pair leaves the view plane as it
  // was.
  Stage.Set_Camera_View_Plane(Movie_Read_Degrees(h), Movie_Read_Degrees(v));
  return true;
}

bool ScriptedMovieClass::Set_Clip_Plane(ScriptCommandClass& command) {
  float near_plane = 0.0f, far_plane = 0.0f;
  // Near comes before far. The stage is called after both have been read, so a command with one
  // value changes neither plane.
  if (!Need_Real(command, "Set_Clip_Plane", "Need near plane", &near_plane)) return false;
  if (!Need_Real(command, "Set_Clip_Plane", "Need far plane", &far_plane)) return false;
  Stage.Set_Camera_Clip_Planes(near_plane, far_plane);
  return true;
}

bool ScriptedMovieClass::Shake_Camera(ScriptCommandClass& command) {
  float amount = 0.0f, seconds = 0.0f;
  if (!Need_Real(command, "Shake_Camera", "Need amount", &amount)) return false;
  if (!Need_Real(command, "Shake_Camera", "Need time", &seconds)) return false;
  // The time goes on as written; Fade_Time is applied to fades, letterbox, fog and ambient light,
  // not here.
  Stage.Shake_Camera(amount, seconds);
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Lights

int ScriptedMovieClass::Create_Light_Slot(ScriptCommandClass& command) {
  // Reads and checks the slot for the two commands that create lights. A result of -1 means that
  // the report has been made, so the callers just return false.
  int32_t slot = 0;
  if (!Need_Int(command, "Create_Light", "Need light slot", &slot)) return -1;
  if (slot < 0) {
    Movie_User_Error("(lightslot < 0)", "Create_Light", "Invalid light slot");
    return -1;
  }
  // Valid slots run from 0 to MAX_LIGHTS_PER_SCENE - 1. The result is used directly as an index
  // into Lights, so both bounds must hold.
  if (slot >= MAX_LIGHTS_PER_SCENE) {
    Movie_User_Error("(lightslot >= MAX_LIGHTS_PER_SCENE)", "Create_Light", "Exceeding 4 lights per scene");
    return -1;
  }
  return slot;
}

bool ScriptedMovieClass::Create_Point_Light(ScriptCommandClass& command) {
  const int slot = Create_Light_Slot(command);
  if (slot < 0) return false;
  // Creating a light in a used slot replaces the old one. It must leave the scene first: once its
  // id is overwritten, no command could reach it. A failed removal is reported and the replacement
  // goes on.
  if (Lights[slot] != 0) {
    if (!Stage.Remove_Light(Lights[slot])) G_Assert_Failed("Lights[lightslot]->Get_Container()", TESS_SOURCE_NAME, __LINE__);
    Lights[slot] = 0;
  }
  // The argument is false for a point light and true for a directional one.
  Lights[slot] = Stage.Create_Light(false);
  G_ASSERT(Lights[slot]);
  if (Lights[slot] == 0) return false;
  const char* host_param = command.Get_Next_Param();
  // A slot alone makes a light that is attached to nothing. Once a host slot is given, the bone
  // name is required as well. A failure from here on leaves the new light in its slot, where the
  // setters can still reach it.
  if (host_param == nullptr) return true;
  const char* bone = Need(command, "Create_Point_Light", "Need bone name");
  if (bone == nullptr) return false;
  const ObjectEntry* host = Find_Object(Movie_Read_Int(host_param));
  if (host == nullptr) return false;
  Stage.Attach_Light_To_Bone(Lights[slot], host->Model, bone);
  return true;
}

// After the light slot the plain form takes an optional direction x, y, z, and the form from a
// bone an optional host slot and bone name. A used slot is replaced as in Create_Point_Light.
bool ScriptedMovieClass::Create_Directional_Light(ScriptCommandClass& command, bool from_bone) {
  const int slot = Create_Light_Slot(command);
  if (slot < 0) return false;
  if (Lights[slot] != 0) {
    if (!Stage.Remove_Light(Lights[slot])) G_Assert_Failed("Lights[lightslot]->Get_Container()", TESS_SOURCE_NAME, __LINE__);
    Lights[slot] = 0;
  }
  Lights[slot] = Stage.Create_Light(true);
  G_ASSERT(Lights[slot]);
  if (Lights[slot] == 0) return false;
  // The direction when the script gives none: along positive Z.
  Vector3 direction(0.0f, 0.0f, 1.0f);
  if (from_bone) {
    if (const char* host_param = command.Get_Next_Param()) {
      const char* bone = Need(command, "Create_Directional_Light_From_Bone", "Need bone name");
      if (bone == nullptr) return false;
      const ObjectEntry* host = Find_Object(Movie_Read_Int(host_param));
      if (host == nullptr) return false;
      Vector3 axis;
      // The axis is read once and copied, so the light does not turn with the bone afterwards. An
      // unknown bone is reported, but the command goes on with the default direction.
      if (Stage.Get_Bone_Z_Axis(host->Model, bone, &axis))
        direction = axis;
      else
        G_Assert_Failed("boneindex >= 0", TESS_SOURCE_NAME, __LINE__);
    }
  } else if (const char* x = command.Get_Next_Param()) {
    // Once x is given, y and z are required. The vector is passed on as written, without being
    // normalized.
    direction.x = Movie_Read_Real(x);
    if (!Need_Real(command, "Create_Directional_Light", "Need Y direction", &direction.y)) return false;
    if (!Need_Real(command, "Create_Directional_Light", "Need Z direction", &direction.z)) return false;
  }
  Stage.Set_Light_Direction(Lights[slot], direction);
  return true;
}

bool ScriptedMovieClass::Set_Light_Value(ScriptCommandClass& command, int which) {
  // This table and the next are indexed by LightValue, so their order must match that enum:
  // LV_SPECULAR is 3 and picks "Set_Light_Specular_Color" and the message about the specular
  // color.
  static const char* const handlers[] = {"Set_Light_Intensity", "Set_Light_Far_Attenuation", "Set_Light_Ambient_Color",
                                         "Set_Light_Specular_Color", "Set_Light_Diffuse_Color"};
  static const char* const empty[] = {"Can't change intensity if light doesn't exist",
                                      "Can't change attenuation if light doesn't exist",
                                      "Can't change ambient color if light doesn't exist",
                                      "Can't change specular color if light doesn't exist",
                                      "Can't change diffuse color if light doesn't exist"};
  const char* handler = handlers[which];
  const char* slot_param = command.Get_Next_Param();
  if (slot_param == nullptr) {
    // For the intensity the report carries no handler name; the other four settings give theirs.
    Movie_User_Error("(param == NULL)", which == LV_INTENSITY ? nullptr : handler, "Need light slot");
    return false;
  }
  const int32_t slot = Movie_Read_Int(slot_param);
  // Both bounds are tested before the slot is used as an index into Lights.
  if (slot < 0) {
    Movie_User_Error("(lightslot < 0)", handler, "Invalid light slot");
    return false;
  }
  if (slot >= MAX_LIGHTS_PER_SCENE) {
    Movie_User_Error("(lightslot >= MAX_LIGHTS_PER_SCENE)", handler, "Exceeding 4 lights per scene");
    return false;
  }
  // 0 marks an empty slot. The light must have been created by an earlier command; a setter does
  // not make one.
  if (Lights[slot] == 0) {
    Movie_User_Error("(Lights[lightslot] == NULL)", handler, empty[which]);
    return false;
  }
  const MovieLightId light = Lights[slot];
  switch (which) {
    case LV_INTENSITY: {
      float intensity = 0.0f;
      if (!Need_Real(command, handler, "Need light intensity", &intensity)) return false;
      Stage.Set_Light_Intensity(light, intensity);
      return true;
    }
    case LV_ATTENUATION: {
      float start = 0.0f;
      if (!Need_Real(command, handler, "Need start of far attenuation", &start)) return false;
      const char* end_param = command.Get_Next_Param();
      // Without an end value the start is used for both: a lone 50 gives a range from 50 to 50.
      Stage.Set_Light_Far_Attenuation(light, start, end_param != nullptr ? Movie_Read_Real(end_param) : start);
      return true;
    }
    // The three colors share this branch. Ambient and specular are named in the choice below and
    // diffuse is what remains, so a new LightValue needs its own case above or it would set the
    // diffuse color.
    default: {
      Vector3 color;
      if (!Need_Color(command, handler, &color)) return false;
      const MovieLightColor kind = which == LV_AMBIENT    ? MovieLightColor::AMBIENT
                                   : which == LV_SPECULAR ? MovieLightColor::SPECULAR
                                                          : MovieLightColor::DIFFUSE;
      Stage.Set_Light_Color(light, kind, color);
      return true;
    }
  }
}

bool ScriptedMovieClass::Attach_Light_To_Bone(ScriptCommandClass& command) {
  int32_t slot = 0, host_slot = 0;
  // The three parameters are read before a slot is checked, so a missing parameter is reported
  // ahead of a bad number.
  if (!Need_Int(command, "Attach_Light_To_Bone", "Need light slot", &slot)) return false;
  if (!Need_Int(command, "Attach_Light_To_Bone", "Need host slot", &host_slot)) return false;
  const char* bone = Need(command, "Attach_Light_To_Bone", "Need bone name");
  if (bone == nullptr) return false;
  // The range test must come before Lights is read.
  if (slot < 0 || slot >= MAX_LIGHTS_PER_SCENE) {
    G_Assert_Failed("objectslot < MAX_LIGHTS_PER_SCENE", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (Lights[slot] == 0) {
    G_Assert_Failed("Lights[objectslot]", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  const ObjectEntry* host = Find_Object(host_slot);
  // An empty host slot is reported here, whereas Create_Point_Light returns false for it without a
  // report.
  if (host == nullptr) {
    G_Assert_Failed("parent", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  Stage.Attach_Light_To_Bone(Lights[slot], host->Model, bone);
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Scene

bool ScriptedMovieClass::Set_Ambient_Light(ScriptCommandClass& command) {
  Vector3 color;
  if (!Need_Color(command, "Set_Ambient_Light", &color)) return false;
  const char* time = command.Get_Next_Param();
  // The time is optional. Left out, or below the smallest time, it becomes 0: 0.00005 gives 0,
  // while 2.5 stays 2.5.
  const float seconds = time != nullptr ? Fade_Time(Movie_Read_Real(time)) : 0.0f;
  // A false from the stage is reported as a missing scripted scene; the fog commands do the same.
  if (!Stage.Set_Ambient_Light(color, seconds)) {
    Fail_If_Reported("ScriptedScene == NULL", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  return true;
}

bool ScriptedMovieClass::Set_Fog(ScriptCommandClass& command, bool on) {
  // Turning the fog off takes no parameters, so it is finished before the reading starts.
  if (!on) {
    if (!Stage.Turn_Off_Fog()) {
      Fail_If_Reported("ScriptedScene == NULL", TESS_SOURCE_NAME, __LINE__);
      return false;
    }
    return true;
  }
  Vector3 color;
  float start = 0.0f, end = 0.0f;
  // Color, start and end are required in this order. The time comes last and is optional, as for
  // the ambient light.
  if (!Need_Color(command, "Set_Fog", &color)) return false;
  if (!Need_Real(command, "Set_Fog", "Need start", &start)) return false;
  if (!Need_Real(command, "Set_Fog", "Need end", &end)) return false;
  const char* time = command.Get_Next_Param();
  const float seconds = time != nullptr ? Fade_Time(Movie_Read_Real(time)) : 0.0f;
  if (!Stage.Turn_On_Fog(color, start, end, seconds)) {
    Fail_If_Reported("ScriptedScene == NULL", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  return true;
}

bool ScriptedMovieClass::Create_Skybox(ScriptCommandClass& command) {
  const char* id = command.Get_Next_Param();
  // Without a parameter the id is 309. A written 0 is passed on as 0, because the test is for a
  // missing parameter and not for its value.
  Stage.Create_Skybox(id != nullptr ? Movie_Read_Int(id) : 309);
  return true;
}

bool ScriptedMovieClass::Create_Stars(ScriptCommandClass& command) {
  const char* sector = command.Get_Next_Param();
  const char* budget = command.Get_Next_Param();
  // The two defaults apply separately: a lone 12 gives sector 12 with a budget of 1000. To set the
  // budget a script must write the sector too.
  Stage.Create_Stars(sector != nullptr ? Movie_Read_Int(sector) : 800, budget != nullptr ? Movie_Read_Int(budget) : 1000);
  return true;
}

bool ScriptedMovieClass::Create_Orbital(ScriptCommandClass& command) {
  int32_t id = 0;
  if (!Need_Int(command, "Create_Orbital", "Need asset id", &id)) return false;
  // A false from the stage is reported as an ini file that could not be loaded.
  if (!Stage.Create_Orbitals(id)) {
    Movie_User_Error("(!ini.Is_Loaded())", "Create_Orbital", "Can't load ini file.");
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Screen

bool ScriptedMovieClass::Set_Screen_Fade_Color(ScriptCommandClass& command) {
  Vector3 color;
  float seconds = 0.0f;
  if (!Need_Color(command, "Set_Screen_Fade_Color", &color)) return false;
  // The time is required here, unlike for ambient light and fog; a script writes 0 for a change at
  // once.
  if (!Need_Real(command, "Set_Screen_Fade_Color", "Need time", &seconds)) return false;
  Stage.Set_Screen_Fade_Color(color.x, color.y, color.z, Fade_Time(seconds));
  return true;
}

bool ScriptedMovieClass::Set_Screen_Fade_Opacity(ScriptCommandClass& command) {
  float opacity = 0.0f, seconds = 0.0f;
  if (!Need_Real(command, "Set_Screen_Fade_Opacity", "Need opacity", &opacity)) return false;
  // Required as for the fade color. The opacity is passed on as written.
  if (!Need_Real(command, "Set_Screen_Fade_Opacity", "Need time", &seconds)) return false;
  Stage.Set_Screen_Fade_Opacity(opacity, Fade_Time(seconds));
  return true;
}

bool ScriptedMovieClass::Enable_Letterbox(ScriptCommandClass& command, bool on) {
  float seconds = 0.0f;
  // Both directions need a time, so DISABLE_LETTERBOX without one is reported and leaves the
  // letterbox as it is.
  if (!Need_Real(command, "Enable_Letterbox", "Need time", &seconds)) return false;
  Stage.Set_Letterbox(on, Fade_Time(seconds));
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Audio

bool ScriptedMovieClass::Play_Audio(ScriptCommandClass& command) {
  // Takes a name, then optionally slot, bone, loop flag and volume. The condition text replaces
  // the usual one in the report.
  const char* name = Need(command, "Play_Audio", "Need audio name", "(audio_name == NULL)");
  if (name == nullptr) return false;
  // The optional values are read by position before they are used, so a script that sets the
  // volume must write slot, bone and loop flag first.
  const char* slot_param = command.Get_Next_Param();
  const char* bone = command.Get_Next_Param();
  const char* loop_param = command.Get_Next_Param();
  const char* volume_param = command.Get_Next_Param();
  // -1 stands for no object, and a script can write it to reach the later values: hum, -1, x, 1,
  // 0.5 plays hum in 2D, looped, at a volume of 0.5.
  const int32_t slot = slot_param != nullptr ? Movie_Read_Int(slot_param) : -1;
  const bool loop = loop_param != nullptr && Movie_Read_Int(loop_param) != 0;
  const float volume = volume_param != nullptr ? Movie_Read_Real(volume_param) : 1.0f;
  // A sound in the scene needs both a slot and a bone name. If one is lacking, the sound is played
  // in 2D instead.
  if (slot == -1 || bone == nullptr || *bone == '\0') {
    if (!Stage.Play_Sound_2D(name, loop, volume)) G_Assert_Failed("sound2d", TESS_SOURCE_NAME, __LINE__);
    // A 2D sound that does not start is reported, but the command still succeeds.
    return true;
  }
  Stage.Add_Mesh_Sound(name, bone, Find_Model(slot), loop, volume);
  return true;
}

bool ScriptedMovieClass::Stop_Audio(ScriptCommandClass& command) {
  const char* name = Need(command, "Stop_Audio", "Need audio name", "(audio_name == NULL)");
  if (name == nullptr) return false;
  // The sound is identified by name alone; no slot is read. The stage's answer becomes the result
  // of the command.
  return Stage.Stop_Mesh_Sound(name);
}

// ---------------------------------------------------------------------------------------------------
// Ship looks

bool ScriptedMovieClass::Toggle_Engine_Trails(ScriptCommandClass& command, bool on) {
  int32_t slot = 0;
  if (!Need_Int(command, "Toggle_Engine_Trails", "Need slot number", &slot)) return false;
  const ObjectEntry* object = Find_Object(slot);
  if (object == nullptr) return false;
  Stage.Set_Engine_Trails(object->Model, on);
  return true;
}

bool ScriptedMovieClass::Turn_On_Damage_Particles(ScriptCommandClass& command) {
  int32_t slot = 0, damage = 0;
  if (!Need_Int(command, "Turn_On_Damage_Particles", "Need slot number", &slot)) return false;
  if (!Need_Int(command, "Turn_On_Damage_Particles", "Need damage", &damage)) return false;
  const char* zone_param = command.Get_Next_Param();
  // The zone has been read by now, but a damage outside the range fails the command before the
  // object is looked up or the zone is used.
  if (damage < DAMAGE_PARTICLES_NO_CHANGE || damage > DAMAGE_PARTICLES_3) {
    Fail_If_Reported(
        "((damage_amount < DAMAGE_PARTICLES_NO_CHANGE) || (damage_amount > DAMAGE_PARTICLES_3)) && \"User error: "
        "Turn_On_Damage_Particles: Damage_Amount is incorrect\"",
        TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  const ObjectEntry* object = Find_Object(slot);
  if (object == nullptr) return false;
  // Without a zone the damage goes into the four values alike: 3 gives 3, 3, 3, 3.
  int32_t values[4] = {damage, damage, damage, damage};
  if (zone_param != nullptr) {
    const int32_t zone = Movie_Read_Int(zone_param);
    // Zone 2 with damage 3 gives 0, 0, 3, 0, so naming a zone also clears the other three. A zone
    // outside 0 to 3 is treated as if none had been given.
    if (zone >= 0 && zone <= 3)
      for (int32_t i = 0; i < 4; ++i) values[i] = i == zone ? damage : 0;
  }
  Stage.Set_Damage_Particles(object->Model, values);
  return true;
}

bool ScriptedMovieClass::Change_Ship_Color(ScriptCommandClass& command) {
  int32_t slot = 0;
  Vector3 first, second;
  if (!Need_Int(command, "Change_Ship_Color", "Need slot number", &slot)) return false;
  if (!Need_Color(command, "Change_Ship_Color", &first)) return false;
  if (!Need_Color(command, "Change_Ship_Color", &second)) return false;
  const ObjectEntry* object = Find_Object(slot);
  if (object == nullptr) return false;
  MovieShipMaterial parts[4];
  // A material holds two pairs of metal number and color. The four parts get the same two colors,
  // with -1 where Make_Ship_Metal passes a metal.
  for (MovieShipMaterial& part : parts) part = {-1, first, -1, second};
  Stage.Apply_Ship_Materials(object->Model, parts);
  return true;
}

bool ScriptedMovieClass::Make_Ship_Metal(ScriptCommandClass& command, int32_t metal) {
  int32_t slot = 0;
  if (!Need_Int(command, "Change_Ship_Color", "Need slot number", &slot)) return false;
  const ObjectEntry* object = Find_Object(slot);
  if (object == nullptr) return false;
  // The three metals share this color, so the metal number alone tells them apart. It goes into
  // both pairs of the four parts.
  const Vector3 shine(0.9f, 0.9f, 0.9f);
  MovieShipMaterial parts[4];
  for (MovieShipMaterial& part : parts) part = {metal, shine, metal, shine};
  Stage.Apply_Ship_Materials(object->Model, parts);
  return true;
}

bool ScriptedMovieClass::Add_Name_Decal(ScriptCommandClass& command) {
  int32_t slot = 0;
  if (!Need_Int(command, "Add_Name_Decal", "Need slot number", &slot)) return false;
  const char* name = Need(command, "Add_Name_Decal", "Need a name", "(name == NULL)");
  if (name == nullptr) return false;
  Vector3 color;
  // The color is required. It is read before the object is looked up, so an incomplete command is
  // reported even for an empty slot.
  if (!Need_Color(command, "Add_Name_Decal", &color)) return false;
  const ObjectEntry* object = Find_Object(slot);
  if (object == nullptr) return false;
  Stage.Set_Ship_Name(object->Model, name, color);
  return true;
}

bool ScriptedMovieClass::Add_Decal_To_Ship(ScriptCommandClass& command) {
  int32_t slot = 0, decal = 0;
  if (!Need_Int(command, "Add_Decal_To_Ship", "Need slot number", &slot)) return false;
  if (!Need_Int(command, "Add_Decal_To_Ship", "Need decal number", &decal)) return false;
  const ObjectEntry* object = Find_Object(slot);
  if (object == nullptr) return false;
  // A false from the stage is reported as a missing decal manager and fails the command.
  if (!Stage.Apply_Ship_Decal(object->Model, decal)) {
    G_Assert_Failed("DecalMaterialManager", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Control

bool ScriptedMovieClass::Skip_Frames(ScriptCommandClass& /*command*/) {
  // The frame count is read only under a debug capability this client never grants: accepted, no effect.
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Special effects

bool ScriptedMovieClass::Make_Effect(ScriptCommandClass& command, const char* /*handler*/, MovieEffectKind* kind,
                                     int32_t* id) {
  // Reads the part that the five effect forms share: the effect id, then optionally duration,
  // scale and three color values. The ends must have been read before. True hands the caller an
  // effect that it must add or stop; false leaves it nothing to clean up.
  const char* number = Need(command, nullptr, "Need special effect id");
  if (number == nullptr) return false;
  // Read by position, so the color values need duration and scale before them. The defaults are
  // duration 0, scale 1 and 0 for the three color values.
  const char* duration_param = command.Get_Next_Param();
  const char* scale_param = command.Get_Next_Param();
  const char* h = command.Get_Next_Param();
  const char* s = command.Get_Next_Param();
  const char* v = command.Get_Next_Param();
  const float duration = duration_param != nullptr ? Movie_Read_Real(duration_param) : 0.0f;
  const float scale = scale_param != nullptr ? Movie_Read_Real(scale_param) : 1.0f;
  const Vector3 hsv(h != nullptr ? Movie_Read_Real(h) : 0.0f, s != nullptr ? Movie_Read_Real(s) : 0.0f,
                    v != nullptr ? Movie_Read_Real(v) : 0.0f);
  const uint32_t duration_ms = Seconds_To_Ms(duration);
  *id = Stage.New_Movie_Object_ID();
  *kind = Stage.Create_Effect(Movie_Read_Int(number), *id, duration_ms, scale, hsv);
  if (*kind == MovieEffectKind::NONE) {
    G_Assert_Failed("effect", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (Preloading) {
    // Read while loading the script: the effect only loads its assets.
    Stage.Stop_Effect(*id);
    // False ends the caller before it looks for objects or makes proxies, so preloading works
    // although the objects of the script may not exist yet. The caller thus returns false for a
    // preloaded effect too.
    return false;
  }
  // A duration that is missing, zero or below one millisecond queues no timed stop.
  if (duration_ms > 0) {
    // Added in 64 bits and capped, because a 32-bit sum could wrap to a time already past. A clock
    // of 4294967000 plus 1000 is stored as 4294967295.
    const uint64_t stop = uint64_t(Clock) + duration_ms;
    TimedStops.push_back({*id, stop > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                                            : uint32_t(stop)});
  }
  return true;
}

bool ScriptedMovieClass::Create_Special_Effect(ScriptCommandClass& command, int kind_of_command) {
  static const char* const handlers[] = {"Create_Special_Effect_On_Object", "Create_Special_Effect_Between_Objects",
                                         "Create_Special_Effect_Between_Bones",
                                         "Create_Special_Effect_Between_Object_And_Bone",
                                         "Create_Special_Effect_On_Bone"};
  // The form number indexes the table, so it must lie from 0 to 4, as Execute_Command passes it.
  const char* handler = handlers[kind_of_command];
  int32_t source_slot = 0, target_slot = 0;
  const char* source_bone = nullptr;
  const char* target_bone = nullptr;
  // The ends are read here in the order of the script, and what follows them is left to
  // Make_Effect. A bone name stays null in the forms that do not have one, and the binding below
  // does not use it there.
  switch (kind_of_command) {
    case 0:
      if (!Need_Int(command, handler, "Need source slot", &source_slot)) return false;
      break;
    case 1:
      if (!Need_Int(command, handler, "Need source slot", &source_slot)) return false;
      if (!Need_Int(command, handler, "Need target slot", &target_slot)) return false;
      break;
    case 2:
      if (!Need_Int(command, handler, "Need source slot", &source_slot)) return false;
      if ((source_bone = Need(command, handler, "Need source bone name")) == nullptr) return false;
      if (!Need_Int(command, handler, "Need target slot", &target_slot)) return false;
      if ((target_bone = Need(command, handler, "Need target bone name")) == nullptr) return false;
      break;
    // The source is a whole object, so both slots come first and the one bone name belongs to the
    // target.
    case 3:
      if (!Need_Int(command, handler, "Need source slot", &source_slot)) return false;
      if (!Need_Int(command, handler, "Need target slot", &target_slot)) return false;
      if ((target_bone = Need(command, handler, "Need target bone name")) == nullptr) return false;
      break;
    default:
      if (!Need_Int(command, handler, "Need source slot", &source_slot)) return false;
      if ((source_bone = Need(command, handler, "Need bone name for source")) == nullptr) return false;
      break;
  }
  MovieEffectKind kind = MovieEffectKind::NONE;
  int32_t id = 0;
  // The effect is made before its ends are looked up, because its kind is not known earlier and
  // preloading needs nothing more. From here on each return must either have added the effect or
  // have stopped it.
  if (!Make_Effect(command, handler, &kind, &id)) return false;

  // Forms 0 and 4 have just a source and need a unary effect; forms 1, 2 and 3 need a binary one.
  // The kind follows from the effect id in the script, so an id of the wrong kind ends here.
  const bool unary = kind_of_command == 0 || kind_of_command == 4;
  if (unary && kind != MovieEffectKind::UNARY) {
    G_Assert_Failed("unary_effect == NULL", TESS_SOURCE_NAME, __LINE__);
    Stage.Stop_Effect(id);
    return false;
  }
  if (!unary && kind != MovieEffectKind::BINARY) {
    G_Assert_Failed("binary_effect == NULL", TESS_SOURCE_NAME, __LINE__);
    Stage.Stop_Effect(id);
    return false;
  }

  // Null for an empty slot. Form 1 still shows the effect in that case, while the other forms stop
  // it.
  ObjectEntry* source = Find_Object(source_slot);
  int32_t source_id = 0, target_id = 0;
  switch (kind_of_command) {
    case 0:
      if (source == nullptr) {
        Stage.Stop_Effect(id);
        return false;
      }
      // The source is set before the effect is added, so it is bound when it enters the scene.
      Stage.Set_Effect_Source(id, Object_Proxy(*source));
      Stage.Add_Effect(id);
      return true;
    case 1: {
      ObjectEntry* target = Find_Object(target_slot);
      // Shown from what was found; a missing end still fails the command.
      if (source != nullptr) Stage.Set_Effect_Source(id, Object_Proxy(*source));
      if (target != nullptr) Stage.Set_Effect_Target(id, Object_Proxy(*target));
      Stage.Add_Effect(id);
      if (source == nullptr || target == nullptr) {
        Fail_If_Reported("!sourceset || !targetset", TESS_SOURCE_NAME, __LINE__);
        return false;
      }
      return true;
    }
    case 2:
    case 3: {
      // Forms 2 and 3 differ in the source alone: a bone's proxy for 2, the object's own for 3.
      // The target is a bone in both.
      ObjectEntry* target = Find_Object(target_slot);
      if (source != nullptr)
        source_id = kind_of_command == 2 ? Bone_Proxy(source->Model, source_bone) : Object_Proxy(*source);
      if (target != nullptr) target_id = Bone_Proxy(target->Model, target_bone);
      // 0 covers an empty slot as well as an unknown bone, since Bone_Proxy returns 0 for the
      // latter. A proxy made for the end that was found is kept and serves later effects.
      if (source_id == 0 || target_id == 0) {
        Movie_User_Error("(!sourceset || !targetset)", handler, "Can't find source and/or target");
        Stage.Stop_Effect(id);
        return false;
      }
      Stage.Set_Effect_Source(id, source_id);
      Stage.Set_Effect_Target(id, target_id);
      Stage.Add_Effect(id);
      return true;
    }
    default:
      // Form 4: a source bone and no target. An empty slot leaves the id at 0 without a report,
      // while an unknown bone has been reported by Bone_Proxy.
      if (source != nullptr) source_id = Bone_Proxy(source->Model, source_bone);
      if (source_id == 0) {
        Stage.Stop_Effect(id);
        return false;
      }
      Stage.Set_Effect_Source(id, source_id);
      Stage.Add_Effect(id);
      return true;
  }
}
