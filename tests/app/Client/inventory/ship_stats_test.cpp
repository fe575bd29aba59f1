// The ship statistics panel (values, colours against the base values, arrows against the last reset,
// kilo formats, the hull red below half) and the ship picture (camera placement, wheel zoom bounds, the
// trackball keeping the distance, the light beside the camera).

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/Client/interface/software_mouse.h"
#include "app/Client/inventory/ship_equip_pip.h"
#include "engine/core/camera.h"
#include "engine/core/light.h"
#include "tests/app/Client/inventory/slot_window_fixture.h"
#include "tests/support/report_capture.h"

namespace ship_stats_test {

using namespace slottest;

class ShipStats : public SlotWindows {
 protected:
  void SetUp() override {
    SlotWindows::SetUp();
    Panel = new uitest::TestModel("tsi07a");
    for (int i = 0; i < SSDC::NUM_SHIP_DISPLAY_FIELDS; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "ud%02d", i);
      auto* arrow = new uitest::TestModel(name);
      Panel->Add_Sub_Object(arrow);
      arrow->Release_Ref();
    }
  }
  void TearDown() override {
    Panel->Release_Ref();
    SlotWindows::TearDown();
  }
  void Send_Hull(float points, float maximum) {
    Server.HullPoints->Value = points;
    Server.MaxHullPoints->Value = maximum;
    ASSERT_TRUE(invtest::Send_Update({Server.HullPoints, Server.MaxHullPoints}, Ship->Peek_Aux_Data()));
  }
  void Send_Stat(IntLeaf* base, int32_t b, IntLeaf* current, int32_t c) {
    base->Value = b;
    current->Value = c;
    ASSERT_TRUE(invtest::Send_Update({base, current}, Ship->Peek_Aux_Data()));
  }
  void Consume() { Ship->Peek_Aux_Data()->Clear_Changed(); }
  uitest::TestModel* Panel = nullptr;
};

TEST_F(ShipStats, ValuesColoursAndArrows) {
  ReportCapture reports;
  Send_Hull(49.0f, 100.0f);
  Send_Stat(Server.BaseStats->Speed, 100, Server.CurrentStats->Speed, 100);
  Send_Stat(Server.BaseStats->ScanRange, 10000, Server.CurrentStats->ScanRange, 12345);
  Send_Stat(Server.BaseStats->ResistEMP, 20, Server.CurrentStats->ResistEMP, 15);
  ShipStatsDisplay stats(&Client, Panel);
  stats.Update(true);
  Consume();
  // A fresh panel: every arrow equal.
  EXPECT_EQ(stats.Get_Field(0).Text, "49/100");
  EXPECT_EQ(stats.Get_Field(0).Color, ShipStatsDisplay::COLOR_WORSE);  // below half: red
  EXPECT_EQ(stats.Get_Field(3).Text, "100");
  EXPECT_EQ(stats.Get_Field(3).Color, ShipStatsDisplay::COLOR_EQUAL);
  EXPECT_EQ(stats.Get_Field(6).Text, "12.3k");
  EXPECT_EQ(stats.Get_Field(6).Color, ShipStatsDisplay::COLOR_BETTER);
  EXPECT_EQ(stats.Get_Field(12).Color, ShipStatsDisplay::COLOR_WORSE);
  for (int i : {0, 3, 6, 12}) EXPECT_EQ(stats.Get_Field(i).Direction, ShipStatsDisplay::ARROW_EQUAL) << i;
  EXPECT_STREQ(ShipStatsDisplay::Get_Field_Name(13), "ResistChemical");

  // Equipping raises Speed: green and up; the hull at half is no longer red, its maximum fell: down.
  Send_Stat(Server.BaseStats->Speed, 100, Server.CurrentStats->Speed, 120);
  Send_Hull(45.0f, 90.0f);
  stats.Update(false);
  Consume();
  EXPECT_EQ(stats.Get_Field(3).Text, "120");
  EXPECT_EQ(stats.Get_Field(3).Color, ShipStatsDisplay::COLOR_BETTER);
  EXPECT_EQ(stats.Get_Field(3).Direction, ShipStatsDisplay::ARROW_UP);
  EXPECT_EQ(stats.Get_Field(0).Text, "45/90");
  EXPECT_EQ(stats.Get_Field(0).Color, ShipStatsDisplay::COLOR_EQUAL);
  EXPECT_EQ(stats.Get_Field(0).Direction, ShipStatsDisplay::ARROW_DOWN);

  // Unchanged values are not written again; a reset makes the current values the references.
  Send_Stat(Server.BaseStats->Speed, 100, Server.CurrentStats->Speed, 90);
  Consume();
  stats.Update(false);
  EXPECT_EQ(stats.Get_Field(3).Text, "120");
  stats.Request_Reset();
  stats.Update(false);
  EXPECT_EQ(stats.Get_Field(3).Text, "90");
  EXPECT_EQ(stats.Get_Field(3).Direction, ShipStatsDisplay::ARROW_EQUAL);
  EXPECT_EQ(stats.Get_Field(3).Color, ShipStatsDisplay::COLOR_WORSE);
  EXPECT_FALSE(reports.Has("ERROR: !ChangeArrows[lp]"));

  // Without a model the panel reports and shows nothing.
  ShipStatsDisplay empty(&Client, nullptr);
  EXPECT_TRUE(reports.Has("ERROR: !Display"));
  empty.Update(true);
  EXPECT_FALSE(empty.Get_Field(0).Written);
}

TEST_F(ShipStats, HullHalfIsNotRed) {
  Send_Hull(50.0f, 100.0f);
  ShipStatsDisplay stats(&Client, Panel);
  stats.Update(true);
  EXPECT_EQ(stats.Get_Field(0).Color, ShipStatsDisplay::COLOR_EQUAL);
}

