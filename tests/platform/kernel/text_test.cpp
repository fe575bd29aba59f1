/*
 * Checks the text layer's conversions between Windows-1252, UTF-16 and UTF-8, and its printf-style
 * formatters for narrow and wide buffers. The conversion tests fix the size rules: a length of -1
 * runs through the terminator and counts it, and a null target with size 0 only asks how much room
 * is needed. The formatter tests fix the opposite rule: the result counts the whole text without
 * its terminator, even when the buffer cut it short. Expected strings spell non-ASCII characters
 * as escapes, so they do not depend on the encoding of this source.
 */
#include "platform/kernel/text.h"

#include <gtest/gtest.h>
#include <langinfo.h>
#include <locale.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Stops at the first zero unit, so a buffer passed here must already be terminated; the copy makes
// EXPECT_EQ compare contents instead of pointers.
std::u16string Wide(const char16_t* text) { return std::u16string(text); }

TEST(PlatformText, EveryAnsiByteConvertsToWideAndBack) {
  for (int b = 1; b < 256; ++b) {
    const char16_t w = plat::Ansi_To_Wide_Char(static_cast<unsigned char>(b));
    // Starts at 0, a value b never takes, so a call that reports success without writing still
    // fails the next check.
    char back = 0;
    ASSERT_TRUE(plat::Wide_To_Ansi_Char(w, &back)) << b;
    EXPECT_EQ(static_cast<unsigned char>(back), b);
  }
  // The distinctive Windows-1252 characters.
  EXPECT_EQ(plat::Ansi_To_Wide_Char(0x80), u'\u20AC');
  EXPECT_EQ(plat::Ansi_To_Wide_Char(0x9F), u'\u0178');
  // Windows-1252 assigns no character to 0x81; it passes through as the control code of the same
  // value, which lets the round trip above hold for such bytes too.
  EXPECT_EQ(plat::Ansi_To_Wide_Char(0x81), u'\u0081');
  EXPECT_EQ(plat::Ansi_To_Wide_Char(0xE9), u'\u00E9');
}

TEST(PlatformText, AnsiToWideQueriesSizeThenConverts) {
  const char src[] = "caf\xE9 \x80";
  // Six characters plus the terminator make 7.
  EXPECT_EQ(plat::Ansi_To_Wide(src, -1, nullptr, 0), 7);
  char16_t dst[7];
  EXPECT_EQ(plat::Ansi_To_Wide(src, -1, dst, 7), 7);
  EXPECT_EQ(Wide(dst), u"caf\u00E9 \u20AC");

  char16_t small[3] = {u'x', u'x', u'x'};
  EXPECT_EQ(plat::Ansi_To_Wide(src, -1, small, 3), 0);  // too small: nothing written
  EXPECT_EQ(small[0], u'x');
  EXPECT_EQ(plat::Ansi_To_Wide(nullptr, -1, dst, 7), 0);
  // Writes dst[0] to dst[2] only; what follows is left from the earlier conversion, so dst must
  // not be read as a fresh string here.
  EXPECT_EQ(plat::Ansi_To_Wide(src, 3, dst, 7), 3);  // a counted length converts no terminator
  EXPECT_EQ(dst[2], u'f');
}

TEST(PlatformText, WideToAnsiReportsTheDefaultCharacter) {
  // Starts as true so that the check for false proves the call clears the flag.
  bool used = true;
  char out[16];
  EXPECT_EQ(plat::Wide_To_Ansi(u"Ab\u00E9\u20AC", -1, out, sizeof out, &used), 5);
  EXPECT_FALSE(used);
  EXPECT_STREQ(out, "Ab\xE9\x80");

  // U+4E2D has no Windows-1252 byte and becomes '?'. The flag must be set even when only the size
  // is asked for.
  EXPECT_EQ(plat::Wide_To_Ansi(u"x\u4E2Dy", -1, nullptr, 0, &used), 4);
  EXPECT_TRUE(used);
  EXPECT_EQ(plat::Wide_To_Ansi(u"x\u4E2Dy", -1, out, sizeof out, &used), 4);
  EXPECT_TRUE(used);
  EXPECT_STREQ(out, "x?y");
  // Three letters need 4 bytes with the terminator, so 3 bytes are a failure and not a cut.
  EXPECT_EQ(plat::Wide_To_Ansi(u"abc", -1, out, 3, &used), 0);
  EXPECT_EQ(plat::Wide_To_Ansi(nullptr, -1, out, 3, &used), 0);
}

