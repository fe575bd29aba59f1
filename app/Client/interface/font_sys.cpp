/*
 * Runs one on-screen text: it renders a string into a texture, steps effects and timers, and hands
 * the result to a draw hook. Render drives each frame through Update_Text, which advances the
 * clocks, applies the current effects, rebuilds the geometry and compares the look with the last
 * one. Phases 0, 1 and 2 select the on, constant and off effect lists; other values draw nothing.
 * Shown is the string on display and Pending the latest one requested; they differ while off
 * effects play before a change. Positions are in 640x480 units, texture sizes and the window in
 * display pixels.
 */
#include "app/Client/interface/font_sys.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Qflib/profile.h"
#include "app/Client/interface/font32bit.h"
#include "app/Client/interface/text_sound_player.h"
#include "base/report/debug_report.h"
#include "engine/core/qf3d.h"

namespace {

FontSys::DrawHookType DrawHook = nullptr;

// An unknown name or an absent database yields a default entry, so construction goes on
// regardless.
TextEntryClass Entry_By_Name(const char* name) {
  FontDatabaseClass* database = FontDatabaseClass::Get_Instance();
  const TextEntryClass* entry = (database && name) ? database->Find_Entry(name) : nullptr;
  return entry ? *entry : TextEntryClass();
}

}  // namespace

FontSys::DrawHookType FontSys::Get_Draw_Hook() { return DrawHook; }

FontSys::DrawHookType FontSys::Set_Draw_Hook(DrawHookType hook) {
  DrawHookType old = DrawHook;
  DrawHook = hook;
  return old;
}

FontSys::FontSys(const char* entry_name, RenderObjClass* owner, const char* text)
    : FontSys(Entry_By_Name(entry_name), owner, text) {}

FontSys::FontSys(const TextEntryClass& entry, RenderObjClass* owner, const char* text) : Entry(entry) {
  if (text != nullptr) Entry.String = text;
  if (Entry.String.empty()) Entry.String.push_back(' ');
  Init_State(owner);
  Build_Text_Texture();
  Update_Attachment();
  WaitDelay = static_cast<int>(Entry.Wait * 1000.0f);
}

FontSys::~FontSys() = default;

void FontSys::Init_State(RenderObjClass* owner) {
  DivisorX = DivisorY = 1.0f;
  Owner = owner;
  ShownFlag = true;
  Blank = UnderlineOn = Ellipsis = PendingChange = EffectHold = BuiltFlag = AbsolutePosition = Complete = false;
  PositionDirty = true;
  Phase = 0;
  AttachState = ATTACH_NOT_FOUND;
  GlyphScale = 1.0f;
  Squash = -1.0f;
  AlphaFactor = 1.0f;
  std::fill(std::begin(TriggerTimers), std::end(TriggerTimers), 0);
  ShadowX = ShadowY = 0;
  EffectOffset = Vector3(0, 0, 0);
  WindowLeft = 0, WindowRight = 1000, WindowTop = 0, WindowBottom = 1000;
  TriangleCount = Capacity = -1;
  LastTranslation = Vector3(0, 0, 0);
  // Offset is a fraction of the screen: 0.25 and 0.5 become 160 and 240 units.
  BasePosition = Vector3(Entry.Offset.x * 640.0f, Entry.Offset.y * 480.0f, 0.0f);
  CurrentPosition = BasePosition;
  ClipLeft = -320, ClipTop = 240, ClipRight = 320, ClipBottom = -240;
  Get_Font_Display_Size(DisplayWidth, DisplayHeight);
  if (DisplayWidth < 1) DisplayWidth = 640;
  if (DisplayHeight < 1) DisplayHeight = 480;
  TextWidth = TextHeight = 0;
  FontScale = 1.0f;
  ClocksStarted = false;
  TimeSinceCreation = TimeSinceShown = PreviousShown = FrameCounter = RunningTotal = RemainingEffect = 0;
  Resolve_Effects();
  // Without on effects the text starts in the constant phase; it then also skips the on sound,
  // which Update_Timers plays in phase 0 only.
  if (!Effects[LIST_ON][0] && !Effects[LIST_ON][1] && !Effects[LIST_ON][2]) Phase = 1;
  Reset_Colors();
  Clear_Effect_State();
  Selected = 0;
  EndAction = END_RESTART;
  MouseOverEnabled = true;
  Select_Font(0);
  Set_Underline(Entry.Underline);
  Mark_Changed();
}

