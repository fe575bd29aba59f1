/*
 * Implements two layers of render object. The composite layer passes queries, casts, scene notices
 * and decals on to its sub objects and merges their local bounds. The hierarchy layer owns a bone
 * tree and poses it from one animation, a blend of two, a combo or none. Setters and transform
 * changes clear IsPoseCurrent; rendering or asking for a bone then updates the tree and triggers
 * animation sounds. AnimMode tells which animation pointers in AnimState are in use, so a change
 * of animation goes through Release_Mode before the new mode is set.
 */
#include "engine/models/animobj.h"

#include <algorithm>

#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/qf3d.h"
#include "engine/models/animsound.h"
#include "engine/models/hanim.h"
#include "engine/models/hcombo.h"
#include "engine/models/htree.h"

// ---------------------------------------------------------------- composite

CompositeRenderObjClass::CompositeRenderObjClass(const CompositeRenderObjClass& source) : RenderObjClass(source) {
  if (const char* name = source.Get_Name()) Name = name;
  // A null base model name is stored as an empty string, which Get_Base_Model_Name turns back into
  // null, so "none" survives the copy.
  Set_Base_Model_Name(source.Get_Base_Model_Name());
  LocalSphere = source.LocalSphere;
  LocalBox = source.LocalBox;
}

CompositeRenderObjClass& CompositeRenderObjClass::operator=(const CompositeRenderObjClass& source) {
  if (this == &source) return *this;
  RenderObjClass::operator=(source);
  Set_Name(source.Get_Name());
  Set_Base_Model_Name(source.Get_Base_Model_Name());
  return *this;
}

// Null keeps the present name, whereas Set_Base_Model_Name takes null as a request to clear.
void CompositeRenderObjClass::Set_Name(const char* name) {
  if (name) Name = name;
}

const char* CompositeRenderObjClass::Get_Base_Model_Name() const {
  return BaseModelName.Is_Empty() ? nullptr : BaseModelName.Peek_Buffer();
}

void CompositeRenderObjClass::Set_Base_Model_Name(const char* name) { BaseModelName = name ? name : ""; }

int CompositeRenderObjClass::Get_Num_Polys() const {
  int total = 0;
  For_Each_Sub_Object([&](RenderObjClass* sub) { total += sub->Get_Num_Polys(); });
  return total;
}

void CompositeRenderObjClass::Restart() {
  For_Each_Sub_Object([](RenderObjClass* sub) { sub->Restart(); });
}

void CompositeRenderObjClass::Notify_Added(SceneClass* scene) {
  RenderObjClass::Notify_Added(scene);
  For_Each_Sub_Object([scene](RenderObjClass* sub) { sub->Notify_Added(scene); });
}

// Runs in the reverse order of Notify_Added: the sub objects hear of the removal before the object
// itself does.
void CompositeRenderObjClass::Notify_Removed(SceneClass* scene) {
  For_Each_Sub_Object([scene](RenderObjClass* sub) { sub->Notify_Removed(scene); });
  RenderObjClass::Notify_Removed(scene);
}

// The sub objects share one test object, passed by reference, so what one of them records in it is
// there for those asked later. The other casts and intersections below work the same way.
bool CompositeRenderObjClass::Cast_Ray(RayCastTestClass& test) {
  return Any_Sub_Object([&](RenderObjClass* sub) { return sub->Cast_Ray(test); });
}

bool CompositeRenderObjClass::Cast_AABox(AlignedBoxSweepTestClass& test) {
  return Any_Sub_Object([&](RenderObjClass* sub) { return sub->Cast_AABox(test); });
}

bool CompositeRenderObjClass::Cast_OBBox(OrientedBoxSweepTestClass& test) {
  return Any_Sub_Object([&](RenderObjClass* sub) { return sub->Cast_OBBox(test); });
}

bool CompositeRenderObjClass::Intersect_AABox(AlignedBoxIntersectionTestClass& test) {
  return Any_Sub_Object([&](RenderObjClass* sub) { return sub->Intersect_AABox(test); });
}

bool CompositeRenderObjClass::Intersect_OBBox(OrientedBoxIntersectionTestClass& test) {
  return Any_Sub_Object([&](RenderObjClass* sub) { return sub->Intersect_OBBox(test); });
}

