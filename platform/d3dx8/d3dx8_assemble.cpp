// The program assembler: vs.1.0/1.1 and ps.1.0 to ps.1.3 text to the device's token stream.
//
// Tokens (32-bit): the version (0xFFFE0000 | major << 8 | minor for vertex programs, 0xFFFF....
// for pixel programs), then per instruction an opcode token (bit 30: issued together with the
// previous one) followed by the destination and source parameter tokens, and 0x0000FFFF at the
// end. A parameter has bit 31 set, the register type in bits 28-30 and the register number in
// bits 0-10; a destination carries its shift in bits 24-27, its result modifier in bits 20-23
// and its write mask in bits 16-19; a source its modifier in bits 24-27, its swizzle in bits
// 16-23 (two bits a component) and bit 13 for a0.x-relative addressing. def is followed by four
// raw floats.

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/d3dx8/d3dx8.h"

namespace plat::d3dx8 {

namespace {

// Turns vertex or pixel program text into 32-bit tokens and hands them back in a reference-counted
// buffer. D3DXAssembleShader gives the text to an Assembler, whose Run strips comments and walks
// the lines. The first line with content must be the version, because it sets whether the register
// limits, instruction table and modifiers of vertex or of pixel programs apply to the lines after
// it. Instruction encodes each later line, using Destination and Source for its operands, and both
// rely on Parse_Register. The first failure records a numbered message and stops the run, and the
// caller then gets that text instead of tokens.
class Buffer final : public ID3DXBuffer {
 public:
  // The size is rounded up to whole 32-bit words, so the storage is aligned for tokens while Bytes
  // keeps the exact length: 5 bytes take two words, and GetBufferSize still answers 5.
  explicit Buffer(size_t bytes) : Data((bytes + 3) / 4, 0), Bytes(bytes) {}
  ULONG AddRef() override { return ++Refs; }
  ULONG Release() override {
    // The count is copied to a local because the member is gone once the object has deleted
    // itself.
    const ULONG r = --Refs;
    if (r == 0) delete this;
    return r;
  }
  void* GetBufferPointer() override { return Data.data(); }
  DWORD GetBufferSize() override { return DWORD(Bytes); }

