// The terrain's light data and their ".pld" cache file: per height sample a quantised normal, the
// horizon towards -x and +x (the sun travels in the x-z plane) and the light a uniform sky gives it,
// tinted by the ground's colour. Objects of the land file's "SHADOW%d" sections are merged into the
// terrain's shape for this only.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Qflib/ini.h"
#include "app/Client/world/land.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/math/coltest.h"
#include "engine/math/matrix3x4.h"

namespace {

constexpr const char* REPORT_CATEGORY = "Land";
constexpr float HALF_PI = 1.5707964f;
constexpr float INV_TWO_PI = 0.15915494f;
constexpr float ANGLE_UNITS = 41720.875f;  // 65535 / (pi / 2)
// The lowest slope a horizon scan can report, about 2.9 degrees, even on level ground.
constexpr float HORIZON_FLOOR = 0.05f;
constexpr int Y_SCAN_STEPS = 12;
constexpr int X_SCAN_LIMIT = 128;
constexpr float DIAGONAL = 0.7071068f;
// Just above 1/512, so that 256 times it rounds to 1 and the stored byte, one less, comes out as 0
// and not -1.
constexpr float LOWEST_LIGHT = 0.00195314f;

// The sky wedge table: 8 wedges x 256 slope codes, shared by every land.
Vector3 SkyWedges[8][256];

// Sixteen headings of 22.5 degrees times sixteen heights z = k/16, all of length 1. Entry 72 is
// heading 4 and height 8, which is (0, 0.866, 0.5). The steepest entries have z = 15/16, so an
// exactly vertical normal is only approximated.
std::array<Vector3, LandClass::PALETTE_SIZE> Build_Palette() {
  std::array<Vector3, LandClass::PALETTE_SIZE> palette = {};
  for (int a = 0; a < 16; ++a) {
    const double angle = 22.5 * a * 3.14159265358979323846 / 180.0;
    for (int k = 0; k < 16; ++k) {
      const double z = k / 16.0;
      const double r = std::sqrt(1.0 - z * z);
      palette[size_t(16 * a + k)] = Vector3(float(r * std::cos(angle)), float(r * std::sin(angle)), float(z));
    }
  }
  return palette;
}

void Put_U32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

uint32_t Get_U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The shading objects of the "SHADOW%d" sections, each scaled, then placed.
std::vector<RenderObjClass*> Create_Shadow_Objects(const INIClass& ini) {
  std::vector<RenderObjClass*> objects;
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  for (int n = 0;; ++n) {
    char section[32];
    std::snprintf(section, sizeof(section), "SHADOW%d", n);
    // The first missing number ends the search: with SHADOW0, SHADOW1 and SHADOW3 the last is
    // never read. A section whose asset cannot be created is merely passed over.
    if (ini.Find_Section(section) == nullptr) break;
    char asset[128] = {};
    ini.Get_String(section, "Asset", "", asset, int(sizeof(asset)));
    RenderObjClass* object = (assets != nullptr && asset[0] != '\0') ? assets->Create_Render_Obj(asset) : nullptr;
    if (object == nullptr) continue;
    object->Scale(ini.Get_Float(section, "Scale", 1.0f));
    // "M": up to 12 numbers, column by column (x, y, z, translation); the rest keep the identity's.
    float m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    char text[512] = {};
    ini.Get_String(section, "M", "", text, int(sizeof(text)));
    const char* p = text;
    for (int i = 0; i < 12 && *p != '\0'; ++i) {
      char* end = nullptr;
      const float value = std::strtof(p, &end);
      // An entry that is not a number leaves the identity's value in place. "2,,5" sets the first
      // and third numbers and keeps the second at 0.
      if (end != p) m[i] = value;
      p = end;
      while (*p != '\0' && *p != ',') ++p;
      if (*p == ',') ++p;
    }
    // The text lists columns while the constructor takes rows, hence the stride of three. Numbers
    // 9 to 11 end up in the fourth column as the translation.
    const Matrix3x4 transform(m[0], m[3], m[6], m[9], m[1], m[4], m[7], m[10], m[2], m[5], m[8], m[11]);
    object->Set_Transform(transform);
    objects.push_back(object);
  }
  return objects;
}

}  // namespace

