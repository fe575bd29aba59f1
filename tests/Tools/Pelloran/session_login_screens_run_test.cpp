// The game's login screens driven by posted keys and clicks over the scripted global server
// (tests/support/session_run.h, Enter_Game_Through_Screens): the account and the password typed on the
// login screen, the character made with the creator picked on the character selection, a galaxy row
// and the character's name on the galaxy screen; the server registers the character and grants the
// ticket, and the game enters its sector. Each screen's picture is checked where the player looks: the
// texts inside their boxes, nothing empty where a text belongs, the password shown only as stars. After
// the log-off the login screen connects to the global server again (a second connection) and its
// version check is answered. The character standing in the selection room is looked at too: its skin,
// shirt, sleeves and trousers show the colours its description names, lit, not a black silhouette.

#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "app/Client/figures/shiputils.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/text_gadget.h"
#include "app/Client/screens/ui_avatr.h"
#include "app/Client/screens/ui_avsel.h"
#include "app/Client/screens/ui_class.h"
#include "app/Client/screens/ui_shipcust.h"
#include "app/shared/avatar_desc.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/device/frame_motion.h"
#include "tests/support/figure_colours.h"
#include "tests/support/png_image.h"
#include "tests/support/report_capture.h"
#include "tests/support/session_run.h"

namespace loginscreens {

// A box in layout units (640 x 480 about the centre, y up): its centre and size, as the sample screen
// tables place it.
struct Box {
  const char* What;
  float X, Y, W, H;
};

// Letters: white or gold on the dark fields, panels and buttons (their faces and rims stay below).
bool Ink(const uint8_t* p) {
  const bool white = p[0] > 180 && p[1] > 180 && p[2] > 180;
  const bool gold = p[0] > 180 && p[1] > 120 && p[2] < 110;
  return white || gold;
}

int Count_Ink(const png::Image& image, float left, float top, float right, float bottom) {
  if (image.Width == 0) return 0;
  const float sx = float(image.Width) / 640.0f, sy = float(image.Height) / 480.0f;
  int n = 0;
  for (int y = std::max(0, int((240.0f - top) * sy)); y < std::min(image.Height, int((240.0f - bottom) * sy)); ++y)
    for (int x = std::max(0, int((left + 320.0f) * sx)); x < std::min(image.Width, int((right + 320.0f) * sx)); ++x)
      n += Ink(image.At(x, y)) ? 1 : 0;
  return n;
}

// Pixels of a box (layout units) that are not the editors' red backdrop (red well above green and blue).
int Count_Not_Backdrop(const png::Image& image, const Box& b) {
  if (image.Width == 0) return 0;
  const float sx = float(image.Width) / 640.0f, sy = float(image.Height) / 480.0f;
  int n = 0;
  for (int y = std::max(0, int((240.0f - b.Y - b.H / 2) * sy)); y < std::min(image.Height, int((240.0f - b.Y + b.H / 2) * sy)); ++y)
    for (int x = std::max(0, int((b.X - b.W / 2 + 320.0f) * sx)); x < std::min(image.Width, int((b.X + b.W / 2 + 320.0f) * sx)); ++x) {
      const uint8_t* p = image.At(x, y);
      n += p[0] > p[1] + 40 && p[0] > p[2] + 40 ? 0 : 1;
    }
  return n;
}

// Each box holds letters, and none run out of it to the left or the right (a band beside it as high
// as the box stays clear).
void Expect_Texts_In_Boxes(const png::Image& shot, const std::string& screen, std::initializer_list<Box> boxes) {
  ASSERT_GT(shot.Width, 0) << screen << ": no screen shot";
  for (const Box& b : boxes) {
    const float l = b.X - b.W / 2, r = b.X + b.W / 2, t = b.Y + b.H / 2, d = b.Y - b.H / 2;
    EXPECT_GT(Count_Ink(shot, l + 2, t - 2, r - 2, d + 2), 15) << screen << ": the text of " << b.What;
    EXPECT_LE(Count_Ink(shot, l - 12, t - 4, l - 1, d + 4), 2) << screen << ": " << b.What << " runs out to the left";
    EXPECT_LE(Count_Ink(shot, r + 1, t - 4, r + 12, d + 4), 2) << screen << ": " << b.What << " runs out to the right";
  }
}

// Every file below the folder whose bytes hold the text.
std::vector<std::string> Files_Holding(const std::string& folder, const std::string& text) {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.is_symlink()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (bytes.str().find(text) != std::string::npos) out.push_back(entry.path().string());
  }
  return out;
}

