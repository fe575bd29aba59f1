/*
 * Keeps the lighting values of starbase rooms in an INI table and turns them into lights in a
 * scene. A room is addressed by race, room and variant, which form the section name; a light's
 * number forms both its key names and the name of the model bone it sits on. The table must be
 * loaded and the room's key set before Create_Lights, which reads both once while building. The
 * room object owns its lights and editor markers but only borrows the room model and scene, which
 * later marker and ambient calls use again.
 */
#include "app/Client/views/starbase_lights.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/Client/session/starbase_scene.h"
#include "engine/core/assetmgr.h"
#include "engine/core/light.h"
#include "engine/core/rendobj.h"

namespace {

constexpr int NAME_SIZE = 64;

// Builds the section name in its own buffer: race 1, room 2, variant 3 gives "STARBASE-1-2-3". A
// temporary lives until the end of the full expression, so its Text may be passed straight into a
// call but not kept.
struct SectionName {
  SectionName(int race, int room, int variant) {
    std::snprintf(Text, sizeof(Text), "STARBASE-%d-%d-%d", race, room, variant);
  }
  char Text[NAME_SIZE];
};

// The numbered counterpart for keys: "Far%d" with 4 gives "Far4". The pattern must hold exactly
// one int conversion, as it is used directly as the format.
struct KeyName {
  KeyName(const char* pattern, int number) { std::snprintf(Text, sizeof(Text), pattern, number); }
  char Text[NAME_SIZE];
};

// One infinite or NaN component is enough to reject the whole vector.
bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Held inside a function so that it is constructed on first use, whatever the order in which other
// statics start.
std::unique_ptr<StarbaseLightTableClass>& Table() {
  static std::unique_ptr<StarbaseLightTableClass> table;
  return table;
}

}  // namespace

// Clearing comes first so that values from an earlier load cannot remain when the read fails.
bool StarbaseLightTableClass::Load_Starbase_Lights() {
  Clear();
  return Load_File(FILE_NAME) && Is_Loaded();
}

int StarbaseLightTableClass::Save_Starbase_Lights() { return Save(FILE_NAME); }

Vector3 StarbaseLightTableClass::Vector_Or(const char* section, const char* key, const Vector3& fallback) const {
  if (Find_Entry(section, key) == nullptr) return fallback;
  // A value that is not three finite numbers is taken as absent.
  const Vector3 value = Get_Vector3(section, key, fallback);
  return Finite(value) ? value : fallback;
}

// Same rule as Vector_Or: an absent key or a value that is not finite gives the fallback, so
// callers need no check of their own.
float StarbaseLightTableClass::Float_Or(const char* section, const char* key, float fallback) const {
  if (Find_Entry(section, key) == nullptr) return fallback;
  const float value = Get_Float(section, key, fallback);
  return std::isfinite(value) ? value : fallback;
}

// Starts from a white, non-specular light without ambient and lays the table's values over it.
// Without a section the light is returned at once, with the intensity and attenuation range its
// constructor gave it.
LightClass* StarbaseLightTableClass::Create_Starbase_Light(int race, int room, int variant, int light) const {
  auto* result = new LightClass(LightClass::POINT);
  result->Set_Ambient(Vector3(0.0f, 0.0f, 0.0f));
  result->Set_Diffuse(Vector3(1.0f, 1.0f, 1.0f));
  result->Set_Specular(Vector3(0.0f, 0.0f, 0.0f));
  const SectionName section(race, room, variant);
  if (Find_Section(section.Text) == nullptr) return result;

  Vector3 color;
  // The colour set above is read back to serve as the fallback, so a missing key leaves it
  // unchanged.
  result->Get_Diffuse(&color);
  result->Set_Diffuse(Vector_Or(section.Text, KeyName("LightRGB%d", light).Text, color));
  result->Get_Ambient(&color);
  result->Set_Ambient(Vector_Or(section.Text, KeyName("AmbientRGB%d", light).Text, color));
  const float near_distance = Float_Or(section.Text, KeyName("Near%d", light).Text, 0.0f);
  const float far_distance = Float_Or(section.Text, KeyName("Far%d", light).Text, 50.0f);
  result->Set_Far_Attenuation_Range(near_distance, far_distance);
  // Within an existing section a missing intensity means 0, not full strength. A section with just
  // "LightRGB2" gives light 2 its colour, a range of 0 to 50 and intensity 0.
  result->Set_Intensity(Float_Or(section.Text, KeyName("Intensity%d", light).Text, 0.0f));
  return result;
}

