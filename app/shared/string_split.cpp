/*
 * Cuts a text at each occurrence of a separator. Split finds the pieces as views into the source,
 * and the two Split_String overloads copy them into their own kind of array.
 */
#include "app/shared/string_split.h"

#include <string>
#include <string_view>

#include "base/report/debug_report.h"

namespace {

// Calls add for every piece in order.
template <class AddPiece>
void Split(const char* source, const char* separator, AddPiece add) {
  const std::string_view text = source ? source : "";
  if (text.empty()) return;
  const std::string_view sep = separator ? separator : "";
  if (sep.empty()) {
    G_ASSERT(!sep.empty());
    add(text);
    return;
  }
  size_t position = 0;
  for (;;) {
    const size_t found = text.find(sep, position);
    if (found == std::string_view::npos) {
      add(text.substr(position));
      return;
    }
    add(text.substr(position, found - position));
    position = found + sep.size();
    // With "," the text "a,b," gives "a" and "b" and ends here, before an empty last piece.
    if (position >= text.size()) return;
  }
}

// A view has no terminating zero, so it goes through a std::string.
StringClass Make_Piece(std::string_view piece) { return StringClass(std::string(piece).c_str()); }

}  // namespace

void Split_String(GrowableVectorClass<StringClass>& pieces, const char* source, const char* separator) {
  pieces.Delete_All(false);
  bool full = false;
  Split(source, separator, [&](std::string_view piece) {
    // Split cannot be stopped early; after a failed Add the remaining pieces are skipped.
    if (full) return;
    const bool added = pieces.Add(Make_Piece(piece));
    G_ASSERT(added);
    full = !added;
  });
}

void Split_String(std::vector<StringClass>& pieces, const char* source, const char* separator) {
  pieces.clear();
  Split(source, separator, [&](std::string_view piece) { pieces.push_back(Make_Piece(piece)); });
}
