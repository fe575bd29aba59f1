// AvatarClass: speaking (text through the chat-gesture mapper into a record stream), the gesture
// queue, facial keys (mouth shapes, blinks and glances, brows and eyes from per-gesture files), the
// narrator's tutorial lines and the teleport effects.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Qflib/ini.h"
#include "Qflib/random.h"
#include "app/Audio/sound_library.h"
#include "app/Client/avatar.h"
#include "app/Client/avatar_assets.h"
#include "app/Client/nlp.h"
#include "app/Client/tutorial_manager.h"
#include "base/report/debug_report.h"
#include "app/shared/personality.h"
#include "engine/audio/sound_effect.h"
#include "engine/core/assetmgr.h"
#include "engine/core/qf3d.h"
#include "engine/core/scene.h"
#include "engine/mesh/mesh.h"
#include "engine/models/hanim.h"
#include "engine/models/hmorph.h"

using namespace avatar_assets;

namespace {

constexpr int MAX_SHAPES = 255;
// Mouth poses lie in blocks of this size, one block to a mood. The first pose of a block is the
// mouth at rest and the shapes follow it.
constexpr int MOUTH_POSES_PER_MOOD = 17;
constexpr int BROW_POSES_PER_MOOD = 5;
// This mood borrows the mouth block of mood 0 but has brow poses of its own.
constexpr int PUZZLED_MOOD = 3;
// Marks a switch that is done or not wanted. It is compared exactly, so it must stay outside the
// real switch times.
constexpr float SWITCH_NONE = -100.0f;
constexpr float TUTORIAL_REPEAT_SECONDS = 60.0f;

enum { CHANNEL_MOUTH = 0, CHANNEL_BROWS = 1, CHANNEL_EYES = 2 };
enum { RECORD_MOOD = 0, RECORD_TEXT = 1, RECORD_GESTURE = 2, RECORD_SET_MOOD = 3, RECORD_SIT = 4,
       RECORD_STAND = 5, RECORD_WALK = 6, RECORD_STOP = 7, RECORD_END = 8 };

// The position of a name is its pose number within a mood's block, so the order must match the
// face animation. The null ends the list.
constexpr const char* BROW_NAMES[] = {"Open1", "Close1", "Open2", "Close2", "Wink", nullptr};
constexpr const char* EYE_NAMES[] = {"Straight", "Left", "Fullleft", "Right", "Fullright", nullptr};
constexpr const char* MOOD_NAMES[] = {"Mormal", "Angry", "Happy", "Puzzled", nullptr};

// Times are in seconds. SwitchAt is compared with the time left, not the time passed: a duration
// of 3.2 with a switch at 0.7 changes the figure after 2.5 s.
struct TeleportKind {
  const char* Model;
  const char* Anim;
  float Duration;
  float SwitchAt;
  bool Appears;  // hidden at the start and shown at the switch; else hidden at the switch
};
// Indexed by the teleport state; state 0 means no effect, and its empty row only keeps the numbers
// in line.
constexpr TeleportKind TELEPORT[5] = {
    {nullptr, nullptr, 0.0f, 0.0f, false},
    {"av_tele01", "av_tele01a.Av_tele01a-1", 3.2f, 0.7f, false},
    {"av_tele03", "av_tele03a.Av_tele03a-1", 1.0f, 0.5f, true},
    {"av_tele02", "av_tele02a.Av_tele02a-1", 1.0f, 0.5f, false},
    {"av_tele04", "av_tele04a.Av_tele04a-1", 0.5f, 0.0f, true},
};

// An integer in [lo, hi]; lo when the range is empty.
int Random_In(int lo, int hi) { return hi <= lo ? lo : ProgramRandom.Get_Range(lo, hi); }

bool Is_Mood(int mood) { return mood >= 0 && mood < PersonalityClass::MOOD_COUNT; }

// The mood whose face poses are keyed: the normal one for a mood outside the list.
int Face_Mood(int mood) { return Is_Mood(mood) ? mood : 0; }

uint32_t Key_Frame(int frame) { return uint32_t(std::max(frame, 0)); }

const PersonalityClass* Personality_Of(int number) {
  PersonalityManagerClass* manager = PersonalityManagerClass::Get_Instance();
  return manager != nullptr ? manager->Get_Personality(number) : nullptr;
}

// The mouth shapes of a text (at most MAX_SHAPES) into shapes; their count.
int Text_Shapes(const char* text, int* shapes) {
  PersonalityManagerClass* manager = PersonalityManagerClass::Get_Instance();
  if (text == nullptr || *text == '\0') return 0;
  // The manager's analyser comes first; a default one, built once on first use, serves when there
  // is no manager. The clamp keeps the count within the array.
  if (manager != nullptr) return std::clamp(manager->Text_To_Visemes(text, shapes, MAX_SHAPES), 0, MAX_SHAPES);
  static const LipSyncTextClass analyser;
  return std::clamp(analyser.Text_To_Visemes(text, shapes, MAX_SHAPES), 0, MAX_SHAPES);
}

// Stops the effect, takes it out of its scene and releases it and its animation.
void Drop_Effect(RenderObjClass*& effect, HAnimClass*& anim) {
  if (effect != nullptr) {
    effect->Set_Animation();
    effect->Remove();
    Release(effect);
  }
  if (anim != nullptr) anim->Release_Ref();
  anim = nullptr;
}

}  // namespace

