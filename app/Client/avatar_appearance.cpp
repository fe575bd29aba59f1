// AvatarClass: morph weights and reshaping, colours, face and tattoo textures, clothing.

#include <cmath>
#include <memory>
#include <vector>

#include "app/Client/avatar.h"
#include "app/Client/avatar_assets.h"
#include "app/Client/shiputils.h"
#include "base/report/debug_report.h"
#include "engine/device/mapper.h"
#include "engine/device/texture.h"
#include "engine/math/vector2.h"
#include "engine/mesh/matinfo.h"
#include "engine/mesh/vertmat.h"
#include "engine/models/htree.h"

using namespace avatar_assets;

namespace {

// The body meshes a body morph reshapes, in this order.
constexpr const char* BODY_MORPH_TEXTS[3] = {"ARM", "SHIRT", "PANT"};
constexpr const char* EYE_SIDE[2] = {"L", "R"};
// Morphs move in fixed steps of this length, so their pace does not depend on the frame rate.
constexpr float MORPH_STEP_SECONDS = 0.05f;
// The share of the remaining distance that is left after one step; four steps leave about 0.32 of
// it.
constexpr float MORPH_RATE = 0.75f;
// A weight closer to its target than this is set to it exactly, since the blend alone would only
// creep nearer.
constexpr float MORPH_SNAP = 0.0001f;

// New targets: each weight checked, then the targets become the weights over their sum (kept when the
// sum is not a positive number).
void Store_Weights(const float weights[AvatarClass::MORPH_COUNT], float target[AvatarClass::MORPH_COUNT]) {
  float sum = 0.0f;
  for (int i = 0; i < AvatarClass::MORPH_COUNT; ++i) {
    G_ASSERT(weights[i]>=0.0f && weights[i]<=1.0f);
    sum += weights[i];
  }
  // Written as a negated comparison so that a NaN sum is refused too. The old targets then stay in
  // force.
  if (!(sum > 0.0f) || !std::isfinite(sum)) return;
  float normalised[AvatarClass::MORPH_COUNT];
  // Weights of (0.5, 0.5, 0.5, 0.5, 0) add up to 2 and become 0.25 for the first four.
  for (int i = 0; i < AvatarClass::MORPH_COUNT; ++i) normalised[i] = weights[i] / sum;
  for (int i = 0; i < AvatarClass::MORPH_COUNT; ++i) target[i] = normalised[i];
}

// Moves the weights in effect towards the targets; whether any is still moving.
bool Blend_Weights(const float target[AvatarClass::MORPH_COUNT], float current[AvatarClass::MORPH_COUNT], bool immediate, int steps) {
  // Two steps give c = 0.5625, so a weight going from 0 to 1 reaches 0.4375. With zero steps c is
  // 1 and the weights stay where they are, yet still count as moving.
  const float c = std::pow(MORPH_RATE, float(std::max(steps, 0)));
  bool moving = false;
  for (int i = 0; i < AvatarClass::MORPH_COUNT; ++i) {
    if (!immediate && std::fabs(current[i] - target[i]) >= MORPH_SNAP) {
      current[i] = target[i] * (1.0f - c) + current[i] * c;
      // Set even when this blend lands within the snap distance. The next call then writes the
      // exact target and reports the end, so the callers reshape once more with the final weights.
      moving = true;
    } else {
      current[i] = target[i];
    }
  }
  return moving;
}

// The weighted mean of the morph scales; false when a component is not a positive number. The
// weights are shares of the five shapes: the pad's centre gives (0.5, 0, 0, 0, 0), which must leave the
// figure its own size, not shrink it to half, so the sum is divided by the weights' total (weights
// that add up to 1, as at the pad's edges and corners, give the plain sum).
template <class ScaleOf>
bool Weighted_Scale(const float weights[AvatarClass::MORPH_COUNT], ScaleOf scale_of, Vector3& out) {
  out.Set(0.0f, 0.0f, 0.0f);
  float total = 0.0f;
  for (int i = 0; i < AvatarClass::MORPH_COUNT; ++i) {
    out += scale_of(i) * weights[i];
    total += weights[i];
  }
  if (total > 0.0f && std::isfinite(total)) out = out * (1.0f / total);
  for (float v : {out.x, out.y, out.z}) {
    // Also catches NaN. The callers leave the model in its present shape when this fails, rather
    // than collapse or mirror it.
    if (!(v > 0.0f) || !std::isfinite(v)) return false;
  }
  return true;
}

// The shown model takes a copy of the source's tree with its pivot offsets scaled.
void Give_Scaled_Tree(RenderObjClass* source, RenderObjClass* shown, const Vector3& scale) {
  auto* animated = dynamic_cast<AnimatedHierarchyClass*>(shown);
  if (source->Get_HTree() == nullptr || animated == nullptr) return;
  source->Get_Bone_Transform(0);  // brings the source's pose up to date
  // The scaled clone lives only until this function returns, so the shown model must not hold on
  // to it.
  std::unique_ptr<HTreeClass> tree(HTreeClass::Clone_Scaled(*source->Get_HTree(), scale));
  if (tree) animated->Set_HTree(*tree);
}

// Calls f(mesh) for each sub-object of the model named text plus a digit 0..4 (the mesh made unique
// first).
template <class F>
void For_Each_Part_Mesh(RenderObjClass* model, const char* text, F f) {
  if (model == nullptr) return;
  for (int digit = 0; digit < AvatarClass::PART_DIGITS; ++digit) {
    RenderObjClass* mesh = model->Get_Sub_Object_By_Name(Format("%s%d", text, digit).c_str());
    // A gap in the digits is skipped and does not end the search.
    if (mesh == nullptr) continue;
    Make_Unique(mesh);
    f(mesh);
    // Gives back the reference from the lookup. A callback that wants to keep the mesh longer
    // needs a reference of its own.
    mesh->Release_Ref();
  }
}

}  // namespace