// Merges the sub objects' local bounds into one sphere and one box. The first sub object sets the
// starting values, even if its bounds are empty; later ones with a zero radius or a zero extent
// are skipped for that volume. Without sub objects both become empty at the origin.
void CompositeRenderObjClass::Refresh_Local_Bounds() {
  if (Get_Num_Sub_Objects() == 0) {
    LocalSphere = SphereClass({0, 0, 0}, 0.0f);
    LocalBox = AlignedBoxClass({0, 0, 0}, {0, 0, 0});
  } else {
    bool first = true;
    SphereClass sphere;
    Vector3 min, max;
    For_Each_Sub_Object([&](RenderObjClass* sub) {
      SphereClass s;
      AlignedBoxClass b;
      sub->Get_Local_Bounding_Sphere(s);
      sub->Get_Local_Bounding_Box(b);
      if (first) {
        first = false;
        sphere = s;
        min = b.Get_Min();
        max = b.Get_Max();
        return;
      }
      if (s.Radius != 0.0f) {
        const float d = (s.Center - sphere.Center).Length();
        if (d != 0.0f) {
          // Radius of the smallest sphere around both. With radius 1 at x = 0 and radius 2 at x =
          // 5, d is 5 and r is (5 + 2 + 1) / 2 = 4; the centre moves by (4 - 1) / 5 of the way to
          // x = 3, covering -1 to 7.
          const float r = (d + s.Radius + sphere.Radius) / 2.0f;
          // A radius larger than r means that sphere already holds the other. With radii 5 and 1
          // at distance 1, r is 3.5 and the larger sphere is kept as it is.
          if (sphere.Radius <= r && s.Radius <= r) {
            sphere.Center = sphere.Center + (s.Center - sphere.Center) * ((r - sphere.Radius) / d);
            sphere.Radius = r;
          } else if (sphere.Radius <= r) {
            sphere = s;
          }
        } else {
          // With equal centres there is no direction to move in, and dividing by d would be a
          // division by zero.
          sphere.Radius = std::max(sphere.Radius, s.Radius);
        }
      }
      if (b.Extent.x != 0.0f || b.Extent.y != 0.0f || b.Extent.z != 0.0f) {
        const Vector3 bmin = b.Get_Min();
        const Vector3 bmax = b.Get_Max();
        min = Vector3(std::min(min.x, bmin.x), std::min(min.y, bmin.y), std::min(min.z, bmin.z));
        max = Vector3(std::max(max.x, bmax.x), std::max(max.y, bmax.y), std::max(max.z, bmax.z));
      }
    });
    LocalSphere = sphere;
    LocalBox = AlignedBoxClass((max + min) * 0.5f, (max - min) * 0.5f);
  }
  Invalidate_Cached_Bounding_Volumes();
  // The container's bounds are built from this object's, so the change is carried upward through
  // the containers.
  if (Container) Container->Refresh_Local_Bounds();
}

void CompositeRenderObjClass::Create_Decal(DecalGeneratorClass* generator) {
  For_Each_Sub_Object([generator](RenderObjClass* sub) { sub->Create_Decal(generator); });
}

void CompositeRenderObjClass::Delete_Decal(uint32_t decal_id) {
  For_Each_Sub_Object([decal_id](RenderObjClass* sub) { sub->Delete_Decal(decal_id); });
}

void CompositeRenderObjClass::Set_User_Data(void* value, bool recursive) {
  RenderObjClass::Set_User_Data(value, recursive);
  if (recursive) For_Each_Sub_Object([value](RenderObjClass* sub) { sub->Set_User_Data(value, true); });
}

// ---------------------------------------------------------------- animated hierarchy

AnimatedHierarchyClass::AnimatedHierarchyClass(const char* tree_name) {
  // A null name leaves the object without a tree, and the methods below then treat it as a single
  // root bone. An empty or unknown name gives a default tree instead.
  if (!tree_name) return;
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  HTreeClass* master = tree_name[0] && assets ? assets->Get_HTree(tree_name) : nullptr;
  if (master) {
    // The object poses its own copy, so objects made from the same master tree do not disturb each
    // other.
    HTree = new HTreeClass(*master);
  } else {
    HTree = new HTreeClass;
    HTree->Init_Default();
  }
}

