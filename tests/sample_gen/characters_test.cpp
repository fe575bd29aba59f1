// The sample set's figures: avatardef.ini read by the project's avatar descriptions, and every model
// and picture its sections and the editor's selectors name.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "Qflib/ffactory.h"
#include "Tools/Pelloran/character_file.h"
#include "app/shared/avatar_desc.h"
#include "tests/support/report_capture.h"
#include "tests/sample_gen/sample_archive.h"
#include "sample_gen/sample_content.h"

namespace {

using namespace sample_test;

const char* const GENDER_CODE[2] = {"AM", "AF"};
const char RACE_LETTER[3] = {'T', 'O', 'K'};

bool Has(const std::string& name) {
  Bytes b;
  return SampleArchive::Get().Read(name, b) && !b.empty();
}

std::string Name(const char* format, const char* a, char b, int n) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b, n);
  return text;
}

// Reads avatardef.ini the way the program does: through the file factory, once, by name.
class AvatarDefaults : public ::testing::Test {
 protected:
  void SetUp() override {
    Previous = TheFileFactory;
    TheFileFactory = &SampleArchive::Get().Mix;
    AvatarDescClass::Release_Defaults_INI();
  }
  void TearDown() override {
    AvatarDescClass::Release_Defaults_INI();
    TheFileFactory = Previous;
  }
  FileFactoryClass* Previous = nullptr;
};

TEST_F(AvatarDefaults, EveryPlayerSectionLoadsWithoutAReportAndNamesExistingParts) {
  ReportCapture reports;
  for (int g = 0; g < 2; ++g) {
    for (int r = 0; r < 3; ++r) {
      for (int p = 0; p < 3; ++p) {
        const AvatarDescClass d(r, p, g);
        char section[64];
        ASSERT_TRUE(d.Get_Player_Section_Name(section, sizeof section));
        ASSERT_NE(AvatarDescClass::Get_Defaults_INI().Find_Section(section), nullptr) << section;
        EXPECT_EQ(d.gender, g) << section;
        const char* gc = GENDER_CODE[g];
        const char rc = RACE_LETTER[r];
        char body[32];
        std::snprintf(body, sizeof body, "%s%cBODY%02d%02d.q3d", gc, rc, d.body_type, d.pants_type);
        EXPECT_TRUE(Has(body)) << section << ": " << body;
        EXPECT_TRUE(Has(Name("%s%cHEAD%02d.q3d", gc, rc, d.head_type))) << section;
        EXPECT_TRUE(Has(Name("%s%cFACETEX%02d.tga", gc, rc, d.head_texture_num))) << section;
        char tattoo[32];
        std::snprintf(tattoo, sizeof tattoo, "ATATTOO%02d.tga", d.tattoo_texture_num);
        EXPECT_TRUE(Has(tattoo)) << section;
        // Number 0 means "none"; any other number names a model.
        for (const auto& [kind, n] : {std::pair<const char*, int>{"HAIR", d.hair_num}, {"BEARD", d.beard_num}, {"EAR", d.ear_num}, {"GOGGLE", d.goggle_num}}) {
          if (n != 0) {
            EXPECT_TRUE(Has(Name((std::string("%s%c") + kind + "%02d.q3d").c_str(), gc, rc, n))) << section << " " << kind;
          }
        }
        if (g == 1) {
          EXPECT_GE(d.hair_num, 1) << section;
          EXPECT_EQ(d.beard_num, 0) << section;
        }
        // Each default colour is what the palette gives at the section's position.
        const Vector2 at = d.Get_Hair_Offset();
        const Vec3Color hair = Palette_Pick("fa_avatar_color.tga", at.x, at.y);
        EXPECT_NEAR(d.hair_color.x, hair.R, 1e-4) << section;
        EXPECT_NEAR(d.hair_color.y, hair.G, 1e-4) << section;
        const Vector2 skin_at = d.Get_Skin_Offset();
        EXPECT_NEAR(d.skin_color.x, Palette_Pick("fa_skin_color.tga", skin_at.x, skin_at.y).R, 1e-4) << section;
        for (int i = 1; i <= 4; ++i) {
          const Vector3 body_scale = d.Get_Body_Morph_Scale(i), head_scale = d.Get_Head_Morph_Scale(i);
          for (float v : {body_scale.x, body_scale.y, body_scale.z, head_scale.y, head_scale.z}) {
            EXPECT_TRUE(v >= 0.8f && v <= 1.2f) << section << " morph " << i << ": " << v;
          }
        }
      }
    }
  }
  const AvatarDescClass narrator(AVATAR_TYPE_NARRATOR, nullptr);
  EXPECT_TRUE(Has("ANPCBODY000.q3d") && Has("ANPCHEAD000.q3d"));
  for (const char* preset : {"preset_guide", "preset_trader"}) {
    const AvatarDescClass d(AVATAR_TYPE_NAMED, preset);
    char body[32], head[32];
    std::snprintf(body, sizeof body, "ANPCBODY%03d.q3d", d.body_type);
    std::snprintf(head, sizeof head, "ANPCHEAD%03d.q3d", d.head_type);
    EXPECT_TRUE(Has(body) && Has(head)) << preset;
  }
  for (int t = 0; t < 4; ++t) {
    AvatarDescClass d;
    d.tattoo_texture_num = int8_t(t);
    bool movable = false;
    int scale = 0;
    d.Get_Facial_Feature_Info(movable, scale);
    EXPECT_GE(scale, 1) << t;
  }
  EXPECT_EQ(reports.Count(), 0u) << reports.Texts().front();
}

