// Fuzz entry for "rs.ini": the input is loaded as INI text and read into a render-state list table;
// over every list two tracks are built (one copying its states on demand, one copying all at once),
// every state id of the list is switched on, run for a few frames, faded, restarted, handed on and
// switched off again, and everything is destroyed. Chains must stay within their limit and the
// active states within the list.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library app_client_world. The tests compile this
// file with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Render_State_Ini.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Qflib/bytesource.h"
#include "Qflib/ini.h"
#include "app/Client/world/rs.h"
#include "app/Client/world/rs_track.h"
#include "engine/core/assetmgr.h"
#include "engine/core/qf3d.h"

namespace {

[[noreturn]] void Broken() { __builtin_trap(); }

void Exercise(RenderStateTrackClass* track, const std::vector<int>& ids, uint32_t& now) {
  for (int id : ids) {
    track->Activate_State(id);
    if (track->Get_Render_State_List().Get_Active_States().size() > ids.size()) Broken();
  }
  for (int frame = 0; frame < 3; ++frame) {
    now += 400;
    QF3D::Sync(now);
    track->On_Frame_Update();
  }
  for (int id : ids) {
    track->Fade_Out_State(id, 100.0f);
    track->Activate_Next_Once(id);
    track->Restart_State(id, ids.front());
  }
  now += 400;
  QF3D::Sync(now);
  track->On_Frame_Update();
  for (int id : ids) track->Deactivate_State(id);
}

}  // namespace

extern "C" int Tess_Fuzz_Render_State_Ini(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  INIClass ini;
  BufferSourceClass source(data, int(size));
  ini.Load(source);
  QF3DAssetManager assets;
  RenderStateListTableClass table;
  table.Load(ini);
  uint32_t now = 1000;
  QF3D::Sync(now);
  for (int i = 0; i < table.Get_Capacity(); ++i) {
    RenderStateListClass* list = table.Get(i);
    if (list == nullptr) continue;
    std::vector<int> ids;
    for (RenderStateClass* s = list->Peek_States(); s != nullptr && ids.size() < 64; s = s->Get_Next())
      if (s->Get_ID() != -1) ids.push_back(s->Get_ID());
    if (ids.empty()) continue;
    auto* lazy = new RenderStateTrackClass(list);
    Exercise(lazy, ids, now);
    lazy->Release_Ref();
    auto* eager = new RenderStateTrackClass(list, 1.0f, Vector3(0.0f, 0.0f, 0.0f));
    Exercise(eager, ids, now);
    eager->Release_Ref();
  }
  table.Release_All();
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Render_State_Ini(data, size); }
#endif