void FontSys::Resolve_Effects() {
  FontDatabaseClass* database = FontDatabaseClass::Get_Instance();
  // The order must match the LIST_ indices, and the first three also the phase numbers, since
  // Phase indexes Effects directly.
  const std::string* lists[LIST_COUNT] = {Entry.EffectOn,  Entry.EffectConst, Entry.EffectOff,
                                          Entry.MouseOver, Entry.MouseClick,  Entry.EffectTriggered};
  for (int l = 0; l < LIST_COUNT; ++l) {
    for (int s = 0; s < MAX_EFFECTS; ++s) {
      const std::string& name = lists[l][s];
      Effects[l][s] = (database && !name.empty()) ? database->Find_Effect(name.c_str()) : nullptr;
    }
  }
}

void FontSys::Reset_Colors() {
  FontDatabaseClass* database = FontDatabaseClass::Get_Instance();
  ColorRecord = database ? database->Find_Color(Entry.Color.c_str()) : nullptr;
  AltColorRecord = database ? database->Find_Color(Entry.AltColor.c_str()) : nullptr;
  // This fallback means AltColorRecord is non-null whenever ColorRecord is, so the block below
  // needs only one test.
  if (AltColorRecord == nullptr) AltColorRecord = ColorRecord;
  if (ColorRecord != nullptr) {
    Current[0] = Target[0] = ColorRecord->Red / 255.0f;
    Current[1] = Target[1] = ColorRecord->Green / 255.0f;
    Current[2] = Target[2] = ColorRecord->Blue / 255.0f;
    Alternate[0] = AltColorRecord->Red / 255.0f;
    Alternate[1] = AltColorRecord->Green / 255.0f;
    Alternate[2] = AltColorRecord->Blue / 255.0f;
  } else {
    // No colour record: the values are kept as the entry format has always given them.
    Current[0] = Current[1] = Current[2] = Target[0] = Target[1] = Target[2] = 10.0f;
    Alternate[0] = Alternate[1] = Alternate[2] = 0.0f;
  }
  Current[3] = Target[3] = Alternate[3] = 1.0f;
}

void FontSys::Set_Color(const Vector3& color) {
  Current[0] = Target[0] = color.x;
  Current[1] = Target[1] = color.y;
  Current[2] = Target[2] = color.z;
  Current[3] = Target[3];
}

void FontSys::Clear_Effect_State() {
  OffsetHold = ColorHold = RotateHold = AlphaHold = ScaleHold = TextHold = 0;
  RotateClock = FadeClock = ScaleClock = StretchClock = PhaseWait = 0;
  HoverCount = SwitchCount = 0;
  std::fill(std::begin(LetterFlags), std::end(LetterFlags), uint8_t(0));
  SettledLetters = 0;
  StretchSpacing = 0;
  ScrollOffset = 0.0f;
}

void FontSys::Select_Font(int index) {
  FontDatabaseClass* database = FontDatabaseClass::Get_Instance();
  const std::string& id = index == 0 ? Entry.FontType : Entry.AltFontType;
  float scale = 1.0f;
  Font32BitClass* font = database ? database->Find_Font(id.c_str(), &scale) : nullptr;
  if (font != Font && font != nullptr) RenderedSpacing = DefaultSpacing = font->Get_Spacing();
  Font = font;
  FontScale = scale;
}

void FontSys::Render_String(const std::string& str) { Render_String_Spaced(str, DefaultSpacing); }