 private:
  std::vector<uint32_t> Data;
  size_t Bytes;
  // A new buffer starts with one reference, which belongs to whoever receives it, so a single
  // Release frees it.
  ULONG Refs = 1;
};

// Copies the bytes, so the source may go away once this returns. The caller owns the one reference
// of the result.
ID3DXBuffer* Make_Buffer(const void* data, size_t bytes) {
  auto* b = new (std::nothrow) Buffer(bytes);
  if (b && bytes) std::memcpy(b->GetBufferPointer(), data, bytes);
  return b;
}

// Register types.
enum : uint32_t {
  REG_TEMP = 0,
  REG_INPUT = 1,
  REG_CONST = 2,
  REG_ADDR = 3,  // a0 in vertex programs; t registers in pixel programs
  // Shares the value 3 with REG_ADDR, so a register of this type can only be told apart by the
  // kind of program; Source looks at Pixel for that reason.
  REG_TEXTURE = 3,
  REG_RASTOUT = 4,
  REG_ATTROUT = 5,
  REG_TEXCRDOUT = 6,
};

// Source modifiers.
enum : uint32_t {
  SRC_NONE = 0,
  // The negated forms of bias, sign and x2 are values of their own, so Source picks one value from
  // the pair and does not combine bits. SRC_COMP has no negated form.
  SRC_NEG = 1,
  SRC_BIAS = 2,
  SRC_BIASNEG = 3,
  SRC_SIGN = 4,
  SRC_SIGNNEG = 5,
  SRC_COMP = 6,
  SRC_X2 = 7,
  SRC_X2NEG = 8,
};

constexpr uint32_t kParam = 0x80000000u;
constexpr uint32_t kRelative = 1u << 13;
// Two bits a component, lowest first: 0xE4 is 11 10 01 00 in binary, which reads x, y, z, w in
// their own places.
constexpr uint32_t kNoSwizzle = 0xE4;
constexpr uint32_t kCoissue = 0x40000000u;
// def stands outside kOps because its four values are raw floats, which the operand encoding of
// the table's instructions cannot express.
constexpr uint32_t kDefOpcode = 81;

struct Op {
  const char* Name;
  uint32_t Code;
  int Sources;    // source parameters after the destination
  bool Dest;      // has a destination
  bool Vertex;    // allowed in vertex programs
  bool Pixel;     // allowed in pixel programs
};

// The operand count that Instruction demands is Sources plus one when Dest is set. An instruction
// with a single register and no inputs, such as tex or texkill, therefore has that register
// encoded as a destination. Names must stay unique and in lower case, since they are compared with
// the lowered word.
constexpr Op kOps[] = {
    {"nop", 0, 0, false, true, true},        {"mov", 1, 1, true, true, true},
    {"add", 2, 2, true, true, true},         {"sub", 3, 2, true, true, true},
    {"mad", 4, 3, true, true, true},         {"mul", 5, 2, true, true, true},
    {"rcp", 6, 1, true, true, false},        {"rsq", 7, 1, true, true, false},
    {"dp3", 8, 2, true, true, true},         {"dp4", 9, 2, true, true, true},
    {"min", 10, 2, true, true, false},       {"max", 11, 2, true, true, false},
    {"slt", 12, 2, true, true, false},       {"sge", 13, 2, true, true, false},
    {"exp", 14, 1, true, true, false},       {"log", 15, 1, true, true, false},
    {"lit", 16, 1, true, true, false},       {"dst", 17, 2, true, true, false},
    {"lrp", 18, 3, true, false, true},       {"frc", 19, 1, true, true, false},
    {"m4x4", 20, 2, true, true, false},      {"m4x3", 21, 2, true, true, false},
    {"m3x4", 22, 2, true, true, false},      {"m3x3", 23, 2, true, true, false},
    {"m3x2", 24, 2, true, true, false},      {"texcoord", 64, 0, true, false, true},
    {"texkill", 65, 0, true, false, true},   {"tex", 66, 0, true, false, true},
    {"texbem", 67, 1, true, false, true},    {"texbeml", 68, 1, true, false, true},
    {"texreg2ar", 69, 1, true, false, true}, {"texreg2gb", 70, 1, true, false, true},
    {"texm3x2pad", 71, 1, true, false, true}, {"texm3x2tex", 72, 1, true, false, true},
    {"texm3x3pad", 73, 1, true, false, true}, {"texm3x3tex", 74, 1, true, false, true},
    {"texm3x3spec", 76, 2, true, false, true}, {"texm3x3vspec", 77, 1, true, false, true},
    {"expp", 78, 1, true, true, false},      {"logp", 79, 1, true, true, false},
    {"cnd", 80, 3, true, false, true},       {"texreg2rgb", 82, 1, true, false, true},
    {"texdp3tex", 83, 1, true, false, true}, {"texm3x2depth", 84, 1, true, false, true},
    {"texdp3", 85, 1, true, false, true},    {"texm3x3", 86, 1, true, false, true},
    {"cmp", 88, 3, true, false, true},
};

// With Relative set, Number is the offset added to a0.x and not the register itself.
// Parse_Register sets Relative only for the bracketed form, so callers pass a fresh Register.
struct Register {
  uint32_t Type = 0, Number = 0;
  bool Relative = false;
};

class Assembler {
 public:
  // Stops at the first zero byte or at len, whichever comes first, so the text needs no terminator
  // and one that is counted in the length does no harm.
  Assembler(const char* text, size_t len) : Text(text, strnlen(text, len)) {}

  // Tokens, Errors and Line are not reset here, so an Assembler serves for one run. After a false
  // result Tokens may hold the beginning of a stream and must not be used.
  bool Run() {
    const std::string clean = Strip_Comments(Text);
    size_t pos = 0;
    bool have_version = false;
    // The bound is inclusive so that a last line without a line break is still handled; pos then
    // becomes size + 1 and ends the loop.
    while (pos <= clean.size()) {
      size_t end = clean.find('\n', pos);
      if (end == std::string::npos) end = clean.size();
      // Counted before blank lines are skipped, so that the numbers in messages match the caller's
      // text.
      ++Line;
      std::string line = Trim(clean.substr(pos, end - pos));
      pos = end + 1;
      if (line.empty()) continue;
      if (!have_version) {
        if (!Version(line)) return false;
        have_version = true;
        continue;
      }
      if (!Instruction(line)) return false;
    }
    if (!have_version) return Fail("no version line (vs.1.1 or ps.1.1)");
    Tokens.push_back(0x0000FFFFu);
    return true;
  }

