/*
 * Reduces the lights around an object to one ambient sum and a short list of directional lights
 * sorted by strength. Reset empties the list, Add_Light evaluates each light at the object's
 * centre and inserts it, and Pre_Render_Update adds the fill light and turns the directions into
 * camera space. Get_Device_Description copies that last result, so it must come after
 * Pre_Render_Update. The fill intensity has to be set before the first Add_Light, which reads it,
 * and Pre_Render_Update belongs once after each Reset because every call places a fill light anew.
 */
#include "engine/core/lightenv.h"

#include <algorithm>
#include <cmath>

#include "engine/core/light.h"
#include "engine/math/qfmath.h"

namespace {

// One light evaluated at the point; an unknown type gives an empty record.
LightingEnvironmentClass::InputLightStruct Evaluate(const LightClass& light, const Vector3& center) {
  LightingEnvironmentClass::InputLightStruct r;
  Vector3 ambient, diffuse;
  light.Get_Ambient(&ambient);
  light.Get_Diffuse(&diffuse);
  const Matrix3x4& m = light.Get_Transform();
  switch (light.Get_Type()) {
    case LightClass::POINT:
    case LightClass::SPOT: {
      r.Direction = m.Get_Translation() - center;
      const float d = r.Direction.Length();
      // A light exactly at the centre keeps a zero direction; dividing by its distance would not
      // be possible.
      if (d > 0.0f) r.Direction = r.Direction * (1.0f / d);
      float start, end;
      light.Get_Far_Attenuation_Range(start, end);
      // A range of no length: full light inside it, none beyond.
      float a = end > start ? 1.0f - (d - start) / (end - start) : (d <= end ? 1.0f : 0.0f);
      // With a range of 50 to 100, a distance of 75 gives 0.5; nearer than 50 the formula exceeds
      // 1 and beyond 100 it turns negative, hence the clamp.
      a = std::clamp(a, 0.0f, 1.0f);
      float f = a;
      if (light.Get_Type() == LightClass::SPOT) {
        Vector3 spot;
        light.Get_Spot_Direction(spot);
        const Vector3 w = m.Rotate_Vector(spot);
        const float c = light.Get_Spot_Angle_Cos();
        // Rises from 0 at the cone's edge to 1 on its axis: with a cosine of 0.707, a dot product
        // of 0.85 gives about 0.49. A cosine of 1 leaves no cone and would divide by zero.
        const float cone = c < 1.0f ? (Vector3::Dot_Product(-w, r.Direction) - c) / (1.0f - c) : 0.0f;
        f = std::clamp(cone * a, 0.0f, 1.0f);
      }
      // A light with black diffuse only adds ambient; Add_Light returns early on this mark, so it
      // takes up no slot.
      if (diffuse.Length2() == 0.0f) {
        r.AmbientOnly = true;
        r.Ambient = (ambient + diffuse) * f;
        r.Diffuse = Vector3(0.0f, 0.0f, 0.0f);
      } else {
        r.AmbientOnly = false;
        r.Ambient = ambient * f;
        r.Diffuse = diffuse * f;
      }
      break;
    }
    case LightClass::DIRECTIONAL:
      // The z axis is the way the light shines, while Direction points towards the light.
      r.Direction = -m.Get_Z_Vector();
      r.Ambient = ambient;
      r.Diffuse = diffuse;
      break;
  }
  return r;
}

// The complementary colour of the same value scaled by `scale` (see Calculate_Fill_Light).
Vector3 Complementary(const Vector3& c, float scale) {
  // Converts to hue, saturation and value, turns the hue by 180 degrees and converts back. For (1,
  // 0.5, 0) and scale 0.5 the hue goes from 30 to 210, sector 3.5, and the result is (0, 0.25,
  // 0.5). A grey has no hue and returns grey.
  const float v = std::max({c.x, c.y, c.z});
  const float mn = std::min({c.x, c.y, c.z});
  const float delta = v - mn;
  const float s = v != 0.0f ? delta / v : 0.0f;
  const float value = v * scale;
  if (s <= 0.0f) return Vector3(value, value, value);
  float hue;
  if (c.x == v) {
    hue = (c.y - c.z) / delta;
  } else if (c.y == v) {
    hue = 2.0f + (c.z - c.x) / delta;
  } else {
    hue = 4.0f + (c.x - c.y) / delta;
  }
  hue *= 60.0f;
  if (hue < 0.0f) hue += 360.0f;
  hue += 180.0f;
  if (hue >= 360.0f) hue -= 360.0f;
  const float sector = hue / 60.0f;
  const int i = std::clamp(int(std::floor(sector)), 0, 5);
  const float f = sector - float(i);
  const float p = value * (1.0f - s), q = value * (1.0f - s * f), t = value * (1.0f - s * (1.0f - f));
  switch (i) {
    case 0: return Vector3(value, t, p);
    case 1: return Vector3(q, value, p);
    case 2: return Vector3(p, value, t);
    case 3: return Vector3(p, q, value);
    case 4: return Vector3(t, p, value);
    default: return Vector3(value, p, q);
  }
}

}  // namespace

