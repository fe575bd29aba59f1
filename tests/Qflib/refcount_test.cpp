/*
 * Tests the count kept by RefCountedClass and the RefPtr holder that raises and lowers it. Each
 * Probe adds to a counter owned by the test when its Destroy_Self runs, so destruction can be
 * observed without touching the deleted object. The test of an empty holder installs
 * Capture_Report, reads the text it left in LastReport, and then puts the old callback back.
 */
#include "Qflib/refcount.h"

#include <gtest/gtest.h>

#include <string>

#include "Qflib/ref_ptr.h"
#include "Qflib/widestring.h"
#include "base/report/debug_report.h"

namespace {

// Counts how often Destroy_Self runs, and deletes itself as the default does.
class Probe : public RefCountedClass {
 public:
  // The counter must outlive the probe, since Destroy_Self writes through this pointer.
  explicit Probe(int* destroyed) : Destroyed(destroyed) {}
  void Destroy_Self() override {
    ++*Destroyed;
    // Must come last: the object is deleted here, and Destroyed could not be read afterwards.
    RefCountedClass::Destroy_Self();
  }
  int Value = 7;

 private:
  int* Destroyed;
};

std::string LastReport;
int Capture_Report(int, const char* text) {
  LastReport = text;
  return 0;
}

TEST(RefCounted, CountsFromOneAndDestroysOnceAtTheLastRelease) {
  int destroyed = 0;
  Probe* p = new Probe(&destroyed);
  EXPECT_EQ(p->Num_Refs(), 1);
  p->Add_Ref();
  EXPECT_EQ(p->Num_Refs(), 2);
  p->Release_Ref();
  EXPECT_EQ(destroyed, 0);
  p->Release_Ref();
  EXPECT_EQ(destroyed, 1);

  // A copy is a new object with a count of its own.
  int copies = 0;
  // This object is on the stack, so its count must not be released to zero: Destroy_Self would
  // delete it.
  Probe original(&copies);
  original.Add_Ref();
  Probe copy(original);
  EXPECT_EQ(copy.Num_Refs(), 1);
}

TEST(RefPtr, AdoptKeepsTheCountAndRawConstructionAddsOne) {
  int destroyed = 0;
  Probe* raw = new Probe(&destroyed);
  {
    // Adopt takes over the reference that new gave, so the count stays 1. Each holder built in the
    // inner block adds one, up to 4, and gives it back at the brace.
    RefPtr<Probe> adopted = RefPtr<Probe>::Adopt(raw);
    EXPECT_EQ(raw->Num_Refs(), 1);
    {
      RefPtr<Probe> taken(raw);
      EXPECT_EQ(raw->Num_Refs(), 2);
      RefPtr<Probe> copied(taken);
      EXPECT_EQ(raw->Num_Refs(), 3);
      EXPECT_EQ(copied.Peek(), raw);
      RefPtr<RefCountedClass> base(copied);
      EXPECT_EQ(raw->Num_Refs(), 4);
    }
    EXPECT_EQ(raw->Num_Refs(), 1);
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(RefPtr, SelfAssignmentKeepsTheOnlyReference) {
  int destroyed = 0;
  RefPtr<Probe> p = RefPtr<Probe>::Adopt(new Probe(&destroyed));
  RefPtr<Probe>& same = p;
  // The count is 1 here, so releasing the old object before adding the new reference would destroy
  // the probe.
  p = same;
  EXPECT_EQ(destroyed, 0);
  ASSERT_NE(p.Peek(), nullptr);
  EXPECT_EQ(p.Peek()->Num_Refs(), 1);
  EXPECT_EQ(p->Value, 7);
}

TEST(RefPtr, AssignmentMovesTheReferenceAndNullReleases) {
  int destroyed_a = 0;
  int destroyed_b = 0;
  RefPtr<Probe> a = RefPtr<Probe>::Adopt(new Probe(&destroyed_a));
  RefPtr<Probe> b = RefPtr<Probe>::Adopt(new Probe(&destroyed_b));
  a = b;  // a's old object loses its only reference
  EXPECT_EQ(destroyed_a, 1);
  EXPECT_EQ(b.Peek()->Num_Refs(), 2);
  EXPECT_TRUE(a == b);
  a = nullptr;
  EXPECT_EQ(b.Peek()->Num_Refs(), 1);
  EXPECT_FALSE(a);
  // The move hands over b's reference: the count stays 1 and b is left empty.
  RefPtr<Probe> c(std::move(b));
  EXPECT_EQ(c.Peek()->Num_Refs(), 1);
  EXPECT_EQ(b.Peek(), nullptr);
  c = nullptr;
  EXPECT_EQ(destroyed_b, 1);
}

TEST(RefPtr, UsingAnEmptyHolderIsReportedAndRaisedAsAFatalError) {
  DebugReportCallback old = Set_Debug_Report_Callback(Capture_Report);
  LastReport.clear();
  RefPtr<Probe> empty;
  bool thrown = false;
  try {
    (void)empty->Value;
  } catch (const WideStringClass& error) {
    thrown = true;
    EXPECT_FALSE(error.Is_Empty());
  }
  EXPECT_TRUE(thrown);
  EXPECT_NE(LastReport.find("0 != Referent"), std::string::npos) << LastReport;
  EXPECT_NE(LastReport.find("ref_ptr"), std::string::npos) << LastReport;
  EXPECT_THROW((void)*empty, WideStringClass);
  Set_Debug_Report_Callback(old);
}

}  // namespace
