/*
 * Turns changes in a client object's replicated data tree into what the player sees and hears:
 * engine loops and exhaust, warp phases, damage decals and alarms, fill states, lights and hull
 * colours. Install_Object_Display_Hooks enters the updates in the client object hook table. Each
 * update looks up its members by name, checks whether they are valid or have changed, compares
 * them with state kept on the object, and acts through the render object or the display session.
 * That session can be null, in which case state is mostly still tracked but nothing is played.
 * Update_Warp stores the warp state that Update_Engines reads.
 */
#include "app/Client/world/object_displays.h"

#include <algorithm>
#include <cstdio>

#include "app/Client/figures/shiputils.h"
#include "app/Client/world/proj_decal_manager.h"
#include "app/Client/world/rs_track.h"
#include "app/shared/auxdata/aux_data.h"
#include "app/shared/auxdata/delta_time.h"
#include "app/shared/auxdata/object_trees.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/decal.h"
#include "engine/core/light.h"
#include "engine/core/rendobj.h"

namespace {

// Null when the object has no client or the client has no display session. The callers test for
// it.
ObjectDisplaySessionInterface* Display_Session(ClientObjectClass& object) {
  ClientObjectSessionInterface* client = object.Peek_Client();
  return client != nullptr ? client->Get_Display_Session() : nullptr;
}

// The member of the key, whatever its type; null when absent.
DeltaClass* Find_Member(AuxRecordNode* tree, const char* key) {
  // Returning the untyped node lets a caller tell an absent member, which is normal, from one of
  // the wrong type, which Update_Engines and Update_Fill_State assert on.
  if (tree == nullptr) return nullptr;
  DeltaLookupClass* lookup = tree->Get_Lookup();
  return lookup != nullptr ? lookup->Find(AuxNameClass(key)) : nullptr;
}

// A member of the expected type that changed this frame.
template <class T>
T* Changed_Member(AuxRecordNode* tree, const char* key) {
  T* node = Find_Delta<T>(tree, key);
  return (node != nullptr && node->Is_Changed()) ? node : nullptr;
}

// A missing or not yet valid flag counts as not organic.
bool Is_Organic(AuxRecordNode* tree) {
  BoolLeaf* organic = Find_Delta<BoolLeaf>(tree, "IsOrganic");
  return organic != nullptr && organic->Is_Valid() && organic->Get();
}

// The hook is optional, and without it the effects are left as they are.
void Engine_Effects(RenderObjClass* render_object, bool on) {
  if (Get_Client_Object_Hooks().Attach_Ship_Engine_Effects != nullptr)
    Get_Client_Object_Hooks().Attach_Ship_Engine_Effects(render_object, on);
}

// The fallback is tried only when the named sound cannot be created. A null result leaves the slot
// empty, which the code using the slots allows for.
std::unique_ptr<ObjectLoopSoundInterface> Loop_Sound(ObjectDisplaySessionInterface* session, const char* name,
                                                     const char* fallback, const Matrix3x4& transform, float volume) {
  if (session == nullptr) return nullptr;
  std::unique_ptr<ObjectLoopSoundInterface> sound = session->Create_Loop_Sound(name, transform, volume);
  if (!sound && fallback != nullptr) sound = session->Create_Loop_Sound(fallback, transform, volume);
  return sound;
}

// Stops and drops the sound of the slot (Set_Sound stops the one it replaces).
void Drop_Sound(ClientObjectClass& object, ClientObjectClass::SoundSlot slot) { object.Set_Sound(slot, nullptr); }

// The sound stays in its slot and can be played again, unlike after Drop_Sound.
void Stop_Sound(ClientObjectClass& object, ClientObjectClass::SoundSlot slot) {
  if (ObjectLoopSoundInterface* sound = object.Peek_Sound(slot)) sound->Stop();
}

// ---- warp ----

struct PrivateWarpMessage {
  int32_t State;
  int32_t ChatType;
  const char* Text;
  // Plays "On_Fail" with the message: before the text when PlayerOnly is set, after it otherwise.
  bool FailSound;
  // When set, a ship that is not a player's gets neither text nor sound.
  bool PlayerOnly;
};
// Each state has at most one row, so Update_Warp stops at the first match. A state without a row
// is stored but not announced.
constexpr PrivateWarpMessage PRIVATE_WARP_MESSAGES[] = {
    {5, 11, "Engine unavailable. Please wait.", true, false},
    {6, 11, "Warp failed - local gravity interference.", true, true},
    {7, 11, "Warp target lost.", false, false},
    {8, 0, "Warp target reached.", false, false},
    {9, 11, "Warp followers disrupted.", false, false},
    {11, 11, "Warp interrupted - out of energy.", false, false},
};

constexpr int32_t WARP_START_EFFECT = 443;
constexpr int32_t WARP_ENTER_EFFECT = 710;

// The level becomes part of a sound name, so it is kept within 1 to 6: a stored 9 plays as level
// 6, and a missing value as level 1.
int32_t Warp_Power_Level(AuxRecordNode* tree) {
  IntLeaf* level = Find_Valid_Delta<IntLeaf>(tree, "CurrentStats.WarpPowerLevel");
  if (level == nullptr) return 1;
  return std::clamp(level->Get(), 1, 6);
}

// The sound of a warp phase: 2D for the local player's ship, 3D at the banked transform for others.
void Warp_Phase_Sound(ClientObjectClass& ship, ObjectDisplaySessionInterface& session, bool player,
                      const char* format, int32_t level) {
  // The format must take exactly one integer. "warp_enter_%d" with level 3 plays "warp_enter_3".
  char name[64];
  std::snprintf(name, sizeof(name), format, level);
  if (player)
    session.Play_2D_Sound(name);
  else
    session.Play_3D_Sound(name, ship.Get_Transform(true), 1.0f);
}

// The id is kept on the ship so that a later phase can stop the effect. Zero there means that none
// is running.
void Start_Warp_Effect(ClientObjectClass& ship, ObjectDisplaySessionInterface& session, int32_t effect_number) {
  int32_t id = session.Next_Local_ID();
  ship.Warp_Effect_ID() = id;
  session.Start_Effect(effect_number, id, ship.Get_Game_ID());
}

// State 1 prepares the loops and starts the first effect, state 2 plays the loops and swaps the
// effect, and the exit states stop both. Any other state changes nothing.
void Handle_Global_Warp_State(ClientObjectClass& ship, ObjectDisplaySessionInterface& session, int32_t state) {
  AuxRecordNode* tree = ship.Peek_Aux_Data();
  const bool player = ship.Is_Player() && ship.Is_Local_Player();
  const int32_t level = Warp_Power_Level(tree);
  switch (state) {
    case 1: {
      Warp_Phase_Sound(ship, session, player, "warp_start_%d", level);
      Drop_Sound(ship, ClientObjectClass::WARP_SOUND);
      Drop_Sound(ship, ClientObjectClass::WARP_SECONDARY_SOUND);
      IntLeaf* trail = Find_Valid_Delta<IntLeaf>(tree, "EngineTrailType");
      char name[64];
      // Trail type 0, also used when the member is missing, gives "engine_loop_22", and type 3
      // gives "engine_loop_25".
      std::snprintf(name, sizeof(name), "engine_loop_%d", (trail != nullptr ? trail->Get() : 0) + 22);
      const Matrix3x4 at = ship.Get_Transform(true);
      // The loops are only created here. State 2 starts them.
      ship.Set_Sound(ClientObjectClass::WARP_SOUND, session.Create_Loop_Sound(name, at, player ? 2.5f : 1.0f));
      ship.Set_Sound(ClientObjectClass::WARP_SECONDARY_SOUND, session.Create_Loop_Sound("Warp_Secondary", at, 1.0f));
      if (player) session.Camera_Request(2);
      if (ship.Is_Player()) session.Pose_Ship_For_Warp(ship, 1);
      Start_Warp_Effect(ship, session, WARP_START_EFFECT);
      break;
    }
    case 2:
      if (player) session.Camera_Request(3);
      Warp_Phase_Sound(ship, session, player, "warp_enter_%d", level);
      for (auto slot : {ClientObjectClass::WARP_SOUND, ClientObjectClass::WARP_SECONDARY_SOUND})
        if (ObjectLoopSoundInterface* sound = ship.Peek_Sound(slot)) sound->Play();
      // The entry effect replaces a running start effect. A ship first seen in state 2 has no
      // effect id and no loops, so it gets only the phase sound.
      if (ship.Warp_Effect_ID() != 0) {
        session.Stop_Effect(ship.Warp_Effect_ID());
        Start_Warp_Effect(ship, session, WARP_ENTER_EFFECT);
      }
      break;
    // All the ways out of warp look alike here. What tells them apart is the chat text, which
    // comes from the private state in Update_Warp.
    case 3: case 7: case 8: case 9: case 11:
      if (player) session.Camera_Request(4);
      Warp_Phase_Sound(ship, session, player, "warp_exit_%d", level);
      if (ship.Is_Player()) session.Pose_Ship_For_Warp(ship, 2);
      Stop_Sound(ship, ClientObjectClass::WARP_SOUND);
      Stop_Sound(ship, ClientObjectClass::WARP_SECONDARY_SOUND);
      if (ship.Warp_Effect_ID() != 0) {
        session.Stop_Effect(ship.Warp_Effect_ID());
        ship.Warp_Effect_ID() = 0;
      }
      break;
    default:
      break;
  }
}

// ---- damage ----

constexpr const char* DAMAGE_POOL_NAMES[ClientObjectClass::NUM_DAMAGE_POOLS] = {"DamageSpot", "DamageLine",
                                                                                 "DamageBlotch"};

struct DamageAlarm {
  int32_t Level;
  const char* Sound;
  uint32_t DelayMs;
};
// The worse the damage, the sooner the alarm repeats: every 4 seconds at level 4 but every 6 at
// level 2. Level 1 has no row and is silent.
constexpr DamageAlarm DAMAGE_ALARMS[] = {
    {4, "Level_3_Ship_Damage", 4000},
    {3, "Level_2_Ship_Damage", 5000},
    {2, "Level_1_Ship_Damage", 6000},
};

// Returns damage from 0 (intact) to 1 (destroyed). Organic objects are measured by their shield
// and others by their hull: 30 of 120 points gives 1 - 0.25 = 0.75.
float Hull_Damage(ClientObjectClass& object) {
  AuxRecordNode* tree = object.Peek_Aux_Data();
  ClientObjectSessionInterface* client = object.Peek_Client();
  if (Is_Organic(tree)) {
    // A shield that has no value yet counts as full.
    auto* shield = Find_Valid_Delta<DeltaInterpolatorClass>(tree, "ShieldPercent");
    if (shield == nullptr) return 0.0f;
    // The shield value is interpolated over time, so it is sampled at the client's clock.
    float value = shield->Get_Value_At(client != nullptr ? client->Get_Client_Time() : 0);
    return 1.0f - std::clamp(value, 0.0f, 1.0f);
  }
  FloatLeaf* hull = Find_Valid_Delta<FloatLeaf>(tree, "HullPoints");
  FloatLeaf* maximum = Find_Valid_Delta<FloatLeaf>(tree, "MaxHullPoints");
  // Values that have not arrived count as undamaged, and a maximum of zero is caught before the
  // division.
  if (hull == nullptr || maximum == nullptr || maximum->Get() == 0.0f) return 0.0f;
  return std::clamp(1.0f - hull->Get() / maximum->Get(), 0.0f, 1.0f);
}

}  // namespace

