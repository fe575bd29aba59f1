/*
 * Shows a world object on the screen as an icon with a name label, a guild label and an optional
 * click indicator. The constructor picks the icon's texture from the object's kind; after that,
 * Place is the main entry. It puts the icon in the scene, works out its position and then calls
 * Refresh_Labels, which updates the label texts and anchors them to the icon or the mouse cursor.
 * Positions come in as fractions of the screen and are converted to a 640 by 480 space centred on
 * zero, with y pointing up.
 */
#include "app/Client/hud/gutter_data.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Qflib/wwstring.h"
#include "app/Client/hud/data_binder.h"
#include "app/Client/hud/radar_data.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/software_mouse.h"
#include "app/Client/interface/user_click_indicator.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/shared/ro_funcs.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/device/texture.h"
#include "engine/math/aabox.h"
#include "engine/math/matrix3x4.h"

namespace {

// The first mesh of the object (itself or a sub-object), with a reference; null when it has none.
RenderObjClass* First_Mesh(RenderObjClass* object) {
  // Searches depth first. The reference to each sub-object is dropped after its search, which is
  // why a found mesh carries a reference of its own that the caller must release.
  if (object == nullptr) return nullptr;
  if (object->Class_ID() == RenderObjClass::CLASSID_MESH) {
    object->Add_Ref();
    return object;
  }
  const int count = object->Get_Num_Sub_Objects();
  for (int i = 0; i < count; ++i) {
    RenderObjClass* sub = object->Get_Sub_Object(i);
    if (sub == nullptr) continue;
    RenderObjClass* mesh = First_Mesh(sub);
    sub->Release_Ref();
    if (mesh != nullptr) return mesh;
  }
  return nullptr;
}

void Leave_Scene(FontSys* label) {
  if (label != nullptr && label->Peek_Scene() != nullptr) label->Remove();
}

}  // namespace

// An unlisted kind still gets a usable texture name, and known tells it apart from kind 25, which
// shares that picture. The known pointer may be null.
const char* GutterDataClass::Icon_Texture_For_Kind(int kind, bool* known) {
  if (known != nullptr) *known = true;
  switch (kind) {
    case 0: return "g_npc.tga";
    case 1: return "g_pc.tga";
    case 2: return "g_cap.tga";
    case 3: return "g_planet.tga";
    case 4: return "g_item.tga";
    case 9: return "g_misile.tga";
    case 10: return "g_nebula.tga";
    case 11: return "g_gate.tga";
    case 12: return "g_sbase.tga";
    case 24: return "g_build.tga";
    case 25: return "g_dead.tga";
    case 27: return "g_mine.tga";
    case 34:
    case 38: return "g_resrce.tga";
    case 35: return "g_drone.tga";
    case 37: return "g_deco.tga";
    default:
      if (known != nullptr) *known = false;
      return "g_dead.tga";
  }
}

GutterDataClass::GutterDataClass(ClientObjectClass* object) : RadarIconDataClass(object, ICON_NAME) {
  // This name stands when the object is null, so the icon still gets a texture after the report.
  const char* texture_name = "g_dead.tga";
  if (!REPORT_IF(!object)) {
    bool known = true;
    texture_name = Icon_Texture_For_Kind(object->Get_Object_Kind(), &known);
    G_ASSERT(known);
  }
  // An object already targeted or under the mouse gets its icon's highlight sort at once.
  if (RadarDataClass* rdata = object != nullptr ? DataBinder::Get_Radar_Data(object, false) : nullptr)
    if (rdata->Get_Highlight() != RadarDataClass::HIGHLIGHT_NONE && Get_Icon_RObj() != nullptr)
      Set_Highlight_Sort(RadarDataClass::HIGHLIGHT_NONE, rdata->Get_Highlight());
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  TextureClass* icon = assets != nullptr ? assets->Get_Texture(texture_name) : nullptr;
  if (REPORT_IF(!icon)) return;
  if (RenderObjClass* mesh = First_Mesh(Get_Icon_RObj())) {
    Set_Render_Obj_Texture(mesh, icon, 0);
    // Both references are dropped here, the mesh's from First_Mesh and then the icon's from the
    // asset manager.
    mesh->Release_Ref();
  }
  icon->Release_Ref();
}

// The indicator, labels and icon leave their scenes before the label references are released, so
// no scene goes on showing parts of a destroyed entry.
GutterDataClass::~GutterDataClass() {
  if (ClickIndicator) ClickIndicator->Hide();
  Leave_Scene(NameLabel);
  Leave_Scene(GuildLabel);
  ClickIndicator.reset();
  if (Get_Icon_RObj() != nullptr && Get_Icon_RObj()->Peek_Scene() != nullptr) Get_Icon_RObj()->Remove();
  if (NameLabel != nullptr) NameLabel->Release_Ref();
  if (GuildLabel != nullptr) GuildLabel->Release_Ref();
  NameLabel = GuildLabel = nullptr;
}

