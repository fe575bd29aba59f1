// Material passes: references on textures and material, and what Install_Materials changes in the
// wrapper's pending record.

#include <gtest/gtest.h>

#include "device_test_util.h"
#include "engine/device/dx8caps.h"
#include "engine/device/matpass.h"

namespace {

// Apply is empty because these tests look only at reference counts and the pending record; nothing
// here depends on what a material sends.
struct TestMaterial : VertexMaterialBaseClass {
  void Apply() override {}
};

class MaterialPassTest : public devtest::RecordingDevice {
 protected:
  void SetUp() override {
    devtest::RecordingDevice::SetUp();
    // Start from a clean pending record without the full-apply flag.
    DX8Wrapper::Apply_Render_State_Changes();
    DX8Wrapper::Clear_Shader_Full_Apply();
  }
  void TearDown() override { devtest::RecordingDevice::TearDown(); }
};

}  // namespace

TEST(MaterialPass, DefaultsAndReferences) {
  MaterialPassClass* pass = new MaterialPassClass;
  EXPECT_EQ(pass->Num_Refs(), 1);
  EXPECT_EQ(pass->Peek_Shader(), 0u);
  EXPECT_EQ(pass->Peek_Material(), nullptr);
  EXPECT_TRUE(pass->Is_Enabled_On_Translucent_Meshes());
  EXPECT_EQ(pass->Get_Cull_Volume(), nullptr);

  TextureBaseClass* texture = new TextureBaseClass;
  TestMaterial* material = new TestMaterial;
  pass->Set_Texture(texture, 3);
  pass->Set_Texture(texture, 3);
  pass->Set_Material(material);
  pass->Set_Material(material);
  // One reference belongs to the creator and one to the pass. Setting the same pointer a second
  // time must leave the count at 2, so the setters may neither leak nor drop a reference.
  EXPECT_EQ(texture->Num_Refs(), 2);
  EXPECT_EQ(material->Num_Refs(), 2);
  // Get_Texture hands out a reference of its own, hence the count of 3 and the release that brings
  // it back to 2. The result for an empty stage is null and needs no release.
  TextureBaseClass* got = pass->Get_Texture(3);
  EXPECT_EQ(got, texture);
  EXPECT_EQ(texture->Num_Refs(), 3);
  got->Release_Ref();
  EXPECT_EQ(pass->Get_Texture(0), nullptr);
  pass->Set_Texture(texture, 8);  // no such stage: refused
  EXPECT_EQ(texture->Num_Refs(), 2);

  // This was the last reference to the pass, so the pass goes away and gives back what it held on
  // both objects.
  pass->Release_Ref();
  EXPECT_EQ(texture->Num_Refs(), 1);
  EXPECT_EQ(material->Num_Refs(), 1);
  texture->Release_Ref();
  material->Release_Ref();
}

TEST_F(MaterialPassTest, InstallTwiceChangesNothingTheSecondTime) {
  MaterialPassClass* pass = new MaterialPassClass;
  TextureBaseClass* texture = new TextureBaseClass;
  TestMaterial* material = new TestMaterial;
  pass->Set_Texture(texture, 0);
  pass->Set_Material(material);
  pass->Set_Shader(0x0008441B);

  pass->Install_Materials();
  const uint32_t changed = DX8Wrapper::Get_Changed_Mask();
  EXPECT_TRUE(changed & DX8Wrapper::MATERIAL_CHANGED);
  EXPECT_TRUE(changed & DX8Wrapper::SHADER_CHANGED);
  EXPECT_TRUE(changed & DX8Wrapper::TEXTURE0_CHANGED);
  EXPECT_EQ(DX8Wrapper::Get_Shader(), 0x0008441Bu);
  EXPECT_EQ(texture->Num_Refs(), 3);  // creator, pass, wrapper

  // Applying clears the pending bits. A bit seen after the second install can therefore come only
  // from that install, which must skip values that are already set.
  DX8Wrapper::Apply_Render_State_Changes();
  pass->Install_Materials();
  EXPECT_EQ(DX8Wrapper::Get_Changed_Mask() & (DX8Wrapper::MATERIAL_CHANGED | DX8Wrapper::SHADER_CHANGED |
                                              DX8Wrapper::TEXTURES_CHANGED),
            0u);

  pass->Release_Ref();
  // The wrapper still holds its own references after the pass is gone. Unbinding drops them, so
  // the creator's is the only one left.
  DX8Wrapper::Set_Material(nullptr);
  DX8Wrapper::Set_Texture(0, nullptr);
  EXPECT_EQ(texture->Num_Refs(), 1);
  texture->Release_Ref();
  material->Release_Ref();
}

TEST_F(MaterialPassTest, InstallTouchesOnlyTheStagesOfOnePass) {
  const int stages = DX8Wrapper::Get_Current_Caps()->Get_Max_Textures_Per_Pass();
  ASSERT_GE(stages, 2);
  TextureBaseClass* bound = new TextureBaseClass;
  for (int i = 0; i < 8; ++i) DX8Wrapper::Set_Texture(unsigned(i), bound);
  DX8Wrapper::Apply_Render_State_Changes();

  MaterialPassClass* pass = new MaterialPassClass;
  TextureBaseClass* texture = new TextureBaseClass;
  pass->Set_Texture(texture, 0);
  pass->Install_Materials();
  // Stage 1 is unbound (the pass has no texture there); stages beyond the device's limit stay.
  const uint32_t changed = DX8Wrapper::Get_Changed_Mask();
  EXPECT_TRUE(changed & (DX8Wrapper::TEXTURE0_CHANGED << 0));
  EXPECT_TRUE(changed & (DX8Wrapper::TEXTURE0_CHANGED << 1));
  // With 8 stages there is no stage beyond the limit, and the shifted bit would no longer belong
  // to a texture.
  if (stages < 8) {
    EXPECT_FALSE(changed & (DX8Wrapper::TEXTURE0_CHANGED << stages));
  }
  // The creator holds one reference and the eight stages held eight; each stage the install
  // reached gave one back. A device with 2 stages leaves 7, one with 8 leaves 1.
  EXPECT_EQ(bound->Num_Refs(), 1 + 8 - stages);

  for (int i = 0; i < 8; ++i) DX8Wrapper::Set_Texture(unsigned(i), nullptr);
  pass->Release_Ref();
  texture->Release_Ref();
  bound->Release_Ref();
}

TEST_F(MaterialPassTest, WithoutTheShaderModuleTheShaderIsKeptAsGiven) {
  // The shader module fills the fog step (its own tests show the fog a pass then gets).
  ASSERT_EQ(MaterialPassClass::Get_Enable_Fog_Function(), nullptr);
  MaterialPassClass pass;
  pass.Set_Shader(0x00000025);
  EXPECT_EQ(pass.Peek_Shader(), 0x00000025u);
}