// The result runs from 1 (undamaged) to 4: 0.01 gives 2, 0.25 gives 3 and 0.5 gives 4. It is never
// 0, which Update_Damage_Levels uses to mark an unchanged level.
int32_t Damage_Level(float damage) {
  if (damage >= 0.5f) return 4;
  if (damage >= 0.25f) return 3;
  if (damage > 0.0f) return 2;
  return 1;
}

// The numbers run from full to empty: 0.75 and above is 0, 0.3 is 1, 0.1 is 2, and anything below
// 0.0001 is 3. Update_Fill_State passes the result on as a render state.
int32_t Fill_Level(float percent_full) {
  if (percent_full >= 0.75f) return 0;
  if (percent_full >= 0.3f) return 1;
  if (percent_full >= 0.0001f) return 2;
  return 3;
}

// ---- engines ----

void Update_Engines(ClientObjectClass& object) {
  if (!object.Is_Ship_Or_Hulk()) return;
  AuxRecordNode* tree = object.Peek_Aux_Data();
  if (tree == nullptr || Is_Organic(tree)) return;
  ObjectDisplaySessionInterface* session = Display_Session(object);
  RenderObjClass* render_object = object.Peek_Render_Obj();

  IntLeaf* trail = Find_Delta<IntLeaf>(tree, "EngineTrailType");
  // The loops depend on the trail type, so they are rebuilt only when that member changes.
  if (trail != nullptr && trail->Is_Changed()) {
    if (object.Is_Player() && session != nullptr && session->Get_Client_Type() == 1)
      Replace_Exhaust_Emitters(render_object);
    char engine[64];
    char thrust[64];
    if (object.Is_Player()) {
      // The trail type counts from 0 and the sound names from 1, so type 0 uses "engine_loop_1",
      // which is also the fallback.
      std::snprintf(engine, sizeof(engine), "engine_loop_%d", trail->Get() + 1);
      std::snprintf(thrust, sizeof(thrust), "thrust_loop_%d", trail->Get() + 1);
    } else {
      // Base assets six apart share their loops.
      std::snprintf(engine, sizeof(engine), "npc_engine_loop_%d", object.Get_Base_Asset_ID() % 6);
      std::snprintf(thrust, sizeof(thrust), "npc_thrust_loop_%d", object.Get_Base_Asset_ID() % 6);
    }
    const Matrix3x4 at = object.Get_Transform(false);
    // Dropping first stops the old loop before the new one is created. Set_Sound alone would stop
    // it only afterwards.
    Drop_Sound(object, ClientObjectClass::ENGINE_SOUND);
    object.Set_Sound(ClientObjectClass::ENGINE_SOUND, Loop_Sound(session, engine, "engine_loop_1", at, 1.0f));
    Drop_Sound(object, ClientObjectClass::THRUST_SOUND);
    object.Set_Sound(ClientObjectClass::THRUST_SOUND, Loop_Sound(session, thrust, "imploop1.wav", at, 1.0f));
  }

  DeltaClass* node = Find_Member(tree, "EngineThrustState");
  // Until a thrust state has arrived, the engines stay as they are.
  if (node == nullptr || !node->Is_Valid()) return;
  IntLeaf* thrust_state = Delta_Cast<IntLeaf>(node);
  if (thrust_state == nullptr) {
    G_ASSERT(thrust_state != nullptr);
    return;
  }
  // A hulk never counts as warping, whatever warp state it still holds.
  const bool warping = object.Is_Ship() && object.Get_Warp_State() == 2;
  // Any one reason is enough to light the engines: thrust state 1, warp, an emote, or the camera's
  // wish for the local player's object.
  const bool lit = thrust_state->Get() == 1 || warping ||
                   (session != nullptr && session->Emote_Lights_Engines(object.Get_Game_ID())) ||
                   (object.Is_Local_Player() && session != nullptr && session->Camera_Wants_Lit_Engines());
  // Sounds and effects are switched only when the lit state changes, not on every update.
  if (lit != object.Are_Engines_Lit()) {
    if (ObjectLoopSoundInterface* engine = object.Peek_Sound(ClientObjectClass::ENGINE_SOUND)) {
      if (lit) {
        // While a ship prepares to warp (state 1) the engine loop is silenced, and in warp (state
        // 2) it is left as it is. Otherwise lighting the engines starts it.
        if (object.Get_Warp_State() == 1)
          engine->Stop();
        else if (!warping)
          engine->Play();
        if (ObjectLoopSoundInterface* thrust = object.Peek_Sound(ClientObjectClass::THRUST_SOUND)) thrust->Stop();
      } else {
        engine->Stop();
      }
    }
    Engine_Effects(render_object, lit);
    object.Set_Engines_Lit(lit);
  }
  if (object.Are_Engines_Lit()) {
    // The countdown is in updates and runs only while the engines are lit. Starting from 2, two
    // updates switch the effects off and the third switches them on and stores -1, which leaves
    // the flicker idle. It comes after the switch above so that it can override it.
    int32_t& flicker = object.Engine_Flicker_Countdown();
    if (flicker > 0) {
      --flicker;
      Engine_Effects(render_object, false);
    } else if (flicker == 0) {
      flicker = -1;
      Engine_Effects(render_object, true);
    }
  }
}

