/*
 * Checks how a starbase's rooms are built from a lounge message, and how scene light settings are
 * read from ini files. For the first, small records are serialised, read back through the message
 * factory and passed to Create_Starbase_Info, so the packet's own reader is exercised too.
 * Duplicate and unknown records must be dropped with a report while the good ones around them
 * stay. The light tests compare loaded values with the defaults that remain when keys are missing.
 * The closing tests run the fuzz entry over prefixes of its seeds and check that the lounge seed
 * is still accepted.
 */
#include "app/Client/session/starbase_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Packets/pkfindmember.h"
#include "tests/app/Packets/packet_bytes.h"
#include "tests/support/record_bytes.h"
#include "tests/support/report_capture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the value with its lowest byte first: 4242, or 0x1092, becomes 92 10 00 00. The cast to
// unsigned keeps the shifts free of sign bits for negative values.
void Put32(Bytes& to, int32_t value) {
  for (int i = 0; i < 4; ++i) to.push_back(uint8_t(uint32_t(value) >> (8 * i)));
}

// The value is the room number used in the message, which can differ from the internal room type.
// The flags are a bit mask, with bit n ending up in Flags[n].
struct Room {
  int32_t value, flags, v[5];
};
struct Facility {
  int32_t room, number, type;
};
// The room is a message room number here as well, and the slot is the key that Find_NPC looks up.
struct Npc {
  int32_t room, slot, id, vendor;
};

// The lounge message of these records, read back through the message factory.
std::unique_ptr<LoungeNPCPacketClass> Lounge(const std::vector<Room>& rooms, const std::vector<Facility>& facilities,
                                             const std::vector<Npc>& npcs) {
  // The layout is the station id, then three lists, each with its count in front. A count that
  // disagrees with its records would shift everything read after it.
  Bytes payload;
  Put32(payload, 4242);
  Put32(payload, int32_t(rooms.size()));
  for (const Room& r : rooms) {
    for (int32_t x : {r.value, r.flags, r.v[0], r.v[1], r.v[2], r.v[3], r.v[4]}) Put32(payload, x);
  }
  Put32(payload, int32_t(facilities.size()));
  for (const Facility& f : facilities) {
    // Each facility has a fourth integer in the message; it is written as 0 to keep the record
    // length right.
    for (int32_t x : {f.room, f.number, f.type, 0}) Put32(payload, x);
  }
  Put32(payload, int32_t(npcs.size()));
  for (const Npc& n : npcs) {
    for (int32_t x : {n.room, n.slot, n.id, n.vendor}) Put32(payload, x);
    AvatarDescClass avatar;
    // A value set on purpose, so the test can see that the avatar reaches the built NPC.
    avatar.gender = 1;
    const Bytes bytes = Written_Bytes(avatar, 1024);
    payload.insert(payload.end(), bytes.begin(), bytes.end());
  }
  auto packet = Read_Back<LoungeNPCPacketClass>(Message_Bytes(LoungeNPCPacketClass::TYPE, payload));
  // The fatal ASSERT form works only in functions that return void, so a null packet is noted here
  // and still returned.
  EXPECT_NE(packet, nullptr);
  return packet;
}