// ---------------------------------------------------------------- speaking

void AvatarClass::Parse_Speech(const char* text) {
  if (PlayerNLP == nullptr) return;
  SpeechStream.Clear();
  int mood = Desc.mood_type;
  if (text != nullptr) PlayerNLP->Parse_Text(text, int(strlen(text)), &mood, SpeechStream);
  Desc.mood_type = mood;
  SpeechStream.Terminate();
}

// Parses the text and fills the gesture queue; Play_Next_Gesture plays it later. A figure that
// moves or has any motion flag set ignores the call.
void AvatarClass::Say_Text(const char* text, bool interrupt, bool replace) {
  if (MoveFlags != 0 || Speed != 0.0f) return;
  if (PlayerNLP == nullptr) {
    G_ASSERT(PlayerNLP);
    DEBUG_WARN(ANIMATION, "Invalid NLP pointer");
    return;
  }
  Parse_Speech(text);
  Process_Speech_Stream();
  // Set after the stream is processed, so the caller's choice replaces whatever a record put
  // there.
  NewAnimPending = interrupt;
  if (interrupt) MouthEnd = -1;
  IdlePicked = false;
  ForceReplace = replace;
}

void AvatarClass::Play_Speech_Stream(const void* records, int size, bool interrupt) {
  if (MoveFlags != 0 || Speed != 0.0f) return;
  if (PlayerNLP == nullptr) {
    G_ASSERT(PlayerNLP);
    DEBUG_WARN(ANIMATION, "Invalid NLP pointer");
    return;
  }
  // Records from another player: only whole records are taken, and exactly one end record closes them.
  const uint8_t* first = static_cast<const uint8_t*>(records);
  const int available = records != nullptr ? std::max(size, 0) : 0;
  // Data without one whole record at its start is refused before the present stream is touched.
  if (ChatEditStreamClass::Record_Size(first, available) <= 0) return;
  SpeechStream.Assign_Records(first, available, true);
  SpeechStream.Terminate();
  // Comes before the processing, because a sit, stand or walk record chooses another kind.
  AnimKind = 1;
  Process_Speech_Stream();
  NewAnimPending = interrupt;
  if (interrupt) MouthEnd = -1;
  IdlePicked = false;
  ForceReplace = false;
}

