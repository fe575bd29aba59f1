#pragma once
// ClientClass: the base of the game session. It holds what every part of a running game shares: the
// tables of client objects, effects, proximity volumes and item records, the connection to the sector
// server, the player's own object ids, the debug switch, the sector's server parameters and the
// estimate of the server's clock. Packet handlers, screens, views and client objects reach the game
// through it. SpaceClientClass (sclient.h) is the one session there is.
//
// The connection: a look-ahead connection, over a null connection until the session connects to a
// sector server and again after the connection is lost, so no caller needs a null test; what is sent
// over the null connection is dropped.
//
// The clock: the current time is the program clock of this frame (unsigned milliseconds). Server time
// stamps become session time by subtracting the clock correction (server minus session, 64-bit) and
// clamping to the signed 32-bit range. The drift filter (Add_Drift_Sample) follows the age of
// positional updates and moves the correction when the mean age stays above 50 ms.
//
// The session is what client objects see of their world (Get_Object_Session), what positional states
// ask for other objects' states (MotionObjectSource) and what the player's steering reads the ship's
// values from (SteeringValueSource); it is also the effect host of the ship helpers.
//
// Privileges the client claims ("-SUPERCLIENT" in the Debug message, a random request id before the
// server's Start message) are the server's to check; the session only reports them as it is told.
//
// Main thread only.

#include <cstdint>
#include <memory>

#include "app/Client/session/session_table.h"
#include "app/Client/world/client_object.h"
#include "app/Client/world/eff_o.h"
#include "app/Common/connect.h"
#include "app/Packets/packet_session.h"
#include "app/shared/motion/motion_updates.h"
#include "app/shared/motion/postate.h"

class CameraClass;
class CameraPositionObserverClass;
class ClientItemClass;
class HeightMapClass;
class EffectObjectClass;
class KernelClass;
class LookAheadConnectionClass;
class PxList;
class PxProcessList;
class RenderStateListTableClass;
class SceneClass;
class SpaceClientClass;
class SplineDatabase;

// The game session's side of the ship helpers' effects (figures/shiputils.h): the session is the host.
class ClientEffectHostClass {
 protected:
  ClientEffectHostClass() = default;
  ~ClientEffectHostClass() = default;
};

// Stands in for the server connection: takes every message and drops it, never gives one, is connected
// and never finished, and has no statistics.
class NullConnectionClass : public ConnectionClass {
 public:
  bool Send_Raw_Packet(RawPacketClass*) override { return true; }
  bool Send_Packet(PacketClass*) override { return true; }
  std::unique_ptr<PacketClass> Get_Packet() override { return nullptr; }
  bool Is_Connected() override { return true; }
  bool Is_Finished() override { return false; }
  bool Get_Link_Statistics(float*, float*, float*, float*, float*, float*, int32_t*) override { return false; }
  bool Latency_Control(int32_t, uint32_t*) override { return false; }
};

// The sector's parameters as the server sets them (Server_Parameters), with their defaults.
struct ServerParametersStruct {
  float ZBandMin = -2500.0f;
  float ZBandMax = 2500.0f;
  float XMin = -1000000.0f;
  float YMin = -1000000.0f;
  float XMax = 1000000.0f;
  float YMax = 1000000.0f;
  float FogNear = 0.0f;
  float FogFar = 0.0f;
  int32_t DebrisMode = 0;
  bool LightBackdrop = false;
  bool FogBackdrop = false;
  bool SwapBackdrop = false;
  float BackdropFogNear = 10000.0f;
  float BackdropFogFar = 10000.0f;
  float MaxTilt = 1.2217305f;  // 70 degrees
  bool AutoLevel = true;
  float ImpulseRate = 0.0f;
  float DecayVelocity = 1.0f;
  float DecaySpin = 1.0f;
};

