// The OpenGL backend's generated programs: building, caching and deleting them, and the uniform
// values computed from the device state.

#include "platform/d3d8/gl_backend.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "base/report/debug_report.h"

namespace plat::d3d8::gl {

namespace {

// Whether a shader compiled or a program linked (`status`); when not, `report` gets the driver's log.
template <class GetIv, class GetLog, class Report>
bool Gl_Step_Ok(GLuint obj, GLenum status, GetIv get_iv, GetLog get_log, Report report) {
  // Starting from 0 means a query that writes nothing counts as a failure. The query functions
  // come in as arguments so that the same steps serve both shaders and programs.
  GLint ok = 0;
  get_iv(obj, status, &ok);
  if (ok) return true;
  // A log longer than 2047 characters is cut off; GL ends what it writes with a null, so the
  // report always gets a proper string.
  char log[2048];
  get_log(obj, sizeof(log), nullptr, log);
  report(log);
  return false;
}

// The 64 bytes are 16 floats in Direct3D's row order. They are later uploaded with GL_FALSE, so
// GLSL takes each row as a column, and its matrix * vector gives the same result as Direct3D's row
// vector * matrix.
void Copy_Matrix(const D3DMATRIX& m, float* out) { std::memcpy(out, &m.m[0][0], 64); }

// Inverse-transpose of the upper 3 x 3 of a row-vector matrix, laid out for GLSL (see uWV).
void Normal_Matrix(const D3DMATRIX& m, float* out) {
  const float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31, h = m._32, i = m._33;
  // Cofactors of the first row. They serve twice: for the determinant on the next line and as the
  // first row of the cofactor matrix.
  const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const float det = a * A + b * B + c * C;
  // A matrix that flattens space has no inverse, so the result becomes all zeros instead of
  // infinities. The generated shader tests the length before it normalizes, so a zero normal stays
  // zero there.
  const float inv = std::fabs(det) > 1e-20f ? 1.0f / det : 0.0f;
  // Inverse (row-major): inv * adjugate; its transpose is the cofactor matrix / det.
  const float cof[9] = {A, B, C, -(b * i - c * h), a * i - c * g, -(a * h - b * g), b * f - c * e, -(a * f - c * d),
                        a * e - b * d};
  // For row vectors n' = n x (M^-1)^T: uploaded so that GLSL's (matrix * n) gives that product.
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) out[r * 3 + col] = cof[col * 3 + r] * inv;
}

}  // namespace

void GLBackend::Shader_Deleted(DWORD handle) {
  // Programs are cached by state key, which names the handle; a handle is never given out again,
  // so every program built for it goes now.
  Current();
  // One handle can be part of many keys, paired with different states, so the whole cache is
  // walked. The handle must not be 0: keys without a vertex or pixel program hold 0 there, and all
  // of those would match.
  for (auto it = Programs.begin(); it != Programs.end();) {
    if (it->first.VertexProgram != handle && it->first.PixelProgram != handle) {
      ++it;
      continue;
    }
    // Cur is a bare pointer to an object the cache owns and would dangle after the erase. The
    // program is also taken out of use first, because GL puts off deleting a program that is still
    // current. The dirty bit makes the device state ask for a program again.
    if (Cur == it->second.get()) {
      glUseProgram(0);
      Cur = nullptr;
      D.S.Dirty |= DIRTY_PROGRAM;
    }
    // An entry kept as failed never received a GL program, so there may be nothing to delete.
    if (it->second->Id) glDeleteProgram(it->second->Id);
    it = Programs.erase(it);
  }
}

// ---------------------------------------------------------------------------------------------
// Programs and uniforms.

