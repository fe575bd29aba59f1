#pragma once
// Dynamic windows: windows whose size follows their contents, built at run time from a tree of nodes.
//
// Leaves show one render object each (a text, an icon, a model); the vertical and horizontal containers
// stack their children; a background draws a frame model around one child, sized by two animations (the
// X animation's frame selects the width, the Y animation's the height, one frame per interface unit).
// Window styles are sections of "dynawin.ini". DynamicWindowClass is the window proper: a background
// around a vertical stack of rows, each row a horizontal stack of elements.
//
// Coordinates are interface units of the 640 by 480 screen, origin at the centre, y up. A node's box is
// placed by its top-left corner; contents grow rightwards and downwards.
//
// Holes (positions left empty by Remove_Child, or skipped by Set_Element past the end) take no room: they
// add nothing to the minimum size and the layout does not move past them.
//
// The frame's two animations are applied through DynaWinFrameHooks (Install_Client_Engine_Hooks fills them);
// without them the frame keeps its rest pose and the layout is unchanged.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Qflib/ref_ptr.h"
#include "Qflib/refcount.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"

class INIClass;
class RenderObjClass;
class SceneClass;

enum : int {
  DWF_EXPAND_X = 0x02,
  DWF_EXPAND_Y = 0x04,
  DWF_ALIGN_LEFT = 0x10,
  DWF_ALIGN_RIGHT = 0x20,
  DWF_ALIGN_TOP = 0x40,
  DWF_ALIGN_BOTTOM = 0x80,
  DWF_ALIGN_MASK = 0xF0,
};

class DynamicWindowBase;

// What a parent offers its children.
class DynamicWindowContainer {
 public:
  virtual ~DynamicWindowContainer() = default;
  virtual void Child_Changed(DynamicWindowBase& child) = 0;
  virtual void Clear_Children(bool recursive) = 0;
  virtual bool Remove_Child(DynamicWindowBase* element) = 0;
};

// A box on screen: centre and half extents (z 0).
struct DynamicWindowBox {
  Vector3 Center;
  Vector3 Extent;
};

class DynamicWindowBase : public RefCountedClass {
 public:
  virtual void Set_Min_Size(const Vector2& size) = 0;
  virtual void Add_Flags(int bits);
  virtual void Remove_Flags(int bits);
  virtual void Set_Alignment(int bits);
  virtual void Invalidate() = 0;
  virtual bool Is_Dirty() const = 0;
  virtual Vector2 Get_Min_Size() = 0;
  virtual bool Has_Flags(int mask) const { return (Flags & mask) == mask; }
  virtual void Layout(const Vector2& position, const Vector2& size) = 0;
  virtual Vector2 Get_Size() const = 0;
  virtual DynamicWindowBox Get_Bounding_Box() const = 0;
  virtual void Set_Parent(DynamicWindowContainer* parent);
  virtual void Clear_Parent();
  virtual DynamicWindowContainer* Get_Container() { return nullptr; }
  virtual void Add_To_Scene(SceneClass* scene) = 0;
  virtual void Remove_From_Scene() = 0;
  virtual SceneClass* Peek_Scene() const = 0;
  virtual void Set_Sort_Level(int level) = 0;
  virtual int Get_Sort_Level() const { return SortLevel; }
  virtual void Set_Position(const Vector2& origin) = 0;

  int Get_Flags() const { return Flags; }
  DynamicWindowContainer* Peek_Parent() const { return Parent; }

 protected:
  explicit DynamicWindowBase(int flags) : Flags(flags) {}

  int Flags;
  bool Dirty = true;
  int SortLevel = 0;
  DynamicWindowContainer* Parent = nullptr;
};

// The render-object leaf.
class DynamicRenderObjectWindow : public DynamicWindowBase {
 public:
  explicit DynamicRenderObjectWindow(int flags);
  ~DynamicRenderObjectWindow() override;

  void Set_Min_Size(const Vector2& size) override;
  void Invalidate() override;
  bool Is_Dirty() const override { return Dirty; }
  Vector2 Get_Min_Size() override;
  void Layout(const Vector2& position, const Vector2& size) override;
  Vector2 Get_Size() const override { return Size; }
  DynamicWindowBox Get_Bounding_Box() const override;
  void Add_To_Scene(SceneClass* scene) override;
  void Remove_From_Scene() override;
  SceneClass* Peek_Scene() const override;
  void Set_Sort_Level(int level) override;
  void Set_Position(const Vector2& origin) override;

