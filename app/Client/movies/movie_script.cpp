// The movie script reader, the script command and the movie clock that fires the commands.

#include "app/Client/movies/movie_script.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "Qflib/ffactory.h"
#include "Qflib/wwfile.h"
#include "base/report/debug_report.h"
#include "app/Client/movies/movie_text.h"

// ---------------------------------------------------------------------------------------------------
// Frame times

uint32_t Movie_Frame_To_Time(int64_t frames) {
  // Anything outside the 32-bit range, negative counts included, saturates to the largest time
  // instead of wrapping round to an early one. The check also keeps the multiplication below
  // exact: at most 4294967295 * 1000, far inside 64 bits.
  if (frames < 0 || frames > int64_t(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
  const int64_t ms = frames * 1000 / MOVIE_FRAMES_PER_SECOND;
  if (ms > int64_t(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
  return uint32_t(ms);
}

// ---------------------------------------------------------------------------------------------------
// ScriptCommandClass

namespace {

bool Is_Blank(char c) { return static_cast<unsigned char>(c) <= 32; }

// Frame counts are kept far inside the 64-bit range so that sums and signs stay exact; anything this
// large is beyond the 32-bit clock anyway.
constexpr int64_t MAX_FRAMES = int64_t(1) << 40;
// Both signs are clamped, so the reader can negate the result and add a pad to it without
// overflow; a sum of two clamped values is at most 2^41, which Movie_Frame_To_Time then saturates.
int64_t Read_Frames(const char* text) {
  const int64_t value = Movie_Read_Int64(text);
  return value > MAX_FRAMES ? MAX_FRAMES : value < -MAX_FRAMES ? -MAX_FRAMES : value;
}

}  // namespace

// Stores an upper-case copy, quoted parts included, which is why Command_Rank can compare with
// plain strncmp. The cast to unsigned char is needed because toupper is undefined for negative
// values.
void ScriptCommandClass::Set_Text(const char* text) {
  Text.clear();
  Cursor = nullptr;
  if (text == nullptr) return;
  const size_t length = std::strlen(text);
  Text.reserve(length + 1);
  for (size_t i = 0; i < length; ++i) Text.push_back(char(std::toupper(static_cast<unsigned char>(text[i]))));
  Text.push_back('\0');
  // Taken only after the last push_back, since growth of the buffer would leave an earlier pointer
  // dangling.
  Cursor = Text.data();
}

// Matches on the leading characters only, ignoring case. A mismatch leaves Cursor where it was, so
// callers can try one word after another; a match moves it past the next comma, ready for
// Get_Next_Param.
bool ScriptCommandClass::Is_Command(const char* word) {
  if (Cursor == nullptr || word == nullptr) return false;
  const size_t length = std::strlen(word);
  if (strncasecmp(Cursor, word, length) != 0) return false;
  Cursor += length;
  while (*Cursor != '\0' && *Cursor != ',') ++Cursor;
  if (*Cursor == ',') ++Cursor;
  return true;
}

// Cuts the next parameter out of Text in place by writing terminators over it, so the result
// points into this object and the text is no longer whole afterwards. Null means nothing is left,
// while an empty field gives an empty string. With "A, B" , 5 the first call returns A, B because
// the comma inside the quotes is passed over, and the second returns 5.
const char* ScriptCommandClass::Get_Next_Param() {
  if (Cursor == nullptr || *Cursor == '\0') return nullptr;
  while (*Cursor != '\0' && Is_Blank(*Cursor)) ++Cursor;
  char* start = Cursor;
  if (*Cursor == '"') {
    start = ++Cursor;
    while (*Cursor != '\0' && *Cursor != '"') ++Cursor;
  }
  while (*Cursor != '\0' && *Cursor != ',') ++Cursor;
  char* end = Cursor;
  if (*Cursor == ',') {
    *Cursor = '\0';
    ++Cursor;
  }
  while (end > start && Is_Blank(end[-1])) --end;
  // The opening quote was already skipped, so only the closing one is dropped here. The test
  // against start keeps an empty pair of quotes from moving end before the parameter.
  if (end > start && end[-1] == '"') --end;
  *end = '\0';
  return start;
}

void ScriptCommandClass::Clear() {
  Text.clear();
  Text.shrink_to_fit();
  Cursor = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Order

namespace {

// Breaks ties between commands due at the same time: objects come first, then ship objects, point
// lights, directional lights and finally everything else, so creations run ahead of commands that
// may refer to them.
int Command_Rank(const ScriptCommandClass* command) {
  const char* text = command->Get_Text();
  if (text == nullptr) return 4;
  if (std::strncmp(text, "CREATE_OBJECT", 13) == 0) return 0;
  if (std::strncmp(text, "CREATE_SHIP_OBJECT", 18) == 0) return 1;
  if (std::strncmp(text, "CREATE_POINT_LIGHT", 18) == 0) return 2;
  if (std::strncmp(text, "CREATE_DIRECTIONAL_LIGHT", 24) == 0) return 3;
  return 4;
}

}  // namespace

bool Script_Command_Less(const ScriptCommandClass* a, const ScriptCommandClass* b) {
  if (a->Time != b->Time) return a->Time < b->Time;
  return Command_Rank(a) < Command_Rank(b);
}

// ---------------------------------------------------------------------------------------------------
// Reader

MovieScriptText Read_Movie_Script(const char* data, size_t size, MovieScriptPreload preload, void* context) {
  MovieScriptText result;
  if (data == nullptr || size == 0) return result;
  int64_t pad = 0;
  char line[DEFAULT_STRING_SIZE];
  size_t position = 0;
  while (position < size) {
    const char* begin = data + position;
    const void* found = std::memchr(begin, '\n', size - position);
    const size_t count = found != nullptr ? size_t(static_cast<const char*>(found) - begin) : size - position;
    // Steps over the line feed too. For a last line without one this lands at size + 1, which
    // still ends the loop.
    position += count + 1;
    if (found == nullptr) {
      // The last line lacks its line feed: reported, and read like every other line.
      G_Assert_Failed("((total_count + count) < size) && !\"Missing carriage return?????\"", TESS_SOURCE_NAME,
                      __LINE__);
    }
    // A line of exactly DEFAULT_STRING_SIZE characters is refused as well, because the terminator
    // needs one place.
    if (count >= size_t(DEFAULT_STRING_SIZE)) {
      // Too long for the line buffer: reported and skipped whole, never run cut short.
      G_Assert_Failed("count < DEFAULT_STRING_SIZE", TESS_SOURCE_NAME, __LINE__);
      continue;
    }
    std::memcpy(line, begin, count);
    line[count] = '\0';

    // Trim blanks (codes up to 32) at both ends.
    char* text = line;
    while (*text != '\0' && Is_Blank(*text)) ++text;
    char* tail = text + std::strlen(text);
    while (tail > text && Is_Blank(tail[-1])) --tail;
    *tail = '\0';
    // Empty lines and lines starting with a semicolon carry no command. A carriage return before
    // the line feed has been trimmed by now, so such a blank line is caught here too.
    if (*text == '\0' || *text == ';') continue;

    int64_t frame = Read_Frames(text);
    // The sign is ignored: -30 counts as frame 30.
    if (frame < 0) frame = -frame;
    // The first word (the frame) and the blanks after it.
    char* word = text;
    while (*word != '\0' && !Is_Blank(*word)) ++word;
    while (*word != '\0' && Is_Blank(*word)) ++word;
    if (*word == '\0') continue;

    // Sets the pad for the lines that follow, replacing the previous pad rather than adding to it;
    // the frame on this line plays no part. After FRAME_PAD 30, a command at frame 10 is timed for
    // frame 40.
    if (strncasecmp(word, "FRAME_PAD", 9) == 0) {
      if (std::strlen(word) < 10) {
        Fail_If_Reported("(strlen(command) < 10) && \"User error: FRAME_PAD: Need number of frames\"",
                         TESS_SOURCE_NAME, __LINE__);
        pad = 0;
        continue;
      }
      // Skips the nine letters and one separator. The length check above guarantees that word + 10
      // is at worst the terminator.
      pad = Read_Frames(word + 10);
      if (pad < 0) {
        Fail_If_Reported("(pad < 0) && \"User error: FRAME_PAD: Negative pad taken as 0\"", TESS_SOURCE_NAME,
                         __LINE__);
        pad = 0;
      }
      continue;
    }
    // Handled while reading and never queued. The name comes out in upper case, and a later
    // SOUNDTRACK line replaces an earlier one.
    if (strncasecmp(word, "SOUNDTRACK", 10) == 0) {
      ScriptCommandClass directive;
      directive.Set_Text(word);
      directive.Is_Command("SOUNDTRACK");
      const char* sound = directive.Get_Next_Param();
      result.Soundtrack = sound != nullptr ? sound : "";
      continue;
    }

    auto command = std::make_unique<ScriptCommandClass>();
    command->Set_Text(word);
    // Creations at frame 0 ignore the pad and stay at time 0, so the opening set exists from the
    // start however far the rest is shifted.
    if (strncasecmp(word, "CREATE", 6) == 0 && frame == 0)
      command->Time = 0;
    else
      command->Time = Movie_Frame_To_Time(frame + pad);
    // Preloading gets its own copy because parsing the parameters cuts the text up, and the queued
    // command must stay whole until it fires.
    if (preload != nullptr && strncasecmp(word, "CREATE_SFX", 10) == 0) {
      ScriptCommandClass temporary;
      temporary.Set_Text(word);
      preload(context, temporary);
    }
    result.Commands.push_back(std::move(command));
  }
  result.PadTime = Movie_Frame_To_Time(pad);
  return result;
}

// ---------------------------------------------------------------------------------------------------
// ScriptedMovieClass: loading and firing

ScriptedMovieClass::ScriptedMovieClass(MovieStageInterface& stage) : Stage(stage) {}

ScriptedMovieClass::~ScriptedMovieClass() {
  for (auto& command : Commands) {
    G_ASSERT(command);
    if (command) command->Clear();
  }
}

// Callback for Read_Movie_Script, with the movie passed as context. It runs during reading, before
// the new commands join the list, and Preloading is set only around the attempt. The index of the
// matching word is passed on as the effect kind, so the order of the table matters.
void ScriptedMovieClass::Preload_Effect(void* context, ScriptCommandClass& command) {
  auto* movie = static_cast<ScriptedMovieClass*>(context);
  movie->Preloading = true;
  static const char* const words[] = {"CREATE_SFX_ON_OBJECT", "CREATE_SFX_BETWEEN_OBJECTS", "CREATE_SFX_BETWEEN_BONES",
                                      "CREATE_SFX_BETWEEN_OBJECT_AND_BONE", "CREATE_SFX_ON_BONE"};
  bool known = false;
  for (int kind = 0; kind < 5 && !known; ++kind) {
    if (command.Is_Command(words[kind])) {
      known = true;
      movie->Create_Special_Effect(command, kind);  // only loads the effect's assets; the result is not used
    }
  }
  if (!known) G_Assert_Failed("!\"Unrecognized SFX command\"", TESS_SOURCE_NAME, __LINE__);
  movie->Preloading = false;
}

// Takes ownership of the commands and sorts the whole list, including any still waiting from an
// earlier load, because Process_Commands looks only at the front. Pad time and soundtrack are
// replaced, not merged.
void ScriptedMovieClass::Take_Script(MovieScriptText&& text) {
  for (auto& command : text.Commands) Commands.push_back(std::move(command));
  std::sort(Commands.begin(), Commands.end(),
            [](const std::unique_ptr<ScriptCommandClass>& a, const std::unique_ptr<ScriptCommandClass>& b) {
              return Script_Command_Less(a.get(), b.get());
            });
  PadTime = text.PadTime;
  Soundtrack = std::move(text.Soundtrack);
  Loaded = true;
}

void ScriptedMovieClass::Load_Script_Text(const char* data, size_t size) {
  Take_Script(Read_Movie_Script(data, size, &ScriptedMovieClass::Preload_Effect, this));
}

// The early returns leave the movie as it was. An empty or unreadable file that did open still
// reaches Load_Script_Text with no data, which adds no commands but marks the movie as loaded.
void ScriptedMovieClass::Load_Script(const char* filename) {
  G_ASSERT(filename);
  if (filename == nullptr) return;
  std::vector<char> data;
  {
    FileHolderClass file(TheFileFactory, filename);
    G_ASSERT(file.Get_File());
    if (file.Get_File() == nullptr) return;
    if (!file->Is_Open() && !file->Open(FileClass::READ)) {
      G_Assert_Failed("scriptfile", TESS_SOURCE_NAME, __LINE__);
      return;
    }
    const int size = file->Size();
    G_ASSERT(size);
    if (size > 0) {
      data.resize(size_t(size));
      const int read = file->Read(data.data(), size);
      // A short read shrinks the buffer, so the reader never parses bytes that were not filled in.
      data.resize(read > 0 ? size_t(read) : 0);
    }
  }
  Load_Script_Text(data.data(), data.size());
}

// Advances the clock, then stops expired effects, then fires every command that is due. An effect
// ending at 1000 is therefore stopped before a command timed at 1000 runs, and one large step can
// fire several commands.
void ScriptedMovieClass::Process_Commands(uint32_t frame_step) {
  if (Ended) return;  // a failed command stays in the list; it must not fire (and show its box) again
  Clock += frame_step;
  for (size_t i = 0; i < TimedStops.size();) {
    if (TimedStops[i].StopTime <= Clock) {
      Stage.Stop_Effect(TimedStops[i].EffectID);
      // The next entry slides into position i, so the index must not advance here.
      TimedStops.erase(TimedStops.begin() + std::ptrdiff_t(i));
    } else {
      ++i;
    }
  }
  while (!Commands.empty() && Commands.front()->Time <= Clock) {
    ScriptCommandClass& command = *Commands.front();
    // The stored text is handed out in pieces by the handler; keep a whole copy for the error box.
    const std::string text = command.Get_Text() != nullptr ? command.Get_Text() : "";
    if (!Execute_Command(command)) {
      Ended = true;
      Stage.Show_Script_Error(text.c_str());
      G_Assert_Failed("!\"Invalid command.  Ending Movie\"", TESS_SOURCE_NAME, __LINE__);
      return;
    }
    command.Clear();
    Commands.pop_front();
  }
}

// Shows the current camera and then moves on, wrapping at the end: three cameras give 0, 1, 2, 0.
// The empty check also protects the modulo from a zero size.
void ScriptedMovieClass::Next_Camera() {
  if (Cameras.empty()) return;
  G_ASSERT(CurrentCamera < Cameras.size());
  if (CurrentCamera >= Cameras.size()) CurrentCamera = 0;
  const CameraEntry& entry = Cameras[CurrentCamera];
  G_ASSERT(entry.Model);
  Stage.Attach_Camera_To_Bone_Index(entry.Model, entry.Bone, entry.Horizontal, entry.Vertical);
  CurrentCamera = (CurrentCamera + 1) % Cameras.size();
}

// Can be called again without releasing anything twice, as lists are emptied and light slots
// zeroed. Pending commands and the clock are not touched.
void ScriptedMovieClass::Release_Stage_Objects() {
  for (ObjectEntry& object : Objects) {
    // Only negative client IDs are removed as proxies; other objects give up just their model, if
    // they have one.
    if (object.ClientID < 0) Stage.Remove_Proxy(object.ClientID);
    if (object.Model != 0) Stage.Destroy_Model(object.Model);
  }
  Objects.clear();
  for (MovieLightId& light : Lights) {
    if (light != 0) Stage.Remove_Light(light);
    light = 0;
  }
  for (BoneProxyEntry& proxy : BoneProxies) Stage.Remove_Proxy(proxy.ClientID);
  BoneProxies.clear();
  // Camera entries hold model handles, so they must not outlive the models destroyed above.
  Cameras.clear();
  TimedStops.clear();
}