// ---- the figure in the selection room ----

// Hue (degrees), saturation and value (0..1) of a colour given in 0..1.
struct Hsv {
  double H = 0, S = 0, V = 0;
};
Hsv To_Hsv(double r, double g, double b) {
  Hsv out;
  out.V = std::max({r, g, b});
  figurecolours::Hue_Saturation(r, g, b, out.H, out.S);
  return out;
}

// A part of a figure (the body and head meshes of the sample figures) and the colour its description
// names for it; a part in a clothing metal names none.
struct FigurePart {
  const char* Name;
  std::vector<std::string> Meshes;
  bool Skin;
  Vector3 Colour;
  bool Metal;
};
std::vector<FigurePart> Figure_Parts(const AvatarDescClass& d) {
  return {{"skin", {"HEAD0", "HEAD1", "ARM1", "ARM3", "ARM5"}, true, d.skin_color, false},
          {"shirt", {"SHIRT0"}, false, d.shirt_primary_color, d.shirt_primary_metal >= 0},
          {"sleeves", {"ARM0", "ARM2"}, false, d.shirt_secondary_color, d.shirt_secondary_metal >= 0},
          {"trousers", {"PANT0", "PANT1", "PANT3"}, false, d.pants_primary_color, d.pants_primary_metal >= 0},
          {"calves", {"PANT2", "PANT4"}, false, d.pants_secondary_color, d.pants_secondary_metal >= 0}};
}

// What the shot shows of a part: the pixels that change when its meshes alone are hidden for a frame,
// and the mean colour of their lit half (the brighter pixels), 0..1.
struct PartLook {
  int Pixels = 0;
  double Lit[3] = {0, 0, 0};
};

// Two pixels differ when their channels differ by 30 together.
bool Differs(const uint8_t* a, const uint8_t* b) {
  return std::abs(int(a[0]) - int(b[0])) + std::abs(int(a[1]) - int(b[1])) + std::abs(int(a[2]) - int(b[2])) >= 30;
}

PartLook Look_Of(const png::Image& shown, const png::Image& hidden) {
  PartLook look;
  if (shown.Empty() || shown.Width != hidden.Width || shown.Height != hidden.Height) return look;
  std::vector<const uint8_t*> pixels;
  for (int y = 0; y < shown.Height; ++y)
    for (int x = 0; x < shown.Width; ++x)
      if (Differs(shown.At(x, y), hidden.At(x, y))) pixels.push_back(shown.At(x, y));
  look.Pixels = int(pixels.size());
  if (pixels.empty()) return look;
  std::sort(pixels.begin(), pixels.end(), [](const uint8_t* p, const uint8_t* q) {
    return std::max({p[0], p[1], p[2]}) > std::max({q[0], q[1], q[2]});
  });
  const size_t lit = (pixels.size() + 1) / 2;
  for (size_t i = 0; i < lit; ++i)
    for (int c = 0; c < 3; ++c) look.Lit[c] += pixels[i][c] / 255.0;
  for (double& c : look.Lit) c /= double(lit);
  return look;
}

// The least value of the lit half of the skin and of the whole figure. The palettes' darkest skin has
// a value of 0.24 and their darkest clothes 0.25 before the room's lights, which brighten them; skin
// drawn black shows 0, and a figure drawn black about 0.16 (the cloth's reflection).
constexpr double MIN_SKIN_VALUE = 0.12;
constexpr double MIN_FIGURE_VALUE = 0.25;
// A part's lit colour keeps the hue of a colour its description names (saturation 0.25 or more) within
// this many degrees (the room's second light is reddish), and is at least this share of its value.
constexpr double MAX_HUE_OFF = 25.0;
constexpr double MIN_VALUE_SHARE = 0.4;

