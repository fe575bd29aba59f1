#pragma once
// Readers of the variable fields that many messages share: zero-ended texts and sized blocks.
//
// Both check what they take against the payload: a text that runs to the payload's end without its
// zero, or a block whose size is negative or larger than the bytes left, marks the raw packet as
// failed (the factory then drops the message with a report). Nothing is allocated from a size that
// the payload cannot back.

#include <cstdint>
#include <string>
#include <vector>

#include "app/Packets/pk.h"

// A C string into text. With no byte left the text stays empty and the packet fails; a text without
// its zero takes the rest of the payload (as the plain reader does) and the packet fails.
bool Read_Text_Field(RawPacketClass& raw, std::string& text);

// size bytes into block; false (block empty, packet failed) for a negative size or one beyond the
// payload.
bool Read_Block_Field(RawPacketClass& raw, int32_t size, std::vector<char>& block);

// The number of characters of a block that print as text: up to its first zero, at most limit.
int Block_Text_Length(const std::vector<char>& block, int limit);

// The block's bytes for printing with a length ("" for an empty block).
inline const char* Block_Text(const std::vector<char>& block) { return block.empty() ? "" : block.data(); }

// A payload size from its parts, held at MAX_PACKET_SIZE when larger (so the message is refused
// when built rather than announcing a wrong size).
int32_t Payload_Size_Of(int64_t size);
