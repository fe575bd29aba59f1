#include "app/Client/hud/ui_mfdm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/Client/hud/cockpit_hooks.h"
#include "app/Client/hud/ui_mfd.h"
#include "app/Client/interface/font_database.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/session/sclient.h"
#include "app/Client/session/skill_names.h"
#include "app/Client/views/mainview.h"
#include "app/Client/world/client_object.h"
#include "app/Client/world/proxy_robj.h"
#include "app/kernel/options.h"
#include "app/shared/auxdata/delta.h"
#include "app/shared/auxdata/delta_array.h"
#include "base/report/debug_report.h"
#include "engine/core/camera.h"
#include "engine/core/light.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/math/sphere.h"

namespace {

constexpr int32_t HARVESTABLE_KIND = 38;

UIViewClass* PIP_View(MFDInterface* owner) {
  return owner != nullptr ? dynamic_cast<UIViewClass*>(owner->Get_View()) : nullptr;
}

int Sort_Level_Of(RenderObjClass* model, int fallback) {
  if (model == nullptr) return fallback;
  int level = model->Get_Sort_Level();
  if (level != 0) return level;
  if (RenderObjClass* frame = model->Get_Sub_Object_By_Name("FRAME_SELECT")) {
    level = frame->Get_Sort_Level();
    frame->Release_Ref();
  }
  return level != 0 ? level : fallback;
}

}  // namespace

// ---- the picture monitors ----

MFDPIPMonitorClass::MFDPIPMonitorClass(MFDInterface* owner)
    : MFDMonitorClass(owner), Camera(new CameraClass), Scene(new SceneClass), Light(new LightClass(LightClass::POINT)) {
  Scene->Set_Fog_Enable(false);
  Scene->Set_Ambient_Light(Vector3(0.2f, 0.2f, 0.2f));
  RenderObjClass* model = owner != nullptr ? owner->Peek_Model() : nullptr;
  ViewportObj = model != nullptr ? model->Get_Sub_Object_By_Name("scanner_click") : nullptr;
  if (ViewportObj != nullptr) {
    const AlignedBoxClass& box = ViewportObj->Get_Bounding_Box();
    ViewportWidth = box.Extent.x * 2.0f;
    ViewportHeight = box.Extent.y * 2.0f;
  }
  Light->Set_Intensity(1.0f);
  Light->Set_Near_Attenuation_Range(1000000.0f, 1000000.0f);
  Light->Set_Far_Attenuation_Range(1000000.0f, 1000000.0f);
  Light->Set_Ambient(Vector3(0.0f, 0.0f, 0.0f));
  Light->Set_Specular(Vector3(0.0f, 0.0f, 0.0f));
  Light->Set_Diffuse(Vector3(1.0f, 1.0f, 1.0f));
  Light->Set_Transform(Matrix3x4::Identity);
  Scene->Add_Render_Object(Light);
  Camera->Set_Viewport(Vector2(0.3f, 0.6875f), Vector2(0.46875f, 0.875f));
  Camera->Set_View_Plane(Vector2(-0.887f, -0.5f), Vector2(0.887f, 0.5f));
  Camera->Set_Clip_Planes(5.0f, 5000.0f);
}

MFDPIPMonitorClass::~MFDPIPMonitorClass() {
  MFDPIPMonitorClass::Deactivate();
  if (Light->Peek_Scene() != nullptr) Light->Remove();
  Light->Release_Ref();
  if (ViewportObj != nullptr) ViewportObj->Release_Ref();
  Scene->Release_Ref();
  Camera->Release_Ref();
}