// Walks the records in order, queues gestures and changes mood, sitting and walking on the way. An
// end record stops the walk.
void AvatarClass::Process_Speech_Stream() {
  const uint8_t* bytes = SpeechStream.Get_Data();
  const int size = SpeechStream.Get_Size();
  if (bytes == nullptr || size <= 0) return;
  // A new stream replaces the gestures still waiting from the one before.
  GestureQueue.clear();
  int pending_mood = -1;
  // SitState runs from 0 standing to 1 sitting down, 3 seated, 2 getting up. No gestures are taken
  // during the two changes.
  const auto in_sit_change = [this]() { return SitState == 1 || SitState == 2; };
  for (int at = 0; at < size;) {
    const int record_size = ChatEditStreamClass::Record_Size(bytes + at, size - at);
    // A record that does not fit in the remaining bytes ends the walk, so nothing past the stream
    // is read.
    if (record_size <= 0) break;
    const uint8_t* record = bytes + at;
    // Moved on before the record is handled, so that the continue below cannot loop on the same
    // record.
    at += record_size;
    const int type = record[0];
    const int value = record[1];
    // Moods pick face poses; one the personality does not have is refused. The mood for the next
    // gesture is a signed value, the mood set at once an unsigned one.
    const int mood = type == RECORD_MOOD ? int(int8_t(value)) : value;
    if ((type == RECORD_MOOD || type == RECORD_SET_MOOD) && !Is_Mood(mood)) {
      DEBUG_WARN(ANIMATION, "Ignored the unknown mood %d in a speech stream", mood);
      continue;
    }
    switch (type) {
      case RECORD_MOOD:
        // Kept for the next queued gesture instead of set at once, so the face changes together
        // with that gesture.
        if (!in_sit_change() && MoveState == 2) pending_mood = mood;
        break;
      case RECORD_TEXT:
      case RECORD_GESTURE: {
        // Gesture 0 is not queued, and a pending mood then waits for the next one.
        if (value == 0 || in_sit_change() || MoveState != 2) break;
        std::string text;
        const int length = record_size - ChatEditStreamClass::HEADER_SIZE;
        if (type == RECORD_TEXT && length > 0) {
          const char* data = reinterpret_cast<const char*>(record + ChatEditStreamClass::HEADER_SIZE);
          // The text may fill its record without a closing zero, so the search for one stops at
          // the record's end.
          text.assign(data, strnlen(data, size_t(length)));
        }
        GestureQueue.push_back({value, text, pending_mood});
        AnimKind = 1;
        // A mood goes with one gesture; later ones carry -1 and leave the mood as it is.
        pending_mood = -1;
        break;
      }
      case RECORD_SET_MOOD: Desc.mood_type = mood; break;
      case RECORD_SIT:
        if (SitState == 0) {
          SitState = 1;
          IdleTime = 0.0f;
          BoredCount = 0;
          AnimKind = 3;
          NewAnimPending = true;
          // Ends a walk directly. Halt_Walk would set AnimKind to 0 and lose the sitting
          // animation.
          MoveState = 2;
        }
        break;
      case RECORD_STAND:
        if (SitState == 3) {
          SitState = 2;
          AnimKind = 3;
          NewAnimPending = true;
        }
        break;
      case RECORD_WALK:
        if (MoveState == 2 && SitState == 0) {
          MoveState = 0;
          NewAnimPending = true;
          AnimKind = 2;
        }
        break;
      case RECORD_STOP:
        if (MoveState != 2) {
          AnimKind = 0;
          MoveState = 2;
          NewAnimPending = true;
        }
        break;
      case RECORD_END:
        // Closes the speech with a breathing gesture that also carries a mood no gesture has
        // taken. With updates on and no such mood it is left out.
        if (!in_sit_change() && MoveState == 2 && !(UpdateMode == UPDATE_ON && pending_mood == -1)) {
          GestureQueue.push_back({PlayerNLP->Get_Body_Anim("breathe1"), std::string(), pending_mood});
          LastBreathe = 1;
          AnimKind = 1;
        }
        return;
      default: break;
    }
  }
}

