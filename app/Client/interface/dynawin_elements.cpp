/*
 * Builds the leaves of a dynamic window and keeps each one's picture, text and click gadget in
 * step. The icon, toggle and text factories check their arguments, create a font or quad, hand it
 * to a new window and drop their own reference. Quads and move handles come through two
 * process-wide hooks, which must be set before the factories that need them can succeed. Clicks
 * reach a toggle button through the signal map, and it sends its own event on the same way.
 * Wrapped text is rebuilt as a fresh set of line windows at every wrap, and its height can feed
 * back to the parent.
 */
#include "app/Client/interface/dynawin_elements.h"

#include "app/Client/interface/dynawin_interface.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/signal_map.h"
#include "app/Client/interface/split_string.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/rendobj.h"
#include "engine/device/texture.h"

namespace {

// A function-local static is built on first use, so the hooks can be set or read during another
// file's static initialisation. Until they are set the function pointer is null.
DynaWinQuadHooks& Quad_Hooks() {
  static DynaWinQuadHooks hooks;
  return hooks;
}

DynaWinMoveWindowHook& Move_Hook() {
  static DynaWinMoveWindowHook hook = nullptr;
  return hook;
}

// A quad of the named texture, or null (reported).
RenderObjClass* Make_Quad(TextureClass* texture, const Vector2& size) {
  if (REPORT_IF(!texture)) return nullptr;
  // An unset hook gives null without a report here; the callers report the missing quad.
  if (Quad_Hooks().Make_Quad == nullptr) return nullptr;
  return Quad_Hooks().Make_Quad(texture, size.x, size.y);
}

RenderObjClass* Make_Named_Quad(const std::string& name, const Vector2& size) {
  TextureClass* texture = nullptr;
  // Without an asset manager the texture stays null, and Make_Quad reports that.
  if (QF3DAssetManager::Get_Instance() != nullptr) texture = QF3DAssetManager::Get_Instance()->Get_Texture(name.c_str());
  RenderObjClass* quad = Make_Quad(texture, size);
  // Gives back the reference from Get_Texture once the quad exists, so the quad must hold the
  // texture by itself.
  if (texture != nullptr) texture->Release_Ref();
  return quad;
}

// A gadget over a toggle window.
class ToggleButtonGadget : public GadgetClass {
 public:
  explicit ToggleButtonGadget(ToggleButtonDynamicWindow* window) : GadgetClass(0x55), Window(window) {}
  bool Hit_Test(float x, float y) override {
    const DynamicWindowBox box = Window->Get_Bounding_Box();
    // Turns screen fractions into interface units with the origin in the middle and y pointing up:
    // (0.5, 0.25) becomes (0, 120).
    const float px = x * 640.0f - 320.0f, py = 240.0f - y * 480.0f;
    return px >= box.Center.x - box.Extent.x && px <= box.Center.x + box.Extent.x &&
           py >= box.Center.y - box.Extent.y && py <= box.Center.y + box.Extent.y;
  }
  void Get_Bounding_Box(float centre[3], float extent[3]) const override {
    const DynamicWindowBox box = Window->Get_Bounding_Box();
    // The inverse of the mapping in Hit_Test: a centre of (0, 120) gives (0.5, 0.25). Extents are
    // half sizes, so they are only scaled, without offset or flip: 64 units wide gives 0.1.
    centre[0] = (box.Center.x + 320.0f) / 640.0f;
    centre[1] = (240.0f - box.Center.y) / 480.0f;
    centre[2] = 0.0f;
    extent[0] = box.Extent.x / 640.0f;
    extent[1] = box.Extent.y / 480.0f;
    extent[2] = 0.0f;
  }

 private:
  ToggleButtonDynamicWindow* Window;
};

}  // namespace

void Set_DynaWin_Quad_Hooks(const DynaWinQuadHooks& hooks) { Quad_Hooks() = hooks; }
const DynaWinQuadHooks& Get_DynaWin_Quad_Hooks() { return Quad_Hooks(); }
void Set_DynaWin_Move_Window_Hook(DynaWinMoveWindowHook hook) { Move_Hook() = hook; }
DynaWinMoveWindowHook Get_DynaWin_Move_Window_Hook() { return Move_Hook(); }

// ---- text ----

DynamicTextWindow::DynamicTextWindow(FontSys* font, int flags) : DynamicRenderObjectWindow(flags), Font(font) {
  // Set_Text goes on using this pointer, so the window holds its own reference until its
  // destructor, apart from anything the base class does with the render object.
  if (Font != nullptr) Font->Add_Ref();
  Set_Render_Object(Font);
}

DynamicTextWindow::~DynamicTextWindow() {
  if (Font != nullptr) Font->Release_Ref();
}

