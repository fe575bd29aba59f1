/*
 * Lays out and draws windows built from a tree of nodes: leaves that hold a render object, stacks
 * that line children up, and a bordered frame around one content node. Any change goes up the tree
 * through Invalidate and Child_Changed, which marks parents dirty. Sizes then come up through
 * Get_Min_Size, Layout hands positions and sizes down, and Set_Position moves the laid-out result,
 * so Layout has to run before Set_Position. Positions are top-left corners with y pointing up, so
 * going down a window subtracts from y. Frame styles come from one ini file shared by all windows.
 */
#include "app/Client/dynawin.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "Qflib/ini.h"
#include "base/report/debug_report.h"
#include "app/shared/ro_funcs.h"
#include "engine/core/assetmgr.h"
#include "engine/core/nullobj.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/math/aabox.h"

// ---- node base ----

void DynamicWindowBase::Add_Flags(int bits) {
  // Invalidates only when a bit really changes, so setting flags that are already set costs no new
  // layout up the tree.
  const int before = Flags;
  Flags |= bits;
  if (Flags != before) Invalidate();
}

void DynamicWindowBase::Remove_Flags(int bits) {
  const int before = Flags;
  Flags &= ~bits;
  if (Flags != before) Invalidate();
}

// Replaces all alignment bits at once. Bits outside DWF_ALIGN_MASK are ignored, so this can't
// touch the expand flags.
void DynamicWindowBase::Set_Alignment(int bits) {
  const int before = Flags;
  Flags = (Flags & ~DWF_ALIGN_MASK) | (bits & DWF_ALIGN_MASK);
  if (Flags != before) Invalidate();
}

// A node has one parent at a time, so it must be cleared from the old one first. Invalidating
// after the assignment makes the new parent hear of the node, which must therefore already be in
// the parent's child list.
void DynamicWindowBase::Set_Parent(DynamicWindowContainer* parent) {
  G_ASSERT(!Parent);
  if (REPORT_IF(!parent)) return;
  Parent = parent;
  Invalidate();
}

void DynamicWindowBase::Clear_Parent() {
  if (REPORT_IF(!Parent)) return;
  // Has to come before Parent is cleared, because Invalidate reaches the old parent through that
  // pointer.
  Invalidate();
  Parent = nullptr;
}

// ---- render-object leaf ----

DynamicRenderObjectWindow::DynamicRenderObjectWindow(int flags) : DynamicWindowBase(flags) {}

// The node holds its own reference to the object, taken in Set_Render_Object, and gives it back
// here after taking the object out of its scene.
DynamicRenderObjectWindow::~DynamicRenderObjectWindow() {
  if (RenderObject != nullptr) {
    RenderObject->Remove();
    RenderObject->Release_Ref();
  }
}

// Derives the size and the shift from the object's local box. A box centred on 0,0 with extents 20
// and 10 gives a natural size of 40 by 20 and an offset of 20,-10, which moves its top-left corner
// from -20,10 to 0,0. Without an object both are zero.
void DynamicRenderObjectWindow::Measure() {
  if (RenderObject == nullptr) {
    NaturalSize = Vector2(0, 0);
    Offset = Vector3(0, 0, 0);
    return;
  }
  AlignedBoxClass box;
  RenderObject->Get_Local_Bounding_Box(box);
  NaturalSize = Vector2(2.0f * box.Extent.x, 2.0f * box.Extent.y);
  // The object's box's top-left corner lands on the node's corner.
  Offset = Vector3(-(box.Center.x - box.Extent.x), -(box.Center.y + box.Extent.y), 0.0f);
}

void DynamicRenderObjectWindow::Set_Min_Size(const Vector2& size) {
  MinSize = size;
  Invalidate();
}

// Measures again before telling the parent, so that a parent asking for the minimum size gets the
// current one.
void DynamicRenderObjectWindow::Invalidate() {
  Dirty = true;
  Measure();
  if (Parent != nullptr) Parent->Child_Changed(*this);
}

// The requested minimum can enlarge the node but not shrink it below its object: a MinSize of 50
// by 5 around an object of 40 by 20 gives 50 by 20.
Vector2 DynamicRenderObjectWindow::Get_Min_Size() {
  return Vector2(std::max(MinSize.x, NaturalSize.x), std::max(MinSize.y, NaturalSize.y));
}

