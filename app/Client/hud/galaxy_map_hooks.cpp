// The galaxy map's hook toward the loading view.

#include "app/Client/hud/galaxy_map_hooks.h"

#include "Qflib/ini.h"
#include "app/Client/hud/galaxy_map_robj.h"
#include "app/Client/views/loadingview.h"

namespace {

// Lets the loading view draw its route with a galaxy map line: the builder returns a line whose
// creation reference passes to the caller, or null after releasing one that failed to build.
RenderObjClass* Build_Route_Line(INIClass& ini, const char* section, const Vector3& colour, RenderObjClass* from,
                                 RenderObjClass* to) {
  auto* line = new GalaxyMapLineRObj;
  if (!line->Build(ini, section, colour, from, to)) {
    line->Release_Ref();
    return nullptr;
  }
  return line;
}

}  // namespace

void Install_Galaxy_Map_Hooks() {
  LoadingRouteLineHooks line = Get_Loading_Route_Line_Hooks();
  line.Build = &Build_Route_Line;
  Set_Loading_Route_Line_Hooks(line);
}

void Remove_Galaxy_Map_Hooks() {
  LoadingRouteLineHooks line = Get_Loading_Route_Line_Hooks();
  // A builder set by other code stays in place.
  if (line.Build == &Build_Route_Line) line.Build = nullptr;
  Set_Loading_Route_Line_Hooks(line);
}