void DynamicTextWindow::Set_Text(const char* text) {
  if (REPORT_IF(!Font)) return;
  Font->Change_Text(text, 0);
  Invalidate();
}

RefPtr<DynamicTextWindow> Create_Text_Window(const char* font_name, const char* text, int flags) {
  if (REPORT_IF(font_name == nullptr || *font_name == '\0')) return nullptr;
  FontSys* font = new FontSys(font_name, nullptr, text);
  auto window = RefPtr<DynamicTextWindow>::Adopt(new DynamicTextWindow(font, flags));
  // The constructor has added the window's reference, so the one from new is dropped here.
  font->Release_Ref();
  return window;
}

RefPtr<DynamicWindowClass> Create_Background_Window(const char* section, int sort_level) {
  auto window = RefPtr<DynamicWindowClass>::Adopt(new DynamicWindowClass(section));
  window->Set_Sort_Level(sort_level);
  return window;
}

// ---- icon ----

DynamicIconWindow::DynamicIconWindow(RenderObjClass* quad, const Vector2& size, int flags)
    : DynamicRenderObjectWindow(flags), IconSize(size) {
  Set_Render_Object(quad);
}

void DynamicIconWindow::Set_Texture(TextureClass* texture) {
  // The new quad is made at the stored size before the old one is touched, so a failure leaves the
  // current picture in place.
  RenderObjClass* quad = Make_Quad(texture, IconSize);
  if (REPORT_IF(!quad)) return;
  Replace_Render_Object(quad);
  quad->Release_Ref();
}

RefPtr<DynamicIconWindow> Create_Icon_Window(const char* texture_name, const Vector2& size, int flags) {
  if (REPORT_IF(texture_name == nullptr || *texture_name == '\0')) return nullptr;
  if (REPORT_IF(size.x <= 0 || size.y <= 0)) return nullptr;
  RenderObjClass* quad = Make_Named_Quad(texture_name, size);
  if (REPORT_IF(!quad)) return nullptr;
  auto window = RefPtr<DynamicIconWindow>::Adopt(new DynamicIconWindow(quad, size, flags));
  // From here the quad lives on the reference taken by Set_Render_Object, as the icon window adds
  // none of its own.
  quad->Release_Ref();
  return window;
}

// ---- toggle button ----

ToggleButtonDynamicWindow::ToggleButtonDynamicWindow(std::vector<RefPtr<RenderObjClass>> states, const Vector2& size,
                                                     GadgetCollectionInterface* collection, int flags)
    : DynamicRenderObjectWindow(flags), IconSize(size), Collection(collection), StateRenderObjects(std::move(states)) {
  // With no states the button gets no picture, gadget or connection, and GadgetId stays -1.
  if (REPORT_IF(StateRenderObjects.empty())) return;
  Set_Render_Object(StateRenderObjects[0].Peek());
  // Without a collection the button shows its first state and changes only through Set_State.
  if (Collection == nullptr) return;
  GadgetId = Collection->Next_ID();
  Gadget = new ToggleButtonGadget(this);
  Collection->Add_Gadget(Gadget, GadgetId, -2);
  // The destructor must undo both the gadget's registration and this connection. Collection is a
  // plain pointer, so it has to outlive the button.
  Get_Signal_Map().Connect<GadgetCollectionInterface>(Collection, this, &ToggleButtonDynamicWindow::On_Gadget_Event);
  Connected = true;
}

ToggleButtonDynamicWindow::~ToggleButtonDynamicWindow() {
  if (Gadget != nullptr) {
    // The gadget leaves the collection before it is destroyed, so the collection is never asked to
    // remove a dead pointer.
    if (Collection != nullptr) Collection->Remove_Gadget(Gadget);
    Destroy_Gadget(Gadget);
    Gadget = nullptr;
  }
  if (Connected) {
    Get_Signal_Map().Disconnect<GadgetCollectionInterface>(Collection, this, &ToggleButtonDynamicWindow::On_Gadget_Event);
  }
  StateRenderObjects.clear();
}

void ToggleButtonDynamicWindow::On_Gadget_Event(GadgetEvent* event, GadgetCollectionInterface* /*sender*/) {
  if (REPORT_IF(!event)) return;
  // The connection is to the whole collection, so clicks on other elements' gadgets arrive here
  // too and are told apart by id.
  if (event->Id != GadgetId || StateRenderObjects.empty()) return;
  // Wraps round after the last state: with three states, 0, 1, 2 is followed by 0.
  State = (State + 1) % static_cast<int>(StateRenderObjects.size());
  Replace_Render_Object(StateRenderObjects[static_cast<size_t>(State)].Peek());
  // The event lives on the stack, so listeners may use the pointer only during the call. State and
  // picture are already updated when they run.
  ToggleButtonStateEvent changed{State};
  Get_Signal_Map().Emit<ToggleButtonDynamicWindow>(this, &changed);
}

