/*
 * Lets a movie run without graphics or sound: the movie drives it through the stage interface, and
 * the arguments are formatted into Calls in the order they arrive. Model and light handles count
 * up from 1 and object IDs count down from -1, so a test can predict them from the order of
 * creation. The public settings decide what several calls answer and must be set before the call
 * they are meant to affect. NO_BONE plays the part of a bone that does not exist. Pure lookups
 * leave no line, and script errors are collected separately.
 */
#pragma once
// A movie stage that writes down every call as one line of text and answers from a few settings.

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "app/Client/movies/movie_stage.h"

class RecordingMovieStage : public MovieStageInterface {
 public:
  // Tests compare these lines as text, so changing a format string below changes what they must
  // expect.
  std::vector<std::string> Calls;
  std::vector<std::string> ErrorBoxes;
  std::vector<std::string> MeshSounds;  // names of the mesh sounds added and not stopped
  // Returned by every Create_Effect, whatever the effect number, so a test picks the kind before
  // the script line runs.
  MovieEffectKind EffectKind = MovieEffectKind::UNARY;
  // Shared by the ambient light and both fog calls: when false they all report failure, though
  // their lines are still recorded.
  bool HasScene = true;
  bool OrbitalFileFound = true;
  bool HasDecalManager = true;
  bool LightsInContainer = true;
  // Holds the last handle given out, not the next one, so the first model gets 1.
  MovieModelId NextModel = 0;
  MovieLightId NextLight = 0;
  int32_t MovieIDCounter = 0;

  // The calls whose line begins with the text.
  std::vector<std::string> Calls_Of(const std::string& start) const {
    std::vector<std::string> out;
    // This is a plain prefix test, so a name that begins another finds both:
    // "Attach_Camera_To_Bone" also returns the Attach_Camera_To_Bone_Index lines. Add the
    // following blank to the text to tell them apart.
    for (const std::string& call : Calls)
      if (call.compare(0, start.size(), start) == 0) out.push_back(call);
    return out;
  }

