// Writes the first corpus of every fuzz target from the program's own writers:
//   fuzz_seed_writer <corpus folder>
// makes <corpus folder>/<target>/seed_<n> files (existing seeds of the same names are replaced,
// other files, such as kept crash reproducers, stay).

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Qflib/bytesource.h"
#include "Qflib/chunkio.h"
#include "Qflib/crc.h"
#include "Qflib/definitionmgr.h"
#include "Qflib/ini.h"
#include "Qflib/saveload.h"
#include "Qflib/twiddler.h"
#include "app/shared/auxdata/object_trees.h"
#include "app/shared/auxdata/player_records.h"
#include "app/shared/avatar_desc.h"
#include "Tools/Pelloran/character_file.h"
#include "app/shared/kv_encoder.h"
#include "app/shared/linear_buffer.h"
#include "app/shared/shipcust_desc.h"
#include "engine/math/boxtree_cull.h"
#include "engine/math/curve.h"
#include "engine/math/grid_cull.h"
#include "engine/math/tangent_curves.h"
#include "fuzz/fuzz_definitions.h"
#include "fuzz/fuzz_text.h"
#include "platform/kernel/byte_order.h"
#include "platform/d3dx8/pixel_codec.h"
#include "tests/support/aux_update_writer.h"
#include "tests/support/chunk_buffer.h"

