// The space client's handlers of starbase avatars, lounge characters, talk trees, verbs, navigation
// entries, the radar's warp index, emotes and looting, against recording stand-ins of the session's
// starbase view, windows, verb manager and HUD and social areas.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/Packets/pk_player_object_relationship.h"
#include "app/Packets/pkfindmember.h"
#include "app/Client/session/emote_data.h"
#include "app/Packets/pkjobemote.h"
#include "app/Packets/pknavigation.h"
#include "app/Packets/pksound_skill.h"
#include "app/Packets/pktalktree.h"
#include "app/Packets/pkverb.h"
#include "app/kernel/options.h"
#include "tests/support/report_capture.h"
#include "tests/support/session_area_doubles.h"

namespace travelpackets {

std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}
// SetUp puts this back to 2 for each test; -1 plays the part of a starbase with no active
// interface.
int ShownRoom = 2;
bool HasParts = true;  // the navigation data, radar, cockpit gutter data and job board the areas look for

// Puts a comma after each id, so {1, 5} becomes "1,5," and an empty set becomes an empty text. The
// set iterates in ascending order, so the expected text does not depend on the order in which ids
// were filled in.
std::string Ids(const std::set<int32_t>& ids) {
  std::string text;
  for (int32_t id : ids) text += std::to_string(id) + ",";
  return text;
}

class TravelStarbaseView : public sessiontest::NullStarbaseView {
 public:
  // Reads the global on each call, so a test can change the room between two messages without
  // touching the view.
  int32_t Shown_Room() override { return ShownRoom; }
  void Show_Lounge_NPCs(const LoungeNPCPacketClass&) override { Log().push_back("lounge"); }
};

class TravelTalkWindow : public sessiontest::NullTalkWindow {
 public:
  void Set_Talk_Tree(const TalkTreePacketClass&) override { Log().push_back("talk tree"); }
  void Talk_Tree_Action(int32_t a) override { Log().push_back("talk action " + std::to_string(a)); }
};

class TravelVerbs : public sessiontest::NullVerbs {
 public:
  void Set_Object_Verbs(int32_t id, const std::set<int32_t>& v) override {
    Log().push_back("verbs " + std::to_string(id) + " " + Ids(v));
  }
  // Dropped ids are written before added ones: drops {1} and adds {9} on object 40 give "verb
  // update 40 -1, +9,".
  void Change_Object_Verbs(int32_t id, const std::set<int32_t>& d, const std::set<int32_t>& a) override {
    Log().push_back("verb update " + std::to_string(id) + " -" + Ids(d) + " +" + Ids(a));
  }
};

class TravelChatPanel : public sessiontest::NullChatPanel {
 public:
  void Show_Find_Results(const FindMemberPacketClass&) override { Log().push_back("finder"); }
};

class TravelHud : public sessiontest::NullHudArea {
 public:
  void Update_Starbase_Avatar(SpaceClientClass*, const StarbaseAvatarUpdatePacketClass& u) override {
    Log().push_back("avatar " + std::to_string(u.AvatarID));
  }
  void Move_Starbase_Avatar(SpaceClientClass*, int32_t id, int32_t room) override {
    Log().push_back("move " + std::to_string(id) + " to " + std::to_string(room));
  }
  bool Set_Navigation(ClientObjectClass* o, const NavigationPacketClass&) override {
    Log().push_back("nav " + std::to_string(o->Get_Game_ID()));
    return HasParts;
  }
  void Remove_Navigation(ClientObjectClass* o) override { Log().push_back("nav removed " + std::to_string(o->Get_Game_ID())); }
  bool Set_Warp_Index(SpaceClientClass*, int32_t i) override {
    Log().push_back("warp index " + std::to_string(i));
    return HasParts;
  }
  // Grants the loot whatever HasParts says, so only a missing object can keep a loot message out
  // of the log.
  bool Allow_Loot(SpaceClientClass*, ClientObjectClass* o) override {
    Log().push_back("loot " + std::to_string(o->Get_Game_ID()));
    return true;
  }
  void Apply_Relationship(SpaceClientClass*, const PlayerObjectRelationshipPacket&) override { Log().push_back("relationship"); }
  void Apply_Reaction_Updates(SpaceClientClass*, const PlayerObjectReactionUpdatePacket&) override { Log().push_back("reactions"); }
  void Apply_Attacker_Updates(SpaceClientClass*, const PlayerObjectIsAttackingUpdatePacket&) override { Log().push_back("attackers"); }
  void Show_Incapacitance(SpaceClientClass*, const IncapacitanceDetailsPacket&) override { Log().push_back("incapacitance"); }
  void Open_Harvest_Window(SpaceClientClass*, bool open) override {
    Log().push_back(std::string("harvest ") + (open ? "open" : "closed"));
  }
  bool Set_Click_Indicator(SpaceClientClass*, ClientObjectClass* o, bool on) override {
    Log().push_back("indicator " + std::to_string(o->Get_Game_ID()) + (on ? " on" : " off"));
    return HasParts;
  }
};

