#pragma once
// The leaves that callers put into dynamic windows: a line of text, a block of text wrapped to the
// window's width, a textured icon, a toggle button cycling through textured states, and the move handle
// that lets the user drag a window. Factories return a RefPtr, null on failure, so that the result can go
// straight to Add_Element.
//
// The textured quad of icons and toggle states is made by DynaWinQuadHooks (Install_Client_Engine_Hooks fills it); the
// move handle is a drag gadget of the in-game window code and comes through Set_DynaWin_Move_Window_Hook.
// Without them those factories report and return null.

#include <string>
#include <vector>

#include "Qflib/ref_ptr.h"
#include "app/Client/interface/dynawin.h"

class FontSys;
class GadgetClass;
class TextureClass;
class DynamicWindowInterface;

// The gadget side of a hosting interface, as the element factories see it.
class GadgetCollectionInterface {
 public:
  virtual ~GadgetCollectionInterface() = default;
  virtual GadgetClass* Get_Window_Gadget() = 0;
  virtual void Add_Gadget(GadgetClass* gadget, int id, int sort_offset) = 0;
  virtual void Remove_Gadget(GadgetClass* gadget) = 0;
  virtual int Next_ID() = 0;
};

// Sent by a collection (sender: the GadgetCollectionInterface) for a click on one of its gadgets.
struct GadgetEvent {
  int Id;
};
// Sent by a toggle button (sender: the ToggleButtonDynamicWindow) when a click changes its state.
struct ToggleButtonStateEvent {
  int State;
};

struct DynaWinQuadHooks {
  // A textured quad of the size in interface units (its corners at +-int(w/2), +-int(h/2)); one reference
  // for the caller, or null.
  RenderObjClass* (*Make_Quad)(TextureClass* texture, float width, float height) = nullptr;
};
void Set_DynaWin_Quad_Hooks(const DynaWinQuadHooks& hooks);
const DynaWinQuadHooks& Get_DynaWin_Quad_Hooks();

class DynamicTextWindow : public DynamicRenderObjectWindow {
 public:
  DynamicTextWindow(FontSys* font, int flags);
  ~DynamicTextWindow() override;
  void Set_Text(const char* text);
  FontSys* Peek_Font() const { return Font; }

 private:
  FontSys* Font = nullptr;
};

class DynamicIconWindow : public DynamicRenderObjectWindow {
 public:
  DynamicIconWindow(RenderObjClass* quad, const Vector2& size, int flags);
  void Set_Texture(TextureClass* texture);
  Vector2 Get_Icon_Size() const { return IconSize; }

 private:
  Vector2 IconSize;
};

class ToggleButtonDynamicWindow : public DynamicRenderObjectWindow {
 public:
  ToggleButtonDynamicWindow(std::vector<RefPtr<RenderObjClass>> states, const Vector2& size,
                            GadgetCollectionInterface* collection, int flags);
  ~ToggleButtonDynamicWindow() override;
  void Set_State(int state);
  int Get_State() const { return State; }
  int Get_Gadget_Id() const { return GadgetId; }
  GadgetClass* Peek_Gadget() const { return Gadget; }
  void On_Gadget_Event(GadgetEvent* event, GadgetCollectionInterface* sender);

 private:
  Vector2 IconSize;
  GadgetCollectionInterface* Collection;
  int State = 0;
  std::vector<RefPtr<RenderObjClass>> StateRenderObjects;
  GadgetClass* Gadget = nullptr;
  int GadgetId = -1;
  bool Connected = false;
};

// A block of text wrapped to the width it is laid out at, one text leaf per line.
class DynamicMultiLineTextWindow : public DynamicWindowBase, public DynamicWindowContainer {
 public:
  DynamicMultiLineTextWindow(const char* font_name, FontSys* sample, const Vector2& min_size, int flags);
  ~DynamicMultiLineTextWindow() override;

  void Set_Text(const char* text);
  int Get_Line_Count() const { return LineCount; }
  float Get_Character_Height() const { return CharacterHeight; }

  void Set_Min_Size(const Vector2& size) override;
  void Invalidate() override;
  bool Is_Dirty() const override { return Dirty; }
  Vector2 Get_Min_Size() override { return MinSize; }
  void Layout(const Vector2& position, const Vector2& size) override;
  Vector2 Get_Size() const override { return Size; }
  DynamicWindowBox Get_Bounding_Box() const override;
  void Add_To_Scene(SceneClass* scene) override;
  void Remove_From_Scene() override;
  SceneClass* Peek_Scene() const override { return Scene; }
  void Set_Sort_Level(int level) override;
  void Set_Position(const Vector2& origin) override;

  void Child_Changed(DynamicWindowBase& child) override;
  void Clear_Children(bool recursive) override;
  bool Remove_Child(DynamicWindowBase* element) override;

 private:
  void Wrap(float width);
  void Drop_Lines();

  SceneClass* Scene = nullptr;
  std::string FontName;
  FontSys* Sample = nullptr;
  float CharacterHeight = 0.0f;
  Vector2 MinSize;
  Vector2 Size;
  Vector2 LayoutPosition;
  Vector2 Origin;
  std::string Text;
  std::vector<RefPtr<DynamicTextWindow>> Lines;
  int LineCount = 0;
};

RefPtr<DynamicTextWindow> Create_Text_Window(const char* font_name, const char* text, int flags);
// A background window of that section of the window file (its frame model), at that sort depth.
RefPtr<DynamicWindowClass> Create_Background_Window(const char* section, int sort_level);
RefPtr<DynamicIconWindow> Create_Icon_Window(const char* texture_name, const Vector2& size, int flags);
RefPtr<ToggleButtonDynamicWindow> Create_Toggle_Window(const std::vector<std::string>& texture_names,
                                                       const Vector2& size, GadgetCollectionInterface* collection,
                                                       int flags);
RefPtr<DynamicMultiLineTextWindow> Create_Multi_Line_Text_Window(const char* font_name, const Vector2& min_size,
                                                                 int flags);

// The move handle: a drag gadget over the interface's window frame that moves the window. Made by the
// in-game window code through the hook (the client's start-up fills it); null without it.
using DynaWinMoveWindowHook = GadgetClass* (*)(DynamicWindowInterface* ui, RenderObjClass* frame,
                                               GadgetClass* window_gadget);
void Set_DynaWin_Move_Window_Hook(DynaWinMoveWindowHook hook);
DynaWinMoveWindowHook Get_DynaWin_Move_Window_Hook();
GadgetClass* Create_Move_Window(DynamicWindowInterface* ui);
