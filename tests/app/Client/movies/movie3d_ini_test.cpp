// "movie3d.ini" read into the movie viewer's plan: the [TEST] row or a built-in one, objects with and
// without a model, channels and random animation ids, the light file pick, and model indices that
// must name one of the models.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Qflib/bytesource.h"
#include "Qflib/ini.h"
#include "Qflib/random.h"
#include "app/Client/movies/movie3d_ini.h"
#include "tests/support/report_capture.h"

namespace {

// Parses the text while it is being constructed, so Ini is ready to read as soon as the object
// exists. The byte source is a local of the constructor and is gone afterwards; the tests work
// from Ini alone.
struct IniText {
  explicit IniText(const std::string& text) {
    BufferSourceClass source(text.data(), int(text.size()));
    Ini.Load(source);
  }
  INIClass Ini;
};

// Shared input for the first two tests. Play=2 leads to the key Movie2, whose list mixes commas, a
// space and a tab as separators. Three objects are named but only CARRIER and FIGHTER have a Mesh.
// Channels name animations, and those are looked up under DOCK\ANIM, so ARRIVE can serve several
// objects.
const char* const TWO_SHIPS =
    "[TEST]\nSection=DOCK\nPlay=2\n"
    "[DOCK]\nMovie2=CARRIER, nomesh\tFIGHTER\nLights=3\nLight0=light_a.ini\nLight1=light_b.ini\nLight2=\n"
    "Light=1\nShip=1\nCamera=0\n"
    "[DOCK\\CARRIER]\nMesh=carrier01\nChannel0=ARRIVE, HOLD\nChannel1=LIGHTS\n"
    "[DOCK\\nomesh]\nChannel0=ARRIVE\n"
    "[DOCK\\FIGHTER]\nMesh=fighter01\nChannel0=MISSING, ARRIVE\n"
    "[DOCK\\ANIM\\ARRIVE]\nAnimID=3, 5\nAnim3=carrier01.arrive\nAnim5=carrier01.arrive_b\nCycle=yes\n"
    "[DOCK\\ANIM\\HOLD]\nAnim0=carrier01.hold\nBackward=true\nDelete=1\n"
    "[DOCK\\ANIM\\LIGHTS]\nAnimID=7\nAnim7=carrier01.lights\n"
    "[DOCK\\ANIM\\MISSING]\nAnimID=4\n";

}  // namespace

TEST(Movie3DIni, TheTestRowPlaysItsMovieWithItsObjectsChannelsAndAnimations) {
  IniText file(TWO_SHIPS);
  RandomClass random(7);
  const Movie3DPlan plan = Read_Movie3D_Plan(file.Ini, 0, random);
  ASSERT_TRUE(plan.Loaded);
  EXPECT_EQ(plan.Row.Section, "DOCK");
  EXPECT_EQ(plan.Row.Movie, 2);
  // Index 0 marks a plan that came from the [TEST] row; the built-in rows are numbered from 1.
  EXPECT_EQ(plan.MovieIndex, 0);
  // The object without Mesh gets no model and no index.
  ASSERT_EQ(plan.Objects.size(), 2u);
  const Movie3DObject& carrier = plan.Objects[0];
  EXPECT_EQ(carrier.Mesh, "carrier01");
  EXPECT_EQ(carrier.ChannelCount, 2);
  // ChannelCount counts channels, while Animations is one flat list over them: ARRIVE and HOLD
  // from Channel0 plus LIGHTS from Channel1 make 3.
  ASSERT_EQ(carrier.Animations.size(), 3u);
  // AnimID=3, 5 is a list to draw one id from, so either result is right whatever the seed gives.
  EXPECT_TRUE(carrier.Animations[0].Key == 3 || carrier.Animations[0].Key == 5);
  EXPECT_TRUE(carrier.Animations[0].Cycle);
  // AnimID missing is "0".
  EXPECT_EQ(carrier.Animations[1].Key, 0);
  EXPECT_EQ(carrier.Animations[1].Name, "carrier01.hold");
  EXPECT_TRUE(carrier.Animations[1].Backward);
  EXPECT_TRUE(carrier.Animations[1].Delete);
  EXPECT_EQ(carrier.Animations[2].Channel, 1);
  EXPECT_EQ(carrier.Animations[2].Key, 7);
  // A missing Anim<id> skips the rest of that channel's list.
  EXPECT_TRUE(plan.Objects[1].Animations.empty());
  // Model indices count only objects with a Mesh: CARRIER is 0 and FIGHTER is 1. Were nomesh
  // counted, index 1 would name it instead.
  EXPECT_EQ(plan.LightIndex, 1);
  EXPECT_EQ(plan.ShipIndex, 1);
  EXPECT_EQ(plan.CameraIndex, 0);
  EXPECT_EQ(plan.SoundSection, "DOCK\\SFX");
}

