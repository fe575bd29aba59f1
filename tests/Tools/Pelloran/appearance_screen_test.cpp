// The appearance editor in the running creator on the sample set: the task is put in the appearance
// state and the screen is built on its view; clicks, drags and keys are posted through the window and
// the screen is checked frame by frame.

#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <memory>
#include <string>

#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/figures/ship_pip.h"
#include "app/Client/screens/ui_avatr.h"
#include "app/shared/ro_funcs.h"
#include "engine/device/texture.h"
#include "tests/support/creator_run.h"

namespace {

using creatortest::CreatorRun;
using creatortest::Press;
using creatortest::Step;

class AppearanceRun : public CreatorRun {
 protected:
  void TearDown() override {
    AvatarCreationInterface::Developer_Keys() = false;
    CreatorRun::TearDown();
  }

  // The first steps: the front screen, then the appearance state with desc, then the screen.
  std::vector<Step> Open(const AvatarDescClass& desc) {
    return {
        {"front", [this] { return Settled(14); },
         [this, desc] {
           View()->Get_Edit_Desc() = desc;
           Task->Set_State(LoginTaskClass::STATE_APPEARANCE);
         }},
        {"appearance state", [this] { return Settled(4); },
         [this] {
           Screen = new AvatarCreationInterface(View(), View()->Get_Interface_Layer(), false);
           Screen->Register_Self();
           Screen->Set_View(View(), true);
         }},
    };
  }
  void Close() {
    if (Screen == nullptr) return;
    Screen->Deactivate();
    Screen->Set_View(nullptr, false);
    Screen->Release_Ref();
    Screen = nullptr;
  }
  Step Finish() {
    return {"finish", nullptr, [this] {
              Close();
              Driver.Get_Kernel()->Set_Quit();
            }};
  }

  // Client pixels of a layout point (centred 640 x 480, y up) in the 800 x 600 window.
  static int Px(float x) { return int(std::lround((x + 320.0f) * 800.0f / 640.0f)); }
  static int Py(float y) { return int(std::lround((240.0f - y) * 600.0f / 480.0f)); }
  static void Centre(GadgetClass* gadget, float& x, float& y) {
    float c[3] = {}, e[3] = {};
    gadget->Get_Bounding_Box(c, e);
    x = c[0];
    y = c[1];
  }

  // Move, one frame, press, one frame, release, one frame; check runs on the frame after the release.
  void Click(std::vector<Step>& script, uint32_t command, std::function<void()> check = nullptr) {
    const std::string what = "click " + std::to_string(command);
    script.push_back({what, nullptr, [this, command] {
                        GadgetClass* button = Screen->Peek_Button(command);
                        ASSERT_NE(button, nullptr) << command;
                        float x, y;
                        Centre(button, x, y);
                        plat::window::Post_Mouse_Move(Px(x), Py(y));
                        Point = {Px(x), Py(y)};
                      }});
    script.push_back({what + " down", nullptr, [this] {
                        plat::window::Post_Mouse_Button(1, true, Point.first, Point.second);
                      }});
    script.push_back({what + " up", nullptr, [this] { plat::window::Post_Mouse_Button(1, false, Point.first, Point.second); }});
    script.push_back({what + " done", nullptr, std::move(check)});
  }
  // A left drag on a gadget from its centre to layout point (x, y).
  void Drag(std::vector<Step>& script, std::function<GadgetClass*()> gadget, float x, float y,
            std::function<void()> check) {
    script.push_back({"drag start", nullptr, [this, gadget] {
                        float cx, cy;
                        Centre(gadget(), cx, cy);
                        Point = {Px(cx), Py(cy)};
                        plat::window::Post_Mouse_Move(Point.first, Point.second);
                      }});
    script.push_back({"drag down", nullptr, [this] { plat::window::Post_Mouse_Button(1, true, Point.first, Point.second); }});
    script.push_back({"drag move", nullptr, [x, y] { plat::window::Post_Mouse_Move(Px(x), Py(y)); }});
    script.push_back({"drag held", nullptr, nullptr});
    script.push_back({"drag up", nullptr, [x, y] { plat::window::Post_Mouse_Button(1, false, Px(x), Py(y)); }});
    script.push_back({"drag done", nullptr, std::move(check)});
  }
  void Key(std::vector<Step>& script, int vk, std::function<void()> check = nullptr) {
    script.push_back({"key " + std::to_string(vk), nullptr, [vk] { Press(vk); }});
    script.push_back({"key wait", nullptr, nullptr});
    script.push_back({"key done", nullptr, std::move(check)});
  }
  void Run(std::vector<Step> script) {
    script.push_back(Finish());
    Driver.Script = std::move(script);
    ASSERT_TRUE(Run_Creator());
    EXPECT_EQ(Driver.TimedOutAt, "");
    EXPECT_EQ(Screen, nullptr) << "the script ended early";
  }

