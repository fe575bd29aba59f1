// The star map's parts on the headless OpenGL device: an object rendered into a texture, each object's
// icon and sprite, the name labels, the route lines growing on the frame clock, the map picture's
// extents, zoom and centre, and the map gadget's clicks and drags.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/Client/hud/gd_starmap.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/hud/starmap_pip_support.h"
#include "app/Client/hud/mouse_targeting.h"
#include "app/Client/hud/nav_list_builder.h"
#include "app/Client/hud/nav_list_line_draw.h"
#include "app/Client/hud/navigation_data.h"
#include "app/Client/hud/radar_label.h"
#include "app/Client/hud/radar_system_data_cache.h"
#include "app/Client/hud/robj2texture.h"
#include "app/Client/hud/session_hud_client.h"
#include "app/Client/hud/starmap_data.h"
#include "app/Client/hud/starmap_pip.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/world/client_object.h"
#include "engine/core/camera.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/device/surface.h"
#include "engine/device/texture.h"
#include "engine/mesh/dynamesh.h"
#include "starmap_fixture.h"

namespace {

using starmaptest::HookLog;
using starmaptest::PLAYER_ID;

// Adds nothing to the shared fixture. It gives the tests of single parts a suite of their own,
// beside the two fixtures below that set up a route and a whole map on the same base.
class StarmapParts : public starmaptest::StarmapTest {};

// The texture's pixels as A8R8G8B8 words, rows from the top.
std::vector<uint32_t> Texels(TextureClass* texture, unsigned& width, unsigned& height) {
  // The level comes with a reference that is given back once the pixels are copied. The copy is a
  // separate array, so it outlives that release and has to be freed here with delete[].
  SurfaceClass* level = texture->Get_Surface_Level(0);
  unsigned bytes = 0;
  uint8_t* copy = level->Create_Copy_Of_Pixels(width, height, bytes, false);
  level->Release_Ref();
  std::vector<uint32_t> words(size_t(width) * height);
  // A format that is not four bytes wide is not converted: the vector keeps its full width x
  // height size but stays zero, so a caller sees the right count and no colour.
  if (bytes == 4) std::memcpy(words.data(), copy, words.size() * 4);
  delete[] copy;
  return words;
}

TEST_F(StarmapParts, RenderToTextureKeysBlackAndRestoresTheObject) {
  // A red square in the upper half of a sphere of radius 10: above it black.
  Write_Glow_Model("square", {Glow_Part("BODY", 0, 5, 10, 10, {255, 0, 0})});
  RenderObjClass* model = Assets->Create_Render_Obj("square");
  ASSERT_NE(model, nullptr);
  // Hidden on purpose before the render. The check further down that the model is still hidden, at
  // the same detail level, then shows that rendering put back whatever it changed in order to
  // draw.
  model->Set_Hidden(true);
  const int lod = model->Get_LOD_Level();

  RObj2Texture renderer(32, 32, 0, 0, 0, 0);
  const Vector3 centre(0, 0, 0);
  const float radius = 10.0f;
  TextureClass* texture = renderer.Render_TextureMap(model, &centre, &radius);
  ASSERT_NE(texture, nullptr);
  float znear = 0, zfar = 0;
  renderer.Peek_Camera()->Get_Clip_Planes(znear, zfar);
  EXPECT_FLOAT_EQ(znear, 0.1f);
  EXPECT_FLOAT_EQ(zfar, 100.0f);
  EXPECT_TRUE(model->Is_Hidden());
  EXPECT_EQ(model->Get_LOD_Level(), lod);

  unsigned w = 0, h = 0;
  const std::vector<uint32_t> texels = Texels(texture, w, h);
  EXPECT_EQ(w, 32u);
  EXPECT_EQ(h, 32u);
  // An assertion rather than an expectation, because the fixed indexes below would read past the
  // end of a smaller vector.
  ASSERT_EQ(texels.size(), 32u * 32u);
  // The square spans x -5..5 and y 0..10 of the sphere's -10..10: columns 8..23, rows 8..15 from the top.
  const uint32_t square = texels[size_t(12) * 32 + 16];
  // Alpha is the top byte and red the next one down. The sample at column 16, row 12 lies inside
  // the square, so it must be opaque; red has to exceed 200 but need not be exactly 255.
  EXPECT_EQ(square >> 24, 0xFFu) << std::hex << square;
  EXPECT_GT((square >> 16) & 0xFF, 200u);
  // Row 24 is in the lower half, where nothing was drawn. The whole word must be zero there, so
  // the background loses its alpha as well as its colour.
  const uint32_t below = texels[size_t(24) * 32 + 16];
  EXPECT_EQ(below, 0u) << std::hex << below;
  const uint32_t corner = texels[0];
  EXPECT_EQ(corner >> 24, 0u);
  texture->Release_Ref();
  model->Release_Ref();

  // The capture starts after the good render, so the report it finds can come from the null call
  // alone. A null object gives back a null texture and a report, not a crash.
  ReportCapture reports;
  EXPECT_EQ(renderer.Render_TextureMap(nullptr), nullptr);
  EXPECT_TRUE(reports.Has("!object"));
}

TEST_F(StarmapParts, KeyingMakesOnlyPureBlackTransparent) {
  // The low 24 bits decide. 0xFF000000 is black whatever its alpha and becomes 0, while 0x00000001
  // has the faintest blue and becomes opaque. The old alpha never survives: 0x12FFFFFF turns into
  // 0xFFFFFFFF.
  uint32_t pixels[] = {0x00000000u, 0x00000001u, 0x00010000u, 0xFF000000u, 0x12FFFFFFu};
  RObj2Texture::Key_Black(pixels, 5);
  EXPECT_EQ(pixels[0], 0x00000000u);
  EXPECT_EQ(pixels[1], 0xFF000001u);
  EXPECT_EQ(pixels[2], 0xFF010000u);
  EXPECT_EQ(pixels[3], 0x00000000u);
  EXPECT_EQ(pixels[4], 0xFFFFFFFFu);
}

TEST_F(StarmapParts, IconsByKind) {
  const struct {
    int Kind;
    const char* Icon;
    bool Known;
  } table[] = {{0, "m_npc", true},     {1, "m_pc", true},     {2, "m_cap", true},    {3, "m_planet", true},
               {4, "m_item", true},    {9, "m_misile", true}, {10, "m_nebula", true}, {11, "m_gate", true},
               {12, "m_sbase", true},  {24, "m_build", true}, {25, "m_dead", true},  {27, "m_mine", true},
               {34, "m_resrce", true}, {38, "m_resrce", true}, {35, "m_drone", true}, {37, "m_deco", true},
               {5, "m_dead", false},   {99, "m_dead", false}};
  for (const auto& row : table) {
    // Preset to the opposite of the expected answer, so a call that forgot to write the flag would
    // fail the row instead of passing by luck.
    bool known = !row.Known;
    EXPECT_STREQ(StarmapDataClass::Icon_For_Kind(row.Kind, &known), row.Icon) << row.Kind;
    EXPECT_EQ(known, row.Known) << row.Kind;
  }
  Write_Icons();
  ReportCapture reports;
  // Kind 7 is not among the known rows above, so the object must take the fallback icon and raise
  // the report, and still end up with an icon that can be drawn.
  ClientObjectClass* odd = Add(7, 20, {0, 0, 0});
  StarmapDataClass* sdata = DataBinder::Get_Starmap_Data(odd, true);
  ASSERT_NE(sdata, nullptr);
  EXPECT_STREQ(sdata->Get_Icon_Name(), "m_dead");
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: known"));
  EXPECT_NE(sdata->Get_Icon_RObj(), nullptr);
}

TEST_F(StarmapParts, UnvisitedNavPointShowsUnknownAndNeverASprite) {
  Write_Icons();
  Write_Glow_Model("buoy", {Glow_Part("BODY", 0, 0, 20, 20, {0, 255, 0})});
  ClientObjectClass* player = Add(1, PLAYER_ID, {0, 0, 0});
  ClientObjectClass* buoy = Add(11, 30, {100, 0, 0}, 10.0f);
  Give_Model(buoy, "buoy", 1.0f);
  NavigationDataClass* nav = DataBinder::Get_Navigation_Data(buoy, true);
  // Cleared before the first position update, since that update is where the visited flag decides
  // between the unknown icon and the icon of the kind.
  nav->PlayerHasVisited = false;
  SceneClass* scene = new SceneClass();
  RadarSystemDataCache cache(player, 0.0f);
  cache.Set_Object(buoy);
  DataBinder::Get_Radar_Data(buoy, true);
  StarmapDataClass* sdata = DataBinder::Get_Starmap_Data(buoy, true);
  // Taking the mark also clears it. Marks left over from adding the objects are dropped here, so
  // the checks below see just what the position updates raise.
  Client->Take_Object_List_Changed();

  EXPECT_TRUE(sdata->Update_Position(cache, {100, 0, 0}, scene));
  EXPECT_STREQ(sdata->Get_Icon_Name(), StarmapDataClass::UNKNOWN_ICON);
  EXPECT_TRUE(sdata->Is_Unvisited());
  EXPECT_TRUE(Client->Take_Object_List_Changed());
  // The same state a second time. The icon is already the unknown one, so nothing switches and the
  // list is not marked as changed again.
  sdata->Update_Position(cache, {100, 0, 0}, scene);
  EXPECT_FALSE(Client->Take_Object_List_Changed()) << "the switch raises the mark once";
  // However far in: no sprite.
  sdata->Place({100, 0, 0}, 0.5f, 0.5f, 0.0f, 1000.0f, false);
  EXPECT_EQ(sdata->Peek_Sprite(), nullptr);

  // Visiting is the switch in the other direction: kind 11 gets its own icon back, and because the
  // icon changed the mark is raised a second time.
  nav->PlayerHasVisited = true;
  EXPECT_TRUE(sdata->Update_Position(cache, {100, 0, 0}, scene));
  EXPECT_STREQ(sdata->Get_Icon_Name(), "m_gate");
  EXPECT_FALSE(sdata->Is_Unvisited());
  EXPECT_TRUE(Client->Take_Object_List_Changed());
  EXPECT_EQ(sdata->Peek_Icon_Scene(), scene);
  Remove(buoy);
  Remove(player);
  scene->Release_Ref();
}

TEST_F(StarmapParts, SpriteOverTheIconWhenZoomedInAndSizedByHugeness) {
  Write_Icons(8.0f);  // "m_pc" measures about 8 x 8 x 1: the icon size is its sphere's diameter
  Write_Glow_Model("hull", {Glow_Part("BODY", 0, 0, 20, 20, {0, 0, 255})});
  // A box of 8 x 8 x 1 has a diagonal of about 11.4, so the sphere around it must be wider than 8.
  // The zooms below are derived from this measured size, not from a fixed number.
  const float icon = Get_Starmap_Icon_Size();
  ASSERT_GT(icon, 8.0f);
  ClientObjectClass* player = Add(1, PLAYER_ID, {0, 0, 0});
  const struct {
    int32_t Id;
    bool Huge;
    unsigned Size;
  } rows[] = {{40, false, 128u}, {41, true, 256u}};
  SceneClass* scene = new SceneClass();
  for (const auto& row : rows) {
    ClientObjectClass* station = Add(12, row.Id, {0, 0, 0}, 10.0f);
    Give_Model(station, "hull", 2.0f);
    NavigationDataClass* nav = DataBinder::Get_Navigation_Data(station, true);
    nav->PlayerHasVisited = true;
    // Both flags have to be set before the first close-up, because the sprite and its texture are
    // made at that moment and the texture's size depends on this one.
    nav->IsHuge = row.Huge;
    DataBinder::Get_Radar_Data(station, true);
    RadarSystemDataCache cache(player, 0.0f);
    cache.Set_Object(station);
    StarmapDataClass* sdata = DataBinder::Get_Starmap_Data(station, true);
    sdata->Update_Position(cache, {0, 0, 0}, scene);
    EXPECT_FLOAT_EQ(sdata->Get_Size(), 2.0f);
    // zoom x size x 2 below the icon: the icon alone.
    const float small_zoom = icon / (2.0f * 2.0f) * 0.5f;
    // The size is 2, so this zoom is icon / 8 and the object would measure icon / 8 x 2 x 2 = icon
    // / 2, half as wide as its icon. No sprite has been made yet, hence the null.
    sdata->Place({0, 0, 0}, 0.5f, 0.5f, 0.0f, small_zoom, false);
    EXPECT_EQ(sdata->Peek_Sprite(), nullptr);
    // Past it: the sprite joins the icon's scene at its own quad size, over the icon.
    const float zoom = icon;  // half = zoom x size
    // Now the object measures icon x 2 x 2, four times the icon's width, and the sprite is created
    // on the way.
    sdata->Place({0, 0, 0}, 0.5f, 0.5f, 0.0f, zoom, false);
    ASSERT_NE(sdata->Peek_Sprite(), nullptr);
    EXPECT_EQ(sdata->Peek_Sprite()->Peek_Scene(), scene);
    EXPECT_EQ(sdata->Get_Icon_RObj()->Peek_Scene(), scene);
    EXPECT_FLOAT_EQ(sdata->Get_Last_Zoom(), zoom);
    float x = 0, y = 0, z = 0;
    // Vertex 3 is the corner with both coordinates positive, so it gives half the quad's edge
    // directly: zoom x 2, for a quad of zoom x 4 across.
    sdata->Peek_Sprite()->Get_Vertex(3, x, y, z);
    EXPECT_FLOAT_EQ(x, zoom * 2.0f);
    EXPECT_FLOAT_EQ(y, zoom * 2.0f);
    unsigned w = 0, h = 0;
    Texels(sdata->Peek_Sprite_Texture(), w, h);
    EXPECT_EQ(w, row.Size);
    EXPECT_EQ(h, row.Size);
    // Back out: the sprite leaves.
    sdata->Place({0, 0, 0}, 0.5f, 0.5f, 0.0f, small_zoom, false);
    // The sprite is taken out of the scene but not destroyed. That is why it can still be asked
    // for its scene here, while the first check at this zoom found no sprite at all.
    EXPECT_EQ(sdata->Peek_Sprite()->Peek_Scene(), nullptr);
    Remove(station);
  }
  Remove(player);
  scene->Release_Ref();
}

TEST_F(StarmapParts, LabelsFollowTheIconAndUseTheDefaultName) {
  Write_Icons();
  SceneClass* scene = new SceneClass();
  ClientObjectClass* object = Add(0, 50, {0, 0, 0});
  // The name the object shows is its display name: "Unknown" without a record.
  StringClass shown;
  object->Get_Display_Name(shown);
  const std::string name = shown.Peek_Buffer() != nullptr ? shown.Peek_Buffer() : "";
  {
    // The label lives in an inner block so that it is gone before the object it tracks is removed
    // and the scene it draws in is released.
    RadarLabelClass label(scene, false, RadarLabelClass::KIND_NAME);
    label.Set_Default_Name("Beacon");
    StarmapDataClass* sdata = DataBinder::Get_Starmap_Data(object, true);
    // The label is placed from the picture point, not from the world position 12, 34. With the
    // picture's centre at 0.5, 0.5 and y growing upwards, (0.75 - 0.5) x 640 = 160 and (0.5 -
    // 0.25) x 480 = 120.
    sdata->Place({12, 34, 0}, 0.75f, 0.25f, 0.0f, 1.0f, false);
    label.Update(object);
    ASSERT_NE(label.Peek_Text(), nullptr);
    EXPECT_STREQ(label.Peek_Text()->Get_Text(), name == "Unknown" ? "Beacon" : name.c_str());
    EXPECT_TRUE(label.Is_Shown());
    // At the icon's point in the picture, in the layout units the picture's texts draw in.
    EXPECT_FLOAT_EQ(label.Peek_Text()->Get_Transform().Get_Translation().x, 160.0f);
    EXPECT_FLOAT_EQ(label.Peek_Text()->Get_Transform().Get_Translation().y, 120.0f);
    EXPECT_EQ(label.Peek_Text()->Get_Sort_Level(), 2);
    // Its star-map data gone: the label hides and stops tracking.
    DataBinder::Remove<StarmapDataClass>(object);
    // Removing the data from the object only detaches it. Ownership stays with the caller, so it
    // is deleted here, after the object no longer refers to it.
    delete sdata;
    label.Update(object);
    EXPECT_FALSE(label.Is_Shown());
    EXPECT_EQ(label.Get_Tracked_ID(), 0);
  }
  const struct {
    int Kind;
    bool MouseOver;
    const char* Entry;
    int Level;
  } kinds[] = {{0, false, "RADAR_GROUP", 4},   {1, false, "RADAR_PLAYER", 5}, {2, false, "RADAR_OBJECT", 6},
               {3, false, "RADAR_JUMPSTART", 3}, {4, true, "RADAR_NAME", 1},  {4, false, "RADAR_NAME", 2}};
  // Of these kinds, the name label is tried both with and without the mouse over it: hovering
  // moves it from level 2 to level 1. An unlisted kind has no entry, and the lookup gives null.
  for (const auto& k : kinds) {
    EXPECT_STREQ(RadarLabelClass::Entry_For_Kind(k.Kind), k.Entry);
    EXPECT_EQ(RadarLabelClass::Sort_Level_For_Kind(k.Kind, k.MouseOver), k.Level);
  }
  EXPECT_EQ(RadarLabelClass::Entry_For_Kind(9), nullptr);
  Remove(object);
  scene->Release_Ref();
}

// Three points in a row on the x axis, 100 apart and starting 100 from the ship, with a route
// through them. A line's expected length can be read straight from the indexes.
class RouteLines : public starmaptest::StarmapTest {
 protected:
  void SetUp() override {
    StarmapTest::SetUp();
    Write_Icons();
    Player = Add(1, PLAYER_ID, {0, 0, 0});
    for (int i = 0; i < 3; ++i) Points[i] = Add(11, 60 + i, {100.0f * float(i + 1), 0, 0});
    for (ClientObjectClass* o : {Player, Points[0], Points[1], Points[2]}) {
      StarmapDataClass* sdata = DataBinder::Get_Starmap_Data(o, true);
      const Vector3 p = o->Get_Position();
      // Placed at zoom 1 on its world position, so the distance between two icons equals the
      // distance between the objects and the lines come out 100 long.
      sdata->Place(p, 0.5f, 0.5f, 0.0f, 1.0f, false);
    }
    Route.Ids() = {60, 61, 62};
    Scene = new SceneClass();
    Tick(16);
  }
  void TearDown() override {
    // The drawings are locals of the tests and are destroyed before this runs, so they never
    // outlive the scene. The scene in turn goes before the base fixture is taken down.
    Scene->Release_Ref();
    StarmapTest::TearDown();
  }
  ClientObjectClass* Player = nullptr;
  ClientObjectClass* Points[3] = {};
  NavListClass Route;
  SceneClass* Scene = nullptr;
};

TEST_F(RouteLines, GrowOneLineEvery500MsWithItsSound) {
  NavListLineDrawClass lines(Client.get(), 0.75f, 1, Vector3(0, 0.8f, 0), 0.5f);
  // The last argument chooses the mode: false lets the lines grow on the clock, true in the tests
  // below has them complete at the first update.
  lines.Build(Player, Route, Scene, false);
  ASSERT_EQ(lines.Get_Lines().size(), 3u);
  Tick(250);
  // The argument is the route's current entry, not a time. Growth comes from the frame clock,
  // which is why a tick precedes each update here.
  lines.Update(0);
  EXPECT_EQ(lines.Shown_Count(), 1);
  EXPECT_NEAR(lines.Get_Lines()[0]->Get_Length(), 50.0f, 0.5f) << "half way after 250 ms";
  EXPECT_TRUE(HookLog::Sounds().empty());
  Tick(250);
  lines.Update(0);
  EXPECT_EQ(lines.Get_Cur_Line(), 1);
  ASSERT_EQ(HookLog::Sounds().size(), 1u);
  EXPECT_EQ(HookLog::Sounds()[0], NavListLineDrawClass::LINE_SOUND);
  EXPECT_NEAR(lines.Get_Lines()[0]->Get_Length(), 100.0f, 0.5f);
  // One update per 500 ms step finishes one line each time. After the third, the current index
  // equals the number of lines, and the last sound is the destination's instead of the ordinary
  // one.
  Tick(500);
  lines.Update(0);
  Tick(500);
  lines.Update(0);
  EXPECT_EQ(lines.Get_Cur_Line(), 3);
  ASSERT_EQ(HookLog::Sounds().size(), 3u);
  EXPECT_EQ(HookLog::Sounds()[2], NavListLineDrawClass::DESTINATION_SOUND);
  EXPECT_EQ(lines.Shown_Count(), 3);
}

TEST_F(RouteLines, CompleteShowsAllAndPassedEntriesHide) {
  NavListLineDrawClass lines(Client.get(), 0.75f, 2, Vector3(0.8f, 0, 0), 0.5f);
  lines.Build(Player, Route, Scene, true);
  lines.Update(0);
  EXPECT_EQ(lines.Shown_Count(), 3);
  // Entries 0 and 1 count as passed. The remaining line no longer runs from the second point to
  // the third, which would be 100, but from the ship at 0 to the point at 300.
  lines.Update(2);
  EXPECT_EQ(lines.Shown_Count(), 1);
  EXPECT_EQ(lines.Get_Lines()[2]->Peek_Scene(), Scene);
  // The one line left starts at the ship.
  EXPECT_NEAR(lines.Get_Lines()[2]->Get_Length(), 300.0f, 0.5f);
  // Past the end: torn down.
  lines.Update(3);
  EXPECT_TRUE(lines.Get_Lines().empty());
}

TEST_F(RouteLines, AVanishedEntryTearsTheDrawingDown) {
  NavListLineDrawClass lines(Client.get(), 0.75f, 2, Vector3(0.8f, 0, 0), 0.5f);
  lines.Build(Player, Route, Scene, true);
  lines.Update(0);
  // The route still lists id 61 while its object is gone. A drawing that kept going would measure
  // to an object that no longer exists, so the next update drops every line, not just the two that
  // touch it.
  Remove(Points[1]);
  lines.Update(0);
  EXPECT_TRUE(lines.Get_Lines().empty());
  // The scene must still be walkable after the lines have left it. The iterator belongs to the
  // scene's own create and destroy pair and is handed back through it.
  SceneIterator* walk = Scene->Create_Iterator();
  EXPECT_NE(walk, nullptr);
  Scene->Destroy_Iterator(walk);
}

class StarmapPicture : public starmaptest::StarmapTest {
 protected:
  void SetUp() override {
    StarmapTest::SetUp();
    Write_Icons();
    // A frame 400 x 300 layout units with its corner bones.
    Write_Glow_Model("mapwin", {Glow_Part("frame", 0, 0, 400, 300, {0, 0, 40})}, {{"tl", {-200, 150, 0}}, {"br", {200, -150, 0}}});
    Hud = std::make_unique<SessionHudClient>(Client.get());
    Map = std::make_unique<StarmapPIPClass>(Client.get(), Hud.get());
  }
  void TearDown() override {
    // Reverse order of creation: the map was given a pointer to the HUD, and both were given the
    // client, so the map goes first and the base fixture last.
    Map.reset();
    Hud.reset();
    StarmapTest::TearDown();
  }
  std::unique_ptr<SessionHudClient> Hud;
  std::unique_ptr<StarmapPIPClass> Map;
};

TEST_F(StarmapPicture, ExtentsZoomAndCentre) {
  ClientObjectClass* player = Add(1, PLAYER_ID, {0, 0, 0}, 5.0f);
  (void)player;
  // Only the ship: a range of twice its radius.
  ASSERT_TRUE(Map->Compute_Extents());
  // The ship at the origin with radius 5 spans -5 to 5 on both axes, so the range is 10 and not
  // zero even with a single object.
  EXPECT_FLOAT_EQ(Map->Get_Range_X(), 10.0f);
  EXPECT_FLOAT_EQ(Map->Get_Range_Y(), 10.0f);
  ClientObjectClass* gate = Add(11, 70, {1000, 500, 0}, 20.0f);
  DataBinder::Get_Navigation_Data(gate, true);
  ASSERT_TRUE(Map->Compute_Extents());
  // The extents include radii: the gate reaches 1000 + 20 and 500 + 20, while the lower edge still
  // comes from the ship at 0 - 5.
  EXPECT_FLOAT_EQ(Map->Get_Min_X(), -5.0f);
  EXPECT_FLOAT_EQ(Map->Get_Max_X(), 1020.0f);
  EXPECT_FLOAT_EQ(Map->Get_Max_Y(), 520.0f);

  // Zoom never below 0.5.
  Map->Zoom(-10.0f);
  EXPECT_FLOAT_EQ(Map->Get_Scale(), 0.5f);
  // The step is added to the held scale, 0.5 + 0.5 = 1. The part of the earlier step that went
  // below the limit is not remembered.
  Map->Zoom(0.5f);
  EXPECT_FLOAT_EQ(Map->Get_Scale(), 1.0f);
  // The centre is held to the extents.
  Map->Set_Centre(5000.0f, -5000.0f);
  // The request is in world units and is clamped to 1020 and -5. The view centre is kept
  // multiplied by the current scale factor, so the expected values carry that factor too.
  EXPECT_FLOAT_EQ(Map->Get_Centre_View_X(), 1020.0f * Map->Get_Cur());
  EXPECT_FLOAT_EQ(Map->Get_Centre_View_Y(), -5.0f * Map->Get_Cur());
  float x = 0, y = 0;
  Map->Screen_To_World(0.5f, 0.5f, x, y);
  EXPECT_FLOAT_EQ(x, 1020.0f);
  EXPECT_FLOAT_EQ(y, -5.0f);
  ReportCapture reports;
  // Comparisons with a NaN are false, so a clamp by comparison cannot be relied on to catch it.
  // The call has to report it and leave the earlier centre in place.
  Map->Set_Centre(std::nanf(""), 0.0f);
  EXPECT_TRUE(reports.Contains("finite"));
  EXPECT_FLOAT_EQ(Map->Get_Centre_View_X(), 1020.0f * Map->Get_Cur());
}

TEST_F(StarmapPicture, LabelModesCycleAndALeavingLockKeepsIt) {
  Add(1, PLAYER_ID, {0, 0, 0});
  ClientObjectClass* other = Add(1, 80, {50, 0, 0});
  ClientObjectClass* npc = Add(0, 81, {-50, 0, 0});
  for (ClientObjectClass* o : {other, npc}) DataBinder::Get_Starmap_Data(o, true);
  EXPECT_EQ(Map->Get_Label_Mode(), 3);
  // Asked for by hand once. From here on, cycling the mode rebuilds the labels itself, as the
  // counts are read straight after each step with no frame in between.
  Map->Rebuild_Labels(true);
  EXPECT_EQ(Map->Label_Count(), 2);
  // The mode wraps from 3 to 0. Of the two labelled objects, the player of kind 1 comes back at
  // mode 2 and the kind 0 one not until mode 3.
  Map->Cycle_Label_Mode();  // 0: none
  EXPECT_EQ(Map->Get_Label_Mode(), 0);
  EXPECT_EQ(Map->Label_Count(), 0);
  Map->Cycle_Label_Mode();  // 1: group and self only
  EXPECT_EQ(Map->Label_Count(), 0);
  Map->Cycle_Label_Mode();  // 2: players
  EXPECT_EQ(Map->Label_Count(), 1);
  Map->Cycle_Label_Mode();  // 3: all
  EXPECT_EQ(Map->Label_Count(), 2);

  // A locked object that leaves keeps the lock; the centre stops moving.
  ASSERT_TRUE(Map->Compute_Extents());
  const float before = Map->Get_Centre_View_X();
  Remove(other);
  Map->Lock_On_Player(false);
  MouseTargetingClass mouse(nullptr);
  Map->Begin_Frame(nullptr);
  EXPECT_FLOAT_EQ(Map->Get_Centre_View_X(), before);
}

TEST_F(StarmapPicture, RightClickCentresAndRightDragUpZoomsIn) {
  Add(1, PLAYER_ID, {0, 0, 0}, 5.0f);
  ClientObjectClass* gate = Add(11, 70, {1000, 500, 0}, 20.0f);
  DataBinder::Get_Navigation_Data(gate, true);
  RenderObjClass* window = Assets->Create_Render_Obj("mapwin");
  RenderObjGadgetClass frame(window, 0);
  ASSERT_TRUE(Map->Place_Viewport(&frame));
  ASSERT_TRUE(Map->Compute_Extents());
  StarmapGadgetClass gadget(Map.get());
  gadget.Set_Enabled(true);
  // The mouse at the picture's right quarter, half way down.
  ASSERT_TRUE(gadget.Hit_Test(0.5f + 0.25f * 400.0f / 640.0f, 0.5f));
  InputEvent event;
  // The event itself is blank: the gadget works from the position of the last hit test, so that
  // call has to come before the press.
  EXPECT_TRUE(gadget.Fire_Event(event, 0, 0, GADGET_RIGHT_PRESS));
  EXPECT_TRUE(gadget.Fire_Event(event, 0, 0, GADGET_RIGHT_RELEASE));
  float wx = 0, wy = 0;
  Map->Screen_To_World(0.5f, 0.5f, wx, wy);
  // The centre starts in the middle of the extents, (-5 + 1020) / 2 = 507.5. The click lies a
  // quarter of the 400 unit frame, 100 units, to its right, and dividing by the scale factor turns
  // that into world units.
  const float expected = (0.25f * 400.0f + 507.5f * Map->Get_Cur()) / Map->Get_Cur();
  EXPECT_NEAR(wx, expected, 1.0f / Map->Get_Cur() + 0.01f);
  EXPECT_EQ(Map->Get_Locked_ID(), 0);

  // A right drag upwards zooms in with the zoom-in cursor.
  const float scale = Map->Get_Scale();
  gadget.Hit_Test(0.5f, 0.6f);
  // Screen y grows downwards, so going from 0.6 to 0.5 is a move up. The first held event after
  // the press only starts the drag; the second one, further up, does the zooming.
  gadget.Fire_Event(event, 0, 0, GADGET_RIGHT_PRESS);
  gadget.Hit_Test(0.5f, 0.55f);
  gadget.Fire_Event(event, 0, 0, GADGET_RIGHT_DOWN);  // the drag starts
  gadget.Hit_Test(0.5f, 0.5f);
  gadget.Fire_Event(event, 0, 0, GADGET_RIGHT_DOWN);
  EXPECT_GT(Map->Get_Scale(), scale);
  EXPECT_EQ(Mouse->Get_Cursor(), StarmapGadgetClass::CURSOR_ZOOM_IN);
  // The release after a drag clicks nothing.
  gadget.Fire_Event(event, 0, 0, GADGET_RIGHT_RELEASE);
  EXPECT_FALSE(gadget.Is_Dragging());
  EXPECT_EQ(Mouse->Get_Cursor(), StarmapGadgetClass::CURSOR_PLAIN);
  window->Release_Ref();
}

}  // namespace

