/*
 * Builds bone trees, meshes and personality settings for sample avatars and adds them to a
 * SampleSet as files. A Skeleton keeps parent-relative offsets in its tree and figure positions in
 * World, and one index names the same bone in both. The skeleton has to exist first: Part uses it
 * to move a mesh into a bone's space and pair it with that bone's index, and Add_Bound_Model
 * encodes such pairs with the tree. Encoding results go on to Add_Chunk_File and are not acted on
 * here.
 */
#include "sample_gen/avatar_rig.h"

#include <cstdio>

#include "sample_gen/ini_text.h"
#include "sample_gen/sample_content.h"

namespace {

struct Bone {
  const char* Name;
  const char* Parent;
  Vec3 At;  // position in the figure (not relative to the parent)
};

// A parent's row must stand above its children's, because Make_Skeleton looks it up while adding.
// Some names begin with a space, which the Parent column has to repeat.
constexpr Bone SKELETON[] = {
    {"skel_reference", "ROOT", {0, 0, 0}},
    {"PELVIS", "skel_reference", {0, 0, 3.0f}},
    {"SPINE", "PELVIS", {0, 0, 3.6f}},
    {"NECK", "SPINE", {0, 0, 4.9f}},
    {"K_HEAD", "NECK", {0, 0, 5.3f}},
    {"LEFTUPPERARM", "SPINE", {0, 0.75f, 4.7f}},
    {" LEFTFOREARM", "LEFTUPPERARM", {0, 0.75f, 3.7f}},
    {" LEFTHAND", " LEFTFOREARM", {0, 0.75f, 2.8f}},
    {"RIGHTUPPERARM", "SPINE", {0, -0.75f, 4.7f}},
    {" RIGHTFOREARM", "RIGHTUPPERARM", {0, -0.75f, 3.7f}},
    {" RIGHTHAND", " RIGHTFOREARM", {0, -0.75f, 2.8f}},
    {"LEFTTHIGH", "PELVIS", {0, 0.3f, 2.9f}},
    {"LEFTCALF", "LEFTTHIGH", {0, 0.3f, 1.5f}},
    {"RIGHTTHIGH", "PELVIS", {0, -0.3f, 2.9f}},
    {"RIGHTCALF", "RIGHTTHIGH", {0, -0.3f, 1.5f}},
    {"WEAPON01", " RIGHTHAND", {0.2f, -0.75f, 2.6f}},
    {"WEAPON02", " LEFTHAND", {0.2f, 0.75f, 2.6f}},
    {"WEAPON03", "SPINE", {-0.4f, 0, 4.2f}},
    {"WEAPON04", "PELVIS", {0, -0.6f, 3.0f}},
};

}  // namespace

Skeleton Make_Skeleton(const std::string& name, float scale) {
  // World starts with the root at the origin, so that each later push_back lands on the index of
  // the bone just added.
  Skeleton s{Q3DTree(name), {Vec3{}}};
  for (const Bone& b : SKELETON) {
    const int parent = s.Tree.Find(b.Parent);
    const Vec3 at = b.At * scale;
    // The tree takes the offset from the parent: at scale 1, SPINE at z 3.6 under PELVIS at 3.0 is
    // stored as 0.6.
    s.Tree.Add(b.Name, parent, at - s.World[static_cast<size_t>(parent)]);
    s.World.push_back(at);
  }
  return s;
}

Skeleton Make_Head_Skeleton(const std::string& name) {
  Skeleton s{Q3DTree(name), {Vec3{}}};
  const std::pair<const char*, Vec3> bones[] = {{"HEAD", {0, 0, 0}}, {"JAW", {0.1f, 0, 0.15f}}, {"BROW", {0.3f, 0, 0.55f}}, {"EYES", {0.32f, 0, 0.45f}}};
  for (const auto& [bone, at] : bones) {
    // HEAD must stay first in the list: that gives it index 1, the parent of the other bones.
    const int parent = std::string(bone) == "HEAD" ? 0 : 1;
    s.Tree.Add(bone, parent, at - s.World[static_cast<size_t>(parent)]);
    s.World.push_back(at);
  }
  return s;
}

