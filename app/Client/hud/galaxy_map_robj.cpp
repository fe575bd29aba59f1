// The galaxy map's system quads and gate lines.

#include "app/Client/hud/galaxy_map_robj.h"

#include <algorithm>
#include <cmath>

#include "Qflib/ini.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/world/segline_create.h"
#include "app/shared/galaxy_map.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/qf3d.h"
#include "engine/device/texture.h"
#include "engine/mesh/matinfo.h"
#include "engine/mesh/shader.h"
#include "engine/mesh/vertmat.h"

namespace {

// The smallest name scale the settings may give; the constructor swaps anything below it for
// DEFAULT_NAME_SCALE.
constexpr float EPSILON = 0.0001f;
constexpr float DEFAULT_NAME_SCALE = 0.3f;
// The sort level of the sectors' names too.
constexpr int NAME_SORT_LEVEL = 9;
// The quad's: drawn with the sorted objects too, one level further back than the names (the levels are
// drawn from the highest down), so after the map's solid models (the background among them), which
// would else cover it where it writes no depth, and before the names it lies under.
constexpr int QUAD_SORT_LEVEL = NAME_SORT_LEVEL + 1;
// Used for both corners at once, so all four vertices meet in one point and nothing is filled,
// while the name still gets an anchor there.
const Vector3 NO_AREA(-0.5f, -5.0f, 0.0f);

}  // namespace

// Shared by all quads. A negative value means the settings have not been read yet, so the first
// quad built reads them for the rest.
float GalaxyMapSystemRObj::NameScale = -1.0f;
// Negative until the first successful pass through Build has measured it; every later line reuses
// the result.
float GalaxyMapLineRObj::MaxTileFactor = -1.0f;

// ---- the system quad ----

GalaxyMapSystemRObj::GalaxyMapSystemRObj(const GalaxyMapSystem* system) : DynamicMeshClass(2, 4) {
  std::string name;
  if (system != nullptr) {
    // The id's low bit makes the start value the same each time a system's quad is built.
    // Fit_To_Points later chooses RIGHT and DOWN afresh and keeps only SWAP_UV.
    Orientation = uint8_t(RIGHT | DOWN | (system->HashID & 1u));
    Color = system->Color;
    LabelSide = system->LabelSide;
    name = system->Name;
  }
  if (NameScale < 0.0f) {
    INIClass ini;
    ini.Load_File("galaxy_map_c.ini");
    NameScale = ini.Get_Float("GalaxyMap", "SystemNameScale", DEFAULT_NAME_SCALE);
    if (NameScale < EPSILON) {
      Fail_If_Reported("_name_scale < QFMATH_EPSILON", TESS_SOURCE_NAME, __LINE__);
      NameScale = DEFAULT_NAME_SCALE;
    }
  }
  Label = new FontSys(LABEL_ENTRY, nullptr, "");
  Label->Change_Text(name.c_str(), 0);
  Label->Set_Color(Color);
  Label->Set_Glyph_Scale(NameScale);
  Label->Set_Scene_Space(true);
  // Drawn with the sorted objects, after the map's models: a text writes no depth, so a model drawn
  // after it would cover it.
  Label->Set_Sort_Level(NAME_SORT_LEVEL);
  Label->EndAction = FontSys::END_HIDE;
  // The text grows away from the quad: side 0 ends at its left edge, 1 starts at its right edge, 2
  // stands on top, anything else hangs below. The switch in Build_Quad picks the matching anchor,
  // so change both together.
  switch (LabelSide) {
    case 0: Label->Set_Justify(0, FontSys::JUSTIFY_RIGHT); break;
    case 1: Label->Set_Justify(0, FontSys::JUSTIFY_LEFT); break;
    case 2: Label->Set_Justify(FontSys::JUSTIFY_BOTTOM, 0); break;
    default: Label->Set_Justify(FontSys::JUSTIFY_TOP, 0); break;
  }
  if (QF3DAssetManager* assets = QF3DAssetManager::Get_Instance()) Texture = assets->Get_Texture(TEXTURE, 1);
  Material = new VertexMaterialClass;
  // With the other terms black, the emissive colour is the material's only one, which is why
  // Apply_Color sets no other.
  Material->Set_Ambient(0.0f, 0.0f, 0.0f);
  Material->Set_Diffuse(0.0f, 0.0f, 0.0f);
  Material->Set_Specular(0.0f, 0.0f, 0.0f);
  Material->Set_Emissive(Color);
  Material->Make_Private_Copy();
  Set_Sort_Level(QUAD_SORT_LEVEL);
  Build_Quad(NO_AREA, NO_AREA, false);
}

