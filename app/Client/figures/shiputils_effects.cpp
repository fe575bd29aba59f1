// Engine trails and damage effects hung on the named bones of a model tree.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Qflib/ini.h"
#include "Qflib/random.h"
#include "app/Audio/sound_library.h"
#include "app/Client/figures/client_assetmgr.h"
#include "app/Client/figures/shiputils.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/assetsub.h"
#include "engine/core/rendobj.h"
#include "engine/math/sphere.h"
#include "engine/models/hanim.h"

namespace {

// Installed services shared by the functions below. Entries may stay null, so each use tests its
// own pointer first.
ShipEffectHooks EffectHooks;

// Only `text` is lowered, so `prefix` must be given in lower case. A text shorter than the prefix
// fails at its terminator and is not read past its end. A null text answers false, which lets the
// bone name tests take an unnamed bone.
bool Starts_No_Case(const char* text, const char* prefix) {
  if (text == nullptr) return false;
  for (; *prefix; ++prefix, ++text)
    if (std::tolower(static_cast<unsigned char>(*text)) != *prefix) return false;
  return true;
}

bool Is_Digit(char c) { return c >= '0' && c <= '9'; }

// The caller owns the returned reference and must release it.
RenderObjClass* Create_Effect(const char* name) {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  if (REPORT_IF(!assets)) return nullptr;
  RenderObjClass* effect = assets->Create_Render_Obj(name);
  if (effect == nullptr) DEBUG_WARN("ship", "no effect model \"%s\"", name);
  return effect;
}

// Creates the effect and hangs it on the bone (the bone keeps the only reference).
RenderObjClass* Attach_Effect(RenderObjClass* model, int bone, const char* name) {
  RenderObjClass* effect = Create_Effect(name);
  if (effect == nullptr) return nullptr;
  // A failed attach leaves the local reference as the one to drop, so the unattached effect is
  // released here.
  if (REPORT_IF(!model->Attach_To_Bone(effect, bone))) {
    effect->Release_Ref();
    return nullptr;
  }
  // The returned pointer is borrowed: it is good only while the effect stays on the bone, and
  // callers must not release it.
  effect->Release_Ref();
  return effect;
}

// Affects only what hangs directly on this bone; deeper trees are reached by the caller's
// recursion. Each sub-object fetched by index comes with a reference that is given back.
void Show_Bone_Objects(RenderObjClass* model, int bone, bool on) {
  for (int j = 0; j < model->Get_Num_Sub_Objects_On_Bone(bone); ++j) {
    RenderObjClass* sub = model->Get_Bone_Sub_Object(j, bone);
    if (sub == nullptr) continue;
    sub->Set_Hidden(!on);
    sub->Release_Ref();
  }
}

void Remove_Damage_Effects(RenderObjClass* model, int bone) {
  // Runs from the last index down because a removal shifts the later objects; counting up would
  // skip the one after each removed effect.
  for (int j = model->Get_Num_Sub_Objects_On_Bone(bone) - 1; j >= 0; --j) {
    RenderObjClass* sub = model->Get_Bone_Sub_Object(j, bone);
    if (sub == nullptr) continue;
    // The fetched reference keeps the object alive through its removal, until the release below.
    if (Is_Damage_Effect(sub->Get_Name())) model->Remove_Sub_Object(sub);
    sub->Release_Ref();
  }
}

// Poses a damage effect with the animation at a random whole frame.
void Pose_At_Random_Frame(RenderObjClass* effect, const char* anim_name) {
  // Null is accepted so that the result of Attach_Effect can be passed in directly.
  if (effect == nullptr) return;
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  HAnimClass* anim = assets ? assets->Get_HAnim(anim_name) : nullptr;
  if (anim == nullptr) {
    DEBUG_WARN("ship", "no damage animation \"%s\"", anim_name);
    return;
  }
  const int frames = anim->Get_Frame_Count();
  // With 10 frames the draw is 0..9. With one frame or none it is frame 0, and no random number is
  // used up.
  const int frame = frames > 1 ? ProgramR250Random.Get_Range(0, frames - 1) : 0;
  effect->Set_Animation(anim, float(frame), 1);
  if (AssetHooks.Anim_Release) AssetHooks.Anim_Release(anim);
}

// Expects the bone to be cleared already, so level 1 (none) adds nothing. Even quadrants (0, 2)
// and odd ones (1, 3) get different models: level 3 gives "d4m_elec02" on quadrant 2 and
// "d4m_elec01" on quadrant 1. All the names begin with "d4m", which is how Remove_Damage_Effects
// finds them again.
void Add_Quadrant_Effect(RenderObjClass* model, int bone, int quadrant, int level) {
  const bool even = quadrant % 2 == 0;
  switch (level) {
    case 1: break;
    case 2: Attach_Effect(model, bone, even ? "d4m02_01" : "d4m03_01"); break;
    case 3: Attach_Effect(model, bone, even ? "d4m_elec02" : "d4m_elec01"); break;
    case 4: Attach_Effect(model, bone, even ? "d4m_fire02" : "d4m_fire01"); break;
    default: DEBUG_WARN("ship", "damage level %d of quadrant %d is not 1..4", level, quadrant);
  }
}

void Add_Mount_Effect(RenderObjClass* model, int bone, int level) {
  switch (level) {
    case 1: break;
    case 2: Attach_Effect(model, bone, "d4m_smoke01"); break;
    case 3: {
      // Either model is picked with equal chance, and both are posed with the same animation.
      const char* name = ProgramR250Random.Get_Range(0, 1) == 0 ? "d4m01_01" : "d4m01_02";
      Pose_At_Random_Frame(Attach_Effect(model, bone, name), "dam01_02a.dam01_02a-1");
      break;
    }
    case 4: Pose_At_Random_Frame(Attach_Effect(model, bone, "d4m01_01"), "dam01_01a.dam01_01a-1"); break;
    default: DEBUG_WARN("ship", "damage level %d of a weapon mount is not 1..4", level);
  }
}

// Empty until the first creature needs it. The pointer is handed out by reference so that callers
// can fill or reset it.
std::unique_ptr<INIClass>& Blood_Database() {
  static std::unique_ptr<INIClass> database;
  return database;
}

}  // namespace

