/*
 * Checks the effect messages, with one or two ends, along with effect removal and colorization.
 * Payloads are put together field by field and turned into a message; the packet read from it must
 * give back its size, its bytes and its text, and pass itself to the matching session operation.
 * Further tests look at parts the table cannot show: how the source text becomes an identifier,
 * how colorization regions are stored, and how the channel reaches the raw packet.
 */
#include "app/Packets/pkeffect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packet_bytes.h"
#include "payload_builder.h"
#include "sector_session_recorder.h"
#include "tests/support/report_capture.h"

namespace {

std::string Effect_Text(PacketClass& packet) {
  char text[512] = {};
  packet.Describe(text, sizeof text);
  return text;
}

// The two-ended effects up to and including the lego text.
PayloadBuilder Effect_Head(const std::string& lego) { return PayloadBuilder().I32(11).U32(4000000000u).I32(21).Str(lego); }

// Each received effect: its golden payload reads into the class, rebuilds to the same bytes, describes
// itself as given, and reaches its session operation.
TEST(EffectPacketTest, GoldenPayloadsReadDescribeAndRebuild) {
  // PayloadSize is worked out by hand and not taken from Payload, so it can check the table and
  // the packet alike. Call is the recorder's operation name followed by the full describe text.
  struct Case {
    int16_t Type;
    std::vector<uint8_t> Payload;
    int PayloadSize;
    const char* Call;
  };
  // Sizes are the fixed bytes plus the source text and its terminator: "hull/mount01" adds 13 to
  // 57, "gun" adds 4 to 48. The object-to-effect form has 56 fixed bytes, so 57 already includes
  // the terminator of its empty text. A colorization takes 6 bytes plus 32 per region, a material
  // number and a color twice over. The time stamps 3000000000 and 4000000000 exceed the signed
  // 32-bit range and must print as unsigned.
  const Case cases[] = {
      {ObjectEffectPacketClass::TYPE,
       PayloadBuilder().I32(1).U32(3000000000u).I32(5).I16(-2).I16(300).F32(1.5f).Vec(0.25f, 0.5f, 0.75f).Bytes, 32,
       "object_effect Object_Effect {EffectID=1 TimeStamp=3000000000 GameID=5 Duration=-2 EffectDescID=300w "
       "Scale=1.500000 HSVShift=0.250000 0.500000 0.750000}"},
      {PointEffectPacketClass::TYPE,
       PayloadBuilder().I32(2).U32(9).Vec(1, 2, 3).I16(10).I16(11).F32(2).Vec(0, 0, 1).Bytes, 40,
       "point_effect Point_Effect {EffectID=2 TimeStamp=9 Location=1.000000 2.000000 3.000000 Duration=10 "
       "EffectDescID=11 Scale=2.000000 HSVShift=0.000000 0.000000 1.000000}"},
      {ObjectToObjectEffectPacketClass::TYPE,
       Effect_Head("hull/mount01").I32(22).I16(12).I16(13).Vec(4, 5, 6).I16(7).I16(-45).U8(1).F32(1).Vec(0, 0, 0)
           .F32(2.5f).Bytes,
       57 + 13,
       "o2o_effect Object_To_Object_Effect {EffectID=11 TimeStamp=4000000000 SourceGameID=21 TargetGameID=22 "
       "Duration=12 EffectDescID=13 OutsideTargetRadius=1 TargetOffset=4.000000 5.000000 6.000000 Scale=1.000000 "
       "HSVShift=0.000000 0.000000 0.000000 Speedup=2.500000}"},
      {ObjectToEffectEffectPacketClass::TYPE,
       Effect_Head("").I32(99).I16(12).I16(13).Vec(4, 5, 6).I16(7).I16(8).F32(1).Vec(0, 0, 0).F32(3).Bytes, 57,
       "o2e_effect Object_To_Effect_Effect {EffectID=11 TimeStamp=4000000000 SourceGameID=21 TargetGameID=99 "
       "Duration=12 EffectDescID=13 TargetOffset=4.000000 5.000000 6.000000 Scale=1.000000 HSVShift=0.000000 "
       "0.000000 0.000000 Speedup=3.000000}"},
      {ObjectToPointEffectPacketClass::TYPE,
       Effect_Head("gun").Vec(7, 8, 9).I16(1).I16(2).F32(1).Vec(0.5f, 0, 0).F32(1).Bytes, 48 + 4,
       "o2p_effect Object_To_Point_Effect {EffectID=11 TimeStamp=4000000000 SourceGameID=21 TargetPoint={...} "
       "Duration=1 EffectDescID=2 Scale=1.000000 HSVShift=0.500000 0.000000 0.000000 Speedup=1.000000}"},
      {ObjectToObjectDurationLinkedEffectPacketClass::TYPE,
       Effect_Head("a").I32(22).I16(40).I16(13).Vec(0, 0, 0).I16(0).I16(0).U8(0).F32(1).Vec(0, 0, 0).F32(1).Bytes,
       57 + 2,
       "linked_effect Object_To_Object_Duration_Linked_Effect {EffectID=11 TimeStamp=4000000000 SourceGameID=21 "
       "TargetGameID=22 DurationLinkedEffectDescID=40 EffectDescID=13 OutsideTargetRadius=0 TargetOffset=0.000000 "
       "0.000000 0.000000 Scale=1.000000 HSVShift=0.000000 0.000000 0.000000 Speedup=1.000000}"},
      {RemoveEffectPacketClass::TYPE, PayloadBuilder().I32(-3).Bytes, 4, "remove_effect Remove_Effect {EffectID=-3}"},
      {ColorizationPacketClass::TYPE,
       PayloadBuilder().I32(8).I16(2).I32(-1).Vec(1, 0, 0).I32(3).Vec(0, 1, 0).I32(-2).Vec(0, 0, 1).I32(0).Vec(1, 1, 1)
           .Bytes,
       6 + 64, "colorization Colorization {GameID=8 NumRegions=2}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Type);
    // Checks the table entry before the packet: a field missing from a payload, or one of the
    // wrong width, stops here instead of looking like a reader error.
    ASSERT_EQ(static_cast<int>(c.Payload.size()), c.PayloadSize);
    const std::vector<uint8_t> bytes = Message_Bytes(c.Type, c.Payload);
    std::unique_ptr<PacketClass> packet = Packet_From_Bytes(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->Get_Payload_Size(), c.PayloadSize);
    // The byte comparison covers what the text leaves out: the source text, the arc height and
    // angle, the target point printed as {...}, and the colorization regions.
    EXPECT_EQ(Wire_Bytes(*packet), bytes);
    SectorSessionRecorder session;
    EXPECT_TRUE(packet->Process_Packet(&session));
    EXPECT_EQ(session.Calls, std::vector<std::string>{c.Call});
    // The channel and flags are not in the bytes, so they are checked on the raw packet. Effects
    // use priority 0 and, until a channel is set, -1.
    std::unique_ptr<RawPacketClass> raw = packet->Build_Raw_Packet();
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->Priority, 0);
    EXPECT_TRUE(raw->Reliable);
    EXPECT_FALSE(raw->Close_Channel);
    EXPECT_EQ(raw->Channel, -1);
  }
}

TEST(EffectPacketTest, SourceLegoBecomesTheIdentifier) {
  const std::vector<uint8_t> with_lego = Message_Bytes(
      ObjectToObjectEffectPacketClass::TYPE,
      Effect_Head("hull/mount01/barrel").I32(22).I16(1).I16(2).Vec(0, 0, 0).I16(30).I16(-90).U8(1).F32(1).Vec(0, 0, 0)
          .F32(1).Bytes);
  std::unique_ptr<ObjectToObjectEffectPacketClass> effect = Read_Back<ObjectToObjectEffectPacketClass>(with_lego);
  ASSERT_NE(effect, nullptr);
  // The text is split at its slashes into three names counted from 0, so index 1 is the middle
  // one, "mount01".
  ASSERT_EQ(effect->SourceLego.Get_Count(), 3);
  EXPECT_STREQ(effect->SourceLego.Get_Name(1).Peek_Buffer(), "mount01");
  // The two 16-bit values after the target offset are the arc height and then the angle. The
  // describe text prints neither, so a swap would be noticed here and not there.
  EXPECT_EQ(effect->ArcHeight, 30);
  EXPECT_EQ(effect->ArcAngle, -90);
  EXPECT_EQ(effect->TargetGameID, 22);

  // The whole object: an empty text, 57 fixed bytes and the terminator.
  const std::vector<uint8_t> whole = Message_Bytes(
      ObjectToObjectEffectPacketClass::TYPE,
      Effect_Head("").I32(22).I16(1).I16(2).Vec(0, 0, 0).I16(0).I16(0).U8(0).F32(1).Vec(0, 0, 0).F32(1).Bytes);
  effect = Read_Back<ObjectToObjectEffectPacketClass>(whole);
  ASSERT_NE(effect, nullptr);
  // An empty text gives an invalid identifier, yet it still has to be written as a lone
  // terminator; without that byte the fields behind it would shift.
  EXPECT_TRUE(effect->SourceLego.Is_Invalid());
  EXPECT_EQ(effect->Get_Payload_Size(), 58);
}

TEST(EffectPacketTest, ColorizationKeepsItsRegions) {
  // With no regions the payload is GameID and the 16-bit count, 4 + 2 bytes. The count is still
  // sent, and the region list must come out empty.
  const std::vector<uint8_t> none = Message_Bytes(ColorizationPacketClass::TYPE, PayloadBuilder().I32(4).I16(0).Bytes);
  std::unique_ptr<ColorizationPacketClass> colors = Read_Back<ColorizationPacketClass>(none);
  ASSERT_NE(colors, nullptr);
  EXPECT_TRUE(colors->Regions.empty());
  EXPECT_EQ(colors->Get_Payload_Size(), 6);
  EXPECT_EQ(Effect_Text(*colors), "Colorization {GameID=4 NumRegions=0}");
  EXPECT_EQ(Wire_Bytes(*colors), none);

  const std::vector<uint8_t> one = Message_Bytes(
      ColorizationPacketClass::TYPE, PayloadBuilder().I32(4).I16(1).I32(-2).Vec(0.1f, 0.2f, 0.3f).I32(5).Vec(1, 0, 0).Bytes);
  colors = Read_Back<ColorizationPacketClass>(one);
  ASSERT_NE(colors, nullptr);
  ASSERT_EQ(colors->Regions.size(), 1u);
  // Within a region the order is primary material, primary color, secondary material, secondary
  // color. Material numbers are signed, so -2 must survive.
  EXPECT_EQ(colors->Regions[0].PrimaryMaterial, -2);
  // Exact comparison is valid because the float crosses the wire as its four bytes, with no
  // arithmetic on the way.
  EXPECT_EQ(colors->Regions[0].PrimaryColor.y, 0.2f);
  EXPECT_EQ(colors->Regions[0].SecondaryMaterial, 5);
  EXPECT_EQ(colors->Regions[0].SecondaryColor.x, 1.0f);
}

TEST(EffectPacketTest, ChannelMembersAnswerGetChannel) {
  std::unique_ptr<RemoveEffectPacketClass> remove =
      Read_Back<RemoveEffectPacketClass>(Message_Bytes(RemoveEffectPacketClass::TYPE, PayloadBuilder().I32(1).Bytes));
  ASSERT_NE(remove, nullptr);
  // Channel is a member outside the payload: setting it to 6 changes the raw packet's channel,
  // while the header size stays 8, four bytes of header and four of EffectID.
  remove->Channel = 6;
  std::unique_ptr<RawPacketClass> raw = remove->Build_Raw_Packet();
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->Channel, 6);
  EXPECT_EQ(raw->Header.Size, 8);
}

}  // namespace
