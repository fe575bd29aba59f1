/*
 * Checks which point an attached state reports: a named bone of its render object, the object
 * itself when no bone is usable, or the origin when there is no object. A stub object with a
 * single bone supplies the transforms, and a counting state shows when the state handed to the
 * constructor is destroyed.
 */
#include "app/Client/figures/attached_postate.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/rendobj.h"
#include "tests/support/report_capture.h"

namespace {

// A render object with one bone, "hand" (index 2), one unit above the object.
class BonedObj : public RenderObjClass {
 public:
  RenderObjClass* Clone() const override { return new BonedObj(); }
  const char* Get_Name() const override { return "boned"; }
  void Render(RenderContextClass&) override {}
  // An unknown name gives 0, which fails the "BoneIndex > 0" condition reported below.
  int Get_Bone_Index(const char* name) const override { return std::strcmp(name, "hand") == 0 ? 2 : 0; }
  // Returns a reference to a member that the next call overwrites. With the object at (5,0,0),
  // index 2 gives (5,0,1); other indices give the object's own transform.
  const Matrix3x4& Get_Bone_Transform(int index) override {
    Bone = Get_Transform();
    if (index == 2) Bone.Set_Translation(Bone.Get_Translation() + Vector3(0, 0, 1));
    return Bone;
  }
  Matrix3x4 Bone;
};

struct Counted : PositionalStateClass {
  explicit Counted(int* deaths) : Deaths(deaths) {}
  ~Counted() override { ++*Deaths; }
  Matrix3x4 Get_Transform(uint32_t) override { return {}; }
  Vector3 Get_Position(uint32_t) override { return {}; }
  Vector3 Get_Velocity(uint32_t) override { return {}; }
  Vector3 Get_Rotation_Rate(uint32_t) override { return {}; }
  int* Deaths;
};

TEST(AttachedPositionalState, FollowsTheObjectOrOneOfItsBones) {
  ReportCapture reports;
  auto* obj = new BonedObj();
  obj->Set_Position(Vector3(5, 0, 0));
  int deaths = 0;
  AttachedPositionalStateClass bone(obj, new Counted(&deaths), "hand");
  // The state passed in is already destroyed when the constructor returns.
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(bone.Get_Type(), PositionalStateClass::ATTACHED);
  EXPECT_EQ(bone.Get_Position(0), Vector3(5, 0, 1));
  EXPECT_EQ(bone.Get_Transform(0).Get_Translation(), Vector3(5, 0, 1));
  EXPECT_TRUE(bone.Has_Inner_State());
  EXPECT_EQ(bone.Get_Inner_State(), nullptr);

  // A bone the object lacks: reported, and the whole object is followed.
  AttachedPositionalStateClass missing(obj, nullptr, "tail");
  EXPECT_TRUE(reports.Has("BoneIndex > 0"));
  EXPECT_EQ(missing.Get_Position(0), Vector3(5, 0, 0));
  AttachedPositionalStateClass whole(obj, nullptr, nullptr);
  // A null bone name leaves the index at -1, and the object itself is followed.
  EXPECT_EQ(whole.BoneIndex, -1);
  EXPECT_EQ(whole.Get_Transform(0).Get_Translation(), Vector3(5, 0, 0));

  AttachedPositionalStateClass none(nullptr, nullptr, "hand");
  EXPECT_TRUE(reports.Has("RenderObject"));
  EXPECT_EQ(none.Get_Position(0), Vector3(0, 0, 0));
  obj->Release_Ref();
}

}  // namespace
