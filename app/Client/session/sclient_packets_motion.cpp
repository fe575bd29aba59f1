// The space client's reactions to positional updates, the clock exchange and spline data. Each
// positional update goes to the object's positional state: a state of the type the update asks for
// takes it, any other state is replaced by a new one built from it (a wrapper state keeps its place and
// only its inner state changes). Time stamps of the server become session time first; simple and
// advanced updates also feed the drift filter, which keeps the clock correction in step.

#include <memory>

#include "Qflib/profile.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/Packets/pkpositional.h"
#include "app/Packets/pkserverparams.h"
#include "app/Packets/pktime.h"
#include "app/shared/motion/motion_updates.h"
#include "app/shared/motion/postate.h"
#include "app/shared/spln_db.h"
#include "base/report/debug_report.h"
#include "engine/math/qfmath.h"

namespace {

// The player's own object asks for the time again after this many of its advanced (or formation)
// updates.
constexpr int32_t TIME_REQUEST_INTERVAL = 32;

// Puts a new state in place of the object's current one (which is deleted).
void Replace_State(ClientObjectClass* object, PositionalStateClass* state) {
  object->Set_Positional_State(std::unique_ptr<PositionalStateClass>(state));
}

bool Moving_Floats_Valid(const MovingPositionalUpdatePacketClass& m) {
  return m.Position.Is_Valid() && m.Orientation.Is_Valid() && m.Velocity.Is_Valid();
}

}  // namespace

void SpaceClientClass::On_Constant_Positional_Update(const ConstantPositionalUpdatePacketClass& message) {
  ProfileScopeClass scope("ConstantPositionalUpdatePacketClass::Process_Packet()");
  ClientObjectClass* object = Find_Object(message.GameID);
  if (object == nullptr) return;
  const ConstantMotionUpdate update = Constant_Motion_Of(message);
  PositionalStateClass& state = object->Get_Positional_State();
  if (state.Get_Type() == PositionalStateClass::CONSTANT)
    static_cast<ConstantPositionalStateClass&>(state).Receive_Constant_Update(update);
  else
    Replace_State(object, new ConstantPositionalStateClass(update));
  object->Positional_State_Changed();
}

void SpaceClientClass::On_Simple_Positional_Update(const SimplePositionalUpdatePacketClass& message) {
  ProfileScopeClass scope("SimplePositionalUpdatePacketClass::Process_Packet()");
  if (!Moving_Floats_Valid(message)) {
    FAIL_IF(!(message.Position.Is_Valid() && message.Orientation.Is_Valid() && message.Velocity.Is_Valid()));
    return;
  }
  SimpleMotionUpdate update = Simple_Motion_Of(message);
  update.TimeStamp = Server_To_Client_Time(message.TimeStamp);
  Add_Drift_Sample(message.TimeStamp);
  ClientObjectClass* object = Find_Object(message.GameID);
  if (object == nullptr) return;
  PositionalStateClass& state = object->Get_Positional_State();
  if (state.Get_Type() == PositionalStateClass::SIMPLE)
    static_cast<SimplePositionalStateClass&>(state).Receive_Simple_Update(update);
  else
    Replace_State(object, new SimplePositionalStateClass(update));
}

void SpaceClientClass::Count_Time_Request(int32_t* counter) {
  if (++*counter <= TIME_REQUEST_INTERVAL) return;
  RequestTimePacketClass request;
  Send_Packet(&request);
  *counter = 0;
}

namespace {

// Hands an advanced or formation update to a state of the wanted type (the player's own type or the
// advanced type), building one when the state is of another type.
PositionalStateClass* New_Moving_State(bool player, uint32_t time, MotionObjectSource* source,
                                       const AdvancedMotionUpdate* advanced, const FormationMotionUpdate* formation) {
  if (advanced != nullptr)
    return player ? new PlayerPositionalStateClass(time, *advanced) : new AdvancedPositionalStateClass(time, *advanced);
  return player ? new PlayerPositionalStateClass(source, *formation) : new AdvancedPositionalStateClass(source, *formation);
}

void Give_Moving_Update(PositionalStateClass& state, bool player, uint32_t time, MotionObjectSource* source,
                        const AdvancedMotionUpdate* advanced, const FormationMotionUpdate* formation) {
  if (player) {
    auto& own = static_cast<PlayerPositionalStateClass&>(state);
    if (advanced != nullptr)
      own.Receive_Advanced_Update(*advanced, time);
    else
      own.Receive_Formation_Update(source, *formation);
    return;
  }
  auto& other = static_cast<AdvancedPositionalStateClass&>(state);
  if (advanced != nullptr)
    other.Receive_Advanced_Update(time, *advanced);
  else
    other.Receive_Formation_Update(source, *formation);
}

}  // namespace