void MFDPIPMonitorClass::Activate() {
  RenderObjClass* object = Get_Object();
  if (object == nullptr) {
    Camera->Set_Clip_Planes(0.0001f, 0.1f);
    return;
  }
  if (object->Peek_Scene() == nullptr) Scene->Add_Render_Object(object);
  RenderObjClass* model = Peek_Owner()->Peek_Model();
  const int level = Sort_Level_Of(model, 9);
  int budget = 8000;
  if (OptionsClass* options = OptionsClass::Get_Instance()) {
    if (options->Find_Bool("Graphics_Default") != nullptr && options->Get_Bool("Graphics_Default")) {
      budget = Peek_Owner()->Peek_Client() != nullptr ? Peek_Owner()->Peek_Client()->PolyBudget : budget;
    } else if (options->Find_Float("Graphics_Space_Poly") != nullptr) {
      budget = int(options->Get_Float("Graphics_Space_Poly") * 0.01f * 32000.0f + 8000.0f);
    }
  }
  if (UIViewClass* view = PIP_View(Peek_Owner())) InView = view->Add_PIP_Scene(Scene, Camera, float(budget / 10), level);
  // A viewport part without size would divide by zero: the camera keeps its viewport then.
  if (ViewportObj != nullptr && ViewportWidth > 0.0f && ViewportHeight > 0.0f) {
    const float w = ViewportWidth, h = ViewportHeight;
    const Vector3 p = ViewportObj->Get_Position();
    const float left = p.x - w / 2.0f + 320.0f, top = 240.0f - (p.y + h / 2.0f);
    Camera->Set_Viewport(Vector2(left * 0.0015625f, top * 0.0020833334f),
                         Vector2((left + w) * 0.0015625f, (top + h) * 0.0020833334f));
    const float k = 0.5f / h * w;
    Camera->Set_View_Plane(Vector2(-k, -0.5f), Vector2(k, 0.5f));
  }
  SpaceClientClass* client = Peek_Owner()->Peek_Client();
  auto* main = client != nullptr ? dynamic_cast<MainView*>(client->Peek_Main_View()) : nullptr;
  if (LightClass* sector = main != nullptr ? main->Peek_Sector_Light(0) : nullptr) {
    Vector3 colour;
    sector->Get_Diffuse(&colour);
    Light->Set_Diffuse(colour);
    Light->Set_Intensity(sector->Get_Intensity());
  }
}

void MFDPIPMonitorClass::Deactivate() {
  RenderObjClass* object = Get_Object();
  if (object != nullptr && object->Peek_Scene() != nullptr) object->Remove();
  if (InView) {
    if (UIViewClass* view = PIP_View(Peek_Owner()))
      if (view->Has_PIP_Scene(Scene)) view->Remove_PIP_Scene(Scene);
    InView = false;
  }
}

void MFDPIPMonitorClass::Update() {
  RenderObjClass* object = Get_Object();
  if (object == nullptr) {
    Camera->Set_Clip_Planes(0.0001f, 0.1f);
    return;
  }
  // The sphere is worked out from the object's geometry when asked; an object without size is framed
  // as one unit across.
  const SphereClass sphere = object->Get_Bounding_Sphere();
  const float r = sphere.Radius > 0.0f ? sphere.Radius : 1.0f;
  Matrix3x4 look;
  look.Camera_Look_At(Eye.Get_Translation(), sphere.Center, 0.0f);
  const Vector3 z(look[0][2], look[1][2], look[2][2]);
  look.Set_Translation(sphere.Center + z * (1.8f * r));
  Camera->Set_Transform(look);
  const float d = (object->Get_Position() - look.Get_Translation()).Length();
  float znear = 0.0f, zfar = 0.0f;
  Camera->Get_Clip_Planes(znear, zfar);
  if (std::fabs(d + 2.0f * r - zfar) > 0.0001f) Camera->Set_Clip_Planes(std::max(d - 2.0f * r, 1.0f), d + 2.0f * r);
  Light->Set_Transform(look);
}

// ---- the target's picture ----

MFDTargetMonitorClass::MFDTargetMonitorClass(MFDInterface* owner) : MFDPIPMonitorClass(owner), Proxy(new ProxyRObj) {}

MFDTargetMonitorClass::~MFDTargetMonitorClass() {
  Deactivate();
  Proxy->Set_Render_Obj(nullptr);
  Proxy->Release_Ref();
  Proxy = nullptr;
}

void MFDTargetMonitorClass::Set_Target(ClientObjectClass* object) {
  RenderObjClass* model = object != nullptr ? object->Peek_Render_Obj() : nullptr;
  if (object != nullptr && model == nullptr) G_Assert_Failed("targ_robj", TESS_SOURCE_NAME, __LINE__);
  Proxy->Set_Render_Obj(model);
}

