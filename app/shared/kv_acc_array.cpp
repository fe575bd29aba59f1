/*
 * Presents a caller's float array as one separator-terminated text and writes such a text back
 * into the array, element by element.
 */
#include "app/shared/kv_acc_array.h"

#include <cstring>

#include "base/report/debug_report.h"
#include "app/shared/strconv_lib.h"

KVArrayAccessor::KVArrayAccessor(float* first, int capacity, char separator)
    : Elements(first), Capacity(capacity > 0 ? capacity : 0), Separator(separator) {
  if (Elements == nullptr) Capacity = 0;
}

const char* KVArrayAccessor::Get_Text() {
  Text.clear();
  for (int index = 0; index < Capacity; ++index) {
    // The longest float in "%f" form takes 47 characters (sign, 39 digits, point, 6 decimals), so
    // 64 bytes hold any element.
    char buffer[64];
    Float_To_String(buffer, sizeof(buffer), Elements[index]);
    G_ASSERT(strchr(buffer, Separator) == 0);
    Text += buffer;
    Text += Separator;
  }
  return Text.c_str();
}

void KVArrayAccessor::Set_Text(const char* text) {
  Text = text ? text : "";
  for (int index = 0; index < Capacity; ++index) Elements[index] = 0.0f;
  if (Text.empty() || Separator == 0) return;

  size_t position = 0;
  int index = 0;
  for (;;) {
    const size_t next = Text.find(Separator, position);
    if (next == std::string::npos) return;
    // Tested before the store, so nothing is written past the array: with capacity 5, the sixth
    // separator ends the loop.
    if (REPORT_IF(index >= Capacity)) return;
    const std::string element = Text.substr(position, next - position);
    float value = 0.0f;
    String_To_Float(element.c_str(), &value);
    Elements[index++] = value;
    position = next + 1;
  }
}

std::unique_ptr<KVTextAccessor> KVArrayAccessor::Clone() const {
  // The clone works on the same floats; only the cached Text is its own.
  return std::make_unique<KVArrayAccessor>(Elements, Capacity, Separator);
}
