/*
 * Computes the texture matrices that scale, scroll, rotate, step, jump or project a texture on one
 * stage, with settings from constructor arguments or an INI section. Calculate_Texture_Matrix
 * first brings the mapper's state up to the current sync time and then fills the matrix; Apply
 * chooses the coordinate source and transform flags that go with it. State advances by the
 * milliseconds since a stored last time, so that time has to be renewed whenever it is read. Clone
 * keeps the settings but restarts the clock, so a copy does not catch up on time from before it
 * existed.
 */
#include "engine/device/mapper.h"

#include <bit>
#include <cmath>
#include <limits>

#include "Qflib/ini.h"
#include "Qflib/random.h"
#include "base/report/debug_report.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/frame_motion.h"
#include "engine/math/qfmath.h"

namespace {

// A speed in turns per second times this gives radians per millisecond: 0.1 makes a full turn in
// 10 seconds.
constexpr float RADIANS_PER_MS_PER_TURN = 0.0062831854f;  // 2 pi / 1000
constexpr float TWO_PI = 6.2831855f;
constexpr float PI = 3.1415927f;

// Rounds down rather than towards zero, so negative offsets wrap as well: -0.25 becomes 0.75.
float Fraction(float x) { return x - std::floor(x); }

float Clamp(float x, float limit) {
  const float lo = -limit, hi = limit;
  return x < lo ? lo : (x > hi ? hi : x);
}

// A float of the mappers' twister in [0, 1).
float Random_Unit() {
  const float f = float(TextureMapperTwister.Get_Float());
  // A value that reaches 1.0f as a float is replaced with the largest float below 1, which keeps
  // the upper end open.
  return f < 1.0f ? f : std::nextafter(1.0f, 0.0f);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Base.

void TextureMapperClass::Apply_Matrix(const Matrix4& m, DWORD source, DWORD flags) const {
  // The three settings belong together on the same stage: the matrix, where its input coordinates
  // come from, and how many of its results are used.
  DX8Wrapper::Set_Transform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + Stage), m);
  DX8Wrapper::Set_DX8_Texture_Stage_State(Stage, D3DTSS_TEXCOORDINDEX, source);
  DX8Wrapper::Set_DX8_Texture_Stage_State(Stage, D3DTSS_TEXTURETRANSFORMFLAGS, flags);
}

// Returns the milliseconds since last and moves last to now, so a second call at the same sync
// time gives 0. The unsigned subtraction stays right when the 32-bit clock wraps: from 0xFFFFFFF0
// to 0x10 is 32 ms.
float TextureMapperClass::Step_Clock(uint32_t& last) {
  // A texture that moves on the clock keeps the picture changing.
  FrameMotionClass::Note();
  const uint32_t now = SyncTime;
  const float elapsed = float(now - last);
  last = now;
  return elapsed;
}

// ---------------------------------------------------------------------------------------------
// Scale.

ScaleTextureMapperClass::ScaleTextureMapperClass(const INIClass& ini, const char* section, unsigned stage)
    : TextureMapperClass(stage),
      Scale(ini.Get_Float(section, "UScale", 1.0f), ini.Get_Float(section, "VScale", 1.0f)) {}

ScaleTextureMapperClass::ScaleTextureMapperClass(const Vector2& scale, unsigned stage)
    : TextureMapperClass(stage), Scale(scale) {}

void ScaleTextureMapperClass::Apply(unsigned uv_index) { Apply_Calculated(uv_index, D3DTTFF_COUNT2); }

void ScaleTextureMapperClass::Calculate_Texture_Matrix(Matrix4& m) {
  m.Make_Identity();
  m[0][0] = Scale.x;
  m[1][1] = Scale.y;
}

// ---------------------------------------------------------------------------------------------
// Linear offset.

LinearOffsetTextureMapperClass::LinearOffsetTextureMapperClass(const INIClass& ini, const char* section, unsigned stage)
    : ScaleTextureMapperClass(ini, section, stage) {
  // The rates change sign and go from seconds to milliseconds. A UPerSec of 0.5 becomes -0.0005,
  // so after 200 ms an offset of 0 has moved to -0.1, which wraps to 0.9.
  OffsetPerMs.Set(ini.Get_Float(section, "UPerSec", 0.0f) * -0.001f, ini.Get_Float(section, "VPerSec", 0.0f) * -0.001f);
  StartOffset.Set(ini.Get_Float(section, "UOffset", 0.0f), ini.Get_Float(section, "VOffset", 0.0f));
  CurrentOffset = StartOffset;
  ClampFix = ini.Get_Bool(section, "ClampFix", false);
  LastTime = Get_Sync_Time();
}

