// Screen shots and movie capture: the window's picture, read from a copy of the front buffer, goes
// into a numbered Targa, BMP or JPEG file, or frame by frame into an AVI movie.
//
// The window's place in the screen copy is its client area (the picture the device presents),
// clipped to the display; when nothing of it lies on the display, or the copy cannot be read, the
// shot is given up with a report and no file is written.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "Qflib/ffactory.h"
#include "Qflib/jpegwriter.h"
#include "Qflib/profile.h"
#include "Qflib/targa.h"
#include "Qflib/wwfile.h"
#include "Qflib/wwstring.h"
#include "base/report/debug_report.h"
#include "engine/core/moviecapture.h"
#include "engine/core/qf3d.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/device/dx8wrapper.h"
#include "platform/kernel/byte_order.h"
#include "platform/window/window.h"

namespace {

// Shared by every screen shot of the run and never reset, so that numbers keep rising.
int ScreenShotCounter = 1;
// Owned here: Begin_Movie_Capture sets it and End_Movie_Capture deletes and clears it. Null means
// that no movie is open, so at most one exists at a time.
MovieCaptureClass* Capture = nullptr;

// The 14-byte file header plus the 40-byte info header that Write_Bmp lays out; the pixel rows
// start right behind them.
constexpr int BMP_HEADER_SIZE = 54;
constexpr uint32_t BMP_PIXELS_PER_METRE = 2834;

// The window's pixels: rows top first, 4 bytes per pixel (blue, green, red, alpha).
struct WindowPixels {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Bgra;
  // The position is not checked, so callers keep x below Width and y below Height. In a picture 10
  // wide, At(2, 1) is byte (1 * 10 + 2) * 4 = 48.
  const uint8_t* At(int x, int y) const { return Bgra.data() + (size_t(y) * size_t(Width) + size_t(x)) * 4; }
};

// The window's client area in screen pixels; full screen (or no window of ours) gives the device's
// picture at the display's origin.
RECT Window_Rect() {
  int width = 0, height = 0, bits = 0;
  bool windowed = false;
  QF3D::Get_Device_Resolution(width, height, bits, windowed);
  RECT rect{0, 0, width, height};
  HWND window = QF3D::Get_Window();
  RECT client{};
  // A client rectangle has its own corner at 0, 0, so right and bottom are its size and the corner
  // must be moved into screen coordinates. The result may reach past the display; Grab_Window does
  // the clipping.
  if (windowed && window != nullptr && GetClientRect(window, &client)) {
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    rect = RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
  }
  return rect;
}

// Fills out only when it returns true; a failure is reported with the text in what. The captured
// surface has to be given back, so each exit after a successful capture releases it.
bool Grab_Window(WindowPixels& out, const char* what) {
  IDirect3DSurface8* surface = DX8Wrapper::Capture_Front_Buffer();
  if (surface == nullptr) {
    DEBUG_WARN("screen shot", "%s: no copy of the screen", what);
    return false;
  }
  D3DSURFACE_DESC desc{};
  surface->GetDesc(&desc);
  RECT rect = Window_Rect();
  // Clamping both edges cuts off what hangs over: on a copy 1024 wide, -100 and 540 become 0 and
  // 540, while 1100 and 1740 both become 1024, which the test below takes as empty. It also keeps
  // the rectangle given to LockRect inside the surface.
  rect.left = std::clamp<LONG>(rect.left, 0, LONG(desc.Width));
  rect.right = std::clamp<LONG>(rect.right, 0, LONG(desc.Width));
  rect.top = std::clamp<LONG>(rect.top, 0, LONG(desc.Height));
  rect.bottom = std::clamp<LONG>(rect.bottom, 0, LONG(desc.Height));
  if (rect.right <= rect.left || rect.bottom <= rect.top) {
    DEBUG_WARN("screen shot", "%s: the window is not on the display", what);
    surface->Release();
    return false;
  }
  D3DLOCKED_RECT locked{};
  // Because the lock is given the rectangle, pBits is the window's first pixel, not the display's,
  // and the copy below adds no offset.
  const HRESULT hr = surface->LockRect(&locked, &rect, D3DLOCK_READONLY);
  if (FAILED(hr) || locked.pBits == nullptr) {
    DX8Wrapper::Report_DX8_Error("LockRect", hr);
    DEBUG_WARN("screen shot", "%s: the copy of the screen could not be read", what);
    surface->Release();
    return false;
  }
  out.Width = int(rect.right - rect.left);
  out.Height = int(rect.bottom - rect.top);
  out.Bgra.resize(size_t(out.Width) * size_t(out.Height) * 4);
  // Pitch is the distance between rows of the whole surface and can exceed the window's width * 4,
  // so the rows are copied singly and packed without gaps, as At expects.
  for (int y = 0; y < out.Height; ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + ptrdiff_t(y) * locked.Pitch;
    std::copy(row, row + size_t(out.Width) * 4, out.Bgra.begin() + ptrdiff_t(y) * out.Width * 4);
  }
  surface->UnlockRect();
  surface->Release();
  return true;
}

// True when the reading factory has a file of that name.
bool Name_Taken(const char* name) {
  // The pointer is kept so that the file goes back to the factory it came from. A missing factory
  // or file object counts as a free name.
  FileFactoryClass* factory = TheFileFactory;
  if (factory == nullptr) return false;
  FileClass* file = factory->Get_File(name);
  if (file == nullptr) return false;
  const bool taken = file->Is_Available();
  factory->Return_File(file);
  return taken;
}

bool Write_Bmp(const char* name, const std::vector<uint8_t>& rgb, int width, int height) {
  // Bitmap rows are padded to a multiple of 4 bytes: width 5 gives 15, and (15 + 3) & ~3 = 16,
  // while width 4 stays at 12. The sums are in 64 bits so that a large picture reaches the size
  // test without overflow.
  const int64_t row_size = (int64_t(width) * 3 + 3) & ~int64_t(3);
  const int64_t file_size = BMP_HEADER_SIZE + row_size * height;
  if (file_size > INT32_MAX) {
    DEBUG_WARN("screen shot", "\"%s\": a picture of %d by %d is too large for a bitmap", name, width, height);
    return false;
  }
  // The zero fill also supplies the padding at the row ends, which the pixel loop does not write.
  std::vector<uint8_t> data(size_t(file_size), 0);
  uint8_t* h = data.data();
  bytes::Put_LE16(h + 0, 0x4D42);
  bytes::Put_LE32(h + 2, uint32_t(file_size));
  bytes::Put_LE16(h + 6, 0);
  bytes::Put_LE16(h + 8, 0);
  bytes::Put_LE32(h + 10, BMP_HEADER_SIZE);
  bytes::Put_LE32(h + 14, 40);
  bytes::Put_LE32(h + 18, uint32_t(width));
  // A positive height means the bottom row is stored first, hence the source row height - 1 - y in
  // the loop below.
  bytes::Put_LE32(h + 22, uint32_t(height));
  bytes::Put_LE16(h + 26, 1);
  bytes::Put_LE16(h + 28, 24);
  bytes::Put_LE32(h + 30, 0);
  bytes::Put_LE32(h + 34, 0);
  bytes::Put_LE32(h + 38, BMP_PIXELS_PER_METRE);
  bytes::Put_LE32(h + 42, BMP_PIXELS_PER_METRE);
  bytes::Put_LE32(h + 46, 0);
  bytes::Put_LE32(h + 50, 0);
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = rgb.data() + size_t(height - 1 - y) * size_t(width) * 3;
    uint8_t* dst = data.data() + BMP_HEADER_SIZE + size_t(y) * size_t(row_size);
    for (int x = 0; x < width; ++x) {
      dst[x * 3 + 0] = src[x * 3 + 2];
      dst[x * 3 + 1] = src[x * 3 + 1];
      dst[x * 3 + 2] = src[x * 3 + 0];
    }
  }