void FontSys::Render_String_Spaced(const std::string& str, int spacing) {
  // The text texture skips a string it already holds, whatever spacing it was drawn with: a change of
  // spacing makes it draw anew. The font is shared, so its spacing goes back to its default at once.
  if (spacing != RenderedSpacing) TextTexture.Set_Text(Font, "", 0);
  RenderedSpacing = spacing;
  if (Font != nullptr) Font->Set_Spacing(spacing);
  TextTexture.Set_Text(Font, str.c_str(), 0);
  if (Font != nullptr) Font->Set_Spacing(DefaultSpacing);
}

void FontSys::Measure() {
  if (Font == nullptr) {
    TextWidth = TextHeight = 0;
  } else {
    TextWidth = TextTexture.Get_Text_Width();
    TextHeight = TextTexture.Get_Text_Height();
  }
  // The window is the visible part of the texture in pixels; measuring opens it to the whole text,
  // undoing any partial window.
  WindowLeft = 0;
  WindowTop = 0;
  WindowRight = TextWidth;
  WindowBottom = TextHeight;
  Mark_Changed();
}

void FontSys::Rerender_Shown() {
  Render_String(Ellipsis ? Shown + "..." : Shown);
  Measure();
}

void FontSys::Build_Text_Texture() {
  Shown = Entry.String;
  Pending = Entry.String;
  Blank = Shown == " ";
  Rerender_Shown();
  Update_Text(false);
  if (Owner != nullptr && !Entry.Attach.empty()) Owner->Attach_To_Bone(this, Entry.Attach.c_str());
}

// Mode 0 swaps the string in place and leaves phase and effects running. Mode 1 drops the running
// effects and colours and starts the on phase at once. Other modes play the off effects first when
// there are any, holding the string in Pending, and otherwise go straight to the on phase.
void FontSys::Change_Text(const char* text, int mode) {
  ProfileScopeClass scope("FontSys::Change_Text");
  Invalidate_Cached_Bounding_Volumes();
  const std::string str = (text == nullptr || text[0] == '\0') ? std::string(" ") : std::string(text);
  // The same string set again where it already stands, whole and unscrolled, changes nothing: a screen
  // that sets its text every frame (a countdown) leaves the picture still between its changes.
  if (mode == 0 && str == Pending && Shown == Pending && CurrentPosition.x == BasePosition.x && ScrollOffset == 0.0f &&
      WindowLeft == 0 && WindowTop == 0 && WindowRight == TextWidth && WindowBottom == TextHeight)
    return;
  if (mode == 0) {
    if (str != Pending) {
      Pending = str;
      Render_String(Ellipsis ? Pending + "..." : Pending);
    }
    Shown = Pending;
    Measure();
    CurrentPosition.x = BasePosition.x;
    ScrollOffset = 0.0f;
    Mark_Changed();
  } else {
    Complete = false;
    Pending = str;
    const bool has_off = Effects[LIST_OFF][0] || Effects[LIST_OFF][1] || Effects[LIST_OFF][2];
    if (has_off && mode != 1) {
      PendingChange = true;
      Phase = 2;
    } else {
      if (mode == 1) {
        DoubleDraw = false;
        GlyphScale = 1.0f;
        Squash = -1.0f;
        EffectOffset = Vector3(0, 0, 0);
        Reset_Colors();
        // SettledLetters is carried across the reset, which would otherwise set it to 0.
        const int settled = SettledLetters;
        Clear_Effect_State();
        SettledLetters = settled;
        RunningTotal = RemainingEffect = 0;
        std::fill(std::begin(TriggerTimers), std::end(TriggerTimers), 0);
      }
      Phase = 0;
      if (Pending != Shown) Shown = Pending;
      Rerender_Shown();
      for (int s = 0; s < MAX_EFFECTS; ++s) Reset_Effect(Effects[LIST_ON][s]);
    }
    // Zeroed clocks make the next Update_Timers count as a first frame, so a shown text in phase 0
    // plays its on sound again.
    TimeSinceShown = PreviousShown = FrameCounter = 0;
    RotateClock = 0;
  }
  Blank = Pending == " ";
}

