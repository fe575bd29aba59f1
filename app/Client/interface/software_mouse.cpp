/*
 * Keeps a shared, user-counted table of cursor textures and shows the entry that a mouse selects
 * as a 2D picture, held both in the owner's scene and in the engine's top layer. Set_Cursor builds
 * the picture, Place puts it at the mouse by its hot spot, and Update feeds in the input position
 * and passes it on to the drag. The table needs a user before Set_Cursor can find a picture. Mouse
 * and drag point at each other and each can end the other, so each side clears its own pointer or
 * state before it calls across.
 */
#include "app/Client/interface/software_mouse.h"

#include <cmath>

#include "base/report/debug_report.h"
#include "app/input/input.h"
#include "engine/core/assetmgr.h"
#include "app/Client/interface/interface_scene.h"
#include "engine/core/bitmap2d.h"
#include "engine/core/qf3d.h"
#include "engine/core/scene.h"
#include "engine/device/surface.h"
#include "engine/device/texture.h"
#include "engine/math/matrix3x4.h"
#include "platform/window/window.h"

namespace {

struct CursorTable {
  MouseCursorClass Entries[MCURSOR_MAX];
  // Counts the calls of Init_Mouse_Cursor_Table not yet released; at 0, Get_Mouse_Cursor finds no
  // entry.
  int Users = 0;
};

CursorTable& Table() {
  static CursorTable table;
  return table;
}

struct CursorRow {
  const char* Texture;
  int HotX, HotY;
};

// The pictures are laid out for a 640 by 480 screen.
constexpr CursorRow CURSOR_ROWS[MCURSOR_MAX] = {
    {"arrow_blank.tga", 0, 0}, {"arrow.tga", 0, 0},     {"cursor_w.tga", 0, 0},  {"cursor_y.tga", 32, 32},
    {"csr0000.tga", 64, 50},   {"c_talk.tga", 3, 15},   {"c_terminal.tga", 10, 0}, {"c_exit.tga", 10, 0},
    {"arr_bl3.tga", 0, 32},    {"arr_l3.tga", 0, 16},   {"arr_tl3.tga", 0, 16},  {"arr_t3.tga", 0, 16},
    {"arr_tr3.tga", 0, 16},    {"arr_r3.tga", 0, 16},   {"arr_br3.tga", 0, 32},  {"arr_bl4.tga", 0, 32},
    {"arr_l4.tga", 0, 16},     {"arr_tl4.tga", 0, 16},  {"arr_t4.tga", 0, 16},   {"arr_tr4.tga", 0, 16},
    {"arr_r4.tga", 0, 16},     {"arr_br4.tga", 0, 32},  {"c_zoomin.tga", 0, 0},  {"c_zoomout.tga", 0, 0},
    {"c_handgrab.tga", 0, 0},
};

// The cursor's picture. It stands in its owner's scene, which says whether it shows, and is drawn by the
// engine's top layer, over everything else of the frame, at the mouse by its hot spot.
class CursorPictureClass : public Bitmap2DObjClass {
 public:
  using Bitmap2DObjClass::Bitmap2DObjClass;
  // The scene reaches this object as well as the top layer; without the test the pointer would
  // also be drawn among the scene's objects.
  void Render(RenderContextClass& context) override {
    if (QF3D::Is_Drawing_Top_Layer()) Bitmap2DObjClass::Render(context);
  }
};

// The mouse whose picture was last put in a scene: the pointer that shows.
const SoftwareMouseClass* Shown_Mouse = nullptr;

// The shown pointer for the box that the window layer draws in the window while the program's frames
// stand still: the current picture's pixels and hot spot, in pixels of the screen.
bool Shown_Pointer_Picture(plat::window::DrawnPointer& pointer) {
  const SoftwareMouseClass* mouse = Shown_Mouse;
  // Hide drops the picture but leaves Shown_Mouse set, so a hidden pointer is caught by the null
  // object here.
  if (mouse == nullptr || mouse->Peek_Cursor_Object() == nullptr || !mouse->Peek_Cursor_Object()->Is_In_Scene()) return false;
  const MouseCursorClass* entry = Get_Mouse_Cursor(mouse->Get_Cursor());
  if (entry == nullptr || entry->Texture == nullptr) return false;
  SurfaceClass* surface = entry->Texture->Get_Surface_Level(0);
  if (surface == nullptr) return false;
  const TextureFormat format = surface->Get_Format();
  // Only these three formats, which carry alpha, are converted; with another one no copy is made
  // and the function returns false.
  unsigned width = 0, height = 0, bytes = 0;
  uint8_t* pixels = format == TF_A8R8G8B8 || format == TF_A4R4G4B4 || format == TF_A1R5G5B5
                        ? surface->Create_Copy_Of_Pixels(width, height, bytes, false)
                        : nullptr;
  surface->Release_Ref();
  // The loop below steps by 4 or 2 bytes a pixel, so a copy with another pixel size is refused.
  if (pixels == nullptr || bytes != (format == TF_A8R8G8B8 ? 4u : 2u)) {
    delete[] pixels;
    return false;
  }
  pointer.Width = int(width);
  pointer.Height = int(height);
  pointer.Argb.resize(size_t(width) * height);
  for (size_t i = 0; i < pointer.Argb.size(); ++i) {
    // The bytes lie blue, green, red, alpha, so the first one becomes the low byte of the
    // 0xAARRGGBB value.
    if (format == TF_A8R8G8B8) {
      pointer.Argb[i] = uint32_t(pixels[i * 4]) | uint32_t(pixels[i * 4 + 1]) << 8 | uint32_t(pixels[i * 4 + 2]) << 16 |
                        uint32_t(pixels[i * 4 + 3]) << 24;
      continue;
    }
    const uint32_t p = uint32_t(pixels[i * 2]) | uint32_t(pixels[i * 2 + 1]) << 8;
    if (format == TF_A4R4G4B4) {
      // Times 17 repeats the four bits in both halves of the byte: 15 gives 255, 8 gives 136.
      pointer.Argb[i] = ((p >> 12 & 15) * 17) << 24 | ((p >> 8 & 15) * 17) << 16 | ((p >> 4 & 15) * 17) << 8 | (p & 15) * 17;
    } else {
      // Widens 5 bits to 8 by repeating the top three bits below: 31 gives 248 | 7 = 255, 16 gives
      // 128 | 4 = 132.
      const auto five = [](uint32_t v) { return (v << 3) | (v >> 2); };
      pointer.Argb[i] = (p & 0x8000 ? 0xFF000000u : 0u) | five(p >> 10 & 31) << 16 | five(p >> 5 & 31) << 8 | five(p & 31);
    }
  }
  delete[] pixels;
  int screen_width = 0, screen_height = 0, bits = 0;
  bool windowed = false;
  QF3D::Get_Device_Resolution(screen_width, screen_height, bits, windowed);
  // The offset is a fraction of the screen, zero or negative: a hot spot of 32 is -0.05, which on
  // a screen 1280 wide becomes -64.
  pointer.Left = int(std::lround(mouse->Get_Hot_X_Offset() * float(screen_width)));
  pointer.Top = int(std::lround(mouse->Get_Hot_Y_Offset() * float(screen_height)));
  return true;
}

// Puts the cursor's picture in a scene. In an interface scene it belongs to the front list, whichever
// screen is current at the time.
void Add_Cursor_To_Scene(RenderObjClass* picture, SceneClass* scene) {
  if (As_Interface_Scene(scene) != nullptr) {
    // The named object must live until Add has run, since its scope is what selects the front
    // list.
    LocalInterfaceSort front(scene, true);
    picture->Add(scene);
  } else {
    picture->Add(scene);
  }
}

}  // namespace

