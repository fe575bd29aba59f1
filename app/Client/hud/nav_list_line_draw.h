#pragma once
// NavListLineDrawClass: a route on the star map drawn as a chain of thin lines from the player's ship
// through each route point's icon. A drawing built without "complete" grows one line every 500 ms of
// frame time from the ship toward the destination, with a sound for each finished line; one built
// complete shows every line at once. The route points the ship has passed (before the route's current
// index) are not drawn. A route point that has left the session, or lost its star-map data, tears the
// whole drawing down.

#include <cstdint>
#include <vector>

#include "app/Client/hud/nav_list_builder.h"
#include "engine/math/vector3.h"

class ClientClass;
class ClientObjectClass;
class SceneClass;
class SortedLine3DClass;

class NavListLineDrawClass {
 public:
  static constexpr float GROWTH_PER_MS = 0.002f;
  static constexpr float LIFT = 0.05f;
  static constexpr const char* LINE_SOUND = "starmap_build_1.wav";
  static constexpr const char* DESTINATION_SOUND = "starmap_build_destination_1.wav";

  NavListLineDrawClass(ClientClass* client, float width, int sort_level, const Vector3& colour, float opacity);
  ~NavListLineDrawClass();
  NavListLineDrawClass(const NavListLineDrawClass&) = delete;
  NavListLineDrawClass& operator=(const NavListLineDrawClass&) = delete;

  // Replaces the drawing with one for the route from the start object (null: nothing drawn).
  void Build(ClientObjectClass* start, const NavListClass& route, SceneClass* scene, bool complete);
  // Draws this frame's lines for the route's current index.
  void Update(int32_t index);

  const NavListClass& Get_Route() const { return Route; }
  int32_t Get_Cur_Line() const { return CurLine; }
  float Get_Progress() const { return Progress; }
  const std::vector<SortedLine3DClass*>& Get_Lines() const { return Lines; }
  ClientObjectClass* Peek_Start() const { return Start; }
  // The lines in a scene now.
  int Shown_Count() const;

 private:
  void Tear_Down();
  void Hide_All();

  ClientClass* Client;
  ClientObjectClass* Start = nullptr;
  int32_t StartID = 0;
  NavListClass Route;
  std::vector<SortedLine3DClass*> Lines;
  int32_t CurLine = 0;
  float Progress = 0.0f;
  SceneClass* Scene = nullptr;
  Vector3 Colour;
  float Opacity;
  float Width;
  int SortLevel;
};