void AvatarClass::Queue_Gesture(int gesture, const char* text, int mood) {
  GestureQueue.push_back({gesture, text != nullptr ? std::string(text) : std::string(), mood});
}

// Picks what follows the last body animation. Speech running on past its gesture comes first, then
// the queue, then idling. SpeechOverrun counts the mouth frames still to be covered.
void AvatarClass::Play_Next_Gesture() {
  IdlePicked = false;
  HeadYawOffset = HeadPitchOffset = HeadYawTarget = HeadPitchTarget = 0.0f;
  if (SpeechOverrun < 1 && !GestureQueue.empty()) {
    const AvatarGestureRecord record = GestureQueue.front();
    GestureQueue.erase(GestureQueue.begin());
    int number = record.Gesture;
    if (SitState != 0) {
      int shapes[MAX_SHAPES];
      const int n = Text_Shapes(record.Text.c_str(), shapes);
      const PersonalityClass* personality = Personality_Of(Desc.personality);
      const int f = personality != nullptr ? personality->Get_Speech_Delay() : PersonalityClass::DEFAULT_SPEECH_DELAY;
      // A seated figure cannot use standing gestures, so a seated talk animation is picked by the
      // length of the text: 20 shapes with a delay of 3 ask for 60 frames.
      number = PlayerNLP != nullptr ? PlayerNLP->Pick_Talk_Animation(f * n, true) : 0;
    } else {
      if (Is_Mood(record.Mood)) Desc.mood_type = record.Mood;
      IdleTime = 0.0f;
      BoredCount = 0;
    }
    Play_Body_Anim_Number(number);
    // The face comes after the body, since its keys are laid out over the new body animation's
    // length.
    if (HeadAnim != nullptr && Current_Anim_Frames() > 0) {
      HeadAnim->Clear_Keys();
      Key_Mouth(record.Text.c_str());
      // Brows and eyes from the gesture's own file take precedence; random blinks fill in when
      // there is none.
      if (!Key_Brows_From_File(number)) Key_Blinks();
      Play_Face();
    }
    // While speech overruns, AnimKind stays as it is, so that the rest can still be covered by
    // talk animations.
    if (GestureQueue.empty() && SpeechOverrun == 0) AnimKind = 0;
    return;
  }
  if (SpeechOverrun < 1) {
    // Nothing left to say: idle at once, so the figure does not stand on the last frame of its last
    // gesture.
    AnimKind = 0;
    Choose_Idle_Anim();
    return;
  }
  {
    const int number = PlayerNLP != nullptr ? PlayerNLP->Pick_Talk_Animation(SpeechOverrun, SitState != 0) : 0;
    Play_Body_Anim_Number(number);
    // An overrun of 100 frames and a talk animation of 60 leave 40 for the next call.
    SpeechOverrun = std::max(SpeechOverrun - Current_Anim_Frames(), 0);
  }
}

// ---------------------------------------------------------------- facial keys

int AvatarClass::Current_Anim_Frames() const {
  // Channel 1 is the animation started last, so its length counts while a blend is running.
  const HAnimClass* anim = Anim[1] != nullptr ? Anim[1] : Anim[0];
  return anim != nullptr ? std::max(anim->Get_Frame_Count(), 0) : 0;
}