const std::array<Vector3, LandClass::PALETTE_SIZE>& Land_Normal_Palette() {
  // Built on the first call and kept for the program's life, so the returned reference stays
  // valid.
  static const std::array<Vector3, LandClass::PALETTE_SIZE> palette = Build_Palette();
  return palette;
}

uint8_t Slope_Code_8(float slope) {
  // Written as a negated test so that NaN also gives code 0.
  if (!(slope > 1.0f / 256.0f)) return 0;
  if (slope >= 248.0f) return 127;
  // Takes the float's exponent and its top 4 mantissa bits, less those of 1/256. The codes are
  // therefore logarithmic, 16 to each doubling of the slope, and slope 1 gives 128.
  return uint8_t(((std::bit_cast<uint32_t>(slope) >> 19) - 0x770u) & 0xFFu);
}

uint16_t Slope_Code_16(float slope) {
  if (!(slope > 1.0f / 256.0f)) return 0;
  if (slope >= 255.96875f) return 0x7FFF;
  // The same scale with 12 mantissa bits, 4096 codes to a doubling, so slope 1 gives 0x8000.
  // Dropping the low byte leaves a code on the scale of Slope_Code_8, which Compute_Sample_Light
  // uses.
  return uint16_t(((std::bit_cast<uint32_t>(slope) >> 11) - 0x77000u) & 0xFFFFu);
}

// The 11 bits lost in encoding are filled with ones, which gives the top of the code's range. Code
// 0x8000 stands for slopes from 1 to just under 1.000244 and decodes to the upper end.
float Decode_Slope_16(uint16_t code) { return std::bit_cast<float>(((uint32_t(code) + 0x77000u) << 11) | 0x7FFu); }

void LandClass::Init_Sky_Tables() {
  const int w = Get_Width();
  // Entry k holds 1/(k + 1). The test for an empty map keeps 2w - 1 from turning into a huge
  // unsigned size.
  Reciprocals.assign(w > 0 ? size_t(2 * w - 1) : 0, 0.0f);
  for (size_t k = 0; k < Reciprocals.size(); ++k) Reciprocals[k] = 1.0f / float(k + 1);
  const float quarter = 0.7853982f;  // 45 degrees
  for (int k = 0; k < 8; ++k) {
    const float a0 = quarter * float(k);
    const float a1 = quarter * float(k + 1);
    // The integrals of cosine and sine over the wedge's 45 degrees, giving the sideways pull of
    // its light. Over all eight wedges they cancel when the horizons are equal.
    const float dx = std::sin(a1) - std::sin(a0);
    const float dy = std::cos(a0) - std::cos(a1);
    for (uint32_t b = 0; b < 256; ++b) {
      // Undoes Slope_Code_8, again with the lost bits set to ones, so the table can be indexed
      // directly by the code.
      const float s = std::bit_cast<float>(((b + 0x770u) << 19) | 0x7FFFFu);
      // The angle from straight up down to the horizon: 90 degrees under open sky, 45 degrees
      // behind a slope of 1.
      const float theta = HALF_PI - std::atan(s);
      const float f = (theta - std::sin(2.0f * theta) / 2.0f) * INV_TWO_PI;
      const float sin_theta = std::sin(theta);
      const float e = sin_theta * sin_theta / 8.0f;
      // Each entry is the wedge's light as a vector, ready for a dot product with the normal. With
      // all wedges open the z parts add up to 1, and with every horizon at slope 1 they add up to
      // 0.5.
      SkyWedges[k][b] = Vector3(f * dx, f * dy, e);
    }
  }
}

