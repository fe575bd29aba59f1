/*
 * Checks how effects are hung on the named bones of a model: engine trails, ship damage effects,
 * mob damage effects with their looping sound, and the emitter entries of the client mesh hooks.
 * The fixtures register small prototypes under the names the code asks for, call one attach
 * function, then read back which objects sit on which bone. Sounds and effect ids leave through a
 * hook table, which the tests fill with lambdas that write to static logs. That table outlives a
 * single test, so hooks are installed before the call under test and put back to defaults
 * afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Client/client_particle_hooks.h"
#include "app/Client/figures/shiputils.h"
#include "engine/device/texture.h"
#include "engine/models/particles/particle_buffer.h"
#include "engine/models/particles/particle_emitter.h"
#include "ship_fixtures.h"
#include "tests/engine/models/particle_fixtures.h"
#include "tests/support/report_capture.h"

using namespace shiptest;
using Names = std::vector<std::string>;

TEST(ShipEffectNaming, BoneAndEffectNames) {
  // An engine point is "eng" in either case plus one digit and nothing more: "ENG9" passes,
  // "eng10" fails on its second digit and "xeng1" on its first letter.
  const std::pair<const char*, bool> engines[] = {{"eng1", true}, {"ENG9", true}, {"eng10", false},
                                                  {"eng", false}, {"engx", false}, {"xeng1", false}};
  for (const auto& [name, yes] : engines) EXPECT_EQ(Is_Engine_Point(name), yes) << name;
  // The result is the digit after "part0q" when it is 0 to 3 and ends the name; anything else
  // gives -1, so "part0q4" and "part0q1x" belong to no quadrant.
  const std::pair<const char*, int> quadrants[] = {{"part0q0", 0}, {"PART0Q3", 3}, {"part0q4", -1},
                                                   {"part0q1x", -1}, {"part0q", -1}, {"part1q1", -1}};
  for (const auto& [name, q] : quadrants) EXPECT_EQ(Damage_Quadrant_Of(name), q) << name;
  EXPECT_TRUE(Is_Exhaust_Bone("ExHaust_left"));
  EXPECT_TRUE(Is_Mount_Bone("TRACTOR"));
  EXPECT_TRUE(Is_Mount_Bone("~Weap_03"));
  // The underscore is part of the mount prefix, so "~weap" alone is refused while "~Weap_03" is
  // accepted.
  EXPECT_FALSE(Is_Mount_Bone("~weap"));
  EXPECT_TRUE(Is_Damage_Effect("D4M_fire01"));
  EXPECT_TRUE(Is_Damage_Effect("MobDamRed1"));
  EXPECT_FALSE(Is_Damage_Effect("p-eng1"));
  // A null name is an allowed input and counts as no damage effect.
  EXPECT_FALSE(Is_Damage_Effect(nullptr));
}

// Adds the effect prototypes that the trail and damage code looks up by name. "lamp" matches no
// damage prefix and stands for a foreign object that has to survive.
class ShipEffects : public ShipAssets {
 protected:
  void SetUp() override {
    // The base set-up has to come first: it creates the asset manager that Add_Object registers
    // the prototypes in.
    ShipAssets::SetUp();
    for (const char* e : {"p-eng1", "p-eng2", "p-eng3", "p-eng4", "d4m02_01", "d4m03_01", "d4m_elec01", "d4m_elec02",
                          "d4m_fire01", "d4m_fire02", "d4m_smoke01", "d4m01_01", "d4m01_02", "MOBDAM_old", "lamp"})
      Add_Object(e);
  }
  // Hangs a new object of the prototype on the bone.
  void Hang(RenderObjClass* model, const char* bone, const char* name) {
    RenderObjClass* o = Make(name);
    ASSERT_NE(o, nullptr);
    ASSERT_TRUE(model->Attach_To_Bone(o, bone));
    // Make hands over a reference and the model holds its own after attaching, so this one is
    // given back here.
    o->Release_Ref();
  }
};

TEST_F(ShipEffects, EngineTrailsAreMadeOnceAndFollowTheSwitch) {
  // "eng1" and "eng2" are engine points, while "engine10" shares the first letters but is none.
  // The part adds a mesh "STE01.exhaust01" on a bone called "exhaust01".
  Add_Model("STE01", {{"eng1"}, {"eng2"}, {"engine10"}}, {{"exhaust01", "~s1"}});
  Add_Model("HULL", {{"~03_01"}});
  RenderObjClass* hull = Make("HULL");
  RenderObjClass* engine = Make("STE01");
  ASSERT_TRUE(hull != nullptr && engine != nullptr);
  // The engine hangs below the hull and the calls get only the hull, so the trails appear only if
  // sub-objects are walked too.
  ASSERT_TRUE(hull->Attach_To_Bone(engine, "~03_01"));

  // Off still creates the trails; they are merely hidden, so switching on later needs no new
  // objects.
  Attach_Ship_Engine_Effects(hull, false);
  const Names trails = {"p-eng1", "p-eng2", "p-eng3", "p-eng4"};
  EXPECT_EQ(On_Bone(engine, "eng1"), trails);
  EXPECT_EQ(On_Bone(engine, "eng2"), trails);
  EXPECT_EQ(On_Bone(engine, "engine10"), Names{});
  for (const char* bone : {"eng1", "eng2"})
    for (const std::string& t : trails) EXPECT_TRUE(Peek_On_Bone(engine, bone, t.c_str())->Is_Hidden()) << t;
  RenderObjClass* exhaust = Peek_On_Bone(engine, "exhaust01", "STE01.exhaust01");
  ASSERT_NE(exhaust, nullptr);
  EXPECT_TRUE(exhaust->Is_Hidden());

  // On again: the same four emitters, shown.
  RenderObjClass* first = Peek_On_Bone(engine, "eng1", "p-eng1");
  Attach_Ship_Engine_Effects(hull, true);
  EXPECT_EQ(On_Bone(engine, "eng1"), trails);
  // The same pointer as before shows that the emitter was kept, not removed and made again under
  // the same name.
  EXPECT_EQ(Peek_On_Bone(engine, "eng1", "p-eng1"), first);
  EXPECT_FALSE(first->Is_Hidden());
  EXPECT_FALSE(exhaust->Is_Hidden());

  // An engine point that already carries something gets no trails of its own.
  RenderObjClass* other = Make("STE01");
  Hang(other, "eng1", "lamp");
  Attach_Ship_Engine_Effects(other, true);
  EXPECT_EQ(On_Bone(other, "eng1"), Names{"lamp"});
  // Occupied or not is decided bone by bone: the lamp on "eng1" does not stop "eng2" from getting
  // its four trails.
  EXPECT_EQ(On_Bone(other, "eng2"), trails);

  ReportCapture reports;
  Attach_Ship_Engine_Effects(nullptr, true);
  // A null model is reported with the text of the failed condition, and the call returns.
  EXPECT_TRUE(reports.Contains("!model"));
  other->Release_Ref();
  engine->Release_Ref();
  hull->Release_Ref();
}

TEST_F(ShipEffects, QuadrantAndMountLevelsReplaceOnlyDamageEffects) {
  // Seven frames are numbered 0 to 6, which gives the bounds checked on the posed frame further
  // down.
  Add_Anim("dam01_01a", 7);
  // Four quadrant bones and two mounts. "part0q4" is neither, so it can carry the wing and show
  // that other bones are left alone.
  Add_Model("HULL", {{"part0q0"}, {"part0q1"}, {"part0q2"}, {"part0q3"}, {"~weap_01"}, {"Tractor"}, {"part0q4"}});
  Add_Model("WING", {{"part0q1"}});
  RenderObjClass* hull = Make("HULL");
  RenderObjClass* wing = Make("WING");
  ASSERT_TRUE(hull->Attach_To_Bone(wing, "part0q4"));
  // "Tractor" is missing here on purpose of the check below: it starts empty and must end up with
  // the new effect alone.
  for (const char* bone : {"part0q0", "part0q1", "part0q2", "part0q3", "~weap_01", "part0q4"}) {
    Hang(hull, bone, "MOBDAM_old");
    Hang(hull, bone, "lamp");
  }
  Hang(wing, "part0q1", "d4m_smoke01");

  // A local class cannot have static data members, so the list lives inside a static function,
  // where the lambda can reach it without a capture.
  struct Stopped {
    static std::vector<int>& Ids() {
      static std::vector<int> ids;
      return ids;
    }
  };
  // The list is static and keeps its content if the test is run again in the same process.
  Stopped::Ids().clear();
  ShipEffectHooks hooks;
  hooks.Stop_Effect = [](EffectListClass*, int id) { Stopped::Ids().push_back(id); };
  Set_Ship_Effect_Hooks(hooks);
  auto* list = reinterpret_cast<EffectListClass*>(&hooks);  // only passed through

  // One level per quadrant; the next argument of the call, 4, is the level of the mounts. Quadrant
  // 1 has level 0, which means no change.
  const int levels[4] = {2, 0, 3, 4};
  // The running effect 77 is stopped through the hook, and 0 comes back because no effect is
  // running any more.
  EXPECT_EQ(Attach_Ship_Damage_Effects(hull, levels, 4, list, 77), 0);
  EXPECT_EQ(Stopped::Ids(), std::vector<int>{77});
  // The old damage effect is removed and the new one added at the end, so the lamp moves to the
  // front.
  EXPECT_EQ(On_Bone(hull, "part0q0"), (Names{"lamp", "d4m02_01"}));
  // Level 0 leaves even the old damage effect in place, unlike level 1, which clears.
  EXPECT_EQ(On_Bone(hull, "part0q1"), (Names{"MOBDAM_old", "lamp"}));
  EXPECT_EQ(On_Bone(hull, "part0q2"), (Names{"lamp", "d4m_elec02"}));
  EXPECT_EQ(On_Bone(hull, "part0q3"), (Names{"lamp", "d4m_fire01"}));
  EXPECT_EQ(On_Bone(hull, "~weap_01"), (Names{"lamp", "d4m01_01"}));
  EXPECT_EQ(On_Bone(hull, "Tractor"), (Names{"d4m01_01"}));
  // Nothing was cleared here although "MOBDAM_old" is a damage effect: the bone's name decides
  // first, and quadrant 4 does not exist.
  EXPECT_EQ(On_Bone(hull, "part0q4"), (Names{"WING", "MOBDAM_old", "lamp"}));
  // Sub-objects take the same levels: the wing's quadrant 1 is left as it was.
  EXPECT_EQ(On_Bone(wing, "part0q1"), (Names{"d4m_smoke01"}));
  // Level 4 poses its effect at a whole frame of the animation, played by the engine.
  auto* posed = static_cast<Node*>(Peek_On_Bone(hull, "Tractor", "d4m01_01"));
  ASSERT_NE(posed->LastAnim, nullptr);
  EXPECT_EQ(posed->LastMode, 1);
  EXPECT_GE(posed->LastFrame, 0.0f);
  EXPECT_LE(posed->LastFrame, 6.0f);
  // Cutting off the fraction changes nothing only when the frame is a whole number, such as 3.0; a
  // frame of 3.5 would fail.
  EXPECT_EQ(posed->LastFrame, float(int(posed->LastFrame)));

  // Level 1 removes every damage effect of the bones it touches and adds nothing; without a list
  // nothing is stopped and the id stays.
  const int clear[4] = {1, 1, 0, 0};
  // Quadrants 0 and 1 and the mounts are at level 1 and get cleared; quadrants 2 and 3 are at
  // level 0 and keep their effects.
  EXPECT_EQ(Attach_Ship_Damage_Effects(hull, clear, 1, nullptr, 5), 5);
  EXPECT_EQ(On_Bone(hull, "part0q0"), (Names{"lamp"}));
  EXPECT_EQ(On_Bone(hull, "part0q1"), (Names{"lamp"}));
  EXPECT_EQ(On_Bone(hull, "part0q3"), (Names{"lamp", "d4m_fire01"}));
  EXPECT_EQ(On_Bone(hull, "Tractor"), Names{});
  // The wing's own quadrant 1 is cleared this time, since the hull's level 1 for that quadrant
  // reaches down to it.
  EXPECT_EQ(On_Bone(wing, "part0q1"), Names{});
  // The single entry is still the 77 of the first call.
  EXPECT_EQ(Stopped::Ids().size(), 1u);

  // Level 3 of a mount picks one of two effects; other levels are reported after the clearing.
  const int none[4] = {0, 0, 0, 0};
  Attach_Ship_Damage_Effects(hull, none, 3, nullptr, 0);
  const Names mount = On_Bone(hull, "Tractor");
  ASSERT_EQ(mount.size(), 1u);
  // Either name is a correct result, so the test accepts both instead of relying on one pick.
  EXPECT_TRUE(mount[0] == "d4m01_01" || mount[0] == "d4m01_02") << mount[0];
  ReportCapture reports;
  const int bad[4] = {9, 0, 0, 0};
  Attach_Ship_Damage_Effects(hull, bad, 0, nullptr, 0);
  EXPECT_TRUE(reports.Contains("damage level 9"));
  // Quadrant 0 held only the lamp before this call, so an unknown level must not add anything to
  // it.
  EXPECT_EQ(On_Bone(hull, "part0q0"), (Names{"lamp"}));
  // The fixture does not reset the hooks itself, so the defaults go back here, before another test
  // can reach this lambda.
  Set_Ship_Effect_Hooks(ShipEffectHooks{});
  hull->Release_Ref();
  wing->Release_Ref();
}

// Shared between the hook lambdas and the tests. The members are static so that lambdas without
// captures can use them.
struct LoopLog {
  static std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
  }
  // Counted down before use, so the first id handed out is -1 and the next -2.
  static inline int Counter = 0;
  // The answer of the looping sound hook; false plays the part of a client that cannot start the
  // sound.
  static inline bool Space = true;
};

// Runs the mob damage code on a small blood.ini in the working folder and logs the sound calls it
// makes as text.
class MobDamage : public ShipEffects {
 protected:
  void SetUp() override {
    ShipEffects::SetUp();
    // Drops blood data left from an earlier test, so that the sections written next are the ones
    // in use.
    Reset_Blood_Database();
    // A mob number leads to a blood type and that to a section: 12 gives type 3 and [Blood3].
    // Number 40 names type 8, which has no section. [Blood0] and [Blood1] serve as the fallbacks
    // for non-organic and organic mobs.
    Folder.Write_Text("blood.ini",
                      "[12]\r\nBloodType=3\r\n"
                      "[40]\r\nBloodType=8\r\n"
                      "[Blood3]\r\nScale=2\r\nLevel0=mobdam_a\r\nLevel1=mobdam_b\r\nLevel2=mobdam_c\r\n"
                      "LoopingSound=hiss\r\n"
                      "[Blood0]\r\nLevel0=mobdam_metal\r\nLevel1=mobdam_metal\r\n"
                      "[Blood1]\r\nLevel0=mobdam_red\r\n");
    for (const char* e : {"mobdam_a", "mobdam_b", "mobdam_c", "mobdam_metal", "mobdam_red", "mobdamred1"}) Add_Object(e);
    Add_Model("CRAB", {{"b1"}, {"b2"}, {"b3"}, {"b4"}, {"b5"}, {"b6"}, {"b7"}, {"b8"}}, {{"shell", "plain"}});
    // The log is static, so each test starts by emptying it; with the counter back at 0 the
    // expected ids start at -1 again.
    LoopLog::Calls().clear();
    LoopLog::Counter = 0;
    LoopLog::Space = true;
    ShipEffectHooks hooks;
    hooks.Stop_Client_Effect = [](ClientEffectHostClass*, int id) {
      LoopLog::Calls().push_back("stop " + std::to_string(id));
    };
    hooks.Next_Local_Effect_Id = [](ClientEffectHostClass*) { return --LoopLog::Counter; };
    hooks.Start_Looping_Sound = [](ClientEffectHostClass*, int id, int object, const char* sound) {
      LoopLog::Calls().push_back("loop " + std::to_string(id) + " " + std::to_string(object) + " " + sound);
      return LoopLog::Space;
    };
    Set_Ship_Effect_Hooks(hooks);
  }
  void TearDown() override {
    // Hooks and blood data are global and are reset before the base class takes down the assets.
    Set_Ship_Effect_Hooks(ShipEffectHooks{});
    Reset_Blood_Database();
    ShipEffects::TearDown();
  }
  // Every bone's damage effects, bone by bone.
  static std::vector<Names> Layout(RenderObjClass* model) {
    // A bone without damage effects still gets an empty entry, so two layouts compare bone against
    // bone and not just by their names in sequence.
    std::vector<Names> all;
    for (int b = 0; b < model->Get_Num_Bones(); ++b) {
      all.emplace_back();
      for (const std::string& n : On_Bone(model, model->Get_Bone_Name(b)))
        if (Is_Damage_Effect(n.c_str())) all.back().push_back(n);
    }
    return all;
  }
  static int Count(const std::vector<Names>& layout, const std::string& name) {
    int n = 0;
    for (const Names& bone : layout)
      for (const std::string& s : bone) n += s == name ? 1 : 0;
    return n;
  }
  // The hooks of this fixture never look behind the pointer; it only has to differ from null,
  // because null means that no sound is started.
  ClientEffectHostClass* Client() { return reinterpret_cast<ClientEffectHostClass*>(&Folder); }
};

TEST_F(MobDamage, SameObjectSameBonesAndSectionsFromTheBloodType) {
  RenderObjClass* a = Make("CRAB");
  RenderObjClass* b = Make("CRAB");
  const int id_a = Apply_Mob_Damage_Effects(a, 4, 12, 1234, true, false, Client(), 0);
  // Same object number 1234, but no client: the second model gets its effects without adding a
  // sound to the log.
  Apply_Mob_Damage_Effects(b, 4, 12, 1234, true, false, nullptr, 0);
  const std::vector<Names> layout = Layout(a);
  // The bones are picked from the object number, so two models of the same object end up with
  // equal layouts.
  EXPECT_EQ(layout, Layout(b));
  // Three steps, two picks each (a later pick on the same bone replaces the earlier effect).
  const int total = Count(layout, "mobdam_a") + Count(layout, "mobdam_b") + Count(layout, "mobdam_c");
  EXPECT_GE(total, 1);
  EXPECT_LE(total, 6);
  // "mobdam_c" belongs to the last step, so no later step can replace it. Both of its picks may
  // hit the same bone, hence at least one and not two.
  EXPECT_GE(Count(layout, "mobdam_c"), 1);
  // The looping sound of the section follows the object.
  EXPECT_EQ(id_a, -1);
  EXPECT_EQ(LoopLog::Calls(), Names{"loop -1 1234 hiss"});

  // Effects are scaled by the section's Scale times the model's radius.
  Node* effect = nullptr;
  for (int bone = 0; effect == nullptr && bone < a->Get_Num_Bones(); ++bone)
    effect = static_cast<Node*>(Peek_On_Bone(a, a->Get_Bone_Name(bone), "mobdam_c"));
  ASSERT_NE(effect, nullptr);
  // The radius has a floor of 0.0001, so a model without extent would still get a scale of 2 *
  // 0.0001 = 0.0002 instead of zero.
  EXPECT_NEAR(effect->Scaled, 2.0f * std::max(a->Get_Bounding_Sphere().Radius, 0.0001f), 1e-4f);

  // Again with the sound running: it is stopped, and level 1 clears without adding.
  LoopLog::Calls().clear();
  // Clearing starts no new sound, so the result is 0 and the log holds only the stop of the
  // earlier id.
  EXPECT_EQ(Apply_Mob_Damage_Effects(a, 1, 12, 1234, true, false, Client(), id_a), 0);
  EXPECT_EQ(LoopLog::Calls(), Names{"stop -1"});
  for (const Names& bone : Layout(a)) EXPECT_TRUE(bone.empty());
  // Level 0 changes nothing and keeps the id.
  EXPECT_EQ(Apply_Mob_Damage_Effects(a, 0, 12, 1234, true, false, Client(), 9), 9);
  a->Release_Ref();
  b->Release_Ref();
}

TEST_F(MobDamage, MissingSectionsFallBackByOrganicAndBadInputIsReported) {
  struct Case {
    int Number;
    bool Organic;
    const char* Effect;
  };
  // 99 has no section; 40 names a blood type without a section.
  const Case cases[] = {{99, true, "mobdam_red"}, {99, false, "mobdam_metal"}, {40, true, "mobdam_red"}};
  for (const Case& c : cases) {
    RenderObjClass* m = Make("CRAB");
    // Level 2 asks for one step, so the lone Level0 of [Blood1] is enough. The fallback sections
    // name no looping sound, so the id stays 0 although a client is given.
    EXPECT_EQ(Apply_Mob_Damage_Effects(m, 2, c.Number, 7, c.Organic, true, Client(), 0), 0);
    const std::vector<Names> layout = Layout(m);
    EXPECT_GE(Count(layout, c.Effect), 1) << c.Number << " " << c.Organic;
    m->Release_Ref();
  }
  EXPECT_TRUE(LoopLog::Calls().empty());

  ReportCapture reports;
  RenderObjClass* m = Make("CRAB");
  EXPECT_EQ(Apply_Mob_Damage_Effects(m, 6, 12, 7, true, false, Client(), 0), 0);
  EXPECT_TRUE(reports.Contains("level 6"));
  for (const Names& bone : Layout(m)) EXPECT_TRUE(bone.empty());
  // Without a model nothing is stopped or started, and the caller keeps its id 3.
  EXPECT_EQ(Apply_Mob_Damage_Effects(nullptr, 2, 12, 7, true, false, Client(), 3), 3);

  // Without any blood section at all: reported, nothing added.
  Folder.Write_Text("blood.ini", "[Other]\r\nX=1\r\n");
  // The new file takes effect only after this reset, so it follows the write.
  Reset_Blood_Database();
  reports.Clear();
  Apply_Mob_Damage_Effects(m, 3, 5, 7, false, false, Client(), 0);
  // Number 5 has no section and its fallback [Blood0] is gone as well, so the failed lookup is
  // what gets reported.
  EXPECT_TRUE(reports.Contains("Find_Section"));
  for (const Names& bone : Layout(m)) EXPECT_TRUE(bone.empty());
  m->Release_Ref();
}

TEST_F(MobDamage, LoopingSoundsTakeTheNextLocalIdAndNeedASpaceClient) {
  EXPECT_EQ(Create_Looping_Sound("hum", Client(), 50), -1);
  // Without a client or a sound name the result is 0 and no id is used up: the next real call
  // below gets -2, not -3.
  EXPECT_EQ(Create_Looping_Sound("hum", nullptr, 50), 0);
  EXPECT_EQ(Create_Looping_Sound(nullptr, Client(), 50), 0);
  LoopLog::Space = false;
  ReportCapture reports;
  // The id is returned even though the hook refused the sound; the refusal shows only in the
  // report.
  EXPECT_EQ(Create_Looping_Sound("buzz", Client(), 51), -2);
  EXPECT_TRUE(reports.Contains("As_Space_Client"));
  EXPECT_EQ(LoopLog::Calls(), (Names{"loop -1 50 hum", "loop -2 51 buzz"}));
}

// ---- the emitter entries of the client mesh hooks ----


TEST_F(ShipEffects, EmitterHooksReadAndWriteColourKeysAndTexture) {
  // Starts from the hooks already installed and fills in the emitter entries, so the other entries
  // are kept when the table is set again.
  ClientMeshHooks hooks = Get_Client_Mesh_Hooks();
  Fill_Client_Emitter_Hooks(hooks);
  Set_Client_Mesh_Hooks(hooks);
  parttest::Clock(0, 0);
  auto* emitter = new ParticleEmitterClass(
      10.0f, 1, nullptr, Vector3(0, 0, 0), nullptr, 0.0f, 0.0f,
      parttest::Colors(Vector3(1, 0, 0), Vector3(0.1f, 0, 0), {0.5f, 1.0f}, {Vector3(0, 1, 0), Vector3(0, 0, 1)}),
      parttest::Scalar(1.0f), parttest::Scalar(0.25f), parttest::Scalar(0.0f), 0.0f, parttest::Scalar(0.0f),
      parttest::Scalar(0.0f), Vector3(0, 0, 0), 1.0f, nullptr, ShaderClass::Preset_Additive, 0, 0, 0,
      Q3DLinePropertiesStruct{});

  std::vector<Vector3> colors;
  ASSERT_TRUE(hooks.Get_Emitter_Colors(emitter, colors));
  // The list is flat: the start colour, the second colour of the emitter's description, then one
  // per key. Two keys make 1 + 1 + 2 = 4.
  ASSERT_EQ(colors.size(), 4u);
  EXPECT_FLOAT_EQ(colors[0].x, 1.0f);
  EXPECT_FLOAT_EQ(colors[1].x, 0.1f);
  EXPECT_FLOAT_EQ(colors[3].z, 1.0f);

  // The client manager's recolouring goes through the hooks: every colour shifted, times kept.
  const Vector3 shift(0.5f, 0.0f, 0.0f);
  Client_Assets()->Recolor_Emitter(emitter, shift);
  ParticleVectorTrack track;
  emitter->Peek_Particle_Buffer()->Get_Color_Keys(track);
  std::vector<Vector3> want = colors;
  // The expected colours come from the same Shift_Color, so this checks that each colour reaches
  // the right place, not the colour formula.
  for (Vector3& c : want) ZLTAssetManager::Shift_Color(c, shift);
  EXPECT_NEAR(track.Start.y, want[0].y, 1e-5f);
  EXPECT_NEAR(track.Start.z, want[0].z, 1e-5f);
  ASSERT_EQ(track.Key_Count(), 2u);
  // The second key still sits at time 1.0: only colours pass through the hooks, and the times stay
  // with the emitter.
  EXPECT_FLOAT_EQ(track.KeyTimes[1], 1.0f);
  EXPECT_NEAR(track.Values[0].x, want[2].x, 1e-5f);
  EXPECT_NEAR(track.Values[1].y, want[3].y, 1e-5f);

  // A list of another length is not this emitter's.
  hooks.Set_Emitter_Colors(emitter, {Vector3(0, 0, 0)});
  emitter->Peek_Particle_Buffer()->Get_Color_Keys(track);
  // One colour was offered where four are expected, so the write is ignored and both keys remain.
  EXPECT_EQ(track.Key_Count(), 2u);

  auto* texture = new TextureClass(8, 8, TF_A8R8G8B8);
  hooks.Set_Emitter_Texture(emitter, texture);
  EXPECT_EQ(hooks.Peek_Emitter_Texture(emitter), texture);
  // Gives back the reference from new; Peek_Emitter_Texture added none.
  texture->Release_Ref();

  // Anything but an emitter has nothing to give.
  RenderObjClass* other = Make("lamp");
  EXPECT_FALSE(hooks.Get_Emitter_Colors(other, colors));
  EXPECT_EQ(hooks.Peek_Emitter_Texture(other), nullptr);
  hooks.Set_Emitter_Texture(other, nullptr);
  other->Release_Ref();
  emitter->Release_Ref();
}