// Swaps what hangs on each exhaust bone for a fixed set of emitters, then does the same in every
// sub-object, since exhaust bones may sit in nested parts.
void Replace_Exhaust_Emitters(RenderObjClass* render_object) {
  if (render_object == nullptr) {
    FAIL_IF(!render_object);
    return;
  }
  static constexpr const char* EMITTERS[] = {"plnt_eng_p1", "plnt_eng_p2", "ste01p1", "ste01p2"};
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  for (int bone = 0; bone < render_object->Get_Num_Bones(); ++bone) {
    if (!Is_Exhaust_Bone(render_object->Get_Bone_Name(bone))) continue;
    // The old attachments go even when there is no asset manager to create new ones.
    render_object->Detach_From_Bone(bone);
    if (assets == nullptr) continue;
    for (const char* name : EMITTERS) {
      RenderObjClass* emitter = assets->Create_Render_Obj(name);
      if (emitter == nullptr) continue;
      render_object->Attach_To_Bone(emitter, bone);
      // The emitters start hidden. Nothing in this function shows them.
      emitter->Set_Hidden(true);
      // Gives up the creation reference, as the bone the emitter is attached to keeps its own.
      emitter->Release_Ref();
    }
  }
  for (int i = 0; i < render_object->Get_Num_Sub_Objects(); ++i) {
    RenderObjClass* sub = render_object->Get_Sub_Object(i);
    if (sub == nullptr) continue;
    Replace_Exhaust_Emitters(sub);
    sub->Release_Ref();
  }
}