// Lays one mouth key per shape at even distances and closes the mouth at the end. It also sets
// MouthEnd and SpeechOverrun, so it must run before Key_Blinks.
void AvatarClass::Key_Mouth(const char* text) {
  if (HeadAnim == nullptr) return;
  const PersonalityClass* personality = Personality_Of(Desc.personality);
  const int f = std::max(personality != nullptr ? personality->Get_Speech_Delay() : PersonalityClass::DEFAULT_SPEECH_DELAY, 1);
  const int mood = Face_Mood(Desc.mood_type);
  const int base = mood == PUZZLED_MOOD ? 0 : mood * MOUTH_POSES_PER_MOOD;
  int shapes[MAX_SHAPES];
  const int n = Text_Shapes(text, shapes);
  HeadAnim->Add_Key(CHANNEL_MOUTH, 0, Key_Frame(base));
  // With mood 1 the base is 17, so shape 4 becomes pose 22. A delay of 3 puts the first shape at
  // frame 3 and the second at 6.
  for (int i = 0; i < n; ++i) HeadAnim->Add_Key(CHANNEL_MOUTH, Key_Frame((i + 1) * f), Key_Frame(base + 1 + shapes[i]));
  // Ten shapes with a delay of 3 end at frame 36, two delays after the last shape at 30.
  const int end = (n + 2) * f;
  HeadAnim->Add_Key(CHANNEL_MOUTH, Key_Frame(end), Key_Frame(base));
  // Without speech the two rest keys stay and SpeechOverrun is left as it was.
  if (n == 0) {
    MouthEnd = -1;
    return;
  }
  MouthEnd = end;
  // A mouth ending at frame 36 over a body animation of 30 frames leaves 6 frames to cover.
  SpeechOverrun = std::max(MouthEnd - Current_Anim_Frames(), 0);
}

// Spreads random blinks and side glances over the animation, one of each to an equal slot, so that
// they neither bunch up nor overlap.
void AvatarClass::Key_Blinks() {
  if (HeadAnim == nullptr) return;
  const PersonalityClass* personality = Personality_Of(Desc.personality);
  const int interval = std::max(personality != nullptr ? personality->Get_Blink_Delay() : PersonalityClass::DEFAULT_BLINK_DELAY, 1);
  const int length = Current_Anim_Frames() + SpeechOverrun;
  int count = 0;
  int step = length;
  if (length < interval) {
    count = ProgramRandom.Get_Range(0, 1);
  } else {
    // 120 frames with an interval of 40 give one to three blinks; three make slots of 40 frames.
    // The limit of length / 4 keeps at least four frames to a slot.
    count = std::min(length / 4, Random_In(1, length / interval));
    step = count > 0 ? length / count : length;
  }
  if (count <= 0) return;
  const int mood = Face_Mood(Desc.mood_type);
  // Picks the first or second open and closed pair of the mood's block. The second comes up half
  // the time during gestures, otherwise one time in four.
  const int open = mood * BROW_POSES_PER_MOOD + (ProgramRandom.Get_Range(0, AnimKind == 1 ? 1 : 3) == 1 ? 2 : 0);
  const int closed = open + 1;

  // Starts from the pose the last animation ended on, so the brows do not jump.
  HeadAnim->Add_Key(CHANNEL_BROWS, 0, Key_Frame(BrowPose));
  for (int i = 0, e = 2; i < count; ++i, e += step) {
    // A slot of 40 frames lets the first blink start between frames 2 and 35 and end by 39, before
    // the next slot begins at 42.
    const int f = Random_In(e, e + step - 7);
    HeadAnim->Add_Key(CHANNEL_BROWS, Key_Frame(f), Key_Frame(open));
    HeadAnim->Add_Key(CHANNEL_BROWS, Key_Frame(f + 2), Key_Frame(closed));
    HeadAnim->Add_Key(CHANNEL_BROWS, Key_Frame(f + 4), Key_Frame(open));
  }
  HeadAnim->Add_Key(CHANNEL_BROWS, Key_Frame(length - 1), Key_Frame(open));
  BrowPose = open;

  HeadAnim->Add_Key(CHANNEL_EYES, 0, 0);
  for (int i = 0, s = 0; i < count; ++i, s += step) {
    // Positions in EYE_NAMES: 1 is Left and 3 is Right.
    const int side = ProgramRandom.Get_Range(0, 1) == 0 ? 1 : 3;
    const int hold = Random_In(2, step / 4);
    // Leaves room for the hold and the way back. In a first slot of 40 with a hold of 10, the
    // glance starts by frame 26 and the eyes are straight again by 40.
    const int l = Random_In(s + 1, s + step - hold - 4);
    HeadAnim->Add_Key(CHANNEL_EYES, Key_Frame(l), 0);
    HeadAnim->Add_Key(CHANNEL_EYES, Key_Frame(l + 2), Key_Frame(side));
    HeadAnim->Add_Key(CHANNEL_EYES, Key_Frame(l + hold + 2), Key_Frame(side));
    HeadAnim->Add_Key(CHANNEL_EYES, Key_Frame(l + hold + 4), 0);
  }
  HeadAnim->Add_Key(CHANNEL_EYES, Key_Frame(length - 1), 0);
}

