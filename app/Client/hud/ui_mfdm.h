#pragma once
// The monitors of the multi-function display, the exchangeable views in its monitor area: the empty
// monitor (entry 0), the target's picture, and the extended context: a panel of text lines that depends
// on the target (the resources a harvestable object still holds, with their counts, for a player who has
// the prospecting skill). A pending context waits for the target's resource data to arrive.

#include <cstdint>
#include <string>
#include <vector>

#include "Qflib/refcount.h"
#include "engine/math/matrix3x4.h"

class CameraClass;
class ClientObjectClass;
class FontSys;
class LightClass;
class MFDInterface;
class ProxyRObj;
class RenderObjClass;
class SceneClass;

// What the harvestable context reads of a target's "HarvestableResources" inventory (the inventory
// windows' item records; made through the cockpit hooks). Slots hold an item when their template id is 0
// or more.
class MFDResourceSource {
 public:
  virtual ~MFDResourceSource() = default;
  // 0 while the member has not been set.
  virtual int32_t Get_State() = 0;
  // True when the inventory's data changed since the last look.
  virtual bool Is_Data_Present() = 0;
  virtual int Slot_Count() = 0;
  virtual bool Slot_Changed(int slot) = 0;
  virtual int32_t Get_Template_ID(int slot) = 0;
  // The item template's name; false when the id names no template.
  virtual bool Get_Template_Name(int slot, std::string& name) = 0;
  virtual int32_t Get_Stack_Count(int slot) = 0;
};

class MFDPIPMonitorClass;
class MFDTargetMonitorClass;
class MFDContextMonitorClass;

class MFDMonitorClass {
 public:
  explicit MFDMonitorClass(MFDInterface* owner) : Owner(owner) {}
  virtual ~MFDMonitorClass() = default;
  virtual void Set_Target(ClientObjectClass* /*object*/) {}
  virtual void Activate() {}
  virtual void Deactivate() {}
  virtual void Update() {}
  virtual bool Is_Available() { return false; }
  // The monitor as one of its kinds, or null when it is not of that kind.
  virtual MFDPIPMonitorClass* As_PIP_Monitor() { return nullptr; }
  virtual MFDTargetMonitorClass* As_Target_Monitor() { return nullptr; }
  virtual MFDContextMonitorClass* As_Context_Monitor() { return nullptr; }
  MFDInterface* Peek_Owner() const { return Owner; }

 private:
  MFDInterface* Owner;
};

// A picture of one render object in a viewport over the display's "scanner_click" part, framed from the
// eye's side and lit by a light of its own (the sector's first light when the view has one). What it
// shows is its kind's Get_Object; the base shows nothing.
class MFDPIPMonitorClass : public MFDMonitorClass {
 public:
  explicit MFDPIPMonitorClass(MFDInterface* owner);
  ~MFDPIPMonitorClass() override;
  void Activate() override;
  void Deactivate() override;
  void Update() override;
  MFDPIPMonitorClass* As_PIP_Monitor() override { return this; }
  virtual RenderObjClass* Get_Object() const { return nullptr; }

  CameraClass* Peek_Camera() const { return Camera; }
  SceneClass* Peek_Scene() const { return Scene; }
  LightClass* Peek_Light() const { return Light; }
  RenderObjClass* Peek_Viewport_Object() const { return ViewportObj; }
  bool Is_Shown() const { return InView; }
  const Matrix3x4& Get_Eye() const { return Eye; }
  void Set_Eye(const Matrix3x4& eye) { Eye = eye; }

 private:
  CameraClass* Camera = nullptr;
  SceneClass* Scene = nullptr;
  Matrix3x4 Eye = Matrix3x4::Identity;
  RenderObjClass* ViewportObj = nullptr;
  float ViewportWidth = 0.0f;
  float ViewportHeight = 0.0f;
  LightClass* Light = nullptr;
  bool InView = false;
};

// The target's model in the picture, seen from the player's side.
class MFDTargetMonitorClass : public MFDPIPMonitorClass {
 public:
  explicit MFDTargetMonitorClass(MFDInterface* owner);
  ~MFDTargetMonitorClass() override;
  void Set_Target(ClientObjectClass* object) override;
  void Activate() override;
  void Update() override;
  bool Is_Available() override { return Get_Object() != nullptr; }
  MFDTargetMonitorClass* As_Target_Monitor() override { return this; }
  // The proxy that draws the target's model, or null while it shows none.
  RenderObjClass* Get_Object() const override;

