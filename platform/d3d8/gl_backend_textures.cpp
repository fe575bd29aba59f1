// The OpenGL backend's textures and surfaces: card formats, uploads, read-backs and the
// framebuffer objects of the render targets.

#include "platform/d3d8/gl_backend.h"

#include <vector>

#include "base/report/debug_report.h"

namespace plat::d3d8::gl {

GlFormat Gl_Format_Of(D3DFORMAT f, bool s3tc) {
  // Each entry gives the internal format, the layout of the pixels in memory, and a swizzle that
  // supplies the channels Direct3D expects when sampling. A8R8G8B8 lies in memory as the bytes B,
  // G, R, A, hence GL_BGRA. Formats with an unused or absent alpha take it from GL_ONE, so
  // leftover X bits never show.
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
    // An alpha-only texture samples as (0, 0, 0, a). The luminance formats below repeat their one
    // value in red, green and blue instead.
    case D3DFMT_A8: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}, false};
    case D3DFMT_L8: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_ONE}, false};
    case D3DFMT_A8L8: return {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_GREEN}, false};
    // Signed bytes, so samples run from -1 to 1; the two channels that the format lacks read 1.
    case D3DFMT_V8U8: return {GL_RG8_SNORM, GL_RG, GL_BYTE, {GL_RED, GL_GREEN, GL_ONE, GL_ONE}, false};
    // Depth formats; a sampled depth texture gives its depth (0..1) in red, green and blue.
    case D3DFMT_D16:
      return {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, {GL_RED, GL_RED, GL_RED, GL_ONE}, false};
    case D3DFMT_D24X8:
      return {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, {GL_RED, GL_RED, GL_RED, GL_ONE}, false};
    case D3DFMT_D24S8:
      return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {GL_RED, GL_RED, GL_RED, GL_ONE}, false};
    case D3DFMT_DXT1:
      if (s3tc) return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, true};
      break;
    // DXT2 has the same block layout as DXT3, and DXT4 the same as DXT5; the pairs differ only in
    // whether the colour is premultiplied by alpha, which does not matter for the upload.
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

// ---------------------------------------------------------------------------------------------
// Textures and surfaces.

void GLBackend::Texture_Created(TexCommon& t) {
  // Creates the GL texture, sets its fixed parameters and sends all faces and levels from system
  // memory.
  Current();
  glGenTextures(1, &t.GlTex);
  const GLenum target = Texture_Target(t);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(target, t.GlTex);
  // The bind above replaced whatever texture unit 0 held, so the call goes with each such bind in
  // this code.
  Unit0_Taken();
  glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
  // A texture whose chain stops early counts as incomplete in GL unless the last level is named: 4
  // levels give 3 here.
  glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, GLint(t.Levels - 1));
  const GlFormat gf = Gl_Format_Of(t.Format, S3tc && !t.CpuDecode);
  // Remembered in the texture so that later uploads choose the same decoded path.
  if (Is_DXT(t.Format) && !gf.Compressed) t.CpuDecode = true;
  // Only formats that need it get a swizzle: an identity one still costs on some drivers.
  if (!(gf.Swizzle[0] == GL_RED && gf.Swizzle[1] == GL_GREEN && gf.Swizzle[2] == GL_BLUE && gf.Swizzle[3] == GL_ALPHA))
    glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, gf.Swizzle);
  // GL's default minifying filter uses mipmaps; this gives a texture of a single level a filter it
  // can work with from the start.
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  for (UINT f = 0; f < t.Faces; ++f)
    for (UINT l = 0; l < t.Levels; ++l) Upload_Level(t, f, l);
}

void GLBackend::Texture_Destroyed(TexCommon& t) {
  if (!t.GlTex) return;
  Current();
  // Framebuffers are found by their surface pointers, so they must go while the surfaces still
  // exist and before the texture they are attached to is deleted.
  for (auto& s : t.Surfaces) Drop_Fbos_Of(s.get());
  // GL may hand out a deleted name again. If the old name stayed here, a new texture that got it
  // would look as if it were already bound.
  for (int i = 0; i < 8; ++i)
    if (UnitTex[i] == t.GlTex) UnitTex[i] = 0;
  glDeleteTextures(1, &t.GlTex);
  t.GlTex = 0;
}

