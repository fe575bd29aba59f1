// The dazzle and lens-flare type tables, read from "DAZZLE.INI".

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Qflib/ini.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/dazzle.h"
#include "engine/device/dx8vertexbuffer.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/texture.h"

std::vector<DazzleTypeClass*> DazzleRenderObjClass::Types;
std::vector<LensflareTypeClass*> DazzleRenderObjClass::Lensflares;
// Both shader words hold these values only until Init_From_INI gets a file with sections and sets
// them to the class constants; Deinit does not put them back.
uint32_t DazzleRenderObjClass::DazzleShader = 0x0008441B;
uint32_t DazzleRenderObjClass::HaloShader = 0x0008441B;
TextureClass* (*DazzleRenderObjClass::Fetch_Texture)(const char* name) = nullptr;

namespace {

// A list section's entry value names a section; at most 79 characters of it are used.
constexpr int SECTION_NAME_SIZE = 80;

// Returns the texture cached in the slot, fetching it on first use. The slot keeps the reference
// that comes with the fetch and the owning type's destructor releases it, so callers of the
// getters only borrow the pointer. A fetch that gives null is not remembered and is tried again on
// the next call.
TextureClass* Fetch(TextureClass*& slot, const StringClass& name) {
  if (slot || name.Is_Empty()) return slot;
  if (DazzleRenderObjClass::Fetch_Texture)
    slot = DazzleRenderObjClass::Fetch_Texture(name.Peek_Buffer());
  else if (QF3DAssetManager* assets = QF3DAssetManager::Get_Instance())
    slot = assets->Get_Texture(name.Peek_Buffer(), 0, TF_UNKNOWN, true);
  else
    slot = new TextureClass(name.Peek_Buffer(), nullptr, 0, TF_UNKNOWN, true);
  return slot;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// DazzleTypeClass

DazzleTypeClass::DazzleTypeClass(const DazzleInitClass& init)
    : Settings(init), FadeoutEndSqr(init.fadeout_end * init.fadeout_end),
      FadeoutStartSqr(init.fadeout_start * init.fadeout_start) {
  // The flare's name is resolved to its index once, here, so the lens flare must already be in its
  // table and named when the dazzle type is built. With duplicate names the lowest index wins; an
  // empty or unmatched name leaves -1.
  LensflareID = -1;
  for (unsigned i = 0; i < DazzleRenderObjClass::Get_Lensflare_Count(); ++i) {
    const LensflareTypeClass* l = DazzleRenderObjClass::Get_Lensflare_Class(i);
    if (l && !init.lensflare_name.Is_Empty() && l->Get_Name() == init.lensflare_name) {
      LensflareID = int(i);
      break;
    }
  }
}

DazzleTypeClass::~DazzleTypeClass() {
  if (PrimaryTexture) PrimaryTexture->Release_Ref();
  if (SecondaryTexture) SecondaryTexture->Release_Ref();
}

TextureClass* DazzleTypeClass::Get_Dazzle_Texture() { return Fetch(PrimaryTexture, Settings.primary_texture_name); }
TextureClass* DazzleTypeClass::Get_Halo_Texture() { return Fetch(SecondaryTexture, Settings.secondary_texture_name); }

// Works out the angle term first, then the direction window, the power curves, the type's
// intensity factors and last the distance fade. The halo argument is read as well as written: the
// caller passes the starting value, which is scaled here. Size follows the angle only and is not
// reduced by the distance fade, so a distant dazzle dims without shrinking through this value.
void DazzleTypeClass::Calculate_Intensities(float& intensity, float& size, float& halo, const Vector3& d,
                                            const Vector3& e, const Vector3& u, float s) const {
  // The view direction and the vector to the camera are opposed when the camera looks straight at
  // the point, so the sign is flipped: for unit vectors a is 1 straight ahead, 0 at a right angle
  // and negative behind the camera.
  const float a = -(d.x * u.x + d.y * u.y + d.z * u.z);
  // Comparing squared distances spares the square root for a dazzle that is out of range.
  if (Settings.use_camera_translation && s > FadeoutEndSqr) {
    intensity = size = halo = 0.0f;
    return;
  }
  // A window of width 0 (or less) opens only straight ahead rather than dividing by zero.
  float i = Settings.dazzle_area > 0.0f
                ? std::clamp((a - (1.0f - Settings.dazzle_area)) / Settings.dazzle_area, 0.0f, 1.0f)
                : (a >= 1.0f ? 1.0f : 0.0f);
  // A second window of the same form narrows the dazzle to cameras looking against its own
  // direction. With an area of 0.5 and a negated dot product of 0.75 it gives (0.75 - 0.5) / 0.5 =
  // 0.5. An area of 0 or less switches the test off.
  if (Settings.dazzle_direction_area > 0.0f) {
    const float f = (-(d.x * e.x + d.y * e.y + d.z * e.z) - (1.0f - Settings.dazzle_direction_area)) /
                    Settings.dazzle_direction_area;
    i *= std::clamp(f, 0.0f, 1.0f);
  }
  // With dazzle_area 0.05 and a = 0.975 the window gives i = 0.5, and a power of 0.9 lifts that to
  // about 0.54. Size must be taken before i is overwritten, since both curves start from the same
  // window value. Zero skips the powers, because a power of 0 would turn it into 1.
  if (i > 0.0f) {
    size = std::pow(i, Settings.dazzle_size_pow);
    i = std::pow(i, Settings.dazzle_intensity_pow);
  } else {
    i = 0.0f;
    size = 0.0f;
  }
  // With a power near 0 the halo keeps its incoming value at every angle. Otherwise a point at or
  // behind a right angle gives 0, which also keeps a negative base out of pow, where a fractional
  // exponent yields NaN.
  if (Settings.halo_intensity_pow > 0.0001f) halo = a > 0.0f ? std::pow(a, Settings.halo_intensity_pow) * halo : 0.0f;
  i *= Settings.dazzle_intensity;
  halo *= Settings.halo_intensity;
  // The fade is linear in distance, not in its square, so the root is needed here. With a start of
  // 25 and an end of 50, a distance of 40 gives 1 - 15 / 25 = 0.4.
  if (Settings.use_camera_translation && s > FadeoutStartSqr) {
    const float range = Settings.fadeout_end - Settings.fadeout_start;
    const float f = range > 0.0f ? 1.0f - (std::sqrt(s) - Settings.fadeout_start) / range : 0.0f;
    i *= f;
    halo *= f;
  }
  intensity = i;
}

// ---------------------------------------------------------------------------------------------
// LensflareTypeClass

LensflareTypeClass::LensflareTypeClass(const LensflareInitClass& init) : Settings(init) {
  // Brings the four arrays to exactly the length the count promises, because Generate_Vertices
  // indexes them without checks. Missing entries get defaults, surplus ones are dropped, and a
  // negative count becomes 0.
  const size_t n = size_t(std::max(init.flare_count, 0));
  Settings.flare_count = int(n);
  Settings.flare_locations.resize(n, 0.0f);
  Settings.flare_sizes.resize(n, 1.0f);
  Settings.flare_colors.resize(n, Vector3(1, 1, 1));
  Settings.flare_uv.resize(n * 4, 0.0f);
}

LensflareTypeClass::~LensflareTypeClass() {
  if (Texture) Texture->Release_Ref();
}

TextureClass* LensflareTypeClass::Get_Texture() { return Fetch(Texture, Settings.texture_name); }

// The caller must provide room for four vertices a flare beyond count. Nothing is skipped for a
// dark flare, so the number written depends on the flare count alone.
void LensflareTypeClass::Generate_Vertices(VertexFormatXYZNDUV2* v, int& count, float ax, float ay, float intensity,
                                           const float p[4]) const {
  // Flares grow as the point moves away from the screen centre: at (0.6, 0.8) the distance is 1,
  // so g is 2 and each quad has twice its size at the centre.
  const float g = 1.0f + std::sqrt(p[0] * p[0] + p[1] * p[1]);
  for (int i = 0; i < Settings.flare_count; ++i) {
    // A location of 1 puts the flare on the point, 0 on the screen centre, and a negative value on
    // the opposite side of the centre.
    const float cx = Settings.flare_locations[i] * p[0], cy = Settings.flare_locations[i] * p[1];
    const float hx = Settings.flare_sizes[i] * g * ax, hy = Settings.flare_sizes[i] * g * ay;
    const Vector3& c = Settings.flare_colors[i];
    const uint32_t color = DazzleRenderObjClass::Opaque_Color(std::min(1.0f, intensity * c.x), std::min(1.0f, intensity * c.y),
                                   std::min(1.0f, intensity * c.z));
    const float* uv = &Settings.flare_uv[size_t(i) * 4];
    const float corner[4][4] = {{cx + hx, cy - hy, uv[0], uv[1]},
                                {cx + hx, cy + hy, uv[2], uv[1]},
                                {cx - hx, cy + hy, uv[2], uv[3]},
                                {cx - hx, cy - hy, uv[0], uv[3]}};
    for (int k = 0; k < 4; ++k) {
      VertexFormatXYZNDUV2& out = v[count++];
      // Clearing the vertex first leaves defined values in the fields that are not set below.
      out = VertexFormatXYZNDUV2{};
      out.x = corner[k][0];
      out.y = corner[k][1];
      out.z = p[2];
      out.diffuse = color;
      out.u1 = corner[k][2];
      out.v1 = corner[k][3];
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The tables

uint32_t DazzleRenderObjClass::Opaque_Color(float r, float g, float b) {
  return 0xFF000000u | DX8Wrapper::Convert_Color(Vector3(r, g, b));
}

bool DazzleRenderObjClass::Parse_Flare_UV(const char* text, float uv[4]) {
  // Parses into a local array and copies it only after the fourth number, so on failure the
  // caller's defaults survive untouched. Text after the fourth number is ignored.
  if (!text) return false;
  float v[4];
  const char* p = text;
  const char* end = text + std::strlen(text);
  for (int i = 0; i < 4; ++i) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    // from_chars does not accept a leading plus sign, so it is stepped over here.
    if (p < end && *p == '+') ++p;
    const auto r = std::from_chars(p, end, v[i]);
    if (r.ec != std::errc()) return false;
    p = r.ptr;
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    if (i < 3) {
      if (p >= end || *p != ',') return false;
      ++p;
    }
  }
  std::copy(v, v + 4, uv);
  return true;
}

void DazzleRenderObjClass::Init_Type(const DazzleInitClass& init) {
  if (REPORT_IF(init.type < 0)) return;
  const size_t index = size_t(init.type);
  // Types may arrive in any order. Type 3 in an empty table makes four entries, the first three
  // null, which is why the lookups below test for null. An existing type at the index is deleted,
  // so pointers to it must not be kept across this call.
  if (index >= Types.size()) Types.resize(index + 1, nullptr);
  delete Types[index];
  Types[index] = new DazzleTypeClass(init);
}

void DazzleRenderObjClass::Init_Lensflare(const LensflareInitClass& init) {
  if (REPORT_IF(init.type < 0)) return;
  const size_t index = size_t(init.type);
  if (index >= Lensflares.size()) Lensflares.resize(index + 1, nullptr);
  // Dazzle types hold a flare's index, not its pointer, so they find the replacement in the same
  // place.
  delete Lensflares[index];
  Lensflares[index] = new LensflareTypeClass(init);
}

void DazzleRenderObjClass::Deinit() {
  for (DazzleTypeClass* t : Types) delete t;
  for (LensflareTypeClass* l : Lensflares) delete l;
  Types.clear();
  Types.shrink_to_fit();
  Lensflares.clear();
  Lensflares.shrink_to_fit();
}

int DazzleRenderObjClass::Get_Type_ID(const char* name) {
  if (!name) return -1;
  for (size_t i = 0; i < Types.size(); ++i)
    if (Types[i] && Types[i]->Get_Name() == name) return int(i);
  return -1;
}

const char* DazzleRenderObjClass::Get_Type_Name(unsigned index) {
  if (index >= Types.size() || !Types[index]) return "DEFAULT";
  return Types[index]->Get_Name().Peek_Buffer();
}

void DazzleRenderObjClass::Init_From_INI(const INIClass* ini) {
  // A missing or empty file leaves the tables and shader words as they were.
  if (!ini || ini->Section_Count() == 0) return;
  DazzleShader = DAZZLE_SHADER;
  HaloShader = HALO_SHADER;

  char section[SECTION_NAME_SIZE];
  char key[64];
  const char* flare_list = "Lensflares_List";
  // Flares are loaded before dazzles because the DazzleTypeClass constructor looks up its flare by
  // name.
  const int flare_entries = ini->Entry_Count(flare_list);
  for (int i = 0; i < flare_entries; ++i) {
    ini->Get_String(flare_list, ini->Get_Entry(flare_list, i), "", section, sizeof(section));
    LensflareInitClass init;
    // The position in the list becomes the table index; the entry's value names the section to
    // read.
    init.type = i;
    ini->Get_String(init.texture_name, section, "TextureName", "");
    // A count beyond what any picture can show is a broken file; it is cut with a report.
    int count = ini->Get_Int(section, "FlareCount", 0);
    if (count < 0 || count > 256) {
      DEBUG_WARN("dazzle", "lens flare %s: flare count %d cut to %d", section, count, std::clamp(count, 0, 256));
      count = std::clamp(count, 0, 256);
    }
    init.flare_count = count;
    // The keys count from 1 and the arrays from 0, so "FlareSize1" becomes flare_sizes[0].
    for (int n = 1; n <= count; ++n) {
      std::snprintf(key, sizeof(key), "%s%d", "FlareLocation", n);
      init.flare_locations.push_back(ini->Get_Float(section, key, 0.0f));
      std::snprintf(key, sizeof(key), "%s%d", "FlareSize", n);
      init.flare_sizes.push_back(ini->Get_Float(section, key, 1.0f));
      std::snprintf(key, sizeof(key), "%s%d", "FlareColor", n);
      init.flare_colors.push_back(ini->Get_Vector3(section, key, Vector3(1, 1, 1)));
      std::snprintf(key, sizeof(key), "%s%d", "FlareUV", n);
      // The whole texture is used when the key is absent or malformed.
      float uv[4] = {0, 0, 1, 1};
      Parse_Flare_UV(ini->Get_Value(section, key), uv);
      init.flare_uv.insert(init.flare_uv.end(), uv, uv + 4);
    }
    Init_Lensflare(init);
    Lensflares[size_t(i)]->Set_Name(section);
  }

  const char* dazzle_list = "Dazzles_List";
  const int dazzle_entries = ini->Entry_Count(dazzle_list);
  for (int i = 0; i < dazzle_entries; ++i) {
    ini->Get_String(dazzle_list, ini->Get_Entry(dazzle_list, i), "", section, sizeof(section));
    DazzleInitClass init;
    init.type = i;
    ini->Get_String(init.primary_texture_name, section, "DazzleTextureName", "");
    ini->Get_String(init.secondary_texture_name, section, "HaloTextureName", "");
    init.halo_intensity = ini->Get_Float(section, "HaloIntensity", 0.95f);
    init.halo_intensity_pow = ini->Get_Float(section, "HaloIntensityPow", 0.0f);
    init.halo_scale_x = ini->Get_Float(section, "HaloScaleX", 2.0f);
    init.halo_scale_y = ini->Get_Float(section, "HaloScaleY", 2.0f);
    init.dazzle_area = ini->Get_Float(section, "DazzleArea", 0.05f);
    init.dazzle_direction_area = ini->Get_Float(section, "DazzleDirectionArea", 0.5f);
    init.dazzle_intensity = ini->Get_Float(section, "DazzleIntensity", 0.9f);
    init.dazzle_intensity_pow = ini->Get_Float(section, "DazzleIntensityPow", 0.9f);
    init.dazzle_size_pow = ini->Get_Float(section, "DazzleSizePow", 0.9f);
    init.dazzle_scale_x = ini->Get_Float(section, "DazzleScaleX", 100.0f);
    init.dazzle_scale_y = ini->Get_Float(section, "DazzleScaleY", 25.0f);
    init.fadeout_start = ini->Get_Float(section, "FadeoutStart", 25.0f);
    init.fadeout_end = ini->Get_Float(section, "FadeoutEnd", 50.0f);
    init.size_optimization_limit = ini->Get_Float(section, "SizeOptimizationLimit", 0.05f);
    init.history_weight = ini->Get_Float(section, "HistoryWeight", 0.5f);
    init.use_camera_translation = ini->Get_Int(section, "UseCameraTranslation", 1) != 0;
    ini->Get_String(init.lensflare_name, section, "LensflareName", "");
    init.dazzle_direction = ini->Get_Vector3(section, "DazzleDirection", Vector3(0, 0, 0));
    init.dazzle_test_color = ini->Get_Vector3(section, "DazzleTestColor", Vector3(1, 1, 1));
    init.dazzle_color = ini->Get_Vector3(section, "DazzleColor", Vector3(1, 1, 1));
    init.halo_color = ini->Get_Vector3(section, "HaloColor", Vector3(1, 1, 1));
    init.radius = ini->Get_Float(section, "Radius", 1.0f);
    init.blink_period = ini->Get_Float(section, "BlinkPeriod", 0.0f);
    init.blink_on_time = ini->Get_Float(section, "BlinkOnTime", 0.0f);
    Init_Type(init);
    // The name is set afterwards because the constructor leaves it empty, and Get_Type_ID finds a
    // type only by this name.
    Types[size_t(i)]->Set_Name(section);
  }
}
