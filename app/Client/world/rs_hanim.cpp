/*
 * Plays one animation as an entry in a track's blend and decides when it is over. Activate looks
 * the animation up by its composed name and stores it in ComboData, Update moves the frame and
 * weight there, and Apply_Animation hands that entry to the track. FadeWeight is shared: Fade_In
 * and Fade_Out set it, Update steps it, and Activate and Deactivate clear it, so a fade has to be
 * requested after activation. Without an animation, Update, Set_Start_Time and Apply_Animation do
 * nothing.
 */
#include "app/Client/world/rs_hanim.h"

#include <cmath>
#include <cstring>

#include "Qflib/ini.h"
#include "app/Client/world/rs_track.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/models/hanim.h"
#include "engine/models/htree.h"

RenderStateHAnimClass::RenderStateHAnimClass(RenderStateListClass* list, int id, int link_id, uint32_t flags,
                                             const char* anim_name, const char* suffix, int next_id,
                                             PivotWeightMapClass* pivot_map)
    : RenderStateClass(list, id, link_id, flags),
      NextID(next_id),
      HAnimName(anim_name != nullptr ? anim_name : ""),
      HAnimSuffix(suffix != nullptr ? suffix : "") {
  ComboData.Set_Pivot_Weights(pivot_map);
}

// HTreeName and NextState are not copied and start null. The clone carries no state pointer over
// from the prototype, and its first activation on an object with a named tree looks the animation
// up again.
RenderStateHAnimClass::RenderStateHAnimClass(RenderStateListClass* list, const RenderStateHAnimClass& prototype)
    : RenderStateClass(list, prototype),
      NextID(prototype.NextID),
      HAnimName(prototype.HAnimName),
      HAnimSuffix(prototype.HAnimSuffix) {
  ComboData.Copy(&prototype.ComboData);
}

RenderStateHAnimClass::~RenderStateHAnimClass() = default;

RenderStateHAnimClass* RenderStateHAnimClass::Create_From_Ini(RenderStateListClass* list, const INIClass& ini,
                                                              const char* section, int id) {
  char file[RS_MAX_TEXT + 1];
  char anim[RS_MAX_TEXT + 1];
  char suffix[RS_MAX_TEXT + 1];
  ini.Get_String(section, "FILE", "", file, int(sizeof(file)));
  ini.Get_String(section, "ANIM", "", anim, int(sizeof(anim)));
  ini.Get_String(section, "SUFFIX", "", suffix, int(sizeof(suffix)));
  const int next = ini.Get_Int(section, "NEXT", -1);
  const int link = ini.Get_Int(section, "LINK", -1);
  const uint32_t flags = Read_Render_State_Flags(ini, section);
  // Loaded now so that the animations in FILE can be found by name when Activate asks the asset
  // manager for them.
  if (file[0] != 0) {
    QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
    FAIL_IF(assets == nullptr);
    if (assets != nullptr) assets->Load_3D_Assets(file);
  }

  NamedPivotWeightMapClass* map = nullptr;
  const std::string base = std::string(section) + "\\PIVOTMAP";
  // Sections count up from 0 and the first missing number ends the list: with PIVOTMAP0, PIVOTMAP1
  // and PIVOTMAP3 only the first two are read. Without PIVOTMAP0 the state gets no map at all.
  if (ini.Find_Section((base + "0").c_str()) != nullptr) {
    map = new NamedPivotWeightMapClass();
    for (int i = 0;; ++i) {
      const std::string name = base + std::to_string(i);
      if (ini.Find_Section(name.c_str()) == nullptr) break;
      char bone[RS_MAX_TEXT + 1];
      ini.Get_String(name.c_str(), "BONE", "", bone, int(sizeof(bone)));
      if (bone[0] != 0) map->Add_Bone_Weight(bone, ini.Get_Float(name.c_str(), "WEIGHT", 0.0f));
    }
  }
  auto* state = new RenderStateHAnimClass(list, id, link, flags, anim, suffix, next, map);
  // The state holds its own reference by now, so the one from new is given up; otherwise the map
  // would never be freed.
  if (map != nullptr) map->Release_Ref();
  return state;
}

