/*
 * Tests the table of definitions, the Twiddler that stands for a choice among other definitions,
 * and the chunks in which both are saved and loaded. Small helpers build the expected bytes by
 * hand, so saving is compared byte for byte and loading can be fed duplicate, unknown or broken
 * data. The table, the pointer remapping and the factory lists are shared by the whole process, so
 * the fixture clears the first two before each test. A registered definition belongs to the table,
 * which frees it; one that was refused or taken out belongs to the test again, which is why some
 * are deleted by hand or live on the stack.
 */
#include "Qflib/definition.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Qflib/chunkio.h"
#include "Qflib/definitionmgr.h"
#include "Qflib/twiddler.h"
#include "tests/support/chunk_buffer.h"
#include "tests/support/report_capture.h"

namespace {

// A micro-chunk: one byte of id, one of size, then the payload.
Bytes Micro(uint8_t id, const Bytes& payload) {
  // The size is a single byte, so a payload may hold at most 255 bytes. Micro(3, Text("ab")) gives
  // 3, 3, 'a', 'b', 0.
  Bytes out{id, static_cast<unsigned char>(payload.size())};
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}
// The characters of the text, with the terminating zero unless told otherwise.
Bytes Text(const std::string& s, bool terminator = true) {
  Bytes b(s.begin(), s.end());
  if (terminator) b.push_back(0);
  return b;
}

// The object a test definition creates.
class MadeObject : public PersistentObjectClass {
 public:
  explicit MadeObject(uint32_t from) : From(from) {}
  // The id of the definition that made the object, which shows afterwards which choice a Twiddler
  // took.
  uint32_t From;
};

constexpr uint32_t TEST_CLASS_ID = 0x7001;
constexpr uint32_t TEST_CHUNK_ID = 0x7E2001;

class TestDefinition : public DefinitionClass {
 public:
  TestDefinition() = default;
  TestDefinition(uint32_t id, const char* name) {
    Set_ID(id);
    Set_Name(name);
  }
  uint32_t Get_Class_ID() const override { return TEST_CLASS_ID; }
  const PersistFactoryClass* Get_Factory() const override;
  PersistentObjectClass* Create() const override { return new MadeObject(Get_ID()); }
};

// Defined after the class because the template works on the complete type; that is why Get_Factory
// is only declared inside the class and gets its body below.
SimplePersistFactoryClass<TestDefinition, TEST_CHUNK_ID> TestDefinitionFactory;
const PersistFactoryClass* TestDefinition::Get_Factory() const { return &TestDefinitionFactory; }

// A kind with no persist factory.
class UnsavedDefinition : public DefinitionClass {};

// The caller owns the result until it is registered. The ids are not checked against the table,
// which lets tests list ones that do not exist.
TwiddlerClass* Make_Twiddler(uint32_t id, std::initializer_list<uint32_t> ids, uint32_t pick_class = 0) {
  auto* t = new TwiddlerClass;
  t->Set_ID(id);
  t->Set_Pick_Class_ID(pick_class);
  for (uint32_t i : ids) t->Get_Definition_List().Add(i);
  return t;
}

// Returns the ids in table order and, on the way, checks that each definition knows its own place.
// Every comparison made with it therefore also tests the stored indexes after inserts and
// removals.
std::vector<uint32_t> Table_Ids() {
  std::vector<uint32_t> ids;
  for (int i = 0; i < DefinitionMgrClass::Get_Definition_Count(); ++i) {
    const DefinitionClass* d = DefinitionMgrClass::Get_Definition_At(i);
    EXPECT_EQ(d->Get_Table_Index(), i);
    ids.push_back(d->Get_ID());
  }
  return ids;
}

// The saved form of one test definition inside its chunk.
Bytes Saved_Test_Definition(uint32_t saved_id, uint32_t id, const std::string& name) {
  // Two different ids are involved: saved_id numbers the object within one save, for finding
  // pointers again, while id is the definition's own and decides its place in the table. The last
  // argument of Chunk is true where the content is itself made of chunks, and is left out for
  // plain data and micro-chunks.
  return Chunk(TEST_CHUNK_ID,
               Cat({Chunk(PERSIST_OBJECT_ID_CHUNK, Le32(saved_id)),
                    Chunk(PERSIST_OBJECT_DATA_CHUNK, Chunk(0x100, Cat({Micro(1, Le32(id)), Micro(3, Text(name))})), true)}),
               true);
}

bool Load_Definitions_From(const Bytes& chunks) {
  // Load_Definitions reads the chunks inside the one that is open, so the list is wrapped in an
  // outer chunk and opened first.
  MemoryFile file(Chunk(0x101, chunks, true));
  ChunkReaderClass reader(&file);
  EXPECT_TRUE(reader.Open_Chunk());
  // Kept in a variable because the outer chunk must be closed whether or not the load succeeded.
  const bool ok = DefinitionMgrClass::Load_Definitions(reader);
  reader.Close_Chunk();
  return ok;
}

class DefinitionTest : public ::testing::Test {
 protected:
  // Both classes hold static state. A definition left in the table would make a later test's
  // registration of the same id fail, and tests reuse small saved ids such as 1.
  void SetUp() override {
    DefinitionMgrClass::Free_Definitions();
    SaveLoadSystemClass::Reset();
  }
  void TearDown() override { DefinitionMgrClass::Free_Definitions(); }
};

TEST_F(DefinitionTest, RegistrationKeepsTheTableSortedAndRefusesBadEntries) {
  auto* five = new TestDefinition(5, "five");
  auto* two = new TestDefinition(2, "two");
  auto* nine = new TestDefinition(9, "nine");
  // The order 5, 2, 9 covers three kinds of insert: into an empty table, in front, which moves
  // five from place 0 to 1, and at the end.
  EXPECT_TRUE(DefinitionMgrClass::Register_Definition(five));
  EXPECT_TRUE(DefinitionMgrClass::Register_Definition(two));
  EXPECT_TRUE(DefinitionMgrClass::Register_Definition(nine));
  EXPECT_EQ(Table_Ids(), (std::vector<uint32_t>{2, 5, 9}));
  EXPECT_EQ(two->Get_Table_Index(), 0);
  EXPECT_EQ(five->Get_Table_Index(), 1);
  EXPECT_EQ(nine->Get_Table_Index(), 2);

  ReportCapture catcher;
  // These two may live on the stack because they are refused. A definition that gets registered
  // must come from new, since the table frees it.
  TestDefinition other_five(5, "other five");
  TestDefinition zero(0, "zero");
  EXPECT_FALSE(DefinitionMgrClass::Register_Definition(&other_five));
  EXPECT_EQ(other_five.Get_Table_Index(), -1);
  EXPECT_FALSE(DefinitionMgrClass::Register_Definition(&zero));
  EXPECT_EQ(zero.Get_Table_Index(), -1);
  EXPECT_FALSE(DefinitionMgrClass::Register_Definition(nullptr));
  EXPECT_FALSE(DefinitionMgrClass::Register_Definition(five));  // already registered
  EXPECT_EQ(Table_Ids(), (std::vector<uint32_t>{2, 5, 9}));

  // The flag asks for Twiddlers to be resolved; for an ordinary definition both values give the
  // definition itself.
  EXPECT_EQ(DefinitionMgrClass::Find_Definition(5, false), five);
  EXPECT_EQ(DefinitionMgrClass::Find_Definition(5, true), five);
  // The misses cover a gap between 2 and 5, an id past the last one, and 0, which registration
  // refuses.
  EXPECT_EQ(DefinitionMgrClass::Find_Definition(4, false), nullptr);
  EXPECT_EQ(DefinitionMgrClass::Find_Definition(10, false), nullptr);
  EXPECT_EQ(DefinitionMgrClass::Find_Definition(0, false), nullptr);
}

TEST_F(DefinitionTest, SetIdMovesARegisteredDefinition) {
  auto* two = new TestDefinition(2, "two");
  auto* five = new TestDefinition(5, "five");
  auto* nine = new TestDefinition(9, "nine");
  for (DefinitionClass* d : {two, five, nine}) DefinitionMgrClass::Register_Definition(d);
  // The table is sorted by id, so a new id has to move the entry: 2 becoming 10 takes it from
  // place 0 to place 2. Changed in place, it would leave 10 in front of 5.
  two->Set_ID(10);
  EXPECT_EQ(Table_Ids(), (std::vector<uint32_t>{5, 9, 10}));
  EXPECT_EQ(two->Get_Table_Index(), 2);
  EXPECT_EQ(DefinitionMgrClass::Find_Definition(10, false), two);
  EXPECT_EQ(DefinitionMgrClass::Find_Definition(2, false), nullptr);

  // Onto a taken id: it leaves the table (reported) and is ours again.
  ReportCapture catcher;
  two->Set_ID(5);
  EXPECT_EQ(two->Get_Table_Index(), -1);
  EXPECT_EQ(Table_Ids(), (std::vector<uint32_t>{5, 9}));
  EXPECT_FALSE(catcher.Texts().empty());
  delete two;
}

TEST_F(DefinitionTest, UnregisterAndDeleteCloseTheGap) {
  std::vector<TestDefinition*> defs;
  for (uint32_t id : {1u, 2u, 3u, 4u}) {
    defs.push_back(new TestDefinition(id, "d"));
    DefinitionMgrClass::Register_Definition(defs.back());
  }
  // This is id 2, at place 1. Ids 3 and 4 each move down one place, and Table_Ids checks their
  // stored indexes.
  DefinitionMgrClass::Unregister_Definition(defs[1]);
  EXPECT_EQ(defs[1]->Get_Table_Index(), -1);
  EXPECT_EQ(Table_Ids(), (std::vector<uint32_t>{1, 3, 4}));
  DefinitionMgrClass::Unregister_Definition(defs[1]);  // not registered: nothing happens
  EXPECT_EQ(Table_Ids(), (std::vector<uint32_t>{1, 3, 4}));
  delete defs[1];
  // This is id 3. Its destructor has to take it out of the table, or TearDown would free it a
  // second time.
  delete defs[2];  // deleted while registered: it leaves the table
  EXPECT_EQ(Table_Ids(), (std::vector<uint32_t>{1, 4}));
  EXPECT_EQ(DefinitionMgrClass::Find_Definition(3, false), nullptr);
}

TEST_F(DefinitionTest, TableGrowsAThousandPlacesAtATime) {
  for (uint32_t id = 1; id <= 1000; ++id) DefinitionMgrClass::Register_Definition(new TestDefinition(id, "d"));
  EXPECT_EQ(DefinitionMgrClass::Get_Definition_Capacity(), 1000);
  // The table is exactly full, so one more entry makes it grow to 2000. The id 5000 shows that the
  // size follows the number of definitions and not the highest id.
  DefinitionMgrClass::Register_Definition(new TestDefinition(5000, "d"));
  EXPECT_EQ(DefinitionMgrClass::Get_Definition_Count(), 1001);
  EXPECT_EQ(DefinitionMgrClass::Get_Definition_Capacity(), 2000);
  DefinitionMgrClass::Free_Definitions();
  EXPECT_EQ(DefinitionMgrClass::Get_Definition_Count(), 0);
  EXPECT_EQ(DefinitionMgrClass::Get_Definition_Capacity(), 0);
}

TEST_F(DefinitionTest, TwiddlerResolvesToOneOfItsChoices) {
  auto* a = new TestDefinition(1, "a");
  auto* b = new TestDefinition(2, "b");
  auto* inner = Make_Twiddler(20, {2});
  // Choice 1 is an ordinary definition and choice 20 another Twiddler that lists only 2, so b can
  // be reached only through two picks.
  auto* t = Make_Twiddler(10, {1, 20});
  // The casts give the braced list one element type, which the loop needs to deduce it from three
  // different classes.
  for (DefinitionClass* d : {static_cast<DefinitionClass*>(a), static_cast<DefinitionClass*>(b),
                             static_cast<DefinitionClass*>(inner), static_cast<DefinitionClass*>(t)}) {
    ASSERT_TRUE(DefinitionMgrClass::Register_Definition(d));
  }
  EXPECT_EQ(DefinitionMgrClass::Find_Definition(10, false), t);
  // Picks in a tight loop still vary: one generator, seeded once.
  std::set<const DefinitionClass*> seen;
  // With two equally likely choices, the chance that 200 picks miss one of them is 2 in 2 to the
  // power 200, so the count below does not fail by bad luck.
  for (int i = 0; i < 200; ++i) {
    const DefinitionClass* picked = DefinitionMgrClass::Find_Definition(10, true);
    ASSERT_TRUE(picked == a || picked == b) << "the inner Twiddler is resolved in turn";
    seen.insert(picked);
  }
  EXPECT_EQ(seen.size(), 2u);

  // Create goes through a pick as well: From holds the id of the chosen definition, not the
  // Twiddler's own 10.
  std::unique_ptr<PersistentObjectClass> made(t->Create());
  auto* object = dynamic_cast<MadeObject*>(made.get());
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(object->From == 1 || object->From == 2);
}

TEST_F(DefinitionTest, TwiddlerWithoutChoicesOrWithMissingChoicePicksNothing) {
  auto* empty = Make_Twiddler(10, {});
  // No definition 99 is registered, so the list has an entry but the lookup of it finds nothing.
  auto* missing = Make_Twiddler(11, {99});
  DefinitionMgrClass::Register_Definition(empty);
  DefinitionMgrClass::Register_Definition(missing);
  EXPECT_EQ(empty->Pick_Definition(), nullptr);
  EXPECT_EQ(empty->Create(), nullptr);
  // When resolving fails the answer is null; the lookup does not fall back to the Twiddler itself.
  EXPECT_EQ(DefinitionMgrClass::Find_Definition(10, true), nullptr);
  EXPECT_EQ(missing->Pick_Definition(), nullptr);
  EXPECT_EQ(missing->Create(), nullptr);
}

TEST_F(DefinitionTest, TwiddlersThatPickRoundInACircleEndWithNothing) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> twiddlers;
  };
  // In the last case 10 leads into the circle 11, 12, 13 but is not part of it. A check that only
  // watches for a return to the starting Twiddler would never end there.
  const Case cases[] = {
      {"lists itself", {{10, {10}}}},
      {"two pick each other", {{10, {11}}, {11, {10}}}},
      {"a longer circle", {{10, {11}}, {11, {12}}, {12, {13}}, {13, {11}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases reuse ids 10 and 11, so those of the case before must be gone or the new ones
    // would be refused.
    DefinitionMgrClass::Free_Definitions();
    for (const auto& [id, ids] : c.twiddlers) {
      // Built by hand because Make_Twiddler takes a braced list, and the ids here are in a vector.
      auto* t = new TwiddlerClass;
      t->Set_ID(id);
      for (uint32_t i : ids) t->Get_Definition_List().Add(i);
      DefinitionMgrClass::Register_Definition(t);
    }
    ReportCapture catcher;
    EXPECT_EQ(DefinitionMgrClass::Find_Definition(10, true), nullptr);
    // Unresolved, the lookup returns the Twiddler itself, and its Create has to get out of the
    // circle too.
    EXPECT_EQ(DefinitionMgrClass::Find_Definition(10, false)->Create(), nullptr);
    EXPECT_FALSE(catcher.Texts().empty());
  }
}

TEST_F(DefinitionTest, TwiddlerSavesPickClassBeforeItsIds) {
  TwiddlerClass t;
  t.Set_ID(0x42);
  t.Set_Name("tw");
  t.Set_Pick_Class_ID(3);
  t.Get_Definition_List().Add(7);
  t.Get_Definition_List().Add(8);
  MemoryFile file;
  ChunkWriterClass writer(&file);
  ASSERT_TRUE(writer.Begin_Chunk(0x102));
  ASSERT_TRUE(t.Save(writer));
  ASSERT_TRUE(writer.End_Chunk());
  // Chunk 0x100 holds the pick class (micro-chunk 2) and then one micro-chunk 1 for each listed
  // id, in list order. Chunk 0x200 wraps the part shared by all definitions. Micro-chunk ids count
  // only within their own chunk: there, 1 is the definition's id.
  const Bytes expected = Chunk(
      0x102,
      Cat({Chunk(0x100, Cat({Micro(2, Le32(3)), Micro(1, Le32(7)), Micro(1, Le32(8))})),
           Chunk(0x200, Chunk(0x100, Cat({Micro(1, Le32(0x42)), Micro(3, Text("tw"))})), true)}),
      true);
  EXPECT_EQ(file.Data, expected);

  // Read back into a Twiddler that already lists something: the list is replaced.
  TwiddlerClass back;
  back.Get_Definition_List().Add(99);
  MemoryFile in(file.Data);
  ChunkReaderClass reader(&in);
  ASSERT_TRUE(reader.Open_Chunk());
  EXPECT_TRUE(back.Load(reader));
  EXPECT_EQ(back.Get_ID(), 0x42u);
  EXPECT_STREQ(back.Get_Name(), "tw");
  EXPECT_EQ(back.Get_Pick_Class_ID(), 3u);
  ASSERT_EQ(back.Get_Definition_List().Count(), 2);
  EXPECT_EQ(back.Get_Definition_List()[0], 7u);
  EXPECT_EQ(back.Get_Definition_List()[1], 8u);
}

TEST_F(DefinitionTest, NamesAreSavedWithTheirTerminatorAndReadAsSaved) {
  // Saved: at most 254 characters and the zero.
  TestDefinition longer(1, std::string(300, 'x').c_str());
  MemoryFile file;
  ChunkWriterClass writer(&file);
  {
    // 254 characters and the zero make 255, the most a one-byte size can state. The longer name is
    // cut and reported, but the save still succeeds.
    ReportCapture catcher;
    ASSERT_TRUE(longer.Save(writer));
    EXPECT_FALSE(catcher.Texts().empty());
  }
  EXPECT_EQ(file.Data, Chunk(0x100, Cat({Micro(1, Le32(1)), Micro(3, Text(std::string(254, 'x')))})));

  struct Case {
    const char* what;
    Bytes name_micro;
    const char* expected;
  };
  // A null expected value marks the row whose result is 255 times 'y', built at the comparison.
  // That row fills the micro-chunk to its limit and has no zero of its own, so the reader must end
  // the string itself.
  const Case cases[] = {
      {"with terminator", Micro(3, Text("abc")), "abc"},
      {"without terminator", Micro(3, Text("abc", false)), "abc"},
      {"zero inside", Micro(3, Bytes{'a', 0, 'b', 0}), "a"},
      {"empty", Micro(3, Bytes{}), ""},
      {"255 bytes", Micro(3, Text(std::string(255, 'y'), false)), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The old name has to be replaced even by an empty one, which the "empty" row would show if it
    // were kept.
    TestDefinition d(0, "old");
    MemoryFile in(Chunk(0x100, Cat({Micro(1, Le32(77)), c.name_micro})));
    ChunkReaderClass reader(&in);
    EXPECT_TRUE(d.Load(reader));
    EXPECT_EQ(d.Get_ID(), 77u);
    EXPECT_EQ(std::string(d.Get_Name()), c.expected != nullptr ? std::string(c.expected) : std::string(255, 'y'));
  }
}

TEST_F(DefinitionTest, ManagerSavesAndLoadsItsDefinitions) {
  auto* a = new TestDefinition(3, "alpha");
  auto* hidden = new TestDefinition(4, "hidden");
  // It stays in the table but is left out of the file, while the Twiddler below goes on listing
  // its id 4.
  hidden->Enable_Save(false);
  auto* t = Make_Twiddler(8, {3, 4}, 0x7001);
  t->Set_Name("pick");
  for (DefinitionClass* d : {static_cast<DefinitionClass*>(t), static_cast<DefinitionClass*>(a),
                             static_cast<DefinitionClass*>(hidden)}) {
    DefinitionMgrClass::Register_Definition(d);
  }

  MemoryFile file;
  ChunkWriterClass writer(&file);
  ASSERT_TRUE(TheDefinitionMgr.Save(writer));
  // In table order: the test definition (3) then the Twiddler (8); ids 1 and 2 of this save.
  const Bytes expected = Cat(
      {Chunk(0x100, {}),
       Chunk(0x101,
             Cat({Saved_Test_Definition(1, 3, "alpha"),
                  Chunk(0x102,
                        Cat({Chunk(PERSIST_OBJECT_ID_CHUNK, Le32(2)),
                             Chunk(PERSIST_OBJECT_DATA_CHUNK,
                                   Cat({Chunk(0x100, Cat({Micro(2, Le32(0x7001)), Micro(1, Le32(3)), Micro(1, Le32(4))})),
                                        Chunk(0x200, Chunk(0x100, Cat({Micro(1, Le32(8)), Micro(3, Text("pick"))})), true)}),
                                   true)}),
                        true)}),
             true)});
  EXPECT_EQ(file.Data, expected);

  // Emptied first, or the loaded ids would already be taken and refused. From here on a, hidden
  // and t point to freed objects.
  DefinitionMgrClass::Free_Definitions();
  MemoryFile in(file.Data);
  ChunkReaderClass reader(&in);
  ASSERT_TRUE(TheDefinitionMgr.Load(reader));
  EXPECT_EQ(Table_Ids(), (std::vector<uint32_t>{3, 8}));
  auto* loaded_t = dynamic_cast<TwiddlerClass*>(DefinitionMgrClass::Find_Definition(8, false));
  ASSERT_NE(loaded_t, nullptr);
  EXPECT_STREQ(loaded_t->Get_Name(), "pick");
  EXPECT_EQ(loaded_t->Get_Pick_Class_ID(), 0x7001u);
  EXPECT_EQ(loaded_t->Get_Definition_List().Count(), 2);
  EXPECT_STREQ(DefinitionMgrClass::Find_Definition(3, false)->Get_Name(), "alpha");
  // Only the saved-enabled one that still exists can be picked.
  for (int i = 0; i < 20; ++i) {
    // Id 4 was not saved, so picking it finds nothing. Null is therefore a correct result, and
    // which of the two comes up is random.
    const DefinitionClass* picked = DefinitionMgrClass::Find_Definition(8, true);
    EXPECT_TRUE(picked == nullptr || picked->Get_ID() == 3u);
  }
}

TEST_F(DefinitionTest, SavingADefinitionWithoutFactoryIsAFailure) {
  auto* unsaved = new UnsavedDefinition;
  unsaved->Set_ID(6);
  DefinitionMgrClass::Register_Definition(unsaved);
  ReportCapture catcher;
  MemoryFile file;
  ChunkWriterClass writer(&file);
  EXPECT_FALSE(TheDefinitionMgr.Save(writer));
  EXPECT_FALSE(catcher.Texts().empty());
  // The failure must still close the chunks that were begun, so the writer is back at the top
  // level.
  EXPECT_EQ(writer.Cur_Chunk_Depth(), 0);
}

TEST_F(DefinitionTest, LoadedDefinitionsAreSortedAndDuplicatesRefused) {
  // Registered before the load, so it keeps id 5 and the loaded definition with that id is
  // refused. Within the file, too, the first holder of an id wins.
  auto* registered = new TestDefinition(5, "registered five");
  DefinitionMgrClass::Register_Definition(registered);
  ReportCapture catcher;
  const Bytes chunks = Cat({Saved_Test_Definition(1, 9, "nine"), Saved_Test_Definition(2, 2, "two"),
                            Chunk(0x7E20FF, Bytes{1, 2, 3}),  // no factory: skipped
                            Saved_Test_Definition(3, 5, "loaded five"), Saved_Test_Definition(4, 0, "no id"),
                            Saved_Test_Definition(5, 2, "second two"), Saved_Test_Definition(6, 7, "seven")});
  // Refused definitions and the chunk with no factory do not make the load fail. Of 9, 2, 5, 0, 2
  // and 7 it keeps 9, 2 and 7, which join the registered 5.
  EXPECT_TRUE(Load_Definitions_From(chunks));
  EXPECT_EQ(Table_Ids(), (std::vector<uint32_t>{2, 5, 7, 9}));
  EXPECT_EQ(DefinitionMgrClass::Find_Definition(5, false), registered);
  EXPECT_STREQ(DefinitionMgrClass::Find_Definition(2, false)->Get_Name(), "two");
  // The skipped chunk is not reported, so the count is exactly that of the refused definitions.
  EXPECT_EQ(catcher.Texts().size(), 3u);  // loaded five, no id, second two
  // The refused definitions are gone from the pointer table as well.
  EXPECT_EQ(SaveLoadSystemClass::Find_Pointer(3), nullptr);
  EXPECT_EQ(SaveLoadSystemClass::Find_Pointer(4), nullptr);
  EXPECT_EQ(SaveLoadSystemClass::Find_Pointer(5), nullptr);
  // Saved id 2 was accepted, so its entry stays: refusing others must not clear the whole pointer
  // table.
  EXPECT_EQ(SaveLoadSystemClass::Find_Pointer(2), DefinitionMgrClass::Find_Definition(2, false));
}

// A definition that points at the object saved under id 1 and asks for the pointer to be remapped,
// and an object of another kind that does the same.
constexpr uint32_t LINKED_CHUNK_ID = 0x7E2002;
constexpr uint32_t NOT_A_DEFINITION_CHUNK_ID = 0x7E2003;

class LinkedDefinition : public TestDefinition {
 public:
  const PersistFactoryClass* Get_Factory() const override;
  bool Load(ChunkReaderClass& reader) override {
    if (!TestDefinition::Load(reader)) return false;
    // Until the load ends this is a saved id in the form of a pointer, not an address, and must
    // not be followed.
    Linked = SaveLoadSystemClass::Saved_ID_To_Pointer<PersistentObjectClass>(1);
    // The request holds the address of this member, so it must be withdrawn if the object is
    // deleted before the load ends.
    SaveLoadSystemClass::Request_Pointer_Remap(&Linked);
    return true;
  }
  PersistentObjectClass* Linked = nullptr;
};
SimplePersistFactoryClass<LinkedDefinition, LINKED_CHUNK_ID> LinkedDefinitionFactory;
const PersistFactoryClass* LinkedDefinition::Get_Factory() const { return &LinkedDefinitionFactory; }

class LinkedObject : public PersistentObjectClass {
 public:
  // Reads nothing and reports success, so the object is turned away for its kind and not for a
  // failed load.
  bool Load(ChunkReaderClass&) override {
    Linked = SaveLoadSystemClass::Saved_ID_To_Pointer<PersistentObjectClass>(1);
    SaveLoadSystemClass::Request_Pointer_Remap(&Linked);
    return true;
  }
  PersistentObjectClass* Linked = nullptr;
};
SimplePersistFactoryClass<LinkedObject, NOT_A_DEFINITION_CHUNK_ID> LinkedObjectFactory;

Bytes Saved_Linked(uint32_t chunk_id, uint32_t saved_id, uint32_t id, const std::string& name) {
  Bytes b = Saved_Test_Definition(saved_id, id, name);
  // Replaces the chunk id in the first four bytes, lowest byte first: 0x7E2002 becomes 02 20 7E
  // 00. The sizes that follow stay right because nothing is added.
  for (int i = 0; i < 4; ++i) b[size_t(i)] = static_cast<unsigned char>(chunk_id >> (8 * i));
  return b;
}

TEST_F(DefinitionTest, RefusedDefinitionsLeaveNoPointerRemapBehind) {
  // Refused for no id, for a taken id, and for being no definition: each is deleted during the load,
  // and the load's end must not write into it (AddressSanitizer sees such a write).
  ReportCapture catcher;
  // Opens the span in which remap requests are gathered; End_Load below carries them out.
  SaveLoadSystemClass::Begin_Load();
  // Each linked entry refers to saved id 1, the target, which is stored first and has the
  // definition id 3.
  const Bytes chunks = Cat({Saved_Test_Definition(1, 3, "target"), Saved_Linked(LINKED_CHUNK_ID, 2, 0, "no id"),
                            Saved_Linked(LINKED_CHUNK_ID, 3, 3, "taken id"),
                            Saved_Linked(NOT_A_DEFINITION_CHUNK_ID, 4, 8, "no definition"),
                            Saved_Linked(LINKED_CHUNK_ID, 5, 4, "kept")});
  EXPECT_FALSE(Load_Definitions_From(chunks));  // the object that is no definition fails the load
  EXPECT_EQ(Table_Ids(), (std::vector<uint32_t>{3, 4}));
  // Four objects asked for a remap, and the three refused ones must have taken their requests with
  // them.
  EXPECT_EQ(SaveLoadSystemClass::Get_Remap_Request_Count(), 1);
  EXPECT_TRUE(SaveLoadSystemClass::End_Load());
  auto* kept = dynamic_cast<LinkedDefinition*>(DefinitionMgrClass::Find_Definition(4, false));
  ASSERT_NE(kept, nullptr);
  // Saved id 1 has become the address of the definition with id 3.
  EXPECT_EQ(kept->Linked, DefinitionMgrClass::Find_Definition(3, false));
}

TEST_F(DefinitionTest, CorruptDefinitionsAreRefusedAndTheRestLoads) {
  // The second definition's data chunk says it holds 40 bytes, but its chunk ends after 12.
  Bytes bad = Saved_Test_Definition(2, 4, "bad");
  const Bytes data_header = Chunk(PERSIST_OBJECT_DATA_CHUNK, {});
  // Finds the data chunk by the four bytes of its id, so the test does not depend on a counted
  // offset. The byte right after them is the lowest of the size, the one changed below.
  auto at = std::search(bad.begin(), bad.end(), data_header.begin(), data_header.begin() + 4);
  ASSERT_NE(at, bad.end());
  at[4] = 40;
  // The saved id needs four bytes and gets two, and there is no data chunk after it.
  const Bytes truncated_id = Chunk(TEST_CHUNK_ID, Chunk(PERSIST_OBJECT_ID_CHUNK, Bytes{1, 2}), true);
  ReportCapture catcher;
  // The broken entries stand between good ones: the reader must find the start of the next chunk
  // after each failure, load 6, and still return false.
  EXPECT_FALSE(Load_Definitions_From(Cat({Saved_Test_Definition(1, 3, "good"), bad, truncated_id,
                                          Saved_Test_Definition(3, 6, "also good")})));
  EXPECT_EQ(Table_Ids(), (std::vector<uint32_t>{3, 6}));
  EXPECT_FALSE(catcher.Texts().empty());
}

TEST_F(DefinitionTest, ManagerIsASaveLoadSubsystem) {
  bool listed = false;
  for (SaveLoadSubsystemClass* s = SaveLoadSubsystemClass::Get_First_Subsystem(); s != nullptr;
       s = s->Get_Next_Subsystem()) {
    listed = listed || s == &TheDefinitionMgr;
  }
  EXPECT_TRUE(listed);
  EXPECT_EQ(TheDefinitionMgr.Chunk_ID(), 0x101u);
  EXPECT_STREQ(TheDefinitionMgr.Name(), "DefinitionMgrClass");
  // The factory found by chunk id must be the very object a Twiddler names as its own, or
  // Twiddlers would be saved under one factory and loaded by another.
  EXPECT_EQ(Find_Persist_Factory(0x102), TwiddlerClass().Get_Factory());
}

TEST(DefinitionFactoryTest, FactoriesLinkNewestFirst) {
  const DefinitionFactoryClass* twiddler = nullptr;
  // Searched by name because the place in the list depends on the order in which factories were
  // constructed.
  for (const DefinitionFactoryClass* f = DefinitionFactoryClass::Get_First_Factory(); f != nullptr;
       f = f->Get_Next_Factory()) {
    if (std::string(f->Get_Name()) == "Twiddler") twiddler = f;
  }
  ASSERT_NE(twiddler, nullptr);
  EXPECT_EQ(twiddler->Get_Class_ID(), 0xE000u);
  EXPECT_TRUE(twiddler->Is_Displayed());
  std::unique_ptr<DefinitionClass> made(twiddler->Create());
  EXPECT_NE(dynamic_cast<TwiddlerClass*>(made.get()), nullptr);
  EXPECT_EQ(made->Get_Class_ID(), 0xE000u);

  class TestFactory : public DefinitionFactoryClass {
   public:
    DefinitionClass* Create() const override { return new TestDefinition; }
    const char* Get_Name() const override { return "Test"; }
    uint32_t Get_Class_ID() const override { return TEST_CLASS_ID; }
  };
  // Not null, since the search above found a factory in the list, so it can be followed below.
  DefinitionFactoryClass* const before = DefinitionFactoryClass::Get_First_Factory();
  // Constructing a factory puts it at the head of the list, so after these two lines the order is
  // second, first, before.
  auto first = std::make_unique<TestFactory>();
  auto second = std::make_unique<TestFactory>();
  EXPECT_EQ(DefinitionFactoryClass::Get_First_Factory(), second.get());
  EXPECT_EQ(second->Get_Next_Factory(), first.get());
  EXPECT_EQ(first->Get_Prev_Factory(), second.get());
  // Destroying a factory joins its two neighbours, and both directions are checked.
  first.reset();  // from the middle
  EXPECT_EQ(second->Get_Next_Factory(), before);
  EXPECT_EQ(before->Get_Prev_Factory(), second.get());
  // The list is shared by the process, so both test factories must be gone before the test ends;
  // the old head then has nothing in front of it again.
  second.reset();  // the head
  EXPECT_EQ(DefinitionFactoryClass::Get_First_Factory(), before);
  EXPECT_EQ(before->Get_Prev_Factory(), nullptr);
}

}  // namespace
