#pragma once
// The online library's two time values.
//
// TimeValue: seconds, microseconds and a flag byte. Now is the calendar time with milliseconds
// (microseconds = milliseconds * 1000), from the kernel's calendar clock (plat::Calendar_Ms), as is
// DateTime's Now. Adding carries a microsecond total of 1000000 or more into
// the seconds; a - b is 0 when b is not earlier than a.
//
// DateTime: a day number and the milliseconds of that day (0 .. 86399999). Day 719528 is 1970-01-01:
// days count from the start of year 0 of the proleptic Gregorian calendar. Every operation leaves
// the milliseconds in range, borrowing from or carrying into the day. Seconds since 1970 convert both
// ways (To_Seconds: day * 86400 + milliseconds / 1000 - 719528 * 86400). Add and Subtract take a
// second DateTime as a span of days and milliseconds.

#include <cstdint>

struct TimeValue {
  int64_t Seconds = 0;
  int32_t Microseconds = 0;
  uint8_t Flag = 0;

  static TimeValue Now();
  TimeValue operator+(const TimeValue& other) const;
  TimeValue operator-(const TimeValue& other) const;
  bool operator<(const TimeValue& other) const {
    return Seconds < other.Seconds || (Seconds == other.Seconds && Microseconds < other.Microseconds);
  }
};

class DateTime {
 public:
  static constexpr int32_t EPOCH_DAY = 719528;
  static constexpr int64_t MS_PER_DAY = 86400000;

  DateTime() = default;
  DateTime(int64_t day, int64_t milliseconds) { Set(day, milliseconds); }

  static DateTime Now();
  static DateTime From_Seconds(int64_t seconds_since_1970);
  int64_t To_Seconds() const;

  void Add_Seconds(int64_t seconds) { Set(Day, Milliseconds + seconds * 1000); }
  void Add(const DateTime& span) { Set(Day + span.Day, Milliseconds + span.Milliseconds); }
  void Subtract(const DateTime& span) { Set(Day - span.Day, Milliseconds - span.Milliseconds); }
  bool Is_Earlier(const DateTime& other) const {
    return Day < other.Day || (Day == other.Day && Milliseconds < other.Milliseconds);
  }
  bool Is_Later(const DateTime& other) const { return other.Is_Earlier(*this); }
  bool operator==(const DateTime& other) const = default;

  int64_t Get_Day() const { return Day; }
  int64_t Get_Milliseconds() const { return Milliseconds; }

 private:
  // Normalises: the milliseconds into 0 .. 86399999, the whole days moved into the day number.
  void Set(int64_t day, int64_t milliseconds);

  int64_t Day = EPOCH_DAY;
  int64_t Milliseconds = 0;
};