TEST(StarbaseInfo, RoomsFacilitiesAndNpcsFromTheLoungeMessage) {
  ReportCapture reports;
  // Five room records leave three rooms: message room 2 comes twice and 5 is unknown. The
  // facilities add a repeated number, a refused type and rooms that do not exist; the NPCs add a
  // repeated slot and a room with no record.
  auto packet = Lounge({{0, 0x1C0, {1, 2, 3, 4, 5}}, {2, 0, {}}, {3, 1, {}}, {2, 0x1FF, {9, 9, 9, 9, 9}}, {5, 0, {}}},
                       {{0, 1, 0}, {0, 1, 2}, {2, 4, 5}, {2, 5, 6}, {2, 6, 7}, {3, 7, 8}, {4, 1, 1}, {9, 1, 1}},
                       {{0, 3, 77, 0}, {0, 3, 78, 1}, {3, 0, 79, 9}, {1, 0, 80, 7}});
  ASSERT_NE(packet, nullptr);
  auto info = Create_Starbase_Info(*packet);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->StarbaseId, 4242u);
  EXPECT_EQ(info->Rooms.size(), 3u);

  StarbaseRoomClass* hangar = info->Find_Room(0);
  ASSERT_NE(hangar, nullptr);
  // 0x1C0 is 256 + 128 + 64, so bits 8, 7 and 6 are set and bit 5 is clear.
  EXPECT_TRUE(hangar->Flags[6] && hangar->Flags[7] && hangar->Flags[8]);
  EXPECT_FALSE(hangar->Flags[5]);
  EXPECT_EQ(hangar->Values[4], 5);

  // Message room 2 (bazaar) is internal type 3; the second record of it is dropped.
  StarbaseRoomClass* bazaar = info->Find_Room(3);
  ASSERT_NE(bazaar, nullptr);
  EXPECT_EQ(bazaar->RoomType, 3u);
  // The dropped duplicate had all nine flags set and values of 9, so a clear flag and a zero prove
  // that the first record was kept.
  EXPECT_FALSE(bazaar->Flags[0]);
  EXPECT_EQ(bazaar->Values[0], 0);
  // Message room 3 is internal type 2, the reverse of the exchange above; its flags value 1 sets
  // bit 0.
  ASSERT_NE(info->Find_Room(2), nullptr);
  EXPECT_TRUE(info->Find_Room(2)->Flags[0]);
  EXPECT_EQ(info->Find_Room(1), nullptr);
  EXPECT_TRUE(reports.Contains("Duplicate room type definition encountered"));
  EXPECT_TRUE(reports.Contains("Starbase Info"));

  ASSERT_NE(hangar->Find_Facility(1), nullptr);
  EXPECT_EQ(hangar->Find_Facility(1)->FacilityType, 0u);  // the first of number 1 stays
  EXPECT_TRUE(reports.Contains("Duplicate facility type definition encountered"));
  ASSERT_NE(bazaar->Find_Facility(4), nullptr);
  EXPECT_STREQ(Starbase_Facility_Text(bazaar->Find_Facility(4)->FacilityType), "Training");
  EXPECT_STREQ(Starbase_Facility_Text(bazaar->Find_Facility(5)->FacilityType), "Customize Ship");
  EXPECT_EQ(bazaar->Find_Facility(6), nullptr);  // type 7 refused
  EXPECT_TRUE(reports.Has("facility_type == StarbaseFacilityClass::INVALID"));
  EXPECT_STREQ(Starbase_Facility_Text(info->Find_Room(2)->Find_Facility(7)->FacilityType), "Bank");
  EXPECT_TRUE(reports.Has("room == 0"));                                      // room value 4: no room
  EXPECT_TRUE(reports.Has("room_type == StarbaseRoomClass::NOT_ACTIVE"));     // room values 5 and 9

  const StarbaseNPCClass* npc = hangar->Find_NPC(3);
  ASSERT_NE(npc, nullptr);
  // The second record for slot 3 carries id 78, so 77 shows that the first one stays.
  EXPECT_EQ(npc->NPCId, 77u);
  EXPECT_EQ(npc->Role, 2u);
  EXPECT_EQ(npc->Get_Vendor_Type(), 0);
  EXPECT_EQ(npc->AvatarDesc.gender, 1);
  EXPECT_TRUE(reports.Contains("Duplicate npc slot definition encountered"));
  const StarbaseNPCClass* plain = info->Find_Room(2)->Find_NPC(0);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->Role, 0u);
  // The vendor number 9 is not taken as a vendor: the role is 0 and the vendor type is -1, where
  // NPC 77 with vendor 0 has role 2.
  EXPECT_EQ(plain->Get_Vendor_Type(), -1);
}

TEST(StarbaseInfo, AMessageWithoutRoomsPlacesNothing) {
  ReportCapture reports;
  // The packet is a temporary that is destroyed when this statement ends, so the result is
  // examined after its source is gone.
  auto info = Create_Starbase_Info(*Lounge({}, {{0, 1, 0}}, {{0, 1, 2, 3}}));
  EXPECT_TRUE(info->Rooms.empty());
  EXPECT_TRUE(reports.Has("room == 0"));
}

// Writes settings files to the temporary folder and removes them after each test.
class SceneSettings : public ::testing::Test {
 protected:
  std::string Write(const std::string& text) {
    // The name depends on the process alone, so a second Write in the same test replaces the first
    // file rather than adding another.
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("tess_scene_settings_" + std::to_string(::getpid()) + ".ini");
    std::ofstream(path, std::ios::binary) << text;
    Files.push_back(path);
    return path.string();
  }
  void TearDown() override {
    for (const auto& f : Files) std::filesystem::remove(f);
  }
  std::vector<std::filesystem::path> Files;
};

TEST_F(SceneSettings, DefaultsAndCompleteGroupsOnly) {
  SceneSettingsClass settings;
  // A file that cannot be read makes Load return false, and the ambient colour stays black.
  EXPECT_FALSE(settings.Load("/no/such/folder/light.ini", {0, 0, 0}));
  EXPECT_EQ(settings.Get_Ambient_Color().x, 0.0f);

  // A colour is taken only when all three of its channels are present. The scene light lacks its
  // blue channel, while the ambient and background colours are complete.
  ASSERT_TRUE(settings.Load(Write("[Settings]\nSceneLightR=0.5\nSceneLightG=0.25\nAmbientLightR=0.1\n"
                                  "AmbientLightG=0.2\nAmbientLightB=0.3\nBackgroundR=1\nBackgroundG=0\nBackgroundB=0.5\n")
                                .c_str(),
                            {0, 0, 0}));
  Vector3 diffuse;
  settings.Peek_Light()->Get_Diffuse(&diffuse);
  EXPECT_EQ(diffuse.x, 1.0f);  // SceneLightB missing: the white default stays
  EXPECT_EQ(settings.Get_Ambient_Color().z, 0.3f);
  EXPECT_EQ(settings.Get_Background_Color().z, 0.5f);
  // No position key is given, so the default height of 5000 remains.
  EXPECT_EQ(settings.Peek_Light()->Get_Position().y, 5000.0f);
  EXPECT_FALSE(settings.Peek_Light()->Get_Far_Attenuation_Enabled());
}

