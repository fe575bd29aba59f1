/*
 * Keeps the shared state of a game session: tables of objects, effects, volumes and items keyed by
 * id, the server connection, the clock and the debug switch. Objects join and leave the physics
 * list together with the object table, so both change through the same add and remove calls. The
 * player's ids are stored as numbers and looked up on each use; the guild and steering queries
 * read the records of the objects found that way. Server time stamps pass through the clock
 * correction, which the drift filter adjusts from the measured age of updates.
 */
#include "app/Client/session/client.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "Qflib/cmdline.h"
#include "app/Client/session/client_item.h"
#include "app/Client/world/eff_o.h"
#include "app/Client/world/camera_observer.h"
#include "app/Client/world/client_proximity.h"
#include "app/Client/world/rs.h"
#include "app/Common/average.h"
#include "app/Packets/pkcommand.h"
#include "app/shared/auxdata/delta.h"
#include "app/shared/auxdata/delta_template.h"
#include "app/shared/auxdata/object_trees.h"
#include "app/shared/auxdata/player_records.h"
#include "app/shared/physics/px.h"
#include "app/shared/physics/px_objects.h"
#include "app/shared/spln_db.h"
#include "base/report/debug_report.h"
#include "engine/audio/qfaudio.h"
#include "app/Audio/sound_library.h"
#include "platform/kernel/kernel.h"

// ---- the object side ----

ClientObjectInterface* ClientClass::ObjectSessionSide::Find_Object(int32_t game_id) { return Client.Find_Object(game_id); }

// Unlike the session's own Remove_Object, which hands the object to its caller, this one deletes
// it, after it has left the table and the physics list.
bool ClientClass::ObjectSessionSide::Remove_Object(int32_t game_id) {
  ClientObjectClass* object = Client.Remove_Object(game_id);
  if (object == nullptr) return false;
  delete object;
  return true;
}

bool ClientClass::ObjectSessionSide::Is_Overbright_On() const { return Client.Is_Overbright_On(); }

bool ClientClass::ObjectSessionSide::Get_Sector_Bounds(Vector3& minimum, Vector3& maximum) const {
  const ServerParametersStruct& p = Client.ServerParameters;
  minimum = Vector3(p.XMin, p.YMin, p.ZBandMin);
  maximum = Vector3(p.XMax, p.YMax, p.ZBandMax);
  return true;
}

namespace {

// What the session talks to when the sector server could not be reached: closed from the start, so the
// frame ends the session as it does for a server that went away.
class ClosedConnectionClass : public NullConnectionClass {
 public:
  bool Is_Connected() override { return false; }
  bool Is_Finished() override { return true; }
};

}  // namespace

// ---- construction ----

ClientClass::ClientClass()
    : Physics(std::make_unique<PxList>()),
      ProcessList(std::make_unique<PxProcessList>()),
      RenderStateTable(new RenderStateListTableClass) {
  // Comes first so that Connection is set from here on; code that sends need not know whether a
  // server is there.
  Install_Connection(nullptr);
  // Until the server's Start message names it, requests carry a number of the client's own choice.
  plat::Srand(plat::timeGetTime());
  RequestPlayerID = plat::Rand();
  Splines = std::make_unique<SplineDatabase>("splines.wsd");
  Splines->Load("splines.wsd");
  // Id -1 gets a null record of its own, which the table owns and the destructor deletes with the
  // others.
  ItemTable.Add(-1, ClientItemClass::Create_Null_Item());
  SuperClient = CommandLineClass().Find("-SUPERCLIENT") != nullptr;
}

