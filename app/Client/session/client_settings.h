#pragma once
// The client's settings store: the render budgets read from the registry, the camera modes read from
// an INI file with the current and the last third-person mode, and the 18 chat colours kept in the
// player's options. The space client derives from it.
//
// - Render budgets: read once at construction from HKEY_LOCAL_MACHINE
//   "Software\Quillfen Studios\Zeltrane\Render" and clamped (a missing value answers its default).
//   "TextureFilter" goes to the engine's texture filter setting and is not kept.
// - Camera modes: mode 0 is first person; cycling skips it. CameraModeCount modes are in use; the
//   array grows ten records at a time.
// - Chat colours: index = chat message type 0..17; components kept in 0..1.

#include <cstdint>
#include <vector>

#include "engine/math/vector3.h"

class INIClass;
class OptionsClass;
struct ClientRenderSettings;

// The registry key of the render budgets.
inline constexpr const char RENDER_SETTINGS_KEY[] = "Software\\Quillfen Studios\\Zeltrane\\Render";

// The clamped render values of the registry.
struct RenderBudgets {
  int PolyBudget = 10000;
  int StarBudget = 2000;
  int LandPolyBudget = 10000;
  int LandLOD = 1;
  int TextureReduction = 0;
  int TextureFilter = 0;
};
// Reads the registry key above; values outside their ranges are clamped, missing ones take defaults.
RenderBudgets Read_Render_Budgets();
// The part of the budgets that the options' graphics defaults are computed from.
ClientRenderSettings Read_Client_Render_Settings();

// One camera mode; angles in radians.
struct CameraModeStruct {
  float Heading = 0.0f;
  float Distance = 0.0f;
  float Tilt = 0.0f;
  float FOV = 0.0f;
  float ElevationOffset = 0.0f;

  bool operator==(const CameraModeStruct& other) const = default;
};

// A growable array of camera modes.
class CameraModeArray {
 public:
  int Length() const { return static_cast<int>(Records.size()); }
  // New length; the first records are kept, new ones are zero.
  void Resize(int length) { Records.resize(length > 0 ? static_cast<size_t>(length) : 0u); }
  CameraModeStruct& operator[](int i) { return Records[static_cast<size_t>(i)]; }
  const CameraModeStruct& operator[](int i) const { return Records[static_cast<size_t>(i)]; }
  // Same length and every record equal.
  bool operator==(const CameraModeArray& other) const { return Records == other.Records; }
  // The index of the first record equal to the given one, -1 when none is.
  int Find_Index(const CameraModeStruct& record) const;

 private:
  std::vector<CameraModeStruct> Records;
};

class ClientSettingsClass {
 public:
  static constexpr int CHAT_COLOR_COUNT = 18;
  // Option keys of the chat colours, by message type.
  static const char* const ChatColorKeys[CHAT_COLOR_COUNT];
  // The default colours, by message type.
  static const Vector3 DefaultChatColors[CHAT_COLOR_COUNT];

  // Reads the render budgets from the registry and hands the texture filter to the engine.
  ClientSettingsClass();
  virtual ~ClientSettingsClass() = default;
  ClientSettingsClass(const ClientSettingsClass&) = delete;
  ClientSettingsClass& operator=(const ClientSettingsClass&) = delete;

  // ---- camera modes ----
  // A mode outside the modes in use is reported and becomes 0 (first person). A mode other than 0
  // also becomes the last third-person mode.
  virtual void Set_Camera_Mode(unsigned int mode);
  // The next mode, from the last back to 1 (first person is left out of the cycle).
  void Next_Camera_Mode();
  // The previous mode, from 1 to the last one.
  void Previous_Camera_Mode();
  // Back to the last third-person mode.
  void Restore_Camera_Mode();
  // Appends the mode of the section: "Heading", "Tilt", "FOV" (default 90) and "ElevationOffset" in
  // degrees, "Distance" as it stands.
  void Add_Camera_Mode(const INIClass& ini, const char* section);
  unsigned int Get_Camera_Mode() const { return CameraMode; }
  unsigned int Get_Last_Camera_Mode() const { return LastCameraMode; }
  unsigned int Get_Camera_Mode_Count() const { return CameraModeCount; }
  // The current mode's record; null when it is not in use.
  CameraModeStruct* Current_Camera_Mode();

  // ---- chat colours ----
  // Each colour whose key the options hold is taken from them (null: the program's options).
  void Load_Chat_Colors(OptionsClass* options = nullptr);
  // Each colour is written into the option of its key where the options have one; the caller saves.
  void Save_Chat_Colors(OptionsClass* options = nullptr) const;
  void Set_Default_Chat_Colors();
  // White for an index outside 0..17.
  Vector3 Get_Chat_Color(int index) const;
  // Each component clamped to 0..1; an index outside 0..17 changes nothing.
  void Set_Chat_Color(int index, const Vector3& color);

  // ---- render budgets (clamped registry values) ----
  int PolyBudget = 10000;
  int StarBudget = 2000;
  int LandPolyBudget = 10000;
  int LandLOD = 1;
  int TextureReduction = 0;

  // ---- switches ----
  // The statistics switch: "/fps" and the sound-sample key (Ctrl+N) turn it on and off with the debug
  // display mode; the main view draws its statistics overlays only while it is on.
  bool FrameRateDisplay = false;
  bool SpareSwitch = true;       // kept for the settings' layout; nothing reads it
  float LightsGlobalZ = 2.0f;    // written as "GlobalZ" of "Lights" with the debug settings
  bool BridgeMode = true;        // first person shows the bridge

  // ---- camera modes ----
  unsigned int CameraMode = 1;
  unsigned int CameraModeCount = 0;
  unsigned int LastCameraMode = 1;
  CameraModeArray CameraModes;

 private:
  Vector3 ChatColors[CHAT_COLOR_COUNT];
};
