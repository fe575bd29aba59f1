// The generated sample set, as the build made it: read back through the project's archive, chunk
// and INI readers. And the generator program itself: same bytes on every run, and failures that
// leave no partial archive.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <tuple>
#include <vector>

#include "Qflib/bytesource.h"
#include "Qflib/chunkio.h"
#include "Qflib/crc.h"
#include "Qflib/ffactory.h"
#include "Qflib/ini.h"
#include "Qflib/mixfile.h"
#include "app/Client/interface/font32bit.h"
#include "platform/kernel/byte_order.h"
#include "tests/support/temp_dir.h"
#include "tests/sample_gen/sample_archive.h"
#include "sample_gen/memory_file.h"
#include "sample_gen/sample_content.h"
#include "sample_gen/thumbnail_store.h"

extern char** environ;

namespace {

using namespace sample_test;

TEST(SampleSet, ArchiveHoldsEveryRequiredNameAndNoneIsEmpty) {
  ASSERT_TRUE(SampleArchive::Get().Mix.Is_Valid()) << "no archive in " << TESS_SAMPLE_DIR;
  for (const std::string& name : Required_Files()) {
    Bytes b;
    EXPECT_TRUE(SampleArchive::Get().Read(name, b)) << name;
    EXPECT_FALSE(b.empty()) << name;
  }
  // Every name of the table is an entry; every entry is listed in the manifest with its size and CRC.
  std::ifstream in(std::string(TESS_SAMPLE_DIR) + "/manifest.txt");
  const std::string manifest(std::istreambuf_iterator<char>(in), {});
  const std::vector<std::string> names = SampleArchive::Get().Names();
  EXPECT_EQ(int(names.size()), SampleArchive::Get().Mix.Entry_Count());
  for (const std::string& name : names) {
    Bytes b;
    ASSERT_TRUE(SampleArchive::Get().Read(name, b)) << name;
    char line[64];
    std::snprintf(line, sizeof line, "\t%zu\t%08x\n", b.size(), CRC_Memory(b.data(), b.size()));
    EXPECT_NE(manifest.find(name + line), std::string::npos) << name;
  }
}

// Every triangle turns its front the way its normals point, so no face is culled from the side it
// shows (a quad stood up by a mirroring turn would face in and vanish).
TEST(SampleSet, EveryMeshFacesTheWayItsNormalsPoint) {
  int meshes = 0;
  for (const std::string& name : SampleArchive::Get().Names()) {
    if (name.size() < 4 || name.substr(name.size() - 4) != ".q3d") continue;
    Bytes b;
    ASSERT_TRUE(SampleArchive::Get().Read(name, b));
    const Q3DContents c = Parse_Q3D(b);
    meshes += int(c.Meshes.size());
    for (const auto& [mesh, count] : c.BackWound) ADD_FAILURE() << name << ": " << mesh << " has " << count << " triangles wound against its normals";
  }
  EXPECT_GT(meshes, 100);
}

TEST(SampleSet, EveryModelParsesWithTheBonesItsUsersNeed) {
  int models = 0, textures = 0;
  for (const std::string& name : SampleArchive::Get().Names()) {
    if (name.size() < 4 || name.substr(name.size() - 4) != ".q3d") continue;
    ++models;
    Bytes b;
    ASSERT_TRUE(SampleArchive::Get().Read(name, b));
    const Q3DContents c = Parse_Q3D(b);
    EXPECT_EQ(c.Error, "") << name;
    for (const auto& [tree, pivots] : c.Models) {
      const std::vector<std::string> tree_pivots = Tree_Pivots(tree, c);
      ASSERT_FALSE(tree_pivots.empty()) << name << ": no tree " << tree;
      for (int p : pivots) EXPECT_LT(p, int(tree_pivots.size())) << name;
    }
    for (const std::string& tree : c.AnimTrees) EXPECT_FALSE(Tree_Pivots(tree, c).empty()) << name << ": no tree " << tree;
    for (const auto& [mesh, vertices] : c.Meshes) EXPECT_GT(vertices, 0) << mesh;
    for (const std::string& texture : c.Textures) {
      ++textures;
      Bytes t;
      EXPECT_TRUE(SampleArchive::Get().Read(texture, t)) << name << " draws " << texture << ", which the set lacks";
    }
  }
  EXPECT_GT(models, 0);
  EXPECT_GT(textures, 100);
  for (const RequiredModel& m : Required_Models()) {
    Bytes b;
    ASSERT_TRUE(SampleArchive::Get().Read(m.File, b)) << m.File;
    const Q3DContents c = Parse_Q3D(b);
    const std::string tree = c.Models.empty() ? c.Trees.begin()->first : c.Models.front().first;
    const std::vector<std::string> pivots = Tree_Pivots(tree, c);
    for (const std::string& bone : m.Bones) {
      EXPECT_NE(std::find(pivots.begin(), pivots.end(), bone), pivots.end()) << m.File << " lacks " << bone;
    }
  }
}

// A 32-bit Targa of the set as the font loader gets it (4 bits of alpha), rows from the top.
FontImage Font_Picture(const Bytes& b) {
  if (b.size() < 18 || b[2] != 2 || b[16] != 32) return FontImage();
  const int w = bytes::Get_LE16(&b[12]), h = bytes::Get_LE16(&b[14]);
  if (b.size() < 18u + size_t(w) * size_t(h) * 4u) return FontImage();
  const bool top_down = (b[17] & 0x20) != 0;
  std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4u);
  for (int y = 0; y < h; ++y) {
    const int row = top_down ? y : h - 1 - y;
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &b[18 + (size_t(row) * size_t(w) + size_t(x)) * 4];  // B, G, R, A
      uint8_t* q = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
      q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = p[3];
    }
  }
  return FontImage::From_RGBA(w, h, rgba.data());
}