// The order matters: each object leaves the table and the physics list before it is deleted, and
// the physics list itself goes only after all objects are gone.
ClientClass::~ClientClass() {
  for (ClientObjectClass* object : ObjectList.Values()) {
    ObjectList.Remove_Value(object->Get_Game_ID(), object);
    Leave_Physics(object);
    object->Dismount_All();
    delete object;
  }
  ObjectList.Remove_All();
  for (CameraPositionObserverClass* volume : ProximityTable.Values()) delete volume;
  ProximityTable.Remove_All();
  for (ClientItemClass* item : ItemTable.Values()) delete item;
  ItemTable.Remove_All();
  Connection.reset();
  Delete_Render_State_Table();
  Splines.reset();
  ProcessList.reset();
  Physics.reset();
  if (QFAudioClass* audio = SoundLibraryClass::Get_Audio()) audio->Release_Finished_Sounds();
  // Effects are released by the space client's Shutdown; what is left is only unlinked here.
  EffectTable.Remove_All();
}

void ClientClass::Delete_Render_State_Table() {
  // Clearing the pointer lets this run twice, at shutdown and again in the destructor, since
  // deleting null does nothing.
  delete RenderStateTable;
  RenderStateTable = nullptr;
}

// ---- the player's objects ----

void ClientClass::Send_Debug(int32_t game_id, int32_t command, int32_t user_data) {
  if (Connection == nullptr) {
    G_ASSERT(Connection);
    return;
  }
  DebugPacketClass message(game_id, command, user_data);
  Connection->Send_Packet(&message);
}

int32_t ClientClass::Set_Player_ID(int32_t id) {
  const int32_t old = PlayerID;
  PlayerID = id;
  // The claim of "-SUPERCLIENT" goes to the server, which decides what it grants.
  Send_Debug(id, DEBUG_COMMAND_SUPERCLIENT, SuperClient ? 1 : 0);
  return old;
}

// The lookup runs on each call, so the answer becomes null once the object has left the table,
// instead of a stale pointer.
ClientObjectClass* ClientClass::Get_Player_Object() { return Find_Object(PlayerID); }

int32_t ClientClass::Set_Second_Object_ID(int32_t id) {
  const int32_t old = SecondID;
  SecondID = id;
  return old;
}

ClientObjectClass* ClientClass::Get_Second_Object() { return Find_Object(SecondID); }

bool ClientClass::Handle_Command(const char* text) {
  // Only the first six characters count: "/debug on" toggles too, and so switches the mode off
  // when it was on.
  if (text != nullptr && std::strncmp(text, "/debug", 6) == 0) return Toggle_Debug();
  return false;
}

bool ClientClass::Toggle_Debug() {
  Set_Debug_Mode(!Debug_Mode);
  return true;
}

void ClientClass::Set_Debug_Mode(bool on) {
  // Setting the value it already has sends nothing, so the server hears of real changes only.
  if (on == Debug_Mode) return;
  Debug_Mode = on;
  Send_Debug(PlayerID, DEBUG_COMMAND_SET_DEBUG, on ? 1 : 0);
}

// ---- the tables ----

void ClientClass::Add_Object(ClientObjectClass* object) {
  if (object == nullptr) return;
  ObjectListChanged = true;
  ObjectList.Add(object->Get_Game_ID(), object);
  G_ASSERT(ObjectList.Find(object->Get_Game_ID()));
  Enter_Physics(object);
}

ClientObjectClass* ClientClass::Remove_Object(int32_t game_id) {
  ClientObjectClass* object = ObjectList.Remove(game_id);
  if (object != nullptr) ObjectListChanged = true;
  // A null object is fine here, because the cast in Leave_Physics then gives null and it returns.
  Leave_Physics(object);
  return object;
}

// Objects that are not proximity objects are passed over. A wrapper already in a list is left
// alone, so a second call does not enter it twice.
void ClientClass::Enter_Physics(ClientObjectClass* object) {
  auto* proximity = dynamic_cast<ClientProximityObject*>(object);
  if (proximity == nullptr || Physics == nullptr) return;
  PxWrapper* wrapper = proximity->Get_Proximity_Part().Wrapper;
  if (wrapper->Is_In_List()) return;
  // Its boxes start where the object is and learn at once which proximity objects are near it.
  wrapper->Update_Corners();
  wrapper->Add_To_List(Physics.get(), true);
}