// What the shot shows of a part beside the colour its description names.
std::string Describe(const FigurePart& part, const PartLook& look) {
  char text[320];
  const Hsv shown = To_Hsv(look.Lit[0], look.Lit[1], look.Lit[2]);
  const Hsv named = To_Hsv(part.Colour.x, part.Colour.y, part.Colour.z);
  std::snprintf(text, sizeof text, "%s: %d pixels, lit half (%.0f,%.0f,%.0f) hue %.0f sat %.2f val %.2f; named (%.0f,%.0f,%.0f)%s hue %.0f sat %.2f val %.2f",
                part.Name, look.Pixels, look.Lit[0] * 255, look.Lit[1] * 255, look.Lit[2] * 255, shown.H, shown.S, shown.V,
                part.Colour.x * 255, part.Colour.y * 255, part.Colour.z * 255, part.Metal ? " under a metal" : "", named.H, named.S, named.V);
  return text;
}

// What is wrong with a part's look for what its description names, or empty.
std::string Part_Faults(const FigurePart& part, const PartLook& look) {
  const Hsv shown = To_Hsv(look.Lit[0], look.Lit[1], look.Lit[2]);
  const Hsv named = To_Hsv(part.Colour.x, part.Colour.y, part.Colour.z);
  std::string faults;
  if (look.Pixels < 15) faults += " too few pixels to see;";
  if (part.Skin && shown.V < MIN_SKIN_VALUE) faults += " the skin is black;";
  if (!part.Metal && named.S >= 0.25 && figurecolours::Hue_Distance(named.H, shown.H) > MAX_HUE_OFF) faults += " its hue is off;";
  if (!part.Metal && shown.V < MIN_VALUE_SHARE * named.V) faults += " darker than its colour;";
  return faults;
}

class SessionLoginScreensRun : public sessiontest::SessionRun {
 protected:
  // The program's screen shot of the frame just drawn, not kept: the figure's looks are taken right
  // after the screen's settled picture, its textures in, with the clock standing.
  png::Image Quiet_Shot() { return Take_Screen_Shot("figure_look", ""); }
  // Frames drawn with the clock standing still, after meshes were shown or hidden: a screen that stands
  // still is drawn again only when something notes a change, which a mesh hidden alone does not.
  void Still_Frames() {
    const uint32_t step = Driver.StepMs;
    Driver.StepMs = 0;
    for (int n = 0; n < 2; ++n) {
      FrameMotionClass::Note();
      Kernel->Pump_Messages();
      Kernel->Run_One_Cycle();
    }
    Driver.StepMs = step;
  }

  // The selection's figure of `slot` as the screen shows it: each part of it, lit as the description
  // names its colours (Part_Faults), and the lit half of the whole figure at least MIN_FIGURE_VALUE.
  void Expect_Figure_Coloured(const std::string& screen, int slot) {
    auto* selection = Login_Screen_As<AvatarSelectionInterface>();
    ASSERT_NE(selection, nullptr) << screen;
    RenderObjClass* figure = selection->Peek_Slot_Avatar(slot);
    ASSERT_NE(figure, nullptr) << screen << ": no figure in slot " << slot;
    const AvatarDescClass desc = Login_Task()->Get_Avatar_Desc(slot);
    Still_Frames();
    const png::Image shown = Quiet_Shot();
    ASSERT_FALSE(shown.Empty()) << screen;
    std::vector<RenderObjClass*> all;
    for (const FigurePart& part : Figure_Parts(desc)) {
      std::vector<RenderObjClass*> meshes;
      figurecolours::Find_Meshes(figure, part.Meshes, meshes);
      all.insert(all.end(), meshes.begin(), meshes.end());
      for (RenderObjClass* m : meshes) m->Set_Hidden(true);
      Still_Frames();
      const png::Image hidden = Quiet_Shot();
      for (RenderObjClass* m : meshes) m->Set_Hidden(false);
      const PartLook look = Look_Of(shown, hidden);
      std::fprintf(stderr, "%s, the figure's %s\n", screen.c_str(), Describe(part, look).c_str());
      const std::string faults = Part_Faults(part, look);
      if (!faults.empty()) ADD_FAILURE() << screen << ", the figure's " << Describe(part, look) << ":" << faults;
    }
    for (RenderObjClass* m : all) m->Set_Hidden(true);
    Still_Frames();
    const png::Image without = Quiet_Shot();
    for (RenderObjClass* m : all) m->Set_Hidden(false);
    Still_Frames();
    const PartLook whole = Look_Of(shown, without);
    const double value = std::max({whole.Lit[0], whole.Lit[1], whole.Lit[2]});
    std::fprintf(stderr, "%s, the whole figure: %d pixels, lit half (%.0f,%.0f,%.0f)\n", screen.c_str(), whole.Pixels, whole.Lit[0] * 255,
                 whole.Lit[1] * 255, whole.Lit[2] * 255);
    EXPECT_GE(whole.Pixels, 300) << screen << ": the figure hardly shows";
    EXPECT_GE(value, MIN_FIGURE_VALUE) << screen << ": the figure is a dark silhouette, its lit half (" << whole.Lit[0] * 255 << ","
                                       << whole.Lit[1] * 255 << "," << whole.Lit[2] * 255 << ")";
  }

