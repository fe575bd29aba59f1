// Window styles and dialog types: the input is written as "dynawin.ini" and "dialogbox.ini". Every
// style (its "Use" chain followed) makes a window that is filled and laid out; every dialog type's
// options and hot keys are read as the dialog box reads them.

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "Qflib/ini.h"
#include "app/Client/interface/dynawin.h"
#include "app/input/input_dispatcher.h"
#include "engine/core/rendobj.h"
#include "engine/math/aabox.h"
#include "fuzz/fuzz_support.h"
#include "platform/kernel/files.h"

namespace {

class Block : public RenderObjClass {
 public:
  void Render(RenderContextClass&) override {}
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override {
    box = AlignedBoxClass(Vector3(10, -5, 0), Vector3(10, 5, 0));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Use_Scratch_Factory();
  for (const char* name : {"dynawin.ini", "dialogbox.ini"}) {
    if (!fuzz::Write_File(fuzz::Scratch_File(name), data, size)) return 0;
  }
  plat::Forget_Folder_Cache();
  Set_Dynamic_Window_File(nullptr);

  INIClass ini("dialogbox.ini");
  int sections = 0;
  for (INISectionClass* s = ini.First_Section(); s != nullptr && sections < 32; s = s->Next_Section(), ++sections) {
    const char* name = s->Get_Name();
    RefPtr<DynamicWindowDefinition> def = Load_Dynamic_Window_Definition(name);
    FUZZ_CHECK(def);
    {
      DynamicWindowClass window(name);
      for (int row = 0; row < 3; ++row) {
        Block* block = new Block;
        window.Add_Element(RefPtr<DynamicWindowBase>::Adopt(new DynamicWindowElement(block, row * 0x22)), row - 1);
        block->Release_Ref();
      }
      const Vector2 minimum = window.Get_Min_Size();
      window.Resize(minimum);
      window.Set_Center(Vector2(0, 0));
      window.Resize(Vector2(minimum.x * 0.5f, 1000.0f));
      const Vector2 centre = window.Get_Center();
      if (std::isfinite(minimum.x) && std::isfinite(minimum.y) && minimum.x < 1e6f && minimum.y < 1e6f) {
        FUZZ_CHECK(std::isfinite(centre.x) && std::isfinite(centre.y));
      }
      window.Clear(true);
    }
    char key[32];
    for (int n = 0; n < 8; ++n) {
      std::snprintf(key, sizeof(key), "Key%d", n);
      const InputEvent hot = Read_Key_Binding(ini, name, key);
      FUZZ_CHECK(hot.X == 0.0f && hot.Y == 0.0f);
    }
  }
  Set_Dynamic_Window_File(nullptr);
  return 0;
}
