// The cockpit's parts that stand without a screen: the verb manager's subscriptions and requests on the
// wire, the target display's value texts and its search for the next kind with data, the resource
// list's placement on the display's lines, the warp time's 32-bit range, and the throttle button's hold.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/Client/hud/ui_cpit.h"
#include "app/Client/hud/ui_mfd.h"
#include "app/Client/hud/ui_mfd_extended_context_harvestable.h"
#include "app/Client/hud/ui_mfdm.h"
#include "app/Client/hud/verbmanager.h"
#include "app/Client/session/sclient.h"
#include "app/Common/connect.h"
#include "app/Packets/pkverb.h"
#include "engine/core/qf3d.h"
#include "tests/support/packet_wire.h"
#include "tests/support/report_capture.h"

namespace {

// Turns a packet into its wire bytes at the moment it is sent, so a test compares stored bytes and
// needs no packet to outlive the call. The byte list is borrowed: whoever owns it must keep it
// alive as long as the connection is installed.
class WireConnection : public ConnectionClass {
 public:
  explicit WireConnection(std::vector<std::vector<uint8_t>>* sent) : Sent(sent) {}
  bool Send_Packet(PacketClass* packet) override {
    Sent->push_back(Wire_Bytes(*packet));
    return true;
  }
  bool Is_Connected() override { return true; }

