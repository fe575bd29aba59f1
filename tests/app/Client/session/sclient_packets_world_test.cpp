// The space client's handlers of effects, damage, render states, the sector's set-up and sounds, run
// against a session whose views are stand-ins and whose effects, tracks, views and sound channels are
// recorded through the session's hooks.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/Client/session/sclient.h"
#include "app/Client/session/session_hooks.h"
#include "app/Client/session/session_packet_hooks.h"
#include "app/Client/world/client_object.h"
#include "app/Packets/pkeffect.h"
#include "app/Packets/pkhandoff.h"
#include "app/Packets/pkmanufacture.h"
#include "app/Packets/pkserverparams.h"
#include "app/Packets/pksound_skill.h"
#include "app/Packets/pkstarbase.h"
#include "app/Packets/pktime.h"
#include "app/kernel/options.h"
#include "engine/core/rendobj.h"
#include "tests/support/report_capture.h"

namespace worldpackets {

// ---- the recorded world ----

struct FakeEffect {
  int32_t ID = 0;
  int32_t Kind = SESSION_EFFECT_UNARY;
  Vector3 Position{0.0f, 0.0f, 0.0f};
  Vector3 TargetPoint{0.0f, 0.0f, 0.0f};
};
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}
std::vector<std::unique_ptr<FakeEffect>>& Effects() {
  static std::vector<std::unique_ptr<FakeEffect>> effects;
  return effects;
}
int32_t NextKind = SESSION_EFFECT_UNARY;
bool MakeNothing = false;

FakeEffect* Fake(EffectObjectClass* e) { return reinterpret_cast<FakeEffect*>(e); }
EffectObjectClass* As_Effect(FakeEffect* e) { return reinterpret_cast<EffectObjectClass*>(e); }
EffectObjectClass* New_Effect(int32_t id, int32_t kind) {
  Effects().push_back(std::make_unique<FakeEffect>());
  Effects().back()->ID = id;
  Effects().back()->Kind = kind;
  return As_Effect(Effects().back().get());
}
std::string V(const Vector3& v) {
  char text[64];
  std::snprintf(text, sizeof(text), "(%g %g %g)", v.x, v.y, v.z);
  return text;
}
void Add(const std::string& line) { Log().push_back(line); }

int MainViewToken = 0, LoadingViewToken = 0, SpaceSceneToken = 0, TopSceneToken = 0, CameraToken = 0;
ClientViewClass* Main_View() { return reinterpret_cast<ClientViewClass*>(&MainViewToken); }
ClientViewClass* Loading_View() { return reinterpret_cast<ClientViewClass*>(&LoadingViewToken); }
const char* Scene_Name(SceneClass* s) {
  return s == reinterpret_cast<SceneClass*>(&SpaceSceneToken) ? "space"
         : s == reinterpret_cast<SceneClass*>(&TopSceneToken) ? "top"
                                                              : "none";
}

