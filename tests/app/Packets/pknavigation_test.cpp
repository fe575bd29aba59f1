/*
 * Checks the navigation messages down to single bytes. The tests build a message or a hand-written
 * payload, get wire bytes from Wire_Bytes or Message_Bytes, parse them with Read_Back, and compare
 * fields, description text and rewritten bytes. A four-byte header carries the whole length,
 * header included, and then the type, two bytes each; numbers go low byte first. Finally messages
 * are handed to a NavRecorder, whose strings show which handler ran and in what order, while
 * messages that reach none of its handlers are expected to return true and leave one report each.
 */
#include "app/Packets/pknavigation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Packets/packet_session.h"
#include "app/shared/linear_buffer.h"
#include "gadget_nav_bytes.h"
#include "tests/support/report_capture.h"

namespace navigation_test {

using namespace gnbytes;

// Turns a handler call into one string made from the message's fields, so a single comparison of
// Calls checks the handler, its data and the order together. Calls is not cleared between
// messages: a test that keeps using one recorder must count the earlier entries too.
struct NavRecorder : PacketSessionClass {
  void On_Starbase_Avatar_Update(const StarbaseAvatarUpdatePacketClass& m) override {
    Calls.push_back("avatar " + std::to_string(m.AvatarID) + " room " + std::to_string(m.Room));
  }
  void On_Starbase_Avatar_Room_Update(const StarbaseAvatarRoomUpdatePacketClass& m) override {
    // The old room is printed first, the reverse of the wire, where NewRoom comes before OldRoom:
    // 4 then 3 in the payload is recorded as 3>4.
    Calls.push_back("room " + std::to_string(m.AvatarID) + " " + std::to_string(m.OldRoom) + ">" +
                    std::to_string(m.NewRoom));
  }
  void On_Warp_Index(const WarpIndexPacketClass& m) override { Calls.push_back("warp " + std::to_string(m.Index)); }
  void On_Navigation(const NavigationPacketClass& m) override {
    Calls.push_back("nav " + std::to_string(m.GameID) + " " + std::to_string(m.NavType));
  }
  void On_Nav_Delete(const NavDeletePacketClass& m) override { Calls.push_back("navdel " + std::to_string(m.GameID)); }
  void On_Galaxy_Map(const GalaxyMapPacketClass& m) override {
    // Takes the length from the bytes held in Data, not from the Size field, so the two
    // disagreeing would show up here.
    Calls.push_back("map " + std::to_string(m.Type) + " " + std::to_string(m.Data.size()));
  }
  std::vector<std::string> Calls;
};

TEST(NavigationListTest, RouteWithACurrentPosition) {
  NavigationList route;
  // -1 is the answer when no entry lies at the position. Negative ids such as -3 are stored like
  // others, so a negative result alone does not mean the end of the route.
  EXPECT_EQ(route.Current(), -1);
  EXPECT_EQ(route.Get_Size(), 2);
  route.Add(10);
  route.Add(-3);
  route.Add(30);
  // Two bytes of count plus four for each id: 2 + 3 * 4 = 14, and 2 for the empty list above.
  EXPECT_EQ(route.Get_Size(), 14);
  EXPECT_EQ(route.Current(), 10);
  route.Set_Position(2);
  EXPECT_EQ(route.Current(), 30);
  NavigationList copy(route);
  EXPECT_EQ(copy.Current(), 30);
  EXPECT_EQ(copy.Get_Ids(), (std::vector<int32_t>{10, -3, 30}));
  // 3 is one past the last index, which is accepted and makes Current() give -1. The copy took
  // over the position as well as the ids, and stays on 30 because the two share nothing.
  route.Set_Position(3);
  EXPECT_EQ(route.Current(), -1);
  EXPECT_EQ(copy.Current(), 30);
}

TEST(NavigationPacketsTest, WarpCarriesItsRoute) {
  NavigationList none;
  WarpPacketClass empty(4, none);
  // The length 10 is 4 of header, 4 of PlayerID and 2 of count; the zero count is still written.
  EXPECT_EQ(Wire_Bytes(empty), (std::vector<uint8_t>{10, 0, 141, 0, 4, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Describe_Of(empty), "Warp {PlayerID=4 NavigationListSize=2 }");

  NavigationList route;
  route.Add(5);
  route.Add(-2);
  route.Set_Position(1);
  WarpPacketClass warp(9, route);
  route.Add(99);  // the message keeps its own copy
  const std::vector<uint8_t> wire = Wire_Bytes(warp);
  EXPECT_EQ(wire, (std::vector<uint8_t>{18, 0, 141, 0, 9, 0, 0, 0, 2, 0, 5, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(warp.Route.Current(), -2);
  std::unique_ptr<WarpPacketClass> back = Read_Back<WarpPacketClass>(wire);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->PlayerID, 9);
  EXPECT_EQ(back->Route.Get_Ids(), (std::vector<int32_t>{5, -2}));
  // The position does not travel. The 18 bytes are header 4, PlayerID 4, count 2 and two ids of 4,
  // so the route read back starts at index 0, on 5, although the sender's stood on -2.
  EXPECT_EQ(back->Route.Current(), 5);
  EXPECT_EQ(Describe_Of(*back), "Warp {PlayerID=9 NavigationListSize=10 }");
}

TEST(NavigationPacketsTest, StarbaseMessagesAreByteExact) {
  StarbaseAvatarChangePacketClass change(7, 2, 1.5f, {1.0f, -2.0f, 0.25f}, 3);
  // 32 is the header's 4 bytes plus seven four-byte fields, with the position counting as three.
  std::vector<uint8_t> expected = {32, 0, 143, 0};
  Put32(expected, 7);
  Put32(expected, 2);
  Put_Float(expected, 1.5f);
  Put_Float(expected, 1.0f);
  Put_Float(expected, -2.0f);
  Put_Float(expected, 0.25f);
  Put32(expected, 3);
  EXPECT_EQ(Wire_Bytes(change), expected);
  EXPECT_EQ(Describe_Of(change), "Starbase_Avatar_Change {AvatarID=7 RoomType=2 Orient=1.500000 "
                                 "Position=(1.000000,-2.000000,0.250000) ActionFlag=3}");
  EXPECT_EQ(change.Get_Channel(), -1);

  // The update puts the room last.
  std::vector<uint8_t> update_payload;
  Put32(update_payload, 12);
  Put_Float(update_payload, 0.5f);
  Put_Float(update_payload, 1.0f);
  Put_Float(update_payload, 2.0f);
  Put_Float(update_payload, 3.0f);
  Put32(update_payload, 1);
  Put32(update_payload, 6);
  const std::vector<uint8_t> update_bytes = Message_Bytes(144, update_payload);
  std::unique_ptr<StarbaseAvatarUpdatePacketClass> update = Read_Back<StarbaseAvatarUpdatePacketClass>(update_bytes);
  ASSERT_NE(update, nullptr);
  EXPECT_EQ(update->Room, 6);
  // The two update messages use their AvatarID as the channel, 12 here and 8 below, whereas the
  // two change messages give -1.
  EXPECT_EQ(update->Get_Channel(), 12);
  EXPECT_EQ(Wire_Bytes(*update), update_bytes);
  // The update describes itself under the change message's name. Only the fields tell the two
  // apart in text: RoomType is gone and Room is added at the end.
  EXPECT_EQ(Describe_Of(*update), "Starbase_Avatar_Change {AvatarID=12 Orient=0.500000 "
                                  "Position=(1.000000,2.000000,3.000000) ActionFlag=1 Room=6}");

  StarbaseRoomChangePacketClass room(7, 4, 3);
  EXPECT_EQ(Wire_Bytes(room), (std::vector<uint8_t>{16, 0, 145, 0, 7, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0}));
  EXPECT_EQ(Describe_Of(room), "Starbase_Room_Change {AvatarID=7 NewRoom=4 OldRoom=3}");
  EXPECT_EQ(room.Get_Channel(), -1);
  std::unique_ptr<StarbaseAvatarRoomUpdatePacketClass> room_update =
      Read_Back<StarbaseAvatarRoomUpdatePacketClass>(Message_Bytes(146, {8, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0}));
  ASSERT_NE(room_update, nullptr);
  EXPECT_EQ(room_update->Get_Channel(), 8);
  EXPECT_EQ(Describe_Of(*room_update), "Starbase_Room_Update {AvatarID=8 NewRoom=4 OldRoom=3}");
  // Byte 2 is the low byte of the type. The room update has the same three fields as the room
  // change, so this proves it writes its own 146 and not 145.
  EXPECT_EQ(Wire_Bytes(*room_update)[2], 146);

  NavRecorder session;
  EXPECT_TRUE(update->Process_Packet(&session));
  EXPECT_TRUE(room_update->Process_Packet(&session));
  EXPECT_EQ(session.Calls, (std::vector<std::string>{"avatar 12 room 6", "room 8 3>4"}));
  // Opened after the two handled messages, so the count covers just the change messages. Both are
  // accepted with true, yet each leaves a report and the recorder still holds its two earlier
  // calls.
  ReportCapture reports;
  EXPECT_TRUE(change.Process_Packet(&session));
  EXPECT_TRUE(room.Process_Packet(&session));
  EXPECT_EQ(reports.Count(), 2u);
  EXPECT_EQ(session.Calls.size(), 2u);
}

TEST(NavigationPacketsTest, NavigationEntriesAndWarpIndex) {
  std::vector<uint8_t> payload;
  Put32(payload, 501);
  Put_Float(payload, 2.5f);
  payload.push_back(1);
  Put32(payload, 4);
  payload.push_back(0);
  // 4 + 4 + 1 + 4 + 1: the two flags take one byte each and no padding follows them, so NavType
  // starts at offset 9.
  ASSERT_EQ(payload.size(), 14u);
  const std::vector<uint8_t> bytes = Message_Bytes(139, payload);
  std::unique_ptr<NavigationPacketClass> nav = Read_Back<NavigationPacketClass>(bytes);
  ASSERT_NE(nav, nullptr);
  EXPECT_EQ(nav->GameID, 501);
  EXPECT_EQ(nav->Signature, 2.5f);
  EXPECT_EQ(nav->PlayerHasVisited, 1);
  EXPECT_EQ(nav->NavType, 4);
  EXPECT_EQ(nav->Get_Channel(), -1);
  EXPECT_EQ(Wire_Bytes(*nav), bytes);
  EXPECT_EQ(Describe_Of(*nav),
            "NavigationPacketClass {GameID=501 Signature=2.500000 PlayerHasVisited=1 NavType=4 IsHuge=0 }");

  // 0xF5 is 245, and the next byte adds 256, which gives 501.
  std::unique_ptr<NavDeletePacketClass> gone = Read_Back<NavDeletePacketClass>(Message_Bytes(140, {0xF5, 1, 0, 0}));
  ASSERT_NE(gone, nullptr);
  EXPECT_EQ(Describe_Of(*gone), "NavDeletePacketClass {GameID=501}");
  EXPECT_EQ(gone->Get_Channel(), -1);

  std::unique_ptr<WarpIndexPacketClass> index = Read_Back<WarpIndexPacketClass>(Message_Bytes(142, {2, 0, 0, 0}));
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(Describe_Of(*index), "Warp_Index {Index=2}");

  NavRecorder session;
  EXPECT_TRUE(nav->Process_Packet(&session));
  EXPECT_TRUE(gone->Process_Packet(&session));
  EXPECT_TRUE(index->Process_Packet(&session));
  EXPECT_EQ(session.Calls, (std::vector<std::string>{"nav 501 4", "navdel 501", "warp 2"}));
}

TEST(NavigationPacketsTest, GalaxyMapDataDescribesWithinItsSize) {
  const std::vector<uint8_t> empty = Message_Bytes(137, {3, 0, 0, 0, 0, 0, 0, 0});
  std::unique_ptr<GalaxyMapPacketClass> map = Read_Back<GalaxyMapPacketClass>(empty);
  ASSERT_NE(map, nullptr);
  // Type and Size take four bytes each, so a map without data still has a payload of 8. The
  // channel shown in the description is not among those bytes.
  EXPECT_EQ(map->Get_Payload_Size(), 8);
  EXPECT_EQ(map->Get_Channel(), 0);
  EXPECT_EQ(Wire_Bytes(*map), empty);
  EXPECT_EQ(Describe_Of(*map), "GalaxyMapPacketClass {Type=3 Size=0 Channel(PlayerID)=0 Data=}");

  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred.push_back(static_cast<char>('A' + i % 26));
  std::vector<uint8_t> payload;
  Put32(payload, 1);
  Put32(payload, 100);
  Put_Bytes(payload, hundred);
  map = Read_Back<GalaxyMapPacketClass>(Message_Bytes(137, payload));
  ASSERT_NE(map, nullptr);
  // The description stops after 40 characters of data, here A to Z followed by A to N, while Size
  // still reports the full 100.
  EXPECT_EQ(Describe_Of(*map), "GalaxyMapPacketClass {Type=1 Size=100 Channel(PlayerID)=0 Data=" + hundred.substr(0, 40) + "}");

  // Ten bytes without a zero: those ten and nothing after them (the buffer holds more behind).
  payload.clear();
  Put32(payload, 2);
  Put32(payload, 10);
  Put_Bytes(payload, "0123456789");
  std::vector<uint8_t> bytes = Message_Bytes(137, payload);
  // Added after the header was built, so the header's length does not cover it. If the description
  // ran on to a zero byte instead of stopping at Size, this X could appear in it.
  bytes.push_back('X');  // past the announced size
  map = Read_Back<GalaxyMapPacketClass>(bytes);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(Describe_Of(*map), "GalaxyMapPacketClass {Type=2 Size=10 Channel(PlayerID)=0 Data=0123456789}");
  NavRecorder session;
  EXPECT_TRUE(map->Process_Packet(&session));
  EXPECT_EQ(session.Calls, std::vector<std::string>{"map 2 10"});
}

TEST(NavigationPacketsTest, GalaxyMapRequestTakesTheBuffer) {
  LinearBuffer buffer(0, 16);
  buffer.Write("abc", 3);
  GalaxyMapRequestPacketClass request(buffer);
  EXPECT_EQ(request.Type, 0);
  // Size is the number of bytes written to the buffer, not the 16 it was created with; the wire
  // length is therefore 4 + 8 + 3 = 15.
  EXPECT_EQ(request.Size, 3);
  EXPECT_EQ(request.Get_Channel(), 0);
  EXPECT_EQ(request.Get_Type(), 138);
  const std::vector<uint8_t> wire = Wire_Bytes(request);
  EXPECT_EQ(wire, (std::vector<uint8_t>{15, 0, 138, 0, 0, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c'}));
  std::unique_ptr<GalaxyMapRequestPacketClass> back = Read_Back<GalaxyMapRequestPacketClass>(wire);
  ASSERT_NE(back, nullptr);
  // The request shares the map message's description, name included, so only the type number 138
  // against 137 separates them.
  EXPECT_EQ(Describe_Of(*back), "GalaxyMapPacketClass {Type=0 Size=3 Channel(PlayerID)=0 Data=abc}");
  ReportCapture reports;
  NavRecorder session;
  // A received request is accepted but reaches no handler of the recorder, hence the single report
  // and the empty Calls.
  EXPECT_TRUE(back->Process_Packet(&session));
  EXPECT_TRUE(session.Calls.empty());
  EXPECT_EQ(reports.Count(), 1u);
}

}  // namespace navigation_test