// The gaps between the ink of a drawn string: runs of columns where no pixel reaches `alpha`.
std::vector<int> Ink_Gaps(const FontImage& drawn, int width, int alpha) {
  std::vector<int> gaps;
  int run = -1;
  for (int x = 0; x < width; ++x) {
    bool ink = false;
    for (int y = 0; y < drawn.Get_Height() && !ink; ++y) ink = FontImage::Alpha(drawn.Get_Pixel(x, y)) >= alpha;
    if (ink) {
      if (run > 0) gaps.push_back(run);
      run = 0;
    } else if (run >= 0) {
      ++run;
    }
  }
  return gaps;
}

TEST(SampleSet, FontsSetWithTheirSpacingPartWordsAsPrintedTextDoes) {
  const std::string text = "Shop one Exit in Dawn Runner";  // four blanks
  for (const SampleFont& f : Sample_Fonts()) {
    SCOPED_TRACE(f.File);
    Bytes b;
    ASSERT_TRUE(SampleArchive::Get().Read(f.File, b));
    FontImage picture = Font_Picture(b);
    ASSERT_FALSE(picture.Is_Empty());
    // A 16 x 16 grid: the loader cuts cells, and the blank takes the width of cell 1's ink.
    EXPECT_EQ(picture.Get_Width(), picture.Get_Height());
    EXPECT_EQ(picture.Get_Width() % 16, 0);
    Font32BitClass* font = new Font32BitClass();
    font->Set_Spacing(f.Style.Spacing);
    font->Load_Font_Image(std::move(picture));
    // The ship's name plate is drawn only from a font exactly 16 high.
    if (std::string(f.File) == "ship_font.tga") {
      EXPECT_EQ(font->Get_Char_Height(), 16);
    }
    const int width = font->Get_String_Width(text.c_str());
    FontImage drawn(width, font->Get_Char_Height());
    font->Draw_String(text.c_str(), drawn);
    // The name plate is drawn under an alpha test (reference 0x60): what passes it is what shows.
    std::vector<int> gaps = Ink_Gaps(drawn, width, f.Style.Spacing == 0 ? 6 : 1);
    ASSERT_GT(gaps.size(), 4u);
    std::sort(gaps.begin(), gaps.end(), std::greater<int>());
    double letters = 0;
    for (size_t i = 4; i < gaps.size(); ++i) letters += gaps[i];
    letters /= double(gaps.size() - 4);
    // Every word gap reads as one: at least three pixels and twice the mean gap between letters,
    // which stays close, as the face's own (no more than an eighth of the font's height).
    EXPECT_GE(gaps[3], 3);
    EXPECT_GE(gaps[3], 2.0 * letters) << "letters " << letters;
    EXPECT_LE(letters, std::max(1.5, font->Get_Char_Height() / 8.0));
    font->Release_Ref();
  }
}