namespace {

TEST_F(StarmapParts, AnObjectWithoutModelGetsNoSprite) {
  Write_Icons();
  ClientObjectClass* player = Add(1, PLAYER_ID, {0, 0, 0});
  ClientObjectClass* bare = Add(12, 90, {0, 0, 0}, 10.0f);
  // Large enough at zoom 10 to ask for a sprite, so the missing model is what stops it. With a
  // small object the sprite would not be tried and the report would not appear.
  bare->Set_Scale(50.0f);
  SceneClass* scene = new SceneClass();
  RadarSystemDataCache cache(player, 0.0f);
  cache.Set_Object(bare);
  DataBinder::Get_Radar_Data(bare, true);
  StarmapDataClass* sdata = DataBinder::Get_Starmap_Data(bare, true);
  sdata->Update_Position(cache, {0, 0, 0}, scene);
  ReportCapture reports;
  sdata->Place({5, 6, 0}, 0.5f, 0.5f, 0.0f, 10.0f, false);
  EXPECT_TRUE(reports.Has("ASSERTION FAILED: robj"));
  EXPECT_EQ(sdata->Peek_Sprite(), nullptr);
  EXPECT_EQ(sdata->Get_Icon_RObj()->Peek_Scene(), scene) << "the icon stays";
  // The failure does not end the placing early: the icon is still moved to the new position.
  EXPECT_FLOAT_EQ(sdata->Get_Icon_Position().x, 5.0f);
  Remove(bare);
  Remove(player);
  scene->Release_Ref();
}

}  // namespace

