// The player figures and what avatardef.ini selects for them: bodies "{AM,AF}{T,O,K}BODYbbpp" for
// every shirt style b and trouser style p, heads "...HEADnn", the attachments (hair, beard, ears,
// goggles) bound to the head tree, face and tattoo pictures, the shadow and the teleport effects.
// Race changes proportions and colours, the styles change the shapes, so every file differs.

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "sample_gen/avatar_rig.h"
#include "sample_gen/ini_text.h"
#include "sample_gen/sample_content.h"
#include "sample_gen/screen_table.h"
#include "sample_gen/targa_writer.h"

namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr const char* GENDER_CODE[2] = {"AM", "AF"};
constexpr const char* GENDER_NAME[2] = {"male_", "female_"};
constexpr const char RACE_LETTER[3] = {'T', 'O', 'K'};
constexpr const char* RACE_NAME[3] = {"terran_", "ossimar_", "kaldri_"};
constexpr const char* PROFESSION_NAME[3] = {"warrior", "tradesman", "explorer"};

struct RaceLook {
  float Width;  // across the shoulders and hips
  Q3DColor Skin, Primary, Secondary;
};
constexpr RaceLook RACES[3] = {{1.0f, {214, 172, 140}, {60, 90, 160}, {170, 170, 180}},
                               {1.12f, {150, 176, 130}, {70, 120, 70}, {180, 140, 80}},
                               {0.92f, {176, 120, 110}, {150, 50, 50}, {60, 50, 60}}};