  FileFactoryClass* factory = TheWritingFileFactory;
  FileClass* file = factory != nullptr ? factory->Get_File(name) : nullptr;
  if (file == nullptr) {
    DEBUG_WARN("screen shot", "no file \"%s\" to write the picture to", name);
    return false;
  }
  bool ok = file->Open(FileClass::WRITE);
  if (!ok) {
    DEBUG_WARN("screen shot", "\"%s\" could not be opened for writing", name);
  } else {
    // A short write counts as a failure, but the file is still closed and returned to its factory.
    ok = file->Write(data.data(), int(data.size())) == int(data.size());
    if (!ok) DEBUG_WARN("screen shot", "\"%s\" could not be written whole", name);
    file->Close();
  }
  factory->Return_File(file);
  return ok;
}

bool Write_Targa(const char* name, std::vector<uint8_t>& rgb, int width, int height) {
  // The header keeps both sizes in 16 bits, so the casts below would cut off anything above 65535.
  if (width > 0xFFFF || height > 0xFFFF) {
    DEBUG_WARN("screen shot", "\"%s\": a picture of %d by %d is too large for a Targa file", name, width, height);
    return false;
  }
  TargaImageClass image;
  TGAHeader& header = image.Get_Header();
  header = TGAHeader{};
  header.ImageType = TGA_TRUECOLOR;
  header.Width = uint16_t(width);
  header.Height = uint16_t(height);
  header.PixelDepth = 24;
  image.Set_Image_Buffer(rgb.data());
  image.Flip_Vertical();  // the file keeps the bottom row first
  const int result = image.Save(name, TargaImageClass::TGAF_IMAGE, false);
  image.Close();
  // The pixels belong to the caller's vector, so the image lets go of them before it is destroyed.
  image.Set_Image_Buffer(nullptr);
  if (result != TGA_OK) DEBUG_WARN("screen shot", "\"%s\" could not be written (%d)", name, result);
  return result == TGA_OK;
}

}  // namespace

