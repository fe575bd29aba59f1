// The OpenGL backend's draws: the state sent before each draw (targets, depth, stencil, blending,
// rasteriser, program, textures and samplers) and the vertex layout.

#include "platform/d3d8/gl_backend.h"

#include <algorithm>
#include <cstring>

namespace plat::d3d8::gl {

namespace {

// Values outside the listed ones compare as GL_ALWAYS, so the test lets everything pass.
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

// Translates a single factor. The two BOTH... values set source and destination together, so
// Prepare_Draw splits them before calling this; here they would fall to GL_ONE.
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

// The names cross over: Direct3D's INCRSAT stops at the maximum, which is plain GL_INCR, while its
// INCR wraps round to 0, which is GL_INCR_WRAP. The decrementing pair works the same way.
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

// Anything not listed, plain wrapping included, repeats.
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

}  // namespace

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
  // The anisotropy limit counts only when a filter asks for it. Otherwise it is fixed at 1, so a
  // change of an unused limit does not make the settings differ and get sent again.
  want[7] = (want[4] == D3DTEXF_ANISOTROPIC || want[3] == D3DTEXF_ANISOTROPIC) ? tss[D3DTSS_MAXANISOTROPY] : 1;
}

// The setters are passed in so that one translation serves both texture objects and sampler
// objects, whose GL calls differ only in what they address.
template <class SetI, class SetF, class SetFv>
void Send_Sampler(const DWORD want[8], bool aniso, float max_aniso, SetI seti, SetF setf, SetFv setfv) {
  seti(GL_TEXTURE_WRAP_S, GLint(Gl_Address(want[0])));
  seti(GL_TEXTURE_WRAP_T, GLint(Gl_Address(want[1])));
  seti(GL_TEXTURE_WRAP_R, GLint(Gl_Address(want[2])));
  // This relies on the order of the filter values: none and point lie below linear, anisotropic
  // above it. An anisotropic filter therefore counts as linear here, and its strength is sent
  // separately at the end.
  const bool mag_linear = want[3] >= D3DTEXF_LINEAR, min_linear = want[4] >= D3DTEXF_LINEAR;
  seti(GL_TEXTURE_MAG_FILTER, mag_linear ? GL_LINEAR : GL_NEAREST);
  GLint minf;
  // GL folds the minifying and mip filters into one value. Linear minifying with point mips gives
  // GL_LINEAR_MIPMAP_NEAREST; with no mip filter the value is plain GL_LINEAR, which reads the
  // base level alone.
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
  // Sent only where the card has the extension, and held to its range: a request for 16 on a card
  // whose maximum is 8 sends 8, and a request for 0 sends 1.
  if (aniso) setf(GL_TEXTURE_MAX_ANISOTROPY_EXT, std::clamp(float(want[7]), 1.0f, max_aniso));
}

}  // namespace

