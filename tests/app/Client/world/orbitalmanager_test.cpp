// The orbital bodies of a sector (their orbits, the occlusion of suns, the dominant light and the sky
// colours, planet phases, near and far distances) and the sector light table.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "Qflib/ini.h"
#include "app/Client/world/basset.h"
#include "app/Client/world/orbitalmanager.h"
#include "app/Client/world/zltscene.h"
#include "app/shared/spln_db.h"
#include "engine/core/camera.h"
#include "engine/core/scene.h"
#include "engine/device/mapper.h"
#include "engine/device/texture.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/meshdata.h"
#include "engine/mesh/meshmatdesc.h"
#include "engine/mesh/vertmat.h"
#include "rs_fixtures.h"
#include "tests/support/report_capture.h"
#include "tests/support/spline_file_writer.h"

using rstest::WorldTest;

namespace {

class OrbitalViewFake : public ViewInterface {
 public:
  OrbitalViewFake(SceneClass* scene, int sector) : Scene(scene), Sector(sector) {}
  SceneClass* Get_Orbital_Scene() override { return Scene; }
  int Get_Sector() override { return Sector; }
  SceneClass* Scene;
  int Sector;
};

class OrbitalClientFake : public OrbitalClientInterface {
 public:
  SplineDatabase* Get_Spline_Database() override { return &Splines; }
  BaseAssetClientInterface* Get_Base_Asset_Client() override { return nullptr; }
  SplineDatabase Splines;
};

splinefile::Spline Flat_Spline(const std::string& name, float v0, float v1) {
  splinefile::Spline s;
  s.Type = 3;
  s.Name = name;
  s.Keys = {{v0, 0.0f}, {v1, 1.0f}};
  return s;
}

class Orbitals : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Write_Model("BALL", {});
    Load_Model("BALL");
    Write_Model("PLT_MOON", {});
    Load_Model("PLT_MOON");
    Folder.Write_Text("basset.ini",
                      "[BASE-1]\nFILE=BALL.Q3D\nNAME=BALL\n[BASE-2]\nNULLOBJECT=1\n"
                      "[BASE-3]\nFILE=PLT_MOON.Q3D\nNAME=PLT_MOON\n");
    Forget_Base_Asset_Files();
    // Colour curves: the sun's light is (0.5, 0.5, 0.5) at every height, the sky's (0.2, 0.4, 0.6);
    // the light colour tint is white, the sky tint 0.5; the emissive colour 0.1.
    std::vector<splinefile::Spline> splines;
    auto triple = [&](const std::string& name, float r, float g, float b) {
      splines.push_back(Flat_Spline(name + "_R", r, r));
      splines.push_back(Flat_Spline(name + "_G", g, g));
      splines.push_back(Flat_Spline(name + "_B", b, b));
    };
    triple("LightIntensity.Sun", 0.5f, 0.5f, 0.5f);
    triple("SkyIntensity.Sun", 0.2f, 0.4f, 0.6f);
    triple("LightColor.Earth", 1.0f, 1.0f, 1.0f);
    triple("SkyColor.Earth", 0.5f, 0.5f, 0.5f);
    triple("SkyEmissive.Default", 0.1f, 0.1f, 0.1f);
    triple("Bright", 2.0f, 2.0f, 2.0f);
    const auto bytes = splinefile::File(splines);
    ASSERT_TRUE(Client.Splines.Load_From_Memory("splines.wsd", bytes.data(), bytes.size()));
    Scene = new SceneClass;
    Camera = new CameraClass;
    Manager = std::make_unique<OrbitalManager>(&Client, new OrbitalViewFake(Scene, 7));
  }
  void TearDown() override {
    Manager.reset();
    Camera->Release_Ref();
    Scene->Release_Ref();
    Forget_Base_Asset_Files();
    WorldTest::TearDown();
  }
  void Load(const std::string& text) {
    Folder.Write_Text("orbital0007.ini", text);
    INIClass ini("orbital0007.ini");
    Manager->Load_Sector(ini);
  }
  int Scene_Count() {
    int n = 0;
    SceneIterator* it = Scene->Create_Iterator();
    for (it->First(); !it->Is_Done(); it->Next()) ++n;
    Scene->Destroy_Iterator(it);
    return n;
  }
  static void Expect_Vec(const Vector3& v, float x, float y, float z, float tol = 1e-4f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
  }

  OrbitalClientFake Client;
  SceneClass* Scene = nullptr;
  CameraClass* Camera = nullptr;
  std::unique_ptr<OrbitalManager> Manager;
};

}  // namespace

