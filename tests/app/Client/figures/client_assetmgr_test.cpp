/*
 * Checks how ZLTAssetManager names, recolours, caches and post-processes render assets, using
 * small test meshes and prototypes instead of files. The first tests call its static helpers for
 * cache names, neutral limits and HSV arithmetic. The fixture tests then follow those rules
 * through a live manager: a request with a shift or scale builds a changed copy once, and later
 * equal requests reuse it until unused assets are freed. Reference counts matter throughout, since
 * what a test still holds decides what survives a free.
 */
#include "app/Client/figures/client_assetmgr.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <string>

#include "client_assets_util.h"
#include "engine/core/ringobj.h"
#include "engine/core/sphereobj.h"
#include "engine/device/pixelconv.h"
#include "engine/device/texture.h"
#include "tests/support/report_capture.h"

using namespace assettest;

namespace {

// A named prototype whose objects come from a function; counts how many it made.
class TestProto : public PrototypeClass {
 public:
  TestProto(const char* name, std::function<Node*()> make) : Name(name), Make(std::move(make)) {}
  const char* Get_Name() const override { return Name.c_str(); }
  int Get_Class_ID() const override { return 0; }
  // Made goes up only when the manager really builds from this prototype, which lets a test tell a
  // fresh build from a clone of a cached object.
  RenderObjClass* Create() override {
    ++Made;
    return Make();
  }
  std::string Name;
  std::function<Node*()> Make;
  int Made = 0;
};

// Hooks is declared before Assets so that it is constructed first and destroyed last, which keeps
// the hooks in place for the manager's whole life.
struct ClientAssets : ::testing::Test {
  MeshHooks Hooks;
  ZLTAssetManager Assets;
  TestProto* Add(const char* name, std::function<Node*()> make) {
    auto* p = new TestProto(name, std::move(make));
    Assets.Add_Prototype(p);
    return p;
  }
};

// Shift_Color changes its argument in place; taking the colour by value lets a test pass a
// temporary and compare the result.
Vector3 Shifted(Vector3 c, const Vector3& shift) {
  ZLTAssetManager::Shift_Color(c, shift);
  return c;
}

void Expect_Color(const Vector3& got, float r, float g, float b) {
  EXPECT_NEAR(got.x, r, 1e-4f);
  EXPECT_NEAR(got.y, g, 1e-4f);
  EXPECT_NEAR(got.z, b, 1e-4f);
}

}  // namespace

TEST(ClientAssetNames, CacheNamesAreLowerCaseWithCLocaleNumbers) {
  // A locale with a decimal comma must not change the names.
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // The name is copied because a later setlocale call may overwrite the string that the pointer
  // refers to.
  const std::string saved = previous ? previous : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  EXPECT_EQ(ZLTAssetManager::Texture_Cache_Name("Hull_Red.TGA", Vector3(30, 0.5f, -0.25f)), "#hull_red.tga!H30S0.5V-0.25");
  EXPECT_EQ(ZLTAssetManager::Object_Cache_Name("SKA01", 1.5f, Vector3(-120, 0, 0.1f)), "#ska01!1.5H-120S0V0.1");
  // Numbers carry six significant digits, so 1234567 is written as 1.23457e+06.
  EXPECT_EQ(ZLTAssetManager::Object_Cache_Name("x", 1.0f, Vector3(1234567.0f, 0, 0)), "#x!1H1.23457e+06S0V0");
  // The locale belongs to the whole process, so it is put back before anything else runs.
  std::setlocale(LC_NUMERIC, saved.c_str());

  ReportCapture reports;
  // 255 characters is the longest name accepted: "#", the name and the eight characters of
  // "!H30S0V0" make 1 + 255 + 8 = 264. One character more gives an empty name and a report.
  EXPECT_EQ(ZLTAssetManager::Texture_Cache_Name(std::string(255, 'a').c_str(), Vector3(30, 0, 0)).size(), 264u);
  EXPECT_TRUE(ZLTAssetManager::Texture_Cache_Name(std::string(256, 'a').c_str(), Vector3(30, 0, 0)).empty());
  EXPECT_TRUE(ZLTAssetManager::Object_Cache_Name(nullptr, 2.0f, Vector3(30, 0, 0)).empty());
  EXPECT_TRUE(reports.Contains("too long"));
}