namespace {

namespace fs = std::filesystem;

// Set once in main from the argument, before the first seed is made. Put_Seed builds its target
// folders under it, so no seed function may run earlier.
fs::path Root;

// Truncating matters on a second run: a shorter seed written over a longer one would otherwise
// keep the old tail. Binary mode keeps newline bytes as they are.
void Put_Seed(const char* target, int n, const Bytes& bytes) {
  const fs::path folder = Root / target;
  fs::create_directories(folder);
  std::ofstream out(folder / ("seed_" + std::to_string(n)), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes Text_Bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Appends at the end of the vector, unlike bytes::Put_LE32, which overwrites four existing bytes
// at a pointer. Appending may move the buffer, so pointers into it must not be kept across this
// call.
void Put_LE32(Bytes& out, uint32_t v) {
  uint8_t b[4];
  bytes::Put_LE32(b, v);
  out.insert(out.end(), b, b + 4);
}

using fuzz::StringSink;
using fuzz::Wire;

// ---- INI text and MIX archives ----

std::string Ini_Text() {
  INIClass ini;
  ini.Put_String("Player", "Name", "Ayla Orr");
  ini.Put_Int("Player", "Level", 12);
  ini.Put_Float("Player", "Scale", 1.25f);
  ini.Put_Bool("Player", "Flying", true);
  ini.Put_String("Colours", "Hair", "255,128,0");
  ini.Put_String("Colours", "Offset", "0.5,0.25,-1");
  ini.Put_Int("Colours", "Mask", 0x1F, 1);
  StringSink sink;
  ini.Save_To(sink);
  return sink.Text;
}

void Ini_Seeds() {
  Put_Seed("ini", 0, Text_Bytes(Ini_Text()));
  // Forms written by hand rather than by INIClass: hexadecimal as $1F and 1Fh, a trailing comment,
  // a line with no equals sign, an empty key, and section A opened a second time with x given
  // again.
  Put_Seed("ini", 1, Text_Bytes("; comment\n[A]\nx = 1 ; trailing\ny=$1F\nz=1Fh\n[B]\n\nbad line\n=empty key\n[A]\nx=2\n"
                                "w=50%\n"));
}

// The archive layout of Qflib/mixfile.h: header, entry bytes, CRC-sorted index, name table.
Bytes Mix_Archive(const std::vector<std::pair<std::string, Bytes>>& entries) {
  // Twelve header bytes: the tag, then two empty 32-bit slots at 4 and 8. The slots are filled
  // with the offsets of the index and the name table once those are known.
  Bytes out = {'M', 'I', 'X', '1', 0, 0, 0, 0, 0, 0, 0, 0};
  struct Record {
    uint32_t crc, offset, size;
  };
  std::vector<Record> records;
  for (const auto& [name, data] : entries) {
    // The offset is the output size before the data goes in, so it counts from the start of the
    // archive and the first entry gets 12. An entry without data gets size 0 and shares its offset
    // with whatever follows.
    records.push_back({CRC_String_No_Case(name.c_str(), 0), uint32_t(out.size()), uint32_t(data.size())});
    out.insert(out.end(), data.begin(), data.end());
  }
  // Only the index records are reordered. The data is already placed and each record carries its
  // own offset, so sorting cannot separate a record from its bytes.
  std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.crc < b.crc; });
  // Has to come before the record count is appended, because the current size is the start of the
  // index at this point only. The same holds for the slot at 8 and the name table.
  bytes::Put_LE32(out.data() + 4, uint32_t(out.size()));
  Put_LE32(out, uint32_t(records.size()));
  for (const Record& r : records) {
    Put_LE32(out, r.crc);
    Put_LE32(out, r.offset);
    Put_LE32(out, r.size);
  }
  bytes::Put_LE32(out.data() + 8, uint32_t(out.size()));
  Put_LE32(out, uint32_t(entries.size()));
  for (const auto& entry : entries) {
    // The length counts the closing zero, so "numbers.bin" with 11 characters is stored as 12. One
    // byte holds it, which limits names to 254 characters. Names follow the order of the entries,
    // not the CRC order of the index.
    out.push_back(static_cast<uint8_t>(entry.first.size() + 1));
    out.insert(out.end(), entry.first.begin(), entry.first.end());
    out.push_back(0);
  }
  return out;
}

void Mix_Seeds() {
  Put_Seed("mixfile", 0, Mix_Archive({{"avatardef.ini", Text_Bytes(Ini_Text())},
                                      {"Data\\empty.dat", {}},
                                      {"numbers.bin", {1, 2, 3, 4, 5, 6, 7, 8}}}));
  // With no entries the archive is 20 bytes: the header, a zero record count at 12 and a zero name
  // count at 16.
  Put_Seed("mixfile", 1, Mix_Archive({}));
}

// ---- command line ----

void Cmdline_Seeds() {
  // Mixes LF and CRLF line ends, trailing blanks and a tab, an empty line, lines starting with #,
  // ; and @, and a quoted argument with a space in it.
  Put_Seed("cmdline", 0, Text_Bytes("# options\n-SECT3\n-SECT 4\n; more\n\"-name=Ayla Orr\"  \r\n@other.rsp\n\n-x\t\n"));
  Put_Seed("cmdline", 1, Text_Bytes("-a -b \"quoted arg\" -c=1"));
}

// ---- chunk files ----

Bytes Chunk_Tree() {
  // Begin and End calls nest like brackets, so each inner chunk is closed before the one around
  // it. The tree has plain data in 0x10, two micro chunks in 0x11, and a second top-level chunk,
  // 0x20, with nothing in it.
  MemoryFile file;
  ChunkWriterClass writer(&file);
  const uint8_t raw[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  writer.Begin_Chunk(0x3);  // holds chunks
  writer.Begin_Chunk(0x10);
  writer.Write(raw, sizeof(raw));
  writer.End_Chunk();
  writer.Begin_Chunk(0x11);
  writer.Begin_Micro_Chunk(1);
  writer.Write(raw, 4);
  writer.End_Micro_Chunk();
  writer.Begin_Micro_Chunk(2);
  writer.Write(raw, sizeof(raw));
  writer.End_Micro_Chunk();
  writer.End_Chunk();
  writer.End_Chunk();
  writer.Begin_Chunk(0x20);
  writer.End_Chunk();
  return file.Data;
}

// ---- persistence and definitions ----

Bytes Definitions() {
  // The manager is shared by the whole process and main calls this function twice, so it is
  // emptied before and after. That way the save holds just these three definitions, and ids 10 to
  // 12 are free again for the next call.
  DefinitionMgrClass::Free_Definitions();
  auto* first = new fuzz::LinkedDefinition;
  first->Set_ID(10);
  first->Set_Name("first");
  auto* second = new fuzz::LinkedDefinition;
  second->Set_ID(11);
  second->Set_Name("second");
  // The two definitions point at each other, so whichever is written first refers to an object
  // that comes later in the file. A loader can settle that link only after reading both.
  second->Target = first;
  first->Target = second;
  auto* twiddler = new TwiddlerClass;
  twiddler->Set_ID(12);
  twiddler->Set_Name("either");
  twiddler->Get_Definition_List().Add(10);
  twiddler->Get_Definition_List().Add(11);
  // The twiddler lists its own id next to 10 and 11, which gives the reader a choice that leads
  // back to itself.
  twiddler->Get_Definition_List().Add(12);
  // The casts give the braced list a single element type; with three different pointer types it
  // could not be deduced.
  for (DefinitionClass* d : {static_cast<DefinitionClass*>(first), static_cast<DefinitionClass*>(second),
                             static_cast<DefinitionClass*>(twiddler)}) {
    DefinitionMgrClass::Register_Definition(d);
  }
  MemoryFile file;
  ChunkWriterClass writer(&file);
  TheDefinitionMgr.Save(writer);
  DefinitionMgrClass::Free_Definitions();
  return file.Data;
}

// A definitions chunk holding an object of a kind that is no definition, and definitions with no id
// and with a taken id, all pointing at one another.
Bytes Refused_Definitions() {
  // These live on the stack and are never registered. The objects chunk is therefore written by
  // hand below instead of through the manager's Save. The object no_id keeps the id it was
  // constructed with.
  fuzz::LinkedDefinition good, no_id, taken;
  good.Set_ID(5);
  // Same id as good, which is written earlier, so 5 has already appeared in the file when this one
  // comes up.
  taken.Set_ID(5);
  fuzz::LinkedObject other;
  good.Target = &other;
  other.Target = &good;
  no_id.Target = &good;
  taken.Target = &other;
  MemoryFile file;
  ChunkWriterClass writer(&file);
  // Begin_Save and End_Save must enclose all the factory saves, since the objects refer to one
  // another across their chunks.
  SaveLoadSystemClass::Begin_Save();
  writer.Begin_Chunk(DefinitionMgrClass::CHUNKID_OBJECTS);
  const std::pair<const PersistFactoryClass*, PersistentObjectClass*> objects[] = {
      {&fuzz::Linked_Definition_Factory(), &good},
      {&fuzz::Linked_Object_Factory(), &other},
      {&fuzz::Linked_Definition_Factory(), &no_id},
      {&fuzz::Linked_Definition_Factory(), &taken}};
  // Each object sits in a chunk whose id is that of its factory, which tells a reader what kind of
  // object to make from the body.
  for (const auto& [factory, object] : objects) {
    writer.Begin_Chunk(factory->Chunk_ID());
    factory->Save(writer, object);
    writer.End_Chunk();
  }
  writer.End_Chunk();
  SaveLoadSystemClass::End_Save();
  return file.Data;
}

// ---- curves ----

Bytes Curve_Chunk(PersistentObjectClass& curve) {
  // Takes the factory from the curve itself, so one function serves 1D and 3D curves of every kind
  // through the base class. The result is a complete top-level chunk, which lets several be joined
  // end to end.
  MemoryFile file;
  ChunkWriterClass writer(&file);
  const PersistFactoryClass* factory = curve.Get_Factory();
  SaveLoadSystemClass::Begin_Save();
  writer.Begin_Chunk(factory->Chunk_ID());
  factory->Save(writer, &curve);
  writer.End_Chunk();
  SaveLoadSystemClass::End_Save();
  return file.Data;
}

void Curve_Seeds() {
  Register_Curve_Factories();
  int n = 0;
  LinearCurve3DClass linear3;
  HermiteCurve3DClass hermite3;
  CatmullRomCurve3DClass catmull3;
  CardinalCurve3DClass cardinal3;
  TCBCurve3DClass tcb3;
  // The list type is spelled out because the pointers have different derived types and a bare
  // braced list would not compile here. The running number gives these five curves seeds 0 to 4.
  for (Curve3DClass* c : std::initializer_list<Curve3DClass*>{&linear3, &hermite3, &catmull3, &cardinal3, &tcb3}) {
    c->Add_Key(Vector3(0, 0, 0), 0.0f);
    c->Add_Key(Vector3(1, 2, 3), 0.5f);
    // Shares time 0.5 with the key before it, which makes a segment of zero length.
    c->Add_Key(Vector3(-1, 0, 4), 0.5f);
    c->Add_Key(Vector3(2, 2, 2), 1.0f);
    Put_Seed("curves", n++, Curve_Chunk(*c));
  }
  LinearCurve1DClass linear1;
  HermiteCurve1DClass hermite1;
  CatmullRomCurve1DClass catmull1;
  CardinalCurve1DClass cardinal1;
  for (Curve1DClass* c : std::initializer_list<Curve1DClass*>{&linear1, &hermite1, &catmull1, &cardinal1}) {
    c->Add_Key(0.0f, 0.0f, 7);
    c->Add_Key(1.0f, 0.25f);
    c->Add_Key(-2.0f, 0.75f);
    // Loops the Hermite and cardinal curves only, so the seeds hold both settings. These four are
    // seeds 5 to 8.
    c->Set_Looping(c == &hermite1 || c == &cardinal1);
    Put_Seed("curves", n++, Curve_Chunk(*c));
  }
  // Seed 9 is two chunks back to back. Both curves still hold the keys added in the loops above.
  Put_Seed("curves", n++, Cat({Curve_Chunk(linear3), Curve_Chunk(cardinal1)}));
}

// ---- cull trees ----

class SeedObject : public Cullable {
 public:
  explicit SeedObject(const AlignedBoxClass& box) { Set_Cull_Box(box); }
};

void Cull_Seeds() {
  std::vector<SeedObject*> objects;
  // The remainders scatter the boxes without a random source, so every run writes the same seeds.
  // For i = 11 the first vector is (17, 23, 18): 77 % 40 - 20, 143 % 30 and 2 * 9.
  for (int i = 0; i < 12; ++i) {
    objects.push_back(new SeedObject(
        AlignedBoxClass(Vector3(float(i * 7 % 40) - 20, float(i * 13 % 30), float(i % 3) * 9), Vector3(1, 2, 1))));
  }
  {
    BoxTreeCullSystemClass tree;
    for (SeedObject* obj : objects) tree.Add_Object(obj);
    tree.Re_Partition();
    MemoryFile file;
    ChunkWriterClass writer(&file);
    tree.Save(writer);
    // The leading byte tells the kinds apart: 0 for a box tree, 1 for a grid. The chunkio seed
    // below is the same file without that byte.
    Put_Seed("cull_trees", 0, Cat({Bytes{0}, file.Data}));
    Put_Seed("chunkio", 1, file.Data);
    // The same objects go into the next trees, so they are taken out before this one is destroyed.
    for (SeedObject* obj : objects) tree.Remove_Object(obj);
  }
  // Trees whose root box lies beyond what loading takes (found by fuzzing: placing objects in such
  // a box made it infinite, and the tree saved then no longer loaded).
  int n = 2;
  // These become seeds 2 and 3; number 1 belongs to the grid below. The first extent is near the
  // largest float, so doubling it overflows to infinity, and the second is negative.
  for (const AlignedBoxClass& box : {AlignedBoxClass(Vector3(0, 0, 0), Vector3(3.0e38f, 1, 1)),
                                     AlignedBoxClass(Vector3(0, 0, 0), Vector3(-5, 1, 1))}) {
    BoxTreeCullSystemClass tree;
    for (SeedObject* obj : objects) tree.Add_Object(obj);
    tree.Re_Partition();
    for (SeedObject* obj : objects) tree.Remove_Object(obj);
    // The box is overwritten last, after partitioning and after the objects have left, so that
    // nothing is placed or computed with it before the save.
    tree.Get_Root()->Box = box;
    MemoryFile file;
    ChunkWriterClass writer(&file);
    tree.Save(writer);
    Put_Seed("cull_trees", n++, Cat({Bytes{0}, file.Data}));
  }
  {
    GridCullSystemClass grid;
    grid.Re_Partition(Vector3(-50, -50, -50), Vector3(50, 50, 50), 10.0f);
    MemoryFile file;
    ChunkWriterClass writer(&file);
    grid.Save(writer);
    Put_Seed("cull_trees", 1, Cat({Bytes{1}, file.Data}));
  }
  // Drops the references held since creation. The objects were shared by all the box trees above,
  // so this waits until the last of those is gone.
  for (SeedObject* obj : objects) obj->Release_Ref();
}

// ---- character records ----

void Character_Seeds() {
  AvatarDescClass desc(1, 2, 1);
  desc.Set_First_Name("Ayla", false);
  std::snprintf(desc.avatar_last_name, sizeof(desc.avatar_last_name), "%s", "Orr");
  ShipCustomizationClass ship;
  ship.Set_Race(1);
  ship.Set_Profession(2);
  CharacterLabelClass label;
  label.Set_Text("The first of five");
  CharacterInfoClass info;
  info.slot = 2;
  info.exp_combat = 1200;
  std::snprintf(info.sector_name, sizeof(info.sector_name), "%s", "Outer Reach");

  // The first byte names the record that follows: 0 avatar, 1 ship, 2 info, 3 label. Value 4 is
  // followed by two records, avatar then ship, with nothing between them.
  Put_Seed("wire_records", 0, Cat({Bytes{0}, Wire(desc)}));
  Put_Seed("wire_records", 1, Cat({Bytes{1}, Wire(ship)}));
  Put_Seed("wire_records", 2, Cat({Bytes{2}, Wire(info)}));
  Put_Seed("wire_records", 3, Cat({Bytes{3}, Wire(label)}));
  Put_Seed("wire_records", 4, Cat({Bytes{4}, Wire(desc), Wire(ship)}));

  // Save_Character_File writes to disk, so the seed takes a detour through a temporary folder. The
  // name passed on ends in a slash, and index 0 is read back as "Avatar1.dat". If saving fails,
  // this seed is left out and the others are still made.
  const fs::path folder = fs::temp_directory_path() / "tess_seed_characters";
  fs::create_directories(folder);
  const std::string name = folder.string() + "/";
  if (Save_Character_File(name.c_str(), 0, desc, ship, label)) {
    std::ifstream in(folder / "Avatar1.dat", std::ios::binary);
    Put_Seed("character_file", 0, Bytes(std::istreambuf_iterator<char>(in), {}));
  }
  // With an error code, remove_all reports failure instead of throwing, so a folder that cannot be
  // deleted does not end the run.
  std::error_code ignored;
  fs::remove_all(folder, ignored);

  // Key/value text: every pair of the three records as it prints, and a few by number.
  KVList list;
  {
    KVEncoderBase encoder(list);
    encoder.Add_Object(KV_ALL_ACCESS, "avatar", &desc);
    encoder.Add_Object(KV_ALL_ACCESS, "ship", &ship);
    encoder.Add_Object(KV_ALL_ACCESS, "info", &info);
  }
  std::string all;
  char value[256];
  // One buffer serves every pair, so its text is copied into the result before the next pair
  // overwrites it.
  for (int i = 0; i < list.Count(); ++i) {
    KVPair* pair = list.Get(i);
    all += std::string(pair->Get_Key()) + "=" + pair->Get_Value_Text(value, int(sizeof(value))) + "\n";
  }
  Put_Seed("kv_text", 0, Text_Bytes(all));
  // Addresses pairs by number instead of by key. The last value, 99999999999, does not fit in 32
  // bits.
  Put_Seed("kv_text", 1, Text_Bytes("#0=Zed\n#3=2\n#7=-1\n#12=1.5,2,3\n#20=true\n#25=99999999999\n"));
}

// ---- replicated-tree updates ----

// The first byte picks the tree (0 player record, 1 ship record, 2 "Ship", 3 "Hulk"); the rest is the
// update body without its selector byte.
void Aux_Update_Seeds() {
  PlayerRecordClass player;
  player.Attach_As_Root();
  player.Money->Value = 1500;
  player.RPGInfo->CombatLevel->Value = 12;
  player.Missions->Get_Element(2)->Name->Set("Deliver the ore");
  ShipRecordClass record(5);
  record.Attach_As_Root();
  record.Name->Set("Kestrel");
  record.Inventory->Cargo->Get_Element(3)->StackCount->Value = 40;
  ShipAuxData ship(6);
  ship.Attach_As_Root();
  ship.EnergyPercent->ChangePerTick.Value = 0.001f;
  ship.EnergyPercent->EndTime.Set_Time(9000);
  ship.Shake->ForceX->Value = 2.5f;
  ship.GuildRank->Value = static_cast<GuildRankType>(3);
  HulkAuxData hulk(7);
  hulk.Attach_As_Root();
  hulk.DamageSpot->Get_Element(2)->Value.ProjDecalAssetID = 4;

  // One writer per tree. Its index, the entry in roots and the first byte of the seed are the same
  // number, so the three orders must be changed together.
  AuxUpdateWriter updates[4];
  updates[0].Send(player.Money);
  updates[0].Send(player.RPGInfo->CombatLevel);
  updates[0].Send(player.Missions->Get_Element(2));
  updates[0].Drop(player.MusicID);
  updates[1].Send(record.Name);
  updates[1].Send(record.Inventory->Cargo->Get_Element(3));
  updates[1].Drop(record.Inventory->Mounts);
  updates[2].Send(ship.EnergyPercent);
  updates[2].Send(ship.Shake->ForceX);
  updates[2].Send(ship.GuildRank);
  updates[2].Drop(ship.Title);
  // Sends the root itself, where the other updates name single members.
  updates[3].Send(&hulk);
  DeltaContainerClass* roots[4] = {&player, &record, &ship, &hulk};
  for (uint8_t i = 0; i < 4; ++i) {
    const Bytes indexed = updates[i].Indexed();
    const Bytes tree = updates[i].Tree(roots[i]);
    // Skips the writer's own first byte and puts the tree number in its place. Each update must
    // therefore hold at least one byte, which the sends above provide.
    Put_Seed("aux_indexed", i, Cat({Bytes{i}, Bytes(indexed.begin() + 1, indexed.end())}));
    Put_Seed("aux_tree", i, Cat({Bytes{i}, Bytes(tree.begin() + 1, tree.end())}));
  }
}

// ---- 3D device helpers ----

// A DDS cube file: header, then per face every level, pixels encoded by the codec.
Bytes Dds_Cube(D3DFORMAT format, uint32_t edge, uint32_t levels) {
  // 128 bytes are the four-byte magic plus the 124-byte header. Fields that are not set below stay
  // zero.
  Bytes b(128, 0);
  const bool block = plat::d3dx8::Is_Block_Format(format);
  bytes::Put_LE32(&b[0], 0x20534444);
  bytes::Put_LE32(&b[4], 124);
  bytes::Put_LE32(&b[8], 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000);
  bytes::Put_LE32(&b[12], edge);
  bytes::Put_LE32(&b[16], edge);
  bytes::Put_LE32(&b[28], levels);
  bytes::Put_LE32(&b[76], 32);
  if (block) {
    bytes::Put_LE32(&b[80], 0x4);
    // The DXT values of D3DFORMAT are their four-character codes, so the enum value can be stored
    // directly.
    bytes::Put_LE32(&b[84], uint32_t(format));
  } else if (format == D3DFMT_R5G6B5) {
    bytes::Put_LE32(&b[80], 0x40);
    bytes::Put_LE32(&b[88], 16);
    bytes::Put_LE32(&b[92], 0xF800);
    bytes::Put_LE32(&b[96], 0x07E0);
    bytes::Put_LE32(&b[100], 0x001F);
  } else {
    // Every other format is described as 32-bit ARGB, so passing anything but A8R8G8B8 here needs
    // a branch of its own, or the header will not match the pixels.
    bytes::Put_LE32(&b[80], 0x41);
    bytes::Put_LE32(&b[88], 32);
    bytes::Put_LE32(&b[92], 0xFF0000);
    bytes::Put_LE32(&b[96], 0xFF00);
    bytes::Put_LE32(&b[100], 0xFF);
    bytes::Put_LE32(&b[104], 0xFF000000u);
  }
  bytes::Put_LE32(&b[108], 0x1000 | 0x8 | 0x400000);
  // Marks a cube map with all six faces: the face bits 0x400 to 0x8000 add up to 0xFC00.
  bytes::Put_LE32(&b[112], 0x200 | 0xFC00);
  for (uint32_t face = 0; face < 6; ++face) {
    for (uint32_t level = 0; level < levels; ++level) {
      // An edge of 8 with 4 levels gives 8, 4, 2, 1. The lower bound of 1 keeps longer chains from
      // reaching an empty level.
      const uint32_t e = std::max(1u, edge >> level);
      std::vector<uint32_t> pixels(size_t(e) * e);
      // Opaque pixels that differ by face, level and position. The largest sum used, face 5, level
      // 3 of an edge of 8, stays below 0x1000000 and so never carries into alpha.
      for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | uint32_t(face * 0x2A0000 + level * 0x4000 + i * 37);
      const size_t pitch = plat::d3dx8::Row_Bytes(format, e);
      Bytes bits(pitch * plat::d3dx8::Row_Count(format, e));
      plat::d3dx8::Encode_Rect(format, bits.data(), pitch, e, e, 0, 0, e, e, pixels.data());
      b.insert(b.end(), bits.begin(), bits.end());
    }
  }
  return b;
}

void Device_Seeds() {
  Put_Seed("dds_cube", 0, Dds_Cube(D3DFMT_A8R8G8B8, 4, 3));
  Put_Seed("dds_cube", 1, Dds_Cube(D3DFMT_R5G6B5, 2, 1));
  Put_Seed("dds_cube", 2, Dds_Cube(D3DFMT_DXT1, 8, 4));
  Put_Seed("dds_cube", 3, Dds_Cube(D3DFMT_DXT5, 4, 1));

  // Selector (format), width - 1, height - 1, rectangle bytes, then pixel data from the encoder.
  int n = 0;
  // Below 0xC0 the byte picks one of the five DXT formats by remainder; from there on its low four
  // bits index the whole table. So 2 gives DXT3, and 0xC8 gives 200 % 16 = 8, R5G6B5. The seed
  // stores this byte and not the format, so it suits only a reader with the same table and rule.
  for (int choice : {0, 2, 4, 0xC5, 0xC8, 0xCC}) {
    const D3DFORMAT formats[] = {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5,
                                 D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
                                 D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_A8, D3DFMT_L8, D3DFMT_A8L8, D3DFMT_V8U8};
    const D3DFORMAT format = formats[choice < 0xC0 ? choice % 5 : choice % 16];
    // Neither side is a multiple of 4, so the block formats get partly filled blocks at the right
    // and bottom edges.
    const UINT w = 7, h = 5;
    std::vector<uint32_t> pixels(w * h);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t(0x80FF0000u + i * 0x0305);
    const size_t pitch = plat::d3dx8::Row_Bytes(format, w);
    Bytes bits(pitch * plat::d3dx8::Row_Count(format, h));
    plat::d3dx8::Encode_Rect(format, bits.data(), pitch, w, h, 0, 0, w, h, pixels.data());
    // Sizes are stored less one, here 6 and 4, so a zero byte means 1 and no seed can ask for an
    // empty picture.
    Put_Seed("dxt_decode", n++, Cat({Bytes{uint8_t(choice), uint8_t(w - 1), uint8_t(h - 1), 1, 1, 3, 2}, bits}));
  }

  Put_Seed("shader_asm", 0, Text_Bytes("vs.1.1\n// transform\ndp4 oPos.x, v0, c0\ndp4 oPos.y, v0, c1\n"
                                       "dp4 oPos.z, v0, c2\ndp4 oPos.w, v0, c3\nmov a0.x, v1.x\n"
                                       "mov oD0, c[a0.x + 4]\nmov oT0.xy, v2\n"));
  // Covers a paired instruction (+), saturation, and the 1- and _bx2 source modifiers; the next
  // seed adds a negated _bias source, _x2 and a semicolon comment.
  Put_Seed("shader_asm", 1, Text_Bytes("ps.1.1\ndef c0, 0.5, 0.5, 0.5, 1.0\ntex t0\n"
                                       "mul r0, t0, v0\n+mov r0.a, c0.a\nmad_sat r0.rgb, r0, c0, 1-v1_bx2\n"));
  Put_Seed("shader_asm", 2, Text_Bytes("ps.1.3\ntex t0\ntex t1\nlrp r0, v0.a, t0, -t1_bias\n"
                                       "mul_x2 r0, r0, r0 ; double\n"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  Root = argv[1];
  Ini_Seeds();
  Mix_Seeds();
  Cmdline_Seeds();
  Put_Seed("chunkio", 0, Chunk_Tree());
  Put_Seed("definitions", 0, Definitions());
  Put_Seed("definitions", 1, Refused_Definitions());
  // The same bytes as definitions seed 0, given to the chunk reader as well. Seed 1 of chunkio
  // comes from Cull_Seeds, so that number must stay free here.
  Put_Seed("chunkio", 2, Definitions());
  Curve_Seeds();
  Cull_Seeds();
  Character_Seeds();
  Aux_Update_Seeds();
  Device_Seeds();
  return 0;
}