void FontSys::Change_Text_Printf(int mode, const char* format, ...) {
  if (format == nullptr) {
    Change_Text(nullptr, mode);
    return;
  }
  char buffer[MAX_PRINTF + 1];
  va_list args;
  va_start(args, format);
  // Longer output is cut to MAX_PRINTF characters; the extra byte holds the terminator.
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  Change_Text(buffer, mode);
}

void FontSys::Use_Alt_Font(int index) {
  AltFontIndex = std::clamp(index, 0, 1);
  Select_Font(AltFontIndex);
  Rerender_Shown();
  Mark_Changed();
}

void FontSys::Use_Alt_Color(int flag) {
  const int value = flag ? 1 : 0;
  if (value != AltColorFlag) Mark_Changed();
  AltColorFlag = value;
}

void FontSys::Restart_Effects(int phase) {
  Phase = phase;
  // A pending start delay is cancelled, so nothing holds the text back any more. Unlike
  // Change_Text in mode 1, colours, glyph scale and effect offset stay as they are.
  WaitDelay = 0;
  TimeSinceShown = PreviousShown = FrameCounter = RunningTotal = RemainingEffect = 0;
  std::fill(std::begin(TriggerTimers), std::end(TriggerTimers), 0);
  Clear_Effect_State();
  Update_Attachment();
  WindowLeft = 0, WindowRight = TextWidth, WindowTop = 0, WindowBottom = TextHeight;
  Complete = false;
  Mark_Changed();
}

void FontSys::Set_Clip_Rect(int left, int top, int right, int bottom) {
  ClipLeft = left, ClipTop = top, ClipRight = right, ClipBottom = bottom;
  Mark_Changed();
}

void FontSys::Set_Glyph_Scale(float factor) {
  GlyphScale = factor;
  Mark_Changed();
}

void FontSys::Set_Size_Limits(float x, float y) {
  if (x >= 1.0f) DivisorX = x;
  if (y >= 1.0f) DivisorY = y;
}

void FontSys::Set_Underline(bool on) {
  UnderlineOn = on;
  if (on) {
    if (Font != nullptr) Font->Set_Spacing(DefaultSpacing);
    UnderlineTexture.Set_Text(Font, "_", 0);
  }
  Mark_Changed();
}

void FontSys::Set_Effect_Hold(bool on) {
  EffectHold = on;
  // Leaving the hold restores full alpha, because Update_Text may have stopped its cycle at any
  // value.
  if (!on) Current[3] = 1.0f;
}

// Judges by the phase alone: a phase outside 0 to 2, or one with an empty effect list, counts as
// finished. Progress in Complete is not consulted.
bool FontSys::Is_Effect_Finished() const {
  if (Phase < 0 || Phase > 2) return true;
  return !Effects[Phase][0] && !Effects[Phase][1] && !Effects[Phase][2];
}

void FontSys::Get_Size_640x480(float& width, float& height) const {
  // On a 1280 pixel wide display a 200 pixel window is 100 units wide.
  width = float(WindowRight - WindowLeft) * 640.0f / float(DisplayWidth);
  height = float(WindowBottom - WindowTop) * 480.0f / float(DisplayHeight);
}

void FontSys::Get_Size_Scaled(float& width, float& height) const {
  Get_Size_640x480(width, height);
  width *= FontScale;
  height *= FontScale;
}

// Returns a point, the sum of origin, layout position and effect offset; Update_Text uses it as
// the anchor the quads are drawn at.
Vector3 FontSys::Get_Text_Rect() const {
  const Vector3 origin = AbsolutePosition ? AbsoluteAnchor : Get_Position();
  return origin + CurrentPosition + EffectOffset;
}

