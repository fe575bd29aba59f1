// Translation of vs.1.1 and ps.1.1 token streams into GLSL: registers become vec4 variables,
// instructions vector expressions with the source swizzles and modifiers and the destination
// masks, saturation and shifts. Unknown instructions refuse the program (it then draws nothing).

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/d3d8/gl_program.h"

namespace plat::d3d8 {

namespace {

// Turns one token stream into GLSL text in a single forward pass. Each Translate function clears
// the error string, lends it to a Translator and calls Run, which pulls tokens through a Reader,
// spells operands with Src and destinations with Write, and appends one statement per instruction
// to the body. Both operand paths go through Reg, so register limits are checked in one place. A
// failure is recorded in the shared error string, not thrown, and it ends Run at the next turn of
// its loop. The vertex side then wraps the body in a whole shader, the pixel side in statements
// for the inside of a main.
enum Opcode : DWORD {
  OP_NOP = 0, OP_MOV = 1, OP_ADD = 2, OP_SUB = 3, OP_MAD = 4, OP_MUL = 5, OP_RCP = 6, OP_RSQ = 7, OP_DP3 = 8,
  OP_DP4 = 9, OP_MIN = 10, OP_MAX = 11, OP_SLT = 12, OP_SGE = 13, OP_EXP = 14, OP_LOG = 15, OP_LIT = 16,
  OP_DST = 17, OP_LRP = 18, OP_FRC = 19, OP_M4x4 = 20, OP_M4x3 = 21, OP_M3x4 = 22, OP_M3x3 = 23, OP_M3x2 = 24,
  OP_TEXCOORD = 64, OP_TEXKILL = 65, OP_TEX = 66, OP_EXPP = 78, OP_LOGP = 79, OP_CND = 80, OP_DEF = 81,
  OP_COMMENT = 0xFFFE, OP_END = 0xFFFF,
};

// The numbers for registers as they stand in bits 28 to 30 of a token. Value 3 means the address
// register in a vertex program and a texture register in a pixel program.
enum RegType : DWORD { R_TEMP = 0, R_INPUT = 1, R_CONST = 2, R_ADDR_TEX = 3, R_RASTOUT = 4, R_ATTROUT = 5, R_TEXOUT = 6 };

// Holds a reference, so the token vector must outlive it and stay unchanged while it is read.
struct Reader {
  const std::vector<DWORD>& T;
  size_t Pos = 1;  // after the version token
  bool More() const { return Pos < T.size(); }
  // Past the end it hands out the end token. Read as an operand, that is temporary 2047, which Reg
  // refuses, so an instruction cut short cannot pass as a whole one.
  DWORD Next() { return Pos < T.size() ? T[Pos++] : 0x0000FFFFu; }
};

class Translator {
 public:
  Translator(bool pixel, std::string* error) : Pixel(pixel), Error(error) {}

  // Gives the GLSL name of the register in a token, without swizzle or mask. The limits must agree
  // with the arrays and variables the Translate functions declare. In a vertex program 0xA0E40005
  // has type 2 and number 5, so it becomes uVC[5].
  std::string Reg(DWORD tok, bool dest) {
    const DWORD type = (tok >> 28) & 7, num = tok & 0x7FF;
    const std::string n = std::to_string(num);
    switch (type) {
      case R_TEMP:
        if (num >= 12) return Fail("temporary register out of range");
        return "r" + n;
      case R_INPUT:
        if (Pixel) {
          if (num > 1) return Fail("colour input out of range");
          return num == 0 ? "vD" : "vS";
        }
        if (num >= 16) return Fail("input register out of range");
        return "aV" + n;
      case R_CONST:
        if (Pixel) {
          if (num >= 8) return Fail("constant out of range");
          return "c" + n;
        }
        if (num >= 96) return Fail("constant out of range");
        // Bit 13 marks an index relative to a0.x. It is known only when the shader runs, so it is
        // clamped there to the 96 constants, while a fixed index was checked above.
        if (!dest && (tok & (1u << 13))) return "uVC[clamp(int(a0.x) + " + n + ", 0, 95)]";
        return "uVC[" + n + "]";
      case R_ADDR_TEX:
        if (Pixel) {
          if (num >= 4) return Fail("texture register out of range");
          return "t" + n;
        }
        return "a0";
      case R_RASTOUT:
        if (num == 0) return "oPos";
        if (num == 1) return "oFog";
        return "oPts";
      case R_ATTROUT:
        if (num > 1) return Fail("colour output out of range");
        return num == 0 ? "oD0" : "oD1";
      case R_TEXOUT:
        if (num >= 8) return Fail("coordinate output out of range");
        return "oT" + n;
      default: return Fail("unknown register type");
    }
  }

