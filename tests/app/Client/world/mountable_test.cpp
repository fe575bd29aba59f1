/*
 * Checks how mount points are read from ini sections and how objects are linked through them. The
 * fixture writes a fresh cbasset.ini and drops the cached mount database, each object then loads
 * the points of one section by id, and Mount and Dismount join or part two point records. A link
 * is checked from both ends, since the host's record names the mounted object and the part's
 * record names its host. The later tests build chains of such links to look at scale, placement
 * and destruction.
 */
#include "app/Client/world/mountable.h"

#include <gtest/gtest.h>

#include <string>

#include "Qflib/ini.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_folder.h"
#include "world_fakes.h"

using namespace worldtest;

namespace {

// Compares the twelve floats exactly, without tolerance, which suits the small whole numbers these
// tests read from text.
bool Same(const Matrix3x4& a, const Matrix3x4& b) {
  for (int r = 0; r < 3; ++r)
    if (a.Row[r].x != b.Row[r].x || a.Row[r].y != b.Row[r].y || a.Row[r].z != b.Row[r].z || a.Row[r].w != b.Row[r].w)
      return false;
  return true;
}

// Three rows of four numbers, the last of each row being the translation: no rotation and a move
// of 5 along x.
const char* const MOVE_X5 = "1,0,0,5,0,1,0,0,0,0,1,0";

// One part with two mount points at bones 1 and 2, the second placed 10 along x.
std::string Two_Point_Section(int id) {
  // After the placement, the second point has its flag off and the value 4. The first gives only a
  // bone, so its placement stays the identity.
  return "[BASE-" + std::to_string(id) + "]\nMount0=1\nMount1=2 1,0,0,10,0,1,0,0,0,0,1,0 0 4\n";
}

struct MountFile : ::testing::Test {
  TempFolder Folder;
  void SetUp() override {
    // Section 7 leaves out flag and value, 8 has a gap at Mount2, 9 has no mount key, 20 to 22 are
    // alike, and 24 turns its second point a quarter about z.
    Folder.Write_Text("cbasset.ini", "[BASE-7]\nMount0=3 " + std::string(MOVE_X5) + "\n" +
                                         "[BASE-8]\nMount0=1 " + MOVE_X5 + " 0 9\nMount1=2\nMount3=4\n" +
                                         "[BASE-9]\nWidth=3\n" + Two_Point_Section(20) + Two_Point_Section(21) +
                                         Two_Point_Section(22) +
                                         "[BASE-24]\nMount0=0\nMount1=1 0,-1,0,10,1,0,0,0,0,0,1,0\n");
    // Must follow the write, so that the next Load_Mounts reads this text and not a database left
    // by an earlier test.
    MountableObjectClass::Forget_Mount_Database();
  }
  void TearDown() override { MountableObjectClass::Forget_Mount_Database(); }
};

}  // namespace

TEST_F(MountFile, PointsAreReadUpToTheFirstGapAndCarryThePlacement) {
  FakeClient client;
  FakeObject* a = client.Add(1);
  a->Set_Scale(2.5f);
  a->Load_Mounts(7);
  ASSERT_EQ(a->Mount_Point_Count(), 1);
  const MountPointStruct& p = a->Peek_Mount_Points()[0];
  EXPECT_EQ(p.BoneIndex, 3);
  EXPECT_TRUE(Same(p.Transform, Translation(5, 0, 0)));
  // The text ends after the placement, so the flag falls back to true and the value to 0.
  EXPECT_TRUE(p.Flag);
  EXPECT_EQ(p.Value, 0);
  EXPECT_EQ(a->Get_Size(), 2.5f);

  FakeObject* b = client.Add(2);
  b->Load_Mounts(8);
  ASSERT_EQ(b->Mount_Point_Count(), 2);  // Mount2 is missing: Mount3 is never read
  EXPECT_EQ(b->Get_Mount_Bone(0), 1);
  EXPECT_FALSE(b->Peek_Mount_Points()[0].Flag);
  EXPECT_EQ(b->Peek_Mount_Points()[0].Value, 9);
  EXPECT_EQ(b->Get_Mount_Bone(1), 2);
  // Mount1 in section 8 is just a bone number; it takes over the placement read for Mount0, not
  // the identity.
  EXPECT_TRUE(Same(b->Peek_Mount_Points()[1].Transform, Translation(5, 0, 0)));
  // Both an index past the last point and a negative one give -1 instead of reading outside the
  // list.
  EXPECT_EQ(b->Get_Mount_Bone(2), -1);
  EXPECT_EQ(b->Get_Mount_Bone(-1), -1);

  // A section without mount keys, and one that does not exist, give one default point.
  for (int id : {9, 99}) {
    FakeObject* c = client.Add(10 + id);
    c->Load_Mounts(id);
    ASSERT_EQ(c->Mount_Point_Count(), 1) << id;
    EXPECT_EQ(c->Get_Mount_Bone(0), 0);
    // The default point has its flag off, unlike a point read from text without a flag, which has
    // it on.
    EXPECT_FALSE(c->Peek_Mount_Points()[0].Flag);
    EXPECT_TRUE(Same(c->Peek_Mount_Points()[0].Transform, Matrix3x4()));
  }
  // -1 is no asset at all.
  FakeObject* d = client.Add(4);
  d->Load_Mounts(-1);
  EXPECT_EQ(d->Mount_Point_Count(), 0);
}