// Compute_Sample_Light looks up normals through these indices, so this must run before it, and on
// the raised terrain.
void LandClass::Compute_Normal_Indices() {
  NormalPalette = Land_Normal_Palette();
  const HeightMapClass& map = *HeightMap;
  const int w = map.Width;
  const float g = map.CellSizeX;
  auto h = [&map](int x, int y) { return map.Get_Sample_Height(x, y); };
  auto cell = [&](int x, int y) {
    // Height differences across the cell, both sides doubled. With cells of 10 that rise by 10
    // towards +x this gives (-200, 0, 200), a tilt of 45 degrees towards -x.
    const float a = h(x, y), b = h(x + 1, y), c = h(x + 1, y + 1), d = h(x, y + 1);
    return Vector3(g * (a + d - b - c), g * (a + b - c - d), 2.0f * g * g);
  };
  auto index_of = [this](Vector3 n) {
    // A zero vector cannot be normalised. Left as it is, it scores 0 everywhere and ends up with
    // index 0.
    if (n.Length2() != 0.0f) n.Normalize();
    float best = -1.0f;
    int index = 0;
    for (int i = 0; i < PALETTE_SIZE; ++i) {
      const float dot = Vector3::Dot_Product(NormalPalette[size_t(i)], n);
      // Ties keep the lower index. For level ground the sixteen entries with z = 15/16 score the
      // same, and index 15 wins.
      if (dot > best) {
        best = dot;
        index = i;
      }
    }
    return uint8_t(index);
  };
  auto at = [w](int x, int y) { return size_t(x) + size_t(w) * size_t(y); };
  for (int y = 1; y <= w - 2; ++y) {
    for (int x = 1; x <= w - 2; ++x) NormalIndices[at(x, y)] = index_of(cell(x, y));
  }
  for (int x = 1; x <= w - 2; ++x) {
    // Picks the odd column at or just after x: both 4 and 5 use column 5.
    const int xp = (x & 1) ? x : x + 1;
    const Vector3 n(2.0f * g * (h(x, 0) - h(x + 1, 0)), g * (h(xp, w - 1) - h(xp, 1)), 2.0f * g * g);
    NormalIndices[at(x, 0)] = index_of(n);
    // Opposite edges share one index, so their shading agrees where they meet.
    NormalIndices[at(x, w - 1)] = NormalIndices[at(x, 0)];
  }
  for (int y = 1; y <= w - 2; ++y) {
    const int yp = (y & 1) ? y : y + 1;
    const Vector3 n(g * (h(w - 1, yp) - h(1, yp)), 2.0f * g * (h(0, y) - h(0, y + 1)), 2.0f * g * g);
    NormalIndices[at(0, y)] = index_of(n);
    NormalIndices[at(w - 1, y)] = NormalIndices[at(0, y)];
  }
  // All four corners share one normal, summed from the four corner cells. Cells at w - 1 read
  // samples at w, so Get_Sample_Height has to accept positions past the last column and row.
  const uint8_t corner = index_of(cell(w - 1, w - 1) + cell(0, w - 1) + cell(w - 1, 0) + cell(0, 0));
  NormalIndices[at(0, 0)] = corner;
  NormalIndices[at(w - 1, 0)] = corner;
  NormalIndices[at(0, w - 1)] = corner;
  NormalIndices[at(w - 1, w - 1)] = corner;
}

