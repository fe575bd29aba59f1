#pragma once
// FontSys: one string of screen text as a render object. The string is drawn by its bitmap font
// into a text texture; the text is shown as quads of that texture (justified, clipped to a
// rectangle and a text window, coloured, with an optional shadow copy and underline). Each object
// keeps its own copy of the screen-text entry it was made from, so effects, colours, sounds and
// layout change per object.
//
// Layout space: 640 x 480 units, origin at the screen centre, y up. The text window is in pixels of
// the rendered string. Colours and alpha are 0..1; clocks are milliseconds of the frame time.
//
// Once a frame (Render, or Update_Text(true)) the clocks advance, the anchor becomes the transform's
// translation and the effect step runs (text_effects.cpp): up to four effects of the current phase
// (0 on, 1 constant, 2 off; other phases are finished and draw nothing), and those of the mouse-over,
// click and triggered lists. The quads are rebuilt (text_geometry.cpp) only when something changed.
//
// Drawing: the quads are handed to a draw hook, which the mesh renderer installs; without one a
// text is updated but draws nothing.

#include <cstdint>
#include <string>
#include <vector>

#include "app/Client/interface/font_database.h"
#include "app/Client/interface/font_texture.h"
#include "app/Client/interface/text_entry.h"
#include "engine/core/rendobj.h"
#include "engine/device/frame_motion.h"
#include "engine/math/vector3.h"

class FontSys;

// One vertex of a text quad in layout units (z 0), its texture coordinates and its colour as
// 0xAARRGGBB.
struct TextVertexClass {
  float X = 0.0f, Y = 0.0f, Z = 0.0f;
  float U = 0.0f, V = 0.0f;
  uint32_t Color = 0;
};

// Four vertices: (left, lower), (right, lower), (left, upper), (right, upper); two triangles.
struct TextQuadClass {
  TextureClass* Texture = nullptr;  // not referenced: the text's own texture
  TextVertexClass Vertex[4];
};

class FontSys : public RenderObjClass {
 public:
  static constexpr int CLASSID_FONTSYS = 0x1000D;
  static constexpr int MAX_EFFECTS = TextEntryClass::MAX_EFFECTS;
  static constexpr int MAX_LETTERS = 255;
  static constexpr int MAX_PRINTF = 255;
  enum { JUSTIFY_TOP = 1, JUSTIFY_BOTTOM = 2, JUSTIFY_LEFT = 3, JUSTIFY_RIGHT = 4 };
  enum { ATTACHED = 1, ATTACH_NOT_FOUND = 2 };
  enum { END_RESTART = 0, END_HIDE = 1, END_REMOVE = 2 };
  // Effect types and directions of the effect definitions.
  enum {
    PULSE = 1, BLINK, ROTATE, FADE, RANDLETTER, LETTER, SCROLL, MOVE, SCALE, WIPE, GLOW, DROP, STAY, SHAKE,
    TOGGLE, REVERT, SCROLL_REVERT, CYCLE, SWITCH, STRETCH, EFFECT_TYPE_COUNT = STRETCH
  };
  enum { DIR_UP = 1, DIR_DOWN, DIR_LEFT, DIR_RIGHT, DIR_RANDOM };
  enum { LIST_ON, LIST_CONST, LIST_OFF, LIST_OVER, LIST_CLICK, LIST_TRIGGERED, LIST_COUNT };

  // Draws the built quads with the transform (its translation already snapped to pixel centres).
  using DrawHookType = void (*)(FontSys& text, const Matrix3x4& transform);
  static DrawHookType Set_Draw_Hook(DrawHookType hook);
  static DrawHookType Get_Draw_Hook();

  // From the font database's entry of that name (a new entry's defaults when there is none).
  FontSys(const char* entry_name, RenderObjClass* owner, const char* text);
  // From a copy of an entry.
  FontSys(const TextEntryClass& entry, RenderObjClass* owner, const char* text);
  ~FontSys() override;
  FontSys(const FontSys&) = delete;
  FontSys& operator=(const FontSys&) = delete;

