#pragma once
// Draws a view's interface pass headless for a few frames, until the textures it draws are in, and reads
// the picture back in the last one, before it is shown; keeps it as a PNG when TESS_PICTURES_DIR names a
// folder.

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
// Textures load on the loader's thread in real time while the test's clock stands still: before each
// frame, what the frames before it asked for is read and handed over (Flush), so that every machine
// draws the same frames. The picture is read in the first frame from the `frames`th on that asks for no
// texture: it shows every texture it draws in full.
template <class View>
void Draw_Interface(View& view, Frame& picture, int width, int height, uint32_t& now, const std::string& name,
                    int frames = 2) {
  for (int frame = 0;; ++frame) {
    TextureLoader::Flush();
    QF3D::Sync(now += 16);
    ASSERT_EQ(QF3D::Begin_Render(true, true, Vector3(0, 0, 0)), 0);
    view.Get_Interface_Scene()->Visibility_Check(view.Get_Interface_Camera());
    As_Interface_Scene(view.Get_Interface_Scene())->Render_With_PIP(view.Get_Interface_Camera());
    const bool last = frame >= frames - 1 && TextureLoader::Get_Unfinished_Job_Count() == 0;
    if (last) {
      ASSERT_TRUE(picture.Read());
    }
    QF3D::End_Render(true);
    if (last) break;
    ASSERT_LT(frame, frames + 1000) << name << ": textures were still coming in";
  }
  Keep_Picture(picture, width, height, name);
}

}  // namespace pixels