// Finds for each cell how steeply the terrain rises in eight directions, seen from the cell's
// centre. The results are scratch data for Compute_Sample_Light, which must follow.
void LandClass::Compute_Horizons() {
  const HeightMapClass& map = *HeightMap;
  const int w = map.Width;
  const size_t n_cells = size_t(w) * size_t(w);
  Horizons.MinusX.assign(n_cells, 0);
  Horizons.PlusX.assign(n_cells, 0);
  Horizons.MinusXMinusY.assign(n_cells, 0);
  Horizons.MinusY.assign(n_cells, 0);
  Horizons.PlusXMinusY.assign(n_cells, 0);
  Horizons.MinusXPlusY.assign(n_cells, 0);
  Horizons.PlusY.assign(n_cells, 0);
  Horizons.PlusXPlusY.assign(n_cells, 0);
  const float q = map.HeightScale / map.CellSizeX;
  // Distances are counted in half cells, 1, 3, 5 and so on, and the factor two makes up for that.
  // With q = 0.1, a rise of 30 samples at n = 3 gives 30 * 0.2 / 3 = 2.
  const float two_q = 2.0f * q;
  auto s = [&map](int x, int y) { return float(map.Get_Sample(x, y)); };
  const int x_steps = std::min(w, X_SCAN_LIMIT);
  for (int j = 0; j < w; ++j) {
    for (int i = 0; i < w; ++i) {
      const size_t c = size_t(i) + size_t(w) * size_t(j);
      // The mean of the four corners is the height at the cell's centre, from which the scans look
      // out.
      const float k = (s(i, j) + s(i + 1, j) + s(i + 1, j + 1) + s(i, j + 1)) / 4.0f;
      const float reach = (float(map.MaxSample) - k) * two_q;
      // Scan_Horizons_X: towards -x over columns i, i-1, ...; towards +x over i+1, i+2, ...
      for (int dir = 0; dir < 2; ++dir) {
        float best = HORIZON_FLOOR;
        for (int t = 0; t < x_steps; ++t) {
          const float n = float(2 * t + 1);
          // Not even the highest sample could beat the best slope from this distance on, so the
          // scan stops. This is right only while no sample exceeds MaxSample.
          if (n * best >= reach) break;
          // Columns can run below 0 or past w - 1 here, as rows can further down, so Get_Sample
          // has to cope with such positions.
          const int col = dir == 0 ? i - t : i + 1 + t;
          const float mid = (s(col, j) + s(col, j + 1)) / 2.0f;
          best = std::max(best, (mid - k) * two_q / n);
        }
        (dir == 0 ? Horizons.MinusX : Horizons.PlusX)[c] = Slope_Code_16(best);
      }
      // Scan_Horizons_Plus_Y and Scan_Horizons_Minus_Y: 12 rows each way, straight and both diagonals.
      for (int dir = 0; dir < 2; ++dir) {
        float left = HORIZON_FLOOR, straight = HORIZON_FLOOR, right = HORIZON_FLOOR;
        for (int step = 0; step < Y_SCAN_STEPS; ++step) {
          const int row = dir == 0 ? j + 1 + step : j - step;
          const float n = float(2 * step + 1);
          const float mid = (s(i, row) + s(i + 1, row)) / 2.0f;
          straight = std::max(straight, (mid - k) * two_q / n);
          // A diagonal sample lies the square root of 2 farther away than the straight one in the
          // same row, so its slope is reduced by that factor.
          left = std::max(left, (s(i - step, row) - k) * two_q / n * DIAGONAL);
          right = std::max(right, (s(i + 1 + step, row) - k) * two_q / n * DIAGONAL);
        }
        if (dir == 0) {
          Horizons.MinusXPlusY[c] = Slope_Code_8(left);
          Horizons.PlusY[c] = Slope_Code_8(straight);
          Horizons.PlusXPlusY[c] = Slope_Code_8(right);
        } else {
          Horizons.MinusXMinusY[c] = Slope_Code_8(left);
          Horizons.MinusY[c] = Slope_Code_8(straight);
          Horizons.PlusXMinusY[c] = Slope_Code_8(right);
        }
      }
    }
  }
}

namespace {

// The sky light of one sample (Compute_Sky_Color): the self-shadowing of its own slope, the sky's
// visibility over the eight wedges, the interreflection with the ground colour.
void Compute_Sky_Color(const Vector3& normal, uint8_t wedges[8], const float color[3], uint8_t out[3]) {
  const float quarter = 0.7853982f;
  for (int i = 0; i < 4; ++i) {
    // The middle direction of wedge i, 22.5 degrees for the first. Four are enough, because wedge
    // i + 4 lies exactly opposite.
    const float phi = 0.39269909f + quarter * float(i);
    const float t = normal.x * std::cos(phi) + normal.y * std::sin(phi);
    // The slope of the sample's own plane in that direction. The test for 0 avoids 0/0 when the
    // normal is horizontal.
    const float r = t == 0.0f ? 0.0f : std::fabs(t) / std::fabs(normal.z);
    // A normal leaning away from the direction means that the ground rises towards it and hides
    // that wedge. Otherwise it rises the other way and hides the opposite one.
    const int wedge = t < 0.0f ? i : i + 4;
    wedges[wedge] = std::max(wedges[wedge], Slope_Code_8(r));
  }
  Vector3 sum(0.0f, 0.0f, 0.0f);
  for (int k = 0; k < 8; ++k) sum = sum + SkyWedges[k][wedges[k]];
  const float v = Vector3::Dot_Product(normal, sum);
  for (int ch = 0; ch < 3; ++ch) {
    // Light missing from the sky arrives from ground of the same colour, bounced any number of
    // times, which sums to this fraction. With v = 0.5 and colour 0.5 the result is 0.667; black
    // ground leaves v unchanged.
    float light = v / (1.0f - color[ch] * (1.0f - v));
    // The negated test also catches the NaN of 0/0, which a white ground without any sky would
    // give.
    if (!(light >= LOWEST_LIGHT)) light = LOWEST_LIGHT;
    // Full light gives 256 - 1 = 255, and 0.667 gives 170.
    const long byte = std::lround(256.0f * light) - 1;
    out[ch] = uint8_t(std::clamp(byte, 0L, 255L));
  }
}

}  // namespace

