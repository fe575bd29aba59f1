// Vertex and index buffers on the recording device: creation usage and pool, locks and their
// flags, the shared dynamic buffers, statistics.

#include <gtest/gtest.h>

#include <string>

#include "device_test_util.h"
#include "engine/device/dx8caps.h"
#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8vertexbuffer.h"

using namespace devtest;

namespace {

// Usage and pool of the last logged creation call of a name.
struct Creation {
  uint32_t usage, pool;
};
Creation Last_Creation(const char* name) {
  plat::d3d8::CallLog* log = Log();
  // The search runs backwards to find the newest call. The test and decrement share one expression
  // because the index is unsigned and could not go below 0.
  for (size_t i = log->Count(); i-- > 0;) {
    const auto& c = log->At(i);
    if (std::string(c.Name) == name) {
      // CreateVertexBuffer(length, usage, fvf, pool) and CreateIndexBuffer(length, usage, format, pool).
      return {c.Args[1], c.Args[3]};
    }
  }
  // A non-fatal failure is used because the fatal assertions need a function returning void; the
  // zeros then let the caller carry on.
  ADD_FAILURE() << "no " << name;
  return {0, 0};
}

// Gives null when no such call was logged, so a test that follows the pointer relies on the call
// having happened.
const plat::d3d8::CallRecord* Last(const char* name) {
  plat::d3d8::CallLog* log = Log();
  for (size_t i = log->Count(); i-- > 0;)
    if (std::string(log->At(i).Name) == name) return &log->At(i);
  return nullptr;
}

using Buffers = RecordingDevice;

}  // namespace

TEST_F(Buffers, HardwareBuffersGetTheirUsageAndPool) {
  // Direct3D 8 does not allow dynamic buffers in the managed pool, hence the default pool in that
  // row alone. All four rows are write-only.
  struct Case {
    uint32_t flags, usage, pool;
  } cases[] = {
      {USAGE_DEFAULT, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED},
      {USAGE_DYNAMIC, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT},
      {USAGE_SOFTWAREPROCESSING, D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING, D3DPOOL_MANAGED},
      {USAGE_NPATCHES, D3DUSAGE_WRITEONLY | D3DUSAGE_NPATCHES, D3DPOOL_MANAGED},
  };
  // Without hardware T&L, software processing would be added to the usage and the first row would
  // no longer hold.
  ASSERT_TRUE(DX8Wrapper::Get_Current_Caps()->Support_TnL());
  for (const Case& c : cases) {
    auto* ib = new DX8IndexBufferClass(30, c.flags);
    Creation ci = Last_Creation("CreateIndexBuffer");
    EXPECT_EQ(ci.usage, c.usage) << c.flags;
    EXPECT_EQ(ci.pool, c.pool) << c.flags;
    EXPECT_NE(ib->Get_DX8_Index_Buffer(), nullptr);
    auto* vb = new DX8VertexBufferClass(SORTING_FVF, 10, c.flags);
    Creation cv = Last_Creation("CreateVertexBuffer");
    EXPECT_EQ(cv.usage, c.usage) << c.flags;
    EXPECT_EQ(cv.pool, c.pool) << c.flags;
    // Ten vertices of 44 bytes make 440.
    EXPECT_EQ(Last("CreateVertexBuffer")->Args[0], 440u);
    EXPECT_EQ(Last("CreateVertexBuffer")->Args[2], SORTING_FVF);
    ib->Release_Ref();
    vb->Release_Ref();
  }
}

