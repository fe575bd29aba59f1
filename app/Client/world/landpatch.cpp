// The land's patches, their level-of-detail index lists and the per-frame patch update.
#include "app/Client/world/landpatch.h"

#include "app/Client/world/land.h"
#include "engine/device/dx8vertexbuffer.h"

LandPatchClass::LandPatchClass(LandClass* land) : Land(land) {}

LandPatchClass::~LandPatchClass() {
  if (VertexBuffer != nullptr) VertexBuffer->Release_Ref();
}

void LandPatchClass::Build(int verts_per_side, int /*first_x*/, int /*first_y*/, float /*x_detail_scale*/,
                           float /*y_detail_scale*/) {
  VertsPerSide = verts_per_side;
  VertexCount = verts_per_side * verts_per_side;
}

void LandPatchClass::Draw_Seams() {}

void LandClass::Build_LOD_Index_Lists(int /*verts_per_side*/) {}

void LandClass::Update_Patches(CameraClass* /*camera*/, int /*detail_setting*/) {}

void LandClass::Limit_Patch_LOD_Steps(int /*start_x*/, int /*start_y*/) {}