TEST(SampleSet, SettingsFilesHoldWhatTheCreatorLooksUp) {
  INIClass fontsys, fontcode, fc_default, dialogs, sounds, tutorial;
  ASSERT_TRUE(Load_Ini("fontsys.ini", fontsys));
  EXPECT_EQ(fontsys.Get_Int("INIT-0", "ResWidth"), 640);
  EXPECT_EQ(fontsys.Get_Int("INIT-1", "ResHeight"), 600);
  for (const char* s : {"INIT-0", "INIT-1"}) {
    EXPECT_EQ(Get(fontsys, s, "FontID0"), "space6");
    Bytes font;
    EXPECT_TRUE(SampleArchive::Get().Read(Get(fontsys, s, "Font0"), font));
  }
  ASSERT_TRUE(Load_Ini("fontcode.ini", fontcode));
  EXPECT_EQ(Get(fontcode, "COLOR-0", "ColorID"), "WHITE");
  EXPECT_EQ(Get(fontcode, "COLOR-1", "ColorID"), "BLACK");
  ASSERT_TRUE(Load_Ini("fc_default.ini", fc_default));
  EXPECT_EQ(Get(fc_default, "STR-0", "StringID"), "DebugFont");
  EXPECT_EQ(Get(fc_default, "STR-1", "StringID"), "TOOLTIP_FONT");
  ASSERT_TRUE(Load_Ini("dialogbox.ini", dialogs));
  EXPECT_FALSE(Get(dialogs, "YES_NO", "Header0").empty());
  EXPECT_EQ(Get(dialogs, "YES_NO", "Key0"), "Return");
  EXPECT_EQ(Get(dialogs, "YES_NO", "Key1"), "Esc");
  // Window frames: the model, and size animations with a frame for every size a style allows.
  INIClass windows;
  ASSERT_TRUE(Load_Ini("dynawin.ini", windows));
  for (const char* style : {"TOOLTIPS", "DIALOG_BOX_WINDOW", "DIALOG_BOX_INFO", "DIALOG_BOX_OPTION"}) {
    Bytes b;
    EXPECT_TRUE(SampleArchive::Get().Read(Get(windows, style, "MeshFile") + ".q3d", b)) << style;
    for (const auto& [key, lo, hi] : {std::tuple<const char*, const char*, const char*>{"AnimX", "MinX", "MaxX"}, {"AnimY", "MinY", "MaxY"}}) {
      const std::string anim = Get(windows, style, key);
      ASSERT_NE(anim.find('.'), std::string::npos) << style << " " << key;
      ASSERT_TRUE(SampleArchive::Get().Read(anim.substr(anim.find('.') + 1) + ".q3d", b)) << anim;
      EXPECT_GE(int(bytes::Get_LE32(&b[16 + 36])), windows.Get_Int(style, hi) - windows.Get_Int(style, lo) + 1) << anim;
    }
  }
  // Every definition's file is in an archive: this one, or for the sounds of the game's bridge the
  // session's beside it (the loader opens both).
  ASSERT_TRUE(Load_Ini("sounds.ini", sounds));
  for (const std::string& name : Required_Sound_Names()) {
    const std::string file = Get(sounds, name.c_str(), "SoundFilename");
    Bytes b;
    EXPECT_TRUE(SampleArchive::Get().Read(file, b) || (name.rfind("bridge_", 0) == 0 && SampleArchive::Session().Read(file, b)))
        << name << " plays " << file;
  }
  EXPECT_EQ(sounds.Get_Int("fe_music.mp3", "SoundType", 1), 0);
  EXPECT_EQ(sounds.Get_Int("1492_00_320se.mp3", "SoundType", 1), 2);
  // Footsteps: one section per surface type, 32 of them, each naming a walking and a running sound
  // that sounds.ini defines and the archive holds.
  INIClass footsteps;
  ASSERT_TRUE(Load_Ini("footsteps.ini", footsteps));
  int surfaces = 0;
  for (INISectionClass* section = footsteps.First_Section(); section != nullptr; section = section->Next_Section()) {
    ++surfaces;
    for (const char* key : {"SoundWalking", "SoundRunning"}) {
      const std::string sound = Get(footsteps, section->Get_Name(), key);
      const std::string file = Get(sounds, sound.c_str(), "SoundFilename");
      Bytes b;
      EXPECT_TRUE(!file.empty() && SampleArchive::Get().Read(file, b)) << section->Get_Name() << " " << key;
    }
  }
  EXPECT_EQ(surfaces, 32);
  ASSERT_TRUE(Load_Ini("tutorialdef.ini", tutorial));
  EXPECT_EQ(Get(tutorial, "TUTORIAL-0", "Step"), "WelcomePelloran");
  EXPECT_FALSE(Get(sounds, Get(tutorial, "TUTORIAL-0", "Speech0").c_str(), "SoundFilename").empty());
}

