#pragma once
// The reports of a run of the program that mean a fault: a G_ASSERT (a condition that should have held)
// or a FAIL_IF (a condition that means an error). Every creator and session run (creator_run.h) watches
// what is reported from its set-up to its tear-down, whatever callback a test installs meanwhile (a
// ReportCapture hands what it takes on to the watch), and fails on each such report the run does not
// expect. A run that provokes one on purpose (a damaged file, a hostile peer) names it with its reason,
// as do the runs in which one of the program's own checks fires though the run is sound.

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/report/debug_report.h"
#include "tests/support/report_capture.h"
#include "tests/support/report_places.h"

namespace runreports {

// A report a run expects: a piece of its text ("ASSERTION FAILED: CurrentInterface", "ERROR: !mapper",
// or its place "gadget.cpp 162"), and why the run makes it.
struct Expected {
  std::string Part;
  std::string Reason;
  // The fixtures whose runs make it (a piece of the test suite's name); empty: every run.
  std::vector<std::string> Only = {};
};

// The expected reports that apply to the runs of a test suite.
inline std::vector<Expected> For_Suite(const std::vector<Expected>& expected, const std::string& suite) {
  std::vector<Expected> out;
  for (const Expected& e : expected) {
    bool applies = e.Only.empty();
    for (const std::string& fixture : e.Only) applies = applies || suite.find(fixture) != std::string::npos;
    if (applies) out.push_back(e);
  }
  return out;
}

// The kind in a report's header ("<category> <kind> <file> <line>"), read just before its file: "G_ASSERT",
// "FAIL_IF", "warning", ...; "" when the report names no file.
inline std::string Kind_Of(const std::string& text) {
  const std::string place = reportplaces::Place_Of(text);
  if (place.empty()) return "";
  const size_t file = text.find(place);
  if (file == std::string::npos || file < 2) return "";
  const size_t end = file - 1;  // the blank before the file
  const size_t start = text.rfind(' ', end - 1);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

inline bool Is_Fault(const std::string& text) {
  const std::string kind = Kind_Of(text);
  return kind == "G_ASSERT" || kind == "FAIL_IF";
}

// The reports that the program's own checks make in runs that are sound, each named by its text (or by
// its place, " <file> <line>", the blank before the file's name keeping "client.cpp" from "sclient.cpp"),
// with why the run is sound all the same, and limited to the fixtures that meet it.
inline std::vector<Expected> Sound_Run_Reports() {
  return {
      {"ERROR: mesh == NULL",
       "the starbase view updates its ambience with the room window's model every frame, also while it has no "
       "room window: before the lounge message has described the rooms, after an entry the client does not "
       "take, and after the player has left the hangar while the server's answer to the leave request is "
       "awaited; the sound manager reports that update without a mesh, and the run is sound",
       {"StarbaseHangarRun", "SessionPeerFaults", "SessionInconsistentIds", "SessionHostilePeer"}},
      {"ERROR: mode < MODE_MANUFACTURING || mode > MODE_DISMANTLE",
       "the lab terminals send their category request with mode 0 when they close and the refinery with mode 4 "
       "when it opens, both manufacturing modes; the request's description names only modes 1 to 3 and reports "
       "any other, and the scripted server describes every message it receives",
       {"ClientEndToEnd", "TerminalSessionRun"}},
      {"ERROR: QFAudioClass::Get_Instance()->Get_2D_Sample_Count() != 16",
       "the sound-sample display (Ctrl+N) reports a sound library without its sixteen 2D samples, and a run with "
       "-NOAUDIO, as the session runs are by default, keeps the library with no samples at all",
       {"SwitchesSessionRun"}},
  };
}

// The watch of one run: installed as the report callback, it keeps the fault reports and hands every
// report on to the callback it replaced. Reports may come from any thread.
class Watch {
 public:
  void Start() {
    {
      std::lock_guard<std::mutex> lock(State().Lock);
      State().Counts.clear();
      State().Order.clear();
    }
    Next = Set_Debug_Report_Callback(&Take);
    State().Next = Next;
    ReportCapture::Passes_On_To() = &Note;
    On = true;
  }
  // The counts left out so far are told first (to whoever takes the reports now, which hands them on).
  void Stop() {
    if (!On) return;
    On = false;
    Debug_Report_Tell_Left_Out();
    ReportCapture::Passes_On_To() = nullptr;
    Set_Debug_Report_Callback(Next);
    State().Next = nullptr;
  }
  ~Watch() { Stop(); }

  // The fault reports seen that no expected part names, each text once with how often it came; a note of
  // reports left out at a place is expected when a report of that place was.
  std::vector<std::string> Unexpected(const std::vector<Expected>& expected) const {
    std::vector<std::pair<std::string, int>> seen;
    {
      std::lock_guard<std::mutex> lock(State().Lock);
      for (const std::string& text : State().Order) seen.emplace_back(text, State().Counts[text]);
    }
    std::map<std::string, bool> place_expected;
    std::vector<std::string> out;
    for (const auto& [text, count] : seen) {
      const std::string place = reportplaces::Place_Of(text);
      bool ok = false;
      for (const Expected& e : expected) ok = ok || text.find(e.Part) != std::string::npos;
      if (ok) place_expected[place] = true;
    }
    for (const auto& [text, count] : seen) {
      bool ok = false;
      for (const Expected& e : expected) ok = ok || text.find(e.Part) != std::string::npos;
      if (reportplaces::Left_Out_Count(text) > 0) ok = ok || place_expected[reportplaces::Place_Of(text)];
      if (!ok) out.push_back(Describe(text, count));
    }
    return out;
  }

  // "<kind> at <file>:<line>: <message>", and how often.
  static std::string Describe(const std::string& text, int count) {
    const std::string place = reportplaces::Place_Of(text);
    const size_t at = text.find(place);
    std::string where = place;
    const size_t blank = where.rfind(' ');
    if (blank != std::string::npos) where[blank] = ':';
    std::string out = Kind_Of(text) + " at " + where + ": " + text.substr(at + place.size());
    if (count > 1) out += " (" + std::to_string(count) + " times)";
    return out;
  }

 private:
  // Each text once, with how often it came: a place that reports every frame for minutes keeps one entry.
  struct Shared {
    std::mutex Lock;
    std::map<std::string, int> Counts;
    std::vector<std::string> Order;
    DebugReportCallback Next = nullptr;
  };
  static Shared& State() {
    static Shared state;
    return state;
  }
  // What a capture took: kept, and not handed on (a capture keeps the reports from the callback before it).
  static int Note(int, const char* text) {
    const std::string line = text != nullptr ? text : "";
    if (!Is_Fault(line)) return 0;
    std::lock_guard<std::mutex> lock(State().Lock);
    if (State().Counts[line]++ == 0) State().Order.push_back(line);
    return 0;
  }
  static int Take(int type, const char* text) {
    Note(type, text);
    DebugReportCallback next = nullptr;
    {
      std::lock_guard<std::mutex> lock(State().Lock);
      next = State().Next;
    }
    return next != nullptr && next != &Take ? next(type, text) : 0;
  }

  DebugReportCallback Next = nullptr;
  bool On = false;
};

}  // namespace runreports