Program* GLBackend::Program_For(const ProgramKey& key) {
  // The cache owns the program and the caller gets a bare pointer, good until Shader_Deleted
  // erases the entry. The result is not null even when building fails, so callers have to look at
  // Failed. On a miss this makes GL calls without calling Current(), so the context must already
  // be current.
  auto it = Programs.find(key);
  if (it != Programs.end()) return it->second.get();
  auto p = std::make_unique<Program>();
  p->Key = key;
  // A program that cannot be built is remembered as failed, so the key is not tried again.
  auto keep = [&] { return Programs.emplace(key, std::move(p)).first->second.get(); };
  // keep moves p into the cache and leaves it null, so the flag has to be set before the call, and
  // nothing may use p afterwards.
  auto failed = [&] {
    p->Failed = true;
    return keep();
  };
  std::string vs, fs, err;
  // A handle of 0 means the fixed-function path for that half. A record that is not found stays
  // null, and the generators turn that into an error text.
  const ShaderRecord* vrec = key.VertexProgram ? D.Find_Shader(key.VertexProgram) : nullptr;
  const ShaderRecord* prec = key.PixelProgram ? D.Find_Shader(key.PixelProgram) : nullptr;
  if (!Generate_Vertex_Source(key, vrec, &vs, &err) || !Generate_Fragment_Source(key, prec, &fs, &err)) {
    DEBUG_WARN("3D device", ": program not built: %s", err.c_str());
    return failed();
  }
  // Returns 0 when the text is rejected, having already deleted the shader object, so the caller
  // only has to clean up nonzero results.
  auto compile = [&](GLenum type, const std::string& src) -> GLuint {
    GLuint sh = glCreateShader(type);
    const char* text = src.c_str();
    glShaderSource(sh, 1, &text, nullptr);
    glCompileShader(sh);
    if (!Gl_Step_Ok(sh, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, [&](const char* log) {
          DEBUG_WARN("3D device", ": program text rejected: %s\n%s", log, src.c_str());
        })) {
      glDeleteShader(sh);
      return 0;
    }
    return sh;
  };
  // Both halves are compiled before either result is tested, so one attempt logs the errors of
  // both.
  const GLuint v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
  if (!v || !f) {
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    return failed();
  }
  const GLuint prog = glCreateProgram();
  glAttachShader(prog, v);
  glAttachShader(prog, f);
  // Attribute locations take effect only at link time, so they must be bound before glLinkProgram.
  // Binding a name that the source does not declare is harmless, which is why the full list is
  // bound for every key.
  if (key.VertexProgram) {
    for (unsigned i = 0; i < 16; ++i) glBindAttribLocation(prog, i, ("aV" + std::to_string(i)).c_str());
  } else {
    glBindAttribLocation(prog, ATTR_POSITION, "aPos");
    glBindAttribLocation(prog, ATTR_NORMAL, "aNormal");
    glBindAttribLocation(prog, ATTR_DIFFUSE, "aDiffuse");
    glBindAttribLocation(prog, ATTR_SPECULAR, "aSpecular");
    for (unsigned i = 0; i < 8; ++i) glBindAttribLocation(prog, ATTR_TEX0 + i, ("aTex" + std::to_string(i)).c_str());
  }
  glLinkProgram(prog);
  // The program keeps attached shaders alive, so these calls only mark them; they go away together
  // with the program.
  glDeleteShader(v);
  glDeleteShader(f);
  if (!Gl_Step_Ok(prog, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog,
                  [](const char* log) { DEBUG_WARN("3D device", ": program not linked: %s", log); })) {
    glDeleteProgram(prog);
    return failed();
  }
  // A uniform that the linker found unused, or that the source never declared, gets location -1.
  // Upload_Uniforms relies on that to skip it.
  p->Id = prog;
  auto loc = [&](const char* n) { return glGetUniformLocation(prog, n); };
  p->uWV = loc("uWV");
  p->uProj = loc("uProj");
  p->uNrm = loc("uNrm");
  p->uVP = loc("uVP");
  p->uVPR = loc("uVPR");
  p->uTM = loc("uTM");
  p->uMD = loc("uMD");
  p->uMA = loc("uMA");
  p->uMS = loc("uMS");
  p->uME = loc("uME");
  p->uGA = loc("uGA");
  p->uMP = loc("uMP");
  p->uLD = loc("uLD");
  p->uLS = loc("uLS");
  p->uLA = loc("uLA");
  p->uLP = loc("uLP");
  p->uLDir = loc("uLDir");
  p->uLAtt = loc("uLAtt");
  p->uLSpot = loc("uLSpot");
  p->uFogP = loc("uFogP");
  p->uFogC = loc("uFogC");
  p->uTF = loc("uTF");
  p->uAR = loc("uAR");
  p->uVC = loc("uVC");
  p->uPC = loc("uPC");
  // glUniform1i acts on the program in use, so the new one is selected first. It stays selected in
  // GL while Cur is left unchanged.
  glUseProgram(prog);
  // Sampler uT3 reads texture unit 3, and so on. The assignment is stored in the program itself,
  // so once after linking is enough.
  for (int i = 0; i < 8; ++i) {
    const GLint l = loc(("uT" + std::to_string(i)).c_str());
    if (l >= 0) glUniform1i(l, i);
  }
  // Force every group to be sent on first use.
  for (auto& s : p->Seen) s = ~0u;
  return keep();
}