TEST_F(Buffers, StatisticsFollowConstructionAndDestruction) {
  // The totals are static and may include buffers alive before this test, so differences from
  // these starting values are checked.
  const unsigned vb0 = VertexBufferClass::Get_Total_Buffer_Count();
  const unsigned vm0 = VertexBufferClass::Get_Total_Buffer_Bytes();
  const unsigned ib0 = IndexBufferClass::Get_Total_Buffer_Count();
  const unsigned im0 = IndexBufferClass::Get_Total_Buffer_Bytes();
  auto* vb = new SortingVertexBufferClass(10);
  // A format of 0 describes no vertex, so the size is passed in: 4 vertices of 20 bytes add 80 to
  // the 440 of the sorting buffer.
  auto* hv = new DX8VertexBufferClass(0, 4, USAGE_DEFAULT, 20);
  auto* ib = new SortingIndexBufferClass(6);
  EXPECT_EQ(VertexBufferClass::Get_Total_Buffer_Count(), vb0 + 2);
  EXPECT_EQ(VertexBufferClass::Get_Total_Buffer_Bytes(), vm0 + 440 + 80);
  EXPECT_EQ(IndexBufferClass::Get_Total_Buffer_Count(), ib0 + 1);
  EXPECT_EQ(IndexBufferClass::Get_Total_Buffer_Bytes(), im0 + 12);
  EXPECT_EQ(hv->FVF_Info().Get_FVF_Size(), 20u);
  vb->Release_Ref();
  hv->Release_Ref();
  ib->Release_Ref();
  EXPECT_EQ(VertexBufferClass::Get_Total_Buffer_Count(), vb0);
  EXPECT_EQ(VertexBufferClass::Get_Total_Buffer_Bytes(), vm0);
  EXPECT_EQ(IndexBufferClass::Get_Total_Buffer_Count(), ib0);
}

TEST_F(Buffers, WholeAndRangeLocks) {
  auto* ib = new DX8IndexBufferClass(30);
  auto* vb = new DX8VertexBufferClass(SORTING_FVF, 10);
  // The creation calls are dropped so that the first log entry is the lock.
  Log()->Clear();
  {
    // The lock lasts as long as this object. Its destructor unlocks, which is why the block closes
    // before the log is read.
    IndexBufferClass::WriteLockClass lock(ib);
    ASSERT_NE(lock.Get_Index_Array(), nullptr);
    lock.Get_Index_Array()[29] = 7;
  }
  EXPECT_EQ(std::string(Log()->At(0).Name), "Lock");
  EXPECT_EQ(Log()->At(0).Args[1], 0u);
  // 30 indices of 2 bytes are 60 bytes; an index buffer passes its full length, where the vertex
  // buffer below passes 0.
  EXPECT_EQ(Log()->At(0).Args[2], 60u);
  EXPECT_EQ(Log()->At(0).Args[3], 0u);
  EXPECT_EQ(std::string(Log()->At(1).Name), "Unlock");
  Log()->Clear();
  {
    VertexBufferClass::WriteLockClass lock(vb);
    EXPECT_NE(lock.Get_Vertex_Array(), nullptr);
  }
  EXPECT_EQ(Log()->At(0).Args[1], 0u);
  EXPECT_EQ(Log()->At(0).Args[2], 0u);  // the entire buffer
  Log()->Clear();
  {
    VertexBufferClass::RangeLockClass lock(vb, 2, 3);
    EXPECT_NE(lock.Get_Vertex_Array(), nullptr);
    // Both locks are open together, so entries 0 and 1 are the two locks and the unlocks come
    // later. The vertex range gives 2 * 44 = 88 and 3 * 44 = 132, the index range 4 * 2 = 8 and 5
    // * 2 = 10.
    IndexBufferClass::RangeLockClass ilock(ib, 4, 5);
    EXPECT_NE(ilock.Get_Index_Array(), nullptr);
  }
  EXPECT_EQ(Log()->At(0).Args[1], 88u);
  EXPECT_EQ(Log()->At(0).Args[2], 132u);
  EXPECT_EQ(Log()->At(1).Args[1], 8u);
  EXPECT_EQ(Log()->At(1).Args[2], 10u);
  {
    // A range outside the buffer gives no pointer and locks nothing.
    Log()->Clear();
    // 8 + 3 = 11 passes the end of the 10 vertices. The empty log also shows that the destructor
    // issues no unlock for a lock that was not taken.
    VertexBufferClass::RangeLockClass lock(vb, 8, 3);
    EXPECT_EQ(lock.Get_Vertex_Array(), nullptr);
  }
  EXPECT_EQ(Log()->Count(), 0u);
  auto* sib = new SortingIndexBufferClass(6);
  {
    // 2 + 4 = 6 ends exactly at the buffer's end and is still valid. A sorting buffer lives in
    // system memory, so the result is a plain offset into its array.
    IndexBufferClass::RangeLockClass lock(sib, 2, 4);
    EXPECT_EQ(lock.Get_Index_Array(), sib->Get_Sorting_Index_Buffer() + 2);
  }
  sib->Release_Ref();
  ib->Release_Ref();
  vb->Release_Ref();
}

