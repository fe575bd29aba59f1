#pragma once
// Texture mappers: small reference-counted objects that drive one texture stage of a vertex
// material. When the material becomes current, each mapper works out a 4x4 texture matrix and sends
// it, with the stage's texture-coordinate source and transform flags, to the device.
//
// Matrices are in engine layout (row-major, column vectors); the wrapper's transform setter turns
// them round for the device. Kinds fed a UV pair keep their offsets in the third column; kinds fed a
// camera-space vector (normal, reflection vector, position) keep them in the fourth.
//
// Time: animated kinds read the engine clock (milliseconds, pushed here by the frame cycle's Sync)
// and remember the value they last used; the time state advances only when a matrix is worked out,
// so a mapper that was not drawn for a while jumps by the whole gap at its next use.
//
// Most mappers are made from the "[Args]" text of a material stage (see Create_Texture_Mapper at the
// end); a missing key takes its default.

#include <cstdint>

#include "Qflib/refcount.h"
#include "engine/math/matrix4.h"
#include "engine/math/vector2.h"
#include "platform/d3d8/d3d8.h"

class INIClass;

class TextureMapperClass : public RefCountedClass {
 public:
  enum MapperKind : uint32_t {
    MAPPER_ID_UNKNOWN = 0,
    MAPPER_ID_LINEAR_OFFSET = 1,
    MAPPER_ID_NORMAL_ENV = 2,
    MAPPER_ID_REFLECTION_ENV = 3,
    MAPPER_ID_PROJECTED_SCREEN = 4,
    MAPPER_ID_SCALE = 8,
    MAPPER_ID_GRID = 9,
    MAPPER_ID_ROTATE = 10,
    MAPPER_ID_SINE = 11,
    MAPPER_ID_STEP = 12,
    MAPPER_ID_ZIGZAG = 13,
    MAPPER_ID_AXIS_NORMAL = 14,
    MAPPER_ID_AXIS_REFLECTION = 15,
    MAPPER_ID_GRID_NORMAL_ENV = 16,
    MAPPER_ID_GRID_REFLECTION_ENV = 17,
    MAPPER_ID_RANDOM_JUMP = 18,
    MAPPER_ID_FACING_SCROLL = 19,
    MAPPER_ID_BUMPENV = 20,
    MAPPER_ID_GRID_AXIS_NORMAL = 21,
    MAPPER_ID_GRID_AXIS_REFLECTION = 22,
  };

  // Any stage above 1 is kept as 1.
  explicit TextureMapperClass(unsigned stage = 0) : Stage(stage > 1 ? 1u : stage) {}
  TextureMapperClass(const TextureMapperClass& src) : RefCountedClass(src), Stage(src.Stage) {}

  virtual uint32_t Mapper_ID() const { return MAPPER_ID_UNKNOWN; }
  // A new mapper of the same kind and settings with its time state restarted (one reference).
  virtual TextureMapperClass* Clone() const { return nullptr; }
  virtual bool Is_Time_Variant() const { return false; }
  // Installs the mapper on its stage; uv_index is the stage's UV set (used by the UV kinds only).
  virtual void Apply(unsigned /*uv_index*/) {}
  virtual void Reset() {}
  virtual bool Needs_Normals() const { return false; }
  virtual void Calculate_Texture_Matrix(Matrix4& /*m*/) {}

  unsigned Get_Stage() const { return Stage; }
  void Set_Stage(unsigned stage) { Stage = stage > 1 ? 1u : stage; }

  // The engine clock the animated kinds read (the frame cycle's Sync sets it).
  static void Set_Sync_Time(uint32_t now_ms) { SyncTime = now_ms; }
  static uint32_t Get_Sync_Time() { return SyncTime; }

 protected:
  // The common install: the matrix as the stage's texture transform, then the coordinate source
  // and the transform flags through the stage-state cache.
  void Apply_Matrix(const Matrix4& m, DWORD source, DWORD flags) const;
  // Works out the matrix now and installs it as above.
  void Apply_Calculated(DWORD source, DWORD flags) {
    Matrix4 m;
    Calculate_Texture_Matrix(m);
    Apply_Matrix(m, source, flags);
  }
  // Elapsed ms since `last` as the unsigned difference; `last` becomes now.
  static float Step_Clock(uint32_t& last);

