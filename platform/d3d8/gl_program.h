#pragma once
// Generation of the OpenGL programs that stand for the fixed-function pipeline: a key made of
// every state that changes the program text, and the GLSL built from it.

#include <string>

#include "platform/d3d8/d3d8_internal.h"

namespace plat::d3d8 {

struct StageKey {
  uint8_t ColorOp, ColorArg0, ColorArg1, ColorArg2;
  uint8_t AlphaOp, AlphaArg0, AlphaArg1, AlphaArg2;
  uint8_t Result;      // 0 current, 1 temp
  uint8_t TexKind;     // 0 none, 1 2D, 2 cube
  uint8_t Gen;         // 0 coordinate set, 1 camera normal, 2 camera position, 3 reflection
  uint8_t Set;         // coordinate set index
  uint8_t Count;       // texture transform output count, 0 = no transform
  uint8_t Projected;
};

// Everything the generated program depends on. Zero-filled before use so that it compares and
// hashes as bytes.
struct ProgramKey {
  uint8_t Pretransformed, HasNormal, HasDiffuse, HasSpecular, TexCount;
  uint8_t TexDim[8];
  uint8_t Lighting, LightCount, LightType[8];
  uint8_t DiffuseSrc, AmbientSrc, SpecularSrc, EmissiveSrc;  // 0 material, 1 diffuse, 2 specular
  uint8_t LocalViewer, Normalize, Specular;
  uint8_t Fog, FogTable, FogVertex, RangeFog;
  uint8_t AlphaTest, AlphaFunc, Flat;
  uint8_t StageCount;
  StageKey Stage[8];
  uint32_t VertexProgram, PixelProgram;  // device handles, 0 = fixed function
};

struct ProgramKeyHash {
  size_t operator()(const ProgramKey& k) const;
};
bool operator==(const ProgramKey& a, const ProgramKey& b);

// Builds the key from the device state.
void Build_Program_Key(const DeviceState& s, ProgramKey* key);

// GLSL 1.30 sources for a key. Pixel and vertex programs given as token streams are translated;
// false (with a reason) when a token stream uses something the translator does not know.
bool Generate_Vertex_Source(const ProgramKey& key, const ShaderRecord* vs, std::string* out, std::string* error);
bool Generate_Fragment_Source(const ProgramKey& key, const ShaderRecord* ps, std::string* out, std::string* error);

// Attribute locations shared by all generated programs.
enum AttribLocation : unsigned {
  ATTR_POSITION = 0,
  ATTR_NORMAL = 1,
  ATTR_DIFFUSE = 2,
  ATTR_SPECULAR = 3,
  ATTR_TEX0 = 4,  // .. ATTR_TEX0 + 7
  ATTR_COUNT = 16,
};

}  // namespace plat::d3d8