RenderStateClass* RenderStateHAnimClass::Clone(RenderStateListClass* list) {
  return new RenderStateHAnimClass(list, *this);
}

std::string RenderStateHAnimClass::Compose_Anim_Name(const char* tree_name) const {
  const std::string tree = tree_name != nullptr ? tree_name : "";
  std::string name;
  if (!HAnimName.empty() && HAnimName.find('.') != std::string::npos) {
    name = HAnimName;
  } else if (!HAnimName.empty()) {
    if (tree.size() + HAnimName.size() + 2 > size_t(RS_MAX_TEXT))
      G_Assert_Failed("(strlen(c)+strlen(HAnimName) + 2) < MAX_PATH", TESS_SOURCE_NAME, __LINE__);
    name = tree + "." + HAnimName;
  } else {
    if ((tree.size() + HAnimSuffix.size()) * 2 >= size_t(RS_MAX_TEXT + 1))
      G_Assert_Failed("(strlen(c) * 2 + strlen(HAnimSuffix) * 2) < MAX_PATH", TESS_SOURCE_NAME, __LINE__);
    name = tree + "." + tree + HAnimSuffix;
  }
  if (name.size() > size_t(RS_MAX_TEXT)) {
    // A cut name could name another animation: look nothing up.
    Debug_Warn("Render States", "warning", TESS_SOURCE_NAME, __LINE__,
               "animation name of %zu characters refused (at most %d)", name.size(), RS_MAX_TEXT);
    return std::string();
  }
  return name;
}

int RenderStateHAnimClass::Activate(RenderStateTrackClass* track) {
  Link_Active();
  FadeWeight = -1.0f;
  RenderObjClass* wrapped = track != nullptr ? track->Peek_Wrapped_Object() : nullptr;
  const HTreeClass* tree = wrapped != nullptr ? wrapped->Get_HTree() : nullptr;
  const char* tree_name = tree != nullptr ? tree->Get_Name() : nullptr;
  // Compares pointers, not text. Activating again with the same pointer keeps the animation
  // already in ComboData and skips the lookup and the pivot map work.
  if (tree_name != HTreeName) {
    HTreeName = tree_name;
    if (tree != nullptr) {
      const std::string name = Compose_Anim_Name(tree_name);
      QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
      HAnimClass* anim = !name.empty() && assets != nullptr ? assets->Get_HAnim(name.c_str()) : nullptr;
      // A name that was refused or not found gives a null motion, which replaces the animation
      // chosen for the previous tree.
      ComboData.Set_Motion(anim);
      if (anim != nullptr) anim->Release_Ref();
      if (PivotWeightMapClass* map = ComboData.Peek_Pivot_Weights()) {
        // A named map stores its weights by bone name, so it has to be matched to the bones of
        // each new tree.
        if (auto* named = dynamic_cast<NamedPivotWeightMapClass*>(map)) named->Build_For_Tree(*tree);
        else ComboData.Build_Pivot_Map();
      }
    } else {
      ComboData.Set_Motion(nullptr);
    }
  }
  if (track != nullptr) track->Clear_Track_Flag(RST_COMBO_CURRENT);
  return 1;
}

void RenderStateHAnimClass::Deactivate(RenderStateTrackClass* track) {
  Unlink_Active();
  FadeWeight = -1.0f;
  ComboData.PrevFrame = ComboData.Frame;
  ComboData.Frame = 0.0f;
  if (track != nullptr) track->Clear_Track_Flag(RST_COMBO_CURRENT);
}

