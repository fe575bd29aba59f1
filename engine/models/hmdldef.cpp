/*
 * Turns a hierarchy-model chunk into a definition and hands the asset manager the callbacks that
 * load, name, instantiate and free it. The manager holds a definition only as an untyped pointer,
 * so each callback casts it back to the type Load_Def allocated. Data runs from the chunk into the
 * node list and optional point list, and from there into an HLODClass each time a model is
 * created.
 */
#include "engine/models/hmdldef.h"

#include <cstdio>
#include <cstring>

#include "Qflib/chunkio.h"
#include "base/report/debug_report.h"
#include "engine/core/assetsub.h"
#include "engine/models/hlod.h"
#include "platform/kernel/byte_order.h"

// Appends whole points only: the division drops a tail shorter than 12 bytes, so a 30-byte chunk
// yields two points and still returns 0.
int Read_Point_List(PointListClass& list, ChunkReaderClass& reader) {
  const uint32_t n = reader.Cur_Chunk_Length() / 12;
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t rec[12];
    if (reader.Read(rec, sizeof(rec)) != sizeof(rec)) return 2;
    list.Add(Vector3(bytes::Get_LE_Float(rec), bytes::Get_LE_Float(rec + 4), bytes::Get_LE_Float(rec + 8)));
  }
  return 0;
}

void HierarchyModelDefClass::Free() {
  Nodes.clear();
  if (Points) Points->Release_Ref();
  Points = nullptr;
}

int HierarchyModelDefClass::Load(ChunkReaderClass& reader) {
  Free();
  if (!reader.Open_Chunk()) return LOAD_OK;
  uint8_t header[HEADER_SIZE];
  if (reader.Cur_Chunk_ID() != CHUNK_HEADER || reader.Read(header, HEADER_SIZE) != HEADER_SIZE) {
    DEBUG_WARN("hmodel", "hierarchy model without a readable header");
    reader.Close_Chunk();
    return LOAD_ERROR;
  }
  reader.Close_Chunk();
  const uint32_t version = bytes::Get_LE32(header);
  std::memcpy(ModelName, header + 4, 16);
  // A 16-byte field may be filled to its last byte without a terminator, so the last byte is
  // forced to zero and at most 15 characters survive.
  ModelName[15] = 0;
  std::memcpy(HierarchyName, header + 20, 16);
  HierarchyName[15] = 0;
  std::memcpy(Name, ModelName, sizeof(ModelName));
  const int count = bytes::Get_LE16(header + 36);
  Nodes.reserve(size_t(count));

  while (reader.Open_Chunk()) {
    const uint32_t id = reader.Cur_Chunk_ID();
    if (id == CHUNK_NODE || id == CHUNK_COLLISION_NODE || id == CHUNK_SKIN_NODE) {
      uint8_t rec[NODE_SIZE];
      if (reader.Read(rec, NODE_SIZE) != NODE_SIZE) {
        DEBUG_WARN("hmodel", "%s: short node record", Name);
        reader.Close_Chunk();
        return LOAD_ERROR;
      }
      if (int(Nodes.size()) >= count) {
        DEBUG_WARN("hmodel", "%s: more nodes than the header's %d; the rest is left out", Name, count);
      } else {
        // The extra byte keeps a 16-character node name terminated.
        char node[17] = {};
        std::memcpy(node, rec, 16);
        HierarchyModelNodeStruct entry{};
        // The worst case is 15 + 1 + 16 = 32 characters, one too many for the 32-byte field with
        // its terminator. snprintf returns the uncut length, so 32 or more means the name was cut.
        const int length = std::snprintf(entry.RenderObjName, sizeof(entry.RenderObjName), "%s.%s", ModelName, node);
        if (length >= int(sizeof(entry.RenderObjName))) {
          DEBUG_WARN("hmodel", "%s: node name %s.%s cut to %s", Name, ModelName, node, entry.RenderObjName);
        }
        int pivot = bytes::Get_LE16(rec + 16);
        // In an old file 0xFFFF becomes 0, 0 becomes 1 and 4 becomes 5. The sum is done in int, so
        // 0xFFFE gives 0xFFFF without wrapping.
        if (version < ROOT_PIVOT_VERSION) pivot = pivot == 0xFFFF ? 0 : pivot + 1;
        entry.PivotIdx = pivot;
        Nodes.push_back(entry);
      }
    } else if (id == CHUNK_POINTS) {
      // A repeated point chunk replaces the earlier list, whose reference must be dropped first.
      if (Points) Points->Release_Ref();
      Points = new PointListClass;
      if (Read_Point_List(*Points, reader) != 0) DEBUG_WARN("hmodel", "%s: short point list", Name);
    }
    reader.Close_Chunk();
  }
  return LOAD_OK;
}

namespace {

void* Load_Def(ChunkReaderClass& reader) {
  auto* def = new HierarchyModelDefClass;
  if (def->Load(reader) != HierarchyModelDefClass::LOAD_OK) {
    delete def;
    return nullptr;
  }
  return def;
}

const char* Def_Name(const void* def) { return static_cast<const HierarchyModelDefClass*>(def)->Get_Name(); }

RenderObjClass* Create_Model(const void* def) {
  const auto& model = *static_cast<const HierarchyModelDefClass*>(def);
  // The guard must stay alive while the HLODClass constructor runs, because that creates further
  // models by name and may come back here.
  ModelBuildGuard guard(model.Get_Name());
  return guard.Refused() ? nullptr : new HLODClass(model);
}

// The cast is what makes the destructor run and release the point list.
void Free_Def(void* def) { delete static_cast<HierarchyModelDefClass*>(def); }

}  // namespace

void HierarchyModelDefClass::Install_Asset_Hooks() {
  AssetHooks.Load_HModel_Def = &Load_Def;
  AssetHooks.HModel_Def_Name = &Def_Name;
  AssetHooks.Create_HModel = &Create_Model;
  AssetHooks.Free_HModel_Def = &Free_Def;
}

void HierarchyModelDefClass::Remove_Asset_Hooks() {
  AssetHooks.Load_HModel_Def = nullptr;
  AssetHooks.HModel_Def_Name = nullptr;
  AssetHooks.Create_HModel = nullptr;
  AssetHooks.Free_HModel_Def = nullptr;
}