  virtual void Set_Render_Object(RenderObjClass* object);
  virtual Vector2 Compute_Aligned_Position(const Vector2& position, const Vector2& size);

  // Swaps the render object keeping the old one's world position (icons, toggle states).
  void Replace_Render_Object(RenderObjClass* object);
  RenderObjClass* Peek_Render_Object() const { return RenderObject; }
  Vector2 Get_Natural_Size() const { return NaturalSize; }
  const Vector3& Get_Layout_Position() const { return LayoutPosition; }

 protected:
  void Measure();
  // The leaf's position in its box for content of size (w, h), by the alignment flags.
  Vector2 Align(const Vector2& position, const Vector2& box, const Vector2& content) const;

  RenderObjClass* RenderObject = nullptr;
  Vector2 MinSize;
  Vector2 NaturalSize;
  Vector2 Size;
  Vector3 Offset;
  Vector3 LayoutPosition;
};

// The plain public leaf.
class DynamicWindowElement : public DynamicRenderObjectWindow {
 public:
  DynamicWindowElement(RenderObjClass* object, int flags);
};

// The stacking containers; Vertical stacks rows downwards, Horizontal stacks columns rightwards.
class StackDynamicWindow : public DynamicWindowBase, public DynamicWindowContainer {
 public:
  ~StackDynamicWindow() override;

  void Set_Min_Size(const Vector2& size) override;
  void Invalidate() override;
  bool Is_Dirty() const override { return Dirty; }
  Vector2 Get_Min_Size() override;
  Vector2 Get_Size() const override { return Size; }
  DynamicWindowBox Get_Bounding_Box() const override;
  DynamicWindowContainer* Get_Container() override { return this; }
  void Add_To_Scene(SceneClass* scene) override;
  void Remove_From_Scene() override;
  SceneClass* Peek_Scene() const override { return Scene; }
  void Set_Sort_Level(int level) override;
  void Set_Position(const Vector2& origin) override;

  void Child_Changed(DynamicWindowBase& child) override;
  void Clear_Children(bool recursive) override;
  bool Remove_Child(DynamicWindowBase* element) override;

  void Set_Element(const RefPtr<DynamicWindowBase>& element, int index);
  void Append(const RefPtr<DynamicWindowBase>& element) { Set_Element(element, static_cast<int>(Children.size())); }
  int Get_Child_Count() const { return static_cast<int>(Children.size()); }
  DynamicWindowBase* Peek_Child(int index) const;

 protected:
  StackDynamicWindow(int flags, bool vertical);
  void Layout_Stack(const Vector2& position, const Vector2& size);

  bool Vertical;
  std::vector<RefPtr<DynamicWindowBase>> Children;
  Vector2 MinSize;
  Vector2 ContentMin;
  bool CacheDirty = true;
  int ExpandX = 0;
  int ExpandY = 0;
  Vector2 Size;
  Vector2 Origin;
  Vector2 LayoutPosition;
  SceneClass* Scene = nullptr;
};

class VerticalDynamicWindow : public StackDynamicWindow {
 public:
  explicit VerticalDynamicWindow(int flags) : StackDynamicWindow(flags, true) {}
  void Layout(const Vector2& position, const Vector2& size) override { Layout_Stack(position, size); }
};

class HorizontalDynamicWindow : public StackDynamicWindow {
 public:
  explicit HorizontalDynamicWindow(int flags) : StackDynamicWindow(flags, false) {}
  void Layout(const Vector2& position, const Vector2& size) override { Layout_Stack(position, size); }
};

// ---- window styles ----

struct DynamicWindowDefinition : public RefCountedClass {
  int MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
  float BorderX = 0.0f, BorderY = 0.0f;
  std::string MeshName, AnimX, AnimY;
};

// The window file: loaded from "dynawin.ini" on first use unless one was given (tests, tools). Null
// forgets it so that the next use loads the file again.
void Set_Dynamic_Window_File(std::unique_ptr<INIClass> ini);
// The style of that name with its "Use" chain followed. A chain that comes back to a style already on it,
// or that is longer than MAX_STYLE_CHAIN, is reported and cut there.
RefPtr<DynamicWindowDefinition> Load_Dynamic_Window_Definition(const char* style);
constexpr int MAX_STYLE_CHAIN = 16;

