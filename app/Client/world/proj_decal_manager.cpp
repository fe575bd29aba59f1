/*
 * Reads the projected decal kinds into a table and uses one entry to aim a decal generator at an
 * object and dress its material pass. Load fills the table by section number, so a request's
 * ProjDecalAssetID indexes it directly. Setup_Generator checks the whole request first, then sets
 * transform, projection and pass in that order, and never changes the table. Each table entry owns
 * one texture reference, which its copy operations and destructor keep balanced while the vector
 * copies entries.
 */
#include "app/Client/world/proj_decal_manager.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Qflib/ini.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/decal.h"
#include "engine/core/rendobj.h"
#include "engine/device/matpass.h"
#include "engine/device/texture.h"
#include "engine/mesh/vertmat.h"

ProjectedDecalAsset::ProjectedDecalAsset(const ProjectedDecalAsset& other)
    : BaseSize(other.BaseSize), Texture(other.Texture), Lighting(other.Lighting) {
  if (Texture != nullptr) Texture->Add_Ref();
}

// The other texture gains its reference before the own one is released, so self-assignment cannot
// drop the last reference.
ProjectedDecalAsset& ProjectedDecalAsset::operator=(const ProjectedDecalAsset& other) {
  if (other.Texture != nullptr) other.Texture->Add_Ref();
  if (Texture != nullptr) Texture->Release_Ref();
  BaseSize = other.BaseSize;
  Texture = other.Texture;
  Lighting = other.Lighting;
  return *this;
}

ProjectedDecalAsset::~ProjectedDecalAsset() {
  if (Texture != nullptr) Texture->Release_Ref();
}

void ProjectedDecalManagerClass::Load(const char* ini_name) {
  INIClass ini;
  if (!ini.Load_File(ini_name))
    DEBUG_WARN("projected decals", "%s holds no decal kinds", ini_name ? ini_name : "(null)");
  ProjectedDecalAssetTable.clear();
  // Upper bound: each kind takes a section of its own, so the copies made by push_back cause no
  // regrowth.
  ProjectedDecalAssetTable.reserve(size_t(ini.Section_Count()));
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  for (int k = 0;; ++k) {
    char section[32];
    std::snprintf(section, sizeof(section), "Decal%03d", k);
    if (ini.Find_Section(section) == nullptr) break;
    ProjectedDecalAsset asset;
    asset.BaseSize = ini.Get_Float(section, "BaseSize", 0.0f);
    const StringClass name = ini.Get_String(section, "Texture", "");
    if (name.Get_Length() > MAX_TEXTURE_NAME) {
      DEBUG_WARN("projected decals", "[%s] Texture is longer than %d characters", section, MAX_TEXTURE_NAME);
    } else if (!name.Is_Empty() && assets != nullptr) {
      asset.Texture = assets->Get_Texture(name.Peek_Buffer());
    }
    if (asset.Texture != nullptr) {
      asset.Texture->Set_U_Addr_Mode(TextureClass::ADDRESS_CLAMP);
      asset.Texture->Set_V_Addr_Mode(TextureClass::ADDRESS_CLAMP);
    }
    asset.Lighting = ini.Get_Bool(section, "Lighting", false);
    G_ASSERT(asset.BaseSize > 0.0f);
    G_ASSERT(asset.Texture);
    // Pushed even when size or texture is unusable, because the index must stay equal to the
    // section number. The entry holds its own reference; the local asset gives its up at the end
    // of the pass.
    ProjectedDecalAssetTable.push_back(asset);
  }
  // Kinds past a gap are never read; say so rather than lose them quietly.
  const int read = int(ProjectedDecalAssetTable.size());
  for (INISectionClass* s = ini.First_Section(); s != nullptr; s = s->Next_Section()) {
    const char* n = s->Get_Name();
    if (std::strncmp(n, "Decal", 5) != 0) continue;
    char* end = nullptr;
    const long number = std::strtol(n + 5, &end, 10);
    // Only names with nothing but a number after "Decal" count. With Decal000, Decal001 and
    // Decal003, read is 2 and section 3 is reported.
    if (end != n + 5 && *end == 0 && number > read)
      DEBUG_WARN("projected decals", "%s: [%s] lies after the gap at Decal%03d and is not read",
                 ini_name ? ini_name : "", n, read);
  }
}

