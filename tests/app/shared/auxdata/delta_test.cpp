/*
 * Exercises the node tree itself: numbering, paths, state changes, names, lookups and typed
 * searches. A node's state is 0 when invalid, 1 when valid and 2 when changed, and a change is
 * passed on to its ancestors so that clearing and invalidating can skip subtrees whose container
 * shows nothing to do. Names are dotted texts that split into parts, and a lookup resolves them
 * with the root's own part left out. The typed searches build on the lookup and compare class ids,
 * so which classes share an id decides what they find.
 */
#include "app/shared/auxdata/delta.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>

#include "app/shared/auxdata/delta_array.h"
#include "app/shared/auxdata/delta_template.h"
#include "app/shared/linear_buffer.h"
#include "tests/support/report_capture.h"

namespace {

// Hull { A { X, Y }, Cargo [ 3 records { Price } ], Z }
struct PriceRecord : DeltaRecordClass {
  explicit PriceRecord(const char* name) : DeltaRecordClass(name) { Price = Add<DeltaTemplateClass<float>>("Price"); }
  DeltaTemplateClass<float>* Price;
};

// Serial indexes run in pre-order: Hull 0, A 1, X 2, Y 3, Cargo 4, its three records 5, 7 and 9
// with their prices at 6, 8 and 10, and Z 11. The numbers in the tests depend on this order of Add
// calls.
struct SmallTree : AuxRecordRoot {
  SmallTree() : AuxRecordRoot(7, "Hull") {
    A = Add<DeltaRecordClass>("A");
    X = A->Add<DeltaTemplateClass<int32_t>>("X");
    Y = A->Add<DeltaStringClass>("Y");
    Cargo = Add<DeltaItemArrayClass<PriceRecord>>("Cargo", 3);
    Z = Add<DeltaTemplateClass<bool>>("Z");
    Attach_As_Root();
  }
  DeltaRecordClass* A;
  DeltaTemplateClass<int32_t>* X;
  DeltaStringClass* Y;
  DeltaItemArrayClass<PriceRecord>* Cargo;
  DeltaTemplateClass<bool>* Z;
};

TEST(DeltaNodes, NumbersPathsAndDescendantCounts) {
  SmallTree tree;
  EXPECT_EQ(tree.Get_Serial_Index(), 0);
  EXPECT_EQ(tree.A->Get_Serial_Index(), 1);
  EXPECT_EQ(tree.X->Get_Serial_Index(), 2);
  EXPECT_EQ(tree.Y->Get_Serial_Index(), 3);
  // The count includes the node itself: A, X and Y make 3, and the whole tree makes 12.
  EXPECT_EQ(tree.A->Get_Descendant_Count(), 3);
  EXPECT_EQ(tree.Cargo->Get_Serial_Index(), 4);
  // Neighbouring elements are 2 apart because each record is followed by its Price.
  EXPECT_EQ(tree.Cargo->Get_Element(1)->Get_Serial_Index(), tree.Cargo->Get_Element(0)->Get_Serial_Index() + 2);
  EXPECT_EQ(tree.Z->Get_Serial_Index(), 11);
  EXPECT_EQ(tree.Get_Descendant_Count(), 12);
  EXPECT_STREQ(tree.Cargo->Get_Element(2)->Price->Get_Path().Get_Text(), "Hull.Cargo.2.Price");
  EXPECT_STREQ(tree.Get_Path().Get_Text(), "Hull");
  // Get_Index is the position within the parent, here 2, while the serial index of the same record
  // is 9.
  EXPECT_EQ(tree.Cargo->Get_Element(2)->Get_Index(), 2);
}

}  // namespace