LinearOffsetTextureMapperClass::LinearOffsetTextureMapperClass(const Vector2& offset_per_sec,
                                                               const Vector2& start_offset, bool clamp_fix,
                                                               const Vector2& scale, unsigned stage)
    : ScaleTextureMapperClass(scale, stage),
      CurrentOffset(start_offset),
      OffsetPerMs(offset_per_sec * -0.001f),
      LastTime(Get_Sync_Time()),
      StartOffset(start_offset),
      ClampFix(clamp_fix) {}

// The copy begins at the configured start offset, not at the place the original has scrolled to.
// Without a fresh LastTime its first step would include the time since the original's last one.
TextureMapperClass* LinearOffsetTextureMapperClass::Clone() const {
  auto* copy = new LinearOffsetTextureMapperClass(*this);
  copy->CurrentOffset = StartOffset;
  copy->LastTime = Get_Sync_Time();
  return copy;
}

// Goes to offset zero, whereas Clone goes back to StartOffset.
void LinearOffsetTextureMapperClass::Reset() {
  CurrentOffset.Set(0.0f, 0.0f);
  LastTime = Get_Sync_Time();
}

// Moves the stored offset to the present and returns it. It steps the clock, so it belongs once in
// each matrix calculation; the projected screen kind uses it too.
void LinearOffsetTextureMapperClass::Advance_Offset(float& u, float& v) {
  const float elapsed = Step_Clock(LastTime);
  u = CurrentOffset.x + elapsed * OffsetPerMs.x;
  v = CurrentOffset.y + elapsed * OffsetPerMs.y;
  // With ClampFix the scroll stops once the offset reaches the scale in either direction.
  // Otherwise it wraps by whole textures, which looks the same on a repeating texture and keeps
  // the number small enough to stay precise.
  if (ClampFix) {
    u = Clamp(u, Scale.x);
    v = Clamp(v, Scale.y);
  } else {
    u = Fraction(u);
    v = Fraction(v);
  }
  CurrentOffset.Set(u, v);
}

void LinearOffsetTextureMapperClass::Calculate_Texture_Matrix(Matrix4& m) {
  float u, v;
  Advance_Offset(u, v);
  m.Make_Identity();
  m[0][0] = Scale.x;
  m[1][1] = Scale.y;
  // Direct3D extends a two-component coordinate to (u, v, 1), so the third column carries the
  // offset. The kinds that use generated camera-space vectors have three components before the 1
  // and put their offset in the fourth column.
  m[0][2] = u;
  m[1][2] = v;
}

// ---------------------------------------------------------------------------------------------
// Grid.

GridTextureMapperClass::GridTextureMapperClass(const INIClass& ini, const char* section, unsigned stage)
    : TextureMapperClass(stage) {
  const float fps = ini.Get_Float(section, "FPS", 1.0f);
  const int log2 = ini.Get_Int(section, "Log2Width", 1);
  // Both values have to be set before Initialize, which completes and checks them.
  LastFrame = uint32_t(ini.Get_Int(section, "Last", 0));
  FrameOffset = uint32_t(ini.Get_Int(section, "Offset", 0));
  Initialize(fps, unsigned(log2));
}

GridTextureMapperClass::GridTextureMapperClass(float fps, unsigned log2_width, unsigned last_frame,
                                               unsigned frame_offset, unsigned stage)
    : TextureMapperClass(stage), LastFrame(last_frame), FrameOffset(frame_offset) {
  Initialize(fps, log2_width);
}

