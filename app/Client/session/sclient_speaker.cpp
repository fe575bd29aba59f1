// The space client's speaker mark for chat lines (the object's own mark lasts 2 seconds) and the debugging aid that plays the test effects
// of "testeffects.ini" on the player's ship.

#include <cstdint>

#include "app/Client/session/sclient.h"
#include "app/Client/session/session_effects.h"
#include "app/Client/world/client_object.h"
#include "base/report/debug_report.h"

namespace {
constexpr int32_t TEST_EFFECT_CHAT_TYPE = 17;
}  // namespace

// A null or empty name marks nobody. The colour comes from the chat type, so the mark matches the
// colour of that kind of chat line. A name that no object carries is ignored.
void SpaceClientClass::Highlight_Speaker(const char* name, int32_t chat_type) {
  if (name == nullptr || *name == '\0') return;
  const Vector3 colour = Get_Chat_Color(chat_type);
  // In a starbase the speakers are figures in rooms rather than space objects, so the HUD area
  // sets the mark and the object search is skipped.
  if (In_Starbase_View()) {
    Areas.Hud->Mark_Starbase_Speaker(this, name, colour);
    return;
  }
  if (ClientObjectClass* speaker = Find_Object_By_Name(name)) speaker->Set_Speech_Highlight(colour);
}

// Answers false for an index outside the table, with a chat line, and without a player ship,
// silently.
bool SpaceClientClass::Play_Test_Effect(int32_t index) {
  const std::vector<TestEffectRecord>& effects = Get_Test_Effects();
  // The negative test must come before the cast to an unsigned type.
  if (index < 0 || static_cast<size_t>(index) >= effects.size()) {
    // Reached from a debugging key: say so rather than read past the list.
    Add_Chat_Message_Format(TEST_EFFECT_CHAT_TYPE, "No test effect #%i (%i loaded).", static_cast<int>(index),
                            static_cast<int>(effects.size()));
    return false;
  }
  ClientObjectClass* ship = Get_Player_Object();
  if (ship == nullptr) return false;
  const TestEffectRecord& entry = effects[static_cast<size_t>(index)];
  const Matrix3x4 transform = ship->Get_Transform(false);
  // The effect point lies on the ship's own X axis: with Distance 100 it is 100 X vectors from the
  // ship's position, whichever way the ship is turned.
  const Vector3 point = transform.Get_Translation() + transform.Get_X_Vector() * entry.Distance;
  SceneClass* scene = MainView != nullptr ? MainView->Peek_Scene() : nullptr;
  CameraClass* camera = MainView != nullptr ? MainView->Peek_Camera() : nullptr;
  for (int32_t k = 0; k < entry.Cluster; ++k) {
    SessionTestEffect request;
    request.DescriptorID = entry.DescriptorID;
    request.Duration = entry.Duration;
    // Each member of a cluster starts ClusterDelay after the one before, and Advance moves them
    // all earlier. At time 10000 with delay 200 and advance 50, three members start at 9950, 10150
    // and 10350.
    request.StartTime = Get_Current_Time() + static_cast<uint32_t>(k) * static_cast<uint32_t>(entry.ClusterDelay) -
                        static_cast<uint32_t>(entry.Advance);
    request.Scale = entry.Scale;
    request.HSVShift = entry.HSVShift;
    request.Speedup = entry.Speedup;
    request.Ship = ship;
    request.Knob = entry.Knob.c_str();
    request.Point = point;
    request.PlayerTarget = entry.PlayerTarget;
    EffectObjectClass* effect = Create_Test_Effect(*this, request);
    // A member that could not be made is skipped, and the rest of the cluster still plays.
    if (effect != nullptr) Add_Effect(effect, scene, camera);
  }
  if (entry.Cluster >= 2)
    Add_Chat_Message_Format(TEST_EFFECT_CHAT_TYPE, "Playing effect #%i: %s (cluster of %i).", entry.DescriptorID,
                            entry.Name.c_str(), entry.Cluster);
  else
    Add_Chat_Message_Format(TEST_EFFECT_CHAT_TYPE, "Playing effect #%i: %s.", entry.DescriptorID, entry.Name.c_str());
  return true;
}
