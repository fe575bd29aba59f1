// The height field of a planet's terrain.
#include "app/Client/world/heightmap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "Qflib/ffactory.h"
#include "Qflib/ini.h"
#include "Qflib/wwfile.h"
#include "base/report/debug_report.h"
#include "engine/math/coltest.h"
#include "engine/math/colltest.h"
#include "engine/math/tri.h"

namespace {

// Turns a text grey map and the settings of a land file into a grid of height samples, then
// answers height, normal and collision questions from it. Loading parses, checks, flips and
// shrinks the image in a local buffer, and the scales are worked out afterwards from the final
// width and largest sample. World positions go through World_To_Grid to a cell and a fraction
// within it. Point queries interpolate or pick one of the cell's two triangles, while the
// collision tests build the triangles of each candidate cell and pass them to the shared collision
// routines.
constexpr const char* REPORT_CATEGORY = "Land";

// A power of two shares no bits with the number below it: 256 & 255 is 0, but 96 & 95 is 64. Zero
// would pass the bit test too, so it is excluded first.
bool Is_Power_Of_Two(long long v) { return v > 0 && (v & (v - 1)) == 0; }

int Log2_Ceiling(long long v) {
  int log = 0;
  while ((1LL << log) < v) ++log;
  return log;
}

// The words of the image: runs of characters other than blanks, carriage returns, line feeds and tabs.
class TokenReader {
 public:
  // Keeps only a pointer to the bytes, so the caller's buffer must outlive the reader.
  TokenReader(const uint8_t* data, size_t size) : Data(data), Size(size) {}
  // The next word, or false at the end.
  bool Next(const char*& start, size_t& length) {
    while (Pos < Size && Is_Separator(Data[Pos])) ++Pos;
    if (Pos >= Size) return false;
    const size_t begin = Pos;
    while (Pos < Size && !Is_Separator(Data[Pos])) ++Pos;
    start = reinterpret_cast<const char*>(Data + begin);
    length = Pos - begin;
    return true;
  }
  size_t Remaining() const { return Size - Pos; }
  // The next word's integer value (a decimal prefix as the C library reads it; 0 for none), or false at the end.
  bool Next_Int(long long& value) {
    const char* start = nullptr;
    size_t length = 0;
    if (!Next(start, length)) return false;
    // Words are not null-terminated in the buffer, so strtoll needs a terminated copy. A word
    // longer than 31 characters is cut to fit.
    char text[32];
    const size_t n = std::min(length, sizeof(text) - 1);
    std::memcpy(text, start, n);
    text[n] = '\0';
    value = std::strtoll(text, nullptr, 10);
    return true;
  }

 private:
  static bool Is_Separator(uint8_t c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }
  const uint8_t* Data;
  size_t Size;
  size_t Pos = 0;
};

// Succeeds only when the whole file arrives; a short read counts as failure. An empty file
// succeeds with no bytes and is refused later, when no first word is found.
bool Read_Whole_File(const char* name, std::vector<uint8_t>& bytes) {
  FileHolderClass file(TheFileFactory, name);
  if (!file->Is_Available() || !file->Open(FileClass::READ)) return false;
  const int size = file->Size();
  if (size < 0) {
    file->Close();
    return false;
  }
  bytes.resize(size_t(size));
  const int got = size > 0 ? file->Read(bytes.data(), size) : 0;
  file->Close();
  return got == size;
}

// The vertices must run counter-clockwise seen from above for the normal to point up, as both
// triangles from Get_Cell_Triangles do.
Vector3 Triangle_Normal(const Vector3& v0, const Vector3& v1, const Vector3& v2) {
  Vector3 n = Vector3::Cross_Product(v1 - v0, v2 - v0);
  n.Normalize();
  return n;
}

bool Finite(float v) { return std::isfinite(v); }

}  // namespace

HeightMapClass* HeightMapClass::Load(const char* ini_name, int size_limit) {
  INIClass ini;
  if (ini_name == nullptr || !ini.Load_File(ini_name)) {
    DEBUG_WARN(REPORT_CATEGORY, "The land file %s cannot be read", ini_name != nullptr ? ini_name : "(none)");
    return nullptr;
  }
  return Load(ini, size_limit);
}