TEST_F(Orbitals, BodiesFollowTheirOrbitByTheGameHour) {
  Load("[ORBITALS]\nNUM_ORBITALS=2\n"
       "[ORBITAL000]\nOBJECT=1\nORBITSPERHOUR=1\nDISTANCE=500\n"
       "[ORBITAL001]\nOBJECT=1\nSTARTANGLE=1\nDISTANCE=500\nRZ=0.5\n");
  ASSERT_EQ(Manager->Get_Orbital_Count(), 2);
  EXPECT_EQ(Scene_Count(), 2);
  Camera->Set_Position(Vector3(10, 20, 30));
  OrbitalObject* turning = Manager->Peek_Orbital(0);
  OrbitalObject* overhead = Manager->Peek_Orbital(1);

  struct Case {
    float hours;
    Vector3 direction;
  } cases[] = {{0.0f, {0, 0, -1}}, {0.25f, {1, 0, 0}}, {0.5f, {0, 0, 1}}, {0.75f, {-1, 0, 0}}, {1.0f, {0, 0, -1}}, {2.25f, {1, 0, 0}}};
  for (const Case& c : cases) {
    Manager->Update(*Camera, c.hours, false);
    SCOPED_TRACE(c.hours);
    Expect_Vec(turning->Direction, c.direction.x, c.direction.y, c.direction.z);
    // The model stands at the camera plus the distance along the direction and faces the camera.
    const Matrix3x4& m = turning->Object->Get_Transform();
    const Vector3 at = Vector3(10, 20, 30) + c.direction * 500.0f;
    Expect_Vec(m.Get_Translation(), at.x, at.y, at.z, 1e-2f);
    Expect_Vec(m.Get_X_Vector(), -c.direction.x, -c.direction.y, -c.direction.z);
    // STARTANGLE 1 stands overhead whatever the hour, the turn about Z leaving it there.
    Expect_Vec(overhead->Direction, 0, 0, 1);
  }
}

TEST_F(Orbitals, TiltsTurnTheOrbitPlane) {
  // A quarter orbit with the orbit turned a quarter about Z rises through +Y instead of +X; tilted a
  // quarter about X, the rising body stays on +X and the noon body lies towards -Y.
  Load("[ORBITALS]\nNUM_ORBITALS=3\n"
       "[ORBITAL000]\nOBJECT=1\nSTARTANGLE=0.5\nRZ=0.5\n"
       "[ORBITAL001]\nOBJECT=1\nSTARTANGLE=0.5\nRX=0.5\n"
       "[ORBITAL002]\nOBJECT=1\nSTARTANGLE=1\nRX=0.5\n");
  Manager->Update(*Camera, 0.0f, false);
  Expect_Vec(Manager->Peek_Orbital(0)->Direction, 0, 1, 0);
  Expect_Vec(Manager->Peek_Orbital(1)->Direction, 1, 0, 0);
  Expect_Vec(Manager->Peek_Orbital(2)->Direction, 0, -1, 0);
}

TEST_F(Orbitals, TheDominantLightAndTheSkyColours) {
  // Two suns of equal strength: the earlier one stays dominant. A brighter third one takes over.
  Load("[ORBITALS]\nNUM_ORBITALS=2\n"
       "[ORBITAL000]\nOBJECT=1\nEMITS_LIGHT=1\nSTARTANGLE=0.5\nDISTANCE=1000\n"
       "[ORBITAL001]\nOBJECT=1\nEMITS_LIGHT=1\nSTARTANGLE=1\nDISTANCE=1000\n");
  Manager->Update(*Camera, 0.0f, false);
  EXPECT_TRUE(Manager->Has_Light());
  Expect_Vec(Manager->Get_Light_Direction(), 1, 0, 0);
  EXPECT_NEAR(Manager->Get_Light_Elevation(), 0.0f, 1e-5f);
  Expect_Vec(Manager->Get_Light_Color(), 0.5f, 0.5f, 0.5f);
  // Both count in full: sky 2 x 0.5 x (0.2, 0.4, 0.6); total light 2 x 0.5, clamped to 1.
  Expect_Vec(Manager->Get_Sky_Color(), 0.2f, 0.4f, 0.6f);
  Expect_Vec(Manager->Get_Total_Light_Color(), 1.0f, 1.0f, 1.0f);
  Expect_Vec(Manager->Get_Sky_Emissive(), 0.1f, 0.1f, 0.1f);
  EXPECT_FLOAT_EQ(Manager->Get_Visibility(Manager->Peek_Orbital(0)->Object), 1.0f);

  Manager->Remove_All();
  EXPECT_EQ(Scene_Count(), 0);
  Load("[ORBITALS]\nNUM_ORBITALS=2\n"
       "[ORBITAL000]\nOBJECT=1\nEMITS_LIGHT=1\nSTARTANGLE=0.5\nDISTANCE=1000\n"
       "[ORBITAL001]\nOBJECT=1\nEMITS_LIGHT=1\nSTARTANGLE=1\nDISTANCE=1000\nLIGHTINTENSITY=Bright\n");
  Manager->Update(*Camera, 0.0f, false);
  Expect_Vec(Manager->Get_Light_Direction(), 0, 0, 1);
  Expect_Vec(Manager->Get_Light_Color(), 1.0f, 1.0f, 1.0f);  // 2 clamped
}