// Expects LastFrame and FrameOffset to be set already, and derives the grid size, frame time,
// direction and first frame from them.
void GridTextureMapperClass::Initialize(float fps, unsigned log2_width) {
  // A negative Log2Width from the INI file arrives here as a huge unsigned number, so this check
  // catches it too.
  if (log2_width > unsigned(MAX_LOG2_WIDTH)) {
    DEBUG_WARN("texture mapper", "grid of 2^%u frames a side refused; %d used", log2_width, MAX_LOG2_WIDTH);
    log2_width = MAX_LOG2_WIDTH;
  }
  const uint32_t width = 1u << log2_width;
  // LastFrame is the number of frames, not the index of the last one. Zero means the whole grid: a
  // log2 width of 2 gives 4 x 4 = 16 frames. This also makes the remainder on the next line valid,
  // as it cannot divide by zero.
  if (LastFrame == 0) LastFrame = width * width;
  FrameOffset %= LastFrame;
  Log2Width = log2_width;
  LastTime = Get_Sync_Time();
  GridStep = 1.0f / float(width);
  if (fps > 0.0f || fps < 0.0f) {
    Sign = fps > 0.0f ? 1 : -1;
    // A rate above 1000 frames per second still moves one frame per millisecond (never 0 ms a
    // frame, which would divide by zero at the next step); a tiny rate holds the longest time.
    const double ms = 1000.0 / std::fabs(double(fps));
    // The time is cut to whole milliseconds: 15 frames per second gives 66 ms a frame.
    MsPerFrame = ms < 1.0 ? 1u : (ms >= 4294967295.0 ? 4294967295u : uint32_t(ms));
    // Playing backwards, the offset counts from the end: 16 frames and offset 3 start at frame 12.
    CurrentFrame = Sign > 0 ? FrameOffset : LastFrame - FrameOffset - 1;
  } else {
    // 0 (or not a number): the frame holds.
    Sign = 0;
    // The frame is held by Sign being 0; the time only has to be non-zero because Update_Frame
    // divides by it.
    MsPerFrame = 1;
    CurrentFrame = FrameOffset;
  }
  RemainderMs = 0;
}

TextureMapperClass* GridTextureMapperClass::Clone() const {
  auto* copy = new GridTextureMapperClass(*this);
  copy->Reset();
  return copy;
}

// Returns to the same first frame that Initialize chose, for either direction.
void GridTextureMapperClass::Reset() {
  RemainderMs = 0;
  CurrentFrame = Sign < 0 ? LastFrame - FrameOffset - 1 : FrameOffset;
  LastTime = Get_Sync_Time();
}

// Spends the elapsed time in whole frames and keeps the rest for the next call, so the rate does
// not drift with the drawing rate. With 66 ms a frame, 10 ms left over and 200 ms elapsed, it
// moves 3 frames and keeps 12 ms.
void GridTextureMapperClass::Update_Frame() {
  const uint32_t now = Get_Sync_Time();
  RemainderMs += now - LastTime;
  LastTime = now;
  const uint32_t frames = RemainderMs / MsPerFrame;
  const int64_t last = LastFrame;
  // The remainder keeps the sign of its left side, so playing backwards can go below zero: frame 1
  // less 3 is -2, and adding 16 gives 14. The 64-bit type keeps the signed sum from overflowing.
  int64_t frame = (int64_t(CurrentFrame) + int64_t(frames % LastFrame) * Sign) % last;
  if (frame < 0) frame += last;
  CurrentFrame = uint32_t(frame);
  RemainderMs %= MsPerFrame;
}

void GridTextureMapperClass::Apply(unsigned uv_index) { Apply_Calculated(uv_index, D3DTTFF_COUNT2); }

void GridTextureMapperClass::Calculate_Texture_Matrix(Matrix4& m) {
  Update_Frame();
  m.Make_Identity();
  // The matrix shifts by whole cells but does not shrink the coordinates, so the mesh's own
  // coordinates have to span one cell for a single frame to show.
  m[0][2] = float(Column()) * GridStep;
  m[1][2] = float(Row()) * GridStep;
}

// ---------------------------------------------------------------------------------------------
// Rotate.

RotateTextureMapperClass::RotateTextureMapperClass(const INIClass& ini, const char* section, unsigned stage)
    : ScaleTextureMapperClass(ini, section, stage),
      RadiansPerMs(ini.Get_Float(section, "Speed", 0.1f) * RADIANS_PER_MS_PER_TURN),
      Center(ini.Get_Float(section, "UCenter", 0.0f), ini.Get_Float(section, "VCenter", 0.0f)),
      LastTime(Get_Sync_Time()) {}

TextureMapperClass* RotateTextureMapperClass::Clone() const {
  auto* copy = new RotateTextureMapperClass(*this);
  copy->Reset();
  return copy;
}

void RotateTextureMapperClass::Reset() {
  Angle = 0.0f;
  LastTime = Get_Sync_Time();
}

