// The OpenGL backend's kept layers: a copy of a render target's colour texture and of its depth-stencil
// render buffer per slot, made and put back with image copies (no drawing: on the software
// rasteriser a copy is a plain memory copy, where drawing the layer again runs the whole pipeline).

#include "platform/d3d8/gl_backend.h"

namespace plat::d3d8::gl {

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
  while (glGetError() != GL_NO_ERROR) {
  }
  glCopyImageSubData(color.GlTex, GL_TEXTURE_2D, 0, 0, 0, 0, copy.Color, GL_TEXTURE_2D, 0, 0, 0, 0,
                     GLsizei(color.Width), GLsizei(color.Height), 1);
  glCopyImageSubData(depth.GlRb, GL_RENDERBUFFER, 0, 0, 0, 0, copy.Depth, GL_RENDERBUFFER, 0, 0, 0, 0,
                     GLsizei(depth.Width), GLsizei(depth.Height), 1);
  copy.Valid = glGetError() == GL_NO_ERROR;
  return copy.Valid;
}

bool GLBackend::Restore_Layer(int slot, SurfaceImpl& color, SurfaceImpl& depth) {
  const auto found = LayerCopies.find(slot);
  if (found == LayerCopies.end() || !Ctx) return false;
  const LayerCopy& copy = found->second;
  if (!copy.Valid || copy.Width != color.Width || copy.Height != color.Height || copy.ColorFormat != color.Format ||
      copy.DepthFormat != depth.Format || depth.Width != color.Width || depth.Height != color.Height)
    return false;
  Current();
  Keep_Front(&color);
  if (!color.GlTex || !depth.GlRb) return false;
  glCopyImageSubData(copy.Color, GL_TEXTURE_2D, 0, 0, 0, 0, color.GlTex, GL_TEXTURE_2D, 0, 0, 0, 0,
                     GLsizei(color.Width), GLsizei(color.Height), 1);
  glCopyImageSubData(copy.Depth, GL_RENDERBUFFER, 0, 0, 0, 0, depth.GlRb, GL_RENDERBUFFER, 0, 0, 0, 0,
                     GLsizei(depth.Width), GLsizei(depth.Height), 1);
  return true;
}

}  // namespace plat::d3d8::gl
