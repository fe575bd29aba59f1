#pragma once
// Segmented lines described by INI sections: some base assets of client objects are lines rather than
// models, and the galaxy map draws its routes with them. Create_Segment_Line fills one line from a
// section, scaled and recoloured the way the models of the same objects are.
//
// Keys (all optional): Width, Texture (at most 254 characters), Shader (0..6, the effect-pass shader
// table), Color ("r,g,b"), Opacity, UVMode (0, 1 or 2; other values are reported and draw as 0),
// UVTile, UVRate ("u,v" per second), SubDivs, Noise, Freeze, and Point0 .. Point31 ("x,y,z"), read in
// order while the key exists. A white, opaque line is drawn without vertex-colour modulation. A line
// with fewer than two points gets two points at the origin (one point is reported).

#include "Qflib/wwstring.h"
#include "engine/math/vector3.h"

class INIClass;
class SegmentedLineClass;

class SegmentedLineHolder {
 public:
  static constexpr int MAX_POINTS = 32;
  static constexpr int MAX_TEXTURE_NAME = 254;

  // With create set, holds a new empty line; otherwise holds nothing.
  explicit SegmentedLineHolder(bool create);
  // Holds a reference to a line made elsewhere (a line class of its own), so that it can be filled.
  explicit SegmentedLineHolder(SegmentedLineClass* line);
  SegmentedLineHolder(const SegmentedLineHolder& other);
  SegmentedLineHolder& operator=(const SegmentedLineHolder& other);
  ~SegmentedLineHolder();

  // Fills the held line from the section; shift is (hue in degrees, saturation, value), added to the
  // line's colour.
  void Create_Segment_Line(const INIClass& ini, const char* section, float scale, const Vector3& shift);

  SegmentedLineClass* Peek() const { return Line; }

  // The packed shader of a "Shader" number.
  static uint32_t Shader_For(int number);
  // The line's texture-mapping mode of a "UVMode" number (0 for an unknown one).
  static unsigned Mapping_Mode_For(int uv_mode);
  // The colour shifted the way the line's colour is: a grey keeps its hue and saturation.
  static Vector3 Shift_Color(const Vector3& color, const Vector3& shift);

 private:
  SegmentedLineClass* Line = nullptr;  // one reference
};
