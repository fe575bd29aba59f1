// The narrator: the male and female skeletons (Z up, X forward, 1 unit = 1 foot), the head tree,
// one body and one head, the personalities with their animation tags, and the body animations.

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "sample_gen/ini_text.h"
#include "sample_gen/q3d_builder.h"
#include "sample_gen/avatar_rig.h"
#include "sample_gen/sample_content.h"

namespace {

constexpr float PI = std::numbers::pi_v<float>;

// The narrator's body: a robe-like shirt, arms with hands and trousers on the default male skeleton.
void Add_Body(SampleSet& set, const Skeleton& s, const std::string& name) {
  const Q3DColor robe{70, 90, 150}, trim{200, 170, 90}, skin{210, 170, 140}, trousers{50, 50, 70};
  std::vector<std::pair<Q3DMesh, int>> parts;
  parts.push_back(Part(s, "SHIRT0", "SPINE", Make_Box({0, 0, 4.0f}, {0.8f, 1.3f, 1.8f}), Material("~s1", robe)));
  parts.push_back(Part(s, "ARM0", "LEFTUPPERARM", Make_Cylinder({0, 0.75f, 3.7f}, 0.18f, 1.0f, 8), Material("~s2", trim)));
  parts.push_back(Part(s, "ARM1", " LEFTFOREARM", Make_Cylinder({0, 0.75f, 2.8f}, 0.15f, 0.9f, 8), Material("~sk", skin)));
  parts.push_back(Part(s, "ARM2", "RIGHTUPPERARM", Make_Cylinder({0, -0.75f, 3.7f}, 0.18f, 1.0f, 8), Material("~s2", trim)));
  parts.push_back(Part(s, "ARM3", " RIGHTFOREARM", Make_Cylinder({0, -0.75f, 2.8f}, 0.15f, 0.9f, 8), Material("~sk", skin)));
  parts.push_back(Part(s, "PANT0", "PELVIS", Make_Box({0, 0, 3.0f}, {0.7f, 1.0f, 0.5f}), Material("~s1", trousers)));
  parts.push_back(Part(s, "PANT1", "LEFTTHIGH", Make_Cylinder({0, 0.3f, 1.5f}, 0.22f, 1.4f, 8), Material("~s1", trousers)));
  parts.push_back(Part(s, "PANT2", "LEFTCALF", Make_Cylinder({0, 0.3f, 0.0f}, 0.18f, 1.5f, 8), Material("~s2", trousers)));
  parts.push_back(Part(s, "PANT3", "RIGHTTHIGH", Make_Cylinder({0, -0.3f, 1.5f}, 0.22f, 1.4f, 8), Material("~s1", trousers)));
  parts.push_back(Part(s, "PANT4", "RIGHTCALF", Make_Cylinder({0, -0.3f, 0.0f}, 0.18f, 1.5f, 8), Material("~s2", trousers)));
  Add_Bound_Model(set, s, name, parts);
}

void Add_Head(SampleSet& set, const Skeleton& s, const std::string& name) {
  const Q3DColor skin{210, 170, 140};
  std::vector<std::pair<Q3DMesh, int>> parts;
  parts.push_back(Part(s, "HEAD0", "HEAD", Make_Ellipsoid({0, 0, 0.45f}, {0.38f, 0.32f, 0.45f}, 8, 12), Material("~sk", skin)));
  parts.push_back(Part(s, "HEAD1", "JAW", Make_Box({0.12f, 0, 0.12f}, {0.4f, 0.4f, 0.16f}), Material("~sk", skin)));
  Add_Eyes(s, parts);
  Add_Bound_Model(set, s, name, parts);
}

struct AnimDef {
  int Number;
  const char* Tags;  // the personality tags that name it, separated by blanks
  float Seconds;
  int Kind;  // 0 breathe, 1 bored, 2 talk, 3 walk on, 4 walk off, 5 wave, 6 nod, 7 walk
};

constexpr AnimDef ANIMS[] = {
    {1, "breathe1 breathe2 breathe3 breathe4 stand_still sit_breathe", 3.0f, 0},
    {2, "bored bored1 bored2 bored3 bored4", 4.0f, 1},
    {3, "talk1 talk2 talk3 talk4 talk5 idle_talk1 idle_talk2 idle_talk3 idle_talk4 idle_talk5 sit_talk1 sit_talk2 sit_talk3 sit_talk4 sit_talk5", 2.0f, 2},
    {4, "walk_on", 2.0f, 3},
    {5, "walk_off", 2.0f, 4},
    {6, "wave", 1.5f, 5},
    {7, "nod shrug", 1.5f, 6},
    {8, "walk_forward run_forward walk_backward sit_down stand_up", 2.0f, 7},
};
constexpr int ANIM_RATE = 20;

// One animation on one skeleton. Pivot 0 takes the object's transform, so root motion goes on
// skel_reference (pivot 1).
Q3DRawAnim Body_Anim(const Skeleton& s, const std::string& name, const AnimDef& def) {
  Q3DRawAnim a;
  a.Name = name;
  a.TreeName = s.Tree.Name;
  a.FrameRate = ANIM_RATE;
  a.NumFrames = static_cast<uint32_t>(def.Seconds * ANIM_RATE);
  const int n = static_cast<int>(a.NumFrames);
  const auto wave = [n](float cycles, float amount) {
    std::vector<float> v;
    for (int f = 0; f < n; ++f) v.push_back(amount * std::sin(2.0f * PI * cycles * float(f) / float(n)));
    return v;
  };
  const auto rotations = [n](Vec3 axis, float cycles, float amount) {
    std::vector<Quat> v;
    for (int f = 0; f < n; ++f) v.push_back(Axis_Angle(axis, amount * std::sin(2.0f * PI * cycles * float(f) / float(n))));
    return v;
  };
  const int reference = s.Tree.Find("skel_reference"), spine = s.Tree.Find("SPINE"), head = s.Tree.Find("K_HEAD");
  const int right_arm = s.Tree.Find("RIGHTUPPERARM"), left_thigh = s.Tree.Find("LEFTTHIGH"), right_thigh = s.Tree.Find("RIGHTTHIGH");
  switch (def.Kind) {
    case 0:
    case 1:
      a.Add_Rotation(spine, rotations({0, 1, 0}, 1.0f, def.Kind == 0 ? 0.03f : 0.08f));
      break;
    case 2:
      a.Add_Rotation(head, rotations({0, 1, 0}, 3.0f, 0.08f));
      a.Add_Rotation(right_arm, rotations({1, 0, 0}, 1.0f, 0.3f));
      break;
    case 3:
    case 4: {
      // Walk on from 6 feet to the side, or off to it; the legs swing as it goes.
      std::vector<float> y;
      for (int f = 0; f < n; ++f) {
        const float t = float(f) / float(n - 1);
        y.push_back(def.Kind == 3 ? -6.0f * (1.0f - t) : 6.0f * t);
      }
      a.Add_Translation(reference, 1, y);
      a.Add_Rotation(left_thigh, rotations({0, 1, 0}, 2.0f, 0.4f));
      a.Add_Rotation(right_thigh, rotations({0, 1, 0}, 2.0f, -0.4f));
      break;
    }
    case 5:
      a.Add_Rotation(right_arm, rotations({1, 0, 0}, 2.0f, 1.2f));
      break;
    case 6:
      a.Add_Rotation(head, rotations({0, 1, 0}, 2.0f, 0.25f));
      break;
    default:
      a.Add_Translation(reference, 2, wave(4.0f, 0.05f));
      a.Add_Rotation(left_thigh, rotations({0, 1, 0}, 2.0f, 0.4f));
      a.Add_Rotation(right_thigh, rotations({0, 1, 0}, 2.0f, -0.4f));
      break;
  }
  return a;
}

void Add_Personality(SampleSet& set, int number, bool female) {
  std::vector<PersonalityFileAnim> anims;
  for (const AnimDef& def : ANIMS) anims.push_back({def.Number, def.Tags});
  Add_Personality_File(set, number, female, female ? "Narrator (female)" : "Narrator (male)",
                       "A calm guide who greets new travellers.", anims);
}

// The face poses of one head tree, one frame per pose: HANIM00 the mouth (mood x 17 + closed or one
// of 16 visemes, on JAW), HANIM01 brows and lids (mood x 5, on BROW), HANIM02 the eyes (straight,
// left, full left, right, full right, on EYES).
void Add_Head_Poses(SampleSet& set, const Skeleton& head, const std::string& prefix) {
  const int jaw = head.Tree.Find("JAW"), brow = head.Tree.Find("BROW"), eyes = head.Tree.Find("EYES");
  for (int n = 0; n < 3; ++n) {
    Q3DRawAnim a;
    char name[64];
    std::snprintf(name, sizeof name, "%sHANIM%02d", prefix.c_str(), n);
    a.Name = name;
    a.TreeName = head.Tree.Name;
    a.FrameRate = 30;
    std::vector<Quat> poses;
    if (n == 0) {
      for (int mood = 0; mood < 4; ++mood) {
        for (int v = 0; v < 17; ++v) poses.push_back(Axis_Angle({0, 1, 0}, v == 0 ? 0.0f : 0.04f + 0.02f * float(v % 6) + 0.01f * float(mood)));
      }
    } else if (n == 1) {
      const float lift[5] = {0.0f, 0.12f, 0.05f, 0.15f, 0.1f};
      for (int mood = 0; mood < 4; ++mood) {
        for (float l : lift) poses.push_back(Axis_Angle({0, 1, 0}, -(l + 0.03f * float(mood == 1 ? -1 : mood))));
      }
    } else {
      for (float turn : {0.0f, 0.2f, 0.4f, -0.2f, -0.4f}) poses.push_back(Axis_Angle({0, 0, 1}, turn));
    }
    a.NumFrames = static_cast<uint32_t>(poses.size());
    a.Add_Rotation(n == 0 ? jaw : n == 1 ? brow : eyes, poses);
    ByteVector bytes;
    std::string error;
    const bool ok = Encode_Anim(a, bytes, &error);
    Add_Chunk_File(set, std::string(name) + ".q3d", ok, std::move(bytes), error);
  }
}

// The picking box every figure carries at skel_reference; hidden.
void Add_Collision_Box(SampleSet& set) {
  Q3DModel model;
  model.Name = "avcollision";
  model.Tree = Q3DTree("avcollision");
  Q3DMesh box = Make_Box({0, 0, 3.0f}, {2.0f, 2.0f, 6.0f});
  box.Name = "avcollision";
  box.Attributes = 0x1000;  // starts hidden
  model.Add_Part(box);
  Add_Model_File(set, model);
}

void Add_Lexicon(SampleSet& set) {
  IniText ini;
  ini.Put("LEXICON-0", "Phrase0", "hello").Put("LEXICON-0", "Phrase1", "hi").Put("LEXICON-0", "Phrase2", "welcome");
  ini.Put("LEXICON-1", "Phrase0", "yes").Put("LEXICON-1", "Phrase1", "yeah");
  ini.Put("LEXICON-2", "Phrase0", "maybe").Put("LEXICON-2", "Phrase1", "perhaps");
  const char* gestures[] = {"wave", "nod", "shrug"};
  for (int i = 0; i < 3; ++i) {
    const std::string s = "LEXICON-" + std::to_string(i);
    ini.Put(s, "ContextBegin", gestures[i]).Put(s, "ContextMiddle", "none").Put(s, "ContextEnd", "none");
    ini.Put(s, "ContextAlone", gestures[i]).Put(s, "ContextAlways", "none");
  }
  Add_Ini_File(set, "nlp\\lexicon00.ini", ini);
}

// Brow and eye keys of the talking and gesture animations ("ABANIMpp-nn.ini"): frames inside the
// animation (never its first or last), moods, brows and eyes by the names the face player knows.
void Add_Face_Keys(SampleSet& set, int personality) {
  for (const AnimDef& def : ANIMS) {
    if (def.Kind != 2 && def.Kind != 5 && def.Kind != 6) continue;
    const int frames = static_cast<int>(def.Seconds * ANIM_RATE);
    IniText ini;
    const char* moods[] = {"Mormal", "Happy", "Puzzled"};
    const char* brows[] = {"Open2", "Close1", "Wink"};
    const char* eyes[] = {"Left", "Straight", "Fullright"};
    for (int i = 0; i < 3; ++i) {
      char section[32];
      std::snprintf(section, sizeof section, "Index-%04d", i);
      ini.Put(section, "Frame", (i + 1) * frames / 4).Put(section, "Mood", moods[(i + def.Kind) % 3]);
      ini.Put(section, "Brow", brows[i]).Put(section, "Eye", eyes[(i + personality) % 3]);
    }
    char name[32];
    std::snprintf(name, sizeof name, "ABANIM%02d-%02d.ini", personality, def.Number);
    Add_Ini_File(set, name, ini);
  }
}

}  // namespace

