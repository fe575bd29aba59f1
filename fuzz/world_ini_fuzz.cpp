// The world settings read from INI files: the input is read as the client base-asset file (mount
// points of the sections BASE-0 to BASE-3), as the projected decal file, and as segmented-line
// sections; each mount value line is also parsed on its own. Mount lists never hold more points than
// their section has keys (one default point when none), decal tables no more kinds than the file has
// sections, and lines between 2 and 32 points.

#include <cstdint>
#include <string>

#include "Qflib/ffactory.h"
#include "Qflib/ini.h"
#include "app/Client/world/mountable.h"
#include "app/Client/world/proj_decal_manager.h"
#include "app/Client/world/segline_create.h"
#include "app/Client/world/world_client.h"
#include "engine/core/segline.h"
#include "fuzz/fuzz_support.h"

namespace {

class Owner : public ClientObjectInterface {
 public:
  int32_t Get_Game_ID() const override { return 1; }
  int Get_Object_Kind() const override { return 0; }
  RenderObjClass* Get_Render_Obj() override { return nullptr; }
  float Get_Scale() const override { return 1.0f; }
  void Set_Scale(float) override {}
  Matrix3x4 Get_Transform() override { return Matrix3x4(); }
  WatcherListClass* Get_Watcher_List() override { return nullptr; }
  MountableObjectClass* Get_Mount_Part() override { return nullptr; }
  WorldClientInterface* Get_Client() override { return nullptr; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  static DiskFileFactoryClass* files = [] {
    auto* f = new DiskFileFactoryClass;
    f->Set_Sub_Directory((fuzz::Scratch_Folder() + "/").c_str());
    return f;
  }();
  FileFactoryClass* previous = TheFileFactory;
  TheFileFactory = files;
  FUZZ_CHECK(fuzz::Write_File(fuzz::Scratch_File("w_world.ini"), data, size));
  {
    INIClass ini;
    ini.Load_File("w_world.ini");
    Owner owner;
    for (int id = 0; id < 4; ++id) {
      MountableObjectClass part(&owner);
      part.Read_Mount_Points(ini, id);
      const int keys = ini.Entry_Count(("BASE-" + std::to_string(id)).c_str());
      FUZZ_CHECK(part.Mount_Point_Count() >= 1 && part.Mount_Point_Count() <= keys + 1);
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    for (int n = 0; n < 64 && start < text.size(); ++n) {
      const size_t end = text.find('\n', start);
      const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
      MountPointStruct point;
      Matrix3x4 carried;
      MountableObjectClass::Parse_Mount_Value(line.c_str(), "Mount0", point, carried);
      if (end == std::string::npos) break;
      start = end + 1;
    }

    ProjectedDecalManagerClass decals;
    decals.Load("w_world.ini");
    FUZZ_CHECK(decals.Kind_Count() <= ini.Section_Count());

    int sections = 0;
    for (INISectionClass* s = ini.First_Section(); s != nullptr && sections < 16; s = s->Next_Section(), ++sections) {
      SegmentedLineHolder line(true);
      line.Create_Segment_Line(ini, s->Get_Name(), 1.5f, Vector3(30.0f, 0.1f, -0.1f));
      const int points = line.Peek()->Get_Num_Points();
      FUZZ_CHECK(points >= 2 && points <= SegmentedLineHolder::MAX_POINTS);
    }
  }
  TheFileFactory = previous;
  return 0;
}