void RotateTextureMapperClass::Calculate_Texture_Matrix(Matrix4& m) {
  const float elapsed = Step_Clock(LastTime);
  // Keeping the angle within one turn preserves its precision over a long run. fmod keeps the
  // sign, so a negative speed needs the extra turn added below.
  Angle = std::fmod(Angle + elapsed * RadiansPerMs, TWO_PI);
  if (Angle < 0.0f) Angle += TWO_PI;
  const float c = std::cos(Angle), s = std::sin(Angle);
  const float cu = Center.x, cv = Center.y;
  m.Make_Identity();
  m[0][0] = Scale.x * c;
  // Rotates about Center and then scales. The third column puts the centre back after the turn:
  // for a quarter turn about (0.5, 0.5) at scale 1, u becomes 1 - v and v becomes u, and the
  // centre stays where it was.
  m[0][1] = -Scale.x * s;
  m[0][2] = -Scale.x * (c * cu - s * cv - cu);
  m[1][0] = Scale.y * s;
  m[1][1] = Scale.y * c;
  m[1][2] = -Scale.y * (s * cu + c * cv - cv);
}

// ---------------------------------------------------------------------------------------------
// Sine.

SineTextureMapperClass::SineTextureMapperClass(const INIClass& ini, const char* section, unsigned stage)
    : ScaleTextureMapperClass(ini, section, stage),
      UAmp(ini.Get_Float(section, "UAmp", 1.0f)),
      UFreq(ini.Get_Float(section, "UFreq", 1.0f)),
      UPhase(ini.Get_Float(section, "UPhase", 0.0f)),
      VAmp(ini.Get_Float(section, "VAmp", 1.0f)),
      VFreq(ini.Get_Float(section, "VFreq", 1.0f)),
      VPhase(ini.Get_Float(section, "VPhase", 0.0f)),
      LastTime(Get_Sync_Time()) {}

TextureMapperClass* SineTextureMapperClass::Clone() const {
  auto* copy = new SineTextureMapperClass(*this);
  copy->Reset();
  return copy;
}

void SineTextureMapperClass::Reset() {
  Time = 0.0f;
  LastTime = Get_Sync_Time();
}

void SineTextureMapperClass::Calculate_Texture_Matrix(Matrix4& m) {
  // Time advances by 2 pi a second, so a frequency of 1 is one full swing a second. It is not
  // wrapped at 2 pi, since a frequency such as 0.5 would then jump by half a swing.
  Time += Step_Clock(LastTime) * RADIANS_PER_MS_PER_TURN;
  m.Make_Identity();
  m[0][0] = Scale.x;
  m[1][1] = Scale.y;
  // The phase is given in half turns: 0.5 starts the wave at its full amplitude.
  m[0][2] = UAmp * std::sin(UFreq * Time + UPhase * PI);
  m[1][2] = VAmp * std::sin(VFreq * Time + VPhase * PI);
}

// ---------------------------------------------------------------------------------------------
// Step.

StepTextureMapperClass::StepTextureMapperClass(const INIClass& ini, const char* section, unsigned stage)
    : ScaleTextureMapperClass(ini, section, stage),
      Step(ini.Get_Float(section, "UStep", 0.0f), ini.Get_Float(section, "VStep", 0.0f)),
      StepsPerMs(ini.Get_Float(section, "SPS", 0.0f) * 0.001f),
      LastTime(Get_Sync_Time()),
      ClampFix(ini.Get_Bool(section, "ClampFix", false)) {}

TextureMapperClass* StepTextureMapperClass::Clone() const {
  auto* copy = new StepTextureMapperClass(*this);
  copy->Reset();
  return copy;
}

void StepTextureMapperClass::Reset() {
  Current.Set(0.0f, 0.0f);
  RemainderMs = 0.0f;
  LastTime = Get_Sync_Time();
}

void StepTextureMapperClass::Calculate_Texture_Matrix(Matrix4& m) {
  RemainderMs += Step_Clock(LastTime);
  // Only whole steps are taken, and the time of a partial step stays in RemainderMs. At 4 steps a
  // second, 600 ms makes 2.4, so two steps are taken and 100 ms is left.
  const float steps = std::trunc(RemainderMs * StepsPerMs);
  // A count beyond any int (a huge rate or a NaN) takes no step rather than an undefined one.
  if (steps != 0.0f && std::fabs(steps) < 2147483647.0f) {
    const int n = int(steps);
    Current.x += float(n) * Step.x;
    Current.y += float(n) * Step.y;
    // A count other than zero needs a rate other than zero, so the division is valid. With a
    // negative rate both sides are negative, and the time taken off is still positive.
    RemainderMs -= float(n) / StepsPerMs;
  }
  if (ClampFix) {
    Current.Set(Clamp(Current.x, Scale.x), Clamp(Current.y, Scale.y));
  } else {
    Current.Set(Fraction(Current.x), Fraction(Current.y));
  }
  m.Make_Identity();
  m[0][0] = Scale.x;
  m[1][1] = Scale.y;
  m[0][2] = Current.x;
  m[1][2] = Current.y;
}