AnimatedHierarchyClass::AnimatedHierarchyClass(const AnimatedHierarchyClass& source)
    : CompositeRenderObjClass(source) {
  Copy_From(source);
}

AnimatedHierarchyClass& AnimatedHierarchyClass::operator=(const AnimatedHierarchyClass& source) {
  // Copy_From deletes this object's tree before reading the source's, so assigning an object to
  // itself must stop here.
  if (this == &source) return *this;
  CompositeRenderObjClass::operator=(source);
  Copy_From(source);
  return *this;
}

// Copies the tree but not the animation: the copy starts in the bind pose, and the animations this
// object held are released.
void AnimatedHierarchyClass::Copy_From(const AnimatedHierarchyClass& source) {
  Release_Mode();
  delete HTree;
  HTree = source.HTree ? new HTreeClass(*source.HTree) : nullptr;
  IsPoseCurrent = false;
  AnimMode = MODE_BIND_POSE;
  AnimState = AnimStateStruct();
}

AnimatedHierarchyClass::~AnimatedHierarchyClass() {
  Release_Mode();
  delete HTree;
}

// Gives back the references the present mode holds: one animation for MODE_SINGLE, two for
// MODE_BLEND. A combo is not counted here, so whoever sets one must keep it alive while it is in
// use. AnimMode stays as it was; callers that go on using the object set it next.
void AnimatedHierarchyClass::Release_Mode() {
  if (AnimMode == MODE_SINGLE || AnimMode == MODE_BLEND) {
    if (AnimState.Anim0) AnimState.Anim0->Release_Ref();
    AnimState.Anim0 = nullptr;
  }
  if (AnimMode == MODE_BLEND) {
    if (AnimState.Anim1) AnimState.Anim1->Release_Ref();
    AnimState.Anim1 = nullptr;
  }
  AnimState.Combo = nullptr;
}

// Looks up the bone index in this object's tree but stores it in the animation, which other
// objects may be playing too; Sound_Bone_Transform therefore checks the range.
void AnimatedHierarchyClass::Set_Sound_Bone(HAnimClass* anim) {
  if (!anim) return;
  if (const char* bone = AnimatedSoundManagerClass::Get_Sound_Bone_Name(anim)) anim->Set_Sound_Bone(Get_Bone_Index(bone));
}

void AnimatedHierarchyClass::Set_Animation() {
  Release_Mode();
  AnimMode = MODE_BIND_POSE;
  IsPoseCurrent = false;
}

void AnimatedHierarchyClass::Set_Animation(HAnimClass* anim, float frame, int play_mode) {
  if (!anim) {
    Set_Animation();
    return;
  }
  // Taken before Release_Mode, which could otherwise drop the last reference when the same
  // animation is set again.
  anim->Add_Ref();
  // The frame being left becomes the previous frame of the new animation; coming from a blend it
  // starts at 0.
  const float prev = AnimMode == MODE_BLEND ? 0.0f : AnimState.Frame;
  Release_Mode();
  AnimMode = MODE_SINGLE;
  AnimState.Anim0 = anim;
  AnimState.Frame = frame;
  AnimState.PrevFrame = prev;
  AnimState.ClockStamp = QF3D::Get_Sync_Time();
  AnimState.PlayMode = play_mode;
  Set_Sound_Bone(anim);
  IsPoseCurrent = false;
}

