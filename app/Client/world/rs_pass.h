#pragma once
// Effect-pass states: an extra material pass drawn over the wrapped object while the state is active
// (shields, glows, cloaking looks). The state's FILE names an INI file whose section
// "Effect_Pass_Description" describes the pass: EFFECT_PASS_TYPE ("Axial", "Silhouette",
// "Environment" or "Screen", without regard to case; only the last two make a state), TEXTURE,
// SHADER (a number that selects a packed shader state), TWO_SIDED and HIDDEN (draw only the pass, not
// the object's own passes). Before the object is drawn the state pushes its pass and the override
// flags (1 for both faces, 2 and 4 for the pass alone) onto the render context, and pops them after.

#include <cstdint>

#include "app/Client/world/rs.h"

class MaterialPassClass;

class RenderStateEffectPassClass : public RenderStateClass {
 public:
  enum PassType : int { PASS_AXIAL = 0, PASS_SILHOUETTE = 1, PASS_ENVIRONMENT = 2, PASS_SCREEN = 3 };
  enum : uint32_t { OVERRIDE_TWO_SIDED = 1, OVERRIDE_HIDDEN = 6 };
  static constexpr const char* DESCRIPTION_SECTION = "Effect_Pass_Description";

  RenderStateEffectPassClass(RenderStateListClass* list, int id, int link_id, uint32_t flags, bool two_sided,
                             bool hidden, const char* texture_name, int shader);
  ~RenderStateEffectPassClass() override;

  // The state described by the effect-pass file, or null for an "Axial" or "Silhouette" pass and
  // for a file that cannot be read.
  static RenderStateEffectPassClass* Create_From_File(RenderStateListClass* list, int id, int link_id, uint32_t flags,
                                                      const char* file_name);
  // The packed shader state a SHADER number selects (any other number: that of 0).
  static uint32_t Shader_For(int shader);
  // The kind of an EFFECT_PASS_TYPE word; -1 for another word.
  static int Pass_Type_Of(const char* word);

  RenderStateClass* Clone(RenderStateListClass* list) override;
  int Activate(RenderStateTrackClass* track) override;
  void Deactivate(RenderStateTrackClass* track) override;
  void Pre_Render(RenderStateTrackClass* track, RenderContextClass& context) override;
  void Post_Render(RenderStateTrackClass* track, RenderContextClass& context) override;

  MaterialPassClass* Peek_Pass() const { return Pass; }
  bool Is_Two_Sided() const { return TwoSided; }
  bool Is_Hidden() const { return Hidden; }
  // Gives the pass's vertex material the environment mapper in stage 0.
  void Use_Environment_Mapper();

 private:
  RenderStateEffectPassClass(RenderStateListClass* list, const RenderStateEffectPassClass& prototype);

  MaterialPassClass* Pass = nullptr;
  bool TwoSided = false;
  bool Hidden = false;
};
