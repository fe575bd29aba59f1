// Fuzz entry for received messages: the input is taken as one message by the factory, and as a byte
// stream through the stream framing, delivered in chunks whose sizes the input chooses. Every message
// that is accepted must build again, and what it builds must read back to the same bytes.
//
// The clock is held still while an input runs: the time messages stamp the clock when they are built
// and read, and two builds of one message must give the same bytes.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the libraries app_connect (which brings app_packets,
// app_shared, qflib, dbgmgr, dbgreport, platform_kernel) and the program's allocator when it is on.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "app/Common/connect.h"
#include "app/Packets/packet_session.h"
#include "app/packet_base/pk.h"
#include "platform/kernel/kernel.h"

namespace {

[[noreturn]] void Broken() { __builtin_trap(); }

std::vector<uint8_t> Wire_Of(const RawPacketClass& raw) {
  std::vector<uint8_t> bytes(PACKET_HEADER_SIZE);
  raw.Header.Encode(bytes.data());
  bytes.insert(bytes.end(), raw.Payload.Get_Buffer(), raw.Payload.Get_Buffer() + raw.Payload.Get_Size());
  return bytes;
}

// An accepted message rebuilds, and its rebuilt bytes read back to a message that builds the same.
void Check_Message(PacketClass& packet) {
  char text[256];
  packet.Describe(text, sizeof text);
  if (std::strlen(text) >= sizeof text) Broken();
  PacketSessionClass session;
  packet.Process_Packet(&session);

  std::unique_ptr<RawPacketClass> raw = packet.Build_Raw_Packet();
  if (!raw) Broken();
  const std::vector<uint8_t> first = Wire_Of(*raw);
  std::unique_ptr<PacketClass> again = Packet_From_Bytes(first.data(), static_cast<int>(first.size()));
  if (!again) Broken();
  std::unique_ptr<RawPacketClass> raw_again = again->Build_Raw_Packet();
  if (!raw_again || Wire_Of(*raw_again) != first) Broken();
}

class FuzzStream : public StreamConnectionClass {
 public:
  FuzzStream(const uint8_t* data, size_t size) : Data(data), Size(size) {}

  int32_t Transport_Read(void* buffer, int32_t maximum) override {
    if (Offset >= Size || maximum <= 0) return 0;
    // The chunk size is taken from the input itself, so splits and merges vary with it.
    const size_t want = static_cast<size_t>(Data[Offset] % 97) + 1;
    const size_t n = std::min({want, Size - Offset, static_cast<size_t>(maximum)});
    std::memcpy(buffer, Data + Offset, n);
    Offset += n;
    return static_cast<int32_t>(n);
  }
  int32_t Transport_Write(const void*, int32_t count) override { return count > 3 ? count / 2 : count; }
  bool Is_Connected() override { return Connected; }
  bool Disconnect() override {
    Connected = false;
    return true;
  }
  bool Drained() const { return Offset >= Size; }

 private:
  const uint8_t* Data;
  size_t Size;
  size_t Offset = 0;
  bool Connected = true;
};

// Runs the manual clock, standing still, unless a caller already runs it.
class StillClock {
 public:
  StillClock() : Own(!plat::Is_Manual_Clock()) {
    if (Own) plat::Set_Manual_Clock(true, 1000);
  }
  ~StillClock() {
    if (Own) plat::Set_Manual_Clock(false);
  }
  StillClock(const StillClock&) = delete;
  StillClock& operator=(const StillClock&) = delete;

 private:
  bool Own;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StillClock clock;
  const int length = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
  if (std::unique_ptr<PacketClass> packet = Packet_From_Bytes(data, length)) Check_Message(*packet);

  FuzzStream stream(data, size);
  // Every call either takes bytes from the transport or consumes bytes of the ring, so this ends.
  for (size_t calls = 0; calls < 2 * size + 16; ++calls) {
    std::unique_ptr<PacketClass> packet = stream.Get_Packet();
    if (packet) {
      if (packet->Connection != &stream) Broken();
      Check_Message(*packet);
      stream.Send_Packet(packet.get());
    }
    if (!packet && stream.Drained() && stream.Get_Ring_Used() < PACKET_HEADER_SIZE) break;
  }
  stream.Disconnect();
  for (int i = 0; i < 4 && !stream.Is_Finished(); ++i) stream.Get_Packet();
  return 0;
}
