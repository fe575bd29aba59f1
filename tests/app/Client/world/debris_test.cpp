// The debris field: particles as a function of their lattice cell (same pose, same particles; a moved
// camera finds them where they were), the cell hash, the near-distance rule, the fade, colour or alpha
// fading, line tails, and fields that cannot draw.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "app/Client/world/debris.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/rinfo.h"
#include "engine/core/sortlist.h"
#include "engine/mesh/line_batch.h"
#include "engine/models/particles/point_batch.h"
#include "rs_fixtures.h"
#include "tests/support/report_capture.h"

using rstest::WorldTest;

namespace {

struct DebrisParticle {
  Vector3 World;
  Vector4 Color;
  uint8_t Frame;
};

class Debris : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Camera = new CameraClass;
    Camera->Set_View_Plane(1.5707964f, 1.5707964f * 0.75f);
    Camera->Set_Clip_Planes(1.0f, 5000.0f);
    Look(Vector3(0, 0, 0), Vector3(1, 0.3f, 0.2f));
  }
  void TearDown() override {
    for (DebrisFieldClass* f : Fields) f->Release_Ref();
    Camera->Release_Ref();
    WorldTest::TearDown();
  }
  DebrisFieldClass* Field(uint32_t primitive = 0, bool additive = true, float fade_in = 0.8f, float fade_out = 0.2f) {
    Fields.push_back(new DebrisFieldClass(200.0f, 2.0f, 0.0f, 900.0f, 0.5f, 0.25f, 1.0f, 0.75f, additive, nullptr, fade_in,
                                          fade_out, primitive, 2, 30.0f));
    return Fields.back();
  }
  void Look(const Vector3& eye, const Vector3& target) {
    Matrix3x4 m;
    m.Camera_Look_At(eye, target, 0.0f);
    Camera->Set_Transform(m);
  }
  // One frame's particles, with their positions taken back to the world (the field's drift undone).
  std::vector<DebrisParticle> Frame(DebrisFieldClass& field) {
    RenderContextClass context(*Camera);
    field.Render(context);
    Matrix3x4 frame = Camera->Get_Transform();
    frame.Set_Translation(frame.Get_Translation() + field.Offset);
    std::vector<DebrisParticle> out;
    for (uint32_t i = 0; i < field.Get_Count(); ++i) {
      DebrisParticle p;
      p.World = frame * (*field.Peek_Positions())[int(i)];
      p.Color = (*field.Peek_Colors())[int(i)];
      p.Frame = field.Peek_Frames() != nullptr ? (*field.Peek_Frames())[int(i)] : 0;
      out.push_back(p);
    }
    return out;
  }
  static const DebrisParticle* Find(const std::vector<DebrisParticle>& ps, const Vector3& world, float tol = 0.05f) {
    for (const DebrisParticle& p : ps)
      if ((p.World - world).Length() < tol) return &p;
    return nullptr;
  }

  CameraClass* Camera = nullptr;
  std::vector<DebrisFieldClass*> Fields;
};

}  // namespace

TEST_F(Debris, TheTablesAreFixed) {
  const auto& perm = DebrisFieldClass::Permutation_Table();
  const uint8_t start[16] = {24, 187, 93, 214, 29, 156, 208, 175, 221, 118, 12, 23, 199, 159, 14, 124};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(perm[size_t(i)], start[i]);
  std::set<int> values(perm.begin(), perm.end());
  EXPECT_EQ(values.size(), 256u);
  // The rest run k * 167 + 13 (mod 256) without the opening values: 13, 180, 91, ...
  EXPECT_EQ(perm[16], 13);
  EXPECT_EQ(perm[17], 180);
  EXPECT_EQ(perm[18], 91);
  EXPECT_EQ(DebrisFieldClass::Jitter_Table()[5], Vector3(0.71f, 0.72f, 0.75f));
}

