// The OpenGL backend of the 3D device: an SDL window with an OpenGL compatibility context,
// framebuffer objects for the back buffer and every render target (rows stored top first, as
// Direct3D addresses them), generated programs for the fixed-function state, and the uploads of
// locked resources.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/d3d8/d3d8_device.h"
#include "platform/d3d8/gl_program.h"

namespace plat::d3d8 {

namespace {

struct GlFormat {
  GLenum Internal, Format, Type;
  GLint Swizzle[4];
  bool Compressed;
};

GlFormat Gl_Format_Of(D3DFORMAT f, bool s3tc) {
  switch (f) {
    case D3DFMT_A8R8G8B8: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, false};
    case D3DFMT_X8R8G8B8: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, false};
    case D3DFMT_R5G6B5: return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, false};
    case D3DFMT_X1R5G5B5:
      return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, false};
    case D3DFMT_A1R5G5B5:
      return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, false};
    case D3DFMT_A4R4G4B4:
      return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, false};
    case D3DFMT_A8: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}, false};
    case D3DFMT_L8: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_ONE}, false};
    case D3DFMT_A8L8: return {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_GREEN}, false};
    case D3DFMT_V8U8: return {GL_RG8_SNORM, GL_RG, GL_BYTE, {GL_RED, GL_GREEN, GL_ONE, GL_ONE}, false};
    case D3DFMT_DXT1:
      if (s3tc) return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, true};
      break;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
      if (s3tc) return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, true};
      break;
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
      if (s3tc) return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, true};
      break;
    default: break;
  }
  // DXT without the card's support: decoded to 32-bit pixels on the CPU.
  return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, false};
}

GLenum Gl_Compare(DWORD f) {
  switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

GLenum Gl_Blend(DWORD b) {
  switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
  }
}

GLenum Gl_Stencil_Op(DWORD op) {
  switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

GLenum Gl_Address(DWORD a) {
  switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
  }
}

GLenum Gl_Mode(D3DPRIMITIVETYPE t) {
  switch (t) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
  }
}

// Uniform groups whose values change independently; each program remembers which generation of
// each group it last received.
enum Group { G_XFORM, G_PROJ, G_VP, G_TEXMAT, G_MAT, G_LIGHT, G_FOG, G_TF, G_AR, G_VSC, G_PSC, G_COUNT };

struct Program {
  GLuint Id = 0;
  bool Failed = false;
  uint32_t Seen[G_COUNT] = {};
  GLint uWV = -1, uProj = -1, uNrm = -1, uVP = -1, uVPR = -1, uTM = -1;
  GLint uMD = -1, uMA = -1, uMS = -1, uME = -1, uGA = -1, uMP = -1;
  GLint uLD = -1, uLS = -1, uLA = -1, uLP = -1, uLDir = -1, uLAtt = -1, uLSpot = -1;
  GLint uFogP = -1, uFogC = -1, uTF = -1, uAR = -1, uVC = -1, uPC = -1;
  ProgramKey Key;
};

// Values of the uniform groups as computed from the device state.
struct UniformValues {
  float WV[16], Proj[16], Nrm[9], VP[4], VPR[4], TM[8][16];
  float MD[4], MA[4], MS[4], ME[4], GA[4], MP;
  float LD[8][4], LS[8][4], LA[8][4], LP[8][4], LDir[8][4], LAtt[8][4], LSpot[8][4];
  float FogP[4], FogC[4], TF[4], AR;
};

void Color_To_Vec(D3DCOLOR c, float* v) {
  v[0] = float((c >> 16) & 0xFF) / 255.0f;
  v[1] = float((c >> 8) & 0xFF) / 255.0f;
  v[2] = float(c & 0xFF) / 255.0f;
  v[3] = float(c >> 24) / 255.0f;
}

// Whether a shader compiled or a program linked (`status`); when not, `report` gets the driver's log.
template <class GetIv, class GetLog, class Report>
bool Gl_Step_Ok(GLuint obj, GLenum status, GetIv get_iv, GetLog get_log, Report report) {
  GLint ok = 0;
  get_iv(obj, status, &ok);
  if (ok) return true;
  char log[2048];
  get_log(obj, sizeof(log), nullptr, log);
  report(log);
  return false;
}

void Copy_Matrix(const D3DMATRIX& m, float* out) { std::memcpy(out, &m.m[0][0], 64); }

// Inverse-transpose of the upper 3 x 3 of a row-vector matrix, laid out for GLSL (see uWV).
void Normal_Matrix(const D3DMATRIX& m, float* out) {
  const float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31, h = m._32, i = m._33;
  const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const float det = a * A + b * B + c * C;
  const float inv = std::fabs(det) > 1e-20f ? 1.0f / det : 0.0f;
  // Inverse (row-major): inv * adjugate; its transpose is the cofactor matrix / det.
  const float cof[9] = {A, B, C, -(b * i - c * h), a * i - c * g, -(a * h - b * g), b * f - c * e, -(a * f - c * d),
                        a * e - b * d};
  // For row vectors n' = n x (M^-1)^T: uploaded so that GLSL's (matrix * n) gives that product.
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) out[r * 3 + col] = cof[col * 3 + r] * inv;
}

class GLBackend final : public Backend {
 public:
  explicit GLBackend(DeviceImpl& d) : D(d) {}
  ~GLBackend() override;

  bool Create(HWND window, const D3DPRESENT_PARAMETERS& pp) override;
  bool Reset(const D3DPRESENT_PARAMETERS& pp) override;
  void Texture_Created(TexCommon& tex) override;
  void Texture_Destroyed(TexCommon& tex) override;
  void Upload_Level(TexCommon& tex, UINT face, UINT level) override;
  void Surface_Created(SurfaceImpl& s) override;
  void Surface_Destroyed(SurfaceImpl& s) override;
  void Read_Surface(SurfaceImpl& s) override;
  void Upload_Surface(SurfaceImpl& s) override;
  void Buffer_Destroyed(BufCommon& b) override;
  void Upload_Buffer(BufCommon& b, UINT off, UINT size, bool discard) override;
  void Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
  void Draw(D3DPRIMITIVETYPE type, UINT start, UINT prim_count, bool indexed, UINT min_index, UINT num_vertices,
            const UserData* user) override;
  void Present() override;
  void Read_Front(uint32_t* argb, UINT width, UINT height) override;
  bool Read_Back(uint32_t* argb, UINT width, UINT height) override;
  void Set_Gamma(const D3DGAMMARAMP& ramp) override;
  void Shader_Deleted(DWORD handle) override;
  void Window_Size(UINT* w, UINT* h) override;

 private:
  void Enter_Full_Screen(const D3DPRESENT_PARAMETERS& pp);
  void Current() {
    if (Ctx && SDL_GL_GetCurrentContext() != Ctx) SDL_GL_MakeCurrent(Win, Ctx);
  }
  GLuint Fbo_For(SurfaceImpl* color, SurfaceImpl* depth);
  void Attach_Color(SurfaceImpl* color);
  void Bind_Target();
  void Drop_Fbos_Of(const SurfaceImpl* s);
  void Prepare_Draw();
  Program* Program_For(const ProgramKey& key);
  void Upload_Uniforms(Program& p);
  void Compute_Groups(uint32_t dirty);
  void Apply_Samplers(int stage, TexCommon& t, bool own_sampler);
  void Read_Pixels_Argb(GLuint tex, UINT w, UINT h, uint32_t* argb);
  void Ensure_Buffer(BufCommon& b);
  void Setup_Attributes(const uint8_t* base, UINT stride, GLuint vbo);
  GLuint Texture_Target(const TexCommon& t) const { return t.Faces == 6 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D; }