TEST_F(ShipStats, ThePictureZoomsWithinBoundsAndTurnsAboutTheShip) {
  ShipEquipPIP picture(&Client);
  auto* ship = new uitest::TestModel("ship");  // a unit sphere at the origin
  picture.Set_Ship(ship);
  const float start = 1.1f * std::sqrt(3.0f);
  EXPECT_NEAR(picture.Get_Camera_Distance(), start, 1e-4f);
  CameraClass* camera = picture.Peek_Camera();
  ASSERT_NE(camera, nullptr);
  EXPECT_NEAR(camera->Get_Transform().Get_Translation().Length(), start, 1e-4f);
  // The light stands beside the camera at the same distance.
  EXPECT_NEAR(picture.Peek_Light()->Get_Transform().Get_Translation().Length(), start, 1e-4f);

  ShipEquipPIPGadget gadget(&picture);
  // Each wheel step is an event of its own (the gadget base stamps its id into the event it fires).
  auto wheel = [&gadget](uint16_t code) {
    InputEvent event;
    event.Code = code;
    return gadget.Fire_Event(event, 0, 0, GADGET_WHEEL);
  };
  EXPECT_TRUE(wheel(257));
  EXPECT_NEAR(picture.Get_Camera_Distance(), start + 0.05f, 1e-4f);
  for (int i = 0; i < 10; ++i) wheel(257);
  EXPECT_NEAR(picture.Get_Camera_Distance(), 2.0f, 1e-4f);
  EXPECT_NEAR(camera->Get_Transform().Get_Translation().Length(), 2.0f, 1e-4f);
  for (int i = 0; i < 40; ++i) wheel(258);
  EXPECT_NEAR(picture.Get_Camera_Distance(), 0.5f, 1e-4f);
  {
    ReportCapture reports;
    EXPECT_FALSE(wheel(300));
    EXPECT_TRUE(reports.Has("ASSERTION FAILED: false"));
  }

  // A trackball drag turns the camera about the centre: the distance stays, the position moves.
  const Vector3 before = camera->Get_Transform().Get_Translation();
  picture.Rotate(0.5f, 0.5f, true);
  picture.Rotate(0.7f, 0.4f, false);
  const Vector3 after = camera->Get_Transform().Get_Translation();
  EXPECT_NEAR(after.Length(), 0.5f, 1e-3f);
  EXPECT_GT((after - before).Length(), 1e-3f);
  picture.Set_Ship(nullptr);
  ship->Release_Ref();
}

// The cursor the picture's gadget asks for reaches the session's software mouse: the turning hand while
// the left button turns the ship, the zoom cursors while the right button zooms (out when the mouse goes
// up, in when it goes down), the pointer again on release.
TEST_F(ShipStats, TheCursorsReachTheSessionsMouse) {
  SoftwareMouseClass mouse;
  struct MouseClient : invtest::TestClient {
    explicit MouseClient(SoftwareMouseClass* m) { SoftwareMouse = m; }
    ~MouseClient() override { SoftwareMouse = nullptr; }
  } client(&mouse);
  ShipEquipPIP picture(&client);
  auto* ship = new uitest::TestModel("ship");
  picture.Set_Ship(ship);
  ShipEquipPIPGadget gadget(&picture);
  struct Step {
    uint32_t Flags;
    float X, Y;
    int Cursor;
  };
  const Step steps[] = {
      {GADGET_LEFT_PRESS, 0.5f, 0.5f, ShipEquipPIPGadget::CURSOR_ROTATE},   // 24
      {GADGET_LEFT_DOWN, 0.6f, 0.5f, ShipEquipPIPGadget::CURSOR_ROTATE},    // turning keeps it
      {GADGET_LEFT_DOWN, 0.7f, 0.4f, ShipEquipPIPGadget::CURSOR_ROTATE},
      {GADGET_LEFT_RELEASE, 0.7f, 0.4f, ShipEquipPIPGadget::CURSOR_NORMAL}, // 2
      {GADGET_RIGHT_PRESS, 0.5f, 0.5f, ShipEquipPIPGadget::CURSOR_ZOOM},    // 22
      {GADGET_RIGHT_DOWN, 0.5f, 0.6f, ShipEquipPIPGadget::CURSOR_ZOOM},     // the first move starts the drag
      {GADGET_RIGHT_DOWN, 0.5f, 0.7f, ShipEquipPIPGadget::CURSOR_ZOOM_IN},  // down: 23
      {GADGET_RIGHT_DOWN, 0.5f, 0.6f, ShipEquipPIPGadget::CURSOR_ZOOM},     // up: 22
      {GADGET_RIGHT_RELEASE, 0.5f, 0.6f, ShipEquipPIPGadget::CURSOR_NORMAL},
  };
  ASSERT_EQ(mouse.Get_Cursor(), -1);
  int n = 0;
  for (const Step& step : steps) {
    gadget.Hit_Test(step.X, step.Y);
    InputEvent event;
    EXPECT_TRUE(gadget.Fire_Event(event, step.X, step.Y, step.Flags)) << "step " << n;
    EXPECT_EQ(mouse.Get_Cursor(), step.Cursor) << "step " << n;
    EXPECT_EQ(gadget.Get_Last_Cursor(), step.Cursor) << "step " << n;
    ++n;
  }
  EXPECT_EQ(GadgetClass::Left_Sticky(), nullptr);
  EXPECT_EQ(GadgetClass::Right_Sticky(), nullptr);
  picture.Set_Ship(nullptr);
  ship->Release_Ref();
}

}  // namespace ship_stats_test
