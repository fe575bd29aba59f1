/*
 * Draws an extra material pass over the model of the effect's source object, with up to two
 * texture stages projected onto it along an axis of the object. The builder reads an effect
 * section, takes the pass from a swatch mesh or falls back to a default one, and sets flags and
 * projection scales on the new effect. These must be set before the effect starts, because the
 * start computes each stage's projection once and adds the pass to the model's render hook. Each
 * update then rebuilds the texture matrices from the current placement and camera. Stopping or
 * destroying the effect takes the pass off the model it was added to, which Hooked remembers.
 */
#include "app/Client/world/eff_pass.h"

#include <cmath>
#include <cstdio>

#include "Qflib/ini.h"
#include "app/Client/figures/client_assetmgr.h"
#include "app/Client/world/client_render_hook.h"
#include "app/Client/world/eff_kinds.h"
#include "app/Client/world/world_client.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/camera.h"
#include "engine/core/rendobj.h"
#include "engine/device/mapper.h"
#include "engine/device/matpass.h"
#include "engine/device/matrixmapper.h"
#include "engine/device/texture.h"
#include "engine/math/aabox.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/meshdata.h"
#include "engine/mesh/meshmatdesc.h"
#include "engine/mesh/vertmat.h"
#include "engine/models/particles/particle_emitter.h"

#define EFFECT_ERROR(...) Debug_Error("A/V Effects", "error", TESS_SOURCE_NAME, __LINE__, __VA_ARGS__)

namespace {

// These pairs are indexed by stage. Axis X has no bit of its own: it is what remains when both the
// Y and the Z bit are clear.
constexpr uint32_t AXIS_Y[2] = {PassEffectClass::FLAG_STAGE0_AXIS_Y, PassEffectClass::FLAG_STAGE1_AXIS_Y};
constexpr uint32_t AXIS_Z[2] = {PassEffectClass::FLAG_STAGE0_AXIS_Z, PassEffectClass::FLAG_STAGE1_AXIS_Z};
constexpr uint32_t WORLD_SCALE[2] = {PassEffectClass::FLAG_STAGE0_WORLD_SCALE,
                                     PassEffectClass::FLAG_STAGE1_WORLD_SCALE};
constexpr uint32_t BOX_SCALE[2] = {PassEffectClass::FLAG_STAGE0_BOX_SCALE, PassEffectClass::FLAG_STAGE1_BOX_SCALE};

// The orthographic depth range of a projected stage.
constexpr float PROJECTION_NEAR = 0.1f;
// With 0.1 and 1.0 the depth row of the projection is -2.222 * z - 1.222, so z = -0.1 maps to -1
// and z = -1 maps to 1.
constexpr float PROJECTION_FAR = 1.0f;

// Null without a pass or a material, or when the material is of another class; callers must test
// it.
VertexMaterialClass* Vertex_Material_Of(MaterialPassClass* pass) {
  return pass != nullptr ? dynamic_cast<VertexMaterialClass*>(pass->Peek_Material()) : nullptr;
}

// Null when there is no object, when it carries no hook, or when its hook is of another class.
ClientRenderHookClass* Render_Hook_Of(RenderObjClass* robj) {
  return robj != nullptr ? dynamic_cast<ClientRenderHookClass*>(robj->Get_Render_Hook()) : nullptr;
}

// A reciprocal that stays finite: 0 for 0.
float Reciprocal(float value) { return value != 0.0f ? 1.0f / value : 0.0f; }

// The projector's frame: the placement's axes turned so that the stage's axis becomes the frame's
// viewing axis (axis X: (-y, z, -x), axis Y: (x, z, -y), axis Z: (-y, x, z) as columns).
Matrix3x4 Projector_Frame(const Matrix3x4& placement, int axis) {
  // The axes of a placement are its columns, so each one is gathered across the three rows.
  const Vector3 x(placement.Row[0].x, placement.Row[1].x, placement.Row[2].x);
  const Vector3 y(placement.Row[0].y, placement.Row[1].y, placement.Row[2].y);
  const Vector3 z(placement.Row[0].z, placement.Row[1].z, placement.Row[2].z);
  Vector3 columns[3];
  switch (axis) {
    case 1:  // Y
      columns[0] = x;
      columns[1] = z;
      columns[2] = -y;
      break;
    case 2:  // Z
      columns[0] = -y;
      columns[1] = x;
      columns[2] = z;
      break;
    default:  // X
      columns[0] = -y;
      columns[1] = z;
      columns[2] = -x;
      break;
  }
  // Starting from a copy keeps the translation; only the nine axis entries are replaced. Each
  // choice of columns keeps the handedness of the placement, so a pure rotation stays one and its
  // orthogonal inverse holds.
  Matrix3x4 frame = placement;
  for (int row = 0; row < 3; ++row) {
    frame.Row[row].x = columns[0][row];
    frame.Row[row].y = columns[1][row];
    frame.Row[row].z = columns[2][row];
  }
  return frame;
}

}  // namespace

