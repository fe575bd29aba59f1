// The makers of texture mappers by kind, and the entry the vertex-material reader calls with a
// stage's mapping code and argument text.

#include <new>
#include <string>

#include "Qflib/bytesource.h"
#include "Qflib/ini.h"
#include "base/report/debug_report.h"
#include "engine/device/mapper.h"

namespace {

// Kinds index Makers directly, so this is one more than the highest kind. Registration and
// creation both refuse a kind at or above it.
constexpr uint32_t KIND_COUNT = 23;

template <class Mapper>
TextureMapperClass* Make(const INIClass& ini, const char* section, unsigned stage) {
  // An allocation that fails gives null instead of an exception, so a caller sees the same result
  // as for a kind without a maker.
  return new (std::nothrow) Mapper(ini, section, stage);
}

// For mappers whose constructor takes nothing but the stage. The unused parameters keep the
// signature equal to that of Make, so both fit the one table.
template <class Mapper>
TextureMapperClass* Make_Stage_Only(const INIClass&, const char*, unsigned stage) {
  return new (std::nothrow) Mapper(stage);
}

// The position in the list is the kind, so entries cannot be reordered or dropped. A null slot
// makes creation return null until Register_Texture_Mapper_Maker fills it, which is why the table
// is not const.
TextureMapperMaker Makers[KIND_COUNT] = {
    nullptr,                                        // 0
    &Make<LinearOffsetTextureMapperClass>,          // 1
    &Make_Stage_Only<NormalEnvMapperClass>,         // 2
    &Make_Stage_Only<ReflectionEnvMapperClass>,     // 3
    &Make<ProjectedScreenMapperClass>,              // 4
    nullptr,                                        // 5
    nullptr,                                        // 6
    nullptr,                                        // 7
    &Make<ScaleTextureMapperClass>,                 // 8
    &Make<GridTextureMapperClass>,                  // 9
    &Make<RotateTextureMapperClass>,                // 10
    &Make<SineTextureMapperClass>,                  // 11
    &Make<StepTextureMapperClass>,                  // 12
    &Make<ZigZagTextureMapperClass>,                // 13
    &Make<AxisNormalMapperClass>,                   // 14
    &Make<AxisReflectionMapperClass>,               // 15
    &Make<GridNormalEnvMapperClass>,                // 16
    &Make<GridReflectionEnvMapperClass>,            // 17
    &Make<RandomJumpTextureMapperClass>,            // 18
    &Make<FacingScrollMapperClass>,                 // 19
    &Make<BumpEnvTextureMapperClass>,               // 20
    &Make<GridAxisNormalMapperClass>,               // 21
    &Make<GridAxisReflectionMapperClass>,           // 22
};

}  // namespace

uint32_t Texture_Mapper_Kind_For_Code(int code) {
  switch (code) {
    case 1:
      return TextureMapperClass::MAPPER_ID_REFLECTION_ENV;
    case 2:
      return TextureMapperClass::MAPPER_ID_NORMAL_ENV;
    case 3:
      return TextureMapperClass::MAPPER_ID_PROJECTED_SCREEN;
    case 4:
      return TextureMapperClass::MAPPER_ID_LINEAR_OFFSET;
    default:
      // Codes 6 to 20 are shifted by two: 6 becomes kind 8 and 20 becomes 22, the last slot of
      // Makers. Other codes, such as 0, 5 and negative ones, give 0, which callers read as no
      // mapper.
      return (code >= 6 && code <= 20) ? uint32_t(code + 2) : 0u;
  }
}

void Register_Texture_Mapper_Maker(uint32_t kind, TextureMapperMaker maker) {
  if (REPORT_IF(kind >= KIND_COUNT)) return;
  Makers[kind] = maker;
}

TextureMapperClass* Create_Texture_Mapper_Of_Kind(uint32_t kind, const INIClass& ini, const char* section,
                                                  unsigned stage) {
  if (kind >= KIND_COUNT || Makers[kind] == nullptr) return nullptr;
  return Makers[kind](ini, section, stage);
}

TextureMapperClass* Create_Texture_Mapper(int mapping_code, const char* args, int length, unsigned stage) {
  const uint32_t kind = Texture_Mapper_Kind_For_Code(mapping_code);
  if (kind == 0) {
    // Codes 0 and 5 also end without a mapper, but silently; the warning is kept for codes outside
    // the mapping.
    if (mapping_code != 0 && mapping_code != 5)
      DEBUG_WARN("texture mapper", "unknown mapping code %d: the stage gets no mapper", mapping_code);
    return nullptr;
  }
  // The argument text is placed under a section header of its own, because the makers look up
  // their keys by section name.
  std::string text = "[Args]\n";
  // The length bounds the copy, so args needs no terminator. Null or empty arguments leave an
  // empty section.
  if (args != nullptr && length > 0) text.append(args, size_t(length));
  INIClass ini;
  BufferSourceClass source(text.data(), int(text.size()));
  ini.Load(source);
  // The INI object is a local and is gone on return, so a maker has to take what it needs while it
  // constructs the mapper.
  return Create_Texture_Mapper_Of_Kind(kind, ini, "Args", stage);
}
