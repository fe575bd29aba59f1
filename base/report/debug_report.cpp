#include "base/report/debug_report.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

std::atomic<DebugReportCallback> ReportCallback{nullptr};
std::atomic<DebugReportClock> ReportClock{nullptr};

uint32_t Report_Now_Ms() {
  const DebugReportClock clock = ReportClock.load();
  if (clock != nullptr) return clock();
  using namespace std::chrono;
  return static_cast<uint32_t>(
      static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count()));
}

// One place in the code that reports, and what it may still report in its interval. The names are
// kept (cut to size) for the report of what was left out.
struct ReportSite {
  uint32_t Generation = 0;  // the table's when the entry was made; an entry of an earlier one is free
  int Line = 0;
  uint32_t Hash = 0;
  uint32_t WindowStart = 0;
  int Count = 0;    // reports handed on in this interval
  int LeftOut = 0;  // reports left out and not yet told
  int LeftOutType = DEBUG_REPORT_INFO;  // the highest type among them
  char File[64] = {};
  char Category[32] = {};
  char Kind[24] = {};
};

// What a site left out, taken from its table entry to be told outside the lock.
struct LeftOutNote {
  int Type;
  int Line;
  int Count;
  char File[64];
  char Category[32];
  char Kind[24];
};

// The sites are kept in a fixed table, so that a report never allocates: each is found within a short
// run of slots from its hash, and a site whose interval is over and that has nothing to tell gives its
// slot to another (coming back, it starts a fresh interval, as it would have anyway). Should every slot
// of a run be busy, the site shares the spare entry's bound. A new callback empties the table by a new
// generation, without a walk.
constexpr int SITE_SLOTS = 1024;
constexpr int SITE_RUN = 32;
constexpr int NOTES_PER_REPORT = 8;  // left-out counts told along with one report, at most

struct SiteTable {
  std::mutex Lock;
  ReportSite Sites[SITE_SLOTS];
  ReportSite Spare;
  uint32_t Generation = 1;
  int Pending = 0;       // sites with a count left out and not yet told
  uint32_t NextDue = 0;  // no pending count is due before then (read while Pending > 0)
};

SiteTable& Report_Sites() {
  static SiteTable table;
  return table;
}

bool In_Use(const SiteTable& table, const ReportSite& site) { return site.Generation == table.Generation; }

bool Interval_Over(const ReportSite& site, uint32_t now) {
  return now - site.WindowStart >= DEBUG_REPORT_SITE_INTERVAL_MS;
}

void Copy_Name(char* to, size_t size, const char* from) {
  std::snprintf(to, size, "%s", from != nullptr ? from : "");
}

