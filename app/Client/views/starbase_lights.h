#pragma once
// The starbase lighting table, "starbase_lights.ini": one section per starbase race, room type and room
// variant ("STARBASE-<race>-<room>-<variant>"), holding per light n (the number of the room model's bone
// "D_LIGHTnn") its colour "LightRGBn", ambient "AmbientRGBn", "Intensityn", "Nearn", "Farn" and the light
// editor's "Offsetn" (n = 1000 holds one more of the editor's values), plus the room's "Ambient" colour
// and "Fill" factor. Absent sections and keys give defaults; nothing is reported.
//
// The table of the program is one object reached through Get_Starbase_Light_Table (made empty on first
// use, so it exists before the first room builds its lights and before the light editor opens).

#include <vector>

#include "Qflib/ini.h"
#include "engine/math/vector3.h"

class LightClass;
class RenderObjClass;
class StarbaseSceneClass;

class StarbaseLightTableClass : public INIClass {
 public:
  static constexpr const char* FILE_NAME = "starbase_lights.ini";

  // Replaces the table with the file read through the reading factory; a missing file leaves it empty
  // (false).
  bool Load_Starbase_Lights();
  // Writes the table through the writing factory (a temporary file renamed into place when complete);
  // the bytes written, 0 when it could not be written.
  int Save_Starbase_Lights();

  // A new point light (one reference for the caller) from the section's values for the light number.
  LightClass* Create_Starbase_Light(int race, int room, int variant, int light) const;
  // Writes the light's colour, ambient, intensity and attenuation distances under its number.
  void Store_Starbase_Light(int race, int room, int variant, int light, const LightClass& source);

  Vector3 Get_Starbase_Offset(int race, int room, int variant, int number) const;
  void Put_Starbase_Offset(int race, int room, int variant, int number, const Vector3& value);
  Vector3 Get_Starbase_Ambient(int race, int room, int variant) const;
  void Put_Starbase_Ambient(int race, int room, int variant, const Vector3& color);
  float Get_Starbase_Fill(int race, int room, int variant) const;
  void Put_Starbase_Fill(int race, int room, int variant, float value);

 private:
  // The key's vector when present and made of numbers, else the default.
  Vector3 Vector_Or(const char* section, const char* key, const Vector3& fallback) const;
  float Float_Or(const char* section, const char* key, float fallback) const;
};

// The program's starbase lighting table (created empty on first use) and its release at shut-down.
StarbaseLightTableClass* Get_Starbase_Light_Table();
void Release_Starbase_Light_Table();


// The lights of one starbase room: one light per bone "D_LIGHT00", "D_LIGHT01" ... of the room model
// (up to the first missing number) from the lighting table, with the table's ambient colour and fill for
// the scene; a room model without light bones gets one warm default light and fill 0.7. Also the two
// marker models of the light editor (the light "light02_sphere" and its radius "if_radius").
class StarbaseRoomLightsClass {
 public:
  static constexpr float DEFAULT_FILL = 0.7f;

  StarbaseRoomLightsClass() = default;
  StarbaseRoomLightsClass(const StarbaseRoomLightsClass&) = delete;
  StarbaseRoomLightsClass& operator=(const StarbaseRoomLightsClass&) = delete;
  ~StarbaseRoomLightsClass();

  // The key of the room's table section.
  void Set_Light_Key(int race, int room, int variant);
  void Get_Light_Key(int* race, int* room, int* variant) const;

  // Builds the lights for the room model into the scene (the lights of an earlier call go first).
  void Create_Lights(RenderObjClass* room_model, StarbaseSceneClass* scene);
  // Takes every light out of its scene and releases it.
  void Remove_Lights();
  // The lights, no references added.
  std::vector<LightClass*> Get_Lights() const { return Lights; }

  void Set_Ambient(const Vector3& color);
  void Set_Fill(float value);

  // The light marker one unit from the light's bone towards the avatar position (null: no move), the
  // radius marker at the bone.
  void Show_Light_Marker(int light, const Vector3* avatar_position);
  void Hide_Light_Markers();
  // The markers shown anew, the radius marker scaled by twice the radius (at least 1) across.
  void Show_Light_Radius(int light, float radius, const Vector3* avatar_position);
  RenderObjClass* Peek_Light_Marker() const { return LightMarker; }
  RenderObjClass* Peek_Radius_Marker() const { return RadiusMarker; }

 private:
  int Race = 0;
  int Room = 0;
  int Variant = 1;
  RenderObjClass* RoomModel = nullptr;
  StarbaseSceneClass* Scene = nullptr;
  std::vector<LightClass*> Lights;  // one reference each
  RenderObjClass* LightMarker = nullptr;
  RenderObjClass* RadiusMarker = nullptr;
};

// The room model's bone of that name, or -1 (index 0 is the model's own root).
int Find_Room_Bone(RenderObjClass* model, const char* name);