// ---------------------------------------------------------------- morphs

void AvatarClass::Set_Body_Weights(const float weights[MORPH_COUNT]) {
  // Set even if Store_Weights refuses the new values. Advance_Morphs then finds the weights at
  // their old targets and clears the flag again.
  BodyMorphDirty = true;
  Store_Weights(weights, Desc.body_weight);
}

void AvatarClass::Set_Head_Weights(const float weights[MORPH_COUNT]) {
  HeadMorphDirty = true;
  Store_Weights(weights, Desc.head_weight);
}

// Blends the weights in effect, then rebuilds the body from them. With immediate set, the targets
// are taken over in one go and steps has no effect.
void AvatarClass::Update_Body_Morph(bool immediate, int steps) {
  if (BodyObj == nullptr) {
    DEBUG_WARN(MORPHING, "Missing main avatar body object");
    // Without a body both flags are dropped, so Advance_Morphs does not repeat the warning on each
    // call and skips the head as well.
    BodyMorphDirty = false;
    HeadMorphDirty = false;
    return;
  }
  // The flag goes down only once nothing moved, while the reshape below still runs, so the last
  // pass shows the exact targets.
  if (!Blend_Weights(Desc.body_weight, CurrentBodyWeights, immediate, steps)) BodyMorphDirty = false;
  Reshape_Body();
  Refresh_Head_Height();
}

void AvatarClass::Update_Head_Morph(bool immediate, int steps) {
  if (HeadObj == nullptr) {
    DEBUG_WARN(MORPHING, "Missing main avatar head object");
    HeadMorphDirty = false;
    return;
  }
  if (!Blend_Weights(Desc.head_weight, CurrentHeadWeights, immediate, steps)) HeadMorphDirty = false;
  Reshape_Head();
}

// Turns elapsed time into whole morph steps and runs the pending body and head morphs with them.
void AvatarClass::Advance_Morphs(float seconds) {
  // Until the source models are held there is nothing to reshape from. The clock stands still and
  // the dirty flags wait.
  if (!MorphSourcesHeld) return;
  if (std::isfinite(seconds) && seconds > 0.0f) MorphClock += seconds;
  // A clock at 0.12 s gives two steps and keeps 0.02 s for the next call, so short frames add up
  // instead of being lost.
  const int steps = int(MorphClock / MORPH_STEP_SECONDS);
  MorphClock -= float(steps) * MORPH_STEP_SECONDS;
  if (BodyMorphDirty) Update_Body_Morph(false, steps);
  if (HeadMorphDirty) Update_Head_Morph(false, steps);
}