void LightingEnvironmentClass::Reset(const Vector3& object_center, const Vector3& ambient) {
  LightCount = 0;
  ObjectCenter = object_center;
  OutputAmbient = ambient;
}

void LightingEnvironmentClass::Add_Light(const LightClass& light) {
  InputLightStruct r = Evaluate(light, ObjectCenter);
  // Intensity counts only when a fill light is in use, and it scales the diffuse colour alone.
  if (FillIntensity != 0.0f) r.Diffuse = r.Diffuse * light.Get_Intensity();
  OutputAmbient += r.Ambient;
  if (r.AmbientOnly) return;

  const float strength = r.Diffuse.Length2();
  for (int i = 0; i < LightCount; ++i) {
    if (InputLights[i].Diffuse.Length2() < strength) {
      // Entries from i on move down one slot, and in a full list the last drops out: strengths 9,
      // 4, 3, 1 with a new 5 become 9, 5, 4, 3. Equal strengths keep their order of arrival.
      const int last = std::min(LightCount, MAX_LIGHTS - 1);
      for (int j = last; j > i; --j) InputLights[j] = InputLights[j - 1];
      InputLights[i] = r;
      LightCount = std::min(LightCount + 1, MAX_LIGHTS);
      return;
    }
  }
  if (LightCount < MAX_LIGHTS) InputLights[LightCount++] = r;
}

void LightingEnvironmentClass::Calculate_Fill_Light() {
  if (LightCount <= 0 || FillIntensity == 0.0f) return;
  const float u = InputLights[0].Diffuse.Length2();
  Vector3 dir = InputLights[0].Direction;
  Vector3 color = InputLights[0].Diffuse;
  for (int i = 1; i < std::min(LightCount, 3); ++i) {
    // Up to three lights are mixed, each weighted by its squared diffuse length relative to the
    // strongest.
    const float k = u != 0.0f ? InputLights[i].Diffuse.Length2() / u : 0.0f;
    dir += InputLights[i].Direction * k;
    color += InputLights[i].Diffuse * k;
  }
  const float len2 = dir.Length2();
  if (len2 > 0.0f) dir = dir * Fast_Inv_Sqrt(len2);

  FillLight.Direction = -dir;
  FillLight.Ambient = Vector3(0.0f, 0.0f, 0.0f);
  FillLight.Diffuse = Complementary(color, FillIntensity);
  FillLight.AmbientOnly = false;
  // In a full list the fill light replaces the weakest entry, which had no part in the mix above.
  if (LightCount == MAX_LIGHTS) {
    InputLights[MAX_LIGHTS - 1] = FillLight;
  } else {
    InputLights[LightCount++] = FillLight;
  }
}

void LightingEnvironmentClass::Pre_Render_Update(const Matrix3x4& camera_transform) {
  Calculate_Fill_Light();
  for (int i = 0; i < LightCount; ++i) {
    OutputLights[i].Diffuse = InputLights[i].Diffuse;
    Vector3 d = camera_transform.Inverse_Rotate_Vector(InputLights[i].Direction);
    // A zero direction, as from a light at the object's centre, is replaced by the x axis so that
    // the device gets a usable one.
    if (d.Length2() == 0.0f) d = Vector3(1.0f, 0.0f, 0.0f);
    OutputLights[i].Direction = d;
  }
}

DX8LightEnvironmentDescClass LightingEnvironmentClass::Get_Device_Description() const {
  DX8LightEnvironmentDescClass d;
  d.Ambient = OutputAmbient;
  d.LightCount = LightCount;
  for (int i = 0; i < LightCount; ++i) {
    d.Direction[i] = OutputLights[i].Direction;
    d.Diffuse[i] = OutputLights[i].Diffuse;
  }
  return d;
}