// ---------------------------------------------------------------------------------------------
// Zig-zag.

ZigZagTextureMapperClass::ZigZagTextureMapperClass(const INIClass& ini, const char* section, unsigned stage)
    : ScaleTextureMapperClass(ini, section, stage),
      PerMs(ini.Get_Float(section, "UPerSec", 0.0f) * 0.001f, ini.Get_Float(section, "VPerSec", 0.0f) * 0.001f),
      PeriodMs(std::fabs(ini.Get_Float(section, "Period", 0.0f)) * 1000.0f),
      HalfPeriodMs(PeriodMs * 0.5f),
      LastTime(Get_Sync_Time()) {}

TextureMapperClass* ZigZagTextureMapperClass::Clone() const {
  auto* copy = new ZigZagTextureMapperClass(*this);
  copy->Reset();
  return copy;
}

void ZigZagTextureMapperClass::Reset() {
  RemainderMs = 0.0f;
  LastTime = Get_Sync_Time();
}

// The offset runs out for half a period and back for the other half. With a zero period it stays
// at zero.
void ZigZagTextureMapperClass::Calculate_Texture_Matrix(Matrix4& m) {
  RemainderMs += Step_Clock(LastTime);
  float u = 0.0f, v = 0.0f;
  if (PeriodMs > 0.0f) {
    // Takes off whole periods, so the remaining time is the position in the current one.
    RemainderMs = RemainderMs - std::trunc(RemainderMs / PeriodMs) * PeriodMs;
    // Mirrors the second half: with a period of 2000 ms, 1500 ms gives the same offset as 500 ms.
    // The largest offset is the rate times half the period.
    const float t = RemainderMs > HalfPeriodMs ? PeriodMs - RemainderMs : RemainderMs;
    u = t * PerMs.x;
    v = t * PerMs.y;
  }
  m.Make_Identity();
  m[0][0] = Scale.x;
  m[1][1] = Scale.y;
  m[0][2] = u;
  m[1][2] = v;
}

// ---------------------------------------------------------------------------------------------
// Random jump.

RandomJumpTextureMapperClass::RandomJumpTextureMapperClass(const INIClass& ini, const char* section, unsigned stage)
    : ScaleTextureMapperClass(ini, section, stage),
      JumpsPerMs(ini.Get_Float(section, "FPS", 0.0f) * 0.001f),
      PerMs(ini.Get_Float(section, "UPerSec", 0.0f) * 0.001f, ini.Get_Float(section, "VPerSec", 0.0f) * 0.001f),
      LastTime(Get_Sync_Time()) {
  Randomize();
}

void RandomJumpTextureMapperClass::Randomize() {
  Angle = Random_Unit() * TWO_PI;
  RandomOffset.x = Random_Unit();
  RandomOffset.y = Random_Unit();
}

TextureMapperClass* RandomJumpTextureMapperClass::Clone() const {
  auto* copy = new RandomJumpTextureMapperClass(*this);
  // The copy draws its own angle and offset, so that it does not show the same placement as the
  // original. Reset does not touch them; it restarts only the timing.
  copy->Randomize();
  copy->Reset();
  return copy;
}

void RandomJumpTextureMapperClass::Reset() {
  RemainderMs = 0.0f;
  LastTime = Get_Sync_Time();
}

