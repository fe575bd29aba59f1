#pragma once
// The game session's side of the scripted peer: "network.ini" naming the peer; the global server's
// part of a fast start (login to ticket); the master server's
// part (the client's join answered with a redirect) and the sector opening a server plays to a client
// that logs in (Start, the player's avatar and ship, the client type, the sector's parameters, the
// objects with their positions and replicated data, the client's time, and the answer to the client's
// logoff) as scripts of messages ready to run; and the messages that enter one object as the server
// enters it.
//
//   sessionpeer::OpeningOptions o;            // ids, sector, client type, objects
//   o.Objects.push_back(sessionpeer::Sample_Ship(200));
//   sessionpeer::Add_To_Peer(peer, sessionpeer::Opening_Script(o));
//
// A script is data: each entry is a message the peer sends (its type and a writer of its payload) or
// one it waits for from the client (its type, and what to note of it). The writers use the messages'
// own field order, so a script entry decodes through the message factory into the class of its type.

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Common/connect.h"
#include "app/shared/game_def_text.h"
#include "app/packet_base/pk.h"
#include "app/Packets/pk_fields.h"
#include "app/Packets/pkauxdata.h"
#include "app/Packets/pkavatarlist.h"
#include "app/Packets/pkglobal.h"
#include "app/Packets/pkversion.h"
#include "app/Packets/pkclientchat.h"
#include "app/Packets/pkdialog.h"
#include "app/Packets/pkeffect.h"
#include "app/Packets/pkhandoff.h"
#include "app/Packets/pklifecycle.h"
#include "app/Packets/pkpositional.h"
#include "app/Packets/pkserverparams.h"
#include "app/Packets/pktime.h"
#include "app/dbgmgr/program_clock.h"
#include "app/shared/auxdata/delta.h"
#include "app/shared/auxdata/object_trees.h"
#include "app/shared/auxdata/player_records.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "tests/support/aux_update_writer.h"
#include "tests/support/packet_wire.h"
#include "tests/support/scripted_peer.h"

