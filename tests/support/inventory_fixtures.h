#pragma once
// A space client for tests of the inventory and item areas without a running session: the player's
// replicated record made and attached as the session makes it, the item templates entered as the item
// message enters them, and a connection that keeps the bytes of every message sent.
//
//   invtest::TestClient client;                       // player id 77, the record, the null template
//   client.Add_Template(invtest::Template(500).Category(3).Info(info));
//   client.Record()->RPGInfo->CombatLevel->Set(4);
//   client.Sent                                       // wire bytes of each message sent

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/session/client_item.h"
#include "app/Client/session/sclient.h"
#include "app/Common/connect.h"
#include "app/shared/item_info.h"
#include "app/shared/auxdata/aux_data.h"
#include "app/shared/auxdata/player_records.h"
#include "app/shared/linear_buffer.h"
#include "tests/support/aux_update_writer.h"
#include "tests/support/packet_wire.h"

namespace invtest {

// Keeps the wire bytes of each message.
class RecordingConnection : public ConnectionClass {
 public:
  explicit RecordingConnection(std::vector<std::vector<uint8_t>>* sent) : Sent(sent) {}
  bool Send_Packet(PacketClass* packet) override {
    Sent->push_back(Wire_Bytes(*packet));
    return true;
  }
  bool Is_Connected() override { return true; }

 private:
  std::vector<std::vector<uint8_t>>* Sent;
};

// The fields of an item template message.
struct Template {
  explicit Template(int32_t id) : ID(id) {}
  Template& Category(int32_t c) { return CategoryValue = c, *this; }
  Template& Subcategory(int32_t c) { return SubcategoryValue = c, *this; }
  Template& Tech(int32_t t) { return TechLevel = t, *this; }
  Template& Flags(int32_t f) { return FlagBits = f, *this; }
  Template& Max_Stack(int32_t n) { return MaxStack = n, *this; }
  Template& Texts(std::string name, std::string description, std::string maker) {
    Name = std::move(name);
    Description = std::move(description);
    Manufacturer = std::move(maker);
    return *this;
  }
  Template& Info(ItemInfoClass* info) { return Properties = info, *this; }

  int32_t ID;
  int32_t CategoryValue = -1;
  int32_t SubcategoryValue = -1;
  int32_t TechLevel = 1;
  int32_t FlagBits = 0;
  int32_t MaxStack = 1;
  std::string Name = "Item";
  std::string Description;
  std::string Manufacturer;
  ItemInfoClass* Properties = nullptr;
};

class TestClient : public SpaceClientClass {
 public:
  TestClient() : SpaceClientClass(nullptr, Absent_Session_Areas()) {
    Install_Connection(std::make_unique<RecordingConnection>(&Sent));
    Set_Player_ID(77);
    Sent.clear();  // what taking the player id sent
    PlayerData = std::make_unique<PlayerRecordClass>();
    PlayerData->Attach_As_Root();
    Add_Item(ClientItemClass::Create_Null_Item());
  }
  ~TestClient() override {
    MainView = nullptr;
    Install_Connection(nullptr);
  }

  void Add_Template(const Template& t) {
    Add_Item(new ClientItemClass(t.ID, t.CategoryValue, t.SubcategoryValue, t.Properties, -1, -1, 0, t.TechLevel, 0, t.MaxStack, 0,
                                 t.FlagBits, t.Name.c_str(), t.Description.c_str(), t.Manufacturer.c_str()));
  }
  PlayerRecordClass* Record() const { return PlayerData.get(); }
  // The main view the session asks for its target (tests/support/shown_target_view.h).
  void Set_Main_View(SessionMainView* view) { MainView = view; }
  // Drops the player's record (a session before it has one).
  void Drop_Record() { PlayerData.reset(); }

  std::vector<std::vector<uint8_t>> Sent;
};

// Sends the nodes of the sender's tree (the server's copy, of the receiver's shape) to the receiver as
// one indexed update, as the aux-data message applies it: the nodes read are marked changed.
inline bool Send_Update(const std::vector<DeltaClass*>& nodes, DeltaContainerClass* receiver) {
  AuxUpdateWriter writer;
  for (DeltaClass* node : nodes) writer.Send(node);
  std::vector<uint8_t> bytes = writer.Indexed();
  LinearBuffer in(bytes.data(), static_cast<int>(bytes.size()), 16, false);
  return Apply_Aux_Data(receiver, in, nullptr);
}

}  // namespace invtest