void ProjectedDecalManagerClass::Setup_Generator(DecalGeneratorClass* generator, const ProjDecalStruct& proj_decal,
                                                 RenderObjClass* object) const {
  // The kind number comes from replicated data: both bounds are checked.
  if (proj_decal.ProjDecalAssetID >= (int)ProjectedDecalAssetTable.size()) {
    FAIL_IF(proj_decal.ProjDecalAssetID >= (int)ProjectedDecalAssetTable.size());
    return;
  }
  if (REPORT_IF(proj_decal.ProjDecalAssetID < 0)) return;
  if (generator == nullptr) {
    FAIL_IF(!generator);
    return;
  }
  if (REPORT_IF(object == nullptr)) return;
  const Vector3& u = proj_decal.Direction;
  if (REPORT_IF(!std::isfinite(u.x) || !std::isfinite(u.y) || !std::isfinite(u.z) || u.Length2() == 0.0f)) return;
  const ProjectedDecalAsset& asset = ProjectedDecalAssetTable[size_t(proj_decal.ProjDecalAssetID)];
  // A kind without a size (reported at load) or a request of scale 0 has no projection.
  const float h = proj_decal.Scale * asset.BaseSize * 0.5f;
  // Written as a negated comparison so that NaN is refused too.
  if (REPORT_IF(!(h > 0.0f) || !std::isfinite(h))) return;

  const SphereClass& sphere = object->Get_Bounding_Sphere();
  const Vector3 c = sphere.Center;
  const float r = sphere.Radius;
  // x is the z axis crossed with u, and y is u crossed with x. For u = (0.6, 0, 0.8) they are (0,
  // 0.6, 0) and (-0.48, 0, 0.36), both of length 0.6.
  Vector3 x(-u.y, u.x, 0.0f);
  Vector3 y(-u.x * u.z, -u.y * u.z, u.x * u.x + u.y * u.y);
  if (u.x == 0.0f && u.y == 0.0f) {
    // Along the z axis the side axes vanish: take x and the y that completes a right-handed frame.
    x = Vector3(1.0f, 0.0f, 0.0f);
    y = Vector3(0.0f, u.z > 0.0f ? 1.0f : -1.0f, 0.0f);
  }
  const Vector3 p = c + u * (2.0f * r);
  const Matrix3x4 frame(Vector4(x.x, y.x, u.x, p.x), Vector4(x.y, y.y, u.y, p.y), Vector4(x.z, y.z, u.z, p.z));
  generator->Set_Transform(frame);

  // Seen from 2r out, the depth range ends at the sphere's centre, so only the side facing the
  // decal is covered. With r = 4 the generator stands 8 from the centre and covers depths 2 to 8.
  generator->Set_Ortho_Projection(-h, h, -h, h, r * 0.5f, 2.0f * r);

  MaterialPassClass* pass = generator->Get_Material();
  if (pass == nullptr) return;
  pass->Set_Texture(asset.Texture, 0);
  if (asset.Lighting) {
    auto* material = new VertexMaterialClass();
    material->Set_Ambient(1.0f, 1.0f, 1.0f);
    material->Set_Diffuse(1.0f, 1.0f, 1.0f);
    material->Set_Specular(0.0f, 0.0f, 0.0f);
    material->Set_Emissive(0.0f, 0.0f, 0.0f);
    pass->Set_Material(material);
    material->Release_Ref();
    pass->Set_Shader(LIT_SHADER);
  } else {
    pass->Set_Shader(UNLIT_SHADER);
  }
}
