#pragma once
// EmbeddedBrowserClass: the program's side of the outside browser component that draws web pages
// over the device. Only static operations.
//
// The component does not exist on this platform: Init fails as when it is not installed, so no
// component is ever held. Every other operation then does nothing (Query_String answers false,
// Get_Interface E_POINTER), and the device's per-frame browser hooks (DX8Hooks.Browser_Pre_Scene,
// Browser_End_Scene), which a held component would fill, stay empty.

#include "platform/kernel/win_types.h"

// The component's interface; no implementation exists here.
struct IBrowserEngine;
// The caller's dispatch object handed to pages.
struct IDispatch;

class EmbeddedBrowserClass {
 public:
  // Creates the component; true when one is held. Here always false, holding nothing.
  static bool Init();
  static void Shutdown();

  static void Open_Page(const char* address, const char* second_text, int x, int y, int width, int height,
                        int first_value, int second_value, IDispatch* dispatch);
  static void Send_String(const char* text);
  static bool Query_String(const char* text);
  // The per-frame calls: after EndScene (End_Scene passes 0) and right before BeginScene.
  static void After_Present(int value);
  static void Before_Scene();

  // The held interface in *out (S_OK), or null and E_POINTER when there is none.
  static HRESULT Get_Interface(IBrowserEngine** out);
};