// Walks the whole tree of sub-objects depth first, the given object included, so emitters nested
// at any depth are reached. Each sub-object comes with a reference of its own, which the adopting
// pointer releases.
void Suspend_Particle_Emitters(RenderObjClass* robj, bool suspend) {
  if (robj == nullptr) {
    FAIL_IF(!robj);
    return;
  }
  if (robj->Class_ID() == RenderObjClass::CLASSID_PARTICLEEMITTER) {
    if (auto* emitter = dynamic_cast<ParticleEmitterClass*>(robj)) emitter->Set_Suspended(suspend);
  }
  for (int i = 0; i < robj->Get_Num_Sub_Objects(); ++i) {
    RefPtr<RenderObjClass> sub = RefPtr<RenderObjClass>::Adopt(robj->Get_Sub_Object(i));
    if (sub.Peek() != nullptr) Suspend_Particle_Emitters(sub.Peek(), suspend);
  }
}

// A stage gets a mapper only if it is projected; a null mapper is what later marks the stage as
// one to skip. The mapper is also set on the pass's vertex material, which therefore must not be
// shared with other users when a stage is projected.
PassEffectClass::PassEffectClass(ClientObjectSessionInterface* client, int32_t instance_id, uint32_t start_time,
                                 uint32_t duration, uint32_t cycle_time, MaterialPassClass* pass, bool project_stage0,
                                 bool project_stage1)
    : UnaryEffectClass(client, instance_id, start_time, duration, cycle_time), Pass(pass) {
  Flags |= FLAG_TRACK_SOURCE;
  VertexMaterialClass* material = Vertex_Material_Of(pass);
  const bool projected[2] = {project_stage0, project_stage1};
  for (int stage = 0; stage < 2; ++stage) {
    if (!projected[stage]) continue;
    Mapper[stage] = RefPtr<MatrixTextureMapperClass>::Adopt(new MatrixTextureMapperClass(unsigned(stage)));
    Mapper[stage].Peek()->Set_Type(MatrixTextureMapperClass::ORTHO_PROJECTION);
    if (material != nullptr) material->Set_Mapper(Mapper[stage].Peek(), stage);
  }
}

// Covers an effect deleted while its pass is still on the model. After a normal stop Hooked is
// null and nothing is removed twice.
PassEffectClass::~PassEffectClass() {
  if (Hooked.Peek() != nullptr) {
    if (ClientRenderHookClass* hook = Render_Hook_Of(Hooked.Peek())) hook->Remove_Pass(Pass.Peek());
  }
}

// The mask keeps the index within the two stages: 2 gives stage 0 and 3 gives stage 1.
MatrixTextureMapperClass* PassEffectClass::Peek_Mapper(int stage) const { return Mapper[stage & 1].Peek(); }

void PassEffectClass::Get_Position(Vector3& out, const Vector3& /*camera_position*/) { out = Transform.Get_Translation(); }