// Unlike a click, this sends no ToggleButtonStateEvent. An index out of range is reported and
// changes nothing.
void ToggleButtonDynamicWindow::Set_State(int state) {
  if (REPORT_IF(state < 0 || static_cast<size_t>(state) >= StateRenderObjects.size())) return;
  Replace_Render_Object(StateRenderObjects[static_cast<size_t>(state)].Peek());
  State = state;
}

RefPtr<ToggleButtonDynamicWindow> Create_Toggle_Window(const std::vector<std::string>& texture_names,
                                                       const Vector2& size, GadgetCollectionInterface* collection,
                                                       int flags) {
  if (REPORT_IF(size.x <= 0 || size.y <= 0)) return nullptr;
  std::vector<RefPtr<RenderObjClass>> quads;
  for (const std::string& name : texture_names) {
    if (REPORT_IF(name.empty())) return nullptr;
    RenderObjClass* quad = Make_Named_Quad(name, size);
    // One failed quad fails the whole button, which keeps state numbers equal to positions in
    // texture_names. Quads already made are released with the vector.
    if (REPORT_IF(!quad)) return nullptr;
    quads.push_back(RefPtr<RenderObjClass>::Adopt(quad));
  }
  if (REPORT_IF(quads.empty())) return nullptr;
  return RefPtr<ToggleButtonDynamicWindow>::Adopt(new ToggleButtonDynamicWindow(std::move(quads), size, collection, flags));
}

// ---- multi-line text ----

DynamicMultiLineTextWindow::DynamicMultiLineTextWindow(const char* font_name, FontSys* sample, const Vector2& min_size,
                                                       int flags)
    : DynamicWindowBase(flags), FontName(font_name), Sample(sample), MinSize(min_size) {
  if (Sample != nullptr) {
    Sample->Add_Ref();
    // Only the height matters: it becomes the line height that Wrap multiplies by the line count.
    // The width is discarded.
    float w = 0.0f;
    Sample->Get_Size_Scaled(w, CharacterHeight);
  }
  G_ASSERT(CharacterHeight > 0);
}

DynamicMultiLineTextWindow::~DynamicMultiLineTextWindow() {
  Drop_Lines();
  if (Sample != nullptr) Sample->Release_Ref();
}

void DynamicMultiLineTextWindow::Drop_Lines() {
  for (auto& line : Lines) {
    line->Remove_From_Scene();
    // A line that outlives this block must not keep a pointer to it, but a parent set by someone
    // else is left alone.
    if (line->Peek_Parent() == this) line->Clear_Parent();
  }
  Lines.clear();
}

void DynamicMultiLineTextWindow::Wrap(float width) {
  Drop_Lines();
  if (REPORT_IF(CharacterHeight <= 0)) return;
  // Measures with the sample's font, which was made from the same font name as the lines, so the
  // breaks fit what is drawn.
  SplitStringClass split(Sample != nullptr ? Sample->Peek_Font() : nullptr);
  split.Split(Text.c_str(), width, -1);
  LineCount = split.Get_Line_Count();
  const float needed = static_cast<float>(LineCount) * CharacterHeight;
  // The height only grows here. Three lines of 12 need 36, so a height of 30 becomes 36 and the
  // parent is told; going back to one line leaves 36 until Layout or Set_Min_Size sets another
  // value.
  if (needed > Size.y) {
    Size.y = needed;
    MinSize.y = needed;
    Invalidate();
  }
  for (int i = 0; i < LineCount; ++i) {
    RefPtr<DynamicTextWindow> line = Create_Text_Window(FontName.c_str(), split.Get_Line(i), Flags);
    // A line that can't be made is skipped, so Lines can hold fewer entries than LineCount.
    if (REPORT_IF(!line)) continue;
    // Set_Sort_Level and Add_To_Scene reached only the lines that existed then, so each new line
    // is given the remembered values.
    line->Set_Sort_Level(SortLevel);
    if (Scene != nullptr) line->Add_To_Scene(Scene);
    line->Set_Parent(this);
    Lines.push_back(line);
  }
}

void DynamicMultiLineTextWindow::Set_Text(const char* text) {
  Text = text != nullptr ? text : "";
  Dirty = true;
  // Wraps at once only if the block already has a width and height; otherwise the text waits for
  // Layout. The parent is told even when the height stays the same, which Wrap alone would not do.
  if (Size.y > 0) {
    if (Size.x > 0) Wrap(Size.x);
    if (Parent != nullptr) Parent->Child_Changed(*this);
  }
}

