/*
 * Checks the clock, render-state, option, action and bounds messages against fixed bytes, with the
 * program clock under the test's control. A table of golden rows goes through Expect_Golden for
 * reading, rebuilding, describing and dispatch; the later tests look at when time stamps are taken
 * and at the arithmetic on them. Building and reading have side effects on the stamps, so a
 * FixedProgramClock must be alive before a time message is built or read, and the order of Advance
 * calls decides the expected values.
 */
#include "app/Packets/pktime.h"

#include <gtest/gtest.h>

#include <vector>

#include "sector_golden.h"

namespace {

// In decimal this is 16909060, the number the Describe texts show.
constexpr uint32_t NOW = 0x01020304;

TEST(TimePacketTest, GoldenMessagesReadBuildDescribeAndDispatch) {
  // Both time messages stamp the clock when built and read; with the clock held, the rebuilt stamp is
  // the one the payload carries.
  FixedProgramClock clock(NOW);
  // After the payload a row gives the class check, the text, the channel, the priority and the
  // session call, where null means that a report is expected instead. Several values fix
  // signedness: 0xFFFFFFFF as a GameID prints -1, 0x80000000 as a RenderStateID prints 2147483648,
  // and 0xFFFFFFC8 as an action prints -56. OptionVar is a single byte, so the option payload is 4
  // + 4 + 1 = 9 bytes.
  const GoldenCase cases[] = {
      {"time request", 64, LE32({NOW}), &Is_Class<RequestTimePacketClass>,
       "Request_Time {TimeSent=16909060 TimeReceived=16909060}", -1, 63, nullptr},
      {"client time", 48, LE32({10, 0xFFFFFFF0u, NOW}), &Is_Class<SetClientTimePacketClass>,
       "Set_Client_Time {ClientSent=10 ServerReceived=4294967280 ServerSent=16909060 ClientReceived=16909060}", -1, 63,
       "client time"},
      {"init render state", 43, LE32({5, 0x80000000u, 7}), &Is_Class<InitRenderStatePacketClass>,
       "Initialize_Render_State {GameID=5 RenderStateID=2147483648, LinkID=7}", -1, 0, "init render state"},
      {"activate render state", 44, LE32({5, 6}), &Is_Class<ActivateRenderStatePacketClass>,
       "Activate_Render_State {GameID=5 RenderStateID=6}", -1, 0, "activate render state"},
      {"activate next render state once", 45, LE32({5, 6}), &Is_Class<ActivateNextRenderStateOncePacketClass>,
       "Activate_Next_Render_State_Once {GameID=5 RenderStateID=6}", -1, 0, "activate next render state once"},
      {"deactivate render state", 46, LE32({0xFFFFFFFFu, 6}), &Is_Class<DeactivateRenderStatePacketClass>,
       "Deactivate_Render_State {GameID=-1 RenderStateID=6}", -1, 0, "deactivate render state"},
      {"option", 42, Cat({LE32({12, 3}), {1}}), &Is_Class<OptionPacketClass>,
       "Option {GameID=12 OptionType=3 OptionVar=1}", -1, 0, nullptr},
      {"action", 41, LE32({12, 0xFFFFFFC8u, 13, 99}), &Is_Class<ActionPacketClass>,
       "Action {GameID=12 Action=-56 Target 13 OptionalVar 99}", -1, 0, nullptr},
      {"z band", 39, LEF({-50.0f, 75.5f}), &Is_Class<SetZBandPacketClass>, "Set_ZBand {Min=-50.000000 Max=75.500000}",
       -1, 0, "z band"},
      {"bounding box", 40, LEF({-1.0f, -2.0f, 3.0f, 4.0f}), &Is_Class<SetBBoxPacketClass>,
       "Set_BBox {XMin=-1.000000 YMin=-2.000000 XMax=3.000000 YMax=4.000000}", -1, 0, "bounding box"},
  };
  for (const GoldenCase& c : cases) Expect_Golden(c);
}

TEST(TimePacketTest, TimeRequestStampsEachBuildAndTheReceipt) {
  FixedProgramClock clock(500);
  RequestTimePacketClass request;
  EXPECT_EQ(request.TimeSent, 0u);
  EXPECT_EQ(request.TimeReceived, 0u);
  // Building writes the stamp into the packet as well as the bytes: F4 01 is 500. Before it, both
  // times are 0.
  EXPECT_EQ(Wire_Bytes(request), (std::vector<uint8_t>{0x08, 0x00, 0x40, 0x00, 0xF4, 0x01, 0, 0}));
  EXPECT_EQ(request.TimeSent, 500u);
  clock.Advance(25);
  const std::vector<uint8_t> later = Wire_Bytes(request);
  EXPECT_EQ(request.TimeSent, 525u);  // the later build's stamp is kept
  EXPECT_EQ(later, (std::vector<uint8_t>{0x08, 0x00, 0x40, 0x00, 0x0D, 0x02, 0, 0}));

  // The 40 ms stand for the time in transit. Reading keeps the sent stamp of 525 from the bytes
  // and takes the receipt from the clock: 525 + 40 = 565.
  clock.Advance(40);
  std::unique_ptr<RequestTimePacketClass> received = Read_Back<RequestTimePacketClass>(later);
  ASSERT_NE(received, nullptr);
  EXPECT_EQ(received->TimeSent, 525u);
  EXPECT_EQ(received->TimeReceived, 565u);
}

TEST(TimePacketTest, ClientTimeStampsServerSentAndClientReceived) {
  FixedProgramClock clock(1000);
  std::unique_ptr<SetClientTimePacketClass> answer =
      Read_Back<SetClientTimePacketClass>(Message_Bytes(48, LE32({400, 900, 0})));
  ASSERT_NE(answer, nullptr);
  // ClientReceived is not in the 12-byte payload; it comes from the clock at the moment of
  // reading.
  EXPECT_EQ(answer->ClientReceived, 1000u);
  clock.Advance(8);
  // Rebuilding replaces the ServerSent of 0 that was read with the current 1008, while ClientSent
  // and ServerReceived pass through unchanged.
  const std::vector<uint8_t> bytes = Wire_Bytes(*answer);
  EXPECT_EQ(answer->ServerSent, 1008u);
  EXPECT_EQ(bytes, Message_Bytes(48, LE32({400, 900, 1008})));
}

// The round trip and the clock correction in signed 64 bits: sums of two clock readings that pass
// 2^32, a server clock behind the client's, and a client clock that wraps during the exchange.
TEST(TimePacketTest, RoundTripAndCorrectionNeitherWrapNorOverflow) {
  // The expected round trip is the client's wait less the server's holding time: for "server
  // ahead", (1030 - 1000) - (5010 - 5000) = 20. The correction is the mean of the two clock
  // differences: (5000 - 1000 + 5010 - 1030) / 2 = 3990.
  struct Case {
    const char* Name;
    uint32_t ClientSent, ServerReceived, ServerSent, ClientReceived;
    int64_t RoundTrip;
    int64_t Correction;
  } cases[] = {
      {"server ahead", 1000, 5000, 5010, 1030, 20, 3990},
      {"server behind", 900000, 1000, 1004, 900020, 16, -899008},
      {"sums past 32 bits", 3000000000u, 4000000000u, 4000000010u, 3000000040u, 30, 999999985},
      {"equal clocks", 7, 12, 12, 17, 10, 0},
  };
  FixedProgramClock clock(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<SetClientTimePacketClass> answer =
        Read_Back<SetClientTimePacketClass>(Message_Bytes(48, LE32({c.ClientSent, c.ServerReceived, c.ServerSent})));
    ASSERT_NE(answer, nullptr);
    // Reading has just stamped this field with the held clock's 0, so the row's value must be set
    // afterwards.
    answer->ClientReceived = c.ClientReceived;
    EXPECT_EQ(answer->Get_Round_Trip(), c.RoundTrip);
    EXPECT_EQ(answer->Get_Clock_Correction(), c.Correction);
  }
  // The client's clock passes 2^32 between its two readings: the wait is still 32 ms.
  std::unique_ptr<SetClientTimePacketClass> wrapped =
      Read_Back<SetClientTimePacketClass>(Message_Bytes(48, LE32({0xFFFFFFF0u, 100, 104})));
  ASSERT_NE(wrapped, nullptr);
  // From 0xFFFFFFF0 to 0x10 is 32 ms modulo 2^32; the server held the message for 104 - 100 = 4,
  // which leaves 28.
  wrapped->ClientReceived = 0x10;
  EXPECT_EQ(wrapped->Get_Round_Trip(), 28);
}

TEST(TimePacketTest, SendingConstructorsOfOptionAndAction) {
  OptionPacketClass option(12, 3, 1);
  EXPECT_EQ(Wire_Bytes(option), Message_Bytes(42, Cat({LE32({12, 3}), {1}})));
  // A code of 200 given as an unsigned byte is the signed byte -56, widened with its sign.
  ActionPacketClass action(12, static_cast<int8_t>(static_cast<uint8_t>(200)), 13, 99);
  EXPECT_EQ(action.Action, -56);
  EXPECT_EQ(Wire_Bytes(action), Message_Bytes(41, LE32({12, 0xFFFFFFC8u, 13, 99})));
  char text[16];
  // Sixteen bytes hold 15 characters and the closing zero. The result is the length written, not
  // the length the full text would have had.
  EXPECT_EQ(option.Describe(text, sizeof text), 15);  // cut at the buffer's size
  EXPECT_STREQ(text, "Option {GameID=");
}

}  // namespace