// The caller owns the returned map. On failure the unique pointer frees the partly filled one.
HeightMapClass* HeightMapClass::Load(const INIClass& ini, int size_limit) {
  auto map = std::make_unique<HeightMapClass>();
  ini.Get_String("HEIGHTMAP", "HEIGHT_MAP", "", map->FileName, int(sizeof(map->FileName)));
  const float hscale = ini.Get_Float("HEIGHTMAP", "HSCALE", 1.0f);
  const float vscale = ini.Get_Float("HEIGHTMAP", "VSCALE", 1.0f);
  map->Wrapping = ini.Get_Bool("HEIGHTMAP", "WRAPPING", false);
  const bool flip = ini.Get_Bool("HEIGHTMAP", "FLIP_PGM", true);
  // Written as a negated comparison so that a NaN HSCALE is refused as well. It must be positive
  // because World_To_Grid divides by the cell size derived from it.
  if (!(hscale > 0.0f) || !Finite(hscale) || !Finite(vscale)) {
    DEBUG_WARN(REPORT_CATEGORY, "The height map's HSCALE %f or VSCALE %f is unusable", double(hscale), double(vscale));
    return nullptr;
  }
  if (!map->Load_PGM(map->FileName, flip, size_limit)) return nullptr;
  // Has to follow the image load, because it divides by the Width and MaxSample found there.
  map->Set_Scales(hscale, vscale);
  return map.release();
}

bool HeightMapClass::Load_PGM(const char* file_name, bool flip, int size_limit) {
  std::vector<uint8_t> bytes;
  if (file_name == nullptr || file_name[0] == '\0' || !Read_Whole_File(file_name, bytes)) {
    DEBUG_WARN(REPORT_CATEGORY, "The height map \"%s\" cannot be read", file_name != nullptr ? file_name : "");
    return false;
  }
  return Load_PGM_From_Memory(bytes.data(), bytes.size(), flip, size_limit);
}

// Works on local data until every check has passed, so a failed call leaves the samples and size
// fields of an earlier load untouched. After a successful call the scales must be set again with
// Set_Scales.
bool HeightMapClass::Load_PGM_From_Memory(const uint8_t* data, size_t size, bool flip, int size_limit) {
  TokenReader tokens(data, size);
  const char* word = nullptr;
  size_t length = 0;
  if (!tokens.Next(word, length) || std::string_view(word, length).find("P2") == std::string_view::npos) {
    DEBUG_WARN(REPORT_CATEGORY, "The height map is not a plain grey map (\"P2\")");
    return false;
  }
  long long width = 0;
  // Words that do not start with a number read as 0 and are passed over, so text such as "# made
  // by" may stand between "P2" and the width.
  while (width == 0) {
    if (!tokens.Next_Int(width)) {
      DEBUG_WARN(REPORT_CATEGORY, "The height map ends before its width");
      return false;
    }
  }
  long long height = 0;
  long long max_grey = 0;
  // The grey range has to be consumed so that the next word is the first sample. It does not set
  // the vertical scale, which comes from the largest sample actually found.
  if (!tokens.Next_Int(height) || !tokens.Next_Int(max_grey)) {
    DEBUG_WARN(REPORT_CATEGORY, "The height map ends before its height and grey range");
    return false;
  }
  // Addressing masks the indices, which reaches every sample only for a power of two.
  if (width != height || !Is_Power_Of_Two(width) || width < 2 || width > MAX_WIDTH) {
    DEBUG_WARN(REPORT_CATEGORY, "The height map is %lld x %lld; it must be square, a power of two from 2 to %d wide",
               width, height, MAX_WIDTH);
    return false;
  }
  const int w = int(width);
  const size_t count = size_t(w) * size_t(w);
  // Every sample takes a digit and a separator: a file too short for them is refused before allocating.
  if (tokens.Remaining() + 1 < count * 2) {
    DEBUG_WARN(REPORT_CATEGORY, "The height map is too short for its %zu samples", count);
    return false;
  }
  // The spare 62 bytes leave room to move the start up to a 64-byte boundary; an allocation at 16
  // past a boundary moves up by 48. Allocations start at even addresses, so 62 is the most ever
  // needed.
  std::unique_ptr<uint8_t[]> block(new uint8_t[count * 2 + 62]);
  auto address = reinterpret_cast<uintptr_t>(block.get());
  uint16_t* samples = reinterpret_cast<uint16_t*>((address + 63) & ~uintptr_t(63));
  uint16_t max_sample = 0;
  for (size_t k = 0; k < count; ++k) {
    long long value = 0;
    if (!tokens.Next_Int(value)) {
      DEBUG_WARN(REPORT_CATEGORY, "The height map holds %zu of its %zu samples", k, count);
      return false;
    }
    // Only the low 16 bits are kept, and the maximum is taken from the stored value, so it matches
    // what the map holds.
    samples[k] = uint16_t(value);
    max_sample = std::max(max_sample, samples[k]);
  }
  // Without a non-zero sample there is no vertical scale.
  if (max_sample == 0) {
    DEBUG_WARN(REPORT_CATEGORY, "The height map's samples are all 0");
    return false;
  }
  // Swaps row 0 with the last row, row 1 with the one before it, and so on, so the image's first
  // line ends up at the largest y.
  if (flip) {
    for (int i = 0; i < w / 2; ++i) {
      std::swap_ranges(samples + size_t(i) * w, samples + size_t(i + 1) * w, samples + size_t(w - 1 - i) * w);
    }
  }
  int new_width = w;
  if (size_limit > 0 && size_limit < w) {
    // The device's texture widths are powers of two; anything else is taken down to one.
    int limit = 1;
    while (limit * 2 <= size_limit) limit *= 2;
    // Each reduced sample is the average of an n x n block: 1024 samples a side with a limit of
    // 300 gives limit 256 and n = 4, so 16 samples are averaged.
    const int n = w / limit;
    for (int y = 0; y < limit; ++y) {
      for (int x = 0; x < limit; ++x) {
        uint32_t sum = 0;
        for (int by = 0; by < n; ++by) {
          for (int bx = 0; bx < n; ++bx) sum += samples[size_t(n * y + by) * w + size_t(n * x + bx)];
        }
        // Reducing in place works because the write index never passes the start of the block
        // being read, so samples still needed by later blocks are not overwritten.
        samples[size_t(y) * limit + x] = uint16_t(sum / uint32_t(n * n));
      }
    }
    new_width = limit;
  }
  // Moving the unique pointer does not move the memory, so the aligned samples pointer stays
  // valid. The previous block is freed here.
  Block = std::move(block);
  Samples = samples;
  // Stays the maximum from before the reduction, so averaging does not stretch the terrain
  // vertically; a smoothed peak simply ends up lower than VSCALE.
  MaxSample = max_sample;
  Width = new_width;
  LogWidth = Log2_Ceiling(new_width);
  SampleCount = new_width * new_width;
  // With a power-of-two width, masking wraps negative indices as well: for width 256, -1 & 255 is
  // 255.
  WidthMask = new_width - 1;
  SampleCountMask = SampleCount - 1;
  HalfWidth = new_width / 2;
  return true;
}

