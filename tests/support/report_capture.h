#pragma once
// Collects the soft failure reports made while a test runs. Inside a run of the program, each report
// taken is handed on to the run's watch as well (tests/support/run_reports.h).

#include <string>
#include <vector>

#include "base/report/debug_report.h"

class ReportCapture {
 public:
  ReportCapture() : Previous(Set_Debug_Report_Callback(&Capture)) { Texts().clear(); }
  ~ReportCapture() { Set_Debug_Report_Callback(Previous); }

  ReportCapture(const ReportCapture&) = delete;
  ReportCapture& operator=(const ReportCapture&) = delete;

  // The watch of the run the capture lies in (null outside a run).
  static DebugReportCallback& Passes_On_To() {
    static DebugReportCallback watch = nullptr;
    return watch;
  }
  static std::vector<std::string>& Texts() {
    static std::vector<std::string> texts;
    return texts;
  }
  size_t Count() const { return Texts().size(); }
  void Clear() { Texts().clear(); }
  // True when some report ends with the given text ("ASSERTION FAILED: x" or "ERROR: x").
  bool Has(const std::string& tail) const {
    for (const std::string& t : Texts())
      if (t.size() >= tail.size() && t.compare(t.size() - tail.size(), tail.size(), tail) == 0) return true;
    return false;
  }
  // True when some report holds the given text anywhere.
  bool Contains(const std::string& part) const {
    for (const std::string& t : Texts())
      if (t.find(part) != std::string::npos) return true;
    return false;
  }

 private:
  static int Capture(int type, const char* text) {
    Texts().push_back(text ? text : "");
    if (DebugReportCallback watch = Passes_On_To()) watch(type, text);
    return 0;
  }
  DebugReportCallback Previous;
};
