#pragma once
// LegoIdentifier: the place of a piece in a composed object, the chain of mount-bone names from the
// root piece down to it. Its text form joins the names with "/" (A/B); an empty chain names the root
// piece. Names compare byte for byte.
//
// LegoIdentifierSplit compares the identifier of a piece (A) with one sought further down (B) and tells
// whether B is A itself, a child of A on one bone, a descendant through a child, or unrelated.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Qflib/wwstring.h"

class LegoIdentifier {
 public:
  LegoIdentifier() = default;
  explicit LegoIdentifier(const char* text);
  LegoIdentifier(const LegoIdentifier&) = default;
  LegoIdentifier& operator=(const LegoIdentifier&) = default;
  virtual ~LegoIdentifier() = default;

  // Empties the chain, then parses the text into it.
  void Set(const char* text);
  bool Is_Invalid() const { return BoneNameChain.empty(); }
  bool operator==(const LegoIdentifier& other) const;
  StringClass To_String() const;
  // Removes and returns the first name; the empty text (with a report) for an empty chain.
  StringClass Pop_Front();
  void Push_Back(const char* name);

  int Get_Count() const { return static_cast<int>(BoneNameChain.size()); }
  const StringClass& Get_Name(int i) const { return BoneNameChain[static_cast<size_t>(i)]; }

 private:
  void Parse(const char* text);

  std::vector<StringClass> BoneNameChain;
};

enum LegoSplitStatus : int32_t { SPLIT_CHILD = 0, SPLIT_DESCENDANT = 1, SPLIT_UNRELATED = 2, SPLIT_SAME = 3 };

class LegoIdentifierSplit {
 public:
  LegoIdentifierSplit(const LegoIdentifier& a, const LegoIdentifier& b);
  bool Is_Invalid() const { return Status == SPLIT_UNRELATED || Status == SPLIT_SAME; }

  int32_t Status = SPLIT_UNRELATED;
  LegoIdentifier Prefix;
  StringClass Bone;
  LegoIdentifier Rest;
};