std::string Name(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Name(const char* format, ...) {
  char text[64];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// A body: SHIRT0 (torso), ARM0..ARM3 (upper arms in the secondary colour, forearms with the hands
// in skin), PANT0..PANT4 (hips, thighs, calves).
constexpr const char* CLOTH_TEXTURE = "avcloth.tga";

// Clothing: the cloth picture on stage 0 and the cloth reflection base on stage 1, with coordinates
// of its own that the reflection's grid mappers use.
std::pair<Q3DMesh, int> Cloth(std::pair<Q3DMesh, int> part) {
  Q3DMesh& m = part.first;
  m.Textures = {CLOTH_TEXTURE};
  m.Shaders = {Q3DShader::Opaque(true)};
  m.Stage1Texture = "env_cloth.tga";
  m.Stage1UVs = m.UVs;
  return part;
}

std::vector<std::pair<Q3DMesh, int>> Body_Parts(const Skeleton& s, const RaceLook& race, int shirt, int pants) {
  const float w = race.Width;
  std::vector<std::pair<Q3DMesh, int>> parts;
  Q3DMesh torso = shirt == 2 ? Make_Ellipsoid({0, 0, 4.1f}, {0.45f, 0.7f * w, 1.0f}, 6, 10) : Make_Box({0, 0, 4.0f}, {0.8f, 1.3f * w, 1.8f});
  if (shirt == 1) {
    // Shoulder pads.
    torso.Append(Make_Box({0, 0.7f * w, 4.8f}, {0.6f, 0.4f, 0.25f}));
    torso.Append(Make_Box({0, -0.7f * w, 4.8f}, {0.6f, 0.4f, 0.25f}));
  }
  parts.push_back(Cloth(Part(s, "SHIRT0", "SPINE", torso, Material("~s1", race.Primary))));
  const float arm_radius = shirt == 2 ? 0.22f : 0.18f;
  parts.push_back(Cloth(Part(s, "ARM0", "LEFTUPPERARM", Make_Cylinder({0, 0.75f, 3.7f}, arm_radius, 1.0f, 8), Material("~s2", race.Secondary))));
  parts.push_back(Part(s, "ARM1", " LEFTFOREARM", Make_Cylinder({0, 0.75f, 2.8f}, 0.15f, 0.9f, 8), Material("~sk", race.Skin)));
  // The neck, from inside the torso up into the skull (the torso ends 0.4 under the head's root):
  // without it the head floated over the shirt. It takes the skin colour as the forearms do, by its
  // name (an "ARM" part past the reshaped ones) and its material.
  parts.push_back(Part(s, "ARM5", "NECK", Make_Cylinder({0, 0, 4.75f}, 0.17f, 0.75f, 10), Material("~sk", race.Skin)));
  parts.push_back(Cloth(Part(s, "ARM2", "RIGHTUPPERARM", Make_Cylinder({0, -0.75f, 3.7f}, arm_radius, 1.0f, 8), Material("~s2", race.Secondary))));
  parts.push_back(Part(s, "ARM3", " RIGHTFOREARM", Make_Cylinder({0, -0.75f, 2.8f}, 0.15f, 0.9f, 8), Material("~sk", race.Skin)));
  const float leg = pants == 1 ? 0.28f : 0.22f;
  parts.push_back(Cloth(Part(s, "PANT0", "PELVIS", Make_Box({0, 0, 3.0f}, {0.7f, 1.0f * w, 0.5f}), Material("~s1", race.Secondary))));
  const auto calf = [&](float y) {
    Q3DMesh m = Make_Cylinder({0, y, 0.0f}, leg * 0.8f, 1.5f, 8);
    if (pants == 2) m.Append(Make_Box({0.1f, y, 0.3f}, {0.6f, 0.4f, 0.6f}));  // boots
    return m;
  };
  parts.push_back(Cloth(Part(s, "PANT1", "LEFTTHIGH", Make_Cylinder({0, 0.3f, 1.5f}, leg, 1.4f, 8), Material("~s1", race.Primary))));
  parts.push_back(Cloth(Part(s, "PANT2", "LEFTCALF", calf(0.3f), Material("~s2", race.Secondary))));
  parts.push_back(Cloth(Part(s, "PANT3", "RIGHTTHIGH", Make_Cylinder({0, -0.3f, 1.5f}, leg, 1.4f, 8), Material("~s1", race.Primary))));
  parts.push_back(Cloth(Part(s, "PANT4", "RIGHTCALF", calf(-0.3f), Material("~s2", race.Secondary))));
  return parts;
}

// A head: HEAD0 (skull with the face picture), HEAD1 (jaw), and the eyes, whose material 1 is the
// iris that takes the eye colour. Head 01 is longer and narrower than head 00.
std::vector<std::pair<Q3DMesh, int>> Head_Parts(const Skeleton& s, const RaceLook& race, int type, const std::string& face) {
  const float length = type == 0 ? 0.45f : 0.52f, width = type == 0 ? 0.32f : 0.28f;
  std::vector<std::pair<Q3DMesh, int>> parts;
  // The ellipsoid's pictures wrap from its +X side round to +X again, the middle of a picture on -X: the
  // skull is turned half round its upright axis so that the face picture's middle lies on the face (+X,
  // where the eyes look), not on the back of the head.
  Q3DMesh ellipsoid = Transformed(Make_Ellipsoid({0, 0, 0.45f}, {0.38f, width, length}, 8, 12), Axis_Angle({0, 0, 1}, PI), {0, 0, 0});
  auto skull = Part(s, "HEAD0", "HEAD", std::move(ellipsoid), Material("~sk", race.Skin));
  // The face on stage 0; the tattoo on stage 1 with coordinates of its own, blended by its alpha.
  skull.first.Textures.push_back(face);
  Q3DShader shader = Q3DShader::Opaque(true);
  shader.DetailColor = 7;
  skull.first.Shaders.push_back(shader);
  skull.first.Stage1Texture = "ATATTOO00.tga";
  skull.first.Stage1UVs = skull.first.UVs;
  parts.push_back(std::move(skull));
  parts.push_back(Part(s, "HEAD1", "JAW", Make_Box({0.12f, 0, 0.12f}, {0.4f, 0.4f, 0.16f}), Material("~sk", race.Skin)));
  Add_Eyes(s, parts);
  return parts;
}

// One attachment: its single part on the head tree. Hair and beard take the hair colour through
// their material 0.
std::pair<Q3DMesh, int> Attachment(const Skeleton& s, const std::string& kind, int number, bool female) {
  const Q3DColor hair{90, 60, 30}, metal{150, 150, 160}, skin{200, 160, 130};
  if (kind == "HAIR") {
    Q3DMesh m = Make_Ellipsoid({-0.04f, 0, 0.62f}, {0.42f, 0.36f, 0.34f}, 6, 12);
    if (number == 2) m.Append(Make_Cylinder({-0.42f, 0, female ? -0.1f : 0.3f}, 0.1f, female ? 0.7f : 0.3f, 8));  // a tail
    if (female) m.Append(Make_Box({-0.15f, 0, 0.3f}, {0.4f, 0.66f, 0.5f}));
    return Part(s, "HAIR0", "HEAD", m, Material("hair", hair));
  }
  if (kind == "BEARD") return Part(s, "BEARD0", "JAW", Make_Box({0.2f, 0, 0.05f}, {0.3f, 0.42f, 0.22f}), Material("hair", hair));
  if (kind == "EAR") {
    Q3DMesh m = Make_Ellipsoid({0, 0.33f, 0.45f}, {0.06f, 0.04f, 0.12f}, 4, 8);
    m.Append(Make_Ellipsoid({0, -0.33f, 0.45f}, {0.06f, 0.04f, 0.12f}, 4, 8));
    return Part(s, "EAR0", "HEAD", m, Material("ear", skin));
  }
  // Goggles: two short tubes along X in front of the eyes, and the strap.
  const Quat along_x = Axis_Angle({0, 1, 0}, PI / 2);
  Q3DMesh m = Transformed(Make_Cylinder({0, 0, 0}, 0.09f, 0.12f, 10), along_x, {0.33f, 0.12f, 0.45f});
  m.Append(Transformed(Make_Cylinder({0, 0, 0}, 0.09f, 0.12f, 10), along_x, {0.33f, -0.12f, 0.45f}));
  m.Append(Make_Box({0, 0, 0.45f}, {0.7f, 0.7f, 0.05f}));
  return Part(s, "GOGGLE0", "EYES", m, Material("goggle", metal));
}

uint8_t Mix(uint8_t a, uint8_t b, float t) { return static_cast<uint8_t>(std::lround(float(a) + (float(b) - float(a)) * t)); }

// A face picture (128 x 128) in the race's skin: brows and a mouth drawn where the head's front maps,
// and a pattern per variant (00 plain, 01 freckles, 02 cheek stripes).
ByteVector Face_Picture(const RaceLook& race, int variant) {
  ImageRGBA img(128, 128, {race.Skin.R, race.Skin.G, race.Skin.B, 255});
  const RGBA dark{40, 30, 30, 255};
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      RGBA& p = img.At(x, y);
      const float shade = 0.85f + 0.15f * float(y) / 127.0f;
      p = {Mix(0, p.R, shade), Mix(0, p.G, shade), Mix(0, p.B, shade), 255};
      if (variant == 1 && (x * 7 + y * 13) % 37 == 0 && y > 50 && y < 80) p = {150, 90, 60, 255};
      if (variant == 2 && y > 60 && y < 64 && (x % 32) < 10) p = {120, 40, 40, 255};
    }
  }
  // The brows just above the eyeballs (the head's own eyes), the mouth above the jaw.
  img.Fill_Rect(52, 48, 60, 51, dark);
  img.Fill_Rect(68, 48, 76, 51, dark);
  img.Fill_Rect(56, 80, 72, 83, {150, 60, 60, 255});
  return Encode_Targa(img, false);
}

