// Effect passes drawn on the recording device: a track over a small model draws the model's own pass
// alone, the model and the extra pass, or only the extra pass when the pass hides the model.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/rinfo.h"
#include "engine/device/dx8wrapper.h"
#include "rs_fixtures.h"
#include "tests/support/wrapper_call_log.h"

namespace {

class EffectPassDrawing : public rstest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    DX8Wrapper::Set_Direct3D_Create_Function(&wrapper_log::Create_Recording);
    ASSERT_EQ(QF3D::Init(nullptr), 0);
    ASSERT_EQ(QF3D::Set_Device_Resolution(0, 320, 240, 32, 1), 0);
    Camera = new CameraClass;
  }
  void TearDown() override {
    if (Camera != nullptr) Camera->Release_Ref();
    Tracks.clear();
    QF3D::Shutdown();
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    WorldTest::TearDown();
  }
  // One frame of the track alone; the device calls it made.
  std::vector<std::string> Draw(RenderStateTrackClass* track) {
    QF3D::Sync(Now += 16);
    QF3D::Begin_Render(true, true, Vector3(0, 0, 0));
    wrapper_log::Log()->Clear();
    {
      RenderContextClass context(*Camera);
      QF3D::Render(*track, context);
    }
    QF3D::End_Render(false);
    return wrapper_log::All_Calls();
  }

  CameraClass* Camera = nullptr;
};

int Count(const std::vector<std::string>& calls, const std::string& name) {
  int n = 0;
  for (const std::string& c : calls) n += c == name ? 1 : 0;
  return n;
}

}  // namespace

TEST_F(EffectPassDrawing, AHiddenPassReplacesTheModelsOwn) {
  Write_Model("SHIP01", {"HULL"});
  Folder.Write_Text("glow.ini", "[Effect_Pass_Description]\nEFFECT_PASS_TYPE=Screen\nSHADER=1\n");
  Folder.Write_Text("cloak.ini", "[Effect_Pass_Description]\nEFFECT_PASS_TYPE=Screen\nSHADER=1\nHIDDEN=1\n");
  Load_Table("[0\\STATE0]\nTYPE=object\nOBJECT=SHIP01\nFILE=SHIP01.Q3D\nRS_STARTS_ENABLED=1\n"
             "[0\\STATE1]\nTYPE=effect_pass\nFILE=glow.ini\n"
             "[0\\STATE2]\nTYPE=effect_pass\nFILE=cloak.ini\n");
  RenderStateTrackClass* track = Track();
  track->Set_Position(Vector3(0, 0, -10));

  const int own = Count(Draw(track), "DrawIndexedPrimitive");
  ASSERT_GT(own, 0) << "the model draws";
  track->Activate_State(1);
  EXPECT_EQ(Count(Draw(track), "DrawIndexedPrimitive"), 2 * own) << "its own pass and the extra one";
  track->Deactivate_State(1);
  track->Activate_State(2);
  EXPECT_EQ(Count(Draw(track), "DrawIndexedPrimitive"), own) << "the extra pass alone";
  track->Deactivate_State(2);
  EXPECT_EQ(Count(Draw(track), "DrawIndexedPrimitive"), own);
}
