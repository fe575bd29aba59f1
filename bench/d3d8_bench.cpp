// Frames per second of one batch of 10,000 small lit, textured triangles in one hundred draws of
// one hundred triangles, drawn through the 3D device stand-in and through plain OpenGL calls in the
// same run. Each frame clears colour, depth and stencil, draws the batch with a new world matrix per
// draw, presents and waits for the card. Both sides draw with a 24-bit depth and 8-bit stencil
// buffer. Compare the same argument: Device_Frame/n against Plain_GL_Frame/n; after the usual
// output come the ratios (plain OpenGL's time / the device's, medians of interleaved repetitions).
//
// Argument 0: a hidden window (the device makes its own; presenting shows nothing). Argument 1: a
// shown SDL window that every present puts the frame into. Run headless with
// SDL_VIDEODRIVER=offscreen. Both sides present without waiting for vertical blanks (the device with
// the immediate presentation interval, plain OpenGL with swap interval 0) and draw one frame before
// the timing starts. For steady figures on a busy machine pin the run to one core and keep the
// software rasteriser on the calling thread (LP_NUM_THREADS=0), and compare CPU times.
//
// Reading the ratios: headless, a window's framebuffer is a single buffer (GL_DOUBLEBUFFER is 0, and
// swapping copies nothing), so the plain side draws every frame into the same memory and keeps no
// presented frame. The device keeps one (the front buffer stays readable while the next frame is
// drawn): with the windowed swap effect used here it copies the frame's bytes into a texture of
// their own at each present (a flipping chain draws alternately into two colour buffers instead,
// which on the software rasteriser costs more than the copy). In the shown case the device
// also copies its frame into the window, turned upright (its rows are stored top first, as every
// render target's, so that copies and sampling keep the device's layout); drawing straight into the
// window instead would leave the presented frame nowhere once the next frame starts, unless copied
// out, which costs the same. On the software rasteriser that copy is a drawn quad of 800 x 600
// pixels, not a memory copy: it is the whole of the shown case's gap. Plain_GL_Frame/2 and /3 show
// it: plain OpenGL keeping its presented frame the same way (drawn into a framebuffer object of its
// own, then copied into the shown window, turned upright or as it lies) costs what the device costs.
// Run the cases one per process (--benchmark_filter) for the cleanest figures: in one process the
// software rasteriser's state left by the cases before can move the shown cases by a tenth.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "tests/support/peer_ratio.h"

