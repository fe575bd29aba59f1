/*
 * Parses, joins and compares chains of bone names, and splits one chain by another. Text goes
 * through Parse into BoneNameChain; the splitter takes names off the front of two copies in step,
 * so the identifiers passed in stay unchanged.
 */
#include "app/shared/lego_identifier.h"

#include "app/shared/string_split.h"
#include "base/report/debug_report.h"

LegoIdentifier::LegoIdentifier(const char* text) { Parse(text); }

void LegoIdentifier::Set(const char* text) {
  BoneNameChain.clear();
  Parse(text);
}

void LegoIdentifier::Parse(const char* text) {
  if (!BoneNameChain.empty()) {
    Fail_If_Reported("!BoneNameChain.empty()", TESS_SOURCE_NAME, __LINE__);
    BoneNameChain.clear();
  }
  if (text == nullptr || text[0] == 0) return;
  Split_String(BoneNameChain, text, "/");
}

bool LegoIdentifier::operator==(const LegoIdentifier& other) const {
  if (BoneNameChain.size() != other.BoneNameChain.size()) return false;
  for (size_t i = 0; i < BoneNameChain.size(); ++i) {
    if (!(BoneNameChain[i] == other.BoneNameChain[i])) return false;
  }
  return true;
}

StringClass LegoIdentifier::To_String() const {
  StringClass text;
  for (size_t i = 0; i < BoneNameChain.size(); ++i) {
    if (i > 0) text += "/";
    text += BoneNameChain[i];
  }
  return text;
}

StringClass LegoIdentifier::Pop_Front() {
  if (BoneNameChain.empty()) {
    Fail_If_Reported("!BoneNameChain.size()", TESS_SOURCE_NAME, __LINE__);
    return StringClass();
  }
  StringClass first = BoneNameChain.front();
  BoneNameChain.erase(BoneNameChain.begin());
  return first;
}

void LegoIdentifier::Push_Back(const char* name) { BoneNameChain.emplace_back(name ? name : ""); }

LegoIdentifierSplit::LegoIdentifierSplit(const LegoIdentifier& a_in, const LegoIdentifier& b_in) {
  Status = SPLIT_UNRELATED;
  LegoIdentifier a = a_in;
  LegoIdentifier b = b_in;
  // With a = "A" and b = "A/B/C" the loop moves "A" to Prefix, then Bone becomes "B", Rest "C" and
  // Status SPLIT_DESCENDANT; b = "A/B" gives SPLIT_CHILD with an empty Rest.
  while (!a.Is_Invalid() && !b.Is_Invalid()) {
    StringClass x = a.Pop_Front();
    StringClass y = b.Pop_Front();
    if (!(x == y)) return;
    Prefix.Push_Back(x);
  }
  // Names left in a mean that b ends above it: the status stays unrelated, though Prefix holds the
  // shared names.
  if (!a.Is_Invalid()) return;
  if (b.Is_Invalid()) {
    Status = SPLIT_SAME;
    return;
  }
  Bone = b.Pop_Front();
  if (b.Is_Invalid()) {
    Status = SPLIT_CHILD;
  } else {
    Rest = b;
    Status = SPLIT_DESCENDANT;
  }
}
