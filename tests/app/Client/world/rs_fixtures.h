#pragma once
// Render-state tests: the client's hooks as the program installs them, a client asset manager, files
// in a temporary folder behind the reading factory, small Q3D models made with the model builder,
// "rs.ini" texts written by the tests, and the engine clock stepped by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Qflib/ini.h"
#include "app/Client/client_hooks.h"
#include "app/Client/figures/client_assetmgr.h"
#include "app/Client/world/rs.h"
#include "app/Client/world/rs_track.h"
#include "engine/core/qf3d.h"
#include "engine/math/qfmath.h"
#include "platform/registry/registry.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_folder.h"
#include "sample_gen/q3d_builder.h"

namespace rstest {

// A track that counts what it is told.
class CountingTrack : public RenderStateTrackClass {
 public:
  using RenderStateTrackClass::RenderStateTrackClass;
  void Message(RenderStateClass* /*state*/, int message) override { Messages.push_back(message); }
  std::vector<int> Messages;
};

// One animation of a model's tree: frames at a rate, moving pivot 1 along X.
struct Anim {
  std::string Name;
  uint32_t Frames = 30;
  uint32_t Rate = 15;
};

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QFMath::Is_Initialized()) QFMath::Init();
    // The terrain reads and creates its registry keys: keep them out of the user's store.
    plat::Set_Registry_Store_Path(Folder.File("registry.ini"));
    Install_Client_Engine_Hooks();
    Assets = std::make_unique<ZLTAssetManager>();
    Now = 100000;
    QF3D::Sync(Now);
    QF3D::Sync(Now);
  }
  void TearDown() override {
    Tracks.clear();
    Table.reset();
    Assets.reset();
    Remove_Client_Engine_Hooks();
    plat::Set_Registry_Store_Path("");
  }

  // A model "<name>.Q3D": its tree (root, then the bones, each under the one before), a box mesh on the
  // first bone, the hierarchy model, and the animations of the tree.
  void Write_Model(const std::string& name, const std::vector<std::string>& bones, const std::vector<Anim>& anims = {}) {
    Q3DModel model;
    model.Name = name;
    model.Tree = Q3DTree(name);
    int parent = 0;
    for (const std::string& bone : bones) parent = model.Tree.Add(bone, parent, {0, 0, 1});
    Q3DMesh box = Make_Box({0, 0, 0}, {1, 1, 1});
    box.Name = bones.empty() ? "BODY" : bones.front();
    box.Container = name;
    model.Add_Part(box);
    ByteVector bytes;
    std::string error;
    ASSERT_TRUE(Encode_Model(model, bytes, &error)) << error;
    for (const Anim& a : anims) {
      Q3DRawAnim raw;
      raw.Name = a.Name;
      raw.TreeName = name;
      raw.NumFrames = a.Frames;
      raw.FrameRate = a.Rate != 0 ? a.Rate : 1;  // the builder wants a rate; a rate of 0 is written below
      std::vector<float> x(a.Frames);
      for (uint32_t f = 0; f < a.Frames; ++f) x[f] = float(f);
      raw.Add_Translation(1, 0, x);
      ByteVector more;
      ASSERT_TRUE(Encode_Anim(raw, more, &error)) << error;
      // The rate is the last field of the header sub-chunk: chunk and sub-chunk headers, version,
      // two names, frame count.
      if (a.Rate == 0) std::fill(more.begin() + 56, more.begin() + 60, uint8_t(0));
      bytes.insert(bytes.end(), more.begin(), more.end());
    }
    Folder.Write_Bytes(name + ".Q3D", bytes);
  }
  void Load_Model(const std::string& name) { ASSERT_TRUE(Assets->Load_3D_Assets((name + ".Q3D").c_str())); }

  // The table read from an "rs.ini" of that text.
  RenderStateListTableClass& Load_Table(const std::string& text) {
    Folder.Write_Text("rs.ini", text);
    Table = std::make_unique<RenderStateListTableClass>();
    Table->Load("rs.ini");
    return *Table;
  }
  // A track (kept by the test) over list 0 of the table.
  CountingTrack* Track(int list = 0) {
    Tracks.emplace_back(new CountingTrack(Table->Get(list)), [](CountingTrack* t) { t->Release_Ref(); });
    return Tracks.back().get();
  }
  CountingTrack* Instanced_Track(int list = 0) {
    Tracks.emplace_back(new CountingTrack(Table->Get(list), 1.0f, HSV_NO_SHIFT),
                        [](CountingTrack* t) { t->Release_Ref(); });
    return Tracks.back().get();
  }

  // One frame of the engine clock, then the track's frame update.
  void Frame(RenderStateTrackClass* track, uint32_t ms) {
    Now += ms;
    QF3D::Sync(Now);
    track->On_Frame_Update();
  }

  TempFolder Folder;
  std::unique_ptr<ZLTAssetManager> Assets;
  std::unique_ptr<RenderStateListTableClass> Table;
  std::vector<std::unique_ptr<CountingTrack, void (*)(CountingTrack*)>> Tracks;
  uint32_t Now = 0;
};

// The ids of the active states of a track, in activation order.
inline std::vector<int> Active_Ids(RenderStateTrackClass* track) {
  std::vector<int> ids;
  for (RenderStateClass* s : track->Get_Render_State_List().Get_Active_States()) ids.push_back(s->Get_ID());
  return ids;
}

}  // namespace rstest