void SpaceClientClass::Receive_Moving_Update(ClientObjectClass* object, const AdvancedMotionUpdate* advanced,
                                             const FormationMotionUpdate* formation_update) {
  const bool player = object->Get_Game_ID() == Get_Player_ID();
  if (player) Count_Time_Request(advanced != nullptr ? &AdvancedTimeRequests : &FormationTimeRequests);
  const int wanted = player ? PositionalStateClass::PLAYER_CONTROLLED : PositionalStateClass::ADVANCED;
  const uint32_t now = Peek_Current_Time();
  PositionalStateClass& state = object->Get_Positional_State();
  if (state.Get_Type() == wanted) {
    Give_Moving_Update(state, player, now, this, advanced, formation_update);
    return;
  }
  if (state.Has_Inner_State()) {
    PositionalStateClass* inner = state.Get_Inner_State();
    if (inner != nullptr && inner->Get_Type() == wanted) {
      Give_Moving_Update(*inner, player, now, this, advanced, formation_update);
      return;
    }
    // The wrapper does not own its inner state; the one it gives up is deleted here.
    state.Set_Inner_State(New_Moving_State(player, now, this, advanced, formation_update));
    delete inner;
    return;
  }
  Replace_State(object, New_Moving_State(player, now, this, advanced, formation_update));
}

void SpaceClientClass::On_Advanced_Positional_Update(const AdvancedPositionalUpdatePacketClass& message) {
  ProfileScopeClass scope("AdvancedPositionalUpdatePacketClass::Process_Packet()");
  if (!(Moving_Floats_Valid(message) && QFMath::Is_Valid_Float(message.CurrentSpeed) && message.ImpartedVelocity.Is_Valid())) {
    FAIL_IF(!(message.Position.Is_Valid() && message.Orientation.Is_Valid() && message.Velocity.Is_Valid() &&
              QFMath::Is_Valid_Float(message.CurrentSpeed) && message.ImpartedVelocity.Is_Valid()));
    return;
  }
  AdvancedMotionUpdate update = Advanced_Motion_Of(message);
  update.TimeStamp = Server_To_Client_Time(message.TimeStamp);
  Add_Drift_Sample(message.TimeStamp);
  ClientObjectClass* object = Find_Object(message.GameID);
  if (object == nullptr) return;
  Receive_Moving_Update(object, &update, nullptr);
}

void SpaceClientClass::On_Formation_Positional_Update(const FormationPositionalUpdatePacketClass& message) {
  ClientObjectClass* object = Find_Object(message.GameID);
  if (object == nullptr) return;
  const FormationMotionUpdate update = Formation_Motion_Of(message);
  Receive_Moving_Update(object, nullptr, &update);
}

void SpaceClientClass::On_Planet_Positional_Update(const PlanetPositionalUpdatePacketClass& message) {
  ProfileScopeClass scope("PlanetPositionalUpdatePacketClass::Process_Packet()");
  ClientObjectClass* object = Find_Object(message.GameID);
  if (object == nullptr) return;
  PlanetMotionUpdate update = Planet_Motion_Of(message);
  update.TimeStamp = Server_To_Client_Time(message.TimeStamp);
  PositionalStateClass& state = object->Get_Positional_State();
  if (state.Get_Type() == PositionalStateClass::PLANET)
    static_cast<PlanetPositionalStateClass&>(state).Receive_Planet_Update(update);
  else
    Replace_State(object, new PlanetPositionalStateClass(update, this));
}

void SpaceClientClass::On_Component_Positional_Update(const ComponentPositionalUpdatePacketClass& message) {
  ProfileScopeClass scope("ComponentPositionalUpdatePacketClass::Process_Packet()");
  ClientObjectClass* obj = Find_Object(message.GameID);
  if (obj == nullptr) return;
  if (!obj->Is_Component()) {
    G_ASSERT(obj->Is_Component());
    return;
  }
  ClientObjectClass* object = obj;
  ComponentMotionUpdate update = Component_Motion_Of(message);
  update.TimeStamp = Server_To_Client_Time(message.TimeStamp);
  PositionalStateClass& state = object->Get_Positional_State();
  if (state.Get_Type() == PositionalStateClass::COMPONENT)
    static_cast<ComponentPositionalStateClass&>(state).Receive_Component_Update(update);
  else
    Replace_State(object, new ComponentPositionalStateClass(update, this));
}

void SpaceClientClass::On_Set_Client_Time(const SetClientTimePacketClass& message) {
  ProfileScopeClass scope("SetClientTimePacketClass::Process_Packet()");
  // Both figures in 64 bits: the round trip and the offset of either sign never wrap.
  const int64_t round_trip = message.Get_Round_Trip();
  const int64_t correction = message.Get_Clock_Correction();
  if (Get_Debug_Mode())
    Add_Chat_Message_Format(17, "rtt = %u  correction = %d", static_cast<uint32_t>(round_trip),
                            static_cast<int32_t>(Get_Clock_Correction()));
  Last_Round_Trip_Time = static_cast<uint32_t>(round_trip);
  Set_Clock_Correction(correction);
  DriftSampleCount = 0;
  DriftAverage = 0.0f;
}

void SpaceClientClass::On_Spline(const SplinePacketClass& message) {
  ProfileScopeClass scope("SplinePacketClass::Process_Packet()");
  SplineDatabase* splines = Peek_Spline_Database();
  if (REPORT_IF(splines == nullptr)) return;
  const size_t size = std::min<size_t>(message.Block.size(), message.Blocksize > 0 ? static_cast<size_t>(message.Blocksize) : 0);
  if (!splines->Apply_Message(message.Block.data(), size)) Fail_If_Reported("!Apply_Message", TESS_SOURCE_NAME, __LINE__);
}