void HeightMapClass::Set_Scales(float hscale, float vscale) {
  // HSCALE is the world size of the whole map, so a reduction makes cells larger and keeps the
  // terrain's extent: 512 over 256 samples gives cells of 2, over 128 samples cells of 4.
  CellSizeX = hscale / float(Width);
  CellSizeY = CellSizeX;
  HeightScale = vscale / float(MaxSample);
}

// World 0 falls on sample HalfWidth. With width 256 and cells of 2, x = -256 gives 0 and x = 3
// gives 129.5. The result is not wrapped or clamped.
void HeightMapClass::World_To_Grid(float x, float y, float& gx, float& gy) const {
  gx = x / CellSizeX + float(HalfWidth);
  gy = y / CellSizeY + float(HalfWidth);
}

// Interpolates linearly over the triangle containing the point, so the height agrees with the
// surface the collision tests use. Positions that are not finite or lie too far out give 0.
float HeightMapClass::Get_Height(float x, float y) const {
  float gx = 0.0f, gy = 0.0f;
  World_To_Grid(x, y, gx, gy);
  if (!Finite(gx) || !Finite(gy) || std::fabs(gx) > 1.0e9f || std::fabs(gy) > 1.0e9f) return 0.0f;
  // Floor rather than a plain cast, so that -0.5 falls in cell -1 with fraction 0.5 instead of in
  // cell 0 with a negative fraction.
  const int ix = int(std::floor(gx));
  const int iy = int(std::floor(gy));
  const float fx = gx - float(ix);
  const float fy = gy - float(iy);
  const float h00 = Get_Sample_Height(ix, iy);
  const float h10 = Get_Sample_Height(ix + 1, iy);
  const float h11 = Get_Sample_Height(ix + 1, iy + 1);
  const float h01 = Get_Sample_Height(ix, iy + 1);
  // Triangle B, anchored at its corner V10. With h00 = 0, h10 = 4, h11 = 8 at fractions (0.75,
  // 0.25) this is 4 - 4 * 0.25 + 4 * 0.25 = 4. On the diagonal both formulas reduce to the same
  // blend of h00 and h11, so there is no step between the triangles.
  if (fx >= fy) return h10 + (h00 - h10) * (1.0f - fx) + (h11 - h10) * fy;
  return h01 + (h00 - h01) * (1.0f - fy) + (h11 - h01) * fx;
}