// Each reshape starts from the vertices and tree of BodySource. Scaling BodyObj's own shape again
// would multiply the scales from one morph step to the next.
void AvatarClass::Reshape_Body() {
  if (!BodyObj || !BodySource) {
    FAIL_IF(!BodyObj || !BodySource);
    return;
  }
  Vector3 s;
  if (!Weighted_Scale(CurrentBodyWeights, [&](int i) { return Desc.Get_Body_Morph_Scale(i); }, s)) {
    DEBUG_WARN(MORPHING, "Encountered bad scale values");
    return;
  }
  for (const char* text : BODY_MORPH_TEXTS) {
    for (int digit = 0; digit < PART_DIGITS; ++digit) {
      const std::string name = Format("%s%d", text, digit);
      RenderObjClass* source = BodySource->Get_Sub_Object_By_Name(name.c_str());
      if (source == nullptr) continue;
      if (Is_Mesh(source)) {
        RenderObjClass* dest = BodyObj->Get_Sub_Object_By_Name(name.c_str());
        // Scales only after a successful copy, since old vertices already carry an earlier scale.
        // The axis order here differs from the tree's below: s = (1, 1.1, 1.2) scales a mesh by
        // (1.1, 1.2, 1) and the tree by (1.2, 1, 1.1). Change the two orders together, or the skin
        // and the pivots part.
        if (Copy_Vertices(source, dest)) dest->Scale(s.y, s.z, s.x);
        if (dest != nullptr) dest->Release_Ref();
      }
      source->Release_Ref();
    }
  }
  Give_Scaled_Tree(BodySource, BodyObj, Vector3(s.z, s.x, s.y));
}

// Works like Reshape_Body, but scales meshes and tree in the same axis order.
void AvatarClass::Reshape_Head() {
  if (HeadObj == 0 || HeadSource == 0) {
    FAIL_IF(HeadObj == 0 || HeadSource == 0);
    return;
  }
  Vector3 s;
  if (!Weighted_Scale(CurrentHeadWeights, [&](int i) { return Desc.Get_Head_Morph_Scale(i); }, s)) {
    DEBUG_WARN(MORPHING, "Encountered bad head scale values");
    return;
  }
  // Pairs the sub-objects by index, so HeadObj and HeadSource must have the same parts in the same
  // order.
  for (int i = 0; i < HeadObj->Get_Num_Sub_Objects(); ++i) {
    RenderObjClass* source = HeadSource->Get_Sub_Object(i);
    if (source == nullptr) continue;
    if (Is_Mesh(source)) {
      RenderObjClass* dest = HeadObj->Get_Sub_Object(i);
      if (Copy_Vertices(source, dest)) dest->Scale(s.x, s.y, s.z);
      if (dest != nullptr) dest->Release_Ref();
    }
    source->Release_Ref();
  }
  Give_Scaled_Tree(HeadSource, HeadObj, s);
}

// ---------------------------------------------------------------- colours

void AvatarClass::Color_Part_Meshes(RenderObjClass* model, const char* text, int material, const Vector3& color) {
  For_Each_Part_Mesh(model, text, [&](RenderObjClass* mesh) { Set_Material_Color(mesh, material, color); });
}

// Paints the source head, not the shown one, and sets the beard as well. A beard of another colour
// must therefore be set after the hair. Passing false for rebuild_head lets a caller change
// several things before one Rebuild_Head.
void AvatarClass::Set_Hair_Color(const Vector3& color, bool rebuild_head) {
  Desc.hair_color = color;
  Desc.beard_color = color;
  Color_Part_Meshes(HeadSource, "HAIR", 0, color);
  Color_Part_Meshes(HeadSource, "BEARD", 0, color);
  if (rebuild_head) Rebuild_Head();
}

void AvatarClass::Set_Beard_Color(const Vector3& color, bool rebuild_head) {
  Desc.beard_color = color;
  Color_Part_Meshes(HeadSource, "BEARD", 0, color);
  if (rebuild_head) Rebuild_Head();
}

void AvatarClass::Set_Eye_Color(const Vector3& color) {
  Desc.eye_color = color;
  // Paints the shown head directly, on meshes LEYE010 to LEYE014 and REYE010 to REYE014, so no
  // rebuild is needed here.
  for (const char* side : EYE_SIDE) Color_Part_Meshes(HeadObj, Format("%sEYE01", side).c_str(), 1, color);
}

void AvatarClass::Set_Color(int part, const Vector3& color) {
  Vector3* colors[5] = {&Desc.skin_color, &Desc.shirt_primary_color, &Desc.shirt_secondary_color, &Desc.pants_primary_color,
                        &Desc.pants_secondary_color};
  // Stores the colour for Update_Clothing_Materials to apply later; a part outside 0 to 4 is
  // ignored.
  if (part >= 0 && part < 5) *colors[part] = color;
}

void AvatarClass::Set_Metal(int part, int metal) {
  int32_t* metals[4] = {&Desc.shirt_primary_metal, &Desc.shirt_secondary_metal, &Desc.pants_primary_metal, &Desc.pants_secondary_metal};
  // Uses the part numbers of Set_Color, where 0 is the skin and has no metal, hence the shift by
  // one: part 3 reaches metals[2], the primary pants metal.
  if (part >= 1 && part <= 4) *metals[part - 1] = metal;
}

