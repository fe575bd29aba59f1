#pragma once
// The chat display: the part of the in-space HUD that shows chat. It owns the chat message history and
// a stack of displays, each of which draws the history somewhere on screen (the base display draws
// nothing; a chat line display draws into a view's interface scene; a viewport display takes its
// rectangle from a model part, such as the chat panel's text box). Every text the session shows in the
// chat window arrives through Add_Message, which also writes it to "chat.log".
//
// "chat.log" is opened once a run, for appending, readable by its owner only (it holds private tells);
// when it cannot be opened nothing is logged and the failure is reported once.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "app/Client/interface/interface_view.h"
#include "app/Client/social/textwin.h"

class ChatGadgetClass;
class ChatInterface;
class Font32BitClass;
class GadgetSlider;
class RenderObjClass;
class SceneClass;
class SpaceClientClass;
class UserMessageListClass;
class ViewClass;

class ChatDisplayClass {
 public:
  explicit ChatDisplayClass(ChatInterface* owner, ViewClass* view = nullptr);
  virtual ~ChatDisplayClass();
  ChatDisplayClass(const ChatDisplayClass&) = delete;
  ChatDisplayClass& operator=(const ChatDisplayClass&) = delete;

  virtual void Activate() { Hidden = false; }
  virtual void Deactivate() {}
  virtual void Update() {}
  virtual void Relayout() {}
  virtual void Refresh() {}
  virtual void Set_Hidden(bool hidden);
  virtual bool Handle_Command(const char* /*text*/) { return false; }
  virtual Font32BitClass* Peek_Font();
  virtual void Layout();
  virtual void Update_Rect() {}

  ViewClass* Get_View() const { return View; }
  SceneClass* Peek_Scene() const { return Scene; }
  bool Is_Hidden() const { return Hidden; }
  void Set_Dirty() { Dirty = true; }
  void Set_Slider(GadgetSlider* slider) { Slider = slider; }
  GadgetSlider* Peek_Slider() const { return Slider; }
  int Get_Rows() const { return Rows; }
  int Get_Width() const { return Width; }
  const TextWindowClass::Rect& Get_Source_Rect() const { return Source; }
  const TextWindowClass::Rect& Get_Layout_Rect() const { return LayoutRect; }
  float Get_Text_X() const { return TextX; }
  float Get_Text_Y() const { return TextY; }
  void Set_Source_Rect(const TextWindowClass::Rect& rect) { Source = rect; }

 protected:
  ChatInterface* Owner;
  ViewClass* View = nullptr;
  SceneClass* Scene = nullptr;  // one reference
  bool ChatEnabled = false;
  bool Dirty = true;
  bool Hidden = false;
  TextWindowClass::Rect Source{-160.0f, 192.0f, 160.0f, 95.99999f};
  TextWindowClass::Rect LayoutRect{-160.0f, 192.0f, 160.0f, 95.99999f};
  int Width = -1;
  int Rows = 0;
  float TextX = 0.0f;
  float TextY = 0.0f;
  GadgetSlider* Slider = nullptr;  // not owned
};

class ChatLineDisplayClass : public ChatDisplayClass {
 public:
  ChatLineDisplayClass(ChatInterface* owner, ViewClass* view);
  ~ChatLineDisplayClass() override;

  void Activate() override;
  void Deactivate() override;
  void Update() override;
  void Relayout() override;
  void Refresh() override;
  void Set_Hidden(bool hidden) override;
  bool Handle_Command(const char* text) override;
  Font32BitClass* Peek_Font() override;

  TextWindowClass* Peek_Text_Window() const { return TextWindow; }
  FontSys* Peek_Text_Line() const { return TextLine; }

 protected:
  TextWindowClass* TextWindow = nullptr;
  FontSys* TextLine = nullptr;
};

class ChatViewportDisplayClass : public ChatLineDisplayClass {
 public:
  ChatViewportDisplayClass(ChatInterface* owner, ViewClass* view, RenderObjClass* viewport, RenderObjClass* second,
                           RenderObjClass* text_object);
  ~ChatViewportDisplayClass() override;
  void Set_Hidden(bool hidden) override;
  void Layout() override;
  void Update_Rect() override;

 private:
  RenderObjClass* Viewport = nullptr;
  RenderObjClass* Second = nullptr;
  RenderObjClass* TextObject = nullptr;
};

class ChatInterface : public InterfaceClass {
 public:
  enum : uint32_t {
    COMMAND_PAGE_UP = 100,
    COMMAND_PAGE_DOWN = 101,
    COMMAND_SCROLL_UP = 102,
    COMMAND_SCROLL_DOWN = 103,
    COMMAND_TOGGLE_WINDOW = 104,
  };
  static constexpr int HISTORY_LINES = 100;
  static constexpr const char* LOG_NAME = "chat.log";

  // The owner is also the object the window's control keys are filed under.
  explicit ChatInterface(SpaceClientClass* owner);

  // Shows and logs one text in the colour (three floats); an empty text does nothing.
  void Add_Message(const float* colour, const char* text);
  ChatDisplayClass* Push_Display(ViewClass* view, RenderObjClass* viewport, RenderObjClass* second,
                                 RenderObjClass* text_object);
  void Remove_Display(ChatDisplayClass* display, bool was_current);
  void Hide_Display();
  void Layout_Display();
  bool Is_Display_Hidden() const;
  void Set_Display_Slider(ChatDisplayClass* display, GadgetSlider* slider);
  void Sync_Slider();
  void Scroll_From_Slider();
  // The "/chat" commands of the history and the current display; false for any other text.
  bool Handle_Chat_Command(const char* text);
  // The chat entry whose typed line the displays show (not owned).
  void Set_Entry(ChatGadgetClass* entry) { ChatGadget = entry; }
  // The chat entry while it is typing, else null.
  ChatGadgetClass* Get_Typing_Gadget() const;
  void Start_Chat(bool check_target);

  void Activate() override;
  void Deactivate() override;
  void Think() override;
  bool Handle_Command(uint32_t command) override;
  void Add_Control_Keys(ControlKeysManager* manager) override;
  void Remove_Control_Keys(ControlKeysManager* manager) override;

  UserMessageListClass* Peek_History() const { return History; }
  ChatDisplayClass* Peek_Display() const { return Display; }
  int Get_Display_Count() const { return static_cast<int>(DisplayStack.size()); }
  bool Is_Window_Hidden() const { return WindowHidden; }
  SpaceClientClass* Get_Owner() const { return Owner; }

  // The local time a log line is stamped with (tests fix it); null restores the clock.
  using LogTimeHook = void (*)(std::tm& out);
  static void Set_Log_Time_Hook(LogTimeHook hook);
  // Closes the log so that the next message opens it again with a new header (a new run of the program).
  static void Close_Log();

 protected:
  ~ChatInterface() override;

 private:
  void Show_Current();
  void Write_Log(const char* text);

  SpaceClientClass* Owner;
  ChatGadgetClass* ChatGadget = nullptr;
  std::vector<ChatDisplayClass*> DisplayStack;
  ChatDisplayClass* Display = nullptr;
  UserMessageListClass* History = nullptr;
  bool WindowHidden = false;
  int SliderTop = 0;
  int SliderTotal = -1;
};
