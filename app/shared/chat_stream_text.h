#pragma once
// The spoken text of a chat stream: a byte string of records, each a 4-byte header (type, attribute,
// little-endian 16-bit payload length) and its payload; text records (type 1) carry zero-ended texts,
// an end record (type 8) closes the stream. The walk never leaves the bytes it is given: a record
// whose length runs past them ends it as the end record does.

#include <cstdint>

// Appends the payload of every text record of the count bytes, in order, to the zero-terminated
// string in out, which holds size bytes; stops at the end record. The result is cut to fit; false when
// it was cut.
bool Append_Chat_Stream_Text(const uint8_t* bytes, int count, char* out, int size);
