// The starbase lighting table and the lights a room builds from it.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "app/Client/session/starbase_scene.h"
#include "app/Client/views/starbase_lights.h"
#include "engine/core/light.h"
#include "engine/core/rendobj.h"
#include "engine/math/matrix3x4.h"
#include "tests/support/temp_folder.h"

namespace {

// Bones by name at chosen places (index 1 up; 0 is the model itself).
class LitRoomModel : public RenderObjClass {
 public:
  void Render(RenderContextClass&) override {}
  // The index is the number of bones so far plus one, so the first bone gets 1 and 0 stays free to
  // mean "not found". Bones is never shrunk, which keeps the indices unique. Adding a name again
  // points it at the new bone and leaves the old matrix under its old index.
  void Add_Bone(const std::string& name, const Vector3& at) {
    Matrix3x4 m;
    m.Set_Translation(at);
    const int index = int(Bones.size()) + 1;
    Names[name] = index;
    Bones[index] = m;
  }
  // An unknown name answers 0 instead of failing; a numbered bone that was never added, such as
  // D_LIGHT01 below, is seen as missing this way.
  int Get_Bone_Index(const char* name) const override {
    auto it = Names.find(name);
    return it == Names.end() ? 0 : it->second;
  }
  // Index 0 is never stored, so it falls through to the model's own transform, as does an index
  // out of range. The returned reference points into the map or the model and lives only as long
  // as they do.
  const Matrix3x4& Get_Bone_Transform(int index) override {
    auto it = Bones.find(index);
    return it == Bones.end() ? Get_Transform() : it->second;
  }
  // Goes through the index, so a missing name gives the model's transform here too.
  const Matrix3x4& Get_Bone_Transform(const char* name) override { return Get_Bone_Transform(Get_Bone_Index(name)); }
  std::map<std::string, int> Names;
  std::map<int, Matrix3x4> Bones;
};

struct LightValues {
  Vector3 Diffuse, Ambient, Specular;
  float Intensity, Near, Far;
};

// Copies the values out of the light, so they can still be compared after the light is released.
// The light hands out its colours through pointers and its attenuation range through references.
LightValues Values_Of(const LightClass& light) {
  LightValues v{};
  light.Get_Diffuse(&v.Diffuse);
  light.Get_Ambient(&v.Ambient);
  light.Get_Specular(&v.Specular);
  v.Intensity = light.Get_Intensity();
  light.Get_Far_Attenuation_Range(v.Near, v.Far);
  return v;
}

// Compares each component on its own with gtest's float tolerance of four units in the last place,
// so decimals such as 0.1 that have no exact binary form can be checked after going through text.
void Expect_Vector(const Vector3& v, float x, float y, float z) {
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.z, z);
}

// The light table is reached through one global getter, so it is released after each test;
// otherwise sections stored by one test would still be there in the next. The release comes before
// Folder, which holds the table's file, is destroyed.
class StarbaseLightTable : public ::testing::Test {
 protected:
  void TearDown() override { Release_Starbase_Light_Table(); }
  TempFolder Folder;
};