// Keys brows and eyes from the file that belongs to a gesture. A false return comes before any key
// is added, so the caller can fall back on Key_Blinks.
bool AvatarClass::Key_Brows_From_File(int anim_number) {
  if (HeadAnim == nullptr) return false;
  const int length = Current_Anim_Frames();
  if (length <= 2) return false;
  const std::string filename = Format("ABANIM%02d-%02d.ini", int(Desc.personality), anim_number);
  INIClass ini(filename.c_str());
  if (!ini.Is_Loaded()) return false;
  HeadAnim->Add_Key(CHANNEL_BROWS, 0, Key_Frame(BrowPose));
  HeadAnim->Add_Key(CHANNEL_EYES, 0, 0);
  int mood = 0;
  for (int index = 0;; ++index) {
    const std::string section = Format("Index-%04d", index);
    // Sections count up from Index-0000, and the first missing number ends the list.
    if (ini.Find_Section(section.c_str()) == nullptr) break;
    const int frame = ini.Get_Int(section.c_str(), "Frame", -1);
    // The first and last frames belong to the keys set outside this loop. A skipped section does
    // not change the mood either.
    if (frame <= 0 || frame >= length - 1) continue;
    // A mood holds for the sections after it until another one names its own.
    if (ini.Find_Entry(section.c_str(), "Mood") != nullptr) mood = std::max(ini.Get_List_Index(section.c_str(), "Mood", 0, MOOD_NAMES), 0);
    const int brow = ini.Get_List_Index(section.c_str(), "Brow", -1, BROW_NAMES);
    if (brow >= 0) {
      // "Wink" is 4, so in mood 2 it becomes pose 14.
      BrowPose = brow + BROW_POSES_PER_MOOD * mood;
      HeadAnim->Add_Key(CHANNEL_BROWS, Key_Frame(frame), Key_Frame(BrowPose));
    }
    const int eye = ini.Get_List_Index(section.c_str(), "Eye", -1, EYE_NAMES);
    if (eye >= 0) HeadAnim->Add_Key(CHANNEL_EYES, Key_Frame(frame), Key_Frame(eye));
  }
  // Ends on the first open pose of the figure's own mood, whatever moods the file used, and the
  // next animation starts from there.
  BrowPose = Face_Mood(Desc.mood_type) * BROW_POSES_PER_MOOD;
  HeadAnim->Add_Key(CHANNEL_BROWS, Key_Frame(length - 1), Key_Frame(BrowPose));
  HeadAnim->Add_Key(CHANNEL_EYES, Key_Frame(length - 1), 0);
  return true;
}

void AvatarClass::Play_Face() {
  if (HeadObj == nullptr || HeadAnim == nullptr) return;
  // A head animation without frames is taken off the head instead of played.
  if (HeadAnim->Get_Frame_Count() <= 0)
    HeadObj->Set_Animation();
  else
    HeadObj->Set_Animation(HeadAnim, 0.0f, RenderObjClass::ANIM_MODE_ONCE);
}