// The caller must have made this stage's unit active with the texture bound to it, because the
// glTexParameter calls act on the active unit's binding.
void GLBackend::Apply_Samplers(int stage, TexCommon& t, bool own_sampler) {
  // Filtering and addressing normally go on the texture object, which the card handles fastest.
  // A texture bound to two stages that want different sampling gets a sampler object on the later
  // stage.
  DWORD want[8];
  Wanted_Sampler(D.S.TSS[stage], want);
  const GLuint unit = GLuint(stage);
  if (own_sampler) {
    DWORD* have = SamplerState[stage];
    // SamplerState mirrors what this stage's sampler object holds, so unchanged settings cost a
    // comparison and no GL calls.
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
    // A bound sampler object overrides the texture's own parameters, so it has to be unbound
    // before those can take effect.
    if (UnitSampler[stage]) {
      glBindSampler(unit, 0);
      UnitSampler[stage] = false;
    }
    // Applied belongs to the texture, not the stage, so a texture that moves to another stage with
    // the same settings is not sent them again.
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

// Brings GL in line with the device state, touching only the groups whose dirty bits are set. Code
// that changes GL state behind the device's back must raise the matching bit, as Clear does for
// the masks it overwrites.
void GLBackend::Prepare_Draw() {
  DeviceState& s = D.S;
  const uint32_t dirty = s.Dirty;
  // Cleared before the work starts, so this function does not wipe out a bit raised by something
  // it calls; that bit waits for the next draw.
  s.Dirty = 0;
  if (dirty & DIRTY_TARGET) {
    // ~0u marks the framebuffer binding as unknown. Presenting and copying leave it so after
    // binding their own, which is why a draw without a target change may still have to bind.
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
  // A target change counts here too, since the test also depends on whether a depth surface is
  // attached. The stencil block below does the same.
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
      // These two values choose both factors, so the destination factor set by the program is
      // ignored: BOTHSRCALPHA blends as source alpha over one minus source alpha.
      if (sb == D3DBLEND_BOTHSRCALPHA) {
        sb = D3DBLEND_SRCALPHA;
        db = D3DBLEND_INVSRCALPHA;
      } else if (sb == D3DBLEND_BOTHINVSRCALPHA) {
        sb = D3DBLEND_INVSRCALPHA;
        db = D3DBLEND_SRCALPHA;
      }
      glBlendFunc(Gl_Blend(sb), Gl_Blend(db));
      // With GL_MIN and GL_MAX, GL ignores the factors set above.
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
      // Negative offsets pull the surface towards the viewer, so a larger bias wins over coplanar
      // geometry. A bias of 2 gives a factor of -0.5 and -8 units.
      glPolygonOffset(-0.25f * float(bias), -4.0f * float(bias));
    } else {
      glDisable(GL_POLYGON_OFFSET_FILL);
    }
    // Bits 0 to 3 enable red, green, blue and alpha in turn: a mask of 7 writes the colour and
    // leaves the target's alpha alone.
    const DWORD cw = rs[D3DRS_COLORWRITEENABLE];
    glColorMask(cw & 1 ? GL_TRUE : GL_FALSE, cw & 2 ? GL_TRUE : GL_FALSE, cw & 4 ? GL_TRUE : GL_FALSE,
                cw & 8 ? GL_TRUE : GL_FALSE);
  }
  if (dirty & DIRTY_PROGRAM) {
    Build_Program_Key(s, &CurKey);
    Program* p = Program_For(CurKey);
    if (p != Cur) {
      Cur = p;
      // A failed program is still remembered in Cur, so it is not selected again for each draw;
      // program 0 is set, and Draw gives up when it sees Failed.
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
        // GL keeps a separate binding for each target of a unit. When the kind of texture changes,
        // the old target is emptied so that the unit does not hold two textures at once.
        if (UnitTex[i] && UnitTarget[i] != target) glBindTexture(UnitTarget[i], 0);
        glBindTexture(target, name);
        UnitTex[i] = name;
        UnitTarget[i] = target;
      }
      if (t && t->GlTex) {
        // A texture object holds one set of parameters, so this stage needs its own sampler if an
        // earlier stage has the same texture with different settings. With one texture on stages 0
        // and 1, clamped on 0 and wrapping on 1, stage 0 uses the texture's parameters and stage 1
        // a sampler object.
        bool shared = false;
        for (int j = 0; j < i; ++j) {
          if (s.Textures[j] != s.Textures[i]) continue;
          DWORD a[8], b[8];
          Wanted_Sampler(s.TSS[i], a);
          Wanted_Sampler(s.TSS[j], b);
          if (std::memcmp(a, b, sizeof(a)) != 0) shared = true;
        }
        // Needed even when the binding was unchanged: the block above was then skipped, and
        // another unit may be active.
        glActiveTexture(GL_TEXTURE0 + GLenum(i));
        Apply_Samplers(i, *t, shared);
      } else if (UnitSampler[i]) {
        glBindSampler(GLuint(i), 0);
        UnitSampler[i] = false;
      }
    }
  }
}

