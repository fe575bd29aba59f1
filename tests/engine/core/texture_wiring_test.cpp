// The frame cycle's ties to the texture module and the asset manager: Init installs the texture
// hooks (keeping entries the application filled), the box material follows the device, Begin_Render
// runs the loader's hand-over, Sync drives the textures' clock, and the asset manager's textures are
// dropped by the engine's invalidation.

#include <gtest/gtest.h>

#include "core_test_util.h"
#include "engine/core/assetmgr.h"
#include "engine/core/boxobj.h"
#include "engine/device/texture.h"
#include "engine/device/textureloader.h"

TEST(TextureWiring, InitFillsTheHooksAndSyncDrivesTheClock) {
  coretest::Ensure_Math();
  DX8Hooks = DX8DeviceHooks{};
  QF3DHooks = QF3DEngineHooks{};
  static int own_filters = 0;
  DX8Hooks.Init_Texture_Filters = [] { ++own_filters; };
  DX8Wrapper::Set_Direct3D_Create_Function(&coretest::Create_Recording);
  ASSERT_EQ(QF3D::Init(nullptr), 0);
  EXPECT_NE(DX8Hooks.Create_Missing_Texture, nullptr);
  EXPECT_NE(DX8Hooks.Texture_Loader_Start, nullptr);
  EXPECT_EQ(QF3DHooks.Texture_Loader_Update, &Texture_Loader_Service_Frame_Start);
  EXPECT_NE(QF3DHooks.Free_Recreatable_Textures, nullptr);
  ASSERT_EQ(QF3D::Set_Device_Resolution(0, 640, 480, 32, 1), 0);
  EXPECT_EQ(own_filters, 1);  // the application's entry stayed
  EXPECT_TRUE(BoxRenderObjClass::Is_Initted());
  EXPECT_TRUE(TextureLoader::Is_Started());

  QF3D::Sync(123456);
  EXPECT_EQ(TextureClass::Now(), 123456u);
  QF3D::Begin_Render(true, true);
  QF3D::End_Render(true);

  QF3DAssetManager* assets = new QF3DAssetManager;
  TextureClass* t = assets->Get_Texture("wall.tga");
  QF3DHooks.Invalidate_Asset_Textures();  // no device texture yet: nothing to drop, nothing breaks
  t->Release_Ref();
  QF3D::Shutdown();  // frees the manager's assets through the hook
  EXPECT_EQ(assets->Num_Textures(), 0);
  EXPECT_FALSE(BoxRenderObjClass::Is_Initted());
  delete assets;
  EXPECT_EQ(QF3DHooks.Create_Render_Obj, nullptr);
  TextureClass::Set_Clock(nullptr);
  DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
  DX8Hooks = DX8DeviceHooks{};
  QF3DHooks = QF3DEngineHooks{};
}