// Places content inside a box, starting from the box's top-left corner. With no flags it is
// centred: content of 60 by 20 in a box of 100 by 50 moves right by 20 and down by 15. Right wins
// over left and top wins over bottom when both are set.
Vector2 DynamicRenderObjectWindow::Align(const Vector2& p, const Vector2& box, const Vector2& content) const {
  Vector2 out = p;
  const float sx = box.x - content.x;
  const float sy = box.y - content.y;
  if ((Flags & DWF_ALIGN_RIGHT) != 0) out.x += sx;
  else if ((Flags & DWF_ALIGN_LEFT) == 0) out.x += sx * 0.5f;
  if ((Flags & DWF_ALIGN_TOP) != 0) {
  } else if ((Flags & DWF_ALIGN_BOTTOM) != 0) {
    out.y -= sy;
  } else {
    out.y -= sy * 0.5f;
  }
  return out;
}

Vector2 DynamicRenderObjectWindow::Compute_Aligned_Position(const Vector2& position, const Vector2& size) {
  return Align(position, size, Get_Min_Size());
}

// Stores the position relative to the window's origin without moving the object; Set_Position does
// that later. Clearing Dirty here ends the cycle that Invalidate began.
void DynamicRenderObjectWindow::Layout(const Vector2& position, const Vector2& size) {
  Size = size;
  const Vector2 p = Compute_Aligned_Position(position, size);
  LayoutPosition = Vector3(p.x, p.y, 0.0f);
  Dirty = false;
}

void DynamicRenderObjectWindow::Set_Position(const Vector2& origin) {
  if (REPORT_IF(!RenderObject)) return;
  RenderObject->Set_Position(Vector3(origin.x + LayoutPosition.x + Offset.x, origin.y + LayoutPosition.y + Offset.y,
                                     LayoutPosition.z + Offset.z));
}

DynamicWindowBox DynamicRenderObjectWindow::Get_Bounding_Box() const {
  DynamicWindowBox box{Vector3(0, 0, 0), Vector3(Size.x * 0.5f, Size.y * 0.5f, 0.0f)};
  if (REPORT_IF(!RenderObject)) return box;
  const Vector3 at = RenderObject->Get_Position();
  // Subtracts the offset that Set_Position added, which turns the object's own position back into
  // a corner, then goes half the size right and down to the centre.
  box.Center = Vector3(at.x - Offset.x + Size.x * 0.5f, at.y - Offset.y - Size.y * 0.5f, 0.0f);
  return box;
}

void DynamicRenderObjectWindow::Add_To_Scene(SceneClass* scene) {
  // Returning early for the same scene spares a removal and a second insertion. A null scene falls
  // through and just removes the object.
  if (RenderObject == nullptr || RenderObject->Peek_Scene() == scene) return;
  Remove_From_Scene();
  if (scene != nullptr) RenderObject->Add(scene);
}

void DynamicRenderObjectWindow::Remove_From_Scene() {
  if (RenderObject != nullptr && RenderObject->Peek_Scene() != nullptr) RenderObject->Remove();
}

SceneClass* DynamicRenderObjectWindow::Peek_Scene() const {
  return RenderObject != nullptr ? RenderObject->Peek_Scene() : nullptr;
}

void DynamicRenderObjectWindow::Set_Sort_Level(int level) {
  // Kept even without an object, so that Set_Render_Object can apply it to one that arrives later.
  SortLevel = level;
  if (RenderObject != nullptr) Set_Sort_Level_Recursive(RenderObject, level, false);
}

// Swaps the object while keeping the node's scene and sort level. The scene is read first because
// it is known only through the old object.
void DynamicRenderObjectWindow::Set_Render_Object(RenderObjClass* object) {
  SceneClass* scene = Peek_Scene();
  Remove_From_Scene();
  // The new reference is taken before the old one is released, so passing the object already held
  // can't destroy it.
  if (object != nullptr) object->Add_Ref();
  if (RenderObject != nullptr) RenderObject->Release_Ref();
  RenderObject = object;
  if (scene != nullptr) Add_To_Scene(scene);
  Set_Sort_Level(SortLevel);
  Measure();
  Invalidate();
}

void DynamicRenderObjectWindow::Replace_Render_Object(RenderObjClass* object) {
  // Read before the swap, since the new object brings its own position. With no earlier object the
  // new one goes to the origin.
  const Vector3 at = RenderObject != nullptr ? RenderObject->Get_Position() : Vector3(0, 0, 0);
  Set_Render_Object(object);
  if (RenderObject != nullptr) RenderObject->Set_Position(at);
}

DynamicWindowElement::DynamicWindowElement(RenderObjClass* object, int flags) : DynamicRenderObjectWindow(flags) {
  Set_Render_Object(object);
}

// ---- stacking containers ----

StackDynamicWindow::StackDynamicWindow(int flags, bool vertical) : DynamicWindowBase(flags), Vertical(vertical) {}

