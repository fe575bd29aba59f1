// The OpenGL backend's kept layers: a copy of a render target's colour texture and of its depth-stencil
// render buffer per slot, made and put back with image copies (no drawing: on the software
// rasteriser a copy is a plain memory copy, where drawing the layer again runs the whole pipeline).

#include <algorithm>

#include "platform/d3d8/gl_backend.h"

namespace plat::d3d8::gl {

namespace {

// Copies the rectangle [x0, x1) x [y0, y1) of a colour texture and a depth-stencil render buffer into
// another pair, at the same place (rows are stored top first: the coordinates are the image's). False
// on an error of the card.
bool Copy_Layer_Images(GLuint color_from, GLuint color_to, GLuint depth_from, GLuint depth_to, LONG x0, LONG y0,
                       LONG x1, LONG y1) {
  while (glGetError() != GL_NO_ERROR) {
  }
  glCopyImageSubData(color_from, GL_TEXTURE_2D, 0, GLint(x0), GLint(y0), 0, color_to, GL_TEXTURE_2D, 0, GLint(x0),
                     GLint(y0), 0, GLsizei(x1 - x0), GLsizei(y1 - y0), 1);
  glCopyImageSubData(depth_from, GL_RENDERBUFFER, 0, GLint(x0), GLint(y0), 0, depth_to, GL_RENDERBUFFER, 0, GLint(x0),
                     GLint(y0), 0, GLsizei(x1 - x0), GLsizei(y1 - y0), 1);
  return glGetError() == GL_NO_ERROR;
}

}  // namespace

void GLBackend::Drop_Layer_Copies() {
  for (auto& [slot, copy] : LayerCopies) {
    if (copy.Color) glDeleteTextures(1, &copy.Color);
    if (copy.Depth) glDeleteRenderbuffers(1, &copy.Depth);
  }
  LayerCopies.clear();
}

bool GLBackend::Save_Layer(int slot, SurfaceImpl& color, SurfaceImpl& depth) {
  if (!CopyImage || !Ctx) return false;
  Current();
  Keep_Front(&color);
  if (!color.GlTex || !depth.GlRb) return false;
  LayerCopy& copy = LayerCopies[slot];
  if (copy.Width != color.Width || copy.Height != color.Height || copy.ColorFormat != color.Format ||
      copy.DepthFormat != depth.Format) {
    if (copy.Color) glDeleteTextures(1, &copy.Color);
    if (copy.Depth) glDeleteRenderbuffers(1, &copy.Depth);
    copy = LayerCopy{};
    const GlFormat cf = Gl_Format_Of(color.Format, false);
    glGenTextures(1, &copy.Color);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, copy.Color);
    Unit0_Taken();
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(cf.Internal), GLsizei(color.Width), GLsizei(color.Height), 0, cf.Format,
                 cf.Type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glGenRenderbuffers(1, &copy.Depth);
    glBindRenderbuffer(GL_RENDERBUFFER, copy.Depth);
    glRenderbufferStorage(GL_RENDERBUFFER, Gl_Format_Of(depth.Format, false).Internal, GLsizei(depth.Width),
                          GLsizei(depth.Height));
    copy.Width = color.Width;
    copy.Height = color.Height;
    copy.ColorFormat = color.Format;
    copy.DepthFormat = depth.Format;
  }
  copy.Valid =
      Copy_Layer_Images(color.GlTex, copy.Color, depth.GlRb, copy.Depth, 0, 0, LONG(color.Width), LONG(color.Height));
  return copy.Valid;
}

bool GLBackend::Restore_Layer(int slot, SurfaceImpl& color, SurfaceImpl& depth) {
  return Copy_Layer_Part(slot, color, depth, RECT{0, 0, LONG(color.Width), LONG(color.Height)}, false);
}

bool GLBackend::Copy_Layer_Part(int slot, SurfaceImpl& color, SurfaceImpl& depth, const RECT& area, bool into_copy) {
  const auto found = LayerCopies.find(slot);
  if (found == LayerCopies.end() || !Ctx) return false;
  LayerCopy& copy = found->second;
  if (!copy.Valid || copy.Width != color.Width || copy.Height != color.Height || copy.ColorFormat != color.Format ||
      copy.DepthFormat != depth.Format || depth.Width != color.Width || depth.Height != color.Height)
    return false;
  const LONG x0 = std::max<LONG>(area.left, 0), y0 = std::max<LONG>(area.top, 0);
  const LONG x1 = std::min<LONG>(area.right, LONG(color.Width)), y1 = std::min<LONG>(area.bottom, LONG(color.Height));
  if (x1 <= x0 || y1 <= y0) return true;
  Current();
  Keep_Front(&color);
  if (!color.GlTex || !depth.GlRb) return false;
  const bool done = into_copy ? Copy_Layer_Images(color.GlTex, copy.Color, depth.GlRb, copy.Depth, x0, y0, x1, y1)
                               : Copy_Layer_Images(copy.Color, color.GlTex, copy.Depth, depth.GlRb, x0, y0, x1, y1);
  if (into_copy) copy.Valid = done;
  return done;
}

bool GLBackend::Restore_Layer_Part(int slot, SurfaceImpl& color, SurfaceImpl& depth, const RECT& area) {
  return Copy_Layer_Part(slot, color, depth, area, false);
}

bool GLBackend::Update_Layer(int slot, SurfaceImpl& color, SurfaceImpl& depth, const RECT& area) {
  return Copy_Layer_Part(slot, color, depth, area, true);
}

void GLBackend::Clip_To(const RECT* area) {
  Current();
  Clipped = area != nullptr;
  if (area != nullptr) Clip = *area;
  else glDisable(GL_SCISSOR_TEST);
}

}  // namespace plat::d3d8::gl