// A tattoo (64 x 64 with alpha): 00 ring, 01 bands, 02 diamond, 03 dots.
ByteVector Tattoo_Picture(int n) {
  ImageRGBA img(64, 64, {20, 40, 90, 0});
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const float dx = float(x) - 31.5f, dy = float(y) - 31.5f, r = std::sqrt(dx * dx + dy * dy);
      bool ink = false;
      switch (n) {
        case 0: ink = r > 20 && r < 26; break;
        case 1: ink = (y / 6) % 2 == 0 && y > 10 && y < 54; break;
        case 2: ink = std::fabs(dx) + std::fabs(dy) < 24 && std::fabs(dx) + std::fabs(dy) > 16; break;
        default: ink = (x % 12 < 4) && (y % 12 < 4); break;
      }
      if (ink) img.At(x, y).A = 220;
    }
  }
  return Encode_Targa(img, true);
}

// The cloth picture (64 x 64): a light weave, so that the clothing's colours show through.
ByteVector Cloth_Picture() {
  ImageRGBA img(64, 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const uint8_t v = ((x / 2 + y / 2) % 2) ? 235 : 210;
      img.At(x, y) = {v, v, v, 255};
    }
  }
  return Encode_Targa(img, false);
}

// The seven palette positions of a player section (image coordinates) and the keys of the colours
// that they give.
struct PaletteSpot {
  const char* OffsetKey;
  const char* ColorKey;
  const char* Palette;
};
constexpr PaletteSpot SPOTS[7] = {{"HairOffset", "HairColor", "fa_avatar_color.tga"},
                                  {"EyeOffset", "EyeColor", "fa_avatar_color.tga"},
                                  {"SkinOffset", "SkinColor", "fa_skin_color.tga"},
                                  {"ShirtPrimaryOffset", "ShirtPrimaryColor", "fa_avatar_color.tga"},
                                  {"ShirtSecondaryOffset", "ShirtSecondaryColor", "fa_avatar_color.tga"},
                                  {"PantsPrimaryOffset", "PantsPrimaryColor", "fa_avatar_color.tga"},
                                  {"PantsSecondaryOffset", "PantsSecondaryColor", "fa_avatar_color.tga"}};