// Gives the flat normal of one triangle, not a blend across neighbours, so it jumps at triangle
// edges. A point on the diagonal counts as triangle B, as in Get_Height.
Vector3 HeightMapClass::Get_Normal(float x, float y) const {
  float gx = 0.0f, gy = 0.0f;
  World_To_Grid(x, y, gx, gy);
  if (!Finite(gx) || !Finite(gy) || std::fabs(gx) > 1.0e9f || std::fabs(gy) > 1.0e9f) return Vector3(0, 0, 1);
  const int ix = int(std::floor(gx));
  const int iy = int(std::floor(gy));
  const float fx = gx - float(ix);
  const float fy = gy - float(iy);
  Vector3 a[3], b[3];
  Get_Cell_Triangles(ix, iy, a, b);
  if (fy > fx) return Triangle_Normal(a[0], a[1], a[2]);
  return Triangle_Normal(b[0], b[1], b[2]);
}

// At u = 1 the position is one cell past the last sample, where the masked index reads the height
// of column 0; v behaves the same with rows.
Vector3 HeightMapClass::Get_Point(float u, float v) const {
  const float x = float(Width) * (u - 0.5f) * CellSizeX;
  const float y = float(Width) * (v - 0.5f) * CellSizeY;
  return Vector3(x, y, Get_Height(x, y));
}

// The inverse of Get_Sample_Height, rounded down to a whole sample: with HeightScale 0.5, a height
// of 3.3 is stored as 6 and reads back as 3.0. MaxSample and HeightScale stay as they are.
void HeightMapClass::Set_Sample_Height(float height, int i, int j) {
  float value = height / HeightScale;
  if (!(value >= 0.0f)) value = 0.0f;  // below the range, or not a number
  if (value > 65535.0f) value = 65535.0f;
  Set_Sample(i, j, uint16_t(value));
}

Vector3 HeightMapClass::Get_Sample_Point(int i, int j) const {
  return Vector3(float(i - HalfWidth) * CellSizeX, float(j - HalfWidth) * CellSizeY, Get_Sample_Height(i, j));
}

void HeightMapClass::Get_Cell_Triangles(int ix, int iy, Vector3 a[3], Vector3 b[3]) const {
  const Vector3 v00 = Get_Sample_Point(ix, iy);
  const Vector3 v10 = Get_Sample_Point(ix + 1, iy);
  const Vector3 v11 = Get_Sample_Point(ix + 1, iy + 1);
  const Vector3 v01 = Get_Sample_Point(ix, iy + 1);
  a[0] = v00;
  a[1] = v11;
  a[2] = v01;
  b[0] = v00;
  b[1] = v10;
  b[2] = v11;
}

namespace {

// Tests one shape against both triangles of a cell; test(tri) runs the collision routine.
template <class Test>
bool Test_Cell(const HeightMapClass& map, int ix, int iy, Test&& test) {
  Vector3 a[3], b[3];
  map.Get_Cell_Triangles(ix, iy, a, b);
  const Vector3 na = Triangle_Normal(a[0], a[1], a[2]);
  const Vector3 nb = Triangle_Normal(b[0], b[1], b[2]);
  const TriangleClass ta(&na, &a[0], &a[1], &a[2]);
  const TriangleClass tb(&nb, &b[0], &b[1], &b[2]);
  // Both triangles are tested before the results are combined, so a hit on the first does not keep
  // the second from reaching the shared result.
  const bool hit_a = test(ta);
  const bool hit_b = test(tb);
  return hit_a || hit_b;
}

// Cell ranges of the box tests are limited so that a huge or broken request cannot run for ever.
bool Cell_Range(float min, float max, int limit, int& first, int& last) {
  if (!Finite(min) || !Finite(max) || max - min > float(limit)) return false;
  first = int(min);
  last = int(max);
  return true;
}

}  // namespace

