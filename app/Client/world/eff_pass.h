#pragma once
// The pass effect: changes how the source object itself looks while it runs (a shield shimmer, a hit
// flash, a cloak, a scan sweep) by drawing one extra material pass over the object's render object
// through the object's render hook. It may hide the object's own meshes (pausing its particle
// emitters meanwhile) and project up to two textures onto the object along an axis of the effect's
// placement, sized by the world, by the object's box or by a cylinder around it.

#include "Qflib/ref_ptr.h"
#include "app/Client/world/eff_o.h"
#include "engine/math/matrix4.h"

class MaterialPassClass;
class MatrixTextureMapperClass;
class RenderObjClass;

class PassEffectClass : public UnaryEffectClass {
 public:
  static constexpr uint32_t FLAG_HIDE_BASE_MESH = 1u << 8;
  static constexpr uint32_t FLAG_RESET_MAPPERS = 1u << 9;
  // Per projected stage: the axis (neither bit: X) and the scale kind (neither bit: cylinder).
  static constexpr uint32_t FLAG_STAGE0_AXIS_Y = 1u << 10;
  static constexpr uint32_t FLAG_STAGE0_AXIS_Z = 1u << 11;
  static constexpr uint32_t FLAG_STAGE0_WORLD_SCALE = 1u << 12;
  static constexpr uint32_t FLAG_STAGE0_BOX_SCALE = 1u << 13;
  static constexpr uint32_t FLAG_STAGE1_AXIS_Y = 1u << 14;
  static constexpr uint32_t FLAG_STAGE1_AXIS_Z = 1u << 15;
  static constexpr uint32_t FLAG_STAGE1_WORLD_SCALE = 1u << 16;
  static constexpr uint32_t FLAG_STAGE1_BOX_SCALE = 1u << 17;
  // The texture used by a pass built without a usable swatch.
  static constexpr const char* DEFAULT_TEXTURE = "missingtexture.tga";
  static constexpr uint32_t DEFAULT_SHADER = 0x9441B;

  // Takes a reference to the pass. Each projected stage gets a matrix texture mapper of its own,
  // installed on that stage of the pass's vertex material.
  PassEffectClass(ClientObjectSessionInterface* client, int32_t instance_id, uint32_t start_time, uint32_t duration,
                  uint32_t cycle_time, MaterialPassClass* pass, bool project_stage0, bool project_stage1);
  ~PassEffectClass() override;

  void Get_Position(Vector3& out, const Vector3& camera_position) override;
  // Two values for stage 0 or 1 (a world scale, the two reciprocal box scales or the reciprocal
  // cylinder scale); any other stage is reported.
  void Set_Projection_Scale(const float values[2], int stage);

  MaterialPassClass* Peek_Pass() const { return Pass.Peek(); }
  MatrixTextureMapperClass* Peek_Mapper(int stage) const;
  const Matrix4& Get_Projection(int stage) const { return Projection[stage & 1]; }

 protected:
  void On_Start() override;
  void On_Update() override;
  void On_Stop() override;

  // The orthographic box of a stage from the object's bounding box and the stage's scale.
  void Compute_Projection(int stage, RenderObjClass* robj);
  // The stage's texture matrix from the placement and the camera.
  void Update_Stage(int stage);

  RefPtr<MaterialPassClass> Pass;
  float ProjectionScale[2][2] = {{1.0f, 1.0f}, {1.0f, 1.0f}};
  RefPtr<MatrixTextureMapperClass> Mapper[2];
  Matrix4 Projection[2];
  // The render object whose hook carries the pass (so the pass leaves the hook it was put on).
  RefPtr<RenderObjClass> Hooked;
};

// Pauses (or resumes) every particle emitter in the object's tree.
void Suspend_Particle_Emitters(RenderObjClass* robj, bool suspend);