  // ---- render object ----
  int Class_ID() const override { return CLASSID_FONTSYS; }
  const char* Get_Name() const override { return "FontSys"; }
  void Render(RenderContextClass& context) override;
  void Set_Container(RenderObjClass* container) override;
  void Set_Transform(const Matrix3x4& m) override;
  void Set_Position(const Vector3& position) override;
  void Get_Local_Bounding_Sphere(SphereClass& sphere) const override;
  void Get_Local_Bounding_Box(AlignedBoxClass& box) const override;
  void Set_Hidden(bool on) override;
  int Get_Sort_Level() const override { return SortLevel; }
  void Set_Sort_Level(int level) override { SortLevel = level; }
  bool Is_Complete() override { return Complete; }

  // ---- text ----
  // Mode 0 replaces the string at once; 1 restarts the look and the on effects; any other mode
  // waits for the off effects when there are any. Null or "" shows " ".
  void Change_Text(const char* text, int mode);
  void Change_Text_Printf(int mode, const char* format, ...);
  const char* Get_Text() const { return Shown.c_str(); }
  const TextEntryClass& Get_Entry() const { return Entry; }
  void Use_Alt_Font(int index);
  void Use_Alt_Color(int flag);
  // Current and target colour become the colour, and the current alpha returns to the target's.
  void Set_Color(const Vector3& color);
  int Get_Alt_Color() const { return AltColorFlag; }
  void Restart_Effects(int phase);
  void Set_Clip_Rect(int left, int top, int right, int bottom);
  void Set_Glyph_Scale(float factor);
  void Set_Size_Limits(float x, float y);
  void Set_Underline(bool on);
  void Set_Effect_Hold(bool on);
  bool Is_Effect_Finished() const;
  void Get_Size_640x480(float& width, float& height) const;
  void Get_Size_Scaled(float& width, float& height) const;
  Vector3 Get_Text_Rect() const;
  void Suppress(bool flag);
  void Update_Attachment();
  void Remove_And_Release();
  // The per-frame update (clocks, anchor, effects) when per_frame is set, then the rebuild check.
  void Update_Text(bool per_frame);
  // True while the text's look may still change by itself: it waits to show, an effect of its lists
  // moves on the clock (pulse, blink, cycle, shake, a turning that never ends, a timed stay, an effect
  // that has not reached its end), or its look changed within the last few drawn frames. The per-frame
  // update tells the frame's motion (FrameMotionClass) while it is so.
  bool Is_Moving() const;
  uint32_t Get_Blend_Shader() const;

  // ---- effect step (text_effects.cpp) ----
  void Apply_Effect(const TextEffectClass* effect);
  bool Is_Mouse_Over();
  // Off for texts whose owner does its own hover test.
  void Set_Mouse_Over_Enabled(bool on) { MouseOverEnabled = on; }
  bool Is_Clicked();
  void Update_Effect_Counters();
  void Reset_Effect(const TextEffectClass* effect);

  // ---- set by the text sets and screens ----
  void Set_Wait_Delay(int ms) { WaitDelay = ms; }
  void Set_Line(int number, int count) {
    LineNumber = number;
    LineCount = count;
  }
  void Set_Scroll_Limit(float y) { ScrollLimit = y; }
  void Set_Base_Position(const Vector3& p) {
    BasePosition = p;
    CurrentPosition = p;
    Mark_Changed();
  }
  // Vertical (JUSTIFY_TOP, JUSTIFY_BOTTOM) and horizontal (JUSTIFY_LEFT, JUSTIFY_RIGHT) justification.
  void Set_Justify(int vertical, int horizontal) {
    Entry.Justify[0] = vertical;
    Entry.Justify[1] = horizontal;
    Mark_Changed();
  }
  void Set_Absolute_Position(bool on, const Vector3& anchor = Vector3(0, 0, 0)) {
    AbsolutePosition = on;
    AbsoluteAnchor = anchor;
  }
  // A text of a 3D scene: its transform places it in the scene, seen through the scene's camera, and its
  // letters measure the text scale times their pixels in scene units. Otherwise (the default) a text
  // draws flat in layout units over the render target.
  void Set_Scene_Space(bool on) { SceneSpace = on; }
  bool Is_Scene_Space() const { return SceneSpace; }
  uint8_t Selected = 0;
  int EndAction = END_RESTART;

