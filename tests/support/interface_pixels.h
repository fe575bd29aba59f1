#pragma once
// Draws a view's interface pass headless for a few frames and reads the picture back in the last one,
// before it is shown; keeps it as a PNG when TESS_PICTURES_DIR names a folder.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/Client/interface/interface_scene.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/scene.h"
#include "engine/device/textureloader.h"
#include "tests/support/pixel_pictures.h"

namespace pixels {

// View: anything with Get_Interface_Scene and Get_Interface_Camera. The clock moves 16 ms a frame.
template <class View>
void Draw_Interface(View& view, Frame& picture, int width, int height, uint32_t& now, const std::string& name,
                    int frames = 2) {
  for (int frame = 0; frame < frames; ++frame) {
    // Textures load on the loader's thread in real time while the clock stands still: what the earlier
    // frames asked for is finished before the last one, so the picture does not depend on how busy the
    // machine is.
    if (frame > 0 && frame == frames - 1) TextureLoader::Flush();
    QF3D::Sync(now += 16);
    ASSERT_EQ(QF3D::Begin_Render(true, true, Vector3(0, 0, 0)), 0);
    view.Get_Interface_Scene()->Visibility_Check(view.Get_Interface_Camera());
    As_Interface_Scene(view.Get_Interface_Scene())->Render_With_PIP(view.Get_Interface_Camera());
    if (frame == frames - 1) {
      ASSERT_TRUE(picture.Read());
    }
    QF3D::End_Render(true);
  }
  Keep_Picture(picture, width, height, name);
}

}  // namespace pixels
