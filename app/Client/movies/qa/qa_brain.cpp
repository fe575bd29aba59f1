#include "app/Client/movies/qa/qa_brain.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/Packets/pkcommand.h"
#include "app/Packets/pkgadget.h"
#include "app/Packets/pkitem.h"
#include "app/Packets/pktime.h"

namespace {

int32_t g_brains_created = 0;

// Due times are compared by their signed 32-bit difference, which holds across the clock's wrap.
bool Earlier(const BrainActionClass* a, const BrainActionClass* b) { return int32_t(a->DueTime - b->DueTime) > 0; }

// A random object that passes the test, in object list order; null id 0 when none.
template <typename Test>
int32_t Choose(BrainHostClass* host, Test test) {
  std::vector<int32_t> kept;
  for (const BrainHostClass::Object& object : host->Objects())
    if (test(object)) kept.push_back(object.GameID);
  if (kept.empty()) return 0;
  return kept[size_t(host->Rand() % int(kept.size()))];
}

// Turn or tilt: a random turn, then a stop one period later.
class SteerAction : public BrainActionClass {
 public:
  SteerAction(bool tilt, int low, int high) : Tilt(tilt), Low(low), High(high) {}
  bool Execute(BrainClass* brain) override {
    BrainHostClass* host = brain->Get_Host();
    const int value = State == 0 ? host->Rand() % 3 - 1 : 0;
    if (value != State) {
      const float intensity = float(value) * float(host->Rand() % 1001) * 0.001f;
      if (Tilt) {
        TiltPacketClass packet(host->Player_ID(), intensity);
        host->Send_Packet(&packet);
        host->Tilt(float(value));
      } else {
        TurnPacketClass packet(host->Player_ID(), intensity);
        host->Send_Packet(&packet);
        host->Turn(float(value));
      }
      State = value;
    }
    DueTime = host->Now_Ms() + brain->Delay(Low, High);
    return true;
  }

 private:
  bool Tilt;
  int Low, High;
};

class MoveAction : public BrainActionClass {
 public:
  bool Execute(BrainClass* brain) override {
    BrainHostClass* host = brain->Get_Host();
    const int r = host->Rand() % 12;
    if (r == 0) {
      MovePacketClass packet(host->Player_ID(), 1);
      host->Send_Packet(&packet);
      host->Move(-1);
    } else if (r > 2) {
      MovePacketClass packet(host->Player_ID(), 0);
      host->Send_Packet(&packet);
      host->Move(1);
    }
    DueTime = host->Now_Ms() + brain->Delay(8000, 10000);
    return true;
  }
};

class CargoShuffleAction : public BrainActionClass {
 public:
  bool Execute(BrainClass* brain) override {
    BrainHostClass* host = brain->Get_Host();
    const int b = (host->Rand() % 2) * 3;
    const int c = host->Rand() % 3;
    int d = host->Rand() % 3;
    if (d == c) d = (d + 1) % 3;
    InventoryPacketClass packet(host->Player_ID(), BrainClass::CARGO_INVENTORY, b + c, BrainClass::CARGO_INVENTORY,
                                b + d, -1);
    host->Send_Packet(&packet);
    DueTime = host->Now_Ms() + brain->Delay(15000, 20000);
    return true;
  }
};

class TargetShipAction : public BrainActionClass {
 public:
  bool Execute(BrainClass* brain) override {
    BrainHostClass* host = brain->Get_Host();
    if (host->Target_ID() == 0) {
      const int32_t player = host->Player_ID();
      const int32_t chosen = Choose(host, [player](const BrainHostClass::Object& o) {
        return (o.Kind == BrainClass::SHIP_KIND_A || o.Kind == BrainClass::SHIP_KIND_B) && o.GameID != player;
      });
      if (chosen != 0) {
        RequestTargetPacketClass packet(player, chosen);
        host->Send_Packet(&packet);
      }
    }
    DueTime = host->Now_Ms() + 20000;
    return true;
  }
};

// Fires slot -1 (any slot < 0 fixed) or a random slot 3 to 5.
class FireAction : public BrainActionClass {
 public:
  explicit FireAction(bool random_slot) : RandomSlot(random_slot) {}
  bool Execute(BrainClass* brain) override {
    BrainHostClass* host = brain->Get_Host();
    if (host->Target_ID() != 0) {
      const int slot = RandomSlot ? host->Rand() % 3 + 3 : -1;
      FirePacketClass packet(host->Player_ID(), int8_t(slot));
      host->Send_Packet(&packet);
    }
    DueTime = host->Now_Ms() + (RandomSlot ? brain->Delay(10000, 15000) : brain->Delay(6000, 10000));
    return true;
  }

