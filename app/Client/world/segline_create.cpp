/*
 * Turns an INI section into the settings of a segmented line, held through a counted reference
 * that copies of the holder share. Create_Segment_Line reads and adjusts the values first and
 * hands them to the line in one run at the end. The static helpers turn the section's numbers and
 * colour into what the line takes and need no holder. Because copies share one line, filling it
 * through one holder changes it for the others.
 */
#include "app/Client/world/segline_create.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Qflib/ini.h"
#include "app/Client/figures/client_assetmgr.h"
#include "base/report/debug_report.h"
#include "engine/core/segline.h"
#include "engine/device/pixelconv.h"
#include "engine/device/texture.h"
#include "engine/mesh/shader.h"

namespace {

// Colour and opacity above this count as full.
constexpr float FULL = 0.9961f;

// Indexed by the section's Shader number, so the order of the entries is part of the file format.
constexpr uint32_t SHADERS[] = {0x8441B, 0x94033, 0x980B3, 0xD401B, 0xD80BB, 0x94073, 0x90053};

// Only the client's asset manager takes the colour shift; the general one, used when there is no
// client manager, returns the texture unshifted. The caller releases the texture it gets.
TextureClass* Find_Texture(const char* name, const Vector3& shift) {
  if (ZLTAssetManager* client = Get_Client_Asset_Manager()) return client->Get_Texture(name, shift);
  if (QF3DAssetManager* assets = QF3DAssetManager::Get_Instance()) return assets->Get_Texture(name);
  return nullptr;
}

}  // namespace

SegmentedLineHolder::SegmentedLineHolder(bool create) {
  if (create) Line = new SegmentedLineClass();
}

SegmentedLineHolder::SegmentedLineHolder(SegmentedLineClass* line) : Line(line) {
  if (Line != nullptr) Line->Add_Ref();
}

SegmentedLineHolder::SegmentedLineHolder(const SegmentedLineHolder& other) : Line(other.Line) {
  if (Line != nullptr) Line->Add_Ref();
}

SegmentedLineHolder& SegmentedLineHolder::operator=(const SegmentedLineHolder& other) {
  // The new reference is taken before the old one is dropped, so assigning a holder to itself
  // cannot destroy the line in between.
  if (other.Line != nullptr) other.Line->Add_Ref();
  if (Line != nullptr) Line->Release_Ref();
  Line = other.Line;
  return *this;
}

SegmentedLineHolder::~SegmentedLineHolder() {
  if (Line != nullptr) Line->Release_Ref();
}

uint32_t SegmentedLineHolder::Shader_For(int number) {
  if (number < 0 || number >= int(std::size(SHADERS))) return SHADERS[0];
  return SHADERS[number];
}

// The file's modes 1 and 2 are swapped in the line's own numbering.
unsigned SegmentedLineHolder::Mapping_Mode_For(int uv_mode) {
  switch (uv_mode) {
    case 1:
      return 2;
    case 2:
      return 1;
    default:
      return 0;
  }
}

Vector3 SegmentedLineHolder::Shift_Color(const Vector3& color, const Vector3& shift) {
  Vector3 hsv;
  RGB_To_HSV(hsv, color);
  // A negative hue marks a colour without one, so only its value is shifted; adding saturation
  // would tint a grey.
  if (hsv.x >= 0.0f) {
    hsv.x += shift.x;
    hsv.y += shift.y;
  }
  hsv.z += shift.z;
  // Any shift brings the hue back into 0..360.
  if (hsv.x < 0.0f || hsv.x > 360.0f) {
    // The remainder keeps its sign, so a second step is needed below zero: 350 shifted by 30 gives
    // 380 and then 20, while 10 shifted by -30 gives -20 and then 340.
    hsv.x = std::fmod(hsv.x, 360.0f);
    if (hsv.x < 0.0f) hsv.x += 360.0f;
  }
  hsv.y = std::clamp(hsv.y, 0.0f, 1.0f);
  hsv.z = std::clamp(hsv.z, 0.0f, 1.0f);
  Vector3 rgb = color;
  HSV_To_RGB(rgb, hsv);
  return rgb;
}

