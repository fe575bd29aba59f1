// The terrain's lightmap.
#include "app/Client/world/land.h"

void LandClass::Update_Lightmap(const LandLightStruct& light) { Light = light; }
void LandClass::Update_Lightmap_ManualThreaded(const LandLightStruct& light) { Light = light; }
void LandClass::Prepare_Sun_Tables() {}
void LandClass::Light_Region() {}
void LandClass::Apply_Color_Map() {}
void LandClass::Upload_Region() {}
void LandClass::Finish_Lightmap() {}
