// Fuzz entry for the trade window's side of the session's trade message and the typed credit offer:
// the input is a run of steps (a trade action 0 to 6, a frame of some length, a typed amount and the
// player's credits). An offer never passes the player's credits and the standing offer together, and
// the window is open or closed, nothing else.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library app_client_social. The tests compile this file
// with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Trade_Messages.

#include <memory>

#include "app/Client/social/ui_ptrade.h"
#include "fuzz/group_fuzz_link.h"

extern "C" int Tess_Fuzz_Trade_Messages(const uint8_t* data, size_t size) {
  if (size > (1u << 14)) return 0;
  FuzzBytes in{data, size};
  auto* link = new FuzzGroupLink;
  auto* trade = new PlayerTradeInterface(nullptr, std::unique_ptr<GroupSessionLink>(link));
  for (int step = 0; step < 256 && in.More(); ++step) {
    switch (in.Byte() % 8) {
      case 0: trade->Activate(); break;
      case 1: trade->Deactivate(); break;
      case 2: trade->Trade_Completed(); break;
      case 3: trade->Set_Awaiting((in.Byte() & 1) != 0); break;
      case 4: trade->Set_Confirmed((in.Byte() & 1) != 0); break;
      case 5: trade->Handle_Command(in.Byte() % 8); break;
      case 6: {
        link->Money = uint32_t(in.Int());
        const uint64_t before = trade->Get_Offered_Credits();
        trade->Take_Credit_Entry((in.Byte() & 1) != 0, in.Text());
        if (trade->Get_Offered_Credits() != before && trade->Get_Offered_Credits() > uint64_t(link->Money) + before) __builtin_trap();
        break;
      }
      default:
        link->Seconds = float(in.Byte()) * 0.02f;
        link->Changed = (in.Byte() & 1) != 0;
        trade->Update();
        break;
    }
    if (trade->Get_State() != PlayerTradeInterface::UI_OPEN && trade->Get_State() != PlayerTradeInterface::UI_CLOSED) __builtin_trap();
  }
  trade->Deactivate();
  trade->Release_Ref();
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Trade_Messages(data, size); }
#endif
