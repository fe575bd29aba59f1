// Create_Effect: the effects of the numbered sections of "effect.ini".

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "Qflib/ini.h"
#include "app/Client/world/basset.h"
#include "app/Client/world/client_object.h"
#include "app/Client/world/eff_kinds.h"
#include "app/Client/world/eff_o.h"
#include "base/report/debug_report.h"
#include "app/shared/ro_funcs.h"
#include "engine/core/rendobj.h"

#define EFFECT_ERROR(...) Debug_Error("A/V Effects", "error", TESS_SOURCE_NAME, __LINE__, __VA_ARGS__)

// The position of a name is its class number, because Class_Of returns the index at which it is
// found; a new kind must take the same place here as its EFFECT_CLASS_ constant. No count goes
// along with the table, so the closing null has to stay last.
const char* const EFFECT_CLASS_NAMES[EFFECT_CLASS_COUNT + 1] = {
    "RObjLookAtEffect",       "RObjEffect",  "WarpEffect",   "LineEffect",
    "StraightSeekEffect",     "SpiralSeekEffect", "SplineRandomSeekEffect", "LinearRandomSeekEffect",
    "SoundEffect",            "PassEffect",  "AttachEffect", "RenderStateEffect",
    nullptr,
};

namespace {

constexpr const char* EFFECT_FILE = "effect.ini";

// Hands out the pointer itself rather than the object, so that the functions below can fill,
// replace and drop the one shared set of definitions.
std::unique_ptr<INIClass>& Definitions() {
  static std::unique_ptr<INIClass> ini;
  return ini;
}

// Seconds of the file to milliseconds, truncated toward zero; what does not fit gives the nearest
// end of the range (a negative time none).
uint32_t Seconds_To_Ms(float seconds) {
  const double ms = std::trunc(static_cast<double>(seconds) * 1000.0);
  // Written as a negated comparison so that NaN also gives 0 instead of reaching the integer cast,
  // where it would be undefined.
  if (!(ms > 0.0)) return 0;
  // INFINITE_DURATION marks an endless effect, so a very long time from the file stops one below
  // it and remains finite.
  if (ms >= static_cast<double>(INFINITE_DURATION - 1u)) return INFINITE_DURATION - 1u;
  return static_cast<uint32_t>(ms);
}

// Shortens a time by the speed: 3000 ms at speed 2, so inv 0.5, gives 1500. The callers hand in
// results of Seconds_To_Ms, so the endless mark does not get scaled.
uint32_t Scale_Ms(uint32_t ms, float inv) {
  const double scaled = std::trunc(static_cast<double>(ms) * static_cast<double>(inv));
  if (!(scaled > 0.0)) return 0;
  if (scaled >= static_cast<double>(INFINITE_DURATION - 1u)) return INFINITE_DURATION - 1u;
  return static_cast<uint32_t>(scaled);
}

// The longest possible name, "EFFECT--2147483648", takes 18 characters and the terminator, so 32
// are enough.
void Section_Name(char (&name)[32], int32_t number) { std::snprintf(name, sizeof(name), "EFFECT-%d", number); }

int Class_Of(const INIClass& ini, const char* section) {
  return ini.Get_List_Index(section, "EffectClass", -1, EFFECT_CLASS_NAMES);
}

// The range test relies on the classes from look-at to linear random seek having consecutive
// numbers. A class inserted between them would be given a base asset too; sound, pass and render
// state lie outside and get none.
bool Takes_Base_Asset(int effect_class) {
  return (effect_class >= EFFECT_CLASS_ROBJ_LOOK_AT && effect_class <= EFFECT_CLASS_LINEAR_RANDOM_SEEK) ||
         effect_class == EFFECT_CLASS_ATTACH;
}

}  // namespace

// Reads the file on demand, as long as the definitions do not count as loaded; a set put in by
// Load_Effect_Definitions is therefore used in place of the file. The reference returned is dead
// after the next Reset_Effect_Definitions or Load_Effect_Definitions.
INIClass& Get_Effect_Definitions() {
  std::unique_ptr<INIClass>& ini = Definitions();
  if (!ini) ini = std::make_unique<INIClass>();
  if (!ini->Is_Loaded()) ini->Load_File(EFFECT_FILE);
  return *ini;
}

void Reset_Effect_Definitions() { Definitions().reset(); }