// Drives the frame's two animations; filled by the animation code.
struct DynaWinFrameHooks {
  // Prepares the frame to be sized by the two named animations; null when either cannot be found.
  void* (*Create)(RenderObjClass* frame, const char* anim_x, const char* anim_y) = nullptr;
  // Shows the frame at width frame x (previous x for blending) and height frame y.
  void (*Set_Frames)(void* state, RenderObjClass* frame, float frame_x, float previous_x, float frame_y) = nullptr;
  void (*Destroy)(void* state) = nullptr;
};
void Set_DynaWin_Frame_Hooks(const DynaWinFrameHooks& hooks);
const DynaWinFrameHooks& Get_DynaWin_Frame_Hooks();

// A frame model around one child.
class DynamicBackgroundWindow : public DynamicRenderObjectWindow, public DynamicWindowContainer {
 public:
  DynamicBackgroundWindow(const char* style, int flags);
  ~DynamicBackgroundWindow() override;

  void Set_Contents(const RefPtr<DynamicWindowBase>& node);
  DynamicWindowBase* Peek_Contents() const { return Contents.Peek(); }
  const DynamicWindowDefinition* Peek_Definition() const { return Definition.Peek(); }
  // The frame's width and height from the last layout (0 without a sized frame).
  int Get_Frame_Width() const { return FrameW; }
  int Get_Frame_Height() const { return FrameH; }
  bool Has_Frame_Model() const { return FrameModel; }

  void Set_Min_Size(const Vector2& size) override;
  Vector2 Get_Min_Size() override;
  void Layout(const Vector2& position, const Vector2& size) override;
  DynamicWindowContainer* Get_Container() override { return this; }
  void Add_To_Scene(SceneClass* scene) override;
  void Remove_From_Scene() override;
  void Set_Sort_Level(int level) override;
  void Set_Position(const Vector2& origin) override;
  Vector2 Compute_Aligned_Position(const Vector2& position, const Vector2& size) override;

  void Child_Changed(DynamicWindowBase& child) override;
  void Clear_Children(bool recursive) override;
  bool Remove_Child(DynamicWindowBase* node) override;

 protected:
  RefPtr<DynamicWindowBase> Contents;
  RefPtr<DynamicWindowDefinition> Definition;
  void* FrameAnim = nullptr;
  bool FrameModel = false;
  int FrameW = 0, FrameH = 0;
  float PreviousX = 0.0f;
};

class DynamicWindowClass : public DynamicBackgroundWindow {
 public:
  explicit DynamicWindowClass(const char* style);
  ~DynamicWindowClass() override;

  void Add_Element(const RefPtr<DynamicWindowBase>& element, int row);
  bool Remove_Element(DynamicWindowBase* element, int row);
  void Clear(bool recursive) { Clear_Children(recursive); }
  void Resize(const Vector2& size) { Layout(Vector2(0, 0), size); }
  void Set_Center(const Vector2& point);
  Vector2 Get_Center() const;
  int Get_Row_Count() const { return static_cast<int>(RowElements.size()); }
  HorizontalDynamicWindow* Peek_Row(int row) const;
  Vector2 Get_Screen_Position() const { return ScreenPosition; }

  void Clear_Children(bool recursive) override;
  bool Remove_Child(DynamicWindowBase* element) override;
  void Set_Position(const Vector2& origin) override;

 private:
  RefPtr<VerticalDynamicWindow> Rows;
  std::vector<RefPtr<HorizontalDynamicWindow>> RowElements;
  Vector2 ScreenPosition;
};

// The whole frame as one clickable, hoverable gadget.
class DynamicWindowGadget : public SubObjectButtonClass {
 public:
  DynamicWindowGadget(DynamicWindowClass* window, uint32_t event_mask, uint32_t button_flags, bool hover_shading);
  ~DynamicWindowGadget() override;

  void Set_Window(DynamicWindowClass* window);
  DynamicWindowClass* Peek_Window() const { return DynamicObject.Peek(); }
  RenderObjClass* Get_Render_Object() override { return nullptr; }
  bool Hit_Test(float x, float y) override;
  // In screen fractions, like a rectangle gadget's (the window has no object of its own).
  void Get_Bounding_Box(float centre[3], float extent[3]) const override;
  void Get_View_Box(float centre[2], float extent[2]) const override { GadgetClass::Get_View_Box(centre, extent); }

 private:
  RefPtr<DynamicWindowClass> DynamicObject;
  bool HoverShading;
};