  unsigned Stage;

 private:
  static inline uint32_t SyncTime = 0;
};

// ---- UV kinds -------------------------------------------------------------------------------

// Static scale of the UVs ("UScale", "VScale").
class ScaleTextureMapperClass : public TextureMapperClass {
 public:
  ScaleTextureMapperClass(const INIClass& ini, const char* section, unsigned stage);
  ScaleTextureMapperClass(const Vector2& scale, unsigned stage);
  uint32_t Mapper_ID() const override { return MAPPER_ID_SCALE; }
  TextureMapperClass* Clone() const override { return new ScaleTextureMapperClass(*this); }
  void Apply(unsigned uv_index) override;
  void Calculate_Texture_Matrix(Matrix4& m) override;
  const Vector2& Get_Scale() const { return Scale; }

 protected:
  Vector2 Scale{1.0f, 1.0f};
};

// Scrolling at a fixed rate ("UPerSec", "VPerSec", "UOffset", "VOffset", "ClampFix"); the offset
// moves against the sign given. Wraps to the fraction, or with ClampFix stops at +-scale.
class LinearOffsetTextureMapperClass : public ScaleTextureMapperClass {
 public:
  LinearOffsetTextureMapperClass(const INIClass& ini, const char* section, unsigned stage);
  LinearOffsetTextureMapperClass(const Vector2& offset_per_sec, const Vector2& start_offset, bool clamp_fix,
                                 const Vector2& scale, unsigned stage);
  uint32_t Mapper_ID() const override { return MAPPER_ID_LINEAR_OFFSET; }
  TextureMapperClass* Clone() const override;
  bool Is_Time_Variant() const override { return true; }
  void Reset() override;
  void Calculate_Texture_Matrix(Matrix4& m) override;
  const Vector2& Get_Current_Offset() const { return CurrentOffset; }
  // For callers that move the texture themselves: the offset now, and the scrolling rate in u and v
  // per second (0 holds the offset where it is set).
  void Set_Current_UV_Offset(const Vector2& uv) { CurrentOffset = uv; }
  void Set_UV_Offset_Rate(const Vector2& per_second) { OffsetPerMs = per_second * -0.001f; }

 protected:
  // Advances the offset by the elapsed time (clamped or wrapped) and stores it.
  void Advance_Offset(float& u, float& v);

  Vector2 CurrentOffset{0.0f, 0.0f};
  Vector2 OffsetPerMs{0.0f, 0.0f};
  uint32_t LastTime = 0;
  Vector2 StartOffset{0.0f, 0.0f};
  bool ClampFix = false;
};

// Flip-book playback from a 2^n by 2^n grid of frames ("FPS", "Log2Width", "Last", "Offset").
class GridTextureMapperClass : public TextureMapperClass {
 public:
  // The largest grid accepted: 2^15 by 2^15 frames still counts in 32 bits.
  static constexpr int MAX_LOG2_WIDTH = 15;

  GridTextureMapperClass(const INIClass& ini, const char* section, unsigned stage);
  GridTextureMapperClass(float fps, unsigned log2_width, unsigned last_frame, unsigned frame_offset, unsigned stage);
  uint32_t Mapper_ID() const override { return MAPPER_ID_GRID; }
  TextureMapperClass* Clone() const override;
  bool Is_Time_Variant() const override { return true; }
  void Apply(unsigned uv_index) override;
  void Reset() override;
  void Calculate_Texture_Matrix(Matrix4& m) override;

  void Initialize(float fps, unsigned log2_width);
  void Set_Frame_Per_Second(float fps) { Initialize(fps, Log2Width); }
  unsigned Get_Current_Frame() const { return CurrentFrame; }
  // Shows that frame (taken modulo the frame count).
  void Set_Current_Frame(unsigned frame) {
    CurrentFrame = LastFrame > 0 ? frame % LastFrame : 0;
    RemainderMs = 0;
  }
  unsigned Get_Last_Frame() const { return LastFrame; }
  unsigned Get_Ms_Per_Frame() const { return MsPerFrame; }

 protected:
  void Update_Frame();
  unsigned Column() const { return CurrentFrame & ((1u << Log2Width) - 1u); }
  unsigned Row() const {
    const unsigned mask = (1u << Log2Width) - 1u;
    return (CurrentFrame & (mask << Log2Width)) >> Log2Width;
  }