RenderObjClass* MFDTargetMonitorClass::Get_Object() const {
  return Proxy != nullptr && Proxy->Peek_Render_Obj() != nullptr ? Proxy : nullptr;
}

void MFDTargetMonitorClass::Activate() {
  if (Get_Object() != nullptr) MFDPIPMonitorClass::Activate();
}

void MFDTargetMonitorClass::Update() {
  ClientObjectClass* target = Peek_Owner()->Get_Target();
  if (target != nullptr) {
    if (Proxy->Peek_Render_Obj() != target->Peek_Render_Obj()) {
      Deactivate();
      Set_Target(target);
      Activate();
    }
    Proxy->Set_Transform(target->Get_Transform(false));
    ClientObjectClass* player = Peek_Owner()->Get_Player_Object();
    Set_Eye((player != nullptr ? player : target)->Get_Transform(false));
  } else if (Proxy->Peek_Render_Obj() != nullptr) {
    Deactivate();
    Set_Target(nullptr);
    Activate();
  }
  MFDPIPMonitorClass::Update();
}

// ---- the context monitor ----

MFDContextMonitorClass::~MFDContextMonitorClass() {
  if (Context != nullptr) Context->Release_Ref();
}

void MFDContextMonitorClass::Set_Target(ClientObjectClass* object) {
  if (Context != nullptr) Context->Release_Ref();
  Context = nullptr;
  ClientObjectClass* player = Peek_Owner()->Get_Player_Object();
  if (player == nullptr || object == nullptr) return;
  Context = Create_Extended_Context(player, object, Peek_Owner());
}

void MFDContextMonitorClass::Activate() {
  if (Context != nullptr) Context->Activate();
}
void MFDContextMonitorClass::Deactivate() {
  if (Context != nullptr) Context->Deactivate();
}
void MFDContextMonitorClass::Update() {
  if (Context != nullptr) Context->Update();
}

// ---- the text lines ----

MFDExtendedContextStringsClass::~MFDExtendedContextStringsClass() {
  for (FontSys* font : Fonts) {
    if (font->Peek_Scene() != nullptr) font->Remove();
    font->Release_Ref();
  }
}

void MFDExtendedContextStringsClass::Create_Fonts() {
  FontSys* base = Peek_Owner() != nullptr ? Peek_Owner()->Peek_Line(0).Text : nullptr;
  int level = 15;
  if (base != nullptr) level = base->Get_Sort_Level();
  else Fail_If_Reported("0 != fontbase", TESS_SOURCE_NAME, __LINE__);
  for (int i = 0;; ++i) {
    const std::string name = Get_Font_Name(i);
    FontDatabaseClass* db = FontDatabaseClass::Get_Instance();
    if (name.empty() || db == nullptr || db->Find_Entry(name.c_str()) == nullptr) break;
    auto* font = new FontSys(name.c_str(), nullptr, "");
    font->Set_Sort_Level(level);
    Fonts.push_back(font);
  }
  StringEmpty.assign(Fonts.size(), true);
}

void MFDExtendedContextStringsClass::Init_Strings() {
  for (size_t i = 0; i < Fonts.size(); ++i) {
    const std::string text = Get_Line_Text(int(i));
    StringEmpty[i] = text.empty();
    Fonts[i]->Change_Text(text.c_str(), 2);
  }
}