// Writes the same five keys that Create_Starbase_Light reads, so a stored light can be rebuilt
// from the table. Specular colour and position are not stored: the first is set to black on
// creation, the second comes from the bone. This changes the table in memory; the file changes
// only through Save_Starbase_Lights.
void StarbaseLightTableClass::Store_Starbase_Light(int race, int room, int variant, int light,
                                                   const LightClass& source) {
  const SectionName section(race, room, variant);
  Vector3 color;
  source.Get_Diffuse(&color);
  Put_Vector3(section.Text, KeyName("LightRGB%d", light).Text, color);
  source.Get_Ambient(&color);
  Put_Vector3(section.Text, KeyName("AmbientRGB%d", light).Text, color);
  Put_Float(section.Text, KeyName("Intensity%d", light).Text, source.Get_Intensity());
  float near_distance = 0.0f;
  float far_distance = 0.0f;
  source.Get_Far_Attenuation_Range(near_distance, far_distance);
  Put_Float(section.Text, KeyName("Near%d", light).Text, near_distance);
  Put_Float(section.Text, KeyName("Far%d", light).Text, far_distance);
}

Vector3 StarbaseLightTableClass::Get_Starbase_Offset(int race, int room, int variant, int number) const {
  return Vector_Or(SectionName(race, room, variant).Text, KeyName("Offset%d", number).Text, Vector3(0.5f, 0.5f, 0.0f));
}

void StarbaseLightTableClass::Put_Starbase_Offset(int race, int room, int variant, int number, const Vector3& value) {
  Put_Vector3(SectionName(race, room, variant).Text, KeyName("Offset%d", number).Text, value);
}

Vector3 StarbaseLightTableClass::Get_Starbase_Ambient(int race, int room, int variant) const {
  return Vector_Or(SectionName(race, room, variant).Text, "Ambient", Vector3(0.0f, 0.0f, 0.0f));
}

void StarbaseLightTableClass::Put_Starbase_Ambient(int race, int room, int variant, const Vector3& color) {
  Put_Vector3(SectionName(race, room, variant).Text, "Ambient", color);
}

// The 0.75 applies when the table has no usable value; a room without light bones gets
// DEFAULT_FILL instead and does not ask the table.
float StarbaseLightTableClass::Get_Starbase_Fill(int race, int room, int variant) const {
  return Float_Or(SectionName(race, room, variant).Text, "Fill", 0.75f);
}

void StarbaseLightTableClass::Put_Starbase_Fill(int race, int room, int variant, float value) {
  Put_Float(SectionName(race, room, variant).Text, "Fill", value);
}

// Creating the table does not read the file; that takes a call to Load_Starbase_Lights. The
// pointer stays owned here and is valid until the release.
StarbaseLightTableClass* Get_Starbase_Light_Table() {
  if (Table() == nullptr) Table() = std::make_unique<StarbaseLightTableClass>();
  return Table().get();
}

// Pointers obtained earlier dangle after this. A later Get_Starbase_Light_Table makes a new, empty
// table.
void Release_Starbase_Light_Table() { Table().reset(); }

// ---- the lights of a room ----

int Find_Room_Bone(RenderObjClass* model, const char* name) {
  if (model == nullptr || name == nullptr) return -1;
  const int index = model->Get_Bone_Index(name);
  return index > 0 ? index : -1;
}

namespace {

// Gives null when there is no asset manager, so callers test the result before use.
RenderObjClass* Create_Model(const char* name) {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  return assets != nullptr ? assets->Create_Render_Obj(name) : nullptr;
}

// Removes the object from the scene it is in now, which need not be the one last passed to
// Create_Lights. The caller's own reference is untouched.
void Take_Out(RenderObjClass* object) {
  if (object != nullptr && object->Peek_Scene() != nullptr) object->Peek_Scene()->Remove_Render_Object(object);
}

}  // namespace

StarbaseRoomLightsClass::~StarbaseRoomLightsClass() {
  Remove_Lights();
  Hide_Light_Markers();
}

// Existing lights keep their values; the new key takes effect at the next Create_Lights.
void StarbaseRoomLightsClass::Set_Light_Key(int race, int room, int variant) {
  Race = race;
  Room = room;
  Variant = variant;
}

void StarbaseRoomLightsClass::Get_Light_Key(int* race, int* room, int* variant) const {
  if (race != nullptr) *race = Race;
  if (room != nullptr) *room = Room;
  if (variant != nullptr) *variant = Variant;
}

void StarbaseRoomLightsClass::Remove_Lights() {
  for (LightClass* light : Lights) {
    // Leaving the scene comes before the release, because the release may destroy the light.
    Take_Out(light);
    light->Release_Ref();
  }
  Lights.clear();
}