TEST(SampleSet, ScreenTextsAttachToNodesOfTheirModels) {
  for (const auto& [text_file, model] : Screen_Text_Files()) {
    INIClass ini;
    ASSERT_TRUE(Load_Ini(text_file, ini)) << text_file;
    Bytes b;
    ASSERT_TRUE(SampleArchive::Get().Read(std::string(model) + ".q3d", b));
    const Q3DContents c = Parse_Q3D(b);
    const std::vector<std::string> pivots = Tree_Pivots(model, c);
    int attached = 0;
    for (INISectionClass* s = ini.First_Section(); s != nullptr; s = s->Next_Section()) {
      const std::string attach = Get(ini, s->Get_Name(), "Attach");
      if (attach.empty()) continue;
      ++attached;
      // A text names its model, or none when a gadget makes it on the model itself (a text entry).
      const std::string owner = Get(ini, s->Get_Name(), "RenderObj");
      if (!owner.empty()) {
        EXPECT_EQ(owner, model);
      }
      EXPECT_NE(std::find(pivots.begin(), pivots.end(), attach), pivots.end()) << text_file << ": " << attach;
      bool is_mesh = false;
      for (const auto& [mesh, vertices] : c.Meshes) is_mesh |= mesh == std::string(model) + "." + attach;
      EXPECT_TRUE(is_mesh) << text_file << ": " << attach;
    }
    EXPECT_GT(attached, 0) << text_file;
  }
  INIClass end;
  ASSERT_TRUE(Load_Ini("FE_End.ini", end));
  bool exit_text = false;
  for (INISectionClass* s = end.First_Section(); s != nullptr; s = s->Next_Section()) exit_text |= Get(end, s->Get_Name(), "StringID") == "EXIT_BUTTON";
  EXPECT_TRUE(exit_text);
}

TEST(SampleSet, NarratorPersonalitiesNameAnimationsThatExist) {
  for (int p = 0; p < 2; ++p) {
    INIClass ini;
    char name[64];
    std::snprintf(name, sizeof name, "personalities\\Personality%02d.ini", p);
    ASSERT_TRUE(Load_Ini(name, ini)) << name;
    std::map<std::string, int> tags;
    for (int i = 0; ini.Find_Section(("BANIM-" + std::to_string(i)).c_str()) != nullptr; ++i) {
      const std::string s = "BANIM-" + std::to_string(i);
      tags[Get(ini, s.c_str(), "Tag")] = ini.Get_Int(s.c_str(), "AnimNumber");
    }
    for (const char* tag : {"walk_on", "walk_off", "breathe1", "talk1"}) {
      ASSERT_TRUE(tags.count(tag)) << name << " lacks " << tag;
      char anim[32];
      std::snprintf(anim, sizeof anim, "ABANIM%02d-%02d.q3d", p, tags[tag]);
      Bytes b;
      ASSERT_TRUE(SampleArchive::Get().Read(anim, b)) << anim;
      const Q3DContents c = Parse_Q3D(b);
      EXPECT_EQ(c.AnimTrees, (std::vector<std::string>{"AMDEFAULTSKEL", "AFDEFAULTSKEL"})) << anim;
    }
    EXPECT_EQ(Get(ini, "MOOD-2", "MoodName"), "happy");
  }
}