// Describes the vertex layout to GL for the current shader or vertex format. base is a byte offset
// into vbo in the form of a pointer, as glVertexAttribPointer expects.
void GLBackend::Setup_Attributes(const uint8_t* base, UINT stride, GLuint vbo) {
  const AttribState now{vbo, stride, reinterpret_cast<size_t>(base), D.S.VertexShader};
  // GL records the buffer with each attribute pointer, so an identical layout needs no calls, not
  // even a bind. The scratch buffer is never cached: it is described anew each time, and an empty
  // state is stored so that the next ordinary buffer is compared against nothing left over from
  // it.
  if (vbo != ScratchVbo && now == LastAttribs) return;
  LastAttribs = vbo == ScratchVbo ? AttribState{} : now;
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  // Collects one bit for each attribute the layout supplies; the end of the function compares it
  // with the arrays now enabled.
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
          // GL_BGRA in place of a component count makes GL swap the bytes, since a D3DCOLOR lies
          // in memory as blue, green, red, alpha.
          case D3DVSDT_D3DCOLOR: attr(reg, GL_BGRA, GL_UNSIGNED_BYTE, true, off); break;
          case D3DVSDT_UBYTE4: attr(reg, 4, GL_UNSIGNED_BYTE, false, off); break;
          case D3DVSDT_SHORT2: attr(reg, 2, GL_SHORT, false, off); break;
          default: attr(reg, 4, GL_SHORT, false, off); break;
        }
      });
    }
  } else {
    const DWORD fvf = s.VertexShader;
    // Elements of a vertex format are packed in a fixed order, so off must advance past each one
    // present. Position, normal, diffuse and one 2D texture coordinate lie at 0, 12, 24 and 28.
    size_t off = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
      case D3DFVF_XYZRHW: attr(ATTR_POSITION, 4, GL_FLOAT, false, 0); off = 16; break;
      case D3DFVF_XYZ: attr(ATTR_POSITION, 3, GL_FLOAT, false, 0); off = 12; break;
      default:
        attr(ATTR_POSITION, 3, GL_FLOAT, false, 0);
        // Blend weights follow the position and are skipped without being given an attribute. The
        // format codes go up in steps of 2 from XYZB1: XYZB1 gives 12 + 4 = 16, XYZB3 gives 12 +
        // 12 = 24.
        off = 12 + 4 * (((fvf & D3DFVF_POSITION_MASK) - D3DFVF_XYZB1) / 2 + 1);
        break;
    }
    if (fvf & D3DFVF_NORMAL) {
      attr(ATTR_NORMAL, 3, GL_FLOAT, false, off);
      off += 12;
    }
    // The point size gets no attribute, but its four bytes still have to be counted or everything
    // after it would be read from the wrong place.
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
    // Indexed by the two-bit size code each coordinate set has from bit 16 up. Code 0 means two
    // floats, so a format that names no sizes gets 2D coordinates; code 3 means one.
    static const GLint dims[4] = {2, 3, 4, 1};
    for (UINT i = 0; i < ntex; ++i) {
      const GLint n = dims[(fvf >> (16 + 2 * i)) & 3];
      attr(ATTR_TEX0 + i, n, GL_FLOAT, false, off);
      off += size_t(n) * 4;
    }
  }
  // Only arrays whose state differs are switched: with bits 0 and 2 enabled and bits 0 and 1
  // wanted, array 1 is enabled, array 2 disabled and array 0 left alone.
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

// Sends the pending state, then draws either from the caller's memory through the scratch buffers
// or from the device's stream 0 and index buffer.
void GLBackend::Draw(D3DPRIMITIVETYPE type, UINT start, UINT prim_count, bool indexed, UINT min_index,
                     UINT num_vertices, const UserData* user) {
  Current();
  Prepare_Draw();
  if (!Cur || Cur->Failed) return;
  // Set again for each draw, because clears and blits to the window switch the scissor off.
  if (Clipped) {
    // Rows are stored top first: the clip's coordinates are the target's.
    glEnable(GL_SCISSOR_TEST);
    // An inverted rectangle becomes an empty one, since GL rejects a negative size: left 50 and
    // right 40 give a width of 0, and nothing is drawn.
    glScissor(GLint(Clip.left), GLint(Clip.top), GLsizei(std::max<LONG>(Clip.right - Clip.left, 0)),
              GLsizei(std::max<LONG>(Clip.bottom - Clip.top, 0)));
  }
  const DeviceState& s = D.S;
  const UINT elements = Elements_Of(type, prim_count);
  const GLenum mode = Gl_Mode(type);
  if (user) {
    glBindBuffer(GL_ARRAY_BUFFER, ScratchVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(user->VertexBytes), user->Vertices, GL_STREAM_DRAW);
    Setup_Attributes(nullptr, user->Stride, ScratchVbo);
    if (indexed) {
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ScratchIbo);
      // Recorded so that the next draw from a device index buffer sees the difference and binds
      // its own.
      BoundIbo = ScratchIbo;
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(user->IndexBytes), user->Indices, GL_STREAM_DRAW);
      // The end of the range is inclusive: a lowest index of 10 with 4 vertices covers 10 to 13.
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
  // Must come before the layout is set, because the buffer's GL name is created here on first use.
  Ensure_Buffer(vb->B);
  // The base vertex is applied by shifting the attribute offsets, so the indices go to GL
  // unchanged: base vertex 100 with a stride of 32 starts at byte 3200. A new base vertex thus
  // counts as a new layout. Draws without indices pass their start to glDrawArrays instead.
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
    // The last argument is a byte offset into the bound index buffer: a start of 6 becomes 12 with
    // 16-bit indices and 24 with 32-bit ones.
    glDrawRangeElements(mode, min_index, min_index + num_vertices - 1, GLsizei(elements),
                        i32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                        reinterpret_cast<const void*>(size_t(start) * (i32 ? 4 : 2)));
  } else {
    glDrawArrays(mode, GLint(start), GLsizei(elements));
  }
}

}  // namespace plat::d3d8::gl