void SegmentedLineHolder::Create_Segment_Line(const INIClass& ini, const char* section, float scale,
                                              const Vector3& shift) {
  if (Line == nullptr) {
    FAIL_IF(!Line);
    return;
  }
  const float width = ini.Get_Float(section, "Width", 0.0f) * scale;

  TextureClass* texture = nullptr;
  const StringClass texture_name = ini.Get_String(section, "Texture", "");
  // An overlong name is dropped, not cut short, since a cut name could match another texture.
  if (texture_name.Get_Length() > MAX_TEXTURE_NAME) {
    DEBUG_WARN("segmented line", "[%s] Texture is longer than %d characters; the line stays untextured",
               section ? section : "", MAX_TEXTURE_NAME);
  } else if (!texture_name.Is_Empty()) {
    texture = Find_Texture(texture_name.Peek_Buffer(), shift);
  }

  ShaderClass shader(Shader_For(ini.Get_Int(section, "Shader", 0)));
  const Vector3 color = Shift_Color(ini.Get_Vector3(section, "Color", Vector3(1.0f, 1.0f, 1.0f)), shift);
  const float opacity = ini.Get_Float(section, "Opacity", 1.0f);
  // Tested on the shifted colour, so a white line that the shift darkens still gets modulation.
  // The limit lies just above 254/255 (0.99608), so one step below full in any channel counts as
  // not full.
  const bool full = color.x > FULL && color.y > FULL && color.z > FULL && opacity > FULL;
  shader.Set_Primary_Gradient(full ? ShaderClass::GRADIENT_DISABLE : ShaderClass::GRADIENT_MODULATE);

  const int uv_mode = ini.Get_Int(section, "UVMode", 0);
  if (uv_mode < 0 || uv_mode > 2)
    DEBUG_WARN("segmented line", "[%s] UVMode %d is not 0, 1 or 2; mode 0 is used", section ? section : "", uv_mode);
  const float tile = ini.Get_Float(section, "UVTile", 1.0f);
  const Vector2 rate = ini.Get_Vector2(section, "UVRate", Vector2(0.0f, 0.0f));
  const int subdivisions = ini.Get_Int(section, "SubDivs", 0);
  const float noise = ini.Get_Float(section, "Noise", 0.0f) * scale;
  const bool freeze = ini.Get_Bool(section, "Freeze", false);

  std::vector<Vector3> points;
  for (int i = 0; i < MAX_POINTS; ++i) {
    char key[24];
    std::snprintf(key, sizeof(key), "Point%d", i);
    // The first gap ends the list: with Point0, Point1 and Point3 present, two points are read.
    if (ini.Find_Entry(section, key) == nullptr) break;
    points.push_back(ini.Get_Vector3(section, key, Vector3(0.0f, 0.0f, 0.0f)) * scale);
  }
  if (points.size() < 2) {
    const size_t pcount = points.size();
    G_ASSERT(pcount == 0);
    // A single point is discarded too, not kept as one end of the line.
    points.assign(2, Vector3(0.0f, 0.0f, 0.0f));
  }

  Line->Set_Points(unsigned(points.size()), points.data());
  Line->Set_Texture(texture);
  Line->Set_Shader(shader.Get_Bits());
  Line->Set_Width(width > 0.0f ? width : 0.0f);
  Line->Set_Color(color);
  Line->Set_Opacity(opacity);
  Line->Set_Noise_Amplitude(noise);
  // Negative counts become 0 before the cast; -1 would otherwise turn into 4294967295 levels.
  Line->Set_Subdivision_Levels(subdivisions > 0 ? unsigned(subdivisions) : 0u);
  Line->Set_Texture_Mapping_Mode(Mapping_Mode_For(uv_mode));
  Line->Set_Texture_Tile_Factor(tile);
  Line->Set_UV_Offset_Rate(rate);
  Line->Set_Merge_Intersections(true);
  Line->Set_Freeze_Random(freeze);
  // Gives up the reference from Find_Texture, which has to last until the line has been handed the
  // texture.
  if (texture != nullptr) texture->Release_Ref();
}