namespace {

TEST(DeltaNodes, StatePropagatesUpToTheRoot) {
  SmallTree tree;
  const uint8_t bytes[4] = {5, 0, 0, 0};
  // The buffer takes a writable pointer even for reading, hence the cast.
  LinearBuffer in(const_cast<uint8_t*>(bytes), 4, 16, false);
  ASSERT_TRUE(tree.X->Read_All(in, nullptr));
  EXPECT_EQ(tree.X->Value, 5);
  EXPECT_EQ(tree.X->Get_State(), 2);
  EXPECT_EQ(tree.A->Get_State(), 2);
  EXPECT_EQ(tree.Get_State(), 2);
  EXPECT_EQ(tree.Z->Get_State(), 0);

  // Clearing lowers changed nodes from 2 to 1, so they stay valid.
  tree.Clear_Changed();
  EXPECT_EQ(tree.X->Get_State(), 1);
  EXPECT_EQ(tree.A->Get_State(), 1);
  EXPECT_EQ(tree.Get_State(), 1);

  tree.X->Invalidate();
  EXPECT_EQ(tree.X->Get_State(), 0);
  // Invalidating a child does not lower its container: A stays valid although X has gone to 0.
  EXPECT_EQ(tree.A->Get_State(), 1);

  // A local setting: a value set for the first time becomes valid, every ancestor gains 1.
  tree.Y->Set("abc");
  EXPECT_EQ(tree.Y->Get_State(), 1);
  EXPECT_EQ(tree.A->Get_State(), 2);
  EXPECT_EQ(tree.Get_State(), 2);
  // Y was already valid, so this setting moves it from 1 to 2. One setting of an invalid leaf is
  // not enough to make it count as changed.
  tree.Y->Set("abcd");
  EXPECT_EQ(tree.Y->Get_State(), 2);
  tree.Clear_Changed();
  EXPECT_EQ(tree.Y->Get_State(), 1);
  EXPECT_EQ(tree.A->Get_State(), 1);
}

// Nodes whose State a test can put in place directly.
struct ForcedLeaf : DeltaTemplateClass<int32_t> {
  using DeltaTemplateClass<int32_t>::DeltaTemplateClass;
  // Writes State without telling the ancestors. Container and leaf can then disagree, which the
  // usual setters and reads avoid.
  void Force(int32_t state) { State = state; }
};
struct ForcedRecord : DeltaRecordClass {
  explicit ForcedRecord(const char* name) : DeltaRecordClass(name) { Leaf = Add<ForcedLeaf>("Leaf"); }
  void Force(int32_t state) { State = state; }
  ForcedLeaf* Leaf;
};

// Clear_Changed enters a container at 2, and Invalidate enters one that is not at 0. This shortcut
// relies on changes being passed upwards: a leaf at 2 below a container at 1 would keep its
// changed state, as the first case shows.
TEST(DeltaNodes, ClearAndInvalidateSkipTheirUntouchedSubtrees) {
  ForcedRecord record("R");
  record.Attach_As_Root();

  record.Force(1);
  record.Leaf->Force(2);
  record.Clear_Changed();
  EXPECT_EQ(record.Leaf->Get_State(), 2) << "a container at 1 is not visited";
  record.Force(2);
  record.Clear_Changed();
  EXPECT_EQ(record.Leaf->Get_State(), 1);
  EXPECT_EQ(record.Get_State(), 1);

  // The leaf is at 1 from the clearing above, so a visit would show as a drop to 0.
  record.Force(0);
  record.Invalidate();
  EXPECT_EQ(record.Leaf->Get_State(), 1) << "a container at 0 does not visit its children";
  record.Force(1);
  record.Invalidate();
  EXPECT_EQ(record.Leaf->Get_State(), 0);
  EXPECT_EQ(record.Get_State(), 0);
}

TEST(DeltaNodes, AsContainerTellsRecordsFromValues) {
  SmallTree tree;
  EXPECT_EQ(tree.X->As_Container(), nullptr);
  EXPECT_EQ(tree.Y->As_Container(), nullptr);
  EXPECT_EQ(tree.A->As_Container(), tree.A);
  // An array counts as a container here, although it has a class id of its own and is not a
  // DeltaContainerClass to Delta_Cast.
  EXPECT_EQ(tree.Cargo->As_Container(), tree.Cargo);
}

TEST(AuxName, SplitsAppendsAndMatchesPatterns) {
  ReportCapture reports;
  AuxNameClass name("Shake.ForceX");
  name.Split();
  EXPECT_EQ(name.Get_Count(), 2);
  EXPECT_EQ(reports.Count(), 0u);

  // The two dots enclose an empty part, which Split reports.
  AuxNameClass doubled("A..B");
  doubled.Split();
  EXPECT_TRUE(reports.Contains("name != cur"));

  reports.Clear();
  AuxNameClass eleven("a.b.c.d.e.f.g.h.i.j.k");
  eleven.Split();
  EXPECT_TRUE(reports.Contains("Count+1 <= MAX_NAME_LENGTH"));
  // The text has 11 parts; the surplus is reported and the count stops at the limit.
  EXPECT_EQ(eleven.Get_Count(), MAX_NAME_LENGTH);

  // A pattern is compared part by part from the left, and * stands for any one part. A pattern
  // that runs out first still matches, so it covers whole subtrees, while one longer than the path
  // does not match.
  struct Case {
    const char* pattern;
    const char* path;
    bool matches;
  } cases[] = {
      {"*", "Hull.Inventory.Cargo", true},
      {"Hull.Inventory", "Hull.Inventory.Cargo.3", true},
      {"Hull.Inventory.Cargo", "Hull.Inventory", false},
      {"*.Name", "Hull.Name", true},
      {"*.Name", "Hull.Owner", false},
      {"Hull.*.Cargo", "Hull.Inventory.Cargo.1", true},
  };
  for (const Case& c : cases) {
    AuxNameClass pattern(c.pattern);
    AuxNameClass path(c.path);
    EXPECT_EQ(pattern.Matches(path), c.matches) << c.pattern << " / " << c.path;
  }

  // Both names are split before they are joined, which gives 1 + 1 = 2 parts.
  AuxNameClass left("Hull");
  left.Split();
  AuxNameClass right("Inventory");
  right.Split();
  left.Append(right);
  EXPECT_STREQ(left.Get_Text(), "Hull.Inventory");
  EXPECT_EQ(left.Get_Count(), 2);
  EXPECT_STREQ(left.Root_Relative(), "Inventory");
  EXPECT_STREQ(AuxNameClass("Hull").Root_Relative(), "");
  // Compares two pointers, not characters: equal texts must share one stored copy.
  EXPECT_EQ(AuxNameClass("X.Y").Get_Text(), AuxNameClass("X.Y").Get_Text()) << "interned";
}

TEST(AuxName, TextsAreKeptWithinTheirLength) {
  ReportCapture reports;
  const std::string long_text(300, 'a');
  AuxNameClass name(long_text.c_str());
  EXPECT_EQ(std::string(name.Get_Text()).size(), static_cast<size_t>(MAX_NAME_TEXT_LENGTH));
  EXPECT_TRUE(reports.Contains("MAX_NAME_TEXT_LENGTH"));

  reports.Clear();
  AuxNameClass path(std::string(200, 'b').c_str());
  // Joined with a dot the text would need 200 + 1 + 100 = 301 characters. Append has to keep to
  // the same limit as the constructor and report the excess.
  path.Append(AuxNameClass(std::string(100, 'c').c_str()));
  EXPECT_LE(std::string(path.Get_Text()).size(), static_cast<size_t>(MAX_NAME_TEXT_LENGTH));
  EXPECT_TRUE(reports.Contains("MAX_NAME_TEXT_LENGTH"));
}

TEST(DeltaLookup, FindsByIndexAndRootRelativeKey) {
  ReportCapture reports;
  SmallTree tree;
  DeltaLookupClass* lookup = tree.Get_Lookup();
  ASSERT_NE(lookup, nullptr);
  EXPECT_EQ(tree.Get_Lookup(), lookup) << "built once";
  EXPECT_EQ(lookup->Get(0), &tree);
  EXPECT_EQ(lookup->Get(11), tree.Z);
  EXPECT_EQ(lookup->Find("A.X"), tree.X);
  EXPECT_EQ(lookup->Find(""), &tree);
  EXPECT_EQ(lookup->Find("Cargo.1.Price"), tree.Cargo->Get_Element(1)->Price);
  // Keys leave out the root's name, so a full path finds nothing, and does so without a report.
  EXPECT_EQ(lookup->Find("Hull.A.X"), nullptr);
  EXPECT_EQ(reports.Count(), 0u);

  EXPECT_EQ(lookup->Get(-1), nullptr);
  // The tree has 12 nodes, so 11 is the last valid index. Out-of-range indexes give null and a
  // report.
  EXPECT_EQ(lookup->Get(12), nullptr);
  EXPECT_TRUE(reports.Contains("Is_Valid_Index(index)"));

  reports.Clear();
  EXPECT_EQ(lookup->Find("A.*"), nullptr);
  EXPECT_TRUE(reports.Contains("!name.Is_Wildcard()"));

  EXPECT_FALSE(lookup->Is_Changed(AuxNameClass("A.X")));
  // Two settings are needed: the first takes X from 0 to 1, which is valid but not changed, and
  // the second takes it to 2.
  tree.X->Set(1);
  tree.X->Set(2);
  EXPECT_TRUE(lookup->Is_Changed(AuxNameClass("A.X")));
  tree.Clear_Changed();
  EXPECT_FALSE(lookup->Is_Changed(AuxNameClass("A.X")));

  // A lookup of an inner container keeps root-relative keys and positions from the container.
  DeltaLookupClass* inner = tree.Cargo->Get_Lookup();
  // Position 0 is the container the lookup was made for, although Cargo's serial index in the tree
  // is 4.
  EXPECT_EQ(inner->Get(0), tree.Cargo);
  EXPECT_EQ(inner->Find("Cargo.2.Price"), tree.Cargo->Get_Element(2)->Price);
}

TEST(DeltaLookup, TypedFindAndCastCheckTheClass) {
  ReportCapture reports;
  SmallTree tree;
  EXPECT_EQ(Find_Delta<DeltaTemplateClass<int32_t>>(&tree, "A.X"), tree.X);
  EXPECT_EQ(Find_Delta<DeltaContainerClass>(&tree, "A"), tree.A) << "records keep the container's id";
  // A null tree and a name that is not found give null silently. A node that is found but has
  // another class, as with A.Y below, is reported as well.
  EXPECT_EQ(Find_Delta<DeltaTemplateClass<int32_t>>(nullptr, "A.X"), nullptr);
  EXPECT_EQ(Find_Delta<DeltaTemplateClass<int32_t>>(&tree, "A.Nothing"), nullptr);
  EXPECT_EQ(reports.Count(), 0u);

  EXPECT_EQ(Find_Delta<DeltaTemplateClass<float>>(&tree, "A.Y"), nullptr);
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: t") || reports.Contains(" t"));

  reports.Clear();
  EXPECT_EQ(Delta_Cast<DeltaTemplateClass<int32_t>>(tree.Cargo->Get_Element(0)->Price), nullptr);
  EXPECT_EQ(reports.Count(), 0u) << "a wrong class is silent";
  EXPECT_EQ(Delta_Cast<DeltaTemplateClass<float>>(tree.Cargo->Get_Element(0)->Price), tree.Cargo->Get_Element(0)->Price);
  EXPECT_EQ(Delta_Cast<DeltaItemArrayClass<PriceRecord>>(tree.Cargo), tree.Cargo);
  EXPECT_EQ(Delta_Cast<DeltaContainerClass>(tree.Cargo), nullptr) << "arrays have ids of their own";
  EXPECT_EQ(Delta_Cast<DeltaTemplateClass<int32_t>>(nullptr), nullptr);
  // The report comes from casting null; a cast to the wrong class adds none.
  EXPECT_EQ(reports.Count(), 1u);

  // Z is still at 0, so the search for valid nodes passes over it. One setting takes it to 1,
  // which is enough to be found.
  EXPECT_EQ(Find_Valid_Delta<DeltaTemplateClass<bool>>(&tree, "Z"), nullptr);
  tree.Z->Set(true);
  EXPECT_EQ(Find_Valid_Delta<DeltaTemplateClass<bool>>(&tree, "Z"), tree.Z);
}

TEST(DeltaNodes, EveryClassHasItsOwnTypeId) {
  const int32_t ids[] = {DeltaClass::Type_Id(),
                         DeltaContainerClass::Type_Id(),
                         DeltaStringClass::Type_Id(),
                         DeltaTemplateClass<int32_t>::Type_Id(),
                         DeltaTemplateClass<uint32_t>::Type_Id(),
                         DeltaTemplateClass<float>::Type_Id(),
                         DeltaTemplateClass<bool>::Type_Id(),
                         DeltaArrayClass<float>::Type_Id(),
                         DeltaItemArrayClass<DeltaStringClass>::Type_Id()};
  // The set drops duplicates, so its size matches the list when no two classes share an id.
  // int32_t and uint32_t leaves must differ although their values have the same size.
  std::set<int32_t> distinct(std::begin(ids), std::end(ids));
  EXPECT_EQ(distinct.size(), std::size(ids));
  EXPECT_EQ(DeltaTemplateClass<int32_t>::Type_Id(), DeltaTemplateClass<int32_t>::Type_Id());
}

}  // namespace
