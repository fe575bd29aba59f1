// The height field of a planet's terrain.
#include "app/Client/world/heightmap.h"

HeightMapClass* HeightMapClass::Load(const char* /*ini_name*/, int /*size_limit*/) { return nullptr; }
HeightMapClass* HeightMapClass::Load(const INIClass& /*ini*/, int /*size_limit*/) { return nullptr; }
bool HeightMapClass::Load_PGM(const char* /*file_name*/, bool /*flip*/, int /*size_limit*/) { return false; }
bool HeightMapClass::Load_PGM_From_Memory(const uint8_t* /*data*/, size_t /*size*/, bool /*flip*/, int /*size_limit*/) {
  return false;
}
void HeightMapClass::Set_Scales(float /*hscale*/, float /*vscale*/) {}
float HeightMapClass::Get_Height(float /*x*/, float /*y*/) const { return 0.0f; }
Vector3 HeightMapClass::Get_Normal(float /*x*/, float /*y*/) const { return Vector3(0, 0, 1); }
Vector3 HeightMapClass::Get_Point(float /*u*/, float /*v*/) const { return Vector3(0, 0, 0); }
void HeightMapClass::Set_Sample_Height(float /*height*/, int /*i*/, int /*j*/) {}
void HeightMapClass::World_To_Grid(float x, float y, float& gx, float& gy) const {
  gx = x;
  gy = y;
}
Vector3 HeightMapClass::Get_Sample_Point(int /*i*/, int /*j*/) const { return Vector3(0, 0, 0); }
bool HeightMapClass::Cast_Ray(RayCastTestClass& /*test*/) const { return false; }
bool HeightMapClass::Cast_AABox(AlignedBoxSweepTestClass& /*test*/) const { return false; }
bool HeightMapClass::Cast_OBBox(OrientedBoxSweepTestClass& /*test*/) const { return false; }
void HeightMapClass::Collect_Triangles(const OrientedBoxClass& /*box*/, std::vector<Vector3>& /*triangles*/) const {}
void HeightMapClass::Get_Cell_Triangles(int /*ix*/, int /*iy*/, Vector3* /*a*/, Vector3* /*b*/) const {}