  DeviceImpl& D;
  SDL_Window* Win = nullptr;
  bool OwnWindow = false;
  SDL_GLContext Ctx = nullptr;
  bool S3tc = false, Aniso = false, CopyImage = false;
  float MaxAniso = 1.0f;
  Uint16 SavedGamma[3][256];
  bool GammaSaved = false, GammaSet = false;
  GLuint FrontTex = 0, ReadFbo = 0, ScratchVbo = 0, ScratchIbo = 0;
  UINT FrontW = 0, FrontH = 0;
  D3DFORMAT FrontFormat = D3DFMT_UNKNOWN;
  bool HaveFront = false;
  std::map<std::pair<const SurfaceImpl*, const SurfaceImpl*>, GLuint> Fbos;
  GLuint BoundFbo = ~0u;
  std::unordered_map<ProgramKey, std::unique_ptr<Program>, ProgramKeyHash> Programs;
  Program* Cur = nullptr;
  ProgramKey CurKey{};
  uint32_t Gen[G_COUNT] = {};
  UniformValues U{};
  GLuint UnitTex[8] = {};
  GLuint Samplers[8] = {};
  DWORD SamplerState[8][8];
  bool UnitSampler[8] = {};
  GLenum UnitTarget[8] = {};
  uint32_t EnabledAttribs = 0;
  // The vertex layout last given to the card: buffer, stride, first byte and vertex format.
  struct AttribState {
    GLuint Vbo = 0;
    UINT Stride = 0;
    size_t Base = 0;
    DWORD Format = 0;
    bool operator==(const AttribState&) const = default;
  } LastAttribs;
  GLuint BoundIbo = ~0u;
};

GLBackend::~GLBackend() {
  if (!Ctx) {
    if (OwnWindow && Win) SDL_DestroyWindow(Win);
    return;
  }
  Current();
  for (auto& [k, p] : Programs)
    if (p->Id) glDeleteProgram(p->Id);
  for (auto& [k, f] : Fbos) glDeleteFramebuffers(1, &f);
  if (FrontTex) glDeleteTextures(1, &FrontTex);
  glDeleteSamplers(8, Samplers);
  if (ReadFbo) glDeleteFramebuffers(1, &ReadFbo);
  if (ScratchVbo) glDeleteBuffers(1, &ScratchVbo);
  if (ScratchIbo) glDeleteBuffers(1, &ScratchIbo);
  if (GammaSet && GammaSaved) SDL_SetWindowGammaRamp(Win, SavedGamma[0], SavedGamma[1], SavedGamma[2]);
  SDL_GL_MakeCurrent(Win, nullptr);
  SDL_GL_DeleteContext(Ctx);
  if (OwnWindow && Win) SDL_DestroyWindow(Win);
}

void GLBackend::Window_Size(UINT* w, UINT* h) {
  int iw = 0, ih = 0;
  if (SDL_Window* win = static_cast<SDL_Window*>(SDL_Window_From_Handle(D.PP.hDeviceWindow))) SDL_GetWindowSize(win, &iw, &ih);
  *w = UINT(std::max(iw, 0));
  *h = UINT(std::max(ih, 0));
}

bool GLBackend::Create(HWND window, const D3DPRESENT_PARAMETERS& pp) {
  Win = static_cast<SDL_Window*>(SDL_Window_From_Handle(window));
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  if (!Win) {
    Win = SDL_CreateWindow("Tessival", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, int(pp.BackBufferWidth),
                           int(pp.BackBufferHeight), SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!Win) {
      std::fprintf(stderr, "3D device: no window: %s\n", SDL_GetError());
      return false;
    }
    OwnWindow = true;
  }
  Ctx = SDL_GL_CreateContext(Win);
  if (!Ctx) {
    std::fprintf(stderr, "3D device: no OpenGL context: %s\n", SDL_GetError());
    return false;
  }
  SDL_GL_MakeCurrent(Win, Ctx);
  GLint major = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  if (major < 3) {
    std::fprintf(stderr, "3D device: OpenGL 3.0 or later is needed, the context offers %s\n",
                 reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    return false;
  }
  GLint n = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &n);
  for (GLint i = 0; i < n; ++i) {
    const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
    if (!e) continue;
    if (!std::strcmp(e, "GL_EXT_texture_compression_s3tc")) S3tc = true;
    if (!std::strcmp(e, "GL_ARB_copy_image")) CopyImage = true;
    if (!std::strcmp(e, "GL_EXT_texture_filter_anisotropic") || !std::strcmp(e, "GL_ARB_texture_filter_anisotropic"))
      Aniso = true;
  }
  if (Aniso) glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &MaxAniso);
  SDL_GL_SetSwapInterval(pp.FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE || pp.Windowed ? 0 : 1);
  if (SDL_GetWindowGammaRamp(Win, SavedGamma[0], SavedGamma[1], SavedGamma[2]) == 0) GammaSaved = true;
  if (!pp.Windowed && !OwnWindow) Enter_Full_Screen(pp);
  glGenSamplers(8, Samplers);
  std::memset(SamplerState, 0xFF, sizeof(SamplerState));
  glGenFramebuffers(1, &ReadFbo);
  glGenBuffers(1, &ScratchVbo);
  glGenBuffers(1, &ScratchIbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  glDisable(GL_DITHER);
  return true;
}

void GLBackend::Enter_Full_Screen(const D3DPRESENT_PARAMETERS& pp) {
  // The display mode of the back buffer's size (the window layer's window keeps its own format).
  SDL_DisplayMode mode{};
  mode.w = int(pp.BackBufferWidth);
  mode.h = int(pp.BackBufferHeight);
  mode.refresh_rate = int(pp.FullScreen_RefreshRateInHz);
  mode.format = pp.BackBufferFormat == D3DFMT_R5G6B5 ? SDL_PIXELFORMAT_RGB565
                : pp.BackBufferFormat == D3DFMT_X1R5G5B5 ? SDL_PIXELFORMAT_RGB555
                                                         : SDL_PIXELFORMAT_RGB888;
  SDL_DisplayMode closest{};
  if (SDL_GetClosestDisplayMode(0, &mode, &closest)) SDL_SetWindowDisplayMode(Win, &closest);
  if (SDL_SetWindowFullscreen(Win, SDL_WINDOW_FULLSCREEN) != 0)
    std::fprintf(stderr, "3D device: full screen refused: %s\n", SDL_GetError());
}

bool GLBackend::Reset(const D3DPRESENT_PARAMETERS& pp) {
  Current();
  if (OwnWindow)
    SDL_SetWindowSize(Win, int(pp.BackBufferWidth), int(pp.BackBufferHeight));
  else if (pp.Windowed)
    SDL_SetWindowFullscreen(Win, 0);
  else
    Enter_Full_Screen(pp);
  HaveFront = false;
  BoundFbo = ~0u;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Textures and surfaces.

void GLBackend::Texture_Created(TexCommon& t) {
  Current();
  glGenTextures(1, &t.GlTex);
  const GLenum target = Texture_Target(t);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(target, t.GlTex);
  UnitTex[0] = 0;
  glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, GLint(t.Levels - 1));
  const GlFormat gf = Gl_Format_Of(t.Format, S3tc && !t.CpuDecode);
  if (Is_DXT(t.Format) && !gf.Compressed) t.CpuDecode = true;
  // Only formats that need it get a swizzle: an identity one still costs on some drivers.
  if (!(gf.Swizzle[0] == GL_RED && gf.Swizzle[1] == GL_GREEN && gf.Swizzle[2] == GL_BLUE && gf.Swizzle[3] == GL_ALPHA))
    glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, gf.Swizzle);
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  for (UINT f = 0; f < t.Faces; ++f)
    for (UINT l = 0; l < t.Levels; ++l) Upload_Level(t, f, l);
}

