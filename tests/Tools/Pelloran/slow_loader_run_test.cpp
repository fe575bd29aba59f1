// The creator and the game session on a machine whose disk is slow: the texture loader's thread waits
// before each picture it reads (the test's file factory over the program's holds each picture back for
// a few frames; the program is not changed). Every screen is pictured as soon as it stands, its loads
// still waiting: none shows the missing-texture checker, and a texture whose load waits shows its
// thumbnail from the sample set's thumbnail store, which the program finds from its working folder.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Tools/Pelloran/front_end_screens.h"
#include "Tools/Pelloran/ui_edit_avatar_selection.h"
#include "Tools/Pelloran/ui_introduction.h"
#include "Tools/Pelloran/ui_poster.h"
#include "app/Client/screens/ui_class.h"
#include "engine/core/assetmgr.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/device/texture.h"
#include "engine/device/textureloader.h"
#include "engine/device/thumbnail.h"
#include "platform/kernel/byte_order.h"
#include "tests/Tools/Pelloran/e2e_fixture.h"
#include "tests/support/png_image.h"
#include "tests/support/screen_check.h"
#include "tests/support/session_run.h"
#include "tests/support/session_scripts.h"
#include "tests/support/slow_texture_files.h"

namespace {

// Every picture the loader's thread reads comes in this many frames after it was asked for (40 ms of
// the runs' clock): counted in frames, so every machine shows the same screens.
constexpr unsigned SLOW_READ_FRAMES = 2;

// A texture's thumbnail as the store holds it: 8-bit red, green and blue a texel, top row first.
struct ThumbnailTexels {
  unsigned Width = 0, Height = 0;
  std::vector<std::array<int, 3>> Texels;
  const std::array<int, 3>& At(unsigned x, unsigned y) const { return Texels[size_t(y) * Width + x]; }
};

ThumbnailTexels Thumbnail_Of(const char* name) {
  ThumbnailTexels out;
  const ThumbnailClass* thumbnail = Peek_Thumbnail_Instance_From_Any_Manager(name);
  if (thumbnail == nullptr || !thumbnail->Has_Pixels()) return out;
  out.Width = thumbnail->Get_Width();
  out.Height = thumbnail->Get_Height();
  for (unsigned i = 0; i < out.Width * out.Height; ++i) {
    const unsigned texel = bytes::Get_LE16(thumbnail->Get_Pixels() + size_t(i) * 2);  // A4R4G4B4
    out.Texels.push_back({int((texel >> 8) & 0xF) * 17, int((texel >> 4) & 0xF) * 17, int(texel & 0xF) * 17});
  }
  return out;
}

// The pixels of the 800 x 600 screen that a gadget covers: its bounding box through its layer's camera.
struct PixelBox {
  bool Found = false;
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

PixelBox Gadget_Pixel_Box(InterfaceClass* screen, uint32_t command) {
  PixelBox box;
  GadgetClass* gadget = screen != nullptr ? screen->Peek_Gadget_Of(command) : nullptr;
  RenderObjGadgetClass* shown = gadget != nullptr ? gadget->As_Render_Obj_Gadget() : nullptr;
  CameraClass* camera = shown != nullptr ? shown->Get_Layer().Peek_Camera() : nullptr;
  if (camera == nullptr) return box;
  float centre[3], extent[3];
  gadget->Get_Bounding_Box(centre, extent);
  Vector2 view_min, view_max;
  camera->Get_Viewport(view_min, view_max);
  float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
  for (int corner = 0; corner < 4; ++corner) {
    const Vector3 world(centre[0] + (corner & 1 ? extent[0] : -extent[0]), centre[1] + (corner & 2 ? extent[1] : -extent[1]),
                        centre[2]);
    Vector3 ndc;
    if (camera->Project(ndc, world) != CameraClass::INSIDE_FRUSTUM) return box;
    const float x = (view_min.x + (ndc.x + 1.0f) * 0.5f * (view_max.x - view_min.x)) * e2e::CLIENT_WIDTH;
    const float y = (view_min.y + (1.0f - ndc.y) * 0.5f * (view_max.y - view_min.y)) * e2e::CLIENT_HEIGHT;
    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
  }
  box = {true, int(std::lround(left)), int(std::lround(top)), int(std::lround(right)), int(std::lround(bottom))};
  return box;
}

// How many of the thumbnail's texels the screen shows where the picture is stretched over the box: at the
// centre of each texel's cell, each channel within the tolerance.
int Texels_Shown(const png::Image& shot, const PixelBox& box, const ThumbnailTexels& thumbnail, int tolerance) {
  int shown = 0;
  for (unsigned ty = 0; ty < thumbnail.Height; ++ty)
    for (unsigned tx = 0; tx < thumbnail.Width; ++tx) {
      const int x = box.Left + int((float(tx) + 0.5f) * float(box.Right - box.Left) / float(thumbnail.Width));
      const int y = box.Top + int((float(ty) + 0.5f) * float(box.Bottom - box.Top) / float(thumbnail.Height));
      if (x < 0 || y < 0 || x >= shot.Width || y >= shot.Height) continue;
      const uint8_t* p = shot.At(x, y);
      const std::array<int, 3>& want = thumbnail.At(tx, ty);
      bool same = true;
      for (int c = 0; c < 3; ++c) same = same && std::abs(int(p[c]) - want[c]) <= tolerance;
      shown += same;
    }
  return shown;
}

// A screen as it stood, and how many loads were unfinished when it was taken.
struct ScreenAsItStood {
  std::string Name;
  png::Image Shot;
  unsigned Waiting = 0;
};

// What each look must show: the screen, and no checker of the missing texture (the screens' own check
// allows 40 magenta pixels).
void Expect_No_Placeholder(const std::vector<ScreenAsItStood>& looks) {
  for (const ScreenAsItStood& look : looks) {
    SCOPED_TRACE(look.Name + " with " + std::to_string(look.Waiting) + " loads waiting");
    ASSERT_GT(look.Shot.Width, 0) << "no screen shot";
    EXPECT_LE(screencheck::Stand_In_Pixels(look.Shot), 40) << "the missing-texture checker shows";
  }
}

// What a run reads through: the program's files, slowed, and held at the picture `held` when one is named.
std::function<FileFactoryClass*(FileFactoryClass*)> Slow_Files(std::unique_ptr<SlowTextureFiles>& slow,
                                                               const char* held = nullptr) {
  return [&slow, held](FileFactoryClass* program_files) {
    slow = std::make_unique<SlowTextureFiles>(program_files);
    slow->Pace(SLOW_READ_FRAMES);
    if (held != nullptr) slow->Hold(held);
    return slow.get();
  };
}

// ---- the creator ----

// The front screen's buttons are drawn with this picture; the loader's thread is held at it there.
constexpr const char* BUTTON_PICTURE = "fe_button.tga";

class SlowLoaderThreadCreatorRun : public e2e::CreatorEndToEnd {
 protected:
  void SetUp() override {
    CreatorEndToEnd::SetUp();
    Wrap_Files = Slow_Files(Slow, BUTTON_PICTURE);
  }
  // Once `ready` holds, the screen as it stands, whatever still loads.
  void Look_At(std::vector<Step>& s, const std::string& name, std::function<bool()> ready) {
    Wait(s, name, std::move(ready), [this, name] { Looks.push_back(Take(name)); });
  }
  CreatorShipCustomizeInterface* Ship_Screen() const { return Screen_As<CreatorShipCustomizeInterface>(); }
  ScreenAsItStood Take(const std::string& name) {
    ScreenAsItStood look;
    look.Name = name;
    look.Waiting = TextureLoader::Get_Unfinished_Job_Count();
    look.Shot = Take_Screen_Shot("slow_" + name, "slow_" + name);
    return look;
  }