void DynamicMultiLineTextWindow::Set_Min_Size(const Vector2& size) {
  MinSize = size;
  Dirty = true;
  // Runs after MinSize is stored, so Wrap may replace the requested height with what the text
  // needs.
  if (Size.y > 0 && Size.x > 0) Wrap(Size.x);
  Invalidate();
}

void DynamicMultiLineTextWindow::Invalidate() {
  Dirty = true;
  if (Parent != nullptr) Parent->Child_Changed(*this);
}

void DynamicMultiLineTextWindow::Layout(const Vector2& position, const Vector2& size) {
  // Must be set before Wrap, which compares the needed height with Size.y and may enlarge it.
  Size = size;
  LayoutPosition = position;
  Wrap(size.x);
  float w = 0.0f, h = 0.0f;
  if (Sample != nullptr) Sample->Get_Size_Scaled(w, h);
  if (REPORT_IF(h <= 0)) return;
  for (size_t i = 0; i < Lines.size(); ++i) {
    // y points up, so lines go downwards by subtraction: from 100 with a height of 12 they start
    // at 100, 88 and 76.
    Lines[i]->Layout(Vector2(position.x, position.y - static_cast<float>(i) * h), Vector2(size.x, h));
  }
  // Cleared only after wrapping and placing the lines, since Wrap can set it again through
  // Invalidate.
  Dirty = false;
  // Wrap has just replaced the lines, and the new ones don't know the origin yet.
  for (auto& line : Lines) line->Set_Position(Origin);
}

DynamicWindowBox DynamicMultiLineTextWindow::Get_Bounding_Box() const {
  // LayoutPosition is the top left corner. With a zero origin, position (10, 100) and size (200,
  // 40) give centre (110, 80) and extent (100, 20).
  return {Vector3(Origin.x + LayoutPosition.x + Size.x * 0.5f, Origin.y + LayoutPosition.y - Size.y * 0.5f, 0.0f),
          Vector3(Size.x * 0.5f, Size.y * 0.5f, 0.0f)};
}

void DynamicMultiLineTextWindow::Add_To_Scene(SceneClass* scene) {
  if (Scene != nullptr) Remove_From_Scene();
  // Remembered even while there are no lines, so that Wrap can add later ones to the scene.
  Scene = scene;
  if (scene == nullptr) return;
  for (auto& line : Lines) line->Add_To_Scene(scene);
}

void DynamicMultiLineTextWindow::Remove_From_Scene() {
  for (auto& line : Lines) line->Remove_From_Scene();
  Scene = nullptr;
}

void DynamicMultiLineTextWindow::Set_Sort_Level(int level) {
  SortLevel = level;
  for (auto& line : Lines) line->Set_Sort_Level(level);
}

void DynamicMultiLineTextWindow::Set_Position(const Vector2& origin) {
  Origin = origin;
  for (auto& line : Lines) line->Set_Position(origin);
}

// A change in a line only marks the block dirty and isn't passed on to the parent.
void DynamicMultiLineTextWindow::Child_Changed(DynamicWindowBase& /*child*/) { Dirty = true; }

// The lines belong to Wrap and Drop_Lines, so removing children from outside is a programming
// error.
void DynamicMultiLineTextWindow::Clear_Children(bool /*recursive*/) { G_ASSERT(0); }

bool DynamicMultiLineTextWindow::Remove_Child(DynamicWindowBase* /*element*/) {
  G_ASSERT(0);
  return false;
}

RefPtr<DynamicMultiLineTextWindow> Create_Multi_Line_Text_Window(const char* font_name, const Vector2& min_size,
                                                                 int flags) {
  if (REPORT_IF(font_name == nullptr || *font_name == '\0')) return nullptr;
  // The sample exists only for measuring: it supplies the line height and the font for splitting,
  // and is never put into a scene here.
  FontSys* sample = new FontSys(font_name, nullptr, "W");
  auto window = RefPtr<DynamicMultiLineTextWindow>::Adopt(new DynamicMultiLineTextWindow(font_name, sample, min_size, flags));
  sample->Release_Ref();
  return window;
}

// ---- move handle ----

GadgetClass* Create_Move_Window(DynamicWindowInterface* ui) {
  if (REPORT_IF(!ui)) return nullptr;
  RenderObjClass* frame = ui->Get_Window_Frame();
  if (REPORT_IF(!frame)) return nullptr;
  GadgetClass* gadget = ui->Get_Window_Gadget();
  GadgetClass* handle = nullptr;
  // A missing gadget is tested here instead of returning early, so that the frame's reference is
  // released on this path too. An unset hook gives null without a report.
  if (!REPORT_IF(!gadget) && Move_Hook() != nullptr) handle = Move_Hook()(ui, frame, gadget);
  frame->Release_Ref();
  return handle;
}