void GLBackend::Compute_Groups(uint32_t dirty) {
  // Turns dirty bits into values in U and raises a number in Gen for each group touched. Nothing
  // is sent here: Upload_Uniforms compares those numbers with the ones each program last saw, so
  // values are computed once however many programs use them.
  const DeviceState& s = D.S;
  if (dirty & DIRTY_XFORM) {
    // With row vectors the world matrix is applied first, so it stands on the left.
    const D3DMATRIX wv = Multiply(s.World, s.View);
    Copy_Matrix(wv, U.WV);
    Normal_Matrix(wv, U.Nrm);
    ++Gen[G_XFORM];
    // One dirty bit covers all the transforms, but the projection seldom changes along with the
    // world matrix. Comparing it keeps its group from being sent again for each object drawn.
    if (std::memcmp(U.Proj, &s.Proj.m[0][0], 64) != 0) {
      Copy_Matrix(s.Proj, U.Proj);
      ++Gen[G_PROJ];
    }
  }
  if (dirty & (DIRTY_VIEWPORT | DIRTY_TARGET)) {
    const D3DVIEWPORT8& vp = s.Viewport;
    // Half a pixel in clip units: the viewport is 2 units wide, so with a width of 640 a pixel is
    // 2/640 and this is 1/640. The lower bound of 1 avoids dividing by zero for an empty viewport.
    U.VP[0] = 1.0f / float(std::max(1u, vp.Width));
    U.VP[1] = 1.0f / float(std::max(1u, vp.Height));
    U.VP[2] = U.VP[3] = 0;
    // Origin and size in pixels, which the shader for pretransformed vertices uses to turn target
    // coordinates back into clip space.
    U.VPR[0] = float(vp.X);
    U.VPR[1] = float(vp.Y);
    U.VPR[2] = float(std::max(1u, vp.Width));
    U.VPR[3] = float(std::max(1u, vp.Height));
    ++Gen[G_VP];
  }
  if (dirty & DIRTY_TEXMAT) {
    for (int i = 0; i < 8; ++i) Copy_Matrix(s.TexM[i], U.TM[i]);
    ++Gen[G_TEXMAT];
  }
  if (dirty & DIRTY_MATERIAL) {
    const D3DMATERIAL8& m = s.Material;
    // Each colour is copied as four floats in the order r, g, b, a, which is also the order of a
    // vec4.
    std::memcpy(U.MD, &m.Diffuse, 16);
    std::memcpy(U.MA, &m.Ambient, 16);
    std::memcpy(U.MS, &m.Specular, 16);
    std::memcpy(U.ME, &m.Emissive, 16);
    U.MP = m.Power;
    ++Gen[G_MAT];
  }
  // Light positions and directions are stored in view space, so a change of the view matrix has to
  // arrive here with one of these two bits; DIRTY_XFORM alone does not reach this block.
  if (dirty & (DIRTY_LIGHTS | DIRTY_PROGRAM)) {
    Color_To_Vec(s.RS[D3DRS_AMBIENT], U.GA);
    int n = 0;
    // Build_Program_Key walks the same lights in the same order, skips disabled ones and also
    // stops at eight. The two loops must stay alike, since slot n here supplies the values for
    // LightType[n] in the generated shader. Slots past the last enabled light keep old values,
    // which that shader does not read.
    for (const auto& [index, slot] : s.Lights) {
      if (!slot.Enabled) continue;
      if (n == 8) break;
      const D3DLIGHT8& l = slot.Light;
      std::memcpy(U.LD[n], &l.Diffuse, 16);
      std::memcpy(U.LS[n], &l.Specular, 16);
      std::memcpy(U.LA[n], &l.Ambient, 16);
      const D3DMATRIX& v = s.View;
      const float px = l.Position.x, py = l.Position.y, pz = l.Position.z;
      // The position is multiplied as a row vector and includes the translation in the fourth row.
      // The direction below leaves the translation out.
      U.LP[n][0] = px * v._11 + py * v._21 + pz * v._31 + v._41;
      U.LP[n][1] = px * v._12 + py * v._22 + pz * v._32 + v._42;
      U.LP[n][2] = px * v._13 + py * v._23 + pz * v._33 + v._43;
      U.LP[n][3] = 1;
      const float dx = l.Direction.x, dy = l.Direction.y, dz = l.Direction.z;
      float ex = dx * v._11 + dy * v._21 + dz * v._31, ey = dx * v._12 + dy * v._22 + dz * v._32,
            ez = dx * v._13 + dy * v._23 + dz * v._33;
      const float len = std::sqrt(ex * ex + ey * ey + ez * ez);
      // A direction of length zero stays zero instead of becoming NaN.
      if (len > 0) {
        ex /= len;
        ey /= len;
        ez /= len;
      }
      // Directional lights: the direction towards the light; spots: the direction of the cone.
      const float sign = l.Type == D3DLIGHT_DIRECTIONAL ? -1.0f : 1.0f;
      // A directional light shining straight down, (0, -1, 0) under an identity view, is stored as
      // (0, 1, 0), ready for dot(N, L).
      U.LDir[n][0] = sign * ex;
      U.LDir[n][1] = sign * ey;
      U.LDir[n][2] = sign * ez;
      U.LDir[n][3] = 0;
      U.LAtt[n][0] = l.Attenuation0;
      U.LAtt[n][1] = l.Attenuation1;
      U.LAtt[n][2] = l.Attenuation2;
      U.LAtt[n][3] = l.Range;
      // Theta and Phi are full cone angles, so the half angles are used. Cones of 60 and 90
      // degrees give about 0.866 and 0.707; a larger cosine lies nearer the axis, so the inner
      // cone has the larger value.
      U.LSpot[n][0] = std::cos(l.Theta * 0.5f);
      U.LSpot[n][1] = std::cos(l.Phi * 0.5f);
      U.LSpot[n][2] = l.Falloff;
      U.LSpot[n][3] = 0;
      ++n;
    }
    ++Gen[G_LIGHT];
  }
  if (dirty & DIRTY_FOGPARAM) {
    // Render states are DWORDs that hold the bit pattern of a float here, so the bits are
    // reinterpreted, not converted.
    const float start = std::bit_cast<float>(s.RS[D3DRS_FOGSTART]), end = std::bit_cast<float>(s.RS[D3DRS_FOGEND]);
    U.FogP[0] = start;
    U.FogP[1] = end;
    U.FogP[2] = std::bit_cast<float>(s.RS[D3DRS_FOGDENSITY]);
    // The reciprocal saves a division in the shader: start 10 and end 60 give 0.02. When both are
    // equal it is 0, which makes the linear factor 0, that is, full fog.
    U.FogP[3] = end != start ? 1.0f / (end - start) : 0.0f;
    Color_To_Vec(s.RS[D3DRS_FOGCOLOR], U.FogC);
    ++Gen[G_FOG];
  }
  if (dirty & DIRTY_TFACTOR) {
    Color_To_Vec(s.RS[D3DRS_TEXTUREFACTOR], U.TF);
    ++Gen[G_TF];
  }
  if (dirty & DIRTY_ALPHAREF) {
    // Kept on the 0..255 scale, to which the fragment shader also brings the alpha it compares.
    U.AR = float(s.RS[D3DRS_ALPHAREF] & 0xFF);
    ++Gen[G_AR];
  }
  // The constants are not copied into U. Upload_Uniforms reads them straight from the device
  // state, so raising the number is enough.
  if (dirty & DIRTY_VSCONST) ++Gen[G_VSC];
  if (dirty & DIRTY_PSCONST) ++Gen[G_PSC];
}

