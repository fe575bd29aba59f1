// The small gadgets: bars that slide their texture (and a trail that follows a falling value on the engine
// clock), the key capture, the check box and the pixel snap.

#include <gtest/gtest.h>

#include <string>

#include "app/Client/hud/gd_gauge.h"
#include "app/Client/hud/gd_keypress.h"
#include "app/Client/hud/gd_toggle.h"
#include "app/Client/interface/font_sys.h"
#include "engine/core/qf3d.h"
#include "engine/device/mapper.h"
#include "engine/math/matrix4.h"
#include "engine/mesh/matinfo.h"
#include "engine/mesh/vertmat.h"
#include "tests/app/Client/screens/ui_model_util.h"
#include "tests/app/input/input_fixture.h"
#include "tests/engine/core/core_test_util.h"
#include "tests/support/report_capture.h"

namespace {

// A bar: a sub-object whose one material carries a linear-offset mapper at stage 0.
class BarPart : public uitest::TestModel {
 public:
  // Builds the chain the gauge has to find: material info, material, mapper. Info already exists
  // here because its member initializer runs before this body, while Mapper is set here first.
  explicit BarPart(const std::string& name) : TestModel(name) {
    Mapper = new LinearOffsetTextureMapperClass(Vector2(0, 0), Vector2(0, 0), false, Vector2(1, 1), 0);
    auto* material = new VertexMaterialClass();
    material->Set_Mapper(Mapper, 0);
    Info->Add_Vertex_Material(material);
    // Drops only the reference from new; Info keeps the material from here on. The Mapper
    // reference is held until the destructor so that V() can read it.
    material->Release_Ref();
  }
  ~BarPart() override {
    Info->Release_Ref();
    Mapper->Release_Ref();
  }
  // The caller gets a reference of its own and has to release it.
  MaterialInfoClass* Get_Material_Info() override {
    Info->Add_Ref();
    return Info;
  }
  // The V offset the mapper shows now.
  float V() const {
    // The matrix is calculated afresh on each call, so the tests see what the mapper would apply
    // and not a number the gauge remembers. Row 1 is V, and column 2 holds its constant term.
    Matrix4 m;
    Mapper->Calculate_Texture_Matrix(m);
    return m[1][2];
  }
  MaterialInfoClass* Info = new MaterialInfoClass();
  LinearOffsetTextureMapperClass* Mapper;
};

// A gauge model "bar_00" (and "bar_01", the trail).
struct GaugeModel {
  GaugeModel() {
    Model->Add_Sub_Object(Bar);
    Model->Add_Sub_Object(Trail);
  }
  // These are the fixture's own references from new. A test destroys its gauge before the
  // GaugeModel goes out of scope.
  ~GaugeModel() {
    Bar->Release_Ref();
    Trail->Release_Ref();
    Model->Release_Ref();
  }
  uitest::TestModel* Model = new uitest::TestModel("GAUGE");
  BarPart* Bar = new BarPart("bar_00");
  BarPart* Trail = new BarPart("bar_01");
};

class SmallGadgetClock : public ::testing::Test {
 protected:
  // Syncing twice at the same time leaves no step between the last two syncs, so a test starts
  // with no elapsed frame time, whatever the clock showed before.
  void SetUp() override {
    QF3D::Sync(1000);
    QF3D::Sync(1000);
  }
  void Frame(uint32_t ms) { QF3D::Sync(QF3D::Get_Sync_Time() + ms); }
};

}  // namespace