  // Builds a source operand: the register, then its swizzle, then its modifier. Modified operands
  // come back in parentheses, so callers can join them with operators or append a component.
  std::string Src(DWORD tok) {
    std::string r = Reg(tok, false);
    const DWORD sw = (tok >> 16) & 0xFF;
    // Two bits choose each component, lowest first. 0xE4 selects x, y, z, w in order and needs no
    // suffix; 0xFF gives .wwww.
    if (sw != 0xE4) {
      static const char comp[4] = {'x', 'y', 'z', 'w'};
      r += ".";
      for (int i = 0; i < 4; ++i) r += comp[(sw >> (2 * i)) & 3];
    }
    switch ((tok >> 24) & 0xF) {
      case 0: return r;
      case 1: return "(-" + r + ")";
      case 2: return "(" + r + " - vec4(0.5))";
      case 3: return "(vec4(0.5) - " + r + ")";
      case 4: return "(2.0 * " + r + " - vec4(1.0))";
      case 5: return "(vec4(1.0) - 2.0 * " + r + ")";
      case 6: return "(vec4(1.0) - " + r + ")";
      case 7: return "(2.0 * " + r + ")";
      case 8: return "(-2.0 * " + r + ")";
      default: return Fail("unsupported source modifier");
    }
  }

  // dest.mask = modifiers(expr).mask;
  std::string Write(DWORD dtok, const std::string& expr) {
    std::string d = Reg(dtok, true);
    DWORD mask = (dtok >> 16) & 0xF;
    // An empty mask is taken as all four components.
    if (mask == 0) mask = 0xF;
    std::string m;
    static const char comp[4] = {'x', 'y', 'z', 'w'};
    for (int i = 0; i < 4; ++i)
      if (mask & (1u << i)) m += comp[i];
    std::string e = "(" + expr + ")";
    const DWORD shift = (dtok >> 24) & 0xF;
    // The scale comes before the clamp below, so saturation acts on the scaled value: 0.4 with
    // shift 2 becomes 1.6 and is then stored as 1.0.
    if (shift == 1) e = "(2.0 * " + e + ")";
    else if (shift == 2) e = "(4.0 * " + e + ")";
    else if (shift == 3) e = "(8.0 * " + e + ")";
    else if (shift == 0xF) e = "(0.5 * " + e + ")";
    else if (shift == 0xE) e = "(0.25 * " + e + ")";
    if ((dtok >> 20) & 1) e = "clamp(" + e + ", 0.0, 1.0)";
    // These two are floats in the generated text, so they take one component and no mask.
    if (d == "oFog" || d == "oPts") return "  " + d + " = " + e + ".x;\n";
    if (d == "a0") return "  a0 = floor(" + e + " + vec4(0.5));\n";
    // The mask goes on both sides so that the component counts match: mask 0x7 on r1 gives r1.xyz
    // = (expr).xyz. The expression must therefore be a vec4.
    return "  " + d + (mask == 0xF ? "" : "." + m) + " = " + e + (mask == 0xF ? "" : "." + m) + ";\n";
  }

