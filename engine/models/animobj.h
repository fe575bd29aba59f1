#pragma once
// The two bases of every model made of parts.
//
// CompositeRenderObjClass gives an object a name, a base model name and object-space bounds gathered
// from its sub-objects, and hands polygon counts, casts, scene notices, decals and user data on to
// whatever sub-objects a derived class holds.
//
// AnimatedHierarchyClass adds a private copy of a hierarchy tree and an animation state: the bind
// pose, one animation (played by hand, in a loop or once, its frame following the engine clock while
// the object is rendered), a blend of two animations, or a combo. It evaluates the tree's pose when
// it is rendered and when a bone transform is asked for while the pose is out of date, plays the
// sounds of the frames it passes (animsound.h), and offers bone lookup and bone control. It draws
// nothing itself: derived classes place their sub-objects on the pivots.

#include <cstdint>

#include "Qflib/wwstring.h"
#include "engine/core/rendobj.h"
#include "engine/math/aabox.h"
#include "engine/math/sphere.h"

class HAnimClass;
class HAnimComboClass;
class HTreeClass;

class CompositeRenderObjClass : public RenderObjClass {
 public:
  CompositeRenderObjClass() = default;
  CompositeRenderObjClass(const CompositeRenderObjClass& source);
  CompositeRenderObjClass& operator=(const CompositeRenderObjClass& source);
  ~CompositeRenderObjClass() override = default;

  const char* Get_Name() const override { return Name.Peek_Buffer(); }
  void Set_Name(const char* name) override;
  const char* Get_Base_Model_Name() const override;
  void Set_Base_Model_Name(const char* name) override;
  int Get_Num_Polys() const override;
  void Restart() override;
  void Notify_Added(SceneClass* scene) override;
  void Notify_Removed(SceneClass* scene) override;

  // Each sub-object is asked; the answer is whether any hit.
  bool Cast_Ray(RayCastTestClass& test) override;
  bool Cast_AABox(AlignedBoxSweepTestClass& test) override;
  bool Cast_OBBox(OrientedBoxSweepTestClass& test) override;
  bool Intersect_AABox(AlignedBoxIntersectionTestClass& test) override;
  bool Intersect_OBBox(OrientedBoxIntersectionTestClass& test) override;

  void Get_Local_Bounding_Sphere(SphereClass& sphere) const override { sphere = LocalSphere; }
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override { box = LocalBox; }
  // The sphere and box around every sub-object's own (zeros without sub-objects); the container is
  // told to refresh its bounds too.
  void Refresh_Local_Bounds() override;

  void Create_Decal(DecalGeneratorClass* generator) override;
  void Delete_Decal(uint32_t decal_id) override;
  void Set_User_Data(void* value, bool recursive = false) override;

 protected:
  // Calls f(sub-object) for each sub-object, asking the count again after each step.
  template <class F>
  void For_Each_Sub_Object(F f) const {
    for (int i = 0; i < Get_Num_Sub_Objects(); ++i) {
      RenderObjClass* sub = Get_Sub_Object(i);
      if (!sub) continue;
      f(sub);
      sub->Release_Ref();
    }
  }
  // Asks every sub-object (even after one said yes); whether any said yes.
  template <class F>
  bool Any_Sub_Object(F f) const {
    bool any = false;
    For_Each_Sub_Object([&](RenderObjClass* sub) { any = f(sub) || any; });
    return any;
  }

 private:
  StringClass Name;
  StringClass BaseModelName;
  SphereClass LocalSphere{{0, 0, 0}, 0.0f};
  AlignedBoxClass LocalBox{{0, 0, 0}, {0, 0, 0}};
};

class AnimatedHierarchyClass : public CompositeRenderObjClass {
 public:
  enum { MODE_BIND_POSE = 1, MODE_SINGLE = 2, MODE_BLEND = 3, MODE_COMBO = 4 };
  enum { PLAY_MANUAL = 0, PLAY_LOOP = 1, PLAY_ONCE = 2 };

