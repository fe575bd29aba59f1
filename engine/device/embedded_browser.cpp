#include "engine/device/embedded_browser.h"

namespace {

// The held component; there is none on this platform, so it stays null.
IBrowserEngine* Component = nullptr;

}  // namespace

bool EmbeddedBrowserClass::Init() {
  // Creating the component fails as when its class is not registered and its library is absent.
  return Component != nullptr;
}

void EmbeddedBrowserClass::Shutdown() {}

void EmbeddedBrowserClass::Open_Page(const char*, const char*, int, int, int, int, int, int, IDispatch*) {}

void EmbeddedBrowserClass::Send_String(const char*) {}

bool EmbeddedBrowserClass::Query_String(const char*) { return false; }

void EmbeddedBrowserClass::After_Present(int) {}

void EmbeddedBrowserClass::Before_Scene() {}

HRESULT EmbeddedBrowserClass::Get_Interface(IBrowserEngine** out) {
  if (out != nullptr) *out = Component;
  return Component != nullptr ? S_OK : E_POINTER;
}