// Needs the normal indices and the horizon codes of the same terrain.
void LandClass::Compute_Sample_Light() {
  const int w = Get_Width();
  const HorizonCodes& hz = Horizons;
  auto cell = [w](int x, int y) { return size_t(x) + size_t(w) * size_t(y); };
  for (int y = 0; y < w; ++y) {
    const bool edge_y = y == 0 || y == w - 1;
    for (int x = 0; x < w; ++x) {
      const bool edge_x = x == 0 || x == w - 1;
      // The cells whose codes are averaged for this sample.
      size_t cells[4];
      int count = 0;
      // Corners average all four corner cells and edges the two facing cells, so samples on
      // opposite edges get the same horizons.
      if (edge_x && edge_y) {
        cells[0] = cell(0, 0);
        cells[1] = cell(w - 1, 0);
        cells[2] = cell(0, w - 1);
        cells[3] = cell(w - 1, w - 1);
        count = 4;
      } else if (edge_x) {
        cells[0] = cell(0, y);
        cells[1] = cell(w - 1, y);
        count = 2;
      } else if (edge_y) {
        cells[0] = cell(x, 0);
        cells[1] = cell(x, w - 1);
        count = 2;
      } else {
        cells[0] = cell(x, y);
        count = 1;
      }
      auto average = [&](const auto& codes) {
        uint32_t sum = 0;
        for (int k = 0; k < count; ++k) sum += codes[cells[k]];
        // The codes are averaged, not the slopes, and the division rounds down. As codes are
        // logarithmic, slopes 1 and 4 average to about 2.
        return sum / uint32_t(count);
      };
      const uint16_t minus_x = uint16_t(average(hz.MinusX));
      const uint16_t plus_x = uint16_t(average(hz.PlusX));
      const size_t p = cell(x, y);
      // Stored as an angle where 65535 is 90 degrees, so 45 degrees is about half of that.
      HorizonMinusX[p] = uint16_t(std::atan(Decode_Slope_16(minus_x)) * ANGLE_UNITS);
      HorizonPlusX[p] = uint16_t(std::atan(Decode_Slope_16(plus_x)) * ANGLE_UNITS);
      // The order must be that of SkyWedges, turning from +x by way of +y. The high byte brings
      // the two 16-bit codes down to the table's 8 bits.
      uint8_t wedges[8] = {uint8_t(plus_x >> 8),
                           uint8_t(average(hz.PlusXPlusY)),
                           uint8_t(average(hz.PlusY)),
                           uint8_t(average(hz.MinusXPlusY)),
                           uint8_t(minus_x >> 8),
                           uint8_t(average(hz.MinusXMinusY)),
                           uint8_t(average(hz.MinusY)),
                           uint8_t(average(hz.PlusXMinusY))};
      // The colour map's three bytes are read backwards, as red is its last byte. Without a map
      // the ground counts as black and adds no bounced light.
      const float color[3] = {ColorMap.empty() ? 0.0f : float(ColorMap[p * 3 + 2]) / 255.0f,
                              ColorMap.empty() ? 0.0f : float(ColorMap[p * 3 + 1]) / 255.0f,
                              ColorMap.empty() ? 0.0f : float(ColorMap[p * 3 + 0]) / 255.0f};
      uint8_t sky[3];
      Compute_Sky_Color(NormalPalette[NormalIndices[p]], wedges, color, sky);
      SkyRed[p] = sky[0];
      SkyGreen[p] = sky[1];
      SkyBlue[p] = sky[2];
    }
  }
}

