#include "app/Client/rect3d.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/Client/font32bit.h"
#include "app/Client/font_sys.h"
#include "app/Client/interface_scene.h"
#include "base/report/debug_report.h"
#include "engine/core/qf3d.h"
#include "engine/core/scene.h"

namespace {
Rect3DClass::DrawHookType& Draw_Hook() {
  static Rect3DClass::DrawHookType hook = nullptr;
  return hook;
}
}  // namespace

Rect3DClass::DrawHookType Rect3DClass::Set_Draw_Hook(DrawHookType hook) {
  const DrawHookType previous = Draw_Hook();
  Draw_Hook() = hook;
  return previous;
}

Rect3DClass::Rect3DClass(const Vector4& color, float x, float y, float width, float height) {
  Set_Always_Visible(true);
  Set_Color(color);
  Set_Rect(x, y, width, height);
}

Rect3DClass::Rect3DClass(const Rect3DClass& src)
    : RenderObjClass(src), SortLevel(src.SortLevel), DepthSort(src.DepthSort) {
  std::copy(std::begin(src.Vertices), std::end(src.Vertices), std::begin(Vertices));
}

RenderObjClass* Rect3DClass::Clone() const {
  // Rectangles are made, not cloned.
  G_ASSERT(0);
  return new Rect3DClass(*this);
}

void Rect3DClass::Set_Rect(float x, float y, float width, float height) {
  const float xs[4] = {x, x + width, x, x + width};
  const float ys[4] = {y, y, y - height, y - height};
  for (int i = 0; i < 4; ++i) {
    Vertices[i].X = xs[i];
    Vertices[i].Y = ys[i];
    Vertices[i].Z = 0.0f;
  }
  Invalidate_Cached_Bounding_Volumes();
}

void Rect3DClass::Set_Color(const Vector4& color) {
  for (VertexClass& v : Vertices) v.Color = color;
}

void Rect3DClass::Notify_Added(SceneClass* scene) {
  RenderObjClass::Notify_Added(scene);
  if (scene != nullptr) scene->Register(this, SceneClass::ON_FRAME_UPDATE);
}

void Rect3DClass::Notify_Removed(SceneClass* scene) {
  if (scene != nullptr) scene->Unregister(this, SceneClass::ON_FRAME_UPDATE);
  RenderObjClass::Notify_Removed(scene);
}

void Rect3DClass::Get_Local_Bounding_Box(AlignedBoxClass& box) const {
  const float x0 = Vertices[0].X, x1 = Vertices[1].X, y0 = Vertices[2].Y, y1 = Vertices[0].Y;
  box = AlignedBoxClass(Vector3((x0 + x1) * 0.5f, (y0 + y1) * 0.5f, 0.0f),
                        Vector3(std::abs(x1 - x0) * 0.5f, std::abs(y1 - y0) * 0.5f, 0.0f));
}

void Rect3DClass::Get_Local_Bounding_Sphere(SphereClass& sphere) const {
  AlignedBoxClass box;
  Get_Local_Bounding_Box(box);
  sphere = SphereClass(box.Center, box.Extent.Length());
}

void Rect3DClass::Render(RenderContextClass& /*context*/) {
  if (QF3D::Are_Static_Sort_Lists_Enabled() && SortLevel != 0) {
    QF3D::Add_To_Static_Sort_List(this, static_cast<unsigned>(SortLevel));
    return;
  }
  if (Draw_Hook() != nullptr) Draw_Hook()(*this, Get_Transform());
}

// ---- caret ----

TextCursorClass::TextCursorClass(const Vector4& color, float x, float y, float width, float height,
                                 InterfaceClass* ui)
    : Rect3DClass(color, x, y, width, height), Interface(ui) {}

TextCursorClass::~TextCursorClass() {
  Remove_From_Scene();
  Interface = nullptr;
  if (TargetScene != nullptr) TargetScene->Release_Ref();
  TargetScene = nullptr;
}

void TextCursorClass::Set_Scene(SceneClass* scene) {
  Remove_From_Scene();
  if (scene != nullptr) scene->Add_Ref();
  if (TargetScene != nullptr) TargetScene->Release_Ref();
  TargetScene = scene;
}

void TextCursorClass::Remove_From_Scene() {
  if (Peek_Scene() != nullptr) Remove();
}

void TextCursorClass::Place_In_Line(FontSys* line, int position, bool underline, bool centred) {
  if (TargetScene == nullptr) return;
  if (line == nullptr) {
    FAIL_IF(!line);
    return;
  }
  if (Peek_Scene() == nullptr) {
    if (Interface != nullptr) {
      LocalInterfaceSort sort(Interface);
      Add(TargetScene);
    } else {
      Add(TargetScene);
    }
  }
  const char* text = line->Get_Text();
  if (text == nullptr) {
    FAIL_IF(!text);
    return;
  }
  Font32BitClass* font = line->Peek_Font();
  if (REPORT_IF(!font)) return;

  Set_Sort_Level(std::max(line->Get_Sort_Level() - 1, 1));
  const int length = static_cast<int>(std::strlen(text));
  position = std::clamp(position, 0, length);
  const unsigned char at = position < length ? static_cast<unsigned char>(text[position]) : 'n';
  const float cw = font->Get_Char_Width_Scaled(at, 640.0f);
  const std::string before(text, static_cast<size_t>(position));
  const float ox = font->Get_String_Width_Scaled(before.c_str(), 640.0f);
  const float ch = font->Get_Char_Height_Scaled(480.0f);

  const Vector3 anchor = line->Get_Text_Rect();
  float x = anchor.x, y = anchor.y;
  if (centred) x -= static_cast<float>(static_cast<int>(font->Get_String_Width_Scaled(text, 640.0f) / 2.0f));
  const int vertical = line->Get_Entry().Justify[0];
  if (vertical != FontSys::JUSTIFY_TOP && vertical != FontSys::JUSTIFY_BOTTOM) y += ch / 2.0f;

  int width = static_cast<int>(cw);
  width = width < 1 ? 2 : width + 1;
  if (underline)
    Set_Rect(x + ox, y - (ch - 2.0f), static_cast<float>(width), 2.0f);
  else
    Set_Rect(x + ox, y, static_cast<float>(width), ch - 1.0f);
}