class ClientClass : public PacketSessionClass,
                    public MotionObjectSource,
                    public SteeringValueSource,
                    public ClientEffectHostClass,
                    public EffectListClass {
 public:
  static constexpr int32_t DRIFT_WINDOW = 32;
  static constexpr int32_t DEBUG_COMMAND_SET_DEBUG = 30;
  static constexpr int32_t DEBUG_COMMAND_SUPERCLIENT = 33;

  ClientClass();
  ~ClientClass() override;
  ClientClass(const ClientClass&) = delete;
  ClientClass& operator=(const ClientClass&) = delete;

  // ---- the session's operations (the space client provides them) ----
  virtual int Init() { return 0; }
  virtual int Shutdown() { return 0; }
  virtual int Process_Packets() { return 0; }
  virtual int Pump_Windows_Messages() { return 0; }
  virtual int Update(bool /*has_focus*/) { return 0; }
  virtual SpaceClientClass* As_Space_Client() { return nullptr; }

  // ---- the player's objects ----
  // Stores the id, answers the old one and sends Debug {id, 33, super-client flag}.
  virtual int32_t Set_Player_ID(int32_t id);
  virtual ClientObjectClass* Get_Player_Object();
  virtual int32_t Set_Second_Object_ID(int32_t id);
  virtual ClientObjectClass* Get_Second_Object();
  int32_t Get_Player_ID() const { return PlayerID; }
  int32_t Get_Second_Object_ID() const { return SecondID; }

  // ---- commands and the debug switch ----
  // "/debug" (its first six characters) toggles the debug mode; false for anything else.
  virtual bool Handle_Command(const char* text);
  virtual bool Toggle_Debug();
  // A change sends Debug {player id, 30, new value}.
  virtual void Set_Debug_Mode(bool on);
  bool Get_Debug_Mode() const { return Debug_Mode; }
  bool Is_Super_Client() const { return SuperClient; }

  // ---- the tables ----
  virtual void Add_Object(ClientObjectClass* object);
  // Takes the object out of the table and gives it to the caller (who deletes it); null when absent.
  virtual ClientObjectClass* Remove_Object(int32_t game_id);
  // A client proximity object takes part in physics while it stands in the table: adding it puts its
  // boxes into the session's physics list, removing it (or the session ending) takes them out.
  void Enter_Physics(ClientObjectClass* object);
  void Leave_Physics(ClientObjectClass* object);
  ClientObjectClass* Find_Object(int32_t game_id);
  ClientObjectClass* Find_Object_By_Name(const char* name);
  // Answers whether an object was added or removed since the last call, and clears the mark.
  bool Take_Object_List_Changed();
  // Raises the mark by hand: the star map's data of an object changed.
  void Mark_Object_List_Changed() { ObjectListChanged = true; }
  // The effect joins the table under its id and draws in the scene, following the camera.
  virtual void Add_Effect(EffectObjectClass* effect, SceneClass* scene, CameraClass* camera);
  // Removes every entry of the id; the last effect removed (the caller releases it), null when none.
  virtual EffectObjectClass* Remove_Effect(int32_t effect_id);
  EffectObjectClass* Find_Effect(int32_t effect_id) override;
  // The table owns its volumes.
  virtual void Add_Proximity_Object(CameraPositionObserverClass* volume);
  virtual CameraPositionObserverClass* Remove_Proximity_Object(int32_t id);
  // The table owns its records; a record already under the id is replaced (and deleted).
  void Add_Item(ClientItemClass* item);
  ClientItemClass* Find_Item(int32_t template_id) const { return ItemTable.Find(template_id); }
  // The next client-made id: -1, -2, -3 ...
  int32_t Next_Proximity_ID() { return --NextProximityID; }

  const SessionHashTable<ClientObjectClass>& Peek_Object_List() const { return ObjectList; }
  const SessionHashTable<EffectObjectClass>& Peek_Effect_Table() const { return EffectTable; }
  const SessionHashTable<CameraPositionObserverClass>& Peek_Proximity_Table() const { return ProximityTable; }
  const SessionHashTable<ClientItemClass>& Peek_Item_Table() const { return ItemTable; }

  // ---- connection ----
  // Connects to the sector server (IPv4 address in host byte order) through an averaging wrapper and
  // a look-ahead wrapper; the previous connection is deleted.
  void Connect_To_Server(uint32_t address, int32_t port);
  // Puts a connection in place (wrapped as look-ahead); null installs the null connection.
  void Install_Connection(std::unique_ptr<ConnectionClass> connection);
  bool Send_Packet(PacketClass* packet);
  // The seven statistics (rates, acknowledgement time, window, bytes in flight, loss figure, seconds
  // since the peer was last heard); every output starts at 0, so a transport that fills fewer leaves 0.
  bool Get_Connection_Stats(float* sent, float* received, float* f3, float* f4, float* f5, float* f6,
                            int32_t* silent_seconds);
  LookAheadConnectionClass* Peek_Connection() const { return Connection.get(); }

  // ---- clock ----
  uint32_t Get_Current_Time() override { return CurrentTime; }
  uint32_t Peek_Current_Time() const { return CurrentTime; }
  void Set_Current_Time(uint32_t time) { CurrentTime = time; }
  int64_t Get_Clock_Correction() const { return ClockCorrection; }
  void Set_Clock_Correction(int64_t correction) { ClockCorrection = correction; }
  // A server time stamp as session time (clamped to the signed 32-bit range, reported above it).
  uint32_t Server_To_Client_Time(int64_t server_time) const;
  // Feeds the drift filter with the time stamp of a simple or advanced positional update.
  void Add_Drift_Sample(int64_t server_time);
  void Resync_Time();
  float Get_Drift_Average() const { return DriftAverage; }
  int32_t Get_Drift_Sample_Count() const { return DriftSampleCount; }

  // ---- guild of the player's ship ----
  bool Has_Guild_Rank();
  const char* Get_Guild_Name();
  int32_t Get_Guild_Rank();
  bool Guild_Changed();

  // ---- interfaces the session offers ----
  ClientObjectSessionInterface* Get_Object_Session() { return &ObjectSide; }
  PositionalStateClass* Find_Object_State(uint32_t game_id) override;
  // The player's ship record's steering values.
  bool Get_Float(const char* name, float* value) override;
  bool Get_Bool(const char* name, bool* value) override;

  // ---- state ----
  KernelClass* Get_Kernel() const { return Kernel; }
  void Set_Kernel(KernelClass* kernel) { Kernel = kernel; }
  PxList* Peek_Px_List() const { return Physics.get(); }
  PxProcessList* Peek_Px_Process_List() const { return ProcessList.get(); }
  RenderStateListTableClass* Peek_Render_State_Table() const { return RenderStateTable; }
  SplineDatabase* Peek_Spline_Database() const { return Splines.get(); }
  ServerParametersStruct& Get_Server_Parameters() { return ServerParameters; }
  uint32_t Get_Frame_Parity() const { return FrameParity; }
  int32_t Get_Request_Player_ID() const { return RequestPlayerID; }
  void Set_Request_Player_ID(int32_t id) { RequestPlayerID = id; }
  int32_t Get_Trade_Partner_ID() const { return TradePartnerID; }
  void Set_Trade_Partner_ID(int32_t id) { TradePartnerID = id; }
  uint32_t Get_Planet_Value() const { return PlanetValue; }
  void Set_Planet_Value(uint32_t value) { PlanetValue = value; }
  // The ground of the current sector (owned by the view that shows it); null in sectors without one.
  HeightMapClass* Peek_Height_Map() const { return HeightMap; }
  void Set_Height_Map(HeightMapClass* height_map) { HeightMap = height_map; }
  // The frame's elapsed milliseconds (the difference between this frame's time and the last one's).
  uint32_t Get_Frame_Elapsed_Ms() const { return FrameElapsed; }

 protected:
  // The object side of the session: the world table, the frame, the player and the sector's bounds.
  class ObjectSessionSide : public ClientObjectSessionInterface {
   public:
    explicit ObjectSessionSide(ClientClass& client) : Client(client) {}
    ClientObjectInterface* Find_Object(int32_t game_id) override;
    bool Remove_Object(int32_t game_id) override;
    uint32_t Get_Client_Time() const override { return Client.CurrentTime; }
    RenderStateListTableClass* Get_Render_State_Table() override { return Client.RenderStateTable; }
    bool Is_Overbright_On() const override;
    uint32_t Get_Frame_Elapsed_Ms() const override { return Client.FrameElapsed; }
    int32_t Get_Player_Game_ID() const override { return Client.PlayerID; }
    bool Get_Sector_Bounds(Vector3& minimum, Vector3& maximum) const override;
    // The space client's side of the displays (sclient_displays.cpp); null for a plain session.
    ObjectDisplaySessionInterface* Get_Display_Session() override;
    ClientClass* Peek_Session() override { return &Client; }
    EffectListClass* Peek_Effect_List() override { return &Client; }
    HeightMapClass* Peek_Height_Map() const override { return Client.HeightMap; }
    uint32_t Get_Frame_Parity() const override { return Client.FrameParity; }

   private:
    ClientClass& Client;
  };

  // The overbright switch of the session (the space client keeps it).
  virtual bool Is_Overbright_On() const { return false; }
  // Deletes the render-state table (the space client's Shutdown); the destructor finds none then.
  void Delete_Render_State_Table();
  // Starts a frame: flips the parity and takes the time; the elapsed time follows.
  void Begin_Frame_Time(uint32_t now);
  // Sends a Debug message {game id, command, user data} (reported without a connection).
  void Send_Debug(int32_t game_id, int32_t command, int32_t user_data);

  std::unique_ptr<PxList> Physics;
  std::unique_ptr<PxProcessList> ProcessList;
  bool Debug_Mode = false;
  bool SuperClient = false;
  KernelClass* Kernel = nullptr;
  RenderStateListTableClass* RenderStateTable = nullptr;
  SessionHashTable<ClientObjectClass> ObjectList;
  SessionHashTable<EffectObjectClass> EffectTable;
  SessionHashTable<CameraPositionObserverClass> ProximityTable;
  SessionHashTable<ClientItemClass> ItemTable;
  uint32_t CurrentTime = 0;
  uint32_t FrameElapsed = 0;
  int64_t ClockCorrection = 0;
  float DriftAverage = 0.0f;
  int32_t DriftWindow = DRIFT_WINDOW;
  int32_t DriftSampleCount = 0;
  ServerParametersStruct ServerParameters;
  std::unique_ptr<LookAheadConnectionClass> Connection;
  // A connection replaced while the packet loop handles one of its messages stays until the loop ends.
  std::unique_ptr<LookAheadConnectionClass> RetiredConnection;
  bool InPacketLoop = false;
  uint32_t FrameParity = 0;
  int32_t PlayerID = 0;
  int32_t SecondID = 0;
  int32_t TradePartnerID = 0;
  int32_t RequestPlayerID = 0;
  int32_t NextProximityID = 0;
  bool ObjectListChanged = false;
  uint32_t PlanetValue = 0;
  HeightMapClass* HeightMap = nullptr;
  std::unique_ptr<SplineDatabase> Splines;
  ObjectSessionSide ObjectSide{*this};
};