void RenderStateHAnimClass::Update(RenderStateTrackClass* track, float seconds) {
  HAnimClass* anim = ComboData.Peek_Motion();
  if (anim == nullptr) return;
  // Read before the fade and End below, since both can deactivate this state and Deactivate sets
  // Frame to 0.
  const float f0 = ComboData.Frame;
  const float rate = anim->Get_Frame_Rate();

  // A FadeWeight outside 0 to 1 means that no fade is running and the weight is full. Weight takes
  // the value before the step: after Fade_Out(200) the rate is -0.005, so with a frame time of 20
  // successive updates use 1.0, 0.9, 0.8 and so on.
  if (FadeWeight >= 0.0f && FadeWeight <= 1.0f) {
    ComboData.Weight = FadeWeight;
    FadeWeight += FadeRate * float(QF3D::Get_Frame_Time());
    if (FadeWeight < 0.0f && track != nullptr) track->Deactivate_Chain(this, RS_CHAIN_LIMIT);
  } else {
    ComboData.Weight = 1.0f;
  }

  const int n = anim->Get_Frame_Count();
  const float f1 = rate * seconds + f0;
  if (f1 < float(n - 1)) {
    ComboData.PrevFrame = f0;
    ComboData.Frame = f1;
    return;
  }
  // The last frame is reached. An animation without a frame rate has no time left over.
  const float overshoot = rate > 0.0f ? seconds - (float(n) - f0) / rate : 0.0f;
  LastOvershoot = overshoot;
  RenderStateClass* next = Find_Next_State(NextID, NextState);
  End(track, overshoot, next);

  // Written after End, because a deactivation inside End changes both frames. Is_Enabled then
  // tells a state that has ended from one that holds or loops.
  ComboData.PrevFrame = f0;
  if (!Is_Enabled()) ComboData.Frame = 0.0f;
  else if (Test_Flag(RS_STOP)) ComboData.Frame = float(n - 1);
  else ComboData.Frame = n > 0 ? std::fmod(f1, float(n)) : 0.0f;
}

void RenderStateHAnimClass::Set_Start_Time(float seconds) {
  HAnimClass* anim = ComboData.Peek_Motion();
  if (anim == nullptr) return;
  ComboData.PrevFrame = ComboData.Frame;
  // Half a second at 30 frames a second gives frame 15. The result is not limited to the frame
  // count; a start past the last frame reaches the end rule at the next Update.
  ComboData.Frame = anim->Get_Frame_Rate() * seconds;
}

void RenderStateHAnimClass::Apply_Animation(RenderStateTrackClass* track) {
  if (ComboData.Peek_Motion() != nullptr && track != nullptr) track->Add_Animation_Entry(&ComboData);
}

void RenderStateHAnimClass::Activate_Next_Once() {
  // States with RS_DELETE pass the call on along their NEXT; a cycle of them ends after the chain limit.
  RenderStateClass* state = this;
  for (int step = 0; state != nullptr && step <= RS_CHAIN_LIMIT; ++step) {
    auto* anim = dynamic_cast<RenderStateHAnimClass*>(state);
    if (anim == nullptr) {
      state->Activate_Next_Once();
      return;
    }
    if (!anim->Test_Flag(RS_DELETE)) {
      // The first animation state in the chain without RS_DELETE takes the flag and stops the
      // walk.
      anim->Set_Flags_Raw(RS_ACTIVATE_NEXT_ONCE);
      return;
    }
    state = anim->Find_Next_State(anim->NextID, anim->NextState);
  }
}

void RenderStateHAnimClass::Fade_Out(float milliseconds) {
  // A fade under way goes on from its present weight, so turning a fade-in round at 0.4 causes no
  // jump. Times near zero get a fixed rate instead of a huge quotient.
  if (!(FadeWeight >= 0.0f && FadeWeight <= 1.0f)) FadeWeight = 1.0f;
  FadeRate = milliseconds < 0.0001f ? -1.0f : -1.0f / milliseconds;
}

void RenderStateHAnimClass::Fade_In(float milliseconds) {
  if (!(FadeWeight >= 0.0f && FadeWeight <= 1.0f)) FadeWeight = 0.0f;
  FadeRate = milliseconds < 0.0001f ? 1.0f : 1.0f / milliseconds;
}
