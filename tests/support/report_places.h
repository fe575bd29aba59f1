#pragma once
// The places in the code that reports name, and what the report layer's bound did with each: how many
// of its reports were handed on, and how many its notes said were left out.

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "base/report/debug_report.h"

namespace reportplaces {

// "<category> <kind> <file> <line><message>": the place is "<file> <line>", the file being the word that
// ends in ".cpp " or ".h "; "" when the report names none.
inline std::string Place_Of(const std::string& text) {
  for (const char* suffix : {".cpp ", ".h "}) {
    const size_t dot = text.find(suffix);
    if (dot == std::string::npos) continue;
    const size_t space = text.rfind(' ', dot);
    const size_t start = space == std::string::npos ? 0 : space + 1;
    size_t end = dot + std::string(suffix).size();
    const size_t digits = end;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end > digits) return text.substr(start, end - start);
  }
  return "";
}

// The count of the report layer's note "(<n> more reports from here were left out: ...)", else 0.
inline int Left_Out_Count(const std::string& text) {
  const size_t at = text.find(" more reports from here were left out");
  if (at == std::string::npos) return 0;
  const size_t open = text.rfind('(', at);
  return open == std::string::npos ? 0 : std::stoi(text.substr(open + 1));
}

struct PlaceTally {
  int Handed = 0;   // reports handed on
  int LeftOut = 0;  // what the notes said was left out
};

// The tally of each place among the reports whose text holds `part` ("" for all).
inline std::map<std::string, PlaceTally> Tally_Places(const std::vector<std::string>& texts, const std::string& part = "") {
  std::map<std::string, PlaceTally> places;
  for (const std::string& text : texts) {
    if (text.find(part) == std::string::npos) continue;
    PlaceTally& t = places[Place_Of(text)];
    const int left_out = Left_Out_Count(text);
    if (left_out > 0) {
      t.LeftOut += left_out;
    } else {
      ++t.Handed;
    }
  }
  return places;
}

// A line of the debug output (Debug_Print, Debug_Printf, the timed sections): a report with an empty
// category and kind, under the place that printed it.
inline bool Is_Debug_Line(const std::string& text) { return text.rfind("  ", 0) == 0; }

// The reports among `texts` that a run does not expect: each that is no debug line and holds none of
// the `allowed` parts, and every note of reports left out, whatever its place. The caller asks for the
// counts left out so far (Debug_Report_Tell_Left_Out) before it reads the texts: a count is told by
// itself only once its interval is over, which no run lasts.
inline std::vector<std::string> Not_Allowed(const std::vector<std::string>& texts, std::initializer_list<const char*> allowed) {
  std::vector<std::string> out;
  for (const std::string& text : texts) {
    bool ok = Is_Debug_Line(text);
    for (const char* part : allowed) ok = ok || text.find(part) != std::string::npos;
    if (!ok || Left_Out_Count(text) > 0) out.push_back(text);
  }
  return out;
}

// The most reports one place may hand on in a run of `run_ms` (an interval of the bound begun at each
// place's first report, then each one begun after the last is over).
inline int Most_Handed_In(uint32_t run_ms) {
  return DEBUG_REPORT_SITE_LIMIT * (static_cast<int>(run_ms / DEBUG_REPORT_SITE_INTERVAL_MS) + 1);
}

}  // namespace reportplaces
