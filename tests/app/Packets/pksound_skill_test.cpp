/*
 * Checks the messages for sounds, sound commands, the click indicator and damage, along with the
 * trigger, skill and ability requests. The first group starts from literal bytes, is read, rebuilt
 * and described, and ends as a call on a recording session. The requests go the other way: they
 * start from their constructors, are compared with literal bytes and are then read back. Numbers
 * in these payloads are little-endian.
 */
#include "app/Packets/pksound_skill.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "item_sound_recorder.h"
#include "packet_bytes.h"
#include "tests/support/report_capture.h"

namespace {

TEST(SoundPacketTest, SoundCarriesItsNameBlock) {
  // The name length of 5 counts the closing zero of "Boom". Behind the name come the channel as
  // four bytes and the queue flag as one, so the payload is the name block plus 4 + 4 + 1 = 9
  // bytes.
  const std::vector<uint8_t> wire = Message_Bytes(101, {5, 0, 0, 0, 'B', 'o', 'o', 'm', 0, 3, 0, 0, 0, 0});
  std::unique_ptr<SoundPacketClass> sound = Read_Back<SoundPacketClass>(wire);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->SoundNameLength, 5);
  EXPECT_STREQ(sound->Get_Sound_Name(), "Boom");
  EXPECT_EQ(sound->Channel, 3);
  EXPECT_FALSE(sound->Is_Queued());
  EXPECT_EQ(sound->Get_Payload_Size(), 5 + 9);
  EXPECT_EQ(Wire_Bytes(*sound), wire);
  EXPECT_EQ(Describe_Line(*sound), "Client Sound Packet {SoundName=Boom Channel=3 Queue=0}");
  ItemSoundRecorder session;
  EXPECT_TRUE(sound->Process_Packet(&session));
  EXPECT_EQ(session.Calls, std::vector<std::string>{"sound Boom 3"});

  // No name: nine bytes, and no name block.
  const std::vector<uint8_t> nameless_wire = Message_Bytes(101, {0, 0, 0, 0, 15, 0, 0, 0, 2});
  std::unique_ptr<SoundPacketClass> nameless = Read_Back<SoundPacketClass>(nameless_wire);
  ASSERT_NE(nameless, nullptr);
  // A length of zero leaves the name pointer null instead of pointing at an empty string, so code
  // that uses SoundName directly must check for that.
  EXPECT_EQ(nameless->SoundName, nullptr);
  EXPECT_EQ(nameless->Get_Payload_Size(), 9);
  EXPECT_TRUE(nameless->Is_Queued());  // a Queue byte of 2 counts as set
  // The queue byte must go back out as 2. Turning it into 0 or 1 on reading would break this
  // comparison and the text below.
  EXPECT_EQ(Wire_Bytes(*nameless), nameless_wire);
  EXPECT_EQ(Describe_Line(*nameless), "Client Sound Packet {SoundName= Channel=15 Queue=2}");
}