// The job board is the starbase view's, open when the view has one.
class TravelSocial : public sessiontest::NullSocialArea {
 public:
  // Needs both the view and HasParts. Before Attach_Parts the client has no starbase view, so the
  // answer is false and the job messages leave no lines.
  bool Has_Job_Board(SpaceClientClass* client) override { return client->Peek_Starbase_View() != nullptr && HasParts; }
  void Set_Job_List(SpaceClientClass*, const JobListPacketClass&) override { Log().push_back("job list"); }
  void Set_Job_Description(SpaceClientClass*, const JobDescriptionPacketClass&) override { Log().push_back("job description"); }
  void Delete_Job(SpaceClientClass*, int32_t id) override { Log().push_back("job deleted " + std::to_string(id)); }
  void Job_Accept_Reply(SpaceClientClass*, const JobAcceptReplyPacketClass&) override { Log().push_back("job reply"); }
};

class TravelTestClient : public SpaceClientClass {
 public:
  explicit TravelTestClient(const SessionAreas& areas) : SpaceClientClass(nullptr, areas) {}
  using SpaceClientClass::ChatPanel;
  using SpaceClientClass::MainView;
  using SpaceClientClass::StarbaseView;
  using SpaceClientClass::TalkWindow;
  using SpaceClientClass::VerbManager;
};

// Builds the message from an empty raw packet, so a test has to set each field its expectation
// depends on. Reading the empty packet may itself raise reports; a test that counts reports clears
// them after its last Make.
template <typename Packet>
std::unique_ptr<Packet> Make() {
  RawPacketClass raw(Packet::TYPE, 0);
  return std::make_unique<Packet>(raw);
}

class SessionTravelPackets : public ::testing::Test {
 protected:
  // The log and the globals outlive a single test, so they are reset here. The options instance is
  // created before the client and destroyed after it in TearDown; keep that nesting.
  void SetUp() override {
    Log().clear();
    ShownRoom = 2;
    HasParts = true;
    OptionsClass::Create_Instance(ClientRenderSettings{});
    Client = std::make_unique<TravelTestClient>(sessiontest::SessionAreasOf(nullptr, &Hud, &Social));
    Client->Add_Object(new ClientObjectClass(Client->Get_Object_Session(), 0, 40));
  }
  void TearDown() override {
    Client->MainView = nullptr;
    Client->StarbaseView = nullptr;
    Client->TalkWindow = nullptr;
    Client->VerbManager = nullptr;
    Client->ChatPanel = nullptr;
    Client.reset();
    OptionsClass::Destroy_Instance();
  }
  // Expects true in the failing cases as well: a message whose object, view or window is missing
  // still counts as processed. Such cases are told apart by the log and the reports.
  void Run(PacketClass& message) { EXPECT_TRUE(message.Process_Packet(Client.get())); }
  // Leaves the chat panel out; the one test that needs it sets it itself.
  void Attach_Parts() {
    Client->MainView = &Main;
    Client->StarbaseView = &Starbase;
    Client->TalkWindow = &Talk;
    Client->VerbManager = &Verbs;
  }