TEST_F(Debris, ParticlesBelongToTheirCellsAndStayPutInTheWorld) {
  DebrisFieldClass* field = Field();
  const std::vector<DebrisParticle> first = Frame(*field);
  ASSERT_GT(first.size(), 50u);
  ASSERT_LT(first.size(), size_t(DebrisFieldClass::MAX_PARTICLES));
  // The same pose gives the same particles.
  const std::vector<DebrisParticle> again = Frame(*field);
  ASSERT_EQ(again.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(again[i].World, first[i].World);
    EXPECT_EQ(again[i].Frame, first[i].Frame);
  }
  // Moved by one cell along X: most particles are found again at the same place with the same frame;
  // none of them moved with the camera.
  Look(Vector3(200, 0, 0), Vector3(201, 0.3f, 0.2f));
  const std::vector<DebrisParticle> moved = Frame(*field);
  size_t kept = 0;
  for (const DebrisParticle& p : moved) {
    if (const DebrisParticle* q = Find(first, p.World)) {
      ++kept;
      EXPECT_EQ(q->Frame, p.Frame);
    }
  }
  EXPECT_GT(kept, first.size() * 7 / 10);
  // Every particle lies at its cell corner plus one of the eight jitters.
  for (const DebrisParticle& p : first) {
    bool on_lattice = false;
    for (const Vector3& j : DebrisFieldClass::Jitter_Table()) {
      const Vector3 c = (p.World - j * 200.0f) / 200.0f;
      if (std::fabs(c.x - std::round(c.x)) < 1e-3f && std::fabs(c.y - std::round(c.y)) < 1e-3f &&
          std::fabs(c.z - std::round(c.z)) < 1e-3f)
        on_lattice = true;
    }
    EXPECT_TRUE(on_lattice);
  }
}

TEST_F(Debris, TheCellHashPicksJitterAndFrame) {
  // Looking at the origin from the side: cell (0, 0, 0) has jitter 0 and frame 24; cell (9, 0, 0)
  // (x ^ y ^ z = 9) has jitter 1 ^ 1 = 0 and frame entry 9.
  Look(Vector3(940, -600, 100), Vector3(940, 0, 100));
  DebrisFieldClass* field = Field();
  field->MaxDist = 2000.0f;
  const std::vector<DebrisParticle> ps = Frame(*field);
  const Vector3 j0 = DebrisFieldClass::Jitter_Table()[0] * 200.0f;
  const DebrisParticle* origin = Find(ps, j0);
  ASSERT_NE(origin, nullptr);
  EXPECT_EQ(origin->Frame, 24);
  const DebrisParticle* nine = Find(ps, Vector3(1800, 0, 0) + j0);
  ASSERT_NE(nine, nullptr);
  EXPECT_EQ(nine->Frame, DebrisFieldClass::Permutation_Table()[9]);
  // Cell (1, 0, 0): h = 1, jitter 1, frame entry 1.
  const DebrisParticle* one = Find(ps, Vector3(200, 0, 0) + DebrisFieldClass::Jitter_Table()[1] * 200.0f);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->Frame, 187);
}

TEST_F(Debris, TheNearDistanceClearsTheNearPlane) {
  // Near plane 1 at a horizontal field of a quarter turn: its corners lie 1 / cos(pi / 4) away.
  DebrisFieldClass* field = Field();
  field->MinDist = 0.5f;
  field->MaxDist = 2.0f;
  Frame(*field);
  const float m = 1.0f / std::cos(Camera->Get_Horizontal_FOV() * 0.5f) + 2.0f;
  EXPECT_FLOAT_EQ(field->MinDist, m);
  EXPECT_FLOAT_EQ(field->MaxDist, 1.1f * m);
  // A far distance beyond it stays.
  field->MinDist = 0.0f;
  field->MaxDist = 900.0f;
  Frame(*field);
  EXPECT_FLOAT_EQ(field->MaxDist, 900.0f);
}