// Leaves ShownFlag alone, so lifting the suppression does not reveal a text hidden through
// Set_Hidden.
void FontSys::Suppress(bool flag) {
  if (flag)
    Set_Visible(false);
  else if (ShownFlag)
    Set_Visible(true);
}

void FontSys::Set_Hidden(bool on) {
  if (ShownFlag == on) Mark_Changed();  // shown or hidden
  ShownFlag = !on;
  Set_Visible(!on);
}

void FontSys::Update_Attachment() {
  if (Owner == nullptr) return;
  RenderObjClass* object = Entry.Attach.empty() ? nullptr : Owner->Get_Sub_Object_By_Name(Entry.Attach.c_str());
  if (object == nullptr) {
    AttachState = ATTACH_NOT_FOUND;
    return;
  }
  const AlignedBoxClass& box = object->Get_Bounding_Box();
  const Vector3 c = box.Center, e = box.Extent;
  // Clip edges are the attached box shrunk by the margin and held to the screen: centre 100,
  // extent 250 and offset 4 give left -146 and right 346, clamped to 320.
  ClipLeft = std::clamp(static_cast<int>(c.x - e.x + Entry.BoxOffset.x), -320, 320);
  ClipRight = std::clamp(static_cast<int>(c.x + e.x - Entry.BoxOffset.x), -320, 320);
  ClipTop = std::clamp(static_cast<int>(c.y + e.y - Entry.BoxOffset.y), -240, 240);
  ClipBottom = std::clamp(static_cast<int>(c.y - e.y + Entry.BoxOffset.y), -240, 240);
  AttachState = ATTACHED;
  Mark_Changed();
  // Gives back the reference from the lookup, after the last use of the object's box.
  object->Release_Ref();
}

void FontSys::Remove_And_Release() {
  Remove();
  // Released last, since this may destroy the object.
  Release_Ref();
}

uint32_t FontSys::Get_Blend_Shader() const {
  const int type = AltFontIndex ? Entry.AltBlendType : Entry.BlendType;
  switch (type) {
    case 1: return 0x98477u;
    case 2: return 0x98437u;
    case 3: return 0x98497u;
    case 4: return 0x90457u;
    case 5: return 0x94417u;
    case 6: return 0xD4417u;
    default: return 0x984B7u;
  }
}

void FontSys::Update_Timers(bool& visible_now) {
  visible_now = true;
  if (!ClocksStarted) {
    // The first call only starts the clocks and adds no time. It reports visible even with a delay
    // pending; Render tests WaitDelay for itself.
    ClocksStarted = true;
    return;
  }
  const int frame = static_cast<int>(QF3D::Get_Frame_Time());
  if (WaitDelay > 0) {
    TimeSinceCreation += frame;
    // With a delay of 500 ms and frames of 16 ms, the total reaches 496 after 31 counted frames
    // and the text appears on the 32nd.
    if (TimeSinceCreation < WaitDelay) {
      visible_now = false;
      return;
    }
    // The delay has just passed: the clocks start at the moment the text appeared.
    WaitDelay = 0;
    TimeSinceShown = PreviousShown = 0;
    FrameCounter = 1;  // this frame counts: the on sound below is the only one
    if (ShownFlag) Set_Visible(true);
    if (Phase == 0 && ShownFlag && TextSoundPlayer::Get_Instance())
      TextSoundPlayer::Get_Instance()->Play(Entry.SoundOnID.c_str(), Entry.SoundOnVol, Entry.SoundOnDur);
    return;
  }
  if (TimeSinceShown == 0 && FrameCounter == 0 && Phase == 0 && ShownFlag && TextSoundPlayer::Get_Instance())
    TextSoundPlayer::Get_Instance()->Play(Entry.SoundOnID.c_str(), Entry.SoundOnVol, Entry.SoundOnDur);
  TimeSinceCreation += frame;
  PreviousShown = TimeSinceShown;
  TimeSinceShown += frame;
  RunningTotal += frame;
  ++FrameCounter;
}

