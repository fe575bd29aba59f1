// The OpenGL backend's clears, presentation, front and back buffer read-backs and gamma.

#include "platform/d3d8/gl_backend.h"
#include "platform/d3d8/presented_picture.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/kernel/kernel.h"

namespace plat::d3d8::gl {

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
  const bool whole = !Clipped && count == 0 && vp.X == 0 && vp.Y == 0 && D.S.Target && vp.Width == D.S.Target->Width &&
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
    if (Clipped) {
      x0 = std::max(x0, Clip.left);
      y0 = std::max(y0, Clip.top);
      x1 = std::min(x1, Clip.right);
      y1 = std::min(y1, Clip.bottom);
    }
    if (x1 <= x0 || y1 <= y0) continue;
    glScissor(x0, y0, x1 - x0, y1 - y0);
    glClear(mask);
  }
  glDisable(GL_SCISSOR_TEST);
  D.S.Dirty |= DIRTY_RASTER | DIRTY_DEPTH | DIRTY_STENCIL;
}

void GLBackend::Make_Copy_Texture(GLuint& tex, UINT& w, UINT& h, D3DFORMAT& format, const SurfaceImpl& bb) {
  if (tex && w == bb.Width && h == bb.Height && format == bb.Format) return;
  if (tex) glDeleteTextures(1, &tex);
  glGenTextures(1, &tex);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, tex);
  Unit0_Taken();
  const GlFormat gf = Gl_Format_Of(bb.Format, false);
  glTexImage2D(GL_TEXTURE_2D, 0, GLint(gf.Internal), GLsizei(bb.Width), GLsizei(bb.Height), 0, gf.Format, gf.Type,
               nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  w = bb.Width;
  h = bb.Height;
  format = bb.Format;
}

void GLBackend::Make_Front_Texture(const SurfaceImpl& bb) { Make_Copy_Texture(FrontTex, FrontW, FrontH, FrontFormat, bb); }

void GLBackend::Copy_Back_Buffer(SurfaceImpl& bb, GLuint tex) {
  const UINT w = bb.Width, h = bb.Height;
  if (CopyImage) {
    glCopyImageSubData(bb.GlTex, GL_TEXTURE_2D, 0, 0, 0, 0, tex, GL_TEXTURE_2D, 0, 0, 0, 0, GLsizei(w), GLsizei(h), 1);
  } else {
    // A blit is cut by the scissor: the device's own is set again before its next draw.
    glDisable(GL_SCISSOR_TEST);
    D.S.Dirty |= DIRTY_RASTER;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, Fbo_For(&bb, nullptr));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, ReadFbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    glBlitFramebuffer(0, 0, GLint(w), GLint(h), 0, 0, GLint(w), GLint(h), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  BoundFbo = ~0u;
}

void GLBackend::Keep_Under_Overlay() {
  SurfaceImpl* bb = D.BackBuf;
  if (!bb || !bb->GlTex) return;
  Current();
  Keep_Front(bb);
  Make_Copy_Texture(UnderTex, UnderW, UnderH, UnderFormat, *bb);
  Copy_Back_Buffer(*bb, UnderTex);
  UnderKept = true;
}

bool GLBackend::Read_Front_Under_Overlay(uint32_t* argb, UINT width, UINT height) {
  if (!HaveUnder || !UnderTex || UnderW != width || UnderH != height) return false;
  Current();
  Read_Pixels_Argb(UnderTex, width, height, argb);
  return true;
}

void GLBackend::Keep_Front(SurfaceImpl* s) {
  if (!s || s != FrontIn) return;
  FrontIn = nullptr;
  Make_Front_Texture(*s);
  std::swap(s->GlTex, FrontTex);
  BoundFbo = ~0u;  // the surface's framebuffer object is now the one of its other texture
}

void GLBackend::Present() {
  Current();
  SurfaceImpl* bb = D.BackBuf;
  if (!bb || !bb->GlTex) return;
  Keep_Front(bb);  // presenting twice without drawing between shows what a flipping chain shows
  const UINT w = bb->Width, h = bb->Height;
  // To the window, turned upright (the back buffer holds its top row first). A window that is not
  // shown gets no copy.
  const bool shown = Window_Shown();
  if (shown) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, Fbo_For(bb, nullptr));
    Blit_To_Window(w, h);
  }
  // The presented picture stays readable as the front buffer. A flipping chain trades its buffers:
  // the picture stays where it is until the back buffer is next touched (Keep_Front), which then
  // draws into the other colour buffer and so holds the frame before. Every other swap effect copies
  // the picture into the front buffer (a plain memory copy where the card offers one) and leaves it
  // in the back buffer too: the copying effects promise that, and after a discarding present the
  // back buffer's contents are undefined. The copy costs less than trading: on the software
  // rasteriser, drawing alternately into two colour buffers made the same frame take 4.2 ms in one
  // process and 8.5 in the next, where the copy keeps it at 4.1.
  const bool flip = D.PP.SwapEffect == D3DSWAPEFFECT_FLIP;
  if (flip) {
    FrontIn = bb;
    bb->GpuNewer = true;
  } else {
    Make_Front_Texture(*bb);
    Copy_Back_Buffer(*bb, FrontTex);
  }
  HaveFront = true;
  HaveUnder = UnderKept;  // the presented frame's own copy without its overlay, or none
  UnderKept = false;
  if (shown || !flip) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    BoundFbo = ~0u;
  }
  Pace_Present(true);
  if (shown) SDL_GL_SwapWindow(Win);
  Pace_Present(false);
}