void GLBackend::Texture_Destroyed(TexCommon& t) {
  if (!t.GlTex) return;
  Current();
  for (auto& s : t.Surfaces) Drop_Fbos_Of(s.get());
  for (int i = 0; i < 8; ++i)
    if (UnitTex[i] == t.GlTex) UnitTex[i] = 0;
  glDeleteTextures(1, &t.GlTex);
  t.GlTex = 0;
}

void GLBackend::Upload_Level(TexCommon& t, UINT face, UINT level) {
  if (!t.GlTex) return;
  Current();
  SurfaceImpl* s = t.Surface(face, level);
  const GLenum target = Texture_Target(t);
  const GLenum image_target = t.Faces == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(target, t.GlTex);
  UnitTex[0] = 0;
  const GlFormat gf = Gl_Format_Of(t.Format, S3tc && !t.CpuDecode);
  if (gf.Compressed) {
    glCompressedTexImage2D(image_target, GLint(level), gf.Internal, GLsizei(s->Width), GLsizei(s->Height), 0,
                           GLsizei(s->Mem.size()), s->Mem.data());
  } else if (Is_DXT(t.Format)) {
    std::vector<uint32_t> px(size_t(s->Width) * s->Height);
    Decode_DXT(t.Format, s->Mem.data(), s->Mem.size(), s->Width, s->Height, px.data());
    glTexImage2D(image_target, GLint(level), GL_RGBA8, GLsizei(s->Width), GLsizei(s->Height), 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, px.data());
  } else {
    glTexImage2D(image_target, GLint(level), GLint(gf.Internal), GLsizei(s->Width), GLsizei(s->Height), 0, gf.Format,
                 gf.Type, s->Mem.data());
  }
  s->GpuNewer = false;
}

void GLBackend::Surface_Created(SurfaceImpl& s) {
  Current();
  if (s.SurfKind == SurfaceImpl::DEPTH) {
    glGenRenderbuffers(1, &s.GlRb);
    glBindRenderbuffer(GL_RENDERBUFFER, s.GlRb);
    const GLenum fmt = Find_Format(s.Format)->Stencil ? GL_DEPTH24_STENCIL8
                       : s.Format == D3DFMT_D16         ? GL_DEPTH_COMPONENT16
                                                        : GL_DEPTH_COMPONENT24;
    glRenderbufferStorage(GL_RENDERBUFFER, fmt, GLsizei(s.Width), GLsizei(s.Height));
  } else if (s.SurfKind == SurfaceImpl::RENDER_TARGET || s.SurfKind == SurfaceImpl::BACK_BUFFER) {
    glGenTextures(1, &s.GlTex);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, s.GlTex);
    UnitTex[0] = 0;
    const GlFormat gf = Gl_Format_Of(s.Format, false);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(gf.Internal), GLsizei(s.Width), GLsizei(s.Height), 0, gf.Format, gf.Type,
                 s.Mem.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
}

void GLBackend::Surface_Destroyed(SurfaceImpl& s) {
  Current();
  Drop_Fbos_Of(&s);
  if (s.GlTex) glDeleteTextures(1, &s.GlTex);
  if (s.GlRb) glDeleteRenderbuffers(1, &s.GlRb);
  s.GlTex = s.GlRb = 0;
}

void GLBackend::Drop_Fbos_Of(const SurfaceImpl* s) {
  for (auto it = Fbos.begin(); it != Fbos.end();) {
    if (it->first.first == s || it->first.second == s) {
      if (BoundFbo == it->second) BoundFbo = ~0u;
      glDeleteFramebuffers(1, &it->second);
      it = Fbos.erase(it);
      D.S.Dirty |= DIRTY_TARGET;
    } else {
      ++it;
    }
  }
}

void GLBackend::Attach_Color(SurfaceImpl* c) {
  if (c->SurfKind == SurfaceImpl::LEVEL) {
    const GLenum target = c->Tex->Faces == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + c->Face : GL_TEXTURE_2D;
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, c->Tex->GlTex, GLint(c->Level));
  } else {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, c->GlTex, 0);
  }
}

GLuint GLBackend::Fbo_For(SurfaceImpl* color, SurfaceImpl* depth) {
  auto key = std::make_pair(static_cast<const SurfaceImpl*>(color), static_cast<const SurfaceImpl*>(depth));
  auto it = Fbos.find(key);
  if (it != Fbos.end()) return it->second;
  GLuint f = 0;
  glGenFramebuffers(1, &f);
  glBindFramebuffer(GL_FRAMEBUFFER, f);
  Attach_Color(color);
  if (depth && depth->GlRb)
    glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                              Find_Format(depth->Format)->Stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                              GL_RENDERBUFFER, depth->GlRb);
  const GLenum st = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (st != GL_FRAMEBUFFER_COMPLETE) std::fprintf(stderr, "3D device: render target incomplete (0x%x)\n", st);
  BoundFbo = f;
  Fbos.emplace(key, f);
  return f;
}

void GLBackend::Bind_Target() {
  SurfaceImpl* rt = D.S.Target;
  if (!rt) return;
  const GLuint f = Fbo_For(rt, D.S.DepthTarget);
  if (BoundFbo != f) {
    glBindFramebuffer(GL_FRAMEBUFFER, f);
    BoundFbo = f;
  }
}

void GLBackend::Read_Pixels_Argb(GLuint tex, UINT w, UINT h, uint32_t* argb) {
  glBindFramebuffer(GL_FRAMEBUFFER, ReadFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_BGRA, GL_UNSIGNED_BYTE, argb);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  BoundFbo = ~0u;
  D.S.Dirty |= DIRTY_TARGET;
}

void GLBackend::Read_Surface(SurfaceImpl& s) {
  if (Is_DXT(s.Format)) return;
  Current();
  glBindFramebuffer(GL_FRAMEBUFFER, ReadFbo);
  if (s.SurfKind == SurfaceImpl::LEVEL) {
    if (!s.Tex || !s.Tex->GlTex) return;
    Attach_Color(&s);
  } else if (s.GlTex) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.GlTex, 0);
  } else {
    return;
  }
  const GlFormat gf = Gl_Format_Of(s.Format, false);
  const FormatInfo* fi = Find_Format(s.Format);
  glPixelStorei(GL_PACK_ROW_LENGTH, GLint(s.Pitch / fi->BytesPerPixel));
  glReadPixels(0, 0, GLsizei(s.Width), GLsizei(s.Height), gf.Format, gf.Type, s.Mem.data());
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  BoundFbo = ~0u;
  D.S.Dirty |= DIRTY_TARGET;
}