  // ---- read-outs (tests, screens, the draw hook) ----
  const std::vector<TextQuadClass>& Get_Quads() const { return Quads; }
  const Vector3& Get_Anchor() const { return Anchor; }
  int Get_Phase() const { return Phase; }
  bool Is_Shown_Flag() const { return ShownFlag; }
  bool Is_Blank() const { return Blank; }
  bool Has_Ellipsis() const { return Ellipsis; }
  int Get_Attach_State() const { return AttachState; }
  float Get_Alpha() const { return Current[3]; }
  const float* Get_Current_Color() const { return Current; }
  const float* Get_Target_Color() const { return Target; }
  float Get_Glyph_Scale() const { return GlyphScale; }
  float Get_Font_Scale() const { return FontScale; }
  float Get_Squash() const { return Squash; }
  float Get_Alpha_Factor() const { return AlphaFactor; }
  void Set_Alpha_Factor(float factor) {
    AlphaFactor = factor;
    Mark_Changed();
  }
  const Vector3& Get_Current_Position() const { return CurrentPosition; }
  const Vector3& Get_Base_Position() const { return BasePosition; }
  const Vector3& Get_Effect_Offset() const { return EffectOffset; }
  void Get_Text_Window(int& left, int& right, int& top, int& bottom) const {
    left = WindowLeft;
    right = WindowRight;
    top = WindowTop;
    bottom = WindowBottom;
  }
  void Get_Clip_Rect(int& left, int& top, int& right, int& bottom) const {
    left = ClipLeft;
    top = ClipTop;
    right = ClipRight;
    bottom = ClipBottom;
  }
  int Get_Text_Width() const { return TextWidth; }
  int Get_Text_Height() const { return TextHeight; }
  int Get_Alt_Font_Index() const { return AltFontIndex; }
  bool Is_Double_Draw() const { return DoubleDraw; }
  int Get_Hover_Count() const { return HoverCount; }
  int Get_Settled_Letters() const { return SettledLetters; }
  int Get_Remaining_Effect_Time() const { return RemainingEffect; }
  int Get_Time_Since_Shown() const { return TimeSinceShown; }
  const TextEffectClass* Get_Effect(int list, int slot) const { return Effects[list][slot]; }
  FontTextureClass& Get_Text_Texture() { return TextTexture; }
  Font32BitClass* Peek_Font() const { return Font; }

 private:
  friend class FontSysEffects;

  void Init_State(RenderObjClass* owner);
  void Resolve_Effects();
  void Reset_Colors();
  void Select_Font(int index);
  void Build_Text_Texture();
  void Render_String(const std::string& str);
  void Render_String_Spaced(const std::string& str, int spacing);
  void Measure();
  void Update_Timers(bool& visible_now);
  void Build_Geometry(const Vector3& anchor);
  void Clear_Effect_State();
  void Rerender_Shown();
  const TextColorClass* Selected_Record() const;
  const TextColorClass* Alternate_Record() const;
  void Apply_Letter_Window(const TextEffectClass& e, bool by_letters);
  void Apply_Randletter(const TextEffectClass& e);
  void Apply_Scroll(const TextEffectClass& e, float d);
  void Apply_Stay(const TextEffectClass& e);
  void Apply_Revert(const TextEffectClass& e, bool keep_x);