void LandClass::Raise_Under_Shadow_Assets(const std::vector<RenderObjClass*>& objects, std::vector<uint8_t>& mask) {
  HeightMapClass& map = *HeightMap;
  // Wrapping maps are left alone, so their mask stays empty and shadow objects have no effect on
  // them.
  if (map.Wrapping) return;
  const int w = map.Width;
  for (RenderObjClass* object : objects) {
    const AlignedBoxClass& box = object->Get_Bounding_Box();
    const float top = std::max(box.Center.z + box.Extent.z, 0.0f);
    float min_x = 0.0f, min_y = 0.0f, max_x = 0.0f, max_y = 0.0f;
    map.World_To_Grid(box.Center.x - box.Extent.x, box.Center.y - box.Extent.y, min_x, min_y);
    map.World_To_Grid(box.Center.x + box.Extent.x, box.Center.y + box.Extent.y, max_x, max_y);
    // A box without finite limits is skipped, because the casts to int below would be undefined
    // for it.
    if (!std::isfinite(min_x) || !std::isfinite(min_y) || !std::isfinite(max_x) || !std::isfinite(max_y)) continue;
    const int x0 = int(std::clamp(std::floor(min_x), 0.0f, float(w - 1)));
    const int y0 = int(std::clamp(std::floor(min_y), 0.0f, float(w - 1)));
    const int x1 = int(std::clamp(std::ceil(max_x), 0.0f, float(w - 1)));
    const int y1 = int(std::clamp(std::ceil(max_y), 0.0f, float(w - 1)));
    for (int j = y0; j <= y1; ++j) {
      for (int i = x0; i <= x1; ++i) {
        const Vector3 ground = map.Get_Sample_Point(i, j);
        // Ground at or above the object's top cannot be covered by it.
        if (!(ground.z < top)) continue;
        CastResult result;
        result.ComputeContactPoint = true;
        // The ray runs downwards from the box's top, so it meets the object's uppermost surface
        // first.
        RayCastTestClass test(LineSegmentClass(Vector3(ground.x, ground.y, top), ground), &result, 0xFFFFFFFFu);
        if (!object->Cast_Ray(test)) continue;
        // Only ever raises a sample. The mask notes it so that Compute_Light_Data can darken it
        // later.
        map.Set_Sample_Height(std::max(result.ContactPoint.z, ground.z), i, j);
        mask[size_t(map.Sample_Index(i, j))] = 1;
      }
    }
  }
}

// The terrain is raised only for the length of this call: the samples are saved, changed, lit and
// then restored.
void LandClass::Compute_Light_Data(const INIClass& ini) {
  if (HeightMap == nullptr) return;
  HeightMapClass& map = *HeightMap;
  const size_t n = size_t(map.SampleCount);
  if (NormalIndices.size() != n) Allocate_Sample_Arrays();
  std::vector<RenderObjClass*> objects = Create_Shadow_Objects(ini);
  // Must be taken before the objects are merged, as it is the only record of the true heights.
  std::vector<uint16_t> saved(map.Samples, map.Samples + n);
  std::vector<uint8_t> mask(n, 0);
  Raise_Under_Shadow_Assets(objects, mask);
  // The order is fixed: Compute_Sample_Light uses the tables, the normal indices and the horizons
  // that the three calls before it fill.
  Init_Sky_Tables();
  Compute_Normal_Indices();
  Compute_Horizons();
  Compute_Sample_Light();
  for (size_t p = 0; p < n; ++p) {
    if (mask[p] != 0) {
      // Both horizons at 90 degrees keep the sun from reaching ground covered by an object.
      // Compute_Sample_Light would overwrite this if it ran later.
      HorizonMinusX[p] = 65535;
      HorizonPlusX[p] = 65535;
    }
  }
  std::copy(saved.begin(), saved.end(), map.Samples);
  for (RenderObjClass* object : objects) object->Release_Ref();
  // Eight codes per cell are no longer needed once the light is computed, so their memory is given
  // back.
  Horizons = HorizonCodes();
}

