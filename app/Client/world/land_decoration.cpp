// The terrain decorations of the land.
#include "app/Client/world/land_decoration.h"

#include "app/Client/world/land.h"
#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8vertexbuffer.h"

PatchRenderRecord::~PatchRenderRecord() {
  if (DecorationVertexBuffer != nullptr) DecorationVertexBuffer->Release_Ref();
  if (DecorationIndexBuffer != nullptr) DecorationIndexBuffer->Release_Ref();
  if (ShadowVertexBuffer != nullptr) ShadowVertexBuffer->Release_Ref();
  if (ShadowIndexBuffer != nullptr) ShadowIndexBuffer->Release_Ref();
}

bool LandClass::Load_Decorations(std::vector<std::string>& names, std::vector<DecorationRecord>& records,
                                 const char* /*file_name*/) {
  names.clear();
  records.clear();
  return false;
}

void LandClass::Build_Decorations(const std::vector<std::string>& /*names*/,
                                  const std::vector<DecorationRecord>& /*records*/) {}

void LandClass::Generate_Decorations(int /*land_number*/) {}

void LandClass::Release_Decorations() {}
