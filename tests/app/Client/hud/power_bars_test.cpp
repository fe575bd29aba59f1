// The energy, shield and hull bars on a model whose bar faces scroll (written by the model builder with
// a linear-offset mapping, as the sample cockpit carries them): each bar and its trail bind to their
// faces and slide them by the value, the values and "UI_POWER" tooltips come from the ship's replicated
// values, a bar falling low speaks once, and watching another object empties the bars at once and
// silently.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Qflib/bytesource.h"
#include "Qflib/ini.h"
#include "app/Client/hud/power_bars.h"
#include "app/Client/interface/gadget.h"
#include "app/Client/world/client_object.h"
#include "app/shared/auxdata/delta_time.h"
#include "app/shared/auxdata/object_trees.h"
#include "engine/core/rendobj.h"
#include "engine/device/mapper.h"
#include "engine/mesh/matinfo.h"
#include "engine/mesh/vertmat.h"
#include "tests/app/Client/world/rs_fixtures.h"
#include "sample_gen/q3d_builder.h"

namespace powerbarstest {

const char* const POWER_TIPS =
    "[UI_POWER]\nENERGY=Energy %d/%d\nNO_ENERGY=No energy\nSHIELDS=Shields %d/%d\nNO_SHIELDS=No shields\n"
    "HULL=Hull %d/%d\nNO_HULL=No hull\n";

class PowerBars : public rstest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    auto ini = std::make_unique<INIClass>();
    BufferSourceClass source(POWER_TIPS, int(std::char_traits<char>::length(POWER_TIPS)));
    ini->Load(source);
    Set_Tool_Tip_Database(std::move(ini));
  }
  void TearDown() override {
    if (Model != nullptr) Model->Release_Ref();
    Set_Tool_Tip_Database(nullptr);
    WorldTest::TearDown();
  }
  // A model "BARS" with a bar and its trail for each kind listed, their faces scrolling (or not).
  void Make_Model(const std::vector<std::string>& kinds, bool scrolling) {
    Q3DModel model;
    model.Name = "BARS";
    model.Tree = Q3DTree("BARS");
    float y = 0.0f;
    for (const std::string& kind : kinds) {
      for (const char* which : {"_bar0", "_bar1"}) {
        Q3DMesh face = Make_Quad(0, 0, 36, 5);
        face.Name = kind + which;
        face.Container = "BARS";
        Q3DVertexMaterial material;
        material.Name = "bar";
        if (scrolling) material.Mappers[0] = Q3DMapper::Linear_Offset(0, 0, 0, 0, 1, 0.01f);
        face.Materials = {material};
        face.Textures = {"bar.tga"};
        model.Add_Part(face, 0, {0, y, 0});
      }
      y -= 10.0f;
    }
    ByteVector bytes;
    std::string error;
    ASSERT_TRUE(Encode_Model(model, bytes, &error)) << error;
    Folder.Write_Bytes("BARS.Q3D", bytes);
    Load_Model("BARS");
    Model = Assets->Create_Render_Obj("BARS");
    ASSERT_NE(Model, nullptr);
  }
  // Where the face of a gauge's bar shows its picture (the offset its mapper holds).
  static Vector2 Face_Offset(EnergyGaugeGadgetClass* gauge) {
    RenderObjClass* bar = gauge->Get_Render_Object();
    if (bar == nullptr) return {-1, -1};
    MaterialInfoClass* info = bar->Get_Material_Info();
    if (info == nullptr) return {-1, -1};
    const VertexMaterialClass* material = info->Peek_Vertex_Material(0);
    TextureMapperClass* mapper = material != nullptr ? material->Peek_Mapper(0) : nullptr;
    info->Release_Ref();
    if (mapper == nullptr || mapper->Mapper_ID() != TextureMapperClass::MAPPER_ID_LINEAR_OFFSET) return {-1, -1};
    return static_cast<LinearOffsetTextureMapperClass*>(mapper)->Get_Current_Offset();
  }
  ShipAuxData* Ship_Data(ClientObjectClass& ship) { return dynamic_cast<ShipAuxData*>(ship.Peek_Aux_Data()); }
  static void Set_Level(DeltaInterpolatorClass* ramp, float value) {
    ramp->ChangePerTick.Set(0.0f);
    ramp->StartValue.Set(value);
  }
  RenderObjClass* Model = nullptr;
};