  TextEntryClass Entry;
  const TextColorClass* ColorRecord = nullptr;
  const TextColorClass* AltColorRecord = nullptr;
  const TextEffectClass* Effects[LIST_COUNT][MAX_EFFECTS] = {};
  RenderObjClass* Owner = nullptr;  // not referenced
  int AttachState = ATTACH_NOT_FOUND;
  std::string Shown;
  std::string Pending;
  Font32BitClass* Font = nullptr;  // the database's font
  int DefaultSpacing = 0;          // the font's spacing when this text took it
  int RenderedSpacing = 0;         // the spacing of the text texture's last render
  float FontScale = 1.0f;
  FontTextureClass TextTexture;
  FontTextureClass UnderlineTexture;
  float GlyphScale = 1.0f;
  float Squash = -1.0f;
  float AlphaFactor = 1.0f;
  bool ShownFlag = true;
  bool Blank = false;
  bool UnderlineOn = false;
  bool Ellipsis = false;
  bool PendingChange = false;
  bool EffectHold = false;
  bool PositionDirty = true;
  bool BuiltFlag = false;
  // A change of the look: the quads are built anew at the next draw; made between two frames it tells
  // the frame's motion, so that a still screen shows it.
  void Mark_Changed() {
    BuiltFlag = false;
    if (!Updating) FrameMotionClass::Note();
  }
  static inline bool Updating = false;  // inside a text's per-frame update
  uint64_t Look_Key() const;
  uint64_t LastLook = 0;
  int SameLookFrames = 0;
  bool WaitingToShow = false;  // the last per-frame update found the text waiting for its delay
  bool ClockEffect = false;    // an effect applied in the last per-frame update moves on the clock
  bool AbsolutePosition = false;
  bool SceneSpace = false;
  bool Complete = false;
  bool MouseOverEnabled = true;
  int Phase = 0;
  int WindowLeft = 0, WindowRight = 1000, WindowTop = 0, WindowBottom = 1000;
  int ClipLeft = -320, ClipTop = 240, ClipRight = 320, ClipBottom = -240;
  int LineNumber = 0, LineCount = 0;
  Vector3 BasePosition{0, 0, 0};
  Vector3 CurrentPosition{0, 0, 0};
  Vector3 EffectOffset{0, 0, 0};
  Vector3 AbsoluteAnchor{0, 0, 0};
  float Current[4] = {1, 1, 1, 1};
  float Target[4] = {1, 1, 1, 1};
  float Alternate[4] = {0, 0, 0, 1};
  int AltFontIndex = 0;
  int AltColorFlag = 0;
  int ShadowX = 0, ShadowY = 0;
  bool DoubleDraw = false;
  float DivisorX = 1.0f, DivisorY = 1.0f;
  int TriangleCount = -1;
  int Capacity = -1;
  Vector3 LastTranslation{0, 0, 0};
  Vector3 Anchor{0, 0, 0};
  int DisplayWidth = 640, DisplayHeight = 480;
  int TextWidth = 0, TextHeight = 0;
  int SortLevel = 0;
  bool DepthSort = true;
  std::vector<TextQuadClass> Quads;

  // Clocks (ms).
  bool ClocksStarted = false;
  int WaitDelay = 0;
  int TimeSinceCreation = 0;
  int TimeSinceShown = 0;
  int PreviousShown = 0;
  int FrameCounter = 0;
  int RunningTotal = 0;
  int RemainingEffect = 0;
  int TriggerTimers[MAX_EFFECTS] = {};

  // Effect state.
  int OffsetHold = 0, ColorHold = 0, RotateHold = 0, AlphaHold = 0, ScaleHold = 0, TextHold = 0;
  int RotateClock = 0, FadeClock = 0, ScaleClock = 0, StretchClock = 0, PhaseWait = 0;
  int HoverCount = 0;
  int SwitchCount = 0;
  uint8_t LetterFlags[MAX_LETTERS] = {};
  int SettledLetters = 0;
  int StretchSpacing = 0;
  float ScrollOffset = 0.0f;
  float ScrollLimit = 0.0f;
};