// Walks the bones upward from 00 and stops at the first gap: with D_LIGHT00, D_LIGHT01 and
// D_LIGHT03 two lights are made. The bone number is also the light number in the table. With a
// null model the loop does not run and the default light is made; with a null scene the lights are
// made but added nowhere.
void StarbaseRoomLightsClass::Create_Lights(RenderObjClass* room_model, StarbaseSceneClass* scene) {
  Remove_Lights();
  // Both pointers are kept without adding a reference, so the model and scene must outlive their
  // use by the marker, ambient and fill methods.
  RoomModel = room_model;
  Scene = scene;
  const StarbaseLightTableClass* table = Get_Starbase_Light_Table();
  for (int n = 0; room_model != nullptr; ++n) {
    char bone[NAME_SIZE];
    std::snprintf(bone, sizeof(bone), "D_LIGHT%02d", n);
    const int index = Find_Room_Bone(room_model, bone);
    if (index < 0) break;
    LightClass* light = table->Create_Starbase_Light(Race, Room, Variant, n);
    light->Set_Transform(room_model->Get_Bone_Transform(index));
    if (scene != nullptr) scene->Add_Render_Object(light);
    // The reference from creation passes to the list, and Remove_Lights gives it back.
    Lights.push_back(light);
  }
  if (!Lights.empty()) {
    if (scene != nullptr) {
      scene->Set_Ambient(table->Get_Starbase_Ambient(Race, Room, Variant));
      scene->Set_Fill(table->Get_Starbase_Fill(Race, Room, Variant));
    }
    return;
  }
  // Reached when no light bone was found. The scene's fill is set here, but its ambient colour
  // stays as it was.
  auto* light = new LightClass(LightClass::POINT);
  light->Set_Intensity(1.0f);
  light->Set_Always_Visible(true);
  light->Set_Far_Attenuation_Range(0.0f, 500.0f);
  light->Set_Ambient(Vector3(0.0f, 0.0f, 0.0f));
  light->Set_Specular(Vector3(0.0f, 0.0f, 0.0f));
  light->Set_Diffuse(Vector3(0.8f, 0.6f, 0.4f));
  Matrix3x4 place;
  place.Set_Translation(Vector3(100.0f, 50.0f, 10.0f));
  light->Set_Transform(place);
  if (scene != nullptr) {
    scene->Add_Render_Object(light);
    scene->Set_Fill(DEFAULT_FILL);
  }
  Lights.push_back(light);
}

// Changes the scene alone, not the table; the value is lost at the next Create_Lights unless it is
// also put into the table.
void StarbaseRoomLightsClass::Set_Ambient(const Vector3& color) {
  if (Scene != nullptr) Scene->Set_Ambient(color);
}

void StarbaseRoomLightsClass::Set_Fill(float value) {
  if (Scene != nullptr) Scene->Set_Fill(value);
}

// Markers are created once and reused: an existing one is first taken out of its scene, then
// placed and added again. If the room has no bone of that number, both markers stay out of the
// scene.
void StarbaseRoomLightsClass::Show_Light_Marker(int light, const Vector3* avatar_position) {
  char bone[NAME_SIZE];
  std::snprintf(bone, sizeof(bone), "D_LIGHT%02d", light);
  const int index = Find_Room_Bone(RoomModel, bone);

  if (LightMarker != nullptr)
    Take_Out(LightMarker);
  else
    LightMarker = Create_Model("light02_sphere");
  if (LightMarker != nullptr && index >= 0 && Scene != nullptr) {
    Matrix3x4 place = RoomModel->Get_Bone_Transform(index);
    if (avatar_position != nullptr) {
      const Vector3 from = place.Get_Translation();
      Vector3 towards = *avatar_position - from;
      const float length = towards.Length();
      // Dividing by the length gives a step of one unit: from (0,0,0) towards an avatar at (0,0,4)
      // the marker lands at (0,0,1). The test avoids dividing by zero when the avatar stands
      // exactly on the bone.
      if (length > 0.0f) place.Set_Translation(from + towards * (1.0f / length));
    }
    LightMarker->Set_Transform(place);
    Scene->Add_Render_Object(LightMarker);
    Scene->Enable_Object_Lighting(LightMarker);
  }

  if (RadiusMarker != nullptr)
    Take_Out(RadiusMarker);
  else
    RadiusMarker = Create_Model("if_radius");
  if (RadiusMarker != nullptr && index >= 0 && Scene != nullptr) {
    RadiusMarker->Set_Transform(RoomModel->Get_Bone_Transform(index));
    Scene->Add_Render_Object(RadiusMarker);
  }
}

void StarbaseRoomLightsClass::Hide_Light_Markers() {
  // Iterates over the addresses of the members, so that the members themselves become null and the
  // next show creates new models.
  for (RenderObjClass** marker : {&LightMarker, &RadiusMarker}) {
    if (*marker == nullptr) continue;
    Take_Out(*marker);
    (*marker)->Release_Ref();
    *marker = nullptr;
  }
}

void StarbaseRoomLightsClass::Show_Light_Radius(int light, float radius, const Vector3* avatar_position) {
  Hide_Light_Markers();
  Show_Light_Marker(light, avatar_position);
  if (RadiusMarker == nullptr) return;
  // The marker is scaled to a diameter: radius 12 gives 24, while radius 0.3 gives 0.6 and is
  // raised to 1.
  const float s = std::max(1.0f, 2.0f * radius);
  Matrix3x4 place = RadiusMarker->Get_Transform();
  for (int row = 0; row < 3; ++row) {
    // Scales the first two columns, the model's own x and y axes; its z axis and position stay.
    // The scale does not build up over calls, because placing the marker sets its transform from
    // the bone again.
    place[row].x *= s;
    place[row].y *= s;
  }
  RadiusMarker->Set_Transform(place);
}