TEST_F(PowerBars, ScrollingFacesFollowTheShipsValuesAndTooltips) {
  Make_Model({"reactor", "shield", "hull"}, true);
  PowerBarsClass bars(Model, LayerClass(), nullptr, 0);
  for (int i = 0; i < PowerBarsClass::GAUGE_COUNT; ++i) {
    EXPECT_TRUE(bars.Peek_Gauge(i)->Has_Bar()) << i;
    EXPECT_TRUE(bars.Peek_Gauge(i)->Has_Trail()) << i;
    EXPECT_FLOAT_EQ(Face_Offset(bars.Peek_Gauge(i)).y, 0.0f) << "empty at first: " << i;
    bars.Peek_Gauge(i)->Set_State_Bits(GADGET_STATE_TOOLTIP_SHOWN, true);
  }
  ClientObjectClass ship(nullptr, 1, 300);
  ShipAuxData* data = Ship_Data(ship);
  ASSERT_NE(data, nullptr);
  bars.Observe(&ship);

  struct Case {
    float Energy, MaxEnergy, Shield, MaxShield, Hull, MaxHull;
    float EnergyBar, ShieldBar, HullBar;
    const char *EnergyTip, *ShieldTip, *HullTip;
  };
  const Case cases[] = {
      {0.5f, 200, 0.8f, 50, 150, 200, 0.5f, 0.8f, 0.75f, "Energy 100/200", "Shields 40/50", "Hull 150/200"},
      // More hull points than the maximum: a full bar and the maximum; no shield generator: "No shields"
      // whatever the shield reads.
      {1.0f, 200, 0.9f, 0, 250, 200, 1.0f, 0.9f, 1.0f, "Energy 200/200", "No shields", "Hull 200/200"},
      // A maximum under 1: an empty hull bar with 0 of 0.
      {0.0f, 0, 0.0f, 50, 3, 0.5f, 0.0f, 0.0f, 0.0f, "Energy 0/0", "Shields 0/50", "Hull 0/0"},
  };
  for (const Case& c : cases) {
    Set_Level(data->EnergyPercent, c.Energy);
    data->MaxEnergyPower->Set(c.MaxEnergy);
    Set_Level(data->ShieldPercent, c.Shield);
    data->MaxShieldPower->Set(c.MaxShield);
    data->HullPoints->Set(c.Hull);
    data->MaxHullPoints->Set(c.MaxHull);
    bars.Update_Power_Bars(nullptr);
    const float wanted[] = {c.EnergyBar, c.ShieldBar, c.HullBar};
    const char* tips[] = {c.EnergyTip, c.ShieldTip, c.HullTip};
    for (int i = 0; i < PowerBarsClass::GAUGE_COUNT; ++i) {
      EXPECT_FLOAT_EQ(bars.Peek_Gauge(i)->Get_Value(), wanted[i]) << i << " " << c.HullTip;
      EXPECT_NEAR(Face_Offset(bars.Peek_Gauge(i)).y, wanted[i] * GaugeGadgetClass::V_RANGE, 1e-6f) << i;
      ASSERT_NE(bars.Peek_Gauge(i)->Get_Tool_Tip(), nullptr);
      EXPECT_STREQ(bars.Peek_Gauge(i)->Get_Tool_Tip(), tips[i]);
    }
  }
  // A tooltip that is not showing is left as it was.
  bars.Peek_Gauge(PowerBarsClass::HULL)->Set_State_Bits(GADGET_STATE_TOOLTIP_SHOWN, false);
  data->HullPoints->Set(100.0f);
  data->MaxHullPoints->Set(200.0f);
  bars.Update_Power_Bars(nullptr);
  EXPECT_FLOAT_EQ(bars.Peek_Gauge(PowerBarsClass::HULL)->Get_Value(), 0.5f);
  EXPECT_STREQ(bars.Peek_Gauge(PowerBarsClass::HULL)->Get_Tool_Tip(), "Hull 0/0");
  bars.Observe(nullptr);
}