TEST(Movie3DIni, RandomPicksAreEvenAndAnEmptyLightFallsBackToTheFirst) {
  IniText file(TWO_SHIPS);
  // One generator serves all 300 reads. Seeding a new one inside the loop would repeat the same
  // pick each time.
  RandomClass random(12345);
  std::map<int, int> ids;
  std::map<std::string, int> lights;
  for (int i = 0; i < 300; ++i) {
    const Movie3DPlan plan = Read_Movie3D_Plan(file.Ini, 0, random);
    ++ids[plan.Objects[0].Animations[0].Key];
    ++lights[plan.LightFile];
  }
  // The size must be checked before the lookups below, since operator[] on a map adds a missing
  // key with count 0.
  ASSERT_EQ(ids.size(), 2u);
  // An even draw gives about 150 of 300 to each id; the bound of 100 leaves room for chance.
  EXPECT_GT(ids[3], 100);
  EXPECT_GT(ids[5], 100);
  // Light2 is empty: its third of the picks goes to Light0.
  ASSERT_EQ(lights.size(), 2u);
  // Three light slots get about 100 picks each, so Light0 ends near 200 with the share of Light2,
  // and Light1 near 100.
  EXPECT_GT(lights["light_a.ini"], lights["light_b.ini"]);
  EXPECT_GT(lights["light_b.ini"], 60);
}

TEST(Movie3DIni, WithoutATestRowABuiltInRowIsPickedBySeed) {
  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"no [TEST]", "[LONDON]\nMovie0=A\n"},
      {"Section empty", "[TEST]\nSection=\nPlay=1\n"},
      {"Play missing", "[TEST]\nSection=DOCK\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IniText file(c.text);
    std::map<int, int> rows;
    RandomClass random(99);
    for (int i = 0; i < 200; ++i) {
      const Movie3DPlan plan = Read_Movie3D_Plan(file.Ini, 0, random);
      // These two checks are fatal so that Movie3D_Builtin_Row below is asked only for rows 1 to
      // 5.
      ASSERT_GE(plan.MovieIndex, 1);
      ASSERT_LE(plan.MovieIndex, 5);
      EXPECT_EQ(plan.Row.Section, Movie3D_Builtin_Row(plan.MovieIndex).Section);
      ++rows[plan.MovieIndex];
    }
    // With about 40 picks expected per row in 200 reads, each of the five should turn up.
    EXPECT_EQ(rows.size(), 5u);
    // The same seed picks the same row.
    RandomClass again(99), once(99);
    // Each read advances its generator, so the comparison needs two with the same seed. Sharing
    // one would compare consecutive draws.
    EXPECT_EQ(Read_Movie3D_Plan(file.Ini, 0, again).MovieIndex, Read_Movie3D_Plan(file.Ini, 0, once).MovieIndex);
  }
  IniText builtin("[JOVE]\nMovie0=MOON\n[JOVE\\MOON]\nMesh=moon01\n");
  RandomClass random(1);
  // Passing 4 instead of 0 yields the JOVE row here, and the plan counts as loaded because the
  // file holds its Movie0 list.
  const Movie3DPlan jove = Read_Movie3D_Plan(builtin.Ini, 4, random);
  EXPECT_TRUE(jove.Loaded);
  EXPECT_EQ(jove.Row.Section, "JOVE");
  ASSERT_EQ(jove.Objects.size(), 1u);
}

