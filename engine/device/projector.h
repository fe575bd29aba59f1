#pragma once
// ProjectorClass: casts a texture along a perspective or orthographic volume. It keeps where it
// stands and looks (projector to world), a projection to clip space, the bounding box of the volume
// in its own space and in world space, and a projective mapper (stage 0) that turns source-space
// positions into texture coordinates. Decal generators and texture projectors are built on it.
//
// The projection's near plane is always 0.1 (the near argument only bounds the box). Angles are in
// radians and must lie in (0, pi).

#include "engine/device/matrixmapper.h"
#include "engine/math/aabox.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/matrix4.h"
#include "engine/math/obbox.h"

class ProjectorClass {
 public:
  ProjectorClass();
  virtual ~ProjectorClass();
  ProjectorClass(const ProjectorClass&) = delete;
  ProjectorClass& operator=(const ProjectorClass&) = delete;

  virtual void Set_Transform(const Matrix3x4& m);
  virtual const Matrix3x4& Get_Transform() const { return Transform; }
  virtual void Set_Perspective_Projection(float hfov, float vfov, float znear, float zfar);
  virtual void Set_Ortho_Projection(float xmin, float xmax, float ymin, float ymax, float znear, float zfar);

  const Matrix4& Get_Projection() const { return Projection; }
  const AlignedBoxClass& Get_Local_Bounding_Box() const { return LocalBoundingBox; }
  const OrientedBoxClass& Get_Bounding_Volume() const { return WorldBoundingBox; }
  MatrixTextureMapperClass* Peek_Mapper() const { return Mapper; }

 protected:
  virtual void Update_Bounding_Volume();
  // Projection x (Transform^-1 x source_to_world): a source space (a mesh's, a camera's) to the
  // projector's clip space.
  Matrix4 Source_To_Clip(const Matrix3x4& source_to_world) const;

  Matrix3x4 Transform;
  Matrix4 Projection;
  AlignedBoxClass LocalBoundingBox{{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};
  OrientedBoxClass WorldBoundingBox{{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, Matrix3()};
  MatrixTextureMapperClass* Mapper;
};