  std::unique_ptr<SlowTextureFiles> Slow;
  std::vector<ScreenAsItStood> Looks;
  // The buttons' texture while the loader's thread is held at its picture.
  bool ButtonInitialised = true, ButtonMissing = true;
  unsigned ButtonTexelsWide = 0;
  PixelBox ButtonBox;
  ThumbnailTexels ButtonThumbnail;
};

TEST_F(SlowLoaderThreadCreatorRun, EveryScreenShowsThumbnailsWhileItsTexturesLoad) {
  Enable_Character_Files();
  using Ship = ShipCustomizeInterface;
  std::vector<Step> s;

  // The front screen with the loader's thread held at the buttons' picture: a frame drawn while it waits.
  Wait(s, "front: the buttons' picture is being read", [&] { return Settled(14) && Slow->Wait_Until_Held(20); });
  Wait(s, "front: drawn while it waits", nullptr);
  Wait(s, "front: looked at", nullptr, [&] {
    Looks.push_back(Take("01_front_buttons_waiting"));
    TextureClass* button = QF3DAssetManager::Get_Instance()->Get_Texture(BUTTON_PICTURE);
    if (button != nullptr) {
      ButtonInitialised = button->Is_Initialized();
      ButtonMissing = button->Is_Missing_Texture();
      D3DSURFACE_DESC desc{};
      if (button->Peek_D3D_Texture() != nullptr && SUCCEEDED(button->Peek_D3D_Texture()->GetLevelDesc(0, &desc)))
        ButtonTexelsWide = desc.Width;
      button->Release_Ref();
    }
    ButtonBox = Gadget_Pixel_Box(Current_Screen(), FrontInterface::COMMAND_NEXT);
    ButtonThumbnail = Thumbnail_Of(BUTTON_PICTURE);  // the store lives while the loader does
    Slow->Let_Go();
  });
  Click(s, "front: next", nullptr, FrontInterface::COMMAND_NEXT);
  Look_At(s, "02_introduction", [&] { return Settled(1); });
  Click(s, "introduction: next",
        [&] {
          auto* intro = Screen_As<IntroductionInterface>();
          return Settled(1) && intro != nullptr && !intro->Is_Busy();
        },
        IntroductionInterface::COMMAND_NEXT);
  Look_At(s, "03_class", [&] { return Settled(3) && Screen_As<ClassSelectInterface>() != nullptr; });
  Click(s, "class: confirm", [&] { return !Screen_As<ClassSelectInterface>()->Is_Blocked(); },
        ClassSelectInterface::COMMAND_CONFIRM);
  Look_At(s, "04_appearance", [&] { return Settled(4) && Screen_As<CreatorAvatarCreationInterface>() != nullptr; });
  Click(s, "appearance: head tab", nullptr, AvatarCreationInterface::COMMAND_HEAD);
  Look_At(s, "05_appearance_head", nullptr);
  Click(s, "appearance: confirm", nullptr, AvatarCreationInterface::COMMAND_CONFIRM);
  Look_At(s, "06_ship", [&] { return Settled(6) && Ship_Screen() != nullptr && !Ship_Screen()->Is_Disabled(); });
  Click(s, "ship: paint tab", nullptr, Ship::COMMAND_PAINT_TAB);
  Look_At(s, "07_ship_paint", [&] { return Ship_Screen()->Get_Mode() == Ship::MODE_PAINT; });
  Click(s, "ship: name tab", nullptr, Ship::COMMAND_NAME_TAB);
  Click(s, "ship: name", [&] { return Ship_Screen()->Get_Mode() == Ship::MODE_NAME; }, Ship::COMMAND_NAME);
  Type(s, e2e::SHIP_NAME);
  Click(s, "ship: confirm", nullptr, Ship::COMMAND_CONFIRM);
  Look_At(s, "08_poster", [&] { return Settled(13) && Screen_As<PosterInterface>() != nullptr; });
  Click(s, "poster: next", [&] { return Screen_As<PosterInterface>()->Are_Buttons_On(); }, PosterInterface::COMMAND_NEXT);
  Look_At(s, "09_selection", [&] {
    auto* selection = Screen_As<EditAvatarSelectionInterface>();
    return Settled(2) && selection != nullptr && !selection->Is_Flying_In();
  });
  Click(s, "selection: back", nullptr, AvatarSelectionInterface::COMMAND_CANCEL);
  Look_At(s, "10_end", [&] { return Settled(0) && Screen_As<EndInterface>() != nullptr; });
  Key(s, "end: exit", nullptr, VK_RETURN);
  Driver.Script = std::move(s);

  ReportCapture reports;
  Trace(reports);
  ASSERT_TRUE(Run_Creator());
  ASSERT_EQ(Driver.TimedOutAt, "") << Dump();
  EXPECT_FALSE(Slow->Hold_Timed_Out()) << "the loader's thread was held at the buttons' picture until let go";
  EXPECT_GT(Slow->Slowed().size(), 10u) << "the loader's thread read its pictures through the slow files";

  Expect_No_Placeholder(Looks);
  ASSERT_FALSE(Looks.empty());
  EXPECT_GE(Looks.front().Waiting, 1u) << "the front screen was pictured while its buttons' picture loaded";

  // The buttons showed their thumbnail while their picture waited: the texture held the thumbnail's small
  // texture, and where the button lies the screen shows the thumbnail's texels (but where its label is).
  EXPECT_FALSE(ButtonInitialised);
  EXPECT_FALSE(ButtonMissing) << "the placeholder stood in for the thumbnail";
  const ThumbnailTexels& thumbnail = ButtonThumbnail;
  ASSERT_GT(thumbnail.Width, 0u) << "the sample set's store has the buttons' picture";
  EXPECT_EQ(ButtonTexelsWide, thumbnail.Width);
  ASSERT_TRUE(ButtonBox.Found);
  const int texels = int(thumbnail.Width * thumbnail.Height);
  EXPECT_GE(Texels_Shown(Looks.front().Shot, ButtonBox, thumbnail, 24) * 10, texels * 6)
      << "of " << texels << " texels in the button " << ButtonBox.Left << "," << ButtonBox.Top << " - " << ButtonBox.Right << ","
      << ButtonBox.Bottom;
}

// ---- the game session ----

class SlowLoaderThreadSessionRun : public sessiontest::SessionRun {
 protected:
  void SetUp() override {
    SessionRun::SetUp();
    Wrap_Files = Slow_Files(Slow);
  }
  static constexpr int32_t STATION = 300;
  // The session entered and its sector opened with the player's ship (and, when asked, another ship and
  // a station), `ms` of frames run after.
  void Open_Sector(bool with_others, uint32_t ms) {
    ASSERT_TRUE(Start_Session(false));
    ASSERT_TRUE(Enter_Game());
    sessionpeer::OpeningOptions o = sessionpeer::In_Space_Opening();
    if (with_others) {
      o.Objects.push_back(sessionpeer::Sample_Ship(500, 0, "Far Kestrel", Vector3(0, 400, 0)));
      o.Objects.push_back(sessionpeer::Sample_Station(STATION));
    }
    Send(sessionpeer::Opening_Script(o), ms);
    ASSERT_NE(Space_Client(), nullptr);
  }
  void Send(const sessionpeer::Script& script, uint32_t ms) {
    sessionpeer::Add_To_Peer(*Sector, script);
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
    Simulate_Ms(ms);
  }
  // A key pressed and let go, a few frames for what it opens, then the screen as it stands.
  void Key_And_Look(int vk, const std::string& name) {
    Press_Key(vk);
    Simulate_Ms(100);
    Take(name);
  }
  void Take(const std::string& name) {
    ScreenAsItStood look;
    look.Name = name;
    look.Waiting = TextureLoader::Get_Unfinished_Job_Count();
    look.Shot = Shot_As_It_Stands(name);
    Looks.push_back(std::move(look));
  }