TEST(Movie3DIni, BadIndicesAndMissingMoviesGiveSafePlans) {
  struct Case {
    const char* name;
    const char* text;
    bool loaded;
    int32_t light, ship, camera;
    bool reported;
  };
  // An index of -1 means none. Without a Light key the light is 0 if a model exists and -1 if not,
  // both without a report. In the fourth row B has no Mesh, so 0 is the only valid index and 2, 7
  // and 99 are reported and dropped.
  const Case cases[] = {
      {"Movie missing", "[TEST]\nSection=S\nPlay=0\n", false, -1, -1, -1, false},
      {"Movie empty", "[TEST]\nSection=S\nPlay=0\n[S]\nMovie0= ,\t\n", false, -1, -1, -1, false},
      {"negative ship and camera are none", "[TEST]\nSection=S\nPlay=0\n[S]\nMovie0=A\nShip=-1\nCamera=-1\n[S\\A]\nMesh=m\n",
       true, 0, -1, -1, false},
      {"indices past the models", "[TEST]\nSection=S\nPlay=0\n[S]\nMovie0=A,B\nShip=2\nCamera=7\nLight=99\n[S\\A]\nMesh=m\n",
       true, -1, -1, -1, true},
      {"no model at all", "[TEST]\nSection=S\nPlay=0\n[S]\nMovie0=A\n[S\\A]\nChannel0=X\n", true, -1, -1, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportCapture reports;
    IniText file(c.text);
    RandomClass random(3);
    const Movie3DPlan plan = Read_Movie3D_Plan(file.Ini, 0, random);
    EXPECT_EQ(plan.Loaded, c.loaded);
    // A plan that did not load is checked no further, so the indices and the report flag in the
    // first two rows are not compared.
    if (!c.loaded) continue;
    EXPECT_EQ(plan.LightIndex, c.light);
    EXPECT_EQ(plan.ShipIndex, c.ship);
    EXPECT_EQ(plan.CameraIndex, c.camera);
    EXPECT_EQ(reports.Count() > 0, c.reported);
  }
}

TEST(Movie3DIni, LongSectionNamesAreCutAndPathsNeverOverflow) {
  // The section name is cut from 400 to 255 characters, which is why the file's own headers use
  // 255: the lookup after the cut has to find them. With the 300 character object name the joined
  // path has 255 + 1 + 300 = 556 characters.
  const std::string long_name(400, 'Q');
  const std::string object(300, 'O');
  IniText file("[TEST]\nSection=" + long_name + "\nPlay=0\n[" + std::string(255, 'Q') + "]\nMovie0=" + object + "\n[" +
               std::string(255, 'Q') + "\\" + object + "]\nMesh=m\n");
  RandomClass random(5);
  const Movie3DPlan plan = Read_Movie3D_Plan(file.Ini, 0, random);
  EXPECT_EQ(plan.Row.Section.size(), 255u);
  ASSERT_TRUE(plan.Loaded);
  ASSERT_EQ(plan.Objects.size(), 1u);
  EXPECT_EQ(plan.Objects[0].Name, object);

  ReportCapture reports;
  // The empty part is reported and skipped, leaving no doubled backslash in the path.
  EXPECT_EQ(Build_Section_Path("S", {"A", "", "B"}), "S\\A\\B");
  EXPECT_TRUE(reports.Has("str && *str"));
}

extern "C" int Tess_Fuzz_Movie3D_Ini(const uint8_t* data, size_t size);

TEST(Movie3DIniFuzzSeeds, SeedsAndTheirCutsRunClean) {
  // directory_iterator throws if this folder does not exist, so the corpus must be present
  // relative to TESS_TEST_DATA.
  const std::filesystem::path folder =
      std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "movie3d_ini";
  ReportCapture reports;
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ++seeds;
    EXPECT_EQ(Tess_Fuzz_Movie3D_Ini(b.data(), b.size()), 0);
    // Cuts start at 0, so the empty input is run too; a 40 byte seed is tried at 0, 17 and 34
    // bytes.
    for (size_t cut = 0; cut < b.size(); cut += 17) EXPECT_EQ(Tess_Fuzz_Movie3D_Ini(b.data(), cut), 0);
    std::vector<uint8_t> flipped = b;
    for (size_t i = 0; i < flipped.size(); i += 5) flipped[i] ^= 0x1D;
    EXPECT_EQ(Tess_Fuzz_Movie3D_Ini(flipped.data(), flipped.size()), 0);
  }
  // Without this check an empty folder would pass with nothing run.
  EXPECT_GT(seeds, 0);
}
