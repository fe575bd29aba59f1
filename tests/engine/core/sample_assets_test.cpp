// The build's sample set through the asset manager: every model file of the archive loads, and the
// chunk kinds that no loader of the engine core reads yet (meshes, trees, animations, hierarchy
// models, ...) are counted and listed. Kinds this library loads must leave nothing behind.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "Qflib/ffactory.h"
#include "Qflib/mixfile.h"
#include "core_test_util.h"
#include "engine/core/assetmgr.h"
#include "engine/core/assetsub.h"
#include "engine/core/ringobj.h"
#include "engine/core/sphereobj.h"
#include "tests/support/report_capture.h"

TEST(SampleAssets, TheArchiveModelsLoadAndTheWaitingKindsAreListed) {
  coretest::Ensure_Math();
  DiskFileFactoryClass disk;
  disk.Set_Sub_Directory((std::string(TESS_SAMPLE_DIR) + "/Data/Mixfiles/").c_str());
  MixArchiveFactoryClass mix("SAMPLE.MIX", &disk);
  GrowableVectorClass<StringClass> names;
  ASSERT_TRUE(mix.Read_Names(names));
  FileFactoryClass* previous = TheFileFactory;
  TheFileFactory = &mix;
  AssetHooks = AssetTypeHooks{};
  QF3DHooks = QF3DEngineHooks{};
  {
    QF3DAssetManager assets;
    assets.Register_Prototype_Loader(&TheSphereLoader);
    assets.Register_Prototype_Loader(&TheRingLoader);
    int files = 0;
    ReportCapture reports;  // the skipped kinds report themselves
    for (int i = 0; i < names.Count(); ++i) {
      std::string name = names[i].Peek_Buffer();
      if (name.size() < 4 || Asset_Lower(name.substr(name.size() - 4).c_str()) != ".q3d") continue;
      ++files;
      EXPECT_TRUE(assets.Load_3D_Assets(name.c_str())) << name;
    }
    EXPECT_GT(files, 0);
    // Kinds of this library: null 0x750, box 0x740, sphere 0x741, ring 0x742.
    const std::set<uint32_t> ours = {0x750, 0x740, 0x741, 0x742};
    std::map<uint32_t, int> waiting(assets.Skipped_Chunks().begin(), assets.Skipped_Chunks().end());
    std::string listed;
    for (auto& [id, count] : waiting) {
      EXPECT_EQ(ours.count(id), 0u) << "chunk 0x" << std::hex << id << " of a kind loaded here was refused";
      char line[64];
      std::snprintf(line, sizeof line, " 0x%04X x%d", id, count);
      listed += line;
    }
    std::printf("[ sample set ] %d model files, %d prototypes; kinds waiting for later loaders:%s\n", files,
                assets.Num_Prototypes(), listed.c_str());
    RecordProperty("waiting_kinds", listed);
  }
  TheFileFactory = previous;
}