SessionPacketHooks Recording_Packet_Hooks() {
  SessionPacketHooks h;
  h.Create_Effect = [](int32_t desc, int32_t id, int32_t duration, uint32_t start, SpaceClientClass*, float scale,
                       const Vector3& hsv, float speedup, int32_t linked, int32_t flags) -> EffectObjectClass* {
    char text[160];
    std::snprintf(text, sizeof(text), "create %d id %d dur %d at %u scale %g hsv %s speed %g linked %d flags %d", desc,
                  id, duration, start, scale, V(hsv).c_str(), speedup, linked, flags);
    Add(text);
    return MakeNothing ? nullptr : New_Effect(id, NextKind);
  };
  h.Get_Effect_Kind = [](EffectObjectClass* e) { return Fake(e)->Kind; };
  h.Set_Effect_Source = [](EffectObjectClass*, int32_t id, const char* mount) {
    Add("source " + std::to_string(id) + " '" + mount + "'");
  };
  h.Set_Effect_Transform = [](EffectObjectClass*, const Vector3& at) { Add("transform " + V(at)); };
  h.Set_Effect_Target_Object = [](EffectObjectClass*, int32_t id) { Add("target " + std::to_string(id)); };
  h.Set_Effect_Target_Point = [](EffectObjectClass*, const Vector3& p) { Add("target point " + V(p)); };
  h.Set_Effect_Target_Offset = [](EffectObjectClass*, int32_t angle, int32_t height, const Vector3& offset) {
    Add("offset " + std::to_string(angle) + " " + std::to_string(height) + " " + V(offset));
  };
  h.Set_Effect_Outside_Target_Radius = [](EffectObjectClass*, bool on) { Add(std::string("outside ") + (on ? "1" : "0")); };
  h.Get_Effect_Position = [](EffectObjectClass* target, EffectObjectClass*) { return Fake(target)->Position; };
  h.Get_Effect_Target_Point = [](EffectObjectClass* e) { return Fake(e)->TargetPoint; };
  h.Create_Text_Effect = [](SpaceClientClass*, int32_t id, uint32_t start, int32_t duration, const char* text,
                            const char* name, int32_t type, float m0, float m1, int32_t object) -> EffectObjectClass* {
    char line[160];
    std::snprintf(line, sizeof(line), "text %d '%s' %s type %d at %u for %d motion %g %g on %d", id, text, name, type,
                  start, duration, m0, m1, object);
    Add(line);
    return MakeNothing ? nullptr : New_Effect(id, SESSION_EFFECT_UNARY);
  };
  h.Main_View_Peek_Top_Scene = [](ClientViewClass*) { return reinterpret_cast<SceneClass*>(&TopSceneToken); };
  h.Main_View_Show_Shield_Damage = [](ClientViewClass*, float damage, int32_t type) {
    char line[64];
    std::snprintf(line, sizeof(line), "shield %g type %d", damage, type);
    Add(line);
  };
  h.Render_State = [](RenderObjClass*, int32_t op, uint32_t id, int32_t link) {
    Add("track " + std::to_string(op) + " " + std::to_string(id) + " " + std::to_string(link));
  };
  h.Main_View_Release_Backdrop = [](ClientViewClass*) { Add("release backdrop"); };
  h.Main_View_Set_Sector = [](ClientViewClass*, uint32_t n) { Add("sector " + std::to_string(n)); };
  h.Main_View_Set_Planet_Sector = [](ClientViewClass*, uint32_t n) {
    Add("planet sector " + std::to_string(n));
    return 99u;
  };
  h.Main_View_Set_Gas_Giant_Sector = [](ClientViewClass*, uint32_t n) { Add("gas giant sector " + std::to_string(n)); };
  h.Start_Loading_View = [](ClientViewClass*, const char* a, const char* b, const char* c, const char* d) {
    Add(std::string("loading ") + a + "/" + b + " -> " + c + "/" + d);
  };
  h.Play_On_Channel = [](SpaceClientClass*, const char* s, int32_t c) { Add(std::string("play ") + s + " " + std::to_string(c)); };
  h.Queue_On_Channel = [](SpaceClientClass*, const char* s, int32_t c) { Add(std::string("queue ") + s + " " + std::to_string(c)); };
  h.Stop_Channel = [](SpaceClientClass*, int32_t c) { Add("stop " + std::to_string(c)); };
  h.Clear_Queue = [](SpaceClientClass*, int32_t c) { Add("clear " + std::to_string(c)); };
  return h;
}

SessionWorldHooks Recording_World_Hooks() {
  SessionWorldHooks h;
  h.Get_Effect_ID = [](EffectObjectClass* e) { return Fake(e)->ID; };
  h.Set_Effect_Scene = [](EffectObjectClass* e, SceneClass* s) {
    Add("registered " + std::to_string(Fake(e)->ID) + " in " + Scene_Name(s));
  };
  h.Set_Effect_Camera = [](EffectObjectClass*, CameraClass*) {};
  h.Stop_Effect = [](EffectObjectClass* e) { Add("stop effect " + std::to_string(Fake(e)->ID)); };
  h.Release_Effect = [](EffectObjectClass*) {};
  h.Update_Effect = [](EffectObjectClass*) { return true; };
  return h;
}