// Settles the name first, then captures, applies gamma and writes. A number is used up even when
// the capture or the write fails, and a format outside 0 to 2 does nothing.
void QF3D::Make_Screen_Shot(const char* base_name, float gamma, int format) {
  // Indexed by format, in the same order as the cases of the switch at the end.
  static const char* const EXTENSIONS[3] = {"tga", "bmp", "jpg"};
  if (format < 0 || format > 2) return;
  const char* base = base_name != nullptr ? base_name : "";

  StringClass name;
  for (;;) {
    // Stopping here keeps the increment below from overflowing.
    if (ScreenShotCounter == INT_MAX) {
      DEBUG_WARN("screen shot", "no free number is left for \"%s\"", base);
      return;
    }
    const int number = ScreenShotCounter++;
    // The number has at least two digits: with base "shot", 7 gives "shot07.tga" and 123 gives
    // "shot123.tga".
    name.Format("%s%.2d.%s", base, number, EXTENSIONS[format]);
    if (!Name_Taken(name.Peek_Buffer())) break;
  }

  uint8_t table[256];
  // Gamma 2 gives exponent 0.5, so 64 becomes 256 * sqrt(0.25) = 128; 255 would give about 255.5,
  // which the min holds at 255. A zero, tiny or negative gamma uses exponent 1 and changes
  // nothing.
  const double exponent = gamma > 0.0001f ? 1.0 / double(gamma) : 1.0;
  for (int i = 0; i < 256; ++i)
    table[i] = uint8_t(std::min(255.0, 256.0 * std::pow(double(i) / 256.0, exponent)));

  WindowPixels window;
  if (!Grab_Window(window, name.Peek_Buffer())) return;
  const int width = window.Width;
  const int height = window.Height;
  std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* src = window.At(x, y);
      uint8_t* dst = rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
      // The capture has blue first and the writers get red first, so the channels swap places
      // while they pass through the table.
      dst[0] = table[src[2]];
      dst[1] = table[src[1]];
      dst[2] = table[src[0]];
    }
  }
  window.Bgra = {};

  switch (format) {
    case 0:
      Write_Targa(name.Peek_Buffer(), rgb, width, height);
      break;
    case 1:
      Write_Bmp(name.Peek_Buffer(), rgb, width, height);
      break;
    default:
      JpegWriterClass().Write_File(name.Peek_Buffer(), rgb.data(), width, height, width * 3);
      break;
  }
}

