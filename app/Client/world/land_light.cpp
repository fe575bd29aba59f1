// The terrain's light data and their ".pld" cache file.
#include "app/Client/world/land.h"

void LandClass::Compute_Light_Data(const INIClass& /*ini*/) {}
bool LandClass::Load_Light_Data(const char* /*file_name*/) { return false; }
bool LandClass::Save_Light_Data(const char* /*file_name*/) const { return false; }
std::vector<uint8_t> LandClass::Serialize_Light_Data() const { return {}; }
bool LandClass::Parse_Light_Data(const uint8_t* /*data*/, size_t /*size*/) { return false; }
void LandClass::Raise_Under_Shadow_Assets(const std::vector<RenderObjClass*>& /*objects*/,
                                          std::vector<uint8_t>& /*mask*/) {}
void LandClass::Init_Sky_Tables() {}
void LandClass::Compute_Normal_Indices() {}
void LandClass::Compute_Horizons() {}
void LandClass::Compute_Sample_Light() {}
void LandClass::Allocate_Sample_Arrays() {}
