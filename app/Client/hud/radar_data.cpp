/*
 * Keeps the radar colour of one client object up to date. Signals about standing or group reload
 * the colour pairs, Set_Highlight selects which pair applies, and Update_Color turns that pair and
 * the clock into the colour to draw. Changes to the pairs or the highlight therefore show only at
 * the next Update_Color.
 */
#include "app/Client/hud/radar_data.h"

#include <cmath>

#include "app/Client/hud/data_binder.h"
#include "app/Client/hud/gutter_data.h"
#include "app/Client/interface/signal_map.h"
#include "app/Client/world/client_object.h"
#include "app/dbgmgr/program_clock.h"
#include "base/report/debug_report.h"

RadarDataClass::RadarDataClass(ClientObjectClass* object) : ClientObjectDataClass(object) {
  const ClientObjectClass* co = object;
  G_ASSERT(co);
  const ColorPair grey{RELATIONSHIP_GREY, RELATIONSHIP_GREY};
  // Grey stands in until the colours can be fetched, and remains if there is no object or no
  // client.
  Colors = {grey, grey, grey, grey};
  if (object == nullptr) return;
  Refresh_Colors();
  Get_Global_Signal_Map().Connect<ClientObjectClass>(object, this, &RadarDataClass::On_Relationship_Change);
  Get_Global_Signal_Map().Connect<ClientObjectClass>(object, this, &RadarDataClass::On_Group_Change);
  if (SpaceClientClass* client = Get_Space_Client()) GroupMember = ::Is_Group_Member(client, object);
  Update_Color();
}

// Undoes the two connections of the constructor, so that the signal map does not call into a
// deleted object.
RadarDataClass::~RadarDataClass() {
  ClientObjectClass* object = Peek_Client_Object();
  if (object == nullptr) return;
  Get_Global_Signal_Map().Disconnect<ClientObjectClass>(object, this, &RadarDataClass::On_Relationship_Change);
  Get_Global_Signal_Map().Disconnect<ClientObjectClass>(object, this, &RadarDataClass::On_Group_Change);
}

void RadarDataClass::Refresh_Colors() {
  SpaceClientClass* client = Get_Space_Client();
  if (REPORT_IF(!client)) return;
  Colors = Get_Relationship_Colors(client, Peek_Client_Object());
}

void RadarDataClass::On_Relationship_Change(PlayerObjectRelationshipChangeEvent* /*event*/, ClientObjectClass* object) {
  if (REPORT_IF(object != Peek_Client_Object())) return;
  Refresh_Colors();
}

void RadarDataClass::On_Group_Change(ClientGroupEvent* /*event*/, ClientObjectClass* object) {
  if (REPORT_IF(object != Peek_Client_Object())) return;
  SpaceClientClass* client = Get_Space_Client();
  if (REPORT_IF(!client)) return;
  // Membership is asked afresh instead of being read from the event, so joining and leaving take
  // the same path.
  GroupMember = ::Is_Group_Member(client, object);
  Colors = Get_Relationship_Colors(client, object);
}

void RadarDataClass::Update_Color() { Update_Color_At(Get_Program_Time_Ms()); }

void RadarDataClass::Update_Color_At(uint32_t t) {
  if (Highlight == HIGHLIGHT_TARGET) {
    // A smooth pulse over a second: Color2 on the second, Color1 half a second later.
    const float u = std::fabs(static_cast<float>(t % 1000u) * 0.001f - 0.5f) * 2.0f;
    const ColorPair& pair = Colors.Target;
    // At t = 1250 the remainder is 250 and u is 0.5, so the colour lies halfway between the two.
    CurrentColor = pair.Color1 + (pair.Color2 - pair.Color1) * u;
    return;
  }
  ColorPair pair;
  if (Highlight == HIGHLIGHT_MOUSE) {
    pair = Colors.Mouse;
  } else if (Highlight == HIGHLIGHT_NONE) {
    // The beacon colours apply only without a highlight; under the mouse or as target, the object
    // shows that state instead.
    pair = Is_Rescue_Beacon_Active(Peek_Client_Object()) ? Colors.JumpStart : Colors.NotTarget;
  } else {
    pair = {Vector3(0, 0, 0), Vector3(0, 0, 0)};
  }
  // A blink over two seconds: Color2 for the first half (1000 included), Color1 for the rest.
  CurrentColor = (t % 2000u) <= 1000u ? pair.Color2 : pair.Color1;
}

void RadarDataClass::Set_Highlight(int32_t highlight) {
  if (highlight == Highlight) return;
  // The gutter data needs both the old and the new highlight, so it is told before the member is
  // overwritten. An object without gutter data just changes its highlight.
  if (GutterDataClass* gdata = DataBinder::Get_Gutter_Data(Peek_Client_Object(), false))
    gdata->Set_Highlight_Sort(Highlight, highlight);
  Highlight = highlight;
}
