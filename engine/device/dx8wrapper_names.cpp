// Symbolic names of render-state and texture-stage-state values, for state logs.

#include <cstdio>
#include <cstring>

#include "engine/device/dx8wrapper.h"

namespace {

// Turns the raw DWORD of a Direct3D 8 render state or texture stage state into readable text for
// state logs. Two entry points switch on the state to decide how its value is read: as an
// enumerator looked up in a table, a bit mask, a flag, an integer or the bits of a float. Small
// helpers then append the text to the caller's string, which is not cleared first, so a caller who
// wants the value alone must pass an empty string. Nothing is kept between calls.
void Append(StringClass& name, const char* text) { name += text; }

// The format must consume exactly one integer. Text past 63 characters would be cut off; the
// longest one used here, the reflection-vector name with a five-digit index, needs 44.
void Append_Format(StringClass& name, const char* format, unsigned value) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), format, value);
  name += buffer;
}

// Direct3D 8 passes float states as the raw bits of a DWORD, so the bits are copied rather than
// the number converted: 0x3F800000 prints as "1.000000", where a conversion would give 1065353216.
// The largest float needs 39 digits before the point and so still fits the buffer.
void Append_Float(StringClass& name, DWORD value) {
  float f;
  std::memcpy(&f, &value, 4);
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%f", double(f));
  name += buffer;
}

// The entry `value - first` of a list, or "UNKNOWN".
template <size_t N>
void Append_Enum(StringClass& name, const char* const (&names)[N], DWORD value, DWORD first = 0) {
  // The subtraction turns an enumerator into an array index. With first = 1, value 5 reads entry
  // 4, while value 0 or anything past the end gives "UNKNOWN" instead of reading outside the
  // array.
  name += (value >= first && value - first < N) ? names[value - first] : "UNKNOWN";
}

// The position in this list is the meaning: entry i names value i + 1, as D3DBLEND starts at 1. A
// name inserted or dropped in the middle would mislabel all that follow it. The same holds for the
// comparison, stencil, texture operation and address lists below.
constexpr const char* BLENDS[] = {"D3DBLEND_ZERO",        "D3DBLEND_ONE",         "D3DBLEND_SRCCOLOR",
                                  "D3DBLEND_INVSRCCOLOR", "D3DBLEND_SRCALPHA",    "D3DBLEND_INVSRCALPHA",
                                  "D3DBLEND_DESTALPHA",   "D3DBLEND_INVDESTALPHA", "D3DBLEND_DESTCOLOR",
                                  "D3DBLEND_INVDESTCOLOR", "D3DBLEND_SRCALPHASAT", "D3DBLEND_BOTHSRCALPHA",
                                  "D3DBLEND_BOTHINVSRCALPHA"};
constexpr const char* CMPS[] = {"D3DCMP_NEVER",   "D3DCMP_LESS",     "D3DCMP_EQUAL",        "D3DCMP_LESSEQUAL",
                                "D3DCMP_GREATER", "D3DCMP_NOTEQUAL", "D3DCMP_GREATEREQUAL", "D3DCMP_ALWAYS"};
constexpr const char* STENCILOPS[] = {"D3DSTENCILOP_KEEP",    "D3DSTENCILOP_ZERO",    "D3DSTENCILOP_REPLACE",
                                      "D3DSTENCILOP_INCRSAT", "D3DSTENCILOP_DECRSAT", "D3DSTENCILOP_INVERT",
                                      "D3DSTENCILOP_INCR",    "D3DSTENCILOP_DECR"};
// 26 entries for the values 1 to 26, from D3DTOP_DISABLE to D3DTOP_LERP; D3DTOP_MODULATE is 4 and
// sits at index 3.
constexpr const char* TOPS[] = {
    "D3DTOP_DISABLE",  "D3DTOP_SELECTARG1", "D3DTOP_SELECTARG2", "D3DTOP_MODULATE", "D3DTOP_MODULATE2X",
    "D3DTOP_MODULATE4X", "D3DTOP_ADD", "D3DTOP_ADDSIGNED", "D3DTOP_ADDSIGNED2X", "D3DTOP_SUBTRACT",
    "D3DTOP_ADDSMOOTH", "D3DTOP_BLENDDIFFUSEALPHA", "D3DTOP_BLENDTEXTUREALPHA", "D3DTOP_BLENDFACTORALPHA",
    "D3DTOP_BLENDTEXTUREALPHAPM", "D3DTOP_BLENDCURRENTALPHA", "D3DTOP_PREMODULATE",
    "D3DTOP_MODULATEALPHA_ADDCOLOR", "D3DTOP_MODULATECOLOR_ADDALPHA", "D3DTOP_MODULATEINVALPHA_ADDCOLOR",
    "D3DTOP_MODULATEINVCOLOR_ADDALPHA", "D3DTOP_BUMPENVMAP", "D3DTOP_BUMPENVMAPLUMINANCE", "D3DTOP_DOTPRODUCT3",
    "D3DTOP_MULTIPLYADD", "D3DTOP_LERP"};
