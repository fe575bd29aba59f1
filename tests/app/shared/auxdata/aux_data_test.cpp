/*
 * Builds updates, many of them from a sender tree, applies them to a receiver tree and compares
 * values and states. Two wire forms are covered: a leading byte 0 lists nodes by index, a leading
 * byte 1 walks the tree with bit headers. The byte lists spelled out in the tests pin the format,
 * so a changed writer or decoder shows up as a failed comparison. Cut, oversized and badly indexed
 * updates check that decoding fails while entries already read stay applied. In the states
 * asserted, 0 is invalid, 1 is valid and 2 is changed.
 */
#include "app/shared/auxdata/aux_data.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/shared/auxdata/delta_template.h"
#include "app/shared/auxdata/delta_time.h"
#include "tests/support/aux_update_writer.h"
#include "tests/support/report_capture.h"

namespace {

// Root "Hull" with five children: A (int), B (string), C { X (int), Y (float) }, D (bool), E (int).
struct FiveTree : AuxRecordRoot {
  // The order of the Add calls fixes the serial indexes that the raw updates use, counted in
  // pre-order: Hull 0, A 1, B 2, C 3, X 4, Y 5, D 6, E 7. Adding, moving or removing a node
  // changes the expected bytes and the size sums.
  FiveTree() : AuxRecordRoot(0, "Hull") {
    A = Add<DeltaTemplateClass<int32_t>>("A");
    B = Add<DeltaStringClass>("B");
    C = Add<DeltaRecordClass>("C");
    X = C->Add<DeltaTemplateClass<int32_t>>("X");
    Y = C->Add<DeltaTemplateClass<float>>("Y");
    D = Add<DeltaTemplateClass<bool>>("D");
    E = Add<DeltaTemplateClass<int32_t>>("E");
    Attach_As_Root();
  }
  DeltaTemplateClass<int32_t>* A;
  DeltaStringClass* B;
  DeltaRecordClass* C;
  DeltaTemplateClass<int32_t>* X;
  DeltaTemplateClass<float>* Y;
  DeltaTemplateClass<bool>* D;
  DeltaTemplateClass<int32_t>* E;
};

using UpdateBytes = std::vector<uint8_t>;

// Copies the first length bytes into a vector of exactly that size before decoding. A read beyond
// the cut then leaves the allocation, where a memory checker can see it, instead of quietly
// finding the rest of the update. length must not exceed bytes.size().
bool Apply(DeltaContainerClass& root, const UpdateBytes& bytes, size_t length, const int64_t* correction = nullptr) {
  UpdateBytes copy(bytes.begin(), bytes.begin() + static_cast<long>(length));
  LinearBuffer in(copy.empty() ? nullptr : copy.data(), static_cast<int>(copy.size()), 16, false);
  return Apply_Aux_Data(&root, in, correction);
}
bool Apply(DeltaContainerClass& root, const UpdateBytes& bytes) { return Apply(root, bytes, bytes.size()); }

TEST(AuxIndexedUpdate, SetsValuesAndInvalidates) {
  FiveTree sender;
  sender.X->Value = 0x01020304;
  AuxUpdateWriter w;
  w.Send(sender.X);
  const UpdateBytes bytes = w.Indexed();
  // In order: form 0, a count of 1, index 4 for X, the value with its low byte first, and a count
  // of 0 nodes to invalidate.
  EXPECT_EQ(bytes, (UpdateBytes{0, 1, 0, 0, 0, 4, 0, 0, 0, 4, 3, 2, 1, 0, 0, 0, 0}));

  FiveTree receiver;
  ASSERT_TRUE(Apply(receiver, bytes));
  EXPECT_EQ(receiver.X->Value, 0x01020304);
  EXPECT_EQ(receiver.X->Get_State(), 2);
  EXPECT_EQ(receiver.C->Get_State(), 2);
  EXPECT_EQ(receiver.Get_State(), 2);
  EXPECT_EQ(receiver.A->Get_State(), 0);

  // Clearing takes the states from 2 to 1. The checks after the next update can then tell the
  // invalidated X, at 0, from its container C, which stays at 1.
  receiver.Clear_Changed();
  AuxUpdateWriter drop;
  drop.Drop(receiver.X);
  drop.Drop(receiver.A);
  ASSERT_TRUE(Apply(receiver, drop.Indexed()));
  EXPECT_EQ(receiver.X->Get_State(), 0);
  EXPECT_EQ(receiver.C->Get_State(), 1);
  EXPECT_EQ(receiver.X->Value, 0x01020304) << "invalidating keeps the value";

  // A container sent whole carries its leaves in pre-order.
  sender.Y->Value = 2.0f;
  AuxUpdateWriter whole;
  whole.Send(sender.C);
  ASSERT_TRUE(Apply(receiver, whole.Indexed()));
  EXPECT_EQ(receiver.Y->Value, 2.0f);
  EXPECT_EQ(receiver.Y->Get_State(), 2);
}

TEST(AuxIndexedUpdate, BadIndexesAndCountsEndTheUpdate) {
  ReportCapture reports;
  FiveTree receiver;
  const UpdateBytes value = {9, 0, 0, 0};
  // The second entry names no node: the first stays applied, the third is never read.
  const UpdateBytes bytes = AuxUpdateWriter::Indexed_Raw({{1, value}, {99, value}, {7, value}}, {});
  EXPECT_FALSE(Apply(receiver, bytes));
  EXPECT_EQ(receiver.A->Value, 9);
  EXPECT_EQ(receiver.E->Get_State(), 0);
  EXPECT_TRUE(reports.Contains("Is_Valid_Index(index)"));

  // Index -1 in the list of nodes to invalidate fails the update just as a bad value index does.
  EXPECT_FALSE(Apply(receiver, AuxUpdateWriter::Indexed_Raw({}, {-1})));

  // A huge count with nothing behind it stops at the first short read.
  const UpdateBytes huge = {0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0};
  EXPECT_FALSE(Apply(receiver, huge));
  // A negative count reads no entries.
  const UpdateBytes negative = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
  EXPECT_TRUE(Apply(receiver, negative));
  EXPECT_FALSE(Apply(receiver, UpdateBytes{}));
}

TEST(AuxTreeUpdate, ValueBitsOnlyFitInTheHeaderByte) {
  FiveTree sender;
  sender.A->Value = 1;
  sender.E->Value = 2;
  AuxUpdateWriter w;
  w.Send(sender.A);
  w.Send(sender.E);
  // A and E are children 0 and 4, so bits 1, 3 and 7 give 0x02 + 0x08 + 0x80 = 0x8A. No child has
  // to be visited, so the five visit bits are left out.
  const UpdateBytes bytes = w.Tree(&sender);
  // 3 + 5 bits in one byte: values bit, V0 (bit 3) and V4 (bit 7).
  EXPECT_EQ(bytes, (UpdateBytes{1, 0x8A, 1, 0, 0, 0, 2, 0, 0, 0}));

  FiveTree receiver;
  ASSERT_TRUE(Apply(receiver, bytes));
  EXPECT_EQ(receiver.A->Value, 1);
  EXPECT_EQ(receiver.E->Value, 2);
  EXPECT_EQ(receiver.B->Get_State(), 0);
  EXPECT_EQ(receiver.C->Get_State(), 0);
}

TEST(AuxTreeUpdate, ValueAndVisitBitsTakeTwoBytes) {
  FiveTree sender;
  sender.A->Value = 3;
  sender.X->Value = 4;
  AuxUpdateWriter w;
  w.Send(sender.A);
  // A visit bit without a value bit depends on the kind of child: the leaf B is invalidated, while
  // the container C is entered and brings a header of its own.
  w.Drop(sender.B);
  w.Send(sender.X);
  // The sum is 3 header bits, 5 value bits and 5 visit bits. C has two children, so its header
  // needs 3 + 2 bits and fits in one byte, 0x0A.
  const UpdateBytes bytes = w.Tree(&sender);
  // 13 bits: header 0x06, V0 (bit 3); W1 (bit 9) and W2 (bit 10) in the second byte. Then A's value,
  // then C's own encoding (values, V0) and X's value. B, only in W, takes no bytes.
  EXPECT_EQ(bytes, (UpdateBytes{1, 0x0E, 0x06, 3, 0, 0, 0, 0x0A, 4, 0, 0, 0}));

  FiveTree receiver;
  // Makes B valid beforehand, so that its state of 0 at the end must come from the update.
  receiver.B->Set("kept?");
  receiver.Clear_Changed();
  ASSERT_TRUE(Apply(receiver, bytes));
  EXPECT_EQ(receiver.A->Value, 3);
  EXPECT_EQ(receiver.X->Value, 4);
  EXPECT_EQ(receiver.X->Get_State(), 2);
  EXPECT_EQ(receiver.B->Get_State(), 0);
  EXPECT_EQ(receiver.Y->Get_State(), 0);
}

TEST(AuxTreeUpdate, WholeHeadersReadOrInvalidateEverything) {
  FiveTree sender;
  sender.A->Value = 5;
  sender.B->Set("ab");
  sender.Y->Value = 1.5f;
  sender.D->Value = true;
  AuxUpdateWriter w;
  w.Send(&sender);
  const UpdateBytes bytes = w.Tree(&sender);
  // Form and header take 2 bytes, then A 4, B 3 (a length byte and two characters), X 4, Y 4, D 1
  // and E 4, which makes 22.
  EXPECT_EQ(bytes.size(), 2u + 4 + 3 + 4 + 4 + 1 + 4);
  EXPECT_EQ(bytes[1], 0x03);

  FiveTree receiver;
  ASSERT_TRUE(Apply(receiver, bytes));
  EXPECT_STREQ(receiver.B->Get(), "ab");
  EXPECT_EQ(receiver.Y->Value, 1.5f);
  EXPECT_TRUE(receiver.D->Value);
  for (int i = 0; i < receiver.Get_Lookup()->Get_Count(); ++i)
    EXPECT_EQ(receiver.Get_Lookup()->Get(i)->Get_State(), 2) << i;

  // Header 0x01 has the whole bit without the values bit, which invalidates the tree and carries
  // no values. The 0xEE behind it is left unread and does not fail the update.
  ASSERT_TRUE(Apply(receiver, UpdateBytes{1, 0x01, 0xEE}));
  for (int i = 0; i < receiver.Get_Lookup()->Get_Count(); ++i)
    EXPECT_EQ(receiver.Get_Lookup()->Get(i)->Get_State(), 0) << i;
}

TEST(AuxTreeUpdate, ACutUpdateKeepsWhatCameBefore) {
  FiveTree sender;
  sender.A->Value = 11;
  sender.B->Set("new text");
  sender.X->Value = 12;
  AuxUpdateWriter w;
  w.Send(sender.A);
  w.Send(sender.B);
  w.Send(sender.X);
  for (bool tree_form : {false, true}) {
    const UpdateBytes bytes = tree_form ? w.Tree(&sender) : w.Indexed();
    // Tries every proper prefix, including the empty one. In the indexed form X's value ends at
    // byte 34 of 38, so cuts 34 to 37 apply X and still fail, because the closing count is
    // incomplete.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      ReportCapture reports;
      FiveTree receiver;
      receiver.B->Set("old");
      receiver.X->Value = -1;
      EXPECT_FALSE(Apply(receiver, bytes, cut)) << tree_form << " cut " << cut;
      // A string is replaced as a whole or not at all, so a cut inside its characters must leave
      // "old".
      EXPECT_TRUE(receiver.B->Get() == std::string("old") || receiver.B->Get() == std::string("new text"));
      if (receiver.B->Get() == std::string("new text")) {
        EXPECT_EQ(receiver.A->Value, 11) << "values before the cut stay applied";
      }
      const size_t end_of_x = tree_form ? bytes.size() : bytes.size() - 4;  // the indexed form ends with M
      if (cut < end_of_x) {
        EXPECT_NE(receiver.X->Value, 12) << "nothing after the cut";
      }
    }
    FiveTree receiver;
    EXPECT_TRUE(Apply(receiver, bytes));
    EXPECT_EQ(receiver.X->Value, 12);
  }
}