void MFDExtendedContextStringsClass::Update_Strings() {
  if (Fonts.size() != StringEmpty.size()) {
    Fail_If_Reported("Fonts.size() == StringEmpty.size()", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  for (size_t i = 0; i < Fonts.size(); ++i) {
    if (!Line_Changed(int(i))) continue;
    const std::string text = Get_Line_Text(int(i));
    StringEmpty[i] = text.empty();
    Fonts[i]->Change_Text(text.c_str(), 2);
  }
}

void MFDExtendedContextStringsClass::Activate() {
  FontSys* base = Peek_Owner() != nullptr ? Peek_Owner()->Peek_Line(0).Text : nullptr;
  if (base == nullptr) {
    Fail_If_Reported("0 != fontbase", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  SceneClass* scene = Peek_Owner()->Get_Layer().Peek_Scene();
  if (scene == nullptr) {
    Fail_If_Reported("0 != scene", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  const Vector3 at = base->Get_Position();
  for (FontSys* font : Fonts) {
    if (font->Peek_Scene() == nullptr) scene->Add_Render_Object(font);
    font->Set_Position(at);
  }
}

void MFDExtendedContextStringsClass::Deactivate() {
  for (FontSys* font : Fonts)
    if (font->Peek_Scene() != nullptr) font->Remove();
}

// ---- the resources of a harvestable object ----

MFDExtendedContextHarvestableClass::MFDExtendedContextHarvestableClass(ClientObjectClass* target,
                                                                       MFDResourceSource* source, MFDInterface* owner)
    : MFDExtendedContextStringsClass(owner), Target(target), Source(source) {
  Create_Fonts();
  for (int i = 0; Source != nullptr && i < Source->Slot_Count(); ++i)
    if (Slot_Has_Resource(i)) Resources.push_back(i);
  Build_Index_Map();
  PreviousIndexMap = CurrentIndexMap;
  Init_Strings();
}

MFDExtendedContextHarvestableClass::~MFDExtendedContextHarvestableClass() { delete Source; }

bool MFDExtendedContextHarvestableClass::Slot_Has_Resource(int slot) {
  const int32_t id = Source->Get_Template_ID(slot);
  if (id < 0) return false;
  std::string name;
  if (!Source->Get_Template_Name(slot, name)) {
    Fail_If_Reported("0 == item", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  return Source->Get_Stack_Count(slot) > 0;
}

std::vector<int32_t> MFDExtendedContextHarvestableClass::Index_Map(int lines, const std::vector<int32_t>& listed) {
  std::vector<int32_t> map(size_t(std::max(lines, 0)), -1);
  const int m = int(listed.size());
  if (m < lines) {
    for (int i = 0; i < m; ++i) map[size_t((lines - m) / 2 + i)] = listed[size_t(i)];
  } else {
    for (int i = 0; i < lines; ++i) map[size_t(i)] = listed[size_t(i)];
  }
  return map;
}

void MFDExtendedContextHarvestableClass::Build_Index_Map() { CurrentIndexMap = Index_Map(Line_Count(), Resources); }

void MFDExtendedContextHarvestableClass::Update() {
  if (Source == nullptr || !Source->Is_Data_Present()) return;
  for (int i = 0; i < Source->Slot_Count(); ++i) {
    if (!Source->Slot_Changed(i)) continue;
    auto at = std::find(Resources.begin(), Resources.end(), i);
    if (Slot_Has_Resource(i)) {
      if (at == Resources.end()) Resources.push_back(i);
    } else if (at != Resources.end()) {
      Resources.erase(at);
    }
  }
  Build_Index_Map();
  Update_Strings();
  PreviousIndexMap = CurrentIndexMap;
}

std::string MFDExtendedContextHarvestableClass::Get_Font_Name(int line) {
  char name[32];
  std::snprintf(name, sizeof name, "TEXT%02d_HARV", line);
  return name;
}

bool MFDExtendedContextHarvestableClass::Line_Changed(int line) {
  if (line < 0 || line >= int(CurrentIndexMap.size())) {
    Fail_If_Reported("line_index >= CurrentIndexMap.size()", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (CurrentIndexMap.size() != PreviousIndexMap.size()) {
    Fail_If_Reported("CurrentIndexMap.size() == PreviousIndexMap.size()", TESS_SOURCE_NAME, __LINE__);
    return true;
  }
  const int32_t slot = CurrentIndexMap[size_t(line)];
  if (slot != PreviousIndexMap[size_t(line)]) return true;
  if (slot == -1) return false;
  return Source != nullptr && Source->Slot_Changed(slot);
}

std::string MFDExtendedContextHarvestableClass::Get_Line_Text(int line) {
  if (line < 0 || line >= int(CurrentIndexMap.size())) {
    Fail_If_Reported("line_index >= CurrentIndexMap.size()", TESS_SOURCE_NAME, __LINE__);
    return std::string();
  }
  const int32_t slot = CurrentIndexMap[size_t(line)];
  if (slot == -1 || Source == nullptr || Source->Get_Template_ID(slot) < 0) return std::string();
  std::string name;
  if (!Source->Get_Template_Name(slot, name)) {
    Fail_If_Reported("0 == item", TESS_SOURCE_NAME, __LINE__);
    return std::string();
  }
  const int32_t count = Source->Get_Stack_Count(slot);
  if (count <= 0) return std::string();
  char text[LINE_CHARS + 1];
  std::snprintf(text, sizeof text, "%s (%d)", name.c_str(), count);
  return text;
}

// ---- waiting for the resources ----

MFDPendingContextClass::MFDPendingContextClass(ClientObjectClass* player, ClientObjectClass* target,
                                               MFDResourceSource* source, MFDInterface* owner)
    : MFDExtendedContextClass(owner), Player(player), Target(target), Source(source) {}

MFDPendingContextClass::~MFDPendingContextClass() {
  if (ExtendedContext != nullptr) ExtendedContext->Release_Ref();
  delete Source;
}

void MFDPendingContextClass::Refresh() {
  const bool set = Source != nullptr && Source->Get_State() != 0;
  if (set && ExtendedContext == nullptr) {
    ExtendedContext = Create_Extended_Context(Player, Target, Peek_Owner());
    if (ExtendedContext == nullptr) Fail_If_Reported("ExtendedContext", TESS_SOURCE_NAME, __LINE__);
    else if (Active) ExtendedContext->Activate();
  } else if (!set && ExtendedContext != nullptr) {
    if (Active) ExtendedContext->Deactivate();
    ExtendedContext->Release_Ref();
    ExtendedContext = nullptr;
  }
}

void MFDPendingContextClass::Activate() {
  Refresh();
  Active = true;
  if (ExtendedContext != nullptr) ExtendedContext->Activate();
}

void MFDPendingContextClass::Deactivate() {
  Refresh();
  Active = false;
  if (ExtendedContext != nullptr) ExtendedContext->Deactivate();
}

void MFDPendingContextClass::Update() {
  Refresh();
  if (ExtendedContext != nullptr) ExtendedContext->Update();
}

// ---- which context a target has ----

namespace {

// Whether the player's skills allow prospecting (the skill's entry not 0).
bool Can_Prospect(SpaceClientClass* client) {
  static int prospect = -2;
  if (prospect == -2) prospect = SkillNamesDatabase::Find_Skill("Prospect");
  if (prospect == -1) {
    prospect = -2;  // looked up again once the names are loaded
    Fail_If_Reported("-1 == prospect_skill_index", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  const CockpitWindowHooks& hooks = Get_Cockpit_Window_Hooks();
  if (hooks.Get_Skill_Level == nullptr) return false;
  int32_t level = 0;
  if (!hooks.Get_Skill_Level(client, prospect, &level)) {
    Fail_If_Reported("0 == skills", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  return level != 0;
}

}  // namespace

MFDExtendedContextClass* Create_Extended_Context(ClientObjectClass* player, ClientObjectClass* target, MFDInterface* owner) {
  if (target == nullptr) {
    Fail_If_Reported("0 == co", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  if (target->Get_Object_Kind() != HARVESTABLE_KIND) return nullptr;
  if (player == nullptr) {
    Fail_If_Reported("0 == player", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  if (!Can_Prospect(owner != nullptr ? owner->Peek_Client() : nullptr)) return nullptr;
  if (target->Peek_Aux_Data() == nullptr) {
    Fail_If_Reported("0 == co->AuxData", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  const CockpitWindowHooks& hooks = Get_Cockpit_Window_Hooks();
  MFDResourceSource* source = hooks.Create_Resource_Source != nullptr
                                  ? hooks.Create_Resource_Source(owner != nullptr ? owner->Peek_Client() : nullptr, target)
                                  : nullptr;
  if (source == nullptr) {
    Fail_If_Reported("0 == harvestable_aux_data", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  if (source->Get_State() != 0) return new MFDExtendedContextHarvestableClass(target, source, owner);
  return new MFDPendingContextClass(player, target, source, owner);
}