void AvatarClass::Update_Clothing_Materials(EnvironmentMapManagerClass* env_maps) {
  if (env_maps == nullptr) return;
  const auto setting = [](int metal, const Vector3& color) {
    RegionMaterialSetting s;
    s.metal = metal;
    // A negative metal stands for plain cloth in the stored colour. With a metal the colour
    // becomes white, so the stored one does not tint it.
    s.color = metal < 0 ? color : Vector3(1.0f, 1.0f, 1.0f);
    return s;
  };
  // The position is the region number: 0 for the shirt, 1 for the pants.
  std::vector<RegionMaterialDef> regions(2);
  regions[0].primary = setting(Desc.shirt_primary_metal, Desc.shirt_primary_color);
  regions[0].secondary = setting(Desc.shirt_secondary_metal, Desc.shirt_secondary_color);
  regions[1].primary = setting(Desc.pants_primary_metal, Desc.pants_primary_color);
  regions[1].secondary = setting(Desc.pants_secondary_metal, Desc.pants_secondary_color);
  if (BodyObj != nullptr) Apply_Clothing_Materials(BodyObj, regions, env_maps, Desc.skin_color);
  if (HeadObj != nullptr) Apply_Clothing_Materials(HeadObj, regions, env_maps, Desc.skin_color);
}

// ---------------------------------------------------------------- face and tattoo

void AvatarClass::Apply_Player_Head_Looks() {
  Reshape_Head();
  Set_Eye_Color(Desc.eye_color);
  Set_Head_Texture(Desc.head_texture_num);
  Set_Tattoo(Desc.tattoo_texture_num);
  Set_Tattoo_Offset(Desc.tattoo_offset);
}

void AvatarClass::Set_Head_Texture(int n) {
  if (!HeadObj) {
    FAIL_IF(!HeadObj);
    return;
  }
  const char* g = Gender_Prefix(Desc.gender);
  const char* r = Race_Letter(Desc.race);
  TextureClass* texture = g && r && n >= 0 ? Find_Texture(Format("%s%sFACETEX%02d.tga", g, r, n)) : nullptr;
  // An unknown gender or race, a negative number or a missing file keeps both the old face and the
  // old stored number.
  if (texture == nullptr) return;
  Desc.head_texture_num = int8_t(n);
  For_Each_Part_Mesh(HeadObj, "head", [&](RenderObjClass* mesh) { Set_Texture(mesh, texture, 0); });
  Make_Unique(HeadObj);
  texture->Release_Ref();
}

void AvatarClass::Set_Tattoo(int n) {
  if (!HeadObj) {
    FAIL_IF(!HeadObj);
    return;
  }
  TextureClass* texture = n >= 0 ? Find_Texture(Format("ATATTOO%02d.tga", n)) : nullptr;
  if (texture == nullptr) return;
  texture->Set_U_Addr_Mode(1);
  texture->Set_V_Addr_Mode(1);
  // The tattoo goes on texture stage 1, over the face on stage 0, so either can change without the
  // other.
  For_Each_Part_Mesh(HeadObj, "HEAD", [&](RenderObjClass* mesh) { Set_Texture(mesh, texture, 1); });
  Desc.tattoo_texture_num = int8_t(n);
  texture->Release_Ref();
}

void AvatarClass::Set_Tattoo_Offset(const Vector3& offset) {
  if (!HeadObj) {
    FAIL_IF(!HeadObj);
    return;
  }
  // A scale of 0.2 becomes 0.5 and 20 becomes 16; one that is not finite becomes 1.
  const float s = std::isfinite(offset.z) ? std::clamp(offset.z, 0.5f, 16.0f) : 1.0f;
  For_Each_Part_Mesh(HeadObj, "HEAD", [&](RenderObjClass* mesh) {
    MaterialInfoClass* info = mesh->Get_Material_Info();
    if (info == nullptr) return;
    if (VertexMaterialClass* vm = info->Vertex_Material_Count() > 0 ? info->Peek_Vertex_Material(0) : nullptr) {
      // With an offset of 0.25 and a scale of 2 the start is 0.5 - 0.5 = 0. Multiplying by s keeps
      // the tattoo's place when the scale changes.
      auto* mapper = new LinearOffsetTextureMapperClass(Vector2(0.0f, 0.0f), Vector2(0.5f - s * offset.x, 0.5f - s * offset.y), true,
                                                        Vector2(s, s), 1);
      vm->Set_Mapper(mapper, 1);
      // Drops the local reference now that the material has the mapper.
      mapper->Release_Ref();
    }
    info->Release_Ref();
  });
  Make_Unique(HeadObj);
  // Stores the offset as given, with its scale unclamped; the limits are applied anew each time it
  // is used.
  Desc.tattoo_offset = offset;
}
