#pragma once
// A chat line as a figure speaks it: a byte string of small records, each a text segment with the
// talk animation played while it is spoken, a gesture, or a change of mood, closed by an end record.
// The phrase parser writes such streams from typed text; the avatar plays them; chat messages carry
// the texts of their records.
//
// Record layout (little-endian, records follow each other directly):
//   0  type       unsigned byte, 0..HIGHWATER
//   1  attribute  unsigned byte (mood number, talk/gesture animation number)
//   2  length n   unsigned 16-bit; a payload is followed by one zero byte and n counts it
//   4  payload    n bytes
// The next record starts at 4 + n.
//
// Records that come from elsewhere are never trusted: every walk stays inside the bytes it was given,
// and a record whose length runs past them ends the walk as if it were the end record.

#include <cstdint>
#include <vector>

class ChatEditStreamClass {
 public:
  enum RecordType : uint8_t { MOOD = 0, TEXT = 1, GESTURE = 2, END = 8, HIGHWATER = 9 };
  static constexpr int HEADER_SIZE = 4;
  // The longest payload a record can carry: the length field also counts the closing zero.
  static constexpr int MAX_PAYLOAD = 0xFFFF - 1;

  ChatEditStreamClass() = default;
  // A copy of the given bytes (nothing for null or a count below 1).
  ChatEditStreamClass(const uint8_t* bytes, int count);
  virtual ~ChatEditStreamClass() = default;
  ChatEditStreamClass(const ChatEditStreamClass& other) = default;
  ChatEditStreamClass& operator=(const ChatEditStreamClass& other) = default;

  // The bytes (null when empty) and their count.
  virtual const uint8_t* Get_Data() const { return Bytes.empty() ? nullptr : Bytes.data(); }
  virtual int Get_Size() const { return static_cast<int>(Bytes.size()); }
  // Appends the payload of every text record, in order, to the zero-terminated string in out, which
  // holds size bytes; stops at the end record. The result is cut to fit; false when it was cut.
  virtual bool Append_Text_To(char* out, int size) const;
  // Whether a text record comes before the end record.
  virtual bool Has_Text() const;
  virtual void Clear() { Bytes.clear(); }
  // Clears, then appends the records found in the available bytes from first (see Append_Stream).
  virtual void Assign_Records(const uint8_t* first, int available, bool skip_end);
  // Appends the other stream's records up to and including its end record, or without it when
  // skip_end is set.
  virtual void Append_Stream(const ChatEditStreamClass& other, bool skip_end);
  // Appends a copy of the record at the start of the available bytes; false (nothing appended) for
  // null or a record that does not fit them.
  virtual bool Append_Record_Copy(const uint8_t* record, int available);
  // Appends one record; a payload is length bytes of data (none when data is null or length is 0).
  // A type above HIGHWATER is reported and still written; a payload longer than MAX_PAYLOAD is
  // reported and nothing is appended. Returns the bytes.
  virtual const uint8_t* Append_Record(int type, int attribute, const void* data, int length);
  // Appends the end record.
  virtual void Terminate() { Append_Record(END, 0, nullptr, 0); }

  // Clears, then copies the given bytes.
  void Set_Data(const uint8_t* bytes, int count);

  // The size of the record at the start of the available bytes (header and payload), or 0 when there
  // is no whole record there.
  static int Record_Size(const uint8_t* record, int available);

 private:
  void Append_Records(const uint8_t* first, int available, bool skip_end);

  std::vector<uint8_t> Bytes;
};