TEST_F(Orbitals, NoLightLeavesTheSkyBlack) {
  Load("[ORBITALS]\nNUM_ORBITALS=1\n[ORBITAL000]\nOBJECT=1\nSTARTANGLE=1\n");
  Manager->Update(*Camera, 3.0f, false);
  EXPECT_FALSE(Manager->Has_Light());
  Expect_Vec(Manager->Get_Light_Direction(), 0, 0, 1);
  Expect_Vec(Manager->Get_Light_Color(), 0, 0, 0);
  Expect_Vec(Manager->Get_Sky_Color(), 0, 0, 0);
  Expect_Vec(Manager->Get_Total_Light_Color(), 0, 0, 0);
}

TEST_F(Orbitals, OnAPlanetASunBelowTheHorizonGivesNoLight) {
  Load("[ORBITALS]\nNUM_ORBITALS=2\n"
       "[ORBITAL000]\nOBJECT=1\nEMITS_LIGHT=1\nSTARTANGLE=0\nLIGHTRADIUS=0.1\n"
       "[ORBITAL001]\nOBJECT=1\nEMITS_LIGHT=1\nSTARTANGLE=0.5\nLIGHTRADIUS=0.1\n");
  Manager->Update(*Camera, 0.0f, true);
  const OrbitalObject* below = Manager->Peek_Orbital(0);
  const OrbitalObject* rising = Manager->Peek_Orbital(1);
  EXPECT_LT(below->AboveHorizon, 0.0f);
  EXPECT_EQ(below->Visibility, 0.0f);
  EXPECT_NEAR(rising->AboveHorizon, 0.5f, 1e-4f);  // half the disc on the horizon
  Expect_Vec(Manager->Get_Light_Direction(), 1, 0, 0);
  // Light weighed by the half disc: total (0.5 x 0.5); the dominant colour is not weighed.
  Expect_Vec(Manager->Get_Total_Light_Color(), 0.25f, 0.25f, 0.25f);
  Expect_Vec(Manager->Get_Light_Color(), 0.5f, 0.5f, 0.5f);
  // In space the same sun below counts in full.
  Manager->Update(*Camera, 0.0f, false);
  EXPECT_EQ(Manager->Peek_Orbital(0)->AboveHorizon, 1.0f);
  Expect_Vec(Manager->Get_Total_Light_Color(), 1.0f, 1.0f, 1.0f);
}

TEST_F(Orbitals, ASunWithoutADiscIsAPointOnTheHorizon) {
  // A model scaled to nothing has radius 0, so the light radius comes out 0: its height above the
  // horizon is then a step instead of a division by zero.
  Load("[ORBITALS]\nNUM_ORBITALS=3\n"
       "[ORBITAL000]\nOBJECT=1\nSCALE=0\nEMITS_LIGHT=1\nSTARTANGLE=0.75\n"
       "[ORBITAL001]\nOBJECT=1\nSCALE=0\nEMITS_LIGHT=1\nSTARTANGLE=0.25\n"
       "[ORBITAL002]\nOBJECT=1\nSCALE=0\nEMITS_LIGHT=1\nSTARTANGLE=0.5\n");
  ASSERT_EQ(Manager->Peek_Orbital(0)->LightRadius, 0.0f);
  Manager->Update(*Camera, 0.0f, true);
  EXPECT_EQ(Manager->Peek_Orbital(0)->AboveHorizon, 1.0f);
  EXPECT_EQ(Manager->Peek_Orbital(1)->AboveHorizon, -1.0f);
  EXPECT_TRUE(std::isfinite(Manager->Peek_Orbital(2)->AboveHorizon));
  EXPECT_TRUE(std::isfinite(Manager->Get_Total_Light_Color().x));
  EXPECT_TRUE(Manager->Has_Light());
}

