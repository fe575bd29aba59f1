// The galaxy map's hooks toward the session and the loading view.

#include "app/Client/hud/galaxy_map_hooks.h"

#include <set>

#include "Qflib/ini.h"
#include "app/Client/hud/galaxy_map_client.h"
#include "app/Client/hud/galaxy_map_robj.h"
#include "app/Client/session/session_hooks.h"
#include "app/Client/session/session_packet_hooks.h"
#include "app/Client/views/loadingview.h"
#include "app/shared/bitset.h"

namespace {

std::set<SessionWindowClass*>& Maps() {
  static std::set<SessionWindowClass*> maps;
  return maps;
}

// The session keeps its own synchronisation count (and reports data before it); the map's Version only
// has to change with each message.
void Count_Change(ClientGalaxyMapClass& map) {
  if (map.Version == 0) map.Version = 1;
  ++map.Version;
}

// The window release as it was before the galaxy map joined it; a second install keeps what the first
// one found (the chat panel's install, after this one, wraps both).
SessionHudHooks PreviousHud;
bool PreviousKept = false;

void Release_Window(SessionWindowClass* window) {
  if (ClientGalaxyMapClass* map = As_Client_Galaxy_Map(window)) {
    Maps().erase(window);
    delete map;
    return;
  }
  if (PreviousHud.Release_Window != nullptr) PreviousHud.Release_Window(window);
  else Report_Unset_Session_Hook("SessionHudHooks", "Release_Window");
}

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

ClientGalaxyMapClass* As_Client_Galaxy_Map(SessionWindowClass* window) {
  if (window == nullptr || Maps().count(window) == 0) return nullptr;
  return reinterpret_cast<ClientGalaxyMapClass*>(window);
}

void Install_Galaxy_Map_Hooks() {
  SessionHudHooks hud = Get_Session_Hud_Hooks();
  hud.Create_Galaxy_Map_Client = [](SpaceClientClass*) -> SessionWindowClass* {
    auto* map = new ClientGalaxyMapClass;
    auto* window = reinterpret_cast<SessionWindowClass*>(map);
    Maps().insert(window);
    return window;
  };
  if (!PreviousKept && hud.Release_Window != &Release_Window) {
    PreviousHud.Release_Window = hud.Release_Window;
    PreviousKept = true;
  }
  hud.Release_Window = &Release_Window;
  Set_Session_Hud_Hooks(hud);

  SessionPacketHooks packet = Get_Session_Packet_Hooks();
  packet.Galaxy_Map_Slot_Count = [](SessionWindowClass* window) {
    ClientGalaxyMapClass* map = As_Client_Galaxy_Map(window);
    return map != nullptr ? map->Get_Max_Data_Objects() : 0;
  };
  packet.Galaxy_Map_Grow = [](SessionWindowClass* window, int32_t slots) {
    if (ClientGalaxyMapClass* map = As_Client_Galaxy_Map(window)) {
      map->Resize_To(slots);
      if (map->Version == 0) map->Version = 1;
    }
  };
  packet.Galaxy_Map_Holds = [](SessionWindowClass* window, int32_t slot) {
    ClientGalaxyMapClass* map = As_Client_Galaxy_Map(window);
    return map != nullptr && map->Peek_Data(slot) != nullptr;
  };
  packet.Galaxy_Map_Remove_Object = [](SessionWindowClass* window, int32_t id) {
    if (ClientGalaxyMapClass* map = As_Client_Galaxy_Map(window)) {
      map->Remove_Object(id);
      Count_Change(*map);
    }
  };
  packet.Galaxy_Map_Set_Bits = [](SessionWindowClass* window, const BitSet& bits) {
    if (ClientGalaxyMapClass* map = As_Client_Galaxy_Map(window)) {
      map->Set_Known_Sectors(bits);
      Count_Change(*map);
    }
  };
  packet.Galaxy_Map_Add = [](SessionWindowClass* window, int32_t type, LinearBuffer& buffer) {
    if (ClientGalaxyMapClass* map = As_Client_Galaxy_Map(window)) {
      if (map->Version == 0) map->Version = 1;
      map->Process_Record(type, buffer);
    }
  };
  Set_Session_Packet_Hooks(packet);

  LoadingRouteLineHooks line = Get_Loading_Route_Line_Hooks();
  line.Build = &Build_Route_Line;
  Set_Loading_Route_Line_Hooks(line);
}

void Remove_Galaxy_Map_Hooks() {
  SessionHudHooks hud = Get_Session_Hud_Hooks();
  hud.Create_Galaxy_Map_Client = nullptr;
  if (hud.Release_Window == &Release_Window) {
    hud.Release_Window = PreviousHud.Release_Window;
    PreviousHud.Release_Window = nullptr;
    PreviousKept = false;
  }
  Set_Session_Hud_Hooks(hud);
  SessionPacketHooks packet = Get_Session_Packet_Hooks();
  packet.Galaxy_Map_Slot_Count = nullptr;
  packet.Galaxy_Map_Grow = nullptr;
  packet.Galaxy_Map_Holds = nullptr;
  packet.Galaxy_Map_Remove_Object = nullptr;
  packet.Galaxy_Map_Set_Bits = nullptr;
  packet.Galaxy_Map_Add = nullptr;
  Set_Session_Packet_Hooks(packet);
  LoadingRouteLineHooks line = Get_Loading_Route_Line_Hooks();
  if (line.Build == &Build_Route_Line) line.Build = nullptr;
  Set_Loading_Route_Line_Hooks(line);
}
