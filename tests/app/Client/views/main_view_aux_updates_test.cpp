// The server's updates of the player's replicated data, as the aux-data message brings them, drive the
// target synchronisation and the camera shake: one update, one new target and one push and one hit;
// once the changes are cleared, nothing new.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Client/figures/charview.h"
#include "app/Client/views/cameraeffects.h"
#include "app/Client/views/main_view_target.h"
#include "app/packet_base/pk.h"
#include "app/Packets/pkauxdata.h"
#include "app/shared/auxdata/object_trees.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "tests/support/aux_update_writer.h"
#include "tests/support/packet_wire.h"
#include "view_test_client.h"

namespace {

using viewtest::ViewTestClient;

std::vector<std::string>& Shown_Targets() {
  static std::vector<std::string> shown;
  return shown;
}

class StillView : public CameraEffectsViewInterface {
 public:
  StillView() : Camera(new CameraClass()) {}
  ~StillView() { Camera->Release_Ref(); }
  CameraClass* Get_Camera() override { return Camera; }
  void Place_Camera() override { Camera->Set_Transform(Matrix3x4::Identity); }
  CameraClass* Camera;
};

// The aux-data message of the object with the server's tree in the tree form.
void Send_Tree(ViewTestClient& client, int32_t id, AuxRecordNode& tree) {
  AuxUpdateWriter writer;
  writer.Send(&tree);
  const std::vector<uint8_t> update = writer.Tree(&tree);
  std::vector<uint8_t> payload;
  for (int i = 0; i < 4; ++i) payload.push_back(uint8_t(uint32_t(id) >> (8 * i)));
  payload.push_back(uint8_t(update.size()));
  payload.push_back(uint8_t(update.size() >> 8));
  payload.insert(payload.end(), update.begin(), update.end());
  const std::vector<uint8_t> bytes = Message_Bytes(AuxDataPacketClass::TYPE, payload);
  std::unique_ptr<PacketClass> message = Packet_From_Bytes(bytes.data(), int(bytes.size()));
  ASSERT_NE(message, nullptr);
  message->Process_Packet(&client);
}

TEST(MainViewAuxUpdates, TheServersUpdateSetsTheTargetAndStartsTheShakes) {
  MainViewTargetHooks target_hooks;
  target_hooks.Get_Shown_Target = [](ClientViewClass*, ClientObjectClass** shown) {
    *shown = nullptr;
    return true;
  };
  target_hooks.Show_Target = [](ClientViewClass*, ClientObjectClass* object, const char* threat, const char*,
                                int32_t level) {
    Shown_Targets().push_back(std::to_string(object != nullptr ? object->Get_Game_ID() : 0) + " " + threat + " " +
                              std::to_string(level));
  };
  const MainViewTargetHooks previous_target = Set_Main_View_Target_Hooks(target_hooks);
  const CameraEffectHooks previous_shake = Set_Camera_Effect_Hooks(CameraEffectHooks{});
  Shown_Targets().clear();

  ViewTestClient client;
  client.Set_Player_ID(77);
  client.Set_Second_Object_ID(77);
  ClientObjectClass* player = client.Enter(1, 77);
  client.Enter(0, 300);
  ClientViewClass view(nullptr);
  StillView still;
  CameraEffectsClass shake(&still, &client);

  std::unique_ptr<AuxRecordNode> server = Create_Aux_Data(1, 77u);
  auto* ship = dynamic_cast<ShipAuxData*>(server.get());
  ASSERT_NE(ship, nullptr);
  ship->TargetGameID->Set(300);
  ship->TargetThreat->Set("Pirate");
  ship->TargetThreatSound->Set("threat_high");
  ship->TargetThreatLevel->Set(4);
  ship->MaxShieldPower->Set(100.0f);
  ship->Shake->ForceX->Set(3.0f);
  ship->Shake->ForceY->Set(4.0f);
  ship->Shake->ForceZ->Set(0.0f);
  ship->Shake->Damage->Set(50.0f);
  Send_Tree(client, 77, *server);

  Main_View_Sync_Target(&view, &client);
  EXPECT_EQ(Shown_Targets(), (std::vector<std::string>{"300 Pirate 4"}));
  QF3D::Sync(1000);
  QF3D::Sync(1100);
  shake.Update();
  ASSERT_EQ(shake.Get_Count(), 2);
  EXPECT_NE(dynamic_cast<ForceShake*>(shake.Peek_Head()), nullptr);
  auto* hit = dynamic_cast<DamageShake*>(shake.Peek_Tail());
  ASSERT_NE(hit, nullptr);
  // The whole tree carries the shields at 0 per cent: nothing stops the hit, which shakes in full.
  EXPECT_FLOAT_EQ(hit->Get_Amplitude(), 0.12f);
  EXPECT_TRUE(shake.Is_Applied());

  // The frame's changes consumed: the same values start nothing new.
  player->Peek_Aux_Data()->Clear_Changed();
  shake.Update();
  EXPECT_LE(shake.Get_Count(), 2);

  Set_Main_View_Target_Hooks(previous_target);
  Set_Camera_Effect_Hooks(previous_shake);
}

}  // namespace