 private:
  std::vector<std::vector<uint8_t>>* Sent;
};

class WireClient : public SpaceClientClass {
 public:
  WireClient() : SpaceClientClass(nullptr, Absent_Session_Areas()) {
    // Installed in the constructor's body, when the Sent member already exists and its address can
    // be handed out.
    Install_Connection(std::make_unique<WireConnection>(&Sent));
    Set_Player_ID(77);
    // Drops whatever the set-up itself may have sent, so a test's first entry is its own first
    // request.
    Sent.clear();
  }
  // Sent is destroyed before the base class, so the connection that points at it is taken out
  // here, while the list still exists.
  ~WireClient() override { Install_Connection(nullptr); }
  std::vector<std::vector<uint8_t>> Sent;
};

// Keeps each delivery in order of arrival, so a test can check the count as well as the content.
// It never unsubscribes by itself.
struct FakeMenu : VerbSubscriberClass {
  std::vector<std::set<int32_t>> Lists;
  std::vector<std::pair<std::set<int32_t>, std::set<int32_t>>> Updates;
  void Set_Verbs(const std::set<int32_t>& verbs) override { Lists.push_back(verbs); }
  void Update_Verbs(const std::set<int32_t>& adds, const std::set<int32_t>& drops) override {
    Updates.push_back({adds, drops});
  }
};

// The expected bytes go through the same packet class and Wire_Bytes as the real ones, so a
// comparison checks the ids, the action and the order of requests, not the byte layout itself. The
// 77 must stay equal to the player id set in WireClient.
std::vector<uint8_t> Request(int32_t object, int32_t action) {
  VerbRequestPacketClass packet(77, object, action);
  return Wire_Bytes(packet);
}

// ---- the verb manager ----

TEST(VerbManager, SubscribingAsksTheServerAndUnsubscribingAlwaysTellsIt) {
  WireClient client;
  VerbManagerClass manager(&client);
  FakeMenu a;
  ReportCapture reports;
  manager.Subscribe(300, &a);
  manager.Subscribe(300, &a);  // registered already: reported, asked again
  manager.Unsubscribe(400, &a);  // never subscribed: still told
  // Action 1 subscribes and 2 unsubscribes. The outer parentheses are needed because the macro
  // would otherwise split its arguments at the commas inside the braces.
  EXPECT_EQ(client.Sent, (std::vector<std::vector<uint8_t>>{Request(300, 1), Request(300, 1), Request(400, 2)}));
  EXPECT_TRUE(reports.Contains("false"));
  // The repeated subscription adds no second entry, which is why a single Unsubscribe below brings
  // the count to 0.
  EXPECT_EQ(manager.Subscriber_Count(300), 1);
  manager.Unsubscribe(300, &a);
  EXPECT_EQ(manager.Subscriber_Count(300), 0);
  EXPECT_EQ(client.Sent.back(), Request(300, 2));
}

TEST(VerbManager, ListsAndUpdatesReachEverySubscribedMenuWhichStaySubscribed) {
  WireClient client;
  VerbManagerClass manager(&client);
  FakeMenu a, b, other;
  manager.Subscribe(300, &a);
  manager.Subscribe(300, &b);
  manager.Subscribe(301, &other);
  // The three subscriptions have each sent a request; clearing them lets the emptiness checks
  // below speak for the deliveries alone.
  client.Sent.clear();
  const std::set<int32_t> verbs = {Make_Verb(VERB_LAND, 0), Make_Verb(VERB_LOOT, 5)};
  manager.Set_Verb_List(300, verbs);
  ASSERT_EQ(a.Lists.size(), 1u);
  EXPECT_EQ(a.Lists[0], verbs);
  EXPECT_EQ(b.Lists.size(), 1u);
  // This menu watches 301, so a list for 300 must pass it by.
  EXPECT_TRUE(other.Lists.empty());
  EXPECT_TRUE(client.Sent.empty()) << "delivering sends nothing";
  // The menus on screen still get the updates that follow the list.
  manager.Update_Verbs(300, {Make_Verb(VERB_TRADE, 0)}, {Make_Verb(VERB_LAND, 0)});
  EXPECT_EQ(a.Updates.size(), 1u);
  EXPECT_EQ(b.Updates.size(), 1u);
  EXPECT_EQ(manager.Subscriber_Count(300), 2);
  // Ids without subscribers: nothing happens.
  manager.Update_Verbs(999, {1}, {});
  manager.Set_Verb_List(999, {1});
  EXPECT_TRUE(client.Sent.empty());
}

// ---- the target display's texts ----

MFDInfoValue Value(uint32_t flags, std::variant<std::monostate, int32_t, float, std::string> v) {
  // Flags and value are set independently, so the caller must pair them: a float for THOUSANDS and
  // FLOAT, a string for TEXT, an int32_t for the others used here.
  MFDInfoValue value;
  value.Flags = flags;
  value.Value = std::move(v);
  return value;
}

TEST(TargetDisplay, ValuesReadAsTheLinesShowThem) {
  struct Case {
    MFDInfoValue Value;
    const char* Text;
  };
  const std::string long_name(80, 'n');
  // The times sit at the edges: 61 is 1 * 60 + 1, 3599 is the last second written out, and from
  // 3600 the text is only "+1hr". A signed value shows its size without a minus; the arrow's side
  // carries the sign, and 0 gets both arrows.
  const Case cases[] = {
      {Value(MFDInfoValue::SECONDS, int32_t(59)), "59s"},
      {Value(MFDInfoValue::SECONDS, int32_t(61)), "1m1s"},
      {Value(MFDInfoValue::SECONDS, int32_t(3599)), "59m59s"},
      {Value(MFDInfoValue::SECONDS, int32_t(3600)), "+1hr"},
      {Value(MFDInfoValue::SECONDS, int32_t(-1)), "???"},
      {Value(MFDInfoValue::THOUSANDS, 950.0f), "0.95k"},
      {Value(MFDInfoValue::SIGNED, int32_t(0)), "< 0 >"},
      {Value(MFDInfoValue::SIGNED, int32_t(90)), " 90 >"},
      {Value(MFDInfoValue::SIGNED, int32_t(-90)), "< 90 "},
      {Value(MFDInfoValue::INTEGER, int32_t(271)), "271"},
      {Value(MFDInfoValue::FLOAT, 42.4f), " 42"},
      {Value(MFDInfoValue::TEXT, std::string("Far Kestrel")), "Far Kestrel"},
  };
  for (const Case& c : cases) EXPECT_EQ(MFDInterface::Format_Value(c.Value), c.Text);
  EXPECT_EQ(MFDInterface::Format_Value(Value(MFDInfoValue::TEXT, long_name)).size(), 63u) << "a name is cut to 63";
  // Labels are C strings, so their text is compared and not their addresses. The unknown kind 99
  // falls back to the same blank label as kind 1.
  EXPECT_STREQ(MFDInterface::Kind_Label(3), "Dist: ");
  EXPECT_STREQ(MFDInterface::Kind_Label(1), " ");
  EXPECT_STREQ(MFDInterface::Kind_Label(99), " ");
}

// Without a player object no kind has data: the search gives up after one round and keeps the kind.
TEST(TargetDisplay, TheNextKindSearchEndsAfterOneRoundWithoutData) {
  WireClient client;
  // Reference counted: created with new and given up through Release_Ref, never deleted directly.
  auto* display = new MFDInterface(nullptr, nullptr, LayerClass(nullptr, nullptr), 1, &client);
  // Both values of the flag are tried, each from a different kind; getting the starting kind back
  // shows that the search came to an end.
  EXPECT_EQ(display->Next_Kind_With_Data(6, true), 6);
  EXPECT_EQ(display->Next_Kind_With_Data(0, false), 0);
  EXPECT_EQ(display->Compute_Info(3).Flags, 0u);
  EXPECT_EQ(display->Monitor_Count(), 1) << "the empty monitor";
  display->Release_Ref();
}

// The resource list stands in the middle of the panel; more resources than lines fill it in order.
TEST(TargetDisplay, ResourcesStandInTheMiddleOfTheLines) {
  using Map = std::vector<int32_t>;
  // One entry per line, -1 for an empty one. The results fit a first line of (lines - resources) /
  // 2 rounded down: (5 - 2) / 2 = 1 here, and (4 - 1) / 2 = 1 for the single resource on four
  // lines.
  EXPECT_EQ(MFDExtendedContextHarvestableClass::Index_Map(5, {4, 9}), (Map{-1, 4, 9, -1, -1}));
  EXPECT_EQ(MFDExtendedContextHarvestableClass::Index_Map(5, {0, 1, 2, 3, 4, 5, 6}), (Map{0, 1, 2, 3, 4}));
  // Round brackets matter: Map(5, -1) is five entries of -1, while Map{5, -1} would be the two
  // entries 5 and -1.
  EXPECT_EQ(MFDExtendedContextHarvestableClass::Index_Map(5, {}), (Map(5, -1)));
  EXPECT_EQ(MFDExtendedContextHarvestableClass::Index_Map(4, {7}), (Map{-1, 7, -1, -1}));
  EXPECT_TRUE(MFDExtendedContextHarvestableClass::Index_Map(0, {1}).empty());
}

// ---- the cockpit's small rules ----

TEST(Cockpit, WarpTimesAreClampedToThirtyTwoBits) {
  ReportCapture reports;
  EXPECT_EQ(CockpitInterface::Clamp_Warp_Time(1500), 1500);
  // Widened before the addition, because INT_MAX + 5 in plain int would overflow before the clamp
  // ever saw it.
  EXPECT_EQ(CockpitInterface::Clamp_Warp_Time(int64_t(INT_MAX) + 5), INT_MAX);
  EXPECT_TRUE(reports.Contains("Time > INT_MAX"));
  EXPECT_EQ(CockpitInterface::Clamp_Warp_Time(int64_t(INT_MIN) - 5), INT_MIN);
}

TEST(Cockpit, AHeldThrottleCountsItsHoldOnlyWhileHeld) {
  CockpitThrottleButtonClass button(nullptr, nullptr, LayerClass(nullptr, nullptr), -1.0f, 0.0f, 3);
  InputEvent event;
  QF3D::Sync(1000);
  QF3D::Sync(1600);  // frames of 600 ms
  // The clock is not advanced again, so each event with 0x02 stands for the same 600 ms frame.
  button.Fire_Event(event, 0, 0, 0x02);
  EXPECT_EQ(button.Get_Hold_Time(), 0.0f) << "not held: no time counts";
  button.Set_Held(true);
  button.Fire_Event(event, 0, 0, 0x02);
  // One held frame makes 0.6 s. This failed check must leave the time alone: the next frame brings
  // it to 1.2 s, past the limit, whereas a cleared time would again stop at 0.6 s.
  EXPECT_FALSE(button.Held_Longer_Than(1.0f));
  button.Fire_Event(event, 0, 0, 0x02);
  EXPECT_TRUE(button.Held_Longer_Than(1.0f));
  EXPECT_EQ(button.Get_Hold_Time(), 0.0f) << "the check clears the time";
  // A locked button ignores a release; an unlocked one takes it.
  button.Set_Locked(true);
  // Forgets earlier presses, so Was_Released below answers for the 0x04 event alone.
  button.Clear_Button_Presses();
  button.Fire_Event(event, 0, 0, 0x04);
  EXPECT_FALSE(button.Was_Released());
  button.Set_Locked(false);
  button.Fire_Event(event, 0, 0, 0x04);
  EXPECT_TRUE(button.Was_Released());
}

}  // namespace