void GLBackend::Upload_Uniforms(Program& p) {
  // True once for each group whose values changed since this program last received them.
  auto changed = [&](Group g) {
    // The number is recorded even if the program lacks the group's uniforms, because locations do
    // not change after linking. The glUniform calls below act on the program in use, so p must be
    // the current one.
    if (p.Seen[g] == Gen[g]) return false;
    p.Seen[g] = Gen[g];
    return true;
  };
  auto vec4 = [](GLint loc, GLsizei count, const float* v) {
    if (loc >= 0) glUniform4fv(loc, count, v);
  };
  if (changed(G_XFORM)) {
    if (p.uWV >= 0) glUniformMatrix4fv(p.uWV, 1, GL_FALSE, U.WV);
    if (p.uNrm >= 0) glUniformMatrix3fv(p.uNrm, 1, GL_FALSE, U.Nrm);
  }
  if (changed(G_PROJ)) {
    if (p.uProj >= 0) glUniformMatrix4fv(p.uProj, 1, GL_FALSE, U.Proj);
  }
  if (changed(G_VP)) {
    vec4(p.uVP, 1, U.VP);
    vec4(p.uVPR, 1, U.VPR);
  }
  if (changed(G_TEXMAT)) {
    // The eight matrices lie one after another in U.TM, so one call sends all 128 floats.
    if (p.uTM >= 0) glUniformMatrix4fv(p.uTM, 8, GL_FALSE, &U.TM[0][0]);
  }
  if (changed(G_MAT)) {
    vec4(p.uMD, 1, U.MD);
    vec4(p.uMA, 1, U.MA);
    vec4(p.uMS, 1, U.MS);
    vec4(p.uME, 1, U.ME);
    if (p.uMP >= 0) glUniform1f(p.uMP, U.MP);
  }
  if (changed(G_LIGHT)) {
    vec4(p.uGA, 1, U.GA);
    // All eight slots are sent whatever the number of lights. GL ignores elements beyond the part
    // of the array that the program really uses.
    vec4(p.uLD, 8, &U.LD[0][0]);
    vec4(p.uLS, 8, &U.LS[0][0]);
    vec4(p.uLA, 8, &U.LA[0][0]);
    vec4(p.uLP, 8, &U.LP[0][0]);
    vec4(p.uLDir, 8, &U.LDir[0][0]);
    vec4(p.uLAtt, 8, &U.LAtt[0][0]);
    vec4(p.uLSpot, 8, &U.LSpot[0][0]);
  }
  if (changed(G_FOG)) {
    vec4(p.uFogP, 1, U.FogP);
    vec4(p.uFogC, 1, U.FogC);
  }
  if (changed(G_TF)) {
    vec4(p.uTF, 1, U.TF);
  }
  if (changed(G_AR)) {
    if (p.uAR >= 0) glUniform1f(p.uAR, U.AR);
  }
  if (changed(G_VSC)) {
    // 96 registers of four floats each, sent as a whole even if only one has changed.
    vec4(p.uVC, 96, &D.S.VSConst[0][0]);
  }
  if (changed(G_PSC)) {
    vec4(p.uPC, 8, &D.S.PSConst[0][0]);
  }
}

}  // namespace plat::d3d8::gl