TEST_F(Debris, TheFadeRisesHoldsAndFalls) {
  DebrisFieldClass* field = Field();
  field->Opacity = 0.8f;
  Frame(*field);
  const auto& fade = field->Get_Fade_Table();
  auto at = [&](float fraction) { return fade[size_t(fraction * fraction * 512.0f)]; };
  EXPECT_NEAR(at(0.1f), 0.4f, 0.04f);
  EXPECT_FLOAT_EQ(at(0.5f), 0.8f);
  EXPECT_NEAR(at(0.9f), 0.4f, 0.04f);
  EXPECT_EQ(fade[0], 0.0f);
  for (float f : fade) {
    EXPECT_GE(f, 0.0f);
    EXPECT_LE(f, 0.8f);
  }
  // A near distance pushed past the far one by the tuning commands leaves nothing to show.
  field->MinDist = 1000.0f;
  field->MaxDist = 950.0f;
  const std::vector<DebrisParticle> none = Frame(*field);
  for (float f : field->Get_Fade_Table()) EXPECT_EQ(f, 0.0f);
  for (const DebrisParticle& p : none) EXPECT_EQ(p.Color.x, 0.0f);
}

TEST_F(Debris, ColourOrAlphaFadesByBlending) {
  struct Case {
    bool additive;
    int blend;
    bool color_fade;
  } cases[] = {{true, 2, true}, {false, 0, false}, {false, 1, true}, {false, 2, true}};
  for (const Case& c : cases) {
    DebrisFieldClass* field = Field(0, c.additive);
    field->BlendMode = c.blend;
    field->Update_Shader();
    EXPECT_EQ(field->Uses_Color_Fade(), c.color_fade);
    EXPECT_EQ(field->Peek_Points()->Get_Shader(),
              c.additive ? DebrisFieldClass::ADDITIVE_SHADER : DebrisFieldClass::BLEND_SHADERS[c.blend]);
    const std::vector<DebrisParticle> ps = Frame(*field);
    ASSERT_FALSE(ps.empty());
    for (const DebrisParticle& p : ps) {
      // The fade f is the one factor left: alpha / 0.75 in alpha mode, blue / 1 in colour mode.
      if (c.color_fade) {
        EXPECT_EQ(p.Color.w, 0.75f);
        EXPECT_FLOAT_EQ(p.Color.x, p.Color.z * 0.5f);
      } else {
        EXPECT_EQ(p.Color.x, 0.5f);
        EXPECT_EQ(p.Color.z, 1.0f);
        EXPECT_LE(p.Color.w, 0.75f);
      }
    }
  }
}

TEST_F(Debris, LinesStreakAlongTheDrift) {
  DebrisFieldClass* field = Field(DebrisFieldClass::LINE_PRISMS, false);
  ASSERT_NE(field->Peek_Lines(), nullptr);
  EXPECT_EQ(field->Peek_Points(), nullptr);
  Frame(*field);
  ASSERT_GT(field->Get_Count(), 0u);
  // No drift yet: zero-length tails.
  for (uint32_t i = 0; i < field->Get_Count(); ++i) EXPECT_EQ((*field->Peek_Tails())[int(i)], (*field->Peek_Positions())[int(i)]);
  ASSERT_NE(field->Peek_Tail_Colors(), nullptr);
  EXPECT_EQ((*field->Peek_Tail_Colors())[0].w, 0.0f);
  EXPECT_EQ((*field->Peek_Tail_Colors())[0].x, (*field->Peek_Colors())[0].x);
  const float u = (*field->Peek_Line_Us())[0];
  EXPECT_GE(u, 0.0f);
  EXPECT_LE(u, 1.0f);

  // The first drift sets no delta; the second one does (previous - new), and the tails run that way
  // for BlurTime.
  field->Set_Offset(Vector3(10, 0, 0));
  EXPECT_EQ(field->Delta, Vector3());
  field->Set_Offset(Vector3(10, 5, 0));
  EXPECT_EQ(field->Delta, Vector3(0, -5, 0));
  Frame(*field);
  Matrix3x4 to_camera;
  Camera->Get_Transform().Get_Orthogonal_Inverse(to_camera);
  const Vector3 want = to_camera.Rotate_Vector(Vector3(0, -30, 0));
  for (uint32_t i = 0; i < field->Get_Count(); ++i) {
    const Vector3 streak = (*field->Peek_Tails())[int(i)] - (*field->Peek_Positions())[int(i)];
    EXPECT_NEAR((streak - want).Length(), 0.0f, 1e-3f);
  }
  // Additive lines keep no tail colours.
  field->Additive = true;
  field->Update_Shader();
  EXPECT_EQ(field->Peek_Tail_Colors(), nullptr);
  Frame(*field);
}