GalaxyMapSystemRObj::~GalaxyMapSystemRObj() {
  if (Label != nullptr) {
    // Add puts the name into the scene as an object of its own, so it has to be taken out
    // separately before its reference is dropped.
    Label->Remove();
    Label->Release_Ref();
  }
  if (Texture != nullptr) Texture->Release_Ref();
  if (Material != nullptr) Material->Release_Ref();
}

// The corners are relative to the object's position. A rebuild passes reset to size the mesh for
// two triangles and four vertices again; the constructor has just done so.
void GalaxyMapSystemRObj::Build_Quad(const Vector3& min, const Vector3& max, bool reset) {
  if (reset) Resize(2, 4);
  // Additive and without depth: drawn with the blended objects, after the map's solid models (which
  // the mesh renderer draws at the end of the scene).
  Peek_Model()->Set_Flag(MeshGeometryClass::SORT, true);
  if (Peek_Material_Info() == nullptr) {
    Fail_If_Reported("!matinfo", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  Set_Shader(ShaderClass(SHADER));
  Set_Vertex_Material(Material);
  Set_Texture(Texture);
  // RIGHT puts u = 0 at max.x and DOWN puts v = 0 at min.y, so the texture's 0,0 corner lands on
  // the corner the flags name. Swapping u and v mirrors the picture but leaves that corner in
  // place.
  const float a = (Orientation & RIGHT) ? 1.0f : 0.0f;
  const float b = (Orientation & DOWN) ? 1.0f : 0.0f;
  const bool swap = (Orientation & SWAP_UV) != 0;
  const struct {
    float X, Y, U, V;
  } corners[4] = {{min.x, max.y, a, b}, {max.x, max.y, 1.0f - a, b}, {min.x, min.y, a, 1.0f - b},
                  {max.x, min.y, 1.0f - a, 1.0f - b}};
  Set_Color(Vector4(Color.x, Color.y, Color.z, 1.0f));
  Begin_Tri_Strip();
  for (const auto& c : corners) {
    Location(c.X, c.Y, 0.0f);
    if (swap) Set_UV(c.V, c.U);
    else Set_UV(c.U, c.V);
    End_Vertex();
  }
  End_Tri_Strip();
  // The vertices have moved, so bounds cached for the former rectangle no longer fit.
  Invalidate_Cached_Bounding_Volumes();
  switch (LabelSide) {
    case 0: LabelOffsetX = min.x, LabelOffsetY = (min.y + max.y) * 0.5f; break;
    case 1: LabelOffsetX = max.x, LabelOffsetY = (min.y + max.y) * 0.5f; break;
    case 2: LabelOffsetX = (min.x + max.x) * 0.5f, LabelOffsetY = max.y; break;
    default: LabelOffsetX = (min.x + max.x) * 0.5f, LabelOffsetY = min.y; break;
  }
  Place_Label();
}

// The name does not follow the quad by itself, so this must run after every change of position or
// of the label offsets.
void GalaxyMapSystemRObj::Place_Label() {
  if (Label == nullptr) return;
  const Vector3 p = Get_Position();
  Label->Set_Position(Vector3(p.x + LabelOffsetX, p.y + LabelOffsetY, p.z));
}

// Offsets are relative to the system's position. For (4, -1) and (-2, 1) the box is -2..4 by
// -1..1, padded to -3..5 by -2..2, then grown by an eighth per side to -4..6 by -2.5..2.5. The
// first point reaches farthest (5 against 3), so the flags become RIGHT and DOWN.
void GalaxyMapSystemRObj::Fit_To_Points(const std::vector<Vector3>& offsets) {
  if (offsets.empty()) {
    Build_Quad(NO_AREA, NO_AREA, true);
    return;
  }
  Vector3 lo = offsets[0], hi = offsets[0];
  size_t reference = 0;
  // Below any possible reach, so the first point is always taken; on a tie the earlier point
  // stays.
  float farthest = -1.0f;
  for (size_t i = 0; i < offsets.size(); ++i) {
    const Vector3& o = offsets[i];
    lo.x = std::min(lo.x, o.x), lo.y = std::min(lo.y, o.y);
    hi.x = std::max(hi.x, o.x), hi.y = std::max(hi.y, o.y);
    const float reach = std::fabs(o.x) + std::fabs(o.y);
    if (reach > farthest) farthest = reach, reference = i;
  }
  Orientation = uint8_t((Orientation & SWAP_UV) | (offsets[reference].x > 0.0f ? RIGHT : 0) |
                        (offsets[reference].y < 0.0f ? DOWN : 0));
  // The fixed margin comes first so that a single point still gets an area: 2 by 2 here, 2.5 by
  // 2.5 after the growth.
  lo.x -= 1.0f, lo.y -= 1.0f, hi.x += 1.0f, hi.y += 1.0f;
  const float grow_x = (hi.x - lo.x) / 8.0f, grow_y = (hi.y - lo.y) / 8.0f;
  lo.x -= grow_x, hi.x += grow_x, lo.y -= grow_y, hi.y += grow_y;
  Build_Quad(Vector3(lo.x, lo.y, 0.0f), Vector3(hi.x, hi.y, 0.0f), true);
}

// Leaves Color itself alone, so the pulse can dim the quad and Set_Highlight can still restore the
// full colour.
void GalaxyMapSystemRObj::Apply_Color(const Vector3& color) {
  if (Material != nullptr) Material->Set_Emissive(color);
  // The quad is drawn unlit: its vertices carry the colour as well.
  for (int i = 0; i < Get_Num_Vertices(); ++i) Set_Vertex_Color(i, Vector4(color.x, color.y, color.z, 1.0f));
  if (Label != nullptr) Label->Set_Color(color);
}

Vector3 GalaxyMapSystemRObj::Get_Emissive() const {
  return Material != nullptr ? Material->Get_Emissive() : Vector3(0.0f, 0.0f, 0.0f);
}

void GalaxyMapSystemRObj::Render(RenderContextClass& context) {
  if (PulseTimer != 0) {
    // The timer counts milliseconds and t runs 0 to 500 and back each second, so brightness swings
    // between 1 and 0.25. At 750, t is 250 and the factor 0.625.
    PulseTimer += int32_t(QF3D::Get_Frame_Time());
    int32_t t = PulseTimer % 1000;
    if (t > 500) t = 1000 - t;
    Apply_Color(Color * (1.0f - float(t) * 0.002f * 0.75f));
  }
  DynamicMeshClass::Render(context);
}

// PulseTimer is both switch and clock: 0 means off, so a pulse starts at 1, and switching on again
// does not restart it. The former value is returned, non-zero if the quad was already pulsing.
int32_t GalaxyMapSystemRObj::Set_Highlight(bool on) {
  const int32_t former = PulseTimer;
  if (on) {
    if (PulseTimer == 0) PulseTimer = 1;
  } else if (PulseTimer != 0) {
    PulseTimer = 0;
    // Render stops touching the colour once the timer is 0, so the quad would otherwise stay at
    // whatever dimness the pulse had reached.
    Apply_Color(Color);
  }
  return former;
}

// Phases are restarted only on a real change, so repeated calls with the same value do not start
// the effect over.
void GalaxyMapSystemRObj::Show_Label(bool on) {
  if (Label == nullptr) return;
  if (on) {
    Label->Set_Hidden(false);
    if (Label->Get_Phase() == 2) Label->Restart_Effects(0);
  } else if (Label->Get_Phase() != 2) {
    Label->Restart_Effects(2);
  }
}

void GalaxyMapSystemRObj::Add(SceneClass* scene) {
  if (Label != nullptr && scene != nullptr) {
    Label->Set_Hidden(false);
    Label->Restart_Effects(0);
    Label->Add(scene);
  }
  DynamicMeshClass::Add(scene);
}

bool GalaxyMapSystemRObj::Remove() {
  if (Label != nullptr) Label->Remove();
  return DynamicMeshClass::Remove();
}

void GalaxyMapSystemRObj::Set_Position(const Vector3& position) {
  DynamicMeshClass::Set_Position(position);
  Place_Label();
}

// ---- the gate line ----

GalaxyMapLineRObj::GalaxyMapLineRObj() = default;
GalaxyMapLineRObj::~GalaxyMapLineRObj() = default;

// Halves the tiling and doubles the segments until one segment's share fits the limit. Length 10
// at factor 2 with limit 8 goes 20, 10, 5: four segments tiled 5 each. At 65536 segments it stops,
// even if the share is still too large.
int GalaxyMapLineRObj::Segments_For(float length, float tile_factor, float limit, float* tiling) {
  float total = length * tile_factor;
  int segments = 1;
  // A limit of nothing would never end the halving: one segment then.
  if (limit > 0.0f && std::isfinite(total)) {
    while (total > limit && segments < (1 << 16)) {
      total *= 0.5f;
      segments *= 2;
    }
  }
  if (tiling != nullptr) *tiling = total;
  return segments;
}

// Both ends must already be in their final places: their positions are read once here, and the
// line does not follow later moves.
bool GalaxyMapLineRObj::Build(const INIClass& ini, const char* section, const Vector3& colour, RenderObjClass* from,
                              RenderObjClass* to) {
  if (from == nullptr) {
    Fail_If_Reported("!from", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (to == nullptr) {
    Fail_If_Reported("!to", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  SegmentedLineHolder holder(this);
  holder.Create_Segment_Line(ini, section, 1.0f, Vector3(0.0f, 0.0f, 0.0f));
  TextureClass* texture = Get_Texture();
  if (texture == nullptr) {
    Fail_If_Reported("!texture", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  texture->Set_Mip_Mapping(TextureClass::FILTER_NONE);
  texture->Release_Ref();
  // The line's colour carries its fade, so the vertex colour always modulates (a white section would
  // otherwise draw without it).
  ShaderClass shader(Get_Shader());
  shader.Set_Primary_Gradient(ShaderClass::GRADIENT_MODULATE);
  Set_Shader(shader.Get_Bits());
  BaseColor = colour;
  Fade_Out = false;
  // Starts black at level 0, so a new line fades in through Step_Fade instead of popping up.
  FadeLevel = 0.0f;
  Set_Color(Vector3(0.0f, 0.0f, 0.0f));
  // Has to be read before the measurement below, which overwrites the factor.
  const float tile = Get_Texture_Tile_Factor();
  if (MaxTileFactor < 0.0f) {
    Set_Texture_Tile_Factor(256.0f);
    // What reads back after asking for 256 is taken as the largest factor the line accepts.
    MaxTileFactor = Get_Texture_Tile_Factor();
  }
  const Vector3 a = from->Get_Position(), b = to->Get_Position();
  float tiling = 0.0f;
  const int segments = Segments_For((b - a).Length(), tile, MaxTileFactor, &tiling);
  while (Get_Num_Points() > 0) Delete_Point(unsigned(Get_Num_Points() - 1));
  // Stops short of the far end, which is then added exactly, giving one point more than there are
  // segments: four segments put points at 0, 0.25, 0.5 and 0.75 of the way, then b.
  for (int i = 0; i < segments; ++i) Add_Point(a + (b - a) * (float(i) / float(segments)));
  Add_Point(b);
  Set_Texture_Tile_Factor(tiling);
  return true;
}

// Takes seconds, so a full fade lasts one second, and returns whether to draw. The step that
// reaches 0 still returns true; the next one returns false.
bool GalaxyMapLineRObj::Step_Fade(float dt) {
  if (Fade_Out) {
    if (FadeLevel <= 0.0f) return false;
    FadeLevel = std::clamp(FadeLevel - dt, 0.0f, 1.0f);
  } else {
    if (FadeLevel >= 1.0f) return true;
    FadeLevel = std::clamp(FadeLevel + dt, 0.0f, 1.0f);
  }
  Set_Color(BaseColor * FadeLevel);
  return true;
}

void GalaxyMapLineRObj::Render(RenderContextClass& context) {
  // The fade advances only when the line is rendered, so a line that is not rendered keeps its
  // level.
  if (!Step_Fade(float(QF3D::Get_Frame_Time()) * 0.001f)) return;
  SegmentedLineClass::Render(context);
}
