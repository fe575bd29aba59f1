/*
 * Keeps the textures, shader word and material of one extra pass and hands them to DX8Wrapper when
 * the pass is installed. The setters swap references as they fill the slots, and Install_Materials
 * passes the slots on as they stand, null ones included. The destructor gives back the references
 * still held.
 */
#include "engine/device/matpass.h"

#include <algorithm>

#include "base/report/debug_report.h"
#include "engine/device/dx8caps.h"
#include "engine/device/dx8wrapper.h"

MaterialPassClass::~MaterialPassClass() {
  for (TextureBaseClass*& texture : Texture) {
    if (texture) texture->Release_Ref();
    texture = nullptr;
  }
  if (Material) Material->Release_Ref();
  Material = nullptr;
}

void MaterialPassClass::Install_Materials() const {
  // The wrapper's setters compare with the current record, move the references and raise the
  // change bits only for what differs.
  DX8Wrapper::Set_Material(Material);
  DX8Wrapper::Set_Shader(Shader);
  const DX8CapsClass* caps = DX8Wrapper::Get_Current_Caps();
  // Without caps a single stage is set. A device reporting 4 gets stages 0 to 3, and one reporting
  // 16 is held to the 8 slots that exist.
  const int stages = std::clamp(caps ? caps->Get_Max_Textures_Per_Pass() : 1, 0, MAX_TEX_STAGES);
  for (int i = 0; i < stages; ++i) DX8Wrapper::Set_Texture(unsigned(i), Texture[i]);
}

void MaterialPassClass::Set_Texture(TextureBaseClass* texture, int stage) {
  if (REPORT_IF(stage < 0 || stage >= MAX_TEX_STAGES)) return;
  // The new reference comes first: if the same texture is set again and this pass holds its last
  // reference, releasing first would destroy it.
  if (texture) texture->Add_Ref();
  if (Texture[stage]) Texture[stage]->Release_Ref();
  Texture[stage] = texture;
}

TextureBaseClass* MaterialPassClass::Peek_Texture(int stage) const {
  if (REPORT_IF(stage < 0 || stage >= MAX_TEX_STAGES)) return nullptr;
  return Texture[stage];
}

TextureBaseClass* MaterialPassClass::Get_Texture(int stage) const {
  TextureBaseClass* texture = Peek_Texture(stage);
  if (texture) texture->Add_Ref();
  return texture;
}

void MaterialPassClass::Set_Shader(uint32_t shader) {
  // The hook runs when the word is stored, so installing it later does not change shaders already
  // set.
  Shader = EnableFog ? EnableFog(shader, "MaterialPassClass") : shader;
}

void MaterialPassClass::Set_Material(VertexMaterialBaseClass* material) {
  if (material) material->Add_Ref();
  if (Material) Material->Release_Ref();
  Material = material;
}

VertexMaterialBaseClass* MaterialPassClass::Get_Material() const {
  if (Material) Material->Add_Ref();
  return Material;
}