TEST(ClientAssetNames, NeutralShiftsAndScales) {
  struct Case {
    Vector3 Shift;
    bool Neutral;
  };
  // The limits are inclusive: hue may move by up to 1, saturation and value by up to 0.01, in
  // either direction. One component past its limit is enough to make the shift count.
  const Case cases[] = {
      {Vector3(0.5f, 0.005f, 0), true}, {Vector3(-1.0f, -0.01f, 0.01f), true}, {Vector3(1.5f, 0, 0), false},
      {Vector3(0, 0.02f, 0), false},    {Vector3(0, 0, -0.011f), false},
  };
  for (const Case& c : cases) EXPECT_EQ(ZLTAssetManager::Is_Neutral_Shift(c.Shift), c.Neutral) << c.Shift.x;
  EXPECT_TRUE(ZLTAssetManager::Is_Neutral_Scale(1.005f));
  EXPECT_FALSE(ZLTAssetManager::Is_Neutral_Scale(1.02f));
}

TEST(ClientAssetColors, HsvShiftOfColorsAndPackedVertexColors) {
  // Hue turns red into green and blue; saturation and value are clamped.
  Expect_Color(Shifted(Vector3(1, 0, 0), Vector3(120, 0, 0)), 0, 1, 0);
  // A negative hue wraps round the circle: 0 - 120 becomes 240, which is blue.
  Expect_Color(Shifted(Vector3(1, 0, 0), Vector3(-120, 0, 0)), 0, 0, 1);
  // This colour has saturation 0.5 and value 1; taking 1 from the saturation stops at 0 and leaves
  // white.
  Expect_Color(Shifted(Vector3(1, 0.5f, 0.5f), Vector3(0, -1, 0)), 1, 1, 1);
  Expect_Color(Shifted(Vector3(0.5f, 0.25f, 0.25f), Vector3(0, 0, 1)), 1, 0.5f, 0.5f);
  // A grey keeps its grey under a hue shift; only the value moves it.
  Expect_Color(Shifted(Vector3(0.5f, 0.5f, 0.5f), Vector3(90, 0.5f, 0)), 0.5f, 0.5f, 0.5f);
  // A grey has no hue of its own, so adding saturation would tint it with an arbitrary colour; the
  // case above asks for 0.5 more and must get none.
  Expect_Color(Shifted(Vector3(0.5f, 0.5f, 0.5f), Vector3(90, 0, 0.25f)), 0.75f, 0.75f, 0.75f);

  // Packed colours: alpha kept, bytes cut towards zero.
  EXPECT_EQ(ZLTAssetManager::Shift_Packed_Color(0x80FF0000u, Vector3(120, 0, 0)), 0x8000FF00u);
  EXPECT_EQ(ZLTAssetManager::Shift_Packed_Color(0xFF808080u, Vector3(200, 0, 0)), 0xFF808080u);
  // Black raised by 0.5 gives 0.5 * 255 = 127.5, cut to 127, or 0x7F, in each channel, while the
  // alpha byte 0x01 stays.
  EXPECT_EQ(ZLTAssetManager::Shift_Packed_Color(0x01000000u, Vector3(0, 0, 0.5f)), 0x017F7F7Fu);
}

TEST_F(ClientAssets, RecoloredTexturesAreCachedSharedAndDroppedWhenUnused) {
  TextureClass* a = Assets.Get_Texture("Hull.tga", Vector3(30, 0, 0));
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->Get_Texture_Name().Peek_Buffer(), "hull.tga");
  EXPECT_EQ(a->Get_HSV_Shift().x, 30.0f);
  // Same name in another case, same shift: the same texture.
  TextureClass* b = Assets.Get_Texture("HULL.TGA", Vector3(30, 0, 0));
  EXPECT_EQ(a, b);
  EXPECT_EQ(Assets.Num_Textures(), 2);  // the plain texture and the recoloured one
  // The lookup hands out a reference of its own, so a, b and found are three references to one
  // texture.
  TextureClass* found = Assets.Find_Recolored_Texture("hull.tga", Vector3(30, 0, 0));
  EXPECT_EQ(found, a);

  // Neutral shift and "!" names give the plain texture.
  TextureClass* plain = Assets.Get_Texture("hull.tga", Vector3(0.5f, 0.005f, 0));
  EXPECT_NE(plain, a);
  EXPECT_FALSE(Has_HSV_Shift(plain->Get_HSV_Shift()));
  TextureClass* bang = Assets.Get_Texture("!glow.tga", Vector3(60, 0, 0));
  EXPECT_STREQ(bang->Get_Texture_Name().Peek_Buffer(), "!glow.tga");
  EXPECT_FALSE(Has_HSV_Shift(bang->Get_HSV_Shift()));
  EXPECT_EQ(Assets.Recolor_Texture(bang, Vector3(60, 0, 0)), nullptr);
  EXPECT_EQ(Assets.Get_Texture("", Vector3(60, 0, 0)), nullptr);
  // The three are the plain hull, the recoloured hull and the plain "!glow.tga"; the neutral
  // request added nothing.
  EXPECT_EQ(Assets.Num_Textures(), 3);

  // Freeing unused assets keeps what is held and drops the rest, cache entries included.
  for (TextureClass* t : {b, found, plain, bang}) t->Release_Ref();
  Assets.Free_Unused_Assets();
  // Only the recoloured texture is left, through a; it does not keep the plain hull texture
  // loaded.
  EXPECT_EQ(Assets.Num_Textures(), 1);
  EXPECT_EQ(Assets.Find_Recolored_Texture("hull.tga", Vector3(30, 0, 0)), a) << "still held by the caller";
  // Two releases are needed: one for the first Get_Texture and one for the lookup in the check
  // above.
  a->Release_Ref();
  a->Release_Ref();
  Assets.Free_Unused_Assets();
  EXPECT_EQ(Assets.Num_Textures(), 0);
  EXPECT_EQ(Assets.Find_Recolored_Texture("hull.tga", Vector3(30, 0, 0)), nullptr);
}