 private:
  bool RandomSlot;
};

class EquipAction : public BrainActionClass {
 public:
  bool Execute(BrainClass* brain) override {
    BrainHostClass* host = brain->Get_Host();
    if (host->Rand() % 5 == 0) {
      const int slot = host->Rand() % 3;
      InventoryPacketClass packet(host->Player_ID(), BrainClass::CARGO_INVENTORY, slot, BrainClass::EQUIPMENT_INVENTORY,
                                  -1, -1);
      host->Send_Packet(&packet);
    }
    DueTime = host->Now_Ms() + brain->Delay(5000, 10000);
    return true;
  }
};

class TargetAndActAction : public BrainActionClass {
 public:
  bool Execute(BrainClass* brain) override {
    BrainHostClass* host = brain->Get_Host();
    const int32_t player = host->Player_ID();
    const int32_t target = host->Target_ID();
    if (target == 0) {
      const int32_t chosen = Choose(host, [](const BrainHostClass::Object& o) {
        return o.Kind == BrainClass::ACT_KIND_A || o.Kind == BrainClass::ACT_KIND_B;
      });
      if (chosen != 0) {
        RequestTargetPacketClass request(player, chosen);
        host->Send_Packet(&request);
        ActionPacketClass action(player, 1, chosen, 0);
        host->Send_Packet(&action);
        State = 1;
      }
    } else if (State == 0) {
      ActionPacketClass action(player, 1, target, 0);
      host->Send_Packet(&action);
      State = 1;
    }
    DueTime = host->Now_Ms() + brain->Delay(10000, 20000);
    return true;
  }
};

}  // namespace

BrainClass::BrainClass(BrainHostClass* host) : Host(host) {
  Push(new SteerAction(false, 4000, 10000));
  Push(new SteerAction(true, 6000, 10000));
  Push(new MoveAction);
  Push(new CargoShuffleAction);
  const int32_t number = g_brains_created++;
  TargetAndAct = number % 5 == 0;
  if (!TargetAndAct) {
    Push(new TargetShipAction);
    Push(new FireAction(false));
    Push(new EquipAction);
    Push(new FireAction(true));
  } else {
    Push(new TargetAndActAction);
  }
}

BrainClass::~BrainClass() {
  for (BrainActionClass* action : Queue) delete action;
}

int32_t BrainClass::Get_Brains_Created() { return g_brains_created; }

void BrainClass::Push(BrainActionClass* action) {
  Queue.push_back(action);
  std::push_heap(Queue.begin(), Queue.end(), Earlier);
}

BrainActionClass* BrainClass::Pop() {
  std::pop_heap(Queue.begin(), Queue.end(), Earlier);
  BrainActionClass* action = Queue.back();
  Queue.pop_back();
  return action;
}

bool BrainClass::Run() {
  const uint32_t now = Host->Now_Ms();
  // Each action runs at most once a call: its new due time is after now.
  size_t budget = Queue.size();
  while (!Queue.empty() && budget-- > 0 && int32_t(Queue.front()->DueTime - now) < 0) {
    BrainActionClass* action = Pop();
    if (action->Execute(this)) Push(action);
    else delete action;
  }
  return false;
}

// ---- the brains of the running clients ----

namespace {

class SpaceClientBrainHost : public BrainHostClass {
 public:
  explicit SpaceClientBrainHost(SpaceClientClass* client) : Client(client) {}
  uint32_t Now_Ms() override { return Client->Get_Current_Time(); }
  int32_t Player_ID() override { return Client->Get_Player_ID(); }
  int32_t Target_ID() override {
    ClientObjectClass* target = Client->Get_Target();
    return target != nullptr ? target->Get_Game_ID() : 0;
  }
  std::vector<Object> Objects() override {
    std::vector<Object> objects;
    for (ClientObjectClass* object : Client->Peek_Object_List().Values())
      objects.push_back(Object{object->Get_Game_ID(), object->Get_Object_Kind()});
    return objects;
  }
  void Send_Packet(PacketClass* packet) override { Client->Send_Packet(packet); }
  void Turn(float value) override { Client->Turn(value); }
  void Tilt(float value) override { Client->Tilt(value); }
  void Move(int32_t direction) override { Client->Move(direction, 0); }
  int Rand() override { return std::rand(); }

 private:
  SpaceClientClass* Client;
};

struct ClientBrain {
  std::unique_ptr<SpaceClientBrainHost> Host;
  std::unique_ptr<BrainClass> Brain;
};

std::map<SpaceClientClass*, ClientBrain>& Brains() {
  static std::map<SpaceClientClass*, ClientBrain> brains;
  return brains;
}

}  // namespace

bool QABrains::Toggle(SpaceClientClass* client) {
  auto found = Brains().find(client);
  if (found != Brains().end()) {
    Brains().erase(found);
    return false;
  }
  ClientBrain entry;
  entry.Host = std::make_unique<SpaceClientBrainHost>(client);
  entry.Brain = std::make_unique<BrainClass>(entry.Host.get());
  Brains()[client] = std::move(entry);
  return true;
}

void QABrains::Run(SpaceClientClass* client) {
  auto found = Brains().find(client);
  if (found == Brains().end()) return;
  if (found->second.Brain->Run()) Brains().erase(found);
}

void QABrains::Remove(SpaceClientClass* client) { Brains().erase(client); }

bool QABrains::Has_Brain(SpaceClientClass* client) { return Brains().count(client) != 0; }
