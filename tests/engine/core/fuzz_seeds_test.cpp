// Runs the chunk-reader fuzz entry over its seeds, and over cut and altered copies of each. The
// seeds are what the engine's own writers produce: the first test holds the files to that (run it
// with TESS_WRITE_SEEDS=1 to write them again after a format change).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Qflib/chunkio.h"
#include "Qflib/saveload.h"
#include "core_test_util.h"
#include "engine/core/light.h"
#include "engine/core/scene.h"
#include "tests/support/chunk_buffer.h"
#include "tests/support/report_capture.h"

// Saves a few engine objects to memory through their own writers, compares the bytes with the
// files in the seed folder, then feeds each file there to the fuzz entry, whole and damaged. The
// two tests share only that folder. The first goes by the names of the freshly written samples,
// the second by whatever files it finds, so a file without a matching sample is run but not
// compared.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

const std::filesystem::path Seed_Folder() {
  return std::filesystem::path(TESS_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "engine_core";
}

std::map<std::string, Bytes> Written_Seeds() {
  coretest::Ensure_Math();
  std::map<std::string, Bytes> seeds;
  // Each call starts with an empty memory file, so a seed holds only what its own body wrote. The
  // body must end every chunk it begins, as the bytes are taken when it returns.
  auto write = [](auto&& body) {
    MemoryFile file;
    ChunkWriterClass writer(&file);
    body(writer);
    return file.Data;
  };

  LightClass* spot = new LightClass(LightClass::SPOT);
  spot->Set_Diffuse(Vector3(1.0f, 0.5f, 0.25f));
  spot->Set_Spot_Direction(Vector3(0, 0, -1));
  spot->Set_Spot_Angle(0.6f);
  spot->Set_Far_Attenuation_Range(10, 40);
  spot->Enable_Far_Attenuation(true);
  spot->Set_Casts_Shadows(true);
  seeds["light_spot"] = write([&](ChunkWriterClass& w) { spot->Save_Q3D(w); });
  LightClass* point = new LightClass;
  seeds["light_point"] = write([&](ChunkWriterClass& w) { point->Save_Q3D(w); });

  SaveLoadSystemClass::Begin_Save();
  Matrix3x4 m;
  m.Rotate_Z(0.25f);
  m.Set_Translation(Vector3(1, 2, 3));
  // Set only after light_spot was written, so this transform can show up in saved_light alone.
  spot->Set_Transform(m);
  seeds["saved_light"] = write([&](ChunkWriterClass& w) {
    w.Begin_Chunk(spot->Get_Factory()->Chunk_ID());
    spot->Get_Factory()->Save(w, spot);
    w.End_Chunk();
  });
  coretest::TestObj* obj = new coretest::TestObj("crate.lod0");
  obj->Set_Transform(m);
  seeds["saved_object"] = write([&](ChunkWriterClass& w) {
    w.Begin_Chunk(RenderObjPersistFactory.Chunk_ID());
    RenderObjPersistFactory.Save(w, obj);
    w.End_Chunk();
  });
  SaveLoadSystemClass::End_Save();

  SceneClass* scene = new SceneClass;
  scene->Set_Fog_Enable(true);
  scene->Set_Fog_Color(Vector3(0.2f, 0.3f, 0.4f));
  scene->Set_Fog_Range(5, 500);
  seeds["scene"] = write([&](ChunkWriterClass& w) { scene->Save(w); });

  for (RenderObjClass* o : std::initializer_list<RenderObjClass*>{spot, point, obj}) o->Release_Ref();
  scene->Release_Ref();
  return seeds;
}

// A file that can't be opened gives an empty result, which fails the comparison in the first test
// and the emptiness check in the second.
Bytes Read_File(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(EngineCoreFuzz, SeedsAreWhatTheWritersWrite) {
  const std::map<std::string, Bytes> seeds = Written_Seeds();
  // Only the variable's presence counts: even a value of 0 rewrites the files.
  const bool rewrite = std::getenv("TESS_WRITE_SEEDS") != nullptr;
  for (const auto& [name, bytes] : seeds) {
    const std::filesystem::path path = Seed_Folder() / (name + ".bin");
    if (rewrite) {
      // The stream closes at the end of this block, so the read below sees the finished file.
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    EXPECT_EQ(Read_File(path), bytes) << name;
  }
}

TEST(EngineCoreFuzz, SeedsAndTheirVariantsAreReadSafely) {
  ReportCapture reports;  // bad variants are reported; the reports are not the point here
  int runs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Seed_Folder())) {
    const Bytes seed = Read_File(entry.path());
    ASSERT_FALSE(seed.empty()) << entry.path();
    LLVMFuzzerTestOneInput(seed.data(), seed.size());
    // Every cut, and every byte changed in turn to a few telling values.
    for (size_t n = 0; n < seed.size(); ++n) {
      // Lengths run from 0 to size - 1; the full length has just been run.
      LLVMFuzzerTestOneInput(seed.data(), n);
      for (uint8_t v : {uint8_t(0x00), uint8_t(0x7F), uint8_t(0x80), uint8_t(0xFF)}) {
        // Copied afresh from the seed, so a variant differs in at most one byte.
        Bytes altered = seed;
        altered[n] = v;
        LLVMFuzzerTestOneInput(altered.data(), altered.size());
        ++runs;
      }
    }
  }
  // Four runs per seed byte, cuts not counted: 100 bytes in all give 400 and fail, 101 give 404
  // and pass. An empty folder therefore can't pass.
  EXPECT_GT(runs, 400);
}