// The meaning of the two values depends on the stage's scale flag: a full width in world units
// (first value only), one factor for each side of the box, or one factor for the radius (first
// value only). A stage outside 0 to 1 changes nothing.
void PassEffectClass::Set_Projection_Scale(const float values[2], int stage) {
  if (stage < 0 || stage > 1) {
    FAIL_IF(stage > 1);
    return;
  }
  ProjectionScale[stage][0] = values[0];
  ProjectionScale[stage][1] = values[1];
}

// Finds the half width w and half height h that the texture stage covers; their reciprocals map
// -w..w and -h..h to -1..1. Without a render object the box stays at zero size, so only a world
// scale still gives a usable projection.
void PassEffectClass::Compute_Projection(int stage, RenderObjClass* robj) {
  const int axis = Get_Flag(AXIS_Y[stage]) ? 1 : (Get_Flag(AXIS_Z[stage]) ? 2 : 0);
  AlignedBoxClass box({0, 0, 0}, {0, 0, 0});
  if (robj != nullptr) robj->Get_Local_Bounding_Box(box);
  const Vector3& e = box.Extent;
  const float s0 = ProjectionScale[stage][0];
  const float s1 = ProjectionScale[stage][1];
  float w = 0.0f;
  float h = 0.0f;
  if (Get_Flag(WORLD_SCALE[stage])) {
    // A world scale of 4 gives a half size of 2 and a matrix entry of 0.5, so a point 2 units off
    // the axis lands on the edge at 1. The object's size plays no part.
    w = h = s0 * 0.5f;
  } else if (Get_Flag(BOX_SCALE[stage])) {
    // The extents are picked to match the columns of Projector_Frame: for axis X the frame's
    // horizontal is the object's y and its vertical is z.
    switch (axis) {
      case 2: w = e.y * s0; h = s1 * e.x; break;
      case 1: w = e.x * s0; h = s1 * e.z; break;
      default: w = e.y * s0; h = s1 * e.z; break;
    }
  } else {
    // The radius of the circle around the box's cross-section, seen along the axis: extents of 3
    // and 4 give 5. Both directions use it, so the texture is not stretched.
    float r = 0.0f;
    switch (axis) {
      case 2: r = std::sqrt(e.x * e.x + e.y * e.y); break;
      case 1: r = std::sqrt(e.z * e.z + e.x * e.x); break;
      default: r = std::sqrt(e.z * e.z + e.y * e.y); break;
    }
    w = h = r * s0;
  }
  // A box of no size (a zero scale or a flat object) projects nothing: its reciprocal is kept at 0
  // instead of turning the texture matrix infinite.
  Matrix4& m = Projection[stage];
  m.Make_Identity();
  m[0][0] = Reciprocal(w);
  m[1][1] = Reciprocal(h);
  m[2][2] = 2.0f / (PROJECTION_NEAR - PROJECTION_FAR);
  m[2][3] = (PROJECTION_FAR + PROJECTION_NEAR) / (PROJECTION_NEAR - PROJECTION_FAR);
}

void PassEffectClass::On_Start() {
  UnaryEffectClass::On_Start();
  // The builder gives a pass with this flag its own copy of the vertex material.
  if (Get_Flag(FLAG_RESET_MAPPERS)) {
    if (VertexMaterialClass* material = Vertex_Material_Of(Pass.Peek())) {
      for (int stage = 0; stage < VertexMaterialClass::MAX_STAGES; ++stage)
        if (TextureMapperClass* mapper = material->Peek_Mapper(stage)) mapper->Reset();
    }
  }
  // Without a source object, model or fitting hook the effect still runs its time, but Hooked
  // stays null and there is no pass to remove later.
  if (SourceObject == nullptr) return;
  RefPtr<RenderObjClass> robj = RefPtr<RenderObjClass>::Adopt(SourceObject->Get_Render_Obj());
  if (robj.Peek() == nullptr) return;
  ClientRenderHookClass* rend_hook = Render_Hook_Of(robj.Peek());
  if (rend_hook == nullptr) {
    FAIL_IF(!rend_hook);
    return;
  }
  rend_hook->Add_Pass(Pass.Peek(), Get_Flag(FLAG_HIDE_BASE_MESH));
  // Holding the model itself, not just the source object, makes sure the pass is later removed
  // from the same model it was added to, even if the object has a different one by then.
  Hooked = robj;
  for (int stage = 0; stage < 2; ++stage)
    if (Mapper[stage].Peek() != nullptr) Compute_Projection(stage, robj.Peek());
}