// ---- warp ----

void Update_Warp(ClientObjectClass& ship) {
  if (!ship.Is_Ship()) return;
  AuxRecordNode* tree = ship.Peek_Aux_Data();
  if (tree == nullptr) return;
  ObjectDisplaySessionInterface* session = Display_Session(ship);

  // The private state is handled before the global one and both write the same field, so when both
  // change in one update the global state is what remains.
  if (IntLeaf* state = Changed_Member<IntLeaf>(tree, "PrivateWarpState")) {
    ship.Set_Warp_State(state->Get());
    for (const PrivateWarpMessage& message : PRIVATE_WARP_MESSAGES) {
      // Without a session no row is used, but the state has already been stored above.
      if (message.State != state->Get() || session == nullptr) continue;
      if (message.PlayerOnly && !ship.Is_Player()) break;
      if (message.FailSound && message.PlayerOnly) session->Play_2D_Sound("On_Fail");
      session->Add_Chat_Message(message.ChatType, message.Text);
      if (message.FailSound && !message.PlayerOnly) session->Play_2D_Sound("On_Fail");
      break;
    }
  }
  IntLeaf* global = Changed_Member<IntLeaf>(tree, "GlobalWarpState");
  // Suppression skips both the stored state and the effects of a global change. Private changes
  // still go through.
  if (global != nullptr && !ship.Warp_Effects_Suppressed()) {
    ship.Set_Warp_State(global->Get());
    if (session != nullptr) Handle_Global_Warp_State(ship, *session, global->Get());
  }
}

