// The terrain's drawing: patches by level of detail, the sea, the projectors laid over the ground.
#include "app/Client/world/land.h"

void LandClass::Render(RenderContextClass& /*context*/) {}

void LandClass::Draw_Terrain_Overlay(std::vector<Vector3>&& points) { points.clear(); }