namespace {

// Effects that change the look as time goes on, however long they have run.
bool Moves_On_Clock(const TextEffectClass* effect, bool complete) {
  if (effect == nullptr) return false;
  switch (effect->EffectType) {
    case FontSys::PULSE:
    case FontSys::BLINK:
    case FontSys::CYCLE:
    case FontSys::SHAKE:
    case FontSys::STAY:  // moves the text to its next phase when its time comes
      return true;
    case FontSys::ROTATE:
      return effect->Initial == effect->Intensity;  // turns for ever
    case FontSys::RANDLETTER:  // draws new random letters each frame until it is done
    case FontSys::LETTER:
    case FontSys::WIPE:
    case FontSys::SCROLL:
    case FontSys::MOVE:
    case FontSys::SCALE:
    case FontSys::FADE:
    case FontSys::STRETCH:
      return !complete;  // may step slower than the frames come, until it reaches its end
    default:
      return false;
  }
}

// Drawn frames a look must stay the same before the text counts as at rest: the holds that bring an
// effect's property back once the effect stops run out within two frames.
constexpr int REST_FRAMES = 4;

// Each byte is xored in and then multiplied through, so the order of the fields counts as well as
// their values.
void Mix(uint64_t& key, const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t n = 0; n < size; ++n) key = (key ^ bytes[n]) * 1099511628211ull;
}

// Hashes raw bytes, so padding in a struct could make equal values differ; Look_Key passes
// vertices field by field.
template <class T>
void Mix_Value(uint64_t& key, const T& value) {
  Mix(key, &value, sizeof(value));
}

}  // namespace

uint64_t FontSys::Look_Key() const {
  uint64_t key = 14695981039346656037ull;
  for (const TextQuadClass& quad : Quads) {
    for (const TextVertexClass& v : quad.Vertex) {
      for (float f : {v.X, v.Y, v.Z, v.U, v.V}) Mix_Value(key, f);
      Mix_Value(key, v.Color);
    }
    Mix_Value(key, quad.Texture);
  }
  for (float f : {Anchor.x, Anchor.y, Anchor.z}) Mix_Value(key, f);
  Mix_Value(key, Quads.size());
  const int flags[] = {Phase, ShownFlag, Is_Hidden(), DoubleDraw, ShadowX, ShadowY, AltFontIndex, AltColorFlag};
  Mix(key, flags, sizeof(flags));
  Mix_Value(key, TextTexture.Peek_Font());
  if (const char* text = TextTexture.Peek_String()) Mix(key, text, std::strlen(text));
  return key;
}

bool FontSys::Is_Moving() const {
  if (WaitingToShow || ClockEffect || RemainingEffect > 0) return true;
  for (int timer : TriggerTimers)
    if (timer > 0) return true;
  return SameLookFrames < REST_FRAMES;
}

