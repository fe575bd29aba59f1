// Fuzz entry for the base-asset files: the input is served as "basset.ini", "cbasset.ini",
// "sbasset.ini" and "rs.ini" at once. For -1 and every "BASE-<n>" section of it (at most 16) the
// render object of the asset is made (with and without a session and its render-state table),
// installed into a ship (radius from "cbasset.ini", bank thrusters), given its collision mesh
// ("sbasset.ini") and a sub-part of the same asset (lego bone map from "cbasset.ini"), and everything
// is destroyed again. Radii must come out finite and not negative, and a collision mesh must exist for
// an object that draws something.
//
// Build: libFuzzer (-fsanitize=fuzzer) with the library app_client_world. The tests compile this
// file with TESS_FUZZ_IN_TESTS and call Tess_Fuzz_Base_Asset_Ini.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>
#include <vector>

#include "Qflib/bytesource.h"
#include "Qflib/ffactory.h"
#include "Qflib/ini.h"
#include "Qflib/wwfile.h"
#include "app/Client/world/basset.h"
#include "app/Client/world/client_object.h"
#include "app/Client/world/lego_bone_map.h"
#include "app/Client/world/rs.h"
#include "engine/core/assetmgr.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"

namespace {

[[noreturn]] void Broken() { __builtin_trap(); }

// The input as a read-only file.
class InputFile : public FileClass {
 public:
  InputFile(const char* name, const uint8_t* data, size_t size) : Name(name), Data(data), Length(int(size)) {}
  const char* Get_Name() const override { return Name; }
  bool Is_Available(bool = false) override { return true; }
  bool Is_Open() const override { return Opened; }
  bool Open(int rights = READ) override {
    Opened = rights == READ;
    Position = 0;
    return Opened;
  }
  int Read(void* buffer, int count) override {
    if (!Opened || count <= 0) return 0;
    const int n = count < Length - Position ? count : Length - Position;
    std::memcpy(buffer, Data + Position, size_t(n));
    Position += n;
    return n;
  }
  int Seek(int offset, int origin = SEEK_FROM_CURRENT) override {
    const int base = origin == SEEK_FROM_START ? 0 : origin == SEEK_FROM_END ? Length : Position;
    const int to = base + offset;
    Position = to < 0 ? 0 : to > Length ? Length : to;
    return Position;
  }
  int Size() override { return Length; }
  void Close() override { Opened = false; }

 private:
  const char* Name;
  const uint8_t* Data;
  int Length;
  int Position = 0;
  bool Opened = false;
};

// Serves the input under the four names and nothing else.
class InputFiles : public FileFactoryClass {
 public:
  InputFiles(const uint8_t* data, size_t size) : Data(data), Length(size) {}
  FileClass* Get_File(const char* name) override {
    for (const char* known : {"basset.ini", "cbasset.ini", "sbasset.ini", "rs.ini"})
      if (name != nullptr && strcasecmp(name, known) == 0) return new InputFile(known, Data, Length);
    return new FileClass();
  }
  void Return_File(FileClass* file) override { delete file; }

 private:
  const uint8_t* Data;
  size_t Length;
};

class Session : public ClientObjectSessionInterface {
 public:
  ClientObjectInterface* Find_Object(int32_t) override { return nullptr; }
  bool Remove_Object(int32_t) override { return false; }
  uint32_t Get_Client_Time() const override { return 1000; }
  uint32_t Get_Frame_Elapsed_Ms() const override { return 16; }
  int32_t Get_Player_Game_ID() const override { return -2; }
  bool Get_Sector_Bounds(Vector3&, Vector3&) const override { return false; }
  RenderStateListTableClass* Get_Render_State_Table() override { return Table; }
  bool Is_Overbright_On() const override { return true; }
  RenderStateListTableClass* Table = nullptr;
};

// The ids of the "BASE-<n>" sections, at most 16.
std::vector<int32_t> Asset_Ids(const INIClass& ini) {
  std::vector<int32_t> ids{-1};
  for (INISectionClass* s = ini.First_Section(); s != nullptr && ids.size() < 17; s = s->Next_Section()) {
    const char* name = s->Get_Name();
    if (std::strncmp(name, "BASE-", 5) != 0 || std::strchr(name, '/') != nullptr) continue;
    char* end = nullptr;
    const long id = std::strtol(name + 5, &end, 10);
    if (end != name + 5 && *end == 0 && id >= INT32_MIN && id <= INT32_MAX) ids.push_back(int32_t(id));
  }
  return ids;
}

void Check_Radius(const ClientObjectClass& object) {
  const float r = object.Get_Radius();
  if (!std::isfinite(r) || r < 0.0f) Broken();
}

}  // namespace

extern "C" int Tess_Fuzz_Base_Asset_Ini(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  InputFiles files(data, size);
  FileFactoryClass* previous = TheFileFactory;
  TheFileFactory = &files;
  {
    QF3DAssetManager assets;
    QF3D::Sync(1000);
    Forget_Base_Asset_Files();
    Init_Lego_Bone_Maps("cbasset.ini");
    RenderStateListTableClass table;
    table.Load("rs.ini");
    Session session;
    session.Table = &table;
    for (int32_t id : Asset_Ids(Base_Asset_File())) {
      if (RenderObjClass* bare = Create_Asset_Render_Obj(id, nullptr, 1.0f, Vector3(0.0f, 0.0f, 0.0f)))
        bare->Release_Ref();
      RenderObjClass* robj = Create_Asset_Render_Obj(id, &session, 2.0f, Vector3(10.0f, 0.5f, -0.5f));
      {
        ClientObjectClass ship(&session, 0, 7);
        ship.Set_Render_Obj(robj, id, 2.0f);
        Check_Radius(ship);
        RenderObjClass* mesh = ship.Create_Collision_Mesh();
        if (robj != nullptr && mesh == nullptr) Broken();
        if (mesh != nullptr) mesh->Release_Ref();
        ship.Set_Sub_Parts({ClientSubPart{"HULL", id}});
        ship.Per_Frame_Update();
        ship.Set_Render_Obj(nullptr, id, -1.0f);
        Check_Radius(ship);
      }
      if (robj != nullptr) robj->Release_Ref();
      const RefPtr<LegoBoneMap> map = Get_Lego_Bone_Map(id);
      if (!map || map->Mount_Count() > Client_Base_Asset_File().Section_Count()) Broken();
    }
    table.Release_All();
    Shutdown_Lego_Bone_Maps();
    Forget_Base_Asset_Files();
  }
  TheFileFactory = previous;
  return 0;
}

#ifndef TESS_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Tess_Fuzz_Base_Asset_Ini(data, size); }
#endif