TEST_F(Buffers, DynamicHardwareBufferGrowsWrapsAndDiscards) {
  {
    VertexBufferLockClass big(BUFFER_TYPE_DYNAMIC_DX8, SORTING_FVF, 6000);
    EXPECT_EQ(VertexBufferLockClass::Get_Capacity(BUFFER_TYPE_DYNAMIC_DX8), 6000);
    EXPECT_EQ(big.Get_Start_Vertex(), 0);
  }
  // True rewinds the hardware position as well, so the next reservation starts at 0 and ends at
  // 5950.
  VertexBufferLockClass::Reset(true);
  { VertexBufferLockClass skip(BUFFER_TYPE_DYNAMIC_DX8, SORTING_FVF, 5950); }
  EXPECT_EQ(VertexBufferLockClass::Get_Write_Position(BUFFER_TYPE_DYNAMIC_DX8), 5950);
  {
    // 5950 + 100 exceeds the capacity of 6000, so the reservation goes back to the start. Discard
    // then lets the driver supply fresh memory while earlier draws still read the old contents.
    VertexBufferLockClass a(BUFFER_TYPE_DYNAMIC_DX8, SORTING_FVF, 100);
    EXPECT_EQ(a.Get_Start_Vertex(), 0);  // wrapped
    Log()->Clear();
    { VertexBufferLockClass::WriteLockClass lock(&a); }
    ASSERT_NE(Last("Lock"), nullptr);
    EXPECT_EQ(Last("Lock")->Args[3], DWORD(D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK));
  }
  {
    VertexBufferLockClass b(BUFFER_TYPE_DYNAMIC_DX8, SORTING_FVF, 10);
    EXPECT_EQ(b.Get_Start_Vertex(), 100);
    Log()->Clear();
    { VertexBufferLockClass::WriteLockClass lock(&b); }
    EXPECT_EQ(Last("Lock")->Args[1], 100u * 44);
    EXPECT_EQ(Last("Lock")->Args[2], 10u * 44);
    // This range follows the 100 vertices already handed out, and no-overwrite promises the driver
    // that those stay untouched, so it need not wait.
    EXPECT_EQ(Last("Lock")->Args[3], DWORD(D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK));
  }
  {
    IndexBufferLockClass i0(BUFFER_TYPE_DYNAMIC_DX8, 30);
    Log()->Clear();
    { IndexBufferLockClass::WriteLockClass lock(&i0); }
    // The index lock has no D3DLOCK_NOSYSLOCK, unlike the vertex lock; starting at 0 again means
    // discard.
    EXPECT_EQ(Last("Lock")->Args[3], DWORD(D3DLOCK_DISCARD));
  }
  {
    IndexBufferLockClass i1(BUFFER_TYPE_DYNAMIC_DX8, 30);
    EXPECT_EQ(i1.Get_Index_Offset(), 30);
    Log()->Clear();
    { IndexBufferLockClass::WriteLockClass lock(&i1); }
    EXPECT_EQ(Last("Lock")->Args[3], DWORD(D3DLOCK_NOOVERWRITE));
  }
  // Deinit, then a reservation creates the buffer again at 5000.
  VertexBufferLockClass::Deinit();
  IndexBufferLockClass::Deinit();
  EXPECT_EQ(VertexBufferLockClass::Peek_Shared_Buffer(BUFFER_TYPE_DYNAMIC_DX8), nullptr);
  // Clearing makes sure the creation found below is the new one and not that of the 6000-vertex
  // buffer.
  Log()->Clear();
  { VertexBufferLockClass c(BUFFER_TYPE_DYNAMIC_DX8, SORTING_FVF, 10); }
  EXPECT_EQ(VertexBufferLockClass::Get_Capacity(BUFFER_TYPE_DYNAMIC_DX8), 5000);
  EXPECT_EQ(Last_Creation("CreateVertexBuffer").usage, DWORD(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC));
  EXPECT_EQ(Last_Creation("CreateVertexBuffer").pool, DWORD(D3DPOOL_DEFAULT));
  EXPECT_EQ(Last("CreateVertexBuffer")->Args[0], 5000u * 44);
}