  // Appends the translated instructions to the body and returns true only on reaching the end
  // token with no failure recorded. After false, the body may hold part of a program and must be
  // dropped.
  bool Run(const std::vector<DWORD>& tokens, std::string* body) {
    Reader rd{tokens};
    while (rd.More() && Error->empty()) {
      const DWORD ins = rd.Next();
      const DWORD op = ins & 0xFFFF;
      if (op == OP_END) return Error->empty();
      if (op == OP_COMMENT) {
        // The comment's length in tokens sits in bits 16 to 30. A length beyond the stream just
        // ends the loop.
        rd.Pos += (ins >> 16) & 0x7FFF;
        continue;
      }
      // Each call consumes a token, so operands are read into separate variables in stream order.
      // Calls placed side by side as function arguments could run in either order.
      auto s = [&] { return Src(rd.Next()); };
      // Spreads a scalar over four components, because Write may append a mask of up to four
      // letters.
      auto scalar = [&](const std::string& v) { return "vec4(" + v + ")"; };
      switch (op) {
        case OP_NOP: break;
        case OP_MOV: { DWORD d = rd.Next(); *body += Write(d, s()); break; }
        case OP_ADD: { DWORD d = rd.Next(); std::string a = s(), b = s(); *body += Write(d, a + " + " + b); break; }
        case OP_SUB: { DWORD d = rd.Next(); std::string a = s(), b = s(); *body += Write(d, a + " - " + b); break; }
        case OP_MUL: { DWORD d = rd.Next(); std::string a = s(), b = s(); *body += Write(d, a + " * " + b); break; }
        case OP_MAD: { DWORD d = rd.Next(); std::string a = s(), b = s(), c = s(); *body += Write(d, a + " * " + b + " + " + c); break; }
        case OP_MIN: { DWORD d = rd.Next(); std::string a = s(), b = s(); *body += Write(d, "min(" + a + ", " + b + ")"); break; }
        case OP_MAX: { DWORD d = rd.Next(); std::string a = s(), b = s(); *body += Write(d, "max(" + a + ", " + b + ")"); break; }
        case OP_SLT: { DWORD d = rd.Next(); std::string a = s(), b = s(); *body += Write(d, "vec4(lessThan(" + a + ", " + b + "))"); break; }
        case OP_SGE: { DWORD d = rd.Next(); std::string a = s(), b = s(); *body += Write(d, "vec4(greaterThanEqual(" + a + ", " + b + "))"); break; }
        case OP_DP3: { DWORD d = rd.Next(); std::string a = s(), b = s(); *body += Write(d, scalar("dot(" + a + ".xyz, " + b + ".xyz)")); break; }
        case OP_DP4: { DWORD d = rd.Next(); std::string a = s(), b = s(); *body += Write(d, scalar("dot(" + a + ", " + b + ")")); break; }
        // A zero input gives a value near the largest float instead of a division by zero.
        case OP_RCP: { DWORD d = rd.Next(); std::string a = s(); *body += Write(d, scalar("(" + a + ".w == 0.0 ? 3.4e38 : 1.0 / " + a + ".w)")); break; }
        case OP_RSQ: { DWORD d = rd.Next(); std::string a = s(); *body += Write(d, scalar("(" + a + ".w == 0.0 ? 3.4e38 : inversesqrt(abs(" + a + ".w)))")); break; }
        case OP_EXP:
        case OP_EXPP: { DWORD d = rd.Next(); std::string a = s(); *body += Write(d, scalar("exp2(" + a + ".w)")); break; }
        case OP_LOG:
        case OP_LOGP: { DWORD d = rd.Next(); std::string a = s(); *body += Write(d, scalar("(" + a + ".w == 0.0 ? -3.4e38 : log2(abs(" + a + ".w)))")); break; }
        case OP_FRC: { DWORD d = rd.Next(); std::string a = s(); *body += Write(d, "fract(" + a + ")"); break; }
        // The power is taken only when x and y are both positive, since GLSL leaves pow undefined
        // for a negative base. Input x 0.5, y 0.5, w 2 gives (1, 0.5, 0.25, 1).
        case OP_LIT: {
          DWORD d = rd.Next();
          std::string a = s();
          *body += Write(d, "vec4(1.0, max(" + a + ".x, 0.0), (" + a + ".x > 0.0 && " + a + ".y > 0.0) ? pow(" + a +
                                ".y, clamp(" + a + ".w, -128.0, 128.0)) : 0.0, 1.0)");
          break;
        }
        case OP_DST: { DWORD d = rd.Next(); std::string a = s(), b = s(); *body += Write(d, "vec4(1.0, " + a + ".y * " + b + ".y, " + a + ".z, " + b + ".w)"); break; }
        // The first source is the weight of the second, hence the reversed arguments: weight 0.25
        // between 1 and 0 gives 0.25.
        case OP_LRP: { DWORD d = rd.Next(); std::string a = s(), b = s(), c = s(); *body += Write(d, "mix(" + c + ", " + b + ", " + a + ")"); break; }
        case OP_CND: { DWORD d = rd.Next(); std::string a = s(), b = s(), c = s(); *body += Write(d, "(" + a + ".w > 0.5 ? " + b + " : " + c + ")"); break; }
        case OP_M4x4:
        case OP_M4x3:
        case OP_M3x4:
        case OP_M3x3:
        case OP_M3x2: {
          const DWORD d = rd.Next();
          const std::string a = s();
          const DWORD mtok = rd.Next();
          // The second digit of the instruction's name is the number of rows, thus of results; the
          // first is how many components each dot product uses.
          const int rows = op == OP_M4x4 || op == OP_M3x4 ? 4 : op == OP_M3x2 ? 2 : 3;
          const bool four = op == OP_M4x4 || op == OP_M4x3;
          std::string e = "vec4(";
          for (int r = 0; r < 4; ++r) {
            if (r) e += ", ";
            if (r >= rows) {
              e += "0.0";
              continue;
            }
            // The register number is in the token's low bits, so adding r steps to the next one.
            // Reg checks every row: a four-row matrix at c94 fails at its third.
            const std::string row = Src(mtok + DWORD(r));  // consecutive constant registers
            e += four ? "dot(" + a + ", " + row + ")" : "dot(" + a + ".xyz, " + row + ".xyz)";
          }
          e += ")";
          DWORD dm = (d >> 16) & 0xF;
          if (dm == 0) dm = 0xF;
          // Components without a row hold only a filler 0.0, so they are masked out and keep their
          // old value: M4x3 with mask 0xF writes 0x7.
          const DWORD rowmask = (1u << rows) - 1;
          *body += Write((d & ~0xF0000u) | ((dm & rowmask) << 16), e);
          break;
        }
        case OP_DEF: {
          const DWORD d = rd.Next();
          float v[4];
          for (float& f : v) {
            const DWORD bits = rd.Next();
            std::memcpy(&f, &bits, 4);
          }
          const std::string reg = Reg(d, true);
          char buf[160];
          // Nine significant digits are enough to bring back the same float.
          std::snprintf(buf, sizeof(buf), "  %s = vec4(%.9g, %.9g, %.9g, %.9g);\n", reg.c_str(), v[0], v[1], v[2], v[3]);
          Defs += buf;
          break;
        }
        case OP_TEX: {
          if (!Pixel) {
            Fail("tex outside a pixel program");
            return false;
          }
          const DWORD d = rd.Next();
          // The destination's number is also the stage: t2 takes tex2.
          const std::string reg = Reg(d, true);
          *body += "  " + reg + " = tex" + std::to_string(d & 3) + ";\n";
          break;
        }
        case OP_TEXCOORD: {
          if (!Pixel) {
            Fail("texcoord outside a pixel program");
            return false;
          }
          const DWORD d = rd.Next();
          *body += "  " + Reg(d, true) + " = clamp(vT" + std::to_string(d & 3) + ", 0.0, 1.0);\n";
          break;
        }
        case OP_TEXKILL: {
          const DWORD d = rd.Next();
          *body += "  if (any(lessThan(" + Reg(d, true) + ".xyz, vec3(0.0)))) discard;\n";
          break;
        }
        default: Fail("instruction " + std::to_string(op) + " is not translated"); return false;
      }
    }
    // Reached when the tokens run out or a failure stopped the loop; an earlier reason is kept.
    if (Error->empty()) *Error = "program without an end token";
    return false;
  }

