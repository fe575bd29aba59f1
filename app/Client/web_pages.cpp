/*
 * Opens the game's web pages, either in a browser component laid over a box of the 3D interface or
 * through the desktop's own opener. A page index selects a table row with the page's identifier
 * and the parts of its default address. Addresses that are not empty must name one of the known
 * hosts before they are opened or stored. Calls to the component and the launcher go through one
 * shared set of hooks, which can replace the real ones. A request is stored first with
 * Set_Request_Text and launched later by Open_Request_Text.
 */
#include "app/Client/web_pages.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstring>

#include "Qflib/registry.h"
#include "Qflib/wwstring.h"
#include "base/report/debug_report.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/device/embedded_browser.h"

extern char** environ;

const GUID PageAutomationClass::IID_PAGE_AUTOMATION = {
    0x12FE6B61, 0x2669, 0x4F9B, {0xA8, 0x6C, 0xBD, 0xF0, 0x27, 0xB6, 0xC8, 0x22}};
const GUID PageAutomationClass::IID_UNKNOWN = {0x00000000, 0x0000, 0x0000,
                                               {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const GUID PageAutomationClass::IID_DISPATCH = {0x00020400, 0x0000, 0x0000,
                                                {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

constexpr const char* HELP_DESK_HOST = "support.tessival.net";
constexpr const char* PORTAL_HOST = "portal.tessival.net";
constexpr const char* WEB_HOST = "www.tessival.net";
constexpr const char* KNOWN_HOSTS[] = {HELP_DESK_HOST, PORTAL_HOST, WEB_HOST};
constexpr const char* DEFAULT_SESSION = "QtvxPlmr";
constexpr size_t MAX_ADDRESS = 2048;

// First and Second are passed on to the browser component unchanged. Path is used as a printf
// format, so a literal percent sign must be doubled: "%%7E" comes out as "%7E".
struct PageRow {
  const char* Identifier;
  int First;
  int Second;
  const char* Host;
  const char* Path;  // path and query; "%s" takes the session value
};

constexpr const char* HELP_DESK_PATH = "/cgi-bin/zeltranegame.cfg/php/enduser/std_alp.php";

// Rows are picked by page index, so their order must match the page constants; PAGE_RNW in
// particular must select the row with the "%s".
constexpr PageRow PAGES[WebBrowserPagesClass::PAGE_COUNT] = {
    {"RNW", 0, 1, HELP_DESK_HOST,
     "?p_sid=%s&p_lva=&p_li=&p_page=1&p_cat_lvl1=312&p_cat_lvl2=%%7Eany%%7E&p_search_text=&p_new_search=1&"
     "p_search_type=3&p_sort_by=dflt"},
    {"SUPPORT", 0, 1, HELP_DESK_HOST, "?p_cat_lvl1=312&p_cat_lvl2=315"},
    {"BUG", 0, 1, PORTAL_HOST, "/embedded/bugs"},
    {"PIT", 0, 1, PORTAL_HOST, "/embedded"},
    {"PRIVACY", 0, 1, WEB_HOST, "/staging/embedded_browser/privacypolicy/index.jsp"},
    {"CREDITS", 0, 1, PORTAL_HOST, "/embedded/credits/index.jsp"},
    {"HELP", 0, 1, PORTAL_HOST, "/embedded/manual"},
};

// Compares the raw bytes, which works because a GUID has no padding between its fields.
bool Equal_No_Case(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// Runs the program found on the PATH and blocks until it ends; true only if it started and exited
// normally with status 0. The list must not be empty, since its first entry is the program.
bool Launch_With_Spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  // The pointers borrow from argv, which outlives the call; the list must end with a null entry.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  int status = 0;
  // The opener hands the address on and ends at once.
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A null component hook means that the embedded browser is called; the launch hook is never null,
// as Set_Launch_Hook puts the default back when given null.
struct Hooks {
  WebBrowserComponentHooks Component;
  WebBrowserPagesClass::LaunchHook Launch = &Launch_With_Spawn;
};
Hooks& H() {
  static Hooks hooks;
  return hooks;
}

void Component_Open(const char* identifier, const char* address, int left, int top, int width, int height,
                    int first, int second, IDispatch* dispatch) {
  if (H().Component.Open_Page != nullptr)
    H().Component.Open_Page(identifier, address, left, top, width, height, first, second, dispatch);
  else
    EmbeddedBrowserClass::Open_Page(identifier, address, left, top, width, height, first, second, dispatch);
}

}  // namespace

// ---- automation object ----

HRESULT PageAutomationClass::Query_Interface(const GUID& iid, void** out) {
  // The result is set to null before the tests, so a caller that gets E_NOINTERFACE does not keep
  // an old pointer.
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (Equal_No_Case(iid, IID_UNKNOWN) || Equal_No_Case(iid, IID_PAGE_AUTOMATION)) {
    *out = this;
    // The caller receives a reference of its own and must release it.
    Add_Ref();
    return S_OK;
  }
  if (Equal_No_Case(iid, IID_DISPATCH) && Dispatch != nullptr) {
    *out = Dispatch;
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT PageAutomationClass::Get_Page_Text(std::string& text) const {
  text = PageText;
  return S_OK;
}

// ---- page host ----

WebBrowserPagesClass& WebBrowserPagesClass::Get_Instance() {
  static WebBrowserPagesClass instance;
  return instance;
}

void WebBrowserPagesClass::Set_Component_Hooks(const WebBrowserComponentHooks& hooks) { H().Component = hooks; }
const WebBrowserComponentHooks& WebBrowserPagesClass::Get_Component_Hooks() { return H().Component; }

void WebBrowserPagesClass::Set_Launch_Hook(LaunchHook hook) {
  H().Launch = hook != nullptr ? hook : &Launch_With_Spawn;
}

const char* WebBrowserPagesClass::Get_Page_Identifier(int index) {
  return index >= 0 && index < PAGE_COUNT ? PAGES[index].Identifier : nullptr;
}

// Reads the session value from the settings and accepts it only with 1 to 32 letters and digits,
// because it is put into a web address without escaping. Anything else is reported and replaced by
// the default.
std::string WebBrowserPagesClass::Get_Session_Value() {
  RegistryClass key(SETTINGS_KEY);
  StringClass value;
  key.Get_String(value, SESSION_VALUE, DEFAULT_SESSION);
  const char* v = value.Peek_Buffer();
  const size_t n = v != nullptr ? std::strlen(v) : 0;
  bool ok = n >= 1 && n <= 32;
  for (size_t i = 0; ok && i < n; ++i) ok = std::isalnum(static_cast<unsigned char>(v[i])) != 0;
  if (!ok) {
    DEBUG_WARN("pages", "the help desk session setting is not letters and digits; the default is used");
    return DEFAULT_SESSION;
  }
  return v;
}

// Joins scheme, host and path; an index out of range gives an empty string.
std::string WebBrowserPagesClass::Get_Default_Address(int index) {
  if (index < 0 || index >= PAGE_COUNT) return {};
  const PageRow& row = PAGES[index];
  std::string address = std::string("https://") + row.Host;
  // Compares pointers, not text, which works because the rows hold this same constant. Help desk
  // rows store just their query, so the common path goes in between.
  if (row.Host == HELP_DESK_HOST) address += HELP_DESK_PATH;
  char query[512];
  // The setting is read for the one page that uses it; for the other rows snprintf ignores the
  // extra argument.
  const std::string session = index == PAGE_RNW ? Get_Session_Value() : std::string();
  std::snprintf(query, sizeof(query), row.Path, session.c_str());
  return address + query;
}

// Accepts http and https addresses of 1 to 2048 characters whose host equals a known host,
// ignoring case. Subdomains do not match, nor does a host with a port, as the port stays part of
// the compared text.
bool WebBrowserPagesClass::Is_Allowed_Address(const char* address) {
  if (address == nullptr) return false;
  const size_t n = std::strlen(address);
  if (n == 0 || n > MAX_ADDRESS) return false;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(address[i]);
    // Refuses control characters, spaces and bytes outside ASCII.
    if (c <= 0x20 || c >= 0x7F) return false;
  }
  const char* rest = nullptr;
  if (strncasecmp(address, "https://", 8) == 0)
    rest = address + 8;
  else if (strncasecmp(address, "http://", 7) == 0)
    rest = address + 7;
  else
    return false;
  // The host ends at the first slash, question mark or hash, or at the end of the address.
  const size_t host_len = std::strcspn(rest, "/?#");
  const std::string host(rest, host_len);
  // Text before an "@" is user information and not the host, so such an address is refused.
  if (host.find('@') != std::string::npos) return false;
  for (const char* known : KNOWN_HOSTS)
    if (strcasecmp(host.c_str(), known) == 0) return true;
  return false;
}

// Converts a box given by centre and half sizes, in a 640 by 480 space with its origin in the
// middle and y upwards, to pixels from the top left. On a 1280 by 960 screen, centre (0,0) with
// half sizes 160 and 120 gives left 320, top 240, width 640 and height 480.
WebPageRect WebBrowserPagesClass::Box_To_Screen(float cx, float cy, float ex, float ey, int width, int height) {
  WebPageRect r;
  r.Left = static_cast<int>((cx + 320.0f - ex) * float(width) / 640.0f);
  r.Top = static_cast<int>((240.0f - cy - ey) * float(height) / 480.0f);
  r.Width = static_cast<int>(2.0f * ex * float(width) / 640.0f);
  r.Height = static_cast<int>(2.0f * ey * float(height) / 480.0f);
  return r;
}

bool WebBrowserPagesClass::Query_Page(int index) {
  if (index < 0 || index >= PAGE_COUNT) return false;
  if (H().Component.Query_String != nullptr) return H().Component.Query_String(PAGES[index].Identifier);
  return EmbeddedBrowserClass::Query_String(PAGES[index].Identifier);
}

bool WebBrowserPagesClass::Open_Page_In_Box(int index, RenderObjClass* robj, const char* address) {
  if (index < 0 || index >= PAGE_COUNT) return false;
  if (REPORT_IF(!robj)) return false;
  // A null address selects the page's default.
  const std::string page_address = address != nullptr ? std::string(address) : Get_Default_Address(index);
  if (!page_address.empty() && !Is_Allowed_Address(page_address.c_str())) {
    DEBUG_WARN("pages", "page %s: the address is not one of the program's own and is not opened",
               PAGES[index].Identifier);
    return false;
  }
  int w = 0, h = 0, bits = 0;
  bool windowed = false;
  // The resolution is asked at each opening, so the rectangle fits the display mode in use now.
  QF3D::Get_Device_Resolution(w, h, bits, windowed);
  const AlignedBoxClass& box = robj->Get_Bounding_Box();
  const WebPageRect r = Box_To_Screen(box.Center.x, box.Center.y, box.Extent.x, box.Extent.y, w, h);
  // Pages are remote content: they are not handed the program's automation object.
  Component_Open(PAGES[index].Identifier, page_address.c_str(), r.Left, r.Top, r.Width, r.Height,
                 PAGES[index].First, PAGES[index].Second, nullptr);
  PageOpen = true;
  return false;
}

// PageOpen is one flag for the whole object, so closing clears it whichever page the index names.
void WebBrowserPagesClass::Close_Page(int index) {
  if (index < 0 || index >= PAGE_COUNT) return;
  if (H().Component.Send_String != nullptr)
    H().Component.Send_String(PAGES[index].Identifier);
  else
    EmbeddedBrowserClass::Send_String(PAGES[index].Identifier);
  PageOpen = false;
}

// A waiting request is kept unless force is set, and this also holds for clearing it with null or
// empty text. A refused address leaves the waiting one in place.
bool WebBrowserPagesClass::Set_Request_Text(const char* text, bool force) {
  if (!RequestText.empty() && !force) return false;
  if (text == nullptr || *text == '\0') {
    RequestText.clear();
    return true;
  }
  if (!Is_Allowed_Address(text)) {
    DEBUG_WARN("pages", "a request to open an address that is not one of the program's own was refused");
    return false;
  }
  RequestText = text;
  return true;
}

// Checks the stored address again just before the launch. The text stays stored afterwards, so a
// new request needs force.
bool WebBrowserPagesClass::Open_Request_Text() {
  if (RequestText.empty()) return false;
  if (REPORT_IF(!Is_Allowed_Address(RequestText.c_str()))) return false;
  return H().Launch({"xdg-open", RequestText});
}