  MovieModelId Create_Model(const char* name, bool ship) override {
    // Logged before the counter moves, hence the + 1: the number after the arrow is the handle
    // returned on the next line.
    Log("Create_Model %s %s -> %u", name, ship ? "ship" : "model", NextModel + 1);
    return ++NextModel;
  }
  // The counter is not lowered, so a handle is never given out twice and a line with its number
  // always means the same model.
  void Destroy_Model(MovieModelId model) override { Log("Destroy_Model %u", model); }
  void Play_Animation(MovieModelId model, const char* animation, bool cycle, int32_t first, int32_t last,
                      bool hold) override {
    Log("Play_Animation %u %s cycle=%d %d..%d hold=%d", model, animation, int(cycle), first, last, int(hold));
  }
  void Set_Model_Hidden(MovieModelId model, bool hidden) override { Log("Set_Model_Hidden %u %d", model, int(hidden)); }
  // The index is the length of the name, so ENGINE gives 6 and names of equal length share an
  // index. NO_BONE gives -1, and no line is recorded either way.
  int32_t Find_Bone(MovieModelId, const char* bone) override {
    return std::string(bone) == "NO_BONE" ? -1 : int32_t(std::string(bone).size());
  }
  void Remove_Model_From_Scene(MovieModelId model) override { Log("Remove_Model_From_Scene %u", model); }
  // The line is written before the answer is known, so a failed attachment appears in Calls too.
  bool Attach_Model_To_Bone(MovieModelId model, MovieModelId host, const char* bone) override {
    Log("Attach_Model_To_Bone %u %u %s", model, host, bone);
    return std::string(bone) != "NO_BONE";
  }
  void Attach_Camera_To_Bone(MovieModelId model, const char* bone) override { Log("Attach_Camera_To_Bone %u %s", model, bone); }
  void Attach_Camera_To_Bone_Index(MovieModelId model, int32_t bone, float h, float v) override {
    Log("Attach_Camera_To_Bone_Index %u %d %.4f %.4f", model, bone, h, v);
  }
  // Fixed decimals keep trailing zeros, so 0.5 is written as 0.500000, whereas the %g used for
  // most other values writes 0.5.
  void Set_Camera_View_Plane(float h, float v) override { Log("Set_Camera_View_Plane %.6f %.6f", h, v); }
  void Set_Camera_Clip_Planes(float n, float f) override { Log("Set_Camera_Clip_Planes %g %g", n, f); }
  void Shake_Camera(float amount, float seconds) override { Log("Shake_Camera %g %g", amount, seconds); }
  MovieLightId Create_Light(bool directional) override {
    Log("Create_Light %s -> %u", directional ? "directional" : "point", NextLight + 1);
    return ++NextLight;
  }
  // The answer comes from the setting alone; the handle is not checked against the lights created.
  bool Remove_Light(MovieLightId light) override {
    Log("Remove_Light %u", light);
    return LightsInContainer;
  }
  void Attach_Light_To_Bone(MovieLightId light, MovieModelId model, const char* bone) override {
    Log("Attach_Light_To_Bone %u %u %s", light, model, bone);
  }
  void Set_Light_Direction(MovieLightId light, const Vector3& d) override {
    Log("Set_Light_Direction %u %g %g %g", light, d.x, d.y, d.z);
  }
  // The axis is filled in even when the bone is missing, so only the return value tells failure
  // from success.
  bool Get_Bone_Z_Axis(MovieModelId, const char* bone, Vector3* axis) override {
    *axis = Vector3(0.0f, 1.0f, 0.0f);
    return std::string(bone) != "NO_BONE";
  }
  void Set_Light_Intensity(MovieLightId light, float value) override { Log("Set_Light_Intensity %u %g", light, value); }
  void Set_Light_Far_Attenuation(MovieLightId light, float start, float end) override {
    Log("Set_Light_Far_Attenuation %u %g %g", light, start, end);
  }
  // The colour kind is written as its enum number, so reordering that enum changes the recorded
  // lines.
  void Set_Light_Color(MovieLightId light, MovieLightColor which, const Vector3& c) override {
    Log("Set_Light_Color %u %d %g %g %g", light, int(which), c.x, c.y, c.z);
  }
  bool Set_Ambient_Light(const Vector3& c, float seconds) override {
    Log("Set_Ambient_Light %g %g %g %g", c.x, c.y, c.z, seconds);
    return HasScene;
  }
  bool Turn_On_Fog(const Vector3& c, float start, float end, float seconds) override {
    Log("Turn_On_Fog %g %g %g %g %g %g", c.x, c.y, c.z, start, end, seconds);
    return HasScene;
  }
  bool Turn_Off_Fog() override {
    Log("Turn_Off_Fog");
    return HasScene;
  }
  void Create_Skybox(int32_t id) override { Log("Create_Skybox %d", id); }
  void Create_Stars(int32_t sector, int32_t budget) override { Log("Create_Stars %d %d", sector, budget); }
  bool Create_Orbitals(int32_t id) override {
    Log("Create_Orbitals %d", id);
    return OrbitalFileFound;
  }
  void Set_Screen_Fade_Color(float r, float g, float b, float s) override { Log("Fade_Color %g %g %g %g", r, g, b, s); }
  void Set_Screen_Fade_Opacity(float o, float s) override { Log("Fade_Opacity %g %g", o, s); }
  void Set_Letterbox(bool on, float s) override { Log("Letterbox %d %g", int(on), s); }
  bool Play_Sound_2D(const char* sound, bool loop, float volume) override {
    Log("Play_Sound_2D %s loop=%d %g", sound, int(loop), volume);
    return true;
  }
  void Add_Mesh_Sound(const char* sound, const char* bone, MovieModelId model, bool loop, float volume) override {
    Log("Add_Mesh_Sound %s %s %u loop=%d %g", sound, bone, model, int(loop), volume);
    MeshSounds.push_back(sound);
  }
  bool Stop_Mesh_Sound(const char* sound) override {
    Log("Stop_Mesh_Sound %s", sound);
    for (const std::string& name : MeshSounds)
      if (name == sound) return true;
    return false;
  }
  void Set_Engine_Trails(MovieModelId model, bool on) override { Log("Set_Engine_Trails %u %d", model, int(on)); }
  // The array parameter is really a pointer, so the caller must supply four readable values.
  void Set_Damage_Particles(MovieModelId model, const int32_t d[4]) override {
    Log("Set_Damage_Particles %u %d %d %d %d", model, d[0], d[1], d[2], d[3]);
  }
  // Builds its line in a string and does not use Log, so only each part is bound by a fixed buffer
  // and the whole may grow past Log's limit. The metal number precedes its colour, primary before
  // secondary, as in " [1 0 0 0 / 2 1 1 1]".
  void Apply_Ship_Materials(MovieModelId model, const MovieShipMaterial parts[4]) override {
    std::string line = "Apply_Ship_Materials " + std::to_string(model);
    for (int i = 0; i < 4; ++i) {
      char part[128];
      std::snprintf(part, sizeof(part), " [%d %g %g %g / %d %g %g %g]", parts[i].PrimaryMetal, parts[i].PrimaryColor.x,
                    parts[i].PrimaryColor.y, parts[i].PrimaryColor.z, parts[i].SecondaryMetal,
                    parts[i].SecondaryColor.x, parts[i].SecondaryColor.y, parts[i].SecondaryColor.z);
      line += part;
    }
    Calls.push_back(line);
  }
  void Set_Ship_Name(MovieModelId model, const char* name, const Vector3& c) override {
    Log("Set_Ship_Name %u %s %g %g %g", model, name, c.x, c.y, c.z);
  }
  bool Apply_Ship_Decal(MovieModelId model, int32_t decal) override {
    Log("Apply_Ship_Decal %u %d", model, decal);
    return HasDecalManager;
  }
  // Gives -1, then -2 and so on, which keeps these IDs apart from the positive model and light
  // handles.
  int32_t New_Movie_Object_ID() override { return --MovieIDCounter; }
  void Create_Proxy(int32_t id, MovieModelId model, int32_t bone) override { Log("Create_Proxy %d %u %d", id, model, bone); }
  void Remove_Proxy(int32_t id) override { Log("Remove_Proxy %d", id); }
  // The id is written with a label while the later effect calls write it bare; it is what links a
  // creation to its source, target, add and stop lines.
  MovieEffectKind Create_Effect(int32_t number, int32_t id, uint32_t duration, float scale, const Vector3& hsv) override {
    Log("Create_Effect %d id=%d %u %g %g %g %g", number, id, duration, scale, hsv.x, hsv.y, hsv.z);
    return EffectKind;
  }
  void Set_Effect_Source(int32_t id, int32_t source) override { Log("Set_Effect_Source %d %d", id, source); }
  void Set_Effect_Target(int32_t id, int32_t target) override { Log("Set_Effect_Target %d %d", id, target); }
  void Add_Effect(int32_t id) override { Log("Add_Effect %d", id); }
  void Stop_Effect(int32_t id) override { Log("Stop_Effect %d", id); }
  // Copies the text, so it outlives the command it came from; the pointer must not be null.
  void Show_Script_Error(const char* text) override { ErrorBoxes.push_back(text); }

 private:
  // The hidden object pointer counts as argument 1, so the format is argument 2 and the values
  // start at 3. This lets the compiler check each call's arguments against its format.
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char line[512];
    va_list args;
    va_start(args, format);
    // Cuts a longer line at 511 characters and still terminates it, so a very long name loses its
    // end and whatever follows it.
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    Calls.push_back(line);
  }
};
