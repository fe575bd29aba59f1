// Fuzz entry for the sky's settings: the input is loaded as INI text and read as "stars.ini" (for a
// sector, its group and the defaults), as a sector's "orbital%04d.ini" with its light table, and as the
// "Debris%02d" sections of "settings.ini". The orbital bodies are updated in space and on a planet,
// every debris field is drawn for a frame and tuned by every command, and the results must stay
// finite and within their ranges.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library app_client_world. The tests compile this
// file with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Sky_Ini.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Qflib/bytesource.h"
#include "Qflib/ini.h"
#include "app/Client/world/debris.h"
#include "app/Client/world/debrsint.h"
#include "app/Client/world/orbitalmanager.h"
#include "app/Client/world/stars.h"
#include "engine/core/assetmgr.h"
#include "engine/core/camera.h"
#include "engine/core/rinfo.h"
#include "engine/core/scene.h"
#include "engine/math/qfmath.h"

namespace {

[[noreturn]] void Broken() { __builtin_trap(); }

void Check_Unit(const Vector3& v) {
  if (!(v.x >= 0.0f && v.x <= 1.0f && v.y >= 0.0f && v.y <= 1.0f && v.z >= 0.0f && v.z <= 1.0f)) Broken();
}

class FuzzView : public ViewInterface {
 public:
  explicit FuzzView(SceneClass* scene) : Scene(scene) {}
  SceneClass* Get_Orbital_Scene() override { return Scene; }
  int Get_Sector() override { return 9999; }
  SceneClass* Scene;
};

}  // namespace

extern "C" int Tess_Fuzz_Sky_Ini(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  if (!QFMath::Is_Initialized()) QFMath::Init();
  INIClass ini;
  BufferSourceClass source(data, int(size));
  ini.Load(source);
  QF3DAssetManager assets;
  CameraClass* camera = new CameraClass;
  camera->Set_Position(Vector3(10.0f, -20.0f, 5.0f));
  RenderContextClass context(*camera);

  {
    StarFieldClass stars(4000);
    const int sectors[] = {0, 102, 1234, 7};
    for (int sector : sectors) {
      stars.Load_Sector(ini, sector);
      if (stars.Get_Total_Stars() < 0 || stars.Get_Cost() < 0.0f) Broken();
      stars.Render(context);
    }
  }

  SceneClass* scene = new SceneClass;
  {
    OrbitalManager orbitals(nullptr, new FuzzView(scene));
    orbitals.Load_Sector(ini);
    if (!(orbitals.Get_Near_Distance() >= 1.0f) || !(orbitals.Get_Far_Distance() >= orbitals.Get_Near_Distance())) {
      Broken();
    }
    const float hours[] = {0.0f, 0.3f, 7.5f};
    for (float h : hours) {
      orbitals.Update(*camera, h, h > 1.0f);
      Check_Unit(orbitals.Get_Light_Color());
      Check_Unit(orbitals.Get_Sky_Color());
      Check_Unit(orbitals.Get_Total_Light_Color());
    }
    INIClass out;
    orbitals.Write_Lights(out);
  }
  scene->Release_Ref();

  SceneClass* world = new SceneClass;
  auto* debris = new DebrisFieldInterface(nullptr, world, ini);
  for (int i = 0; i < debris->Get_Field_Count() && i < 8; ++i) {
    debris->Select_Field(unsigned(i));
    DebrisFieldClass* field = debris->Peek_Field(i);
    field->Render(context);
    if (field->Get_Count() > DebrisFieldClass::MAX_PARTICLES) Broken();
    for (uint32_t command = 0; command <= 12; ++command) debris->Handle_Command(command);
    debris->Set_Drift(Vector3(1.0f, 2.0f, 3.0f));
    debris->Set_Drift(Vector3(2.0f, 2.0f, 3.0f));
    field->Render(context);
  }
  INIClass saved;
  debris->Save_Settings(saved);
  debris->Release_Ref();
  world->Release_Ref();
  camera->Release_Ref();
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Sky_Ini(data, size); }
#endif
