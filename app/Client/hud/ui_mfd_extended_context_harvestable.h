#pragma once
// The harvestable object's resource list: a line per resource the target still holds, with its count.

#include <cstdint>
#include <string>
#include <vector>

#include "app/Client/hud/ui_mfd_extended_context_strings.h"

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
  [[maybe_unused]] ClientObjectClass* Target;  // the object the context was made for
  MFDResourceSource* Source = nullptr;
  std::vector<int32_t> Resources;
  std::vector<int32_t> CurrentIndexMap;
  std::vector<int32_t> PreviousIndexMap;
};