// The loops stay in their slots, only stopped. The effect id is cleared even when no session is
// left to stop the effect, so it is not stopped twice.
void Stop_Looping_Effects(ClientObjectClass& ship) {
  Stop_Sound(ship, ClientObjectClass::WARP_SOUND);
  Stop_Sound(ship, ClientObjectClass::WARP_SECONDARY_SOUND);
  if (ship.Warp_Effect_ID() != 0) {
    if (ObjectDisplaySessionInterface* session = Display_Session(ship)) session->Stop_Effect(ship.Warp_Effect_ID());
    ship.Warp_Effect_ID() = 0;
  }
}

void Set_Warp_Effects_Suppressed(ClientObjectClass& ship, bool suppressed) {
  // This affects only later changes of the global state. Whatever is already running goes on until
  // Stop_Looping_Effects or an exit state ends it.
  ship.Warp_Effects_Suppressed() = suppressed;
}

// ---- damage ----

void Update_Damage_Decals(ClientObjectClass& object) {
  ObjectDisplaySessionInterface* session = Display_Session(object);
  if (session == nullptr) return;  // a session that shows nothing
  ProjectedDecalManagerClass* proj_decal_manager = session->Peek_Projected_Decal_Manager();
  if (proj_decal_manager == nullptr) {
    FAIL_IF(!proj_decal_manager);
    return;
  }
  AuxRecordNode* tree = object.Peek_Aux_Data();
  DamageDecalArrayClass* pools[ClientObjectClass::NUM_DAMAGE_POOLS] = {};
  bool any = false;
  for (int i = 0; i < ClientObjectClass::NUM_DAMAGE_POOLS; ++i) {
    DeltaClass* node = Find_Member(tree, DAMAGE_POOL_NAMES[i]);
    if (node == nullptr || !node->Is_Changed()) continue;
    pools[i] = Delta_Cast<DamageDecalArrayClass>(node);
    any = any || pools[i] != nullptr;
  }
  // With no changed pool of the expected type, the decals are left untouched.
  if (!any) return;
  RenderObjClass* render_object = object.Peek_Render_Obj();
  for (int i = 0; i < ClientObjectClass::NUM_DAMAGE_POOLS; ++i) {
    if (pools[i] == nullptr) {
      object.Remove_Decal_Row(static_cast<uint32_t>(i));
      continue;
    }
    for (int j = 0; j < ClientObjectClass::DAMAGE_POOL_SIZES[i]; ++j) {
      auto* element = pools[i]->Get_Element(j);
      if (element == nullptr) {
        G_ASSERT(j < pools[i]->Get_Count());
        break;
      }
      // Only elements that changed are rebuilt, as projecting a decal again means generating its
      // geometry anew.
      if (!element->Is_Changed()) continue;
      const ProjectedDecalClass& decal = element->Get();
      // A negative asset id marks an empty slot, so the decal shown there is removed. This comes
      // before the render object test because removal does not need one.
      if (decal.ProjDecalAssetID < 0) {
        object.Remove_Decal(static_cast<uint32_t>(i), static_cast<uint32_t>(j));
        continue;
      }
      if (render_object == nullptr) continue;
      // The slot is chosen before Begin_Decal so that the new decal belongs to row i and column j.
      // The generator must be set up before Create_Decal uses it, and End_Decal closes the
      // sequence.
      object.Set_Current_Slot(static_cast<uint32_t>(i), static_cast<uint32_t>(j));
      DecalGeneratorClass* generator = object.Begin_Decal();
      ProjDecalStruct request;
      request.Direction = Vector3(decal.X, decal.Y, decal.Z);
      request.ProjDecalAssetID = decal.ProjDecalAssetID;
      request.Scale = decal.SizeScale;
      proj_decal_manager->Setup_Generator(generator, request, render_object);
      render_object->Create_Decal(generator);
      object.End_Decal(generator);
    }
  }
}