namespace {

constexpr int kW = 800, kH = 600, kDraws = 100, kTrisPerDraw = 100;

struct Vertex {  // 0x112: position, normal, one coordinate set
  float x, y, z, nx, ny, nz, u, v;
};

// One hundred small triangles scattered over a 10 x 10 grid cell layout; the same for every draw.
void Make_Batch(std::vector<Vertex>* vtx, std::vector<uint16_t>* idx) {
  for (int t = 0; t < kTrisPerDraw; ++t) {
    const float cx = float(t % 10) * 0.18f - 0.81f, cy = float(t / 10) * 0.18f - 0.81f, s = 0.07f;
    const float nz = -0.8f, nx = 0.6f * std::cos(float(t)), ny = 0.6f * std::sin(float(t));
    const uint16_t base = uint16_t(vtx->size());
    vtx->push_back({cx - s, cy - s, 0, nx, ny, nz, 0, 1});
    vtx->push_back({cx, cy + s, 0, nx, ny, nz, 0.5f, 0});
    vtx->push_back({cx + s, cy - s, 0, nx, ny, nz, 1, 1});
    idx->push_back(base);
    idx->push_back(uint16_t(base + 1));
    idx->push_back(uint16_t(base + 2));
  }
}

std::vector<uint32_t> Make_Texels() {
  std::vector<uint32_t> t(64 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) t[size_t(y) * 64 + x] = ((x ^ y) & 8) ? 0xFFE0C080u : 0xFF406080u;
  return t;
}

// World matrix of draw i (row vectors): a shrink and a shift within the screen, at depth 2..3.
void World(int i, float frame, float m[16]) {
  std::memset(m, 0, 64);
  const float a = frame * 0.01f + float(i);
  m[0] = 0.1f * std::cos(a);
  m[1] = 0.1f * std::sin(a);
  m[4] = -0.1f * std::sin(a);
  m[5] = 0.1f * std::cos(a);
  m[10] = 1;
  m[12] = float(i % 10) * 0.2f - 0.9f;
  m[13] = float(i / 10) * 0.2f - 0.9f;
  m[14] = 0.5f;
  m[15] = 1;
}

// The framebuffer a window gets is chosen when the window is made. Both sides make their shown window
// with the same one (the depth and stencil buffer of the device's back buffer, 8-bit colour), set
// every time, so that no case inherits what the case before it set.
void Set_Window_Framebuffer_Attributes() {
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
}

void Device_Frame(benchmark::State& state) {
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (!d3d) {
    state.SkipWithError("no 3D device");
    return;
  }
  SDL_Window* shown = nullptr;
  if (state.range(0) == 1) {
    Set_Window_Framebuffer_Attributes();
    shown = SDL_CreateWindow("bench", 0, 0, kW, kH, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  }
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = kW;
  pp.BackBufferHeight = kH;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.Windowed = TRUE;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  // No wait for vertical blanks, as on the plain side (swap interval 0): both measure the work.
  pp.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  IDirect3DDevice8* dev = nullptr;
  if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, plat::d3d8::Window_Handle_From_SDL(shown),
                               D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev))) {
    if (shown) SDL_DestroyWindow(shown);
    d3d->Release();
    state.SkipWithError("no device");
    return;
  }
  std::vector<Vertex> vtx;
  std::vector<uint16_t> idx;
  Make_Batch(&vtx, &idx);
  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DIndexBuffer8* ib = nullptr;
  IDirect3DTexture8* tex = nullptr;
  dev->CreateVertexBuffer(UINT(vtx.size() * sizeof(Vertex)), D3DUSAGE_WRITEONLY, 0x112, D3DPOOL_MANAGED, &vb);
  dev->CreateIndexBuffer(UINT(idx.size() * 2), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib);
  dev->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex);
  BYTE* p = nullptr;
  vb->Lock(0, 0, &p, 0);
  std::memcpy(p, vtx.data(), vtx.size() * sizeof(Vertex));
  vb->Unlock();
  ib->Lock(0, 0, &p, 0);
  std::memcpy(p, idx.data(), idx.size() * 2);
  ib->Unlock();
  D3DLOCKED_RECT lr;
  tex->LockRect(0, &lr, nullptr, 0);
  const auto texels = Make_Texels();
  for (int y = 0; y < 64; ++y) std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, &texels[size_t(y) * 64], 256);
  tex->UnlockRect(0);

  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1, 1, 1, 1};
  light.Direction = {0.3f, -0.2f, 1};
  const D3DMATERIAL8 mat{{1, 0.9f, 0.8f, 1}, {0.2f, 0.2f, 0.2f, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
  dev->SetLight(0, &light);
  dev->LightEnable(0, TRUE);
  dev->SetMaterial(&mat);
  dev->SetRenderState(D3DRS_AMBIENT, 0x00202020);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetTexture(0, tex);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  dev->SetVertexShader(0x112);
  dev->SetStreamSource(0, vb, sizeof(Vertex));
  dev->SetIndices(ib, 0);
  float frame = 0;
  auto draw_frame = [&] {
    // As the engine does with a depth format that has stencil bits.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0x00000000, 1.0f, 0);
    dev->BeginScene();
    for (int i = 0; i < kDraws; ++i) {
      D3DMATRIX w;
      World(i, frame, &w.m[0][0]);
      dev->SetTransform(D3DTS_WORLD, &w);
      dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, UINT(vtx.size()), 0, kTrisPerDraw);
    }
    dev->EndScene();
    dev->Present(nullptr, nullptr, nullptr, nullptr);
    glFinish();
    frame += 1;
  };
  draw_frame();  // warm-up: the first frame builds programs and buffers on both sides
  for (auto _ : state) draw_frame();
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  dev->SetTexture(0, nullptr);
  dev->SetStreamSource(0, nullptr, 0);
  dev->SetIndices(nullptr, 0);
  tex->Release();
  vb->Release();
  ib->Release();
  dev->Release();
  d3d->Release();
  if (shown) SDL_DestroyWindow(shown);
}
BENCHMARK(Device_Frame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

const char* kVs = R"(#version 130
in vec3 aPos; in vec3 aNormal; in vec2 aTex;
uniform mat4 uWorld;
uniform vec3 uLight; uniform vec4 uDiffuse; uniform vec3 uAmbient;
out vec4 vColor; out vec2 vTex;
void main() {
  vec4 p = uWorld * vec4(aPos, 1.0);
  gl_Position = vec4(p.x, p.y, 2.0 * p.z - 1.0, 1.0);
  vec3 n = mat3(uWorld) * aNormal;
  vColor = clamp(vec4(uAmbient + uDiffuse.rgb * max(dot(n, uLight), 0.0), uDiffuse.a), 0.0, 1.0);
  vTex = aTex;
})";
const char* kFs = R"(#version 130
in vec4 vColor; in vec2 vTex; uniform sampler2D uTex;
void main() { gl_FragColor = texture(uTex, vTex) * vColor; })";