// The section name carries the same three numbers, in the same order, as the calls below:
// STARBASE-1-3-2 is read with (1, 3, 2). The number at the end of a key is the light's index, so
// Ambient without a number belongs to the whole room and AmbientRGB1 to light 1.
TEST_F(StarbaseLightTable, LightsFromSectionsKeysAndDefaults) {
  Folder.Write_Text("starbase_lights.ini",
                    "[STARBASE-1-3-2]\n"
                    "LightRGB0=0.5,0.25,1\n"
                    "LightRGB1=0.1,0.2,0.3\nAmbientRGB1=0.3,0.2,0.1\nIntensity1=2\nNear1=5\nFar1=80\n"
                    "LightRGB2=nan,1,1\nIntensity2=inf\n"
                    "Ambient=0.2,0.3,0.4\nFill=0.5\nOffset1000=1,2,3\n");
  StarbaseLightTableClass* table = Get_Starbase_Light_Table();
  ASSERT_TRUE(table->Load_Starbase_Lights());

  struct Case {
    int Variant, Light;
    Vector3 Diffuse, Ambient;
    float Intensity, Near, Far;
  };
  // An existing section and a missing one have different defaults. In variant 2 a light without an
  // Intensity key gets intensity 0 and range 0 to 50, while variant 3, which has no section, gets
  // intensity 1 and range 50 to 100.
  const Case cases[] = {
      // Only the colour: present but dark (near 0, far 50, intensity 0).
      {2, 0, {0.5f, 0.25f, 1.0f}, {0, 0, 0}, 0.0f, 0.0f, 50.0f},
      {2, 1, {0.1f, 0.2f, 0.3f}, {0.3f, 0.2f, 0.1f}, 2.0f, 5.0f, 80.0f},
      // Values that are not numbers count as absent.
      {2, 2, {1, 1, 1}, {0, 0, 0}, 0.0f, 0.0f, 50.0f},
      // No section of the variant: the light's own values.
      {3, 0, {1, 1, 1}, {0, 0, 0}, 1.0f, 50.0f, 100.0f},
  };
  for (const Case& c : cases) {
    // Names the failing case in the output: 21 is variant 2, light 1. The labels stay distinct as
    // long as the light index is below 10.
    SCOPED_TRACE(c.Variant * 10 + c.Light);
    // The caller gets a reference of its own to the new light and gives it back with Release_Ref
    // at the end of the loop.
    LightClass* light = table->Create_Starbase_Light(1, 3, c.Variant, c.Light);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->Get_Type(), LightClass::POINT);
    const LightValues v = Values_Of(*light);
    Expect_Vector(v.Diffuse, c.Diffuse.x, c.Diffuse.y, c.Diffuse.z);
    Expect_Vector(v.Ambient, c.Ambient.x, c.Ambient.y, c.Ambient.z);
    // The specular colour is expected to be black in each case, whatever the section holds.
    Expect_Vector(v.Specular, 0, 0, 0);
    EXPECT_FLOAT_EQ(v.Intensity, c.Intensity);
    EXPECT_FLOAT_EQ(v.Near, c.Near);
    EXPECT_FLOAT_EQ(v.Far, c.Far);
    light->Release_Ref();
  }
  Expect_Vector(table->Get_Starbase_Ambient(1, 3, 2), 0.2f, 0.3f, 0.4f);
  EXPECT_FLOAT_EQ(table->Get_Starbase_Fill(1, 3, 2), 0.5f);
  Expect_Vector(table->Get_Starbase_Offset(1, 3, 2, 1000), 1, 2, 3);
  // Absent section or key.
  Expect_Vector(table->Get_Starbase_Ambient(1, 3, 3), 0, 0, 0);
  // There is no section for 0-0-1, so this is the default fill. The offset below has its section
  // but no Offset4 key, and falls back to its default in the same way.
  EXPECT_FLOAT_EQ(table->Get_Starbase_Fill(0, 0, 1), 0.75f);
  Expect_Vector(table->Get_Starbase_Offset(1, 3, 2, 4), 0.5f, 0.5f, 0.0f);
}

TEST_F(StarbaseLightTable, StoredLightsSaveAndReadBack) {
  StarbaseLightTableClass* table = Get_Starbase_Light_Table();
  // The false result only says that nothing was read; the table can be filled and saved
  // afterwards, as the rest of the test does.
  EXPECT_FALSE(table->Load_Starbase_Lights());  // no file: an empty, valid table
  LightClass light;
  light.Set_Diffuse(Vector3(0.25f, 0.5f, 0.75f));
  light.Set_Ambient(Vector3(0.125f, 0.0f, 1.0f));
  light.Set_Intensity(1.5f);
  light.Set_Far_Attenuation_Range(12.0f, 240.0f);
  table->Store_Starbase_Light(4, 2, 3, 7, light);
  table->Put_Starbase_Ambient(4, 2, 3, Vector3(0.1f, 0.2f, 0.3f));
  table->Put_Starbase_Fill(4, 2, 3, 0.625f);
  table->Put_Starbase_Offset(4, 2, 3, 7, Vector3(-1.0f, 2.0f, 0.5f));
  // Only a result above 0 is expected; the content is proved by reading the file back below.
  EXPECT_GT(table->Save_Starbase_Lights(), 0);
  // Written whole under its own name; no temporary file is left behind.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Folder.Get_Path())) {
    ++files;
    EXPECT_EQ(entry.path().filename().string(), "starbase_lights.ini");
  }
  EXPECT_EQ(files, 1);

  // Drops the table held in memory, so the values checked below have to come from the file. The
  // pointer in table must not be used after this.
  Release_Starbase_Light_Table();
  StarbaseLightTableClass* again = Get_Starbase_Light_Table();
  ASSERT_TRUE(again->Load_Starbase_Lights());
  LightClass* read = again->Create_Starbase_Light(4, 2, 3, 7);
  const LightValues v = Values_Of(*read);
  Expect_Vector(v.Diffuse, 0.25f, 0.5f, 0.75f);
  Expect_Vector(v.Ambient, 0.125f, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(v.Intensity, 1.5f);
  EXPECT_FLOAT_EQ(v.Near, 12.0f);
  EXPECT_FLOAT_EQ(v.Far, 240.0f);
  read->Release_Ref();
  Expect_Vector(again->Get_Starbase_Ambient(4, 2, 3), 0.1f, 0.2f, 0.3f);
  EXPECT_FLOAT_EQ(again->Get_Starbase_Fill(4, 2, 3), 0.625f);
  Expect_Vector(again->Get_Starbase_Offset(4, 2, 3, 7), -1.0f, 2.0f, 0.5f);
}