// Children may outlive the stack through other references, so each is taken out of the scene and
// loses its pointer to this stack.
StackDynamicWindow::~StackDynamicWindow() {
  for (auto& child : Children) {
    if (!child) continue;
    child->Remove_From_Scene();
    if (child->Peek_Parent() == this) child->Clear_Parent();
  }
  Children.clear();
}

// Returns null both for an index out of range and for an empty slot, which Set_Element and
// Remove_Child can leave behind.
DynamicWindowBase* StackDynamicWindow::Peek_Child(int index) const {
  if (index < 0 || index >= static_cast<int>(Children.size())) return nullptr;
  return Children[static_cast<size_t>(index)].Peek();
}

void StackDynamicWindow::Set_Min_Size(const Vector2& size) {
  MinSize = size;
  Invalidate();
}

void StackDynamicWindow::Invalidate() {
  Dirty = true;
  // The cached content minimum depends on the children, so Get_Min_Size must add it up again after
  // any change.
  CacheDirty = true;
  if (Parent != nullptr) Parent->Child_Changed(*this);
}

// Counts the expanding children again and takes over their expand flags, so a stack expands along
// an axis exactly when some child does. Expand flags given to the constructor are therefore
// replaced at the first report. The counts also divide the excess in Layout_Stack.
void StackDynamicWindow::Child_Changed(DynamicWindowBase& /*child*/) {
  ExpandX = ExpandY = 0;
  for (const auto& child : Children) {
    if (!child) continue;
    if (child->Has_Flags(DWF_EXPAND_X)) ++ExpandX;
    if (child->Has_Flags(DWF_EXPAND_Y)) ++ExpandY;
  }
  // Written to Flags directly rather than through Add_Flags, since the single Invalidate below
  // already informs the parent.
  Flags &= ~(DWF_EXPAND_X | DWF_EXPAND_Y);
  if (ExpandX > 0) Flags |= DWF_EXPAND_X;
  if (ExpandY > 0) Flags |= DWF_EXPAND_Y;
  Invalidate();
}

// Adds the children's minimums along the stacking direction and takes the largest across it.
// Vertical children of 40 by 10 and 60 by 20 give 60 by 30. MinSize is applied outside the cache
// and can only raise the result.
Vector2 StackDynamicWindow::Get_Min_Size() {
  if (CacheDirty) {
    ContentMin = Vector2(0, 0);
    for (const auto& child : Children) {
      if (!child) continue;
      const Vector2 m = child->Get_Min_Size();
      if (Vertical) {
        ContentMin.x = std::max(ContentMin.x, m.x);
        ContentMin.y += m.y;
      } else {
        ContentMin.x += m.x;
        ContentMin.y = std::max(ContentMin.y, m.y);
      }
    }
    CacheDirty = false;
  }
  return Vector2(std::max(MinSize.x, ContentMin.x), std::max(MinSize.y, ContentMin.y));
}

// Gives each child its minimum plus a share of the excess if it expands. A vertical stack at y 0,
// 80 high, with children of 20 and 30 has an excess of 30; if only the first expands it gets 50,
// and the second starts at y -50.
void StackDynamicWindow::Layout_Stack(const Vector2& p, const Vector2& size) {
  LayoutPosition = p;
  Size = size;
  const Vector2 minimum = Get_Min_Size();
  float excess_x = size.x - minimum.x;
  float excess_y = size.y - minimum.y;
  // The stacking direction's excess is shared among the expanding children; across it each child takes
  // the whole size or its own alignment.
  if (Vertical) {
    FAIL_IF(excess_x < 0);
    // Clamped so that the share can't turn negative and shrink expanding children below their
    // minimum.
    if (REPORT_IF(excess_y < 0)) excess_y = 0;
  } else {
    FAIL_IF(excess_y < 0);
    if (REPORT_IF(excess_x < 0)) excess_x = 0;
  }
  const int expanding = Vertical ? ExpandY : ExpandX;
  // The test for zero keeps a stack without expanding children from dividing by zero; its excess
  // stays unused at the end.
  const float share = expanding > 0 ? (Vertical ? excess_y : excess_x) / static_cast<float>(expanding) : 0.0f;
  float cursor = Vertical ? p.y : p.x;
  for (const auto& child : Children) {
    if (!child) continue;
    Vector2 m = child->Get_Min_Size();
    if (Vertical) {
      if (child->Has_Flags(DWF_EXPAND_Y)) m.y += share;
      const float slack = size.x - m.x;
      float x = p.x;
      // Expanding across the stack beats alignment: the child starts at the stack's edge and takes
      // the full width. Otherwise the slack goes left of it for right alignment, and half of it
      // when no side is set.
      if (child->Has_Flags(DWF_EXPAND_X)) m.x = size.x;
      else if (child->Has_Flags(DWF_ALIGN_RIGHT)) x += slack;
      else if (!child->Has_Flags(DWF_ALIGN_LEFT)) x += slack * 0.5f;
      child->Layout(Vector2(x, cursor), m);
      // Moves down by the height actually given, share included, so that the next child starts
      // right below.
      cursor -= m.y;
    } else {
      if (child->Has_Flags(DWF_EXPAND_X)) m.x += share;
      const float slack = size.y - m.y;
      float y = p.y;
      if (child->Has_Flags(DWF_EXPAND_Y)) m.y = size.y;
      else if (child->Has_Flags(DWF_ALIGN_BOTTOM)) y -= slack;
      else if (!child->Has_Flags(DWF_ALIGN_TOP)) y -= slack * 0.5f;
      child->Layout(Vector2(cursor, y), m);
      cursor += m.x;
    }
  }
}