void ClientClass::Leave_Physics(ClientObjectClass* object) {
  auto* proximity = dynamic_cast<ClientProximityObject*>(object);
  if (proximity == nullptr) return;
  PxWrapper* wrapper = proximity->Get_Proximity_Part().Wrapper;
  if (wrapper->Is_In_List()) wrapper->Remove_From_List();
}

ClientObjectClass* ClientClass::Find_Object(int32_t game_id) {
  // A miss costs a walk through the whole list. The walk only serves to report the mismatch: the
  // answer is null even when it finds the object.
  if (ClientObjectClass* object = ObjectList.Find(game_id)) return object;
  // A table out of step: the object stands in the list but not in its bucket.
  for (const auto* node = ObjectList.Get_Head(); node != nullptr; node = node->Next) {
    if (node->Value != nullptr && node->Value->Get_Game_ID() == game_id) {
      G_ASSERT(0);
      break;
    }
  }
  return nullptr;
}

// Walks the list and gives the first object whose name matches exactly, case included; objects
// without a record or a "Name" value are skipped.
ClientObjectClass* ClientClass::Find_Object_By_Name(const char* name) {
  if (name == nullptr) return nullptr;
  for (const auto* node = ObjectList.Get_Head(); node != nullptr; node = node->Next) {
    AuxRecordNode* data = node->Value->Peek_Aux_Data();
    if (data == nullptr) continue;
    DeltaStringClass* object_name = Find_Delta<DeltaStringClass>(data, "Name");
    if (object_name != nullptr && std::strcmp(object_name->Get(), name) == 0) return node->Value;
  }
  return nullptr;
}

bool ClientClass::Take_Object_List_Changed() {
  // Reading clears the mark, so it serves a single reader: a second call straight after answers
  // false.
  const bool changed = ObjectListChanged;
  ObjectListChanged = false;
  return changed;
}

void ClientClass::Add_Effect(EffectObjectClass* effect, SceneClass* scene, CameraClass* camera) {
  if (effect == nullptr) return;
  EffectTable.Add(effect->Get_Instance_ID(), effect);
  effect->Set_Scene(scene);
  effect->Set_Camera(camera);
}

EffectObjectClass* ClientClass::Remove_Effect(int32_t effect_id) {
  EffectObjectClass* last = nullptr;
  while (EffectObjectClass* effect = EffectTable.Remove(effect_id)) last = effect;
  return last;
}

EffectObjectClass* ClientClass::Find_Effect(int32_t effect_id) { return EffectTable.Find(effect_id); }

void ClientClass::Add_Proximity_Object(CameraPositionObserverClass* volume) {
  if (volume == nullptr) return;
  ProximityTable.Add(volume->Get_ID(), volume);
}

// Nothing is deleted here: with the volume, its ownership passes to the caller.
CameraPositionObserverClass* ClientClass::Remove_Proximity_Object(int32_t id) { return ProximityTable.Remove(id); }

void ClientClass::Add_Item(ClientItemClass* item) {
  if (item == nullptr) return;
  const int32_t id = item->Get_Template_ID();
  // The loop empties the id completely before the new record goes in. The comparison keeps a
  // record that is added again from being deleted and then stored.
  while (ClientItemClass* old = ItemTable.Remove(id)) {
    if (old != item) delete old;
  }
  ItemTable.Add(id, item);
}

// ---- connection ----

void ClientClass::Install_Connection(std::unique_ptr<ConnectionClass> connection) {
  if (connection == nullptr) connection = std::make_unique<NullConnectionClass>();
  // Inside the packet loop the old connection is set aside, since deleting it would pull it from
  // under the loop that is still using it. Outside the loop the assignment below deletes it.
  if (InPacketLoop && Connection != nullptr) RetiredConnection = std::move(Connection);
  Connection = std::make_unique<LookAheadConnectionClass>(std::move(connection));
}