// A bad token costs only its own field: with "x7" as the bone, the bone stays 0 but the placement
// after it is still taken. A placement is taken whole or not at all.
TEST(MountValue, GarbledTokensAreReportedAndKeepTheDefaults) {
  struct Case {
    const char* value;
    bool clean;
    int bone;
    bool placed;  // the placement moved to x = 5
    bool flag;
    int number;
  };
  const Case cases[] = {
      {"3 1,0,0,5,0,1,0,0,0,0,1,0 1 -7", true, 3, true, true, -7},
      {"  4\t\t1,0,0,5,0,1,0,0,0,0,1,0  ", true, 4, true, true, 0},
      {"x7 1,0,0,5,0,1,0,0,0,0,1,0", false, 0, true, true, 0},
      {"99999999999", false, 0, false, true, 0},
      {"2 1,0,0,5,0,1,0,0,0,0,1", false, 2, false, true, 0},         // eleven numbers
      {"2 1,0,0,5,0,1,0,0,0,0,1,0,7", false, 2, false, true, 0},     // thirteen
      {"2 1,0,0,5,0,1,0,0,0,0,1,nan", false, 2, false, true, 0},     // not finite
      {"2 1,0,0,5,0,1,,0,0,0,1,0", false, 2, false, true, 0},        // an empty number
      {"2 1,0,0,5,0,1,0,0,0,0,1,0 yes 1", false, 2, true, true, 1},  // flag does not parse
      {"2 1,0,0,5,0,1,0,0,0,0,1,0 0 1 extra", false, 2, true, false, 1},
  };
  for (const Case& c : cases) {
    ReportCapture reports;
    MountPointStruct point;
    // Made anew for each case, so a rejected placement shows the identity and not the placement of
    // the case before.
    Matrix3x4 carried;
    EXPECT_EQ(MountableObjectClass::Parse_Mount_Value(c.value, "Mount0", point, carried), c.clean) << c.value;
    // The return value and the reports must agree: true exactly when nothing was reported.
    EXPECT_EQ(reports.Count() == 0, c.clean) << c.value;
    EXPECT_EQ(point.BoneIndex, c.bone) << c.value;
    EXPECT_TRUE(Same(point.Transform, c.placed ? Translation(5, 0, 0) : Matrix3x4())) << c.value;
    EXPECT_EQ(point.Flag, c.flag) << c.value;
    EXPECT_EQ(point.Value, c.number) << c.value;
  }
}

TEST_F(MountFile, AnOverLongValueIsCutAtTheLimitAndReported) {
  // 256 characters: the bone, the placement, then blanks up to the limit and a value past it.
  std::string value = "6 " + std::string(MOVE_X5);
  // The bone and placement take 25 characters, so 230 blanks fill the 255 allowed and the final 1
  // is the 256th.
  value += std::string(size_t(MountableObjectClass::MAX_MOUNT_VALUE) - value.size(), ' ') + "1";
  Folder.Write_Text("cbasset.ini", "[BASE-5]\nMount0=" + value + "\n");
  // SetUp has already dropped the database once, but the file has been rewritten since.
  MountableObjectClass::Forget_Mount_Database();
  ReportCapture reports;
  FakeClient client;
  FakeObject* a = client.Add(1);
  a->Load_Mounts(5);
  ASSERT_EQ(a->Mount_Point_Count(), 1);
  EXPECT_EQ(a->Get_Mount_Bone(0), 6);
  EXPECT_TRUE(Same(a->Peek_Mount_Points()[0].Transform, Translation(5, 0, 0)));
  EXPECT_TRUE(reports.Contains("longer than 255"));
}