// Every style step of the editor finds its body, every head and selector finds its models and
// pictures, counted from 01 upwards as the selectors count them.
TEST(SampleFigures, EveryBodyHeadAndAttachmentIsThereForEveryRaceAndGender) {
  int bodies = 0;
  for (int g = 0; g < 2; ++g) {
    for (int r = 0; r < 3; ++r) {
      char prefix[4];
      std::snprintf(prefix, sizeof prefix, "%s%c", GENDER_CODE[g], RACE_LETTER[r]);
      for (int b = 0; b < 3; ++b) {
        for (int p = 0; p < 3; ++p) {
          char body[48];
          std::snprintf(body, sizeof body, "%sBODY%02d%02d.q3d", prefix, b, p);
          Bytes bytes;
          ASSERT_TRUE(SampleArchive::Get().Read(body, bytes)) << body;
          const Q3DContents c = Parse_Q3D(bytes);
          ASSERT_EQ(c.Models.size(), 1u) << body;
          EXPECT_EQ(c.Models[0].first, std::string(GENDER_CODE[g]) + "DEFAULTSKEL") << body;
          EXPECT_EQ(c.Meshes.size(), 11u) << body;  // torso, four arm pieces, neck, hips, four leg pieces
          ++bodies;
        }
      }
      for (const char* name : {"HEAD00", "HEAD01", "FACETEX00", "FACETEX01", "FACETEX02", "HAIR01", "EAR01", "GOGGLE01"}) {
        const std::string file = std::string(prefix) + name + (std::string(name).find("TEX") != std::string::npos ? ".tga" : ".q3d");
        EXPECT_TRUE(Has(file)) << file;
      }
      // A female's hair step looks for hair 01 and on; the first must exist.
      EXPECT_TRUE(Has(std::string(prefix) + "HAIR01.q3d")) << prefix;
      EXPECT_EQ(Has(std::string(prefix) + "BEARD01.q3d"), g == 0) << prefix;
    }
  }
  EXPECT_EQ(bodies, 54);
  EXPECT_EQ(Avatar_Attachment_Files().size(), 27u);
  for (const std::string& f : Avatar_Attachment_Files()) EXPECT_TRUE(Has(f)) << f;
  for (const char* f : {"ATATTOO00.tga", "ATATTOO03.tga", "avatar_shadow.q3d", "avcollision.q3d"}) EXPECT_TRUE(Has(f)) << f;
}

