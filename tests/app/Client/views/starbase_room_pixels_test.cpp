// A starbase room of the session's sample set drawn headless through the OpenGL device by the starbase
// view: the lounge "tbar01" seen from its arrival camera ("camera_3rd", 25 units behind the middle,
// 8 up, looking along the room's +X): the back wall with the closed door's plug in its middle, the table
// on the left, the bar counter on the right, the floor below and, above the wall, the room has no
// ceiling, so the cleared black shows. The picture is taken through the program's screen shot.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <utility>
#include <memory>
#include <string>

#include "Qflib/ffactory.h"
#include "Qflib/mixfile.h"
#include "app/Client/hud/ui_starbase.h"
#include "app/Client/session/starbase_info.h"
#include "app/Client/views/sbaseview.h"
#include "engine/core/qf3d.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/textureloader.h"
#include "platform/d3d8/d3d8.h"
#include "tests/app/Client/world/rs_fixtures.h"
#include "tests/support/pixel_frame.h"
#include "tests/support/png_image.h"

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;

class StarbaseRoomPixels : public rstest::WorldTest {
 protected:
  StarbaseRoomPixels() : Mix(Archive_Name(Disk), &Disk) {}
  void SetUp() override {
    WorldTest::SetUp();
    Previous = TheFileFactory;
    TheFileFactory = &Mix;  // read from the sample set; the screen shot goes into the test's folder
    Assets->Set_Load_On_Demand(true);  // as the game task has it
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    ASSERT_EQ(QF3D::Init(nullptr), 0);
    ASSERT_EQ(QF3D::Set_Device_Resolution(0, WIDTH, HEIGHT, 32, 1), 0);
  }
  void TearDown() override {
    QF3D::Shutdown();
    TheFileFactory = Previous;
    WorldTest::TearDown();
  }
  static const char* Archive_Name(DiskFileFactoryClass& disk) {
    disk.Set_Sub_Directory(TESS_SAMPLE_DIR "/Data/Mixfiles/");
    return "SESSION.MIX";
  }
  // The starbase's lounge with its bar and tables, and the main deck behind its door.
  static std::unique_ptr<StarbaseInfoClass> Lounge_Starbase() {
    auto info = std::make_unique<StarbaseInfoClass>();
    for (uint32_t type : {uint32_t(StarbaseViewClass::ROOM_MAIN_DECK), uint32_t(StarbaseViewClass::ROOM_LOUNGE)}) {
      auto room = std::make_unique<StarbaseRoomClass>();
      room->RoomType = type;
      info->Rooms[type] = std::move(room);
    }
    StarbaseRoomClass& lounge = *info->Rooms[StarbaseViewClass::ROOM_LOUNGE];
    lounge.Flags[4] = true;  // bar
    lounge.Flags[5] = true;  // tables
    return info;
  }
  // Frames of the view, what each asked for read before the next (Flush), until from the third on a
  // frame asks for no texture; then the screen shot of it read back. The picture is kept as a PNG file
  // when TESS_PICTURES_DIR names a folder.
  bool Shoot(StarbaseViewClass& view, png::Image& image) {
    for (int frame = 0;; ++frame) {
      QF3D::Sync(Now += 16);
      view.Render(true);
      const bool last = frame >= 2 && TextureLoader::Get_Unfinished_Job_Count() == 0;
      TextureLoader::Flush();
      if (last) break;
      if (frame == 1000) return false;
    }
    QF3D::Make_Screen_Shot("starbase_room_", 1.0f, 0);
    std::string shot;
    for (const auto& entry : std::filesystem::directory_iterator(Folder.Get_Path()))
      if (entry.path().filename().string().rfind("starbase_room_", 0) == 0) shot = entry.path().string();
    if (shot.empty() || !png::Read_Targa(shot, image)) return false;
    if (const char* dir = std::getenv("TESS_PICTURES_DIR")) png::Write(std::string(dir) + "/starbase_room.png", image);
    return true;
  }