void Update_Damage_Levels(ClientObjectClass& object) {
  if (!object.Is_Ship_Or_Hulk()) return;
  AuxRecordNode* tree = object.Peek_Aux_Data();
  if (tree == nullptr) return;
  ObjectDisplaySessionInterface* session = Display_Session(object);
  ClientObjectSessionInterface* client = object.Peek_Client();
  // Five levels: the four quadrants at 0 to 3 and the hull at 4.
  int32_t* stored = object.Damage_Levels();

  if (object.Is_Player() && client != nullptr) {
    const uint32_t now = client->Get_Client_Time();
    // The signed difference keeps working when the 32-bit clock wraps: with now at 5 and the due
    // time 10 ticks earlier at 0xFFFFFFFB, it is still 10 and the alarm is due.
    if (static_cast<int32_t>(now - object.Next_Damage_Sound_Time()) > 0) {
      // These are the levels from earlier updates, so fresh damage is first heard on the next one.
      // At level 1 no row matches and the due time stays put, so the first alarm is not delayed.
      const int32_t highest = *std::max_element(stored, stored + 5);
      for (const DamageAlarm& alarm : DAMAGE_ALARMS) {
        if (alarm.Level != highest) continue;
        if (session != nullptr) session->Play_3D_Sound(alarm.Sound, object.Get_Transform(true), 1.0f);
        object.Next_Damage_Sound_Time() = now + alarm.DelayMs;
        break;
      }
    }
  }

  // Quadrants without a value count as undamaged.
  float damage[5] = {0.0f, 0.0f, 0.0f, 0.0f, Hull_Damage(object)};
  // Despite the member's name, 1 means intact here: a stored 0.8 becomes damage 0.2, which is
  // level 2.
  if (auto* quadrants = Find_Valid_Delta<FloatArrayClass>(tree, "VisibleQuadrantDamagePercent")) {
    for (int i = 0; i < 4; ++i)
      if (auto* q = quadrants->Get_Element(i)) damage[i] = 1.0f - std::clamp(q->Get(), 0.0f, 1.0f);
  }
  int32_t change[5];
  bool any = false;
  for (int i = 0; i < 5; ++i) {
    const int32_t level = Damage_Level(damage[i]);
    // Zero means no change. With all levels at 1 and hull damage 0.3, the array becomes 0, 0, 0,
    // 0, 3.
    change[i] = level == stored[i] ? 0 : level;
    any = any || change[i] != 0;
  }
  if (!any) return;
  RenderObjClass* render_object = object.Peek_Render_Obj();
  if (object.Is_Player()) {
    if (Get_Client_Object_Hooks().Attach_Ship_Damage_Effects != nullptr)
      object.Set_Damage_Effect_Handle(Get_Client_Object_Hooks().Attach_Ship_Damage_Effects(
          render_object, change, change[4], object, object.Get_Damage_Effect_Handle()));
  } else if (session != nullptr) {
    bool planet_view = false;
    switch (session->Get_Client_Type()) {
      case 0: break;
      case 1: case 5: planet_view = true; break;
      default: G_ASSERT(!"client type"); break;
    }
    // Objects that are not players pass on only the hull's change, which is 0 when just a quadrant
    // changed. The earlier handle goes in and the returned one is stored in its place.
    object.Set_Damage_Effect_Handle(
        session->Attach_NPC_Damage_Effects(object, change[4], planet_view, object.Get_Damage_Effect_Handle()));
  }
  // Levels are recorded even when no hook or session showed them, so the same change is not
  // reported again.
  for (int i = 0; i < 5; ++i)
    if (change[i] != 0) stored[i] = change[i];
}