// The face poses: one frame per pose, in the counts the face player indexes.
TEST(SampleSet, HeadPosesHaveAFramePerPose) {
  for (const char* g : {"AM", "AF"}) {
    const int frames[3] = {68, 20, 5};
    for (int n = 0; n < 3; ++n) {
      const std::string name = std::string(g) + "HANIM0" + std::to_string(n) + ".q3d";
      Bytes b;
      ASSERT_TRUE(SampleArchive::Get().Read(name, b)) << name;
      ASSERT_GT(b.size(), 16u + 44u);
      // The first sub-chunk of the 0x200 chunk is the 44-byte header; NumFrames at its offset 36.
      EXPECT_EQ(bytes::Get_LE32(&b[0]), 0x200u);
      EXPECT_EQ(bytes::Get_LE32(&b[8]), 0x201u);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[16 + 20])), std::string(g) + "HSKEL");
      EXPECT_EQ(int(bytes::Get_LE32(&b[16 + 36])), frames[n]) << name;
    }
  }
}

// Each environment base picture is twice the size of every reflection each way, or the maps skip it.
TEST(SampleSet, EnvironmentBasesAreTwiceTheReflections) {
  INIClass ini;
  ASSERT_TRUE(Load_Ini("envmaps.ini", ini));
  const auto size_of = [](const std::string& name, int& w, int& h) {
    Bytes b;
    if (!SampleArchive::Get().Read(name, b) || b.size() < 18) return false;
    w = bytes::Get_LE16(&b[12]);
    h = bytes::Get_LE16(&b[14]);
    return true;
  };
  std::vector<std::string> reflections = {Get(ini, "BACK-DEFAULT", "Texture")};
  for (INISectionClass* s = ini.First_Section(); s != nullptr; s = s->Next_Section()) {
    if (std::strncmp(s->Get_Name(), "BACK-1", 6) == 0) reflections.push_back(Get(ini, s->Get_Name(), "Texture"));
  }
  EXPECT_FALSE(Get(ini, "BACK-100000", "Texture").empty());
  int bases = 0;
  for (; ini.Find_Section(("PROCTEX-0" + std::to_string(bases)).c_str()) != nullptr; ++bases) {
    int bw = 0, bh = 0;
    const std::string base = Get(ini, ("PROCTEX-0" + std::to_string(bases)).c_str(), "BaseTexture");
    ASSERT_TRUE(size_of(base, bw, bh)) << base;
    for (const std::string& r : reflections) {
      int rw = 0, rh = 0;
      ASSERT_TRUE(size_of(r, rw, rh)) << r;
      EXPECT_TRUE(bw == 2 * rw && bh == 2 * rh) << base << " against " << r;
    }
  }
  EXPECT_EQ(bases, 2);
}