void GLBackend::Upload_Surface(SurfaceImpl& s) {
  if (!s.GlTex) return;
  Current();
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, s.GlTex);
  UnitTex[0] = 0;
  const GlFormat gf = Gl_Format_Of(s.Format, false);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(s.Width), GLsizei(s.Height), gf.Format, gf.Type, s.Mem.data());
  s.GpuNewer = false;
}

// ---------------------------------------------------------------------------------------------
// Buffers.

void GLBackend::Ensure_Buffer(BufCommon& b) {
  if (b.GlBuf) return;
  glGenBuffers(1, &b.GlBuf);
  glBindBuffer(GL_ARRAY_BUFFER, b.GlBuf);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.Size), b.Mem.data(),
               (b.Usage & D3DUSAGE_DYNAMIC) ? GL_STREAM_DRAW : GL_STATIC_DRAW);
  b.GlSize = b.Size;
}

void GLBackend::Buffer_Destroyed(BufCommon& b) {
  if (!b.GlBuf) return;
  Current();
  if (LastAttribs.Vbo == b.GlBuf) LastAttribs = AttribState{};
  if (BoundIbo == b.GlBuf) BoundIbo = ~0u;
  glDeleteBuffers(1, &b.GlBuf);
  b.GlBuf = 0;
}

void GLBackend::Upload_Buffer(BufCommon& b, UINT off, UINT size, bool discard) {
  Current();
  if (!b.GlBuf) {
    Ensure_Buffer(b);
    return;
  }
  glBindBuffer(GL_ARRAY_BUFFER, b.GlBuf);
  if (discard) glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.Size), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, GLintptr(off), GLsizeiptr(size), b.Mem.data() + off);
}

// ---------------------------------------------------------------------------------------------
// Clearing, presenting, reading back.

void GLBackend::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  Current();
  Bind_Target();
  const D3DVIEWPORT8& vp = D.S.Viewport;
  GLbitfield mask = 0;
  if (flags & D3DCLEAR_TARGET) {
    float c[4];
    Color_To_Vec(color, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_ZBUFFER) {
    glClearDepth(z);
    glDepthMask(GL_TRUE);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_STENCIL) {
    glClearStencil(GLint(stencil & 0xFF));
    glStencilMask(0xFF);
    mask |= GL_STENCIL_BUFFER_BIT;
  }
  // A clear of the whole target goes without the scissor: the card's fast path.
  const bool whole = count == 0 && vp.X == 0 && vp.Y == 0 && D.S.Target && vp.Width == D.S.Target->Width &&
                     vp.Height == D.S.Target->Height;
  if (whole) {
    glDisable(GL_SCISSOR_TEST);
    glClear(mask);
    D.S.Dirty |= DIRTY_RASTER | DIRTY_DEPTH | DIRTY_STENCIL;
    return;
  }
  glEnable(GL_SCISSOR_TEST);
  const LONG vx0 = LONG(vp.X), vy0 = LONG(vp.Y), vx1 = LONG(vp.X + vp.Width), vy1 = LONG(vp.Y + vp.Height);
  const UINT n = count ? count : 1;
  for (UINT i = 0; i < n; ++i) {
    LONG x0 = vx0, y0 = vy0, x1 = vx1, y1 = vy1;
    if (count) {
      x0 = std::max(x0, rects[i].x1);
      y0 = std::max(y0, rects[i].y1);
      x1 = std::min(x1, rects[i].x2);
      y1 = std::min(y1, rects[i].y2);
    }
    if (x1 <= x0 || y1 <= y0) continue;
    glScissor(x0, y0, x1 - x0, y1 - y0);
    glClear(mask);
  }
  glDisable(GL_SCISSOR_TEST);
  D.S.Dirty |= DIRTY_RASTER | DIRTY_DEPTH | DIRTY_STENCIL;
}

void GLBackend::Present() {
  Current();
  SurfaceImpl* bb = D.BackBuf;
  if (!bb || !bb->GlTex) return;
  const UINT w = bb->Width, h = bb->Height;
  glDisable(GL_SCISSOR_TEST);
  // To the window, turned upright (the back buffer holds its top row first). A window that is not
  // shown gets no copy.
  const bool shown = !(SDL_GetWindowFlags(Win) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED));
  if (shown) {
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(Win, &dw, &dh);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, Fbo_For(bb, nullptr));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, GLint(w), GLint(h), 0, dh, dw, 0, GL_COLOR_BUFFER_BIT,
                      UINT(dw) == w && UINT(dh) == h ? GL_NEAREST : GL_LINEAR);
  }
  // The presented picture stays readable as the front buffer.
  if (!FrontTex || FrontW != w || FrontH != h || FrontFormat != bb->Format) {
    if (FrontTex) glDeleteTextures(1, &FrontTex);
    glGenTextures(1, &FrontTex);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, FrontTex);
    UnitTex[0] = 0;
    const GlFormat gf = Gl_Format_Of(bb->Format, false);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(gf.Internal), GLsizei(w), GLsizei(h), 0, gf.Format, gf.Type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    FrontW = w;
    FrontH = h;
    FrontFormat = bb->Format;
  }
  // With the copying swap effects the back buffer keeps its picture, so the front buffer is a copy
  // (a plain memory copy where the card offers one). Otherwise the back buffer's contents are
  // undefined after presenting, and the two textures trade places as a flipping chain does.
  const bool keep = D.PP.SwapEffect == D3DSWAPEFFECT_COPY || D.PP.SwapEffect == D3DSWAPEFFECT_COPY_VSYNC;
  if (!keep) {
    std::swap(bb->GlTex, FrontTex);
    for (auto& [key, fbo] : Fbos)
      if (key.first == bb) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        Attach_Color(bb);
      }
    bb->GpuNewer = true;
  } else if (CopyImage) {
    glCopyImageSubData(bb->GlTex, GL_TEXTURE_2D, 0, 0, 0, 0, FrontTex, GL_TEXTURE_2D, 0, 0, 0, 0, GLsizei(w),
                       GLsizei(h), 1);
  } else {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, Fbo_For(bb, nullptr));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, ReadFbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, FrontTex, 0);
    glBlitFramebuffer(0, 0, GLint(w), GLint(h), 0, 0, GLint(w), GLint(h), GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  HaveFront = true;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  BoundFbo = ~0u;
  D.S.Dirty |= DIRTY_TARGET;
  if (shown) SDL_GL_SwapWindow(Win);
}

void GLBackend::Read_Front(uint32_t* argb, UINT width, UINT height) {
  std::fill(argb, argb + size_t(width) * height, 0u);
  if (!HaveFront || FrontW != width || FrontH != height) return;
  Current();
  Read_Pixels_Argb(FrontTex, width, height, argb);
}

bool GLBackend::Read_Back(uint32_t* argb, UINT width, UINT height) {
  SurfaceImpl* bb = D.BackBuf;
  if (!bb || !bb->GlTex || bb->Width != width || bb->Height != height) return false;
  Current();
  glFinish();
  Read_Pixels_Argb(bb->GlTex, width, height, argb);
  return true;
}

void GLBackend::Set_Gamma(const D3DGAMMARAMP& r) {
  if (SDL_SetWindowGammaRamp(Win, r.red, r.green, r.blue) == 0) GammaSet = true;
}