// ---- fill state and lights ----

void Update_Fill_State(ClientObjectClass& field) {
  if (!field.Is_Harvestable()) return;
  RenderObjClass* render_object = field.Peek_Render_Obj();
  AuxRecordNode* tree = field.Peek_Aux_Data();
  // The class check also protects the cast to RenderStateTrackClass at the end.
  if (render_object == nullptr || tree == nullptr ||
      render_object->Class_ID() != RenderStateTrackClass::CLASSID_RENDER_STATE_TRACK)
    return;
  DeltaClass* node = Find_Member(tree, "PercentFull");
  if (node == nullptr || !node->Is_Changed()) return;
  FloatLeaf* percent = Delta_Cast<FloatLeaf>(node);
  if (percent == nullptr) {
    G_ASSERT(percent != nullptr);
    return;
  }
  const int32_t level = Fill_Level(percent->Get());
  // A drop from 0.9 to 0.8 stays in level 0, so the running state is not activated again.
  if (level == field.Fill_Level()) return;
  field.Fill_Level() = level;
  static_cast<RenderStateTrackClass*>(render_object)->Activate_State(level);
}

void Update_Light(ClientObjectClass& object) {
  if (object.Get_Object_Kind() != 8) return;
  RenderObjClass* render_object = object.Peek_Render_Obj();
  AuxRecordNode* tree = object.Peek_Aux_Data();
  if (render_object == nullptr || tree == nullptr || render_object->Class_ID() != RenderObjClass::CLASSID_LIGHT)
    return;
  auto* light = static_cast<LightClass*>(render_object);
  using ColourLeaf = DeltaTemplateClass<Vector3>;
  // Each value is copied only when its own member changed, so the light keeps the others.
  if (FloatLeaf* intensity = Changed_Member<FloatLeaf>(tree, "Intensity")) light->Set_Intensity(intensity->Get());
  if (ColourLeaf* c = Changed_Member<ColourLeaf>(tree, "DiffuseRGB")) light->Set_Diffuse(c->Get());
  if (ColourLeaf* c = Changed_Member<ColourLeaf>(tree, "SpecularRGB")) light->Set_Specular(c->Get());
  if (ColourLeaf* c = Changed_Member<ColourLeaf>(tree, "AmbientRGB")) light->Set_Ambient(c->Get());
  auto* type = Find_Delta<DeltaTemplateClass<QF3DLightAttenuationType>>(tree, "Attenuation");
  ColourLeaf* factors = Find_Delta<ColourLeaf>(tree, "AttenuationFactors");
  // The range depends on both members, so a change in either sets it again. Without a type there
  // is nothing to choose by.
  const bool changed = (type != nullptr && type->Is_Changed()) || (factors != nullptr && factors->Is_Changed());
  if (!changed || type == nullptr) return;
  const Vector3 f = factors != nullptr ? factors->Get() : Vector3(0.0f, 0.0f, 0.0f);
  // With factors (100, 400, 0), types 1 and 3 fade the light from 100 to 400, and type 2 cuts it
  // off at 100. Type 0 puts both ends at 1000000, far enough to act as no fading.
  switch (static_cast<int32_t>(type->Get())) {
    case 0: light->Set_Far_Attenuation_Range(1000000.0f, 1000000.0f); break;
    case 1: case 3: light->Set_Far_Attenuation_Range(f.x, f.y); break;
    case 2: light->Set_Far_Attenuation_Range(f.x, f.x); break;
    default: break;
  }
}

