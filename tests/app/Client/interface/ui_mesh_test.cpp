/*
 * Drives UIMeshClass on a fake clock and checks how it plays, queues and drops animations, and how
 * it finds its model. A test registers models and animations by name, builds a mesh, adds
 * animations, then alternates Frame, which moves the clock, with Update, which makes the mesh act
 * on the elapsed time. Results are read from three sides: the mesh's own counts, the frames and
 * animations last handed to the test model, and the notes sent to observers. Reference counts on
 * the fake animations show that nothing stays held once they have gone.
 */
#include "app/Client/interface/ui_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/app/Client/screens/ui_model_util.h"
#include "tests/support/report_capture.h"

using namespace uitest;

namespace {

class UIMeshTest : public UIModelFixture {
 protected:
  void SetUp() override {
    UIModelFixture::SetUp();
    // The factory runs when a mesh asks for WIN00, and Model then points at the newest one. It
    // holds no reference, so read it only while the mesh that asked for it is alive.
    Add_Model("WIN00", [this] {
      auto* model = new TestModel("WIN00");
      Model = model;
      return model;
    });
  }
  TestModel* Model = nullptr;
};

TEST_F(UIMeshTest, FramesAdvanceWithTheEngineClockAndWrapOrStopAtTheirEnds) {
  Add_Anim("WIN00.open", 12, 10.0f);
  // At 10 frames a second, 1250 ms is 12.5 frames. The loop from 2 to 10 is 8 frames long, so the
  // first case lands on 2 + 4.5 = 6.5 and the reversed loop on 10 - 4.5 = 5.5. The reversed 300 ms
  // case moves 3 frames, from 10 to 7. With 12 frames the last one is 11, which is where both -1
  // cases end.
  struct Case {
    bool cycle, reverse;
    int start, end;
    uint32_t ms;
    float first, after;
  } cases[] = {
      {true, false, 2, 10, 1250, 2.0f, 2.0f + std::fmod(12.5f, 8.0f)},  // 6.5
      {false, false, 2, 10, 1250, 2.0f, 10.0f},                       // held at the end
      {false, true, 2, 10, 300, 10.0f, 7.0f},                         // backwards from the end
      {false, true, 2, 10, 5000, 10.0f, 2.0f},                        // stops at the start
      {false, false, 0, -1, 100000, 0.0f, 11.0f},                     // -1 is the last frame
      {false, false, 40, -1, 100, 11.0f, 11.0f},                      // start clamped to the last frame
      {true, true, 2, 10, 1250, 10.0f, 10.0f + std::fmod(-12.5f, 8.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cycle << c.reverse << " " << c.start << ".." << c.end << " " << c.ms);
    // A new mesh, and so a new model, for each case, which keeps LastFrames down to the one
    // animation under test.
    UIMeshClass mesh("WIN00", 1);
    UIProcAnimClass* anim = mesh.Add_Animation(7, "WIN00.open", c.cycle, false, c.reverse, c.start, c.end);
    EXPECT_FLOAT_EQ(anim->Get_Frame(), c.first);
    Frame(c.ms);
    mesh.Update();
    EXPECT_FLOAT_EQ(anim->Get_Frame(), c.after);
    ASSERT_EQ(Model->LastFrames.size(), 1u);
    EXPECT_FLOAT_EQ(Model->LastFrames[0], c.after);
    EXPECT_EQ(mesh.Get_Running_Count(), 1);  // finished animations without delete-self stay
  }
}

TEST_F(UIMeshTest, QueuedAnimationsOfOneChannelPlayInTurnFrameByFrame) {
  Add_Anim("WIN00.a", 5, 10.0f);
  Add_Anim("WIN00.b", 5, 10.0f);
  UIMeshClass mesh("WIN00", 2);
  NoteLog log;
  mesh.Add_Observer(&log);
  // Both go to channel 1 under key 3. An indexed animation only waits in its channel's queue when
  // added. Update starts it, which is why the running count is still 0 below while the channel is
  // no longer idle.
  UIProcAnimClass* a = mesh.Add_Indexed_Animation(1, 3, "WIN00.a", false, true, false, 0, 2);
  UIProcAnimClass* b = mesh.Add_Indexed_Animation(1, 3, "WIN00.b", false, true, false, 0, 4);
  EXPECT_FALSE(mesh.Is_Channel_Idle(1));
  EXPECT_TRUE(mesh.Is_Channel_Idle(0));
  EXPECT_EQ(mesh.Get_Running_Count(), 0);

  Frame(100);
  mesh.Update();  // a starts and moves to frame 1
  EXPECT_EQ(mesh.Get_Running_Count(), 1);
  EXPECT_FLOAT_EQ(a->Get_Frame(), 1.0f);
  EXPECT_EQ(mesh.Get_Queued_Count(1), 1);
  // Landing exactly on the end frame does not finish an animation. It is still running after this
  // update and finishes on the next step, which would carry it past frame 2.
  Frame(100);
  mesh.Update();  // frame 2, the end, not past it
  EXPECT_FLOAT_EQ(a->Get_Frame(), 2.0f);
  // Emptied so that the codes checked below come from the handover alone.
  log.Notes.clear();

  Frame(100);
  mesh.Update();  // a passes its end and goes; b starts and plays its first step in the same frame
  EXPECT_EQ(mesh.Get_Running_Count(), 1);
  EXPECT_EQ(mesh.Get_Queued_Count(1), 0);
  EXPECT_FLOAT_EQ(b->Get_Frame(), 1.0f);
  ASSERT_EQ(Model->LastAnims.size(), 1u);
  EXPECT_EQ(As_Fake(Model->LastAnims[0])->Name, "WIN00.b");
  // The order matters: the channel is freed before the stop is told, and both come before anything
  // from b, so an observer never hears b start while a still counts as playing.
  std::vector<int> codes;
  for (const auto& n : log.Notes) codes.push_back(n.Code);
  // a: finished (its channel freed), stopped; b: started, new frame 1.
  EXPECT_EQ(codes, (std::vector<int>{3, 2, 1, 0}));
  EXPECT_EQ(log.Notes[3].Value, 1);

  // b stands at frame 1 of 4. Three updates bring it to its end and the fourth passes it, which
  // removes it because it was added with delete-self.
  for (int i = 0; i < 4; ++i) {
    Frame(100);
    mesh.Update();
  }
  EXPECT_EQ(mesh.Get_Running_Count(), 0);
  EXPECT_TRUE(mesh.Is_Channel_Idle(1));
  EXPECT_TRUE(Model->LastAnims.empty());  // nothing running: the model has no animation
  for (const auto& anim : Anims()) EXPECT_EQ(anim->Refs, 1) << anim->Name;  // only the manager's
}

TEST_F(UIMeshTest, FrozenAndSteppedPlayModes) {
  Add_Anim("WIN00.a", 20, 10.0f);
  UIMeshClass mesh("WIN00", 1);
  NoteLog log;
  mesh.Add_Observer(&log);
  UIProcAnimClass* a = mesh.Add_Animation(-1, "WIN00.a", false, false, false, 0, -1);
  mesh.Set_Play_Mode(UIMeshClass::PLAY_FROZEN);
  Frame(500);
  mesh.Update();
  EXPECT_FLOAT_EQ(a->Get_Frame(), 0.0f);
  EXPECT_TRUE(log.Notes.empty());
  EXPECT_EQ(Model->LastAnims.size(), 1u);  // still feeds the blend
  // In normal play 500 ms would be 5 frames. Step mode moves exactly one frame per update whatever
  // the elapsed time, and tells observers of it.
  mesh.Set_Play_Mode(UIMeshClass::PLAY_STEP);
  Frame(500);
  mesh.Update();
  EXPECT_FLOAT_EQ(a->Get_Frame(), 1.0f);
  ASSERT_EQ(log.Notes.size(), 1u);
  EXPECT_EQ(log.Notes[0].Code, 0);
  EXPECT_EQ(log.Notes[0].Value, 1);
}

TEST_F(UIMeshTest, LoopOfOneFrameHoldsItsFrame) {
  Add_Anim("WIN00.a", 20, 10.0f);
  UIMeshClass mesh("WIN00", 1);
  // Start and end are equal, so the loop length is 0, and wrapping with fmod by 0 would give NaN.
  // The frame must stay at 5 however much time passes.
  UIProcAnimClass* a = mesh.Add_Animation(-1, "WIN00.a", true, false, false, 5, 5);
  for (int i = 0; i < 3; ++i) {
    Frame(250);
    mesh.Update();
    EXPECT_FLOAT_EQ(a->Get_Frame(), 5.0f);
  }
  ASSERT_EQ(Model->LastFrames.size(), 1u);
  EXPECT_FALSE(std::isnan(Model->LastFrames[0]));
}

TEST_F(UIMeshTest, BadAnimationsAreReportedAndDropped) {
  Add_Anim("WIN00.a", 10, 10.0f);
  ReportCapture reports;
  UIMeshClass mesh("WIN00", 1);
  // An unknown animation name is reported but still takes a place among the running ones, so the
  // count below is 2 until the next Update drops it.
  mesh.Add_Animation(-1, "WIN00.none", false, false, false, 0, -1);
  EXPECT_TRUE(reports.Has("!anim"));
  // Two contradictions in one call. Cycling together with delete-self is settled by giving up the
  // cycle, and a start of 8 after an end of 3 by swapping the two.
  UIProcAnimClass* swapped = mesh.Add_Animation(-1, "WIN00.a", true, true, false, 8, 3);
  EXPECT_TRUE(reports.Has("Cycle && DeleteSelf"));
  EXPECT_TRUE(reports.Has("StartFrame > EndFrame"));
  EXPECT_EQ(swapped->Get_Start_Frame(), 3);
  EXPECT_EQ(swapped->Get_End_Frame(), 8);
  EXPECT_FALSE(swapped->Is_Cycle());
  // The mesh has one channel, so index 4 is out of range: nothing is queued and the caller gets
  // null.
  EXPECT_EQ(mesh.Add_Indexed_Animation(4, 0, "WIN00.a", false, false, false, 0, -1), nullptr);
  EXPECT_EQ(mesh.Get_Running_Count(), 2);
  Frame(10);
  mesh.Update();
  EXPECT_EQ(mesh.Get_Running_Count(), 1);  // the one without an animation went
}

TEST_F(UIMeshTest, KeysRemoveRunningAndCancelQueuedAnimations) {
  Add_Anim("WIN00.a", 10, 10.0f);
  UIMeshClass mesh("WIN00", 2);
  NoteLog log;
  mesh.Add_Observer(&log);
  mesh.Add_Animation(1, "WIN00.a", true, false, false, 0, -1);
  mesh.Add_Animation(2, "WIN00.a", true, false, false, 0, -1);
  mesh.Add_Indexed_Animation(0, 1, "WIN00.a", false, false, false, 0, -1);
  mesh.Add_Indexed_Animation(1, 2, "WIN00.a", false, false, false, 0, -1);
  mesh.Update();  // both queued ones start
  EXPECT_EQ(mesh.Get_Running_Count(), 4);
  // Key 1 is on one direct animation and on the one playing in channel 0. Both go, and the two
  // with key 2 stay, one of them in channel 1.
  mesh.Remove_Animations_With_Key(1);
  EXPECT_EQ(mesh.Get_Running_Count(), 2);
  EXPECT_TRUE(mesh.Is_Channel_Idle(0));
  EXPECT_FALSE(mesh.Is_Channel_Idle(1));
  mesh.Add_Indexed_Animation(1, 5, "WIN00.a", false, false, false, 0, -1);
  mesh.Add_Indexed_Animation(1, 6, "WIN00.a", false, false, false, 0, -1);
  // Key 5 takes only its own entry and leaves key 6 waiting. The key -1 below matches every
  // waiting entry.
  mesh.Cancel_Queued(5);
  EXPECT_EQ(mesh.Get_Queued_Count(1), 1);
  mesh.Cancel_Queued(-1);
  EXPECT_EQ(mesh.Get_Queued_Count(1), 0);
  log.Notes.clear();
  mesh.Clear_Animations();
  EXPECT_EQ(mesh.Get_Running_Count(), 0);
  EXPECT_EQ(log.Notes.size(), 2u);  // two stops
  EXPECT_TRUE(mesh.Is_Channel_Idle(1));
  EXPECT_EQ(Anims()[0]->Refs, 1);
}

TEST_F(UIMeshTest, StoppingAKeyDropsItsWaitingAndRunningAnimations) {
  Add_Anim("WIN00.a", 10, 10.0f);
  // Per case: the key stopped, then what is left running and waiting on channel 0.
  struct Case {
    int Key;
    int Running, Queued;
  } cases[] = {{1, 1, 1}, {2, 1, 1}, {-1, 0, 0}, {9, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Key);
    UIMeshClass mesh("WIN00", 1);
    mesh.Add_Animation(1, "WIN00.a", true, false, false, 0, -1);
    mesh.Add_Indexed_Animation(0, 2, "WIN00.a", false, false, false, 0, -1);
    mesh.Add_Indexed_Animation(0, 1, "WIN00.a", false, false, false, 0, -1);
    mesh.Add_Indexed_Animation(0, 2, "WIN00.a", false, false, false, 0, -1);
    mesh.Update();  // the first queued one (key 2) starts
    ASSERT_EQ(mesh.Get_Running_Count(), 2);
    ASSERT_EQ(mesh.Get_Queued_Count(0), 2);
    mesh.Stop_Animations(c.Key);
    EXPECT_EQ(mesh.Get_Running_Count(), c.Running);
    EXPECT_EQ(mesh.Get_Queued_Count(0), c.Queued);
  }
}

// An observer that empties the mesh (or swaps its model) when told of a given code.
struct Clearer : UIMeshObserver {
  int Code;
  bool SwapModel;
  int Calls = 0;
  Clearer(int code, bool swap) : Code(code), SwapModel(swap) {}
  void On_Mesh_Event(UIMeshClass& mesh, const UIMeshNotification& note) override {
    // Calls goes up only for notes with the wanted code, and only the first of them acts. Later
    // ones are counted but leave the mesh alone.
    if (note.Code != Code || Calls++ > 0) return;
    if (SwapModel) {
      mesh.Set_Model("WIN00", 1);
    } else {
      mesh.Clear_Animations();
    }
  }
};

TEST_F(UIMeshTest, ObserversMayRemoveAnimationsWhileTheyPlay) {
  Add_Anim("WIN00.a", 10, 10.0f);
  // Code 0, a new frame, fires in the first update. Code 3, a finished animation, fires in the
  // second, when the first queued one passes frame 1. Either way the observer changes the mesh in
  // the middle of its Update.
  for (int code : {0, 3}) {
    for (bool swap : {false, true}) {
      SCOPED_TRACE(testing::Message() << code << swap);
      UIMeshClass mesh("WIN00", 1);
      Clearer clearer(code, swap);
      mesh.Add_Observer(&clearer);
      mesh.Add_Indexed_Animation(0, 1, "WIN00.a", false, true, false, 0, 1);
      mesh.Add_Indexed_Animation(0, 1, "WIN00.a", false, true, false, 0, 1);
      mesh.Add_Animation(2, "WIN00.a", true, false, false, 0, -1);
      for (int i = 0; i < 4; ++i) {
        Frame(100);
        mesh.Update();
      }
      EXPECT_EQ(clearer.Calls > 0, true);
      // The cycling animation never ends by itself, so a count of 0 shows that the observer's call
      // removed it.
      EXPECT_EQ(mesh.Get_Running_Count(), 0);
    }
  }
  EXPECT_EQ(Anims()[0]->Refs, 1);
}

TEST_F(UIMeshTest, SubObjectsByDottedPathAndMissingModels) {
  Add_Model("PANEL", [] {
    auto* panel = new TestModel("PANEL");
    auto* frame = new TestModel("FRAME");
    auto* knob = new TestModel("KNOB");
    // The parent keeps its own reference to a sub-object, so the builder gives up the one from
    // new.
    frame->Add_Sub_Object(knob);
    knob->Release_Ref();
    panel->Add_Sub_Object(frame);
    frame->Release_Ref();
    return panel;
  });
  UIMeshClass mesh("PANEL", 0);
  RenderObjClass* knob = mesh.Find_Sub_Object("FRAME.KNOB");
  ASSERT_NE(knob, nullptr);
  EXPECT_STREQ(knob->Get_Name(), "KNOB");
  knob->Release_Ref();
  // A trailing dot asks for a sub-object with an empty name, which is not found, rather than
  // returning FRAME itself.
  EXPECT_EQ(mesh.Find_Sub_Object("FRAME."), nullptr);
  EXPECT_EQ(mesh.Find_Sub_Object("FRAME.NONE"), nullptr);

  ReportCapture reports;
  UIMeshClass none("NOPE", 2);
  EXPECT_TRUE(reports.Has("!InterfaceMesh"));
  EXPECT_EQ(none.Peek_Render_Obj(), nullptr);
  none.Update();  // harmless

  reports.Clear();
  UIMeshClass track("TRACK", static_cast<void*>(nullptr));
  EXPECT_TRUE(reports.Has("client"));
  int client = 0;
  UIMeshClass no_list("TRACK", &client);
  EXPECT_TRUE(reports.Has("list"));
  EXPECT_EQ(no_list.Peek_Render_Obj(), nullptr);
  EXPECT_TRUE(no_list.Is_Channel_Idle(0));

  // A client whose track list knows the name hands over the track's object; one without an object
  // for it is reported.
  UIMeshHooks hooks = Get_UI_Mesh_Hooks();
  // Returning 0 means the track list knows the name. For LIST_ONLY the object pointer is left
  // unset, which is the case reported as a mesh that can't be found. Only this hook is replaced;
  // the others keep their values from the copy.
  hooks.Create_Track_Object = [](void*, const char* name, RenderObjClass** object) {
    if (std::strcmp(name, "LIST_ONLY") == 0) return 0;
    if (std::strcmp(name, "BEACON") != 0) return 1;
    *object = new TestModel(name);
    return 0;
  };
  Set_UI_Mesh_Hooks(hooks);
  reports.Clear();
  UIMeshClass beacon("BEACON", &client);
  ASSERT_NE(beacon.Peek_Render_Obj(), nullptr);
  EXPECT_STREQ(beacon.Peek_Render_Obj()->Get_Name(), "BEACON");
  EXPECT_EQ(beacon.Get_Channel_Count(), 1);
  EXPECT_EQ(reports.Count(), 0u);
  UIMeshClass hollow("LIST_ONLY", &client);
  EXPECT_TRUE(reports.Contains("Can't find mesh"));
  EXPECT_EQ(hollow.Peek_Render_Obj(), nullptr);
}

}  // namespace
