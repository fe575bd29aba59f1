#pragma once
// Collects the soft failure reports made while a test runs.

#include <string>
#include <vector>

#include "base/report/debug_report.h"

class ReportCapture {
 public:
  ReportCapture() : Previous(Set_Debug_Report_Callback(&Capture)) { Texts().clear(); }
  ~ReportCapture() { Set_Debug_Report_Callback(Previous); }

  ReportCapture(const ReportCapture&) = delete;
  ReportCapture& operator=(const ReportCapture&) = delete;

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
  static int Capture(int, const char* text) {
    Texts().push_back(text ? text : "");
    return 0;
  }
  DebugReportCallback Previous;
};
