#pragma once
// Builds Q3D chunk files: hierarchy trees (0x100), meshes (0x0000), hierarchy models (0x300) and raw
// animations (0x200), written through the project's chunk writer.
//
// A model file holds, in order, its tree, one mesh per part (container name = model name, mesh name
// = part name, so the part's prototype is "MODEL.PART") and the hierarchy model that binds every part
// to the pivot of the same name. Names in the fixed 16-byte fields are at most 15 characters; the
// builder refuses longer ones instead of cutting them.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sample_gen/byte_writer.h"

struct Vec2 {
  float x = 0, y = 0;
};
struct Vec3 {
  float x = 0, y = 0, z = 0;
};
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
};

Vec3 operator+(Vec3 a, Vec3 b);
Vec3 operator-(Vec3 a, Vec3 b);
Vec3 operator*(Vec3 a, float s);
Vec3 Cross(Vec3 a, Vec3 b);
float Dot(Vec3 a, Vec3 b);
Vec3 Normalized(Vec3 v);
// The rotation about a unit axis by an angle in radians.
Quat Axis_Angle(Vec3 axis, float radians);
// The rotation whose matrix has the given columns (the images of X, Y and Z), which must be
// orthonormal and right-handed.
Quat From_Columns(Vec3 x_image, Vec3 y_image, Vec3 z_image);

constexpr uint32_t Q3D_VERSION = 0x30000;
constexpr uint32_t Q3D_MESH_VERSION = 0x40001;
constexpr size_t Q3D_NAME_LENGTH = 16;
// The header's geometry type of a skin (its vertices follow the bones of their links).
constexpr uint32_t Q3D_GEOMETRY_SKIN = 0x20000;
// The header's attribute of a mesh drawn from both sides (no face culled).
constexpr uint32_t Q3D_TWO_SIDED = 0x2000;

struct Q3DPivot {
  std::string Name;
  int Parent = -1;  // index of an earlier pivot; -1 only for pivot 0
  Vec3 Translation;
  Quat Rotation;
};

struct Q3DTree {
  std::string Name;
  std::vector<Q3DPivot> Pivots;

  // A tree holding only its root pivot, named "ROOT".
  explicit Q3DTree(std::string name = {});
  // Appends a pivot and returns its index.
  int Add(const std::string& name, int parent, Vec3 translation = {}, Quat rotation = {});
  // The index of the pivot of that name (without regard to case), or -1.
  int Find(const std::string& name) const;
};

// The 16-byte shader record of the mesh chunks.
constexpr uint8_t Q3D_GRADIENT_MODULATE2X = 5;  // the texture times twice the lit colour

struct Q3DShader {
  uint8_t DepthCompare = 3;  // LEQUAL
  uint8_t DepthMask = 1;
  uint8_t DestBlend = 0;
  uint8_t PrimaryGradient = 1;  // MODULATE
  uint8_t SecondaryGradient = 0;
  uint8_t SrcBlend = 1;  // ONE
  uint8_t Texturing = 0;
  uint8_t DetailColor = 0;
  uint8_t DetailAlpha = 0;
  uint8_t AlphaTest = 0;

  static Q3DShader Opaque(bool textured);
  // Source alpha over the destination, no depth writes.
  static Q3DShader Alpha_Blend(bool textured);
};

struct Q3DColor {
  uint8_t R = 0, G = 0, B = 0;
};

// How a texture stage's coordinates move: the mapping code the material's attributes carry for the
// stage and the argument text ("Key=Value" lines) the engine reads for it. Code 0 leaves the stage
// still. Helpers make the two kinds the interface models use.
constexpr uint8_t Q3D_MAPPING_LINEAR_OFFSET = 4;  // scrolls at a rate, or holds an offset that code sets
constexpr uint8_t Q3D_MAPPING_GRID = 7;           // steps through the frames of a grid of pictures

struct Q3DMapper {
  uint8_t Code = 0;
  std::string Args;

  // Scrolls by (u, v) texture widths a second from the start offset, the coordinates first scaled; a
  // bar whose code sets the offset scrolls at 0.
  static Q3DMapper Linear_Offset(float u_per_sec, float v_per_sec, float u_offset = 0.0f, float v_offset = 0.0f,
                                 float u_scale = 1.0f, float v_scale = 1.0f);
  // A square grid of 2^log2_width frames a side, played at fps (0: code chooses the frame).
  static Q3DMapper Grid(int log2_width, float fps, int last_frame = 0);
};

struct Q3DVertexMaterial {
  std::string Name;
  // The stages' mapping codes go into bits 16..23 (stage 0) and 8..15 (stage 1) from Mappers; these
  // bits of Attributes stay 0 then.
  uint32_t Attributes = 0;
  Q3DColor Ambient{255, 255, 255};
  Q3DColor Diffuse{255, 255, 255};
  Q3DColor Specular{0, 0, 0};
  Q3DColor Emissive{0, 0, 0};
  float Shininess = 1.0f;
  float Opacity = 1.0f;
  float Translucency = 0.0f;
  Q3DMapper Mappers[2];  // stage 0, stage 1
};

struct Q3DTriangle {
  uint32_t A = 0, B = 0, C = 0;
  uint32_t Surface = 0;
};