TEST_F(SmallGadgetClock, GaugeClampsAndSlidesItsTextureBy046) {
  GaugeModel m;
  auto* gauge = new GaugeGadgetClass(m.Model, "bar_%02d");
  ASSERT_TRUE(gauge->Has_Bar());
  EXPECT_FLOAT_EQ(gauge->Get_Value(), 0.0f);  // bound at 0
  // The rows build on each other: changed compares the clamped value with the one the row before
  // left. The first 7.0 moves 0 to 1 and returns true; the second clamps to the same 1 and returns
  // false.
  struct Case {
    float in;
    bool changed;
    float stored;
  } cases[] = {{0.5f, true, 0.5f}, {0.5f, false, 0.5f}, {-3.0f, true, 0.0f}, {7.0f, true, 1.0f}, {7.0f, false, 1.0f}};
  for (const Case& c : cases) {
    EXPECT_EQ(gauge->Set_Value(c.in), c.changed) << c.in;
    EXPECT_FLOAT_EQ(gauge->Get_Value(), c.stored) << c.in;
    EXPECT_FLOAT_EQ(m.Bar->V(), c.stored * 0.46f) << c.in;
  }
  // Unlike Set_Value, this returns the stored value and not whether it changed. The slide is 0.25
  // * 0.46 = 0.115.
  EXPECT_FLOAT_EQ(gauge->Set_Value_Now(0.25f), 0.25f);
  EXPECT_FLOAT_EQ(m.Bar->V(), 0.25f * 0.46f);
  // Asked for its render object, the gauge answers only with the flag.
  Vector3 where(9, 9, 9);
  EXPECT_EQ(gauge->Get_Render_Object(&where, 0, false), nullptr);
  EXPECT_EQ(where, Vector3(9, 9, 9));
  EXPECT_EQ(gauge->Get_Render_Object(&where, 0, true), gauge->Get_Render_Object());
  EXPECT_NE(gauge->Get_Render_Object(), nullptr);
  Destroy_Gadget(gauge);
}

// Without a bar Set_Value returns false even for a new value, while Set_Value_Now still clamps and
// stores: 2.0 becomes 1.0.
TEST_F(SmallGadgetClock, GaugeWithoutItsBarOnlyStoresAndLongNamesBindNothing) {
  GaugeModel m;
  ReportCapture reports;
  auto* missing = new GaugeGadgetClass(m.Model, "nobar_%d");
  EXPECT_FALSE(missing->Has_Bar());
  EXPECT_FALSE(missing->Set_Value(0.5f));
  EXPECT_FLOAT_EQ(missing->Set_Value_Now(2.0f), 1.0f);
  EXPECT_FLOAT_EQ(missing->Get_Value(), 1.0f);
  Destroy_Gadget(missing);
  // 32 characters after formatting: reported, and no bar rather than a cut name's part.
  auto* too_long = new GaugeGadgetClass(m.Model, "bar_%02d_aaaaaaaaaaaaaaaaaaaaaaaaa");
  EXPECT_TRUE(reports.Contains("!obj_name[size]"));
  EXPECT_FALSE(too_long->Has_Bar());
  Destroy_Gadget(too_long);
  // A null model is accepted: the gauge simply has no bar, and setting it does nothing visible.
  auto* no_model = new TrailingGaugeGadgetClass(nullptr, "bar_%02d");
  EXPECT_FALSE(no_model->Has_Bar());
  EXPECT_FALSE(no_model->Set_Value(1.0f));
  Destroy_Gadget(no_model);
}

// The trail falls 0.1 per second of engine time. 100 ms take 1.0 to 0.99, ten frames of 500 ms
// take off 0.5 more and leave 0.49, and 2 seconds would reach 0.29 but are held at the bar's 0.4.
TEST_F(SmallGadgetClock, TrailFallsATenthASecondAndJumpsUp) {
  GaugeModel m;
  auto* gauge = new TrailingGaugeGadgetClass(m.Model, "bar_%02d");
  ASSERT_TRUE(gauge->Has_Trail());
  EXPECT_TRUE(gauge->Set_Value(1.0f));
  EXPECT_FLOAT_EQ(gauge->Get_Trail_Value(), 1.0f);
  Frame(100);
  EXPECT_TRUE(gauge->Set_Value(0.4f));
  EXPECT_NEAR(gauge->Get_Trail_Value(), 0.99f, 1e-5f);  // this frame's 100 ms already count
  EXPECT_FLOAT_EQ(m.Bar->V(), 0.4f * 0.46f);
  for (int i = 0; i < 10; ++i) {
    Frame(500);
    // The result speaks for the bar alone: it is false although the trail is still moving.
    EXPECT_FALSE(gauge->Set_Value(0.4f));
  }
  EXPECT_NEAR(gauge->Get_Trail_Value(), 0.49f, 1e-4f);  // 5 seconds: half the bar
  EXPECT_NEAR(m.Trail->V(), 0.49f * 0.46f, 1e-4f);
  Frame(2000);
  gauge->Set_Value(0.4f);
  EXPECT_FLOAT_EQ(gauge->Get_Trail_Value(), 0.4f);  // caught up, stops there
  EXPECT_FALSE(gauge->Get_Trail_Mover().Is_Active());
  Frame(100);
  // A rise has no lag: the trail goes from 0.4 to 0.9 in the same call, although only 100 ms have
  // passed.
  gauge->Set_Value(0.9f);
  EXPECT_FLOAT_EQ(gauge->Get_Trail_Value(), 0.9f);
  // Set_Value_Now takes the trail along even on a fall, where Set_Value would let it lag behind.
  EXPECT_FLOAT_EQ(gauge->Set_Value_Now(0.2f), 0.2f);
  EXPECT_FLOAT_EQ(gauge->Get_Trail_Value(), 0.2f);
  EXPECT_FLOAT_EQ(m.Trail->V(), 0.2f * 0.46f);
  Destroy_Gadget(gauge);
}

