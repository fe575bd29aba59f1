/*
 * Keeps one line object for each route point and lays them from icon to icon every frame. Build
 * creates the lines outside the scene; Update positions them, adds or removes them and advances
 * the growth. CurLine counts the finished lines and Progress is the drawn share of the next one.
 * After a teardown Start is null, and Update does nothing until Build runs again.
 */
#include "app/Client/hud/nav_list_line_draw.h"

#include "app/Client/hud/data_binder.h"
#include "app/Client/hud/starmap_pip_support.h"
#include "app/Client/hud/radar_system.h"
#include "app/Client/hud/starmap_data.h"
#include "app/Client/session/client.h"
#include "app/Client/world/client_object.h"
#include "base/report/debug_report.h"
#include "engine/core/scene.h"

NavListLineDrawClass::NavListLineDrawClass(ClientClass* client, float width, int sort_level, const Vector3& colour,
                                           float opacity)
    : Client(client), Colour(colour), Opacity(opacity), Width(width), SortLevel(sort_level) {}

NavListLineDrawClass::~NavListLineDrawClass() { Tear_Down(); }

int NavListLineDrawClass::Shown_Count() const {
  int shown = 0;
  for (SortedLine3DClass* line : Lines) shown += line->Peek_Scene() != nullptr ? 1 : 0;
  return shown;
}

void NavListLineDrawClass::Hide_All() {
  for (SortedLine3DClass* line : Lines)
    if (line->Peek_Scene() != nullptr) line->Remove();
}

void NavListLineDrawClass::Tear_Down() {
  Start = nullptr;
  StartID = 0;
  // The lines leave the scene before their references and the scene's are dropped.
  Hide_All();
  for (SortedLine3DClass* line : Lines) line->Release_Ref();
  Lines.clear();
  if (Scene != nullptr) Scene->Release_Ref();
  Scene = nullptr;
}

void NavListLineDrawClass::Build(ClientObjectClass* start, const NavListClass& route, SceneClass* scene, bool complete) {
  Tear_Down();
  if (start == nullptr) return;
  Start = start;
  StartID = start->Get_Game_ID();
  Scene = scene;
  if (Scene != nullptr) Scene->Add_Ref();
  // The ids are copied, so later changes to the caller's route need a new Build to show. The
  // current index comes through Update instead.
  Route.Ids() = route.Ids();
  Route.Set_Index(0);
  if (Route.Ids().empty()) return;
  // With CurLine at the full count, every line passes the test in Update and none equals CurLine,
  // so nothing grows.
  CurLine = complete ? static_cast<int32_t>(Route.Ids().size()) : 0;
  Progress = 0.0f;
  for (size_t i = 0; i < Route.Ids().size(); ++i) {
    auto* line = new SortedLine3DClass(Vector3(0, 0, 0), Vector3(0, 0, LIFT), Width, Colour.x, Colour.y, Colour.z, Opacity);
    line->Set_Sort_Level(SortLevel);
    Lines.push_back(line);
  }
}

void NavListLineDrawClass::Update(int32_t index) {
  if (Start == nullptr) return;
  if (Client == nullptr) {
    Fail_If_Reported("!Client", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  const int32_t count = static_cast<int32_t>(Route.Ids().size());
  if (count == 0 || index >= count) {
    Tear_Down();
    return;
  }
  // The start object is looked up again: it may have left the session since the build.
  ClientObjectClass* start = Client->Find_Object(StartID);
  StarmapDataClass* sdata = start != nullptr ? DataBinder::Get_Starmap_Data(start, false) : nullptr;
  if (sdata == nullptr) {
    Fail_If_Reported("!sdata", TESS_SOURCE_NAME, __LINE__);
    Tear_Down();
    return;
  }
  Vector3 from = sdata->Get_Icon_Position();
  int32_t drawn = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (static_cast<size_t>(i) >= Lines.size()) {
      Fail_If_Reported("line == Lines.end()", TESS_SOURCE_NAME, __LINE__);
      Tear_Down();
      return;
    }
    SortedLine3DClass* line = Lines[size_t(i)];
    ClientObjectClass* object = Client->Find_Object(Route.Ids()[size_t(i)]);
    StarmapDataClass* odata = object != nullptr ? DataBinder::Get_Starmap_Data(object, false) : nullptr;
    if (odata == nullptr) {
      // A vanished object is an expected end; one that exists without star-map data on a longer
      // route is reported too.
      if (object != nullptr && count > 1) G_Assert_Failed("object_list.size() == 1", TESS_SOURCE_NAME, __LINE__);
      Tear_Down();
      return;
    }
    Vector3 to = odata->Get_Icon_Position();
    const bool draw = i >= index && CurLine >= drawn;
    if (!draw) {
      if (line->Peek_Scene() != nullptr) line->Remove();
      continue;
    }
    if (drawn == CurLine) {
      // A 25 ms frame adds 0.05 to the line's length share.
      Progress += GROWTH_PER_MS * float(Client->Get_Frame_Elapsed_Ms());
      if (Progress >= 1.0f) {
        ++CurLine;
        // Any excess over 1 is dropped.
        Progress = 0.0f;
        const RadarConsumerHooks& hooks = Get_Radar_Consumer_Hooks();
        if (hooks.Play_Sound != nullptr) hooks.Play_Sound(CurLine >= count ? DESTINATION_SOUND : LINE_SOUND);
      } else {
        to = from + (to - from) * Progress;
      }
    }
    line->Reset(Vector3(from.x, from.y, from.z + LIFT), to);
    // The check keeps a line from being added to the scene twice.
    if (line->Peek_Scene() == nullptr && Scene != nullptr) Scene->Add_Render_Object(line);
    from = to;
    ++drawn;
  }
}