SessionViewHooks Recording_View_Hooks() {
  SessionViewHooks h;
  h.Main_View_Peek_Scene = [](ClientViewClass*) { return reinterpret_cast<SceneClass*>(&SpaceSceneToken); };
  h.Main_View_Peek_Camera = [](ClientViewClass*) { return reinterpret_cast<CameraClass*>(&CameraToken); };
  return h;
}

// A render object of a chosen class id.
class ClassedObj : public RenderObjClass {
 public:
  explicit ClassedObj(int id) : ID(id) {}
  int Class_ID() const override { return ID; }
  void Render(RenderContextClass&) override {}
  int ID;
};

class WorldTestClient : public SpaceClientClass {
 public:
  WorldTestClient() : SpaceClientClass(nullptr) {}
  using SpaceClientClass::LoadingView;
  using SpaceClientClass::MainView;
  ClientObjectClass* Add_Object_With(int32_t id, RenderObjClass* model) {
    auto* object = new ClientObjectClass(Get_Object_Session(), 0, id);
    if (model != nullptr) {
      object->Set_Render_Obj(model, -1, 1.0f);
      model->Release_Ref();
    }
    Add_Object(object);
    return object;
  }
};

// Builds a received message of the class with its fields left at their defaults.
template <typename Packet>
std::unique_ptr<Packet> Make() {
  RawPacketClass raw(Packet::TYPE, 0);
  return std::make_unique<Packet>(raw);
}

class SessionWorldPackets : public ::testing::Test {
 protected:
  void SetUp() override {
    Log().clear();
    Effects().clear();
    NextKind = SESSION_EFFECT_UNARY;
    MakeNothing = false;
    PreviousPacket = Set_Session_Packet_Hooks(Recording_Packet_Hooks());
    PreviousWorld = Set_Session_World_Hooks(Recording_World_Hooks());
    PreviousView = Set_Session_View_Hooks(Recording_View_Hooks());
    OptionsClass::Create_Instance(ClientRenderSettings{});
    Client = std::make_unique<WorldTestClient>();
    Client->MainView = Main_View();
    Client->LoadingView = Loading_View();
  }
  void TearDown() override {
    Client->MainView = Client->LoadingView = nullptr;
    Client.reset();
    OptionsClass::Destroy_Instance();
    Set_Session_Packet_Hooks(PreviousPacket);
    Set_Session_World_Hooks(PreviousWorld);
    Set_Session_View_Hooks(PreviousView);
    Effects().clear();
  }
  // Runs the message against the session; every handler consumes its message.
  void Run(PacketClass& message) { EXPECT_TRUE(message.Process_Packet(Client.get())); }

  SessionPacketHooks PreviousPacket;
  SessionWorldHooks PreviousWorld;
  SessionViewHooks PreviousView;
  std::unique_ptr<WorldTestClient> Client;
};