TEST_F(Orbitals, AHalfCoveredSunShowsHalf) {
  // A sun on the horizon at 1000 and a body of the same size at 500 just below the line of sight: eight
  // of the sixteen samples (on a sphere of 0.6 times the sun's radius) run into the body.
  Load("[ORBITALS]\nNUM_ORBITALS=2\n"
       "[ORBITAL000]\nOBJECT=1\nSCALE=100\nEMITS_LIGHT=1\nSTARTANGLE=0.5\nDISTANCE=1000\n"
       "[ORBITAL001]\nOBJECT=1\nSCALE=100\nSTARTANGLE=0.4489\nDISTANCE=500\n");
  ASSERT_NEAR(Manager->Peek_Orbital(0)->Object->Get_Bounding_Sphere().Radius, 86.6f, 0.5f);
  Manager->Update(*Camera, 0.0f, false);
  OrbitalObject* sun = Manager->Peek_Orbital(0);
  EXPECT_FLOAT_EQ(sun->Visibility, 0.5f);
  EXPECT_FLOAT_EQ(Manager->Get_Visibility(sun->Object), 0.5f);
  // The visibility weighs the sky and the total light: 0.5 x 0.5 x (0.2, 0.4, 0.6) and 0.5 x 0.5.
  Expect_Vec(Manager->Get_Sky_Color(), 0.05f, 0.1f, 0.15f);
  Expect_Vec(Manager->Get_Total_Light_Color(), 0.25f, 0.25f, 0.25f);
  // An object that is no body is fully visible.
  EXPECT_FLOAT_EQ(Manager->Get_Visibility(Camera), 1.0f);

  // Moved across the line of sight, the body hides the whole sun.
  Manager->Remove_All();
  Load("[ORBITALS]\nNUM_ORBITALS=2\n"
       "[ORBITAL000]\nOBJECT=1\nSCALE=100\nEMITS_LIGHT=1\nSTARTANGLE=0.5\nDISTANCE=1000\n"
       "[ORBITAL001]\nOBJECT=1\nSCALE=100\nSTARTANGLE=0.5\nDISTANCE=500\n");
  Manager->Update(*Camera, 0.0f, false);
  EXPECT_EQ(Manager->Peek_Orbital(0)->Visibility, 0.0f);
  EXPECT_FALSE(Manager->Get_Visibility(Manager->Peek_Orbital(0)->Object) > 0.0f);
}

TEST_F(Orbitals, NearAndFarDistances) {
  // Radius 80 (a box of edge 1 has radius sqrt(3)/2) at distance 50: near -30 is raised to 1.
  Load("[ORBITALS]\nNUM_ORBITALS=1\n[ORBITAL000]\nOBJECT=1\nSCALE=92.376\nDISTANCE=50\n");
  const float r = Manager->Peek_Orbital(0)->Object->Get_Bounding_Sphere().Radius;
  ASSERT_NEAR(r, 80.0f, 0.2f);
  EXPECT_EQ(Manager->Get_Near_Distance(), 1.0f);
  EXPECT_FLOAT_EQ(Manager->Get_Far_Distance(), 50.0f + r);

  Manager->Remove_All();
  EXPECT_EQ(Manager->Get_Near_Distance(), 1.0f);
  EXPECT_EQ(Manager->Get_Far_Distance(), 1.0f);
  Load("[ORBITALS]\nNUM_ORBITALS=2\n[ORBITAL000]\nOBJECT=2\nDISTANCE=300\n[ORBITAL001]\nOBJECT=2\nDISTANCE=700\n");
  const float empty = Manager->Peek_Orbital(0)->Object->Get_Bounding_Sphere().Radius;
  EXPECT_FLOAT_EQ(Manager->Get_Near_Distance(), 300.0f - empty);
  EXPECT_FLOAT_EQ(Manager->Get_Far_Distance(), 700.0f + empty);
}