void Put_Player_Section(IniText& ini, int gender, int race, int profession) {
  const std::string s = std::string(GENDER_NAME[gender]) + RACE_NAME[race] + PROFESSION_NAME[profession];
  const bool female = gender == 1;
  ini.Put(s, "Gender", gender).Put(s, "BodyType", profession).Put(s, "PantsType", (profession + race) % 3);
  ini.Put(s, "HeadType", race % 2).Put(s, "HeadTextureNum", (race + profession) % 3).Put(s, "TattooTexture", profession);
  // Females always wear hair and never a beard.
  ini.Put(s, "HairNum", female ? 1 + profession % 2 : profession % 3).Put(s, "BeardNum", female ? 0 : (profession == 0 ? 1 : 0));
  ini.Put(s, "EarNum", race == 1 ? 1 : 0).Put(s, "GoggleNum", profession == 2 ? 1 : 0);
  ini.Put(s, "Personality", gender).Put(s, "NLP", 0);
  // Each colour is the palette's texel at the section's own position, as the editor would pick it.
  for (int i = 0; i < 7; ++i) {
    const float u = 0.1f + 0.11f * float(i) + 0.05f * float(profession), v = 0.2f + 0.2f * float(race) + 0.1f * float(gender);
    const Vec3Color c = Palette_Pick(SPOTS[i].Palette, u, v);
    ini.Put_Floats(s, SPOTS[i].OffsetKey, {u, v, 0.0f});
    ini.Put_Floats(s, SPOTS[i].ColorKey, {c.R, c.G, c.B});
  }
  ini.Put(s, "ShirtPrimaryMetal", profession == 1 ? 1 : -1).Put(s, "ShirtSecondaryMetal", -1);
  ini.Put(s, "PantsPrimaryMetal", -1).Put(s, "PantsSecondaryMetal", profession == 0 ? 0 : -1);
}