void GLBackend::Upload_Level(TexCommon& t, UINT face, UINT level) {
  // Sends one level of one face from system memory. Storage is defined anew by each call, so this
  // serves both the first upload and later changes.
  if (!t.GlTex) return;
  Current();
  SurfaceImpl* s = t.Surface(face, level);
  const GLenum target = Texture_Target(t);
  // The six face targets are consecutive values in Direct3D's face order, so face 2 gives
  // GL_TEXTURE_CUBE_MAP_POSITIVE_Y.
  const GLenum image_target = t.Faces == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(target, t.GlTex);
  Unit0_Taken();
  const GlFormat gf = Gl_Format_Of(t.Format, S3tc && !t.CpuDecode);
  if (gf.Compressed) {
    // GL rejects the call unless the byte count fits the size and format exactly, so Mem must hold
    // just the blocks of this level.
    glCompressedTexImage2D(image_target, GLint(level), gf.Internal, GLsizei(s->Width), GLsizei(s->Height), 0,
                           GLsizei(s->Mem.size()), s->Mem.data());
  } else if (Is_DXT(t.Format)) {
    // The decoded pixels live only for the upload; the surface keeps its DXT blocks.
    std::vector<uint32_t> px(size_t(s->Width) * s->Height);
    Decode_DXT(t.Format, s->Mem.data(), s->Mem.size(), s->Width, s->Height, px.data());
    glTexImage2D(image_target, GLint(level), GL_RGBA8, GLsizei(s->Width), GLsizei(s->Height), 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, px.data());
  } else {
    // No row length is set here, so the row pitch of Mem must agree with what the unpack state
    // implies for this width.
    glTexImage2D(image_target, GLint(level), GLint(gf.Internal), GLsizei(s->Width), GLsizei(s->Height), 0, gf.Format,
                 gf.Type, s->Mem.data());
  }
  // Card and memory now hold the same pixels.
  s->GpuNewer = false;
}

void GLBackend::Surface_Created(SurfaceImpl& s) {
  Current();
  // A depth surface becomes a renderbuffer, which can be attached but not sampled, and starts
  // without defined contents. Targets and back buffers become textures filled from Mem. Other
  // kinds get nothing here; a texture level uses its texture's storage.
  if (s.SurfKind == SurfaceImpl::DEPTH) {
    glGenRenderbuffers(1, &s.GlRb);
    glBindRenderbuffer(GL_RENDERBUFFER, s.GlRb);
    glRenderbufferStorage(GL_RENDERBUFFER, Gl_Format_Of(s.Format, false).Internal, GLsizei(s.Width),
                          GLsizei(s.Height));
  } else if (s.SurfKind == SurfaceImpl::RENDER_TARGET || s.SurfKind == SurfaceImpl::BACK_BUFFER) {
    glGenTextures(1, &s.GlTex);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, s.GlTex);
    Unit0_Taken();
    const GlFormat gf = Gl_Format_Of(s.Format, false);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(gf.Internal), GLsizei(s.Width), GLsizei(s.Height), 0, gf.Format, gf.Type,
                 s.Mem.data());
    // There is only level 0, so the chain has to end there for the texture to be complete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
}

void GLBackend::Surface_Destroyed(SurfaceImpl& s) {
  Current();
  // The surface is about to disappear, so the front image must no longer refer to it.
  if (FrontIn == &s) {
    FrontIn = nullptr;
    HaveFront = false;
  }
  // The framebuffers go first, while the names attached to them are still valid.
  Drop_Fbos_Of(&s);
  if (s.GlTex) glDeleteTextures(1, &s.GlTex);
  if (s.GlRb) glDeleteRenderbuffers(1, &s.GlRb);
  s.GlTex = s.GlRb = 0;
}

void GLBackend::Drop_Fbos_Of(const SurfaceImpl* s) {
  // A surface can be the colour or the depth half of several framebuffers, so all entries are
  // searched.
  for (auto it = Fbos.begin(); it != Fbos.end();) {
    if (std::get<0>(it->first) == s || std::get<1>(it->first) == s) {
      // ~0u stands for an unknown binding. It matches no real name, so Bind_Target binds again
      // even if GL gives out the deleted name once more.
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
  // Works on whichever framebuffer is bound, so the caller binds it first. A texture level has no
  // GL name of its own; it is attached through its texture, by face and level.
  if (c->SurfKind == SurfaceImpl::LEVEL) {
    const GLenum target = c->Tex->Faces == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + c->Face : GL_TEXTURE_2D;
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, c->Tex->GlTex, GLint(c->Level));
  } else {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, c->GlTex, 0);
  }
}

