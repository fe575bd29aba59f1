#pragma once
// WebBrowserPagesClass: the pages of the outside browser component that screens show inside the 3D
// interface (support, bug reports, privacy policy, credits, manual). It knows the seven pages by number,
// turns the box of an interface render object into a screen rectangle, opens and closes pages, holds the
// program's automation object for the pages, and keeps one web address that the login task opens in the
// user's browser when the session ends.
//
// Addresses: every page is an https address on one of the program's own hosts; an address a screen passes
// in, and the stored request address, must be http or https on those hosts, else it is refused with a
// report. Remote pages are never handed the automation object. The help desk's session value is a setting
// (registry), checked to be letters and digits only. The browser component does not exist on this
// platform, so opening a page fails as when it is not installed.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/win_types.h"

class RenderObjClass;
struct IDispatch;

// The program's automation object offered to pages: a reference count and the one method, which answers the
// page text (always empty: nothing sets it). Without a type library it offers no dispatch interface.
class PageAutomationClass {
 public:
  static const GUID IID_PAGE_AUTOMATION;  // {12FE6B61-2669-4F9B-A86C-BDF027B6C822}
  static const GUID IID_UNKNOWN;
  static const GUID IID_DISPATCH;

  uint32_t Add_Ref() { return ++RefCount; }
  // The page host owns the object for the whole run: a release never frees it.
  uint32_t Release() { return RefCount > 1 ? --RefCount : 1; }
  // S_OK with this object for the unknown and own interfaces; the dispatch object for the dispatch
  // interface when there is one; E_NOINTERFACE otherwise; E_POINTER for a null result pointer.
  HRESULT Query_Interface(const GUID& iid, void** out);
  HRESULT Get_Page_Text(std::string& text) const;
  IDispatch* Peek_Dispatch() const { return Dispatch; }

 private:
  uint32_t RefCount = 1;
  IDispatch* Dispatch = nullptr;  // no type library on this platform
  std::string PageText;
};

struct WebPageRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

// What the page host asks of the browser component; replaceable for tests. Left empty (the start-up
// check counts it a platform part): the outside browser component does not exist on this platform, so empty entries do nothing and the host takes
// its paths for a missing component.
struct WebBrowserComponentHooks {
  void (*Open_Page)(const char* identifier, const char* address, int left, int top, int width, int height,
                    int first, int second, IDispatch* dispatch) = nullptr;
  bool (*Query_String)(const char* identifier) = nullptr;
  void (*Send_String)(const char* identifier) = nullptr;
};

class WebBrowserPagesClass {
 public:
  static constexpr int PAGE_COUNT = 7;
  enum { PAGE_RNW = 0, PAGE_SUPPORT, PAGE_BUG, PAGE_PIT, PAGE_PRIVACY, PAGE_CREDITS, PAGE_HELP };
  // Registry key and value of the help desk's session value.
  static constexpr const char* SETTINGS_KEY = "SOFTWARE\\Quillfen\\Support";
  static constexpr const char* SESSION_VALUE = "HelpDeskSession";

  static WebBrowserPagesClass& Get_Instance();
  static void Set_Component_Hooks(const WebBrowserComponentHooks& hooks);
  static const WebBrowserComponentHooks& Get_Component_Hooks();
  // Starts a program with its arguments, no shell between (the user's browser); false when it did not start.
  using LaunchHook = bool (*)(const std::vector<std::string>& argv);
  static void Set_Launch_Hook(LaunchHook hook);

  bool Query_Page(int index);
  // Opens the page inside the screen box of the render object; a null address means the page's own. False
  // in every case (the component answers nothing).
  bool Open_Page_In_Box(int index, RenderObjClass* robj, const char* address);
  void Close_Page(int index);
  // Keeps a copy of the address unless one is stored and force is false; an address that is not allowed is
  // refused with a report. False when refused.
  bool Set_Request_Text(const char* text, bool force);
  const std::string& Get_Request_Text() const { return RequestText; }
  // Opens the stored address in the user's browser (checked again); false when there is none or it failed.
  bool Open_Request_Text();
  bool Is_Page_Open() const { return PageOpen; }
  PageAutomationClass& Get_Automation() { return Automation; }

  // The page's default address (with the current session value for the help-desk pages); "" out of range.
  static std::string Get_Default_Address(int index);
  static const char* Get_Page_Identifier(int index);
  // http or https, a host of the program's own, no user part, no blanks or control characters.
  static bool Is_Allowed_Address(const char* address);
  // The box of an interface object (640 by 480 layout units, origin at the centre, y up) in pixels of a
  // W by H display.
  static WebPageRect Box_To_Screen(float cx, float cy, float ex, float ey, int width, int height);
  // The help desk's session value: the setting when it is letters and digits (1 to 32), else the default.
  static std::string Get_Session_Value();

 private:
  WebBrowserPagesClass() = default;

  PageAutomationClass Automation;
  std::string RequestText;
  bool PageOpen = false;
};