void GLBackend::Shader_Deleted(DWORD handle) {
  // Programs are cached by state key, which names the handle; a handle is never given out again,
  // so every program built for it goes now.
  Current();
  for (auto it = Programs.begin(); it != Programs.end();) {
    if (it->first.VertexProgram != handle && it->first.PixelProgram != handle) {
      ++it;
      continue;
    }
    if (Cur == it->second.get()) {
      glUseProgram(0);
      Cur = nullptr;
      D.S.Dirty |= DIRTY_PROGRAM;
    }
    if (it->second->Id) glDeleteProgram(it->second->Id);
    it = Programs.erase(it);
  }
}

// ---------------------------------------------------------------------------------------------
// Programs and uniforms.

Program* GLBackend::Program_For(const ProgramKey& key) {
  auto it = Programs.find(key);
  if (it != Programs.end()) return it->second.get();
  auto p = std::make_unique<Program>();
  p->Key = key;
  // A program that cannot be built is remembered as failed, so the key is not tried again.
  auto keep = [&] { return Programs.emplace(key, std::move(p)).first->second.get(); };
  auto failed = [&] {
    p->Failed = true;
    return keep();
  };
  std::string vs, fs, err;
  const ShaderRecord* vrec = key.VertexProgram ? D.Find_Shader(key.VertexProgram) : nullptr;
  const ShaderRecord* prec = key.PixelProgram ? D.Find_Shader(key.PixelProgram) : nullptr;
  if (!Generate_Vertex_Source(key, vrec, &vs, &err) || !Generate_Fragment_Source(key, prec, &fs, &err)) {
    std::fprintf(stderr, "3D device: program not built: %s\n", err.c_str());
    return failed();
  }
  auto compile = [&](GLenum type, const std::string& src) -> GLuint {
    GLuint sh = glCreateShader(type);
    const char* text = src.c_str();
    glShaderSource(sh, 1, &text, nullptr);
    glCompileShader(sh);
    if (!Gl_Step_Ok(sh, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, [&](const char* log) {
          std::fprintf(stderr, "3D device: program text rejected:\n%s\n%s\n", log, src.c_str());
        })) {
      glDeleteShader(sh);
      return 0;
    }
    return sh;
  };
  const GLuint v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
  if (!v || !f) {
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    return failed();
  }
  const GLuint prog = glCreateProgram();
  glAttachShader(prog, v);
  glAttachShader(prog, f);
  if (key.VertexProgram) {
    for (unsigned i = 0; i < 16; ++i) glBindAttribLocation(prog, i, ("aV" + std::to_string(i)).c_str());
  } else {
    glBindAttribLocation(prog, ATTR_POSITION, "aPos");
    glBindAttribLocation(prog, ATTR_NORMAL, "aNormal");
    glBindAttribLocation(prog, ATTR_DIFFUSE, "aDiffuse");
    glBindAttribLocation(prog, ATTR_SPECULAR, "aSpecular");
    for (unsigned i = 0; i < 8; ++i) glBindAttribLocation(prog, ATTR_TEX0 + i, ("aTex" + std::to_string(i)).c_str());
  }
  glLinkProgram(prog);
  glDeleteShader(v);
  glDeleteShader(f);
  if (!Gl_Step_Ok(prog, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog,
                  [](const char* log) { std::fprintf(stderr, "3D device: program not linked: %s\n", log); })) {
    glDeleteProgram(prog);
    return failed();
  }
  p->Id = prog;
  auto loc = [&](const char* n) { return glGetUniformLocation(prog, n); };
  p->uWV = loc("uWV");
  p->uProj = loc("uProj");
  p->uNrm = loc("uNrm");
  p->uVP = loc("uVP");
  p->uVPR = loc("uVPR");
  p->uTM = loc("uTM");
  p->uMD = loc("uMD");
  p->uMA = loc("uMA");
  p->uMS = loc("uMS");
  p->uME = loc("uME");
  p->uGA = loc("uGA");
  p->uMP = loc("uMP");
  p->uLD = loc("uLD");
  p->uLS = loc("uLS");
  p->uLA = loc("uLA");
  p->uLP = loc("uLP");
  p->uLDir = loc("uLDir");
  p->uLAtt = loc("uLAtt");
  p->uLSpot = loc("uLSpot");
  p->uFogP = loc("uFogP");
  p->uFogC = loc("uFogC");
  p->uTF = loc("uTF");
  p->uAR = loc("uAR");
  p->uVC = loc("uVC");
  p->uPC = loc("uPC");
  glUseProgram(prog);
  for (int i = 0; i < 8; ++i) {
    const GLint l = loc(("uT" + std::to_string(i)).c_str());
    if (l >= 0) glUniform1i(l, i);
  }
  // Force every group to be sent on first use.
  for (auto& s : p->Seen) s = ~0u;
  return keep();
}

void GLBackend::Compute_Groups(uint32_t dirty) {
  const DeviceState& s = D.S;
  if (dirty & DIRTY_XFORM) {
    const D3DMATRIX wv = Multiply(s.World, s.View);
    Copy_Matrix(wv, U.WV);
    Normal_Matrix(wv, U.Nrm);
    ++Gen[G_XFORM];
    if (std::memcmp(U.Proj, &s.Proj.m[0][0], 64) != 0) {
      Copy_Matrix(s.Proj, U.Proj);
      ++Gen[G_PROJ];
    }
  }
  if (dirty & (DIRTY_VIEWPORT | DIRTY_TARGET)) {
    const D3DVIEWPORT8& vp = s.Viewport;
    U.VP[0] = 1.0f / float(std::max(1u, vp.Width));
    U.VP[1] = 1.0f / float(std::max(1u, vp.Height));
    U.VP[2] = U.VP[3] = 0;
    U.VPR[0] = float(vp.X);
    U.VPR[1] = float(vp.Y);
    U.VPR[2] = float(std::max(1u, vp.Width));
    U.VPR[3] = float(std::max(1u, vp.Height));
    ++Gen[G_VP];
  }
  if (dirty & DIRTY_TEXMAT) {
    for (int i = 0; i < 8; ++i) Copy_Matrix(s.TexM[i], U.TM[i]);
    ++Gen[G_TEXMAT];
  }
  if (dirty & DIRTY_MATERIAL) {
    const D3DMATERIAL8& m = s.Material;
    std::memcpy(U.MD, &m.Diffuse, 16);
    std::memcpy(U.MA, &m.Ambient, 16);
    std::memcpy(U.MS, &m.Specular, 16);
    std::memcpy(U.ME, &m.Emissive, 16);
    U.MP = m.Power;
    ++Gen[G_MAT];
  }
  if (dirty & (DIRTY_LIGHTS | DIRTY_PROGRAM)) {
    Color_To_Vec(s.RS[D3DRS_AMBIENT], U.GA);
    int n = 0;
    for (const auto& [index, slot] : s.Lights) {
      if (!slot.Enabled) continue;
      if (n == 8) break;
      const D3DLIGHT8& l = slot.Light;
      std::memcpy(U.LD[n], &l.Diffuse, 16);
      std::memcpy(U.LS[n], &l.Specular, 16);
      std::memcpy(U.LA[n], &l.Ambient, 16);
      const D3DMATRIX& v = s.View;
      const float px = l.Position.x, py = l.Position.y, pz = l.Position.z;
      U.LP[n][0] = px * v._11 + py * v._21 + pz * v._31 + v._41;
      U.LP[n][1] = px * v._12 + py * v._22 + pz * v._32 + v._42;
      U.LP[n][2] = px * v._13 + py * v._23 + pz * v._33 + v._43;
      U.LP[n][3] = 1;
      const float dx = l.Direction.x, dy = l.Direction.y, dz = l.Direction.z;
      float ex = dx * v._11 + dy * v._21 + dz * v._31, ey = dx * v._12 + dy * v._22 + dz * v._32,
            ez = dx * v._13 + dy * v._23 + dz * v._33;
      const float len = std::sqrt(ex * ex + ey * ey + ez * ez);
      if (len > 0) {
        ex /= len;
        ey /= len;
        ez /= len;
      }
      // Directional lights: the direction towards the light; spots: the direction of the cone.
      const float sign = l.Type == D3DLIGHT_DIRECTIONAL ? -1.0f : 1.0f;
      U.LDir[n][0] = sign * ex;
      U.LDir[n][1] = sign * ey;
      U.LDir[n][2] = sign * ez;
      U.LDir[n][3] = 0;
      U.LAtt[n][0] = l.Attenuation0;
      U.LAtt[n][1] = l.Attenuation1;
      U.LAtt[n][2] = l.Attenuation2;
      U.LAtt[n][3] = l.Range;
      U.LSpot[n][0] = std::cos(l.Theta * 0.5f);
      U.LSpot[n][1] = std::cos(l.Phi * 0.5f);
      U.LSpot[n][2] = l.Falloff;
      U.LSpot[n][3] = 0;
      ++n;
    }
    ++Gen[G_LIGHT];
  }
  if (dirty & DIRTY_FOGPARAM) {
    const float start = std::bit_cast<float>(s.RS[D3DRS_FOGSTART]), end = std::bit_cast<float>(s.RS[D3DRS_FOGEND]);
    U.FogP[0] = start;
    U.FogP[1] = end;
    U.FogP[2] = std::bit_cast<float>(s.RS[D3DRS_FOGDENSITY]);
    U.FogP[3] = end != start ? 1.0f / (end - start) : 0.0f;
    Color_To_Vec(s.RS[D3DRS_FOGCOLOR], U.FogC);
    ++Gen[G_FOG];
  }
  if (dirty & DIRTY_TFACTOR) {
    Color_To_Vec(s.RS[D3DRS_TEXTUREFACTOR], U.TF);
    ++Gen[G_TF];
  }
  if (dirty & DIRTY_ALPHAREF) {
    U.AR = float(s.RS[D3DRS_ALPHAREF] & 0xFF);
    ++Gen[G_AR];
  }
  if (dirty & DIRTY_VSCONST) ++Gen[G_VSC];
  if (dirty & DIRTY_PSCONST) ++Gen[G_PSC];
}

