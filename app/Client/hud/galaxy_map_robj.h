#pragma once
// The galaxy map's own render objects: the glowing quad of a star system with its name as a text label
// (GalaxyMapSystemRObj), and the textured line of a jump gate that fades in and out by itself
// (GalaxyMapLineRObj, also the loading screen's route line). The renderer creates, places and switches
// them.

#include <cstdint>
#include <vector>

#include "engine/core/segline.h"
#include "engine/math/vector3.h"
#include "engine/mesh/dynamesh.h"

class FontSys;
class GalaxyMapSystem;
class INIClass;
class TextureClass;
class VertexMaterialClass;

class GalaxyMapSystemRObj : public DynamicMeshClass {
 public:
  static constexpr const char* TEXTURE = "sm_system00.tga";
  static constexpr const char* LABEL_ENTRY = "GALAXY_MAP_SYSTEM_NAME";
  static constexpr uint32_t SHADER = 0x14437;
  // Orientation bits: swap u and v; the reference sector lies at positive x; at negative y.
  enum : uint8_t { SWAP_UV = 1, RIGHT = 2, DOWN = 4 };

  explicit GalaxyMapSystemRObj(const GalaxyMapSystem* system);
  ~GalaxyMapSystemRObj() override;
  GalaxyMapSystemRObj(const GalaxyMapSystemRObj&) = delete;
  GalaxyMapSystemRObj& operator=(const GalaxyMapSystemRObj&) = delete;

  void Render(RenderContextClass& context) override;
  void Add(SceneClass* scene) override;
  bool Remove() override;
  void Set_Position(const Vector3& position) override;

  // Fits the quad around the system's sector offsets (map units from the system).
  void Fit_To_Points(const std::vector<Vector3>& offsets);
  void Build_Quad(const Vector3& min, const Vector3& max, bool reset);
  // Starts (true) or stops the pulse; the former timer.
  int32_t Set_Highlight(bool on);
  void Show_Label(bool on);
  // The current emissive colour (dimmed while the pulse runs).
  Vector3 Get_Emissive() const;

  uint8_t Get_Orientation() const { return Orientation; }
  FontSys* Peek_Label() const { return Label; }
  const Vector3& Get_Color() const { return Color; }
  float Get_Label_Offset_X() const { return LabelOffsetX; }
  float Get_Label_Offset_Y() const { return LabelOffsetY; }
  int32_t Get_Pulse_Timer() const { return PulseTimer; }
  // The name scale of "galaxy_map_c.ini" (read by the first construction; -1 until then).
  static float Get_Name_Scale() { return NameScale; }
  static void Reset_Name_Scale_For_Test() { NameScale = -1.0f; }

 private:
  void Apply_Color(const Vector3& color);
  void Place_Label();

  uint8_t Orientation = RIGHT | DOWN;
  FontSys* Label = nullptr;
  TextureClass* Texture = nullptr;
  VertexMaterialClass* Material = nullptr;
  Vector3 Color{1.0f, 1.0f, 1.0f};
  float LabelOffsetX = 0.0f;
  float LabelOffsetY = 0.0f;
  int32_t PulseTimer = 0;
  int32_t LabelSide = 3;
  static float NameScale;
};

class GalaxyMapLineRObj : public SegmentedLineClass {
 public:
  GalaxyMapLineRObj();
  ~GalaxyMapLineRObj() override;

  void Render(RenderContextClass& context) override;

  // Configures the line from the INI section and lays it from one object's position to the other's in
  // the colour; false (reported) for a missing end or texture.
  bool Build(const INIClass& ini, const char* section, const Vector3& colour, RenderObjClass* from, RenderObjClass* to);
  // The segments and the tile factor of each for a line of that length: the total tiling halves, and the
  // segments double, while the tiling exceeds the limit.
  static int Segments_For(float length, float tile_factor, float limit, float* tiling);
  // The fade one frame of dt seconds; false when the line is not drawn.
  bool Step_Fade(float dt);

  bool Fade_Out = false;
  float Get_Fade_Level() const { return FadeLevel; }
  void Set_Fade_Level(float level) { FadeLevel = level; }
  const Vector3& Get_Base_Color() const { return BaseColor; }
  // The largest tile factor of the line renderer (read back by the first build; -1 until then).
  static float Get_Max_Tile_Factor() { return MaxTileFactor; }

 private:
  Vector3 BaseColor{0.0f, 0.0f, 0.0f};
  float FadeLevel = 0.0f;
  static float MaxTileFactor;
};
