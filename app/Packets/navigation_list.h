#pragma once
// NavigationList: a route of navigation points, a growable array of 32-bit point ids with a current
// position (the next point to reach).
//
// Wire form: the count as a uint16 LE, then each id as an int32 LE; the position is not sent. The
// serialised size is 2 + 4 per id. At most 65535 ids can travel.

#include <cstddef>
#include <cstdint>
#include <vector>

class RawPacketClass;

class NavigationList {
 public:
  static constexpr int MAX_COUNT = 0xFFFF;

  NavigationList() = default;
  NavigationList(const NavigationList& other) = default;  // ids and position
  NavigationList& operator=(const NavigationList& other) = default;

  void Add(int32_t id) { Ids.push_back(id); }
  void Clear() {
    Ids.clear();
    Position = 0;
  }
  int Count() const { return static_cast<int>(Ids.size()); }
  int32_t Get(int index) const { return index >= 0 && index < Count() ? Ids[static_cast<size_t>(index)] : -1; }
  const std::vector<int32_t>& Get_Ids() const { return Ids; }

  int Get_Position() const { return Position; }
  void Set_Position(int position) { Position = position < 0 ? 0 : position; }
  // The id at the current position; -1 when the position is past the end.
  int32_t Current() const { return Get(Position); }

  // Replaces the ids with those of the payload (the position goes back to the start). False, with
  // the list empty and the packet failed, when the count announces more ids than the payload holds.
  bool Read(RawPacketClass& raw);
  // False (reported, nothing written) for a list longer than MAX_COUNT ids.
  bool Write(RawPacketClass& raw) const;
  int Get_Size() const { return 2 + 4 * Count(); }

  bool operator==(const NavigationList& other) const { return Ids == other.Ids; }

 private:
  std::vector<int32_t> Ids;
  int Position = 0;
};
