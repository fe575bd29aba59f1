// The OpenGL backend of the 3D device: an SDL window with an OpenGL compatibility context,
// framebuffer objects for the back buffer and every render target (rows stored top first, as
// Direct3D addresses them), generated programs for the fixed-function state, and the uploads of
// locked resources.

#include "platform/d3d8/gl_backend.h"
#include "platform/d3d8/presented_picture.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "base/report/debug_report.h"

namespace plat::d3d8::gl {

namespace {

// Devices made without a window take turns on one hidden window and its context: a context costs
// the driver far more than a device's own objects, and tests make a device for every case. A
// device that finds the pair taken makes its own, as before.
struct HiddenContext {
  std::mutex Lock;
  SDL_Window* Win = nullptr;
  SDL_GLContext Ctx = nullptr;
  bool InUse = false;
};

HiddenContext& Hidden() {
  static HiddenContext h;
  return h;
}

// Takes the shared pair, making it on first use; false when another device holds it.
bool Take_Hidden_Context(SDL_Window** win, SDL_GLContext* ctx) {
  HiddenContext& h = Hidden();
  std::lock_guard<std::mutex> lock(h.Lock);
  if (h.InUse) return false;
  if (!h.Win) {
    // The pair outlives every factory: its own hold on the video system keeps the window alive.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    h.Win = SDL_CreateWindow("Tessival", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 64, 64,
                             SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    h.Ctx = h.Win ? SDL_GL_CreateContext(h.Win) : nullptr;
    if (!h.Ctx) {
      if (h.Win) SDL_DestroyWindow(h.Win);
      h.Win = nullptr;
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return false;
    }
  }
  h.InUse = true;
  *win = h.Win;
  *ctx = h.Ctx;
  return true;
}

// The devices drawing into a window of the program, for Read_Presented_Picture.
std::mutex& Window_Devices_Lock() {
  static std::mutex lock;
  return lock;
}
std::vector<GLBackend*>& Window_Devices() {
  static std::vector<GLBackend*> devices;
  return devices;
}

void Give_Back_Hidden_Context() {
  HiddenContext& h = Hidden();
  std::lock_guard<std::mutex> lock(h.Lock);
  h.InUse = false;
}

// Puts the state a device relies on back to the context's defaults, whatever the device before
// left: no program, target, buffers, textures or samplers bound, no vertex arrays enabled, every
// test and mask as a new context has them.
void Clean_Context_State() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glUseProgram(0);
  GLint attribs = 16;
  glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attribs);
  for (GLint i = 0; i < attribs; ++i) glDisableVertexAttribArray(GLuint(i));
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  for (GLuint i = 0; i < 8; ++i) {
    glActiveTexture(GL_TEXTURE0 + i);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glBindSampler(i, 0);
  }
  glActiveTexture(GL_TEXTURE0);
  for (GLenum cap : {GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE, GL_SCISSOR_TEST, GL_POLYGON_OFFSET_FILL})
    glDisable(cap);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(~0u);
  glDepthFunc(GL_LESS);
  glStencilFunc(GL_ALWAYS, 0, ~0u);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  glBlendFunc(GL_ONE, GL_ZERO);
  glBlendEquation(GL_FUNC_ADD);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glPolygonOffset(0, 0);
  glFrontFace(GL_CCW);
  glCullFace(GL_BACK);
  glDepthRange(0, 1);
  glClearColor(0, 0, 0, 0);
  glClearDepth(1);
  glClearStencil(0);
}

}  // namespace

GLBackend::~GLBackend() {
  {
    std::lock_guard<std::mutex> hold(Window_Devices_Lock());
    auto& devices = Window_Devices();
    devices.erase(std::remove(devices.begin(), devices.end(), this), devices.end());
  }
  if (!Ctx) {
    if (OwnWindow && Win) SDL_DestroyWindow(Win);
    return;
  }
  Current();
  for (auto& [k, p] : Programs)
    if (p->Id) glDeleteProgram(p->Id);
  for (auto& [k, f] : Fbos) glDeleteFramebuffers(1, &f);
  if (FrontTex) glDeleteTextures(1, &FrontTex);
  if (UnderTex) glDeleteTextures(1, &UnderTex);
  Drop_Layer_Copies();
  glDeleteSamplers(8, Samplers);
  if (ReadFbo) glDeleteFramebuffers(1, &ReadFbo);
  if (ScratchVbo) glDeleteBuffers(1, &ScratchVbo);
  if (ScratchIbo) glDeleteBuffers(1, &ScratchIbo);
  Set_Gamma(nullptr);
  SDL_GL_MakeCurrent(Win, nullptr);  // free for a device on another thread
  if (SharedHidden) {
    Give_Back_Hidden_Context();
    return;
  }
  SDL_GL_DeleteContext(Ctx);
  if (OwnWindow && Win) SDL_DestroyWindow(Win);
}