// Runs the generator with the arguments, PATH replaced when given; its exit status, stderr in `err`.
int Run_Generator(const std::vector<std::string>& args, std::string& err, const std::string& path = {}) {
  TempDir scratch("tess_gen_err");
  const std::string err_file = scratch.P("stderr.txt");
  std::vector<std::string> all = {TESS_GEN_SAMPLE_DATA};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    if (!path.empty() && std::strncmp(*e, "PATH=", 5) == 0) continue;
    env_text.push_back(*e);
  }
  if (!path.empty()) env_text.push_back("PATH=" + path);
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  err = scratch.Get("stderr.txt");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The generator writes the thumbnail store beside the set's folder (where the program looks for it
// from there), so each run's set is a folder of its own inside the test's temporary one.
TEST(Generator, TwoRunsGiveTheSameBytes) {
  TempDir a("tess_gen_a"), b("tess_gen_b");
  std::string err;
  ASSERT_EQ(Run_Generator({"--out", a.P("set"), "--loose"}, err), 0) << err;
  ASSERT_EQ(Run_Generator({"--out", b.P("set")}, err), 0) << err;
  auto in_a = [&a](const std::string& name) { return a.Get("set/" + name); };
  auto in_b = [&b](const std::string& name) { return b.Get("set/" + name); };
  EXPECT_EQ(in_a("manifest.txt"), in_b("manifest.txt"));
  EXPECT_EQ(in_a(SAMPLE_ARCHIVE), in_b(SAMPLE_ARCHIVE));
  EXPECT_FALSE(in_a(SAMPLE_ARCHIVE).empty());
  // The session's archive and manifest beside it, the same on both runs.
  EXPECT_EQ(in_a(SESSION_ARCHIVE), in_b(SESSION_ARCHIVE));
  EXPECT_EQ(in_a(SESSION_MANIFEST), in_b(SESSION_MANIFEST));
  EXPECT_FALSE(in_a(SESSION_ARCHIVE).empty());
  EXPECT_NE(in_a(SESSION_MANIFEST).find("shp_scout01.q3d\t"), std::string::npos);
  EXPECT_FALSE(in_a("Data/Client/tbar01.q3d").empty());
  // The thumbnail store, the same on both runs and named in the manifest.
  EXPECT_EQ(in_a(THUMBNAIL_STORE).substr(0, 4), "THU6");
  EXPECT_EQ(in_a(THUMBNAIL_STORE), in_b(THUMBNAIL_STORE));
  EXPECT_NE(in_a("manifest.txt").find(std::string(THUMBNAIL_STORE) + "\t"), std::string::npos);
  // The loose mirror holds the same bytes under lower-case names, folders kept.
  Bytes from_archive;
  ASSERT_TRUE(SampleArchive::Get().Read("FA_FE01B.INI", from_archive));
  EXPECT_EQ(in_a("Data/Client/fa_fe01b.ini"), std::string(from_archive.begin(), from_archive.end()));
  EXPECT_FALSE(in_a("Data/Client/personalities/personality00.ini").empty());
  EXPECT_NE(in_a(SAMPLE_REGISTRY).find("[SOFTWARE\\Quillfen Studios\\Zeltrane\\Tessival]"), std::string::npos);
}

// Nothing but the files it should hold: no temporary files, no archive.
std::vector<std::string> Files_Below(const std::string& root) {
  std::vector<std::string> v;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec); !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file()) v.push_back(std::filesystem::relative(it->path(), root).string());
  }
  std::sort(v.begin(), v.end());
  return v;
}

TEST(Generator, WithoutTheSpeechToolsTonesStandInAndTheManifestSaysSo) {
  TempDir dir("tess_gen_tones");
  std::string err;
  ASSERT_EQ(Run_Generator({"--out", dir.P("set"), "--loose", "--no-speech"}, err), 0) << err;
  EXPECT_NE(dir.Get("set/manifest.txt").find("# music and narration: WAV tones"), std::string::npos);
  for (const std::string& name : Narration_Files()) {
    std::string lower = name;
    for (char& c : lower) c = char(tolower(c));
    EXPECT_EQ(dir.Get("set/Data/Client/" + lower).substr(0, 4), "RIFF") << name;
  }
}

