#pragma once
// Animation states: each active one adds one entry to its track's animation blend, advances its frame
// in place once a frame, fades its weight in or out, and at the last frame ends by the common rule:
// it loops, holds the last frame (RS_STOP) or hands over to the state that follows (NEXT).
//
// The animation is chosen when the state is activated, from the name of the wrapped object's
// hierarchy tree: ANIM with a '.' is a full name; ANIM without one gives "<tree>.<ANIM>"; no ANIM
// gives "<tree>.<tree><SUFFIX>". A composed name longer than 259 characters is reported and refused
// (the state has no animation then). Optional pivot-map sections "<state>\PIVOTMAP<i>" (BONE, WEIGHT)
// weight the animation bone by bone.

#include <cstdint>
#include <string>

#include "app/Client/world/rs.h"
#include "engine/models/hcombo.h"

class RenderStateHAnimClass : public RenderStateClass {
 public:
  // Takes a reference of its own on the pivot map (null for none).
  RenderStateHAnimClass(RenderStateListClass* list, int id, int link_id, uint32_t flags, const char* anim_name,
                        const char* suffix, int next_id, PivotWeightMapClass* pivot_map);
  ~RenderStateHAnimClass() override;

  // Reads an "anim" section (loading its FILE into the asset manager at once).
  static RenderStateHAnimClass* Create_From_Ini(RenderStateListClass* list, const INIClass& ini, const char* section,
                                                int id);

  RenderStateClass* Clone(RenderStateListClass* list) override;
  int Activate(RenderStateTrackClass* track) override;
  void Deactivate(RenderStateTrackClass* track) override;
  void Update(RenderStateTrackClass* track, float seconds) override;
  void Set_Start_Time(float seconds) override;
  void Apply_Animation(RenderStateTrackClass* track) override;
  void Activate_Next_Once() override;
  void Fade_Out(float milliseconds) override;
  void Fade_In(float milliseconds) override;

  // The animation name for a tree name; empty (reported) when it does not fit in 259 characters.
  std::string Compose_Anim_Name(const char* tree_name) const;

  const HAnimComboDataClass& Peek_Combo_Data() const { return ComboData; }
  HAnimComboDataClass& Get_Combo_Data() { return ComboData; }
  float Get_Fade_Weight() const { return FadeWeight; }
  float Get_Fade_Rate() const { return FadeRate; }
  // The overshoot of the last end, for tests of the end rule.
  float Get_Last_Overshoot() const { return LastOvershoot; }

 private:
  RenderStateHAnimClass(RenderStateListClass* list, const RenderStateHAnimClass& prototype);

  HAnimComboDataClass ComboData{true};
  int NextID = -1;
  RenderStateClass* NextState = nullptr;
  std::string HAnimName;
  std::string HAnimSuffix;
  const char* HTreeName = nullptr;
  float FadeWeight = -1.0f;
  float FadeRate = 0.0f;
  float LastOvershoot = 0.0f;
};