void ClientClass::Connect_To_Server(uint32_t address, int32_t port) {
  std::unique_ptr<ConnectionClass> inner = Create_Connection_By_Address(address, port, true, true);
  if (inner == nullptr) {
    // The factory reported why. A closed connection stands in, so the frame ends the session instead of
    // leaving the player waiting for a server that was never reached.
    DEBUG_WARN("SClient", "no connection to the sector server %08x:%d", address, port);
    // Passing null instead would install the null connection, which says it is connected and never
    // finished, so the session would not end.
    Install_Connection(std::make_unique<ClosedConnectionClass>());
    return;
  }
  Install_Connection(std::make_unique<AverageConnectionClass>(std::move(inner)));
}

bool ClientClass::Send_Packet(PacketClass* packet) {
  // The null connection accepts messages and drops them, so success need not mean that a server
  // got the packet.
  if (Connection == nullptr || packet == nullptr) return false;
  return Connection->Send_Packet(packet);
}

bool ClientClass::Get_Connection_Stats(float* sent, float* received, float* f3, float* f4, float* f5, float* f6,
                                       int32_t* silent_seconds) {
  float* floats[] = {sent, received, f3, f4, f5, f6};
  for (float* value : floats)
    if (value != nullptr) *value = 0.0f;
  if (silent_seconds != nullptr) *silent_seconds = 0;
  if (Connection == nullptr) return false;
  return Connection->Get_Link_Statistics(sent, received, f3, f4, f5, f6, silent_seconds);
}

// ---- clock ----

void ClientClass::Begin_Frame_Time(uint32_t now) {
  FrameParity ^= 1u;
  // Must come before CurrentTime is overwritten. Unsigned subtraction survives the clock's wrap:
  // from 0xFFFFFFF0 to 0x10 gives 32 ms.
  FrameElapsed = now - CurrentTime;
  CurrentTime = now;
}

uint32_t ClientClass::Server_To_Client_Time(int64_t server_time) const {
  // With a correction of 1000000, server time 1000500 becomes 500. The subtraction stays in 64
  // bits so that the range can be tested before narrowing.
  int64_t Time = server_time - ClockCorrection;
  if (Time > INT_MAX) {
    FAIL_IF(Time > INT_MAX);
    Time = INT_MAX;
  } else if (Time < INT_MIN) {
    Time = INT_MIN;
  }
  // A time before the session's zero keeps its bits: -5 becomes 4294967291, and a signed
  // difference with the current time still comes out right.
  return static_cast<uint32_t>(static_cast<int32_t>(Time));
}

void ClientClass::Add_Drift_Sample(int64_t server_time) {
  const uint32_t t = Server_To_Client_Time(server_time);
  ++DriftSampleCount;
  // The signed cast makes a stamp ahead of the clock a small negative age: time 1000 and stamp
  // 1020 give -20, not a huge number.
  const float age = static_cast<float>(static_cast<int32_t>(CurrentTime - t));
  // DriftAverage holds the mean times the window, not the mean. With a window of 32 and a steady
  // age of 60 ms it climbs towards 1920, which the division below turns back into 60.
  DriftAverage = (DriftAverage - DriftAverage / static_cast<float>(DriftWindow)) + age;
  const float mean = DriftAverage / static_cast<float>(DriftWindow);
  // The count gives the filter time to fill. From empty, a steady age of 60 ms brings the mean to
  // about 52 at sample 65, the first that may resync.
  if (std::fabs(mean) > 50.0f && DriftSampleCount > 64) Resync_Time();
}

void ClientClass::Resync_Time() {
  // Age grows with the correction, so subtracting the mean brings it back towards zero: a mean of
  // 52 lowers a steady age of 60 to 8. A negative mean raises the correction.
  ClockCorrection -= static_cast<int64_t>(DriftAverage / static_cast<float>(DriftWindow));
  // The collected ages were measured against the old correction; keeping them would apply the same
  // shift again.
  DriftAverage = 0.0f;
  DriftSampleCount = 0;
}