Q3DVertexMaterial Material(const char* name, Q3DColor diffuse) {
  Q3DVertexMaterial m;
  m.Name = name;
  m.Diffuse = diffuse;
  m.Ambient = {static_cast<uint8_t>(diffuse.R / 2), static_cast<uint8_t>(diffuse.G / 2), static_cast<uint8_t>(diffuse.B / 2)};
  return m;
}

std::pair<Q3DMesh, int> Part(const Skeleton& s, const char* name, const char* bone, Q3DMesh mesh, Q3DVertexMaterial material) {
  const int pivot = s.Tree.Find(bone);
  // Makes positions relative to the bone: a vertex at x 0.38 on EYES, which lies at 0.32, becomes
  // 0.06.
  for (Vec3& p : mesh.Positions) p = p - s.World[static_cast<size_t>(pivot)];
  mesh.Name = name;
  mesh.Materials.push_back(std::move(material));
  return {std::move(mesh), pivot};
}

void Add_Eyes(const Skeleton& head, std::vector<std::pair<Q3DMesh, int>>& parts) {
  for (const auto& [eye, y] : {std::pair<const char*, float>{"LEYE010", 0.12f}, {"REYE010", -0.12f}}) {
    Q3DMesh ball = Make_Ellipsoid({0.33f, y, 0.45f}, {0.06f, 0.06f, 0.06f}, 4, 8);
    // Picks the iris by position in the head's space, so it has to run before Part shifts the
    // vertices.
    for (const Vec3& p : ball.Positions) ball.VertexMaterialIds.push_back(p.x > 0.35f ? 1u : 0u);
    auto part = Part(head, eye, "EYES", std::move(ball), Material("white", {240, 240, 240}));
    // Follows Part, which appends "white", so that white is material 0 and iris 1, as the vertex
    // ids expect.
    part.first.Materials.push_back(Material("iris", {60, 110, 170}));
    parts.push_back(std::move(part));
  }
}

void Add_Tree_File(SampleSet& set, const Q3DTree& tree) {
  ByteVector bytes;
  std::string error;
  const bool ok = Encode_Tree(tree, bytes, &error);
  Add_Chunk_File(set, tree.Name + ".q3d", ok, std::move(bytes), error);
}

void Add_Bound_Model(SampleSet& set, const Skeleton& s, const std::string& name, const std::vector<std::pair<Q3DMesh, int>>& parts,
                     const Q3DBounds* bounds) {
  ByteVector bytes;
  std::string error;
  // The bone indices in parts refer to s.Tree, so the parts must have been made from this same
  // skeleton.
  const bool ok = Encode_Bound_Model(name, s.Tree, parts, bytes, &error, bounds);
  Add_Chunk_File(set, name + ".q3d", ok, std::move(bytes), error);
}

void Add_Personality_File(SampleSet& set, int number, bool female, const std::string& label, const std::string& description,
                          const std::vector<PersonalityFileAnim>& anims) {
  IniText ini;
  ini.Put("HEADER", "Label", label);
  ini.Put("HEADER", "Desc", description);
  ini.Put("HEADER", "Gender", female ? 1 : 0).Put("HEADER", "FidgetDelay", 45).Put("HEADER", "SpeechDelay", 3).Put("HEADER", "BlinkDelay", 60);
  const char* moods[] = {"normal", "angry", "happy", "puzzled"};
  for (int m = 0; m < 4; ++m) {
    const std::string s = "MOOD-" + std::to_string(m);
    ini.Put(s, "MoodName", moods[m]).Put(s, "MoodNumber", m);
  }
  int index = 0;
  for (const PersonalityFileAnim& def : anims) {
    const std::string tags = def.Tags;
    size_t start = 0;
    // Each tag gets its own section, numbered across all animations: tags "A B" and then "C" give
    // BANIM-0 and BANIM-1 with the first AnimNumber and BANIM-2 with the second. Empty Tags add no
    // section.
    while (start < tags.size()) {
      size_t end = tags.find(' ', start);
      if (end == std::string::npos) end = tags.size();
      const std::string s = "BANIM-" + std::to_string(index++);
      ini.Put(s, "Tag", tags.substr(start, end - start)).Put(s, "AnimNumber", def.Number);
      start = end + 1;
    }
  }
  char name[64];
  std::snprintf(name, sizeof name, "personalities\\Personality%02d.ini", number);
  Add_Ini_File(set, name, ini);
}