  int32_t Sign = 0;
  uint32_t MsPerFrame = 1;
  float GridStep = 1.0f;
  uint32_t Log2Width = 0;
  uint32_t LastFrame = 0;
  uint32_t FrameOffset = 0;
  uint32_t RemainderMs = 0;
  uint32_t CurrentFrame = 0;
  uint32_t LastTime = 0;
};

// Rotation about a centre ("Speed" in turns per second, "UCenter", "VCenter"), then the scale.
class RotateTextureMapperClass : public ScaleTextureMapperClass {
 public:
  RotateTextureMapperClass(const INIClass& ini, const char* section, unsigned stage);
  uint32_t Mapper_ID() const override { return MAPPER_ID_ROTATE; }
  TextureMapperClass* Clone() const override;
  bool Is_Time_Variant() const override { return true; }
  void Reset() override;
  void Calculate_Texture_Matrix(Matrix4& m) override;

 private:
  float Angle = 0.0f;
  float RadiansPerMs = 0.0f;
  Vector2 Center{0.0f, 0.0f};
  uint32_t LastTime = 0;
};

// Wobble: each offset a sine of time ("UAmp", "UFreq", "UPhase", "VAmp", "VFreq", "VPhase").
class SineTextureMapperClass : public ScaleTextureMapperClass {
 public:
  SineTextureMapperClass(const INIClass& ini, const char* section, unsigned stage);
  uint32_t Mapper_ID() const override { return MAPPER_ID_SINE; }
  TextureMapperClass* Clone() const override;
  bool Is_Time_Variant() const override { return true; }
  void Reset() override;
  void Calculate_Texture_Matrix(Matrix4& m) override;

 private:
  float UAmp, UFreq, UPhase, VAmp, VFreq, VPhase;
  float Time = 0.0f;  // radians of a 1 Hz cycle, never wrapped
  uint32_t LastTime = 0;
};

// Offsets that jump by a step at a fixed rate ("UStep", "VStep", "SPS", "ClampFix").
class StepTextureMapperClass : public ScaleTextureMapperClass {
 public:
  StepTextureMapperClass(const INIClass& ini, const char* section, unsigned stage);
  uint32_t Mapper_ID() const override { return MAPPER_ID_STEP; }
  TextureMapperClass* Clone() const override;
  bool Is_Time_Variant() const override { return true; }
  void Reset() override;
  void Calculate_Texture_Matrix(Matrix4& m) override;

 private:
  Vector2 Step{0.0f, 0.0f};
  float StepsPerMs = 0.0f;
  Vector2 Current{0.0f, 0.0f};
  float RemainderMs = 0.0f;
  uint32_t LastTime = 0;
  bool ClampFix = false;
};

// Ping-pong scrolling: grows for half the period, shrinks for the other half ("UPerSec",
// "VPerSec", "Period" in seconds).
class ZigZagTextureMapperClass : public ScaleTextureMapperClass {
 public:
  ZigZagTextureMapperClass(const INIClass& ini, const char* section, unsigned stage);
  uint32_t Mapper_ID() const override { return MAPPER_ID_ZIGZAG; }
  TextureMapperClass* Clone() const override;
  bool Is_Time_Variant() const override { return true; }
  void Reset() override;
  void Calculate_Texture_Matrix(Matrix4& m) override;

 private:
  Vector2 PerMs{0.0f, 0.0f};
  float PeriodMs = 0.0f;
  float HalfPeriodMs = 0.0f;
  float RemainderMs = 0.0f;
  uint32_t LastTime = 0;
};

// Random jumps of angle and offset at a fixed rate, with drift between jumps ("FPS", "UPerSec",
// "VPerSec"). Draws come from the texture mappers' shared twister.
class RandomJumpTextureMapperClass : public ScaleTextureMapperClass {
 public:
  RandomJumpTextureMapperClass(const INIClass& ini, const char* section, unsigned stage);
  uint32_t Mapper_ID() const override { return MAPPER_ID_RANDOM_JUMP; }
  TextureMapperClass* Clone() const override;
  bool Is_Time_Variant() const override { return true; }
  void Reset() override;
  void Calculate_Texture_Matrix(Matrix4& m) override;

 private:
  void Randomize();