// Adds a scene and a model for the lights to be placed in. Both are reference counted, and the
// fixture holds the reference each was created with. The room lights are locals of the test
// bodies, so they are gone before TearDown gives these references back.
class StarbaseRoomLights : public StarbaseLightTable {
 protected:
  StarbaseSceneClass* Scene = new StarbaseSceneClass();
  LitRoomModel* Model = new LitRoomModel();
  // This override replaces the base version, so it has to call it itself; without that call the
  // light table would outlive the test.
  void TearDown() override {
    Model->Release_Ref();
    Scene->Release_Ref();
    StarbaseLightTable::TearDown();
  }
};

// Bones D_LIGHT00 and D_LIGHT02 exist but D_LIGHT01 does not, so the search ends at 01 and the
// third bone gives no light: one light, not two.
TEST_F(StarbaseRoomLights, OneLightPerBoneUntilTheFirstGap) {
  // Fills the table through its general setters, with the section and key names spelled as they
  // are in the file, so no file is needed.
  Get_Starbase_Light_Table()->Put_Vector3("STARBASE-2-1-3", "LightRGB0", Vector3(1, 0, 0));
  Get_Starbase_Light_Table()->Put_Float("STARBASE-2-1-3", "Intensity0", 0.5f);
  Get_Starbase_Light_Table()->Put_Starbase_Ambient(2, 1, 3, Vector3(0.3f, 0.3f, 0.2f));
  Get_Starbase_Light_Table()->Put_Starbase_Fill(2, 1, 3, 0.4f);
  Model->Add_Bone("D_LIGHT00", Vector3(1, 2, 3));
  Model->Add_Bone("D_LIGHT02", Vector3(4, 5, 6));
  {
    StarbaseRoomLightsClass lights;
    lights.Set_Light_Key(2, 1, 3);
    lights.Create_Lights(Model, Scene);
    ASSERT_EQ(lights.Get_Lights().size(), 1u);
    LightClass* light = lights.Get_Lights()[0];
    EXPECT_EQ(light->Peek_Scene(), Scene);
    Expect_Vector(light->Get_Transform().Get_Translation(), 1, 2, 3);
    Vector3 color;
    light->Get_Diffuse(&color);
    Expect_Vector(color, 1, 0, 0);
    EXPECT_FLOAT_EQ(light->Get_Intensity(), 0.5f);
    // The 0.4 was put into the table, not the scene: creating the lights also carries the room's
    // fill over to the scene.
    EXPECT_FLOAT_EQ(Scene->Get_Fill(), 0.4f);
    // A second activation replaces the lights.
    light->Add_Ref();
    // The reference added above keeps the first light alive through the replacement. Without it
    // the light could be freed, its address could be used again for the new one, and reading its
    // scene afterwards would be invalid.
    lights.Create_Lights(Model, Scene);
    EXPECT_EQ(lights.Get_Lights().size(), 1u);
    EXPECT_NE(lights.Get_Lights()[0], light);
    // The replaced light must also have left the scene, or the room would be lit by both.
    EXPECT_EQ(light->Peek_Scene(), nullptr);
    light->Release_Ref();
    lights.Remove_Lights();
    EXPECT_TRUE(lights.Get_Lights().empty());
  }
}

TEST_F(StarbaseRoomLights, NoLightBoneGivesTheDefaultLight) {
  // A fill unlike the default, so the check below shows that creating the lights overwrites it.
  Scene->Set_Fill(0.2f);
  StarbaseRoomLightsClass lights;
  lights.Set_Light_Key(0, 0, 1);
  lights.Create_Lights(Model, Scene);
  // The model has no bones at all, yet the room still gets one light. Its range of 0 to 500 and
  // its colour differ from the table's own defaults, which shows that it does not come from there.
  ASSERT_EQ(lights.Get_Lights().size(), 1u);
  const LightClass* light = lights.Get_Lights()[0];
  const LightValues v = Values_Of(*light);
  Expect_Vector(v.Diffuse, 0.8f, 0.6f, 0.4f);
  Expect_Vector(v.Ambient, 0, 0, 0);
  Expect_Vector(v.Specular, 0, 0, 0);
  EXPECT_FLOAT_EQ(v.Intensity, 1.0f);
  EXPECT_FLOAT_EQ(v.Near, 0.0f);
  EXPECT_FLOAT_EQ(v.Far, 500.0f);
  Expect_Vector(light->Get_Transform().Get_Translation(), 100, 50, 10);
  EXPECT_FLOAT_EQ(Scene->Get_Fill(), StarbaseRoomLightsClass::DEFAULT_FILL);
  int race = -1, room = -1, variant = -1;
  lights.Get_Light_Key(&race, &room, &variant);
  // Packs the key into one number: 0 * 100 + 0 * 10 + 1 = 1. Had the call left the three variables
  // alone, the sum would be -111.
  EXPECT_EQ(race * 100 + room * 10 + variant, 1);
}

}  // namespace
