/*
 * Builds the debris fields from numbered settings sections and keeps at most one of them in the
 * scene. Fields holds a reference to each field for the life of the interface, while CurrentField
 * says which one Activate puts into Parent and Deactivate takes out; Select_Field swaps them when
 * the interface is active. Opacity, drift and tuning commands write straight into the current
 * field and show at its next Render. Save_Settings walks the fields by the same numbering.
 */
#include "app/Client/world/debrsint.h"

#include <algorithm>
#include <cstdio>

#include "Qflib/ini.h"
#include "app/Client/world/debris.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/scene.h"
#include "engine/device/texture.h"

namespace {

constexpr int TEXTURE_NAME_BUFFER = 255;

}  // namespace

DebrisFieldInterface::DebrisFieldInterface(ViewClass* view, SceneClass* parent, const INIClass& settings)
    : InterfaceClass(view), Parent(parent) {
  Fields.reserve(10);
  // Field i comes from section i without gaps, so a section with unusable values still gets a
  // field below; skipping one would shift the indexes that Select_Field and Save_Settings work
  // with.
  for (int i = 0;; ++i) {
    char section[32];
    std::snprintf(section, sizeof(section), "Debris%02d", i);
    if (settings.Find_Section(section) == nullptr) break;

    const float spacing = settings.Get_Float(section, "Spacing", 200.0f);
    const float size = settings.Get_Float(section, "Size", 0.0001f);
    float min_dist = settings.Get_Float(section, "MinDist", 0.0f);
    if (min_dist < 0.0f) min_dist = 0.0f;
    float max_dist = settings.Get_Float(section, "MaxDist", 900.0f);
    if (max_dist < 1.0f) max_dist = 1.0f;
    if (max_dist <= min_dist) max_dist = min_dist * 1.1f;
    const float red = settings.Get_Float(section, "R", 1.0f);
    const float green = settings.Get_Float(section, "G", 1.0f);
    const float blue = settings.Get_Float(section, "B", 1.0f);
    const float alpha = settings.Get_Float(section, "A", 1.0f);
    const bool additive = settings.Get_Bool(section, "Additive", true);
    // Build_Fade_Table divides by FadeOut and by 1 - FadeIn, so both are kept off 0 and 1. The
    // defaults of 0.01 and 0.01 leave no room between the two ramps, and FadeIn becomes (0.01 + 1)
    // / 2 = 0.505.
    float fade_in = std::clamp(settings.Get_Float(section, "FadeIn", 0.01f), 0.01f, 0.99f);
    const float fade_out = std::clamp(settings.Get_Float(section, "FadeOut", 0.01f), 0.01f, 0.99f);
    if (fade_in <= fade_out) fade_in = (fade_out + 1.0f) * 0.5f;
    const int primitive = settings.Get_Int(section, "Primitive", 0);
    int frame_log2 = settings.Get_Int(section, "RowsColumnsLog2", 0);
    if (frame_log2 > 4 || frame_log2 < 0) frame_log2 = 4;
    const float blur_time = settings.Get_Float(section, "BlurTime", 0.0f);
    if (!(spacing > 0.0f)) {
      DEBUG_WARN("debris", "[%s]: Spacing %g leaves no lattice; the field draws nothing", section, double(spacing));
    }

    TextureClass* texture = nullptr;
    char texture_name[TEXTURE_NAME_BUFFER];
    settings.Get_String(section, "Texture", "", texture_name, sizeof(texture_name));
    if (texture_name[0] != '\0') {
      QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
      texture = assets != nullptr ? assets->Get_Texture(texture_name) : nullptr;
      if (texture == nullptr) DEBUG_WARN("debris", "[%s]: texture %s not found", section, texture_name);
    }
    if (primitive < 0 || primitive > 3) {
      DEBUG_WARN("debris", "[%s]: Primitive %d is not 0..3; the field draws nothing", section, primitive);
    }
    // A negative primitive turns into a huge unsigned value and takes the constructor's default
    // case, as 4 does.
    Fields.push_back(new DebrisFieldClass(spacing, size, min_dist, max_dist, red, green, blue, alpha, additive, texture,
                                          fade_in, fade_out, uint32_t(primitive), unsigned(frame_log2), blur_time));
    if (texture != nullptr) texture->Release_Ref();
  }
}

DebrisFieldInterface::~DebrisFieldInterface() {
  // Taken out of the scene while the reference in Fields still keeps the field alive.
  if (DebrisFieldClass* field = Peek_Current_Field(); field != nullptr && field->Peek_Scene() != nullptr) field->Remove();
  for (DebrisFieldClass* field : Fields) field->Release_Ref();
  Fields.clear();
}

DebrisFieldClass* DebrisFieldInterface::Peek_Current_Field() const {
  if (CurrentField < 0 || size_t(CurrentField) >= Fields.size()) return nullptr;
  return Fields[size_t(CurrentField)];
}