// The teleport effects: model, tree and animation of the lengths the figure's states expect.
TEST(SampleFigures, TeleportEffectsHaveTheirTreesAndAnimations) {
  const int frames[4] = {64, 20, 20, 10};  // 3.2, 1.0, 1.0 and 0.5 s at 20 frames a second
  for (int n = 1; n <= 4; ++n) {
    char model[32], tree[32], anim[32];
    std::snprintf(model, sizeof model, "av_tele%02d.q3d", n);
    std::snprintf(tree, sizeof tree, "av_tele%02da", n);
    std::snprintf(anim, sizeof anim, "Av_tele%02da-1.q3d", n);
    Bytes b;
    ASSERT_TRUE(SampleArchive::Get().Read(model, b)) << model;
    const Q3DContents c = Parse_Q3D(b);
    ASSERT_EQ(c.Models.size(), 1u);
    EXPECT_EQ(c.Models[0].first, tree);
    EXPECT_FALSE(Tree_Pivots(tree, c).empty()) << tree;
    ASSERT_TRUE(SampleArchive::Get().Read(anim, b)) << anim;
    EXPECT_EQ(Parse_Q3D(b).AnimTrees, std::vector<std::string>{tree});
    EXPECT_EQ(int(bytes::Get_LE32(&b[16 + 36])), frames[n - 1]) << anim;
  }
}

// Face keys: every key falls inside its animation (first and last frames are skipped by the face
// player) and names a mood, brow and eye it knows.
TEST(SampleFigures, FaceKeysFallInsideTheirAnimations) {
  const std::vector<std::string> moods = {"Mormal", "Angry", "Happy", "Puzzled"};
  const std::vector<std::string> brows = {"Open1", "Close1", "Open2", "Close2", "Wink"};
  const std::vector<std::string> eyes = {"Straight", "Left", "Fullleft", "Right", "Fullright"};
  int files = 0;
  for (const std::string& name : SampleArchive::Get().Names()) {
    if (name.rfind("ABANIM", 0) != 0 || name.substr(name.size() - 4) != ".ini") continue;
    ++files;
    Bytes anim;
    ASSERT_TRUE(SampleArchive::Get().Read(name.substr(0, name.size() - 4) + ".q3d", anim)) << name;
    const int frames = int(bytes::Get_LE32(&anim[16 + 36]));
    INIClass ini;
    ASSERT_TRUE(Load_Ini(name, ini));
    int keys = 0;
    for (; ini.Find_Section(("Index-000" + std::to_string(keys)).c_str()) != nullptr; ++keys) {
      const std::string s = "Index-000" + std::to_string(keys);
      const int frame = ini.Get_Int(s.c_str(), "Frame", -1);
      EXPECT_TRUE(frame > 0 && frame < frames - 1) << name << " " << s << ": frame " << frame << " of " << frames;
      EXPECT_NE(std::find(moods.begin(), moods.end(), Get(ini, s.c_str(), "Mood")), moods.end()) << name << " " << s;
      EXPECT_NE(std::find(brows.begin(), brows.end(), Get(ini, s.c_str(), "Brow")), brows.end()) << name << " " << s;
      EXPECT_NE(std::find(eyes.begin(), eyes.end(), Get(ini, s.c_str(), "Eye")), eyes.end()) << name << " " << s;
    }
    EXPECT_GT(keys, 0) << name;
  }
  EXPECT_GT(files, 0);
}

// The saved first slot beside the archive: the legacy size and checksum, and the project's loader
// takes it whole, with no report.
TEST(SampleFigures, SavedCharacterFixtureLoadsAsTheCreatorSavedIt) {
  const std::string folder = std::string(TESS_SAMPLE_DIR) + "/characters/";
  std::ifstream in(folder + "Avatar1.dat", std::ios::binary);
  const Bytes file((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(file.size(), size_t(CHARACTER_FILE_SIZE));
  // Only the first payload byte and the length enter the checksum: 194040 for a first byte "C".
  ASSERT_EQ(file[4], 'C');
  EXPECT_EQ(bytes::Get_LE32(file.data()), 194040u);
  CharacterInfoClass info;
  AvatarDescClass desc(AVATAR_TYPE_NAMED, nullptr);  // no defaults to look up
  ShipCustomizationClass ship;
  CharacterLabelClass label;
  ReportCapture reports;
  ASSERT_TRUE(Load_Character_File(folder.c_str(), 0, info, desc, ship, label));
  EXPECT_STREQ(desc.avatar_first_name, "Character #1");
  EXPECT_EQ(desc.race, 0);
  EXPECT_EQ(desc.profession, 0);
  EXPECT_EQ(desc.gender, 0);
  EXPECT_STREQ(ship.ShipName, "Dawn Runner");
  EXPECT_STREQ(label.Get_Text(), "A sample character");
  EXPECT_EQ(reports.Count(), 0u) << reports.Texts().front();
}

}  // namespace
