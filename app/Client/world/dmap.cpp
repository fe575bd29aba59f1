// The displacement-mapped terrain path.
#include "app/Client/world/dmap.h"

#include <memory>

namespace {
std::unique_ptr<DisplacementMapClass> TheDisplacementMap;
}

void DisplacementMapClass::Render(RenderContextClass& /*context*/) {}

void Create_Displacement_Map(HeightMapClass* /*height_map*/, float /*x_detail*/, float /*y_detail*/) {
  TheDisplacementMap = std::make_unique<DisplacementMapClass>();
}

void Destroy_Displacement_Map() { TheDisplacementMap.reset(); }

DisplacementMapClass* Peek_Displacement_Map() { return TheDisplacementMap.get(); }
