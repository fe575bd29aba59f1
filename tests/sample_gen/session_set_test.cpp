// The game session's sample set as the build wrote it (SESSION.MIX beside SAMPLE.MIX), read back
// through the project's archive, chunk, INI and spline readers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <strings.h>
#include <vector>

#include "Qflib/ini.h"
#include "app/shared/spln_db.h"
#include "engine/math/curve.h"
#include "tests/support/temp_dir.h"
#include "tests/sample_gen/sample_archive.h"
#include "sample_gen/sample_content.h"

namespace {

using namespace sample_test;

SampleArchive& Session() { return SampleArchive::Session(); }

std::string Upper(std::string s) {
  for (char& c : s) c = char(toupper(static_cast<unsigned char>(c)));
  return s;
}

// Nothing the session set holds may also be in the creator's archive: the loader opens both, and
// one copy of a name would hide the other.
TEST(SessionSet, ArchiveSitsBesideTheCreatorsAndSharesNoName) {
  const std::vector<std::string> names = Session().Names();
  EXPECT_GT(names.size(), 30u);
  std::set<std::string> creator;
  for (const std::string& n : SampleArchive::Get().Names()) creator.insert(Upper(n));
  for (const std::string& n : names) {
    EXPECT_EQ(creator.count(Upper(n)), 0u) << n << " is in both archives";
    Bytes b;
    EXPECT_TRUE(Session().Read(n, b) && !b.empty()) << n;
  }
  for (const char* required : {"settings.ini", "stars.ini", "orbital0001.ini", "splines.wsd", "land0001.ini", "land0001.pgm",
                               "land0001.tga", "gas0001.ini", "basset.ini", "cbasset.ini", "sbasset.ini", "effect.ini", "rs.ini",
                               "map_load00.q3d", "tbar01.q3d", "cskill_t.ini", "cskill_ex_t.ini", "cskill_ability_t.ini",
                               "cskill_ability_ex_t.ini", "action.ini", "cfaction_t.ini", SESSION_ITEMS_FILE}) {
    Bytes b;
    EXPECT_TRUE(Session().Read(required, b)) << required;
  }
}

// Every model has the bones its table names; every bone index of "cbasset.ini" is that bone's index
// in the model's tree; every base asset names a model of the set; every texture a model draws is there.
TEST(SessionSet, EveryModelHasItsTablesBones) {
  std::map<std::string, std::vector<std::string>> trees;
  for (const RequiredModel& m : Session_Models()) {
    Bytes b;
    ASSERT_TRUE(Session().Read(m.File, b)) << m.File;
    const Q3DContents c = Parse_Q3D(b);
    EXPECT_EQ(c.Error, "") << m.File;
    ASSERT_FALSE(c.Models.empty()) << m.File;
    const std::vector<std::string>& pivots = c.Trees.at(c.Models.front().first);
    trees[m.File] = pivots;
    for (const std::string& bone : m.Bones)
      EXPECT_NE(std::find(pivots.begin(), pivots.end(), bone), pivots.end()) << m.File << " lacks " << bone;
    for (const std::string& texture : c.Textures) {
      Bytes t;
      EXPECT_TRUE(Session().Read(texture, t)) << m.File << " draws " << texture << ", which the set lacks";
    }
  }
  INIClass basset, cbasset, sbasset;
  ASSERT_TRUE(Load_Ini("basset.ini", basset, Session()));
  ASSERT_TRUE(Load_Ini("cbasset.ini", cbasset, Session()));
  ASSERT_TRUE(Load_Ini("sbasset.ini", sbasset, Session()));
  for (int id : {309, 1020, 1141, SESSION_ASSET_SHIP, SESSION_ASSET_STATION, SESSION_ASSET_SUN, SESSION_ASSET_EFFECT, 1559, 1560, 1855}) {
    const std::string section = "BASE-" + std::to_string(id);
    const std::string file = Get(basset, section.c_str(), "FILE");
    ASSERT_EQ(trees.count(file), 1u) << section << " names " << file;
    EXPECT_EQ(Get(basset, section.c_str(), "NAME") + ".q3d", file);
    EXPECT_GT(cbasset.Get_Float(section.c_str(), "Radius", 0.0f), 0.0f) << section;
    EXPECT_FALSE(Get(sbasset, section.c_str(), "CollisionRep").empty()) << section;
    const std::vector<std::string>& pivots = trees[file];
    int mounts = 0;
    for (;; ++mounts) {
      char name[64];
      std::snprintf(name, sizeof name, "%s/Mount%02d", section.c_str(), mounts);
      if (cbasset.Find_Section(name) == nullptr) break;
      const std::string bone = Get(cbasset, name, "BoneName");
      const int index = cbasset.Get_Int(name, "BoneIndex", -1);
      ASSERT_TRUE(index >= 1 && index < int(pivots.size())) << name;
      EXPECT_EQ(pivots[size_t(index)], bone) << name;
      // The carried parts' form names the same bone first.
      char key[16];
      std::snprintf(key, sizeof key, "Mount%d", mounts);
      EXPECT_EQ(std::atoi(Get(cbasset, section.c_str(), key).c_str()), index) << section << " " << key;
    }
    const int wanted = id == SESSION_ASSET_SHIP ? 5 : id == SESSION_ASSET_STATION ? 2 : 0;
    EXPECT_EQ(mounts, wanted) << section;
  }
  INIClass decals;
  ASSERT_TRUE(Load_Ini("proj_dec.ini", decals, Session()));
  for (const char* kind : {"Decal000", "Decal001"}) {
    Bytes t;
    EXPECT_TRUE(Session().Read(Get(decals, kind, "Texture"), t)) << kind;
    EXPECT_GT(decals.Get_Float(kind, "BaseSize", 0.0f), 0.0f) << kind;
  }
  INIClass effect, rs;
  ASSERT_TRUE(Load_Ini("effect.ini", effect, Session()));
  EXPECT_EQ(Get(effect, "EFFECT-362", "EffectClass"), "RObjEffect");
  EXPECT_EQ(effect.Get_Int("EFFECT-362", "BaseAssetID", -1), SESSION_ASSET_EFFECT);
  ASSERT_TRUE(Load_Ini("rs.ini", rs, Session()));
  EXPECT_EQ(trees.count(Get(rs, "0\\STATE0", "FILE")), 1u);
}

// The sector: the orbital file's sun is a base asset, and every colour set it names (its defaults
// included) loads from splines.wsd through the spline database; the land's maps are 64 x 64.
TEST(SessionSet, SectorFilesNameWhatTheSetHolds) {
  INIClass orbital, stars, settings, land;
  ASSERT_TRUE(Load_Ini("orbital0001.ini", orbital, Session()));
  ASSERT_TRUE(Load_Ini("stars.ini", stars, Session()));
  ASSERT_TRUE(Load_Ini("settings.ini", settings, Session()));
  ASSERT_TRUE(Load_Ini("land0001.ini", land, Session()));
  EXPECT_EQ(orbital.Get_Int("ORBITALS", "NUM_ORBITALS", 0), 1);
  EXPECT_EQ(orbital.Get_Int("ORBITAL000", "OBJECT", -1), SESSION_ASSET_SUN);

  Bytes wsd;
  ASSERT_TRUE(Session().Read("splines.wsd", wsd));
  SplineDatabase splines;
  ASSERT_TRUE(splines.Load_From_Memory("splines.wsd", wsd.data(), wsd.size()));
  const std::string sets[] = {Get(orbital, "ORBITALS", "LIGHTCOLOR"), Get(orbital, "ORBITALS", "SKYCOLOR"),
                              Get(orbital, "ORBITALS", "SKYEMISSIVE"), Get(orbital, "ORBITAL000", "LIGHTINTENSITY"),
                              Get(orbital, "ORBITAL000", "SKYINTENSITY")};
  EXPECT_EQ(sets[0], "LightColor.Earth");
  EXPECT_EQ(sets[1], "SkyColor.Earth");
  EXPECT_EQ(sets[2], "SkyEmissive.Default");
  for (const std::string& set : sets) {
    Curve1DClass *r = nullptr, *g = nullptr, *b = nullptr;
    ASSERT_TRUE(splines.Get_Colour_Curves(set.c_str(), &r, &g, &b)) << set;
    ASSERT_TRUE(r != nullptr && g != nullptr && b != nullptr) << set;
    float night = -1, noon = -1;
    r->Evaluate(0.0f, &night);
    r->Evaluate(0.5f, &noon);
    EXPECT_GE(noon, night) << set << ": brighter at noon";
  }

  for (const char* picture : {"stars01.tga", "debris01.tga"}) {
    Bytes b;
    EXPECT_TRUE(Session().Read(picture, b)) << picture;
  }
  EXPECT_EQ(Get(stars, "Default\\0", "Texture"), "stars01.tga");
  EXPECT_EQ(Get(settings, "Debris00", "Texture"), "debris01.tga");

  Bytes pgm, tga;
  ASSERT_TRUE(Session().Read(Get(land, "HEIGHTMAP", "HEIGHT_MAP"), pgm));
  ASSERT_TRUE(Session().Read(Get(land, "LAND", "COLOR_MAP"), tga));
  const std::string text(pgm.begin(), pgm.end());
  int w = 0, h = 0, top = 0;
  char comment[64] = {};
  ASSERT_EQ(std::sscanf(text.c_str(), "P2\n# %63[^\n]\n%d %d\n%d", comment, &w, &h, &top), 4);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 64);
  EXPECT_EQ(top, 255);
  ASSERT_GE(tga.size(), 18u);
  EXPECT_EQ(tga[12] | tga[13] << 8, 64);
  EXPECT_EQ(tga[14] | tga[15] << 8, 64);
}