void Add_Defaults(SampleSet& set) {
  IniText ini;
  for (int g = 0; g < 2; ++g) {
    for (int r = 0; r < 3; ++r) {
      for (int p = 0; p < 3; ++p) Put_Player_Section(ini, g, r, p);
    }
  }
  ini.Put("narrator", "Gender", 0).Put("narrator", "BodyType", 0).Put("narrator", "PantsType", 0);
  ini.Put("narrator", "HeadType", 0).Put("narrator", "HeadTextureNum", 0).Put("narrator", "Personality", 0).Put("narrator", "NLP", 0);
  // Body morphs stretch (x, y, z); head morphs give the two head scales.
  for (int g = 0; g < 2; ++g) {
    for (int r = 0; r < 3; ++r) {
      const std::string s = std::string(GENDER_NAME[g]) + RACE_NAME[r] + "morph";
      const float d = 0.02f * float(r);
      ini.Put_Floats(s, "short_skinny", {0.85f, 0.85f, 0.9f + d}).Put_Floats(s, "short_fat", {1.15f, 1.15f, 0.9f + d});
      ini.Put_Floats(s, "tall_fat", {1.15f, 1.15f, 1.1f + d}).Put_Floats(s, "tall_skinny", {0.85f, 0.85f, 1.1f + d});
      ini.Put_Floats(s, "short_narrow", {0.9f, 0.85f, 1.0f}).Put_Floats(s, "short_wide", {0.9f, 1.15f, 1.0f});
      ini.Put_Floats(s, "long_wide", {1.1f, 1.15f, 1.0f}).Put_Floats(s, "long_narrow", {1.1f, 0.85f, 1.0f});
    }
  }
  const int movable[4] = {0, 1, 1, 0}, scale[4] = {1, 3, 2, 1};
  for (int t = 0; t < 4; ++t) {
    const std::string s = Name("FacialFeature-%02d", t);
    ini.Put(s, "Movable", movable[t]).Put(s, "Scale", scale[t]);
  }
  // Named figures (body and head "ANPC...001").
  for (const auto& [section, gender] : {std::pair<const char*, int>{"preset_guide", 0}, {"preset_trader", 1}}) {
    ini.Put(section, "Gender", gender).Put(section, "BodyType", 1).Put(section, "PantsType", 0).Put(section, "HeadType", 1);
    ini.Put(section, "HeadTextureNum", 1).Put(section, "Personality", gender).Put(section, "NLP", 0);
  }
  Add_Ini_File(set, "avatardef.ini", ini);
}

// A teleport effect: a spinning beam and a rising ring on the tree "<model>a", and its animation
// "<Model>a-1" of the given length.
void Add_Teleport(SampleSet& set, int n, float seconds) {
  const std::string model = Name("av_tele%02d", n), tree_name = model + "a";
  Skeleton s{Q3DTree(tree_name), {Vec3{}}};
  const int beam = s.Tree.Add("beam", 0);
  const int ring = s.Tree.Add("ring", 0);
  s.World = {Vec3{}, Vec3{}, Vec3{}};
  Add_Tree_File(set, s.Tree);
  const Q3DColor glow{static_cast<uint8_t>(80 + 40 * n), 200, 255};
  const auto light = [&](Q3DMesh m, const char* name) {
    m.Name = name;
    Q3DVertexMaterial mat;
    mat.Name = "glow";
    mat.Diffuse = {0, 0, 0};
    mat.Emissive = glow;
    mat.Opacity = 0.6f;
    m.Materials.push_back(mat);
    m.Shaders.push_back(Q3DShader::Alpha_Blend(false));
    return m;
  };
  std::vector<std::pair<Q3DMesh, int>> parts = {{light(Make_Cylinder({0, 0, 0}, 1.2f, 7.0f, 12), "beam"), beam},
                                               {light(Make_Disc({0, 0, 0}, 1.6f, 16), "ring"), ring}};
  Add_Bound_Model(set, s, model, parts);
  Q3DRawAnim a;
  a.Name = Name("Av_tele%02da-1", n);
  a.TreeName = tree_name;
  a.FrameRate = 20;
  a.NumFrames = static_cast<uint32_t>(std::lround(seconds * 20.0f));
  std::vector<Quat> spin;
  std::vector<float> rise;
  for (uint32_t f = 0; f < a.NumFrames; ++f) {
    const float t = a.NumFrames > 1 ? float(f) / float(a.NumFrames - 1) : 1.0f;
    spin.push_back(Axis_Angle({0, 0, 1}, 2.0f * PI * t));
    rise.push_back(6.5f * t);
  }
  a.Add_Rotation(beam, spin);
  a.Add_Translation(ring, 2, rise);
  ByteVector bytes;
  std::string error;
  const bool ok = Encode_Anim(a, bytes, &error);
  Add_Chunk_File(set, a.Name + ".q3d", ok, std::move(bytes), error);
}