TEST(SoundPacketTest, SoundCommandsAndTheClickIndicator) {
  const std::vector<uint8_t> command_wire = Message_Bytes(102, {1, 0, 0, 0, 4, 0, 0, 0});
  std::unique_ptr<SoundCommandPacketClass> command = Read_Back<SoundCommandPacketClass>(command_wire);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(Wire_Bytes(*command), command_wire);
  EXPECT_EQ(Describe_Line(*command), "Client Sound Command Packet {Command=1 Channel=4}");
  // The all-channels command ignores its channel, whatever it is.
  std::unique_ptr<SoundCommandPacketClass> all =
      Read_Back<SoundCommandPacketClass>(Message_Bytes(102, {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->Command, SoundCommandPacketClass::COMMAND_STOP_AND_CLEAR_ALL);

  // One flag byte comes before the object ID, so the ID starts at an odd offset: 39 30 00 00 is
  // 0x3039, or 12345.
  const std::vector<uint8_t> click_wire = Message_Bytes(100, {2, 0x39, 0x30, 0, 0});
  std::unique_ptr<ClickIndicatorPacketClass> click = Read_Back<ClickIndicatorPacketClass>(click_wire);
  ASSERT_NE(click, nullptr);
  EXPECT_TRUE(click->Is_On());  // a TurnOn byte of 2 counts as set
  EXPECT_EQ(Wire_Bytes(*click), click_wire);
  EXPECT_EQ(Describe_Line(*click), "Click Indicator Packet {TurnOn=2 ObjID=12345}");

  ItemSoundRecorder session;
  EXPECT_TRUE(command->Process_Packet(&session));
  EXPECT_TRUE(click->Process_Packet(&session));
  EXPECT_EQ(session.Calls, (std::vector<std::string>{"sound command 1", "click indicator 12345"}));
}

TEST(SoundPacketTest, DamagePrintsSixDecimals) {
  // The first four bytes are the float 0x41480000, which is 1.5625 times 8, or 12.5. This value is
  // exact in binary, so it can be compared without a tolerance.
  const std::vector<uint8_t> wire =
      Message_Bytes(95, {0x00, 0x00, 0x48, 0x41, 2, 0, 0, 0, 0x0A, 0, 0, 0, 0x0B, 0, 0, 0});
  std::unique_ptr<DamagePacketClass> damage = Read_Back<DamagePacketClass>(wire);
  ASSERT_NE(damage, nullptr);
  EXPECT_EQ(damage->Damage, 12.5f);
  EXPECT_EQ(Wire_Bytes(*damage), wire);
  EXPECT_EQ(Describe_Line(*damage), "Client Damage Packet {Damage=12.500000 Type=2 Source=10 Victim=11}");
  // Sixteen bytes leave room for 15 characters and the closing zero. The return value is the
  // length actually written, not the length the full text would have had.
  char cut[16];
  EXPECT_EQ(damage->Describe(cut, sizeof cut), 15);
  EXPECT_STREQ(cut, "Client Damage P");
  ItemSoundRecorder session;
  EXPECT_TRUE(damage->Process_Packet(&session));
  // Of the two IDs in the message, the recorded call shows the victim, 11, and not the source, 10.
  EXPECT_EQ(session.Calls, std::vector<std::string>{"damage 11"});
}

TEST(SoundPacketTest, ClientRequestsAreByteExact) {
  // The table keeps pointers to these three packets, so they must outlive it.
  UITriggerPacketClass trigger(4, -1);
  SkillPacketClass skill(77, 1, 12);
  AbilityPacketClass ability(77, 0, 3);
  struct Case {
    PacketClass* message;
    std::vector<uint8_t> wire;
    const char* describe;
  };
  const Case cases[] = {
      {&trigger, Message_Bytes(96, {4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}), "UITrigger {ID=4 Action=-1 }"},
      {&skill, Message_Bytes(83, {77, 0, 0, 0, 1, 0, 0, 0, 12, 0, 0, 0}), "Skill {GameID=77 Action=1, SkillIndex=12}"},
      {&ability, Message_Bytes(84, {77, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0}),
       "Skill {GameID=77 Action=0, AbilityIndex=3}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.describe);
    EXPECT_EQ(Wire_Bytes(*c.message), c.wire);
    EXPECT_EQ(Describe_Line(*c.message), c.describe);
    std::unique_ptr<PacketClass> back = Packet_From_Bytes(c.wire.data(), static_cast<int>(c.wire.size()));
    ASSERT_NE(back, nullptr);
    // Compares the dynamic types behind the base references. Skill and ability both carry three
    // words, so their sizes alone would not reveal a mix-up.
    EXPECT_EQ(typeid(*back), typeid(*c.message));
    EXPECT_EQ(Wire_Bytes(*back), c.wire);
    ReportCapture reports;
    // These requests accept a null session: dispatch still returns true and leaves a report that
    // names clientstub.cpp.
    EXPECT_TRUE(back->Process_Packet(nullptr));
    EXPECT_TRUE(reports.Contains("clientstub.cpp"));
  }
}

}  // namespace