namespace {

class KeyCapture : public InputFixture {
 protected:
  void SetUp() override {
    InputFixture::SetUp();
    Text = new FontSys("KEYS", nullptr, "");
    Gadget = new KeyPressGadget;
  }
  // The gadget goes before the text it may still hold. The key state is cleared because it lies
  // outside the fixture, and a Ctrl or Shift left down would reach the next test.
  void TearDown() override {
    Destroy_Gadget(Gadget);
    Text->Release_Ref();
    plat::window::Clear_Key_State();
    InputFixture::TearDown();
  }
  // A mouse step of the input pass (no key).
  bool Poll() {
    InputEvent e;
    return Gadget->Fire_Event(e, 0.5f, 0.5f, GADGET_LEFT_UP);
  }
  // Returns whether the gadget took the key. out receives the event as the gadget left it, which
  // shows whether it was wiped for those who come after.
  bool Key(uint16_t code, uint16_t flags, InputEvent* out = nullptr) {
    InputEvent e;
    e.Code = code;
    e.Flags = flags;
    const bool taken = Gadget->Fire_Event(e, 0.5f, 0.5f, GADGET_KEY);
    if (out != nullptr) *out = e;
    return taken;
  }
  FontSys* Text = nullptr;
  KeyPressGadget* Gadget = nullptr;
  ReportCapture Reports;
};

}  // namespace

// The key press only shows the combination; the release of A ends the capture and disables the
// gadget. The captured flags keep Ctrl but not the release flag.
TEST_F(KeyCapture, CtrlThenAReleasingAFirstCapturesCtrlA) {
  Gadget->Set_Text(Text);
  Gadget->Set_Enabled(true);
  EXPECT_TRUE(Gadget->Hit_Test(0.1f, 0.9f));
  EXPECT_STREQ(Text->Get_Text(), "????");
  plat::window::Set_Key_State(VK_CONTROL, true);
  EXPECT_FALSE(Poll());
  InputEvent seen;
  EXPECT_TRUE(Key('A', INPUT_FLAG_CONTROL, &seen));
  EXPECT_EQ(seen.Code, 0);  // nobody else sees the key
  EXPECT_EQ(seen.Flags, 0);
  EXPECT_STREQ(Text->Get_Text(), "Ctrl-A");
  EXPECT_TRUE(Key('A', INPUT_FLAG_CONTROL | INPUT_FLAG_RELEASE));
  EXPECT_FALSE(Gadget->Is_Enabled());
  EXPECT_FALSE(Gadget->Hit_Test(0.1f, 0.9f));
  EXPECT_EQ(Gadget->Get_Captured_Key().Code, 'A');
  EXPECT_EQ(Gadget->Get_Captured_Key().Flags, INPUT_FLAG_CONTROL);
  EXPECT_EQ(Gadget->Peek_Text(), nullptr);  // to be set again before the next capture
}

