/*
 * Fits the program's window to a chosen display mode and puts a gamma ramp on the whole desktop.
 * The windowed path settles the style first and then works out the outer size from the style the
 * window has.
 */
#include "engine/core/device_window.h"

#include "platform/window/window.h"

namespace {
constexpr DWORD WINDOWED_STYLE = WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;  // 0x02CA0000
constexpr UINT PLACE_FLAGS = SWP_SHOWWINDOW | SWP_NOCOPYBITS;                                // 0x140
}  // namespace

void Prepare_Device_Window(HWND window, bool windowed, int width, int height, bool resize) {
  if (window == nullptr) return;
  if (!windowed) {
    SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(WS_POPUP));
    SetWindowPos(window, HWND_TOPMOST, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                 PLACE_FLAGS);
    return;
  }
  // A child window keeps its own style and is touched only when resize is set.
  if (!(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) & WS_CHILD)) {
    SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(WINDOWED_STYLE));
    // The new style changes the frame, so the outer size is worked out again even if the caller
    // asked for no resize.
    resize = true;
  }
  if (!resize) return;
  RECT rect;
  // This leaves left and top at 0; the adjustment then moves them outward, so right - left and
  // bottom - top include the frame.
  GetClientRect(window, &rect);
  rect.right = width;
  rect.bottom = height;
  AdjustWindowRectEx(&rect, static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), GetMenu(window) != nullptr,
                     static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)));
  SetWindowPos(window, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top, PLACE_FLAGS);
}

void Set_Desktop_Gamma_Ramp(const D3DGAMMARAMP& ramp) {
  HWND desktop = GetDesktopWindow();
  HDC dc = GetDC(desktop);
  if (dc == nullptr) return;
  SetDeviceGammaRamp(dc, &ramp);
  ReleaseDC(desktop, dc);
}