DynamicWindowBox StackDynamicWindow::Get_Bounding_Box() const {
  return {Vector3(Origin.x + LayoutPosition.x + Size.x * 0.5f, Origin.y + LayoutPosition.y - Size.y * 0.5f, 0.0f),
          Vector3(Size.x * 0.5f, Size.y * 0.5f, 0.0f)};
}

// Remembers the scene so that children set later join it too. A null scene only takes the children
// out.
void StackDynamicWindow::Add_To_Scene(SceneClass* scene) {
  Scene = scene;
  for (const auto& child : Children) {
    if (!child) continue;
    child->Remove_From_Scene();
    if (scene != nullptr) child->Add_To_Scene(scene);
  }
}

void StackDynamicWindow::Remove_From_Scene() {
  for (const auto& child : Children) {
    if (child) child->Remove_From_Scene();
  }
  Scene = nullptr;
}

void StackDynamicWindow::Set_Sort_Level(int level) {
  SortLevel = level;
  for (const auto& child : Children) {
    if (child) child->Set_Sort_Level(level);
  }
}

void StackDynamicWindow::Set_Position(const Vector2& origin) {
  Origin = origin;
  for (const auto& child : Children) {
    // Each child gets the same origin, not one moved by this stack, because Layout_Stack already
    // included the stack's own position in theirs.
    if (child) child->Set_Position(origin);
  }
}

// Puts a child in a numbered slot, replacing the one there. Index 3 in an empty stack makes four
// slots, the first three empty, which is why the loops over Children skip nulls.
void StackDynamicWindow::Set_Element(const RefPtr<DynamicWindowBase>& element, int index) {
  if (REPORT_IF(!element) || REPORT_IF(index < 0)) return;
  const auto at = static_cast<size_t>(index);
  if (at < Children.size() && Children[at]) {
    Children[at]->Remove_From_Scene();
    Children[at]->Clear_Parent();
  }
  if (Children.size() < at + 1) Children.resize(at + 1);
  // Must be in the list before Set_Parent runs, because that call leads to Child_Changed, which
  // counts the expand flags of the listed children.
  Children[at] = element;
  if (Scene != nullptr) element->Add_To_Scene(Scene);
  element->Set_Sort_Level(SortLevel);
  element->Set_Parent(this);
  Invalidate();
}

// Empties the slot instead of erasing it, so the indices of the other children stay valid. Returns
// false for null or for a node that isn't a direct child.
bool StackDynamicWindow::Remove_Child(DynamicWindowBase* element) {
  for (auto& child : Children) {
    if (child.Peek() != element || element == nullptr) continue;
    RefPtr<DynamicWindowBase> keep = child;  // alive through its own notifications
    element->Remove_From_Scene();
    element->Clear_Parent();
    Invalidate();
    child = nullptr;
    return true;
  }
  return false;
}

void StackDynamicWindow::Clear_Children(bool recursive) {
  std::vector<RefPtr<DynamicWindowBase>> old;
  // Taken out of the member first, because Clear_Parent calls back into Child_Changed, which walks
  // Children while this loop runs.
  old.swap(Children);
  for (auto& child : old) {
    if (!child) continue;
    if (recursive && child->Get_Container() != nullptr) child->Get_Container()->Clear_Children(true);
    child->Remove_From_Scene();
    if (child->Peek_Parent() == this) child->Clear_Parent();
  }
  old.clear();
  // Counts again over the now empty list, which resets the expand flags and invalidates this stack
  // and its parents.
  Child_Changed(*this);
}

// ---- the window file ----

