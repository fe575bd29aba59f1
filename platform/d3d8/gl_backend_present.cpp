// The OpenGL backend's clears, presentation, front and back buffer read-backs and gamma.

#include "platform/d3d8/gl_backend.h"

#include <algorithm>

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