TEST_F(Orbitals, PlanetPhasesByTheClockOrTowardsTheSun) {
  // A planet whose globe carries the day/night texture, with a scrolling linear-offset mapper.
  Q3DModel model;
  model.Name = "PLT_GLOBE";
  model.Tree = Q3DTree("PLT_GLOBE");
  Q3DMesh globe = Make_Box({0, 0, 0}, {2, 2, 2});
  globe.Name = "GLOBE";
  globe.Container = "PLT_GLOBE";
  globe.Textures = {"PLT_DN_GLOBE.tga"};
  model.Add_Part(globe);
  ByteVector bytes;
  std::string error;
  ASSERT_TRUE(Encode_Model(model, bytes, &error)) << error;
  Folder.Write_Bytes("PLT_GLOBE.Q3D", bytes);
  Load_Model("PLT_GLOBE");
  Folder.Write_Text("basset.ini", "[BASE-1]\nFILE=BALL.Q3D\nNAME=BALL\n[BASE-4]\nFILE=PLT_GLOBE.Q3D\nNAME=PLT_GLOBE\n");
  Forget_Base_Asset_Files();
  auto day_night = [](OrbitalObject* body) {
    RenderObjClass* sub = body->Object->Get_Sub_Object(0);
    MeshMaterialDescClass* desc = static_cast<MeshClass*>(sub)->Peek_Model()->Peek_Current_Material_Desc();
    auto* material = new VertexMaterialClass;
    auto* mapper = new LinearOffsetTextureMapperClass(Vector2(0.5f, 0.0f), Vector2(0, 0), false, Vector2(1, 1), 0);
    material->Set_Mapper(mapper, 0);
    desc->Set_Single_Material(material, 0);
    material->Release_Ref();
    mapper->Release_Ref();
    sub->Release_Ref();
    return mapper;  // held by the material, which the mesh holds
  };

  // By the clock: half a cycle per hour, at 0.5 hours a quarter.
  Load("[ORBITALS]\nNUM_ORBITALS=1\n[ORBITAL000]\nOBJECT=4\nPHASEPERHOUR=0.5\n");
  ASSERT_EQ(Manager->Get_Orbital_Count(), 1);
  LinearOffsetTextureMapperClass* clock = day_night(Manager->Peek_Orbital(0));
  Manager->Update(*Camera, 0.5f, false);
  EXPECT_FLOAT_EQ(clock->Get_Current_Offset().x, 0.25f);

  // Turned towards the sun: the planet overhead at 500, the sun on the horizon at 1000 along +X.
  Manager->Remove_All();
  Load("[ORBITALS]\nNUM_ORBITALS=2\n[ORBITAL000]\nOBJECT=1\nEMITS_LIGHT=1\nSTARTANGLE=0.5\nDISTANCE=1000\n"
       "[ORBITAL001]\nOBJECT=4\nSTARTANGLE=1\nDISTANCE=500\n");
  LinearOffsetTextureMapperClass* lit = day_night(Manager->Peek_Orbital(1));
  Manager->Update(*Camera, 0.0f, false);
  // Towards the camera (0, 0, -1), towards the sun (2, 0, -1) / sqrt(5): a = atan2(2, 1).
  EXPECT_NEAR(lit->Get_Current_Offset().x, 1.0f - std::atan2(2.0f, 1.0f) / 6.2831855f, 1e-4f);

  // On a planet the clock rules even without a rate: phase 0.
  Manager->Update(*Camera, 3.0f, true);
  EXPECT_FLOAT_EQ(lit->Get_Current_Offset().x, 0.0f);

  // In space without any light and without a rate, the phase stays where it was.
  Manager->Remove_All();
  Load("[ORBITALS]\nNUM_ORBITALS=1\n[ORBITAL000]\nOBJECT=4\nSTARTANGLE=1\n");
  LinearOffsetTextureMapperClass* dark = day_night(Manager->Peek_Orbital(0));
  Set_Planet_Phase(Manager->Peek_Orbital(0)->Object, 0.4f);
  Manager->Update(*Camera, 2.0f, false);
  EXPECT_FALSE(Manager->Has_Light());
  EXPECT_FLOAT_EQ(dark->Get_Current_Offset().x, 0.4f);
}