  TravelHud Hud;
  TravelSocial Social;
  sessiontest::NullMainView Main;
  TravelStarbaseView Starbase;
  TravelTalkWindow Talk;
  TravelVerbs Verbs;
  TravelChatPanel Panel;
  std::unique_ptr<TravelTestClient> Client;
};

TEST_F(SessionTravelPackets, StarbaseTalkAndVerbMessagesReachTheirWindowsWhenThereAreAny) {
  auto update = Make<StarbaseAvatarUpdatePacketClass>();
  update->AvatarID = 7;
  update->Room = 2;
  auto room = Make<StarbaseAvatarRoomUpdatePacketClass>();
  room->AvatarID = 7;
  room->NewRoom = 3;
  auto lounge = Make<LoungeNPCPacketClass>();
  auto tree = Make<TalkTreePacketClass>();
  auto action = Make<TalkTreeActionPacketClass>();
  action->Action = 4;
  auto verbs = Make<VerbListPacketClass>();
  verbs->GameID = 40;
  verbs->Verbs = {1, 5};
  auto verb_update = Make<VerbUpdatePacketClass>();
  verb_update->GameID = 40;
  verb_update->Drops = {1};
  verb_update->Adds = {9};
  // Holds plain pointers to messages owned above, so the same seven objects are processed in both
  // passes.
  PacketClass* all[] = {update.get(), room.get(), lounge.get(), tree.get(), action.get(), verbs.get(), verb_update.get()};

  for (PacketClass* message : all) Run(*message);
  EXPECT_TRUE(Log().empty()) << "no starbase view, talk window or verb manager: " << (Log().empty() ? "" : Log()[0]);

  Attach_Parts();
  for (PacketClass* message : all) Run(*message);
  // The avatar update passes because its room 2 equals ShownRoom. The move is logged although its
  // new room 3 is not the one shown, so the destination does not filter it.
  EXPECT_EQ(Log(), (std::vector<std::string>{"avatar 7", "move 7 to 3", "lounge", "talk tree", "talk action 4",
                                             "verbs 40 1,5,", "verb update 40 -1, +9,"}));

  // Another room than the one shown, or no active interface: the avatars stay.
  Log().clear();
  // Room 5 against the shown room 2: the update is dropped.
  update->Room = 5;
  Run(*update);
  ShownRoom = -1;
  // Both rooms are now -1 and therefore equal, yet nothing may be logged. A handler that merely
  // compared the two numbers would fail here; -1 has to be ruled out on its own.
  update->Room = -1;
  Run(*update);
  Run(*room);
  EXPECT_TRUE(Log().empty());
}

TEST_F(SessionTravelPackets, ObjectMessagesNeedTheirObjectAndItsParts) {
  ReportCapture reports;
  Attach_Parts();
  auto nav = Make<NavigationPacketClass>();
  nav->GameID = 40;
  auto nav_delete = Make<NavDeletePacketClass>();
  nav_delete->GameID = 40;
  auto warp = Make<WarpIndexPacketClass>();
  warp->Index = 6;
  auto emote = Make<NotifyEmotePacketClass>();
  emote->GameID = 40;
  emote->Emote = 3;
  auto loot = Make<LootHulkPermissionPacketClass>();
  loot->HulkGameID = 40;
  reports.Clear();  // what reading the empty messages reported
  // The casts give the braced list a single element type, without which the loop could not deduce
  // it.
  for (PacketClass* message : {(PacketClass*)nav.get(), (PacketClass*)nav_delete.get(), (PacketClass*)warp.get(),
                               (PacketClass*)emote.get(), (PacketClass*)loot.get()}) {
    Run(*message);
  }
  EXPECT_EQ(Log(), (std::vector<std::string>{"nav 40", "nav removed 40", "warp index 6", "loot 40"}));
  // The emote joined the object's own queue.
  ASSERT_NE(Get_Emote_Data(*Client->Find_Object(40)), nullptr);
  EXPECT_EQ(Get_Emote_Data(*Client->Find_Object(40))->Get_Queue_Length(), 1u);
  EXPECT_EQ(reports.Count(), 0u);

  // Without the object, or without the parts the object or view should have: reported.
  Log().clear();
  // Object 40 still exists, so the navigation and warp calls reach the HUD, which now answers
  // false; that answer is what gets reported.
  HasParts = false;
  Run(*nav);
  EXPECT_TRUE(reports.Has("!nav"));
  Run(*warp);
  EXPECT_TRUE(reports.Has("!radar"));
  // No object has the id 99, so these messages fail at the lookup, before the HUD is asked.
  nav->GameID = nav_delete->GameID = emote->GameID = loot->HulkGameID = 99;
  reports.Clear();
  Run(*nav);
  Run(*nav_delete);
  Run(*emote);
  // One report each for navigation, its removal and the emote. The loot message runs after this
  // count, so the test does not say whether it reports.
  EXPECT_EQ(reports.Count(), 3u);
  EXPECT_TRUE(reports.Has("!co"));
  // Cleared again so that the final emptiness check covers exactly the loot message and the warp
  // index without a main view.
  Log().clear();
  Run(*loot);
  Client->MainView = nullptr;
  Run(*warp);
  EXPECT_TRUE(reports.Has("!mainview"));
  EXPECT_TRUE(Log().empty());
}

