/*
 * Checks how linked objects are saved as chunks and rebuilt, and how the registries of factories
 * and subsystems are kept. Save_Nodes writes each NodeClass through its factory, with pointers
 * stored as ids. Load_Objects finds a factory by chunk id, collects the objects it builds, and
 * lets End_Load turn the saved ids back into pointers before After_Load runs. The tests feed this
 * round trip with whole, damaged and hand-built data. The save and load state is static, so the
 * fixture resets it before each test.
 */
#include "Qflib/persist.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Qflib/chunkio.h"
#include "Qflib/saveload.h"
#include "tests/support/chunk_buffer.h"
#include "tests/support/report_capture.h"

namespace {

constexpr uint32_t NODE_CHUNK = 0x7E0001;
// Used only inside the data chunk that the factory writes around an object's own data.
constexpr uint32_t NODE_DATA = 0x51;

// A persistent object with a value and a pointer to another node, saved as its value and the
// other node's id.
class NodeClass : public PersistentObjectClass {
 public:
  const PersistFactoryClass* Get_Factory() const override;
  bool Save(ChunkWriterClass& writer) override {
    if (!writer.Begin_Chunk(NODE_DATA)) return false;
    // The id is given out on first request, so the other node need not have been written yet; a
    // null pointer gives 0.
    const uint32_t other = SaveLoadSystemClass::Get_Object_ID(Other);
    bool ok = writer.Write(&Value, 4) == 4 && writer.Write(&other, 4) == 4;
    // End_Chunk stands first so that the chunk is closed even when a write came up short.
    return writer.End_Chunk() && ok;
  }
  bool Load(ChunkReaderClass& reader) override {
    if (FailLoad) return false;
    // Chunks with another id are closed unread, so extra data in an object does not stop its load.
    while (reader.Open_Chunk()) {
      if (reader.Cur_Chunk_ID() == NODE_DATA) {
        uint32_t other = 0;
        // A short read returns with the chunk still open; the corrupt frame test expects the walk
        // to reach the next object all the same.
        if (reader.Read(&Value, 4) != 4 || reader.Read(&other, 4) != 4) return false;
        // Until the remap, Other holds a saved id in the shape of a pointer and must not be
        // followed.
        Other = SaveLoadSystemClass::Saved_ID_To_Pointer<NodeClass>(other);
        // The request keeps the address of the member, not its value, so the node must stay where
        // it is until the pointers are resolved.
        SaveLoadSystemClass::Request_Pointer_Remap(&Other);
      }
      reader.Close_Chunk();
    }
    return true;
  }
  void After_Load() override { AfterLoadOrder().push_back(this); }

  // One list shared by all nodes. It does not own them, and its entries outlive the objects of a
  // finished test, so SetUp clears it before the next one.
  static std::vector<NodeClass*>& AfterLoadOrder() {
    static std::vector<NodeClass*> order;
    return order;
  }

  uint32_t Value = 0;
  NodeClass* Other = nullptr;
  static inline bool FailLoad = false;
};

SimplePersistFactoryClass<NodeClass, NODE_CHUNK> NodeFactory;

// Defined here because NodeFactory can only be declared once NodeClass is known.
const PersistFactoryClass* NodeClass::Get_Factory() const { return &NodeFactory; }

// Writes each node in a chunk of its factory's id.
Bytes Save_Nodes(const std::vector<NodeClass*>& nodes) {
  MemoryFile file;
  ChunkWriterClass writer(&file);
  // Starts a new numbering, so ids begin at 1 in each separate call.
  SaveLoadSystemClass::Begin_Save();
  for (NodeClass* node : nodes) {
    const PersistFactoryClass* factory = node->Get_Factory();
    // The outer chunk is written here; the factory adds only the identity and data chunks inside
    // it. The loader relies on this outer id to choose a factory.
    EXPECT_TRUE(writer.Begin_Chunk(factory->Chunk_ID()));
    EXPECT_TRUE(factory->Save(writer, node));
    EXPECT_TRUE(writer.End_Chunk());
  }
  SaveLoadSystemClass::End_Save();
  return file.Data;
}

// Walks the top-level chunks and lets the registered factories build the objects; chunks without
// a factory are skipped.
std::vector<std::unique_ptr<PersistentObjectClass>> Load_Objects(const Bytes& data, bool* resolved = nullptr) {
  MemoryFile file(data);
  ChunkReaderClass reader(&file);
  std::vector<std::unique_ptr<PersistentObjectClass>> objects;
  SaveLoadSystemClass::Begin_Load();
  while (reader.Open_Chunk()) {
    if (PersistFactoryClass* factory = Find_Persist_Factory(reader.Cur_Chunk_ID())) {
      // A null result means that the factory refused the chunk. Nothing is stored, and the walk
      // goes on with the next chunk.
      if (PersistentObjectClass* object = factory->Load(reader)) objects.emplace_back(object);
    }
    reader.Close_Chunk();
  }
  // The outermost End_Load writes into the loaded objects, so they must all be alive here.
  // Returning the vector afterwards moves only the owning pointers, and the objects keep their
  // addresses.
  const bool ok = SaveLoadSystemClass::End_Load();
  if (resolved != nullptr) *resolved = ok;
  return objects;
}

class PersistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SaveLoadSystemClass::Reset();
    NodeClass::AfterLoadOrder().clear();
    NodeClass::FailLoad = false;
  }
  void TearDown() override { NodeClass::FailLoad = false; }
};

