#pragma once
// "movie3d.ini": the canned movies of the movie viewer. A movie is a section S (from [TEST] Section
// and Play, or one of the built-in rows) whose Movie<n> lists its objects; each object S\object names
// its model (Mesh) and, per animation channel, a list of animation entries S\ANIM\entry with the ids
// they may play (AnimID, one picked at random), the animation of each id (Anim<id>) and its Cycle,
// Delete and Backward flags. S also names the light files (Lights, Light<i>, one picked at random),
// the model the light is placed around (Light), the model that carries the player's ship (Ship) and
// the one whose "camera" bone carries the camera (Camera); S\SFX holds the model sounds.
//
// The reader turns the file into a plan; the viewer builds the plan. Object indices name positions in
// the list of objects that have a model.

#include <cstdint>
#include <string>
#include <vector>

class INIClass;
class RandomClass;

constexpr int MOVIE3D_SECTION_MAX = 255;
constexpr int MOVIE3D_ROW_COUNT = 6;

struct Movie3DRow {
  std::string Section;
  int32_t Movie = 0;
};
// Rows 1 to 5 of the movie table (row 0 comes from [TEST]).
const Movie3DRow& Movie3D_Builtin_Row(int index);

struct Movie3DAnimation {
  int32_t Channel = 0;
  int32_t Key = 0;
  std::string Name;
  bool Cycle = false;
  bool Delete = false;
  bool Backward = false;
};

struct Movie3DObject {
  std::string Name;
  std::string Mesh;
  int32_t ChannelCount = 0;
  std::vector<Movie3DAnimation> Animations;
};

struct Movie3DPlan {
  Movie3DRow Row;                    // the movie's section and number
  int32_t MovieIndex = 0;            // the row of the table that was played
  bool Loaded = false;               // false: Movie<n> empty or missing
  std::vector<Movie3DObject> Objects;  // the objects with a model, in the movie's order
  std::string LightFile;             // empty: none
  int32_t LightIndex = -1;           // -1: no model to place the light around
  int32_t ShipIndex = -1;            // -1: no ship
  int32_t CameraIndex = -1;          // -1: the camera stays where it is
  std::string SoundSection;          // S\SFX
};

// The section path S\name\...; every name must be non-empty ("str && *str" is reported and the name
// left out).
std::string Build_Section_Path(const std::string& section, std::initializer_list<const char*> names);

// Reads the plan of the movie index (0: [TEST], or a random built-in row when [TEST] names none).
// Indices outside the models are reported and give -1; nothing the file holds reads outside it.
Movie3DPlan Read_Movie3D_Plan(const INIClass& ini, int32_t movie_index, RandomClass& random);

// The movie viewer's own random generator: seeded with the time in seconds when the program starts;
// tests seed it.
RandomClass& Movie3D_Random();
void Seed_Movie3D_Random(uint32_t seed);