bool Set_Mouse_Cursor_Texture(int index, TextureClass* texture, float hot_x, float hot_y) {
  G_ASSERT(index < MCURSOR_MAX);
  // The assertion lets negative indexes through, so the range is tested in full here.
  if (index < 0 || index >= MCURSOR_MAX) return false;
  MouseCursorClass& entry = Table().Entries[index];
  // The new reference comes before the old one is given up, so that entering the same texture
  // again cannot destroy it in between.
  if (texture != nullptr) texture->Add_Ref();
  if (entry.Texture != nullptr) entry.Texture->Release_Ref();
  entry.Texture = texture;
  entry.HotX = static_cast<int>(hot_x);
  entry.HotY = static_cast<int>(hot_y);
  return true;
}

bool Set_Mouse_Cursor(int index, const char* texture_name, float hot_x, float hot_y) {
  // A bad index goes on without loading a texture, just to be reported and refused in one place.
  if (index < 0 || index >= MCURSOR_MAX) return Set_Mouse_Cursor_Texture(index, nullptr, hot_x, hot_y);
  TextureClass* texture = nullptr;
  if (QF3DAssetManager::Get_Instance() != nullptr && texture_name != nullptr) {
    texture = QF3DAssetManager::Get_Instance()->Get_Texture(texture_name, 1, TF_UNKNOWN, true);
  }
  const bool ok = Set_Mouse_Cursor_Texture(index, texture, hot_x, hot_y);
  // The table has taken its own reference by now; this gives back the one from Get_Texture.
  if (texture != nullptr) texture->Release_Ref();
  return ok;
}

