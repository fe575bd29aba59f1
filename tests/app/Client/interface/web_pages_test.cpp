/*
 * Checks WebBrowserPagesClass, one shared object that opens, queries and closes web pages, without
 * a real browser or launcher behind it. SetUp installs hooks that append their arguments to the
 * vectors below, a test calls the page object, and the expectations read the vectors back. The
 * page object and the vectors outlive a single test, so SetUp resets them and TearDown takes the
 * hooks off again. The settings store is moved to a temporary path, which lets a test write a
 * session value of its own.
 */
#include "app/Client/interface/web_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/rendobj.h"
#include "platform/registry/registry.h"
#include "recording_device.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_dir.h"

namespace {

// One recorded call of the Open_Page hook. The hook fills it by position from a braced list, so
// the members must stay in the order of the hook's parameters. The texts are copied, so they stay
// valid after the caller's pointers are gone.
struct OpenCall {
  std::string Identifier, Address;
  int Left, Top, Width, Height, First, Second;
  IDispatch* Dispatch;
};
// The hooks are lambdas that capture nothing, so what they record has to live outside the fixture.
std::vector<OpenCall> Opened;
std::vector<std::string> Queried, Sent;
std::vector<std::vector<std::string>> Launched;

// An interface object with a box of its own.
class BoxModel : public RenderObjClass {
 public:
  BoxModel(Vector3 centre, Vector3 extent) : Centre(centre), Extent(extent) {}
  void Render(RenderContextClass&) override {}
  // Extent is half the size: a centre of 0 with an extent of 320 by 240 spans 640 by 480.
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override { box = AlignedBoxClass(Centre, Extent); }
  Vector3 Centre, Extent;
};

class WebPagesTest : public RecordingDeviceTest {
 protected:
  void SetUp() override {
    RecordingDeviceTest::SetUp();
    // Must come before a test reads or writes a setting, or it would work on another store.
    plat::Set_Registry_Store_Path(Dir.P("registry.ini"));
    Opened.clear();
    Queried.clear();
    Sent.clear();
    Launched.clear();
    WebBrowserComponentHooks hooks;
    hooks.Open_Page = [](const char* id, const char* address, int l, int t, int w, int h, int a, int b,
                         IDispatch* d) { Opened.push_back({id, address, l, t, w, h, a, b, d}); };
    // Answers true, so a false from Query_Page shows that the page was refused before the hook.
    hooks.Query_String = [](const char* id) {
      Queried.push_back(id);
      return true;
    };
    hooks.Send_String = [](const char* id) { Sent.push_back(id); };
    WebBrowserPagesClass::Set_Component_Hooks(hooks);
    WebBrowserPagesClass::Set_Launch_Hook([](const std::vector<std::string>& argv) {
      Launched.push_back(argv);
      return true;
    });
    // Forced, because an unforced call leaves a text that is already stored, and the page object
    // is shared by the tests.
    Pages().Set_Request_Text("", true);
  }
  void TearDown() override {
    Pages().Set_Request_Text("", true);
    WebBrowserPagesClass::Set_Component_Hooks(WebBrowserComponentHooks{});
    WebBrowserPagesClass::Set_Launch_Hook(nullptr);
    // Dir is destroyed with the fixture, after TearDown, so the store is pointed away from it
    // first.
    plat::Set_Registry_Store_Path("");
    RecordingDeviceTest::TearDown();
  }
  static WebBrowserPagesClass& Pages() { return WebBrowserPagesClass::Get_Instance(); }