// Relies on On_Update having checked the camera, which is used here without a test.
void PassEffectClass::Update_Stage(int stage) {
  MatrixTextureMapperClass* mapper = Mapper[stage].Peek();
  if (mapper == nullptr || Pass.Peek() == nullptr) return;
  TextureBaseClass* texture = Pass.Peek()->Peek_Texture(stage);
  if (texture == nullptr) {
    FAIL_IF(!texture);
    return;
  }
  const int axis = Get_Flag(AXIS_Y[stage]) ? 1 : (Get_Flag(AXIS_Z[stage]) ? 2 : 0);
  Matrix3x4 inverse_frame;
  Projector_Frame(Transform, axis).Get_Orthogonal_Inverse(inverse_frame);
  // Read from right to left: the camera's transform, then the inverse of the projector's frame,
  // then the projection. Since the camera takes part, the matrix must be rebuilt each frame even
  // when the object rests.
  const Matrix4 matrix = Projection[stage] * Matrix4(inverse_frame) * Matrix4(Camera.Peek()->Get_Transform());
  auto* sized = dynamic_cast<TextureClass*>(texture);
  // A texture that is not a TextureClass has no width to ask for, so 0 is passed.
  mapper->Set_Texture_Transform(matrix, sized != nullptr ? float(sized->Get_Width()) : 0.0f);
}

void PassEffectClass::On_Update() {
  UnaryEffectClass::On_Update();
  if (Camera.Peek() == nullptr) {
    FAIL_IF(!Camera.Peek());
    return;
  }
  // Repeated on each update, so emitters that join the model after the start are suspended too.
  if (Get_Flag(FLAG_HIDE_BASE_MESH) && Hooked.Peek() != nullptr) Suspend_Particle_Emitters(Hooked.Peek(), true);
  for (int stage = 0; stage < 2; ++stage) Update_Stage(stage);
}

void PassEffectClass::On_Stop() {
  // The reference moves to a local first: Hooked is cleared on every path, so the destructor will
  // not remove the pass again, while the model stays alive until this method ends.
  RefPtr<RenderObjClass> robj = Hooked;
  Hooked = nullptr;
  if (robj.Peek() == nullptr) return;
  // Done before the hook is looked up, so the emitters run again even when no hook is found.
  Suspend_Particle_Emitters(robj.Peek(), false);
  ClientRenderHookClass* rend_hook = Render_Hook_Of(robj.Peek());
  if (rend_hook == nullptr) {
    FAIL_IF(!rend_hook);
    return;
  }
  rend_hook->Remove_Pass(Pass.Peek());
}

// ---------------------------------------------------------------- builder