std::vector<uint8_t> LandClass::Serialize_Light_Data() const {
  const size_t n = NormalIndices.size();
  std::vector<uint8_t> out;
  out.reserve(4 + n * LIGHT_CACHE_SAMPLE_BYTES + LIGHT_CACHE_PALETTE_BYTES);
  // The sample count leads the file and lets Parse_Light_Data refuse a cache made for a map of
  // another size.
  Put_U32(out, uint32_t(n));
  out.insert(out.end(), NormalIndices.begin(), NormalIndices.end());
  for (const std::vector<uint16_t>* horizon : {&HorizonMinusX, &HorizonPlusX}) {
    for (uint16_t v : *horizon) {
      out.push_back(uint8_t(v));
      out.push_back(uint8_t(v >> 8));
    }
  }
  out.insert(out.end(), SkyRed.begin(), SkyRed.end());
  out.insert(out.end(), SkyGreen.begin(), SkyGreen.end());
  out.insert(out.end(), SkyBlue.begin(), SkyBlue.end());
  // The palette travels with the indices, so they keep their meaning even if Build_Palette
  // changes.
  for (const Vector3& v : NormalPalette) {
    Put_U32(out, std::bit_cast<uint32_t>(v.x));
    Put_U32(out, std::bit_cast<uint32_t>(v.y));
    Put_U32(out, std::bit_cast<uint32_t>(v.z));
  }
  return out;
}

// All tests come before the first assignment, so a refused cache leaves the current light data
// untouched.
bool LandClass::Parse_Light_Data(const uint8_t* data, size_t size) {
  const size_t n = size_t(Get_Width()) * size_t(Get_Width());
  if (n == 0 || data == nullptr || size < 4) return false;
  if (Get_U32(data) != n) {
    DEBUG_WARN(REPORT_CATEGORY, "The light data cache holds %u samples; the map has %zu", unsigned(Get_U32(data)), n);
    return false;
  }
  // The subtraction cannot wrap, as sizes below 4 were turned away above. Extra bytes at the end
  // are accepted.
  if (size - 4 < n * LIGHT_CACHE_SAMPLE_BYTES + LIGHT_CACHE_PALETTE_BYTES) {
    DEBUG_WARN(REPORT_CATEGORY, "The light data cache is short");
    return false;
  }
  const uint8_t* p = data + 4;
  NormalIndices.assign(p, p + n);
  p += n;
  // The arrays follow each other whole, in the order in which Serialize_Light_Data writes them,
  // and a change to one must be made in the other.
  for (std::vector<uint16_t>* horizon : {&HorizonMinusX, &HorizonPlusX}) {
    horizon->resize(n);
    for (size_t i = 0; i < n; ++i, p += 2) (*horizon)[i] = uint16_t(p[0] | p[1] << 8);
  }
  for (std::vector<uint8_t>* sky : {&SkyRed, &SkyGreen, &SkyBlue}) {
    sky->assign(p, p + n);
    p += n;
  }
  for (Vector3& v : NormalPalette) {
    v.x = std::bit_cast<float>(Get_U32(p));
    v.y = std::bit_cast<float>(Get_U32(p + 4));
    v.z = std::bit_cast<float>(Get_U32(p + 8));
    p += 12;
  }
  return true;
}

bool LandClass::Load_Light_Data(const char* file_name) {
  if (file_name == nullptr) return false;
  FILE* file = std::fopen(file_name, "rb");
  if (file == nullptr) return false;
  const size_t n = size_t(Get_Width()) * size_t(Get_Width());
  const size_t expected = 4 + n * LIGHT_CACHE_SAMPLE_BYTES + LIGHT_CACHE_PALETTE_BYTES;
  std::vector<uint8_t> bytes(expected);
  // No more than the expected size is read. A short file passes on its true length, which
  // Parse_Light_Data then refuses.
  const size_t got = std::fread(bytes.data(), 1, expected, file);
  std::fclose(file);
  return Parse_Light_Data(bytes.data(), got);
}

bool LandClass::Save_Light_Data(const char* file_name) const {
  if (file_name == nullptr || file_name[0] == '\0') return false;
  const std::vector<uint8_t> bytes = Serialize_Light_Data();
  // Written whole to a file beside the cache and renamed over it, so an interrupted write loses nothing.
  const std::string temp = std::string(file_name) + ".tmp";
  FILE* file = std::fopen(temp.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Buffered bytes may reach the disk only on closing, so a failed close counts as a failed write.
  const bool closed = std::fclose(file) == 0;
  // The rename is tried only after a complete write. On failure the temporary file is removed and
  // the old cache stays.
  if (!written || !closed || std::rename(temp.c_str(), file_name) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}