// Clips the ray to the map unless it wraps, then walks the grid cell by cell from the start and
// stops at the first cell with a hit. A start below the ground sets StartInside and still returns
// false, so callers have to look at that flag as well.
bool HeightMapClass::Cast_Ray(RayCastTestClass& test) const {
  if (test.Result == nullptr || Samples == nullptr) return false;
  const Vector3& p0 = test.Ray.Start;
  const Vector3& p1 = test.Ray.End;
  if (Get_Height(p0.x, p0.y) > p0.z) {
    test.Result->StartInside = true;
    return false;
  }
  float g0x = 0.0f, g0y = 0.0f, g1x = 0.0f, g1y = 0.0f;
  World_To_Grid(p0.x, p0.y, g0x, g0y);
  World_To_Grid(p1.x, p1.y, g1x, g1y);
  if (!Finite(g0x) || !Finite(g0y) || !Finite(g1x) || !Finite(g1y)) return false;
  float dx = g1x - g0x;
  float dy = g1y - g0y;
  float t_enter = 0.0f;
  float t_exit = 1.0f;
  if (!Wrapping) {
    // The last sample is the edge, because the cell beyond it would join the map to its own
    // opposite side.
    const float edge = float(Width - 1);
    const float g0[2] = {g0x, g0y};
    const float d[2] = {dx, dy};
    for (int axis = 0; axis < 2; ++axis) {
      if (d[axis] != 0.0f) {
        // The ray's parameters at the two edges of this axis. For width 256 and a ray from grid x
        // -100 to 300, they are 100 / 400 = 0.25 and 355 / 400 = 0.8875. A ray running backwards
        // meets the far edge first, hence the swap.
        float t0 = -g0[axis] / d[axis];
        float t1 = (edge - g0[axis]) / d[axis];
        if (t0 > t1) std::swap(t0, t1);
        t_enter = std::max(t_enter, t0);
        t_exit = std::min(t_exit, t1);
      } else if (g0[axis] < 0.0f || g0[axis] > edge) {
        return false;
      }
    }
    if (t_enter > 1.0f || t_exit < 0.0f || t_enter > t_exit) return false;
  }
  const float sx = g0x + dx * t_enter;
  const float sy = g0y + dy * t_enter;
  // From here the deltas cover only the clipped part, so the walk is measured from the entry
  // point.
  dx *= (t_exit - t_enter);
  dy *= (t_exit - t_enter);
  const float adx = std::fabs(dx);
  const float ady = std::fabs(dy);
  // A walk longer than a few map widths stands for a broken request.
  if (adx + ady > float(Width) * 64.0f || std::fabs(sx) > 1.0e8f || std::fabs(sy) > 1.0e8f) return false;
  int cx = int(std::floor(sx));
  int cy = int(std::floor(sy));
  const int step_x = dx > 0.0f ? 1 : (dx < 0.0f ? -1 : 0);
  const int step_y = dy > 0.0f ? 1 : (dy < 0.0f ? -1 : 0);
  // An axis without movement gets distance 1, which keeps its scaled crossing above the other
  // axis's, so the walk never steps along it.
  const float dist_x = step_x > 0 ? float(cx + 1) - sx : (step_x < 0 ? sx - float(cx) : 1.0f);
  const float dist_y = step_y > 0 ? float(cy + 1) - sy : (step_y < 0 ? sy - float(cy) : 1.0f);
  // Multiplying by the other axis's length replaces a division that would fail on a zero delta.
  // From (0.5, 0.25) with deltas (3, 1), next_x starts at 0.5 and next_y at 2.25, so the first
  // steps go x, x, y.
  float next_x = dist_x * ady;  // the next crossings, both scaled by |dx| |dy|
  float next_y = dist_y * adx;
  const int cells = std::max(1, int(std::ceil(adx)) + int(std::ceil(ady)));
  CastResult& result = *test.Result;
  for (int visited = 0; visited < cells; ++visited) {
    const bool hit = Test_Cell(*this, cx, cy, [&](const TriangleClass& tri) {
      // Tests the full ray rather than the clipped part, so the result refers to the caller's own
      // ray.
      return CollisionTests::Collide(test.Ray, tri, result);
    });
    // Cells come in order along the ray, so no later cell can hold a nearer hit.
    if (hit) return true;
    if (next_x < next_y) {
      cx += step_x;
      next_x += ady;
    } else {
      cy += step_y;
      next_y += adx;
    }
  }
  return false;
}