// A factory for the registry tests.
class IdFactory : public PersistFactoryClass {
 public:
  explicit IdFactory(uint32_t id) : Id(id) {}
  uint32_t Chunk_ID() const override { return Id; }
  PersistentObjectClass* Load(ChunkReaderClass&) const override { return nullptr; }
  bool Save(ChunkWriterClass&, PersistentObjectClass*) const override { return true; }
  uint32_t Id;
};

TEST_F(PersistTest, RegistryFindsTheLastRegisteredFactoryOfAnId) {
  EXPECT_EQ(Find_Persist_Factory(0x7E00FF), nullptr);
  EXPECT_EQ(Find_Persist_Factory(NODE_CHUNK), &NodeFactory);

  // Construction alone registers a factory and destruction removes it, so the lifetimes of these
  // objects drive the whole test.
  auto first = std::make_unique<IdFactory>(0x7E00FF);
  EXPECT_EQ(Find_Persist_Factory(0x7E00FF), first.get());
  {
    IdFactory second(0x7E00FF);
    // New factories go to the front of the registry, and the search starts there, which is why the
    // later of two equal ids wins.
    EXPECT_EQ(PersistFactoryClass::Get_First_Factory(), &second);
    EXPECT_EQ(Find_Persist_Factory(0x7E00FF), &second);
  }
  // The later one is gone; the earlier one is found again.
  EXPECT_EQ(Find_Persist_Factory(0x7E00FF), first.get());
  first.reset();
  EXPECT_EQ(Find_Persist_Factory(0x7E00FF), nullptr);
  EXPECT_EQ(Find_Persist_Factory(NODE_CHUNK), &NodeFactory);
}

TEST_F(PersistTest, GenericSaveWritesTheIdentityAndDataChunks) {
  NodeClass node;
  node.Value = 0x0A0B0C0D;
  const Bytes saved = Save_Nodes({&node});

  // The object is the first of its save: id 1; its pointer is null: id 0.
  const Bytes expected = Chunk(NODE_CHUNK,
                               Cat({Chunk(PERSIST_OBJECT_ID_CHUNK, Le32(1)),
                                    Chunk(PERSIST_OBJECT_DATA_CHUNK, Chunk(NODE_DATA, Cat({Le32(0x0A0B0C0D), Le32(0)})), true)}),
                               true);
  // Compares whole byte strings, so a change in the order, size or nesting of the chunks fails
  // here even if loading still works.
  EXPECT_EQ(saved, expected);
}

TEST_F(PersistTest, LoadBuildsTheObjectAndRegistersItsSavedId) {
  NodeClass node;
  node.Value = 77;
  const Bytes saved = Save_Nodes({&node});

  const int pairs_before = SaveLoadSystemClass::Get_Pointer_Pair_Count();
  auto objects = Load_Objects(saved);
  ASSERT_EQ(objects.size(), 1u);
  auto* loaded = dynamic_cast<NodeClass*>(objects[0].get());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->Value, 77u);
  EXPECT_EQ(loaded->Other, nullptr);
  EXPECT_EQ(SaveLoadSystemClass::Get_Pointer_Pair_Count(), pairs_before + 1);
  // The pair outlives End_Load, so a saved id can still be looked up once the load is over.
  EXPECT_EQ(SaveLoadSystemClass::Find_Pointer(1), loaded);
  EXPECT_EQ(NodeClass::AfterLoadOrder(), std::vector<NodeClass*>{loaded});
}