TEST_F(Orbitals, MissingPiecesAreReportedAndLeftOut) {
  ReportCapture reports;
  // Index 1 missing, an unknown asset at 2, an unknown curve set for the sun at 3.
  Load("[ORBITALS]\nNUM_ORBITALS=4\nSKYCOLOR=NoSuchSky\n"
       "[ORBITAL000]\nOBJECT=1\n[ORBITAL002]\nOBJECT=77\n"
       "[ORBITAL003]\nOBJECT=1\nEMITS_LIGHT=1\nSTARTANGLE=1\nLIGHTINTENSITY=NoSuchLight\n");
  EXPECT_TRUE(reports.Contains("ORBITAL001"));
  EXPECT_TRUE(reports.Contains("NoSuchSky"));
  EXPECT_TRUE(reports.Contains("NoSuchLight"));
  // The unknown asset gives no model (there is no "missing" model here either): that body is left out.
  EXPECT_TRUE(reports.Has("orb->Object"));
  ASSERT_EQ(Manager->Get_Orbital_Count(), 2);
  Manager->Update(*Camera, 0.0f, false);
  // The missing intensity stands as 1, the missing sky tint as 1.
  const OrbitalObject* sun = Manager->Peek_Orbital(1);
  Expect_Vec(sun->LightValue, 1, 1, 1);
  Expect_Vec(Manager->Get_Light_Color(), 1, 1, 1);
  Expect_Vec(Manager->Get_Sky_Color(), 0.2f, 0.4f, 0.6f);

  // A file that is not there, and a count that would never end.
  Manager->Remove_All();
  reports.Clear();
  INIClass empty;
  Manager->Load_Sector(empty);
  EXPECT_EQ(Manager->Get_Orbital_Count(), 0);
  EXPECT_GT(reports.Count(), 0u);
  Manager->Update(*Camera, 1.0f, false);
  EXPECT_FALSE(Manager->Has_Light());
  Manager->Remove_All();
  Load("[ORBITALS]\nNUM_ORBITALS=2147483647\n[ORBITAL000]\nOBJECT=1\n");
  EXPECT_EQ(Manager->Get_Orbital_Count(), 1);
}

TEST_F(Orbitals, TheDiscSamplesAreTheHaltonPoints) {
  const auto& s = Manager->Get_Disc_Samples();
  EXPECT_EQ(s[0][0], 0.0f);
  EXPECT_EQ(s[0][1], 0.0f);
  EXPECT_FLOAT_EQ(s[1][0], 0.5f);
  EXPECT_FLOAT_EQ(s[1][1], 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(s[5][0], 0.625f);
  EXPECT_FLOAT_EQ(s[5][1], 7.0f / 9.0f);
}

// ---------------------------------------------------------------------------------------------------
// Sector light table

TEST_F(Orbitals, LightFileNamesCarryTheSectorInFourDigitsAtLeast) {
  struct Case {
    int sector;
    const char* file;
  } cases[] = {{7, "light_sector0007.ini"}, {12345, "light_sector12345.ini"}};
  for (const Case& c : cases) {
    Folder.Write_Text(c.file, "[LIGHTS]\nKEYR=0.25\n");
    OrbitalManager manager(&Client, new OrbitalViewFake(Scene, c.sector));
    EXPECT_TRUE(manager.Load_Sector_Lights(nullptr));
    EXPECT_FLOAT_EQ(manager.Get_Light_Color(OrbitalManager::KEY_LIGHT)[0], 0.25f) << c.file;
  }
}

TEST_F(Orbitals, LightsComeFromTheLightFileOrTheOrbitalFile) {
  // No light file: the orbital file's sections count.
  Load("[ORBITALS]\nNUM_ORBITALS=0\n[LIGHTS]\nCAMERAG=0.5\nRKEYZ=-2\n[PICKER]\nPAY=0.125\n");
  EXPECT_FLOAT_EQ(Manager->Get_Light_Color(OrbitalManager::CAMERA_LIGHT)[1], 0.5f);
  EXPECT_FLOAT_EQ(Manager->Get_Light_Position(OrbitalManager::REVERSE_KEY_LIGHT).z, -2.0f);
  EXPECT_FLOAT_EQ(Manager->Get_Picker_Position(OrbitalManager::AMBIENT).y, 0.125f);
  EXPECT_FLOAT_EQ(Manager->Get_Picker_Position(OrbitalManager::AMBIENT).x, 0.5f);

  // A light file with only a picker section: black lights, the stored pickers, and nothing from the
  // orbital file.
  Manager->Remove_All();
  Folder.Write_Text("light_sector0007.ini", "[PICKER]\nPKX=0.75\nPRCZ=0.25\n");
  Load("[ORBITALS]\n[LIGHTS]\nCAMERAG=0.5\n");
  for (int i = 0; i < OrbitalManager::LIGHT_COUNT; ++i)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Manager->Get_Light_Color(i)[k], 0.0f);
  EXPECT_FLOAT_EQ(Manager->Get_Picker_Position(OrbitalManager::KEY_LIGHT).x, 0.75f);
  EXPECT_FLOAT_EQ(Manager->Get_Picker_Position(OrbitalManager::REVERSE_CAMERA_LIGHT).z, 0.25f);
  EXPECT_FLOAT_EQ(Manager->Get_Picker_Position(OrbitalManager::REVERSE_CAMERA_LIGHT).x, 0.5f);

  // Neither file: false and the defaults.
  std::filesystem::remove(Folder.File("light_sector0007.ini"));
  Manager->Set_Light_Color(0, 1, 1, 1, 1);
  Manager->Remove_All();
  EXPECT_FALSE(Manager->Load_Sector_Lights(nullptr));
  EXPECT_EQ(Manager->Get_Light_Color(0)[0], 0.0f);
  EXPECT_EQ(Manager->Get_Picker_Position(0).x, 0.5f);
}