// The model is returned with an added reference that the caller must release. Null means there is
// no object or it has no model.
RenderObjClass* GutterDataClass::Get_Attached_Render_Object() {
  ClientObjectClass* object = Peek_Client_Object();
  if (REPORT_IF(!object)) return nullptr;
  RenderObjClass* model = object->Peek_Render_Obj();
  if (model != nullptr) model->Add_Ref();
  return model;
}

bool GutterDataClass::Add_To_Scene_With_Indicator(SceneClass* scene) {
  if (!RadarIconDataClass::Add_To_Scene(scene)) return false;
  if (ClickIndicator) {
    // The local sort lasts for this block, so it covers the indicator's insertion and nothing
    // after it.
    LocalInterfaceSort sort(scene, true);
    ClickIndicator->Add_To_Scene(scene);
  }
  return true;
}

bool GutterDataClass::Remove_From_Scene() {
  Hide_Labels();
  if (ClickIndicator) ClickIndicator->Hide();
  return RadarIconDataClass::Remove_From_Scene();
}

void GutterDataClass::Hide_Labels() {
  Leave_Scene(NameLabel);
  Leave_Scene(GuildLabel);
}

// The level is worked out from the base level, not from the previous highlight, so repeated calls
// do not add up. With a base of 100 the icon gets 96 under the mouse, 98 as target and 100
// otherwise, and the labels one less. The labels may be null because they are first made in
// Refresh_Labels.
void GutterDataClass::Set_Highlight_Sort(int32_t, int32_t new_highlight) {
  if (REPORT_IF(!Get_Icon_RObj())) return;
  RenderObjClass* icon = Get_Icon_RObj();
  int level = Get_Base_Sort_Level();
  if (new_highlight == RadarDataClass::HIGHLIGHT_MOUSE) level -= 4;
  else if (new_highlight == RadarDataClass::HIGHLIGHT_TARGET) level -= 2;
  Set_Sort_Level_Recursive(icon, level, false);
  if (NameLabel != nullptr) NameLabel->Set_Sort_Level(level - 1);
  if (GuildLabel != nullptr) GuildLabel->Set_Sort_Level(level - 1);
}

// The old indicator goes first in every case, so a failed call leaves none. Hiding counts as
// success even when there was nothing to hide.
bool GutterDataClass::Set_Click_Indicator(bool show, UIViewClass* view) {
  ClickIndicator.reset();
  if (!show) return true;
  if (REPORT_IF(!view)) return false;
  ClickIndicator = std::make_unique<UserClickIndicator>();
  if (!ClickIndicator->Show_At(view)) {
    ClickIndicator.reset();
    return false;
  }
  return true;
}

void GutterDataClass::Update_Click_Indicator(float x, float y, float projected_radius) {
  if (!ClickIndicator) return;
  // The point (0.25, 0.25) becomes (-160, 120), and a radius of 0.05 becomes 32, scaled by the
  // width.
  ClickIndicator->Update({x * 640.0f - 320.0f, 240.0f - y * 480.0f, 0.0f, projected_radius * 640.0f});
}

// Puts the icon at the given point, or for an object on screen pushes it outward from the screen
// centre so that it sits beside the object. Returns the distance used, which is ICON_RADIUS when
// off screen.
float GutterDataClass::Place(float x, float y, float projected_radius, bool on_screen, SceneClass* scene, float scale) {
  Add_To_Scene_With_Indicator(scene);
  OnScreen = on_screen;
  float r = ICON_RADIUS;
  float icon_x = x, icon_y = y;
  if (on_screen) {
    // The distance is the projected radius less ICON_RADIUS, held between ICON_RADIUS and 0.15. If
    // ICON_RADIUS were 0.02, a projected radius of 0.10 would give 0.08, 0.03 would give 0.02 and
    // 0.30 would give 0.15.
    r = projected_radius - ICON_RADIUS > ICON_RADIUS ? projected_radius - ICON_RADIUS : ICON_RADIUS;
    r = std::min(r, 0.15f);
    float dx = x - 0.5f, dy = y - 0.5f;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length > 0.0f) {
      dx /= length;
      dy /= length;
    } else {
      // An object exactly at the centre has no outward direction, so its icon stays on it and the
      // division by zero is avoided.
      dx = dy = 0.0f;
    }
    // Shortens the push near an edge; each of these tests can only lower r. With a margin of 0.02,
    // x 0.90 and r 0.15 give 0.08. A point already beyond the margin makes r negative, which pulls
    // the icon back inward.
    if (x + r > 1.0f - MARGIN) r = 1.0f - MARGIN - x;
    else if (x - r < MARGIN) r = x - MARGIN;
    if (y + r > 1.0f - MARGIN) r = 1.0f - MARGIN - y;
    else if (y - r < MARGIN) r = y - MARGIN;
    icon_x = x + dx * r;
    icon_y = y + dy * r;
  }
  // Must come before Refresh_Labels, which reads this point back as the labels' anchor.
  Set_Icon_Point(icon_x, icon_y);
  if (RenderObjClass* icon = Get_Icon_RObj()) {
    Matrix3x4 m = Matrix3x4::Identity;
    // A scale outside 0 to 1 leaves the icon at full size, and one below 0.1 is raised to 0.1 so
    // the icon does not vanish.
    if (scale >= 0.0f && scale <= 1.0f) {
      const float s = std::max(scale, 0.1f);
      m[0].x = s;
      m[1].y = s;
      m[2].z = s;
    }
    m.Set_Translation(Vector3(icon_x * 640.0f - 320.0f, 240.0f - icon_y * 480.0f, 0.0f));
    icon->Set_Transform(m);
  }
  Refresh_Labels();
  return r;
}