TEST_F(ClientAssets, RecoloredObjectIsBuiltOnceThenCloned) {
  TextureClass* skin = Assets.QF3DAssetManager::Get_Texture("skin.tga");
  // The lambda keeps a bare pointer to skin, so the test holds its reference until the prototype
  // can no longer be asked to build.
  TestProto* proto = Add("Hull", [skin] {
    Node* n = Mesh("Hull", 40, 3);
    n->Add_Material("~s1", Vector3(1, 0, 0));
    n->Mdl->Info->Add_Texture(skin);
    Set_Single_Texture(n->Mdl->Desc, skin);
    Fill_Colors(n->Mdl->Desc, 0xFFFF0000u);
    return n;
  });
  const int prototypes = Assets.Num_Prototypes();

  Node* a = As_Node(Assets.Create_Render_Obj("Hull", 2.0f, Vector3(120, 0, 0)));
  ASSERT_NE(a, nullptr);
  Expect_Color(a->Material(0)->Get_Diffuse(), 0, 1, 0);
  EXPECT_EQ(a->Scaled, 2.0f);
  EXPECT_EQ(a->Mdl->PositionCopies, 1);
  EXPECT_EQ(Color(a->Mdl->Desc, 2), 0xFF00FF00u);
  TextureClass* t = a->Mdl->Info->Peek_Texture(0);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(t, skin);
  EXPECT_EQ(t->Get_HSV_Shift().x, 120.0f);
  // The texture list and the mesh description must both be switched to the same recoloured
  // texture, or one would still refer to skin.
  EXPECT_EQ(Single_Texture(a->Mdl->Desc), t);
  // With 40 polygons the mesh is above the limit of 30 for getting a culling tree.
  EXPECT_TRUE(a->Mdl->CullingTree);
  EXPECT_EQ(a->Get_Collision_Type() & 0x10, 0x10);
  EXPECT_EQ(proto->Made, 1);
  // The one extra prototype is the cached result, stored beside the source prototype.
  EXPECT_EQ(Assets.Num_Prototypes(), prototypes + 1);

  // The same request in another case: a clone of the cached object, nothing built.
  Node* b = As_Node(Assets.Create_Render_Obj("HULL", 2.0f, Vector3(120, 0, 0)));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(proto->Made, 1);
  EXPECT_EQ(Assets.Num_Prototypes(), prototypes + 1);
  // Still green: shifting the clone a second time would have taken the hue to 240, blue.
  Expect_Color(b->Material(0)->Get_Diffuse(), 0, 1, 0);

  // A neutral scale and shift gives the plain object; nothing is cached.
  Node* c = As_Node(Assets.Create_Render_Obj("Hull", 1.005f, Vector3(0.5f, 0.005f, 0)));
  EXPECT_EQ(proto->Made, 2);
  Expect_Color(c->Material(0)->Get_Diffuse(), 1, 0, 0);
  EXPECT_EQ(Assets.Num_Prototypes(), prototypes + 1);
  EXPECT_EQ(Assets.Create_Render_Obj("Missing", 2.0f, Vector3(0, 0, 0)), nullptr);

  // Freeing unused assets drops the cache; the next request builds again.
  for (Node* n : {a, b, c}) n->Release_Ref();
  Assets.Free_Unused_Assets();
  // The source prototype goes too, so proto must not be used from here on.
  EXPECT_EQ(Assets.Num_Prototypes(), 0);
  skin->Release_Ref();
}