TEST(Generator, FailuresReportAndLeaveNoPartialArchive) {
  TempDir dir("tess_gen_bad");
  ASSERT_TRUE(dir.Made());
  std::string err;

  // An output folder that cannot be made (its parent is a file).
  dir.Put("plain_file", "x");
  EXPECT_EQ(Run_Generator({"--out", dir.P("plain_file/out")}, err), 1);
  EXPECT_NE(err.find("plain_file"), std::string::npos) << err;

  // A missing font: the earlier archive stays as it was, nothing else appears.
  dir.Put("out/Data/Mixfiles/SAMPLE.MIX", "earlier archive");
  EXPECT_EQ(Run_Generator({"--out", dir.P("out"), "--font", dir.P("missing.ttf")}, err), 1);
  EXPECT_NE(err.find("missing.ttf"), std::string::npos) << err;
  EXPECT_EQ(dir.Get("out/Data/Mixfiles/SAMPLE.MIX"), "earlier archive");

  // A sound tool that fails.
  dir.Put("bin/lame", "#!/bin/sh\nexit 3\n");
  std::filesystem::permissions(dir.P("bin/lame"), std::filesystem::perms::owner_all);
  EXPECT_EQ(Run_Generator({"--out", dir.P("out")}, err, dir.P("bin") + ":/usr/bin:/bin"), 1);
  EXPECT_NE(err.find("lame"), std::string::npos) << err;
  EXPECT_EQ(dir.Get("out/Data/Mixfiles/SAMPLE.MIX"), "earlier archive");
  EXPECT_EQ(Files_Below(dir.P("out")), (std::vector<std::string>{"Data/Mixfiles/SAMPLE.MIX"}));

  EXPECT_EQ(Run_Generator({"--bogus"}, err), 2);
}

}  // namespace

namespace {

// The grey level of a 24-bit picture of the set at column x, row y from the top; -1 when it is not one.
struct GreyPicture {
  int W = 0, H = 0;
  Bytes B;
  bool Top_Down() const { return (B[17] & 0x20) != 0; }
  int At(int x, int y) const { return B[18 + (size_t(Top_Down() ? y : H - 1 - y) * size_t(W) + size_t(x)) * 3]; }
};
GreyPicture Grey_Picture(const std::string& name) {
  GreyPicture p;
  if (!SampleArchive::Get().Read(name, p.B) || p.B.size() < 18 || p.B[2] != 2 || p.B[16] != 24) return p;
  p.W = bytes::Get_LE16(&p.B[12]);
  p.H = bytes::Get_LE16(&p.B[14]);
  if (p.B.size() < 18u + size_t(p.W) * size_t(p.H) * 3u) p.W = p.H = 0;
  return p;
}

}  // namespace

// The world's projector pictures: the blob is dark only in its middle and white along its whole edge
// (its addressing is clamped, so the edge is what the ground around it gets); the darkening gradient
// leaves the near half alone and fades to white at the far end; the facing gradient rises from black.
TEST(SampleSet, ProjectorPicturesDarkenOnlyWhereTheyShould) {
  const GreyPicture blob = Grey_Picture(SHADOW_BLOB_FILE);
  ASSERT_EQ(blob.W, 64);
  ASSERT_EQ(blob.H, 64);
  EXPECT_LT(blob.At(32, 32), 8);
  for (int i = 0; i < 64; ++i) {
    for (auto [x, y] : {std::pair{i, 0}, std::pair{i, 63}, std::pair{0, i}, std::pair{63, i}})
      EXPECT_EQ(blob.At(x, y), 255) << x << "," << y;
  }
  for (int x = 33; x < 64; ++x) EXPECT_GE(blob.At(x, 32), blob.At(x - 1, 32)) << x;

  struct Ramp {
    const char* File;
    int LastBlackRow;
  } ramps[] = {{MULT_PROJECTOR_GRADIENT_FILE, 31}, {ADD_PROJECTOR_GRADIENT_FILE, 0}};
  for (const Ramp& r : ramps) {
    const GreyPicture g = Grey_Picture(r.File);
    ASSERT_EQ(g.W, 64) << r.File;
    ASSERT_EQ(g.H, 64) << r.File;
    for (int y = 0; y <= r.LastBlackRow; ++y) EXPECT_LT(g.At(0, y), 5) << r.File << " row " << y;
    EXPECT_GT(g.At(0, 63), 250) << r.File;
    for (int y = 1; y < 64; ++y) {
      EXPECT_GE(g.At(0, y), g.At(0, y - 1)) << r.File << " row " << y;
      for (int x = 1; x < 64; ++x) ASSERT_EQ(g.At(x, y), g.At(0, y)) << r.File << " row " << y;
    }
  }
}
