#pragma once
// GutterDataClass: one object's part of the screen-edge radar: its icon (textured by the object's kind),
// its name and guild labels, and the click marker that the server can put on it. The gutter radar places
// it every frame the object is shown; the radar system hides it in the frames it is not.

#include <cstdint>
#include <memory>

#include "app/Client/hud/radar_icon_data.h"

class FontSys;
class UIViewClass;
class UserClickIndicator;

class GutterDataClass : public RadarIconDataClass {
 public:
  static constexpr int BINDER_KIND = 1;
  static constexpr const char* ICON_NAME = "gutter_icon";
  static constexpr const char* LABEL_STYLE = "RADAR_NAME";
  static constexpr const char* SPEECH_TEXT = "\"....................\"";
  // Half the diagonal of the icon's square (0.025 across), in screen widths.
  static constexpr float ICON_RADIUS = 0.017677668f;
  static constexpr float MARGIN = 0.0125f;

  explicit GutterDataClass(ClientObjectClass* object);
  ~GutterDataClass() override;

  // The icon texture of an object kind ("g_dead.tga" for a kind without one of its own).
  static const char* Icon_Texture_For_Kind(int kind, bool* known = nullptr);

  // Places the icon for the object's screen point (viewport fractions), its projected radius and whether
  // it is on screen; the icon joins the scene and takes the scale (0..1) when given one. Returns the
  // icon's radius.
  float Place(float x, float y, float projected_radius, bool on_screen, SceneClass* scene, float scale);
  // The icon's sort levels for a new highlight: 4 below its base for the mouse-over, 2 below for the
  // target; the labels one below the icon.
  void Set_Highlight_Sort(int32_t old_highlight, int32_t new_highlight);
  // Any marker goes; with show a new one is shown on the view (false when that fails).
  bool Set_Click_Indicator(bool show, UIViewClass* view);
  void Update_Click_Indicator(float x, float y, float projected_radius);
  bool Add_To_Scene_With_Indicator(SceneClass* scene);
  bool Remove_From_Scene() override;
  RenderObjClass* Get_Attached_Render_Object() override;

  bool Is_On_Screen() const { return OnScreen; }
  FontSys* Peek_Name_Label() const { return NameLabel; }
  FontSys* Peek_Guild_Label() const { return GuildLabel; }
  UserClickIndicator* Peek_Click_Indicator() const { return ClickIndicator.get(); }

 private:
  void Refresh_Labels();
  void Hide_Labels();

  FontSys* NameLabel = nullptr;
  FontSys* GuildLabel = nullptr;
  bool OnScreen = false;
  std::unique_ptr<UserClickIndicator> ClickIndicator;
};