  void Play(bool udp) {
    ReportCapture reports;
    ASSERT_TRUE(Start_Session(udp));
    ScreensOptions s;
    std::map<std::string, bool> seen;
    s.On_Screen = [&](const std::string& screen) {
      seen[screen] = true;
      // The titles fade in: the picture once they stand.
      Simulate_Ms(1500);
      std::string name = "login_" + screen;
      for (char& c : name) c = c == ' ' ? '_' : c;
      const png::Image shot = Screen_Shot(name);
      if (screen == "login") {
        Expect_Texts_In_Boxes(shot, screen, {{"the title", 0, 200, 640, 60}, {"the account label", -170, 120, 140, 36},
                                             {"the account", 60, 120, 280, 36}, {"the password label", -170, 65, 140, 36},
                                             {"quit", -160, -150, 160, 40}, {"log in", 160, -150, 160, 40}});
        // The password field is empty until the player types.
        EXPECT_LE(Count_Ink(shot, -78, 81, 198, 49), 2) << "the password field starts empty";
      } else if (screen == "login typed") {
        auto* login = Login_Screen_As<LoginInterface>();
        ASSERT_NE(login, nullptr);
        // The password shows as one star a character, never in clear.
        ASSERT_NE(login->Peek_Password_Entry()->Peek_Text_Object(), nullptr);
        const std::string shown = login->Peek_Password_Entry()->Peek_Text_Object()->Get_Text();
        EXPECT_EQ(shown.find(s.Password), std::string::npos) << shown;
        EXPECT_NE(shown.find(std::string(s.Password.size(), '*')), std::string::npos) << shown;
        Expect_Texts_In_Boxes(shot, screen, {{"the account", 60, 120, 280, 36}, {"the password's stars", 60, 65, 280, 36}});
      } else if (screen == "select" || screen == "select chosen") {
        Expect_Texts_In_Boxes(shot, screen, {{"the title", 0, 205, 640, 50}, {"slot 0's name", -220, 140, 180, 36},
                                             {"slot 1", -220, 92, 180, 36}, {"back", -220, -200, 140, 32}});
        // Continue comes on once a character is picked.
        if (screen == "select chosen") Expect_Texts_In_Boxes(shot, screen, {{"continue", 220, -200, 140, 32}});
        Expect_Figure_Coloured(screen, 0);
      } else if (screen == "galaxy" || screen == "galaxy named") {
        Expect_Texts_In_Boxes(shot, screen, {{"the title", 0, 205, 640, 50}, {"the galaxy's name", 75, 140, 280, 32},
                                             {"its players", 255, 140, 60, 32}, {"the name's title", 75, -80, 280, 16},
                                             {"back", -160, -200, 160, 36}});
        // The rows without a galaxy stay empty.
        EXPECT_LE(Count_Ink(shot, -60, 118, 210, -62), 2) << "no text in the empty rows";
        if (screen == "galaxy named") {
          Expect_Texts_In_Boxes(shot, screen, {{"the character's name", 75, -105, 280, 34}, {"accept", 160, -200, 160, 36}});
        }
      }
    };
    ASSERT_TRUE(Enter_Game_Through_Screens(s));
    for (const char* screen : {"login", "login typed", "select", "select chosen", "galaxy", "galaxy named"})
      EXPECT_TRUE(seen[screen]) << screen;
    ClientTask* game = Game_Task();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->Get_Login_Name(), s.Account);
    // What the global server received: the version check, the character's creation in slot 0 of the
    // galaxy with the typed name, and the ticket request; the password is in none of it.
    std::string received;
    for (const auto& p : Global->Get_Received()) received += netpeer::Describe(*p) + "\n";
    ASSERT_EQ(Global->Get_Received().size(), 3u) << received;
    auto* create = dynamic_cast<GlobalCreateCharacterPacketClass*>(Global->Get_Received()[1].get());
    ASSERT_NE(create, nullptr) << received;
    EXPECT_EQ(create->CharacterSlot, 0);
    EXPECT_STREQ(create->AccountName, s.Account.c_str());
    EXPECT_EQ(std::string(create->AvatarDesc.avatar_first_name), s.CharacterName);
    EXPECT_EQ(received.find(s.Password), std::string::npos);