void DebrisFieldInterface::Activate() {
  InterfaceClass::Activate();
  if (!Is_Active()) return;  // no view to show it in
  if (DebrisFieldClass* field = Peek_Current_Field(); field != nullptr && Parent != nullptr) field->Add(Parent);
}

void DebrisFieldInterface::Deactivate() {
  InterfaceClass::Deactivate();
  if (DebrisFieldClass* field = Peek_Current_Field(); field != nullptr && field->Peek_Scene() != nullptr) field->Remove();
}

void DebrisFieldInterface::Select_Field(unsigned index) {
  // Without any field there is nothing to select.
  if (Fields.empty()) return;
  const unsigned last = unsigned(Fields.size() - 1);
  if (index >= last) index = last;
  if (int32_t(index) == CurrentField) return;
  // The old field is looked up through CurrentField, so that is changed last. While inactive just
  // the index changes, and the next Activate adds the new field.
  if (Is_Active()) {
    if (DebrisFieldClass* field = Peek_Current_Field(); field != nullptr && field->Peek_Scene() != nullptr) field->Remove();
    if (Parent != nullptr) Fields[index]->Add(Parent);
  }
  CurrentField = int32_t(index);
}

void DebrisFieldInterface::Set_Opacity(float opacity) {
  if (DebrisFieldClass* field = Peek_Current_Field()) field->Opacity = std::clamp(opacity, 0.0f, 1.0f);
}

void DebrisFieldInterface::Set_Drift(const Vector3& drift) {
  if (DebrisFieldClass* field = Peek_Current_Field()) field->Set_Offset(drift);
}

bool DebrisFieldInterface::Handle_Command(uint32_t command) {
  if (command > NEXT_BLEND) {
    G_Assert_Failed("0", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (command == TOGGLE) {
    if (Is_Active()) Deactivate();
    else Activate();
    return true;
  }
  DebrisFieldClass* f = Peek_Current_Field();
  if (f == nullptr) return true;
  switch (command) {
    // 0.7937 cubed is 0.5, so one step doubles the particles per volume; 1.256 cubed is 1.98,
    // which about halves them. A step each way takes 200 to 158.74 and back to 199.38.
    case DENSER: f->Spacing *= 0.7937f; break;
    case SPARSER: f->Spacing *= 1.256f; break;
    case LARGER: f->Size *= 1.5f; break;
    case SMALLER: f->Size *= 0.6666666666667f; break;
    case FARTHER: f->MaxDist *= 1.5f; break;
    case NEARER_FAR: f->MaxDist *= 0.6666666666667f; break;
    case FARTHER_NEAR: f->MinDist *= 1.5f; break;
    case NEARER: f->MinDist *= 0.6666666666667f; break;
    case DIMMER:
      // Follows the choice Render makes between fading colour and fading alpha, so the change
      // lands on the channels that carry the fade.
      if (f->Uses_Color_Fade()) {
        f->Red *= 0.83333f;
        f->Green *= 0.83333f;
        f->Blue *= 0.83333f;
      } else {
        f->Alpha *= 0.83333f;
      }
      break;
    case BRIGHTER:
      if (f->Uses_Color_Fade()) {
        // Held at 1, so a step down need not undo a step up: 0.9 goes up to 1 and then down to
        // 0.833.
        f->Red = std::min(f->Red * 1.2f, 1.0f);
        f->Green = std::min(f->Green * 1.2f, 1.0f);
        f->Blue = std::min(f->Blue * 1.2f, 1.0f);
      } else {
        f->Alpha *= 1.2f;
      }
      break;
    case NEXT_BLEND:
      if (f->BlendMode >= 0 && f->BlendMode <= 2) f->BlendMode = (f->BlendMode + 1) % 3;
      f->Update_Shader();
      break;
    default: break;
  }
  return true;
}

void DebrisFieldInterface::Save_Settings(INIClass& ini) const {
  for (size_t i = 0; i < Fields.size(); ++i) {
    char section[32];
    // Gives the same names as the constructor's format, Debris00 for field 0, so a saved value is
    // read back into the same field. Only the values that the commands scale are written.
    std::snprintf(section, sizeof(section), "Debris%02u", unsigned(i));
    const DebrisFieldClass* f = Fields[i];
    ini.Put_Float(section, "Spacing", f->Spacing);
    ini.Put_Float(section, "Size", f->Size);
    ini.Put_Float(section, "MinDist", f->MinDist);
    ini.Put_Float(section, "MaxDist", f->MaxDist);
    ini.Put_Float(section, "R", f->Red);
    ini.Put_Float(section, "G", f->Green);
    ini.Put_Float(section, "B", f->Blue);
    ini.Put_Float(section, "A", f->Alpha);
  }
}
