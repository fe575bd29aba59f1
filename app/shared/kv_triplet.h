#pragma once
// Key/value triplets from trees of INI sections.
//
// Some settings are stored as sections whose names form a path: a base section, then sections named
// by the base, a backslash and a sub-name, and so on to any depth. KV_Read_Sections loads every entry
// under such a base into a flat list of triplets {key, value, type}: the key is the entry's path below
// the base with points between the parts ("Abilities\Passive" entry "12" under the base "Abilities"
// gives "Passive.12"), and an entry's text written "{type}value" (or "{type}:value") gives the type and
// the value; a text without braces is the value, of type "unknown". Empty entries are skipped.
//
// The sections come from an INIClass, or through KVSectionSource, the small view of an INI file that
// the loader needs: the sections in file order with their names, and each section's entries in file
// order with their names and value texts.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class KVTriplet {
 public:
  static constexpr int KEY_SIZE = 256;
  static constexpr int VALUE_SIZE = 512;
  static constexpr int TYPE_SIZE = 64;

  // Copies the three texts (null = empty). A text that does not fit its member is reported and cut to
  // the member's width less one.
  KVTriplet(const char* key, const char* value, const char* type);

  char Key[KEY_SIZE];
  char Value[VALUE_SIZE];
  char Type[TYPE_SIZE];
};

// The triplets in the order they were added, and an index from key to the latest triplet of that
// key. Earlier triplets of the same key stay in the order. The list owns its triplets.
class KVTripletList {
 public:
  void Add(std::unique_ptr<KVTriplet> item);
  // The latest triplet of the key, or null (a null key is reported).
  const KVTriplet* Find(const char* key) const;
  int Count() const { return static_cast<int>(Triplets.size()); }
  // The triplet at an index, or null outside 0 .. Count() - 1.
  const KVTriplet* Get(int index) const;

 private:
  std::vector<std::unique_ptr<KVTriplet>> Triplets;
  std::unordered_map<std::string, const KVTriplet*> Index;
};

// The view of an INI file that KV_Read_Sections reads. Names and values may be null (reported and
// skipped by the loader).
class KVSectionSource {
 public:
  virtual ~KVSectionSource() = default;
  virtual int Section_Count() const = 0;
  virtual const char* Section_Name(int section) const = 0;
  virtual int Entry_Count(int section) const = 0;
  virtual const char* Entry_Name(int section, int entry) const = 0;
  virtual const char* Entry_Value(int section, int entry) const = 0;
};

class INIClass;

// Loads every section whose name equals the base or begins with the base and a backslash (the base
// compared case-sensitively). True when at least one section matched.
bool KV_Read_Sections(KVTripletList& list, const KVSectionSource& ini, const char* section_base);
// The same over an INI database (a null database is reported).
bool KV_Read_Sections(KVTripletList& list, const INIClass* ini, const char* section_base);