void GLBackend::Upload_Uniforms(Program& p) {
  // True once for each group whose values changed since this program last received them.
  auto changed = [&](Group g) {
    if (p.Seen[g] == Gen[g]) return false;
    p.Seen[g] = Gen[g];
    return true;
  };
  auto vec4 = [](GLint loc, GLsizei count, const float* v) {
    if (loc >= 0) glUniform4fv(loc, count, v);
  };
  if (changed(G_XFORM)) {
    if (p.uWV >= 0) glUniformMatrix4fv(p.uWV, 1, GL_FALSE, U.WV);
    if (p.uNrm >= 0) glUniformMatrix3fv(p.uNrm, 1, GL_FALSE, U.Nrm);
  }
  if (changed(G_PROJ)) {
    if (p.uProj >= 0) glUniformMatrix4fv(p.uProj, 1, GL_FALSE, U.Proj);
  }
  if (changed(G_VP)) {
    vec4(p.uVP, 1, U.VP);
    vec4(p.uVPR, 1, U.VPR);
  }
  if (changed(G_TEXMAT)) {
    if (p.uTM >= 0) glUniformMatrix4fv(p.uTM, 8, GL_FALSE, &U.TM[0][0]);
  }
  if (changed(G_MAT)) {
    vec4(p.uMD, 1, U.MD);
    vec4(p.uMA, 1, U.MA);
    vec4(p.uMS, 1, U.MS);
    vec4(p.uME, 1, U.ME);
    if (p.uMP >= 0) glUniform1f(p.uMP, U.MP);
  }
  if (changed(G_LIGHT)) {
    vec4(p.uGA, 1, U.GA);
    vec4(p.uLD, 8, &U.LD[0][0]);
    vec4(p.uLS, 8, &U.LS[0][0]);
    vec4(p.uLA, 8, &U.LA[0][0]);
    vec4(p.uLP, 8, &U.LP[0][0]);
    vec4(p.uLDir, 8, &U.LDir[0][0]);
    vec4(p.uLAtt, 8, &U.LAtt[0][0]);
    vec4(p.uLSpot, 8, &U.LSpot[0][0]);
  }
  if (changed(G_FOG)) {
    vec4(p.uFogP, 1, U.FogP);
    vec4(p.uFogC, 1, U.FogC);
  }
  if (changed(G_TF)) {
    vec4(p.uTF, 1, U.TF);
  }
  if (changed(G_AR)) {
    if (p.uAR >= 0) glUniform1f(p.uAR, U.AR);
  }
  if (changed(G_VSC)) {
    vec4(p.uVC, 96, &D.S.VSConst[0][0]);
  }
  if (changed(G_PSC)) {
    vec4(p.uPC, 8, &D.S.PSConst[0][0]);
  }
}

namespace {

// What a stage asks of its sampler: address modes, filters, border colour, anisotropy.
void Wanted_Sampler(const DWORD* tss, DWORD want[8]) {
  want[0] = tss[D3DTSS_ADDRESSU];
  want[1] = tss[D3DTSS_ADDRESSV];
  want[2] = tss[D3DTSS_ADDRESSW];
  want[3] = tss[D3DTSS_MAGFILTER];
  want[4] = tss[D3DTSS_MINFILTER];
  want[5] = tss[D3DTSS_MIPFILTER];
  want[6] = tss[D3DTSS_BORDERCOLOR];
  want[7] = (want[4] == D3DTEXF_ANISOTROPIC || want[3] == D3DTEXF_ANISOTROPIC) ? tss[D3DTSS_MAXANISOTROPY] : 1;
}

template <class SetI, class SetF, class SetFv>
void Send_Sampler(const DWORD want[8], bool aniso, float max_aniso, SetI seti, SetF setf, SetFv setfv) {
  seti(GL_TEXTURE_WRAP_S, GLint(Gl_Address(want[0])));
  seti(GL_TEXTURE_WRAP_T, GLint(Gl_Address(want[1])));
  seti(GL_TEXTURE_WRAP_R, GLint(Gl_Address(want[2])));
  const bool mag_linear = want[3] >= D3DTEXF_LINEAR, min_linear = want[4] >= D3DTEXF_LINEAR;
  seti(GL_TEXTURE_MAG_FILTER, mag_linear ? GL_LINEAR : GL_NEAREST);
  GLint minf;
  if (want[5] == D3DTEXF_NONE)
    minf = min_linear ? GL_LINEAR : GL_NEAREST;
  else if (want[5] == D3DTEXF_POINT)
    minf = min_linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  else
    minf = min_linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  seti(GL_TEXTURE_MIN_FILTER, minf);
  float border[4];
  Color_To_Vec(want[6], border);
  setfv(GL_TEXTURE_BORDER_COLOR, border);
  if (aniso) setf(GL_TEXTURE_MAX_ANISOTROPY_EXT, std::clamp(float(want[7]), 1.0f, max_aniso));
}

}  // namespace