  std::vector<uint32_t> Tokens;
  std::string Errors;

 private:
  static std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
  }
  static std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  // Removes // and ; comments to the end of the line and /* */ comments (keeping line breaks).
  static std::string Strip_Comments(const std::string& t) {
    std::string out;
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i] == '\r') continue;
      if (t[i] == ';' || (t[i] == '/' && i + 1 < t.size() && t[i + 1] == '/')) {
        while (i < t.size() && t[i] != '\n') ++i;
        // The line break is put back because the loop has stopped on it and the next step passes
        // over it. Without it the following instruction would join this line.
        if (i < t.size()) out += '\n';
        continue;
      }
      if (t[i] == '/' && i + 1 < t.size() && t[i + 1] == '*') {
        i += 2;
        while (i < t.size() && !(t[i] == '*' && i + 1 < t.size() && t[i + 1] == '/')) {
          if (t[i] == '\n') out += '\n';
          ++i;
        }
        ++i;
        continue;
      }
      out += t[i];
    }
    return out;
  }

  // Returns false in every case, so that a caller can report and leave in one statement.
  bool Fail(const std::string& what) {
    Errors += '(';
    Errors += std::to_string(Line);
    Errors += ") error: ";
    Errors += what;
    Errors += '\n';
    return false;
  }

  bool Version(const std::string& line) {
    // Case does not matter and underscores count as dots, so "VS_1_1" is read as "vs.1.1".
    std::string v = Lower(line);
    for (char& c : v)
      if (c == '_') c = '.';
    if (v == "vs.1.0" || v == "vs.1.1") {
      Pixel = false;
      Tokens.push_back(D3DVS_VERSION(1, v.back() - '0'));
      return true;
    }
    if (v.size() == 6 && v.compare(0, 5, "ps.1.") == 0 && v[5] >= '0' && v[5] <= '3') {
      Pixel = true;
      Minor = uint32_t(v[5] - '0');
      Tokens.push_back(D3DPS_VERSION(1, Minor));
      return true;
    }
    return Fail("unknown version \"" + line + "\"");
  }

  // Splits the operand text at commas.
  static std::vector<std::string> Operands(const std::string& s) {
    std::vector<std::string> out;
    // Without this test, blank text would give one empty operand, and nop, which takes none, would
    // be refused.
    if (Trim(s).empty()) return out;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i) {
      if (i == s.size() || s[i] == ',') {
        std::string o;
        for (char c : s.substr(start, i - start))
          if (!std::isspace(static_cast<unsigned char>(c))) o += c;
        // Empty pieces are kept: "r0," gives two operands, the second empty, so a stray comma is
        // caught by the operand count or by Parse_Register.
        out.push_back(o);
        start = i + 1;
      }
    }
    return out;
  }

  bool Instruction(std::string line) {
    bool coissue = false;
    // Reading the first character is valid because Run passes on only lines that are not empty.
    // The mark may be followed by spaces, hence the second trim.
    if (line[0] == '+') {
      coissue = true;
      line = Trim(line.substr(1));
      if (!Pixel) return Fail("co-issue in a vertex program");
    }
    size_t sp = 0;
    while (sp < line.size() && !std::isspace(static_cast<unsigned char>(line[sp]))) ++sp;
    std::string word = Lower(line.substr(0, sp));
    const std::vector<std::string> ops = Operands(line.substr(sp));

    // Result modifiers after the name: _sat, _x2, _x4, _d2.
    uint32_t shift = 0, dstmod = 0;
    // The word is cut at each underscore, so modifiers can be chained: "mul_x2_sat" gives the name
    // "mul", shift 1 and dstmod 1. The shift is a signed four-bit power of two, so _d2 is 0xF,
    // that is -1. When two shifts are given, the later one holds.
    const size_t us = word.find('_');
    const std::string name = word.substr(0, us);
    if (us != std::string::npos) {
      size_t p = us;
      while (p != std::string::npos) {
        const size_t q = word.find('_', p + 1);
        const std::string m = word.substr(p + 1, q == std::string::npos ? std::string::npos : q - p - 1);
        if (m == "sat") dstmod = 1;
        else if (m == "x2") shift = 1;
        else if (m == "x4") shift = 2;
        else if (m == "d2") shift = 0xF;
        else return Fail("unknown instruction modifier \"_" + m + "\"");
        p = q;
      }
      if (!Pixel) return Fail("instruction modifiers are for pixel programs");
    }

    if (name == "def") {
      if (ops.size() != 5) return Fail("def takes a constant register and four values");
      Register r;
      if (!Parse_Register(ops[0], r) || r.Type != REG_CONST || r.Relative) return Fail("def needs a constant register");
      Tokens.push_back(kDefOpcode | (coissue ? kCoissue : 0));
      Tokens.push_back(kParam | (REG_CONST << 28) | (0xFu << 16) | r.Number);
      for (size_t i = 1; i < 5; ++i) {
        char* end = nullptr;
        const float f = std::strtof(ops[i].c_str(), &end);
        // The whole operand has to be used up by the number, so "1.0f" is refused. Empty text is
        // tested separately because it also leaves end on the terminator.
        if (ops[i].empty() || *end != '\0') return Fail("bad number \"" + ops[i] + "\"");
        uint32_t bits;
        // Copies the float's bit pattern unchanged, so 1.0 becomes the token 0x3F800000.
        std::memcpy(&bits, &f, 4);
        Tokens.push_back(bits);
      }
      return true;
    }

    const Op* op = nullptr;
    for (const Op& o : kOps)
      if (name == o.Name) op = &o;
    if (!op || (Pixel ? !op->Pixel : !op->Vertex)) return Fail("unknown instruction \"" + word + "\"");
    const size_t want = size_t(op->Sources) + (op->Dest ? 1 : 0);
    if (ops.size() != want)
      return Fail(std::string(op->Name) + " takes " + std::to_string(want) + " operands, not " + std::to_string(ops.size()));
    // The opcode goes out before its operands are checked, and the order of the pushes is the
    // order of the stream. "mov r0, v0" gives 0x00000001, 0x800F0000, 0x90E40000.
    Tokens.push_back(op->Code | (coissue ? kCoissue : 0));
    if (op->Dest) {
      uint32_t token = 0;
      if (!Destination(ops[0], shift, dstmod, token)) return false;
      Tokens.push_back(token);
    }
    for (size_t i = op->Dest ? 1 : 0; i < ops.size(); ++i) {
      uint32_t token = 0;
      if (!Source(ops[i], token)) return false;
      Tokens.push_back(token);
    }
    return true;
  }

  // A register name: r0, v3, c12, c[a0.x + 4], t1, a0, oPos, oFog, oPts, oD0, oT2.
  bool Parse_Register(const std::string& text, Register& r) {
    const std::string s = Lower(text);
    if (s.empty()) return Fail("missing register");
    // Takes decimal digits only, and the limit is exclusive: with 96, "95" passes and "96" does
    // not. At most four digits are allowed, which keeps atoi within range.
    auto number = [&](const std::string& digits, uint32_t limit, uint32_t& out) {
      if (digits.empty() || digits.size() > 4) return false;
      for (char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
      out = uint32_t(std::atoi(digits.c_str()));
      return out < limit;
    };
    if (s[0] == 'c' && s.size() > 1 && s[1] == '[') {
      if (Pixel || s.back() != ']') return Fail("bad register \"" + text + "\"");
      // Drops the leading "c[" and the closing bracket: "c[a0.x+4]" leaves "a0.x+4". Operands has
      // already removed the spaces.
      std::string inner = s.substr(2, s.size() - 3);
      r.Type = REG_CONST;
      const size_t a = inner.find("a0.x");
      r.Relative = a != std::string::npos;
      if (!r.Relative) {  // c[n] is c n
        if (!number(inner, 96, r.Number)) return Fail("bad constant register \"" + text + "\"");
        return true;
      }
      // Cuts a0.x out and then the plus signs at either end, so "a0.x+4" and "4+a0.x" both leave
      // "4". A minus sign stays and is refused by the digit test.
      std::string offset = inner.substr(0, a) + inner.substr(a + 4);
      while (!offset.empty() && offset.front() == '+') offset.erase(0, 1);
      while (!offset.empty() && offset.back() == '+') offset.pop_back();
      if (offset.empty()) {
        r.Number = 0;
        return true;
      }
      if (!number(offset, 96, r.Number)) return Fail("bad constant offset in \"" + text + "\"");
      return true;
    }
    struct Kind {
      const char* Prefix;
      uint32_t Type;
      uint32_t VertexLimit, PixelLimit;  // 0: not in that kind of program
    };
    static constexpr Kind kinds[] = {
        {"opos", REG_RASTOUT, 1, 0}, {"ofog", REG_RASTOUT, 1, 0}, {"opts", REG_RASTOUT, 1, 0},
        {"od", REG_ATTROUT, 2, 0},   {"ot", REG_TEXCRDOUT, 8, 0}, {"a", REG_ADDR, 1, 0},
        {"r", REG_TEMP, 12, 2},      {"v", REG_INPUT, 16, 2},     {"c", REG_CONST, 96, 8},
        {"t", REG_TEXTURE, 0, 4},
    };
    for (const Kind& k : kinds) {
      const size_t n = std::strlen(k.Prefix);
      if (s.compare(0, n, k.Prefix) != 0) continue;
      const uint32_t limit = Pixel ? k.PixelLimit : k.VertexLimit;
      // No two prefixes in the table can match the same name, so once one has matched, leaving the
      // loop goes straight to the error below.
      if (limit == 0) break;
      r.Type = k.Type;
      // The three outputs of this type carry no digits in their names. They share one type and
      // differ by the number given here, and the name must match in full.
      if (k.Type == REG_RASTOUT) {
        if (s.size() != n) break;
        r.Number = s == "opos" ? 0 : s == "ofog" ? 1 : 2;
        return true;
      }
      if (!number(s.substr(n), limit, r.Number)) break;
      return true;
    }
    return Fail("bad register \"" + text + "\"");
  }

  // Position and colour letters are interchangeable and may be mixed. The text must already be in
  // lower case, and out is filled only up to count.
  static bool Components(const std::string& s, uint32_t (&out)[4], size_t& count) {
    count = s.size();
    if (count == 0 || count > 4) return false;
    for (size_t i = 0; i < count; ++i) {
      switch (s[i]) {
        case 'x': case 'r': out[i] = 0; break;
        case 'y': case 'g': out[i] = 1; break;
        case 'z': case 'b': out[i] = 2; break;
        case 'w': case 'a': out[i] = 3; break;
        default: return false;
      }
    }
    return true;
  }

  bool Destination(const std::string& text, uint32_t shift, uint32_t dstmod, uint32_t& token) {
    const size_t dot = text.find('.');
    Register r;
    if (!Parse_Register(text.substr(0, dot), r)) return false;
    // Constants get their values through def, which writes its own parameter token and does not
    // come through here.
    if (r.Relative || r.Type == REG_CONST || (r.Type == REG_INPUT)) return Fail("\"" + text + "\" cannot be written");
    uint32_t mask = 0xF;
    if (dot != std::string::npos) {
      uint32_t comp[4];
      size_t n;
      if (!Components(Lower(text.substr(dot + 1)), comp, n)) return Fail("bad write mask in \"" + text + "\"");
      mask = 0;
      for (size_t i = 0; i < n; ++i) {
        // Demanding a rising order also rules out repeats: ".xyw" gives the mask 0xB, while ".yx"
        // and ".xx" are refused.
        if (i > 0 && comp[i] <= comp[i - 1]) return Fail("write mask out of order in \"" + text + "\"");
        mask |= 1u << comp[i];
      }
    }
    // For "mul_x2_sat r0.rgb, ..." this gives 0x81170000: shift 1, saturate 1, mask 7, register 0.
    token = kParam | (r.Type << 28) | (shift << 24) | (dstmod << 20) | (mask << 16) | r.Number;
    return true;
  }

  // Peels the operand from the outside in: leading sign, "1-", swizzle, modifier suffix. What is
  // left must be a bare register name. In "-r0_bx2.a" the swizzle has to go first, or the suffix
  // would not be at the end.
  bool Source(const std::string& text, uint32_t& token) {
    std::string s = text;
    bool neg = false, comp = false;
    if (!s.empty() && s[0] == '-') {
      neg = true;
      s.erase(0, 1);
    }
    if (s.size() > 2 && s[0] == '1' && s[1] == '-') {
      comp = true;
      s.erase(0, 2);
    }
    // Swizzle after the last '.' that follows the register (not the one inside "a0.x").
    std::string swz;
    const size_t close = s.find(']');
    // For "c[a0.x+4].xyz" the search starts at the closing bracket, so the dot of a0.x is passed
    // over.
    const size_t dot = s.find('.', close == std::string::npos ? 0 : close);
    if (dot != std::string::npos) {
      swz = Lower(s.substr(dot + 1));
      s.erase(dot);
    }
    uint32_t mod = SRC_NONE;
    const std::string ls = Lower(s);
    auto ends = [&](const char* suf) {
      const size_t n = std::strlen(suf);
      return ls.size() > n && ls.compare(ls.size() - n, n, suf) == 0;
    };
    size_t cut = 0;
    if (ends("_bx2")) {
      mod = neg ? SRC_SIGNNEG : SRC_SIGN;
      cut = 4;
    } else if (ends("_bias")) {
      mod = neg ? SRC_BIASNEG : SRC_BIAS;
      cut = 5;
    } else if (ends("_x2")) {
      mod = neg ? SRC_X2NEG : SRC_X2;
      cut = 3;
    } else if (neg) {
      mod = SRC_NEG;
    }
    // "1-" stands alone: a minus in front of it or a suffix behind the register has already set
    // mod, so "-1-r0" and "1-r0_bx2" are both refused.
    if (comp) {
      if (mod != SRC_NONE) return Fail("\"1-\" cannot be combined with other modifiers in \"" + text + "\"");
      mod = SRC_COMP;
    }
    if (mod != SRC_NONE && mod != SRC_NEG && !Pixel) return Fail("source modifier in a vertex program: \"" + text + "\"");
    s.erase(s.size() - cut);
    Register r;
    if (!Parse_Register(s, r)) return false;
    // Type 3 can be read in pixel programs, where it means a t register. In vertex programs it is
    // a0, which may appear only inside the brackets of a constant.
    if (r.Type == REG_RASTOUT || r.Type == REG_ATTROUT || r.Type == REG_TEXCRDOUT || (!Pixel && r.Type == REG_ADDR))
      return Fail("\"" + text + "\" cannot be read");
    uint32_t swizzle = kNoSwizzle;
    if (!swz.empty()) {
      uint32_t c[4];
      size_t n;
      if (!Components(swz, c, n)) return Fail("bad swizzle in \"" + text + "\"");
      // The last component given fills the rest: ".xy" becomes x, y, y, y (0x54) and ".a" becomes
      // 0xFF.
      for (size_t i = n; i < 4; ++i) c[i] = c[n - 1];
      swizzle = c[0] | (c[1] << 2) | (c[2] << 4) | (c[3] << 6);
    }
    token = kParam | (r.Type << 28) | (mod << 24) | (swizzle << 16) | (r.Relative ? kRelative : 0) | r.Number;
    return true;
  }

  std::string Text;
  bool Pixel = false;
  uint32_t Minor = 1;
  int Line = 0;
};

}  // namespace

}  // namespace plat::d3dx8

