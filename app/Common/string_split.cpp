/*
 * Cuts a text at each occurrence of a separator string into pieces that replace the list's old
 * contents.
 */
#include "app/Common/string_split.h"

#include <string>
#include <string_view>

#include "app/dbgmgr/debug_report.h"

void Split_String(std::vector<StringClass>& pieces, const char* source, const char* separator) {
  pieces.clear();
  const std::string_view text = source ? source : "";
  if (text.empty()) return;
  const std::string_view sep = separator ? separator : "";
  if (sep.empty()) {
    G_Assert_Failed("separator is not empty", TESS_SOURCE_NAME, __LINE__);
    pieces.emplace_back(std::string(text).c_str());
    return;
  }
  size_t position = 0;
  for (;;) {
    const size_t found = text.find(sep, position);
    if (found == std::string_view::npos) {
      pieces.emplace_back(std::string(text.substr(position)).c_str());
      return;
    }
    pieces.emplace_back(std::string(text.substr(position, found - position)).c_str());
    position = found + sep.size();
    // A separator at the very end adds no empty piece, while one in the middle does: "a,,b," gives
    // "a", "" and "b".
    if (position >= text.size()) return;
  }
}