TEST_F(PowerBars, ABarFallingLowSpeaksOnceEachTimeWithItsOwnVoice) {
  Make_Model({"reactor", "shield", "hull"}, true);
  PowerBarsClass bars(Model, LayerClass(), nullptr, 0);
  EnergyGaugeGadgetClass* energy = bars.Peek_Gauge(PowerBarsClass::ENERGY);
  EnergyGaugeGadgetClass* hull = bars.Peek_Gauge(PowerBarsClass::HULL);
  // Down through the threshold once, on while low, up and down through it again.
  const struct {
    float Value;
    int Warnings;
  } steps[] = {{0.9f, 0}, {0.3f, 0}, {0.25f, 0}, {0.2f, 1}, {0.1f, 1}, {0.0f, 1}, {0.6f, 1}, {0.24f, 2}};
  for (const auto& step : steps) {
    energy->Set_Value(step.Value);
    EXPECT_EQ(energy->Get_Warning_Count(), step.Warnings) << step.Value;
  }
  EXPECT_EQ(energy->Get_Last_Warning(), "TALK_PROPULSION_ENERGY_LOW_1.wav");
  hull->Set_Value(1.0f);
  hull->Set_Value(0.1f);
  EXPECT_EQ(hull->Get_Warning_Count(), 1);
  EXPECT_EQ(hull->Get_Last_Warning(), "TALK_HULL_ENERGY_LOW_1.wav") << "the hull speaks with its own voice";
  EXPECT_EQ(bars.Peek_Gauge(PowerBarsClass::SHIELD)->Get_Voice(), std::string("SHIELD"));
}

TEST_F(PowerBars, AnotherObjectEmptiesEveryBarAtOnceAndSilently) {
  Make_Model({"reactor", "shield", "hull"}, true);
  PowerBarsClass bars(Model, LayerClass(), nullptr, 0);
  ClientObjectClass first(nullptr, 1, 300), second(nullptr, 1, 301);
  ShipAuxData* data = Ship_Data(first);
  Set_Level(data->EnergyPercent, 0.9f);
  Set_Level(data->ShieldPercent, 0.9f);
  data->HullPoints->Set(180.0f);
  data->MaxHullPoints->Set(200.0f);
  bars.Observe(&first);
  bars.Update_Power_Bars(nullptr);
  ASSERT_FLOAT_EQ(bars.Peek_Gauge(PowerBarsClass::HULL)->Get_Value(), 0.9f);

  bars.Observe(&second);
  EXPECT_EQ(bars.Peek_Object(), &second);
  const char* empty[] = {"No energy", "No shields", "No hull"};
  for (int i = 0; i < PowerBarsClass::GAUGE_COUNT; ++i) {
    EnergyGaugeGadgetClass* gauge = bars.Peek_Gauge(i);
    EXPECT_FLOAT_EQ(gauge->Get_Value(), 0.0f) << i;
    EXPECT_FLOAT_EQ(gauge->Get_Trail_Value(), 0.0f) << "the trail does not linger from the last object: " << i;
    EXPECT_FLOAT_EQ(Face_Offset(gauge).y, 0.0f) << i;
    EXPECT_STREQ(gauge->Get_Tool_Tip(), empty[i]);
    EXPECT_EQ(gauge->Get_Warning_Count(), 0) << "emptied for another object, not running low: " << i;
  }
  // The second object's values arrive with the first update; the bars fill from empty without a word.
  Set_Level(Ship_Data(second)->EnergyPercent, 0.4f);
  bars.Update_Power_Bars(nullptr);
  EXPECT_FLOAT_EQ(bars.Peek_Gauge(PowerBarsClass::ENERGY)->Get_Value(), 0.4f);
  EXPECT_EQ(bars.Peek_Gauge(PowerBarsClass::ENERGY)->Get_Warning_Count(), 0);
  bars.Observe(nullptr);
}

TEST_F(PowerBars, AModelWithoutHullBarsShowsEnergyAndShieldsOnly) {
  Make_Model({"reactor", "shield"}, true);
  PowerBarsClass bars(Model, LayerClass(), nullptr, 0);
  EXPECT_TRUE(bars.Peek_Gauge(PowerBarsClass::ENERGY)->Has_Bar());
  EXPECT_TRUE(bars.Peek_Gauge(PowerBarsClass::SHIELD)->Has_Bar());
  EnergyGaugeGadgetClass* hull = bars.Peek_Gauge(PowerBarsClass::HULL);
  EXPECT_FALSE(hull->Has_Bar());
  ClientObjectClass ship(nullptr, 1, 300);
  bars.Observe(&ship);
  EXPECT_STREQ(bars.Peek_Gauge(PowerBarsClass::SHIELD)->Get_Tool_Tip(), "No shields");
  EXPECT_STREQ(hull->Get_Tool_Tip(), "Hull 0/0") << "the missing gauge is left alone";
  Ship_Data(ship)->HullPoints->Set(5.0f);
  Ship_Data(ship)->MaxHullPoints->Set(10.0f);
  bars.Update_Power_Bars(nullptr);
  EXPECT_FLOAT_EQ(hull->Get_Value(), -1.0f) << "nothing stored without its bar";
  bars.Observe(nullptr);
}

}  // namespace powerbarstest