HRESULT D3DXAssembleShader(const void* pSrcData, UINT SrcDataLen, DWORD, LPD3DXBUFFER* ppConstants,
                           LPD3DXBUFFER* ppCompiledShader, LPD3DXBUFFER* ppCompilationErrors) {
  using namespace plat::d3dx8;
  // The outputs are cleared before the arguments are checked, so a caller that ignores the result
  // finds null and not a stale pointer, even after D3DERR_INVALIDCALL.
  if (ppConstants) *ppConstants = nullptr;
  if (ppCompiledShader) *ppCompiledShader = nullptr;
  if (ppCompilationErrors) *ppCompilationErrors = nullptr;
  if (!pSrcData || !ppCompiledShader) return D3DERR_INVALIDCALL;
  Assembler a(static_cast<const char*>(pSrcData), SrcDataLen);
  if (!a.Run()) {
    // The extra byte takes the terminator along, so the caller can read the buffer as a C string.
    if (ppCompilationErrors) *ppCompilationErrors = Make_Buffer(a.Errors.c_str(), a.Errors.size() + 1);
    return D3DXERR_INVALIDDATA;
  }
  *ppCompiledShader = Make_Buffer(a.Tokens.data(), a.Tokens.size() * 4);
  return *ppCompiledShader ? D3D_OK : E_OUTOFMEMORY;
}