bool GLBackend::Window_Shown() const {
  return Win != nullptr && !(SDL_GetWindowFlags(Win) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED));
}

void GLBackend::Blit_To_Window(UINT w, UINT h) {
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(Win, &dw, &dh);
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  int fw = 0, fh = 0;
  const RECT place = Fitted_Size(fw, fh) ? Fitted_Picture(dw, dh, int(w), int(h)) : RECT{0, 0, LONG(dw), LONG(dh)};
  if (place.left > 0 || place.top > 0 || place.right < dw || place.bottom < dh) {
    // Black around the picture; the device's own mask and clear colour stay as they were.
    GLboolean mask[4];
    GLfloat colour[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    glClearColor(colour[0], colour[1], colour[2], colour[3]);
  }
  const bool same_size = place.right - place.left == LONG(w) && place.bottom - place.top == LONG(h);
  glBlitFramebuffer(0, 0, GLint(w), GLint(h), GLint(place.left), GLint(dh - place.top), GLint(place.right),
                    GLint(dh - place.bottom), GL_COLOR_BUFFER_BIT, same_size ? GL_NEAREST : GL_LINEAR);
}

bool GLBackend::Show_Kept_Frame() {
  if (!HaveFront || OwnWindow || !Window_Shown()) return false;
  const GLuint tex = FrontIn ? FrontIn->GlTex : FrontTex;
  const UINT w = FrontIn ? FrontIn->Width : FrontW, h = FrontIn ? FrontIn->Height : FrontH;
  if (tex == 0) return false;
  Current();
  // The device may be in the middle of a frame: its bindings and scissor go back as they were.
  GLint read = 0, draw = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, ReadFbo);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  Blit_To_Window(w, h);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
  if (scissor) glEnable(GL_SCISSOR_TEST);
  SDL_GL_SwapWindow(Win);
  return true;
}

namespace {

// How many vertical blanks a present waits for: none for IMMEDIATE, else the interval's count (the
// default interval is one), in a window as in full screen.
int Present_Interval(const D3DPRESENT_PARAMETERS& pp) {
  const UINT interval = pp.FullScreen_PresentationInterval;
  if (interval == D3DPRESENT_INTERVAL_IMMEDIATE) return 0;
  return interval >= 1 && interval <= 4 ? int(interval) : 1;
}

}  // namespace

void GLBackend::Pace_Present(bool before_swap) {
  const int interval = Present_Interval(D.PP);
  using Clock = std::chrono::steady_clock;
  if (before_swap) {
    if (interval != SwapIntervalSet) {
      SDL_GL_SetSwapInterval(interval);
      SwapIntervalSet = interval;
    }
    SwapStarted = Clock::now();
    return;
  }
  // Drivers without a display to wait for (offscreen, a virtual frame buffer) return from the swap at
  // once: the present then waits out the blanks itself, at the display's rate (60 Hz when unknown).
  // Scripted runs on the manual clock are not held up.
  const Clock::time_point now = Clock::now();
  if (interval == 0 || plat::Is_Manual_Clock()) {
    NextPresent = now;
    return;
  }
  SDL_DisplayMode mode{};
  const int display = Win != nullptr ? SDL_GetWindowDisplayIndex(Win) : 0;
  const int rate = SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0
                       ? mode.refresh_rate
                       : 60;
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(interval) / rate));
  if (now - SwapStarted >= period / 2) {  // the swap waited for the display itself
    NextPresent = now;
    return;
  }
  if (NextPresent > now && NextPresent - now <= period) {
    std::this_thread::sleep_until(NextPresent);
    NextPresent += period;
  } else {
    NextPresent = now + period;
  }
}

void GLBackend::Read_Front(uint32_t* argb, UINT width, UINT height) {
  std::fill(argb, argb + size_t(width) * height, 0u);
  if (!HaveFront) return;
  const GLuint tex = FrontIn ? FrontIn->GlTex : FrontTex;
  const UINT w = FrontIn ? FrontIn->Width : FrontW, h = FrontIn ? FrontIn->Height : FrontH;
  if (w != width || h != height) return;
  Current();
  Read_Pixels_Argb(tex, width, height, argb);
}

bool GLBackend::Read_Back(uint32_t* argb, UINT width, UINT height) {
  SurfaceImpl* bb = D.BackBuf;
  if (!bb || !bb->GlTex || bb->Width != width || bb->Height != height) return false;
  Current();
  Keep_Front(bb);
  glFinish();
  Read_Pixels_Argb(bb->GlTex, width, height, argb);
  return true;
}

void GLBackend::Set_Gamma(const D3DGAMMARAMP* r) {
  GammaOn = r != nullptr;
  if (r) {
    if (SDL_SetWindowGammaRamp(Win, r->red, r->green, r->blue) == 0) GammaSet = true;
  } else if (GammaSet && GammaSaved) {
    SDL_SetWindowGammaRamp(Win, SavedGamma[0], SavedGamma[1], SavedGamma[2]);
    GammaSet = false;
  }
}

}  // namespace plat::d3d8::gl