TEST_F(SessionWorldPackets, EffectsAreMadeConfiguredAndRegisteredInTheSpaceScene) {
  // Server time 5000 with a correction of 1000 is 4000 on the session's clock.
  Client->Set_Clock_Correction(1000);

  auto object = Make<ObjectEffectPacketClass>();
  object->EffectID = 11;
  object->TimeStamp = 5000;
  object->GameID = 40;
  object->Duration = -5;
  object->EffectDescID = 7;
  object->Scale = 2.0f;
  object->HSVShift = Vector3(0.5f, 0.0f, 0.0f);
  Run(*object);
  object->EffectID = 12;
  object->Duration = 0;
  Run(*object);

  auto point = Make<PointEffectPacketClass>();
  point->EffectID = 13;
  point->TimeStamp = 5000;
  point->Location = Vector3(1.0f, 2.0f, 3.0f);
  point->Duration = 300;
  point->EffectDescID = 8;
  point->Scale = 1.0f;
  Run(*point);

  NextKind = SESSION_EFFECT_BINARY;
  auto beam = Make<ObjectToObjectEffectPacketClass>();
  beam->EffectID = 14;
  beam->TimeStamp = 5000;
  beam->SourceGameID = 40;
  beam->SourceLego.Set("hardpoint01/barrel");
  beam->TargetGameID = 41;
  beam->Duration = 100;
  beam->EffectDescID = 9;
  beam->TargetOffset = Vector3(0.0f, 1.0f, 0.0f);
  beam->ArcHeight = 20;
  beam->ArcAngle = 45;
  beam->OutsideTargetRadius = 1;
  beam->Scale = 1.0f;
  beam->Speedup = 1.5f;
  Run(*beam);

  auto linked = Make<ObjectToObjectDurationLinkedEffectPacketClass>();
  linked->EffectID = 15;
  linked->TimeStamp = 5000;
  linked->SourceGameID = 40;
  linked->TargetGameID = 41;
  linked->DurationLinkedEffectDescID = 30;
  linked->EffectDescID = 10;
  linked->Scale = 1.0f;
  linked->Speedup = 1.0f;
  Run(*linked);

  auto to_point = Make<ObjectToPointEffectPacketClass>();
  to_point->EffectID = 16;
  to_point->TimeStamp = 5000;
  to_point->SourceGameID = 40;
  to_point->TargetPoint = Vector3(9.0f, 8.0f, 7.0f);
  to_point->Duration = 50;
  to_point->EffectDescID = 11;
  to_point->Scale = 1.0f;
  to_point->Speedup = 1.0f;
  Run(*to_point);

  const std::vector<std::string> expected = {
      "create 7 id 11 dur -1 at 4000 scale 2 hsv (0.5 0 0) speed 1 linked -1 flags 0",
      "source 40 ''",
      "registered 11 in space",
      "create 7 id 12 dur 0 at 4000 scale 2 hsv (0.5 0 0) speed 1 linked -1 flags 0",
      "source 40 ''",
      "registered 12 in space",
      "create 8 id 13 dur 300 at 4000 scale 1 hsv (0 0 0) speed 1 linked -1 flags 0",
      "transform (1 2 3)",
      "registered 13 in space",
      "create 9 id 14 dur 100 at 4000 scale 1 hsv (0 0 0) speed 1.5 linked -1 flags 0",
      "source 40 'hardpoint01/barrel'",
      "target 41",
      "outside 1",
      "offset 45 20 (0 1 0)",
      "registered 14 in space",
      "create 10 id 15 dur 0 at 4000 scale 1 hsv (0 0 0) speed 1 linked 30 flags 0",
      "source 40 ''",
      "target 41",
      "outside 0",
      "offset 0 0 (0 0 0)",
      "registered 15 in space",
      "create 11 id 16 dur 50 at 4000 scale 1 hsv (0 0 0) speed 1 linked -1 flags 0",
      "source 40 ''",
      "target point (9 8 7)",
      "registered 16 in space",
  };
  EXPECT_EQ(Log(), expected);
  for (int32_t id = 11; id <= 16; ++id) EXPECT_NE(Client->Find_Effect(id), nullptr) << id;
}

TEST_F(SessionWorldPackets, AnEffectOfTheWrongKindRunsUnconfiguredAndAnUnmadeOneIsReported) {
  ReportCapture reports;
  NextKind = SESSION_EFFECT_BINARY;
  auto object = Make<ObjectEffectPacketClass>();
  object->EffectID = 21;
  object->EffectDescID = 33;
  Run(*object);
  EXPECT_TRUE(reports.Contains("A non-unary effect descriptor 33 was given for an effect on an object"));
  EXPECT_EQ(Log().back(), "registered 21 in space");
  EXPECT_EQ(Log().size(), 2u) << "created and registered, nothing configured";

  Log().clear();
  MakeNothing = true;
  object->EffectID = 22;
  Run(*object);
  EXPECT_TRUE(reports.Has("!effect"));
  EXPECT_EQ(Log().size(), 1u);
  EXPECT_EQ(Client->Find_Effect(22), nullptr);
}