// The poster's shadow: a dark translucent disc at the feet.
void Add_Shadow(SampleSet& set) {
  Q3DModel model;
  model.Name = "avatar_shadow";
  model.Tree = Q3DTree("avatar_shadow");
  Q3DMesh disc = Make_Disc({0, 0, 0.02f}, 1.4f, 20);
  disc.Name = "avatar_shadow";
  Q3DVertexMaterial mat;
  mat.Name = "shadow";
  mat.Diffuse = {0, 0, 0};
  mat.Ambient = {0, 0, 0};
  mat.Opacity = 0.45f;
  disc.Materials.push_back(mat);
  disc.Shaders.push_back(Q3DShader::Alpha_Blend(false));
  model.Add_Part(disc);
  Add_Model_File(set, model);
}

}  // namespace

const std::vector<std::string>& Avatar_Attachment_Files() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> v;
    for (int g = 0; g < 2; ++g) {
      for (int r = 0; r < 3; ++r) {
        for (const char* kind : {"HAIR01", "HAIR02", "EAR01", "GOGGLE01", "BEARD01"}) {
          if (g == 1 && std::string(kind) == "BEARD01") continue;
          v.push_back(Name("%s%c%s.q3d", GENDER_CODE[g], RACE_LETTER[r], kind));
        }
      }
    }
    return v;
  }();
  return files;
}

void Add_Avatars(SampleSet& set) {
  set.Note("figures: boxes, cylinders and ellipsoids on the default skeletons; no skinning, no level of detail");
  Add_Defaults(set);
  for (int g = 0; g < 2; ++g) {
    const bool female = g == 1;
    const Skeleton body = Make_Skeleton(Name("%sDEFAULTSKEL", GENDER_CODE[g]), female ? 0.94f : 1.0f);
    const Skeleton head = Make_Head_Skeleton(Name("%sHSKEL", GENDER_CODE[g]));
    // The bodies' bounds, which the editor's and the poster's cameras frame: a box about the figure's
    // middle (3.4 up), reaching well past it, so that the editor's whole-figure view (from three
    // bounding radii, raised 2.5) holds the figure head to feet with room under the feet, and its
    // close-up (from three quarters of a radius, at the head's height) the head and shoulders.
    const float scale = female ? 0.94f : 1.0f;
    const Q3DBounds bounds{Vec3{0, 0, 3.4f} * scale, Vec3{2.25f, 2.25f, 6.8f} * scale};
    for (int r = 0; r < 3; ++r) {
      const std::string prefix = Name("%s%c", GENDER_CODE[g], RACE_LETTER[r]);
      for (int shirt = 0; shirt < 3; ++shirt) {
        for (int pants = 0; pants < 3; ++pants) {
          Add_Bound_Model(set, body, Name("%sBODY%02d%02d", prefix.c_str(), shirt, pants), Body_Parts(body, RACES[r], shirt, pants), &bounds);
        }
      }
      for (int type = 0; type < 2; ++type) {
        Add_Bound_Model(set, head, Name("%sHEAD%02d", prefix.c_str(), type), Head_Parts(head, RACES[r], type, prefix + "FACETEX00.tga"));
      }
      for (int face = 0; face < 3; ++face) set.Add(Name("%sFACETEX%02d.tga", prefix.c_str(), face), Face_Picture(RACES[r], face));
      for (const auto& [kind, count] : {std::pair<const char*, int>{"HAIR", 2}, {"BEARD", female ? 0 : 1}, {"EAR", 1}, {"GOGGLE", 1}}) {
        for (int n = 1; n <= count; ++n) {
          Add_Bound_Model(set, head, Name("%s%s%02d", prefix.c_str(), kind, n), {Attachment(head, kind, n, female)});
        }
      }
    }
    // The named figures' body and head.
    if (!female) {
      Add_Bound_Model(set, body, "ANPCBODY001", Body_Parts(body, RACES[1], 1, 2), &bounds);
      Add_Bound_Model(set, head, "ANPCHEAD001", Head_Parts(head, RACES[1], 1, "AMOFACETEX01.tga"));
    }
  }
  for (int t = 0; t < 4; ++t) set.Add(Name("ATATTOO%02d.tga", t), Tattoo_Picture(t));
  set.Add(CLOTH_TEXTURE, Cloth_Picture());
  Add_Shadow(set);
  const float seconds[4] = {3.2f, 1.0f, 1.0f, 0.5f};
  for (int n = 1; n <= 4; ++n) Add_Teleport(set, n, seconds[n - 1]);
}
