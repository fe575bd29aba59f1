#pragma once
// Inside of the OpenGL backend of the 3D device: the backend object and what its parts share. Not
// for use outside platform/d3d8.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>

#include <chrono>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/d3d8/d3d8_device.h"
#include "platform/d3d8/gl_program.h"

namespace plat::d3d8::gl {

struct GlFormat {
  GLenum Internal, Format, Type;
  GLint Swizzle[4];
  bool Compressed;
};

// The card's format of a texture or surface format; DXT without `s3tc` is decoded to 32-bit pixels.
GlFormat Gl_Format_Of(D3DFORMAT f, bool s3tc);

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

inline void Color_To_Vec(D3DCOLOR c, float* v) {
  v[0] = float((c >> 16) & 0xFF) / 255.0f;
  v[1] = float((c >> 8) & 0xFF) / 255.0f;
  v[2] = float(c & 0xFF) / 255.0f;
  v[3] = float(c >> 24) / 255.0f;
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
  void Keep_Under_Overlay() override;
  bool Read_Front_Under_Overlay(uint32_t* argb, UINT width, UINT height) override;
  void Read_Front(uint32_t* argb, UINT width, UINT height) override;
  bool Read_Back(uint32_t* argb, UINT width, UINT height) override;
  void Set_Gamma(const D3DGAMMARAMP* ramp) override;
  bool Gamma_On_Display() const override { return GammaOn; }
  void Shader_Deleted(DWORD handle) override;
  void Window_Size(UINT* w, UINT* h) override;
  void Client_Rect(RECT* r) override;
  bool Save_Layer(int slot, SurfaceImpl& color, SurfaceImpl& depth) override;
  bool Restore_Layer(int slot, SurfaceImpl& color, SurfaceImpl& depth) override;
  bool Restore_Layer_Part(int slot, SurfaceImpl& color, SurfaceImpl& depth, const RECT& area) override;
  bool Update_Layer(int slot, SurfaceImpl& color, SurfaceImpl& depth, const RECT& area) override;
  void Clip_To(const RECT* area) override;

  // The window the device draws into (null for a device on a hidden window of its own).
  SDL_Window* Shown_Window() const { return OwnWindow ? nullptr : Win; }
  // The last presented frame (plat::d3d8::Read_Presented_Picture); false when there is none.
  // With under_overlay, without what the frame drew over it after Keep_Under_Overlay (the pointer).
  bool Presented_Picture(std::vector<uint32_t>& argb, int& width, int& height, bool under_overlay);
  // Puts the last presented frame into the window again and shows it (plat::d3d8::Show_Presented_Picture);
  // false when there is none or the window is not shown.
  bool Show_Kept_Frame();
  // The back buffer's size when the device fits its picture to the window (full screen on the
  // display's own mode; plat::d3d8::Fitted_Picture_Size); false when the picture fills the window.
  bool Fitted_Size(int& width, int& height) const;

 private:
  void Enter_Full_Screen();
  // The window is shown (neither hidden nor minimised): a present reaches it.
  bool Window_Shown() const;
  // Copies w by h pixels of the framebuffer bound for reading into the window's drawable, turned upright
  // and brought to its size: stretched over it in a window, fitted to it in full screen (black around).
  void Blit_To_Window(UINT w, UINT h);
  void Current() {
    if (Ctx && SDL_GL_GetCurrentContext() != Ctx) SDL_GL_MakeCurrent(Win, Ctx);
  }
  GLuint Fbo_For(SurfaceImpl* color, SurfaceImpl* depth);
  // Called before the back buffer `s` is drawn into, uploaded to or read: when it still holds the
  // frame a flipping chain presented, that frame becomes the front buffer (the two textures trade
  // places; nothing is copied). The other swap effects copy at the present and leave nothing here.
  void Keep_Front(SurfaceImpl* s);
  // The front-buffer texture, made or remade to match the back buffer `bb`.
  void Make_Front_Texture(const SurfaceImpl& bb);
  // A texture that takes copies of the back buffer `bb`, made or remade to match it.
  void Make_Copy_Texture(GLuint& tex, UINT& w, UINT& h, D3DFORMAT& format, const SurfaceImpl& bb);
  // Copies the back buffer's pixels into a texture of its size; leaves no framebuffer bound.
  void Copy_Back_Buffer(SurfaceImpl& bb, GLuint tex);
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
  bool SharedHidden = false;  // the window and context are the shared hidden pair
  SDL_GLContext Ctx = nullptr;
  bool S3tc = false, Aniso = false, CopyImage = false;
  float MaxAniso = 1.0f;
  Uint16 SavedGamma[3][256];
  bool GammaSaved = false, GammaSet = false;
  // Presenting waits for the vertical blanks the presentation parameters ask for: the swap interval
  // given to the driver, and the time a present is due when the driver does not wait itself.
  int SwapIntervalSet = -1;
  std::chrono::steady_clock::time_point NextPresent{}, SwapStarted{};
  void Pace_Present(bool before_swap);
  bool GammaOn = false;  // the device's ramp is meant to be on the display
  GLuint FrontTex = 0, ReadFbo = 0, ScratchVbo = 0, ScratchIbo = 0;
  UINT FrontW = 0, FrontH = 0;
  D3DFORMAT FrontFormat = D3DFMT_UNKNOWN;
  bool HaveFront = false;
  // The frame under its overlay (Keep_Under_Overlay): kept in this frame, and held by the presented one.
  GLuint UnderTex = 0;
  UINT UnderW = 0, UnderH = 0;
  D3DFORMAT UnderFormat = D3DFMT_UNKNOWN;
  bool UnderKept = false, HaveUnder = false;
  // The surface whose texture still holds the presented frame (not touched since), else null.
  SurfaceImpl* FrontIn = nullptr;
  // Framebuffer objects by colour surface, depth surface and the colour surface's texture (the back
  // buffer's texture changes as it trades places with the front buffer's).
  std::map<std::tuple<const SurfaceImpl*, const SurfaceImpl*, GLuint>, GLuint> Fbos;
  GLuint BoundFbo = ~0u;
  std::unordered_map<ProgramKey, std::unique_ptr<Program>, ProgramKeyHash> Programs;
  Program* Cur = nullptr;
  ProgramKey CurKey{};
  uint32_t Gen[G_COUNT] = {};
  UniformValues U{};
  GLuint UnitTex[8] = {};
  // Unit 0 now holds a texture of the backend's own work (uploads, copies, the kept frame): the stage
  // textures are bound again at the next draw.
  void Unit0_Taken() {
    UnitTex[0] = 0;
    D.S.Dirty |= DIRTY_TEXTURES;
  }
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
  // The kept layers' copies by slot (Save_Layer).
  struct LayerCopy {
    GLuint Color = 0, Depth = 0;
    UINT Width = 0, Height = 0;
    D3DFORMAT ColorFormat = D3DFMT_UNKNOWN, DepthFormat = D3DFMT_UNKNOWN;
    bool Valid = false;
  };
  std::map<int, LayerCopy> LayerCopies;
  void Drop_Layer_Copies();
  // Copies `area` (clamped to the surfaces) from the surfaces into the slot's copy or back; false
  // when the slot has no copy that matches them.
  bool Copy_Layer_Part(int slot, SurfaceImpl& color, SurfaceImpl& depth, const RECT& area, bool into_copy);
  // Clip_To's area, while one is set.
  bool Clipped = false;
  RECT Clip{};
};

}  // namespace plat::d3d8::gl