void Plain_GL_Frame(benchmark::State& state) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError("no video");
    return;
  }
  Set_Window_Framebuffer_Attributes();
  const Uint32 shown = state.range(0) >= 1 ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  bool copied_failed = false;
  SDL_Window* win = SDL_CreateWindow("bench", 0, 0, kW, kH, SDL_WINDOW_OPENGL | shown);
  SDL_GLContext ctx = win ? SDL_GL_CreateContext(win) : nullptr;
  if (!ctx) {
    if (win) SDL_DestroyWindow(win);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    state.SkipWithError("no context");
    return;
  }
  SDL_GL_MakeCurrent(win, ctx);
  SDL_GL_SetSwapInterval(0);
  GLint depth_bits = 0, stencil_bits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depth_bits);
  glGetIntegerv(GL_STENCIL_BITS, &stencil_bits);
  if (depth_bits < 24 || stencil_bits < 8) {
    SDL_GL_DeleteContext(ctx);
    SDL_DestroyWindow(win);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    state.SkipWithError("no 24-bit depth and 8-bit stencil buffer");
    return;
  }
  auto compile = [](GLenum type, const char* src) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    return s;
  };
  GLuint prog = glCreateProgram();
  const GLuint vs = compile(GL_VERTEX_SHADER, kVs), fs = compile(GL_FRAGMENT_SHADER, kFs);
  glAttachShader(prog, vs);
  glAttachShader(prog, fs);
  glBindAttribLocation(prog, 0, "aPos");
  glBindAttribLocation(prog, 1, "aNormal");
  glBindAttribLocation(prog, 2, "aTex");
  glLinkProgram(prog);
  glDeleteShader(vs);  // they go with the program
  glDeleteShader(fs);
  glUseProgram(prog);
  std::vector<Vertex> vtx;
  std::vector<uint16_t> idx;
  Make_Batch(&vtx, &idx);
  GLuint bufs[2], tex;
  glGenBuffers(2, bufs);
  glBindBuffer(GL_ARRAY_BUFFER, bufs[0]);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vtx.size() * sizeof(Vertex)), vtx.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, bufs[1]);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 2), idx.data(), GL_STATIC_DRAW);
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  const auto texels = Make_Texels();
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  const float l[3] = {-0.3f, 0.2f, -1.0f};
  const float n = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
  glUniform3f(glGetUniformLocation(prog, "uLight"), l[0] / n, l[1] / n, l[2] / n);
  glUniform4f(glGetUniformLocation(prog, "uDiffuse"), 1, 0.9f, 0.8f, 1);
  glUniform3f(glGetUniformLocation(prog, "uAmbient"), 0.04f, 0.04f, 0.04f);
  glUniform1i(glGetUniformLocation(prog, "uTex"), 0);
  const GLint world = glGetUniformLocation(prog, "uWorld");
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glViewport(0, 0, kW, kH);
  // Arguments 2 and 3: the frame is drawn into a framebuffer object of its own (colour texture,
  // depth and stencil buffer) and copied into the shown window at the end, turned upright (2) or as
  // it lies (3), so that the presented frame stays apart from the next one, as the device keeps it.
  const bool copied = state.range(0) >= 2;
  const bool upright = state.range(0) == 2;
  GLuint target_fb = 0, target_colour = 0, target_depth = 0;
  if (copied) {
    glGenTextures(1, &target_colour);
    glBindTexture(GL_TEXTURE_2D, target_colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kW, kH, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, tex);
    glGenRenderbuffers(1, &target_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, target_depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kW, kH);
    glGenFramebuffers(1, &target_fb);
    glBindFramebuffer(GL_FRAMEBUFFER, target_fb);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_colour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, target_depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      state.SkipWithError("no framebuffer object");
      copied_failed = true;
    }
  }
  float frame = 0;
  auto draw_frame = [&] {
    if (copied) glBindFramebuffer(GL_FRAMEBUFFER, target_fb);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    for (int i = 0; i < kDraws; ++i) {
      float w[16];
      World(i, frame, w);
      glUniformMatrix4fv(world, 1, GL_FALSE, w);
      glBindBuffer(GL_ARRAY_BUFFER, bufs[0]);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
      glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(12));
      glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(24));
      glEnableVertexAttribArray(0);
      glEnableVertexAttribArray(1);
      glEnableVertexAttribArray(2);
      glDrawRangeElements(GL_TRIANGLES, 0, GLuint(vtx.size() - 1), kTrisPerDraw * 3, GL_UNSIGNED_SHORT, nullptr);
    }
    if (copied) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, target_fb);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      glBlitFramebuffer(0, 0, kW, kH, 0, upright ? kH : 0, kW, upright ? 0 : kH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    SDL_GL_SwapWindow(win);
    glFinish();
    frame += 1;
  };
  if (!copied_failed) {
    draw_frame();  // warm-up, as on the device side
    for (auto _ : state) draw_frame();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (target_fb != 0) glDeleteFramebuffers(1, &target_fb);
  if (target_depth != 0) glDeleteRenderbuffers(1, &target_depth);
  if (target_colour != 0) glDeleteTextures(1, &target_colour);
  glDeleteBuffers(2, bufs);
  glDeleteTextures(1, &tex);
  glDeleteProgram(prog);
  SDL_GL_DeleteContext(ctx);
  SDL_DestroyWindow(win);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(Plain_GL_Frame)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return peer_ratio::Run_With_Ratios(argc, argv,
                                     {{"hidden window", "Device_Frame/0", "Plain_GL_Frame/0"},
                                      {"shown window", "Device_Frame/1", "Plain_GL_Frame/1"},
                                      {"shown, plain copies upright", "Device_Frame/1", "Plain_GL_Frame/2"},
                                      {"shown, plain copies as is", "Device_Frame/1", "Plain_GL_Frame/3"}},
                                     "plain OpenGL");
}
