// Fuzz entry for speech streams that another player sends: the input is played as the records of a
// figure's speech, and the figure then takes its gestures. The figure is built without assets, so
// every animation is missing: each is reported and passed over. Nothing may read outside the input,
// and the gesture queue may never hold more gestures than the input has records.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library app_client.

#include <cstddef>
#include <cstdint>

#include "app/Client/avatar.h"
#include "base/report/debug_report.h"

namespace {

[[noreturn]] void Broken() { __builtin_trap(); }

int Quiet(int, const char*) { return 0; }

// Takes the queued gestures one by one, as the update does.
class Speaker : public AvatarClass {
 public:
  using AvatarClass::AvatarClass;
  using AvatarClass::Play_Next_Gesture;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Set_Debug_Report_Callback(&Quiet);
  const int available = size > 1 << 16 ? 1 << 16 : static_cast<int>(size);
  Speaker figure(AvatarDescClass(), true, false, nullptr);
  figure.Play_Speech_Stream(data, available, true);
  // Every record takes at least four bytes; the end record may add one closing breath.
  if (figure.Get_Gesture_Queue().size() > static_cast<size_t>(available / 4 + 1)) Broken();
  for (int i = 0; i < 8 && !figure.Get_Gesture_Queue().empty(); ++i) figure.Play_Next_Gesture();
  return 0;
}