  // The figures shown, in the editor and in the screen's texts.
  void Expect_Height_Weight(const char* weight, const char* height) {
    const HeightWeight hw = Screen->Get_Editor().Get_Height_Weight();
    EXPECT_EQ(Weight_Text(hw), weight);
    EXPECT_EQ(Height_Text(hw), height);
    EXPECT_STREQ(Screen->Get_Text("weight_var_fe_avatar00"), weight);
    EXPECT_STREQ(Screen->Get_Text("height_var_fe_avatar00"), height);
  }

  AvatarCreationInterface* Screen = nullptr;
  std::pair<int, int> Point{0, 0};
};

bool Shown(GadgetClass* gadget) {
  auto* g = gadget != nullptr ? gadget->As_Render_Obj_Gadget() : nullptr;
  return g != nullptr && gadget->Is_Enabled() && g->Peek_Render_Object() != nullptr &&
         !g->Peek_Render_Object()->Is_Hidden();
}

// Tabs show their own gadgets; the head tab steps parts, the body tab moves the pad and shows height
// and weight; metals spin; random appearance leaves the selectors on the parts shown; Enter hands the
// description to the view and goes on to the ship.
TEST_F(AppearanceRun, TabsStepsBodyPadMetalsRandomConfirm) {
  std::vector<Step> s = Open(AvatarDescClass(0, 0, 0));
  s.push_back({"built", nullptr, [this] {
                 EXPECT_EQ(Screen->Get_Tab(), TAB_GENDER);
                 EXPECT_FALSE(Shown(Screen->Peek_Button(19)));
                 EXPECT_FALSE(Shown(Screen->Peek_Palette()));
                 EXPECT_STREQ(Screen->Get_Text("male_fe_avatar00"), "Gender: Male");
                 ASSERT_NE(View()->Peek_Player_Avatar(), nullptr);
                 EXPECT_EQ(Screen->Peek_Figure_Gadget()->Peek_Object(), View()->Peek_Player_Avatar())
                     << "the figure stands in the picture-in-picture gadget";
               }});
  int hair_before = 0;
  Click(s, 2, [this, &hair_before] {
    EXPECT_EQ(Screen->Get_Tab(), TAB_HEAD);
    EXPECT_TRUE(Shown(Screen->Peek_Button(19)));
    EXPECT_TRUE(Shown(Screen->Peek_Button(20))) << "a male has beard buttons";
    EXPECT_FALSE(Shown(Screen->Peek_Button(38)));
    EXPECT_TRUE(Shown(Screen->Peek_Palette()));
    EXPECT_FALSE(Shown(Screen->Peek_Pad(PAD_BODY)));
    EXPECT_TRUE(Screen->Peek_Figure_Gadget()->Get_State() & GADGET_STATE_ENABLED);
    hair_before = Screen->Get_Desc().hair_num;
  });
  Click(s, 19, [this, &hair_before] {
    const CycleSelector& hair = Screen->Get_Editor().Get_Selector(SELECT_HAIR);
    ASSERT_GE(hair.Highest, 1) << "the sample set has hair models";
    EXPECT_EQ(Screen->Get_Desc().hair_num, hair_before >= hair.Highest ? 0 : hair_before + 1);
  });
  Click(s, 2, [this] { EXPECT_EQ(Screen->Get_Tab(), TAB_HEAD) << "the same tab again"; });
  Click(s, 3, [this] {
    EXPECT_EQ(Screen->Get_Tab(), TAB_BODY);
    EXPECT_FALSE(Shown(Screen->Peek_Button(19)));
    EXPECT_TRUE(Shown(Screen->Peek_Pad(PAD_BODY)));
    EXPECT_EQ(Screen->Get_Editor().Get_Color_Target(), TARGET_SHIRT_PRIMARY);
  });
  s.push_back({"height shown", nullptr, [this] {
                 // Terran male at the centre: 150 + 25 + 25 lbs, 64 + 9 inches.
                 Expect_Height_Weight("200 lbs", "6 ft, 1 inch");
               }});
  Click(s, 46, [this] { EXPECT_NEAR(Screen->Get_Editor().Get_Body_Pull().y, 0.55f, 1e-5f); });
  s.push_back({"height follows", nullptr, [this] { Expect_Height_Weight("202 lbs", "6 ft, 1 inch"); }});
  double spin[3] = {};
  Click(s, 51, [this, &spin] {
    EXPECT_EQ(Screen->Get_Editor().Get_Metal(), 1);
    EXPECT_EQ(Screen->Get_Desc().shirt_primary_metal, 1);
    for (int m = 0; m < 3; ++m) spin[m] = Screen->Get_Metal_Spin(m);
  });
  s.push_back({"spin", nullptr, nullptr});
  s.push_back({"spin measured", nullptr, [this, &spin] {
                 const double fast = Screen->Get_Metal_Spin(1) - spin[1];
                 const double slow = Screen->Get_Metal_Spin(0) - spin[0];
                 EXPECT_GT(fast, 0.0);
                 EXPECT_NEAR(fast / slow, 2.0 / 0.3, 0.01);
               }});
  Click(s, 2);
  Click(s, 4, [this] {
    const AvatarDescClass& d = Screen->Get_Desc();
    const AvatarAppearanceEditor& e = Screen->Get_Editor();
    EXPECT_EQ(e.Get_Selector(SELECT_HAIR).Current, d.hair_num);
    EXPECT_EQ(e.Get_Selector(SELECT_HEAD).Current, d.head_type);
    EXPECT_EQ(e.Get_Selector(SELECT_FACE).Current, d.head_texture_num);
    EXPECT_EQ(e.Get_Selector(SELECT_GOGGLES).Current, d.goggle_num);
    EXPECT_EQ(View()->Get_Edit_Desc().hair_num, d.hair_num) << "random appearance is stored at once";
  });
  AvatarDescClass confirmed;
  Key(s, VK_RETURN, [this, &confirmed] { confirmed = Screen->Get_Desc(); });
  s.push_back({"ship state", [this] { return Settled(LoginTaskClass::STATE_SHIP); }, [this, &confirmed] {
                 const AvatarDescClass& d = View()->Get_Edit_Desc();
                 EXPECT_EQ(d.hair_num, confirmed.hair_num);
                 EXPECT_EQ(d.body_type, confirmed.body_type);
                 EXPECT_EQ(d.shirt_primary_metal, 1);
                 EXPECT_EQ(d.body_weight[0], confirmed.body_weight[0]);
               }});
  Run(std::move(s));
}

// The body pad's four buttons say what they do: "Taller" makes the figure taller and "Lighter" lighter;
// the buttons that show the height and the weight carry the arrow of their way on the pad (down makes
// it shorter, right heavier).
TEST_F(AppearanceRun, HeightAndWeightButtonsDoWhatTheySay) {
  std::vector<Step> s = Open(AvatarDescClass(0, 0, 0));
  Click(s, 3);
  const struct {
    uint32_t Command;
    const char* Label;
    const char* Says;  // the word on the button, or the arrow of its picture
    int Inches, Pounds;  // the way each goes (pounds 0: not looked at, a taller figure weighs more too)
  } buttons[] = {{AvatarCreationInterface::COMMAND_MOVE_UP, "height_text_fe_avatar00", "Taller", +1, 0},
                 {AvatarCreationInterface::COMMAND_MOVE_DOWN, "height_var_fe_avatar00", "down", -1, 0},
                 {AvatarCreationInterface::COMMAND_MOVE_LEFT, "weight_text_fe_avatar00", "Lighter", 0, -1},
                 {AvatarCreationInterface::COMMAND_MOVE_RIGHT, "weight_var_fe_avatar00", "right", 0, +1}};
  for (const auto& b : buttons) {
    auto before = std::make_shared<HeightWeight>();
    s.push_back({"before", nullptr, [this, before] { *before = Screen->Get_Editor().Get_Height_Weight(); }});
    // Three steps, so that a truncated inch or pound moves too.
    for (int n = 0; n < 3; ++n) Click(s, b.Command);
    s.push_back({"after", nullptr, [this, b, before] {
                   SCOPED_TRACE(b.Label);
                   const HeightWeight after = Screen->Get_Editor().Get_Height_Weight();
                   const auto way = [](int d) { return d > 0 ? 1 : d < 0 ? -1 : 0; };
                   EXPECT_EQ(way(after.Inches - before->Inches), b.Inches);
                   if (b.Pounds != 0) {
                     EXPECT_EQ(way(after.Pounds - before->Pounds), b.Pounds);
                   }
                   const std::string text = Screen->Get_Text(b.Label) != nullptr ? Screen->Get_Text(b.Label) : "";
                   if (std::isupper(static_cast<unsigned char>(b.Says[0]))) {
                     EXPECT_EQ(text, b.Says);
                   } else {
                     TextureClass* picture = Get_Render_Obj_Texture(Screen->Peek_Button(b.Command)->Peek_Render_Object(), 0);
                     ASSERT_NE(picture, nullptr);
                     const std::string name = picture->Get_Texture_Name().Peek_Buffer();
                     EXPECT_NE(name.find(b.Says), std::string::npos) << name;
                   }
                 }});
  }
  Run(std::move(s));
}

// The hair colour dragged on the palette is the palette image's texel at (u, 1 - v); the edge gives
// 0.01 and 0.99, never 0 or 1.
TEST_F(AppearanceRun, PaletteDragPicksTexel) {
  std::vector<Step> s = Open(AvatarDescClass(0, 0, 0));
  Click(s, 2);
  Click(s, 32);
  // The sample palette is 64 x 64: red (2x + 1) across, green (2y + 1) down from the top (half
  // bright: the figures are drawn with their lit colour doubled).
  auto expect = [](float u, float v, const Vector3& c) {
    const int x = std::min(int(u * 64.0f), 63);
    const int y = std::min(int((1.0f - v) * 64.0f), 63);
    // The texture may be held with 5 or 6 bits a channel.
    EXPECT_NEAR(c.x, float(2 * x + 1) / 255.0f, 0.035f) << u << "," << v;
    EXPECT_NEAR(c.y, float(2 * y + 1) / 255.0f, 0.035f) << u << "," << v;
  };
  // The palette is 128 x 128 at (-240, 90): a quarter across and three quarters up.
  Drag(s, [this] { return Screen->Peek_Palette(); }, -272.0f, 122.0f, [this, expect] {
    const Vector2 p = Screen->Get_Editor().Get_Position(TARGET_HAIR);
    EXPECT_NEAR(p.x, 0.25f, 0.02f);
    EXPECT_NEAR(p.y, 0.75f, 0.02f);
    expect(p.x, p.y, Screen->Get_Desc().hair_color);
  });
  // Past the bottom-right corner.
  Drag(s, [this] { return Screen->Peek_Palette(); }, 0.0f, -200.0f, [this, expect] {
    const Vector2 p = Screen->Get_Editor().Get_Position(TARGET_HAIR);
    EXPECT_FLOAT_EQ(p.x, 0.99f);
    EXPECT_FLOAT_EQ(p.y, 0.01f);
    expect(p.x, p.y, Screen->Get_Desc().hair_color);
  });
  Click(s, 34, [this] { EXPECT_STREQ(Screen->Get_Shown_Palette_Name(), "fa_skin_color.tga"); });
  Click(s, 33, [this] { EXPECT_STREQ(Screen->Get_Shown_Palette_Name(), "fa_avatar_color.tga"); });
  Run(std::move(s));
}

// The body pad follows a left drag, clamped to its rectangle: its bottom-left corner gives all the
// weight to the first corner morph and the lightest, shortest figure.
TEST_F(AppearanceRun, BodyPadDragSetsWeights) {
  std::vector<Step> s = Open(AvatarDescClass(2, 0, 0));
  Click(s, 3);
  // BODY_AREA is 120 x 64 at (-240, -20): drag well past its bottom-left corner.
  Drag(s, [this] { return Screen->Peek_Pad(PAD_BODY); }, -320.0f, -200.0f, [this] {
    const Vector2 pull = Screen->Get_Editor().Get_Body_Pull();
    EXPECT_FLOAT_EQ(pull.x, 0.0f);
    EXPECT_FLOAT_EQ(pull.y, 0.0f);
    const float expected[5] = {0, 1, 0, 0, 0};
    for (int i = 0; i < 5; ++i) {
      EXPECT_FLOAT_EQ(Screen->Get_Desc().body_weight[i], expected[i]) << i;
      EXPECT_FLOAT_EQ(Screen->Get_Desc().head_weight[i], expected[i]) << i;
    }
    Expect_Height_Weight("200 lbs", "6 ft, 0 inch");  // Kaldri male
  });
  // A drag to the pad's centre (to the pixel): there the normal shape has nearly all the weight, and
  // the weights the figure keeps (and the file stores) add up to 1.
  Drag(s, [this] { return Screen->Peek_Pad(PAD_BODY); }, -240.0f, -20.0f, [this] {
    EXPECT_NEAR(Screen->Get_Desc().body_weight[0], 1.0f, 0.05f);
    float sum = 0.0f;
    for (float w : Screen->Get_Desc().head_weight) sum += w;
    EXPECT_FLOAT_EQ(sum, 1.0f);
  });
  Run(std::move(s));
}

// Switching gender twice brings the first gender's parts back; a female figure never shows hair 0 and
// has no beard buttons; "exit" drops part steps but keeps the gender switches.
TEST_F(AppearanceRun, GenderSwitchAndBack) {
  std::vector<Step> s = Open(AvatarDescClass(0, 0, 0));
  AvatarDescClass male;
  Click(s, 2);
  Click(s, 23, [this, &male] { male = Screen->Get_Desc(); });
  Click(s, 1, [this] {
    EXPECT_EQ(Screen->Get_Desc().gender, 1);
    EXPECT_STREQ(Screen->Get_Text("male_fe_avatar00"), "Gender: Female");
    EXPECT_EQ(Screen->Get_Tab(), TAB_GENDER);
    EXPECT_EQ(View()->Get_Edit_Desc().gender, 1) << "a gender switch is stored";
  });
  Click(s, 2, [this] {
    EXPECT_FALSE(Shown(Screen->Peek_Button(20)));
    EXPECT_FALSE(Shown(Screen->Peek_Button(21)));
  });
  for (int i = 0; i < 4; ++i) Click(s, 19, [this] { EXPECT_NE(Screen->Get_Desc().hair_num, 0); });
  Click(s, 1);
  Click(s, 1, [this] { EXPECT_EQ(Screen->Get_Desc().gender, 1); });
  Click(s, 1, [this, &male] {
    EXPECT_EQ(Screen->Get_Desc().gender, 0);
    EXPECT_EQ(Screen->Get_Desc().head_type, male.head_type);
    EXPECT_EQ(Screen->Get_Desc().hair_num, male.hair_num);
  });
  int stored_head = 0;
  Click(s, 2, [this, &stored_head] { stored_head = View()->Get_Edit_Desc().head_type; });
  Click(s, 23);
  Click(s, 16, [this, &stored_head] {
    EXPECT_EQ(View()->Get_Edit_Desc().head_type, stored_head) << "back drops the step";
    EXPECT_EQ(View()->Peek_Player_Avatar(), nullptr);
  });
  s.push_back({"back", [this] { return Settled(LoginTaskClass::STATE_CLASS); }, nullptr});
  Run(std::move(s));
}

// Escape asks the quit question; while it is up clicks do nothing; "No" gives the screen back.
TEST_F(AppearanceRun, QuitQuestionBlocksTheScreen) {
  std::vector<Step> s = Open(AvatarDescClass(0, 0, 0));
  Key(s, VK_ESCAPE, [this] {
    EXPECT_TRUE(Box_Open());
    EXPECT_TRUE(Screen->Is_Blocked());
  });
  s.push_back({"blocked click", nullptr, [this] { EXPECT_FALSE(Screen->Handle_Command(2)); }});
  s.push_back({"tab unchanged", nullptr, [this] { EXPECT_EQ(Screen->Get_Tab(), TAB_GENDER); }});
  Key(s, VK_ESCAPE);
  s.push_back({"answered", [this] { return !Screen->Is_Blocked(); }, [this] { EXPECT_FALSE(Box_Open()); }});
  Click(s, 3, [this] { EXPECT_EQ(Screen->Get_Tab(), TAB_BODY); });
  Run(std::move(s));
}

// The art team's keys: without the developer switch S writes nothing and T says nothing; with it T
// walks the five test lines.
TEST_F(AppearanceRun, LetterKeysNeedTheDeveloperSwitch) {
  std::vector<Step> s = Open(AvatarDescClass(0, 0, 0));
  const int counter = AvatarCreationInterface::Test_Line_Counter();
  Key(s, 'S');
  Key(s, 'T', [counter] {
    struct stat st;
    EXPECT_NE(stat("avatardef.ini", &st), 0) << "S wrote the defaults file";
    EXPECT_EQ(AvatarCreationInterface::Test_Line_Counter(), counter);
  });
  s.push_back({"reopen with the switch", nullptr, [this] {
                 Close();
                 AvatarCreationInterface::Developer_Keys() = true;
                 AvatarCreationInterface::Test_Line_Counter() = 0;
                 Screen = new AvatarCreationInterface(View(), View()->Get_Interface_Layer(), false);
                 Screen->Register_Self();
                 Screen->Set_View(View(), true);
               }});
  std::vector<int> said;
  for (int i = 0; i < 5; ++i)
    Key(s, 'T', [&said] { said.push_back(AvatarCreationInterface::Test_Line_Counter()); });
  Run(std::move(s));
  EXPECT_EQ(said, (std::vector<int>{1, 2, 3, 4, 0}));
  EXPECT_STREQ(AvatarCreationInterface::Test_Line(3), "I am so happy that I can dance and clap my hands all day long");
}

// A description whose race, gender and parts lie outside the tables: a report, then race 0, gender 0
// and parts that exist; the screen works.
TEST_F(AppearanceRun, OutOfRangeDescriptionIsPinned) {
  AvatarDescClass bad(0, 0, 0);
  bad.race = 7;
  bad.gender = 5;
  bad.body_type = 99;
  bad.hair_num = 60;
  ReportCapture reports;
  std::vector<Step> s = Open(bad);
  s.push_back({"built", nullptr, [this, &reports] {
                 const AvatarDescClass& d = Screen->Get_Desc();
                 EXPECT_EQ(d.race, 0);
                 EXPECT_EQ(d.gender, 0);
                 EXPECT_EQ(d.body_type, 0);
                 EXPECT_EQ(d.hair_num, 60) << "the hair is kept as the description has it";
                 EXPECT_TRUE(reports.Contains("Race 7"));
                 EXPECT_TRUE(reports.Contains("Gender 5"));
               }});
  Click(s, 3, [this] { Expect_Height_Weight("200 lbs", "6 ft, 1 inch"); });
  Click(s, 39, [this] { EXPECT_EQ(Screen->Get_Desc().body_type, 1); });
  Run(std::move(s));
}

}  // namespace
