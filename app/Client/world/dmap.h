#pragma once
// DisplacementMapClass: the terrain drawn by the adapter's own displacement mapping, on the one family
// of adapters that offers it. The land creates the one instance when it loads and destroys it with
// itself; elsewhere the instance stays inactive.

class HeightMapClass;
class RenderContextClass;

class DisplacementMapClass {
 public:
  bool Is_Active() const { return Active; }
  void Render(RenderContextClass& context);

  bool Active = false;
};

// Builds the one instance over the height field with the detail-texture scales.
void Create_Displacement_Map(HeightMapClass* height_map, float x_detail, float y_detail);
// Destroys the instance (no-op when there is none).
void Destroy_Displacement_Map();
// The instance, or none.
DisplacementMapClass* Peek_Displacement_Map();