TEST_F(SceneSettings, LightDistanceIsMeasuredFromTheTarget) {
  const std::string file = Write("[Settings]\nSceneLightDistance=100\nSceneLightIntensity=0.5\nSceneLightAttenStart=10\n"
                                 "SceneLightAttenEnd=20\nSceneLightAttenOn=1\n");
  // The second target is away from the origin, so a distance measured from the origin would fail
  // the check.
  for (const Vector3& target : {Vector3(0, 0, 0), Vector3(1000, -200, 50)}) {
    SceneSettingsClass settings;
    ASSERT_TRUE(settings.Load(file.c_str(), target));
    const Vector3 p = settings.Peek_Light()->Get_Position();
    const Vector3 from = p - target;
    EXPECT_NEAR(std::sqrt(from.x * from.x + from.y * from.y + from.z * from.z), 100.0f, 1e-3f);
    EXPECT_EQ(settings.Peek_Light()->Get_Intensity(), 0.5f);
    EXPECT_TRUE(settings.Peek_Light()->Get_Far_Attenuation_Enabled());
    if (target.x == 0.0f) {
      // Along the default position's direction (0, 5000, 3000).
      EXPECT_NEAR(p.x, 0.0f, 1e-4f);
      // The default direction gives 3000 / 5000 = 0.6; the distance key changes the length but not
      // this ratio.
      EXPECT_NEAR(p.z / p.y, 0.6f, 1e-5f);
    }
  }
}

TEST_F(SceneSettings, RotationKeepsTheDistanceAlongItsZAxis) {
  SceneSettingsClass settings;
  // A quarter turn about x: the z axis becomes (0, -1, 0).
  const float s = std::sqrt(0.5f);
  // For a quarter turn, both the x and w parts are the sine and cosine of 45 degrees, about
  // 0.707107. std::to_string keeps six decimals, so the rotation is slightly inexact and the
  // tolerances below allow for it.
  ASSERT_TRUE(settings.Load(Write("[Settings]\nSceneLightX=" + std::to_string(s) +
                                  "\nSceneLightY=0\nSceneLightZ=0\nSceneLightW=" + std::to_string(s) + "\n")
                                .c_str(),
                            {0, 0, 0}));
  const Vector3 p = settings.Peek_Light()->Get_Position();
  // With no distance key the light keeps the length of its default position, about 5831.
  const float d = std::sqrt(5000.0f * 5000.0f + 3000.0f * 3000.0f);
  // Only the size of y is compared, so either direction along the axis passes.
  EXPECT_NEAR(std::fabs(p.y), d, 1.0f);
  EXPECT_NEAR(p.x, 0.0f, 1e-2f);
  EXPECT_NEAR(p.z, 0.0f, 1.0f);
}

}  // namespace

extern "C" int Tess_Fuzz_Starbase_Info(const uint8_t* data, size_t size);

namespace {

TEST(StarbaseInfoFuzz, EntryRunsOverItsSeedsAndTheirCuts) {
  ReportCapture reports;
  for (const char* name : {"seed_0", "seed_1"}) {
    std::ifstream in(std::string(TESS_TEST_DATA) + "/../../fuzz/corpus/starbase_info/" + name, std::ios::binary);
    const Bytes seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing seed file would read as empty and leave next to nothing to run.
    ASSERT_FALSE(seed.empty()) << name;
    // Prefix lengths rise by 5 from the empty input, so many cuts fall inside a four-byte integer.
    for (size_t cut = 0; cut <= seed.size(); cut += 5) EXPECT_EQ(Tess_Fuzz_Starbase_Info(seed.data(), cut), 0);
  }
}

// The lounge seed stays a message that the factory accepts, so the fuzzer starts inside the builder.
TEST(StarbaseInfoFuzz, LoungeSeedIsAMessageOfTheFactory) {
  std::ifstream in(std::string(TESS_TEST_DATA) + "/../../fuzz/corpus/starbase_info/seed_0", std::ios::binary);
  const Bytes seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto packet = Read_Back<LoungeNPCPacketClass>(seed);
  ASSERT_NE(packet, nullptr);
  // Being accepted by the factory is not enough: the seed must also hold at least one room that
  // the builder keeps.
  EXPECT_FALSE(Create_Starbase_Info(*packet)->Rooms.empty());
}

}  // namespace