// The tables: skills by index with their sections, abilities naming skills, actions without gaps
// with their icons, the factions, and item templates whose icons are there.
TEST(SessionSet, TablesNameWhatTheyUse) {
  INIClass skills, abilities, actions, factions, items;
  ASSERT_TRUE(Load_Ini("cskill_t.ini", skills, Session()));
  ASSERT_TRUE(Load_Ini("cskill_ability_t.ini", abilities, Session()));
  ASSERT_TRUE(Load_Ini("action.ini", actions, Session()));
  ASSERT_TRUE(Load_Ini("cfaction_t.ini", factions, Session()));
  ASSERT_TRUE(Load_Ini(SESSION_ITEMS_FILE, items, Session()));
  std::set<std::string> skill_names;
  for (int i = 0;; ++i) {
    const std::string name = Get(skills, "All Skills", std::to_string(i).c_str());
    if (name.empty()) break;
    skill_names.insert(name);
    EXPECT_NE(skills.Find_Section(name.c_str()), nullptr) << name;
    Bytes icon;
    EXPECT_TRUE(Session().Read(Get(skills, name.c_str(), "Icon"), icon)) << name;
  }
  EXPECT_EQ(skill_names.size(), 3u);
  for (const char* list : {"Activated Abilities", "Passive Abilities"}) {
    ASSERT_NE(abilities.Find_Section(list), nullptr) << list;
  }
  for (const std::string ability : {"Focused Beam", "Haggle"}) {
    EXPECT_EQ(skill_names.count(Get(abilities, ability.c_str(), "Skill")), 1u) << ability;
    EXPECT_GE(abilities.Get_Int(ability.c_str(), "MinLevel", 0), 1) << ability;
  }
  int count = 0;
  for (;; ++count) {
    char section[16];
    std::snprintf(section, sizeof section, "Action%04d", count);
    if (actions.Find_Section(section) == nullptr) break;
    Bytes icon;
    EXPECT_TRUE(Session().Read(Get(actions, section, "Texture"), icon)) << section;
  }
  EXPECT_EQ(count, 3);
  EXPECT_EQ(Get(factions, "FACTION_TERRAN", "Name"), "Terran Alliance");
  for (const SessionItem& item : Session_Items()) {
    const std::string section = "ITEM-" + std::to_string(item.Id);
    EXPECT_EQ(Get(items, section.c_str(), "Info"), item.Info);
    Bytes icon;
    EXPECT_TRUE(Session().Read(Get(items, section.c_str(), "Icon"), icon)) << section;
  }
}