void AnimatedHierarchyClass::Set_Animation(HAnimClass* anim0, float frame0, HAnimClass* anim1, float frame1,
                                           float percentage) {
  // Both animations are needed: with one missing the other plays alone.
  if (!anim0 || !anim1) {
    REPORT_IF(!anim0 || !anim1);
    // If both are null this passes null on, which ends in the bind pose.
    Set_Animation(anim0 ? anim0 : anim1, anim0 ? frame0 : frame1, PLAY_MANUAL);
    return;
  }
  anim0->Add_Ref();
  anim1->Add_Ref();
  float prev0 = AnimState.Frame0;
  float prev1 = AnimState.Frame1;
  // Coming from a single animation, the first slot goes on from its previous frame and the second
  // starts at 0.
  if (AnimMode == MODE_SINGLE) {
    prev0 = AnimState.PrevFrame;
    prev1 = 0.0f;
  }
  Release_Mode();
  AnimMode = MODE_BLEND;
  AnimState.Anim0 = anim0;
  AnimState.Anim1 = anim1;
  AnimState.Frame0 = frame0;
  AnimState.Frame1 = frame1;
  AnimState.PrevFrame0 = prev0;
  AnimState.PrevFrame1 = prev1;
  AnimState.Percentage = percentage;
  IsPoseCurrent = false;
  Set_Sound_Bone(anim0);
  Set_Sound_Bone(anim1);
}

// The combo is kept by pointer and keeps its own frames, which are read from it whenever the pose
// is refreshed.
void AnimatedHierarchyClass::Set_Animation(HAnimComboClass* combo) {
  if (!combo) {
    REPORT_IF(combo == nullptr);
    Set_Animation();
    return;
  }
  Release_Mode();
  AnimMode = MODE_COMBO;
  AnimState.Combo = combo;
  IsPoseCurrent = false;
  for (int i = 0; i < combo->Get_Num_Anims(); ++i) Set_Sound_Bone(combo->Peek_Motion(i));
}

HAnimClass* AnimatedHierarchyClass::Peek_Animation() const {
  return AnimMode == MODE_SINGLE ? AnimState.Anim0 : nullptr;
}

// Works out the frame for the present sync time without storing it; Advance_Frame does the
// storing. From frame 10 at 30 frames per second, 500 ms later gives 10 + 30 * 500 * 0.001 = 25.
// Manual play returns the stored frame, and the other modes without a single animation give 0.
float AnimatedHierarchyClass::Compute_Current_Frame() const {
  if (AnimMode != MODE_SINGLE || !AnimState.Anim0) return 0.0f;
  float f = AnimState.Frame;
  if (AnimState.PlayMode == PLAY_MANUAL) return f;
  const uint32_t elapsed = QF3D::Get_Sync_Time() - AnimState.ClockStamp;
  f = f + AnimState.Anim0->Get_Frame_Rate() * float(elapsed) * 0.001f;
  const float last = float(AnimState.Anim0->Get_Frame_Count() - 1);
  if (AnimState.PlayMode == PLAY_LOOP) {
    // The wrap takes off the frame count less one: the last frame and the first are one pose.
    if (f >= last) f -= last;
    // One length is taken off at most, so a longer gap restarts at 0. With 41 frames last is 40:
    // 45 becomes 5, but 90 becomes 50 and then 0.
    return f >= last ? 0.0f : f;
  }
  // Returns exactly last at the end, which the equality test in Is_Animation_Complete relies on.
  if (AnimState.PlayMode == PLAY_ONCE) return f >= last ? last : f;
  return f;
}

// Moves a playing animation to the present time and restarts the clock from there, so elapsed time
// is not counted twice. A second call at the same sync time changes nothing, which lets both
// Render and the refresh call it.
void AnimatedHierarchyClass::Advance_Frame() {
  if (AnimMode != MODE_SINGLE || AnimState.PlayMode == PLAY_MANUAL) return;
  const float saved = AnimState.PrevFrame;
  AnimState.PrevFrame = AnimState.Frame;
  AnimState.Frame = Compute_Current_Frame();
  AnimState.ClockStamp = QF3D::Get_Sync_Time();
  if (AnimState.Frame == AnimState.PrevFrame) {
    AnimState.PrevFrame = saved;  // the previous frame only moves when the frame does
    return;
  }
  IsPoseCurrent = false;
}

void AnimatedHierarchyClass::Render(RenderContextClass& /*context*/) {
  if (!HTree || !Is_Shown()) return;
  Advance_Frame();
  // The pose is rebuilt when it is out of date or when the sub objects are marked as needing their
  // transforms.
  if (!IsPoseCurrent || (Bits & SUBOBJS_NEED_TRANSFORM)) Refresh_Sub_Object_Transforms();
}

