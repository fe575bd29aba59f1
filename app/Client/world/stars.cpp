/*
 * Builds and draws a sky of stars in layers, each a point batch with its own arrays. Loading a
 * sector picks its INI sections, places every layer's stars on a sphere and sums what they cost to
 * draw. Rendering turns the stars by the camera's rotation alone and spends one budget over the
 * layers in order, so the later layers are cut first. Costs count a star drawn as a quad twice.
 */
#include "app/Client/world/stars.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Qflib/halton.h"
#include "Qflib/ini.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/camera.h"
#include "engine/core/rinfo.h"
#include "engine/device/texture.h"
#include "engine/models/particles/point_batch.h"

namespace {

constexpr float TWO_PI = 6.2831855f;
constexpr int NAME_BUFFER = 256;

// Accepts null and leaves the pointer null; the array itself lasts as long as others hold
// references to it.
template <class T>
void Release(SharedArrayClass<T>*& array) {
  if (array != nullptr) array->Release_Ref();
  array = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// One layer

StarLayer::StarLayer() = default;

StarLayer::~StarLayer() {
  Release(Positions);
  Release(ViewPositions);
  Release(Sizes);
  Release(Orientations);
  Release(Frames);
}

// Expects a fresh layer, since the array pointers are overwritten without a release. False means
// there is no such section, which is how Load_Layers finds the end of its numbering; bad values
// are clamped and still give true.
bool StarLayer::Load(const INIClass& ini, const char* section) {
  if (section == nullptr) {
    Fail_If_Reported("!section", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (*section == '\0') {
    Fail_If_Reported("!*section", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (ini.Find_Section(section) == nullptr) return false;

  Points = std::make_unique<PointBatchClass>();
  Points->Set_Shader(StarFieldClass::STAR_SHADER);
  Points->Set_Point_Alpha(1.0f);
  Points->Set_Point_Color(Vector3(1.0f, 1.0f, 1.0f));

  char texture_name[NAME_BUFFER];
  ini.Get_String(section, "Texture", "", texture_name, sizeof(texture_name));
  if (texture_name[0] != '\0') {
    QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
    TextureClass* texture = assets != nullptr ? assets->Get_Texture(texture_name) : nullptr;
    if (texture != nullptr) {
      Points->Set_Texture(texture);
      texture->Release_Ref();
    } else {
      DEBUG_WARN("stars", "[%s]: texture %s not found; the stars are drawn untextured", section, texture_name);
    }
  }

  // The frame grid: 2^n x 2^n frames, n at most what the point group draws.
  int log2_width = ini.Get_Int(section, "TextureLog2Width", 0);
  if (log2_width < 0 || log2_width > int(PointBatchClass::MAX_FRAME_LOG2)) {
    DEBUG_WARN("stars", "[%s]: TextureLog2Width %d is outside 0..%u", section, log2_width, PointBatchClass::MAX_FRAME_LOG2);
    log2_width = std::clamp(log2_width, 0, int(PointBatchClass::MAX_FRAME_LOG2));
  }
  Points->Set_Frame_Row_Column_Count_Log2(unsigned(log2_width));
  // With n = 2 this is 4 x 4 = 16 frames. Each star's frame index is stored in one byte, which is
  // enough for n up to 4.
  const uint32_t frame_count = (1u << log2_width) * (1u << log2_width);

  Quads = ini.Get_Bool(section, "Quads", false);
  Points->Set_Point_Mode(Quads ? PointBatchClass::QUADS : PointBatchClass::TRIS);

  NumStars = ini.Get_Int(section, "NumStars", 1000);
  if (NumStars < 0 || NumStars > StarFieldClass::MAX_LAYER_STARS) {
    DEBUG_WARN("stars", "[%s]: NumStars %d is outside 0..%d", section, NumStars, StarFieldClass::MAX_LAYER_STARS);
    NumStars = std::clamp(NumStars, 0, StarFieldClass::MAX_LAYER_STARS);
  }
  const float min_size = ini.Get_Float(section, "MinSize", 0.0f);
  const float max_size = ini.Get_Float(section, "MaxSize", 1.0f);
  const int offset = ini.Get_Int(section, "QMCOffset", 0);
  const bool pick_randomly = ini.Get_Bool(section, "PickRandomly", true);
  const bool hemisphere = ini.Get_Bool(section, "Hemisphere", false);

  Positions = new SharedArrayClass<Vector3>(NumStars);
  ViewPositions = new SharedArrayClass<Vector3>(NumStars);
  Sizes = new SharedArrayClass<float>(NumStars);
  Orientations = new SharedArrayClass<uint8_t>(NumStars);
  Frames = new SharedArrayClass<uint8_t>(NumStars);
  // A failed allocation shows as a differing count. With NumStars at 0 the fill loop and Render
  // skip the layer, yet Load returns true so that the layers after it are still read.
  if (Positions->Count != NumStars || ViewPositions->Count != NumStars || Sizes->Count != NumStars ||
      Orientations->Count != NumStars || Frames->Count != NumStars) {
    DEBUG_WARN("stars", "[%s]: no memory for %d stars; the layer stays empty", section, NumStars);
    NumStars = 0;
  }

  // Each star takes five values: two for direction, then size, orientation and frame. The sequence
  // is deterministic, so a section gives the same sky on every load, and QMCOffset chooses where
  // in the sequence it starts.
  HaltonSequenceClass halton(5);
  halton.Set_Index(uint32_t(offset));
  for (int32_t i = 0; i < NumStars; ++i) {
    float p[5];
    halton.Next(p);
    const float a = p[0], b = p[1], c = p[2], d = p[3], e = p[4];
    Vector3 direction;
    if (hemisphere) {
      // Taking the height b evenly from 0..1 spreads the stars evenly over the area of the half
      // sphere. The ring radius keeps the direction at unit length: b = 0.6 gives s = 0.8.
      const float s = std::sqrt(1.0f - b * b);
      direction = Vector3(std::cos(TWO_PI * a) * s, std::sin(TWO_PI * a) * s, b);
    } else {
      // Here the height 1 - 2b runs from 1 down to -1, and 2s is the matching ring radius: b =
      // 0.25 gives height 0.5 and radius 0.866.
      const float s = std::sqrt(b * (1.0f - b));
      direction = Vector3(2.0f * s * std::cos(TWO_PI * a), 2.0f * s * std::sin(TWO_PI * a), 1.0f - 2.0f * b);
    }
    (*Positions)[i] = direction * StarFieldClass::SKY_RADIUS;
    (*Sizes)[i] = c * (max_size - min_size) + min_size;
    (*Orientations)[i] = uint8_t(d * 255.0f);
    // With 16 frames, e = 0.7 gives 11.2 and so frame 11; without random picking the frames go
    // round by index, so star 17 gets frame 1.
    const uint32_t frame = pick_randomly ? uint32_t(float(frame_count) * e) : uint32_t(i) % frame_count;
    (*Frames)[i] = uint8_t(frame);
  }
  return true;
}

void StarLayer::Render(RenderContextClass& context, int budget) {
  if (Points == nullptr || NumStars <= 0) return;
  // The budget becomes a number of stars, rounded down: 7 left pays for 3 quads. A cut layer keeps
  // its first stars, which still cover the sky evenly because the sequence fills it progressively.
  if (Quads) budget /= 2;
  const int n = std::min(NumStars, budget);
  if (n <= 0) return;
  Matrix3x4 view = context.Camera.Get_View_Matrix();
  // Without the camera's position the stars stay at the same distance wherever it moves, so they
  // never come nearer. The view positions must be worked out again at each render.
  view.Set_Translation(Vector3(0.0f, 0.0f, 0.0f));
  Matrix3x4::Transform_Vector_Array(ViewPositions->Array, Positions->Array, view, n);
  Points->Set_Arrays(ViewPositions, nullptr, nullptr, Sizes, Orientations, Frames, n);
  Points->Render(&context);
}

// ---------------------------------------------------------------------------------------------------
// The field

StarFieldClass::StarFieldClass(uint32_t star_budget) : StarBudget(star_budget) { Set_Always_Visible(true); }

StarFieldClass::~StarFieldClass() = default;

float StarFieldClass::Get_Cost() const {
  // Compared in 64 bits because an unsigned budget may exceed what an int holds.
  return float(std::min<int64_t>(int64_t(StarBudget), int64_t(TotalStars)));
}

int StarFieldClass::Load_Layers(const INIClass& ini, const char* prefix) {
  int loaded = 0;
  for (int i = 0;; ++i) {
    char section[64];
    std::snprintf(section, sizeof(section), "%s\\%d", prefix, i);
    auto layer = std::make_unique<StarLayer>();
    // The first missing number ends the search, so sections must be numbered from 0 without gaps.
    // The layer that failed to load is dropped with its pointer.
    if (!layer->Load(ini, section)) break;
    Layers.push_back(std::move(layer));
    ++loaded;
  }
  return loaded;
}

void StarFieldClass::Load_Sector(int sector) {
  INIClass ini("stars.ini");
  if (!ini.Is_Loaded()) {
    // The previous sector's stars are removed as well, so they don't linger when the file can't be
    // read.
    TotalStars = 0;
    Layers.clear();
    DEBUG_WARN("stars", "stars.ini is missing or holds no section: the sky has no stars");
    return;
  }
  Load_Sector(ini, sector);
}

void StarFieldClass::Load_Sector(const INIClass& ini, int sector) {
  TotalStars = 0;
  Layers.clear();
  char prefix[32];
  std::snprintf(prefix, sizeof(prefix), "STAR%.4d", sector);
  if (Load_Layers(ini, prefix) == 0) {
    // Falls back to the first sector of the same hundred, then to the default layers: 1234 tries
    // STAR1234, STAR1200 and Default. One layer found under a prefix is enough to stop there.
    std::snprintf(prefix, sizeof(prefix), "STAR%.4d", sector / 100 * 100);
    if (Load_Layers(ini, prefix) == 0) Load_Layers(ini, "Default");
  }
  int64_t total = 0;
  for (const auto& layer : Layers) total += int64_t(layer->NumStars) * (layer->Quads ? 2 : 1);
  TotalStars = int32_t(std::min<int64_t>(total, INT32_MAX));
}

void StarFieldClass::Render(RenderContextClass& context) {
  int64_t remaining = StarBudget;
  for (const auto& layer : Layers) {
    layer->Render(context, int(std::min<int64_t>(remaining, INT32_MAX)));
    // The layer's full cost is taken off even when it was cut, which ends the loop. With a budget
    // of 5000, a layer of 3000 triangles leaves 2000; 1500 quads then draw 1000 and bring the rest
    // to -1000.
    remaining -= int64_t(layer->NumStars) * (layer->Quads ? 2 : 1);
    if (remaining <= 0) break;
  }
}