bool HeightMapClass::Cast_AABox(AlignedBoxSweepTestClass& test) const {
  if (test.Result == nullptr || Samples == nullptr) return false;
  float min_x = 0.0f, min_y = 0.0f, max_x = 0.0f, max_y = 0.0f;
  World_To_Grid(test.SweepMin.x, test.SweepMin.y, min_x, min_y);
  World_To_Grid(test.SweepMax.x, test.SweepMax.y, max_x, max_y);
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  if (!Cell_Range(std::floor(min_x), std::ceil(max_x), 4 * Width, x0, x1) ||
      !Cell_Range(std::floor(min_y), std::ceil(max_y), 4 * Width, y0, y1)) {
    return false;
  }
  bool hit = false;
  for (int iy = y0; iy <= y1; ++iy) {
    for (int ix = x0; ix <= x1; ++ix) {
      // The compound assignment always runs the test, even after a hit. Cells are visited in row
      // order, not along the move, so the first contact found need not be the earliest.
      hit |= Test_Cell(*this, ix, iy, [&](const TriangleClass& tri) {
        return CollisionTests::Collide(test.Box, test.Move, tri, *test.Result);
      });
    }
  }
  return hit;
}

bool HeightMapClass::Cast_OBBox(OrientedBoxSweepTestClass& test) const {
  if (test.Result == nullptr || Samples == nullptr) return false;
  float min_x = 3.4e38f, min_y = 3.4e38f, max_x = -3.4e38f, max_y = -3.4e38f;
  // The box moves in a straight line without turning, so the corners at its start and end bound
  // the whole sweep.
  for (int end = 0; end < 2; ++end) {
    const Vector3 centre = end == 0 ? test.Box.Center : test.Box.Center + test.Move;
    for (int corner = 0; corner < 8; ++corner) {
      const Vector3 local((corner & 1) ? test.Box.Extent.x : -test.Box.Extent.x,
                          (corner & 2) ? test.Box.Extent.y : -test.Box.Extent.y,
                          (corner & 4) ? test.Box.Extent.z : -test.Box.Extent.z);
      const Vector3 p = centre + test.Box.Basis * local;
      float gx = 0.0f, gy = 0.0f;
      World_To_Grid(p.x, p.y, gx, gy);
      min_x = std::min(min_x, gx);
      min_y = std::min(min_y, gy);
      max_x = std::max(max_x, gx);
      max_y = std::max(max_y, gy);
    }
  }
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  if (!Cell_Range(min_x - 1.0f, max_x + 1.0f, 4 * Width, x0, x1) ||
      !Cell_Range(min_y - 1.0f, max_y + 1.0f, 4 * Width, y0, y1)) {
    return false;
  }
  bool hit = false;
  for (int iy = y0; iy <= y1; ++iy) {
    for (int ix = x0; ix <= x1; ++ix) {
      hit |= Test_Cell(*this, ix, iy, [&](const TriangleClass& tri) {
        return CollisionTests::Collide(test.Box, test.Move, tri, Vector3(0.0f, 0.0f, 0.0f), *test.Result);
      });
    }
  }
  return hit;
}

// Adds to the vector without clearing it. A box spanning more than four map widths adds nothing.
void HeightMapClass::Collect_Triangles(const OrientedBoxClass& box, std::vector<Vector3>& triangles) const {
  if (Samples == nullptr) return;
  float half_x = 0.0f, half_y = 0.0f;
  for (int k = 0; k < 3; ++k) {
    // Projects the rotated box onto the world axes: extents of 1 and 1 turned by 45 degrees about
    // z give a half width of about 1.41.
    half_x += std::fabs(box.Basis[0][k] * box.Extent[k]);
    half_y += std::fabs(box.Basis[1][k] * box.Extent[k]);
  }
  float min_x = 0.0f, min_y = 0.0f, max_x = 0.0f, max_y = 0.0f;
  World_To_Grid(box.Center.x - half_x, box.Center.y - half_y, min_x, min_y);
  World_To_Grid(box.Center.x + half_x, box.Center.y + half_y, max_x, max_y);
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  if (!Cell_Range(min_x - 1.0f, max_x + 1.0f, 4 * Width, x0, x1) ||
      !Cell_Range(min_y - 1.0f, max_y + 1.0f, 4 * Width, y0, y1)) {
    return;
  }
  for (int iy = y0; iy <= y1; ++iy) {
    for (int ix = x0; ix <= x1; ++ix) {
      Vector3 a[3], b[3];
      Get_Cell_Triangles(ix, iy, a, b);
      triangles.insert(triangles.end(), {a[0], a[1], a[2], b[0], b[1], b[2]});
    }
  }
}