// Unlike Render, this does not ask whether the object is shown, nor does it look at
// SUBOBJS_NEED_TRANSFORM.
void AnimatedHierarchyClass::Render_Special_Pass(SpecialRenderContextClass& /*context*/) {
  if (!HTree) return;
  Advance_Frame();
  if (!IsPoseCurrent) Refresh_Sub_Object_Transforms();
}

void AnimatedHierarchyClass::Set_Transform(const Matrix3x4& m) {
  CompositeRenderObjClass::Set_Transform(m);
  // The pivots are computed from the object's transform, so moving the object makes the whole pose
  // out of date.
  IsPoseCurrent = false;
}

void AnimatedHierarchyClass::Set_Position(const Vector3& position) {
  CompositeRenderObjClass::Set_Position(position);
  IsPoseCurrent = false;
}

const Matrix3x4* AnimatedHierarchyClass::Sound_Bone_Transform(const HAnimClass* anim) const {
  // The bone was found in the tree of whichever object started the animation last.
  const int bone = anim->Get_Sound_Bone();
  // An index outside this object's tree falls back to the object's own transform. HTree must not
  // be null here; the callers below run inside that check.
  if (bone < 0 || bone >= HTree->Num_Pivots()) return &Transform;
  return &HTree->Get_Transform(bone);
}

// Updates the tree for the present mode and then triggers sounds, in that order, so a sound gets
// the bone's place in the new pose. The animation pointers are used without a check, since the
// setters choose these modes just for non-null ones. No sub object is moved in this method itself.
void AnimatedHierarchyClass::Refresh_Sub_Object_Transforms() {
  if (HTree) {
    const Matrix3x4& t = Get_Transform();
    switch (AnimMode) {
      case MODE_SINGLE:
        Advance_Frame();
        HTree->Update_Pivots_Animated(t, *AnimState.Anim0, AnimState.Frame);
        // Sounds are asked for over the step from the previous frame to the present one, and the
        // returned frame becomes the start of the next step.
        if (AnimState.Anim0->Has_Sound_Bone())
          AnimState.PrevFrame = AnimatedSoundManagerClass::Trigger_Sounds(
              AnimState.Anim0, AnimState.PrevFrame, AnimState.Frame, Sound_Bone_Transform(AnimState.Anim0));
        break;
      case MODE_BLEND:
        HTree->Update_Pivots_Blended(t, *AnimState.Anim0, AnimState.Frame0, *AnimState.Anim1, AnimState.Frame1,
                                     AnimState.Percentage);
        if (AnimState.Anim0->Has_Sound_Bone())
          AnimState.PrevFrame0 = AnimatedSoundManagerClass::Trigger_Sounds(
              AnimState.Anim0, AnimState.PrevFrame0, AnimState.Frame0, Sound_Bone_Transform(AnimState.Anim0));
        if (AnimState.Anim1->Has_Sound_Bone())
          AnimState.PrevFrame1 = AnimatedSoundManagerClass::Trigger_Sounds(
              AnimState.Anim1, AnimState.PrevFrame1, AnimState.Frame1, Sound_Bone_Transform(AnimState.Anim1));
        break;
      case MODE_COMBO: {
        HAnimComboClass& combo = *AnimState.Combo;
        HTree->Update_Pivots_Combo(t, combo);
        for (int i = 0; i < combo.Get_Num_Anims(); ++i) {
          HAnimClass* anim = combo.Peek_Motion(i);
          if (!anim || !anim->Has_Sound_Bone()) continue;
          combo.Set_Prev_Frame(i, AnimatedSoundManagerClass::Trigger_Sounds(anim, combo.Get_Prev_Frame(i),
                                                                            combo.Get_Frame(i),
                                                                            Sound_Bone_Transform(anim)));
        }
        break;
      }
      default:
        HTree->Update_Pivots(t);
        break;
    }
  }
  // Set last, because Advance_Frame above clears the flag when the frame moves. It is set without
  // a tree too.
  IsPoseCurrent = true;
}

int AnimatedHierarchyClass::Get_Num_Bones() const { return HTree ? HTree->Num_Pivots() : 1; }

const char* AnimatedHierarchyClass::Get_Bone_Name(int bone_index) const {
  return HTree ? HTree->Get_Bone_Name(bone_index) : HTreeClass::ROOT_NAME;
}