constexpr const char* ADDRESSES[] = {"D3DTADDRESS_WRAP", "D3DTADDRESS_MIRROR", "D3DTADDRESS_CLAMP",
                                     "D3DTADDRESS_BORDER", "D3DTADDRESS_MIRRORONCE"};
// Unlike the lists above, this one is zero-based, since D3DTEXF_NONE is 0; it is looked up without
// a first value.
constexpr const char* FILTERS[] = {"D3DTEXF_NONE",        "D3DTEXF_POINT",     "D3DTEXF_LINEAR",
                                   "D3DTEXF_ANISOTROPIC", "D3DTEXF_FLATCUBIC", "D3DTEXF_GAUSSIANCUBIC"};

}  // namespace

// Case labels are grouped by how the value is encoded, not by subject. A state added to the wrong
// group still prints something, but something misleading, so check its encoding first. The
// trailing 1 in some lookups marks enumerations that start at 1; those without it start at 0.
void DX8Wrapper::Get_Render_State_Value_Name(StringClass& name, D3DRENDERSTATETYPE state, DWORD value) {
  switch (state) {
    case D3DRS_ZENABLE: Append_Enum(name, {"D3DZB_FALSE", "D3DZB_TRUE", "D3DZB_USEW"}, value); break;
    case D3DRS_FILLMODE: Append_Enum(name, {"D3DFILL_POINT", "D3DFILL_WIREFRAME", "D3DFILL_SOLID"}, value, 1); break;
    case D3DRS_SHADEMODE: Append_Enum(name, {"D3DSHADE_FLAT", "D3DSHADE_GOURAUD", "D3DSHADE_PHONG"}, value, 1); break;
    case D3DRS_LINEPATTERN:
    case D3DRS_ALPHAREF:
    case D3DRS_FOGCOLOR:
    case D3DRS_STENCILMASK:
    case D3DRS_STENCILWRITEMASK:
    case D3DRS_TEXTUREFACTOR:
    case D3DRS_AMBIENT:
    case D3DRS_CLIPPLANEENABLE:
    // Colours and masks read best in hex. There is no zero padding, so 0x00FF00FF prints as
    // "0xff00ff".
    case D3DRS_MULTISAMPLEMASK: Append_Format(name, "0x%x", value); break;
    case D3DRS_ZWRITEENABLE:
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_LASTPIXEL:
    case D3DRS_DITHERENABLE:
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_FOGENABLE:
    case D3DRS_SPECULARENABLE:
    case D3DRS_EDGEANTIALIAS:
    case D3DRS_RANGEFOGENABLE:
    case D3DRS_STENCILENABLE:
    case D3DRS_CLIPPING:
    case D3DRS_LIGHTING:
    case D3DRS_COLORVERTEX:
    case D3DRS_LOCALVIEWER:
    case D3DRS_NORMALIZENORMALS:
    case D3DRS_SOFTWAREVERTEXPROCESSING:
    case D3DRS_POINTSPRITEENABLE:
    case D3DRS_POINTSCALEENABLE:
    case D3DRS_MULTISAMPLEANTIALIAS:
    // Any nonzero value counts as TRUE, not just 1.
    case D3DRS_INDEXEDVERTEXBLENDENABLE: Append(name, value ? "TRUE" : "FALSE"); break;
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND: Append_Enum(name, BLENDS, value, 1); break;
    case D3DRS_CULLMODE: Append_Enum(name, {"D3DCULL_NONE", "D3DCULL_CW", "D3DCULL_CCW"}, value, 1); break;
    case D3DRS_ZFUNC:
    case D3DRS_ALPHAFUNC:
    case D3DRS_STENCILFUNC: Append_Enum(name, CMPS, value, 1); break;
    // The value is ignored here; the text is the same for every number.
    case D3DRS_ZVISIBLE: Append(name, "NOTSUPPORTED"); break;
    case D3DRS_FOGTABLEMODE:
    case D3DRS_FOGVERTEXMODE:
      Append_Enum(name, {"D3DFOG_NONE", "D3DFOG_EXP", "D3DFOG_EXP2", "D3DFOG_LINEAR"}, value);
      break;
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY:
    case D3DRS_POINTSIZE:
    case D3DRS_POINTSIZE_MIN:
    case D3DRS_POINTSCALE_A:
    case D3DRS_POINTSCALE_B:
    case D3DRS_POINTSCALE_C:
    case D3DRS_PATCHSEGMENTS:
    case D3DRS_POINTSIZE_MAX:
    // These states carry float bits in the DWORD, so printing them as integers would give
    // meaningless large numbers.
    case D3DRS_TWEENFACTOR: Append_Float(name, value); break;
    case D3DRS_ZBIAS:
    case D3DRS_STENCILREF: Append_Format(name, "%d", value); break;
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS: Append_Enum(name, STENCILOPS, value, 1); break;
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
      Append_Enum(name, {"D3DMCS_MATERIAL", "D3DMCS_COLOR1", "D3DMCS_COLOR2"}, value);
      break;
    case D3DRS_VERTEXBLEND:
      // These two enumerators lie far from the others (255 and 256), so they are tested by hand; 0
      // to 3 are consecutive and can use a list.
      if (value == D3DVBF_TWEENING) Append(name, "D3DVBF_TWEENING");
      else if (value == D3DVBF_0WEIGHTS) Append(name, "D3DVBF_0WEIGHTS");
      else Append_Enum(name, {"D3DVBF_DISABLE", "D3DVBF_1WEIGHTS", "D3DVBF_2WEIGHTS", "D3DVBF_3WEIGHTS"}, value);
      break;
    case D3DRS_PATCHEDGESTYLE:
      Append_Enum(name, {"D3DPATCHEDGE_DISCRETE", "D3DPATCHEDGE_CONTINUOUS"}, value);
      break;
    case D3DRS_DEBUGMONITORTOKEN: Append_Enum(name, {"D3DDMT_ENABLE", "D3DDMT_DISABLE"}, value); break;
    case D3DRS_BLENDOP:
      Append_Enum(name, {"D3DBLENDOP_ADD", "D3DBLENDOP_SUBTRACT", "D3DBLENDOP_REVSUBTRACT", "D3DBLENDOP_MIN",
                         "D3DBLENDOP_MAX"},
                  value, 1);
      break;
    case D3DRS_WRAP0:
    case D3DRS_WRAP1:
    case D3DRS_WRAP2:
    case D3DRS_WRAP3:
    case D3DRS_WRAP4:
    case D3DRS_WRAP5:
    case D3DRS_WRAP6:
    case D3DRS_WRAP7:
      // Bits are independent, and each name brings its own leading bar: value 3 gives
      // "|D3DWRAP_U|D3DWRAP_V". A value of 0 appends nothing at all.
      if (value & D3DWRAP_U) Append(name, "|D3DWRAP_U");
      if (value & D3DWRAP_V) Append(name, "|D3DWRAP_V");
      if (value & D3DWRAP_W) Append(name, "|D3DWRAP_W");
      break;
    case D3DRS_COLORWRITEENABLE:
      // Same scheme as the wrap bits: 15 lists all four channels, 7 leaves out alpha, and 0 leaves
      // the text empty.
      if (value & D3DCOLORWRITEENABLE_RED) Append(name, "|D3DCOLORWRITEENABLE_RED");
      if (value & D3DCOLORWRITEENABLE_GREEN) Append(name, "|D3DCOLORWRITEENABLE_GREEN");
      if (value & D3DCOLORWRITEENABLE_BLUE) Append(name, "|D3DCOLORWRITEENABLE_BLUE");
      if (value & D3DCOLORWRITEENABLE_ALPHA) Append(name, "|D3DCOLORWRITEENABLE_ALPHA");
      break;
    // An unlisted state still shows its number, so the log line keeps the raw value.
    default: Append_Format(name, "UNKNOWN (%d)", value); break;
  }
}