namespace {

// The swatch's render object by name (recoloured by the shift), or null.
RenderObjClass* Create_Swatch(const char* name, const Vector3& shift) {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  if (assets == nullptr) return nullptr;
  // Only this asset manager takes the colour shift; with any other the swatch keeps its own
  // colours.
  if (auto* client_assets = dynamic_cast<ZLTAssetManager*>(assets)) return client_assets->Create_Render_Obj(name, 1.0f, shift);
  return assets->Create_Render_Obj(name);
}

// A copy of the material when the effect is to change its mappers alone, else the material itself
// (one reference for the caller either way).
VertexMaterialClass* Pass_Material(VertexMaterialClass* material, bool own_copy) {
  if (material == nullptr) return nullptr;
  // Without the copy, a mapper set for this effect would also appear on everything else that uses
  // the material.
  if (own_copy) return new VertexMaterialClass(*material);
  material->Add_Ref();
  return material;
}

// The pass of a mesh swatch: its first two textures, its shader and its vertex material.
MaterialPassClass* Pass_From_Swatch(RenderObjClass* swatch, bool own_material) {
  // If the object has no mesh model or material description, the pass comes back without textures,
  // shader or material, but never null.
  auto* mesh = dynamic_cast<MeshClass*>(swatch);
  MeshDataClass* model = mesh != nullptr ? mesh->Peek_Model() : nullptr;
  MeshMaterialDescClass* desc = model != nullptr ? model->Peek_Current_Material_Desc() : nullptr;
  auto* pass = new MaterialPassClass();
  if (desc != nullptr) {
    for (int stage = 0; stage < 2; ++stage) {
      TextureClass* texture = desc->Get_Single_Texture(0, stage);
      pass->Set_Texture(texture, stage);
      // The description hands out a reference of its own, given back once the pass has the
      // texture.
      if (texture != nullptr) texture->Release_Ref();
    }
    pass->Set_Shader(desc->Get_Single_Shader(0).Get_Bits());
    if (VertexMaterialClass* material = Pass_Material(desc->Peek_Material(0, 0), own_material)) {
      pass->Set_Material(material);
      material->Release_Ref();
    }
  }
  pass->Enable_On_Translucent_Meshes(false);
  return pass;
}

// Stands in when no usable swatch exists: the default texture on stage 0 only, drawn with the
// unlit preset. Stage 1 has no texture, so a projection on it is not updated.
MaterialPassClass* Default_Pass(bool own_material) {
  auto* pass = new MaterialPassClass();
  if (QF3DAssetManager* assets = QF3DAssetManager::Get_Instance()) {
    TextureClass* texture = assets->Get_Texture(PassEffectClass::DEFAULT_TEXTURE);
    pass->Set_Texture(texture, 0);
    if (texture != nullptr) texture->Release_Ref();
  }
  pass->Set_Shader(PassEffectClass::DEFAULT_SHADER);
  VertexMaterialClass* preset = VertexMaterialClass::Get_Preset(VertexMaterialClass::PRESET_UNLIT);
  if (VertexMaterialClass* material = Pass_Material(preset, own_material)) {
    pass->Set_Material(material);
    material->Release_Ref();
  }
  // Gives back the reference from Get_Preset; the one from Pass_Material was separate and is
  // already released.
  if (preset != nullptr) preset->Release_Ref();
  return pass;
}

}  // namespace

