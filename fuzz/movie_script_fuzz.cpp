// Fuzz entry for the movie script ("moviescript.txt"): the input is read as a script, preloading its
// effects, then played to its end on a stage that accepts everything, with a few clock steps that
// reach every command. The list must come out in time order and every command must be handled or
// fail cleanly.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library app_client_movies. The tests compile this file
// with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Movie_Script.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/Client/movies/movie_script.h"
#include "app/Client/movies/movie_stage.h"

namespace {

[[noreturn]] void Broken() { __builtin_trap(); }

// The length must stay below DEFAULT_STRING_SIZE, which leaves room for the closing zero in a
// buffer of that size. Null is ruled out first because strlen needs a real string.
void Check_Name(const char* text) {
  if (text == nullptr) Broken();
  if (std::strlen(text) >= size_t(DEFAULT_STRING_SIZE)) Broken();
}

// A stage that takes every call, checks the names it gets and answers ids.
class FuzzMovieStage : public MovieStageInterface {
 public:
  // Counting up before returning makes the first id 1, so 0 is not given out as a model; lights
  // are numbered the same way from their own counter.
  MovieModelId Create_Model(const char* name, bool) override { Check_Name(name); return ++Models; }
  void Destroy_Model(MovieModelId) override {}
  void Play_Animation(MovieModelId, const char* animation, bool, int32_t, int32_t, bool) override { Check_Name(animation); }
  void Set_Model_Hidden(MovieModelId, bool) override {}
  // Bones whose name starts with a capital X are reported missing, so the script text itself
  // decides whether the found or the not found path runs. An empty name counts as found, as its
  // first character is the closing zero.
  int32_t Find_Bone(MovieModelId, const char* bone) override { Check_Name(bone); return bone[0] == 'X' ? -1 : 1; }
  void Remove_Model_From_Scene(MovieModelId) override {}
  bool Attach_Model_To_Bone(MovieModelId, MovieModelId, const char* bone) override { Check_Name(bone); return true; }
  void Attach_Camera_To_Bone(MovieModelId, const char* bone) override { Check_Name(bone); }
  void Attach_Camera_To_Bone_Index(MovieModelId, int32_t, float, float) override {}
  void Set_Camera_View_Plane(float, float) override {}
  void Set_Camera_Clip_Planes(float, float) override {}
  void Shake_Camera(float, float) override {}
  MovieLightId Create_Light(bool) override { return ++Lights; }
  bool Remove_Light(MovieLightId) override { return true; }
  void Attach_Light_To_Bone(MovieLightId, MovieModelId, const char* bone) override { Check_Name(bone); }
  void Set_Light_Direction(MovieLightId, const Vector3&) override {}
  // A true result promises a filled axis, so a fixed unit vector is written whatever the bone.
  bool Get_Bone_Z_Axis(MovieModelId, const char* bone, Vector3* axis) override {
    Check_Name(bone);
    *axis = Vector3(0.0f, 1.0f, 0.0f);
    return true;
  }
  void Set_Light_Intensity(MovieLightId, float) override {}
  void Set_Light_Far_Attenuation(MovieLightId, float, float) override {}
  void Set_Light_Color(MovieLightId, MovieLightColor, const Vector3&) override {}
  bool Set_Ambient_Light(const Vector3&, float) override { return true; }
  bool Turn_On_Fog(const Vector3&, float, float, float) override { return true; }
  bool Turn_Off_Fog() override { return true; }
  void Create_Skybox(int32_t) override {}
  void Create_Stars(int32_t, int32_t) override {}
  // Even ids succeed and odd ones fail, which lets a script reach both outcomes.
  bool Create_Orbitals(int32_t id) override { return (id & 1) == 0; }
  void Set_Screen_Fade_Color(float, float, float, float) override {}
  void Set_Screen_Fade_Opacity(float, float) override {}
  void Set_Letterbox(bool, float) override {}
  bool Play_Sound_2D(const char* sound, bool, float) override { Check_Name(sound); return true; }
  void Add_Mesh_Sound(const char* sound, const char* bone, MovieModelId, bool, float) override {
    Check_Name(sound);
    Check_Name(bone);
  }
  bool Stop_Mesh_Sound(const char* sound) override { Check_Name(sound); return false; }
  void Set_Engine_Trails(MovieModelId, bool) override {}
  // Each of the four damage values must already lie in 0 to 4 when it gets here.
  void Set_Damage_Particles(MovieModelId, const int32_t damage[4]) override {
    for (int i = 0; i < 4; ++i)
      if (damage[i] < 0 || damage[i] > 4) Broken();
  }
  void Apply_Ship_Materials(MovieModelId, const MovieShipMaterial[4]) override {}
  void Set_Ship_Name(MovieModelId, const char* name, const Vector3&) override { Check_Name(name); }
  bool Apply_Ship_Decal(MovieModelId, int32_t) override { return true; }
  // Ids run downwards from -1, so each object id made here is negative. The proxy and effect calls
  // below rely on that: an id of 0 or more did not come from this counter and stops the run.
  int32_t New_Movie_Object_ID() override { return --NextID; }
  void Create_Proxy(int32_t id, MovieModelId, int32_t) override { if (id >= 0) Broken(); }
  void Remove_Proxy(int32_t id) override { if (id >= 0) Broken(); }
  // The mask keeps the kind in 0 to 3 for negative numbers too: 6 gives 2 and -1 gives 3.
  MovieEffectKind Create_Effect(int32_t number, int32_t, uint32_t, float, const Vector3&) override {
    return MovieEffectKind(number & 3);
  }
  void Set_Effect_Source(int32_t, int32_t id) override { if (id >= 0) Broken(); }
  void Set_Effect_Target(int32_t, int32_t id) override { if (id >= 0) Broken(); }
  void Add_Effect(int32_t) override {}
  void Stop_Effect(int32_t) override {}
  void Show_Script_Error(const char* text) override { if (text == nullptr) Broken(); }