// Gives an idle figure a closed mouth and blinks. The empty text adds only rest keys and marks
// that no speech is running.
void AvatarClass::Key_Resting_Face() {
  if (HeadAnim == nullptr || Current_Anim_Frames() <= 0) return;
  HeadAnim->Clear_Keys();
  Key_Mouth("");
  Key_Blinks();
  Play_Face();
}

// ---------------------------------------------------------------- tutorials

void AvatarClass::Start_Tutorial(const char* name) {
  if (PlayerNLP == nullptr) {
    G_ASSERT(PlayerNLP);
    DEBUG_WARN(ANIMATION, "Invalid NLP pointer");
    return;
  }
  TutorialManagerClass* tutorials = TutorialManagerClass::Get_Instance();
  Stop_Speech_Sound();
  if (tutorials != nullptr) tutorials->Stop();
  AnimKind = 0;
  NewAnimPending = true;
  if (tutorials != nullptr && name != nullptr) tutorials->Start(name);
  TutorialTimer = TUTORIAL_REPEAT_SECONDS;
  TutorialName = name != nullptr ? name : "";
}

void AvatarClass::Stop_Tutorial() {
  Stop_Speech_Sound();
  if (TutorialManagerClass* tutorials = TutorialManagerClass::Get_Instance()) tutorials->Stop();
  AnimKind = 0;
  NewAnimPending = true;
  // An empty name keeps Remind_Tutorial from starting the tutorial again.
  TutorialName.clear();
}

void AvatarClass::Stop_Speech_Sound() {
  if (SpeechSound == nullptr) return;
  SpeechSound->Stop(true);
  SpeechSound->Release_Ref();
  SpeechSound = nullptr;
}

// Takes the next line from the tutorial manager and starts its gesture, mouth and sound together.
// False tells the caller that there is nothing to say or that this figure is the player.
bool AvatarClass::Speak_Next_Tutorial_Line() {
  TutorialManagerClass* tutorials = TutorialManagerClass::Get_Instance();
  if (Is_Player() || tutorials == nullptr) return false;
  const TutorialManagerClass::LineClass* line = tutorials->Next_Line();
  if (line == nullptr) return false;
  // Copied out first, so the calls below do not depend on the manager keeping its line unchanged.
  const std::string sound = line->SpeechFile;
  const std::string text = line->Text;
  const bool replace = line->SkipBlend;
  Say_Text(text.c_str(), false, replace);
  Play_Line_Sound(sound.c_str());
  // Say_Text returns early for a moving figure and leaves the flag alone, so it is set here for
  // the gesture started below.
  ForceReplace = replace;
  MouthEnd = -1;
  Play_Next_Gesture();
  return true;
}

void AvatarClass::Remind_Tutorial(float dt) {
  // The timer stands still while the figure is hidden or has no tutorial.
  if (TutorialName.empty() || Is_Hidden()) return;
  TutorialTimer -= dt;
  if (TutorialTimer >= 0.0f) return;
  // A copy, because Start_Tutorial assigns to TutorialName from the pointer it is given.
  const std::string name = TutorialName;
  Start_Tutorial(name.c_str());
  TutorialTimer = TUTORIAL_REPEAT_SECONDS;
}

bool AvatarClass::Is_Tutorial_Finished(const char* name) {
  TutorialManagerClass* tutorials = TutorialManagerClass::Get_Instance();
  return tutorials != nullptr && name != nullptr && tutorials->Take_Finished(name);
}

void AvatarClass::Play_Line_Sound(const char* sound) {
  // The previous line is silenced even when the new one has no sound.
  Stop_Speech_Sound();
  if (sound != nullptr && *sound != '\0') SpeechSound = SoundLibraryClass::Play_Sound(sound, 1);
}

// ---------------------------------------------------------------- teleport effects

