#pragma once
// Shared pieces of the cinematic camera controllers (their own source files only).

#include <cstdint>

#include "app/Client/views/camctrl_cinematic.h"
#include "engine/math/matrix3x4.h"

class CurvePositionalStateClass;
class MainView;
class ProceduralPositionalStateClass;

namespace camctrl {

constexpr float D = CameraManagerClass::CHASE_BASE_DISTANCE;
constexpr float PI = 3.14159265f;
constexpr float DEGREES = 0.017453292f;

float Draw_Float();
int Draw_Range(int a, int b);
Vector3 Normalized(const Vector3& v);
bool Finite(const Vector3& v);

MainView* Peek_Main_View_Of(SpaceClientClass* client);

// The temporary states: each keeps the state it replaced and deletes it with itself unless it was handed
// back. Any camera path the object already runs is undone first.
void Install_Linear_Path(ClientObjectClass* ship, const Vector3& from, const Vector3& to, float speed,
                         uint32_t now);
CurvePositionalStateClass* Install_Curve_Path(ClientObjectClass* ship, uint32_t start, uint32_t end,
                                              const Vector3& start_up, const Vector3& end_up);
void Install_Scripted_Path(ClientObjectClass* ship, uint32_t now, const Matrix3x4& transform);

// Starts effect number on the player's ship for duration from start and hands it to the client's effect
// table; gives the id taken from the client's local counter (also when the effect could not be made).
int32_t Start_Ship_Effect(SpaceClientClass* client, int32_t number, uint32_t duration, uint32_t start);
void Stop_Effect(SpaceClientClass* client, int32_t effect_id);

// The end of a sequence that flew the player's ship on a camera path with an effect: the ship's own
// motion comes back and the effect stops. Without the ship it is reported and nothing is done.
void End_Ship_Path(SpaceClientClass* client, int32_t effect_id);

}  // namespace camctrl
