// The cinematic cameras' path files ("dock.ini" and "landingpattern.ini"): the input is read as both
// and every value the cameras take from them is checked: finite numbers, no negative length or speed, a
// usable up direction, and names no longer than the cameras' limit.

#include <cmath>
#include <cstdint>
#include <string>

#include "Qflib/ffactory.h"
#include "Qflib/ini.h"
#include "app/Client/views/camctrl_cinematic.h"
#include "fuzz/fuzz_support.h"

namespace {

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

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
  for (const char* name : {"dock.ini", "landingpattern.ini"})
    FUZZ_CHECK(fuzz::Write_File(fuzz::Scratch_File(name), data, size));
  {
    INIClass dock("dock.ini");
    const std::string long_name(300, 's');
    for (const char* model : {"station", "STATION", "", long_name.c_str()}) {
      const DockPathSettings settings = Read_Dock_Settings(dock, model);
      FUZZ_CHECK(Finite(settings.Offset));
      FUZZ_CHECK(std::isfinite(settings.AngleRange) && std::isfinite(settings.Radius));
      FUZZ_CHECK(std::isfinite(settings.Speed) && settings.Speed >= 0.0f);
      FUZZ_CHECK(std::isfinite(settings.Duration) && settings.Duration >= 0.0f);
      FUZZ_CHECK(std::isfinite(settings.EnterLead) && std::isfinite(settings.ExitLead));
      FUZZ_CHECK(settings.Bone.size() <= 99 && settings.SubObject.size() <= 99);
      FUZZ_CHECK(settings.Bone.empty() ? settings.SubObject.empty() : true);
      FUZZ_CHECK(Dock_Section_Name(model).size() <= 99);
    }
    INIClass landing("landingpattern.ini");
    const LandingPattern pattern = Read_Landing_Pattern(landing);
    FUZZ_CHECK(Finite(pattern.Start) && Finite(pattern.Up) && pattern.Up.Length2() > 0.0f);
    FUZZ_CHECK(std::isfinite(pattern.SpeedForward) && std::isfinite(pattern.SpeedDown));
  }
  TheFileFactory = previous;
  return 0;
}