namespace {

std::unique_ptr<INIClass>& Window_File() {
  static std::unique_ptr<INIClass> ini;
  return ini;
}

DynaWinFrameHooks& Frame_Hooks() {
  static DynaWinFrameHooks hooks;
  return hooks;
}

// Loads the file at first use and keeps the object even when loading failed, so the warning comes
// once and later styles read as defaults.
const INIClass& Peek_Window_File() {
  auto& ini = Window_File();
  if (!ini) {
    ini = std::make_unique<INIClass>("dynawin.ini");
    if (!ini->Is_Loaded()) DEBUG_WARN("dynawin", "the window file \"dynawin.ini\" is missing or empty: windows have no frames\n");
  }
  return *ini;
}

// Fills a definition from a style's section, with the style named by "Use" read first and its
// values serving as defaults. If the base sets MinX 40 and MaxX 200 and the style sets only MaxX
// 300, the result is 40 and 300. An empty style name leaves the definition as it was.
void Read_Style(const INIClass& ini, const char* style, DynamicWindowDefinition& def, std::vector<std::string>& chain) {
  if (style == nullptr || *style == '\0') return;
  if (std::find(chain.begin(), chain.end(), style) != chain.end()) {
    DEBUG_WARN("dynawin", "window style \"%s\" uses itself through \"Use\"; the chain is cut there\n", style);
    return;
  }
  if (static_cast<int>(chain.size()) >= MAX_STYLE_CHAIN) {
    DEBUG_WARN("dynawin", "window style \"%s\": \"Use\" chain longer than %d; cut there\n", style, MAX_STYLE_CHAIN);
    return;
  }
  // Added before "Use" is followed, so that a style naming itself, directly or through others, is
  // found in the chain.
  chain.emplace_back(style);
  const std::string use = ini.Get_String(style, "Use", "").Peek_Buffer();
  if (!use.empty()) {
    def = DynamicWindowDefinition();
    Read_Style(ini, use.c_str(), def, chain);
  }
  def.MinX = ini.Get_Int(style, "MinX", def.MinX);
  G_ASSERT(def.MinX >= 0);
  def.MinY = ini.Get_Int(style, "MinY", def.MinY);
  G_ASSERT(def.MinY >= 0);
  def.MaxX = ini.Get_Int(style, "MaxX", def.MaxX);
  G_ASSERT(def.MaxX >= 0);
  def.MaxY = ini.Get_Int(style, "MaxY", def.MaxY);
  G_ASSERT(def.MaxY >= 0);
  def.BorderX = ini.Get_Float(style, "BorderX", def.BorderX);
  def.BorderY = ini.Get_Float(style, "BorderY", def.BorderY);
  def.MeshName = ini.Get_String(style, "MeshFile", def.MeshName.c_str()).Peek_Buffer();
  def.AnimX = ini.Get_String(style, "AnimX", def.AnimX.c_str()).Peek_Buffer();
  def.AnimY = ini.Get_String(style, "AnimY", def.AnimY.c_str()).Peek_Buffer();
}

}  // namespace

// Takes ownership of the file. Definitions already loaded keep their values, and passing null
// makes the next lookup read the file from disk again.
void Set_Dynamic_Window_File(std::unique_ptr<INIClass> ini) { Window_File() = std::move(ini); }

void Set_DynaWin_Frame_Hooks(const DynaWinFrameHooks& hooks) { Frame_Hooks() = hooks; }
const DynaWinFrameHooks& Get_DynaWin_Frame_Hooks() { return Frame_Hooks(); }

RefPtr<DynamicWindowDefinition> Load_Dynamic_Window_Definition(const char* style) {
  auto def = RefPtr<DynamicWindowDefinition>::Adopt(new DynamicWindowDefinition);
  std::vector<std::string> chain;
  Read_Style(Peek_Window_File(), style, *def, chain);
  return def;
}

// ---- background ----

DynamicBackgroundWindow::DynamicBackgroundWindow(const char* style, int flags) : DynamicRenderObjectWindow(flags) {
  Definition = Load_Dynamic_Window_Definition(style);
  RenderObjClass* frame = nullptr;
  const DynamicWindowDefinition& def = *Definition;
  if (!def.MeshName.empty() && !def.AnimX.empty() && !def.AnimY.empty() && QF3DAssetManager::Get_Instance() != nullptr) {
    frame = QF3DAssetManager::Get_Instance()->Create_Render_Obj(def.MeshName.c_str());
  }
  if (frame != nullptr) {
    Make_Render_Obj_Unique(frame, false);
    FrameModel = true;
    if (Frame_Hooks().Create != nullptr) {
      FrameAnim = Frame_Hooks().Create(frame, def.AnimX.c_str(), def.AnimY.c_str());
      G_ASSERT(FrameAnim && "anim");
    }
  } else {
    G_ASSERT(Definition && !Definition->MeshName.empty() && !Definition->AnimX.empty() && !Definition->AnimY.empty() &&
             "frame model");
    frame = new NullRenderObjClass("DynaWinNull");
  }
  Set_Render_Object(frame);
  // Set_Render_Object took its own reference, so the one from creation is given up here.
  frame->Release_Ref();
}