GLuint GLBackend::Fbo_For(SurfaceImpl* color, SurfaceImpl* depth) {
  // The texture name is part of the key, so a surface whose GL texture has been replaced does not
  // find the framebuffer made for the old one.
  const GLuint name = color->SurfKind == SurfaceImpl::LEVEL ? color->Tex->GlTex : color->GlTex;
  const auto key = std::make_tuple(static_cast<const SurfaceImpl*>(color), static_cast<const SurfaceImpl*>(depth), name);
  auto it = Fbos.find(key);
  if (it != Fbos.end()) return it->second;
  GLuint f = 0;
  glGenFramebuffers(1, &f);
  glBindFramebuffer(GL_FRAMEBUFFER, f);
  Attach_Color(color);
  if (depth) {
    // A format with stencil bits needs the combined attachment, or stencil operations would have
    // no buffer. The format must be in the table, as the result is used without a test.
    const GLenum at = Find_Format(depth->Format)->Stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    if (depth->GlRb)
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, at, GL_RENDERBUFFER, depth->GlRb);
    else if (depth->SurfKind == SurfaceImpl::LEVEL && depth->Tex->GlTex)  // a level of a depth texture
      glFramebufferTexture2D(GL_FRAMEBUFFER, at, GL_TEXTURE_2D, depth->Tex->GlTex, GLint(depth->Level));
  }
  // An incomplete framebuffer is reported but still cached and returned, so the warning comes once
  // for each pair and not at every draw.
  const GLenum st = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (st != GL_FRAMEBUFFER_COMPLETE) DEBUG_WARN("3D device", ": render target incomplete (0x%x)", st);
  BoundFbo = f;
  Fbos.emplace(key, f);
  return f;
}

void GLBackend::Bind_Target() {
  SurfaceImpl* rt = D.S.Target;
  if (!rt) return;
  Keep_Front(rt);
  // Fbo_For binds a framebuffer that it has just made and records it in BoundFbo, so the test
  // below binds only a cached one that is not current.
  const GLuint f = Fbo_For(rt, D.S.DepthTarget);
  if (BoundFbo != f) {
    glBindFramebuffer(GL_FRAMEBUFFER, f);
    BoundFbo = f;
  }
}

void GLBackend::Read_Pixels_Argb(GLuint tex, UINT w, UINT h, uint32_t* argb) {
  // Uses the separate ReadFbo, so no cached framebuffer has its attachments changed. The caller
  // must have the context current.
  glBindFramebuffer(GL_FRAMEBUFFER, ReadFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  // A row length of 0 packs the rows tightly, so argb must have room for w * h values.
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  // Row 0 is the top row, since the generated vertex shaders turn the picture over, so the rows
  // need no reversing. The bytes B, G, R, A read as 0xAARRGGBB on a little-endian machine.
  glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_BGRA, GL_UNSIGNED_BYTE, argb);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // The binding was changed behind Bind_Target's back; the unknown name and the dirty bit make the
  // next draw restore its target.
  BoundFbo = ~0u;
  D.S.Dirty |= DIRTY_TARGET;
}

void GLBackend::Read_Surface(SurfaceImpl& s) {
  // glReadPixels cannot produce compressed blocks, so Mem stays as it is for these formats.
  if (Is_DXT(s.Format)) return;
  Current();
  Keep_Front(&s);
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
  // GL counts the row length in pixels: a pitch of 1280 bytes at 2 bytes per pixel gives 640. This
  // lets the rows land at the surface's own pitch.
  glPixelStorei(GL_PACK_ROW_LENGTH, GLint(s.Pitch / fi->BytesPerPixel));
  glReadPixels(0, 0, GLsizei(s.Width), GLsizei(s.Height), gf.Format, gf.Type, s.Mem.data());
  // The setting is global to the context and would otherwise spoil later reads that expect tight
  // rows.
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  BoundFbo = ~0u;
  D.S.Dirty |= DIRTY_TARGET;
}

void GLBackend::Upload_Surface(SurfaceImpl& s) {
  // Texture levels and depth surfaces have no GL texture of their own and leave here; levels go
  // through Upload_Level.
  if (!s.GlTex) return;
  Current();
  Keep_Front(&s);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, s.GlTex);
  Unit0_Taken();
  const GlFormat gf = Gl_Format_Of(s.Format, false);
  // Replaces the pixels but keeps the storage, so framebuffers that have this texture attached
  // stay valid.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(s.Width), GLsizei(s.Height), gf.Format, gf.Type, s.Mem.data());
  s.GpuNewer = false;
}

}  // namespace plat::d3d8::gl
