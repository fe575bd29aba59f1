// Fuzz entry for chat edit streams, which arrive in chat messages: the input is taken as the records
// of a stream, copied with and without their end record, joined to itself and read for its texts.
// Nothing may read or write outside the input or the output buffer.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library app_client.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/Client/interface/chat_edit_stream.h"

namespace {

[[noreturn]] void Broken() { __builtin_trap(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int available = size > 1 << 20 ? 1 << 20 : static_cast<int>(size);
  for (bool skip_end : {false, true}) {
    ChatEditStreamClass stream;
    stream.Assign_Records(data, available, skip_end);
    if (stream.Get_Size() > available) Broken();
    ChatEditStreamClass joined;
    joined.Append_Stream(stream, true);
    joined.Append_Stream(stream, skip_end);
    joined.Terminate();
    char text[64] = "";
    joined.Append_Text_To(text, sizeof(text));
    if (std::strlen(text) >= sizeof(text)) Broken();
    (void)joined.Has_Text();
  }
  ChatEditStreamClass raw(data, available);
  char text[16] = "";
  raw.Append_Text_To(text, sizeof(text));
  (void)raw.Has_Text();
  return 0;
}