  // A null name: no tree. An empty name, or one no tree bears: the one-pivot default tree.
  explicit AnimatedHierarchyClass(const char* tree_name);
  // The names and a copy of the tree; the animation state is not copied (bind pose).
  AnimatedHierarchyClass(const AnimatedHierarchyClass& source);
  AnimatedHierarchyClass& operator=(const AnimatedHierarchyClass& source);
  ~AnimatedHierarchyClass() override;

  void Render(RenderContextClass& context) override;
  void Render_Special_Pass(SpecialRenderContextClass& context) override;
  void Set_Transform(const Matrix3x4& m) override;
  void Set_Position(const Vector3& position) override;
  void Refresh_Sub_Object_Transforms() override;

  void Set_Animation(HAnimComboClass* combo) override;
  void Set_Animation(HAnimClass* anim0, float frame0, HAnimClass* anim1, float frame1, float percentage) override;
  void Set_Animation(HAnimClass* anim, float frame, int play_mode) override;
  void Set_Animation() override;
  HAnimClass* Peek_Animation() const override;

  int Get_Num_Bones() const override;
  const char* Get_Bone_Name(int bone_index) const override;
  int Get_Bone_Index(const char* bone_name) const override;
  const Matrix3x4& Get_Bone_Transform(const char* bone_name) override;
  const Matrix3x4& Get_Bone_Transform(int bone_index) override;
  void Take_Bone_Control(int bone_index) override;
  void Release_Bone_Control(int bone_index) override;
  bool Is_Bone_Controlled(int bone_index) const override;
  void Set_Controlled_Bone_Transform(int bone_index, const Matrix3x4& m, bool world_space) override;
  const HTreeClass* Get_HTree() const override { return HTree; }

  // True in single mode played once when the frame has reached the last frame.
  virtual bool Is_Animation_Complete() const;
  // The world transform of one bone at any frame without touching the pose (bind pose and single
  // mode); false and the object's transform otherwise.
  virtual bool Simple_Evaluate_Bone(int bone_index, float frame, Matrix3x4& out);
  // The same at the current frame; in blend and combo modes the posed bone (false).
  virtual bool Simple_Evaluate_Bone(int bone_index, Matrix3x4& out);
  // Replaces the tree by a copy of the given one (returned); the animation state stays.
  virtual HTreeClass* Set_HTree(const HTreeClass& tree);

  // The frame the single animation has reached by the engine clock now (0 in the other modes).
  float Compute_Current_Frame() const;

  int Get_Anim_Mode() const { return AnimMode; }
  bool Is_Pose_Current() const { return IsPoseCurrent; }
  // The single mode's frame and previous frame, and the blend's previous frames.
  float Get_Frame() const { return AnimState.Frame; }
  float Get_Prev_Frame() const { return AnimState.PrevFrame; }
  float Get_Blend_Prev_Frame(int which) const { return which == 0 ? AnimState.PrevFrame0 : AnimState.PrevFrame1; }

 protected:
  HTreeClass* Peek_HTree() { return HTree; }

 private:
  // The animation state by mode (single: Anim0, Frame, PrevFrame, PlayMode, ClockStamp; blend: both
  // animations, Frame0, Frame1, PrevFrame0, PrevFrame1, Percentage; combo: Combo, not owned).
  struct AnimStateStruct {
    HAnimClass* Anim0 = nullptr;  // one reference held in single and blend modes
    HAnimClass* Anim1 = nullptr;  // one reference held in blend mode
    HAnimComboClass* Combo = nullptr;
    float Frame = 0.0f;
    float PrevFrame = 0.0f;
    int PlayMode = PLAY_MANUAL;
    uint32_t ClockStamp = 0;
    float Frame0 = 0.0f;
    float Frame1 = 0.0f;
    float PrevFrame0 = 0.0f;
    float PrevFrame1 = 0.0f;
    float Percentage = 0.0f;
  };

  void Release_Mode();
  void Advance_Frame();
  void Set_Sound_Bone(HAnimClass* anim);
  const Matrix3x4* Sound_Bone_Transform(const HAnimClass* anim) const;
  void Copy_From(const AnimatedHierarchyClass& source);

  bool IsPoseCurrent = false;
  HTreeClass* HTree = nullptr;
  int AnimMode = MODE_BIND_POSE;
  AnimStateStruct AnimState;
};