namespace sessionpeer {

// Base assets of the sample session set (sample_gen/sample_content.h, written to SESSION.MIX): the space
// backdrop, a ship and a station. The session fixture's data test holds them against the set.
constexpr int16_t SAMPLE_SKY_SPACE = 309;
constexpr int16_t SAMPLE_SHIP = 2001;
constexpr int16_t SAMPLE_STATION = 3001;

// ---- "network.ini" ----

// The servers the client looks up by name, each pointed at 127.0.0.1 and the port; the packet logs
// go to log_folder.
inline std::string Network_Ini_Text(uint16_t port, const std::string& log_folder) {
  std::string text;
  for (const char* server : {"MasterServer", "GlobalServer_Client", "ChatServer"}) {
    text += std::string("[") + server + "]\r\nName=127.0.0.1\r\nPort=" + std::to_string(port) + "\r\n";
  }
  text += "[Network]\r\nLogPath=" + log_folder + "\r\n";
  return text;
}

// Each named server at 127.0.0.1 and its own port.
struct ServerPort {
  const char* Server;
  uint16_t Port;
};
inline std::string Network_Ini_Text(const std::vector<ServerPort>& servers, const std::string& log_folder) {
  std::string text;
  for (const ServerPort& s : servers) {
    text += std::string("[") + s.Server + "]\r\nName=127.0.0.1\r\nPort=" + std::to_string(s.Port) + "\r\n";
  }
  text += "[Network]\r\nLogPath=" + log_folder + "\r\n";
  return text;
}

// Writes "network.ini" into the folder (the client's working folder) and lets go of the settings read
// before, so that the next connection reads this file. False when the file could not be written.
inline bool Write_Network_Ini_Text(const std::string& folder, const std::string& text) {
  {
    std::ofstream out(folder + "/network.ini", std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) return false;
  }
  Release_Network_INI();
  Forget_Network_Log_Folder();
  return true;
}
inline bool Write_Network_Ini(const std::string& folder, uint16_t port) {
  return Write_Network_Ini_Text(folder, Network_Ini_Text(port, folder + "/glog"));
}
inline bool Write_Network_Ini(const std::string& folder, const std::vector<ServerPort>& servers) {
  return Write_Network_Ini_Text(folder, Network_Ini_Text(servers, folder + "/glog"));
}

// ---- scripts ----

struct ScriptMessage {
  std::string What;
  int16_t Type = 0;
  bool FromClient = false;                         // waited for instead of sent
  std::function<void(RawPacketClass&)> Write;      // the payload of a sent message
  std::function<bool(PacketClass&)> Check;         // a received message's check (may be empty)
};
using Script = std::vector<ScriptMessage>;

// A message of that type whose payload the writer puts.
inline ScriptMessage Send(std::string what, int16_t type, std::function<void(RawPacketClass&)> write) {
  return {std::move(what), type, false, std::move(write), nullptr};
}
inline ScriptMessage Expect(std::string what, int16_t type, std::function<bool(PacketClass&)> check = nullptr) {
  return {std::move(what), type, true, nullptr, std::move(check)};
}

// The entries as the peer's steps, in order.
inline void Add_To_Peer(netpeer::ScriptedPeer& peer, const Script& script) {
  for (const ScriptMessage& m : script) {
    if (m.FromClient) peer.Expect(m.Type, m.Check);
    else peer.Send_Raw(m.Type, m.Write);
  }
}

// A message object the peer sends: its payload as the message builds it.
inline ScriptMessage Send_Message(std::string what, std::function<std::unique_ptr<PacketClass>()> make) {
  std::unique_ptr<PacketClass> probe = make();
  std::unique_ptr<RawPacketClass> raw = probe ? probe->Build_Raw_Packet() : nullptr;
  const int16_t type = raw ? raw->Header.Type : -1;
  return Send(std::move(what), type, [make](RawPacketClass& out) {
    std::unique_ptr<PacketClass> message = make();
    std::unique_ptr<RawPacketClass> built = message ? message->Build_Raw_Packet() : nullptr;
    if (built) out.Write(built->Payload.Get_Buffer(), built->Payload.Get_Size());
  });
}

// The bytes of a sent entry as they go on the wire, header included (empty for a received one).
inline std::vector<uint8_t> Entry_Bytes(const ScriptMessage& m) {
  if (m.FromClient || !m.Write) return {};
  RawPacketClass raw(m.Type, 0);
  m.Write(raw);
  raw.Header.Size = static_cast<uint16_t>(raw.Payload.Get_Size() + PACKET_HEADER_SIZE);
  return Wire_Bytes(raw);
}

// ---- objects ----

struct SessionObject {
  int32_t GameID = 0;
  int8_t Kind = 0;          // the object kind: 0 a ship of no player, 1 a player's ship, 12 a starbase, ...
  int16_t BaseAsset = -1;   // the base asset its render object is made from
  float Scale = 1.0f;
  Vector3 HSV{0, 0, 0};
  Vector3 Position{0, 0, 0};
  Quaternion Orientation{0, 0, 0, 1};
  // Sets values on a tree of the object's kind (the server's copy); each value set travels in the
  // object's first aux-data update. Empty: no update.
  std::function<void(AuxRecordNode&)> Fill;
};

// The first update of the object's replicated data: the whole tree of its kind after Fill, in the
// tree form. Empty when the kind has no tree or nothing fills it.
// A server's item slot that holds nothing carries the template id -1 (0 would name a template): every
// item record under `node` is marked so before the values of a run are set.
inline void Mark_Empty_Slots(DeltaClass* node) {
  if (node == nullptr) return;
  if (DeltaContainerClass* container = node->As_Container()) {
    for (int i = 0; i < container->Get_Child_Count(); ++i) Mark_Empty_Slots(container->Get_Child(i));
    return;
  }
  const char* name = node->Get_Name().Get_Text();
  if (name != nullptr && std::strcmp(name, "ItemTemplateID") == 0)
    if (auto* id = Delta_Cast<DeltaTemplateClass<int32_t>>(node)) id->Set(-1);
}

inline std::vector<uint8_t> Object_Aux_Update(const SessionObject& o) {
  if (!o.Fill) return {};
  std::unique_ptr<AuxRecordNode> tree = Create_Aux_Data(o.Kind, static_cast<uint32_t>(o.GameID));
  if (!tree) return {};
  Mark_Empty_Slots(tree.get());
  o.Fill(*tree);
  AuxUpdateWriter writer;
  writer.Send(tree.get());
  return writer.Tree(tree.get());
}

// What the server sends to enter an object: its creation, its first position, and its replicated
// data when there is any.
inline Script Object_Entry_Messages(const SessionObject& o) {
  Script s;
  s.push_back(Send("create " + std::to_string(o.GameID), CreatePacketClass::TYPE, [o](RawPacketClass& raw) {
    raw.Write_Long(o.GameID);
    raw.Write_Float(o.Scale);
    raw.Write_Short(o.BaseAsset);
    raw.Write_Byte(static_cast<uint8_t>(o.Kind));
    Write_Vector3(raw, o.HSV);
  }));
  s.push_back(Send("position " + std::to_string(o.GameID), SimplePositionalUpdatePacketClass::TYPE, [o](RawPacketClass& raw) {
    raw.Write_Long(o.GameID);
    Write_Unsigned(raw, 0);
    Write_Vector3(raw, o.Position);
    Write_Quaternion(raw, o.Orientation);
    Write_Vector3(raw, Vector3(0, 0, 0));
  }));
  const std::vector<uint8_t> update = Object_Aux_Update(o);
  if (!update.empty()) {
    s.push_back(Send("aux data " + std::to_string(o.GameID), AuxDataPacketClass::TYPE, [o, update](RawPacketClass& raw) {
      raw.Write_Long(o.GameID);
      raw.Write_Short(static_cast<int16_t>(update.size()));
      raw.Write(update.data(), static_cast<int>(update.size()));
    }));
  }
  return s;
}

// The combat level of a sample ship: the level a run's server names when it makes the ship the
// player's target.
constexpr int32_t SAMPLE_SHIP_COMBAT_LEVEL = 12;
// A sample ship's weapon mounts, and their type: a weapon's item type (one of the activatable kinds).
constexpr int SAMPLE_SHIP_WEAPON_MOUNTS = 6;
constexpr int32_t SAMPLE_WEAPON_MOUNT_TYPE = 2;

// A sample ship's mounts as a server sends them (a test that fills a ship's tree itself calls it too).
inline void Fill_Sample_Mounts(ShipAuxData& ship) {
  InventoryRecord* inventory = ship.Inventory;
  for (int mount = 0; mount < inventory->Mounts->Get_Count(); ++mount) {
    InvSlotStruct value = inventory->Mounts->Get_Element(mount)->Get();
    value.Values[1] = mount < SAMPLE_SHIP_WEAPON_MOUNTS ? SAMPLE_WEAPON_MOUNT_TYPE : 0;
    inventory->Mounts->Get_Element(mount)->Set(value);
  }
  inventory->FutureWeapons->Set(0);
  inventory->FutureDevices->Set(0);
}

// A ship of the sample session set, named, at a position. A player's ship (kind 1) is named after its
// player, and the name travels as the ship's owner too, as a server sends it: a player's ship is known by
// its owner's name.
inline SessionObject Sample_Ship(int32_t game_id, int8_t kind = 0, const char* name = "Kestrel",
                                 Vector3 position = Vector3(0, 0, 0)) {
  SessionObject o;
  o.GameID = game_id;
  o.Kind = kind;
  o.BaseAsset = SAMPLE_SHIP;
  o.Position = position;
  const std::string text = name;
  // A ship in flight has an engine: a speed range as a server gives it (without one, every update of
  // the ship tells the player that the engine is unavailable). It has its combat level too: the whole
  // tree travels, and a level left alone would reach the client as a level 0 that no server gave.
  // Its mounts are a server's as well: six weapon mounts (the most the PDA shows), the other six
  // empty (type 0), and no mount to come; a mount left alone has the type -1, every kind at once.
  o.Fill = [text, kind](AuxRecordNode& tree) {
    if (auto* ship = dynamic_cast<ShipAuxData*>(&tree)) {
      ship->Name->Set(text.c_str());
      if (kind == 1) ship->Owner->Set(text.c_str());
      ship->MaxSpeed->Set(0.5f);
      ship->MinSpeed->Set(-0.2f);
      ship->CombatLevel->Set(SAMPLE_SHIP_COMBAT_LEVEL);
      Fill_Sample_Mounts(*ship);
    }
  };
  return o;
}

// A starbase of the sample session set (the station model), named.
inline SessionObject Sample_Station(int32_t game_id, const char* name = "Outpost Dawn", Vector3 position = Vector3(2000, 0, 0)) {
  SessionObject o;
  o.GameID = game_id;
  o.Kind = 12;
  o.BaseAsset = SAMPLE_STATION;
  o.Position = position;
  const std::string text = name;
  o.Fill = [text](AuxRecordNode& tree) {
    if (auto* base = dynamic_cast<StarbaseAuxData*>(&tree)) base->Name->Set(text.c_str());
  };
  return o;
}

// ---- the sector opening ----

struct OpeningOptions {
  // The sector server the master sends the client on to (host order), and the sector.
  uint32_t RedirectAddress = 0x7F000001;
  uint16_t RedirectPort = 0;
  int32_t Sector = 1;
  // Wait for the client's login at the sector server before the opening.
  bool WithLogin = true;
  int32_t PlayerID = 100;   // the player's own object (its avatar)
  int32_t ShipID = 101;     // the player's ship
  int32_t ClientType = SECTOR_SPACE;
  int16_t Backdrop = SAMPLE_SKY_SPACE;
  std::vector<SessionObject> Objects;
  // Wait for the time request the client sends on Start, and answer it with the client's time.
  bool WithClientTime = true;
  // Wait for the client's logoff request and confirm it.
  bool WithLogoff = true;
};

// What the script learns from the client while it runs. The peer tells a received message's type by
// building it again, which stamps a time request with the clock of that moment: the stamp answered is
// the client's when the clock stands still while the script runs (for reliable UDP, the peer's
// UdpClockStepMs 0).
struct OpeningState {
  uint32_t ClientSentTime = 0;
};

// The global server's part of a fast start ("-FASTSTART -LOGIN <account>"): the version check, the
// account's character list without a character, the temporary character's creation in the last slot,
// the list with it, and the ticket for the galaxy.
struct LoginOptions {
  int32_t GalaxyID = 7;
  int32_t AvatarID = 31;
  uint32_t Grant = 4242;
  int32_t Sector = 1;
};

inline std::unique_ptr<PacketClass> Character_List(const LoginOptions& o, bool with_character) {
  auto list = std::make_unique<AvatarListPacketClass>();
  GalaxyEntryClass galaxy;
  galaxy.GalaxyID = o.GalaxyID;
  galaxy.Available = 1;
  galaxy.Set_Name("Seventh");
  list->Galaxies.push_back(galaxy);
  if (with_character) {
    list->Characters[CHARACTER_SLOT_COUNT - 1].avatar_id = o.AvatarID;
    list->Characters[CHARACTER_SLOT_COUNT - 1].shard_id = o.GalaxyID;
  }
  return list;
}

inline Script Login_Script(const LoginOptions& o) {
  LoginTicketClass ticket;
  ticket.Grant = o.Grant;
  ticket.Sector = static_cast<uint32_t>(o.Sector);
  Script s;
  s.push_back(Expect("version request", VersionRequestPacketClass::TYPE));
  s.push_back(Send_Message("version response", [] { return std::make_unique<VersionResponsePacketClass>(0); }));
  s.push_back(Send_Message("character list", [o] { return Character_List(o, false); }));
  s.push_back(Expect("create character", GlobalCreateCharacterPacketClass::TYPE, [o](PacketClass& p) {
    auto* create = dynamic_cast<GlobalCreateCharacterPacketClass*>(&p);
    return create != nullptr && create->GalaxyID == o.GalaxyID;
  }));
  s.push_back(Send_Message("character list with the new one", [o] { return Character_List(o, true); }));
  s.push_back(Expect("ticket request", GlobalTicketRequestPacketClass::TYPE));
  s.push_back(Send_Message("ticket", [ticket] { return std::make_unique<GlobalTicketPacketClass>(0, ticket); }));
  return s;
}

// The master server's part: the client's join, answered with the sector server's address.
inline Script Master_Script(const OpeningOptions& o) {
  Script s;
  s.push_back(Expect("master join", MasterJoinPacketClass::TYPE));
  s.push_back(Send("redirect", ClientRedirectPacketClass::TYPE, [o](RawPacketClass& raw) {
    raw.Write_Long(o.Sector);
    // Address and port travel in network order.
    const uint8_t address[4] = {uint8_t(o.RedirectAddress >> 24), uint8_t(o.RedirectAddress >> 16),
                                uint8_t(o.RedirectAddress >> 8), uint8_t(o.RedirectAddress)};
    raw.Write(address, 4);
    const uint8_t port[2] = {uint8_t(o.RedirectPort >> 8), uint8_t(o.RedirectPort)};
    raw.Write(port, 2);
  }));
  return s;
}

// The sector's kind and its parameters. The kind comes first: the parameters load the sector into the
// session's mode as they find it (a planet's land, a gas giant's winds), so a server that sends them
// the other way round loads neither. A running sector sends the pair again to switch the kind.
inline Script Sector_Script(const OpeningOptions& o) {
  Script s;
  s.push_back(Send("client type", SetClientTypePacketClass::TYPE, [o](RawPacketClass& raw) { raw.Write_Long(o.ClientType); }));
  s.push_back(Send("server parameters", ServerParametersPacketClass::TYPE, [o](RawPacketClass& raw) {
    for (float f : {-2000.0f, 2000.0f, -20000.0f, -20000.0f, 20000.0f, 20000.0f, 3000.0f, 30000.0f}) raw.Write_Float(f);
    raw.Write_Long(0);  // debris mode
    raw.Write_Byte(1);  // light, fog and swap the backdrop
    raw.Write_Byte(0);
    raw.Write_Byte(0);
    for (float f : {5000.0f, 50000.0f, 0.6f}) raw.Write_Float(f);  // backdrop fog, the most tilt
    raw.Write_Byte(1);                                              // level out
    for (float f : {1.0f, 0.5f, 0.5f}) raw.Write_Float(f);          // impulse, velocity and spin decay
    raw.Write_Short(o.Backdrop);
    raw.Write_Long(o.Sector);
  }));
  return s;
}

// The opening of a session already logged in and never logging off, with the player's ship "Dawn
// Runner" at `at` (the player's own object apart from it).
inline OpeningOptions Own_Ship_Opening(const Vector3& at = Vector3(0, 0, 0)) {
  OpeningOptions o;
  o.WithLogin = false;
  o.WithLogoff = false;
  o.Objects.push_back(Sample_Ship(o.ShipID, 1, "Dawn Runner", at));
  return o;
}

// The opening of a session already logged in and never logging off, in space: the player's own object
// is its ship, "Dawn Runner" at the origin.
inline OpeningOptions In_Space_Opening() {
  OpeningOptions o;
  o.WithLogin = false;
  o.WithLogoff = false;
  o.ShipID = o.PlayerID;
  o.Objects.push_back(Sample_Ship(o.ShipID, 1, "Dawn Runner", Vector3(0, 0, 0)));
  return o;
}

// The player's group record as a server sends it when the player joins a sector: in no group, so
// every member entry empty (only that record of the player's tree travels).
inline ScriptMessage No_Group_Record() {
  PlayerRecordClass record;
  record.Attach_As_Root();
  AuxUpdateWriter writer;
  writer.Send(record.GroupInfo);
  const std::vector<uint8_t> update = writer.Tree(&record);
  return Send("group record", AuxDataPacketClass::TYPE, [update](RawPacketClass& raw) {
    raw.Write_Long(0);
    raw.Write_Short(static_cast<int16_t>(update.size()));
    raw.Write(update.data(), static_cast<int>(update.size()));
  });
}

// The sector server's part, from the client's login to the confirmation of its logoff.
inline Script Opening_Script(const OpeningOptions& o, std::shared_ptr<OpeningState> state = std::make_shared<OpeningState>()) {
  Script s;
  if (o.WithLogin) s.push_back(Expect("login", LoginPacketClass::TYPE));
  s.push_back(Send("start", StartPacketClass::TYPE, [o](RawPacketClass& raw) { raw.Write_Long(o.PlayerID); }));
  if (o.WithClientTime) {
    s.push_back(Expect("time request", RequestTimePacketClass::TYPE, [state](PacketClass& p) {
      auto* request = dynamic_cast<RequestTimePacketClass*>(&p);
      if (request != nullptr) state->ClientSentTime = request->TimeSent;
      return request != nullptr;
    }));
  }
  s.push_back(Send("avatar", ClientAvatarPacketClass::TYPE, [o](RawPacketClass& raw) { raw.Write_Long(o.PlayerID); }));
  s.push_back(Send("ship", ClientShipPacketClass::TYPE, [o](RawPacketClass& raw) { raw.Write_Long(o.ShipID); }));
  for (ScriptMessage& m : Sector_Script(o)) s.push_back(std::move(m));
  // A server names the player's own object only to send it: when the options bring none of that id, the
  // player's own ship, "Pilot", comes first at the origin.
  const bool has_player = std::any_of(o.Objects.begin(), o.Objects.end(),
                                      [&o](const SessionObject& object) { return object.GameID == o.PlayerID; });
  if (!has_player) {
    for (ScriptMessage& m : Object_Entry_Messages(Sample_Ship(o.PlayerID, 1, "Pilot"))) s.push_back(std::move(m));
  }
  s.push_back(No_Group_Record());
  for (const SessionObject& object : o.Objects) {
    for (ScriptMessage& m : Object_Entry_Messages(object)) s.push_back(std::move(m));
  }
  if (o.WithClientTime) {
    s.push_back(Send("client time", SetClientTimePacketClass::TYPE, [state](RawPacketClass& raw) {
      const uint32_t now = Get_Program_Time_Ms();
      Write_Unsigned(raw, state->ClientSentTime);
      Write_Unsigned(raw, now);
      Write_Unsigned(raw, now);
    }));
  }
  if (o.WithLogoff) {
    s.push_back(Expect("logoff request", LogoffRequestPacketClass::TYPE));
    s.push_back(Send("logoff confirmation", LogoffConfirmationPacketClass::TYPE, [](RawPacketClass&) {}));
  }
  return s;
}

// ---- what a running sector sends ----

// A message of class T read from an empty payload, then given its fields by `fill`.
template <typename T>
std::unique_ptr<PacketClass> Built(std::function<void(T&)> fill) {
  RawPacketClass raw(T::TYPE, 0);
  auto message = std::make_unique<T>(raw);
  fill(*message);
  return message;
}

// Effects: one at a point, and its removal.
inline Script Effect_Script(int32_t effect_id) {
  Script s;
  s.push_back(Send_Message("point effect", [effect_id] {
    return Built<PointEffectPacketClass>([effect_id](PointEffectPacketClass& m) {
      m.EffectID = effect_id;
      m.TimeStamp = Get_Program_Time_Ms();
      m.Location = Vector3(100, 0, 0);
      m.Duration = 500;
      m.EffectDescID = 3;
      m.Scale = 1.0f;
    });
  }));
  s.push_back(Send_Message("effect removal", [effect_id] {
    return Built<RemoveEffectPacketClass>([effect_id](RemoveEffectPacketClass& m) { m.EffectID = effect_id; });
  }));
  return s;
}

// Chat: a line on the sector's channel from the speaker, a friends list and a failed request.
inline Script Chat_Script(const std::string& speaker) {
  Script s;
  s.push_back(Send_Message("sector line", [speaker] {
    auto m = std::make_unique<ClientChatEventPacketClass>();
    m->EventType = 3;
    m->PlayerName = speaker;
    m->ChannelName = "Sector_1";
    m->Text = "hello";
    return m;
  }));
  s.push_back(Send_Message("friends list", [] {
    auto m = std::make_unique<ClientChatListPacketClass>();
    m->ListType = 0;
    m->Names = {"Kel"};
    m->Locations = {"Sol"};
    return m;
  }));
  s.push_back(Send_Message("chat error", [] {
    auto m = std::make_unique<ClientChatErrorPacketClass>();
    m->Error = 4;
    m->Type = 1;
    m->PlayerName = "Kel";
    return m;
  }));
  return s;
}

// The player's own records (the replicated data of game id 0) after `fill`: the whole tree in the
// tree form, as the server sends them when they change.
inline ScriptMessage Player_Record_Update(std::string what, std::function<void(PlayerRecordClass&)> fill) {
  PlayerRecordClass record;
  record.Attach_As_Root();
  Mark_Empty_Slots(&record);
  fill(record);
  AuxUpdateWriter writer;
  writer.Send(&record);
  const std::vector<uint8_t> update = writer.Tree(&record);
  return Send(std::move(what), AuxDataPacketClass::TYPE, [update](RawPacketClass& raw) {
    raw.Write_Long(0);
    raw.Write_Short(static_cast<int16_t>(update.size()));
    raw.Write(update.data(), static_cast<int>(update.size()));
  });
}

// The player's group: the player and one other member by name.
inline ScriptMessage Group_Update(const std::string& member) {
  return Player_Record_Update("group", [member](PlayerRecordClass& record) {
    record.GroupInfo->IsGroupLeader->Set(true);
    record.GroupInfo->Members->Get_Element(0)->Name->Set(member.c_str());
  });
}

// Messages and dialogs: a chat line of the server and a dialog box.
inline Script Dialog_Script() {
  Script s;
  s.push_back(Send_Message("server line", [] { return std::make_unique<MessageStringPacketClass>(uint8_t(17), "Welcome"); }));
  s.push_back(Send_Message("dialog", [] {
    return Built<DialogPacketClass>([](DialogPacketClass& m) {
      m.Type = 0;
      m.String = {'R', 'e', 'a', 'd', 'y', '\0'};
      m.Size = int16_t(m.String.size());
    });
  }));
  return s;
}

// The sector sends the client on to another sector (the master server then redirects it).
inline Script Handoff_Script(const LoginTicketClass& ticket) {
  Script s;
  s.push_back(Send_Message("hand-off", [ticket] {
    return Built<ServerHandoffPacketClass>([ticket](ServerHandoffPacketClass& m) {
      m.Ticket = ticket;
      m.SourceSector = "Alpha";
      m.SourceSystem = "Sol";
      m.DestName = "Beta";
      m.DestSystem = "Vega";
    });
  }));
  return s;
}

}  // namespace sessionpeer
