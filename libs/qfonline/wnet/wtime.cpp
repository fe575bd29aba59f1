/*
 * Arithmetic for two time types, built on a division that rounds down so that negative amounts
 * still carry correctly. Each DateTime made or changed from numbers passes through Set, which
 * normalises it; TimeValue carries or borrows inside its operators.
 */
#include "libs/qfonline/wnet/wtime.h"

#include "platform/kernel/kernel.h"

namespace {

// Rounds towards minus infinity where plain division rounds towards zero: -1 by 1000 gives -1,
// leaving a remainder of 999.
int64_t Floor_Div(int64_t a, int64_t b) { return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0); }

}  // namespace

TimeValue TimeValue::Now() {
  const int64_t ms = plat::Calendar_Ms();
  TimeValue t;
  t.Seconds = Floor_Div(ms, 1000);
  t.Microseconds = static_cast<int32_t>((ms - t.Seconds * 1000) * 1000);
  return t;
}

TimeValue TimeValue::operator+(const TimeValue& other) const {
  TimeValue t;
  t.Seconds = Seconds + other.Seconds;
  int64_t us = int64_t(Microseconds) + other.Microseconds;
  t.Seconds += Floor_Div(us, 1000000);
  t.Microseconds = static_cast<int32_t>(us - Floor_Div(us, 1000000) * 1000000);
  t.Flag = Flag;
  return t;
}

TimeValue TimeValue::operator-(const TimeValue& other) const {
  TimeValue t;
  // Equal times also end here, with Flag 0. Past this point one borrowed second is always enough.
  if (!(other < *this)) return t;
  int64_t us = int64_t(Microseconds) - other.Microseconds;
  t.Seconds = Seconds - other.Seconds;
  if (us < 0) {
    us += 1000000;
    --t.Seconds;
  }
  t.Microseconds = static_cast<int32_t>(us);
  t.Flag = Flag;
  return t;
}

void DateTime::Set(int64_t day, int64_t milliseconds) {
  // Milliseconds of -1 on day 10 give a carry of -1, so day 9 and 86399999.
  const int64_t carry = Floor_Div(milliseconds, MS_PER_DAY);
  Day = day + carry;
  Milliseconds = milliseconds - carry * MS_PER_DAY;
}

DateTime DateTime::Now() {
  const int64_t ms = plat::Calendar_Ms();
  return DateTime(EPOCH_DAY, ms);
}

DateTime DateTime::From_Seconds(int64_t seconds_since_1970) { return DateTime(EPOCH_DAY, seconds_since_1970 * 1000); }

int64_t DateTime::To_Seconds() const { return Day * 86400 + Milliseconds / 1000 - int64_t(EPOCH_DAY) * 86400; }
