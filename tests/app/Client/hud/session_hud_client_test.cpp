// The in-game windows' questions answered by a real space client: neutral answers without a session or
// a view, the session's own view, mouse, character models, objects, player record and polygon budget
// once they exist, and an avatar picture bound through it showing the object the record names.

#include <gtest/gtest.h>

#include <cstdint>

#include "app/Client/figures/avatar.h"
#include "app/Client/figures/charview.h"
#include "app/Client/hud/avatar_pip.h"
#include "app/Client/hud/session_hud_client.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/software_mouse.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/kernel/options.h"
#include "app/shared/auxdata/player_records.h"
#include "app/shared/avatar_desc.h"
#include "engine/core/scene.h"
#include "hud_fixtures.h"
#include "tests/engine/core/core_test_util.h"
#include "tests/support/report_capture.h"

namespace {

// The session with the pieces its Init builds put in place by the test.
class HudTestSession : public SpaceClientClass {
 public:
  HudTestSession() : SpaceClientClass(nullptr, Absent_Session_Areas()) {}
  // The mouse belongs to the test and is gone by now, because it was declared after the session.
  // This body runs before the base destructor, so the base no longer finds the pointer.
  ~HudTestSession() override { SoftwareMouse = nullptr; }
  void Use_Mouse(SoftwareMouseClass* mouse) { SoftwareMouse = mouse; }
  // Makes a record into which no value has come yet; tests set the fields they need.
  PlayerRecordClass* Build_Player_Record() {
    PlayerData = std::make_unique<PlayerRecordClass>();
    PlayerData->Attach_As_Root();
    return PlayerData.get();
  }
  // The session keeps the object. The caller's own reference to the model is not used up and still
  // has to be released by the test.
  ClientObjectClass* Add_Object_With_Model(int32_t id, RenderObjClass* model) {
    auto* object = new ClientObjectClass(Get_Object_Session(), 0, id);
    object->Set_Render_Obj(model, -1, 1.0f);
    Add_Object(object);
    return object;
  }
};

// Brings up the engine first and then the options, and takes them down in reverse. Sessions made
// in a test body live wholly between the two.
class SessionHudClientTest : public coretest::RecordingEngine {
 protected:
  void SetUp() override {
    RecordingEngine::SetUp();
    OptionsClass::Create_Instance();
  }
  void TearDown() override {
    OptionsClass::Destroy_Instance();
    RecordingEngine::TearDown();
  }
  ReportCapture Reports;
};

// The two answers that hang on the current view. They are checked both before a view was ever set
// and after one was taken away.
void Expect_Neutral_View_Answers(SessionHudClient& hud) {
  EXPECT_FALSE(hud.Has_Current_View());
  EXPECT_EQ(hud.Get_PIP_View(), nullptr);
}

}  // namespace

TEST_F(SessionHudClientTest, WithoutASessionOrItsPiecesEveryAnswerIsNeutral) {
  // One has no session at all, the other a session without view, mouse or record. Both have to
  // pass the same checks.
  SessionHudClient none(nullptr);
  HudTestSession session;
  SessionHudClient bare(&session);
  for (SessionHudClient* hud : {&none, &bare}) {
    Expect_Neutral_View_Answers(*hud);
    EXPECT_EQ(hud->Get_Software_Mouse(), nullptr);
    EXPECT_EQ(hud->Find_Avatar(5), nullptr);
    EXPECT_EQ(hud->Find_Object(5), nullptr);
    EXPECT_FALSE(hud->Has_Aux_Data());
    // A value that no answer here would give, so a write to it would show.
    int32_t id = -3;
    EXPECT_FALSE(hud->Get_PIP_Avatar_ID(id));
    EXPECT_EQ(id, -3) << "a missing id leaves the caller's value alone";
  }
  // Without a session there is no value to follow, so the budget is 0.
  EXPECT_EQ(none.Get_Poly_Budget(), 0);
  // The budget is the session's clamped registry value, and follows it.
  EXPECT_EQ(bare.Get_Poly_Budget(), session.PolyBudget);
  // Changed after the client was bound, so an answer copied at that time would fail the next
  // check.
  session.PolyBudget = 24000;
  EXPECT_EQ(bare.Get_Poly_Budget(), 24000);
}

