#include "app/Client/hud/radar_label.h"

#include <cmath>

#include "Qflib/wwstring.h"
#include "app/Client/hud/data_binder.h"
#include "app/Client/hud/starmap_data.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/world/client_object.h"
#include "engine/core/scene.h"

const char* RadarLabelClass::Entry_For_Kind(int kind) {
  switch (kind) {
    case KIND_GROUP: return "RADAR_GROUP";
    case KIND_PLAYER: return "RADAR_PLAYER";
    case KIND_OBJECT: return "RADAR_OBJECT";
    case KIND_JUMPSTART: return "RADAR_JUMPSTART";
    case KIND_NAME: return "RADAR_NAME";
    default: return nullptr;
  }
}

int RadarLabelClass::Sort_Level_For_Kind(int kind, bool mouse_over) {
  switch (kind) {
    case KIND_GROUP: return 4;
    case KIND_PLAYER: return 5;
    case KIND_OBJECT: return 6;
    case KIND_JUMPSTART: return 3;
    case KIND_NAME: return mouse_over ? 1 : 2;
    default: return 0;
  }
}

RadarLabelClass::RadarLabelClass(SceneClass* scene, bool mouse_over, int kind) : Scene(scene), Kind(kind) {
  if (Scene != nullptr) Scene->Add_Ref();
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Load_Ini(FONT_FILE);
  const char* entry = Entry_For_Kind(kind);
  if (entry == nullptr) return;
  Text = new FontSys(entry, nullptr, "");
  // The label stands in the picture's layout, not in the map's world that the scene's camera looks at:
  // judged by that camera, a label whose point in the picture lies outside the camera's view of the
  // world about the map's centre would be left out of the frame. The clip rectangle bounds it instead.
  Text->Set_Always_Visible(true);
  Text->Set_Sort_Level(Sort_Level_For_Kind(kind, mouse_over));
  if (kind == KIND_JUMPSTART) Text->Set_Effect_Hold(true);
  if (kind == KIND_NAME && !mouse_over) Text->Use_Alt_Font(1);
}

RadarLabelClass::~RadarLabelClass() {
  if (Text != nullptr) {
    if (Text->Peek_Scene() != nullptr) Text->Remove();
    Text->Release_Ref();
  }
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(FONT_FILE);
  if (Scene != nullptr) Scene->Release_Ref();
}

bool RadarLabelClass::Is_Shown() const { return Text != nullptr && Text->Peek_Scene() != nullptr; }

void RadarLabelClass::Hide() {
  TrackedID = 0;
  if (Text != nullptr && Text->Peek_Scene() != nullptr) Text->Remove();
}

void RadarLabelClass::Set_Clip_Rect(int left, int top, int right, int bottom) {
  if (Text != nullptr) Text->Set_Clip_Rect(left, top, right, bottom);
}

void RadarLabelClass::Set_Text_Scale(float scale) {
  if (Text != nullptr && std::isfinite(scale) && scale > 0.0f && scale != Text->Get_Glyph_Scale()) Text->Set_Glyph_Scale(scale);
}

void RadarLabelClass::Update(ClientObjectClass* object) {
  if (object == nullptr) {
    if (TrackedID != 0) Hide();
    return;
  }
  StringClass display;
  object->Get_Display_Name(display);
  std::string name = display.Peek_Buffer() != nullptr ? display.Peek_Buffer() : "";
  if (name == UNKNOWN_NAME && !DefaultName.empty()) name = DefaultName;
  const bool same = TrackedID == object->Get_Game_ID() && Text != nullptr && name == Text->Get_Text();
  if (!same) {
    TrackedID = object->Get_Game_ID();
    if (Text != nullptr) {
      Text->Change_Text(name.c_str(), 0);
      if (Text->Peek_Scene() == nullptr && Scene != nullptr) Scene->Add_Render_Object(Text);
    }
  }
  StarmapDataClass* sdata = DataBinder::Get_Starmap_Data(object, false);
  if (sdata == nullptr) {
    Hide();
    return;
  }
  // Texts of a picture draw in layout units spread over the picture's rectangle: the icon's point in
  // the picture (fractions, y down) as a layout point.
  if (Text != nullptr) Text->Set_Position(Vector3(sdata->Get_Icon_X() * 640.0f - 320.0f, 240.0f - sdata->Get_Icon_Y() * 480.0f, 0.0f));
}