TEST_F(PersistTest, ReaderSkipsChunksWithoutFactory) {
  NodeClass node;
  node.Value = 5;
  // The first chunk has an id without a factory; closing it must skip its three bytes and leave
  // the reader at the node.
  const Bytes saved = Cat({Chunk(0x7E00FE, Bytes{1, 2, 3}), Save_Nodes({&node})});
  auto objects = Load_Objects(saved);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(static_cast<NodeClass*>(objects[0].get())->Value, 5u);
}

TEST_F(PersistTest, SavedPointersAreRemappedToTheLoadedObjects) {
  // a -> b -> c -> a, saved in the order b, a, c.
  NodeClass a, b, c;
  a.Value = 1;
  b.Value = 2;
  c.Value = 3;
  a.Other = &b;
  b.Other = &c;
  c.Other = &a;
  bool resolved = false;
  // b is read first but points at c, which is read last, so its pointer cannot be settled until
  // all three objects exist.
  auto objects = Load_Objects(Save_Nodes({&b, &a, &c}), &resolved);
  EXPECT_TRUE(resolved);
  ASSERT_EQ(objects.size(), 3u);
  auto* lb = static_cast<NodeClass*>(objects[0].get());
  auto* la = static_cast<NodeClass*>(objects[1].get());
  auto* lc = static_cast<NodeClass*>(objects[2].get());
  EXPECT_EQ(la->Other, lb);
  EXPECT_EQ(lb->Other, lc);
  EXPECT_EQ(lc->Other, la);
  EXPECT_EQ(SaveLoadSystemClass::Get_Remap_Request_Count(), 0);
  // After_Load runs once per object, after the remap, in load order.
  EXPECT_EQ(NodeClass::AfterLoadOrder(), (std::vector<NodeClass*>{lb, la, lc}));
  // With no request pending, a second resolve must succeed, change no pointer and not run
  // After_Load again.
  EXPECT_TRUE(SaveLoadSystemClass::Resolve_Pointers());
  EXPECT_EQ(NodeClass::AfterLoadOrder().size(), 3u);
  EXPECT_EQ(la->Other, lb);
}

TEST_F(PersistTest, IdsAreHandedOutPerSave) {
  NodeClass a, b;
  SaveLoadSystemClass::Begin_Save();
  EXPECT_EQ(SaveLoadSystemClass::Get_Object_ID(nullptr), 0u);
  EXPECT_EQ(SaveLoadSystemClass::Get_Object_ID(&a), 1u);
  EXPECT_EQ(SaveLoadSystemClass::Get_Object_ID(&b), 2u);
  SaveLoadSystemClass::Begin_Save();  // nested: same save
  EXPECT_EQ(SaveLoadSystemClass::Get_Object_ID(&a), 1u);
  SaveLoadSystemClass::End_Save();
  SaveLoadSystemClass::End_Save();
  SaveLoadSystemClass::Begin_Save();
  // b had id 2 in the save before; a new outermost save forgets that and starts again at 1.
  EXPECT_EQ(SaveLoadSystemClass::Get_Object_ID(&b), 1u);
  SaveLoadSystemClass::End_Save();
}

