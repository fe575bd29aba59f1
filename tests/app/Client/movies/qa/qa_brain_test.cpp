// The brain on a scripted host: the action sets of the first and later brains, turns followed by
// stops, targeting with and without candidates, and target-and-act acting once per target.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "app/Client/movies/qa/qa_brain.h"
#include "app/Packets/pkcommand.h"
#include "app/Packets/pkgadget.h"
#include "app/Packets/pkitem.h"
#include "app/Packets/pktime.h"

namespace {

class ScriptedHost : public BrainHostClass {
 public:
  uint32_t Now_Ms() override { return Now; }
  int32_t Player_ID() override { return 7; }
  int32_t Target_ID() override { return Target; }
  std::vector<Object> Objects() override { return Around; }
  void Send_Packet(PacketClass* packet) override {
    if (dynamic_cast<TurnPacketClass*>(packet)) Sent.push_back("turn");
    else if (dynamic_cast<TiltPacketClass*>(packet)) Sent.push_back("tilt");
    else if (dynamic_cast<MovePacketClass*>(packet)) Sent.push_back("move");
    else if (auto* t = dynamic_cast<RequestTargetPacketClass*>(packet)) Sent.push_back("target " + std::to_string(t->TargetID));
    else if (auto* f = dynamic_cast<FirePacketClass*>(packet)) Sent.push_back("fire " + std::to_string(f->Slot));
    else if (auto* a = dynamic_cast<ActionPacketClass*>(packet)) Sent.push_back("act " + std::to_string(a->Target));
    else if (auto* i = dynamic_cast<InventoryPacketClass*>(packet))
      Sent.push_back("inv " + std::to_string(i->FromInv) + ":" + std::to_string(i->FromSlot) + " " +
                     std::to_string(i->ToInv) + ":" + std::to_string(i->ToSlot));
  }
  void Turn(float value) override { Turns.push_back(value); }
  void Tilt(float) override {}
  void Move(int32_t) override {}
  // The scripted draws, then a fixed value.
  int Rand() override {
    if (Draws.empty()) return Fallback;
    const int value = Draws.front();
    Draws.pop_front();
    return value;
  }
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& s : Sent) n += s.rfind(prefix, 0) == 0;
    return n;
  }

  uint32_t Now = 0;
  int32_t Target = 0;
  std::vector<Object> Around;
  std::vector<std::string> Sent;
  std::vector<float> Turns;
  std::deque<int> Draws;
  int Fallback = 1;
};

// Makes brains until the next one is the kind asked for.
std::unique_ptr<BrainClass> Make_Brain(ScriptedHost* host, bool target_and_act) {
  for (;;) {
    auto brain = std::make_unique<BrainClass>(host);
    if (brain->Is_Target_And_Act() == target_and_act) return brain;
  }
}

TEST(QABrain, EveryFifthBrainStartingWithTheFirstTargetsAndActs) {
  ScriptedHost host;
  const int32_t before = BrainClass::Get_Brains_Created();
  for (int i = 0; i < 6; ++i) {
    BrainClass brain(&host);
    EXPECT_EQ(brain.Is_Target_And_Act(), (before + i) % 5 == 0) << i;
  }
  EXPECT_EQ(BrainClass::Get_Brains_Created(), before + 6);
}

TEST(QABrain, FightingBrainTargetsShipsOnlyAndFiresWithATarget) {
  ScriptedHost host;
  auto brain = Make_Brain(&host, false);
  host.Around = {{7, 0}, {20, 4}, {22, 35}};  // own ship and two stations: no ship to target
  host.Fallback = 0;
  host.Now = 1;
  brain->Run();
  EXPECT_EQ(host.Count("target"), 0);
  EXPECT_EQ(host.Count("fire"), 0);  // no target: no fire
  EXPECT_EQ(host.Count("act"), 0);
  // A ship arrives: the next try is 20 s after the last one.
  host.Around.push_back({21, 1});
  host.Now = 15000;
  brain->Run();
  EXPECT_EQ(host.Count("target"), 0);
  host.Now = 20002;
  brain->Run();
  EXPECT_EQ(host.Count("target 21"), 1);
  host.Target = 21;
  // With a target both fire actions fire within their longest period.
  host.Sent.clear();
  for (host.Now = 20003; host.Now < 40000; host.Now += 100) brain->Run();
  EXPECT_GE(host.Count("fire -1"), 1);
  EXPECT_GE(host.Count("fire 3"), 1);
}

TEST(QABrain, TurnIsFollowedByAStop) {
  ScriptedHost host;
  auto brain = Make_Brain(&host, false);
  host.Fallback = 2;  // turn value rand() % 3 - 1 = 1
  for (host.Now = 1; host.Now < 25000; host.Now += 50) brain->Run();
  ASSERT_GE(host.Turns.size(), 4u);
  for (size_t i = 0; i < host.Turns.size(); ++i) EXPECT_EQ(host.Turns[i], i % 2 == 0 ? 1.0f : 0.0f) << i;
}

TEST(QABrain, TargetAndActActsOncePerTarget) {
  ScriptedHost host;
  auto brain = Make_Brain(&host, true);
  host.Around = {{7, 0}, {40, 4}, {41, 35}, {42, 1}};
  host.Fallback = 1;  // the object pick: 1 % 2 -> 41
  host.Now = 1;
  brain->Run();
  EXPECT_EQ(host.Count("target 41"), 1);
  EXPECT_EQ(host.Count("act 41"), 1);
  // Keeping the target: no further action.
  host.Target = 41;
  for (host.Now = 2; host.Now < 60000; host.Now += 500) brain->Run();
  EXPECT_EQ(host.Count("act"), 1);
  // Without a target it targets and acts again.
  host.Target = 0;
  const uint32_t lost = host.Now;
  while (host.Count("act") < 2 && host.Now < lost + 30000) {
    host.Now += 500;
    brain->Run();
  }
  EXPECT_LE(host.Now - lost, 20500u);  // within one period
  EXPECT_EQ(host.Count("act"), 2);
  EXPECT_EQ(host.Count("target"), 2);
}

TEST(QABrain, CargoShuffleMovesWithinOneRowOfCargo) {
  ScriptedHost host;
  auto brain = Make_Brain(&host, false);
  host.Fallback = 1;  // b = 3, c = 1, d = 1 -> 2
  host.Now = 1;
  brain->Run();
  EXPECT_NE(std::find(host.Sent.begin(), host.Sent.end(), "inv 1:4 1:5"), host.Sent.end());
}

}  // namespace