uint32_t Site_Hash(const char* file, int line) {
  uint32_t h = 2166136261u;
  for (const char* p = file; *p != '\0'; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
  return (h ^ static_cast<uint32_t>(line)) * 16777619u;
}

void Take_Note(SiteTable& table, ReportSite& site, LeftOutNote& note) {
  note.Type = site.LeftOutType;
  note.Line = site.Line;
  note.Count = site.LeftOut;
  std::memcpy(note.File, site.File, sizeof(note.File));
  std::memcpy(note.Category, site.Category, sizeof(note.Category));
  std::memcpy(note.Kind, site.Kind, sizeof(note.Kind));
  site.LeftOut = 0;
  site.LeftOutType = DEBUG_REPORT_INFO;
  --table.Pending;
}

// The site's entry: found, made in a free slot of its run, or the spare. The table's lock is held.
ReportSite& Find_Site(SiteTable& table, const char* file, int line, uint32_t now) {
  const uint32_t hash = Site_Hash(file, line);
  const auto slot = [&](int i) -> ReportSite& { return table.Sites[(hash + static_cast<uint32_t>(i)) % SITE_SLOTS]; };
  // A site lies before the first slot of its run that was never used.
  for (int i = 0; i < SITE_RUN && In_Use(table, slot(i)); ++i) {
    ReportSite& site = slot(i);
    if (site.Hash == hash && site.Line == line && std::strncmp(site.File, file, sizeof(site.File) - 1) == 0)
      return site;
  }
  for (int i = 0; i < SITE_RUN; ++i) {
    ReportSite& site = slot(i);
    if (In_Use(table, site) && (site.LeftOut > 0 || !Interval_Over(site, now))) continue;
    site = ReportSite{};
    site.Generation = table.Generation;
    site.Line = line;
    site.Hash = hash;
    site.WindowStart = now;
    Copy_Name(site.File, sizeof(site.File), file);
    return site;
  }
  if (!In_Use(table, table.Spare)) {
    table.Spare = ReportSite{};
    table.Spare.Generation = table.Generation;
    table.Spare.WindowStart = now;
    Copy_Name(table.Spare.File, sizeof(table.Spare.File), "(other places)");
  }
  return table.Spare;
}

// Whether a report of this site is handed on; also takes the left-out counts that are due.
bool Admit_Report(int type, const char* category, const char* kind, const char* file, int line,
                  LeftOutNote* notes, int* note_count) {
  SiteTable& table = Report_Sites();
  std::lock_guard<std::mutex> lock(table.Lock);
  // Read under the lock, so that the reports of all threads see the clock in their order.
  const uint32_t now = Report_Now_Ms();
  ReportSite& site = Find_Site(table, file != nullptr ? file : "", line, now);
  if (Interval_Over(site, now)) {
    if (site.LeftOut > 0 && *note_count < NOTES_PER_REPORT) Take_Note(table, site, notes[(*note_count)++]);
    site.WindowStart = now;
    site.Count = 0;
  }
  // The other sites whose counts are due, looked for only when one may be (no count is due later than
  // an interval from now, unless the clock was set back).
  const int32_t until_due = static_cast<int32_t>(table.NextDue - now);
  if (table.Pending > 0 && (until_due <= 0 || until_due > static_cast<int32_t>(DEBUG_REPORT_SITE_INTERVAL_MS))) {
    uint32_t next_due = now + DEBUG_REPORT_SITE_INTERVAL_MS;
    const auto look = [&](ReportSite& other) {
      if (!In_Use(table, other) || other.LeftOut == 0) return;
      const bool over = Interval_Over(other, now);
      if (over && *note_count < NOTES_PER_REPORT) {
        Take_Note(table, other, notes[(*note_count)++]);
        return;
      }
      const uint32_t due = over ? now : other.WindowStart + DEBUG_REPORT_SITE_INTERVAL_MS;
      if (static_cast<int32_t>(due - next_due) < 0) next_due = due;
    };
    for (ReportSite& other : table.Sites) look(other);
    look(table.Spare);
    table.NextDue = next_due;
  }
  if (site.Count < DEBUG_REPORT_SITE_LIMIT) {
    ++site.Count;
    // The names the site's count will be told under: those of its latest report handed on.
    Copy_Name(site.Category, sizeof(site.Category), category);
    Copy_Name(site.Kind, sizeof(site.Kind), kind);
    return true;
  }
  if (site.LeftOut == 0) {
    if (table.Pending == 0 || static_cast<int32_t>(site.WindowStart + DEBUG_REPORT_SITE_INTERVAL_MS - table.NextDue) < 0)
      table.NextDue = site.WindowStart + DEBUG_REPORT_SITE_INTERVAL_MS;
    ++table.Pending;
  }
  ++site.LeftOut;
  if (type > site.LeftOutType) site.LeftOutType = type;
  return false;
}

int Tell_Note(DebugReportCallback callback, const LeftOutNote& note) {
  char text[DEBUG_REPORT_MAX + 1];
  std::snprintf(text, sizeof(text), "%s %s %s %d(%d more reports from here were left out: at most %d go out in %u s)",
                note.Category, note.Kind, note.File, note.Line, note.Count, DEBUG_REPORT_SITE_LIMIT,
                DEBUG_REPORT_SITE_INTERVAL_MS / 1000u);
  return callback(note.Type, text);
}

// Takes every count not yet told, due or not; the table's lock is held.
std::vector<LeftOutNote> Take_All_Notes(SiteTable& table) {
  std::vector<LeftOutNote> notes;
  if (table.Pending == 0) return notes;
  const auto take = [&](ReportSite& site) {
    if (!In_Use(table, site) || site.LeftOut == 0) return;
    notes.emplace_back();
    Take_Note(table, site, notes.back());
  };
  for (ReportSite& site : table.Sites) take(site);
  take(table.Spare);
  return notes;
}

int Bounded_Format_Args(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = Debug_Format_V(buffer, size, format, args);
  va_end(args);
  return n;
}

}  // namespace

