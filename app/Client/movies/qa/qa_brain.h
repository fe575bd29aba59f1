#pragma once
// The QA brain: once switched on it flies and operates the player's ship by itself, sending the
// messages the player's controls would send (turn, tilt, move, target, fire, inventory moves, an
// action), each action on its own schedule with random choices. It keeps a client busy without a
// person at the controls.

#include <cstdint>
#include <memory>
#include <vector>

#include "Qflib/random.h"

class PacketClass;
class SpaceClientClass;

// What the brain sees of and does to its client.
class BrainHostClass {
 public:
  struct Object {
    int32_t GameID = 0;
    int Kind = 0;
  };
  virtual ~BrainHostClass() = default;
  virtual uint32_t Now_Ms() = 0;
  virtual int32_t Player_ID() = 0;
  // The game id of the player's current target, or 0 with none.
  virtual int32_t Target_ID() = 0;
  // The client's objects in the order of its object list.
  virtual std::vector<Object> Objects() = 0;
  virtual void Send_Packet(PacketClass* packet) = 0;
  virtual void Turn(float value) = 0;
  virtual void Tilt(float value) = 0;
  virtual void Move(int32_t direction) = 0;
  // The pseudo-random integer the choices draw from (0 and up).
  virtual int Rand() = 0;
};

class BrainClass;

class BrainActionClass {
 public:
  virtual ~BrainActionClass() = default;
  // Called when due: sends what it sends and sets its next due time; true to keep the action.
  virtual bool Execute(BrainClass* brain) = 0;

  uint32_t DueTime = 0;
  int32_t State = 0;
};

class BrainClass {
 public:
  // Object kinds the actions look for.
  static constexpr int SHIP_KIND_A = 0;
  static constexpr int SHIP_KIND_B = 1;
  static constexpr int ACT_KIND_A = 4;
  static constexpr int ACT_KIND_B = 35;
  static constexpr int32_t CARGO_INVENTORY = 1;
  static constexpr int32_t EQUIPMENT_INVENTORY = 2;

  // Owns nothing of the host, which must outlive the brain.
  explicit BrainClass(BrainHostClass* host);
  virtual ~BrainClass();
  BrainClass(const BrainClass&) = delete;
  BrainClass& operator=(const BrainClass&) = delete;

  // Runs every action that is due; false (a brain never finishes).
  virtual bool Run();

  BrainHostClass* Get_Host() const { return Host; }
  // A delay drawn from the range, the generator keeping its state.
  uint32_t Delay(int low, int high) { return uint32_t(Delays.Get_Range(low, high)); }
  // The brains made since the program started.
  static int32_t Get_Brains_Created();
  // Whether this brain targets and acts rather than fighting.
  bool Is_Target_And_Act() const { return TargetAndAct; }

 private:
  void Push(BrainActionClass* action);
  BrainActionClass* Pop();

  BrainHostClass* Host;
  RandomClass Delays;
  bool TargetAndAct = false;
  std::vector<BrainActionClass*> Queue;  // a binary heap, earliest due time first
};

// The brains of the running clients, switched on and off by the developer key and run once a frame.
namespace QABrains {
// Creates the client's brain or deletes it; true when it is now on.
bool Toggle(SpaceClientClass* client);
// Runs the client's brain, when it has one.
void Run(SpaceClientClass* client);
// Deletes the client's brain (the client shuts down).
void Remove(SpaceClientClass* client);
bool Has_Brain(SpaceClientClass* client);
}  // namespace QABrains
