/*
 * Keeps a two-level table, first by kind number and then by object, of the display data the HUD
 * hangs on client objects. The typed getters go through the Get template, which looks the object
 * up and binds a new data object on demand, while emote requests are passed to the session's own
 * table. Data leaves through Unbind followed by delete, either for navigation alone or for all
 * kinds when the object's removal hook runs. That hook exists only between
 * Install_Data_Binder_Hooks and Remove_Data_Binder_Hooks.
 */
#include "app/Client/hud/data_binder.h"

#include "app/Client/hud/gutter_data.h"
#include "app/Client/hud/navigation_data.h"
#include "app/Client/hud/radar_data.h"
#include "app/Client/hud/radar_system.h"
#include "app/Client/hud/starmap_data.h"
#include "app/Client/session/emote_data.h"
#include "app/Client/hud/co_player_relationship.h"
#include "app/Client/world/client_object.h"

std::map<int, DataBinder::ValueMap>& DataBinder::Registry() {
  // A function-local static is built on the first call, so the registry is ready even for a caller
  // that runs during static initialisation.
  static std::map<int, ValueMap> registry;
  return registry;
}

ClientObjectDataClass* DataBinder::Find_Data(ClientObjectClass* object, int kind) {
  auto& registry = Registry();
  // Looked up with find, not operator[], which would create an empty table and make Has_Value_Map
  // answer true for a kind without data.
  auto values = registry.find(kind);
  if (values == registry.end()) return nullptr;
  auto found = values->second.find(object);
  return found != values->second.end() ? found->second : nullptr;
}

bool DataBinder::Has_Data(ClientObjectClass* object, int kind) { return Find_Data(object, kind) != nullptr; }

bool DataBinder::Has_Value_Map(int kind) { return Registry().count(kind) != 0; }

// Overwrites an existing pointer without deleting the old data. Get calls this only after
// Find_Data came back empty.
void DataBinder::Bind(ClientObjectClass* object, int kind, ClientObjectDataClass* data) {
  Registry()[kind][object] = data;
}

void DataBinder::Unbind(ClientObjectClass* object, int kind) {
  auto& registry = Registry();
  auto values = registry.find(kind);
  if (values == registry.end()) return;
  values->second.erase(object);
  // Dropping the last entry drops the table too, which keeps Has_Value_Map truthful.
  if (values->second.empty()) registry.erase(values);
}

void DataBinder::Remove_All(ClientObjectClass* object) {
  if (object == nullptr) return;
  // The registry's kinds are ordered by number: radar, gutter, starmap, navigation. A destructor may
  // bind or unbind other data, so the walk looks each kind up afresh.
  for (int kind = KIND_RADAR; kind <= KIND_NAVIGATION; ++kind) {
    ClientObjectDataClass* data = Find_Data(object, kind);
    if (data == nullptr) continue;
    Unbind(object, kind);
    delete data;
  }
  Delete_Emote_Data(*object);
}

bool DataBinder::Delete_Navigation_Data(ClientObjectClass* object) {
  ClientObjectDataClass* data = Find_Data(object, KIND_NAVIGATION);
  if (data == nullptr) return false;
  Unbind(object, KIND_NAVIGATION);
  delete data;
  return true;
}

RadarDataClass* DataBinder::Get_Radar_Data(ClientObjectClass* object, bool create) {
  return Get<RadarDataClass>(object, create);
}

NavigationDataClass* DataBinder::Get_Navigation_Data(ClientObjectClass* object, bool create) {
  return Get<NavigationDataClass>(object, create);
}

GutterDataClass* DataBinder::Get_Gutter_Data(ClientObjectClass* object, bool create) {
  return Get<GutterDataClass>(object, create);
}

StarmapDataClass* DataBinder::Get_Starmap_Data(ClientObjectClass* object, bool create) {
  return Get<StarmapDataClass>(object, create);
}

EmoteDataClass* DataBinder::Get_Emote_Data(ClientObjectClass* object, bool create) {
  if (REPORT_IF(!object)) return nullptr;
  // Binding yields a reference, so with create this never returns null for a valid object, unlike
  // the other kinds. The leading :: in the line below is needed because this method hides the free
  // function of the same name.
  if (create) return &Bind_Emote_Data(*object);
  return ::Get_Emote_Data(*object);
}

void Remove_Client_Object_Bound_Data(ClientObjectClass& object) {
  RadarSystemClass::Object_Leaving(&object);
  DataBinder::Remove_All(&object);
}

void Install_Data_Binder_Hooks() {
  ClientObjectHooks hooks = Get_Client_Object_Hooks();
  hooks.Remove_Bound_Data = &Remove_Client_Object_Bound_Data;
  Set_Client_Object_Hooks(hooks);
}

void Remove_Data_Binder_Hooks() {
  ClientObjectHooks hooks = Get_Client_Object_Hooks();
  hooks.Remove_Bound_Data = nullptr;
  Set_Client_Object_Hooks(hooks);
}