 private:
  ProxyRObj* Proxy = nullptr;
};

class MFDExtendedContextClass : public RefCountedClass {
 public:
  explicit MFDExtendedContextClass(MFDInterface* owner) : Owner(owner) {}
  virtual void Activate() {}
  virtual void Deactivate() {}
  virtual void Update() {}
  MFDInterface* Peek_Owner() const { return Owner; }

 protected:
  ~MFDExtendedContextClass() override = default;

 private:
  MFDInterface* Owner;
};

// Text lines "TEXT%02d_HARV" under the display's first info line.
class MFDExtendedContextStringsClass : public MFDExtendedContextClass {
 public:
  using MFDExtendedContextClass::MFDExtendedContextClass;
  void Create_Fonts();
  void Init_Strings();
  void Update_Strings();
  void Activate() override;
  void Deactivate() override;
  virtual std::string Get_Font_Name(int /*line*/) { return std::string(); }
  virtual bool Line_Changed(int /*line*/) { return false; }
  virtual std::string Get_Line_Text(int /*line*/) { return std::string(); }
  int Line_Count() const { return int(Fonts.size()); }
  FontSys* Peek_Font(int line) const { return Fonts[size_t(line)]; }

 protected:
  ~MFDExtendedContextStringsClass() override;
  std::vector<FontSys*> Fonts;
  std::vector<bool> StringEmpty;
};

class MFDExtendedContextHarvestableClass : public MFDExtendedContextStringsClass {
 public:
  static constexpr int LINE_CHARS = 127;
  // Takes the source (owned).
  MFDExtendedContextHarvestableClass(ClientObjectClass* target, MFDResourceSource* source, MFDInterface* owner);
  void Update() override;
  std::string Get_Font_Name(int line) override;
  bool Line_Changed(int line) override;
  std::string Get_Line_Text(int line) override;
  void Build_Index_Map();
  const std::vector<int32_t>& Get_Current_Index_Map() const { return CurrentIndexMap; }
  const std::vector<int32_t>& Get_Resource_List() const { return Resources; }
  // The map of n lines for the listed slots: centred when they are fewer, the first n otherwise.
  static std::vector<int32_t> Index_Map(int lines, const std::vector<int32_t>& listed);

 protected:
  ~MFDExtendedContextHarvestableClass() override;

 private:
  bool Slot_Has_Resource(int slot);
  ClientObjectClass* Target;
  MFDResourceSource* Source = nullptr;
  std::vector<int32_t> Resources;
  std::vector<int32_t> CurrentIndexMap;
  std::vector<int32_t> PreviousIndexMap;
};

// Waits for the target's "HarvestableResources" to be set, then builds the real context.
class MFDPendingContextClass : public MFDExtendedContextClass {
 public:
  // Takes the source (owned).
  MFDPendingContextClass(ClientObjectClass* player, ClientObjectClass* target, MFDResourceSource* source,
                         MFDInterface* owner);
  void Activate() override;
  void Deactivate() override;
  void Update() override;
  MFDExtendedContextClass* Peek_Context() const { return ExtendedContext; }

 protected:
  ~MFDPendingContextClass() override;

 private:
  void Refresh();
  ClientObjectClass* Player;
  ClientObjectClass* Target;
  MFDResourceSource* Source;
  MFDExtendedContextClass* ExtendedContext = nullptr;
  bool Active = false;
};

class MFDContextMonitorClass : public MFDMonitorClass {
 public:
  using MFDMonitorClass::MFDMonitorClass;
  ~MFDContextMonitorClass() override;
  void Set_Target(ClientObjectClass* object) override;
  void Activate() override;
  void Deactivate() override;
  void Update() override;
  bool Is_Available() override { return Context != nullptr; }
  MFDContextMonitorClass* As_Context_Monitor() override { return this; }
  MFDExtendedContextClass* Peek_Context() const { return Context; }

 private:
  MFDExtendedContextClass* Context = nullptr;
};

// The context for a target (one reference for the caller), or null: only a harvestable target (kind 38)
// seen by a player who can prospect has one.
MFDExtendedContextClass* Create_Extended_Context(ClientObjectClass* player, ClientObjectClass* target, MFDInterface* owner);
