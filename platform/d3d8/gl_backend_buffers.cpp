// The OpenGL backend's vertex and index buffers.

#include "platform/d3d8/gl_backend.h"

namespace plat::d3d8::gl {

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

// The cached attribute layout and index binding are forgotten before the delete: GL may hand the
// same name to a later buffer, which would then match the cache and be drawn with stale bindings.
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
    // Creation uploads the whole of Mem, so the requested range is already included.
    Ensure_Buffer(b);
    return;
  }
  glBindBuffer(GL_ARRAY_BUFFER, b.GlBuf);
  // Fresh storage lets the driver avoid waiting for draws still reading the old contents; only the
  // given range is then filled.
  if (discard) glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.Size), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, GLintptr(off), GLsizeiptr(size), b.Mem.data() + off);
}

}  // namespace plat::d3d8::gl