// Works like the render-state version, but the fallback differs: states without a case of their
// own, such as the colour and alpha arguments, are read as D3DTA values.
void DX8Wrapper::Get_Texture_Stage_State_Value_Name(StringClass& name, D3DTEXTURESTAGESTATETYPE state,
                                                   DWORD value) {
  constexpr DWORD OLD_ADDRESS_STATE = 12;  // the address mode of both directions
  // Switching on a plain DWORD lets the numeric OLD_ADDRESS_STATE stand as a label next to the
  // enumerators.
  switch (DWORD(state)) {
    case D3DTSS_COLOROP:
    case D3DTSS_ALPHAOP: Append_Enum(name, TOPS, value, 1); break;
    case D3DTSS_TEXCOORDINDEX:
      // Two values share this DWORD: the high half selects generated coordinates, the low half is
      // the coordinate set. 0x00010002 gives "D3DTSS_TCI_CAMERASPACENORMAL|2", and a plain 2 gives
      // "2".
      switch (value & 0xFFFF0000u) {
        case D3DTSS_TCI_CAMERASPACENORMAL: Append_Format(name, "D3DTSS_TCI_CAMERASPACENORMAL|%d", value & 0xFFFF); break;
        case D3DTSS_TCI_CAMERASPACEPOSITION:
          Append_Format(name, "D3DTSS_TCI_CAMERASPACEPOSITION|%d", value & 0xFFFF);
          break;
        case D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR:
          Append_Format(name, "D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR|%d", value & 0xFFFF);
          break;
        default: Append_Format(name, "%d", value & 0xFFFF); break;
      }
      break;
    case OLD_ADDRESS_STATE:
    case D3DTSS_ADDRESSU:
    case D3DTSS_ADDRESSV:
    case D3DTSS_ADDRESSW: Append_Enum(name, ADDRESSES, value, 1); break;
    case D3DTSS_BORDERCOLOR: Append_Format(name, "0x%x", value); break;
    case D3DTSS_MAGFILTER:
    case D3DTSS_MINFILTER:
    case D3DTSS_MIPFILTER: Append_Enum(name, FILTERS, value); break;
    case D3DTSS_TEXTURETRANSFORMFLAGS:
      // The projected flag is 256, far outside the consecutive 0 to 4 of the list, and is matched
      // only when it stands alone.
      if (value == D3DTTFF_PROJECTED) Append(name, "D3DTTFF_PROJECTED");
      else
        Append_Enum(name, {"D3DTTFF_DISABLE", "D3DTTFF_COUNT1", "D3DTTFF_COUNT2", "D3DTTFF_COUNT3", "D3DTTFF_COUNT4"},
                    value);
      break;
    case D3DTSS_MAXMIPLEVEL:
    case D3DTSS_MAXANISOTROPY: Append_Format(name, "%d", value); break;
    case D3DTSS_BUMPENVMAT00:
    case D3DTSS_BUMPENVMAT01:
    case D3DTSS_BUMPENVMAT10:
    case D3DTSS_BUMPENVMAT11:
    case D3DTSS_MIPMAPLODBIAS:
    case D3DTSS_BUMPENVLSCALE:
    case D3DTSS_BUMPENVLOFFSET: Append_Float(name, value); break;
    default:
      // The match is exact, so an argument combined with a modifier bit prints as a number:
      // D3DTA_TEXTURE (2) with D3DTA_COMPLEMENT (16) gives "UNKNOWN (18)".
      switch (value) {
        case D3DTA_DIFFUSE: Append(name, "D3DTA_DIFFUSE"); break;
        case D3DTA_CURRENT: Append(name, "D3DTA_CURRENT"); break;
        case D3DTA_TEXTURE: Append(name, "D3DTA_TEXTURE"); break;
        case D3DTA_TFACTOR: Append(name, "D3DTA_TFACTOR"); break;
        case D3DTA_SPECULAR: Append(name, "D3DTA_SPECULAR"); break;
        case D3DTA_TEMP: Append(name, "D3DTA_TEMP"); break;
        case D3DTA_SELECTMASK: Append(name, "D3DTA_SELECTMASK"); break;
        case D3DTA_COMPLEMENT: Append(name, "D3DTA_COMPLEMENT"); break;
        case D3DTA_ALPHAREPLICATE: Append(name, "D3DTA_ALPHAREPLICATE"); break;
        default: Append_Format(name, "UNKNOWN (%d)", value); break;
      }
      break;
  }
}
