#pragma once
// Pieces shared by the targets and the seed writer: a byte sink that collects what is put into it,
// and the wire bytes of a record.

#include <cstdint>
#include <string>
#include <vector>

#include "Qflib/bytesource.h"
#include "app/shared/linear_buffer.h"

namespace fuzz {

class StringSink : public DataSinkClass {
 public:
  int Put(const void* buffer, int length) override {
    if (buffer != nullptr && length > 0) Text.append(static_cast<const char*>(buffer), size_t(length));
    return length;
  }
  std::string Text;
};

// Everything the record's Write puts into a fresh buffer (empty when it fails).
template <class Record>
std::vector<uint8_t> Wire(Record& record) {
  LinearBuffer buffer(0, 256);
  if (!record.Write(buffer)) return {};
  return std::vector<uint8_t>(buffer.Get_Buffer(), buffer.Get_Buffer() + buffer.Get_Size());
}

}  // namespace fuzz