// Returns an effect in every case: a missing, unloadable or wrong swatch is reported and replaced
// by the default pass.
EffectObjectClass* Build_Pass_Effect(const EffectKindContext& c, RenderObjClass* /*robj*/) {
  const INIClass& ini = c.Ini;
  const char* section = c.Section;
  const char* const AXES[] = {"X", "Y", "Z", nullptr};
  // The mere presence of the axis key makes a stage projected; its value is read further down.
  const bool projected[2] = {ini.Find_Entry(section, "Projection0Axis") != nullptr,
                             ini.Find_Entry(section, "Projection1Axis") != nullptr};
  const bool reset_mappers = ini.Get_Bool(section, "ResetMappers", false);
  // Resetting or setting mappers alters the vertex material, so either case needs a private copy.
  const bool own_material = reset_mappers || projected[0] || projected[1];

  MaterialPassClass* pass = nullptr;
  char swatch_name[251] = "";
  ini.Get_String(section, "Swatch", "", swatch_name, int(sizeof(swatch_name)));
  if (swatch_name[0] == '\0') {
    G_ASSERT(0);
    EFFECT_ERROR("No Swatch specified in effect.ini for PassEffect %d", c.EffectNumber);
  } else {
    // The first try finds a swatch the asset manager can already create; only when that fails is
    // the file named after it loaded and the creation tried once more.
    RefPtr<RenderObjClass> swatch = RefPtr<RenderObjClass>::Adopt(Create_Swatch(swatch_name, c.RenderHSV));
    if (swatch.Peek() == nullptr) {
      // Large enough for the longest name: 250 characters, the 4 of the extension and the ending
      // null make 255.
      char file_name[260];
      std::snprintf(file_name, sizeof(file_name), "%s.q3d", swatch_name);
      if (QF3DAssetManager* assets = QF3DAssetManager::Get_Instance()) assets->Load_3D_Assets(file_name);
      swatch = RefPtr<RenderObjClass>::Adopt(Create_Swatch(swatch_name, c.RenderHSV));
      if (swatch.Peek() == nullptr) {
        G_ASSERT(0);
        EFFECT_ERROR("Could not create swatch %s from file %s for PassEffect %d", swatch_name, file_name,
                     c.EffectNumber);
      }
    }
    if (swatch.Peek() != nullptr) {
      if (swatch.Peek()->Class_ID() != RenderObjClass::CLASSID_MESH) {
        G_ASSERT(0);
        EFFECT_ERROR("Swatch %s for PassEffect %d is not a mesh!", swatch_name, c.EffectNumber);
      } else {
        pass = Pass_From_Swatch(swatch.Peek(), own_material);
      }
    }
  }
  if (pass == nullptr) pass = Default_Pass(own_material);

  auto* effect = new PassEffectClass(c.Client, c.InstanceID, c.StartTime, c.Duration, c.CycleTime, pass, projected[0],
                                     projected[1]);
  // Gives up the builder's own reference; the effect keeps the pass from here on.
  pass->Release_Ref();
  effect->Set_Flag(PassEffectClass::FLAG_HIDE_BASE_MESH, ini.Get_Bool(section, "HideBaseMesh", false));
  effect->Set_Flag(PassEffectClass::FLAG_RESET_MAPPERS, reset_mappers);
  for (int stage = 0; stage < 2; ++stage) {
    if (!projected[stage]) continue;
    char key[40];
    std::snprintf(key, sizeof(key), "Projection%dAxis", stage);
    // The index follows AXES, so 0 is X and leaves both axis bits clear.
    const int axis = ini.Get_List_Index(section, key, 0, AXES);
    effect->Set_Flag(AXIS_Y[stage], axis == 1);
    effect->Set_Flag(AXIS_Z[stage], axis == 2);
    float values[2] = {1.0f, 1.0f};
    std::snprintf(key, sizeof(key), "Projection%dWorldScale", stage);
    // The scale keys are tried in a fixed order, world, box, then cylinder; the first one present
    // wins and the others are ignored.
    if (ini.Find_Entry(section, key) != nullptr) {
      effect->Set_Flag(WORLD_SCALE[stage], true);
      values[0] = ini.Get_Float(section, key, 1.0f);
      effect->Set_Projection_Scale(values, stage);
      continue;
    }
    std::snprintf(key, sizeof(key), "Projection%dBoxScale", stage);
    if (ini.Find_Entry(section, key) != nullptr) {
      effect->Set_Flag(BOX_SCALE[stage], true);
      char text[256] = "";
      ini.Get_String(section, key, "", text, int(sizeof(text)));
      float box[2] = {1.0f, 1.0f};
      // "2,4" gives the factors 0.5 and 0.25, so a box extent of 3 becomes a half width of 1.5: a
      // larger number shrinks the area one texture covers. With "2" alone the second number stays
      // 1.
      if (std::sscanf(text, "%f,%f", &box[0], &box[1]) < 1) box[0] = 1.0f;
      values[0] = Reciprocal(box[0]);
      values[1] = Reciprocal(box[1]);
      effect->Set_Projection_Scale(values, stage);
      continue;
    }
    std::snprintf(key, sizeof(key), "Projection%dCylinderScale", stage);
    // Also the case with no scale key at all: the default of 1 makes the texture span exactly the
    // circle around the box. A value of 0 gives a factor of 0 and thus a projection of zeros
    // across both directions.
    values[0] = Reciprocal(ini.Get_Float(section, key, 1.0f));
    effect->Set_Projection_Scale(values, stage);
  }
  return effect;
}