DynamicBackgroundWindow::~DynamicBackgroundWindow() {
  // Done here because the base destructor, which runs afterwards, releases the render object the
  // animation was created for.
  if (FrameAnim != nullptr && Frame_Hooks().Destroy != nullptr) Frame_Hooks().Destroy(FrameAnim);
  FrameAnim = nullptr;
  if (Contents) {
    Contents->Remove_From_Scene();
    // Contents must still be set during this call, since it reaches Child_Changed, which asserts
    // that the caller is the current content.
    if (Contents->Peek_Parent() == this) Contents->Clear_Parent();
  }
  Contents = nullptr;
}

// Replaces the single content node; null just removes it. The old node is detached while Contents
// still points to it, and the new one is assigned before Set_Parent, because both steps call back
// into Child_Changed, which checks the node against Contents.
void DynamicBackgroundWindow::Set_Contents(const RefPtr<DynamicWindowBase>& node) {
  if (Contents) {
    RefPtr<DynamicWindowBase> old = Contents;
    old->Remove_From_Scene();
    if (old->Peek_Parent() == this) old->Clear_Parent();
  }
  Contents = node;
  if (Contents) {
    if (Peek_Scene() != nullptr) Contents->Add_To_Scene(Peek_Scene());
    // One level below the frame when there is a style. Set_Sort_Level uses the same rule, and the
    // two have to agree.
    Contents->Set_Sort_Level(Definition ? SortLevel - 1 : SortLevel);
    Contents->Set_Parent(this);
  }
  Invalidate();
}

void DynamicBackgroundWindow::Set_Min_Size(const Vector2& size) {
  MinSize = size;
  if (Contents) {
    if (Definition) {
      // The size given is the outer one, so both borders come off: 120 by 60 with borders of 8 and
      // 6 leaves 104 by 48 for the contents.
      Vector2 inner(size.x - 2.0f * Definition->BorderX, size.y - 2.0f * Definition->BorderY);
      if (REPORT_IF(inner.x <= 0.0f)) inner.x = 0.0f;
      if (REPORT_IF(inner.y <= 0.0f)) inner.y = 0.0f;
      Contents->Set_Min_Size(inner);
    } else {
      Contents->Set_Min_Size(size);
    }
  }
  Invalidate();
}

Vector2 DynamicBackgroundWindow::Get_Min_Size() {
  if (!Contents) return Definition ? Vector2(Definition->BorderX, Definition->BorderY) : Vector2(0, 0);
  const Vector2 inner = Contents->Get_Min_Size();
  if (!Definition) return inner;
  // Adds both borders and two spare units: contents of 100 by 40 with borders of 8 and 6 ask for
  // 118 by 54. Layout subtracts only the borders, so at this size the contents get 102 by 42.
  return Vector2(inner.x + 2.0f * Definition->BorderX + 2.0f, inner.y + 2.0f * Definition->BorderY + 2.0f);
}

// Also sizes the frame, so it has an effect beyond the position it returns. The frame's
// whole-number size is passed to the animation as the distance above the style's minimum, then
// aligned in the given space. Without a frame model the position comes back unchanged.
Vector2 DynamicBackgroundWindow::Compute_Aligned_Position(const Vector2& position, const Vector2& size) {
  if (!Definition || !FrameModel) return position;
  const DynamicWindowDefinition& def = *Definition;
  // Rounded and clamped to the style's range (compared as floats first, so that no size, however
  // large or not a number, is converted out of the integer range).
  auto clamp = [](float value, int low, int high) {
    // Adding a half before the cut to an integer rounds to the nearest: 10.4 becomes 10 and 10.6
    // becomes 11.
    const float v = value + 0.5f;
    if (!(v >= static_cast<float>(low))) return low;
    if (v > static_cast<float>(high)) return high;
    return static_cast<int>(v);
  };
  const int w = clamp(size.x, def.MinX, def.MaxX);
  const int h = clamp(size.y, def.MinY, def.MaxY);
  FrameW = w;
  FrameH = h;
  const float fx = static_cast<float>(w - def.MinX);
  if (FrameAnim != nullptr && Frame_Hooks().Set_Frames != nullptr) {
    Frame_Hooks().Set_Frames(FrameAnim, RenderObject, fx, PreviousX, static_cast<float>(h - def.MinY));
  }
  // Updated after the call, so that Set_Frames receives the x value of the layout before this one.
  PreviousX = fx;
  return Align(position, size, Vector2(static_cast<float>(w), static_cast<float>(h)));
}