void GLBackend::Apply_Samplers(int stage, TexCommon& t, bool own_sampler) {
  // Filtering and addressing normally go on the texture object, which the card handles fastest.
  // A texture bound to two stages that want different sampling gets a sampler object on the later
  // stage.
  DWORD want[8];
  Wanted_Sampler(D.S.TSS[stage], want);
  const GLuint unit = GLuint(stage);
  if (own_sampler) {
    DWORD* have = SamplerState[stage];
    if (std::memcmp(want, have, sizeof(want)) != 0) {
      const GLuint smp = Samplers[stage];
      Send_Sampler(
          want, Aniso, MaxAniso, [&](GLenum n, GLint v) { glSamplerParameteri(smp, n, v); },
          [&](GLenum n, GLfloat v) { glSamplerParameterf(smp, n, v); },
          [&](GLenum n, const GLfloat* v) { glSamplerParameterfv(smp, n, v); });
      std::memcpy(have, want, sizeof(want));
    }
    if (!UnitSampler[stage]) {
      glBindSampler(unit, Samplers[stage]);
      UnitSampler[stage] = true;
    }
  } else {
    if (UnitSampler[stage]) {
      glBindSampler(unit, 0);
      UnitSampler[stage] = false;
    }
    if (std::memcmp(want, t.Applied, sizeof(want)) != 0) {
      const GLenum target = Texture_Target(t);
      Send_Sampler(
          want, Aniso, MaxAniso, [&](GLenum n, GLint v) { glTexParameteri(target, n, v); },
          [&](GLenum n, GLfloat v) { glTexParameterf(target, n, v); },
          [&](GLenum n, const GLfloat* v) { glTexParameterfv(target, n, v); });
      std::memcpy(t.Applied, want, sizeof(want));
    }
  }
  // The most detailed level used: the stage's limit or the texture's own (managed textures).
  const DWORD base = std::min<DWORD>(std::max<DWORD>(D.S.TSS[stage][D3DTSS_MAXMIPLEVEL], t.Lod), t.Levels - 1);
  if (t.BaseLevel != base) {
    glTexParameteri(Texture_Target(t), GL_TEXTURE_BASE_LEVEL, GLint(base));
    t.BaseLevel = base;
  }
}

void GLBackend::Prepare_Draw() {
  DeviceState& s = D.S;
  const uint32_t dirty = s.Dirty;
  s.Dirty = 0;
  if (dirty & DIRTY_TARGET) {
    BoundFbo = ~0u;
    Bind_Target();
  } else if (BoundFbo == ~0u) {
    Bind_Target();
  }
  if (dirty & (DIRTY_VIEWPORT | DIRTY_TARGET)) {
    glViewport(GLint(s.Viewport.X), GLint(s.Viewport.Y), GLsizei(s.Viewport.Width), GLsizei(s.Viewport.Height));
    glDepthRange(s.Viewport.MinZ, s.Viewport.MaxZ);
  }
  const DWORD* rs = s.RS;
  if (dirty & (DIRTY_DEPTH | DIRTY_TARGET)) {
    if (rs[D3DRS_ZENABLE] && s.DepthTarget) {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(Gl_Compare(rs[D3DRS_ZFUNC]));
      glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    } else {
      glDisable(GL_DEPTH_TEST);
      glDepthMask(GL_FALSE);
    }
  }
  if (dirty & (DIRTY_STENCIL | DIRTY_TARGET)) {
    if (rs[D3DRS_STENCILENABLE] && s.DepthTarget && Find_Format(s.DepthTarget->Format)->Stencil) {
      glEnable(GL_STENCIL_TEST);
      glStencilFunc(Gl_Compare(rs[D3DRS_STENCILFUNC]), GLint(rs[D3DRS_STENCILREF] & 0xFF), rs[D3DRS_STENCILMASK] & 0xFF);
      glStencilOp(Gl_Stencil_Op(rs[D3DRS_STENCILFAIL]), Gl_Stencil_Op(rs[D3DRS_STENCILZFAIL]),
                  Gl_Stencil_Op(rs[D3DRS_STENCILPASS]));
      glStencilMask(rs[D3DRS_STENCILWRITEMASK] & 0xFF);
    } else {
      glDisable(GL_STENCIL_TEST);
    }
  }
  if (dirty & DIRTY_BLEND) {
    if (rs[D3DRS_ALPHABLENDENABLE]) {
      glEnable(GL_BLEND);
      DWORD sb = rs[D3DRS_SRCBLEND], db = rs[D3DRS_DESTBLEND];
      if (sb == D3DBLEND_BOTHSRCALPHA) {
        sb = D3DBLEND_SRCALPHA;
        db = D3DBLEND_INVSRCALPHA;
      } else if (sb == D3DBLEND_BOTHINVSRCALPHA) {
        sb = D3DBLEND_INVSRCALPHA;
        db = D3DBLEND_SRCALPHA;
      }
      glBlendFunc(Gl_Blend(sb), Gl_Blend(db));
      GLenum eq = GL_FUNC_ADD;
      switch (rs[D3DRS_BLENDOP]) {
        case D3DBLENDOP_SUBTRACT: eq = GL_FUNC_SUBTRACT; break;
        case D3DBLENDOP_REVSUBTRACT: eq = GL_FUNC_REVERSE_SUBTRACT; break;
        case D3DBLENDOP_MIN: eq = GL_MIN; break;
        case D3DBLENDOP_MAX: eq = GL_MAX; break;
        default: break;
      }
      glBlendEquation(eq);
    } else {
      glDisable(GL_BLEND);
    }
  }
  if (dirty & DIRTY_RASTER) {
    // Rows are stored top first, so a triangle clockwise on the screen is counter-clockwise to GL.
    switch (rs[D3DRS_CULLMODE]) {
      case D3DCULL_CW:
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);
        break;
      case D3DCULL_CCW:
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(GL_BACK);
        break;
      default: glDisable(GL_CULL_FACE); break;
    }
    const DWORD fill = rs[D3DRS_FILLMODE];
    glPolygonMode(GL_FRONT_AND_BACK, fill == D3DFILL_POINT ? GL_POINT : fill == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);
    const DWORD bias = rs[D3DRS_ZBIAS];
    if (bias) {
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(-0.25f * float(bias), -4.0f * float(bias));
    } else {
      glDisable(GL_POLYGON_OFFSET_FILL);
    }
    const DWORD cw = rs[D3DRS_COLORWRITEENABLE];
    glColorMask(cw & 1 ? GL_TRUE : GL_FALSE, cw & 2 ? GL_TRUE : GL_FALSE, cw & 4 ? GL_TRUE : GL_FALSE,
                cw & 8 ? GL_TRUE : GL_FALSE);
  }
  if (dirty & DIRTY_PROGRAM) {
    Build_Program_Key(s, &CurKey);
    Program* p = Program_For(CurKey);
    if (p != Cur) {
      Cur = p;
      glUseProgram(p->Failed ? 0 : p->Id);
    }
  }
  Compute_Groups(dirty);
  if (Cur && !Cur->Failed) Upload_Uniforms(*Cur);
  if (dirty & (DIRTY_TEXTURES | DIRTY_SAMPLERS | DIRTY_PROGRAM)) {
    for (int i = 0; i < 8; ++i) {
      TexCommon* t = Tex_Of(s.Textures[i]);
      const GLuint name = t ? t->GlTex : 0;
      const GLenum target = t ? Texture_Target(*t) : GL_TEXTURE_2D;
      if (UnitTex[i] != name || UnitTarget[i] != target) {
        glActiveTexture(GL_TEXTURE0 + GLenum(i));
        if (UnitTex[i] && UnitTarget[i] != target) glBindTexture(UnitTarget[i], 0);
        glBindTexture(target, name);
        UnitTex[i] = name;
        UnitTarget[i] = target;
      }
      if (t && t->GlTex) {
        bool shared = false;
        for (int j = 0; j < i; ++j) {
          if (s.Textures[j] != s.Textures[i]) continue;
          DWORD a[8], b[8];
          Wanted_Sampler(s.TSS[i], a);
          Wanted_Sampler(s.TSS[j], b);
          if (std::memcmp(a, b, sizeof(a)) != 0) shared = true;
        }
        glActiveTexture(GL_TEXTURE0 + GLenum(i));
        Apply_Samplers(i, *t, shared);
      } else if (UnitSampler[i]) {
        glBindSampler(GLuint(i), 0);
        UnitSampler[i] = false;
      }
    }
  }
}

