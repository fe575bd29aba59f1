// The scroll bars' parts in the session archive: the thumb that stretches along its track
// ("slider_vert", "slider_hor", each with the animation "<name>-1" in a file of its own, whose frame n
// makes it n units longer than its shortest) and the arrow buttons at the track's ends ("slider_up" and "slider_dn" for an upright
// track, "slider_lt" and "slider_rt" for a level one).
//
// A window places the parts between its bones "slider_NN_min" and "slider_NN_max": an arrow's pivot
// sits on the track's end and the arrow reaches into the track by its own length, and the thumb's
// pivot sits on its leading edge (the top, or the left end) with the thumb reaching from there along
// the track.

#include <string>
#include <vector>

#include "sample_gen/sample_content.h"
#include "sample_gen/q3d_builder.h"

namespace {

constexpr float ARROW = 12.0f;           // an arrow's length along the track and its width across it
constexpr float THUMB_WIDTH = 10.0f;     // the thumb across the track
constexpr float THUMB_SHORTEST = 16.0f;  // the thumb's length at frame 0
constexpr uint32_t THUMB_FRAMES = 480;   // longer than any track of a 480-unit screen

const Q3DColor THUMB_COLOUR{120, 140, 190};
const Q3DColor ARROW_FACE{60, 72, 104};
const Q3DColor ARROW_MARK{200, 210, 235};

Q3DVertexMaterial Glowing(const char* name, Q3DColor colour) {
  Q3DVertexMaterial m;
  m.Name = name;
  m.Ambient = {0, 0, 0};
  m.Diffuse = {0, 0, 0};
  m.Emissive = colour;
  return m;
}

// A triangle facing the camera, a little in front of the face it marks.
Q3DMesh Triangle(Vec3 a, Vec3 b, Vec3 c) {
  Q3DMesh m;
  m.Positions = {a, b, c};
  m.Normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  m.UVs = {{0, 0}, {1, 0}, {0.5f, 1}};
  m.Triangles = {{0, 1, 2, 0}};
  return m;
}

// An arrow button: a square face from its pivot into the track (dx, dy: the direction into the
// track) with a light mark pointing out of the track.
void Add_Arrow(SampleSet& set, const char* name, float dx, float dy) {
  const float cx = dx * ARROW / 2, cy = dy * ARROW / 2;
  Q3DMesh mesh = Make_Quad(cx, cy, ARROW, ARROW);
  // The mark's tip points away from the track, its base toward it.
  const float r = ARROW * 0.3f;
  const Vec3 tip{cx - dx * r, cy - dy * r, 0.3f};
  const Vec3 b1{cx + dx * r - dy * r, cy + dy * r - dx * r, 0.3f};
  const Vec3 b2{cx + dx * r + dy * r, cy + dy * r + dx * r, 0.3f};
  // Counter-clockwise seen from the camera.
  const float turn = (b1.x - tip.x) * (b2.y - tip.y) - (b1.y - tip.y) * (b2.x - tip.x);
  mesh.Append(turn > 0 ? Triangle(tip, b1, b2) : Triangle(tip, b2, b1));
  mesh.Name = "ARROW";
  mesh.Materials = {Glowing("face", ARROW_FACE), Glowing("mark", ARROW_MARK)};
  mesh.VertexMaterialIds = {0, 0, 0, 0, 1, 1, 1};
  Q3DModel model;
  model.Name = name;
  model.Tree = Q3DTree(name);
  model.Add_Part(mesh);
  Add_Model_File(set, model);
}

// The thumb: a skin of four corners, the two at its leading edge on the root, the two at its trailing
// edge on the pivot "TAIL", which the animation moves one unit further along the track each frame.
void Add_Thumb(SampleSet& set, const char* name, bool horizontal) {
  Q3DTree tree(name);
  const Vec3 along = horizontal ? Vec3{1, 0, 0} : Vec3{0, -1, 0};
  const int tail = tree.Add("TAIL", 0, along * THUMB_SHORTEST);
  const int body = tree.Add("THUMB", 0);
  const float hw = THUMB_WIDTH / 2;
  // The quad's corners in its order: lower left, lower right, upper right, upper left.
  Q3DMesh mesh = Make_Quad(0, 0, 1, 1);
  if (horizontal) {
    mesh.Positions = {{0, -hw, 0}, {0, -hw, 0}, {0, hw, 0}, {0, hw, 0}};
    mesh.BoneLinks = {0, static_cast<uint16_t>(tail), static_cast<uint16_t>(tail), 0};
  } else {
    mesh.Positions = {{-hw, 0, 0}, {hw, 0, 0}, {hw, 0, 0}, {-hw, 0, 0}};
    mesh.BoneLinks = {static_cast<uint16_t>(tail), static_cast<uint16_t>(tail), 0, 0};
  }
  mesh.Name = "THUMB";
  mesh.Materials = {Glowing("thumb", THUMB_COLOUR)};

  ByteVector bytes;
  std::string error;
  bool ok = Encode_Tree(tree, bytes, &error);
  ok = ok && Encode_Bound_Model(name, tree, {{mesh, body}}, bytes, &error);
  Add_Chunk_File(set, std::string(name) + ".q3d", ok, std::move(bytes), error);
  if (!set.Ok()) return;
  // The animation in a file of its own name, as the engine looks an animation up on demand; loading
  // it brings the thumb's tree.
  Q3DRawAnim anim;
  anim.Name = std::string(name) + "-1";
  anim.TreeName = name;
  anim.NumFrames = THUMB_FRAMES;
  std::vector<float> offsets;
  for (uint32_t f = 0; f < THUMB_FRAMES; ++f) offsets.push_back(horizontal ? float(f) : -float(f));
  anim.Add_Translation(tail, horizontal ? 0 : 1, offsets);
  ByteVector anim_bytes;
  ok = Encode_Anim(anim, anim_bytes, &error);
  Add_Chunk_File(set, anim.Name + ".q3d", ok, std::move(anim_bytes), error);
}

}  // namespace

void Add_Slider_Models(SampleSet& set) {
  Add_Thumb(set, "slider_vert", false);
  if (set.Ok()) Add_Thumb(set, "slider_hor", true);
  // Into the track: down from the top end, up from the bottom end, right from the left, left from the right.
  if (set.Ok()) Add_Arrow(set, "slider_up", 0, -1);
  if (set.Ok()) Add_Arrow(set, "slider_dn", 0, 1);
  if (set.Ok()) Add_Arrow(set, "slider_lt", 1, 0);
  if (set.Ok()) Add_Arrow(set, "slider_rt", -1, 0);
}
