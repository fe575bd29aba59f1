/*
 * Keeps four corner brackets around one object on the screen, with an optional line of distance
 * and shield text. The constructor creates the model and takes control of its corner bones,
 * Set_Target puts the model into the scene or takes it out, and Update, which needs a target,
 * places, sizes and colours it for a screen point. Fit works out the box and Distance_Text the
 * wording, both from their arguments alone. The text follows the target's gutter label and joins
 * that label's scene, which need not be the one holding the brackets.
 */
#include "app/Client/hud/target_reticle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/Client/hud/data_binder.h"
#include "app/Client/hud/distance_calc_client.h"
#include "app/Client/hud/gutter_data.h"
#include "app/Client/hud/radar_data.h"
#include "app/Client/hud/radar_icon_data.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/shared/auxdata/delta.h"
#include "app/shared/auxdata/delta_time.h"
#include "app/shared/ro_funcs.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/math/matrix3x4.h"
#include "engine/mesh/vertmat.h"

namespace {

const char* const CORNER_NAMES[4] = {"UL", "UR", "BR", "BL"};
// The corners' directions: UL (-w, +h), UR (+w, +h), BR (+w, -h), BL (-w, -h).
constexpr float CORNER_X[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
constexpr float CORNER_Y[4] = {1.0f, 1.0f, -1.0f, -1.0f};

}  // namespace

TargetReticleClass::TargetReticleClass(SpaceClientClass* client, SceneClass* scene, int sort_level, bool show_distance)
    : Client(client), Scene(scene) {
  // This reference keeps the scene alive for the reticle's lifetime; the destructor gives it back
  // last, after the model and the text have left their scenes.
  if (Scene != nullptr) Scene->Add_Ref();
  if (FontIniLoaderClass* fonts = FontIniLoaderClass::Get_Instance()) {
    fonts->Load_Ini(FONT_FILE);
    FontLoaded = true;
  }
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  Model = assets != nullptr ? assets->Create_Render_Obj(MODEL_NAME) : nullptr;
  // Without a model no distance text is made either, and Update stops at its own model check.
  if (REPORT_IF(!Model)) return;
  for (int i = 0; i < 4; ++i) {
    Corners[i].Bone = Model->Get_Bone_Index(CORNER_NAMES[i]);
    Model->Take_Bone_Control(Corners[i].Bone);
    if (RenderObjClass* part = Model->Get_Sub_Object_By_Name(CORNER_NAMES[i])) {
      // Update recolours the material, so the part gets its own copy first and the material is
      // fetched from that copy. The material's reference is kept until the destructor, the part's
      // only until the end of this block.
      Make_Render_Obj_Unique(part, false);
      Set_Sort_Level_Recursive(part, sort_level, false);
      Corners[i].Material = Get_First_Vertex_Material(part);
      part->Release_Ref();
    }
  }
  if (show_distance) DistanceText = new FontSys(DISTANCE_STYLE, nullptr, nullptr);
}

TargetReticleClass::~TargetReticleClass() {
  Set_Target(nullptr);
  if (FontLoaded)
    if (FontIniLoaderClass* fonts = FontIniLoaderClass::Get_Instance()) fonts->Release_Ini(FONT_FILE);
  if (DistanceText != nullptr) {
    if (DistanceText->Peek_Scene() != nullptr) DistanceText->Remove();
    DistanceText->Release_Ref();
  }
  for (Corner& corner : Corners)
    if (corner.Material != nullptr) corner.Material->Release_Ref();
  if (Model != nullptr) {
    if (Model->Peek_Scene() != nullptr) Model->Remove();
    // Bone control is handed back while the reticle's reference still holds the model, so this
    // must come before Release_Ref.
    for (const Corner& corner : Corners) Model->Release_Bone_Control(corner.Bone);
    Model->Release_Ref();
  }
  if (Scene != nullptr) Scene->Release_Ref();
}

void TargetReticleClass::Set_Target(ClientObjectClass* object) {
  if (object == Object) return;
  if (object == nullptr) {
    if (Model != nullptr && Model->Peek_Scene() != nullptr) Model->Remove();
    if (DistanceText != nullptr && DistanceText->Peek_Scene() != nullptr) DistanceText->Remove();
  }
  // A plain pointer with no reference taken: whoever sets a target must clear it before the object
  // is deleted. Going from one object to another leaves the model in the scene, and the next
  // Update moves it.
  Object = object;
  if (Object != nullptr && Model != nullptr && Model->Peek_Scene() == nullptr && Scene != nullptr)
    Scene->Add_Render_Object(Model);
}

void TargetReticleClass::Fit(float x, float y, float size, float& cx, float& cy, float& half_width, float& half_height) {
  // Sizes above 0.15 count as 0.15. A size of 0.1 gives a = 0.0707, so the halves are floor(45.25)
  // + 4 = 49 and floor(33.94) + 4 = 37; the smallest are 6 each.
  const float a = std::min(size, 0.15f) * 0.70710677f;
  half_width = std::floor(std::max(a * 640.0f, 2.0f)) + 4.0f;
  half_height = std::floor(std::max(a * 480.0f, 2.0f)) + 4.0f;
  // Viewport fractions run from the top left, layout units from the centre with y upward: (0, 0)
  // becomes (-320, 240).
  cx = 640.0f * x - 320.0f;
  cy = 240.0f - 480.0f * y;
  const float right = 320.0f - EDGE_MARGIN, top = 240.0f - EDGE_MARGIN;
  float d = 0.0f;
  // Each pass shrinks both halves by the first overflow found, not the largest, so it may take
  // several. For halves of 49 and 37 at x 0.95, y 0.5, cx is 288 and the right side passes 308 by
  // 29; the halves become 20 and 8, and the box fits. A centre beyond the margin ends with both
  // halves at MIN_HALF_SIZE.
  for (;;) {
    half_width = std::max(half_width - d, MIN_HALF_SIZE);
    half_height = std::max(half_height - d, MIN_HALF_SIZE);
    if (half_width <= MIN_HALF_SIZE && half_height <= MIN_HALF_SIZE) break;
    const float overflows[4] = {cx + half_width - right, cy + half_height - top, -right - (cx - half_width),
                                -top - (cy - half_height)};
    d = 0.0f;
    for (float overflow : overflows)
      if (overflow > 0.0001f) {
        d = overflow;
        break;
      }
    // A non-finite point gives no overflow to shrink by.
    if (!(d > 0.0f)) break;
  }
}

std::string TargetReticleClass::Distance_Text(float distance, float shield) {
  std::string text;
  char buffer[64];
  if (distance >= 1.0f) {
    std::snprintf(buffer, sizeof(buffer), "%.2fk ", distance * 0.001f);
    text += buffer;
  }
  if (shield >= 0.0f) {
    // The cast cuts the fraction off, so 0.999 shows as 99% and only a full shield as 100%.
    std::snprintf(buffer, sizeof(buffer), "(%d%%) ", static_cast<int>(shield * 100.0f));
    text += buffer;
  }
  // Each part ends in a blank, which joins the two; the last one is dropped here.
  if (!text.empty()) text.pop_back();
  return text;
}

void TargetReticleClass::Update(float x, float y, float size) {
  if (REPORT_IF(!Object)) return;
  RadarDataClass* rdata = DataBinder::Get_Radar_Data(Object, false);
  if (REPORT_IF(!rdata)) return;
  if (REPORT_IF(!Model)) return;
  const Vector3 colour = rdata->Get_Color();
  if (Model->Peek_Scene() == nullptr && Scene != nullptr) Scene->Add_Render_Object(Model);

  float cx = 0.0f, cy = 0.0f;
  Fit(x, y, size, cx, cy, HalfWidth, HalfHeight);
  Model->Set_Position(Vector3(cx, cy, 0.0f));
  for (int i = 0; i < 4; ++i) {
    Matrix3x4 m = Matrix3x4::Identity;
    // Offsets count from the model's position at the box centre: halves of 49 and 37 put UL at
    // (-49, 37) and BR at (49, -37).
    m.Set_Translation(Vector3(CORNER_X[i] * HalfWidth, CORNER_Y[i] * HalfHeight, 0.0f));
    Model->Set_Controlled_Bone_Transform(Corners[i].Bone, m, false);
    if (Corners[i].Material != nullptr) Corners[i].Material->Set_Emissive(colour);
  }
  if (DistanceText == nullptr) return;

  GutterDataClass* gdata = DataBinder::Get_Gutter_Data(Object, false);
  if (REPORT_IF(!gdata)) return;
  // Stays negative when the object has no valid shield value, which makes Distance_Text leave the
  // part out; a shield of 0 still shows as (0%).
  float shield = -1.0f;
  if (AuxRecordNode* aux = Object->Peek_Aux_Data())
    if (auto* percent = Find_Valid_Delta<DeltaInterpolatorClass>(aux, "ShieldPercent"))
      shield = percent->Get_Value_At(Client != nullptr ? Client->Get_Current_Time() : 0);
  ClientObjectClass* avatar = Client != nullptr ? Client->Get_Player_Object() : nullptr;
  if (REPORT_IF(!avatar)) return;
  const std::string text = Distance_Text(Get_Object_Distance(Object, avatar), shield);
  if (text.empty()) {
    if (DistanceText->Peek_Scene() != nullptr) DistanceText->Remove();
    return;
  }
  // The new text must be set before Get_Size_640x480, since its height decides how far below the
  // label the line goes.
  DistanceText->Change_Text(text.c_str(), 0);
  FontSys* label = gdata->Peek_Guild_Label();
  // A missing or hidden guild label leaves the name label as the anchor, and the line takes its
  // justification and sort level from whichever is used.
  if (label == nullptr || label->Is_Hidden()) label = gdata->Peek_Name_Label();
  if (label == nullptr) return;
  const TextEntryClass& entry = label->Get_Entry();
  DistanceText->Set_Justify(entry.Justify[0], entry.Justify[1]);
  float width = 0.0f, height = 0.0f;
  DistanceText->Get_Size_640x480(width, height);
  DistanceText->Set_Base_Position(Vector3(0.0f, 0.0f, 0.0f));
  DistanceText->Set_Position(label->Get_Text_Rect() - Vector3(0.0f, height, 0.0f));
  DistanceText->Set_Sort_Level(label->Get_Sort_Level());
  if (DistanceText->Peek_Scene() == nullptr) {
    SceneClass* scene = label->Peek_Scene() != nullptr ? label->Peek_Scene() : Scene;
    if (scene != nullptr) scene->Add_Render_Object(DistanceText);
  }
}