TEST(AuxTreeUpdate, ReadHeaderLeavesAPartialHeaderUnread) {
  UpdateBytes bytes = {0x06, 0xFF};
  LinearBuffer in(bytes.data(), 2, 16, false);
  // The flags start out opposite to what is expected, so a flag that Read_Header failed to write
  // would be noticed.
  bool whole = true, values = false, visits = false;
  ASSERT_TRUE(AuxDataTreeDecoder::Read_Header(in, &whole, &values, &visits));
  EXPECT_FALSE(whole);
  EXPECT_TRUE(values);
  EXPECT_TRUE(visits);
  // The value bits share the first byte with the header bits, so the position must stay at 0 for
  // the code that reads them next. A whole header has nothing else in its byte, which is therefore
  // consumed.
  EXPECT_EQ(in.Get_Position(), 0);
  UpdateBytes whole_bytes = {0x03};
  LinearBuffer in2(whole_bytes.data(), 1, 16, false);
  ASSERT_TRUE(AuxDataTreeDecoder::Read_Header(in2, &whole, &values, &visits));
  EXPECT_TRUE(whole);
  EXPECT_EQ(in2.Get_Position(), 1);
  LinearBuffer empty(nullptr, 0, 16, false);
  EXPECT_FALSE(AuxDataTreeDecoder::Read_Header(empty, &whole, &values, &visits));
}

TEST(AuxTreeUpdate, TimesAreTurnedIntoClientTimes) {
  struct TimeTree : AuxRecordRoot {
    TimeTree() : AuxRecordRoot(0, "Hull") {
      T = Add<DeltaTimeClass>("T");
      Attach_As_Root();
    }
    DeltaTimeClass* T;
  };
  TimeTree receiver;
  const int64_t correction = 1000;
  // Node 1 is T, and 0x88, 0x13 is 0x1388 = 5000. Less the correction of 1000 this gives 4000.
  const UpdateBytes bytes = AuxUpdateWriter::Indexed_Raw({{1, {0x88, 0x13, 0, 0}}}, {});
  ASSERT_TRUE(Apply(receiver, bytes, bytes.size(), &correction));
  EXPECT_EQ(receiver.T->Get_Time(), 4000);
}

}  // namespace