TEST_F(Orbitals, SavedLightsAreGoldenTextAndReadBack) {
  for (int i = 0; i < OrbitalManager::LIGHT_COUNT; ++i) {
    Manager->Set_Light_Color(i, 0.1f * float(i), 0.25f, 1.0f / 3.0f, float(i));
    Manager->Set_Light_Position(i, float(i), -float(i), 0.5f);
    Manager->Set_Picker_Position(i, 0.125f * float(i), 0.5f, 1.0f);
  }
  ASSERT_TRUE(Manager->Save_Sector_Lights());
  std::string text = Read_Text_File(Folder.File("light_sector0007.ini"));
  std::string golden = "[LIGHTS]\r\n";
  const char* names[] = {"KEY", "RKEY", "CAMERA", "RCAMERA", "AMBIENT"};
  char line[128];
  for (int i = 0; i < 5; ++i) {
    std::snprintf(line, sizeof(line), "%sR=%f\r\n%sG=0.250000\r\n%sB=0.333333\r\n%sI=%f\r\n", names[i],
                  double(0.1f * float(i)), names[i], names[i], names[i], double(i));
    golden += line;
    if (i < 4) {
      std::snprintf(line, sizeof(line), "%sX=%f\r\n%sY=%f\r\n%sZ=0.500000\r\n", names[i], double(i), names[i],
                    double(-float(i)), names[i]);
      golden += line;
    }
  }
  golden += "\r\n[PICKER]\r\n";
  const char* pickers[] = {"PK", "PRK", "PC", "PRC", "PA"};
  for (int i = 0; i < 5; ++i) {
    std::snprintf(line, sizeof(line), "%sX=%f\r\n%sY=0.500000\r\n%sZ=1.000000\r\n", pickers[i], 0.125 * i, pickers[i],
                  pickers[i]);
    golden += line;
  }
  golden += "\r\n";
  EXPECT_EQ(text, golden);
  // Only the file itself is left in the folder: no temporary file.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Folder.Get_Path()))
    if (entry.path().filename().string().rfind("light_sector", 0) == 0) ++files;
  EXPECT_EQ(files, 1);

  // Read back to the precision of "%f"; the ambient light's position is neither saved nor read.
  OrbitalManager again(&Client, new OrbitalViewFake(Scene, 7));
  again.Set_Light_Position(OrbitalManager::AMBIENT, 9, 9, 9);
  ASSERT_TRUE(again.Load_Sector_Lights(nullptr));
  for (int i = 0; i < OrbitalManager::LIGHT_COUNT; ++i) {
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(again.Get_Light_Color(i)[k], Manager->Get_Light_Color(i)[k], 1e-6f);
    EXPECT_NEAR(again.Get_Picker_Position(i).x, Manager->Get_Picker_Position(i).x, 1e-6f);
  }
  EXPECT_EQ(again.Get_Light_Position(OrbitalManager::AMBIENT).x, 9.0f);
  EXPECT_FLOAT_EQ(again.Get_Light_Position(OrbitalManager::REVERSE_CAMERA_LIGHT).y, -3.0f);
}