void Init_Mouse_Cursor_Table() {
  // Only the first user loads the rows. Later users just add to the count and keep pictures
  // changed since then.
  if (Table().Users == 0) {
    for (int i = 0; i < MCURSOR_MAX; ++i) {
      Set_Mouse_Cursor(i, CURSOR_ROWS[i].Texture, static_cast<float>(CURSOR_ROWS[i].HotX),
                       static_cast<float>(CURSOR_ROWS[i].HotY));
    }
  }
  ++Table().Users;
}

void Release_Mouse_Cursor_Table() {
  if (REPORT_IF(Table().Users <= 0)) return;
  if (--Table().Users > 0) return;
  for (MouseCursorClass& entry : Table().Entries) {
    if (entry.Texture != nullptr) entry.Texture->Release_Ref();
    // Resetting the entry also clears its pointer, so a later Init does not release the texture a
    // second time.
    entry = MouseCursorClass();
  }
}

// An entry whose texture failed to load is still returned, so callers must test Texture as well as
// the result.
const MouseCursorClass* Get_Mouse_Cursor(int index) {
  if (index < 0 || index >= MCURSOR_MAX || Table().Users == 0) return nullptr;
  return &Table().Entries[index];
}

int Get_Mouse_Cursor_Table_Users() { return Table().Users; }

// ---- the software mouse ----

SoftwareMouseClass::SoftwareMouseClass(uint32_t owner_value) : OwnerValue(owner_value) {
  (void)OwnerValue;
  plat::window::Set_Drawn_Pointer_Source(&Shown_Pointer_Picture);
}

SoftwareMouseClass::~SoftwareMouseClass() {
  if (Shown_Mouse == this) Shown_Mouse = nullptr;
  Drop_Object();
  if (DragObject != nullptr) {
    DragMouseClass* drag = DragObject;
    drag->End_If_Active();
    DragObject = nullptr;
  }
}

// Takes the picture out of the scene and the top layer before giving up the reference. CursorIndex
// stays, which lets Show build the picture again.
void SoftwareMouseClass::Drop_Object() {
  if (CursorObject == nullptr) return;
  CursorObject->Remove();
  QF3D::Remove_From_Top_Layer(CursorObject);
  CursorObject->Release_Ref();
  CursorObject = nullptr;
}

void SoftwareMouseClass::Place() {
  if (CursorObject != nullptr) CursorObject->Set_Position(Vector3(X + HotXOffset, Y + HotYOffset, 0.0f));
}

int SoftwareMouseClass::Set_Cursor(int index) {
  const int previous = CursorIndex;
  // The same index does nothing, even when no picture exists; Show has to get round this test.
  if (index == CursorIndex) return previous;
  Matrix3x4 transform = Matrix3x4::Identity;
  if (CursorObject != nullptr) {
    transform = CursorObject->Get_Transform();
    Drop_Object();
  }
  CursorIndex = index;
  const MouseCursorClass* entry = Get_Mouse_Cursor(index);
  if (index < 0 || index >= MCURSOR_MAX) DEBUG_WARN("mouse", "cursor index %d is outside the table\n", index);
  // The factors are 1/640 and 1/480, made negative because the picture's corner lies left of and
  // above the mouse: a hot spot of (64, 50) gives about (-0.1, -0.104).
  HotXOffset = entry != nullptr ? static_cast<float>(entry->HotX) * -0.0015625f : 0.0f;
  HotYOffset = entry != nullptr ? static_cast<float>(entry->HotY) * -0.0020833334f : 0.0f;
  if (entry == nullptr || entry->Texture == nullptr) return previous;
  CursorObject = new CursorPictureClass(entry->Texture, 0.0f, 0.0f, false, false);
  CursorObject->Set_Transform(transform);
  Place();
  QF3D::Add_To_Top_Layer(CursorObject);
  if (Scene != nullptr) {
    Add_Cursor_To_Scene(CursorObject, Scene);
    Shown_Mouse = this;
  }
  return previous;
}