void AvatarClass::Set_Teleport_State(int state) {
  if (BodyObj == nullptr || state == TeleportState) return;
  if (state < 0 || state > 4) {
    DEBUG_WARN(ANIMATION, "Unknown teleport state %d", state);
    return;
  }
  Drop_Effect(TeleportEffect, TeleportAnim);
  TeleportSwitchTime = SWITCH_NONE;
  TeleportTimeLeft = 0.0f;
  TeleportState = state;
  if (state == 0) return;

  const TeleportKind& kind = TELEPORT[state];
  TeleportEffect = Create(kind.Model, false);
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  if (assets != nullptr) TeleportAnim = assets->Get_HAnim(kind.Anim);
  if (TeleportEffect == nullptr) DEBUG_WARN(ANIMATION, "Cannot find the teleport model %s", kind.Model);
  if (TeleportAnim == nullptr) DEBUG_WARN(ANIMATION, "Cannot find the teleport animation %s", kind.Anim);
  TeleportSwitchTime = kind.SwitchAt;
  TeleportTimeLeft = kind.Duration;
  // An appearing figure stays out of sight until the switch in Update_Teleport_Effect.
  if (kind.Appears) Set_Hidden(true);
  // The state and times are already set, so Remove_Teleport_Effect can still bring back a figure
  // hidden above.
  if (TeleportEffect == nullptr) return;
  Make_Unique(TeleportEffect);
  if (SceneClass* scene = BodyObj->Peek_Scene()) TeleportEffect->Add(scene);
  TeleportEffect->Set_Transform(TransformLocked ? MotionTransform : Get_Transform());
  TeleportEffect->Set_Hidden(true);
  TeleportEffect->Set_Hidden_By_Animation(true);
}

void AvatarClass::Start_Teleport_Effect(int state) {
  Set_Teleport_State(state);
  if (TeleportState == 0) return;
  if (TeleportEffect != nullptr && TeleportAnim != nullptr) {
    // Restarts the texture movement so that it begins together with the animation.
    Reset_Texture_Mappers(TeleportEffect, false);
    TeleportEffect->Set_Animation(TeleportAnim, 0.0f, RenderObjClass::ANIM_MODE_ONCE);
    TeleportEffect->Set_Hidden(false);
    TeleportEffect->Set_Hidden_By_Animation(false);
    return;
  }
  // With the model or animation missing, the effect ends at once instead of leaving the state set.
  Remove_Teleport_Effect();
}

// Converts the frame time from milliseconds: 16 becomes 0.016 s.
void AvatarClass::Update_Teleport_Effect() { Update_Teleport_Effect(float(QF3D::Get_Frame_Time()) * 0.001f); }

void AvatarClass::Update_Teleport_Effect(float frame_seconds) {
  if (TeleportState == 0) return;
  if (TeleportEffect != nullptr && TeleportAnim != nullptr) {
    if (std::isfinite(frame_seconds) && frame_seconds > 0.0f) TeleportTimeLeft -= frame_seconds;
    // Hides or shows the figure once, then marks the switch as done. State 4 switches at 0 s left,
    // so its figure appears in the same call that ends the effect.
    if (TeleportSwitchTime != SWITCH_NONE && TeleportTimeLeft <= TeleportSwitchTime) {
      TeleportSwitchTime = SWITCH_NONE;
      Set_Hidden(!TELEPORT[TeleportState].Appears);
    }
    if (TeleportTimeLeft > 0.0f) return;
  }
  Remove_Teleport_Effect();
}

void AvatarClass::Remove_Teleport_Effect() {
  // An effect that ends before its switch (its model or animation missing, or taken away early) never
  // showed an appearing figure: show it now, so that the figure is not left hidden for good.
  if (TeleportState > 0 && TeleportState <= 4 && TeleportSwitchTime != SWITCH_NONE && TELEPORT[TeleportState].Appears) Set_Hidden(false);
  Drop_Effect(TeleportEffect, TeleportAnim);
  // Reset after the test above, which still needs the state and the switch time.
  TeleportState = 0;
  TeleportTimeLeft = 0.0f;
  TeleportSwitchTime = SWITCH_NONE;
}
