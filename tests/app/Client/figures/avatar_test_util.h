#pragma once
// The avatar tests' world: the generated sample set's archive as the program's file factory, an
// asset manager that loads trees, animations, meshes and hierarchy models from it on demand, the
// personalities, and a report capture. Tests skip when the sample set has not been made.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Qflib/ffactory.h"
#include "Qflib/mixfile.h"
#include "app/Client/figures/client_assetmgr.h"
#include "app/shared/avatar_desc.h"
#include "app/shared/personality.h"
#include "engine/core/qf3d.h"
#include "engine/math/qfmath.h"
#include "engine/mesh/mesh.h"
#include "engine/models/hanim.h"
#include "engine/models/hlod.h"
#include "engine/models/htree.h"
#include "tests/support/report_capture.h"

namespace avatartest {

class SampleWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string folder = std::string(TESS_SAMPLE_DIR) + "/Data/Mixfiles/";
    if (!std::filesystem::exists(folder + "SAMPLE.MIX")) GTEST_SKIP() << "no sample set in " << TESS_SAMPLE_DIR;
    if (!QFMath::Is_Initialized()) QFMath::Init();
    Disk = std::make_unique<DiskFileFactoryClass>();
    Disk->Set_Sub_Directory(folder.c_str());
    Mix = std::make_unique<MixArchiveFactoryClass>("SAMPLE.MIX", Disk.get());
    PreviousFactory = TheFileFactory;
    TheFileFactory = Mix.get();
    HTreeClass::Install_Asset_Hooks();
    HAnimClass::Install_Asset_Hooks();
    MeshClass::Install_Asset_Hooks();
    HLODClass::Install_Asset_Hooks();
    Assets = std::make_unique<ZLTAssetManager>();
    Assets->Set_Load_On_Demand(true);
    Personalities = std::make_unique<PersonalityManagerClass>();
    AvatarDescClass::Release_Defaults_INI();
    Ready = true;
  }
  void TearDown() override {
    if (!Ready) return;
    Personalities.reset();
    Assets.reset();
    HLODClass::Remove_Asset_Hooks();
    MeshClass::Remove_Asset_Hooks();
    HAnimClass::Remove_Asset_Hooks();
    HTreeClass::Remove_Asset_Hooks();
    AvatarDescClass::Release_Defaults_INI();
    TheFileFactory = PreviousFactory;
    QF3D::Enable_Overbright_Modify_On_Load(false);
  }

  // A player description of the section's defaults with the given parts.
  static AvatarDescClass Player(int gender, int race, int profession) { return AvatarDescClass(race, profession, gender); }

  ReportCapture Reports;
  std::unique_ptr<DiskFileFactoryClass> Disk;
  std::unique_ptr<MixArchiveFactoryClass> Mix;
  FileFactoryClass* PreviousFactory = nullptr;
  std::unique_ptr<ZLTAssetManager> Assets;
  std::unique_ptr<PersonalityManagerClass> Personalities;
  bool Ready = false;
};

}  // namespace avatartest