void DynamicBackgroundWindow::Layout(const Vector2& position, const Vector2& size) {
  DynamicRenderObjectWindow::Layout(position, size);
  if (!Contents) return;
  if (Definition) {
    const float bx = Definition->BorderX, by = Definition->BorderY;
    // Moves in by one border from the top-left corner and takes two off the size, leaving equal
    // margins on both sides.
    Contents->Layout(Vector2(position.x + bx, position.y - by), Vector2(size.x - 2.0f * bx, size.y - 2.0f * by));
  } else {
    Contents->Layout(position, size);
  }
}

void DynamicBackgroundWindow::Add_To_Scene(SceneClass* scene) {
  DynamicRenderObjectWindow::Add_To_Scene(scene);
  if (Contents) Contents->Add_To_Scene(scene);
}

void DynamicBackgroundWindow::Remove_From_Scene() {
  DynamicRenderObjectWindow::Remove_From_Scene();
  if (Contents) Contents->Remove_From_Scene();
}

void DynamicBackgroundWindow::Set_Sort_Level(int level) {
  DynamicRenderObjectWindow::Set_Sort_Level(level);
  if (Contents) Contents->Set_Sort_Level(Definition ? level - 1 : level);
}

void DynamicBackgroundWindow::Set_Position(const Vector2& origin) {
  DynamicRenderObjectWindow::Set_Position(origin);
  if (Contents) Contents->Set_Position(origin);
}

void DynamicBackgroundWindow::Child_Changed(DynamicWindowBase& child) {
  G_ASSERT(Contents.Peek() == &child);
  Invalidate();
}

void DynamicBackgroundWindow::Clear_Children(bool recursive) {
  // The contents' own children go first, while the node is still reachable through Contents.
  if (recursive && Contents && Contents->Get_Container() != nullptr) Contents->Get_Container()->Clear_Children(true);
  Set_Contents(nullptr);
}

bool DynamicBackgroundWindow::Remove_Child(DynamicWindowBase* node) {
  if (REPORT_IF(!node)) return false;
  if (Contents.Peek() != node) return false;
  Set_Contents(nullptr);
  return true;
}

// ---- the window ----

DynamicWindowClass::DynamicWindowClass(const char* style)
    : DynamicBackgroundWindow(style, DWF_EXPAND_X | DWF_EXPAND_Y) {
  // The stack of rows is the frame's content, so rows are laid out inside the border from top to
  // bottom.
  Rows = RefPtr<VerticalDynamicWindow>::Adopt(new VerticalDynamicWindow(DWF_EXPAND_X | DWF_EXPAND_Y));
  Set_Contents(Rows);
}

DynamicWindowClass::~DynamicWindowClass() {
  if (Rows) Rows->Clear_Children(true);
  RowElements.clear();
  Set_Contents(nullptr);
  Rows = nullptr;
}

HorizontalDynamicWindow* DynamicWindowClass::Peek_Row(int row) const {
  if (row < 0 || row >= static_cast<int>(RowElements.size())) return nullptr;
  return RowElements[static_cast<size_t>(row)].Peek();
}

// Adds to a row, making rows as needed. Negative rows count from the end: with three rows, -1 is
// the last and -5 becomes the first. Row 4 in a window with two rows creates rows 2, 3 and 4.
void DynamicWindowClass::Add_Element(const RefPtr<DynamicWindowBase>& element, int row) {
  if (REPORT_IF(!element) || !Rows) return;
  if (row < 0) row += static_cast<int>(RowElements.size());
  if (row < 0) row = 0;
  while (static_cast<int>(RowElements.size()) <= row) {
    auto h = RefPtr<HorizontalDynamicWindow>::Adopt(new HorizontalDynamicWindow(DWF_EXPAND_X));
    Rows->Append(h);
    RowElements.push_back(h);
  }
  RowElements[static_cast<size_t>(row)]->Append(element);
}

// Counts negative rows as Add_Element does, but creates none: a row past the end returns false.
bool DynamicWindowClass::Remove_Element(DynamicWindowBase* element, int row) {
  if (REPORT_IF(!element)) return false;
  if (row < 0) row += static_cast<int>(RowElements.size());
  if (REPORT_IF(row < 0)) row = 0;
  if (REPORT_IF(static_cast<size_t>(row) >= RowElements.size())) return false;
  return RowElements[static_cast<size_t>(row)]->Remove_Child(element);
}

bool DynamicWindowClass::Remove_Child(DynamicWindowBase* element) {
  if (REPORT_IF(!element)) return false;
  for (const auto& row : RowElements) {
    if (row->Remove_Child(element)) return true;
  }
  return false;
}

