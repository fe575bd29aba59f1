#pragma once
// DataBinder: the one registry through which the HUD attaches display state to client objects. At most
// one data object of each kind is bound to an object; it is made on first demand (with the create flag)
// and deleted when the object dies (Remove_All, the first step of the object's destruction) or when a
// caller deletes it. The kinds, in the order Remove_All takes them: radar, gutter, starmap, navigation,
// emote. A kind's table exists exactly while some object has data of that kind.
//
// A data class names its kind by a static BINDER_KIND (RadarDataClass 0, the gutter's 1, the star map's
// 2, NavigationDataClass 3). Emote data is the session's own table (session/emote_data.h); the binder
// reaches it through the same accessors.

#include <cstddef>
#include <map>
#include <new>
#include <unordered_map>

#include "app/Client/hud/co_data.h"
#include "base/report/debug_report.h"

class EmoteDataClass;
class GutterDataClass;
class NavigationDataClass;
class RadarDataClass;
class StarmapDataClass;

class DataBinder {
 public:
  enum : int { KIND_RADAR = 0, KIND_GUTTER = 1, KIND_STARMAP = 2, KIND_NAVIGATION = 3 };

  // The bound T; with create, a new one is made and bound when none is (null when that fails).
  template <class T>
  static T* Get(ClientObjectClass* object, bool create);
  template <class T>
  static bool Has(ClientObjectClass* object) {
    return Has_Data(object, T::BINDER_KIND);
  }
  // The bound T; reported when none is bound (callers ask Has first).
  template <class T>
  static T* Peek(ClientObjectClass* object);
  // Unbinds the T without deleting it.
  template <class T>
  static void Remove(ClientObjectClass* object) {
    Unbind(object, T::BINDER_KIND);
  }

  // Unbinds and deletes every data object of the object, kind by kind; each is unbound before it is
  // deleted, so its destructor finds no data of its own kind.
  static void Remove_All(ClientObjectClass* object);
  // Deletes the navigation data only; false when the object had none.
  static bool Delete_Navigation_Data(ClientObjectClass* object);

  static RadarDataClass* Get_Radar_Data(ClientObjectClass* object, bool create);
  static NavigationDataClass* Get_Navigation_Data(ClientObjectClass* object, bool create);
  static GutterDataClass* Get_Gutter_Data(ClientObjectClass* object, bool create);
  static StarmapDataClass* Get_Starmap_Data(ClientObjectClass* object, bool create);
  static EmoteDataClass* Get_Emote_Data(ClientObjectClass* object, bool create);

  // Kind-number forms (for kinds whose class a caller does not know).
  static bool Has_Data(ClientObjectClass* object, int kind);
  static ClientObjectDataClass* Find_Data(ClientObjectClass* object, int kind);
  // Whether the kind's table exists.
  static bool Has_Value_Map(int kind);

 private:
  using ValueMap = std::unordered_map<ClientObjectClass*, ClientObjectDataClass*>;
  static std::map<int, ValueMap>& Registry();
  static void Bind(ClientObjectClass* object, int kind, ClientObjectDataClass* data);
  static void Unbind(ClientObjectClass* object, int kind);
};

template <class T>
T* DataBinder::Get(ClientObjectClass* object, bool create) {
  if (REPORT_IF(!object)) return nullptr;
  if (ClientObjectDataClass* found = Find_Data(object, T::BINDER_KIND)) return static_cast<T*>(found);
  if (!create) return nullptr;
  T* data = new (std::nothrow) T(object);
  if (data == nullptr) return nullptr;
  Bind(object, T::BINDER_KIND, data);
  return data;
}

template <class T>
T* DataBinder::Peek(ClientObjectClass* object) {
  const bool value_map = Has_Value_Map(T::BINDER_KIND);
  G_ASSERT(value_map);
  ClientObjectDataClass* found = value_map ? Find_Data(object, T::BINDER_KIND) : nullptr;
  if (value_map) G_ASSERT(found != nullptr);
  return static_cast<T*>(found);
}

// The client objects' Remove_Bound_Data entry: the radar systems forget the object first (so a leaving
// target loses its highlight while its data still exists), then Remove_All.
void Remove_Client_Object_Bound_Data(ClientObjectClass& object);
// The radar data step of the start-up: the client objects' bound-data entry, the session's navigation
// entries, its gutter-colour table and its three standing messages.
void Install_Data_Binder_Hooks();
void Remove_Data_Binder_Hooks();
