/*
 * Turns a chat error code into text copied to the caller's buffer, using a table indexed by the
 * code itself.
 */
#include "app/shared/chat_defs.h"

#include <iterator>

#include "app/shared/strconv_lib.h"
#include "base/report/debug_report.h"

namespace {

struct ChatErrorText {
  int32_t Error;
  const char* Text;
};

// Entries must stand in code order without gaps, since the lookup indexes directly; the
// static_assert checks only their count.
constexpr ChatErrorText ChatErrors[] = {
    {0, "ok"},           {1, "unknown_error"},  {2, "invalid channel"},   {3, "invalid parameter"},
    {4, "invalid person"}, {5, "duplicate name"}, {6, "not a member"},     {7, "already"},
    {8, "is ignored"},   {9, "is gagged"},      {10, "is banned"},        {11, "is system channel"},
    {12, "need password"}, {13, "wrong password"}, {14, "no permission"}, {15, "bad name"},
    {16, "no memory"},   {17, "yourself"},
};
static_assert(std::size(ChatErrors) == CHAT_ERROR_COUNT);

}  // namespace

char* Get_Chat_Error_Text(char* buffer, int size, int32_t error) {
  const size_t n = std::size(ChatErrors);
  // The cast turns a negative code into a huge number, so one comparison refuses both ends.
  if ((size_t)error >= n) {
    FAIL_IF((size_t)error >= n);
    return Safe_String_Copy(buffer, size, "bad chat error");
  }
  const ChatErrorText& str = ChatErrors[error];
  // Catches an entry out of its place, which would give another error's text.
  if (str.Error != error) {
    FAIL_IF(str.Error != error);
    return Safe_String_Copy(buffer, size, "bad error table");
  }
  return Safe_String_Copy(buffer, size, str.Text);
}