TEST_F(SessionWorldPackets, AnEffectAimedAtAnEffectTakesItsPointOrIsDroppedWithoutIt) {
  ReportCapture reports;
  NextKind = SESSION_EFFECT_BINARY;
  auto aimed = Make<ObjectToEffectEffectPacketClass>();
  aimed->EffectID = 31;
  aimed->SourceGameID = 40;
  aimed->TargetGameID = 500;  // no such effect
  aimed->EffectDescID = 12;
  Run(*aimed);
  EXPECT_TRUE(reports.Has("!target"));
  EXPECT_TRUE(Log().empty()) << "nothing is made for a missing target effect";

  // A binary target effect: with an arc the point is halfway between its position and its far end.
  EffectObjectClass* target = New_Effect(500, SESSION_EFFECT_BINARY);
  Fake(target)->Position = Vector3(2.0f, 0.0f, 0.0f);
  Fake(target)->TargetPoint = Vector3(6.0f, 4.0f, 0.0f);
  Client->Add_Effect(target, nullptr, nullptr);
  Log().clear();
  aimed->ArcHeight = 10;
  Run(*aimed);
  EXPECT_EQ(Log(), (std::vector<std::string>{"create 12 id 31 dur 0 at 0 scale 0 hsv (0 0 0) speed 0 linked -1 flags 0",
                                             "source 40 ''", "target 0", "target point (4 2 0)",
                                             "registered 31 in space"}));
  Log().clear();
  aimed->EffectID = 32;
  aimed->ArcHeight = 0;
  Run(*aimed);
  EXPECT_EQ(Log()[3], "target point (2 0 0)");
}

TEST_F(SessionWorldPackets, RemovingStopsAKnownEffectAndIgnoresAnUnknownOne) {
  Client->Add_Effect(New_Effect(61, SESSION_EFFECT_UNARY), nullptr, nullptr);
  Log().clear();
  auto remove = Make<RemoveEffectPacketClass>();
  remove->EffectID = 61;
  Run(*remove);
  remove->EffectID = 62;
  Run(*remove);
  EXPECT_EQ(Log(), std::vector<std::string>{"stop effect 61"});
}

TEST_F(SessionWorldPackets, DamageShowsFloatingTextsWithLocalIdsAndTheCockpitHit) {
  ReportCapture reports;
  auto damage = Make<DamagePacketClass>();
  damage->Damage = 12.5f;
  damage->Source = 77;
  damage->Victim = 40;
  Run(*damage);
  EXPECT_TRUE(reports.Has("!avatar"));
  EXPECT_TRUE(Log().empty());

  Client->Add_Object_With(77, nullptr);
  Client->Add_Object_With(40, nullptr);
  Client->Set_Player_ID(77);
  Log().clear();
  Client->Set_Current_Time(1000);
  Run(*damage);                         // 12.5 shows 13, id 1
  EXPECT_EQ(Client->Next_Proximity_ID(), -2);  // a nebula in between takes -2
  damage->Damage = 12.4f;               // shows 12, id 3
  damage->Type = 3;                     // critical: a second text, id 4
  Run(*damage);
  damage->Victim = 77;                  // the player hit itself: text and cockpit hit
  damage->Type = 0;
  Run(*damage);
  const std::vector<std::string> expected = {
      "text 1 '13' VictimDamage0 type 0 at 1000 for 2000 motion 0 0.1 on 40",
      "registered 1 in top",
      "text 3 '12' VictimDamage3 type 3 at 1000 for 2000 motion 0 0.1 on 40",
      "registered 3 in top",
      "text 4 'Critical!' VictimCriticalDamage type 3 at 1000 for 2000 motion 0 0.2 on 40",
      "registered 4 in top",
      "text 5 '12' VictimDamage0 type 0 at 1000 for 2000 motion 0 0.1 on 77",
      "registered 5 in top",
      "shield 12.4 type 0",
  };
  EXPECT_EQ(Log(), expected);

  // Someone else's hit on the player shows only the cockpit hit; no main view drops the text.
  Log().clear();
  damage->Source = 40;
  Run(*damage);
  EXPECT_EQ(Log(), std::vector<std::string>{"shield 12.4 type 0"});
  Log().clear();
  damage->Source = 77;
  damage->Victim = 40;
  Client->MainView = nullptr;
  Run(*damage);
  EXPECT_TRUE(reports.Has("!mainview"));
  EXPECT_TRUE(Log().empty());
}

