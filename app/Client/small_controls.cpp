/*
 * Backs several small interface controls that share no state with one another. A palette keeps a
 * marker over its gadget and turns a picked position into five blend weights. A model and gadget
 * pair probes the asset manager for numbered art variants, and Next and Previous then walk the
 * count it found. A button notes the events it saw and slides a texture by frame time between
 * Start_Scroll and Stop_Scroll. The last function projects a world point into screen fractions.
 */
#include "app/Client/small_controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/Client/uv_control.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/device/texture.h"
#include "engine/device/textureloader.h"

// ---------------------------------------------------------------------------------------------
// Pick area.

void ColorPaletteControl::Update_Marker() {
  if (Gadget == nullptr || Marker == nullptr) return;
  float centre[3] = {};
  float extent[3] = {};
  Gadget->Get_Bounding_Box(centre, extent);
  Marker->Refresh_Transform();
  Matrix3x4 m = Marker->Get_Transform();
  const Vector3 t = m.Get_Translation();
  // Only x and y follow the gadget; the marker keeps its own z, so its depth does not change.
  m.Set_Translation(Vector3(centre[0], centre[1], t.z));
  Marker->Set_Transform(m);
}

void ColorPaletteControl::Release() {
  if (Gadget != nullptr) Destroy_Gadget(Gadget);
  Gadget = nullptr;
  if (Marker != nullptr) {
    Marker->Remove();
    Marker->Release_Ref();
  }
  Marker = nullptr;
}