TEST_F(Buffers, DynamicSortingBufferNeverWraps) {
  { VertexBufferLockClass first(BUFFER_TYPE_DYNAMIC_SORTING, SORTING_FVF, 4995); }
  EXPECT_EQ(VertexBufferLockClass::Get_Capacity(BUFFER_TYPE_DYNAMIC_SORTING), 5000);
  VertexBufferClass* old = VertexBufferLockClass::Peek_Shared_Buffer(BUFFER_TYPE_DYNAMIC_SORTING);
  old->Add_Ref();  // a sorting batch keeping the old buffer
  {
    // 4995 + 10 = 5005 does not fit in 5000. Going back to 0 in the same buffer would overwrite
    // vertices that a batch may still need, so a new buffer of exactly 5005 takes its place.
    VertexBufferLockClass more(BUFFER_TYPE_DYNAMIC_SORTING, SORTING_FVF, 10);
    EXPECT_EQ(more.Get_Start_Vertex(), 0);
    EXPECT_EQ(VertexBufferLockClass::Get_Capacity(BUFFER_TYPE_DYNAMIC_SORTING), 5005);
    EXPECT_NE(more.Get_Vertex_Buffer(), old);
    VertexBufferLockClass::WriteLockClass lock(&more);
    EXPECT_EQ(lock.Get_Formatted_Vertex_Array(),
              static_cast<SortingVertexBufferClass*>(more.Get_Vertex_Buffer())->Get_Sorting_Vertex_Buffer());
  }
  // The shared slot has let go of its reference, leaving the one added above; without that one the
  // old buffer would be gone by now.
  EXPECT_EQ(old->Num_Refs(), 1);  // alive for the one that holds it
  EXPECT_EQ(old->Get_Vertex_Count(), 5000);
  old->Release_Ref();
  // Reset(false) rewinds only the sorting positions.
  { VertexBufferLockClass hw(BUFFER_TYPE_DYNAMIC_DX8, SORTING_FVF, 10); }
  VertexBufferLockClass::Reset(false);
  EXPECT_EQ(VertexBufferLockClass::Get_Write_Position(BUFFER_TYPE_DYNAMIC_SORTING), 0);
  // The hardware position survives a plain reset because its buffer depends on moving forward
  // between discards.
  EXPECT_EQ(VertexBufferLockClass::Get_Write_Position(BUFFER_TYPE_DYNAMIC_DX8), 10);
  VertexBufferLockClass::Reset(true);
  EXPECT_EQ(VertexBufferLockClass::Get_Write_Position(BUFFER_TYPE_DYNAMIC_DX8), 0);
}

TEST_F(Buffers, EngineReferencesCountBindings) {
  auto* vb = new DX8VertexBufferClass(SORTING_FVF, 10);
  auto* ib = new DX8IndexBufferClass(30);
  DX8Wrapper::Set_Vertex_Buffer(vb, 0);
  DX8Wrapper::Set_Index_Buffer(ib, 0);
  EXPECT_EQ(vb->Engine_Refs(), 1u);
  EXPECT_EQ(ib->Engine_Refs(), 1u);
  // One reference belongs to the creator and one to the binding. The engine count covers bindings
  // alone and falls to 0 when null is bound.
  EXPECT_EQ(vb->Num_Refs(), 2);
  DX8Wrapper::Set_Vertex_Buffer(nullptr, 0);
  DX8Wrapper::Set_Index_Buffer(nullptr, 0);
  EXPECT_EQ(vb->Engine_Refs(), 0u);
  EXPECT_EQ(ib->Engine_Refs(), 0u);
  EXPECT_EQ(vb->Num_Refs(), 1);
  vb->Release_Ref();
  ib->Release_Ref();
}

TEST(BuffersWithoutTnL, EveryBufferGetsSoftwareProcessing) {
  // This test runs without the fixture, so it clears the hooks and installs the recording factory
  // itself, then puts the real factory back at the end.
  DX8Hooks = DX8DeviceHooks{};
  DX8Wrapper::Set_Direct3D_Create_Function(&Create_Recording);
  ASSERT_TRUE(DX8Wrapper::Init(nullptr, true));  // no device, no caps: treated as without T&L
  EXPECT_EQ(Buffer_D3D_Usage(USAGE_DEFAULT), DWORD(D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING));
  DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
}
