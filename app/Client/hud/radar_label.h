#pragma once
// RadarLabelClass: a name label that follows one object's star-map icon. The map's texts draw in layout
// units spread over the map's rectangle, so the label stands at the icon's point in the picture. Its kind chooses the text style
// of "fc_radar.ini" and the sort level (0 group member, 1 player, 2 other object, 3 a player whose rescue
// beacon is on, 4 the plain name label). An object named "Unknown" shows the default name when one is set.
// While a label exists it holds one use of "fc_radar.ini".

#include <cstdint>
#include <string>

class ClientObjectClass;
class FontSys;
class SceneClass;

class RadarLabelClass {
 public:
  enum : int { KIND_GROUP = 0, KIND_PLAYER = 1, KIND_OBJECT = 2, KIND_JUMPSTART = 3, KIND_NAME = 4 };
  static constexpr const char* FONT_FILE = "fc_radar.ini";
  static constexpr const char* UNKNOWN_NAME = "Unknown";

  RadarLabelClass(SceneClass* scene, bool mouse_over, int kind);
  ~RadarLabelClass();
  RadarLabelClass(const RadarLabelClass&) = delete;
  RadarLabelClass& operator=(const RadarLabelClass&) = delete;

  // The text entry and sort level of a kind (null entry for a kind without one).
  static const char* Entry_For_Kind(int kind);
  static int Sort_Level_For_Kind(int kind, bool mouse_over);

  // Follows the object (null: none); the label leaves its scene when the object has no star-map data.
  void Update(ClientObjectClass* object);
  void Set_Clip_Rect(int left, int top, int right, int bottom);
  // The size of the text's letters against the font's own (a picture that spreads the layout over a
  // smaller rectangle shows its texts at their own size with the inverse of that spread).
  void Set_Text_Scale(float scale);
  void Set_Default_Name(const char* name) { DefaultName = name != nullptr ? name : ""; }

  int32_t Get_Tracked_ID() const { return TrackedID; }
  FontSys* Peek_Text() const { return Text; }
  bool Is_Shown() const;
  int Get_Kind() const { return Kind; }

 private:
  void Hide();

  int32_t TrackedID = 0;
  FontSys* Text = nullptr;
  SceneClass* Scene = nullptr;
  std::string DefaultName;
  int Kind;
};
