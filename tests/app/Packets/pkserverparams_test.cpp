/*
 * Checks the server parameters message and several small sector messages: server stop, client
 * type, spline and client avatar. A table of golden cases pairs payload bytes with the class and
 * text expected for them, and a shared helper runs each case. Two further tests look inside single
 * packets, one at where the parameter fields land and one at the spline's rule that its stated
 * size must match its block.
 */
#include "app/Packets/pkserverparams.h"

#include <gtest/gtest.h>

#include <vector>

#include "sector_golden.h"

namespace {

// Server parameters: the eight floats, debris mode, three flags, three floats, a flag, three floats,
// the backdrop asset and the sector number.
std::vector<uint8_t> Parameters_Payload(uint8_t flag) {
  // The fields follow each other without padding: 32 + 4 + 3 + 12 + 1 + 12 + 2 + 4 = 70 bytes. The
  // flag argument sets both the first flag and the later single one. FE FF is -2 as a signed
  // little-endian 16-bit value, and 3000000000 is too large for a signed 32-bit field, so it would
  // show a wrong type.
  return Cat({LEF({-100.0f, 100.0f, -5000.0f, -4000.0f, 5000.0f, 4000.0f, 800.0f, 1200.0f}), LE32({2}),
              {flag, 0, 1}, LEF({900.0f, 1500.0f, 0.5f}), {flag}, LEF({2.0f, 0.75f, 0.125f}), {0xFE, 0xFF},
              LE32({3000000000u})});
}

TEST(ServerParametersPacketTest, GoldenMessagesReadBuildDescribeAndDispatch) {
  // A flag byte of 2 must print as true, like 1. Client type 2 has a name, while 5 falls back to
  // InvalidSectorType. A spline's size word counts only the block behind it, so zero means that
  // nothing follows.
  const GoldenCase cases[] = {
      {"server parameters, flags of 2", 62, Parameters_Payload(2), &Is_Class<ServerParametersPacketClass>,
       "Server_Parameters { ZBandMin=-100.000000 ZBandMax=100.000000 XMin=-5000.000000 YMin = -4000.000000 "
       "XMax = 5000.000000 YMax = 4000.000000 FogNear=800.000000 FogFar=1200.000000 DebrisMode=2 "
       "LightBackdrop=true FogBackdrop=false SwapBackdrop=true BackdropFogNear=900.000000 "
       "BackdropFogFar=1500.000000 MaxTilt=0.500000 AutoLevel=true ImpulseRate=2.000000 DecayVelocity=0.750000 "
       "DecaySpin=0.125000 BackdropBaseAsset=-2 SectorNum=3000000000}",
       -1, 0, "server parameters"},
      {"server stop", 57, {}, &Is_Class<ServerStopPacketClass>, "Server_Stop", -1, 0, nullptr},
      {"client type", 56, LE32({2}), &Is_Class<SetClientTypePacketClass>, "Set_Client_Type {Type=SectorGasGiant}", -1,
       0, "client type"},
      {"client type 5", 56, LE32({5}), &Is_Class<SetClientTypePacketClass>,
       "Set_Client_Type {Type=InvalidSectorType}", -1, 0, "client type"},
      {"spline", 52, Cat({LE32({3}), {9, 8, 7}}), &Is_Class<SplinePacketClass>, "Spline {Blocksize=3}", -1, 0,
       "spline"},
      {"empty spline", 52, LE32({0}), &Is_Class<SplinePacketClass>, "Spline {Blocksize=0}", -1, 0, "spline"},
      {"client avatar", 51, LE32({77}), &Is_Class<ClientAvatarPacketClass>, "Client_Avatar {AvatarID=77}", -1, 0,
       "client avatar"},
  };
  for (const GoldenCase& c : cases) Expect_Golden(c);
}

// With the flag argument at 0, LightBackdrop and AutoLevel must be 0 while SwapBackdrop stays 1,
// so a shift by one byte among the flags is noticed.
TEST(ServerParametersPacketTest, FieldsLandInTheirMembers) {
  std::unique_ptr<ServerParametersPacketClass> p =
      Read_Back<ServerParametersPacketClass>(Message_Bytes(62, Parameters_Payload(0)));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Get_Payload_Size(), 70);
  EXPECT_EQ(p->ZBandMin, -100.0f);
  EXPECT_EQ(p->YMax, 4000.0f);
  EXPECT_EQ(p->FogFar, 1200.0f);
  EXPECT_EQ(p->DebrisMode, 2);
  EXPECT_EQ(p->LightBackdrop, 0);
  EXPECT_EQ(p->SwapBackdrop, 1);
  EXPECT_EQ(p->MaxTilt, 0.5f);
  EXPECT_EQ(p->AutoLevel, 0);
  EXPECT_EQ(p->DecaySpin, 0.125f);
  EXPECT_EQ(p->BackdropBaseAsset, -2);
  EXPECT_EQ(p->SectorNum, 3000000000u);
}

TEST(ServerParametersPacketTest, SplineBlockPassesUnchangedAndMustMatchItsSize) {
  // A block of 300 bytes needs more than one byte of the size field. Multiplying by 7 and keeping
  // the low byte gives 256 different values before repeating, so moved or lost bytes do not go
  // unseen.
  std::vector<uint8_t> block(300);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7);
  const std::vector<uint8_t> bytes = Message_Bytes(52, Cat({LE32({300}), block}));
  std::unique_ptr<SplinePacketClass> spline = Read_Back<SplinePacketClass>(bytes);
  ASSERT_NE(spline, nullptr);
  EXPECT_EQ(spline->Block, block);
  EXPECT_EQ(spline->Get_Payload_Size(), 304);
  EXPECT_EQ(Wire_Bytes(*spline), bytes);
  // The block still holds 300 bytes, so the stated size is now one short. Building must refuse
  // with a null result and one report.
  spline->Blocksize = 299;
  ReportCapture reports;
  EXPECT_EQ(spline->Build_Raw_Packet(), nullptr);
  EXPECT_EQ(reports.Count(), 1u);
}

}  // namespace