struct Q3DMesh {
  std::string Name;       // the part's name
  std::string Container;  // the model's name
  uint32_t Attributes = 0;
  int8_t SortLevel = 0;
  std::vector<Vec3> Positions;
  std::vector<Vec3> Normals;
  std::vector<Vec2> UVs;  // empty, or one per vertex; written as (u, 1 - v), the file's form
  std::vector<Q3DTriangle> Triangles;
  std::vector<Q3DVertexMaterial> Materials;
  std::vector<uint32_t> VertexMaterialIds;  // empty: material 0 for every vertex
  std::vector<Q3DShader> Shaders;           // empty: one opaque shader
  std::vector<std::string> Textures;        // texture file names of stage 0; empty: untextured
  // Stage 1 (needs a stage-0 texture): one texture over the whole mesh with coordinates of its own,
  // one pair per vertex (written as (u, 1 - v)); empty: no second stage.
  std::string Stage1Texture;
  std::vector<Vec2> Stage1UVs;
  // A skin: the pivot each vertex follows, one per vertex (chunk 0x000E), its position then given
  // relative to that pivot. Empty: a rigid mesh on the pivot it is bound to.
  std::vector<uint16_t> BoneLinks;

  // Appends another piece of geometry (its positions, normals, UVs and triangles).
  void Append(const Q3DMesh& piece);
};

// Geometry pieces (one material, unnamed). UVs run 0..1 over each piece.
// A rectangle in the XY plane at z, centred on (cx, cy), facing +Z.
Q3DMesh Make_Quad(float cx, float cy, float width, float height, float z = 0.0f);
// An axis-aligned box of the given size centred on `center`.
Q3DMesh Make_Box(Vec3 center, Vec3 size);
// A disc in the XY plane facing +Z.
Q3DMesh Make_Disc(Vec3 center, float radius, int segments);
// A closed cylinder along Z, from the base centre up by the height.
Q3DMesh Make_Cylinder(Vec3 base, float radius, float height, int segments);
// An ellipsoid with the given radius along each axis, made of latitude rings.
Q3DMesh Make_Ellipsoid(Vec3 center, Vec3 radii, int rings, int segments);

struct Q3DHModelNode {
  std::string RenderObjName;  // the part's own name
  int Pivot = 0;
};

struct Q3DChannel {
  uint16_t FirstFrame = 0;
  uint16_t Type = 0;  // 0/1/2 = X/Y/Z translation, 6 = quaternion
  uint16_t Pivot = 0;
  std::vector<float> Data;  // one value a frame, four for a quaternion
};

struct Q3DRawAnim {
  std::string Name;      // the animation's own name (after the period of the full name)
  std::string TreeName;  // the tree it moves
  uint32_t NumFrames = 1;
  uint32_t FrameRate = 30;
  std::vector<Q3DChannel> Channels;

  void Add_Translation(int pivot, int axis, const std::vector<float>& values);
  void Add_Rotation(int pivot, const std::vector<Quat>& values);
};

// The bounds a model may carry: an invisible box "<name>.BOUNDINGBOX" on its root, which the engine
// takes for the model's bounds (and so the cameras that frame it).
struct Q3DBounds {
  Vec3 Centre, Extent;
};

// A model: a tree, parts bound to pivots of the same name, and the hierarchy model that names them.
struct Q3DModel {
  std::string Name;
  Q3DTree Tree;
  std::vector<Q3DMesh> Meshes;  // each Name must be a pivot of the tree
  bool HasBounds = false;
  Q3DBounds Bounds;
  // Parts that are models of their own, with a tree of their own (a part that carries bones): each is
  // named "<this model>.<pivot>" after the pivot of this model it hangs on, and the file holds it (tree,
  // parts, hierarchy model) before this model's tree; this model's hierarchy model names it as the part
  // of that pivot.
  std::vector<Q3DModel> Nested;

  // Adds a mesh under the pivot of its name (the pivot is added under `parent` when the tree lacks it).
  void Add_Part(Q3DMesh mesh, int parent = 0, Vec3 pivot_translation = {});
};

// Each returns the chunk bytes; false (with the reason) for a name that does not fit its field, a
// pivot whose parent is not an earlier pivot, an index outside its list, or channel data that does
// not fit its frame count.
bool Encode_Tree(const Q3DTree& tree, ByteVector& out, std::string* error);
bool Encode_Mesh(const Q3DMesh& mesh, ByteVector& out, std::string* error);
bool Encode_HModel(const std::string& name, const Q3DTree& tree, const std::vector<Q3DHModelNode>& nodes,
                   ByteVector& out, std::string* error);
bool Encode_Anim(const Q3DRawAnim& anim, ByteVector& out, std::string* error);
// Meshes bound to pivots of a tree kept in a file of its own (a skeleton): the meshes, then the
// hierarchy model naming the tree. Positions are relative to their pivots. With `bounds`, the model
// also carries the bounds box.
bool Encode_Bound_Model(const std::string& name, const Q3DTree& tree, const std::vector<std::pair<Q3DMesh, int>>& parts,
                        ByteVector& out, std::string* error, const Q3DBounds* bounds = nullptr);
// An oriented box object (collision volume) of that full name, centre and half sizes.
bool Encode_Box(const std::string& name, Vec3 centre, Vec3 extent, ByteVector& out, std::string* error);
// The nested models, then tree, meshes (and the bounds box when it has one) and hierarchy model of the
// model, in that order (the hierarchy model is left out when the model has no meshes and no nested
// models: a tree-only file). A nested model not named after a pivot of the model fails.
bool Encode_Model(const Q3DModel& model, ByteVector& out, std::string* error);
