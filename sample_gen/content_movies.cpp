// The session set's movies: the rig model whose "camera" bone sweeps past the scout (in the script a
// ship object) on its "Ship" bone, the movie viewer's "movie3d.ini" and its light file, and the sample
// movie script (written beside the archive in movies/, to be copied as "moviescript.txt" into the
// folder the program runs in: with it there the movie key plays the script, without it the movie
// viewer).

#include <string>
#include <vector>

#include "sample_gen/ini_text.h"
#include "sample_gen/q3d_builder.h"
#include "sample_gen/sample_content.h"
#include "sample_gen/screen_table.h"

namespace {

constexpr uint32_t RIG_RATE = 30;
constexpr Vec3 RIG_CAMERA{-220.0f, -90.0f, 30.0f};

// The rig: a marker box at its root, the camera bone (its +X toward the ship, +Z up) and the ship bone.
Q3DModel Rig() {
  Q3DModel model;
  model.Name = SESSION_MOVIE_RIG_MODEL;
  model.Tree = Q3DTree(model.Name);
  model.Add_Part(Coloured(Make_Box({0, 0, -40}, {4, 4, 4}), "marker", {80, 80, 90}));
  model.Tree.Add("camera", 0, RIG_CAMERA);
  model.Tree.Add("Ship", 0, {0, 0, 0});
  return model;
}

// The sweep: the camera bone moves along Y past the ship over the animation's frames.
Q3DRawAnim Rig_Sweep() {
  Q3DRawAnim anim;
  anim.Name = SESSION_MOVIE_RIG_ANIM;
  anim.TreeName = SESSION_MOVIE_RIG_MODEL;
  anim.FrameRate = RIG_RATE;
  anim.NumFrames = SESSION_MOVIE_RIG_FRAMES;
  std::vector<float> y;
  for (uint32_t f = 0; f < anim.NumFrames; ++f) y.push_back(180.0f * float(f) / float(anim.NumFrames - 1));
  anim.Add_Translation(1, 1, y);
  return anim;
}

}  // namespace

std::string Sample_Movie_Script() {
  const std::string rig = SESSION_MOVIE_RIG_MODEL;
  return "; The sample movie: the scout before the stars and the sun, seen from the rig's sweeping camera,\n"
         "; between letterbox bars; it starts black, fades in and fades out again at its end. The scout is\n"
         "; a ship object: the session's render-state lists make its model.\n"
         "0 FRAME_PAD " + std::to_string(SESSION_MOVIE_PAD_FRAMES) + "\n"
         "0 CREATE_SKYBOX, " + std::to_string(SESSION_ASSET_SKY_SPACE) + "\n"
         "0 CREATE_STARS, 1, 400\n"
         "0 CREATE_ORBITAL, 1\n"
         "0 CREATE_OBJECT, 1, " + rig + "\n"
         "0 CREATE_SHIP_OBJECT, 2, " + SESSION_SHIP_MODEL + "\n"
         "0 ATTACH_TO_BONE, 2, 1, Ship\n"
         "0 TURN_OFF_MAX_CAMERA\n"
         "0 ATTACH_CAMERA, 1, camera\n"
         "0 SET_AMBIENT_LIGHT, 0.35, 0.35, 0.4\n"
         "0 CREATE_DIRECTIONAL_LIGHT, 0, 0.4, -0.3, -1\n"
         "0 SET_LIGHT_DIFFUSE_COLOR, 0, 1, 0.95, 0.85\n"
         "0 PLAY_ANIMATION, 1, " + rig + "." + SESSION_MOVIE_RIG_ANIM + "\n"
         "0 ENABLE_LETTERBOX, 0\n"
         "60 SET_SCREEN_FADE_OPACITY, 1, 0.5\n" +
         std::to_string(SESSION_MOVIE_END_FRAME) + " END_MOVIE\n";
}

void Add_Movie_Content(SampleSet& set) {
  Add_Model_File(set, Rig());
  {
    ByteVector bytes;
    std::string error;
    const bool ok = Encode_Anim(Rig_Sweep(), bytes, &error);
    Add_Chunk_File(set, std::string(SESSION_MOVIE_RIG_ANIM) + ".q3d", ok, std::move(bytes), error);
  }

  // The viewer's movie: the rig and the scout's model, the rig's sweep on key 0 (its end ends the movie).
  IniText movies;
  movies.Put("TEST", "Section", "SAMPLE").Put("TEST", "Play", 0);
  movies.Put("SAMPLE", "Movie0", "RIG, SCOUT").Put("SAMPLE", "Lights", 1).Put("SAMPLE", "Light0", "movie_light.ini");
  movies.Put("SAMPLE", "Light", 1).Put("SAMPLE", "Ship", -1).Put("SAMPLE", "Camera", 0);
  movies.Put("SAMPLE\\RIG", "Mesh", SESSION_MOVIE_RIG_MODEL).Put("SAMPLE\\RIG", "Channel0", "SWEEP");
  movies.Put("SAMPLE\\SCOUT", "Mesh", SESSION_SHIP_MODEL);
  movies.Put("SAMPLE\\ANIM\\SWEEP", "AnimID", "0");
  movies.Put("SAMPLE\\ANIM\\SWEEP", "Anim0", std::string(SESSION_MOVIE_RIG_MODEL) + "." + SESSION_MOVIE_RIG_ANIM);
  movies.Put("SAMPLE\\SFX", "FPS", 30);
  Add_Ini_File(set, "movie3d.ini", movies);

  IniText light;
  light.Put_Float("Settings", "AmbientLightR", 0.3f).Put_Float("Settings", "AmbientLightG", 0.3f);
  light.Put_Float("Settings", "AmbientLightB", 0.35f);
  light.Put_Float("Settings", "SceneLightR", 1.0f).Put_Float("Settings", "SceneLightG", 0.95f);
  light.Put_Float("Settings", "SceneLightB", 0.85f);
  light.Put_Float("Settings", "SceneLightX", -0.5f).Put_Float("Settings", "SceneLightY", -0.3f);
  light.Put_Float("Settings", "SceneLightZ", 0.8f).Put_Float("Settings", "SceneLightW", 0.0f);
  light.Put_Float("Settings", "BackgroundR", 0.02f).Put_Float("Settings", "BackgroundG", 0.02f);
  light.Put_Float("Settings", "BackgroundB", 0.05f);
  Add_Ini_File(set, "movie_light.ini", light);

  const std::string script = Sample_Movie_Script();
  set.Add_Beside("movies/moviescript.txt", ByteVector(script.begin(), script.end()));
}