TEST_F(SessionWorldPackets, RenderStatesReachOnlyATrack) {
  ReportCapture reports;
  Client->Add_Object_With(50, new ClassedObj(0x10001));
  Client->Add_Object_With(51, new ClassedObj(RenderObjClass::CLASSID_NULL));
  Client->Add_Object_With(52, nullptr);
  auto init = Make<InitRenderStatePacketClass>();
  init->GameID = 50;
  init->RenderStateID = 4;
  init->LinkID = 9;
  Run(*init);
  auto activate = Make<ActivateRenderStatePacketClass>();
  activate->GameID = 50;
  activate->RenderStateID = 5;
  Run(*activate);
  auto next = Make<ActivateNextRenderStateOncePacketClass>();
  next->GameID = 50;
  next->RenderStateID = 6;
  Run(*next);
  auto off = Make<DeactivateRenderStatePacketClass>();
  off->GameID = 50;
  off->RenderStateID = 7;
  Run(*off);
  EXPECT_EQ(Log(), (std::vector<std::string>{"track 0 4 9", "track 1 5 0", "track 2 6 0", "track 3 7 0"}));

  Log().clear();
  for (int32_t id : {51, 52, 53}) {
    off->GameID = id;
    Run(*off);
  }
  EXPECT_TRUE(Log().empty());
  EXPECT_TRUE(reports.Has("!render_object")) << "an object without a render object is reported";
}

// A sector server's connection that delivers the messages queued on it.
class QueuedConnection : public NullConnectionClass {
 public:
  std::unique_ptr<PacketClass> Get_Packet() override {
    if (Queue.empty()) return nullptr;
    std::unique_ptr<PacketClass> first = std::move(Queue.front());
    Queue.erase(Queue.begin());
    return first;
  }
  std::vector<std::unique_ptr<PacketClass>> Queue;
};

TEST_F(SessionWorldPackets, AHandOffEmptiesTheSectorAndWaitsForTheNextOne) {
  Client->Set_Clock_Correction(12345);
  Client->Set_Planet_Value(7);
  auto handoff = Make<ServerHandoffPacketClass>();
  handoff->SourceSector = "Alpha";
  handoff->SourceSystem = "Sol";
  handoff->DestName = "Beta";
  handoff->DestSystem = "Vega";
  handoff->Ticket = Client->Get_Ticket();
  // Handed to the session by anything but its sector connection, it is refused.
  ReportCapture reports;
  Run(*handoff);
  EXPECT_EQ(Client->Get_Result(), SpaceClientClass::RESULT_STAY);
  EXPECT_EQ(Client->Get_Clock_Correction(), 12345);
  EXPECT_TRUE(Log().empty());
  EXPECT_GT(reports.Count(), 0u);
  // From the connected sector server it is followed.
  auto connection = std::make_unique<QueuedConnection>();
  connection->Queue.push_back(std::move(handoff));
  Client->Install_Connection(std::move(connection));
  Client->Process_Packets();
  EXPECT_EQ(Client->Get_Result(), SpaceClientClass::RESULT_HANDOFF);
  EXPECT_FALSE(Client->Is_Started());
  EXPECT_EQ(Client->Get_Clock_Correction(), 0);
  EXPECT_EQ(Client->Get_Planet_Value(), 0u);
  EXPECT_EQ(Client->Get_Drift_Sample_Count(), 0);
  EXPECT_EQ(Log(), (std::vector<std::string>{"release backdrop", "loading Alpha/Sol -> Beta/Vega"}));
}

