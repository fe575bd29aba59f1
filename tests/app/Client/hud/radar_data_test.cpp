// The data binder (binding, making on demand, removal order, navigation and emote data going with their
// object), the standings' colours from "gutter_color.ini" with the rule that picks them and the three
// standing messages, and the radar colour of a frame (pulse and blink).

#include <gtest/gtest.h>

#include <cmath>

#include "app/Client/hud/navigation_data.h"
#include "app/Client/hud/radar_data.h"
#include "app/Client/interface/signal_map.h"
#include "app/Client/session/emote_data.h"
#include "app/Packets/pk_player_object_relationship.h"
#include "app/Packets/pknavigation.h"
#include "radar_fixture.h"
#include "tests/support/report_capture.h"

namespace radartest {

// Compares channel by channel with a small absolute tolerance, since the colours are read from
// text or blended. The text in what names the case when a check inside a loop fails.
void Expect_Color(const Vector3& got, const Vector3& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

// Builds a packet from a raw one that carries just the type's own number and no received content,
// so a test sets each field it depends on before handing the packet over.
template <typename Packet>
std::unique_ptr<Packet> Make() {
  RawPacketClass raw(Packet::TYPE, 0);
  return std::make_unique<Packet>(raw);
}

// A data kind of its own (the gutter's slot) whose destructor asks the binder for its own kind.
class ProbeData : public ClientObjectDataClass {
 public:
  static constexpr int BINDER_KIND = DataBinder::KIND_GUTTER;
  explicit ProbeData(ClientObjectClass* object) : ClientObjectDataClass(object) {}
  // Runs while the base part, and with it the object pointer, is still there to be asked. Both
  // lookups are made without creating, so that the destructor does not bind new data to an object
  // that is being cleared.
  ~ProbeData() override {
    SawOwnKind = DataBinder::Has<ProbeData>(Peek_Client_Object());
    SawRadar = DataBinder::Get_Radar_Data(Peek_Client_Object(), false) != nullptr;
    ++Destroyed;
  }
  // The flags start as true so that the false a test expects can come only from a destructor that
  // really ran. They are static because the instance is gone by the time they are read.
  static inline bool SawOwnKind = true;
  static inline bool SawRadar = true;
  static inline int Destroyed = 0;
};

using DataBinderTest = RadarFixture;

TEST_F(DataBinderTest, MakesOnDemandOnlyAndRemovesEverythingInOrder) {
  ClientObjectClass* ship = Add(0, 5);
  // The second argument decides whether missing data is made. With false the call is a pure
  // lookup, and it leaves no empty table behind either.
  EXPECT_EQ(DataBinder::Get_Radar_Data(ship, false), nullptr);
  EXPECT_FALSE(DataBinder::Has_Value_Map(DataBinder::KIND_RADAR)) << "a lookup makes no table";

  RadarDataClass* radar = DataBinder::Get_Radar_Data(ship, true);
  ASSERT_NE(radar, nullptr);
  // Asking again with true must return the data already bound; a second instance would lose what
  // the first one holds.
  EXPECT_EQ(DataBinder::Get_Radar_Data(ship, true), radar);
  EXPECT_EQ(radar->Peek_Client_Object(), ship);
  EXPECT_EQ(radar->Get_Space_Client(), Client.get());
  ASSERT_NE(DataBinder::Get<ProbeData>(ship, true), nullptr);
  ASSERT_NE(DataBinder::Get_Navigation_Data(ship, true), nullptr);
  ASSERT_NE(DataBinder::Get_Emote_Data(ship, true), nullptr);

  // A second object with navigation data alone: its entry must survive the removal, and so must
  // the table that holds it.
  ClientObjectClass* other = Add(0, 6);
  DataBinder::Get_Navigation_Data(other, true);

  // The counter is shared by all instances, so it is set back before the removal that is to be
  // counted.
  ProbeData::Destroyed = 0;
  DataBinder::Remove_All(ship);
  EXPECT_EQ(ProbeData::Destroyed, 1);
  EXPECT_FALSE(ProbeData::SawOwnKind) << "unbound before its destructor";
  EXPECT_FALSE(ProbeData::SawRadar) << "radar goes before the gutter's kind";
  EXPECT_EQ(DataBinder::Get_Radar_Data(ship, false), nullptr);
  EXPECT_EQ(DataBinder::Get_Navigation_Data(ship, false), nullptr);
  EXPECT_EQ(DataBinder::Get_Emote_Data(ship, false), nullptr);
  // A table goes away with its last entry. Radar and gutter data were bound to the ship alone, so
  // both tables disappear, while navigation still has an entry for the other object.
  EXPECT_FALSE(DataBinder::Has_Value_Map(DataBinder::KIND_RADAR));
  EXPECT_FALSE(DataBinder::Has_Value_Map(DataBinder::KIND_GUTTER));
  EXPECT_TRUE(DataBinder::Has_Value_Map(DataBinder::KIND_NAVIGATION)) << "the other object keeps its own";
}

// The session's navigation messages reach the HUD's navigation data of their object.
TEST_F(DataBinderTest, NavigationMessagesSetInPlaceAndDeleteOnlyTheirOwnData) {
  ClientObjectClass* point = Add(11, 9);
  auto nav = Make<NavigationPacketClass>();
  nav->GameID = 9;
  nav->Signature = 250.0f;
  nav->PlayerHasVisited = 1;
  nav->NavType = 1;
  nav->IsHuge = 0;
  {
    // The first message for a known object makes its navigation data without any report.
    ReportCapture reports;
    Client->On_Navigation(*nav);
    EXPECT_TRUE(reports.Texts().empty());
  }
  NavigationDataClass* data = DataBinder::Get_Navigation_Data(point, false);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->Signature, 250.0f);
  EXPECT_TRUE(data->PlayerHasVisited);
  nav->Signature = 10.0f;
  nav->IsHuge = 1;
  Client->On_Navigation(*nav);
  EXPECT_EQ(DataBinder::Get_Navigation_Data(point, false), data) << "the same data, overwritten";
  EXPECT_EQ(data->Signature, 10.0f);
  EXPECT_TRUE(data->IsHuge);

  {
    ReportCapture reports;
    // A null packet is reported and the values set by the last message stay.
    data->Set_From_Packet(nullptr);
    EXPECT_TRUE(reports.Has("!packet"));
    EXPECT_EQ(data->Signature, 10.0f);
  }

  // Radar data on the same object shows below that deleting navigation data leaves the other kinds
  // bound.
  RadarDataClass* radar = DataBinder::Get_Radar_Data(point, true);
  // Object 10 is known to the session but has no navigation data, so the first delete finds its
  // object and nothing to remove. Object 9 must keep its data through that.
  Add(11, 10);
  auto remove = Make<NavDeletePacketClass>();
  remove->GameID = 10;
  Client->On_Nav_Delete(*remove);  // nothing to delete
  EXPECT_EQ(DataBinder::Get_Navigation_Data(point, false), data);
  remove->GameID = 9;
  Client->On_Nav_Delete(*remove);
  EXPECT_EQ(DataBinder::Get_Navigation_Data(point, false), nullptr);
  EXPECT_EQ(DataBinder::Get_Radar_Data(point, false), radar);
  // A message for an object the session does not know is reported and changes nothing.
  ReportCapture reports;
  nav->GameID = 404;
  remove->GameID = 404;
  Client->On_Navigation(*nav);
  Client->On_Nav_Delete(*remove);
  // One report for each of the two messages, since both look up the unknown id 404.
  EXPECT_EQ(reports.Count(), 2u);
  EXPECT_TRUE(reports.Contains("!co"));
}

TEST_F(DataBinderTest, AnObjectDyingMidEmoteGetsItsOwnMotionBackFirst) {
  ClientObjectClass* ship = Add(0, 5, {10, 0, 0});
  // The address of the ship's own motion state, kept to recognise it after the emote has put
  // another in its place.
  PositionalStateClass* own = &ship->Get_Positional_State();
  Queue_Emote(*ship, 3);
  Client->Set_Current_Time(1000);
  Update_Object_Emote(*ship);
  // Makes sure the emote really took over the motion; without this the check after the removal
  // would pass even if nothing had been swapped.
  ASSERT_NE(&ship->Get_Positional_State(), own);
  // Removing the emote data has to hand the ship its own state back, or the ship would be left
  // with a motion that belonged to the removed emote.
  DataBinder::Remove_All(ship);
  EXPECT_EQ(&ship->Get_Positional_State(), own);
  EXPECT_EQ(Get_Emote_Data(*ship), nullptr);
  Remove(ship);  // and the rest of the object goes quietly
}

// ---- standings and their colours ----

using RelationshipColorsTest = RadarFixture;

TEST_F(RelationshipColorsTest, PairsReadFromTheFileWithTheirFallbacks) {
  // The first section leaves entries out, the second has entries that cannot be read or lie out of
  // range. A missing second colour repeats the first, while a missing first colour turns the pair
  // grey and is reported.
  Folder.Write_Text("pairs.ini",
                    "[OnlyOne]\nTarget1=0.2,0.4,0.6\nNotTarget1=1,1,1\nNotTarget2=0,0,0\n"
                    "[Bad]\nTarget1=red\nTarget2=0.5,0.5\nMouse1=nan,0,0\nNotTarget1=2,-1,0.5\n");
  ReportCapture reports;
  Load_Relationship_Colors("pairs.ini");
  const RelationshipColors one = Find_Relationship_Colors("OnlyOne");
  Expect_Color(one.Target.Color1, {0.2f, 0.4f, 0.6f}, "Target1");
  Expect_Color(one.Target.Color2, {0.2f, 0.4f, 0.6f}, "a missing Target2 repeats Target1");
  Expect_Color(one.Mouse.Color1, RELATIONSHIP_GREY, "no Mouse1: grey");
  Expect_Color(one.Mouse.Color2, RELATIONSHIP_GREY, "no Mouse1: grey");
  Expect_Color(one.NotTarget.Color2, {0, 0, 0}, "the other pairs still read");
  EXPECT_TRUE(reports.Has("!color_1_entry"));

  reports.Clear();
  const RelationshipColors bad = Find_Relationship_Colors("Bad");
  Expect_Color(bad.Target.Color1, RELATIONSHIP_GREY, "words");
  Expect_Color(bad.Target.Color2, RELATIONSHIP_GREY, "two numbers");
  Expect_Color(bad.Mouse.Color1, RELATIONSHIP_GREY, "not a number");
  // Numbers out of range are still numbers: 2 becomes 1 and -1 becomes 0, where text and nan give
  // grey for the whole colour.
  Expect_Color(bad.NotTarget.Color1, {1, 0, 0.5f}, "held to 0..1");

  reports.Clear();
  // A file that cannot be loaded is reported and must not wipe the colours already read.
  Load_Relationship_Colors("missing.ini");
  EXPECT_TRUE(reports.Contains("Failed to load gutter color ini (missing.ini)"));
  Expect_Color(Find_Relationship_Colors("OnlyOne").Target.Color1, {0.2f, 0.4f, 0.6f}, "the table stays");
}

TEST_F(RelationshipColorsTest, TheRulePicksTheFirstMatchingStanding) {
  ClientObjectClass* planet = Add(3, 20);
  ClientObjectClass* npc = Add(0, 21);
  ClientObjectClass* mate = Add(1, 22);
  ClientObjectClass* stranger = Add(1, 23);
  // Puts the id of mate into the group's first slot; stranger has the same object type but is in
  // no slot, so the two rows differ by membership alone.
  Set_Group_Member(0, 22);
  struct Case {
    ClientObjectClass* Object;
    int32_t Reaction;
    bool Attacking;
    const char* Standing;
    Vector3 Target1;
  };
  // The order of the rule shows in the rows where several standings fit. The planet is Neutral
  // even with reaction 0 and attacking; attacking wins over Group and over a friendly reaction;
  // the stranger is Player although its reaction is 2. The reaction decides for the npc while it
  // is not attacking.
  const Case cases[] = {
      {planet, 0, true, "Neutral", {0.1f, 0.1f, 0.1f}},
      {npc, 0, false, "KOS", {0.9f, 0, 0}},
      {npc, 1, false, "Shun", {0.8f, 0.8f, 0}},
      {npc, 2, false, "Friendly", {0, 0.8f, 0}},
      {npc, 3, false, "Adore", {0.7f, 0, 0.7f}},
      {npc, 2, true, "Attacking", {1, 0, 0}},
      {mate, 2, false, "Group", {0, 0, 1}},
      {mate, 2, true, "Attacking beats Group", {1, 0, 0}},
      {stranger, 2, false, "Player", {0, 1, 1}},
  };
  for (const Case& c : cases) {
    c.Object->Set_Relationship({c.Reaction, c.Attacking});
    Expect_Color(Get_Relationship_Colors(Client.get(), c.Object).Target.Color1, c.Target1, c.Standing);
  }
  EXPECT_TRUE(Is_Group_Member(Client.get(), mate));
  EXPECT_FALSE(Is_Group_Member(Client.get(), npc)) << "only player ships";
  {
    ReportCapture reports;
    // Reactions 0 to 3 have a standing of their own. Any other value, such as 9, must not be used
    // as an index; it is reported and treated as Shun.
    npc->Set_Relationship({9, false});
    Expect_Color(Get_Relationship_Colors(Client.get(), npc).Target.Color1, {0.8f, 0.8f, 0}, "unknown reaction: Shun");
    EXPECT_TRUE(reports.Has("0"));
  }
}

TEST_F(RelationshipColorsTest, ReloadingInANewGameTakesEffectAndAMissingSectionFallsBackToGrey) {
  ClientObjectClass* npc = Add(0, 21);
  npc->Set_Relationship({3, false});
  Expect_Color(Get_Relationship_Colors(Client.get(), npc).Target.Color1, {0.7f, 0, 0.7f}, "first game");
  Clear_Relationship_Colors();
  // The second file has no Adore section, the standing of reaction 3, so the lookup must not
  // answer with the colour of the first game.
  Folder.Write_Text("gutter_color.ini", "[KOS]\nTarget1=0.5,0.5,0.5\n");
  Load_Relationship_Colors("gutter_color.ini");
  ReportCapture reports;
  Expect_Color(Get_Relationship_Colors(Client.get(), npc).Target.Color1, RELATIONSHIP_GREY, "no Adore now");
  EXPECT_TRUE(reports.Contains("Failed to lookup gutter color Adore"));
  // Reaction 0 picks KOS, the one section the new file does have, which shows that the grey above
  // came from the missing section and not from a failed load.
  npc->Set_Relationship({0, false});
  Expect_Color(Get_Relationship_Colors(Client.get(), npc).Target.Color1, {0.5f, 0.5f, 0.5f}, "the new file's KOS");
}

// Counts the change events of the object it is connected to. The parameters of On_Change must
// match what the signal map passes for this event and object type.
struct EventCounter {
  void On_Change(PlayerObjectRelationshipChangeEvent*, ClientObjectClass*) { ++Count; }
  int Count = 0;
};

TEST_F(RelationshipColorsTest, TheThreeMessagesChangeStandingsAndSkipUnknownObjects) {
  ClientObjectClass* a = Add(0, 31);
  ClientObjectClass* b = Add(0, 32);
  a->Set_Relationship({2, false});
  EventCounter counter;
  Get_Global_Signal_Map().Connect<ClientObjectClass>(a, &counter, &EventCounter::On_Change);

  auto same = Make<PlayerObjectRelationshipPacket>();
  same->ObjectID = 31;
  // The same reaction the object already has: listeners are told of each message for the object,
  // not just of a difference.
  same->Reaction = 2;
  Apply_Relationship_Packet(Client.get(), *same);
  EXPECT_EQ(counter.Count, 1) << "emitted also without a change";

  auto reactions = Make<PlayerObjectReactionUpdatePacket>();
  // The unknown id stands first on purpose, so an update that stopped at it would leave both 32
  // and 31 unchanged.
  reactions->Entries = {{999, 0}, {32, 3}, {31, 0}};
  {
    ReportCapture reports;
    Apply_Reaction_Updates(Client.get(), *reactions);
    EXPECT_TRUE(reports.Has("!object"));
  }
  EXPECT_EQ(b->Get_Relationship().Reaction, 3) << "entries after an unknown id still apply";
  EXPECT_EQ(a->Get_Relationship().Reaction, 0);

  // The reaction update above set it to 0; back at 2, the checks below can tell a kept reaction
  // from one that was reset.
  a->Set_Relationship({2, false});
  auto attackers = Make<PlayerObjectIsAttackingUpdatePacket>();
  attackers->Attacking = 1;
  // One Attacking flag applies to the whole list of ids. The message carries no reaction, so the
  // one held by the object has to be kept for when the attack ends.
  attackers->ObjectIDs = {31, 12345};
  Apply_Attacker_Updates(Client.get(), *attackers);
  EXPECT_TRUE(a->Get_Relationship().IsAttacking);
  EXPECT_EQ(a->Get_Relationship().Reaction, 2) << "the reaction stays";
  Expect_Color(Get_Relationship_Colors(Client.get(), a).Target.Color1, {1, 0, 0}, "attacking");
  attackers->Attacking = 0;
  // The same list with the flag at 0 ends the attack, and the colour falls back to that of
  // reaction 2.
  Apply_Attacker_Updates(Client.get(), *attackers);
  Expect_Color(Get_Relationship_Colors(Client.get(), a).Target.Color1, {0, 0.8f, 0}, "friendly again");
  // The map holds a pointer to the local counter, so the connection has to end before the counter
  // goes out of scope.
  Get_Global_Signal_Map().Disconnect<ClientObjectClass>(a, &counter, &EventCounter::On_Change);
}

// ---- the radar colour ----

using RadarColorTest = RadarFixture;

TEST_F(RadarColorTest, TargetsPulseOthersBlinkAndStandingEventsRecolour) {
  ClientObjectClass* npc = Add(0, 40);
  npc->Set_Relationship({2, false});
  RadarDataClass* radar = DataBinder::Get_Radar_Data(npc, true);
  ASSERT_NE(radar, nullptr);

  // Friendly NotTarget: green then blue; the blink shows Color2 up to 1000 included.
  radar->Update_Color_At(1000);
  // The blink has a period of 2000 ms: a remainder up to 1000 shows Color2, and from 1001 on
  // Color1.
  Expect_Color(radar->Get_Color(), {0, 0, 1}, "t mod 2000 = 1000");
  radar->Update_Color_At(1001);
  Expect_Color(radar->Get_Color(), {0, 1, 0}, "t mod 2000 = 1001");

  // Attacking Target: red to white, pulsing over a second.
  npc->Set_Relationship({2, true});
  // The radar data was made while the npc was friendly, so the red checked below also shows that a
  // later change of standing reaches data that already exists.
  radar->Set_Highlight(RadarDataClass::HIGHLIGHT_TARGET);
  radar->Update_Color_At(5000);
  Expect_Color(radar->Get_Color(), {1, 1, 1}, "on the second: Color2");
  radar->Update_Color_At(5500);
  Expect_Color(radar->Get_Color(), {1, 0, 0}, "half a second later: Color1");
  radar->Update_Color_At(5250);
  // A quarter of the way through the second the pulse is halfway between white and red, so green
  // and blue are both 0.5 while red stays 1.
  Expect_Color(radar->Get_Color(), {1, 0.5f, 0.5f}, "pink between");
  radar->Set_Highlight(RadarDataClass::HIGHLIGHT_NONE);
  radar->Update_Color_At(5250);
  // 5250 mod 2000 is 1250, in the Color1 half of the blink. At the same time the pulse gave pink,
  // so the new highlight counts from the next update.
  Expect_Color(radar->Get_Color(), {1, 0, 0}, "at once the blink of NotTarget");

  radar->Set_Highlight(7);
  radar->Update_Color_At(10);
  Expect_Color(radar->Get_Color(), {0, 0, 0}, "an unknown highlight is black");

  // An event from another object changes nothing.
  ClientObjectClass* other = Add(0, 41);
  ReportCapture reports;
  PlayerObjectRelationshipChangeEvent event;
  // Sets the colours back to friendly before the handler is called directly with the wrong object,
  // which must be reported and leave them alone.
  npc->Set_Relationship({2, false});
  radar->On_Relationship_Change(&event, other);
  EXPECT_TRUE(reports.Has("object != Peek_Client_Object()"));
  Expect_Color(radar->Peek_Colors().Target.Color1, {0, 0.8f, 0}, "still friendly");
}

TEST_F(RadarColorTest, LeavingTheGroupSwitchesGroupColoursToPlayerColours) {
  ClientObjectClass* mate = Add(1, 50);
  // The ship joins the group before its radar data is made, so the data has to find the membership
  // when it is created.
  Set_Group_Member(2, 50);
  RadarDataClass* radar = DataBinder::Get_Radar_Data(mate, true);
  EXPECT_TRUE(radar->Is_Group_Member());
  Expect_Color(radar->Peek_Colors().Target.Color1, {0, 0, 1}, "Group");
  // Id 0 empties the slot. The test changes the slot directly, so it also emits the group event
  // itself to tell the radar data.
  Set_Group_Member(2, 0);
  ClientGroupEvent event;
  Get_Global_Signal_Map().Emit<ClientObjectClass>(mate, &event);
  EXPECT_FALSE(radar->Is_Group_Member());
  Expect_Color(radar->Peek_Colors().Target.Color1, {0, 1, 1}, "Player");
}

TEST_F(RadarColorTest, ARescueBeaconShipBlinksItsJumpStartPair) {
  ClientObjectClass* ship = Add(1, 51);
  auto* beacon = Find_Delta<BoolLeaf>(ship->Peek_Aux_Data(), "IsRescueBeaconActive");
  ASSERT_NE(beacon, nullptr);
  // The beacon is already on when the radar data is made. Its pair then takes the place of the
  // Player colours this ship would otherwise have.
  Arrive(beacon, {1});
  RadarDataClass* radar = DataBinder::Get_Radar_Data(ship, true);
  // The same 2000 ms blink as for the standings: 1500 falls in the half of the first colour, 500
  // in that of the second.
  radar->Update_Color_At(1500);
  Expect_Color(radar->Get_Color(), {0.3f, 0.3f, 0.3f}, "JumpStart1");
  radar->Update_Color_At(500);
  Expect_Color(radar->Get_Color(), {0.4f, 0.4f, 0.4f}, "JumpStart2");
}

}  // namespace radartest