TEST(PlatformText, WideToUtf8HandlesPairsAndLoneSurrogates) {
  EXPECT_EQ(plat::Wide_To_Utf8(u"a\u00E9\u20AC"), "a\xC3\xA9\xE2\x82\xAC");
  // 0xD83D and 0xDE00 combine to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which takes four UTF-8
  // bytes.
  const char16_t pair[] = {0xD83D, 0xDE00, 0};
  EXPECT_EQ(plat::Wide_To_Utf8(pair), "\xF0\x9F\x98\x80");
  const char16_t lone[] = {u'a', 0xDC00, u'b', 0};
  // A lone surrogate becomes U+FFFD. The literal is split because 'b' is a hex digit and would
  // otherwise be read as part of \xBD.
  EXPECT_EQ(plat::Wide_To_Utf8(lone), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(plat::Wide_To_Utf8(nullptr), "");
}

// Got is a std::string because all rows share one buffer: each row formats, then copies the buffer
// before the next row overwrites it. A pointer would show the last row's text everywhere.
struct NarrowCase {
  const char* Expected;
  std::string Got;
};

TEST(PlatformText, NarrowFormatMatchesPrintfConversions) {
  char buf[256];
  // Less obvious rows: a negative '*' width aligns left, so -4 gives "7   "; %hhd keeps the low
  // byte, so 251 prints as 251 - 256 = -5; %ls and %S take UTF-16 text; an unknown conversion such
  // as %y is copied as it stands.
  const NarrowCase cases[] = {
      {"42 -7 +3", (plat::Format_Text(buf, sizeof buf, "%d %i %+d", 42, -7, 3), buf)},
      {"0x1f|   1F|00031", (plat::Format_Text(buf, sizeof buf, "%#x|%5X|%05o", 31u, 31u, 25u), buf)},
      {"4294967295 -1", (plat::Format_Text(buf, sizeof buf, "%u %lld", 0xFFFFFFFFu, -1LL), buf)},
      {"9223372036854775807", (plat::Format_Text(buf, sizeof buf, "%I64d", 9223372036854775807LL), buf)},
      {"1.50|2.5e+00|0.125", (plat::Format_Text(buf, sizeof buf, "%.2f|%.1e|%g", 1.5, 2.5, 0.125), buf)},
      {"[  ab][ab  ][a]", (plat::Format_Text(buf, sizeof buf, "[%4s][%-4s][%.1s]", "ab", "ab", "ab"), buf)},
      {"[   7]", (plat::Format_Text(buf, sizeof buf, "[%*d]", 4, 7), buf)},
      {"[7   ]", (plat::Format_Text(buf, sizeof buf, "[%*d]", -4, 7), buf)},
      {"[3.14]", (plat::Format_Text(buf, sizeof buf, "[%.*f]", 2, 3.14159), buf)},
      {"x|100%|(null)", (plat::Format_Text(buf, sizeof buf, "%c|100%%|%s", 'x', static_cast<const char*>(nullptr)), buf)},
      {"wide caf\xE9 ?", (plat::Format_Text(buf, sizeof buf, "%ls", u"wide caf\u00E9 \u4E2D"), buf)},
      {"S=ok C=\x80", (plat::Format_Text(buf, sizeof buf, "S=%S C=%C", u"ok", static_cast<int>(u'\u20AC')), buf)},
      {"-5 255 65535", (plat::Format_Text(buf, sizeof buf, "%hhd %hhu %hu", 251, 255, 65535), buf)},
      {"%y", (plat::Format_Text(buf, sizeof buf, "%y"), buf)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Got, c.Expected);
}

TEST(PlatformText, NarrowFormatCutsAndTerminatesButCountsEverything) {
  char buf[8];
  std::memset(buf, 'z', sizeof buf);
  // Eight bytes hold 7 characters and the terminator, yet the result is the full 10.
  EXPECT_EQ(plat::Format_Text(buf, sizeof buf, "%s", "0123456789"), 10);
  EXPECT_STREQ(buf, "0123456");

  char one[1] = {'z'};
  EXPECT_EQ(plat::Format_Text(one, 1, "abc"), 3);
  EXPECT_EQ(one[0], 0);
  EXPECT_EQ(plat::Format_Text(nullptr, 0, "abc%d", 12), 5);  // size query

  // The buffer still holds "0123456" here, so the empty string afterwards shows that the error
  // path terminates it.
  EXPECT_EQ(plat::Format_Text(buf, sizeof buf, nullptr), -1);
  EXPECT_STREQ(buf, "");
  // A format that ends inside a conversion prints what came before it.
  EXPECT_EQ(plat::Format_Text(buf, sizeof buf, "ab%-5"), 2);
  EXPECT_STREQ(buf, "ab");
  // An absurd width is capped instead of asking for gigabytes.
  EXPECT_LE(plat::Format_Text(buf, sizeof buf, "%999999999d", 1), 65536);
}

TEST(PlatformText, NumbersUseTheCLocaleWhateverTheProcessLocale) {
  // A locale with a decimal comma (scripts/setup.sh generates de_DE.UTF-8).
  const char* candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
  locale_t comma = static_cast<locale_t>(0);
  for (const char* name : candidates) {
    comma = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
    if (comma != static_cast<locale_t>(0)) break;
  }
  if (comma == static_cast<locale_t>(0)) {
    GTEST_SKIP() << "no decimal-comma locale is installed (de_DE.UTF-8 or fr_FR.UTF-8); run scripts/setup.sh";
  }
  ASSERT_STREQ(nl_langinfo_l(RADIXCHAR, comma), ",");
  // uselocale switches the calling thread only. The texts are checked after the old locale is
  // back, and freelocale must come after that switch because a locale in use must not be freed.
  const locale_t old = uselocale(comma);
  char plain[32];
  std::snprintf(plain, sizeof plain, "%.1f", 0.5);  // the locale is in force for the C library
  char buf[32];
  plat::Format_Text(buf, sizeof buf, "%.3f", 1234.5);
  char16_t wbuf[32];
  plat::Format_Wide(wbuf, 32, u"%.1f", 0.5);
  uselocale(old);
  freelocale(comma);
  EXPECT_STREQ(plain, "0,5");
  EXPECT_STREQ(buf, "1234.500");
  EXPECT_EQ(Wide(wbuf), u"0.5");
}

TEST(PlatformText, WideFormatTakesWideAndNarrowArguments) {
  char16_t buf[128];
  EXPECT_EQ(plat::Format_Wide(buf, 128, u"[Resource %d not found]", 17), 23);
  EXPECT_EQ(Wide(buf), u"[Resource 17 not found]");
  // In a wide format %s takes UTF-16 and %S narrow text, the reverse of the narrow formatter; %ls
  // and %hs name the width outright.
  plat::Format_Wide(buf, 128, u"%s|%ls|%hs|%S", u"w\u4E2D", u"l", "n\xE9", "S");
  EXPECT_EQ(Wide(buf), u"w\u4E2D|l|n\u00E9|S");
  plat::Format_Wide(buf, 128, u"%c%C%hc|%5.2f|%-3d|", static_cast<int>(u'\u20AC'), 'a', '\x80', 2.0, 9);
  EXPECT_EQ(Wide(buf), u"\u20ACa\u20AC| 2.00|9  |");
  plat::Format_Wide(buf, 128, u"%s", static_cast<const char16_t*>(nullptr));
  EXPECT_EQ(Wide(buf), u"(null)");
}

TEST(PlatformText, WideFormatCutsAndTerminates) {
  char16_t buf[4] = {u'z', u'z', u'z', u'z'};
  // The size counts char16_t units, not bytes: 4 units hold "123" and the terminator, while the
  // result is the full 6.
  EXPECT_EQ(plat::Format_Wide(buf, 4, u"%d", 123456), 6);
  EXPECT_EQ(Wide(buf), u"123");
  EXPECT_EQ(plat::Wide_Length(u"abc"), 3u);
  EXPECT_EQ(plat::Wide_Length(nullptr), 0u);
}

}  // namespace