  // Keeps the first reason only. The returned name is a filler that lets the callers finish
  // building their strings.
  std::string Fail(const std::string& why) {
    if (Error->empty()) *Error = why;
    return "r0";
  }

  bool Pixel;
  // Borrowed from the caller and never null; empty means that nothing has failed so far.
  std::string* Error;
  // Constant definitions, kept apart from the body so that they can be placed before it.
  std::string Defs;
};

}  // namespace

// Writes a complete vertex shader. On failure the output is left untouched and the error tells
// why.
bool Translate_Vertex_Program(const ShaderRecord& rec, const ProgramKey& key, std::string* out, std::string* error) {
  error->clear();
  Translator tr(false, error);
  std::string body;
  if (!tr.Run(rec.Function, &body)) return false;
  std::string s = "#version 130\n";
  for (int i = 0; i < 16; ++i) s += "in vec4 aV" + std::to_string(i) + ";\n";
  s += "uniform vec4 uVC[96];\nuniform vec4 uVP;\n";
  // Only the two colours follow flat shading. GLSL 1.30 wants the same qualifier on the fragment
  // shader's matching inputs.
  const char* flat = key.Flat ? "flat " : "";
  s += std::string(flat) + "out vec4 vD;\n" + flat + "out vec4 vS;\n";
  for (int i = 0; i < 8; ++i) s += "out vec4 vT" + std::to_string(i) + ";\n";
  s += "out float vF;\n";
  s += "void main() {\n";
  // GLSL locals start undefined; zeros give a defined result to a program that reads a register
  // before writing it.
  s += "  vec4 r0 = vec4(0.0), r1 = vec4(0.0), r2 = vec4(0.0), r3 = vec4(0.0), r4 = vec4(0.0), r5 = vec4(0.0),"
       " r6 = vec4(0.0), r7 = vec4(0.0), r8 = vec4(0.0), r9 = vec4(0.0), r10 = vec4(0.0), r11 = vec4(0.0);\n";
  s += "  vec4 a0 = vec4(0.0);\n  vec4 oPos = vec4(0.0, 0.0, 0.0, 1.0), oD0 = vec4(1.0), oD1 = vec4(0.0);\n";
  s += "  vec4 oT0 = vec4(0.0, 0.0, 0.0, 1.0), oT1 = oT0, oT2 = oT0, oT3 = oT0, oT4 = oT0, oT5 = oT0, oT6 = oT0, oT7 = oT0;\n";
  s += "  float oFog = 1.0, oPts = 1.0;\n";
  s += body;
  // Direct3D depth runs from 0 to w and OpenGL's from -w to w: with w 1, z 0.25 becomes -0.5. The
  // uVP offset is multiplied by w so that it survives the perspective divide unchanged.
  s += "  gl_Position = vec4(oPos.x + oPos.w * uVP.x, -oPos.y + oPos.w * uVP.y, 2.0 * oPos.z - oPos.w, oPos.w);\n";
  s += "  vD = clamp(oD0, 0.0, 1.0);\n  vS = clamp(oD1, 0.0, 1.0);\n";
  for (int i = 0; i < 8; ++i) s += "  vT" + std::to_string(i) + " = oT" + std::to_string(i) + ";\n";
  s += "  vF = oFog;\n}\n";
  *out = std::move(s);
  return true;
}

// Writes statements, not a whole shader: uPC, vD, vS, vT0 on and tex0 to tex3 must be declared
// ahead of them.
bool Translate_Pixel_Program(const ShaderRecord& rec, const ProgramKey&, std::string* out, std::string* error) {
  error->clear();
  Translator tr(true, error);
  std::string body;
  if (!tr.Run(rec.Function, &body)) return false;
  std::string s;
  s += "  vec4 r0 = vec4(0.0), r1 = vec4(0.0);\n";
  s += "  vec4 t0 = vec4(0.0), t1 = vec4(0.0), t2 = vec4(0.0), t3 = vec4(0.0);\n";
  // Uniforms cannot be assigned, so the constants are copied into locals that the definitions can
  // overwrite.
  s += "  vec4 c0 = uPC[0], c1 = uPC[1], c2 = uPC[2], c3 = uPC[3], c4 = uPC[4], c5 = uPC[5], c6 = uPC[6], c7 = uPC[7];\n";
  // Must follow the copies above, which would otherwise undo the definitions, and precede the body
  // that reads them.
  s += tr.Defs;
  s += body;
  // The program's result is whatever r0 holds at its end; it is left in cur for the statements
  // that follow.
  s += "  vec4 cur = clamp(r0, 0.0, 1.0);\n";
  *out = std::move(s);
  return true;
}

}  // namespace plat::d3d8