void GLBackend::Window_Size(UINT* w, UINT* h) {
  int iw = 0, ih = 0;
  if (SDL_Window* win = static_cast<SDL_Window*>(SDL_Window_From_Handle(D.PP.hDeviceWindow))) SDL_GetWindowSize(win, &iw, &ih);
  *w = UINT(std::max(iw, 0));
  *h = UINT(std::max(ih, 0));
}

void GLBackend::Client_Rect(RECT* r) {
  *r = {0, 0, LONG(D.PP.BackBufferWidth), LONG(D.PP.BackBufferHeight)};
  if (OwnWindow || !D.PP.Windowed) return;
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(Win, &x, &y);
  SDL_GetWindowSize(Win, &w, &h);
  *r = {LONG(x), LONG(y), LONG(x + w), LONG(y + h)};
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
  if (!Win && Take_Hidden_Context(&Win, &Ctx)) {
    OwnWindow = SharedHidden = true;
    SDL_SetWindowSize(Win, int(pp.BackBufferWidth), int(pp.BackBufferHeight));
  } else if (!Win) {
    Win = SDL_CreateWindow("Tessival", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, int(pp.BackBufferWidth),
                           int(pp.BackBufferHeight), SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!Win) {
      DEBUG_WARN("3D device", ": no window: %s", SDL_GetError());
      return false;
    }
    OwnWindow = true;
  }
  if (!Ctx) Ctx = SDL_GL_CreateContext(Win);
  if (!Ctx) {
    DEBUG_WARN("3D device", ": no OpenGL context: %s", SDL_GetError());
    return false;
  }
  SDL_GL_MakeCurrent(Win, Ctx);
  if (SharedHidden) Clean_Context_State();
  GLint major = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  if (major < 3) {
    DEBUG_WARN("3D device", ": OpenGL 3.0 or later is needed, the context offers %s",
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
  if (SDL_GetWindowGammaRamp(Win, SavedGamma[0], SavedGamma[1], SavedGamma[2]) == 0) GammaSaved = true;
  if (!pp.Windowed && !OwnWindow)
    Enter_Full_Screen();
  else if (!OwnWindow && (SDL_GetWindowFlags(Win) & SDL_WINDOW_FULLSCREEN) != 0)
    SDL_SetWindowFullscreen(Win, 0);  // a windowed device's window is as large as its picture, as after a reset
  glGenSamplers(8, Samplers);
  std::memset(SamplerState, 0xFF, sizeof(SamplerState));
  glGenFramebuffers(1, &ReadFbo);
  glGenBuffers(1, &ScratchVbo);
  glGenBuffers(1, &ScratchIbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  glDisable(GL_DITHER);
  if (!OwnWindow) {
    std::lock_guard<std::mutex> hold(Window_Devices_Lock());
    Window_Devices().push_back(this);
  }
  return true;
}

void GLBackend::Enter_Full_Screen() {
  // The display keeps its own mode: one of the back buffer's size may not exist (a display with only
  // its desktop's mode), and a window that no window manager places stays where and as large as the
  // desktop had it while SDL reports the mode's size. The window is brought over the whole display
  // before it goes full screen, so that it is as large as SDL says, and the present fits the back
  // buffer to it.
  const Uint32 flags = SDL_GetWindowFlags(Win);
  if ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP) return;
  if (flags & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(Win, 0);
  const int display = SDL_GetWindowDisplayIndex(Win);
  SDL_Rect bounds{};
  if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) == 0 && bounds.w > 0 && bounds.h > 0) {
    SDL_SetWindowPosition(Win, bounds.x, bounds.y);
    SDL_SetWindowSize(Win, bounds.w, bounds.h);
  }
  if (SDL_SetWindowFullscreen(Win, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
    DEBUG_WARN("3D device", ": full screen refused: %s", SDL_GetError());
}

bool GLBackend::Fitted_Size(int& width, int& height) const {
  if (OwnWindow || D.PP.Windowed) return false;
  width = int(D.PP.BackBufferWidth);
  height = int(D.PP.BackBufferHeight);
  return true;
}

bool GLBackend::Reset(const D3DPRESENT_PARAMETERS& pp) {
  Current();
  if (OwnWindow)
    SDL_SetWindowSize(Win, int(pp.BackBufferWidth), int(pp.BackBufferHeight));
  else if (pp.Windowed)
    SDL_SetWindowFullscreen(Win, 0);
  else
    Enter_Full_Screen();
  HaveFront = false;
  HaveUnder = UnderKept = false;
  FrontIn = nullptr;
  BoundFbo = ~0u;
  Drop_Layer_Copies();
  return true;
}

bool GLBackend::Presented_Picture(std::vector<uint32_t>& argb, int& width, int& height, bool under_overlay) {
  if (!HaveFront) return false;
  width = int(FrontIn ? FrontIn->Width : FrontW);
  height = int(FrontIn ? FrontIn->Height : FrontH);
  argb.resize(size_t(width) * size_t(height));
  if (!under_overlay || !Read_Front_Under_Overlay(argb.data(), UINT(width), UINT(height)))
    Read_Front(argb.data(), UINT(width), UINT(height));
  return true;
}

}  // namespace plat::d3d8::gl

namespace plat::d3d8 {

namespace {

// The OpenGL device that draws into the window (the SDL window as its HWND), else null.
gl::GLBackend* Device_On_Window(HWND window) {
  SDL_Window* win = static_cast<SDL_Window*>(SDL_Window_From_Handle(window));
  if (win == nullptr) return nullptr;
  gl::GLBackend* device = nullptr;
  std::lock_guard<std::mutex> hold(gl::Window_Devices_Lock());
  for (gl::GLBackend* d : gl::Window_Devices())
    if (d->Shown_Window() == win) device = d;
  return device;
}

// The OpenGL context current when it is made is current again when it goes.
class CurrentContextKept {
 public:
  CurrentContextKept() : Window(SDL_GL_GetCurrentWindow()), Context(SDL_GL_GetCurrentContext()) {}
  ~CurrentContextKept() {
    if (SDL_GL_GetCurrentContext() != Context) SDL_GL_MakeCurrent(Window, Context);
  }
  CurrentContextKept(const CurrentContextKept&) = delete;
  CurrentContextKept& operator=(const CurrentContextKept&) = delete;

 private:
  SDL_Window* Window;
  SDL_GLContext Context;
};

}  // namespace

namespace {

bool Read_Window_Picture(HWND window, std::vector<uint32_t>& argb, int& width, int& height, bool under_overlay) {
  argb.clear();
  width = height = 0;
  gl::GLBackend* device = Device_On_Window(window);
  if (device == nullptr) return false;
  bool read = false;
  {
    const CurrentContextKept kept;
    read = device->Presented_Picture(argb, width, height, under_overlay);
  }
  for (uint32_t& p : argb) p |= 0xFF000000u;
  return read;
}

}  // namespace

bool Read_Presented_Picture(HWND window, std::vector<uint32_t>& argb, int& width, int& height) {
  return Read_Window_Picture(window, argb, width, height, true);
}

bool Read_Shown_Picture(HWND window, std::vector<uint32_t>& argb, int& width, int& height) {
  return Read_Window_Picture(window, argb, width, height, false);
}

RECT Fitted_Picture(int width, int height, int picture_width, int picture_height) {
  RECT place{0, 0, LONG(std::max(width, 0)), LONG(std::max(height, 0))};
  if (width <= 0 || height <= 0 || picture_width <= 0 || picture_height <= 0) return place;
  int64_t w = width, h = height;
  // The side that limits the picture is filled; the other keeps the picture's shape, to the nearest pixel.
  if (int64_t(width) * picture_height <= int64_t(height) * picture_width)
    h = (int64_t(width) * picture_height * 2 + picture_width) / (int64_t(picture_width) * 2);
  else
    w = (int64_t(height) * picture_width * 2 + picture_height) / (int64_t(picture_height) * 2);
  place.left = LONG((width - w) / 2);
  place.top = LONG((height - h) / 2);
  place.right = LONG(place.left + w);
  place.bottom = LONG(place.top + h);
  return place;
}

bool Fitted_Picture_Size(HWND window, int& width, int& height) {
  width = height = 0;
  gl::GLBackend* device = Device_On_Window(window);
  return device != nullptr && device->Fitted_Size(width, height);
}

bool Show_Presented_Picture(HWND window) {
  gl::GLBackend* device = Device_On_Window(window);
  if (device == nullptr) return false;
  const CurrentContextKept kept;
  return device->Show_Kept_Frame();
}

std::unique_ptr<Backend> Make_GL_Backend(DeviceImpl& dev) { return std::make_unique<gl::GLBackend>(dev); }

}  // namespace plat::d3d8