int Debug_Format_V(char* buffer, size_t size, const char* format, va_list args) {
  const int n = std::vsnprintf(buffer, size, format, args);
  if (n < 0) {
    buffer[0] = '\0';
    return n;
  }
  return n < static_cast<int>(size) ? n : static_cast<int>(size) - 1;
}

DebugReportCallback Set_Debug_Report_Callback(DebugReportCallback callback) {
  SiteTable& table = Report_Sites();
  DebugReportCallback previous = nullptr;
  std::vector<LeftOutNote> notes;
  {
    std::lock_guard<std::mutex> lock(table.Lock);
    previous = ReportCallback.exchange(callback);
    notes = Take_All_Notes(table);
    if (++table.Generation == 0) table.Generation = 1;  // 0 is the entries' never used
    table.Pending = 0;
  }
  if (previous != nullptr)
    for (const LeftOutNote& note : notes) Tell_Note(previous, note);
  return previous;
}

void Debug_Report_Tell_Left_Out() {
  SiteTable& table = Report_Sites();
  std::vector<LeftOutNote> notes;
  DebugReportCallback callback = nullptr;
  {
    std::lock_guard<std::mutex> lock(table.Lock);
    callback = ReportCallback.load();
    notes = Take_All_Notes(table);
  }
  if (callback != nullptr)
    for (const LeftOutNote& note : notes) Tell_Note(callback, note);
}

DebugReportClock Set_Debug_Report_Clock(DebugReportClock clock) { return ReportClock.exchange(clock); }

int Debug_Report_V(int type, const char* category, const char* kind, const char* file, int line,
                   const char* format, va_list args) {
  const DebugReportCallback callback = ReportCallback.load();
  if (callback == nullptr) return 0;

  LeftOutNote notes[NOTES_PER_REPORT];
  int note_count = 0;
  const bool admitted = Admit_Report(type, category, kind, file, line, notes, &note_count);
  for (int i = 0; i < note_count; ++i) Tell_Note(callback, notes[i]);
  if (!admitted) return 0;

  char text[DEBUG_REPORT_MAX + 1];
  const int header = Bounded_Format_Args(text, sizeof(text), "%s %s %s %d", category ? category : "",
                                         kind ? kind : "", file ? file : "", line);
  if (header >= 0 && header < DEBUG_REPORT_MAX) {
    char message[DEBUG_REPORT_MAX + 1];
    const int n = Debug_Format_V(message, sizeof(message), format ? format : "", args);
    if (n > 0) {
      const size_t room = static_cast<size_t>(DEBUG_REPORT_MAX - header);
      const size_t take = static_cast<size_t>(n) < room ? static_cast<size_t>(n) : room;
      std::memcpy(text + header, message, take);
      text[header + take] = '\0';
    }
  } else if (header < 0) {
    text[0] = '\0';
  }
  return callback(type, text);
}

#define TESS_REPORT_BODY(type)                                               \
  va_list args;                                                              \
  va_start(args, format);                                                    \
  const int r = Debug_Report_V(type, category, kind, file, line, format, args); \
  va_end(args);                                                              \
  return r

int Debug_Say(const char* category, const char* kind, const char* file, int line, const char* format, ...) {
  TESS_REPORT_BODY(DEBUG_REPORT_INFO);
}

int Debug_Warn(const char* category, const char* kind, const char* file, int line, const char* format, ...) {
  TESS_REPORT_BODY(DEBUG_REPORT_WARNING);
}

int Debug_Error(const char* category, const char* kind, const char* file, int line, const char* format, ...) {
  TESS_REPORT_BODY(DEBUG_REPORT_ERROR);
}

int Debug_Say_Level(const char* category, const char* kind, const char* file, int line, int /*level*/,
                    int /*channel*/, const char* format, ...) {
  TESS_REPORT_BODY(DEBUG_REPORT_INFO);
}

#undef TESS_REPORT_BODY

int G_Assert_Failed(const char* expression, const char* file, int line) {
  return Debug_Error("", "G_ASSERT", file, line, "ASSERTION FAILED: %s", expression);
}

int Fail_If_Reported(const char* condition, const char* file, int line) {
  return Debug_Error("", "FAIL_IF", file, line, "ERROR: %s", condition);
}