void Add_Narrator(SampleSet& set) {
  const Skeleton male = Make_Skeleton("AMDEFAULTSKEL", 1.0f);
  const Skeleton female = Make_Skeleton("AFDEFAULTSKEL", 0.94f);
  Add_Tree_File(set, male.Tree);
  Add_Tree_File(set, female.Tree);
  const Skeleton male_head = Make_Head_Skeleton("AMHSKEL");
  const Skeleton female_head = Make_Head_Skeleton("AFHSKEL");
  Add_Tree_File(set, male_head.Tree);
  Add_Tree_File(set, female_head.Tree);
  Add_Body(set, male, "ANPCBODY000");
  Add_Head(set, male_head, "ANPCHEAD000");
  Add_Head_Poses(set, male_head, "AM");
  Add_Head_Poses(set, female_head, "AF");
  Add_Collision_Box(set);
  Add_Lexicon(set);
  Add_Personality(set, 0, false);
  Add_Personality(set, 1, true);
  Add_Face_Keys(set, 0);
  Add_Face_Keys(set, 1);
  // "AMDEFAULTSKEL.ABANIMpp-nn" and its female twin live in one file named after the part after the
  // period.
  for (int p = 0; p < 2; ++p) {
    for (const AnimDef& def : ANIMS) {
      char anim[32];
      std::snprintf(anim, sizeof anim, "ABANIM%02d-%02d", p, def.Number);
      ByteVector bytes;
      std::string error;
      bool ok = Encode_Anim(Body_Anim(male, anim, def), bytes, &error);
      ok = ok && Encode_Anim(Body_Anim(female, anim, def), bytes, &error);
      Add_Chunk_File(set, std::string(anim) + ".q3d", ok, std::move(bytes), error);
    }
  }
}
