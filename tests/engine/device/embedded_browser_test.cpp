#include "engine/device/embedded_browser.h"

#include <gtest/gtest.h>

#include "engine/device/dx8hooks.h"

namespace {

// Without the component: Init fails every time and holds nothing, the other calls do nothing and
// answer as with no component, and the device's browser hooks stay empty.
TEST(EmbeddedBrowserClass, BehavesAsWithNoComponentInstalled) {
  EXPECT_FALSE(EmbeddedBrowserClass::Init());
  EXPECT_FALSE(EmbeddedBrowserClass::Init());

  IBrowserEngine* engine = reinterpret_cast<IBrowserEngine*>(&engine);
  EXPECT_EQ(EmbeddedBrowserClass::Get_Interface(&engine), E_POINTER);
  EXPECT_EQ(engine, nullptr);
  EXPECT_EQ(EmbeddedBrowserClass::Get_Interface(nullptr), E_POINTER);

  EmbeddedBrowserClass::Open_Page("https://example.invalid/", nullptr, 0, 0, 640, 480, 1, 2, nullptr);
  EmbeddedBrowserClass::Send_String("text");
  EmbeddedBrowserClass::Send_String(nullptr);
  EXPECT_FALSE(EmbeddedBrowserClass::Query_String("loaded"));
  EXPECT_FALSE(EmbeddedBrowserClass::Query_String(nullptr));
  EmbeddedBrowserClass::Before_Scene();
  EmbeddedBrowserClass::After_Present(0);
  EXPECT_EQ(DX8Hooks.Browser_Pre_Scene, nullptr);
  EXPECT_EQ(DX8Hooks.Browser_End_Scene, nullptr);

  EmbeddedBrowserClass::Shutdown();
  EXPECT_FALSE(EmbeddedBrowserClass::Init());
}

}  // namespace
