// Number reading and user-error reports of the movie script.

#include "app/Client/movies/movie_text.h"

#include <locale.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "base/report/debug_report.h"

namespace {

// The locale is built on first use and kept for the life of the program. Plain strtod follows the
// process locale, so where the decimal sign is a comma "1.5" would read as 1.
locale_t C_Numbers() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

}  // namespace

int64_t Movie_Read_Int64(const char* text) {
  if (text == nullptr) return 0;
  errno = 0;
  const long long value = std::strtoll(text, nullptr, 10);  // saturates at the range's ends
  return int64_t(value);
}

// Clamps instead of casting straight away: "3000000000" gives 2147483647, where a plain narrowing
// would turn it negative.
int32_t Movie_Read_Int(const char* text) {
  const int64_t value = Movie_Read_Int64(text);
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return int32_t(value);
}

float Movie_Read_Real(const char* text) {
  if (text == nullptr) return 0.0f;
  const double value = strtod_l(text, nullptr, C_Numbers());
  // Infinity and NaN become 0. "1e999" overflows the double and so gives 0, while "1e39" is still
  // a finite double and clamps to the largest float below.
  if (!std::isfinite(value)) return 0.0f;
  if (value > double(std::numeric_limits<float>::max())) return std::numeric_limits<float>::max();
  if (value < -double(std::numeric_limits<float>::max())) return -std::numeric_limits<float>::max();
  return float(value);
}

float Movie_Read_Degrees(const char* text) { return Movie_Read_Real(text) * 0.017453292f; }

void Movie_User_Error(const char* condition, const char* handler, const char* message) {
  char text[512];
  if (handler != nullptr)
    std::snprintf(text, sizeof(text), "%s && \"User error: %s: %s\"", condition, handler, message);
  else
    std::snprintf(text, sizeof(text), "%s && \"User error: %s\"", condition, message);
  // __LINE__ is taken here, so each report carries this place whatever the handler; the text tells
  // them apart.
  Fail_If_Reported(text, TESS_SOURCE_NAME, __LINE__);
}