void Load_Effect_Definitions(DataSourceClass& source) {
  std::unique_ptr<INIClass>& ini = Definitions();
  ini = std::make_unique<INIClass>();
  ini->Load(source);
}

// Takes three numbers with commas between them, all or nothing: "0.5, -0.2, 1" gives (0.5, -0.2,
// 1), while "0.5, 0.2" gives zeros. Blanks may stand before a number but not between it and its
// comma, and text after the third number is ignored.
Vector3 Parse_Effect_HSV(const char* text) {
  float values[3] = {0.0f, 0.0f, 0.0f};
  if (text == nullptr) return Vector3(0, 0, 0);
  const char* p = text;
  const char* end = text + std::strlen(text);
  for (int i = 0; i < 3; ++i) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    // std::from_chars does not accept a leading plus sign, so it is stepped over first.
    if (p < end && *p == '+') ++p;
    const std::from_chars_result result = std::from_chars(p, end, values[i]);
    if (result.ec != std::errc()) return Vector3(0, 0, 0);
    p = result.ptr;
    if (i < 2) {
      if (p >= end || *p != ',') return Vector3(0, 0, 0);
      ++p;
    }
  }
  return Vector3(values[0], values[1], values[2]);
}

// Works out scale, colour shift and timing from the section and the arguments, has the class's
// builder make the effect, then applies the settings shared by the kinds. Returns null on a
// missing section, unknown class, missing asset or failed builder. The caller owns the result and
// ends it with Destroy. Create_Linked comes back here for linked effects.
EffectObjectClass* Create_Effect(int32_t effect_number, int32_t instance_id, uint32_t duration, uint32_t start_time,
                                 ClientObjectSessionInterface* client, float scale, const Vector3& hsv_shift,
                                 float speed_up, int32_t duration_link, bool force_file_duration) {
  // Also true for NaN; it must come before the division below, which needs a positive speed.
  if (!(speed_up > 0.0f)) {
    Fail_If_Reported("speedup <= 0.0f", TESS_SOURCE_NAME, __LINE__);
    speed_up = 1.0f;
  }
  const float inv = 1.0f / speed_up;

  const INIClass& ini = Get_Effect_Definitions();
  char section[32];
  Section_Name(section, effect_number);
  if (ini.Find_Section(section) == nullptr || ini.Find_Entry(section, "EffectClass") == nullptr) {
    EFFECT_ERROR("Missing or invalid effect entry %d", effect_number);
    return nullptr;
  }

  EffectKindContext context{ini, section, effect_number};
  context.RenderScale = ini.Get_Float(section, "RObjScale", 1.0f) * scale;
  {
    char hsv[256] = "";
    ini.Get_String(section, "RObjHSV", "", hsv, int(sizeof(hsv)));
    // The shift in the file and the caller's add up, where the two scales above multiply.
    context.RenderHSV = (hsv[0] != '\0' ? Parse_Effect_HSV(hsv) : Vector3(0, 0, 0)) + hsv_shift;
  }
  start_time += Seconds_To_Ms(std::max(ini.Get_Float(section, "StartDelay", 0.0f), 0.0f));
  const int effect_class = Class_Of(ini, section);
  const bool is_line = effect_class == EFFECT_CLASS_LINE;

  // Duration: the caller's, the file's ("INFINITE" or seconds), or that of the end of a link chain.
  if (duration == 0 || force_file_duration) {
    char text[255] = "";
    ini.Get_String(section, "Duration", "", text, int(sizeof(text)));
    // The comparison is exact, so "infinite" would not match. Of the file's durations, this word
    // alone can replace a nonzero duration of the caller; seconds are read below, when duration is
    // still 0.
    if (std::strcmp(text, "INFINITE") == 0) duration = INFINITE_DURATION;
  }
  if (duration == 0 && duration_link < 0) {
    float d = ini.Get_Float(section, "Duration", 0.0f);
    if (!(d > 0.0f)) {
      Fail_If_Reported("f_client_duration <= 0.0f", TESS_SOURCE_NAME, __LINE__);
      EFFECT_ERROR("Client & server duration are 0 for effect %d", effect_number);
      d = 1.0f;
    }
    duration = Seconds_To_Ms(d);
    // Line effects alone have their duration divided by the speed; the other kinds keep the file's
    // time.
    if (is_line) duration = Scale_Ms(duration, inv);
  } else if (duration == 0) {
    // Walk the chain; a number met twice ends the walk there, so a loop in the file cannot hang.
    double total = 0.0;
    // Example: the linked effect A has StartDelay 0.5, Duration 2 and the flag to use its next
    // link B, which has Duration 3 and no delay. The total becomes 2.5 and the walk ends at B, so
    // this effect starts 2500 ms later and lasts 3000 ms.
    int32_t current = duration_link;
    std::vector<int32_t> walked;
    char link_section[32];
    for (;;) {
      walked.push_back(current);
      Section_Name(link_section, current);
      total += ini.Get_Float(link_section, "StartDelay", 0.0f);
      int32_t next = -1;
      const int32_t start_link = ini.Get_Int(link_section, "StartLinkID", -1);
      const int32_t next_link = ini.Get_Int(link_section, "NextLinkID", -1);
      // A start link runs beside its parent, so it adds just its delay; a next link follows its
      // parent's end, so it adds the parent's whole duration. With both flags set the start link
      // wins.
      if (ini.Get_Bool(link_section, "DurationLinkedEffectUseStartLink", false) && start_link >= 0) {
        total += ini.Get_Float(link_section, "StartLinkDelay", 0.0f);
        next = start_link;
      } else if (ini.Get_Bool(link_section, "DurationLinkedEffectUseNextLink", false) && next_link >= 0) {
        float d = ini.Get_Float(link_section, "Duration", 0.0f);
        if (Class_Of(ini, link_section) == EFFECT_CLASS_LINE) d *= inv;
        total += d;
        next = next_link;
      }
      // Here current and link_section name the last effect of the chain, whose duration is read
      // after the loop.
      if (next < 0) break;
      bool seen = false;
      for (int32_t number : walked) seen = seen || number == next;
      if (seen) {
        EFFECT_ERROR("Duration link of effect %d comes back to effect %d", effect_number, next);
        current = next;
        Section_Name(link_section, current);
        break;
      }
      current = next;
    }
    float d = ini.Get_Float(link_section, "Duration", 0.0f);
    if (!(d > 0.0f)) {
      Fail_If_Reported("f_client_duration <= 0.0f", TESS_SOURCE_NAME, __LINE__);
      EFFECT_ERROR("Both server duration for effect %d and client duration of it's linked effect %d are 0",
                   effect_number, current);
      d = 1.0f;
    }
    duration = Seconds_To_Ms(d);
    if (Class_Of(ini, link_section) == EFFECT_CLASS_LINE) duration = Scale_Ms(duration, inv);
    start_time += total > 0.0 ? Seconds_To_Ms(static_cast<float>(total)) : 0u;
  }

  // The effect's constructor rounds the duration up to whole cycles of this length; 0 means no
  // rounding.
  float cycle_seconds = ini.Get_Float(section, "CycleTime", 0.0f);
  if (is_line) cycle_seconds *= inv;
  const uint32_t cycle = Seconds_To_Ms(cycle_seconds);

  context.InstanceID = instance_id;
  context.StartTime = start_time;
  context.Duration = duration;
  context.CycleTime = cycle;
  context.Client = client;
  context.SpeedUp = speed_up;
  context.Inv = inv;

  EffectObjectClass* effect = nullptr;
  if (effect_class < 0 || effect_class >= EFFECT_CLASS_COUNT) {
    G_ASSERT(0);
    EFFECT_ERROR("Failed to create effect %d", effect_number);
    return nullptr;
  }
  if (effect_class == EFFECT_CLASS_SOUND) {
    effect = new SFXEffectClass(client, instance_id, start_time, duration, cycle);
  } else {
    RenderObjClass* robj = nullptr;
    if (Takes_Base_Asset(effect_class)) {
      robj = Create_Asset_Render_Obj(ini.Get_Int(section, "BaseAssetID", -1), client, context.RenderScale,
                                     context.RenderHSV);
      if (robj == nullptr) {
        FAIL_IF(!robj);
        return nullptr;
      }
      // The effect may restart the asset's texture animations: it gets materials of its own first.
      if (ini.Get_Bool(section, "ResetMappers", false)) Make_Render_Obj_Unique(robj, false);
    }
    const EffectKindBuilder builder = Get_Effect_Kind_Builder(effect_class);
    if (builder != nullptr) effect = builder(context, robj);
    // The builder has taken a reference of its own, so this one is dropped before the null test;
    // after a failed build the asset is thus let go as well.
    if (robj != nullptr) robj->Release_Ref();
    if (effect == nullptr) {
      // A builder that returns null has reported the reason itself, so just the class without a
      // builder is reported here.
      if (builder == nullptr) {
        G_ASSERT(0);
        EFFECT_ERROR("Failed to create effect %d", effect_number);
      }
      return nullptr;
    }
  }

  // The caller's scale is stored, without the section's RObjScale, because Create_Linked passes it
  // on and the linked section applies its own. With RObjScale 2 and scale 1.5 the asset is built
  // at 3, but the links are created with 1.5. The colour shift is kept apart in the same way.
  effect->Set_Scale(scale);
  effect->Set_HSV_Shift(hsv_shift);
  effect->Set_Speed_Up(speed_up);
  effect->Set_Flag(EffectObjectClass::FLAG_PASS_DURATION_TO_START_LINK,
                   ini.Get_Bool(section, "PassDurationToStartLink", false));
  effect->Set_Start_Link_ID(ini.Get_Int(section, "StartLinkID", -1));
  effect->Set_Next_Link_ID(ini.Get_Int(section, "NextLinkID", -1));
  uint32_t link_delay = Seconds_To_Ms(ini.Get_Float(section, "StartLinkDelay", 0.0f));
  if (is_line) link_delay = Scale_Ms(link_delay, inv);
  effect->Set_Start_Link_Delay(link_delay);

  char sound[256] = "";
  ini.Get_String(section, "SFX", "", sound, int(sizeof(sound)));
  if (sound[0] != '\0') {
    // Without TriggerSFXRadius the radius is -1, which makes Set_Sound choose a sound played once
    // at the start rather than one triggered by the camera's distance.
    effect->Set_Sound(sound, ini.Get_Bool(section, "SFX2D", false), ini.Get_Float(section, "TriggerSFXRadius", -1.0f),
                      Seconds_To_Ms(ini.Get_Float(section, "TriggerSFXMinElapsedTime", 1.0f)),
                      Seconds_To_Ms(ini.Get_Float(section, "TriggerSFXMaxElapsedTime", 1.0f)));
  }

  // An endless effect has no duration to end it, so it is made to go away with its objects
  // whatever the file says.
  const bool endless = duration == INFINITE_DURATION;
  // Tracking flags are written just when the file has the key; otherwise the constructor's choice
  // stays, such as LineEffectClass tracking both of its ends.
  const auto present = [&](const char* key) { return ini.Find_Entry(section, key) != nullptr; };
  if (UnaryEffectClass* unary = effect->As_Unary()) {
    if (present("TrackSource"))
      unary->Set_Flag(UnaryEffectClass::FLAG_TRACK_SOURCE, ini.Get_Bool(section, "TrackSource", false));
    unary->Set_Flag(UnaryEffectClass::FLAG_GO_AWAY_WHEN_SOURCE_DOES,
                    endless || ini.Get_Bool(section, "GoAwayWhenSourceDoes", false));
  } else if (BinaryEffectClass* binary = effect->As_Binary()) {
    if (present("TrackSource"))
      binary->Set_Flag(BinaryEffectClass::FLAG_TRACK_SOURCE, ini.Get_Bool(section, "TrackSource", false));
    if (present("TrackTarget"))
      binary->Set_Flag(BinaryEffectClass::FLAG_TRACK_TARGET, ini.Get_Bool(section, "TrackTarget", false));
    binary->Set_Flag(BinaryEffectClass::FLAG_GO_AWAY_WHEN_SOURCE_DOES,
                     endless || ini.Get_Bool(section, "GoAwayWhenSourceDoes", false));
    binary->Set_Flag(BinaryEffectClass::FLAG_GO_AWAY_WHEN_TARGET_DOES,
                     endless || ini.Get_Bool(section, "GoAwayWhenTargetDoes", false));
    binary->Set_Flag(BinaryEffectClass::FLAG_UNARY_START_LINK_TO_TARGET,
                     ini.Get_Bool(section, "UnaryStartLinkToTarget", false));
    binary->Set_Flag(BinaryEffectClass::FLAG_UNARY_NEXT_LINK_TO_TARGET,
                     ini.Get_Bool(section, "UnaryNextLinkToTarget", false));
  }
  return effect;
}