TEST_F(ClientAssets, PostProcessingCullingTreeAndCollision) {
  struct Case {
    int Polys;
    bool Translucent;
    int Collision;
    bool Tree;
    int CollisionAfter;
  };
  // A tree needs more than 30 polygons, hence the pair 31 and 30. Collision bit 0x10 is added only
  // to an opaque mesh that has neither 0x2 nor 0x4 set; a translucent one stays at 0.
  const Case cases[] = {
      {31, false, 0, true, 0x10},  {30, false, 0, false, 0x10},  {31, true, 0, true, 0},
      {31, false, 0x2, true, 0x2}, {31, false, 0x4, true, 0x4},
  };
  for (const Case& k : cases) {
    // The mesh sits inside a collection, so these cases also show that processing reaches
    // sub-objects.
    Node* root = Container("Box", RenderObjClass::CLASSID_COLLECTION);
    Node* m = root->Add(Mesh("Box.Mesh", k.Polys));
    m->Set_Translucent(k.Translucent);
    m->Set_Collision_Type(k.Collision);
    Assets.Post_Process(root);
    EXPECT_EQ(m->Mdl->CullingTree, k.Tree) << k.Polys;
    EXPECT_EQ(m->Get_Collision_Type() & 0x16, k.CollisionAfter) << k.Polys;
    root->Release_Ref();
  }
  // A model flagged 0x400 never gets a tree.
  Node* m = Mesh("Flagged", 100);
  m->Mdl->Flags = 0x400;
  Assets.Post_Process(m);
  EXPECT_FALSE(m->Mdl->CullingTree);
  m->Release_Ref();
}

TEST_F(ClientAssets, LayerMeshesAreStrippedByTextureName) {
  Node* root = Container("PLT_Station", RenderObjClass::CLASSID_HLOD);
  struct Part {
    const char* Texture;
    bool Stripped;
  };
  // Letter case does not matter, and text may follow the number, as in "plt3505x". The near misses
  // "plt_a" and "plt3506" must stay.
  const Part parts[] = {{"PLT_AT_glow.tga", true}, {"plt3505x.tga", true}, {"plt9601.tga", true},
                        {"plt9703_b.tga", true},   {"plt_a.tga", false},   {"plt3506.tga", false}};
  std::vector<TextureClass*> textures;
  for (const Part& p : parts) {
    // Each mesh is named after its texture, so the survivors can be recognised by name below.
    Node* m = root->Add(Mesh(p.Texture));
    TextureClass* t = Assets.QF3DAssetManager::Get_Texture(p.Texture);
    Set_Single_Texture(m->Mdl->Desc, t, 0, 1);
    textures.push_back(t);
  }
  // The result is false here although four meshes were removed, with two still left in the root.
  EXPECT_FALSE(ZLTAssetManager::Strip_Layer_Meshes(root));
  ASSERT_EQ(root->Get_Num_Sub_Objects(), 2);
  for (int i = 0; i < 2; ++i) {
    RenderObjClass* sub = root->Get_Sub_Object(i);
    EXPECT_TRUE(std::string(sub->Get_Name()) == "plt_a.tga" || std::string(sub->Get_Name()) == "plt3506.tga");
    sub->Release_Ref();
  }
  root->Release_Ref();
  for (TextureClass* t : textures) t->Release_Ref();
}

TEST_F(ClientAssets, SpheresAndRingsShiftTheirConstantColourOrEveryKey) {
  // The sphere gets no colour keys, so the shift lands on its constant colour.
  SphereRenderObjClass sphere;
  sphere.Set_Current_Color(Vector3(1, 0, 0));
  Assets.Recolor_Sphere(&sphere, Vector3(120, 0, 0));
  Expect_Color(sphere.Get_Current_Color(), 0, 1, 0);

  RingRenderObjClass ring;
  ring.Set_Current_Color(Vector3(1, 0, 0));
  ring.ColorChannel.Add_Key(Vector3(1, 0, 0), 0.0f);
  ring.ColorChannel.Add_Key(Vector3(0, 1, 0), 1.0f);
  Assets.Recolor_Ring(&ring, Vector3(120, 0, 0));
  ASSERT_EQ(ring.ColorChannel.Get_Key_Count(), 2);
  Expect_Color(ring.ColorChannel.Get_Key(0).Value, 0, 1, 0);
  // Green sits at hue 120, so the same shift takes it to 240, blue; the key's time is untouched.
  Expect_Color(ring.ColorChannel.Get_Key(1).Value, 0, 0, 1);
  EXPECT_EQ(ring.ColorChannel.Get_Key(1).Time, 1.0f);
  Expect_Color(ring.Get_Current_Color(), 1, 0, 0);  // with keys the constant colour stays
}