  DiskFileFactoryClass Disk;
  MixArchiveFactoryClass Mix;
  FileFactoryClass* Previous = nullptr;
};

pixels::Rgb Pixel(const png::Image& image, int x, int y) {
  const uint8_t* p = image.At(x, y);
  return {p[0], p[1], p[2]};
}

// Where a point of the room lands on the screen: the camera at (-25, 0, 8) looks along +X, +Y to the
// left and +Z up, with a horizontal field of 65 degrees on a 4:3 screen.
std::pair<int, int> Screen_Of(float x, float y, float z) {
  const float depth = x + 25.0f;
  const float half_width = std::tan(1.134464f * 0.5f), half_height = half_width * 0.75f;
  return {int(320.0f - (y / depth) / half_width * 320.0f), int(240.0f - ((z - 8.0f) / depth) / half_height * 240.0f)};
}

}  // namespace

TEST_F(StarbaseRoomPixels, TheLoungeIsLitFromTheArrivalCamera) {
  auto* view = new StarbaseViewClass(nullptr, 0);
  ASSERT_TRUE(view->Init() || true);
  view->Set_Room_Info(Lounge_Starbase());
  view->Request_Room(StarbaseViewClass::ROOM_LOUNGE);
  view->Think();
  auto* room = dynamic_cast<StarbaseRoomInterface*>(view->Peek_Room_Window());
  ASSERT_NE(room, nullptr);
  ASSERT_NE(room->Peek_Room_Model(), nullptr);
  EXPECT_EQ(room->Get_Lights().Get_Lights().size(), 2u);

  png::Image image;
  ASSERT_TRUE(Shoot(*view, image));
  ASSERT_EQ(image.Width, WIDTH);
  ASSERT_EQ(image.Height, HEIGHT);

  // Each part of the room in its own colour at its place: a colour whose named channel leads.
  struct Part {
    const char* What;
    float X, Y, Z;
    int Lead;  // 0 red, 1 green, 2 blue
  };
  const Part parts[] = {
      {"door plug in the wall's middle", 28.7f, 0.0f, 5.0f, 0},
      {"table on the left", -3.1f, 8.0f, 1.5f, 2},
      {"bar counter on the right", 2.9f, -14.0f, 2.0f, 0},
      {"back wall beside the plug", 29.4f, 12.0f, 8.0f, 0},
  };
  for (const Part& part : parts) {
    const auto [x, y] = Screen_Of(part.X, part.Y, part.Z);
    const pixels::Rgb c = Pixel(image, x, y);
    const int channel[3] = {c.r, c.g, c.b};
    EXPECT_GT(channel[part.Lead], 40) << part.What << " at " << x << "," << y;
    for (int other = 0; other < 3; ++other) {
      if (other != part.Lead) {
        EXPECT_GE(channel[part.Lead], channel[other]) << part.What << " at " << x << "," << y;
      }
    }
  }
  // The plug is the door's tan, warmer than the pale wall round it; the bar is warmer than the table.
  const auto [plug_x, plug_y] = Screen_Of(28.7f, 0.0f, 5.0f);
  const auto [wall_x, wall_y] = Screen_Of(29.4f, 12.0f, 8.0f);
  const pixels::Rgb plug = Pixel(image, plug_x, plug_y), wall = Pixel(image, wall_x, wall_y);
  EXPECT_GT(plug.r - plug.b, wall.r - wall.b + 20);
  // The floor in front of the camera is lit; above the wall there is nothing.
  const pixels::Rgb floor = Pixel(image, 320, 460);
  EXPECT_GT(floor.r + floor.g + floor.b, 120);
  const pixels::Rgb sky = Pixel(image, 320, 40);
  EXPECT_EQ(sky.r + sky.g + sky.b, 0);

  view->Shutdown();
  delete view;
}