TEST_F(PersistTest, CorruptFramesAreRefused) {
  // A complete data chunk, with value 9 and a null pointer, shared by the bad cases and the good
  // object.
  const Bytes data = Chunk(PERSIST_OBJECT_DATA_CHUNK, Chunk(NODE_DATA, Cat({Le32(9), Le32(0)})), true);
  struct Case {
    const char* what;
    Bytes payload;
  };
  // A sound payload is an identity chunk of exactly four bytes followed by a data chunk, each
  // under its own id. All cases but the last break that frame. The last keeps it and fails in
  // NodeClass::Load: its data holds 4 of the 8 bytes, so the value is read and the read of the id
  // falls short.
  const Case cases[] = {
      {"empty object chunk", {}},
      {"identity chunk missing", data},
      {"identity chunk of 3 bytes", Cat({Chunk(PERSIST_OBJECT_ID_CHUNK, Bytes{1, 0, 0}), data})},
      {"identity chunk of 5 bytes", Cat({Chunk(PERSIST_OBJECT_ID_CHUNK, Bytes{1, 0, 0, 0, 0}), data})},
      {"identity under another id", Cat({Chunk(0x100102, Le32(1)), data})},
      {"data chunk missing", Chunk(PERSIST_OBJECT_ID_CHUNK, Le32(1))},
      {"data under another id", Cat({Chunk(PERSIST_OBJECT_ID_CHUNK, Le32(1)), Chunk(0x100102, Bytes{})})},
      {"data chunk cut short", Cat({Chunk(PERSIST_OBJECT_ID_CHUNK, Le32(1)), Chunk(PERSIST_OBJECT_DATA_CHUNK, Chunk(NODE_DATA, Le32(9)), true)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReportCapture catcher;
    // All cases run within one test, so the pair left by the previous good object has to be
    // dropped here.
    SaveLoadSystemClass::Reset();
    // A valid object follows the bad one, to show that the walk stays aligned.
    const Bytes good = Chunk(NODE_CHUNK, Cat({Chunk(PERSIST_OBJECT_ID_CHUNK, Le32(2)), data}), true);
    auto objects = Load_Objects(Cat({Chunk(NODE_CHUNK, c.payload, true), good}));
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(static_cast<NodeClass*>(objects[0].get())->Value, 9u);
    // The one pair belongs to the good object, saved under id 2; id 1, which several bad payloads
    // carry, must lead nowhere.
    EXPECT_EQ(SaveLoadSystemClass::Get_Pointer_Pair_Count(), 1);
    EXPECT_EQ(SaveLoadSystemClass::Find_Pointer(1), nullptr);
    EXPECT_FALSE(catcher.Texts().empty());
  }
}

TEST_F(PersistTest, AChunkLargerThanItsFileIsRefused) {
  ReportCapture catcher;
  Bytes bad = Chunk(NODE_CHUNK, Cat({Chunk(PERSIST_OBJECT_ID_CHUNK, Le32(1))}), true);
  // The chunk id takes the first four bytes, so index 4 is the low byte of the size; 0xF0 is 240,
  // more than the buffer holds.
  bad[4] = 0xF0;  // the object chunk claims 240 bytes
  auto objects = Load_Objects(bad);
  EXPECT_TRUE(objects.empty());
  EXPECT_EQ(SaveLoadSystemClass::Get_Pointer_Pair_Count(), 0);
  EXPECT_FALSE(catcher.Texts().empty());
}

TEST_F(PersistTest, AFailedObjectLoadLeavesNoPairAndNoRemapRequest) {
  ReportCapture catcher;
  NodeClass a, b;
  a.Other = &b;
  const Bytes saved = Save_Nodes({&a, &b});
  // The object reads its data (and asks for a remap) and then fails.
  class LateFailNode : public NodeClass {
   public:
    // Runs the normal load first so that a remap request for this object's Other is already
    // waiting when the failure is reported. If it stayed, the resolve would write into a deleted
    // object.
    bool Load(ChunkReaderClass& reader) override {
      NodeClass::Load(reader);
      return false;
    }
  };
  SimplePersistFactoryClass<LateFailNode, NODE_CHUNK> failing;  // found first while it lives
  bool resolved = false;
  auto objects = Load_Objects(saved, &resolved);
  EXPECT_TRUE(objects.empty());
  EXPECT_TRUE(resolved);  // nothing was left to write into the deleted objects
  EXPECT_EQ(SaveLoadSystemClass::Get_Pointer_Pair_Count(), 0);
  EXPECT_EQ(SaveLoadSystemClass::Get_Remap_Request_Count(), 0);
  EXPECT_TRUE(NodeClass::AfterLoadOrder().empty());
}

TEST_F(PersistTest, UnknownAndDuplicateIdsAreReported) {
  ReportCapture catcher;
  // Two objects under saved id 1 (the second refers to id 7, which nothing carries).
  const Bytes one = Chunk(NODE_CHUNK,
                          Cat({Chunk(PERSIST_OBJECT_ID_CHUNK, Le32(1)),
                               Chunk(PERSIST_OBJECT_DATA_CHUNK, Chunk(NODE_DATA, Cat({Le32(10), Le32(0)})), true)}),
                          true);
  const Bytes two = Chunk(NODE_CHUNK,
                          Cat({Chunk(PERSIST_OBJECT_ID_CHUNK, Le32(1)),
                               Chunk(PERSIST_OBJECT_DATA_CHUNK, Chunk(NODE_DATA, Cat({Le32(20), Le32(7)})), true)}),
                          true);
  // Starts as true, so the false expected below must come from End_Load.
  bool resolved = true;
  auto objects = Load_Objects(Cat({one, two}), &resolved);
  // A repeated id does not cost the second object its load; only its registration is refused.
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_FALSE(resolved);
  EXPECT_EQ(SaveLoadSystemClass::Find_Pointer(1), objects[0].get());  // the first keeps the id
  // An id that cannot be resolved ends as null, so the 7 read from the data does not stay behind
  // as an address.
  EXPECT_EQ(static_cast<NodeClass*>(objects[1].get())->Other, nullptr);
  EXPECT_EQ(SaveLoadSystemClass::Get_Pointer_Pair_Count(), 1);
  // One report for the repeated id 1 and one for the unknown id 7.
  EXPECT_GE(catcher.Texts().size(), 2u);

  // Id 0 stands for the null pointer, so no object may be registered under it, and null may not be
  // registered under a real id.
  EXPECT_FALSE(SaveLoadSystemClass::Register_Pointer(0, objects[0].get()));
  EXPECT_FALSE(SaveLoadSystemClass::Register_Pointer(3, static_cast<PersistentObjectClass*>(nullptr)));
}

TEST_F(PersistTest, NestedLoadsResolveOnceAtTheOutermostEnd) {
  NodeClass a, b;
  a.Other = &b;
  const Bytes saved = Save_Nodes({&a, &b});
  // This outer level makes the Begin_Load and End_Load inside Load_Objects a nested pair, which
  // must not resolve anything.
  SaveLoadSystemClass::Begin_Load();
  auto objects = Load_Objects(saved);  // a nested load: no resolve yet
  ASSERT_EQ(objects.size(), 2u);
  // Each node asks for a remap, also b, whose pointer is null, so two requests wait.
  EXPECT_EQ(SaveLoadSystemClass::Get_Remap_Request_Count(), 2);
  EXPECT_TRUE(NodeClass::AfterLoadOrder().empty());
  EXPECT_TRUE(SaveLoadSystemClass::End_Load());
  EXPECT_EQ(static_cast<NodeClass*>(objects[0].get())->Other, objects[1].get());
  EXPECT_EQ(NodeClass::AfterLoadOrder().size(), 2u);

  ReportCapture catcher;
  // The levels are already closed, so one more End_Load has to fail with a report.
  EXPECT_FALSE(SaveLoadSystemClass::End_Load());  // unbalanced
  EXPECT_FALSE(catcher.Texts().empty());
}

class TestSubsystem : public SaveLoadSubsystemClass {
 public:
  uint32_t Chunk_ID() const override { return 0x7E1000; }
};

TEST(SaveLoadSubsystemTest, SubsystemsLinkAtTheFrontAndUnlinkAnywhere) {
  // Other subsystems may be linked already, so the test compares with this head instead of
  // expecting an empty list.
  SaveLoadSubsystemClass* const before = SaveLoadSubsystemClass::Get_First_Subsystem();
  auto first = std::make_unique<TestSubsystem>();
  auto second = std::make_unique<TestSubsystem>();
  EXPECT_EQ(SaveLoadSubsystemClass::Get_First_Subsystem(), second.get());
  EXPECT_EQ(second->Get_Next_Subsystem(), first.get());
  EXPECT_EQ(first->Get_Next_Subsystem(), before);
  // The chain is second, first, before; taking out first must join second to before.
  first.reset();  // from the middle
  EXPECT_EQ(second->Get_Next_Subsystem(), before);
  second.reset();
  EXPECT_EQ(SaveLoadSubsystemClass::Get_First_Subsystem(), before);

  // The defaults of a module that overrides nothing but its id.
  TestSubsystem module;
  MemoryFile file;
  ChunkWriterClass writer(&file);
  ChunkReaderClass reader(&file);
  EXPECT_EQ(module.Chunk_ID(), 0x7E1000u);
  // Contains_Data defaults to true while Save and Load default to failure, so a subsystem that
  // overrides only its id reports data that it cannot save.
  EXPECT_TRUE(module.Contains_Data());
  EXPECT_FALSE(module.Save(writer));
  EXPECT_FALSE(module.Load(reader));
  EXPECT_EQ(module.Name(), nullptr);
}

}  // namespace
