/*
 * Builds an extra material pass from an INI file and wraps it around the drawing of an object.
 * Create_From_File reads the description and constructs the state, which owns its
 * MaterialPassClass from construction to destruction. Activate and Deactivate only enter the state
 * in the active list and take it out; the visible work is in Pre_Render and Post_Render, which
 * have to be called as a pair around the same object because they push onto and pop from the
 * stacks of the render context.
 */
#include "app/Client/world/rs_pass.h"

#include <strings.h>

#include "Qflib/ini.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/rinfo.h"
#include "engine/device/mapper.h"
#include "engine/device/matpass.h"
#include "engine/device/texture.h"
#include "engine/mesh/vertmat.h"

namespace {

constexpr uint32_t SHADERS[] = {0x8441B, 0x94033, 0x980B3, 0xD401B, 0xD80BB, 0x94073, 0x90053};
// The order has to match the PassType enum, because Pass_Type_Of returns the index found here and
// callers compare it with the enum values.
constexpr const char* PASS_TYPES[] = {"Axial", "Silhouette", "Environment", "Screen"};

}  // namespace

uint32_t RenderStateEffectPassClass::Shader_For(int shader) {
  return shader >= 0 && shader < int(std::size(SHADERS)) ? SHADERS[shader] : SHADERS[0];
}

int RenderStateEffectPassClass::Pass_Type_Of(const char* word) {
  for (int i = 0; i < int(std::size(PASS_TYPES)); ++i)
    if (word != nullptr && strcasecmp(word, PASS_TYPES[i]) == 0) return i;
  return -1;
}

RenderStateEffectPassClass::RenderStateEffectPassClass(RenderStateListClass* list, int id, int link_id,
                                                       uint32_t flags, bool two_sided, bool hidden,
                                                       const char* texture_name, int shader)
    : RenderStateClass(list, id, link_id, flags), Pass(new MaterialPassClass()), TwoSided(two_sided), Hidden(hidden) {
  auto* material = new VertexMaterialClass();
  Pass->Set_Material(material);
  // Here and for the texture below, the creating reference is dropped once the pass has been given
  // the object, so the pass alone keeps it alive for this state.
  material->Release_Ref();
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  TextureClass* texture = assets != nullptr && texture_name != nullptr && texture_name[0] != 0
                              ? assets->Get_Texture(texture_name, 0, TextureFormat(0), true)
                              : nullptr;
  if (texture != nullptr) {
    // Clamping stops the texture from repeating where coordinates run outside 0 to 1. The mode is
    // set on the texture object itself, not on the pass.
    texture->Set_U_Addr_Mode(TextureClass::ADDRESS_CLAMP);
    texture->Set_V_Addr_Mode(TextureClass::ADDRESS_CLAMP);
    Pass->Set_Texture(texture, 0);
    texture->Release_Ref();
  }
  Pass->Set_Shader(Shader_For(shader));
}

RenderStateEffectPassClass::RenderStateEffectPassClass(RenderStateListClass* list,
                                                       const RenderStateEffectPassClass& prototype)
    : RenderStateClass(list, prototype),
      Pass(new MaterialPassClass()),
      TwoSided(prototype.TwoSided),
      Hidden(prototype.Hidden) {
  // The clone gets a pass and a vertex material object of its own, while the texture is the same
  // object as the prototype's. The shader is taken over in packed form, so the SHADER number need
  // not be kept.
  if (auto* source = dynamic_cast<VertexMaterialClass*>(prototype.Pass->Peek_Material())) {
    auto* material = new VertexMaterialClass(*source);
    Pass->Set_Material(material);
    material->Release_Ref();
  }
  Pass->Set_Texture(prototype.Pass->Peek_Texture(0), 0);
  Pass->Set_Shader(prototype.Pass->Peek_Shader());
}

RenderStateEffectPassClass::~RenderStateEffectPassClass() {
  if (Pass != nullptr) Pass->Release_Ref();
  Pass = nullptr;
}

void RenderStateEffectPassClass::Use_Environment_Mapper() {
  // A pass without a vertex material has nowhere to put a mapper and is left unchanged.
  auto* material = dynamic_cast<VertexMaterialClass*>(Pass->Peek_Material());
  if (material == nullptr) return;
  TextureMapperClass* mapper = Create_Texture_Mapper(1, nullptr, 0, 0);
  material->Set_Mapper(mapper, 0);
  if (mapper != nullptr) mapper->Release_Ref();
}