TEST_F(SessionWorldPackets, SectorParametersAndTheirLaterBounds) {
  auto params = Make<ServerParametersPacketClass>();
  params->ZBandMin = -10.0f;
  params->ZBandMax = 10.0f;
  params->XMin = -1.0f;
  params->YMin = -2.0f;
  params->XMax = 1.0f;
  params->YMax = 2.0f;
  params->FogNear = 5.0f;
  params->FogFar = 50.0f;
  params->MaxTilt = 0.5f;
  params->AutoLevel = 0;
  params->DecaySpin = 0.25f;
  params->SectorNum = 1203;
  Run(*params);
  auto bbox = Make<SetBBoxPacketClass>();
  bbox->XMin = -100.0f;
  bbox->YMin = -200.0f;
  bbox->XMax = 100.0f;
  bbox->YMax = 200.0f;
  Run(*bbox);
  const ServerParametersStruct& p = Client->Get_Server_Parameters();
  EXPECT_EQ(p.XMin, -100.0f);
  EXPECT_EQ(p.YMax, 200.0f);
  EXPECT_EQ(p.ZBandMin, -10.0f);
  EXPECT_EQ(p.FogFar, 50.0f);
  EXPECT_EQ(p.MaxTilt, 0.5f);
  EXPECT_FALSE(p.AutoLevel);
  EXPECT_EQ(p.DecaySpin, 0.25f);
  auto zband = Make<SetZBandPacketClass>();
  zband->Min = -3.0f;
  zband->Max = 4.0f;
  Run(*zband);
  EXPECT_EQ(p.ZBandMin, -3.0f);
  EXPECT_EQ(p.ZBandMax, 4.0f);
  EXPECT_EQ(p.XMax, 100.0f);
  EXPECT_EQ(Log(), std::vector<std::string>{"sector 1203"});

  auto manufacture = Make<ManufactureSetPacketClass>();
  manufacture->ManufactureID = 88;
  Run(*manufacture);
  EXPECT_EQ(Client->Get_Manufacture_Lab_ID(), 88);
}

TEST_F(SessionWorldPackets, SoundsStayOnTheSixteenChannels) {
  ReportCapture reports;
  auto sound = Make<SoundPacketClass>();
  sound->SoundNameLength = 6;
  sound->SoundName = std::make_unique<char[]>(6);
  std::snprintf(sound->SoundName.get(), 6, "horn1");
  sound->Channel = 15;
  Run(*sound);
  sound->Queue = 1;
  sound->Channel = 0;
  Run(*sound);
  for (int32_t bad : {16, -1}) {
    sound->Channel = bad;
    Run(*sound);
  }
  EXPECT_EQ(Log(), (std::vector<std::string>{"play horn1 15", "queue horn1 0"}));
  EXPECT_TRUE(reports.Contains("SOUND_CHANNEL_COUNT"));

  Log().clear();
  auto command = Make<SoundCommandPacketClass>();
  command->Command = 1;
  command->Channel = 3;
  Run(*command);
  command->Command = 0;
  Run(*command);
  command->Command = 7;
  Run(*command);
  command->Command = 0;
  command->Channel = 16;
  Run(*command);
  EXPECT_EQ(Log(), (std::vector<std::string>{"stop 3", "clear 3", "stop 3"}));

  Log().clear();
  command->Command = 2;
  command->Channel = 400;
  Run(*command);
  ASSERT_EQ(Log().size(), 32u);
  EXPECT_EQ(Log()[30], "stop 15");
  EXPECT_EQ(Log()[31], "clear 15");
}

}  // namespace worldpackets