TEST_F(Debris, FieldsThatCannotDrawDrawNothing) {
  ReportCapture reports;
  DebrisFieldClass* odd = Field(7);
  EXPECT_TRUE(reports.Has("0"));
  EXPECT_EQ(odd->Peek_Points(), nullptr);
  EXPECT_EQ(odd->Peek_Lines(), nullptr);
  EXPECT_TRUE(Frame(*odd).empty());
  EXPECT_EQ(odd->Get_Num_Polys(), 0);

  reports.Clear();
  RenderObjClass* copy = Field()->Clone();
  EXPECT_TRUE(reports.Has("0"));
  ASSERT_NE(copy, nullptr);
  auto* clone = static_cast<DebrisFieldClass*>(copy);
  EXPECT_EQ(clone->Class_ID(), DebrisFieldClass::CLASS_ID);
  EXPECT_EQ(clone->Spacing, 200.0f);
  EXPECT_TRUE(Frame(*clone).empty());
  copy->Release_Ref();

  // No lattice, and a lattice far too fine (its walk is cut short): nothing, or at most a full frame.
  DebrisFieldClass* flat = Field();
  flat->Spacing = 0.0f;
  EXPECT_TRUE(Frame(*flat).empty());
  DebrisFieldClass* endless = Field();
  endless->MaxDist = std::numeric_limits<float>::infinity();
  endless->Size = -1000.0f;
  EXPECT_TRUE(Frame(*endless).empty());
  DebrisFieldClass* fine = Field();
  fine->Spacing = 0.001f;
  EXPECT_LE(Frame(*fine).size(), size_t(DebrisFieldClass::MAX_PARTICLES));
  // A dense field stops at the particle limit.
  DebrisFieldClass* dense = Field();
  dense->Spacing = 30.0f;
  EXPECT_EQ(Frame(*dense).size(), size_t(DebrisFieldClass::MAX_PARTICLES));
}

namespace {

class RecordingSortList : public StaticSortListClass {
 public:
  void Add_To_List(RenderObjClass* obj, unsigned level) override { Added.push_back({obj, level}); }
  void Render_And_Clear(RenderContextClass& /*context*/) override {}
  std::vector<std::pair<RenderObjClass*, unsigned>> Added;
};

}  // namespace

TEST_F(Debris, TranslucentFieldsWaitForTheStaticSortListWhenSortingIsOff) {
  DebrisFieldClass* field = Field();
  RecordingSortList list;
  const bool sorting = QF3D::Is_Sorting_Enabled();
  const bool lists = QF3D::Are_Static_Sort_Lists_Enabled();
  QF3D::Set_Static_Sort_List(&list);
  QF3D::Enable_Static_Sort_Lists(true);
  QF3D::Enable_Sorting(false);
  EXPECT_TRUE(Frame(*field).empty());
  // With depth sorting on, the level is 0 and the field draws at once.
  QF3D::Enable_Sorting(true);
  EXPECT_FALSE(Frame(*field).empty());
  QF3D::Enable_Sorting(sorting);
  QF3D::Enable_Static_Sort_Lists(lists);
  QF3D::Reset_Static_Sort_List();
  ASSERT_EQ(list.Added.size(), 1u);
  EXPECT_EQ(list.Added[0].first, field);
  EXPECT_EQ(list.Added[0].second, 10u);  // additive
}