// ---- install ----

namespace {
// The object's earlier damage effect, if it has one, is stopped through its session's effect table.
uint32_t Attach_Ship_Damage(RenderObjClass* robj, const int32_t quadrants[4], int32_t hull, ClientObjectClass& object,
                            uint32_t previous) {
  // Adapts the hook's fixed-width types to the plain integers of Attach_Ship_Damage_Effects. As in
  // Update_Damage_Levels, a level of 0 means unchanged.
  const int levels[4] = {quadrants[0], quadrants[1], quadrants[2], quadrants[3]};
  ClientObjectSessionInterface* client = object.Peek_Client();
  EffectListClass* effects = client != nullptr ? client->Peek_Effect_List() : nullptr;
  return static_cast<uint32_t>(
      Attach_Ship_Damage_Effects(robj, levels, hull, effects, static_cast<int>(previous)));
}
}  // namespace

// Builds one definition per region in the same order, with Material and A as the primary pair and
// Value and B as the secondary. An object without regions keeps its materials.
void Apply_Colour_Regions(ClientObjectClass& object) {
  RenderObjClass* robj = object.Peek_Render_Obj();
  const std::vector<ColorizationRegion>& regions = object.Get_Colour_Regions();
  if (robj == nullptr || regions.empty()) return;
  std::vector<RegionMaterialDef> definitions;
  definitions.reserve(regions.size());
  for (const ColorizationRegion& region : regions) {
    RegionMaterialDef definition;
    definition.primary.metal = region.Material;
    definition.primary.color = Vector3(region.A[0], region.A[1], region.A[2]);
    definition.secondary.metal = region.Value;
    definition.secondary.color = Vector3(region.B[0], region.B[1], region.B[2]);
    definitions.push_back(definition);
  }
  ObjectDisplaySessionInterface* side = Display_Session(object);
  Apply_Ship_Materials(robj, definitions, side != nullptr ? side->Peek_Env_Map_Manager() : nullptr);
}

// The current table is copied, changed and set again, so hooks that belong to other code survive.
void Install_Object_Display_Hooks() {
  ClientObjectHooks hooks = Get_Client_Object_Hooks();
  hooks.Copy_Light_Values = &Update_Light;
  hooks.Show_Damage_Decals = &Update_Damage_Decals;
  hooks.Update_Engines = &Update_Engines;
  hooks.Show_Hull_Damage = &Update_Damage_Levels;
  hooks.Update_Warp = &Update_Warp;
  hooks.Show_Fill_State = &Update_Fill_State;
  hooks.Attach_Ship_Engine_Effects = &Attach_Ship_Engine_Effects;
  hooks.Attach_Ship_Damage_Effects = &Attach_Ship_Damage;
  hooks.Apply_Colour_Regions = &Apply_Colour_Regions;
  Set_Client_Object_Hooks(hooks);
}

// Clears exactly the entries that Install_Object_Display_Hooks sets. An entry added there has to
// be cleared here too, or the table would keep pointing at it.
void Remove_Object_Display_Hooks() {
  ClientObjectHooks hooks = Get_Client_Object_Hooks();
  hooks.Copy_Light_Values = nullptr;
  hooks.Show_Damage_Decals = nullptr;
  hooks.Update_Engines = nullptr;
  hooks.Show_Hull_Damage = nullptr;
  hooks.Update_Warp = nullptr;
  hooks.Show_Fill_State = nullptr;
  hooks.Attach_Ship_Engine_Effects = nullptr;
  hooks.Attach_Ship_Damage_Effects = nullptr;
  hooks.Apply_Colour_Regions = nullptr;
  Set_Client_Object_Hooks(hooks);
}