// ---- guild of the player's ship ----

namespace {

// Gives null for no object, an object that is not a ship, or a record of another type, so callers
// need one test only.
ShipAuxData* Ship_Data_Of(ClientObjectClass* ship) {
  if (ship == nullptr || !ship->Is_Ship()) return nullptr;
  return dynamic_cast<ShipAuxData*>(ship->Peek_Aux_Data());
}

}  // namespace

bool ClientClass::Has_Guild_Rank() {
  // Rank 0 counts as no rank. Unlike the queries below, a missing ship is not reported here, so
  // this can be asked at any time.
  ShipAuxData* data = Ship_Data_Of(Get_Second_Object());
  return data != nullptr && data->GuildRank != nullptr && data->GuildRank->Get() != 0;
}

const char* ClientClass::Get_Guild_Name() {
  ClientObjectClass* ship = Get_Second_Object();
  if (ship == nullptr) {
    FAIL_IF(!ship);
    return nullptr;
  }
  ShipAuxData* data = Ship_Data_Of(ship);
  // A ship without a record or name gives null without a report; only the missing ship is
  // reported.
  return data != nullptr && data->GuildName != nullptr ? data->GuildName->Get() : nullptr;
}

int32_t ClientClass::Get_Guild_Rank() {
  ClientObjectClass* ship = Get_Second_Object();
  if (ship == nullptr) {
    FAIL_IF(!ship);
    return 0;
  }
  ShipAuxData* data = Ship_Data_Of(ship);
  // Zero stands both for a rank of 0 and for no rank to read.
  return data != nullptr && data->GuildRank != nullptr ? static_cast<int32_t>(data->GuildRank->Get()) : 0;
}

bool ClientClass::Guild_Changed() {
  ClientObjectClass* ship = Get_Second_Object();
  if (ship == nullptr) {
    FAIL_IF(!ship);
    return false;
  }
  ShipAuxData* data = Ship_Data_Of(ship);
  if (data == nullptr) return false;
  // One changed value is enough, and a missing one counts as unchanged.
  return (data->GuildName != nullptr && data->GuildName->Is_Changed()) ||
         (data->GuildRank != nullptr && data->GuildRank->Is_Changed());
}

// ---- what the motion and steering code asks ----

PositionalStateClass* ClientClass::Find_Object_State(uint32_t game_id) {
  // The cast keeps the bits, so 0xFFFFFFFF looks up id -1.
  ClientObjectClass* object = Find_Object(static_cast<int32_t>(game_id));
  return object != nullptr ? &object->Get_Positional_State() : nullptr;
}

// Reads the object under PlayerID, while the guild queries use the second object. On false the
// output is untouched, so a default the caller put there stays.
bool ClientClass::Get_Float(const char* name, float* value) {
  ClientObjectClass* player = Get_Player_Object();
  AuxRecordNode* data = player != nullptr ? player->Peek_Aux_Data() : nullptr;
  auto* leaf = name != nullptr ? Find_Valid_Delta<FloatLeaf>(data, name) : nullptr;
  if (leaf == nullptr || value == nullptr) return false;
  *value = leaf->Get();
  return true;
}

// The result tells whether the value was found; the flag itself is in the output, so a found flag
// that is off still answers true.
bool ClientClass::Get_Bool(const char* name, bool* value) {
  ClientObjectClass* player = Get_Player_Object();
  AuxRecordNode* data = player != nullptr ? player->Peek_Aux_Data() : nullptr;
  auto* leaf = name != nullptr ? Find_Valid_Delta<BoolLeaf>(data, name) : nullptr;
  if (leaf == nullptr || value == nullptr) return false;
  *value = leaf->Get();
  return true;
}