// The ambience files of the sector and of the bridge: every looping and every random entry names a
// sound that sounds.ini defines (the sound library plays nothing else) with its file in one of the two
// archives; the drones loop. The sector's bands are its two sections with a top height.
TEST(SessionSet, AmbienceNamesSoundsThatPlay) {
  INIClass sounds, sector, bridge;
  ASSERT_TRUE(Load_Ini("sounds.ini", sounds));
  ASSERT_TRUE(Load_Ini("sectorsounds" + std::to_string(SESSION_AMBIENCE_SECTOR) + ".ini", sector, Session()));
  ASSERT_TRUE(Load_Ini("bridgesounds.ini", bridge, Session()));
  EXPECT_FLOAT_EQ(sector.Get_Float("Low", "MaxElevation", 0.0f), SESSION_AMBIENCE_LOW_TOP);
  EXPECT_FLOAT_EQ(sector.Get_Float("High", "MaxElevation", 0.0f), SESSION_AMBIENCE_HIGH_TOP);
  int entries = 0;
  for (INIClass* ambience : {&sector, &bridge}) {
    for (INISectionClass* section = ambience->First_Section(); section != nullptr; section = section->Next_Section()) {
      for (int n = 1; n <= 16; ++n) {
        for (const char* kind : {"LoopingAmbient", "NonLoopingAmbient"}) {
          const std::string key = kind + std::to_string(n);
          const std::string name = Get(*ambience, section->Get_Name(), key.c_str());
          if (name.empty()) continue;
          ++entries;
          const std::string file = Get(sounds, name.c_str(), "SoundFilename");
          Bytes b;
          EXPECT_TRUE(!file.empty() && (SampleArchive::Get().Read(file, b) || Session().Read(file, b)))
              << section->Get_Name() << " " << key << " names " << name;
          if (kind[0] == 'L') {
            EXPECT_EQ(sounds.Get_Int(name.c_str(), "SoundLoopCount", 1), 0) << name << " loops";
          }
        }
      }
    }
  }
  EXPECT_EQ(entries, 9) << "three in the sector, two on each race's bridge";
}

}  // namespace