    // ---- the sector, then the log-off back to the login screen over a second connection ----
    sessionpeer::OpeningOptions o;
    o.WithLogin = false;
    o.WithLogoff = false;
    o.ShipID = o.PlayerID;
    o.Objects.push_back(sessionpeer::Sample_Ship(o.ShipID, 1, "Dawn Runner"));
    sessionpeer::Add_To_Peer(*Sector, sessionpeer::Opening_Script(o));
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
    Simulate_Ms(500);
    ASSERT_NE(Space_Client(), nullptr);
    Space_Client()->Log_Off(SpaceClientClass::LOGOFF_LOGIN);
    Sector->Expect_Passing_Others(LogoffRequestPacketClass::TYPE);
    Sector->Send_Raw(LogoffConfirmationPacketClass::TYPE, [](RawPacketClass&) {});
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
    Global->Accept_Next();
    Global->Expect(VersionRequestPacketClass::TYPE);
    Global->Send([] { return std::make_unique<VersionResponsePacketClass>(0); });
    ASSERT_TRUE(Global->Run()) << Global->Transcript_Text();
    EXPECT_EQ(Global->Get_Connection_Count(), 2);
    ASSERT_TRUE(Wait_Until([this] {
      auto* screen = Login_Screen_As<LoginInterface>();
      return screen != nullptr && screen->Are_Buttons_On();
    })) << "the login screen after the log-off";
    EXPECT_EQ(Login_Task()->Get_State(), LoginTaskClass::STATE_LOGIN);
    EXPECT_TRUE(Login_Task()->Is_Connected());
    Simulate_Ms(1500);
    {
      const png::Image shot = Screen_Shot("login_again");
      Expect_Texts_In_Boxes(shot, "login again", {{"the title", 0, 200, 640, 60}, {"the account", 60, 120, 280, 36}});
    }

    // Neither a report nor a file of the run (the packet logs, the settings) holds the password.
    for (const std::string& r : reports.Texts()) EXPECT_EQ(r.find(s.Password), std::string::npos) << r;
    for (const std::string& file : Files_Holding(Folder.Get_Path(), s.Password)) ADD_FAILURE() << "the password is in " << file;
  }
};

TEST_F(SessionLoginScreensRun, ThroughTheScreensOverTCP) { Play(false); }

TEST_F(SessionLoginScreensRun, ThroughTheScreensOverReliableUDP) { Play(true); }

