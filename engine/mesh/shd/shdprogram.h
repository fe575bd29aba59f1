#pragma once
// The vertex and pixel programs of the shader library and the constant registers they read.
//
// The programs are kept as vs.1.1 / ps.1.1 text and assembled when the device is created or reset.
// Each program has one static wrapper holding its device handle (0 when none); the shader kinds
// create and release them (shddef.h). Constant registers of the vertex programs:
//
//   c0        (0, 1, 0.5, 2)
//   c1-c4     rows of projection x view x world: dp4 with the position gives the clip position
//   c12-c15   rows of the world matrix: dp3 turns a direction to world space, dp4 a position
//   c16-c19   direction towards light 0..3
//   c20-c23   colour of light 0..3; w weights that light (0 for a missing light)
//   c24       ambient term; c25 material diffuse; c26 material specular
//   c27       (bump scale, bump bias, 0, 0)
//   c28       camera position in world space (x, y, z, 1)
//   c30-c33   rows of the texture projection matrix
//
// Every register goes through the device wrapper's constant cache, so only a change reaches the
// device.

#include <cstdint>

#include "engine/math/vector3.h"
#include "engine/math/vector4.h"
#include "platform/d3d8/d3d8.h"

class RenderContextClass;

// Set before each vertex program is created: true when the device took it for hardware
// processing, false when it had to be made for software processing.
extern bool ShdHardwareVertexShaders;

class ShdVertexShaderClass {
 public:
  ShdVertexShaderClass() = default;
  ShdVertexShaderClass(const ShdVertexShaderClass&) = delete;
  ShdVertexShaderClass& operator=(const ShdVertexShaderClass&) = delete;
  virtual ~ShdVertexShaderClass() { Release(); }

  // Assembles the text and creates the program with the declaration; the handle, 0 on failure
  // (the reason is reported).
  DWORD Create(const char* text, const DWORD* declaration);
  void Release();
  DWORD Get_Handle() const { return Handle; }

 private:
  DWORD Handle = 0;
};

class ShdPixelShaderClass {
 public:
  ShdPixelShaderClass() = default;
  ShdPixelShaderClass(const ShdPixelShaderClass&) = delete;
  ShdPixelShaderClass& operator=(const ShdPixelShaderClass&) = delete;
  virtual ~ShdPixelShaderClass() { Release(); }

  DWORD Create(const char* text);
  void Release();
  DWORD Get_Handle() const { return Handle; }

 private:
  DWORD Handle = 0;
};

// Vertex declarations: 36 bytes (position, normal, colour, one coordinate pair) and 72 bytes
// (the same, then tangent, binormal and basis normal).
extern const DWORD SHD_DECL_36[];
extern const DWORD SHD_DECL_72[];

// The program texts.
extern const char* const ShdDiffuseVSText;
extern const char* const ShdBumpDot3VSText;
extern const char* const ShdBumpDot3BackVSText;
extern const char* const ShdBumpVSText;
extern const char* const ShdBumpPSText;
extern const char* const ShdProjectedVSText;
extern const char* const ShdProjectedPSText;
extern const char* const ShdSpecularVSText;

// The programs.
extern ShdVertexShaderClass ShdDiffuseVS;
extern ShdVertexShaderClass ShdBumpDot3VS;
extern ShdVertexShaderClass ShdBumpDot3BackVS;
extern ShdVertexShaderClass ShdBumpVS;
extern ShdPixelShaderClass ShdBumpPS;
extern ShdVertexShaderClass ShdProjectedVS;
extern ShdPixelShaderClass ShdProjectedPS;
extern ShdVertexShaderClass ShdSpecularVS;

// Constant register numbers.
enum ShdConstant : int {
  SHD_C_CONSTANTS = 0,
  SHD_C_WORLD_VIEW_PROJECTION = 1,
  SHD_C_WORLD = 12,
  SHD_C_LIGHT_DIRECTION = 16,
  SHD_C_LIGHT_COLOR = 20,
  SHD_C_AMBIENT = 24,
  SHD_C_DIFFUSE = 25,
  SHD_C_SPECULAR = 26,
  SHD_C_BUMP = 27,
  SHD_C_EYE = 28,
  SHD_C_TEXTURE_PROJECTION = 30,
};

// Writes one or more registers through the wrapper's cache.
void Set_Shd_Constant(int reg, const Vector4& value);

// The lighting constants c16-c26 from the context's light environment (or, with an environment
// without lights, from the wrapper's device lights) and the material colours. Without an
// environment only c24-c26 are written.
void Set_Shd_Light_Constants(RenderContextClass& context, const Vector3& ambient, const Vector4& diffuse,
                             const Vector4& specular);
void Set_Shd_Light_Constants(RenderContextClass& context, const Vector3& ambient, const Vector4& diffuse);