  MovieModelId Models = 0;
  MovieLightId Lights = 0;
  int32_t NextID = 0;
};

}  // namespace

extern "C" int Tess_Fuzz_Movie_Script(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  // Declared before the movie, so it is destroyed after it.
  FuzzMovieStage stage;
  ScriptedMovieClass movie(stage);
  movie.Load_Script_Text(reinterpret_cast<const char*>(data), size);
  // Loading must succeed for whatever text was given, empty input included.
  if (!movie.Is_Loaded()) Broken();
  // Only a command that sorts strictly before its predecessor is an error; equal ones may stand
  // side by side. Starting at 1 skips lists of no or one command.
  for (size_t i = 1; i < movie.Get_Command_Count(); ++i)
    if (Script_Command_Less(movie.Peek_Command(i), movie.Peek_Command(i - 1))) Broken();
  // Steps that grow so that even the farthest times are reached in a few updates.
  uint32_t step = 33;
  // The cap of 40 updates ends the run even when a script never reports its end.
  for (int update = 0; update < 40 && !movie.Is_Ended() && movie.Get_Command_Count() > 0; ++update) {
    const size_t before = movie.Get_Command_Count();
    movie.Process_Commands(step);
    // An update may use up commands or leave them waiting, but must not add any.
    if (movie.Get_Command_Count() > before) Broken();
    movie.Next_Camera();
    // Doubling from 33 first passes 0x7FFFFFFF at 33 * 2^26 = 2214592512, and doubling that would
    // wrap around 32 bits. From such a step the next one is the distance from the clock to
    // 0xFFFFFFFF instead.
    step = step > 0x7FFFFFFFu ? 0xFFFFFFFFu - movie.Get_Clock() : step * 2;
  }
  // Also reached when the loop stopped at its cap or never ran, so release must cope with a movie
  // at any stage of playing.
  movie.Release_Stage_Objects();
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Movie_Script(data, size); }
#endif