TEST_F(MountFile, MountAndDismountLinkRecordsRenderObjectsAndPlacement) {
  FakeClient client;
  RecordingRObj* host_model = new RecordingRObj("host");
  RecordingRObj* part_model = new RecordingRObj("part");
  FakeObject* host = client.Add(1, 0, host_model);
  FakeObject* part = client.Add(2, 0, part_model);
  host->Place = Translation(100, 0, 0);
  host->Load_Mounts(20);
  part->Load_Mounts(21);

  // The three refusals are a null part, a host index past its two points, and a negative part
  // index.
  EXPECT_FALSE(host->Mount(nullptr, 0, 0));
  EXPECT_FALSE(host->Mount(part, 2, 0));
  EXPECT_FALSE(host->Mount(part, 0, -1));
  ASSERT_TRUE(host->Mount(part, 1, 0));
  EXPECT_EQ(host->Peek_Mount_Points()[1].Mounted, part);
  EXPECT_EQ(part->Peek_Mount_Points()[0].Host, host);
  EXPECT_EQ(part->Peek_Root(), host);
  ASSERT_EQ(host_model->Attached.size(), 1u);
  // The host's record 1 names bone 2, and the render object hangs on that bone, not on the record
  // index.
  EXPECT_EQ(host_model->Attached[0], std::make_pair(static_cast<RenderObjClass*>(part_model), 2));
  EXPECT_TRUE(Same(part->Peek_Transform(), Translation(10, 0, 0)));
  // The host stands at x = 100 and the mount adds 10, so the world position is 110 while the
  // part's own transform holds only the 10.
  EXPECT_EQ(part->Get_World_Transform().Get_Translation().x, 110.0f);
  // The event text gives the host's point index first and the part's second.
  EXPECT_EQ(part->Events, (std::vector<std::string>{"mounted 1/0"}));

  // Both indices -1 find the pair of records by their links.
  ASSERT_TRUE(host->Dismount(part, -1, -1));
  EXPECT_EQ(host->Peek_Mount_Points()[1].Mounted, nullptr);
  EXPECT_EQ(part->Peek_Mount_Points()[0].Host, nullptr);
  EXPECT_EQ(part->Peek_Root(), part);
  EXPECT_TRUE(Same(part->Peek_Transform(), Matrix3x4()));
  EXPECT_EQ(host_model->Removed, (std::vector<RenderObjClass*>{part_model}));
  EXPECT_EQ(part->Events.back(), "dismounted 1/0");
  // Nothing is mounted any more: records that do not point at each other refuse.
  EXPECT_FALSE(host->Dismount(part, -1, -1));
  EXPECT_FALSE(host->Dismount(part, 1, 0));
  // The test still owns the references that came with new, and gives them back only after its last
  // look at the models.
  host_model->Release_Ref();
  part_model->Release_Ref();
}

TEST_F(MountFile, OccupiedPointsAndLoopsAreRefused) {
  ReportCapture reports;
  FakeClient client;
  FakeObject* a = client.Add(1);
  FakeObject* b = client.Add(2);
  FakeObject* c = client.Add(3);
  for (FakeObject* o : {a, b, c}) o->Load_Mounts(20);
  ASSERT_TRUE(a->Mount(b, 0, 0));
  // The host's point carries b already, and b's own point is taken.
  EXPECT_FALSE(a->Mount(c, 0, 0));
  EXPECT_FALSE(c->Mount(b, 0, 0));
  EXPECT_EQ(a->Peek_Mount_Points()[0].Mounted, b);
  EXPECT_EQ(b->Peek_Mount_Points()[0].Host, a);
  // On itself, or on something it carries.
  EXPECT_FALSE(a->Mount(a, 1, 1));
  // This makes the chain a, b, c; mounting a on c would close it into a ring that a walk to the
  // root could not leave.
  ASSERT_TRUE(b->Mount(c, 1, 0));
  EXPECT_FALSE(c->Mount(a, 1, 1));
  // Each of the four refusals reports once, and the two mounts that succeed report nothing.
  EXPECT_EQ(reports.Count(), 4u);
  EXPECT_EQ(a->Compute_Mount_Radius(Vector3(0, 0, 0), 1.0f), 1.0f);
}