void RandomJumpTextureMapperClass::Calculate_Texture_Matrix(Matrix4& m) {
  RemainderMs += Step_Clock(LastTime);
  if (JumpsPerMs != 0.0f) {
    const float jumps = std::trunc(RemainderMs * JumpsPerMs);
    if (jumps != 0.0f && std::fabs(jumps) < 2147483647.0f) {
      const int n = int(jumps);
      // One new placement is enough however many jumps were due, as only the latest would be seen.
      // The time for all of them is still taken off: at 5 jumps a second, 450 ms is two jumps,
      // with 50 ms left.
      Randomize();
      RemainderMs -= float(n) / JumpsPerMs;
    }
  }
  const float c = std::cos(Angle), s = std::sin(Angle);
  m.Make_Identity();
  m[0][0] = c * Scale.x;
  // Scales first and then rotates, the reverse of the rotating kind, so each column here carries
  // one axis's scale.
  m[0][1] = -s * Scale.y;
  m[1][0] = s * Scale.x;
  m[1][1] = c * Scale.y;
  // Between jumps the picture drifts from its random offset. RemainderMs restarts with every jump,
  // and so does the drift; at a jump rate of zero it only grows and the drift goes on.
  m[0][2] = std::fmod(PerMs.x * RemainderMs + RandomOffset.x, 1.0f);
  m[1][2] = std::fmod(PerMs.y * RemainderMs + RandomOffset.y, 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Screen.

ProjectedScreenMapperClass::ProjectedScreenMapperClass(const INIClass& ini, const char* section, unsigned stage)
    : LinearOffsetTextureMapperClass(ini, section, stage) {}

// Needs its own override, because the inherited Clone would make a plain linear offset mapper.
TextureMapperClass* ProjectedScreenMapperClass::Clone() const {
  auto* copy = new ProjectedScreenMapperClass(*this);
  copy->CurrentOffset = StartOffset;
  copy->LastTime = Get_Sync_Time();
  return copy;
}

void ProjectedScreenMapperClass::Apply(unsigned /*uv_index*/) {
  // The input is the vertex position in camera space, so the mesh's own coordinates are not used.
  Apply_Calculated(D3DTSS_TCI_CAMERASPACEPOSITION, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
}

void ProjectedScreenMapperClass::Calculate_Texture_Matrix(Matrix4& m) {
  float u, v;
  Advance_Offset(u, v);
  DX8Wrapper::Get_Transform(D3DTS_PROJECTION, m);
  // Starting from the projection matrix, rows 0 and 1 give clip-space x and y. They are scaled
  // before the offset is added, so the scroll itself is not scaled.
  m[0] = m[0] * Scale.x;
  m[1] = m[1] * Scale.y;
  // Row 3 gives clip-space w, so u and v are added in proportion to w.
  m[0] = m[0] + m[3] * u;
  m[1] = m[1] + m[3] * v;
}

// ---------------------------------------------------------------------------------------------
// Bump environment.

BumpEnvTextureMapperClass::BumpEnvTextureMapperClass(const INIClass& ini, const char* section, unsigned stage)
    : LinearOffsetTextureMapperClass(ini, section, stage),
      LastBumpTime(Get_Sync_Time()),
      BumpRotation(ini.Get_Float(section, "BumpRotation", 0.0f) * TWO_PI),
      BumpScale(ini.Get_Float(section, "BumpScale", 1.0f)) {}

// There are two clocks to restart, one for the scrolling offset and one for the turning bump
// matrix.
TextureMapperClass* BumpEnvTextureMapperClass::Clone() const {
  auto* copy = new BumpEnvTextureMapperClass(*this);
  copy->CurrentOffset = StartOffset;
  copy->LastTime = Get_Sync_Time();
  copy->BumpAngle = 0.0f;
  copy->LastBumpTime = Get_Sync_Time();
  return copy;
}

void BumpEnvTextureMapperClass::Apply(unsigned uv_index) {
  Apply_Calculated(uv_index, D3DTTFF_COUNT2);

  const uint32_t now = Get_Sync_Time();
  // The bump rotation has its own last time, because calculating the texture matrix already moves
  // the one used for scrolling.
  const float e = float(now - LastBumpTime);
  // BumpRotation is in radians a second after the constructor's conversion, hence the 0.001. A
  // setting of 0.25 turns the bump matrix by a quarter turn each second.
  BumpAngle = std::fmod(e * BumpRotation * 0.001f + BumpAngle, TWO_PI);
  LastBumpTime = now;
  // The cosine is taken as the sine a quarter turn ahead.
  const float c = BumpScale * QFMath::Fast_Sin(BumpAngle + PI * 0.5f);
  const float s = BumpScale * QFMath::Fast_Sin(BumpAngle);
  // Stage states are passed as DWORDs, so the bits of the float are handed over unchanged; an
  // ordinary conversion would cut the value to a whole number. The four entries form a rotation
  // times BumpScale.
  DX8Wrapper::Set_DX8_Texture_Stage_State(Stage, D3DTSS_BUMPENVMAT00, std::bit_cast<DWORD>(c));
  DX8Wrapper::Set_DX8_Texture_Stage_State(Stage, D3DTSS_BUMPENVMAT01, std::bit_cast<DWORD>(-s));
  DX8Wrapper::Set_DX8_Texture_Stage_State(Stage, D3DTSS_BUMPENVMAT10, std::bit_cast<DWORD>(s));
  DX8Wrapper::Set_DX8_Texture_Stage_State(Stage, D3DTSS_BUMPENVMAT11, std::bit_cast<DWORD>(c));
}

// ---------------------------------------------------------------------------------------------
// Environment kinds.

void NormalEnvMapperClass::Apply(unsigned /*uv_index*/) {
  Apply_Calculated(D3DTSS_TCI_CAMERASPACENORMAL, D3DTTFF_COUNT2);
}

// Maps the components of a unit normal from -1..1 to texture coordinates 0..1: -1 gives 0, 0 gives
// 0.5 and 1 gives 1.
void NormalEnvMapperClass::Calculate_Texture_Matrix(Matrix4& m) {
  m.Make_Identity();
  m[0][0] = 0.5f;
  m[0][3] = 0.5f;
  m[1][1] = 0.5f;
  m[1][3] = 0.5f;
}

void ReflectionEnvMapperClass::Apply(unsigned /*uv_index*/) {
  Apply_Calculated(D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, D3DTTFF_COUNT2);
}

FacingScrollMapperClass::FacingScrollMapperClass(const INIClass& ini, const char* section, unsigned stage)
    : TextureMapperClass(stage),
      LastTime(Get_Sync_Time()),
      VPerSec(ini.Get_Float(section, "VPerSec", 0.0f)),
      CurrentV(ini.Get_Float(section, "VStart", 0.0f)),
      UseReflect(ini.Get_Bool(section, "UseReflect", false)) {}

// Keeps the current scroll position and restarts only the clock, while Reset also takes the
// position back to zero.
TextureMapperClass* FacingScrollMapperClass::Clone() const {
  auto* copy = new FacingScrollMapperClass(*this);
  copy->LastTime = Get_Sync_Time();
  return copy;
}

void FacingScrollMapperClass::Reset() {
  CurrentV = 0.0f;
  LastTime = Get_Sync_Time();
}

void FacingScrollMapperClass::Apply(unsigned /*uv_index*/) {
  Apply_Calculated(UseReflect ? D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR : D3DTSS_TCI_CAMERASPACENORMAL, D3DTTFF_COUNT2);
}

void FacingScrollMapperClass::Calculate_Texture_Matrix(Matrix4& m) {
  CurrentV = Fraction(CurrentV + Step_Clock(LastTime) * 0.001f * VPerSec);
  m.Make_Identity();
  // u depends only on how far the vector points along the camera's z axis, with -1 giving 0 and 1
  // giving 1. v is the same for the whole mesh and scrolls with time.
  m[0] = Vector4(0.0f, 0.0f, 0.5f, 0.5f);
  m[1] = Vector4(0.0f, 0.0f, 0.0f, CurrentV);
}

// ---------------------------------------------------------------------------------------------
// World-axis kinds.

unsigned AxisTextureMapperClass::Axis_From_Text(const char* text) {
  // Only the first letter counts. A null or empty text, or any other letter, means Z.
  const char c = text ? text[0] : '\0';
  if (c == 'X' || c == 'x') return 0;
  if (c == 'Y' || c == 'y') return 1;
  return 2;
}

static unsigned Read_Axis(const INIClass& ini, const char* section) {
  // Room for one letter and the terminator, which is all that Axis_From_Text looks at.
  char axis[2] = {};
  ini.Get_String(section, "Axis", "Z", axis, int(sizeof(axis)));
  return AxisTextureMapperClass::Axis_From_Text(axis);
}

AxisTextureMapperClass::AxisTextureMapperClass(const INIClass& ini, const char* section, unsigned stage)
    : TextureMapperClass(stage), Axis(Read_Axis(ini, section)) {}

// Replaces rows 0 and 1 with a mapping of two world axes. Half is half the width of the target
// area and the offsets are its centre: for X with 0.5 throughout, u is 0.5 y + 0.5 and v is 0.5 z
// + 0.5.
void AxisTextureMapperClass::Set_Axis_Rows(Matrix4& m, unsigned axis, float half, float u_offset, float v_offset) {
  // u and v from (y, z) for the X axis, (x, z) for Y, (x, y) for Z.
  const int u_from = axis == 0 ? 1 : 0;
  const int v_from = axis == 2 ? 1 : 2;
  m[0] = Vector4(0.0f, 0.0f, 0.0f, u_offset);
  m[1] = Vector4(0.0f, 0.0f, 0.0f, v_offset);
  m[0][u_from] = half;
  m[1][v_from] = half;
}

// The rows are written for world-space vectors, but the device generates them in camera space, so
// each row is multiplied by the inverse of the view rotation. The transpose serves as the inverse,
// which holds only while the view has no scale. The fourth column stays as it is, because
// directions are not moved by the camera's position.
void AxisTextureMapperClass::To_Camera_Space(Matrix4& m) {
  if (DX8Wrapper::Is_View_Identity()) return;
  Matrix4 view;
  DX8Wrapper::Get_Transform(D3DTS_VIEW, view);
  for (int i = 0; i < 4; ++i) {
    // The row is overwritten in place, so its old values are saved first.
    const float a0 = m[i][0], a1 = m[i][1], a2 = m[i][2];
    for (int j = 0; j < 3; ++j) m[i][j] = view[j][0] * a0 + view[j][1] * a1 + view[j][2] * a2;
  }
}

void AxisTextureMapperClass::Calculate_Texture_Matrix(Matrix4& m) {
  m.Make_Identity();
  Set_Axis_Rows(m, Axis, 0.5f, 0.5f, 0.5f);
  // Has to follow Set_Axis_Rows, which would otherwise overwrite the converted rows.
  To_Camera_Space(m);
}

void AxisNormalMapperClass::Apply(unsigned /*uv_index*/) {
  Apply_Calculated(D3DTSS_TCI_CAMERASPACENORMAL, D3DTTFF_COUNT2);
}

void AxisReflectionMapperClass::Apply(unsigned /*uv_index*/) {
  Apply_Calculated(D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, D3DTTFF_COUNT2);
}

// ---------------------------------------------------------------------------------------------
// Grid environment kinds.

TextureMapperClass* GridNormalEnvMapperClass::Clone() const {
  auto* copy = new GridNormalEnvMapperClass(*this);
  copy->Reset();
  return copy;
}

void GridNormalEnvMapperClass::Apply(unsigned /*uv_index*/) {
  Apply_Calculated(D3DTSS_TCI_CAMERASPACENORMAL, D3DTTFF_COUNT2);
}

void GridNormalEnvMapperClass::Calculate_Texture_Matrix(Matrix4& m) {
  Update_Frame();
  // Half a cell as factor and as centre maps -1..1 onto exactly one cell. With a step of 0.25 and
  // column 2, u runs from 0.5 to 0.75.
  const float h = GridStep * 0.5f;
  m.Make_Identity();
  m[0] = Vector4(h, 0.0f, 0.0f, h + float(Column()) * GridStep);
  m[1] = Vector4(0.0f, h, 0.0f, h + float(Row()) * GridStep);
}

TextureMapperClass* GridReflectionEnvMapperClass::Clone() const {
  auto* copy = new GridReflectionEnvMapperClass(*this);
  copy->Reset();
  return copy;
}

void GridReflectionEnvMapperClass::Apply(unsigned /*uv_index*/) {
  Apply_Calculated(D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, D3DTTFF_COUNT2);
}

GridAxisNormalMapperClass::GridAxisNormalMapperClass(const INIClass& ini, const char* section, unsigned stage)
    : GridTextureMapperClass(ini, section, stage), Axis(Read_Axis(ini, section)) {}

// An axis above 2 counts as 2, which is Z, the same fallback as for an unknown letter.
GridAxisNormalMapperClass::GridAxisNormalMapperClass(float fps, unsigned log2_width, unsigned last_frame,
                                                     unsigned frame_offset, unsigned axis, unsigned stage)
    : GridTextureMapperClass(fps, log2_width, last_frame, frame_offset, stage), Axis(axis > 2 ? 2u : axis) {}

TextureMapperClass* GridAxisNormalMapperClass::Clone() const {
  auto* copy = new GridAxisNormalMapperClass(*this);
  copy->Reset();
  return copy;
}

void GridAxisNormalMapperClass::Apply(unsigned /*uv_index*/) {
  Apply_Calculated(D3DTSS_TCI_CAMERASPACENORMAL, D3DTTFF_COUNT2);
}

void GridAxisNormalMapperClass::Calculate_Texture_Matrix(Matrix4& m) {
  // The frame has to be brought up to date before Column and Row are read. The world-axis mapping
  // is then squeezed into that frame's cell and converted to camera space last.
  Update_Frame();
  const float h = GridStep * 0.5f;
  m.Make_Identity();
  AxisTextureMapperClass::Set_Axis_Rows(m, Axis, h, h + float(Column()) * GridStep, h + float(Row()) * GridStep);
  AxisTextureMapperClass::To_Camera_Space(m);
}

TextureMapperClass* GridAxisReflectionMapperClass::Clone() const {
  auto* copy = new GridAxisReflectionMapperClass(*this);
  copy->Reset();
  return copy;
}

void GridAxisReflectionMapperClass::Apply(unsigned /*uv_index*/) {
  Apply_Calculated(D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, D3DTTFF_COUNT2);
}