TEST_F(SessionTravelPackets, JobsFinderRelationshipsAndCockpitMessagesAreHandedOn) {
  auto list = Make<JobListPacketClass>();
  auto description = Make<JobDescriptionPacketClass>();
  auto remove = Make<JobDeletePacketClass>();
  remove->JobID = 12;
  auto reply = Make<JobAcceptReplyPacketClass>();
  auto finder = Make<FindMemberPacketClass>();
  auto relationship = Make<PlayerObjectRelationshipPacket>();
  auto reactions = Make<PlayerObjectReactionUpdatePacket>();
  auto attackers = Make<PlayerObjectIsAttackingUpdatePacket>();
  auto details = Make<IncapacitanceDetailsPacket>();
  auto harvest = Make<OpenInterfacePacketClass>();
  PacketClass* all[] = {list.get(), description.get(), remove.get(), reply.get(), finder.get(), relationship.get(),
                        reactions.get(), attackers.get(), details.get(), harvest.get()};
  for (PacketClass* message : all) Run(*message);
  // The HUD area is present from SetUp, so these three get through without any view. The
  // incapacitance and harvest messages also end in the HUD, but stay silent until the parts are
  // attached.
  EXPECT_EQ(Log(), (std::vector<std::string>{"relationship", "reactions", "attackers"})) << "no views or windows";

  Log().clear();
  Attach_Parts();
  Client->ChatPanel = &Panel;
  for (PacketClass* message : all) Run(*message);
  // The harvest message with UIChange untouched opened the window in the loop; the value 1 closes
  // it.
  harvest->UIChange = 1;
  Run(*harvest);
  ReportCapture reports;
  // An interface type the handler does not take: it is reported and adds no line, so the expected
  // log ends with "harvest closed" from the run before.
  harvest->UIType = 2;
  Run(*harvest);
  EXPECT_TRUE(reports.Has("false"));
  EXPECT_EQ(Log(), (std::vector<std::string>{"job list", "job description", "job deleted 12", "job reply", "finder",
                                             "relationship", "reactions", "attackers", "incapacitance", "harvest open",
                                             "harvest closed"}));
  Client->ChatPanel = nullptr;

  // Click indicators need the object and its gutter data.
  Log().clear();
  auto click = Make<ClickIndicatorPacketClass>();
  click->ObjID = 40;
  click->TurnOn = 1;
  Run(*click);
  EXPECT_EQ(Log(), std::vector<std::string>{"indicator 40 on"});
  // The object is found and the HUD is called, but its false answer is reported as missing gutter
  // data.
  HasParts = false;
  Run(*click);
  EXPECT_TRUE(reports.Has("!gdata"));
  // SetUp added only object 40, so 41 fails at the lookup. The capture is not cleared in between;
  // the different report texts keep the two cases apart.
  click->ObjID = 41;
  Run(*click);
  EXPECT_TRUE(reports.Has("!co"));
}

}  // namespace travelpackets