  float JumpsPerMs = 0.0f;
  float RemainderMs = 0.0f;
  float Angle = 0.0f;
  Vector2 RandomOffset{0.0f, 0.0f};
  Vector2 PerMs{0.0f, 0.0f};
  uint32_t LastTime = 0;
};

// Scrolling projected onto the screen: the current projection with the linear-offset scroll.
class ProjectedScreenMapperClass : public LinearOffsetTextureMapperClass {
 public:
  ProjectedScreenMapperClass(const INIClass& ini, const char* section, unsigned stage);
  uint32_t Mapper_ID() const override { return MAPPER_ID_PROJECTED_SCREEN; }
  TextureMapperClass* Clone() const override;
  void Apply(unsigned uv_index) override;
  void Calculate_Texture_Matrix(Matrix4& m) override;
};

// The linear-offset scroll plus a rotating bump-environment matrix ("BumpRotation" in turns per
// second, "BumpScale").
class BumpEnvTextureMapperClass : public LinearOffsetTextureMapperClass {
 public:
  BumpEnvTextureMapperClass(const INIClass& ini, const char* section, unsigned stage);
  uint32_t Mapper_ID() const override { return MAPPER_ID_BUMPENV; }
  TextureMapperClass* Clone() const override;
  void Apply(unsigned uv_index) override;

 private:
  uint32_t LastBumpTime = 0;
  float BumpAngle = 0.0f;
  float BumpRotation = 0.0f;  // radians per second
  float BumpScale = 1.0f;
};

// ---- camera-space kinds ---------------------------------------------------------------------

// u, v = 0.5 x + 0.5, 0.5 y + 0.5 of the camera-space normal.
class NormalEnvMapperClass : public TextureMapperClass {
 public:
  explicit NormalEnvMapperClass(unsigned stage) : TextureMapperClass(stage) {}
  uint32_t Mapper_ID() const override { return MAPPER_ID_NORMAL_ENV; }
  TextureMapperClass* Clone() const override { return new NormalEnvMapperClass(*this); }
  void Apply(unsigned uv_index) override;
  bool Needs_Normals() const override { return true; }
  void Calculate_Texture_Matrix(Matrix4& m) override;
};

// The same of the camera-space reflection vector.
class ReflectionEnvMapperClass : public NormalEnvMapperClass {
 public:
  explicit ReflectionEnvMapperClass(unsigned stage) : NormalEnvMapperClass(stage) {}
  uint32_t Mapper_ID() const override { return MAPPER_ID_REFLECTION_ENV; }
  TextureMapperClass* Clone() const override { return new ReflectionEnvMapperClass(*this); }
  void Apply(unsigned uv_index) override;
};

// u = 0.5 z + 0.5 of the camera-space normal (or reflection vector with "UseReflect"), v scrolls
// ("VPerSec", "VStart").
class FacingScrollMapperClass : public TextureMapperClass {
 public:
  FacingScrollMapperClass(const INIClass& ini, const char* section, unsigned stage);
  uint32_t Mapper_ID() const override { return MAPPER_ID_FACING_SCROLL; }
  TextureMapperClass* Clone() const override;
  bool Is_Time_Variant() const override { return true; }
  void Apply(unsigned uv_index) override;
  void Reset() override;
  bool Needs_Normals() const override { return true; }
  void Calculate_Texture_Matrix(Matrix4& m) override;

 private:
  uint32_t LastTime = 0;
  float VPerSec = 0.0f;
  float CurrentV = 0.0f;
  bool UseReflect = false;
};

// The axis ("Axis": X, Y or anything else for Z) picks which two world components become u and v.
// The matrix is re-expressed for camera-space input with the view rotation.
class AxisTextureMapperClass : public TextureMapperClass {
 public:
  AxisTextureMapperClass(const INIClass& ini, const char* section, unsigned stage);
  bool Needs_Normals() const override { return true; }
  void Calculate_Texture_Matrix(Matrix4& m) override;
  unsigned Get_Axis() const { return Axis; }

  // 0 for 'X'/'x', 1 for 'Y'/'y', 2 for anything else.
  static unsigned Axis_From_Text(const char* text);
  // Rows 0 and 1 of an axis matrix: each chosen component times `half` plus the offset.
  static void Set_Axis_Rows(Matrix4& m, unsigned axis, float half, float u_offset, float v_offset);
  // m = m x R^T, R the view rotation (identity when the wrapper flags the view as identity).
  static void To_Camera_Space(Matrix4& m);

