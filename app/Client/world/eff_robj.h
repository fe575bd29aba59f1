#pragma once
// Effects that show one render object made from a base asset and move it with their objects:
// RObjEffectClass on one object or point, BinaryRObjEffectClass between two points (the base of the
// seek effects) and RObjLookAtEffectClass at one end of a source-target pair, turned towards the other.

#include "Qflib/ref_ptr.h"
#include "app/Client/world/eff_o.h"

class RenderObjClass;

class RObjEffectClass : public UnaryEffectClass {
 public:
  static constexpr uint32_t FLAG_SCALE_TO_RADIUS = 1u << 8;
  static constexpr uint32_t FLAG_IN_FRONT_OF_OBJECT = 1u << 9;
  static constexpr uint32_t FLAG_FACE_CAMERA = 1u << 10;
  static constexpr uint32_t FLAG_RESET_MAPPERS = 1u << 11;

  // Takes a reference and gives the render object the identity transform; follows its source.
  RObjEffectClass(ClientObjectSessionInterface* client, int32_t instance_id, uint32_t start_time, uint32_t duration,
                  uint32_t cycle_time, RenderObjClass* render_object);
  ~RObjEffectClass() override;

  void Get_Position(Vector3& out, const Vector3& camera_position) override;
  // With ScaleToRadius the render object's size follows the source's scale value.
  void Set_Source_Object_ID(int32_t id) override;
  RenderObjClass* Peek_Render_Object() const { return RenderObject.Peek(); }

 protected:
  void On_Start() override;
  void On_Update() override;
  void On_Stop() override;

  RefPtr<RenderObjClass> RenderObject;
};

// A glow over its source that brightens while the source warps: the emissive colour of the render
// object's materials rises by 0.05 a frame to full while warping and falls by 0.05 a frame after; once
// below 0.1 the effect stops at its next cycle boundary. The render object is made unique so that its
// materials change alone.
class WarpEffectClass : public RObjEffectClass {
 public:
  static constexpr float FADE_STEP = 0.05f;
  static constexpr float FADE_STOP = 0.1f;

  WarpEffectClass(ClientObjectSessionInterface* client, int32_t instance_id, uint32_t start_time, uint32_t duration,
                  uint32_t cycle_time, RenderObjClass* render_object);
  float Get_Fade() const { return Fade; }

 protected:
  void On_Update() override;
  bool Source_Is_Warping() const;

  float Fade = 0.0f;
};

// A render object drawn over the screen position of its source (floating texts): offset on the screen
// in the camera's normalised units and drifting in units of the source's scale value; hidden while the
// point is outside the view (behind the camera too).
class ScreenRObjEffectClass : public RObjEffectClass {
 public:
  ScreenRObjEffectClass(ClientObjectSessionInterface* client, int32_t instance_id, uint32_t start_time,
                        uint32_t duration, uint32_t cycle_time, RenderObjClass* render_object, float screen_x,
                        float screen_y, const Vector3& drift);

 protected:
  void On_Start() override;
  void On_Update() override;

  float ScreenOffset[2];
  Vector3 Drift;
};

class BinaryRObjEffectClass : public BinaryEffectClass {
 public:
  static constexpr uint32_t FLAG_UNARY_NEXT_LINK_TO_ROBJ = 1u << 13;
  static constexpr uint32_t FLAG_RESET_MAPPERS = 1u << 14;

  BinaryRObjEffectClass(ClientObjectSessionInterface* client, int32_t instance_id, uint32_t start_time,
                        uint32_t duration, uint32_t cycle_time, RenderObjClass* render_object);
  ~BinaryRObjEffectClass() override;
  RenderObjClass* Peek_Render_Object() const { return RenderObject.Peek(); }

 protected:
  void On_Start() override;
  void On_Stop() override;
  void Link_Unary(UnaryEffectClass* unary, int which) override;

  RefPtr<RenderObjClass> RenderObject;
};

class RObjLookAtEffectClass : public BinaryRObjEffectClass {
 public:
  static constexpr uint32_t FLAG_SCALE_TO_RADIUS = 1u << 15;
  static constexpr uint32_t FLAG_SOURCE_BASED = 1u << 16;
  static constexpr uint32_t FLAG_TARGET_CENTER_TO_POINT = 1u << 17;

  RObjLookAtEffectClass(ClientObjectSessionInterface* client, int32_t instance_id, uint32_t start_time,
                        uint32_t duration, uint32_t cycle_time, RenderObjClass* render_object);

  void Get_Position(Vector3& out, const Vector3& camera_position) override;
  void Set_Source_Object_ID(int32_t id) override;
  void Set_Target_Object_ID(int32_t id) override;

 protected:
  void On_Update() override;
};