TEST_F(SessionHudClientTest, TheSessionsViewMouseModelsObjectsAndRecordAreHandedOn) {
  HudTestSession session;
  SessionHudClient hud(&session);
  SoftwareMouseClass mouse;
  session.Use_Mouse(&mouse);
  ClientViewClass view(nullptr);
  session.Set_Current_View(&view);

  EXPECT_TRUE(hud.Has_Current_View());
  // The cast brings the view to the type the client hands out, since a base part need not have the
  // same address as the whole object.
  EXPECT_EQ(hud.Get_PIP_View(), static_cast<UIViewClass*>(&view)) << "the game view draws the pictures itself";
  EXPECT_EQ(hud.Get_Software_Mouse(), &mouse);

  auto* model = new hudtest::BoxObj(2, 2, 2);
  ClientObjectClass* object = session.Add_Object_With_Model(40, model);
  // The object holds a reference of its own, so the model lives on after the test gives up its
  // own.
  model->Release_Ref();
  EXPECT_EQ(hud.Find_Object(40), static_cast<ClientObjectInterface*>(object));
  EXPECT_EQ(hud.Find_Object(41), nullptr);

  session.Set_Avatar_Description(9, AvatarDescClass{});
  AvatarClass* avatar = hud.Find_Avatar(9);
  ASSERT_NE(avatar, nullptr);
  // Asking the session gives the very same avatar, not a second one built for this call.
  EXPECT_EQ(avatar, session.Find_Avatar(9));
  EXPECT_TRUE(avatar->Is_Built()) << "looked up through the session, the model is built";
  EXPECT_EQ(hud.Find_Avatar(10), nullptr);

  // The record exists before its avatar id has come; a value counts once received.
  PlayerRecordClass* record = session.Build_Player_Record();
  EXPECT_TRUE(hud.Has_Aux_Data());
  int32_t id = -3;
  EXPECT_FALSE(hud.Get_PIP_Avatar_ID(id));
  EXPECT_EQ(id, -3);
  // Setting the value marks it as received, and from here on the id is answered.
  record->PIPAvatarID->Set(77);
  EXPECT_TRUE(hud.Get_PIP_Avatar_ID(id));
  EXPECT_EQ(id, 77);

  // Leaving the view takes the view's answers back; the session's tables stay.
  session.Set_Current_View(nullptr);
  Expect_Neutral_View_Answers(hud);
  EXPECT_EQ(hud.Find_Object(40), static_cast<ClientObjectInterface*>(object));
  EXPECT_TRUE(hud.Get_PIP_Avatar_ID(id));
}

TEST_F(SessionHudClientTest, AnAvatarPictureBoundToTheSessionShowsWhatThePlayerRecordNames) {
  HudTestSession session;
  SessionHudClient hud(&session);
  ClientViewClass view(nullptr);
  ASSERT_TRUE(view.Init());
  session.Set_Current_View(&view);
  auto* model = new hudtest::BoxObj(10, 4, 2);
  session.Add_Object_With_Model(77, model);
  // The number 77 ties the two together: the object carries it and the record names it as the
  // picture to show.
  session.Build_Player_Record()->PIPAvatarID->Set(77);
  session.PolyBudget = 20000;
  OptionsClass::Get_Instance()->Find_Bool("Graphics_Default")->Value = true;

  auto* host = new hudtest::BoxObj(100, 50);
  {
    // The picture lives only in this block, so it is gone before the view is taken from the
    // session and shut down.
    AvatarPIPClass pip;
    ASSERT_TRUE(pip.Init(&hud, host, false));
    EXPECT_EQ(pip.Peek_View(), static_cast<UIViewClass*>(&view));
    LocalInterfaceSort sort(&view, true);
    // No avatar is passed in, so the picture goes by the record's id 77. False is no failure here:
    // the model is shown all the same, as the next checks prove.
    EXPECT_FALSE(pip.Show_Avatar(nullptr, 0, nullptr)) << "an object, not a character";
    EXPECT_EQ(pip.Peek_Model(), model);
    EXPECT_TRUE(view.Has_PIP_Scene(pip.Peek_Scene()));
    EXPECT_FLOAT_EQ(pip.Get_Poly_Budget(), 2000.0f);  // a tenth of the session's budget
    // Takes the scene out of the view, but the picture keeps the scene itself, so it can still be
    // asked for below.
    pip.Clear_Avatar();
    EXPECT_FALSE(view.Has_PIP_Scene(pip.Peek_Scene()));
  }
  session.Set_Current_View(nullptr);
  AvatarPIPClass unbound;
  // The same client and host worked above. Only the missing view makes Init refuse, and the
  // refusal is reported.
  EXPECT_FALSE(unbound.Init(&hud, host, false));
  EXPECT_TRUE(Reports.Contains("!Client->CurrentView"));
  host->Release_Ref();
  // The reference from the start of the test, held apart from the one the session's object has.
  model->Release_Ref();
  view.Shutdown();
}