int AnimatedHierarchyClass::Get_Bone_Index(const char* bone_name) const {
  return HTree ? HTree->Get_Bone_Index(bone_name) : 0;
}

const Matrix3x4& AnimatedHierarchyClass::Get_Bone_Transform(const char* bone_name) {
  if (!HTree) return Get_Transform();
  return Get_Bone_Transform(Get_Bone_Index(bone_name));
}

// Refreshes the object's transform and, if needed, the pose before reading the bone. Without a
// tree, or with an index out of range, the object's own transform is returned. The reference
// points into the tree, so its value changes with the next pose and it must not be kept past a
// change of tree.
const Matrix3x4& AnimatedHierarchyClass::Get_Bone_Transform(int bone_index) {
  Refresh_Transform();
  if (!HTree || REPORT_IF(bone_index < 0 || bone_index >= HTree->Num_Pivots())) return Transform;
  if (!IsPoseCurrent) Refresh_Sub_Object_Transforms();
  return HTree->Get_Transform(bone_index);
}

void AnimatedHierarchyClass::Take_Bone_Control(int bone_index) {
  if (HTree) HTree->Take_Bone_Control(bone_index);
  // Control changes what the next update does to the bone, so the pose has to be computed again.
  IsPoseCurrent = false;
}

void AnimatedHierarchyClass::Release_Bone_Control(int bone_index) {
  if (HTree) HTree->Release_Bone_Control(bone_index);
  IsPoseCurrent = false;
}

bool AnimatedHierarchyClass::Is_Bone_Controlled(int bone_index) const {
  return HTree && HTree->Is_Bone_Controlled(bone_index);
}

void AnimatedHierarchyClass::Set_Controlled_Bone_Transform(int bone_index, const Matrix3x4& m, bool world_space) {
  if (!HTree) return;
  HTree->Set_Controlled_Bone_Transform(bone_index, m, world_space);
  IsPoseCurrent = false;
}

// Looks at the stored frame, so the end shows only once Advance_Frame has reached it. With 41
// frames that is frame 40.
bool AnimatedHierarchyClass::Is_Animation_Complete() const {
  return AnimMode == MODE_SINGLE && AnimState.PlayMode == PLAY_ONCE && AnimState.Anim0 &&
         AnimState.Frame == float(AnimState.Anim0->Get_Frame_Count() - 1);
}

// Evaluates one bone without updating the whole tree. In the bind pose the frame is ignored; in
// the blend and combo modes, or without a tree, out is the object's transform and the result is
// false.
bool AnimatedHierarchyClass::Simple_Evaluate_Bone(int bone_index, float frame, Matrix3x4& out) {
  if (HTree && AnimMode == MODE_BIND_POSE) return HTree->Evaluate_Pivot(bone_index, Get_Transform(), out);
  if (HTree && AnimMode == MODE_SINGLE)
    return HTree->Evaluate_Pivot(AnimState.Anim0, bone_index, frame, Get_Transform(), out);
  out = Get_Transform();
  return false;
}

bool AnimatedHierarchyClass::Simple_Evaluate_Bone(int bone_index, Matrix3x4& out) {
  if (AnimMode == MODE_BIND_POSE || AnimMode == MODE_SINGLE)
    return Simple_Evaluate_Bone(bone_index, Compute_Current_Frame(), out);
  // A blend or combo has no single-bone path, so the whole tree is refreshed, which may also
  // trigger sounds. The result is false even though out then holds the bone's transform.
  Refresh_Sub_Object_Transforms();
  out = HTree && bone_index >= 0 && bone_index < HTree->Num_Pivots() ? HTree->Get_Transform(bone_index)
                                                                      : Get_Transform();
  return false;
}

HTreeClass* AnimatedHierarchyClass::Set_HTree(const HTreeClass& tree) {
  // Copied before the old tree is deleted, so passing this object's own tree works. The object
  // owns the copy, and the returned pointer is valid until the tree is replaced again.
  HTreeClass* copy = new HTreeClass(tree);
  delete HTree;
  HTree = copy;
  IsPoseCurrent = false;
  return HTree;
}