RenderStateEffectPassClass* RenderStateEffectPassClass::Create_From_File(RenderStateListClass* list, int id,
                                                                         int link_id, uint32_t flags,
                                                                         const char* file_name) {
  INIClass ini;
  if (file_name == nullptr || !ini.Load_File(file_name)) {
    Debug_Warn("Render States", "warning", TESS_SOURCE_NAME, __LINE__,
               "effect-pass file \"%s\" missing or empty: no state", file_name != nullptr ? file_name : "");
    return nullptr;
  }
  const char* section = DESCRIPTION_SECTION;
  char word[RS_MAX_TEXT + 1];
  // A file without EFFECT_PASS_TYPE counts as Axial and so gives no state, without a warning.
  ini.Get_String(section, "EFFECT_PASS_TYPE", "Axial", word, int(sizeof(word)));
  int type = Pass_Type_Of(word);
  if (type < 0) {
    Debug_Warn("Render States", "warning", TESS_SOURCE_NAME, __LINE__,
               "effect-pass file \"%s\": unknown EFFECT_PASS_TYPE \"%s\", taken as Axial", file_name, word);
    // A misspelt type ends the same way as Axial: the word "Enviro" gives -1, is reported, becomes
    // PASS_AXIAL and leads to the null return below. Callers have to expect null even when the
    // file was read.
    type = PASS_AXIAL;
  }
  char texture[RS_MAX_TEXT + 1];
  ini.Get_String(section, "TEXTURE", "", texture, int(sizeof(texture)));
  const int shader = ini.Get_Int(section, "SHADER", 0);
  const bool two_sided = ini.Get_Bool(section, "TWO_SIDED", false);
  const bool hidden = ini.Get_Bool(section, "HIDDEN", false);
  // This combination is only reported; the state is still made with both settings as read.
  if (two_sided && !hidden)
    Debug_Say("Render States", "", TESS_SOURCE_NAME, __LINE__,
              "RenderStateEffectPassClass::Two-sided is set, and hidden is not.");
  if (type == PASS_AXIAL || type == PASS_SILHOUETTE) {
    // Read for these kinds, which draw nothing here.
    (void)ini.Get_Float(section, "CYCLE_TIME", 0.0f);
    (void)ini.Get_Float(section, "START_V_COORD", 0.0f);
    (void)ini.Get_Float(section, "END_V_COORD", 1.0f);
    return nullptr;
  }
  auto* state = new RenderStateEffectPassClass(list, id, link_id, flags, two_sided, hidden, texture, shader);
  // Screen passes keep the material as the constructor made it; only the environment kind needs
  // the mapper.
  if (type == PASS_ENVIRONMENT) state->Use_Environment_Mapper();
  return state;
}

RenderStateClass* RenderStateEffectPassClass::Clone(RenderStateListClass* list) {
  return new RenderStateEffectPassClass(list, *this);
}

int RenderStateEffectPassClass::Activate(RenderStateTrackClass* /*track*/) {
  Link_Active();
  return 1;
}

void RenderStateEffectPassClass::Deactivate(RenderStateTrackClass* /*track*/) { Unlink_Active(); }

void RenderStateEffectPassClass::Pre_Render(RenderStateTrackClass* /*track*/, RenderContextClass& context) {
  context.Push_Material_Pass(Pass);
  // Starts from the flags in force so that an enclosing state's overrides stay in effect. If 1 is
  // current and this pass is hidden, 1 | 6 = 7 is pushed. The push happens even when nothing is
  // added, so that Post_Render can pop without a test.
  uint32_t flags = context.Current_Override_Flags();
  if (TwoSided) flags |= OVERRIDE_TWO_SIDED;
  if (Hidden) flags |= OVERRIDE_HIDDEN;
  context.Push_Override_Flags(flags);
}

void RenderStateEffectPassClass::Post_Render(RenderStateTrackClass* /*track*/, RenderContextClass& context) {
  // Undoes the two pushes of Pre_Render in reverse order.
  context.Pop_Override_Flags();
  context.Pop_Material_Pass();
}
