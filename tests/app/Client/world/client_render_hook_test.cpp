/*
 * Checks which material pass and override flags a render hook puts on the context for a model, and
 * when it defers the drawing. The tests fill a hook through Add_Pass and Remove_Pass, then call
 * the fixture's Draw, which runs Pre_Render, reads what the hook left on the shared Context, and
 * runs Post_Render to take it off again. The last test also installs a local static sort list in
 * QF3D and resets that global state at its end.
 */
#include "app/Client/world/client_render_hook.h"

#include <gtest/gtest.h>

#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/rinfo.h"
#include "engine/core/sortlist.h"
#include "engine/device/matpass.h"
#include "engine/mesh/shader.h"
#include "world_fakes.h"

using namespace worldtest;

namespace {

struct HookDraw : ::testing::Test {
  CameraClass Camera;
  RenderContextClass Context{Camera};
  RecordingRObj* Model = new RecordingRObj();
  MaterialPassClass* A = new MaterialPassClass();
  MaterialPassClass* B = new MaterialPassClass();

  void TearDown() override {
    Model->Release_Ref();
    A->Release_Ref();
    B->Release_Ref();
  }
  // Draws the model through the hook as a scene does; the pass the model saw (null for none) and
  // whether the hook let it draw now.
  struct Seen {
    MaterialPassClass* Pass;
    uint32_t Flags;
    bool Drawn;
  };
  Seen Draw(ClientRenderHookClass& hook) {
    Seen seen{nullptr, 0, false};
    seen.Drawn = hook.Pre_Render(Model, Context);
    // The top pass has to be read before Post_Render, which is expected to bring both the pass
    // count and the flag level back to zero.
    if (Context.Material_Pass_Count() > 0) seen.Pass = Context.Peek_Material_Pass(Context.Material_Pass_Count() - 1);
    seen.Flags = Context.Current_Override_Flags();
    hook.Post_Render(Model, Context);
    EXPECT_EQ(Context.Material_Pass_Count(), 0);
    EXPECT_EQ(Context.Override_Flags_Level(), 0);
    return seen;
  }
};

}  // namespace

TEST_F(HookDraw, TheLastAddedPassIsDrawnAndRemovingItBringsTheOneBefore) {
  ClientRenderHookClass hook;
  EXPECT_EQ(Draw(hook).Pass, nullptr);
  EXPECT_TRUE(Draw(hook).Drawn);

  hook.Add_Pass(A, false);
  hook.Add_Pass(B, false);
  EXPECT_EQ(Draw(hook).Pass, B);
  hook.Remove_Pass(B);
  EXPECT_EQ(Draw(hook).Pass, A);

  // Removing the one behind leaves the front one drawn.
  hook.Add_Pass(B, false);
  hook.Remove_Pass(A);
  EXPECT_EQ(Draw(hook).Pass, B);
  EXPECT_EQ(hook.Pass_Count(), 1u);

  // A pass added twice stays until removed twice; removing an unlisted pass does nothing.
  hook.Add_Pass(B, false);
  // The list holds B twice here, so removing the unlisted A changes nothing and the first
  // Remove_Pass(B) still leaves one B to draw.
  hook.Remove_Pass(A);
  hook.Remove_Pass(B);
  EXPECT_EQ(Draw(hook).Pass, B);
  hook.Remove_Pass(B);
  EXPECT_EQ(Draw(hook).Pass, nullptr);
  hook.Remove_Pass(B);
  EXPECT_EQ(hook.Pass_Count(), 0u);
}

TEST_F(HookDraw, TheHookHoldsAReferenceOnEachEntry) {
  const int before = A->Num_Refs();
  {
    ClientRenderHookClass hook;
    hook.Add_Pass(A, false);
    // The same pass listed twice counts as two references, whatever the hide argument; one goes
    // with Remove_Pass, the other when the hook leaves scope.
    hook.Add_Pass(A, true);
    EXPECT_EQ(A->Num_Refs(), before + 2);
    hook.Remove_Pass(A);
    EXPECT_EQ(A->Num_Refs(), before + 1);
  }
  EXPECT_EQ(A->Num_Refs(), before);
}

TEST_F(HookDraw, HidingTheBaseMeshHoldsOnlyWhileTheEntryIsInFront) {
  ClientRenderHookClass hook;
  // A flag set beforehand shows that the hook adds its bit to the current flags instead of
  // replacing them.
  Context.Current_Override_Flags() = 0x10;
  hook.Add_Pass(A, true);
  Seen seen = Draw(hook);
  EXPECT_EQ(seen.Flags, 0x10u | RenderContextClass::OVERRIDE_MATERIAL_PASSES_ONLY);
  EXPECT_TRUE(seen.Drawn);
  hook.Add_Pass(B, false);
  seen = Draw(hook);
  EXPECT_EQ(seen.Pass, B);
  EXPECT_EQ(seen.Flags, 0x10u);
  hook.Remove_Pass(B);
  EXPECT_EQ(Draw(hook).Flags, 0x10u | RenderContextClass::OVERRIDE_MATERIAL_PASSES_ONLY);
}

TEST_F(HookDraw, AHidingBlendedPassDefersTheObjectToTheStaticSortList) {
  StandardSortListClass sort_list;
  QF3D::Set_Static_Sort_List(&sort_list);
  const ShaderClass blended = ShaderClass::Preset_Alpha_Blend;
  ASSERT_NE(blended.Get_Dest_Blend(), 0u);
  const unsigned level = unsigned(blended.Guess_Sort_Level());
  A->Set_Shader(blended.Get_Bits());
  B->Set_Shader(ShaderClass::Preset_Opaque.Get_Bits());

  struct Case {
    MaterialPassClass* pass;
    bool hide;
    bool lists_on;
    bool drawn_now;
  };
  // Deferral needs a blended shader, the hide argument and lists in use together. The first case
  // has all three; each of the others lacks one and draws at once.
  for (const Case c : {Case{A, true, true, false}, Case{A, false, true, true}, Case{A, true, false, true},
                       Case{B, true, true, true}}) {
    QF3D::Enable_Static_Sort_Lists(c.lists_on);
    ClientRenderHookClass hook;
    hook.Add_Pass(c.pass, c.hide);
    EXPECT_EQ(Draw(hook).Drawn, c.drawn_now);
    EXPECT_EQ(sort_list.Count(level), c.drawn_now ? 0 : 1);
    // Drawn from the list later, with the lists out of use, the object is drawn with its pass.
    QF3D::Enable_Static_Sort_Lists(false);
    Model->Set_Render_Hook(nullptr);
    sort_list.Render_And_Clear(Context);
  }
  QF3D::Enable_Static_Sort_Lists(false);
  QF3D::Reset_Static_Sort_List();
  // Draw calls just the two hook functions, so the single render comes from Render_And_Clear in
  // the deferred case.
  EXPECT_EQ(Model->Renders, 1);
}