// Code 16 is VK_SHIFT itself. While Shift is down a poll leaves the capture running; the first
// poll after it is let go ends it with an empty key, without any release event.
TEST_F(KeyCapture, ShiftAloneCapturesNothingAndEndsTheCapture) {
  Gadget->Set_Text(Text);
  Gadget->Set_Enabled(true);
  plat::window::Set_Key_State(VK_SHIFT, true);
  InputEvent seen;
  Key(16, INPUT_FLAG_SHIFT, &seen);  // the modifier's own key event only counts as its flag
  EXPECT_EQ(seen.Code, 0);
  EXPECT_FALSE(Poll());
  EXPECT_TRUE(Gadget->Is_Enabled());
  plat::window::Set_Key_State(VK_SHIFT, false);
  EXPECT_FALSE(Poll());
  EXPECT_FALSE(Gadget->Is_Enabled());
  EXPECT_EQ(Gadget->Get_Captured_Key().Code, 0);
  EXPECT_EQ(Gadget->Get_Captured_Key().Flags, 0);
}

// Enabling without a text is refused with a report, and so is changing the text during a capture,
// which keeps the old one.
TEST_F(KeyCapture, TextFirstAndNotWhileCapturing) {
  Gadget->Set_Enabled(true);
  EXPECT_FALSE(Gadget->Is_Enabled());
  EXPECT_TRUE(Reports.Contains("must be called first"));
  Gadget->Set_Text(Text);
  Gadget->Set_Enabled(true);
  // Cleared so that the next check can only match a report made by the Set_Text call below.
  Reports.Clear();
  Gadget->Set_Text(nullptr);
  EXPECT_TRUE(Reports.Contains("Is_Enabled()"));
  EXPECT_EQ(Gadget->Peek_Text(), Text);
}

// Left and right presses both flip the box and count as handled; a release does neither. A
// disabled box ignores presses but keeps its mark.
TEST(ToggleButton, ClicksFlipItAndOtherEventsDoNot) {
  auto* box = new uitest::TestModel("check");
  auto* toggle = new ToggleButtonClass(box, 3);
  InputEvent e;
  EXPECT_FALSE(toggle->Is_Checked());
  EXPECT_TRUE(toggle->Fire_Event(e, 0.5f, 0.5f, GADGET_LEFT_PRESS));
  EXPECT_TRUE(toggle->Is_Checked());
  EXPECT_TRUE(toggle->Fire_Event(e, 0.5f, 0.5f, GADGET_RIGHT_PRESS));
  EXPECT_FALSE(toggle->Is_Checked());
  EXPECT_FALSE(toggle->Fire_Event(e, 0.5f, 0.5f, GADGET_LEFT_RELEASE));
  toggle->Set_Checked(true);
  toggle->Set_Enabled(false);
  EXPECT_FALSE(toggle->Fire_Event(e, 0.5f, 0.5f, GADGET_LEFT_PRESS));
  EXPECT_TRUE(toggle->Is_Checked());
  Destroy_Gadget(toggle);
  box->Release_Ref();
}

namespace {
// Adds nothing; it only gives the device fixture a suite name of its own.
class SnapOnDevice : public coretest::RecordingEngine {};
}  // namespace

// Snapping scales, rounds down and scales back: 10.3 * 1.25 = 12.875 becomes 12, and 12 / 1.25 =
// 9.6.
TEST_F(SnapOnDevice, At800x600TheFactorsAre125) {
  float x = 10.3f, y = 7.9f;
  Snap_To_Pixel(x, y);
  EXPECT_FLOAT_EQ(x, std::floor(10.3f * 1.25f) / 1.25f);  // 9.6, not exact in binary
  EXPECT_FLOAT_EQ(y, std::floor(7.9f * 1.25f) / 1.25f);   // 7.2
  EXPECT_NEAR(x, 9.6f, 1e-5f);
  EXPECT_NEAR(y, 7.2f, 1e-5f);
  // Rounding goes down and not towards zero: -0.1 * 1.25 = -0.125 becomes -1, which is -0.8 after
  // scaling back.
  float nx = -0.1f, ny = 0.0f;
  Snap_To_Pixel(nx, ny);
  EXPECT_FLOAT_EQ(nx, -0.8f);
  EXPECT_FLOAT_EQ(ny, 0.0f);
}