void FontSys::Update_Text(bool per_frame) {
  // Changes made here belong to the frame being drawn: the look key below tells whether they moved it.
  struct UpdatingScope {
    // The former value is put back on each way out, including the early return for a delayed text,
    // and a nested call would leave the outer flag set.
    bool Was = Updating;
    UpdatingScope() { Updating = true; }
    ~UpdatingScope() { Updating = Was; }
  } updating;
  Vector3 anchor(0, 0, 0);
  if (per_frame) {
    ProfileScopeClass scope("FontSys::Update_Text");
    DoubleDraw = false;
    bool visible_now = true;
    Update_Timers(visible_now);
    WaitingToShow = !visible_now && ShownFlag;
    if (!visible_now) {
      if (WaitingToShow) FrameMotionClass::Note();  // it appears when its delay has passed
      return;
    }
    ClockEffect = false;
    if (PositionDirty) {
      PositionDirty = false;
      Update_Attachment();
    }
    if (LineNumber > 0) Mark_Changed();
    // The anchor is the translation the quads are drawn with (the object's own transform stays where
    // its owner put it, so the anchor never feeds back into the next frame's position).
    anchor = Get_Text_Rect();
    if (LineNumber > 0 && LineNumber < LineCount) {
      const float bottom = float(ClipBottom);
      // Gives a line the dots when it is the last to fit above the clip bottom while more lines
      // follow. At bottom -100 and a text height of 20 units, an anchor at -90 gets them and one
      // at -70 does not. At or below the bottom the state is kept.
      const float below = bottom + float(TextHeight) * FontScale * 480.0f / float(DisplayHeight);
      if (anchor.y > bottom) {
        const bool want = anchor.y < below;
        if (want != Ellipsis) {
          Ellipsis = want;
          Rerender_Shown();
        }
      }
    }
    // The anchor is already fixed for this frame, so a shift an effect makes to CurrentPosition or
    // EffectOffset shows in the next one.
    for (int s = 0; s < MAX_EFFECTS; ++s) {
      const TextEffectClass* applied[4] = {};
      if (Is_Mouse_Over() && AlphaFactor >= 0.5f) Apply_Effect(applied[0] = Effects[LIST_OVER][s]);
      if (Is_Clicked()) Apply_Effect(applied[1] = Effects[LIST_CLICK][s]);
      if (TriggerTimers[s] > 0) Apply_Effect(applied[2] = Effects[LIST_TRIGGERED][s]);
      if (Phase >= 0 && Phase <= 2) Apply_Effect(applied[3] = Effects[Phase][s]);
      for (const TextEffectClass* effect : applied) ClockEffect = ClockEffect || Moves_On_Clock(effect, Complete);
    }
    const int frame = static_cast<int>(QF3D::Get_Frame_Time());
    if (EffectHold) {
      // Alpha climbs by 2 per second and wraps past 1: a 25 ms frame adds 0.05, so a cycle takes
      // half a second.
      Current[3] += 2.0f * float(frame) / 1000.0f;
      while (Current[3] > 1.0f) Current[3] -= 1.0f;
    }
    // An effect still under way keeps at least 1, so its time cannot run out before Complete: 10
    // left and a 16 ms frame leave 1, or 0 once complete.
    if (RemainingEffect > 0) RemainingEffect = std::max(Complete ? 0 : 1, RemainingEffect - frame);
    for (int& timer : TriggerTimers) timer = std::max(0, timer - frame);
    if (TextSoundPlayer::Get_Instance()) TextSoundPlayer::Get_Instance()->Update();
    Update_Effect_Counters();
  }
  Anchor = anchor;
  for (int c = 0; c < 4; ++c)
    if (Current[c] != Target[c]) Mark_Changed();
  Build_Geometry(anchor);
  if (per_frame) {
    // Taken after the geometry is built, so it reflects what will be drawn. Each frame with an
    // unchanged key adds one to the count; at the fourth, Is_Moving stops reporting motion unless
    // a delay, clock effect, remaining effect time or trigger is active.
    const uint64_t look = Look_Key();
    if (look != LastLook) {
      LastLook = look;
      SameLookFrames = 0;
    } else if (SameLookFrames < REST_FRAMES) {
      ++SameLookFrames;
    }
    if (Is_Moving()) FrameMotionClass::Note();
  }
}

void FontSys::Render(RenderContextClass& /*context*/) {
  if (Phase < 0 || Phase > 2) return;
  G_ASSERT(SortLevel == 0 || !DepthSort);
  // A text with a sort level is only queued while the static lists are on. Returning before
  // Update_Text keeps the clocks from advancing on a pass that does not draw.
  if (QF3D::Are_Static_Sort_Lists_Enabled() && SortLevel != 0) {
    QF3D::Add_To_Static_Sort_List(this, static_cast<unsigned>(SortLevel));
    return;
  }
  Update_Text(true);
  // Tested after the update, which builds the quads and may end the wait in this very frame.
  if (Quads.empty() || !ShownFlag || WaitDelay > 0 || DrawHook == nullptr) return;
  // Pixel-centre snap of the translation; the object's transform itself is left untouched.
  Matrix3x4 m = Get_Transform();
  Vector3 t = Anchor;
  // Layout texts sit on pixel centres; a text of a 3D scene stays where the scene puts it.
  if (!SceneSpace) {
    // At 1280 pixels and divisor 1, kx is 2: 10.3 becomes 20.6, floors to 20, and (20 + 0.5) / 2
    // gives 10.25.
    const float kx = float(DisplayWidth) / 640.0f / DivisorX, ky = float(DisplayHeight) / 480.0f / DivisorY;
    t.x = (std::floor(t.x * kx) + 0.5f) / kx;
    t.y = (std::floor(t.y * ky) + 0.5f) / ky;
  }
  m.Set_Translation(t);
  DrawHook(*this, m);
}