SceneClass* SoftwareMouseClass::Set_Scene(SceneClass* scene) {
  if (DragObject != nullptr) {
    // The drag ends while Scene is still the old one, since its End calls Show, which needs a
    // scene. DragObject is cleared first so that End does not come back through
    // Clear_Drag_Picture.
    DragMouseClass* drag = DragObject;
    DragObject = nullptr;
    drag->End_If_Active();
  }
  SceneClass* old = Scene;
  if (CursorObject != nullptr) CursorObject->Remove();
  Scene = scene;
  if (CursorObject != nullptr && scene != nullptr) {
    Add_Cursor_To_Scene(CursorObject, scene);
    Shown_Mouse = this;
  }
  return old;
}

void SoftwareMouseClass::Hide() {
  if (Hidden || CursorObject == nullptr) return;
  Drop_Object();
  Hidden = true;
}

void SoftwareMouseClass::Show() {
  if (!Hidden || Scene == nullptr) return;
  const int index = CursorIndex;
  // With -1 as the current index, Set_Cursor sees a change and rebuilds the picture.
  CursorIndex = -1;
  Set_Cursor(index);
  Hidden = false;
}

void SoftwareMouseClass::Update() {
  float x = 0.0f, y = 0.0f;
  Input_Get_Mouse_Position(x, y);
  // The comparison is with the last accepted position, not the last frame's, so a slow drift still
  // gets through once it adds up to more than 0.0001.
  if (std::fabs(x - X) > 0.0001f || std::fabs(y - Y) > 0.0001f) {
    X = x;
    Y = y;
  }
  Place();
  // The drag hears this on every update, moved or not.
  if (DragObject != nullptr) DragObject->Mouse_Moved(X, Y);
}

bool SoftwareMouseClass::Set_Drag_Picture(DragMouseClass* drag) {
  if (REPORT_IF(!drag)) return false;
  if (DragObject != nullptr && DragObject != drag) {
    FAIL_IF(DragObject);
    DragMouseClass* old = DragObject;
    DragObject = nullptr;
    old->End_If_Active();
  }
  DragObject = drag;
  return true;
}

bool SoftwareMouseClass::Clear_Drag_Picture(DragMouseClass* drag) {
  if (drag == nullptr) return false;
  if (REPORT_IF(DragObject != drag)) return false;
  // Cleared before the call, so that the drag's End finds itself no longer registered and does not
  // call back here.
  DragObject = nullptr;
  drag->End_If_Active();
  return true;
}

// ---- the drag gesture ----

DragMouseClass::DragMouseClass(SoftwareMouseClass* mouse) : Mouse(mouse) { G_ASSERT(Mouse); }

void DragMouseClass::Begin() {
  G_ASSERT(State == STATE_INACTIVE);
  State = STATE_PRESSED;
  if (Mouse == nullptr) return;
  // Registering ends another drag that the mouse still carries. The start point is the mouse's
  // last stored position, in the same units that Update receives.
  Mouse->Set_Drag_Picture(this);
  StartX = Mouse->Get_X();
  StartY = Mouse->Get_Y();
}

bool DragMouseClass::Update(float x, float y) {
  if (State == STATE_PRESSED) {
    const float dx = x - StartX, dy = y - StartY;
    // Both sides are squared. With the default 0.0009 (a distance of 0.03), a move of (0.02, 0.02)
    // gives 0.0008 and stays a press, while (0.03, 0.01) gives 0.001 and starts the drag.
    if (dx * dx + dy * dy > Get_Drag_Threshold()) {
      State = STATE_DRAGGING;
      return true;
    }
  } else if (State == STATE_DRAGGING) {
    // The pointer goes on the call after the one that started the drag; Hide ignores the repeats.
    if (Mouse != nullptr) Mouse->Hide();
  }
  return false;
}

bool DragMouseClass::Release() {
  G_ASSERT(State != STATE_INACTIVE);
  if (State != STATE_DRAGGING) {
    End();
    return false;
  }
  // The drag stays registered with the mouse until End, and in this state Update does nothing
  // more.
  State = STATE_DROPPED;
  if (Mouse != nullptr) Mouse->Show();
  return true;
}

bool DragMouseClass::End() {
  if (State == STATE_INACTIVE) return false;
  // Set first, because Clear_Drag_Picture calls End_If_Active, which would otherwise enter End
  // again.
  State = STATE_INACTIVE;
  if (Mouse != nullptr) {
    if (Mouse->Peek_Drag_Picture() == this) Mouse->Clear_Drag_Picture(this);
    Mouse->Show();
  }
  return true;
}