// Replaces the whole set. An installer that fills only some entries must start from
// Get_Ship_Effect_Hooks, or it clears the others.
void Set_Ship_Effect_Hooks(const ShipEffectHooks& hooks) { EffectHooks = hooks; }
const ShipEffectHooks& Get_Ship_Effect_Hooks() { return EffectHooks; }

bool Is_Exhaust_Bone(const char* bone_name) { return Starts_No_Case(bone_name, "exhaust"); }

bool Is_Engine_Point(const char* bone_name) {
  // The length test keeps index 3 inside the name and rejects longer ones: "eng1" and "ENG1" pass,
  // "engine" and "eng12" do not.
  return bone_name != nullptr && std::strlen(bone_name) == 4 && Starts_No_Case(bone_name, "eng") &&
         Is_Digit(bone_name[3]);
}

int Damage_Quadrant_Of(const char* bone_name) {
  // The prefix test comes first because it also catches null before strlen. "PART0Q2" gives 2,
  // "part0q4" gives -1.
  if (!Starts_No_Case(bone_name, "part0q") || std::strlen(bone_name) != 7) return -1;
  const char d = bone_name[6];
  return d >= '0' && d <= '3' ? d - '0' : -1;
}

bool Is_Mount_Bone(const char* bone_name) {
  return Starts_No_Case(bone_name, "tractor") || Starts_No_Case(bone_name, "~weap_");
}

bool Is_Damage_Effect(const char* object_name) {
  return Starts_No_Case(object_name, "d4m") || Starts_No_Case(object_name, "mobdam");
}

void Reset_Blood_Database() { Blood_Database().reset(); }

// ---------------------------------------------------------------- engine trails

