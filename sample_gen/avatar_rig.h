#pragma once
// The figures' skeletons and the helpers that bind meshes to them: the default body skeletons (Z up,
// X forward, 1 unit = 1 foot) and the head tree, shared by the narrator and the player figures.

#include <string>
#include <utility>
#include <vector>

#include "sample_gen/q3d_builder.h"
#include "sample_gen/sample_set.h"

struct Skeleton {
  Q3DTree Tree;
  std::vector<Vec3> World;  // each pivot's position in the figure
};

// The default skeleton, every length multiplied by `scale`. The arm bones below the shoulder begin
// with a blank: the proportion scaling of the figures treats these names as arms.
Skeleton Make_Skeleton(const std::string& name, float scale);
// Root, HEAD, JAW, BROW, EYES.
Skeleton Make_Head_Skeleton(const std::string& name);

Q3DVertexMaterial Material(const char* name, Q3DColor diffuse);
// A part of the figure: a mesh made in figure space, moved into the space of its pivot.
std::pair<Q3DMesh, int> Part(const Skeleton& s, const char* name, const char* bone, Q3DMesh mesh, Q3DVertexMaterial material);

// The eyes "LEYE010" and "REYE010" on the head tree's EYES bone; material 1 of each, the front half
// of the ball, is the iris that takes the eye colour.
void Add_Eyes(const Skeleton& head, std::vector<std::pair<Q3DMesh, int>>& parts);

// "<tree>.q3d" holding only the tree.
void Add_Tree_File(SampleSet& set, const Q3DTree& tree);
// "<name>.q3d" holding the parts bound to the skeleton kept in its own file (and its bounds box).
void Add_Bound_Model(SampleSet& set, const Skeleton& s, const std::string& name, const std::vector<std::pair<Q3DMesh, int>>& parts,
                     const Q3DBounds* bounds = nullptr);

// One animation of a personality file: its number in the figure's animation files and the tags that name it,
// separated by blanks.
struct PersonalityFileAnim {
  int Number;
  const char* Tags;
};
// "personalities\\PersonalityNN.ini": its header (label, description, gender, the fidget, speech and
// blink delays), the four moods and one "BANIM-n" section per tag of each animation, in order.
void Add_Personality_File(SampleSet& set, int number, bool female, const std::string& label, const std::string& description,
                          const std::vector<PersonalityFileAnim>& anims);