TEST_F(MountFile, KindTwentyNinePartsWidenTheirHost) {
  FakeClient client;
  FakeObject* host = client.Add(1);
  FakeObject* part = client.Add(2, MountableObjectClass::KIND_MOUNTED_PART);
  host->Set_Scale(5.0f);
  part->Set_Scale(2.0f);
  host->Load_Mounts(20);
  part->Load_Mounts(21);
  ASSERT_TRUE(host->Mount(part, 1, 0));  // placed at (10, 0, 0)
  // The part's distance from the host plus its own scale, 10 + 2, exceeds the host's 5.
  // Dismounting brings back the 5, so the widened scale must not replace the object's own.
  EXPECT_EQ(host->Get_Scale(), 12.0f);
  EXPECT_EQ(part->Get_Scale(), 2.0f);
  ASSERT_TRUE(host->Dismount(part, 1, 0));
  EXPECT_EQ(host->Get_Scale(), 5.0f);

  // An ordinary object does not widen its host.
  FakeObject* plain = client.Add(3);
  plain->Set_Scale(2.0f);
  plain->Load_Mounts(21);
  ASSERT_TRUE(host->Mount(plain, 1, 0));
  EXPECT_EQ(host->Get_Scale(), 5.0f);
}

TEST_F(MountFile, NestedPartsComposeTheirHostsPlacementFirst) {
  FakeClient client;
  FakeObject* root = client.Add(1);
  FakeObject* middle = client.Add(2);
  FakeObject* leaf = client.Add(3);
  root->Load_Mounts(24);
  middle->Load_Mounts(20);
  leaf->Load_Mounts(20);
  // The middle part sits turned a quarter about z at (10, 0, 0); its own point 1 lies 10 along its x.
  ASSERT_TRUE(root->Mount(middle, 1, 0));
  ASSERT_TRUE(middle->Mount(leaf, 1, 0));
  // The leaf's offset (10, 0, 0) is turned by the middle part into (0, 10, 0) and then moved by
  // (10, 0, 0), giving (10, 10, 0). Composed the other way round it would end at (20, 0, 0).
  const Vector3 at = leaf->Get_World_Transform().Get_Translation();
  EXPECT_FLOAT_EQ(at.x, 10.0f);
  EXPECT_FLOAT_EQ(at.y, 10.0f);
  EXPECT_EQ(leaf->Peek_Root(), root);
}

TEST_F(MountFile, DismountAllTakesMountedObjectsAlongAndLeavesItsHost) {
  FakeClient client;
  FakeObject* carrier = client.Add(1);
  FakeObject* host = client.Add(2);
  FakeObject* part = client.Add(3);
  FakeObject* sub = client.Add(4);
  for (FakeObject* o : {carrier, host, part, sub}) o->Load_Mounts(20);
  // The host hangs by its point 1, which leaves its point 0 free to carry the part.
  ASSERT_TRUE(carrier->Mount(host, 0, 1));
  ASSERT_TRUE(host->Mount(part, 0, 0));
  ASSERT_TRUE(part->Mount(sub, 1, 0));
  bool part_gone = false, sub_gone = false;
  // The flags live in the test, because the objects themselves are gone by the time they are read.
  part->Deleted = &part_gone;
  sub->Deleted = &sub_gone;

  // Downwards, the part and what it carries are deleted and leave the client. Upwards, only the
  // link is cut on both records, and the carrier lives on.
  host->Dismount_All();
  EXPECT_TRUE(part_gone);
  EXPECT_TRUE(sub_gone);
  EXPECT_EQ(client.Find_Object(3), nullptr);
  EXPECT_EQ(client.Find_Object(4), nullptr);
  EXPECT_EQ(host->Peek_Mount_Points()[0].Mounted, nullptr);
  EXPECT_EQ(host->Peek_Mount_Points()[1].Host, nullptr);
  EXPECT_EQ(carrier->Peek_Mount_Points()[0].Mounted, nullptr);
  EXPECT_EQ(host->Peek_Root(), host);
}

TEST_F(MountFile, AnObjectDestroyedWhileMountedLeavesNoLinkBehind) {
  FakeClient client;
  FakeObject* host = client.Add(1);
  FakeObject* part = client.Add(2);
  host->Load_Mounts(20);
  part->Load_Mounts(21);
  ASSERT_TRUE(host->Mount(part, 0, 0));
  // The host's record holds a pointer to the part, so destroying the part has to clear it; the
  // point can then be used again.
  client.Remove_Object(2);
  EXPECT_EQ(host->Peek_Mount_Points()[0].Mounted, nullptr);
  FakeObject* next = client.Add(3);
  next->Load_Mounts(21);
  EXPECT_TRUE(host->Mount(next, 0, 0));
}