void Attach_Ship_Engine_Effects(RenderObjClass* model, bool on) {
  if (REPORT_IF(!model)) return;
  for (int b = 0; b < model->Get_Num_Bones(); ++b) {
    const char* name = model->Get_Bone_Name(b);
    if (Is_Exhaust_Bone(name)) {
      Show_Bone_Objects(model, b, on);
    } else if (Is_Engine_Point(name)) {
      // Emitters are added only to an empty point, so repeated calls do not pile them up. A call
      // with `on` false also creates them, and the next statement hides them at once.
      if (model->Get_Num_Sub_Objects_On_Bone(b) == 0)
        for (const char* trail : {"p-eng1", "p-eng2", "p-eng3", "p-eng4"}) Attach_Effect(model, b, trail);
      Show_Bone_Objects(model, b, on);
    }
  }
  // Runs after the bone loop, so it also descends into the emitters just attached.
  for (int i = 0; i < model->Get_Num_Sub_Objects(); ++i) {
    RenderObjClass* sub = model->Get_Sub_Object(i);
    if (sub == nullptr) continue;
    Attach_Ship_Engine_Effects(sub, on);
    sub->Release_Ref();
  }
}

// ---------------------------------------------------------------- ship damage

int Attach_Ship_Damage_Effects(RenderObjClass* model, const int quadrant_levels[4], int mount_level,
                               EffectListClass* effect_list, int effect_id) {
  if (REPORT_IF(!model) || REPORT_IF(!quadrant_levels)) return effect_id;
  // An id of 0 means no effect is running. The id is cleared even when the stop service is
  // missing.
  if (effect_list != nullptr && effect_id != 0) {
    if (EffectHooks.Stop_Effect) EffectHooks.Stop_Effect(effect_list, effect_id);
    else DEBUG_WARN("ship", "no effect list service: effect %d left running", effect_id);
    effect_id = 0;
  }
  for (int b = 0; b < model->Get_Num_Bones(); ++b) {
    const char* name = model->Get_Bone_Name(b);
    const int quadrant = Damage_Quadrant_Of(name);
    // Levels {0, 1, 3, 4} leave quadrant 0 as it is, clear quadrant 1, put "d4m_elec02" on
    // quadrant 2 and "d4m_fire01" on quadrant 3. Old effects go first so that levels replace each
    // other instead of adding up.
    if (quadrant >= 0 && quadrant_levels[quadrant] != DAMAGE_PARTICLES_NO_CHANGE) {
      Remove_Damage_Effects(model, b);
      Add_Quadrant_Effect(model, b, quadrant, quadrant_levels[quadrant]);
    } else if (Is_Mount_Bone(name) && mount_level != DAMAGE_PARTICLES_NO_CHANGE) {
      Remove_Damage_Effects(model, b);
      Add_Mount_Effect(model, b, mount_level);
    }
  }
  for (int i = 0; i < model->Get_Num_Sub_Objects(); ++i) {
    RenderObjClass* sub = model->Get_Sub_Object(i);
    if (sub == nullptr) continue;
    // Sub-objects get no list and id 0, so the running effect is stopped once, at the top of the
    // tree.
    Attach_Ship_Damage_Effects(sub, quadrant_levels, mount_level, nullptr, 0);
    sub->Release_Ref();
  }
  return effect_id;
}

// ---------------------------------------------------------------- creature damage