bool QF3D::Begin_Movie_Capture(const char* file_name, int frames_per_second) {
  if (Capture != nullptr) {
    DEBUG_WARN("movie", "a movie is being recorded already; \"%s\" is not started", file_name ? file_name : "");
    return false;
  }
  const RECT rect = Window_Rect();
  MovieCaptureClass* capture = new (std::nothrow)
      MovieCaptureClass(file_name, int(rect.right - rect.left), int(rect.bottom - rect.top), frames_per_second);
  // The constructor cannot return an error, so a movie that did not open shows up as one that is
  // not recording. Nothing shared has been touched yet, and a later attempt can start afresh.
  if (capture == nullptr || !capture->Is_Recording()) {
    delete capture;
    return false;
  }
  Capture = capture;
  // Set after Capture, so the hook never leads to a movie that failed to start.
  QF3DHooks.Movie_Capture_Update = &QF3D::Update_Movie_Capture;
  return true;
}

// Stays true after a failed write has stopped the recording, until End_Movie_Capture is called.
bool QF3D::Is_Capturing() { return Capture != nullptr; }

void QF3D::Update_Movie_Capture() {
  if (Capture == nullptr || !Capture->Is_Recording()) return;
  ProfileScopeClass scope("QF3D::Update_Movie_Capture");
  WindowPixels window;
  // A failed grab adds no frame, so the movie simply lacks that moment; recording goes on with the
  // next call.
  if (!Grab_Window(window, "movie frame")) return;
  // The movie keeps the size it started with: a window that changed size since gives its top-left
  // part, and the rest of the frame is black.
  const int width = Capture->Get_Width();
  const int height = Capture->Get_Height();
  const int row_size = Capture->Get_Row_Size();
  uint8_t* frame = Capture->Get_Frame_Buffer();
  // Clearing by row size, not by width * 3, also blanks whatever padding the rows have.
  std::fill(frame, frame + size_t(row_size) * size_t(height), uint8_t(0));
  const int copy_width = std::min(width, window.Width);
  const int copy_height = std::min(height, window.Height);
  for (int y = 0; y < copy_height; ++y) {
    // Movie rows run bottom first: with a height of 480, window row 0 goes to frame row 479.
    // Counting from the full height keeps a smaller window at the top of the picture.
    uint8_t* dst = frame + size_t(height - 1 - y) * size_t(row_size);
    for (int x = 0; x < copy_width; ++x) {
      const uint8_t* src = window.At(x, y);
      // Blue stays first here, and no gamma is applied, unlike in a screen shot.
      dst[x * 3 + 0] = src[0];
      dst[x * 3 + 1] = src[1];
      dst[x * 3 + 2] = src[2];
    }
  }
  Capture->Write_Frame(frame);
}

void QF3D::End_Movie_Capture() {
  if (Capture == nullptr) return;
  // The hook is cleared only while it still points here, so a different function put there
  // meanwhile is kept. It goes before the object it leads to.
  if (QF3DHooks.Movie_Capture_Update == &QF3D::Update_Movie_Capture) QF3DHooks.Movie_Capture_Update = nullptr;
  delete Capture;
  Capture = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The capture object.

MovieCaptureClass::MovieCaptureClass(const char* file_name, int width, int height, int frames_per_second) {
  // On failure the frame buffer stays empty and the state is not set to recording, which
  // Begin_Movie_Capture checks.
  if (!Stream.Open(file_name, width, height, frames_per_second)) return;
  FrameSize = Stream.Frame_Size();
  FrameBuffer.assign(size_t(FrameSize), 0);
  State = STATE_RECORDING;
}

MovieCaptureClass::~MovieCaptureClass() {
  // A destructor has no result to return, so a failed close can only be reported.
  if (Stream.Is_Open() && !Stream.Close()) DEBUG_WARN("movie", "the movie could not be finished");
}

void MovieCaptureClass::Write_Frame(const uint8_t* buffer) {
  if (State != STATE_RECORDING) return;
  // Counts the frames handed in while recording, including one whose write then fails.
  ++FrameIndex;
  // The writer reports a failure; a failed movie takes no further frames.
  if (!Stream.Write_Frame(buffer) && Stream.Has_Failed()) State = STATE_STOPPED;
}