void GLBackend::Setup_Attributes(const uint8_t* base, UINT stride, GLuint vbo) {
  const AttribState now{vbo, stride, reinterpret_cast<size_t>(base), D.S.VertexShader};
  if (vbo != ScratchVbo && now == LastAttribs) return;
  LastAttribs = vbo == ScratchVbo ? AttribState{} : now;
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  uint32_t want = 0;
  auto attr = [&](unsigned loc, GLint size, GLenum type, bool norm, size_t off) {
    // With a buffer bound, GL takes the "pointer" as an offset into it: add as integers, since base
    // is then null and pointer arithmetic on null is undefined.
    const void* where = reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(base) + off);
    glVertexAttribPointer(loc, size, type, norm ? GL_TRUE : GL_FALSE, GLsizei(stride), where);
    want |= 1u << loc;
  };
  const DeviceState& s = D.S;
  if (DeviceImpl::Is_Shader_Handle(s.VertexShader)) {
    // Programmable: the declaration maps stream-0 offsets to input registers.
    if (const ShaderRecord* rec = D.Find_Shader(s.VertexShader)) {
      For_Each_Declared_Element(rec->Declaration, [&](UINT stream, size_t off, DWORD type, DWORD reg) {
        if (stream != 0) return;
        switch (type) {
          case D3DVSDT_FLOAT1: attr(reg, 1, GL_FLOAT, false, off); break;
          case D3DVSDT_FLOAT2: attr(reg, 2, GL_FLOAT, false, off); break;
          case D3DVSDT_FLOAT3: attr(reg, 3, GL_FLOAT, false, off); break;
          case D3DVSDT_FLOAT4: attr(reg, 4, GL_FLOAT, false, off); break;
          case D3DVSDT_D3DCOLOR: attr(reg, GL_BGRA, GL_UNSIGNED_BYTE, true, off); break;
          case D3DVSDT_UBYTE4: attr(reg, 4, GL_UNSIGNED_BYTE, false, off); break;
          case D3DVSDT_SHORT2: attr(reg, 2, GL_SHORT, false, off); break;
          default: attr(reg, 4, GL_SHORT, false, off); break;
        }
      });
    }
  } else {
    const DWORD fvf = s.VertexShader;
    size_t off = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
      case D3DFVF_XYZRHW: attr(ATTR_POSITION, 4, GL_FLOAT, false, 0); off = 16; break;
      case D3DFVF_XYZ: attr(ATTR_POSITION, 3, GL_FLOAT, false, 0); off = 12; break;
      default:
        attr(ATTR_POSITION, 3, GL_FLOAT, false, 0);
        off = 12 + 4 * (((fvf & D3DFVF_POSITION_MASK) - D3DFVF_XYZB1) / 2 + 1);
        break;
    }
    if (fvf & D3DFVF_NORMAL) {
      attr(ATTR_NORMAL, 3, GL_FLOAT, false, off);
      off += 12;
    }
    if (fvf & D3DFVF_PSIZE) off += 4;
    if (fvf & D3DFVF_DIFFUSE) {
      attr(ATTR_DIFFUSE, 4, GL_UNSIGNED_BYTE, true, off);
      off += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
      attr(ATTR_SPECULAR, 4, GL_UNSIGNED_BYTE, true, off);
      off += 4;
    }
    const UINT ntex = std::min<UINT>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
    static const GLint dims[4] = {2, 3, 4, 1};
    for (UINT i = 0; i < ntex; ++i) {
      const GLint n = dims[(fvf >> (16 + 2 * i)) & 3];
      attr(ATTR_TEX0 + i, n, GL_FLOAT, false, off);
      off += size_t(n) * 4;
    }
  }
  const uint32_t change = want ^ EnabledAttribs;
  for (unsigned i = 0; i < ATTR_COUNT; ++i) {
    if (!(change & (1u << i))) continue;
    if (want & (1u << i))
      glEnableVertexAttribArray(i);
    else
      glDisableVertexAttribArray(i);
  }
  EnabledAttribs = want;
}

void GLBackend::Draw(D3DPRIMITIVETYPE type, UINT start, UINT prim_count, bool indexed, UINT min_index,
                     UINT num_vertices, const UserData* user) {
  Current();
  Prepare_Draw();
  if (!Cur || Cur->Failed) return;
  const DeviceState& s = D.S;
  const UINT elements = Elements_Of(type, prim_count);
  const GLenum mode = Gl_Mode(type);
  if (user) {
    glBindBuffer(GL_ARRAY_BUFFER, ScratchVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(user->VertexBytes), user->Vertices, GL_STREAM_DRAW);
    Setup_Attributes(nullptr, user->Stride, ScratchVbo);
    if (indexed) {
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ScratchIbo);
      BoundIbo = ScratchIbo;
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(user->IndexBytes), user->Indices, GL_STREAM_DRAW);
      glDrawRangeElements(mode, min_index, min_index + num_vertices - 1, GLsizei(elements),
                          user->Index32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr);
    } else {
      glDrawArrays(mode, 0, GLsizei(elements));
    }
    D.S.Dirty |= DIRTY_STREAMS;
    return;
  }
  VertexBufferImpl* vb = s.Stream[0];
  if (!vb) return;
  Ensure_Buffer(vb->B);
  const size_t base = indexed ? size_t(s.BaseVertex) * s.Stride[0] : 0;
  Setup_Attributes(reinterpret_cast<const uint8_t*>(base), s.Stride[0], vb->B.GlBuf);
  if (indexed) {
    IndexBufferImpl* ib = s.Indices;
    Ensure_Buffer(ib->B);
    if (BoundIbo != ib->B.GlBuf) {
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->B.GlBuf);
      BoundIbo = ib->B.GlBuf;
    }
    const bool i32 = ib->B.Format == D3DFMT_INDEX32;
    glDrawRangeElements(mode, min_index, min_index + num_vertices - 1, GLsizei(elements),
                        i32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                        reinterpret_cast<const void*>(size_t(start) * (i32 ? 4 : 2)));
  } else {
    glDrawArrays(mode, GLint(start), GLsizei(elements));
  }
}

}  // namespace

std::unique_ptr<Backend> Make_GL_Backend(DeviceImpl& dev) { return std::make_unique<GLBackend>(dev); }

}  // namespace plat::d3d8
