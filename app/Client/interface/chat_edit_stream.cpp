/*
 * Keeps a chat line as one flat byte vector and builds or reads it record by record. Record_Size
 * is the gate for the walks: it measures the record at a position against the bytes left, and a
 * result of 0 stops the walk. Appending copies whole records, so a broken tail in the source is
 * dropped, not carried along.
 */
#include "app/Client/interface/chat_edit_stream.h"

#include <cstring>

#include "app/shared/chat_stream_text.h"
#include "base/report/debug_report.h"
#include "platform/kernel/byte_order.h"

ChatEditStreamClass::ChatEditStreamClass(const uint8_t* bytes, int count) { Set_Data(bytes, count); }

void ChatEditStreamClass::Set_Data(const uint8_t* bytes, int count) {
  Bytes.clear();
  if (bytes != nullptr && count > 0) Bytes.assign(bytes, bytes + count);
}

int ChatEditStreamClass::Record_Size(const uint8_t* record, int available) {
  if (record == nullptr || available < HEADER_SIZE) return 0;
  // The length field already counts the closing zero: a field of 6 gives 10 bytes, and with only 9
  // available the result is 0.
  const int size = HEADER_SIZE + bytes::Get_LE16(record + 2);
  return size <= available ? size : 0;
}

const uint8_t* ChatEditStreamClass::Append_Record(int type, int attribute, const void* data, int length) {
  G_ASSERT(type <= HIGHWATER);
  if (length < 0) length = 0;
  if (length > MAX_PAYLOAD) {
    DEBUG_WARN("chat", "a chat record of %d bytes is longer than %d; left out\n", length, MAX_PAYLOAD);
    return Get_Data();
  }
  // A text of 2 bytes is stored with n = 3 and takes 7 bytes in all; an empty payload has no
  // closing zero and takes 4.
  const int n = length > 0 ? length + 1 : 0;
  const size_t at = Bytes.size();
  // The new bytes start as zeros, which supplies the closing zero; the copy below fills only the
  // payload before it.
  Bytes.resize(at + HEADER_SIZE + static_cast<size_t>(n), 0);
  uint8_t* record = Bytes.data() + at;
  record[0] = static_cast<uint8_t>(type);
  record[1] = static_cast<uint8_t>(attribute);
  bytes::Put_LE16(record + 2, static_cast<uint16_t>(n));
  if (data != nullptr && length > 0) memcpy(record + HEADER_SIZE, data, static_cast<size_t>(length));
  return Get_Data();
}

bool ChatEditStreamClass::Append_Record_Copy(const uint8_t* record, int available) {
  const int size = Record_Size(record, available);
  if (size == 0) {
    if (record != nullptr) DEBUG_WARN("chat", "a chat record runs past its %d bytes; left out\n", available);
    return false;
  }
  Bytes.insert(Bytes.end(), record, record + size);
  return true;
}

void ChatEditStreamClass::Append_Records(const uint8_t* first, int available, bool skip_end) {
  if (first == nullptr) return;
  int at = 0;
  while (at < available) {
    const uint8_t* record = first + at;
    const bool is_end = record[0] == END;
    if (is_end && skip_end) return;
    if (!Append_Record_Copy(record, available - at)) return;
    if (is_end) return;
    at += Record_Size(record, available - at);
  }
}

void ChatEditStreamClass::Append_Stream(const ChatEditStreamClass& other, bool skip_end) {
  // Appending grows the vector and may move its bytes, so a stream added to itself has to be read
  // from a copy.
  if (&other == this) {
    const ChatEditStreamClass copy(other);
    Append_Records(copy.Get_Data(), copy.Get_Size(), skip_end);
    return;
  }
  Append_Records(other.Get_Data(), other.Get_Size(), skip_end);
}

void ChatEditStreamClass::Assign_Records(const uint8_t* first, int available, bool skip_end) {
  // The records may lie in this stream's own bytes.
  const std::vector<uint8_t> source(first != nullptr && available > 0 ? first : nullptr,
                                    first != nullptr && available > 0 ? first + available : nullptr);
  Clear();
  Append_Records(source.data(), static_cast<int>(source.size()), skip_end);
}

bool ChatEditStreamClass::Append_Text_To(char* out, int size) const {
  return Append_Chat_Stream_Text(Get_Data(), Get_Size(), out, size);
}

bool ChatEditStreamClass::Has_Text() const {
  const int total = Get_Size();
  for (int at = 0; at < total;) {
    const uint8_t* record = Bytes.data() + at;
    const int record_size = Record_Size(record, total - at);
    // The size is tested first because the type byte may be read only once a whole header is known
    // to be there.
    if (record_size == 0 || record[0] == END) return false;
    if (record[0] == TEXT) return true;
    at += record_size;
  }
  return false;
}