int Apply_Mob_Damage_Effects(RenderObjClass* model, int level, int object_number, int object_id, bool organic,
                             bool /*keep_emitter_state*/, ClientEffectHostClass* client, int looping_sound_id) {
  if (REPORT_IF(!model)) return looping_sound_id;
  const int bones = model->Get_Num_Bones();
  if (level == DAMAGE_PARTICLES_NO_CHANGE || bones <= 0) return looping_sound_id;
  if (client != nullptr && looping_sound_id != 0) {
    if (EffectHooks.Stop_Client_Effect) EffectHooks.Stop_Client_Effect(client, looping_sound_id);
    else DEBUG_WARN("ship", "no client effect service: sound effect %d left running", looping_sound_id);
    looping_sound_id = 0;
  }
  // Clearing comes before the level is checked, so an out-of-range level still removes the old
  // effects. Only this model's own bones are cleared, as effects are placed only there.
  for (int b = 0; b < bones; ++b) Remove_Damage_Effects(model, b);
  if (level == DAMAGE_PARTICLES_NONE) return looping_sound_id;
  if (level < DAMAGE_PARTICLES_1 || level > DAMAGE_PARTICLES_3) {
    DEBUG_WARN("ship", "creature damage level %d is not 0..4", level);
    return looping_sound_id;
  }
  // Levels 2, 3 and 4 give 1, 2 and 3 steps of two effects each, so at most 2, 4 or 6 effects.
  const int steps = level - 1;

  std::unique_ptr<INIClass>& blood = Blood_Database();
  if (!blood) blood = std::make_unique<INIClass>("blood.ini");
  char section[32];
  std::snprintf(section, sizeof(section), "%d", object_number);
  bool found = false;
  if (blood->Find_Section(section) != nullptr) {
    // Get_Int reads `section` before snprintf overwrites it, because arguments are evaluated
    // first. Object 57 with BloodType=3 turns "57" into "Blood3".
    std::snprintf(section, sizeof(section), "Blood%d", blood->Get_Int(section, "BloodType", 0));
    found = blood->Find_Section(section) != nullptr;
  }
  // Used when the object has no section or its blood type has none.
  if (!found) std::snprintf(section, sizeof(section), "%s", organic ? "Blood1" : "Blood0");
  if (REPORT_IF(!blood->Find_Section(section))) return looping_sound_id;

  // The lower bound keeps the effect size above zero for a model without extent. With radius 4 and
  // Scale 1.5 the effects are created at size 6.
  const float radius = std::max(model->Get_Bounding_Sphere().Radius, 0.0001f);
  const Vector3 shift(blood->Get_Float(section, "Hue", 0.0f), blood->Get_Float(section, "Sat", 0.0f),
                      blood->Get_Float(section, "Val", 0.0f));
  const float scale = blood->Get_Float(section, "Scale", 1.0f);
  char text[256];
  blood->Get_String(section, "Sound", "NONE", text, int(sizeof(text)));
  if (std::strcmp(text, "NONE") != 0) SoundLibraryClass::Play_3D_Sound(text, model->Get_Transform(), 2);
  blood->Get_String(section, "LoopingSound", "NONE", text, int(sizeof(text)));
  if (std::strcmp(text, "NONE") != 0) looping_sound_id = Create_Looping_Sound(text, client, object_id);

  ZLTAssetManager* assets = Get_Client_Asset_Manager();
  if (REPORT_IF(!assets)) return looping_sound_id;
  // Seeded with the object id, so a creature gets the same bones each time. With an unchanged bone
  // count, a higher level repeats the lower level's draws and adds two more.
  RandomClass bone_random(static_cast<uint32_t>(object_id));
  for (int k = 0; k < steps; ++k) {
    char key[24];
    std::snprintf(key, sizeof(key), "Level%d", k);
    blood->Get_String(section, key, "mobdamred1", text, int(sizeof(text)));
    for (int twice = 0; twice < 2; ++twice) {
      const int bone = bone_random.Get_Range(0, bones - 1);
      // A bone may be drawn again; its earlier effect is then replaced, not doubled.
      Remove_Damage_Effects(model, bone);
      RenderObjClass* effect = assets->Create_Render_Obj(text, scale * radius, shift);
      if (effect == nullptr) {
        DEBUG_WARN("ship", "no creature damage model \"%s\"", text);
        continue;
      }
      // The attach call itself sits inside the check and must run. The release then leaves the
      // bone as owner, or frees the effect if attaching failed.
      REPORT_IF(!model->Attach_To_Bone(effect, bone));
      effect->Release_Ref();
    }
  }
  return looping_sound_id;
}

int Create_Looping_Sound(const char* sound_name, ClientEffectHostClass* client, int object_id) {
  if (sound_name == nullptr || *sound_name == '\0' || client == nullptr) return 0;
  // Both services are tested before an id is drawn, so a missing one does not use up an id.
  if (REPORT_IF(!EffectHooks.Next_Local_Effect_Id) || REPORT_IF(!EffectHooks.Start_Looping_Sound)) return 0;
  const int effect_id = EffectHooks.Next_Local_Effect_Id(client);
  if (!EffectHooks.Start_Looping_Sound(client, effect_id, object_id, sound_name))
    DEBUG_WARN("ship", "!client->As_Space_Client()");
  return effect_id;
}
