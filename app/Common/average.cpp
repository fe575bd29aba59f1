/*
 * Counts the bytes that pass through a wrapped connection in each direction and turns them into
 * averages per second when the inner connection offers no figures. The send and receive overrides
 * feed one Sample each and leave the transfer itself to the wrapper base. Adding and averaging
 * both roll the sample up to the given time first, so the ring needs no timer of its own.
 */
#include "app/Common/average.h"

#include "base/report/debug_report.h"
#include "app/dbgmgr/program_clock.h"

AverageConnectionClass::Sample::Sample(uint32_t now) : BucketStart(now), Ring(std::make_unique<int32_t[]>(RING_SIZE)) {}

void AverageConnectionClass::Sample::Roll(uint32_t now) {
  // The signed difference survives the wrap of the 32-bit clock, and a time before BucketStart
  // comes out negative and rolls nothing.
  const int32_t behind = static_cast<int32_t>(now - BucketStart);
  if (behind <= static_cast<int32_t>(BUCKET_MS)) return;
  // The number of seconds to roll: while BucketStart < now - 1000.
  const int64_t steps = (int64_t(behind) - BUCKET_MS + BUCKET_MS - 1) / BUCKET_MS;
  // After RingSize steps every slot holds 0; the slots rolled beyond that change nothing.
  const int64_t stored = steps < RingSize ? steps : RingSize;
  // At 2500 ms behind, steps is 2499 / 1000 = 2: the first step stores Sum, the second stores 0,
  // and BucketStart ends 500 ms behind now.
  for (int64_t i = 0; i < stored; ++i) {
    Ring[RingIndex] = Sum;
    RingIndex = (RingIndex + 1) % RingSize;
    Sum = 0;
  }
  // The index moves as if the skipped steps had been stored too: of 6 steps, 4 are stored and the
  // last 2 only advance it.
  RingIndex = static_cast<int32_t>((RingIndex + (steps - stored)) % RingSize);
  BucketStart += static_cast<uint32_t>(steps * BUCKET_MS);
}

void AverageConnectionClass::Sample::Add(int32_t bytes, uint32_t now) {
  Roll(now);
  Sum += bytes;
}

float AverageConnectionClass::Sample::Average(uint32_t now) {
  Roll(now);
  int64_t total = 0;
  for (int i = 0; i < RingSize; ++i) total += Ring[i];
  return static_cast<float>(total / RingSize);
}

AverageConnectionClass::AverageConnectionClass(std::unique_ptr<ConnectionClass> inner)
    : ConnectionWrapperClass(std::move(inner)), Received(Get_Program_Time_Ms()), Sent(Get_Program_Time_Ms()) {}

bool AverageConnectionClass::Send_Raw_Packet(RawPacketClass* raw) {
  if (raw != nullptr) Sent.Add(raw->Header.Signed_Size(), Get_Program_Time_Ms());
  return ConnectionWrapperClass::Send_Raw_Packet(raw);
}

bool AverageConnectionClass::Send_Packet(PacketClass* message) {
  // The base passes this on to the inner connection's Send_Packet, not to the Send_Raw_Packet
  // above, so a message is counted once.
  if (message != nullptr) Sent.Add(message->Get_Payload_Size() + PACKET_HEADER_SIZE, Get_Program_Time_Ms());
  return ConnectionWrapperClass::Send_Packet(message);
}

std::unique_ptr<PacketClass> AverageConnectionClass::Get_Packet() {
  std::unique_ptr<PacketClass> packet = ConnectionWrapperClass::Get_Packet();
  if (packet) Received.Add(packet->Get_Payload_Size() + PACKET_HEADER_SIZE, Get_Program_Time_Ms());
  return packet;
}

bool AverageConnectionClass::Get_Link_Statistics(float* sent, float* received, float* f3, float* f4, float* f5,
                                                 float* f6, int32_t* count) {
  if (ConnectionWrapperClass::Get_Link_Statistics(sent, received, f3, f4, f5, f6, count)) return true;
  const uint32_t now = Get_Program_Time_Ms();
  if (sent != nullptr) *sent = Sent.Average(now);
  if (received != nullptr) *received = Received.Average(now);
  for (float* value : {f3, f4, f5, f6})
    if (value != nullptr) *value = 0.0f;
  if (count != nullptr) *count = 0;
  return true;
}