// Gives the text a sort level one below the lowest non-zero level of the container and its
// non-text parts. Levels 0, 5 and 3 give 2; a lowest of 1 stays 1, because 0 means no sort level.
void FontSys::Set_Container(RenderObjClass* container) {
  if (container != nullptr) {
    int lowest = 0;
    auto consider = [&lowest](const RenderObjClass* object) {
      const int level = object->Get_Sort_Level();
      if (level != 0 && (lowest == 0 || level < lowest)) lowest = level;
    };
    consider(container);
    for (int i = 0; i < container->Get_Num_Sub_Objects(); ++i) {
      RenderObjClass* sub = container->Get_Sub_Object(i);
      if (sub == nullptr) continue;
      // Other texts are skipped: their levels are derived in the same way and would pull this one
      // lower still.
      if (sub->Class_ID() != CLASSID_FONTSYS) consider(sub);
      sub->Release_Ref();
    }
    if (lowest != 0) {
      SortLevel = lowest > 1 ? lowest - 1 : 1;
      DepthSort = false;
    } else {
      DepthSort = true;
    }
  } else {
    SortLevel = 0;
    DepthSort = true;
  }
  RenderObjClass::Set_Container(container);
}

void FontSys::Set_Transform(const Matrix3x4& m) {
  RenderObjClass::Set_Transform(m);
  PositionDirty = true;
  const Vector3 t = m.Get_Translation();
  // Only a real move counts as a change, so an owner that sets the same transform every frame does
  // not mark the text. PositionDirty is set regardless, so the next update reads the attached box
  // again.
  if (t.x != LastTranslation.x || t.y != LastTranslation.y || t.z != LastTranslation.z) Mark_Changed();
  LastTranslation = t;
}

void FontSys::Set_Position(const Vector3& position) {
  RenderObjClass::Set_Position(position);
  PositionDirty = true;
  Mark_Changed();
}

// The box lies on the side of the origin that the justification dictates: 200 units wide and
// left-justified, its centre is at x 100 and it spans 0 to 200. An axis with neither edge
// justification is centred on the origin.
void FontSys::Get_Local_Bounding_Box(AlignedBoxClass& box) const {
  const float hw = float(WindowRight - WindowLeft) * 640.0f / float(DisplayWidth) * 0.5f;
  const float hh = float(WindowBottom - WindowTop) * 480.0f / float(DisplayHeight) * 0.5f;
  float cx = 0.0f, cy = 0.0f;
  if (Entry.Justify[1] == JUSTIFY_LEFT) cx = hw;
  if (Entry.Justify[1] == JUSTIFY_RIGHT) cx = -hw;
  if (Entry.Justify[0] == JUSTIFY_TOP) cy = -hh;
  if (Entry.Justify[0] == JUSTIFY_BOTTOM) cy = hh;
  box = AlignedBoxClass(Vector3(cx, cy, 0), Vector3(hw, hh, 0));
}

void FontSys::Get_Local_Bounding_Sphere(SphereClass& sphere) const {
  AlignedBoxClass box;
  Get_Local_Bounding_Box(box);
  sphere = SphereClass(box.Center, std::max(box.Extent.x, box.Extent.y));
}
