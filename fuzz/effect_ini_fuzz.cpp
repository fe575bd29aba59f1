// Fuzz entry for "effect.ini": the input is taken as the effect definitions; every effect number of a
// section (and a few beside them) is created with a duration from the file, a caller's duration and
// through a duration link, placed on two objects, run over a few frames with its links, stopped and
// destroyed. Durations must stay rounded to whole cycles and every run must end.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library app_client_world. The tests compile this
// file with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Effect_Ini.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Qflib/bytesource.h"
#include "Qflib/ini.h"
#include "app/Client/world/client_object.h"
#include "app/Client/world/eff_o.h"
#include "app/Client/world/observer.h"
#include "engine/core/camera.h"

namespace {

[[noreturn]] void Broken() { __builtin_trap(); }

class FuzzEffectObject : public ClientObjectInterface {
 public:
  explicit FuzzEffectObject(int32_t id, float x) : ID(id) { Place.Set_Translation(Vector3(x, 0.0f, 0.0f)); }
  int32_t Get_Game_ID() const override { return ID; }
  int Get_Object_Kind() const override { return 0; }
  RenderObjClass* Get_Render_Obj() override { return nullptr; }
  float Get_Scale() const override { return 5.0f; }
  void Set_Scale(float) override {}
  Matrix3x4 Get_Transform() override { return Place; }
  WatcherListClass* Get_Watcher_List() override { return &Watchers; }
  MountableObjectClass* Get_Mount_Part() override { return nullptr; }
  WorldClientInterface* Get_Client() override { return nullptr; }

  int32_t ID;
  Matrix3x4 Place;
  WatcherListClass Watchers;
};

class FuzzEffectClient : public ClientObjectSessionInterface {
 public:
  ClientObjectInterface* Find_Object(int32_t game_id) override {
    if (game_id == 1) return &Source;
    if (game_id == 2) return &Target;
    return nullptr;
  }
  bool Remove_Object(int32_t) override { return false; }
  uint32_t Get_Client_Time() const override { return Time; }
  RenderStateListTableClass* Get_Render_State_Table() override { return nullptr; }
  bool Is_Overbright_On() const override { return false; }
  uint32_t Get_Frame_Elapsed_Ms() const override { return 100; }
  int32_t Get_Player_Game_ID() const override { return 1; }
  bool Get_Sector_Bounds(Vector3&, Vector3&) const override { return false; }

  FuzzEffectObject Source{1, 0.0f};
  FuzzEffectObject Target{2, 100.0f};
  uint32_t Time = 0xFFFFF000u;  // the clock wraps while the effects run
};

void Run(EffectObjectClass* effect, FuzzEffectClient& client, CameraClass* camera) {
  if (effect == nullptr) return;
  if (effect->Get_Cycle_Time() != 0 && effect->Get_Duration() != INFINITE_DURATION &&
      effect->Get_Duration() % effect->Get_Cycle_Time() != 0)
    Broken();
  effect->Set_Camera(camera);
  if (UnaryEffectClass* unary = effect->As_Unary()) unary->Set_Source_Object_ID(1);
  if (BinaryEffectClass* binary = effect->As_Binary()) {
    binary->Set_Source_Object_ID(1);
    binary->Set_Target_Object_ID(2);
    binary->Set_Target_Offset(30, 4, Vector3(1.0f, 0.0f, 0.0f));
  }
  const uint32_t start = client.Time;
  for (int frame = 0; frame < 12; ++frame) {
    if (!effect->Process()) break;
    client.Time += 700;
    if (frame == 6) effect->Stop();
  }
  client.Time = start + 4096;
  effect->Destroy();
}

}  // namespace

extern "C" int Tess_Fuzz_Effect_Ini(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  BufferSourceClass source(data, int(size));
  Load_Effect_Definitions(source);
  const INIClass& ini = Get_Effect_Definitions();
  std::vector<int32_t> numbers = {0, 1, 2, -1};
  for (INISectionClass* section = ini.First_Section(); section != nullptr && numbers.size() < 40;
       section = section->Next_Section()) {
    const char* name = section->Get_Name();
    if (std::strncmp(name, "EFFECT-", 7) == 0) numbers.push_back(int32_t(std::strtol(name + 7, nullptr, 10)));
  }
  FuzzEffectClient client;
  auto* camera = new CameraClass();
  for (int32_t number : numbers) {
    Run(Create_Effect(number, 7, 0, client.Time, &client, 1.0f, Vector3(0, 0, 0), 1.0f, -1, false), client, camera);
    Run(Create_Effect(number, 7, 2500, client.Time, &client, 2.0f, Vector3(0.1f, 0, 0), 2.0f, -1, true), client,
        camera);
    Run(Create_Effect(number, 7, 0, client.Time, &client, 1.0f, Vector3(0, 0, 0), 0.5f, number, false), client, camera);
  }
  camera->Release_Ref();
  Reset_Effect_Definitions();
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Effect_Ini(data, size); }
#endif