// The windows with scroll bars carry the ends of their tracks, and the scroll bar's parts are in the
// set: the thumb with its stretching animation (a file of its own, as the engine loads it on demand)
// and the two arrows.
TEST(SessionSet, ScrollBarWindowsCarryTheirTrackEnds) {
  const std::pair<const char*, const char*> windows[] = {{"VAULT00.q3d", "slider_00"}, {"TSI04A.q3d", "slider_01"}, {"ce02a.q3d", "slider_00"},
                                                         {"PSI09A.q3d", "slider_00"}};
  for (const auto& [file, slider] : windows) {
    Bytes b;
    ASSERT_TRUE(Session().Read(file, b)) << file;
    const Q3DContents c = Parse_Q3D(b);
    ASSERT_FALSE(c.Models.empty()) << file;
    const std::vector<std::string>& pivots = c.Trees.at(c.Models.front().first);
    for (const char* end : {"_min", "_max"})
      EXPECT_NE(std::find(pivots.begin(), pivots.end(), std::string(slider) + end), pivots.end()) << file << " lacks " << slider << end;
  }
  for (const char* part : {"slider_vert.q3d", "slider_vert-1.q3d", "slider_up.q3d", "slider_dn.q3d"}) {
    Bytes b;
    EXPECT_TRUE(Session().Read(part, b)) << part;
  }
}
