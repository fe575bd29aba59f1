#pragma once
// AverageConnectionClass: wraps a connection and keeps the traffic of the last four seconds in each
// direction, answering Get_Link_Statistics with the averages.
//
// Each direction is a Sample: the bytes of the current second (Sum) and a ring of the totals of the
// last four finished seconds. Before every add and every reading, whole seconds that have passed since
// BucketStart are rolled into the ring (while BucketStart < now - 1000: store Sum, advance, Sum = 0,
// BucketStart += 1000). The average is the ring's sum divided by 4 (whole bytes); the current second
// does not count until it has ended.
//
// Get_Link_Statistics asks the inner connection first; when it answers, its figures stand. Otherwise
// the first value is the average sent and the second the average received bytes per second, the five
// other values are 0 (the game client reads the seventh as the seconds since the server was last
// heard from), and the answer is true.

#include <cstdint>
#include <memory>

#include "app/Common/connect.h"

class AverageConnectionClass : public ConnectionWrapperClass {
 public:
  class Sample {
   public:
    static constexpr int RING_SIZE = 4;
    static constexpr uint32_t BUCKET_MS = 1000;

    explicit Sample(uint32_t now);
    void Add(int32_t bytes, uint32_t now);
    float Average(uint32_t now);

   private:
    void Roll(uint32_t now);

    int32_t Sum = 0;
    uint32_t BucketStart;
    std::unique_ptr<int32_t[]> Ring;
    int32_t RingSize = RING_SIZE;
    int32_t RingIndex = 0;
  };

  explicit AverageConnectionClass(std::unique_ptr<ConnectionClass> inner);

  bool Send_Raw_Packet(RawPacketClass* raw) override;
  bool Send_Packet(PacketClass* message) override;
  std::unique_ptr<PacketClass> Get_Packet() override;
  bool Get_Link_Statistics(float* sent, float* received, float* f3, float* f4, float* f5, float* f6,
                           int32_t* count) override;

 private:
  Sample Received;
  Sample Sent;
};