// c is the distance to the nearest edge of the unit square, and w[1] to w[4] belong to the corners
// (0,0), (1,0), (1,1) and (0,1). At u = 0.25, v = 0.5, c is 0.25 and the weights are 0.25, 0.25,
// 0, 0, 0.25. They need not add up to 1: the centre gives 0.5 for w[0] and zero for the rest.
void Palette_Position_To_Weights(float u, float v, float w[5]) {
  const float c = std::min(0.5f - std::fabs(u - 0.5f), 0.5f - std::fabs(v - 0.5f));
  w[0] = c;
  w[1] = std::min(1.0f - u, 1.0f - v) - c;
  w[2] = std::min(u, 1.0f - v) - c;
  w[3] = std::min(u, v) - c;
  w[4] = std::min(v, 1.0f - u) - c;
  for (int i = 0; i < 5; ++i) w[i] = std::max(w[i], 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Numbered variants.

namespace {

std::unique_ptr<std::string> Copy_Text(const char* text) {
  return text != nullptr ? std::make_unique<std::string>(text) : nullptr;
}

// Variant numbers above this are not looked for (two digits in the names).
constexpr int MAX_VARIANTS = 99;

}  // namespace

ModelGadgetPair::ModelGadgetPair(RenderObjClass* model, const char* model_base, const char* texture_base,
                                 const char* label, int style)
    : Model(model), ModelBase(Copy_Text(model_base)), TextureBase(Copy_Text(texture_base)), Label(Copy_Text(label)),
      Style(style) {
  if (Model != nullptr) Model->Add_Ref();
}

ModelGadgetPair::~ModelGadgetPair() { Release(); }

// Count ends as the last number of an unbroken run from 01, so variants 01, 02 and 04 give 2. A
// texture base takes precedence over a model base.
void ModelGadgetPair::Count_Numbered_Models() {
  Count = 0;
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  if (assets == nullptr) return;
  char name[64];
  if (TextureBase == nullptr) {
    if (ModelBase == nullptr) return;
    const bool saved = assets->Get_Mesh_Load_Option();
    for (int n = 1; n <= MAX_VARIANTS; ++n) {
      std::snprintf(name, sizeof name, Style != 0 ? "%s%02d00" : "%s%02d", ModelBase->c_str(), n);
      assets->Set_Mesh_Load_Option(true);
      RenderObjClass* object = assets->Create_Render_Obj(name);
      // The caller's load option is put back right after each creation, before the loop can break.
      assets->Set_Mesh_Load_Option(saved);
      if (object == nullptr) break;
      object->Release_Ref();
      Count = n;
    }
    return;
  }
  for (int n = 1; n <= MAX_VARIANTS; ++n) {
    std::snprintf(name, sizeof name, "%s%02d.tga", TextureBase->c_str(), n);
    TextureClass* texture = assets->Get_Texture(name);
    if (texture != nullptr && !texture->Is_Initialized()) TextureLoader::Request_Foreground_Loading(texture);
    const bool found = texture != nullptr && !texture->Is_Missing_Texture();
    // The missing test above has to come first, as this may drop the last reference.
    if (texture != nullptr) texture->Release_Ref();
    if (!found) break;
    Count = n;
  }
}

// Current runs from 0 to Count inclusive, so a Count of 3 gives four positions: 0, 1, 2, 3 and
// back to 0.
void ModelGadgetPair::Next() { Current = Current >= Count ? 0 : Current + 1; }

void ModelGadgetPair::Previous() { Current = Current <= 0 ? Count : Current - 1; }

void ModelGadgetPair::Release() {
  for (GadgetClass*& gadget : Gadgets) {
    if (gadget != nullptr) Destroy_Gadget(gadget);
    gadget = nullptr;
  }
  if (Model != nullptr) Model->Release_Ref();
  Model = nullptr;
  ModelBase.reset();
  TextureBase.reset();
  Label.reset();
}

// ---------------------------------------------------------------------------------------------
// Scrolling button.

namespace {
constexpr uint32_t SCROLL_BUTTON_EVENTS = 0x77;
}

UVScrollButtonClass::UVScrollButtonClass(RenderObjClass* button, RenderObjClass* scrolling, const LayerClass& layer,
                                         float u_factor, float v_factor, uint32_t button_flags)
    : SubObjectButtonClass(button, layer, SCROLL_BUTTON_EVENTS, button_flags), UFactor(u_factor), VFactor(v_factor) {
  Make_Control(scrolling);
}

UVScrollButtonClass::UVScrollButtonClass(RenderObjClass* button, RenderObjClass* scrolling, float u_factor,
                                         float v_factor, uint32_t button_flags)
    : SubObjectButtonClass(button, SCROLL_BUTTON_EVENTS, button_flags), UFactor(u_factor), VFactor(v_factor) {
  Make_Control(scrolling);
}

UVScrollButtonClass::~UVScrollButtonClass() = default;

void UVScrollButtonClass::Make_Control(RenderObjClass* scrolling) {
  if (scrolling != nullptr) UVControl = std::make_unique<UVControlClass>(scrolling, 0, 0);
}

bool UVScrollButtonClass::Fire_Event(InputEvent& event, float x, float y, uint32_t flags) {
  if (!Is_Enabled()) return false;
  // Each mask pairs two event bits, and the first match wins when several are set.
  bool* seen = (flags & 0x11) ? &Pressed : (flags & 0x22) ? &Held : (flags & 0x44) ? &Released : nullptr;
  if (seen == nullptr) return false;
  MeshButtonGadgetClass::Fire_Event(event, x, y, flags);
  *seen = true;
  return true;
}

void UVScrollButtonClass::Start_Scroll(float speed) {
  Scrolling = true;
  Speed = speed;
}

void UVScrollButtonClass::Stop_Scroll() {
  Scrolling = false;
  Elapsed = 0.0f;
  Speed = 0.0f;
  if (UVControl != nullptr) UVControl->Set_Offset(Vector2(0.0f, 0.0f));
}

void UVScrollButtonClass::Update_Scroll() {
  if (UVControl == nullptr || !Scrolling) return;
  // Frame time is in milliseconds. The offset comes from the total time: 500 ms at speed 2 and
  // factor 0.1 gives 0.1.
  Elapsed += float(QF3D::Get_Frame_Time()) * 0.001f;
  UVControl->Set_Offset(Vector2(Elapsed * Speed * UFactor, Elapsed * Speed * VFactor));
}

void UVScrollButtonClass::Set_Scrolling(bool on, float speed) {
  if (on) {
    Start_Scroll(speed);
    Highlight();
  } else {
    Stop_Scroll();
    Unhighlight();
  }
}

// ---------------------------------------------------------------------------------------------

void Project_To_Screen(const CameraClass& camera, const Vector3& point, Vector3& result) {
  Vector2 min, max;
  camera.Get_View_Plane(min, max);
  Vector3 v;
  camera.Transform_To_View_Space(v, point);
  // A depth near zero becomes +0.0001 to keep the divisions finite.
  const float d = std::fabs(v.z) > 0.0001f ? v.z : 0.0001f;
  // For a point with negative z, x grows to the right and y downwards. With a view plane from -1
  // to 1, the view-space point (1, 1, -2) gives 0.25 and -0.25.
  result.x = -(v.x / d) / (max.x - min.x);
  result.y = (v.y / d) / (max.y - min.y);
  result.z = d;
}