  std::unique_ptr<SlowTextureFiles> Slow;
  std::vector<ScreenAsItStood> Looks;
};

TEST_F(SlowLoaderThreadSessionRun, EveryScreenShowsThumbnailsWhileItsTexturesLoad) {
  ASSERT_NO_FATAL_FAILURE(Open_Sector(true, 100));
  Take("space");
  Key_And_Look('C', "character");
  Key_And_Look('B', "cargo");
  Key_And_Look(VK_F1 + 6, "nav_map");
  Press_Key(VK_F1 + 6);
  Send({sessionscripts::Starbase_Set(STATION, 0), sessionscripts::Lounge_Message(STATION)}, 100);
  ASSERT_TRUE(Space_Client()->In_Starbase_View());
  Take("starbase");
  Settle_Textures();
  EXPECT_EQ(TextureLoader::Get_Unfinished_Job_Count(), 0u) << "every load landed";
  EXPECT_GT(Slow->Slowed().size(), 10u) << "the loader's thread read its pictures through the slow files";

  Expect_No_Placeholder(Looks);
  ASSERT_FALSE(Looks.empty());
  EXPECT_GE(Looks.front().Waiting, 1u) << "the space view was pictured while its textures loaded";
}

// A picture taken to be compared waits for every load, also the one the loader's thread is reading, which
// lies in neither of its queues meanwhile: the cockpit's bar, dropped and asked for again, is held at
// the loader's thread while nothing else loads, then let go, and the screen shot shows it loaded.
TEST_F(SlowLoaderThreadSessionRun, AScreenShotWaitsForTheLoadTheThreadReads) {
  ASSERT_NO_FATAL_FAILURE(Open_Sector(false, 500));
  Settle_Textures();
  ASSERT_EQ(TextureLoader::Get_Unfinished_Job_Count(), 0u);
  TextureClass* bar = QF3DAssetManager::Get_Instance()->Get_Texture("cpit_bar.tga");
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->Is_Initialized()) << "the cockpit shows its bar";

  Slow->Hold("cpit_bar");
  bar->Invalidate();
  // The frames ask for the bar again; the loader's thread reaches it when a busy machine lets it.
  for (int frame = 0; frame < 100 && !Slow->Wait_Until_Held(0); ++frame) Simulate_Ms(Driver.StepMs);
  ASSERT_TRUE(Slow->Wait_Until_Held(120000)) << "the bar is asked for again and read";
  EXPECT_EQ(TextureLoader::Get_Background_Queue_Count() + TextureLoader::Get_Finished_Queue_Count(), 0u)
      << "the job being read lies in neither queue";
  EXPECT_EQ(TextureLoader::Get_Unfinished_Job_Count(), 1u);
  EXPECT_FALSE(bar->Is_Initialized());

  Slow->Let_Go();
  Screen_Shot("space_bar_read_slowly");
  EXPECT_FALSE(Slow->Hold_Timed_Out());
  EXPECT_TRUE(bar->Is_Initialized()) << "the picture was taken before the bar's load landed";
  EXPECT_EQ(TextureLoader::Get_Unfinished_Job_Count(), 0u);
  bar->Release_Ref();
}

}  // namespace
