/*
 * Collects named byte blocks and lays them out as one archive: a 12-byte header, the data, an
 * index and a table of names. Add refuses what the format cannot hold, so Build has only the total
 * size left to check. Data, index and names all follow the same CRC order.
 */
#include "sample_gen/mix_writer.h"

#include <algorithm>
#include <limits>

#include "Qflib/crc.h"

namespace {

void Set_Error(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

}  // namespace

bool MixWriterClass::Add(const std::string& name, ByteVector data, std::string* error) {
  if (name.empty() || name.size() > MAX_NAME_LENGTH) {
    Set_Error(error, "archive name \"" + name + "\" must be 1 to 254 characters long");
    return false;
  }
  if (name.find('\0') != std::string::npos) {
    Set_Error(error, "archive name holds a zero byte");
    return false;
  }
  if (data.size() > std::numeric_limits<uint32_t>::max()) {
    Set_Error(error, "archive entry \"" + name + "\" is larger than 4 GiB");
    return false;
  }
  // The CRC ignores case, so names differing only in case clash here. As the index holds no names,
  // two entries with one CRC could not be told apart.
  const uint32_t crc = CRC_String_No_Case(name.c_str());
  for (const Entry& e : Entries) {
    if (e.CRC == crc) {
      Set_Error(error, "archive names \"" + e.Name + "\" and \"" + name + "\" share the CRC (the same name, or a collision)");
      return false;
    }
  }
  Entries.push_back({crc, name, std::move(data)});
  return true;
}

ByteVector MixWriterClass::Build(std::string* error) const {
  std::vector<const Entry*> order;
  order.reserve(Entries.size());
  for (const Entry& e : Entries) order.push_back(&e);
  std::sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) { return a->CRC < b->CRC; });

  // Offsets are worked out before writing because the header needs them. Blocks of 10 and 20 bytes
  // put the index at 12 + 30 = 42 and the names at 42 + 4 + 24 = 70.
  uint64_t total = 12;
  for (const Entry* e : order) total += e->Data.size();
  const uint64_t index_offset = total;
  total += 4 + 12 * uint64_t(order.size());
  const uint64_t names_offset = total;
  total += 4;
  for (const Entry* e : order) total += 1 + e->Name.size() + 1;
  if (total > std::numeric_limits<uint32_t>::max()) {
    Set_Error(error, "archive would be larger than 4 GiB");
    return {};
  }

  ByteWriter out;
  out.Data.reserve(static_cast<size_t>(total));
  out.Raw("MIX1", 4);
  out.U32(static_cast<uint32_t>(index_offset));
  out.U32(static_cast<uint32_t>(names_offset));
  std::vector<uint32_t> offsets;
  offsets.reserve(order.size());
  for (const Entry* e : order) {
    offsets.push_back(static_cast<uint32_t>(out.Size()));
    out.Raw(e->Data);
  }
  out.U32(static_cast<uint32_t>(order.size()));
  for (size_t i = 0; i < order.size(); ++i) {
    out.U32(order[i]->CRC);
    out.U32(offsets[i]);
    out.U32(static_cast<uint32_t>(order[i]->Data.size()));
  }
  out.U32(static_cast<uint32_t>(order.size()));
  for (const Entry* e : order) {
    // The length byte counts the closing zero, so 254 characters fill it at 255.
    out.U8(static_cast<uint8_t>(e->Name.size() + 1));
    out.Z_String(e->Name);
  }
  return std::move(out.Data);
}