  TempDir Dir{"tess_pages"};
  // Captures from construction, so reports made during SetUp count as well.
  ReportCapture Reports;
};

TEST_F(WebPagesTest, PagesOpenInTheBoxOfTheirObject) {
  // The whole layout area is the whole 800 by 600 display.
  BoxModel full(Vector3(0, 0, 0), Vector3(320, 240, 0));
  // The result is false although the page opens, so it cannot be read as a sign of success; the
  // recorded call is the proof.
  EXPECT_FALSE(Pages().Open_Page_In_Box(WebBrowserPagesClass::PAGE_SUPPORT, &full, nullptr));
  ASSERT_EQ(Opened.size(), 1u);
  EXPECT_EQ(Opened[0].Identifier, "SUPPORT");
  EXPECT_EQ(Opened[0].Address, WebBrowserPagesClass::Get_Default_Address(WebBrowserPagesClass::PAGE_SUPPORT));
  // Searching backwards from position 0 can match only at position 0, which makes this a test of
  // the prefix.
  EXPECT_EQ(Opened[0].Address.rfind("https://", 0), 0u);
  EXPECT_EQ(Opened[0].Address.find("p_cat_lvl1=312&p_cat_lvl2=315") != std::string::npos, true);
  EXPECT_EQ((std::vector<int>{Opened[0].Left, Opened[0].Top, Opened[0].Width, Opened[0].Height}),
            (std::vector<int>{0, 0, 800, 600}));
  EXPECT_EQ(Opened[0].First, 0);
  EXPECT_EQ(Opened[0].Second, 1);
  EXPECT_EQ(Opened[0].Dispatch, nullptr) << "remote pages get no automation object";
  EXPECT_TRUE(Pages().Is_Page_Open());
  // A box in the upper right quarter; an address of the program's own passed on.
  BoxModel corner(Vector3(160, 120, 0), Vector3(160, 120, 0));
  Pages().Open_Page_In_Box(WebBrowserPagesClass::PAGE_HELP, &corner, "https://portal.tessival.net/embedded/x");
  ASSERT_EQ(Opened.size(), 2u);
  EXPECT_EQ(Opened[1].Address, "https://portal.tessival.net/embedded/x");
  // The 640 by 480 layout has its origin in the middle and y pointing up, and scales by 1.25 to
  // 800 by 600. The box runs from x 0 to 320 and y 0 to 240, so left is (0 + 320) * 1.25 = 400,
  // top is (240 - 240) * 1.25 = 0, and the size is 400 by 300.
  EXPECT_EQ((std::vector<int>{Opened[1].Left, Opened[1].Top, Opened[1].Width, Opened[1].Height}),
            (std::vector<int>{400, 0, 400, 300}));
  // Two pages were opened, but closing the later one is enough for Is_Page_Open to turn false.
  Pages().Close_Page(WebBrowserPagesClass::PAGE_HELP);
  EXPECT_EQ(Sent, std::vector<std::string>{"HELP"});
  EXPECT_FALSE(Pages().Is_Page_Open());
}

TEST_F(WebPagesTest, OutOfRangePagesAndForeignAddressesDoNothing) {
  BoxModel full(Vector3(0, 0, 0), Vector3(320, 240, 0));
  EXPECT_FALSE(Pages().Query_Page(7));
  EXPECT_FALSE(Pages().Query_Page(-1));
  EXPECT_TRUE(Queried.empty());
  // The counterpart to the refused numbers: a page in range does reach the hook, so the empty list
  // above means something.
  EXPECT_TRUE(Pages().Query_Page(0));
  EXPECT_EQ(Queried, std::vector<std::string>{"RNW"});
  Pages().Open_Page_In_Box(7, &full, nullptr);
  Pages().Close_Page(7);
  // The page number is valid here, so only the foreign host can stop the opening, even with a
  // familiar looking path.
  Pages().Open_Page_In_Box(2, &full, "http://elsewhere.example/embedded/bugs");
  EXPECT_TRUE(Opened.empty());
  EXPECT_TRUE(Sent.empty());
}

TEST_F(WebPagesTest, AllowedAddresses) {
  struct Case {
    const char* Address;
    bool Allowed;
  };
  // The scheme must be http or https, and the host is compared without regard to case and as a
  // whole, ending at a slash, a question mark or the end of the text. Hence a known host followed
  // by another domain fails, as does one that appears only in the path. User names, spaces and
  // line breaks are refused too.
  const Case cases[] = {
      {"https://portal.tessival.net/embedded", true},
      {"http://WWW.Tessival.net", true},
      {"https://support.tessival.net?x=1", true},
      {"ftp://portal.tessival.net/", false},
      {"https://portal.tessival.net.elsewhere.example/", false},
      {"https://user@portal.tessival.net/", false},
      {"https://elsewhere.example/@portal.tessival.net", false},
      {"https://portal.tessival.net/a b", false},
      {"https://portal.tessival.net/\n; rm -rf x", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(WebBrowserPagesClass::Is_Allowed_Address(c.Address), c.Allowed) << c.Address;
  // The built-in addresses have to pass the same check as those handed in.
  for (int page = 0; page < WebBrowserPagesClass::PAGE_COUNT; ++page)
    EXPECT_TRUE(WebBrowserPagesClass::Is_Allowed_Address(WebBrowserPagesClass::Get_Default_Address(page).c_str()));
}

TEST_F(WebPagesTest, RequestTextIsKeptCheckedAndOpenedWithoutAShell) {
  EXPECT_FALSE(Pages().Open_Request_Text());
  // Without the force flag the first text wins: the second call returns false and changes nothing
  // until it is repeated with true.
  EXPECT_TRUE(Pages().Set_Request_Text("https://portal.tessival.net/first", false));
  EXPECT_FALSE(Pages().Set_Request_Text("https://portal.tessival.net/second", false));
  EXPECT_EQ(Pages().Get_Request_Text(), "https://portal.tessival.net/first");
  EXPECT_TRUE(Pages().Set_Request_Text("https://portal.tessival.net/second", true));
  EXPECT_EQ(Pages().Get_Request_Text(), "https://portal.tessival.net/second");
  // A foreign address is refused, even forced, and the stored one stays.
  EXPECT_FALSE(Pages().Set_Request_Text("https://elsewhere.example/`reboot`", true));
  EXPECT_EQ(Pages().Get_Request_Text(), "https://portal.tessival.net/second");
  EXPECT_TRUE(Pages().Open_Request_Text());
  ASSERT_EQ(Launched.size(), 1u);
  // The address is a single argument of its own, so no shell splits it or interprets characters in
  // it.
  EXPECT_EQ(Launched[0], (std::vector<std::string>{"xdg-open", "https://portal.tessival.net/second"}));
}

TEST_F(WebPagesTest, SessionValueComesFromTheSetting) {
  const std::string built_in = WebBrowserPagesClass::Get_Session_Value();
  EXPECT_EQ(built_in.size(), 8u);
  // The trailing "&" makes the whole value match, not just its beginning.
  EXPECT_NE(WebBrowserPagesClass::Get_Default_Address(0).find("p_sid=" + built_in + "&"), std::string::npos);
  plat::RegKey key;
  ASSERT_EQ(plat::Reg_Create_Key(WebBrowserPagesClass::SETTINGS_KEY, key), plat::REG_RESULT_SUCCESS);
  plat::RegValue value;
  value.Type = plat::REG_TYPE_SZ;
  value.Text = "Abc123";
  ASSERT_EQ(plat::Reg_Set_Value(key, WebBrowserPagesClass::SESSION_VALUE, value), plat::REG_RESULT_SUCCESS);
  // The address is built from the setting as it is now: no reset is needed between writing the
  // value and seeing it.
  EXPECT_NE(WebBrowserPagesClass::Get_Default_Address(0).find("p_sid=Abc123&"), std::string::npos);
  // A value that would change the address is not used.
  value.Text = "x&p_page=9#";
  // Put in unchanged, this value would end p_sid at "x" and add a p_page parameter, so the
  // built-in value is used instead.
  ASSERT_EQ(plat::Reg_Set_Value(key, WebBrowserPagesClass::SESSION_VALUE, value), plat::REG_RESULT_SUCCESS);
  EXPECT_NE(WebBrowserPagesClass::Get_Default_Address(0).find("p_sid=" + built_in + "&"), std::string::npos);
  plat::Reg_Close_Key(key);
  EXPECT_TRUE(Reports.Contains("session setting"));
}

TEST_F(WebPagesTest, AutomationObjectAnswers) {
  PageAutomationClass& automation = Pages().Get_Automation();
  void* out = nullptr;
  EXPECT_EQ(automation.Query_Interface(PageAutomationClass::IID_PAGE_AUTOMATION, nullptr), E_POINTER);
  EXPECT_EQ(automation.Query_Interface(PageAutomationClass::IID_PAGE_AUTOMATION, &out), S_OK);
  EXPECT_EQ(out, &automation);
  // A successful query adds a reference, which the caller has to give back.
  automation.Release();
  EXPECT_EQ(automation.Query_Interface(PageAutomationClass::IID_UNKNOWN, &out), S_OK);
  automation.Release();
  // No type library: no dispatch interface.
  EXPECT_EQ(automation.Query_Interface(PageAutomationClass::IID_DISPATCH, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  std::string text = "x";
  EXPECT_EQ(automation.Get_Page_Text(text), S_OK);
  EXPECT_EQ(text, "");
  // The program's object outlives every release.
  for (int i = 0; i < 5; ++i) automation.Release();
  // The count stops at 1 however often Release is called: five releases leave 1, and Add_Ref makes
  // it 2.
  EXPECT_EQ(automation.Add_Ref(), 2u);
  automation.Release();
}

}  // namespace