 protected:
  uint32_t Axis = 2;
};

class AxisNormalMapperClass : public AxisTextureMapperClass {
 public:
  using AxisTextureMapperClass::AxisTextureMapperClass;
  uint32_t Mapper_ID() const override { return MAPPER_ID_AXIS_NORMAL; }
  TextureMapperClass* Clone() const override { return new AxisNormalMapperClass(*this); }
  void Apply(unsigned uv_index) override;
};

class AxisReflectionMapperClass : public AxisTextureMapperClass {
 public:
  using AxisTextureMapperClass::AxisTextureMapperClass;
  uint32_t Mapper_ID() const override { return MAPPER_ID_AXIS_REFLECTION; }
  TextureMapperClass* Clone() const override { return new AxisReflectionMapperClass(*this); }
  void Apply(unsigned uv_index) override;
};

// Grid frames chosen by the camera-space normal's x, y (16) or the reflection vector's (17).
class GridNormalEnvMapperClass : public GridTextureMapperClass {
 public:
  using GridTextureMapperClass::GridTextureMapperClass;
  uint32_t Mapper_ID() const override { return MAPPER_ID_GRID_NORMAL_ENV; }
  TextureMapperClass* Clone() const override;
  void Apply(unsigned uv_index) override;
  bool Needs_Normals() const override { return true; }
  void Calculate_Texture_Matrix(Matrix4& m) override;
};

class GridReflectionEnvMapperClass : public GridNormalEnvMapperClass {
 public:
  using GridNormalEnvMapperClass::GridNormalEnvMapperClass;
  uint32_t Mapper_ID() const override { return MAPPER_ID_GRID_REFLECTION_ENV; }
  TextureMapperClass* Clone() const override;
  void Apply(unsigned uv_index) override;
};

// Grid frames chosen by two world-axis components of the normal (21) or reflection vector (22).
class GridAxisNormalMapperClass : public GridTextureMapperClass {
 public:
  GridAxisNormalMapperClass(const INIClass& ini, const char* section, unsigned stage);
  GridAxisNormalMapperClass(float fps, unsigned log2_width, unsigned last_frame, unsigned frame_offset,
                            unsigned axis, unsigned stage);
  uint32_t Mapper_ID() const override { return MAPPER_ID_GRID_AXIS_NORMAL; }
  TextureMapperClass* Clone() const override;
  void Apply(unsigned uv_index) override;
  bool Needs_Normals() const override { return true; }
  void Calculate_Texture_Matrix(Matrix4& m) override;

 protected:
  uint32_t Axis = 2;
};

class GridAxisReflectionMapperClass : public GridAxisNormalMapperClass {
 public:
  using GridAxisNormalMapperClass::GridAxisNormalMapperClass;
  uint32_t Mapper_ID() const override { return MAPPER_ID_GRID_AXIS_REFLECTION; }
  TextureMapperClass* Clone() const override;
  void Apply(unsigned uv_index) override;
};

// ---- making mappers from material text --------------------------------------------------------

// The mapper kind a vertex-material mapping code makes: codes 1..4 make kinds 3, 2, 4, 1; codes 6..20
// make kinds 8..22; every other code makes none (0).
uint32_t Texture_Mapper_Kind_For_Code(int code);

// Makes a mapper of a kind from an INI section; null for kinds with no maker. The table starts with
// every kind above and can be changed per kind (null removes it).
using TextureMapperMaker = TextureMapperClass* (*)(const INIClass& ini, const char* section, unsigned stage);
void Register_Texture_Mapper_Maker(uint32_t kind, TextureMapperMaker maker);
TextureMapperClass* Create_Texture_Mapper_Of_Kind(uint32_t kind, const INIClass& ini, const char* section,
                                                  unsigned stage);

// What the vertex-material reader calls for a stage: the stage's argument text (`length` bytes, not
// necessarily zero-ended; null or empty for none) is read as the section "Args" and the mapper of the
// mapping code is made for the stage. Null when the code makes none.
TextureMapperClass* Create_Texture_Mapper(int mapping_code, const char* args, int length, unsigned stage);
