/*
 * Keeps chat on screen and in the log. Add_Message logs a text, stores it in the history and then
 * lets the current display show it. Displays form a stack whose last entry is the current one; the
 * bottom entry has no view, so the window cannot activate while it is current. Key commands and
 * the slider just change the history's Pending count: Think has the display apply it and
 * afterwards brings the slider into line. A pushed display needs Layout_Display before it passes
 * its size to the shared history.
 */
#include "app/Client/social/chatint.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/Client/interface/control_keys.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/gd_slider.h"
#include "app/Client/interface/text_gadget.h"
#include "app/Client/social/chatgadg.h"
#include "app/Client/social/usermsg.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"
#include "engine/core/scene.h"
#include "engine/math/aabox.h"

namespace {

constexpr const char* SCREEN_TEXT = "fc_chat.ini";

// One state serves the whole process. Tried tells a log not opened yet from one whose open failed,
// since File is -1 in both cases.
struct LogState {
  int File = -1;
  bool Tried = false;
  ChatInterface::LogTimeHook TimeHook = nullptr;
};
LogState& Log() {
  static LogState state;
  return state;
}

void Local_Time(std::tm& out) {
  if (Log().TimeHook != nullptr) {
    Log().TimeHook(out);
    return;
  }
  const std::time_t now = std::time(nullptr);
  localtime_r(&now, &out);
}

// write may take fewer bytes than it was given, so the loop goes on from the first byte not yet
// written. A result of zero also counts as failure, because it brings the loop no nearer to its
// end.
bool Write_All(int file, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(file, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// asctime's text, made without the C library's shared buffer (the same in every locale).
std::string Asctime_Text(const std::tm& t) {
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[64];
  // The width in %3d supplies the blank after the month: day 5 gives "Jan  5", day 15 gives "Jan
  // 15". The clamps keep an out-of-range weekday or month from a time hook inside the tables.
  std::snprintf(text, sizeof(text), "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", days[std::clamp(t.tm_wday, 0, 6)],
                months[std::clamp(t.tm_mon, 0, 11)], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 1900 + t.tm_year);
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Displays

ChatDisplayClass::ChatDisplayClass(ChatInterface* owner, ViewClass* view) : Owner(owner) {
  // View is set only when the view has an interface scene, so a non-null View implies a Scene on
  // which this display holds a reference.
  if (view != nullptr) {
    Scene = view->Get_Interface_Scene();
    if (Scene != nullptr) {
      Scene->Add_Ref();
      View = view;
    }
  }
}

ChatDisplayClass::~ChatDisplayClass() {
  if (Scene != nullptr) Scene->Release_Ref();
}

void ChatDisplayClass::Set_Hidden(bool hidden) {
  Hidden = hidden;
  if (Slider != nullptr) Slider->Set_Hidden(hidden);
}

Font32BitClass* ChatDisplayClass::Peek_Font() {
  // A single empty font, made at the first call and kept for the whole run, so callers get a
  // non-null font even from a display without text.
  static Font32BitClass* empty = new Font32BitClass();
  return empty;
}

// Update_Rect and Peek_Font are virtual, so each kind of display brings its own rectangle and
// font. Relayout comes last because it hands on the Rows and Width worked out here.
void ChatDisplayClass::Layout() {
  Font32BitClass* font = Peek_Font();
  if (font == nullptr) return;
  Update_Rect();
  LayoutRect = Source;
  Rows = 1;
  const float h = Source.Top - Source.Bottom;
  if (h > 0.0f) {
    const float line = font->Get_Char_Height_Scaled(480.0f);
    const float n = line > 0.0f ? h / line : 0.0f;
    // h / n is the height of one line. With h 96 and a line of 12, n is 8, the bottom rises by 12
    // and Rows becomes 8. A rectangle lower than one line stays whole and counts as one row.
    if (n >= 1.0f) {
      LayoutRect.Bottom += h / n;
      Rows = static_cast<int>(n);
    }
  }
  TextX = LayoutRect.Left;
  TextY = LayoutRect.Bottom;
  Width = static_cast<int>(LayoutRect.Right - LayoutRect.Left);
  Relayout();
}

ChatLineDisplayClass::ChatLineDisplayClass(ChatInterface* owner, ViewClass* view) : ChatDisplayClass(owner, view) {
  if (Scene != nullptr) TextWindow = new TextWindowClass(Source, 0, Scene);
  TextLine = new FontSys("Chat_Line", nullptr, " ");
  TextLine->Set_Sort_Level(2);
  TextLine->Set_Color(Vector3(1.0f, 1.0f, 1.0f));
}

// The base destructor releases the scene after this body has run, so the scene is still held while
// the typed line leaves it.
ChatLineDisplayClass::~ChatLineDisplayClass() {
  delete TextWindow;
  if (TextLine != nullptr) {
    if (TextLine->Is_In_Scene()) TextLine->Remove();
    TextLine->Release_Ref();
  }
}

void ChatLineDisplayClass::Activate() {
  if (View != nullptr) {
    Relayout();
    // Makes the next Update fill the window again from the history, which may have grown while
    // this display was inactive.
    Dirty = true;
  }
  ChatDisplayClass::Activate();
}

void ChatLineDisplayClass::Deactivate() {
  if (TextLine != nullptr && TextLine->Is_In_Scene()) TextLine->Remove();
}

void ChatLineDisplayClass::Update() {
  ChatGadgetClass* typing = Owner->Get_Typing_Gadget();
  // ChatEnabled remembers the typing state of the last update, so the typed line enters or leaves
  // the scene once per change and not every frame.
  if ((typing != nullptr) != ChatEnabled) {
    ChatEnabled = typing != nullptr;
    Relayout();
  }
  if (typing != nullptr && typing->Take_Changed() && TextLine != nullptr) {
    // The prompt and text fitted left of the typed line's start, the caret kept visible.
    char text[512] = {};
    int caret = 0;
    typing->Get_Display_String(text, sizeof(text), &caret);
    // The room left from the typed line's start to the right edge: with Width 320, a left edge of
    // -160 and TextX -120 it is 280.
    const float width = static_cast<float>(Width) - (TextX - LayoutRect.Left);
    const char* shown = Clip_Text_To_Width(text, width, Peek_Font(), &caret);
    TextLine->Change_Text(shown, 0);
    TextLine->Set_Position(Vector3(TextX, TextY, 0.0f));
  }
  if (Hidden || TextWindow == nullptr) return;
  UserMessageListClass* history = Owner->Peek_History();
  // Apply_Scroll stands first so that it runs even when Dirty is set; the other way round, the
  // short-circuit would skip the waiting scroll steps for that frame.
  if (history->Apply_Scroll() != 0 || Dirty) {
    TextWindow->Fill(history);
    Dirty = false;
  }
  TextWindow->Build_Step();
}

void ChatLineDisplayClass::Relayout() {
  // A display not yet laid out (width -1) leaves the shared history alone: its empty size would wrap
  // every line anew and mark each one as scrolled out, and the first layout sets the size anyway.
  if (Width >= 0) Owner->Peek_History()->Set_Size(Rows, Width, Peek_Font());
  if (TextWindow != nullptr) TextWindow->Set_Rect(Source, Rows);
  if (ChatEnabled && View != nullptr) {
    if (TextLine != nullptr && !TextLine->Is_In_Scene() && Scene != nullptr) TextLine->Add(Scene);
  } else if (TextLine != nullptr && TextLine->Is_In_Scene()) {
    TextLine->Remove();
  }
}

// A hidden window can skip new messages: they are in the history, and showing the window again
// sets Dirty, which refills it.
void ChatLineDisplayClass::Refresh() {
  if (!Hidden && TextWindow != nullptr) TextWindow->Update_Newest(Owner->Peek_History());
}

void ChatLineDisplayClass::Set_Hidden(bool hidden) {
  ChatDisplayClass::Set_Hidden(hidden);
  if (hidden) {
    if (TextWindow != nullptr) TextWindow->Clear();
  } else {
    Dirty = true;
  }
}

bool ChatLineDisplayClass::Handle_Command(const char* text) {
  struct Command {
    const char* Literal;
    void (TextWindowClass::*Set)(int);
  };
  // Matched by prefix: "/chat render 40" passes 40 to Set_Render_Budget, and "/chat render" alone
  // passes 0.
  static const Command commands[] = {
      {"/chat render", &TextWindowClass::Set_Render_Budget},
      {"/chat extra", &TextWindowClass::Set_Extra_Lines},
      {"/chat build", &TextWindowClass::Set_Build_Budget},
  };
  if (text == nullptr || TextWindow == nullptr) return false;
  for (const Command& c : commands) {
    const size_t n = std::strlen(c.Literal);
    if (std::strncmp(text, c.Literal, n) != 0) continue;
    // The number follows the literal and one more character.
    const int value = std::strlen(text) > n ? std::atoi(text + n + 1) : 0;
    (TextWindow->*c.Set)(value);
    return true;
  }
  return false;
}

Font32BitClass* ChatLineDisplayClass::Peek_Font() {
  if (TextLine == nullptr || TextLine->Peek_Font() == nullptr) {
    G_Assert_Failed("TextLine && TextLine->Peek_Font32Ptr()", TESS_SOURCE_NAME, __LINE__);
    return ChatDisplayClass::Peek_Font();
  }
  return TextLine->Peek_Font();
}

// Takes a reference on each model part that is given, and the destructor drops the same ones.
// Second and TextObject may be null.
ChatViewportDisplayClass::ChatViewportDisplayClass(ChatInterface* owner, ViewClass* view, RenderObjClass* viewport,
                                                   RenderObjClass* second, RenderObjClass* text_object)
    : ChatLineDisplayClass(owner, view), Viewport(viewport), Second(second), TextObject(text_object) {
  G_ASSERT(Viewport);
  for (RenderObjClass* object : {Viewport, Second, TextObject})
    if (object != nullptr) object->Add_Ref();
}

ChatViewportDisplayClass::~ChatViewportDisplayClass() {
  for (RenderObjClass* object : {Viewport, Second, TextObject})
    if (object != nullptr) object->Release_Ref();
}

void ChatViewportDisplayClass::Set_Hidden(bool hidden) {
  ChatLineDisplayClass::Set_Hidden(hidden);
  if (Second != nullptr) Second->Set_Hidden(hidden);
}

// Centres the rectangle on the part's position and leaves a margin of 5 on each side. With
// position x 100 and extent 55, Left is 50 and Right is 150.
void ChatViewportDisplayClass::Update_Rect() {
  if (Viewport == nullptr) return;
  const Vector3 position = Viewport->Get_Position();
  const AlignedBoxClass& box = Viewport->Get_Bounding_Box();
  const float ex = box.Extent.x, ey = box.Extent.y;
  Source.Left = position.x - (ex - 5.0f);
  Source.Right = Source.Left + 2.0f * (ex - 5.0f);
  Source.Top = position.y + (ey - 5.0f);
  Source.Bottom = Source.Top - 2.0f * (ey - 5.0f);
}

void ChatViewportDisplayClass::Layout() {
  // The base layout sets TextX and TextY from the rectangle, so the text object's position has to
  // be written after it.
  ChatDisplayClass::Layout();
  if (TextObject != nullptr) {
    const Vector3 position = TextObject->Get_Position();
    TextX = position.x;
    TextY = position.y;
  }
}

// ---------------------------------------------------------------------------------------------
// The chat display

ChatInterface::ChatInterface(SpaceClientClass* owner) : InterfaceClass(static_cast<void*>(owner)), Owner(owner) {
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Load_Ini(SCREEN_TEXT);
  History = new UserMessageListClass(HISTORY_LINES);
  DisplayStack.reserve(2);
  // The base display is entry 0 for the whole life of this object, so DisplayStack.back() is valid
  // whenever Display is set from it.
  Display = new ChatDisplayClass(this);
  DisplayStack.push_back(Display);
}

ChatInterface::~ChatInterface() {
  // Pushed displays are expected to be gone by now, leaving the base display alone. Whatever is
  // left in the stack is deleted before the history it draws from.
  G_ASSERT(DisplayStack.size() == 1);
  G_ASSERT(!DisplayStack.empty() && Display == DisplayStack[0]);
  if (Display != nullptr) Display->Set_Hidden(true);
  InterfaceClass::Set_View(nullptr, false);
  for (ChatDisplayClass* display : DisplayStack) delete display;
  DisplayStack.clear();
  Display = nullptr;
  delete History;
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(SCREEN_TEXT);
}

void ChatInterface::Set_Log_Time_Hook(LogTimeHook hook) { Log().TimeHook = hook; }

void ChatInterface::Close_Log() {
  if (Log().File >= 0) ::close(Log().File);
  Log().File = -1;
  Log().Tried = false;
}

void ChatInterface::Write_Log(const char* text) {
  LogState& log = Log();
  std::tm now{};
  Local_Time(now);
  if (!log.Tried) {
    // Set before the open, so a failed open is neither tried nor reported again until Close_Log
    // resets it.
    log.Tried = true;
    log.File = ::open(LOG_NAME, O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (log.File < 0) {
      Fail_If_Reported("chat.log cannot be opened: nothing is logged", TESS_SOURCE_NAME, __LINE__);
      return;
    }
    Write_All(log.File, "\r\n\r\nLog Started at: " + Asctime_Text(now) + "\r\n");
  }
  if (log.File < 0) return;
  char head[32];
  // Lines written while the chat window is inactive start with "**", others with two blanks.
  // Numbers are padded with blanks, so 9:05:03 is logged as " 9: 5: 3".
  std::snprintf(head, sizeof(head), "%s%2d:%2d:%2d  ", Is_Active() ? "  " : "**", now.tm_hour, now.tm_min,
                now.tm_sec);
  Write_All(log.File, std::string(head) + text + "\r\n");
}

void ChatInterface::Add_Message(const float* colour, const char* text) {
  if (text == nullptr || text[0] == '\0') return;
  Write_Log(text);
  History->Add_Message(Display != nullptr ? Display->Peek_Font() : nullptr, colour, text);
  if (Display != nullptr) Display->Refresh();
}

void ChatInterface::Show_Current() {
  if (DisplayStack.size() > 1 && Display->Get_View() != nullptr) {
    InterfaceClass::Set_View(Display->Get_View(), true);
  } else {
    InterfaceClass::Set_View(nullptr, false);
  }
  // The hidden state is applied last, since activating a display clears its Hidden flag. Using
  // WindowHidden here keeps a window the player switched off hidden when the display changes.
  Display->Set_Dirty();
  Display->Set_Hidden(WindowHidden);
}

ChatDisplayClass* ChatInterface::Push_Display(ViewClass* view, RenderObjClass* viewport, RenderObjClass* second,
                                              RenderObjClass* text_object) {
  ChatDisplayClass* display = nullptr;
  if (view == nullptr) {
    display = new ChatDisplayClass(this);
  } else if (viewport == nullptr) {
    display = new ChatLineDisplayClass(this, view);
  } else {
    display = new ChatViewportDisplayClass(this, view, viewport, second, text_object);
  }
  // The old display is hidden and its view detached while Display still points to it, because
  // Deactivate works on Display. The stack owns the new display; the caller gives the returned
  // pointer to Remove_Display.
  if (Display != nullptr) Display->Set_Hidden(true);
  InterfaceClass::Set_View(nullptr, false);
  DisplayStack.push_back(display);
  Display = display;
  Show_Current();
  return display;
}

void ChatInterface::Remove_Display(ChatDisplayClass* display, bool was_current) {
  auto it = std::find(DisplayStack.begin(), DisplayStack.end(), display);
  // The base display stays while the chat display lives.
  if (it == DisplayStack.end() || it == DisplayStack.begin()) return;
  const bool current = display == Display;
  if (current) {
    display->Set_Hidden(true);
    if (Is_Active()) display->Deactivate();
    InterfaceClass::Set_View(nullptr, false);
  }
  DisplayStack.erase(it);
  delete display;
  // Display is the last entry at all times, so removing one further down leaves it unchanged.
  // Passing was_current forces the remaining display to be shown again even then.
  Display = DisplayStack.back();
  if (current || was_current) Show_Current();
}

void ChatInterface::Hide_Display() {
  if (Display != nullptr) Display->Set_Hidden(true);
  InterfaceClass::Set_View(nullptr, false);
}

void ChatInterface::Layout_Display() {
  if (Display != nullptr) Display->Layout();
}

bool ChatInterface::Is_Display_Hidden() const { return Display == nullptr || Display->Is_Hidden(); }

void ChatInterface::Set_Display_Slider(ChatDisplayClass* display, GadgetSlider* slider) {
  if (display == nullptr) return;
  display->Set_Slider(slider);
  if (slider != nullptr) slider->Set_Hidden(display->Is_Hidden());
}

void ChatInterface::Sync_Slider() {
  if (Display == nullptr) {
    G_Assert_Failed("Display", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  GadgetSlider* slider = Display->Peek_Slider();
  if (slider == nullptr) return;
  // With Count 40, Rows 8, Shown 8 and Offset 0, total is 48 and top is 32. A larger Offset,
  // meaning scrolled further back, makes top smaller.
  const int total = History->Count() + History->Rows;
  const int top = History->Count() - History->Shown - History->Offset;
  SliderTop = top;
  if (total != SliderTotal) {
    // Compares with the old total, before it is replaced: a slider that stood at the end follows
    // new messages, while one the player moved back is not pulled down.
    const bool at_end = SliderTotal >= 0 && static_cast<int>(slider->Get_Value()) >= SliderTotal - History->Shown;
    SliderTotal = total;
    slider->Set_Range(static_cast<float>(total), static_cast<float>(History->Shown), true);
    if (at_end) slider->Set_Value(static_cast<float>(total), true);
  } else if (top != static_cast<int>(slider->Get_Value())) {
    slider->Set_Value(static_cast<float>(top), false);
  }
  slider->Set_Hidden(Display->Is_Hidden());
}

void ChatInterface::Scroll_From_Slider() {
  if (Display == nullptr) {
    G_Assert_Failed("Display", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  // SliderTop is the position from the last Sync_Slider. Dragging from 32 to 30 adds 2 to Pending,
  // the same direction as two scroll-up commands.
  if (GadgetSlider* slider = Display->Peek_Slider()) History->Pending += SliderTop - static_cast<int>(slider->Get_Value());
}

ChatGadgetClass* ChatInterface::Get_Typing_Gadget() const {
  return ChatGadget != nullptr && ChatGadget->Is_Typing() ? ChatGadget : nullptr;
}

void ChatInterface::Start_Chat(bool check_target) {
  if (ChatGadget != nullptr) ChatGadget->Start_Chat(check_target);
}

bool ChatInterface::Handle_Chat_Command(const char* text) {
  if (text == nullptr || std::strncmp(text, "/chat", 5) != 0) return false;
  // The history gets the first try, and the display sees just what the history did not take.
  if (History->Handle_Chat_Command(text)) return true;
  return Display != nullptr && Display->Handle_Command(text);
}

void ChatInterface::Activate() {
  if (Is_Active() || Display == nullptr || Display->Get_View() == nullptr) return;
  // The window activates before its display, and Deactivate runs in the reverse order.
  InterfaceClass::Activate();
  Display->Activate();
}

void ChatInterface::Deactivate() {
  if (!Is_Active() || Display == nullptr || Display->Get_View() == nullptr) return;
  Display->Deactivate();
  InterfaceClass::Deactivate();
}

void ChatInterface::Think() {
  if (!Is_Active() || Display == nullptr) return;
  // Update applies the pending scroll, so the slider has to be read and set after it, or it would
  // lag a frame behind.
  Display->Update();
  Sync_Slider();
}

bool ChatInterface::Handle_Command(uint32_t command) {
  if (!Is_Active()) return false;
  switch (command) {
    // A page is the current number of rows. Steps add up in Pending until the display's next
    // visible update, so several key presses in one frame all count.
    case COMMAND_PAGE_UP: History->Pending += History->Rows; return true;
    case COMMAND_PAGE_DOWN: History->Pending -= History->Rows; return true;
    case COMMAND_SCROLL_UP: History->Pending += 1; return true;
    case COMMAND_SCROLL_DOWN: History->Pending -= 1; return true;
    case COMMAND_TOGGLE_WINDOW:
      WindowHidden = !WindowHidden;
      if (Display != nullptr) Display->Set_Hidden(WindowHidden);
      return true;
    default: return false;
  }
}

namespace {
// The order must follow the command numbers, because Add_Control_Keys files entry i under
// COMMAND_PAGE_UP + i: entry 4 becomes 104, COMMAND_TOGGLE_WINDOW.
constexpr const char* CHAT_KEYS[] = {"Chat Page Up", "Chat Page Down", "Scroll Chat Up", "Scroll Chat Down",
                                     "Toggle Chat Window"};
}

void ChatInterface::Add_Control_Keys(ControlKeysManager* manager) {
  if (manager == nullptr) {
    Fail_If_Reported("!manager", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  for (uint32_t i = 0; i < 5; ++i) manager->Add_User_Keys(this, CHAT_KEYS[i], COMMAND_PAGE_UP + i, 0);
}

void ChatInterface::Remove_Control_Keys(ControlKeysManager* manager) {
  if (manager == nullptr) {
    Fail_If_Reported("!manager", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  for (const char* key : CHAT_KEYS) manager->Remove_Restore_Keys(this, key, 0);
}