// The new character's editors as a player reaches them from the login: logged in, an empty slot picked
// on the character selection, the class confirmed; the login task entering the appearance editor (4)
// and then the ship editor (6) gets the game's own screen for each from the installed factory, made
// from the session's sample set without a report, its confirm button where a click reaches it. Each
// editor shows one figure, the one it edits (or none on the ship editor): the login screen's narrator
// is gone, and the backdrop shows where it stood.
TEST_F(SessionLoginScreensRun, EditorsOfANewCharacter) {
  ASSERT_TRUE(Start_Session(false));
  const ScreensOptions s;
  ASSERT_TRUE(Open_Login_Screen(s));
  ASSERT_TRUE(Click_Command(LoginInterface::COMMAND_NAME));
  Type_Text(s.Account);
  Press_Key(VK_TAB);
  Type_Text(s.Password);
  Press_Key(VK_RETURN);
  Simulate_Ms(200);
  const sessionpeer::LoginOptions o = s.Login;
  Global->Send([o] { return Account_List(o, nullptr); });
  ASSERT_TRUE(Global->Run()) << Global->Transcript_Text();
  ASSERT_TRUE(Wait_Until([this] {
    auto* screen = Login_Screen_As<AvatarSelectionInterface>();
    return screen != nullptr && !screen->Is_Flying_In() && !screen->Is_Blocked() && !screen->Is_Leaving();
  })) << "no character selection";
  // Slot 1 is empty: picked and continued, it leads to the class screen.
  ASSERT_TRUE(Click_Command(AvatarSelectionInterface::COMMAND_FIRST_NAME + 1));
  ASSERT_TRUE(Wait_Until([this] {
    auto* screen = Login_Screen_As<AvatarSelectionInterface>();
    return screen != nullptr && screen->Get_Selected() == 1 && !screen->Is_Blocked();
  })) << "the empty slot was not picked";
  ASSERT_TRUE(Click_Command(AvatarSelectionInterface::COMMAND_CONTINUE));
  ASSERT_TRUE(Wait_Until([this] {
    auto* screen = Login_Screen_As<ClassSelectInterface>();
    return screen != nullptr && !screen->Is_Blocked();
  })) << "no class screen";
  ASSERT_TRUE(Click_Command(ClassSelectInterface::COMMAND_CONFIRM));

  struct Editor {
    int State;
    const char* Name;
    uint32_t Confirm;
    std::function<bool()> Made;
    Box Clear;  // where the login's narrator would stand: backdrop only
  } editors[] = {
      {LoginTaskClass::STATE_APPEARANCE, "appearance", AvatarCreationInterface::COMMAND_CONFIRM,
       [this] { return Login_Screen_As<AvatarCreationInterface>() != nullptr; }, {"left of the figure", -120, -50, 80, 140}},
      {LoginTaskClass::STATE_SHIP, "ship", ShipCustomizeInterface::COMMAND_CONFIRM,
       [this] { return Login_Screen_As<ShipCustomizeInterface>() != nullptr; }, {"under the ship", -25, -90, 50, 90}},
  };
  for (const Editor& e : editors) {
    ReportCapture reports;
    ASSERT_TRUE(Wait_Until(e.Made)) << e.Name << ": the view's screen is not the editor";
    EXPECT_EQ(Login_Task()->Peek_View()->Get_Mode(), e.State) << e.Name;
    Simulate_Ms(1500);
    for (const std::string& r : reports.Texts()) ADD_FAILURE() << e.Name << ": " << r;
    const png::Image shot = Screen_Shot(std::string("login_editor_") + e.Name);
    ASSERT_GT(shot.Width, 0) << e.Name;
    EXPECT_TRUE(e.Made()) << e.Name << ": the editor left on its own";
    EXPECT_EQ(Login_Task()->Peek_View()->Peek_Narrator(), nullptr) << e.Name << ": the login's narrator stays";
    EXPECT_LE(Count_Not_Backdrop(shot, e.Clear), 20) << e.Name << ": something stands " << e.Clear.What;
    const e2e::ScreenPoint confirm =
        e2e::Command_Point(Login_Screen(), Login_Task()->Peek_View()->Get_Gadget_Manager(), e.Confirm);
    ASSERT_TRUE(confirm.Found) << e.Name << ": " << confirm.Why;
    if (e.State == LoginTaskClass::STATE_APPEARANCE) {
      ASSERT_TRUE(Click_Command(e.Confirm));
    }
  }
}

}  // namespace loginscreens