void DynamicWindowClass::Clear_Children(bool recursive) {
  // Rows are emptied first with the caller's flag. The recursive call on Rows then finds them
  // empty, so containers among the elements keep their own children when recursive is false.
  for (const auto& row : RowElements) row->Clear_Children(recursive);
  if (Rows) Rows->Clear_Children(true);
  RowElements.clear();
}

void DynamicWindowClass::Set_Position(const Vector2& origin) {
  ScreenPosition = origin;
  DynamicBackgroundWindow::Set_Position(origin);
}

// Centres the window on a point, then pushes it back inside 315 units left and right and 235 up
// and down. A window 100 wide centred on x 300 would span 250 to 350, so its left edge moves to
// 215.
void DynamicWindowClass::Set_Center(const Vector2& point) {
  // The size is needed for centring, so a changed window is laid out first at its minimum size.
  if (Is_Dirty()) Layout(Vector2(0, 0), Get_Min_Size());
  const Vector2 size = Get_Size();
  float left = point.x - size.x * 0.5f;
  float top = point.y + size.y * 0.5f;
  if (left < -315.0f) left = -315.0f;
  else if (left + size.x > 315.0f) left = 315.0f - size.x;
  if (top > 235.0f) top = 235.0f;
  else if (top - size.y < -235.0f) top = size.y - 235.0f;
  Set_Position(Vector2(left, top));
}

Vector2 DynamicWindowClass::Get_Center() const {
  const Vector2 size = Get_Size();
  return Vector2(ScreenPosition.x + size.x * 0.5f, ScreenPosition.y - size.y * 0.5f);
}

// ---- the window gadget ----

DynamicWindowGadget::DynamicWindowGadget(DynamicWindowClass* window, uint32_t event_mask, uint32_t button_flags,
                                         bool hover_shading)
    : SubObjectButtonClass(static_cast<RenderObjClass*>(nullptr), event_mask, button_flags), HoverShading(hover_shading) {
  Set_Window(window);
}

DynamicWindowGadget::~DynamicWindowGadget() {
  // The frame belongs to the window, so the gadget lets go of it before dropping the window.
  Set_Render_Object(nullptr);
  DynamicObject = nullptr;
}

void DynamicWindowGadget::Set_Window(DynamicWindowClass* window) {
  DynamicObject = RefPtr<DynamicWindowClass>(window);
  RenderObjClass* frame = window != nullptr ? window->Peek_Render_Object() : nullptr;
  Set_Render_Object(frame);
  if (HoverShading && frame != nullptr) Set_Render_Obj_Emissive(frame, 0.6f, 0.6f, 0.6f);
}

// Takes screen fractions with y down and compares them with the window's box, edges included. A
// window that is hidden or in no scene can't be hit.
bool DynamicWindowGadget::Hit_Test(float x, float y) {
  if (REPORT_IF(!DynamicObject)) return false;
  RenderObjClass* frame = DynamicObject->Peek_Render_Object();
  if (frame == nullptr || frame->Is_Hidden() || frame->Peek_Scene() == nullptr) return false;
  // Dims the frame on each test and brightens it again below on a hit, so the shading follows the
  // pointer without a separate leave event.
  if (HoverShading) Set_Render_Obj_Emissive(frame, 0.6f, 0.6f, 0.6f);
  // Maps fractions to a 640 by 480 plane centred on zero: 0.5 becomes 0, x 1 becomes 320 and y 0
  // becomes 240.
  const float px = x * 640.0f - 320.0f;
  const float py = 240.0f - y * 480.0f;
  const DynamicWindowBox box = DynamicObject->Get_Bounding_Box();
  const bool hit = px >= box.Center.x - box.Extent.x && px <= box.Center.x + box.Extent.x &&
                   py >= box.Center.y - box.Extent.y && py <= box.Center.y + box.Extent.y;
  if (hit && HoverShading) Set_Render_Obj_Emissive(frame, 1.0f, 1.0f, 1.0f);
  return hit;
}

void DynamicWindowGadget::Get_Bounding_Box(float centre[3], float extent[3]) const {
  centre[0] = centre[1] = centre[2] = 0.0f;
  extent[0] = extent[1] = extent[2] = 0.0f;
  if (!DynamicObject) return;
  const DynamicWindowBox box = DynamicObject->Get_Bounding_Box();
  // Interface units to screen fractions (y down).
  centre[0] = (box.Center.x + 320.0f) / 640.0f;
  centre[1] = (240.0f - box.Center.y) / 480.0f;
  // Extents are half sizes and only need scaling: 160 units become 0.25 of the screen width.
  extent[0] = box.Extent.x / 640.0f;
  extent[1] = box.Extent.y / 480.0f;
}
