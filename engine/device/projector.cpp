#include "engine/device/projector.h"

#include <cmath>

ProjectorClass::ProjectorClass() : Mapper(new MatrixTextureMapperClass(0)) {}

ProjectorClass::~ProjectorClass() {
  if (Mapper) Mapper->Release_Ref();
}

void ProjectorClass::Set_Transform(const Matrix3x4& m) {
  Transform = m;
  Update_Bounding_Volume();
}

void ProjectorClass::Set_Perspective_Projection(float hfov, float vfov, float znear, float zfar) {
  Mapper->Set_Type(MatrixTextureMapperClass::PERSPECTIVE_PROJECTION);
  Projection.Make_Identity();
  Projection[0][0] = 1.0f / std::tan(hfov * 0.5f);
  Projection[1][1] = 1.0f / std::tan(vfov * 0.5f);
  Projection[2][2] = -(zfar + 0.1f) / (zfar - 0.1f);
  Projection[2][3] = -(0.2f * zfar) / (zfar - 0.1f);
  Projection[3][2] = -1.0f;
  Projection[3][3] = 0.0f;
  // The volume widens to far * tan(angle / 2) either side of the axis at the far plane. (Taking the
  // tangent of the whole angle made the box far too wide, endless at a right angle and inside out
  // beyond it, so wide projectors were culled away or touched everything.)
  LocalBoundingBox.Center = Vector3(0.0f, 0.0f, -(znear + zfar) * 0.5f);
  LocalBoundingBox.Extent = Vector3(zfar * std::tan(hfov * 0.5f), zfar * std::tan(vfov * 0.5f), (zfar - znear) * 0.5f);
  Update_Bounding_Volume();
}

void ProjectorClass::Set_Ortho_Projection(float xmin, float xmax, float ymin, float ymax, float znear, float zfar) {
  Mapper->Set_Type(MatrixTextureMapperClass::ORTHO_PROJECTION);
  Projection.Make_Identity();
  Projection[0][0] = 2.0f / (xmax - xmin);
  Projection[0][3] = -(xmax + xmin) / (xmax - xmin);
  Projection[1][1] = 2.0f / (ymax - ymin);
  Projection[1][3] = -(ymax + ymin) / (ymax - ymin);
  Projection[2][2] = -2.0f / (zfar - 0.1f);
  Projection[2][3] = -(zfar + 0.1f) / (zfar - 0.1f);
  LocalBoundingBox.Center = Vector3((xmax + xmin) * 0.5f, (ymax + ymin) * 0.5f, -(zfar + znear) * 0.5f);
  LocalBoundingBox.Extent = Vector3((xmax - xmin) * 0.5f, (ymax - ymin) * 0.5f, (zfar - znear) * 0.5f);
  Update_Bounding_Volume();
}

void ProjectorClass::Update_Bounding_Volume() {
  WorldBoundingBox.Center = Transform * LocalBoundingBox.Center;
  WorldBoundingBox.Extent = LocalBoundingBox.Extent;
  WorldBoundingBox.Basis = Matrix3(Transform);
}

Matrix4 ProjectorClass::Source_To_Clip(const Matrix3x4& source_to_world) const {
  Matrix3x4 world_to_projector;
  Transform.Get_Orthogonal_Inverse(world_to_projector);
  Matrix3x4 source_to_projector;
  Matrix3x4::Multiply(world_to_projector, source_to_world, source_to_projector);
  Matrix4 out;
  Matrix4::Multiply(Projection, source_to_projector, out);
  return out;
}
