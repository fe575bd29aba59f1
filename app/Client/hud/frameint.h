#pragma once
// Two small interfaces of the main in-space view.
//
// FrameInterface measures the frame rate every frame (smoothed: average x 0.9 + rate x 0.1), reports
// "Frame Rate = %4.0f" to the debug report, and while the session's debug display mode is 1 ("/fps")
// draws a block of the device's statistics of the last frame (lowest, highest and average rate, polygons,
// vertices, calls and state changes, free texture memory). The key T resets the lowest and highest rates.
//
// UITestInterface checks interface layouts: started with "-UITEST", hiding the HUD reads the section
// named by [UITEST] Section of "fontart.ini" ("fontcode.ini" with "-UITEST_CODE"), loads its screen-text
// files ("load%d") and shows its models ("mesh%d") as plain windows; showing the HUD removes them.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Qflib/ini.h"
#include "app/Client/interface/interface_view.h"
#include "engine/core/camera.h"

class MeshInterfaceClass;

// What the statistics read of the session: its debug display mode and its 2D text renderer.
class FrameStatsLink {
 public:
  virtual ~FrameStatsLink() = default;
  virtual int32_t Get_Debug_Display_Mode() = 0;
  virtual void Draw_Text(const char* text, uint32_t color) = 0;
};

// The device's counts of one frame as the page shows them.
struct FrameDeviceCounts {
  unsigned Polygons = 0, Vertices = 0, Calls = 0, VertexBuffers = 0, IndexBuffers = 0, Textures = 0, Materials = 0,
           Lights = 0, RenderStates = 0, StageStates = 0, Matrices = 0, FreeTextureBytes = 0;
  // The device's counts of the last finished frame.
  static FrameDeviceCounts From_Device();
};

class FrameInterface : public InterfaceClass {
 public:
  static constexpr float START_LOWEST = 99.4f;
  static constexpr uint32_t PAGE_COLOR = 0xFF0000FFu;
  static constexpr uint16_t RESET_KEY = 84;  // T
  static constexpr uint16_t RESET_KEY_FLAGS = 1024;

  // The link is owned.
  FrameInterface(ViewClass* view, FrameStatsLink* link);

  void Think() override;
  bool Handle_Command(uint32_t command) override;

  // The page for the rates (lowest, highest, average), the instantaneous rate and the counts.
  static std::string Build_Page(float lowest, float highest, float average, float rate, const FrameDeviceCounts& counts);

  float Get_Average() const { return Average; }
  float Get_Lowest() const { return Lowest; }
  float Get_Highest() const { return Highest; }

 protected:
  ~FrameInterface() override = default;

 private:
  std::unique_ptr<FrameStatsLink> Link;
  float Average = 0.0f;
  float Lowest = START_LOWEST;
  float Highest = 0.0f;
};

class UITestInterface : public InterfaceClass {
 public:
  UITestInterface(ViewClass* view, const LayerClass& layer);

  // Loads and shows the test windows (a second call adds a second set); Deactivate removes them all and
  // releases the texts. The test interface itself counts as active in between, so that the view's
  // HUD switches reach its Deactivate; it draws nothing of its own.
  void Activate() override;
  void Deactivate() override;

  const std::vector<MeshInterfaceClass*>& Get_Windows() const { return Windows; }
  const std::vector<std::string>& Get_Loaded_Texts() const { return LoadedTexts; }
  const INIClass& Get_Description() const { return Description; }

 protected:
  ~UITestInterface() override;

 private:
  std::vector<MeshInterfaceClass*> Windows;
  std::vector<std::string> LoadedTexts;
  INIClass Description;
  LayerClass Layer;
};