namespace {

// The warp camera's waypoint of a route: the id at the current index (-1 outside the route) and
// whether it is the last one (an empty route counts as at its end only at index -1).
TEST(RouteWaypoint, CurrentIdAndLastByIndex) {
  struct Case {
    std::vector<int32_t> Ids;
    int32_t Index;
    int32_t Want;
    bool Last;
  };
  // Being last means index == count - 1. For three ids that is index 2, for none it is -1, which
  // is why the empty route is at its end there and not at 0.
  const Case cases[] = {{{}, 0, -1, false},       {{}, -1, -1, true},         {{5, 6, 7}, 0, 5, false},
                        {{5, 6, 7}, 2, 7, true},  {{5, 6, 7}, 3, -1, false},  {{5, 6, 7}, -1, -1, false},
                        {{9}, 0, 9, true}};
  for (const Case& c : cases) {
    NavListClass route;
    route.Ids() = c.Ids;
    route.Set_Index(c.Index);
    bool last = !c.Last;
    EXPECT_EQ(Current_Route_Waypoint(route, &last), c.Want) << c.Ids.size() << " ids, index " << c.Index;
    EXPECT_EQ(last, c.Last) << c.Ids.size() << " ids, index " << c.Index;
  }
  NavListClass route;
  // The flag is optional: a null pointer must be accepted and the id still returned.
  EXPECT_EQ(Current_Route_Waypoint(route, nullptr), -1) << "no flag asked for";
}

}  // namespace