// Texts are brought up to date before the decision whether to show them, so a label that appears
// later already has its current wording. Both labels exist once this has passed the early returns.
void GutterDataClass::Refresh_Labels() {
  ClientObjectClass* object = Peek_Client_Object();
  RadarDataClass* rdata = object != nullptr ? DataBinder::Get_Radar_Data(object, false) : nullptr;
  if (rdata == nullptr) return;
  if (REPORT_IF(!rdata->Peek_Client_Object())) return;
  const Vector3 colour = Apply_Radar_Color();

  // The name, with the combat level of an NPC ship.
  StringClass display;
  object->Get_Display_Name(display);
  std::string name = display.Peek_Buffer() != nullptr ? display.Peek_Buffer() : "";
  if (object->Is_Ship() && !object->Is_Player()) {
    StringClass level;
    object->Get_Combat_Level_Text(level);
    if (level.Peek_Buffer() != nullptr) name += level.Peek_Buffer();
  }
  const bool speaking = object->Get_Speech_Highlight() > 0.0f;
  if (NameLabel == nullptr) {
    NameLabel = new FontSys(LABEL_STYLE, nullptr, name.c_str());
  } else if (speaking) {
    // The text is compared first, so the label is not rebuilt on each pass while the speech lasts.
    if (std::string(NameLabel->Get_Text()) != SPEECH_TEXT) NameLabel->Change_Text(SPEECH_TEXT, 0);
    NameLabel->Set_Effect_Hold(true);
  } else {
    StringClass changed;
    const bool renamed = object->Update_Display_Name(changed);
    // A new name, the end of a speech flash, or a combat level that arrived or changed after the label
    // was made: the label shows the name with the level as they stand.
    const std::string shown = NameLabel->Get_Text() != nullptr ? NameLabel->Get_Text() : "";
    if (renamed || shown == SPEECH_TEXT || shown != name) {
      NameLabel->Change_Text(name.c_str(), 0);
      NameLabel->Set_Effect_Hold(false);
    }
  }

  // The guild tag.
  Vector3 guild_colour;
  bool has_guild_colour = false;
  SpaceClientClass* client = Get_Space_Client();
  if (GuildLabel == nullptr || object->Guild_Label_Changed() || (client != nullptr && client->Guild_Changed())) {
    StringClass tag;
    object->Get_Guild_Label(tag);
    const char* text = tag.Peek_Buffer() != nullptr ? tag.Peek_Buffer() : "";
    if (GuildLabel == nullptr) GuildLabel = new FontSys(LABEL_STYLE, nullptr, text);
    else GuildLabel->Change_Text(text, 0);
    // An empty tag hides the label but keeps the object, so the code below can use it without a
    // null test.
    GuildLabel->Set_Hidden(text[0] == '\0');
  }
  has_guild_colour = object->Get_Guild_Label_Colour(guild_colour);

  // Labels show for the mouse-over object, the target and player ships on screen.
  const int32_t highlight = rdata->Get_Highlight();
  const bool labelled = highlight == RadarDataClass::HIGHLIGHT_MOUSE || highlight == RadarDataClass::HIGHLIGHT_TARGET ||
                        (object->Is_Player() && OnScreen);
  if (!labelled) {
    // The labels leave the scene but are kept for the next time they are wanted.
    Hide_Labels();
    return;
  }
  NameLabel->Set_Color(speaking ? object->Get_Speech_Highlight_Colour() : colour);
  NameLabel->Set_Effect_Hold(object->Is_Rescue_Beacon_Active());
  GuildLabel->Set_Color(has_guild_colour ? guild_colour : colour);
  SceneClass* scene = Peek_Icon_Scene();
  if (scene != nullptr) {
    // A label joins the scene when it is not in one already, so repeated passes do not add it
    // twice.
    if (NameLabel->Peek_Scene() == nullptr) scene->Add_Render_Object(NameLabel);
    if (GuildLabel->Peek_Scene() == nullptr) scene->Add_Render_Object(GuildLabel);
  }

  // The anchor: beside the cursor for the mouse-over object, else beside the icon.
  float ax = Get_Icon_X(), ay = Get_Icon_Y();
  int hjustify = FontSys::JUSTIFY_LEFT, vjustify = FontSys::JUSTIFY_TOP;
  float off_x = 0.0f, off_y = 0.0f;
  SoftwareMouseClass* mouse = client != nullptr ? client->Peek_Software_Mouse() : nullptr;
  RenderObjClass* cursor = mouse != nullptr ? mouse->Peek_Cursor_Object() : nullptr;
  // The current justification is read before it is replaced, because the side chosen below depends
  // on the side in use.
  const int current_h = NameLabel->Get_Entry().Justify[1];
  const int current_v = NameLabel->Get_Entry().Justify[0];
  if (highlight == RadarDataClass::HIGHLIGHT_MOUSE && cursor != nullptr) {
    ax = mouse->Get_X() - mouse->Get_Hot_X_Offset() / 2.0f;
    ay = mouse->Get_Y() + mouse->Get_Hot_Y_Offset() / 2.0f;
    // The two thresholds stop the label from jumping between sides near the middle. A
    // left-justified label turns right beyond 0.6 and turns back at 0.4 or less, so at 0.5 it
    // keeps whichever side it has.
    hjustify = ax > (current_h == FontSys::JUSTIFY_LEFT ? 0.6f : 0.4f) ? FontSys::JUSTIFY_RIGHT : FontSys::JUSTIFY_LEFT;
    vjustify = FontSys::JUSTIFY_TOP;
    if (hjustify == FontSys::JUSTIFY_RIGHT) {
      off_x = -0.001f;
    } else {
      AlignedBoxClass box;
      cursor->Get_Local_Bounding_Box(box);
      off_x = box.Extent.x;
    }
    // Keep both labels above the bottom edge.
    float w = 0.0f, h = 0.0f;
    NameLabel->Get_Size_640x480(w, h);
    // Leaves room for the name, the guild tag if shown, and one more line height.
    const float lines = GuildLabel->Is_Hidden() ? 2.0f : 3.0f;
    const float lowest = 240.0f - ay * 480.0f - lines * h;
    // Raises the anchor by the amount that would fall below the screen. With ay 0.98, h 12 and 3
    // lines, lowest is -266.4, so ay drops by 26.4 / 480 = 0.055 to 0.925, which puts the last
    // line exactly on the edge.
    if (lowest < -240.0f) ay -= (-240.0f - lowest) / 480.0f;
  } else {
    hjustify = ax > (current_h == FontSys::JUSTIFY_LEFT ? 0.6f : 0.4f) ? FontSys::JUSTIFY_RIGHT : FontSys::JUSTIFY_LEFT;
    // The vertical side uses the same two thresholds, so labels near the bottom extend upward from
    // the icon and those near the top extend downward.
    vjustify = ay > (current_v == FontSys::JUSTIFY_TOP ? 0.6f : 0.4f) ? FontSys::JUSTIFY_BOTTOM : FontSys::JUSTIFY_TOP;
    off_x = hjustify == FontSys::JUSTIFY_RIGHT ? -0.011f : 0.011f;
    off_y = vjustify == FontSys::JUSTIFY_TOP ? -0.011f : 0.011f;
  }
  const Vector3 anchor(ax * 640.0f - 320.0f, 240.0f - ay * 480.0f, 0.0f);
  const Vector3 offset(off_x * 640.0f, off_y * 480.0f, 0.0f);
  float w = 0.0f, h = 0.0f;
  NameLabel->Get_Size_640x480(w, h);
  for (FontSys* label : {NameLabel, GuildLabel}) {
    // Vertical comes first, matching Justify[0] and Justify[1]. The values stored here are the
    // ones the next pass reads as the current sides.
    label->Set_Justify(vjustify, hjustify);
    label->Set_Base_Position(offset);
  }
  NameLabel->Set_Position(anchor);
  // The guild tag sits one name height lower; y points up here, so the height is subtracted.
  GuildLabel->Set_Position(anchor - Vector3(0.0f, h, 0.0f));
}
