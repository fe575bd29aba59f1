#pragma once
// The cursor that the program draws, and the drag gesture that rides on it.
//
// The system cursor is hidden while the program is active (the input layer's activation handler); the
// software mouse shows one picture of a program-wide table of 25 cursor pictures with their hot spots, in
// the scene of its owner's current view, moved to the mouse once per frame. It carries at most one drag
// object, which follows the cursor.

#include <cstdint>

class DragMouseClass;
class RenderObjClass;
class SceneClass;
class TextureClass;

constexpr int MCURSOR_MAX = 25;

// One entry of the cursor table.
struct MouseCursorClass {
  TextureClass* Texture = nullptr;
  int HotX = 0;
  int HotY = 0;
};

// Builds the table on the first use and counts users; the last release frees it.
void Init_Mouse_Cursor_Table();
void Release_Mouse_Cursor_Table();
// Enters a picture at an index; an index outside 0..24 is reported and not entered.
bool Set_Mouse_Cursor(int index, const char* texture_name, float hot_x, float hot_y);
// The same with a texture at hand (a reference is taken; null leaves the entry without picture).
bool Set_Mouse_Cursor_Texture(int index, TextureClass* texture, float hot_x, float hot_y);
// The entry of an index (null outside the table or when it has no picture).
const MouseCursorClass* Get_Mouse_Cursor(int index);
int Get_Mouse_Cursor_Table_Users();

class SoftwareMouseClass {
 public:
  explicit SoftwareMouseClass(uint32_t owner_value = 0);
  ~SoftwareMouseClass();
  SoftwareMouseClass(const SoftwareMouseClass&) = delete;
  SoftwareMouseClass& operator=(const SoftwareMouseClass&) = delete;

  // Returns the previous index. An index outside the table shows no picture.
  int Set_Cursor(int index);
  int Get_Cursor() const { return CursorIndex; }
  SceneClass* Set_Scene(SceneClass* scene);
  SceneClass* Peek_Scene() const { return Scene; }
  void Hide();
  void Show();
  bool Is_Hidden() const { return Hidden; }
  // Once a frame: follows the input layer's mouse position.
  void Update();
  bool Set_Drag_Picture(DragMouseClass* drag);
  bool Clear_Drag_Picture(DragMouseClass* drag);
  DragMouseClass* Peek_Drag_Picture() const { return DragObject; }
  // The input lock count: raised while input made by the program (a synthetic event) is handled.
  void Lock_Input() { ++InputLocks; }
  void Unlock_Input() {
    if (InputLocks > 0) --InputLocks;
  }
  int Get_Input_Lock_Count() const { return InputLocks; }

  float Get_X() const { return X; }
  float Get_Y() const { return Y; }
  // The cursor picture's top-left corner relative to the mouse position, in screen fractions.
  float Get_Hot_X_Offset() const { return HotXOffset; }
  float Get_Hot_Y_Offset() const { return HotYOffset; }
  RenderObjClass* Peek_Cursor_Object() const { return CursorObject; }

 private:
  void Place();
  void Drop_Object();

  uint32_t OwnerValue;
  RenderObjClass* CursorObject = nullptr;
  SceneClass* Scene = nullptr;
  int CursorIndex = -1;
  float X = -1.0f, Y = -1.0f;
  float HotXOffset = 0.0f, HotYOffset = 0.0f;
  bool Hidden = false;
  DragMouseClass* DragObject = nullptr;
  int InputLocks = 0;
};

// A press that stays put is a click; one that moves past the threshold becomes a drag.
class DragMouseClass {
 public:
  enum { STATE_INACTIVE = 0, STATE_PRESSED = 1, STATE_DRAGGING = 2, STATE_DROPPED = 3 };

  explicit DragMouseClass(SoftwareMouseClass* mouse);
  virtual ~DragMouseClass() = default;
  DragMouseClass(const DragMouseClass&) = delete;
  DragMouseClass& operator=(const DragMouseClass&) = delete;

  virtual void Begin();
  // On the button release: true when it ends a drag (the caller drops, then calls End).
  virtual bool Release();
  virtual bool End();
  // Called by the software mouse on every cursor update; a derived class calls Update from it.
  virtual bool Mouse_Moved(float /*x*/, float /*y*/) { return false; }
  // The squared distance (cursor units) a press must exceed to become a drag.
  virtual float Get_Drag_Threshold() const { return 0.0009f; }

  // True on the one call that starts the drag.
  bool Update(float x, float y);
  void End_If_Active() {
    if (State != STATE_INACTIVE) End();
  }
  int Get_State() const { return State; }

 protected:
  SoftwareMouseClass* Mouse;
  float StartX = 0.0f, StartY = 0.0f;
  int State = STATE_INACTIVE;
};
