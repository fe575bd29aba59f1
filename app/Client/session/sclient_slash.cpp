// The slash commands typed into the chat entry. Most send a request to the server, which decides
// whether the player may do it; a few act locally. Every answer goes to the chat window. A command
// with missing or wrong words answers with its usage lines and sends nothing.

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Qflib/fastalloc.h"
#include "Qflib/profile.h"
#include "Qflib/wwstring.h"
#include "app/Client/figures/avatar.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/Common/connect.h"
#include "app/packet_base/pk.h"
#include "app/Packets/pkauxdata.h"
#include "app/Packets/pkclientchat.h"
#include "app/Packets/pkcommand.h"
#include "app/Packets/pkjobemote.h"
#include "app/Packets/pklifecycle.h"
#include "app/Packets/pktime.h"
#include "app/Packets/pkverb.h"
#include "app/kernel/options.h"
#include "base/report/debug_report.h"
#include "engine/audio/qfaudio.h"
#include "engine/core/assetmgr.h"
#include "engine/core/qf3d.h"
#include "engine/device/dx8hooks.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/texture.h"

namespace {

// Compares no further than the end of word, so the text may run on: "/setcolor tip" starts with
// "/setcolor", and so does "/setcolors". Callers that need the word to end there put a blank into
// it or test the next character themselves.
bool Starts_With(const char* text, const char* word) { return std::strncmp(text, word, std::strlen(word)) == 0; }
bool Starts_With_Any_Case(const char* text, const char* word) {
  return strncasecmp(text, word, std::strlen(word)) == 0;
}
bool Equals_Any_Case(const char* text, const char* word) { return strcasecmp(text, word) == 0; }

// Immediate goes to Logoff_Command, where it decides whether the session result is set at once.
struct LogoffWord {
  const char* Word;
  bool Immediate;
};
// The order matters because the words are matched by their beginning: with "/log" first, "/logoff
// d" would leave "off d" as the argument in place of "d".
constexpr LogoffWord LOGOFF_WORDS[] = {{"/logoff", false}, {"/log", false}, {"/quit", true}};

struct LogoffTarget {
  const char* Letter;
  int32_t Kind;
};
// Only the first letter of the argument counts, in either case, so "/logoff desktop" and "/logoff
// D" mean the same. An argument that fits no row leaves the desktop default of Logoff_Command.
constexpr LogoffTarget LOGOFF_TARGETS[] = {{"c", SpaceClientClass::LOGOFF_CHARACTER_SELECT},
                                           {"s", SpaceClientClass::LOGOFF_CHARACTER_SELECT},
                                           {"d", SpaceClientClass::LOGOFF_DESKTOP},
                                           {"l", SpaceClientClass::LOGOFF_LOGIN}};

struct ManoeuvreWord {
  const char* Word;
  int32_t Emote;
};
// Matched by their beginning as well, but no word here begins another, so the rows may stand in
// any order. Pairs such as "/roll" and "/rightroll" are two names for one emote.
constexpr ManoeuvreWord MANOEUVRE_WORDS[] = {{"/wave", 0},      {"/loop", 1},      {"/dive", 2},
                                             {"/roll", 3},      {"/rightroll", 3}, {"/leftroll", 4},
                                             {"/spin", 5},      {"/rightspin", 5}, {"/leftspin", 6}};

struct ColorType {
  int32_t Type;
  const char* Word;
  const char* Name;  // what the confirmation and the answer call it
};
// Several words may share a type: "tell" and "reply" are both 3, so setting one color sets the
// other too. Type 17, which many answers in this file use, has no row and so cannot be chosen with
// /setcolor.
constexpr ColorType COLOR_TYPES[] = {
    {0, "context", "(In Context) color."},
    {1, "ooc", "(Out of Context) color."},
    {2, "broadcast", "Broadcast message color."},
    {3, "tell", "tell & reply color."},
    {3, "reply", "tell & reply color."},
    {4, "group", "group messaging color."},
    {5, "npc", "(NPC) color."},
    {6, "tip", "(Tip) color."},
    {7, "local", "local messaging color."},
    {8, "guild", "guild messaging color."},
    {9, "radio", "radio messaging color."},
    {10, "echo", "(Echo) color."},
    {11, "error_context", "(In Context Error) color."},
    {12, "error_ooc", "(Out of Context Error) color."},
    {13, "error_system", "(System Error) color."},
    {14, "combat", "combat messaging color."},
    {15, "warning", "warning color."},
};
const ColorType* Find_Color_Type(const std::string& word) {
  for (const ColorType& type : COLOR_TYPES) {
    if (Equals_Any_Case(word.c_str(), type.Word)) return &type;
  }
  return nullptr;
}
// Written out by hand for the usage lines, so a new row in COLOR_TYPES needs its word added here
// too.
constexpr const char* COLOR_TYPE_LINE =
    "type = context, ooc, broadcast, tell, group, npc, tip, local, guild, radio, echo, error_context, error_ooc, "
    "error_system, combat, warning.";

// Option names the switch that must be on before a message may go to Channel. A row without an
// option takes its channel name from the chat panel when the command is used.
struct ChannelShortcut {
  const char* Word;
  const char* Option;   // null: the private channel of the chat panel
  const char* Channel;
};
constexpr ChannelShortcut CHANNEL_SHORTCUTS[] = {
    {"/gen", "Channel_General", "General"},     {"/ooc", "Channel_OOC", "OOC"},
    {"/mkt", "Channel_Market", "Market"},       {"/new", "Channel_Newbie", "New Players"},
    {"/ter", "Channel_Terran", "Terran"},       {"/oss", "Channel_Ossimar", "Ossimar"},
    {"/kal", "Channel_Kaldri", "Kaldri"},       {"/exp", "Channel_Explorers", "Explorers"},
    {"/tra", "Channel_Traders", "Tradesmen"},   {"/war", "Channel_Warriors", "Warriors"},
    {"/sen", "Channel_Sentinels", "Sentinels"}, {"/def", "Channel_Defenders", "Defenders"},
    {"/enf", "Channel_Enforcers", "Enforcers"}, {"/rad", nullptr, nullptr},
};

// Missing options read as off, which makes Channel_Command refuse the channel.
bool Option_On(const char* name) {
  OptionsClass* options = OptionsClass::Get_Instance();
  return options != nullptr && options->Get_Bool(name);
}
void Set_Option_Bool(const char* name, bool on) {
  OptionsClass* options = OptionsClass::Get_Instance();
  if (options == nullptr) return;
  // An existing record is changed in place; a name without a record is left alone and none is
  // created.
  if (OptionBoolRecord* record = options->Find_Bool(name)) record->Value = on;
}
// The fallback covers both missing options and a missing record, so callers get a usable number
// before any options are loaded.
float Option_Float(const char* name, float fallback) {
  OptionsClass* options = OptionsClass::Get_Instance();
  if (options == nullptr || options->Find_Float(name) == nullptr) return fallback;
  return options->Find_Float(name)->Value;
}
void Set_Option_Float(const char* name, float value) {
  OptionsClass* options = OptionsClass::Get_Instance();
  if (options == nullptr) return;
  if (OptionFloatRecord* record = options->Find_Float(name)) record->Value = value;
}

// Blank- and tab-separated words.
std::vector<std::string> Words(const char* text) {
  std::vector<std::string> words;
  std::string word;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == ' ' || *c == '\t') {
      // A word is stored when a blank ends it. The test for an empty one swallows runs of blanks,
      // so " tell  Bob" gives "tell" and "Bob" with nothing between.
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word.push_back(*c);
    }
  }
  // The last word has no blank after it to store it in the loop.
  if (!word.empty()) words.push_back(word);
  return words;
}

// The text after the first n words and the blanks that follow them (empty when fewer words).
std::string Rest_After_Words(const char* text, int n) {
  // Moves a pointer through the text itself, skipping blanks and then a word n times. For "tell
  // Bob hi there" and n = 2 it stops after "Bob", and the result is "hi there".
  const char* c = text;
  for (int i = 0; i < n; ++i) {
    while (*c == ' ' || *c == '\t') ++c;
    if (*c == '\0') return std::string();
    while (*c != '\0' && *c != ' ' && *c != '\t') ++c;
  }
  while (*c == ' ' || *c == '\t') ++c;
  std::string rest;
  Trim_Copy(c, &rest);
  return rest;
}

// A number in a command: the whole word must read as one (a wrong word is refused, never taken as 0).
bool Read_Float(const std::string& word, float* value) {
  if (word.empty()) return false;
  char* end = nullptr;
  const float read = std::strtof(word.c_str(), &end);
  // strtof stops at the first character it cannot use, so a full read ends at the terminator.
  // "0.5x" stops at the x and "red" at its first letter; both are refused, and *value keeps what
  // it held.
  if (end == nullptr || *end != '\0') return false;
  *value = read;
  return true;
}

}  // namespace

// Tries the commands in order and returns true once one has claimed the text. Matches by
// beginning, by blank and by whole text are mixed, so a new command must be checked against the
// ones above it, which see the text first. What nobody claims goes to the base class at the end.
bool SpaceClientClass::Handle_Command(const char* text) {
  if (text == nullptr) return false;
  // Lines that begin with /group or /chat are settled by their own methods. Their false goes
  // straight back to the caller, so neither the tests below nor the base class see an unknown
  // "/group dance".
  if (Starts_With(text, "/group")) return Group_Command(text);
  if (Starts_With(text, "/chat")) return Chat_Command(text);
  if (Manoeuvre_Command(text)) return true;
  for (const LogoffWord& word : LOGOFF_WORDS) {
    if (!Starts_With_Any_Case(text, word.Word)) continue;
    const char* rest = text + std::strlen(word.Word);
    while (*rest == ' ') ++rest;
    return Logoff_Command(rest, word.Immediate);
  }
  if (Starts_With_Any_Case(text, "/cam")) {
    // The message packet is processed on this client directly and never sent, so the server has no
    // part in the answer.
    MessageStringPacketClass message(11, "Unable to camp - insufficient marshmallows.");
    message.Process_Packet(this);
    return true;
  }
  if (Starts_With(text, "/fps")) {
    // Switches between mode 1 and mode 0. From another mode, 3 included, it goes to 1, and the
    // next text that reaches the profiler check below then turns the profiler off.
    if (DebugDisplayMode == 1) {
      DebugDisplayMode = 0;
      FrameRateDisplay = false;
      Add_Chat_Message(17, "FPS reporting disabled.");
    } else {
      DebugDisplayMode = 1;
      FrameRateDisplay = true;
      Add_Chat_Message(17, "FPS reporting enabled.");
    }
    return true;
  }
  // The profile table of display mode 3 shows what the scopes record: the first text in that mode turns
  // the profiler on, any text in another mode turns it off.
  if (DebugDisplayMode == 3) {
    // exchange returns the former state, so the reset happens on the step from off to on alone.
    // Without that test each further command typed in mode 3 would wipe the figures gathered so
    // far.
    if (!ProfilingEnabled.exchange(true, std::memory_order_relaxed)) Profile_Reset();
  } else {
    ProfilingEnabled.store(false, std::memory_order_relaxed);
  }
  if (Equals_Any_Case(text, "/clearmem")) {
    Clear_Memory();
    return true;
  }
  if (Equals_Any_Case(text, "/beacon") || Equals_Any_Case(text, "/beacon off")) {
    // The second argument is true for "/beacon" and false for "/beacon off", so one packet serves
    // both.
    IncapacitanceDistressBeaconPacket beacon(PlayerID, Equals_Any_Case(text, "/beacon"));
    Send_Packet(&beacon);
    return true;
  }
  if (Equals_Any_Case(text, "/rescue")) {
    RequestRescuePacket rescue(PlayerID);
    Send_Packet(&rescue);
    return true;
  }
  // Outside a starbase this does not match, and the text runs on through the remaining tests to
  // the base class.
  if (Equals_Any_Case(text, "/starbase reset") && In_Starbase_View()) {
    StarbaseView->Refresh();
    return true;
  }
  if (Equals_Any_Case(text, "/deco")) {
    if (MainView == nullptr) return Command_Unavailable("Decoration rendering");
    Add_Chat_Message(17, MainView->Toggle_Decorations() ? "Decoration rendering is on." : "Decoration rendering is off.");
    return true;
  }
  if (Equals_Any_Case(text, "/show self tag") || Equals_Any_Case(text, "/hide self tag")) {
    const bool show = Equals_Any_Case(text, "/show self tag");
    Set_Option_Bool("Show_Self_Name", show);
    Add_Chat_Message(17, show ? "Your own avatar name tag will now be displayed."
                              : "Your own avatar name tag will now be hidden.");
    return true;
  }
  if (Color_Command(text)) return true;
  if (Hud_Command(text)) return true;
  if (Tell_Command(text)) return true;
  if (Reply_Command(text)) return true;
  if (Channel_Command(text)) return true;
  // The blank is part of the match, so the message begins at text + 3 and a line such as "/gu
  // hello" is not taken here. The guild form below does the same with four characters.
  if (Starts_With(text, "/g ")) {
    ClientChatPacketClass chat(PlayerID, text + 3, 1, nullptr);
    Send_Packet(&chat);
    return true;
  }
  if (Starts_With_Any_Case(text, "/gu ")) {
    ClientChatPacketClass chat(PlayerID, text + 4, 2, nullptr);
    Send_Packet(&chat);
    return true;
  }
  if (Equals_Any_Case(text, "/art name")) return Art_Name_Command();
  // Commands in this block exist only in debug mode. With it off their text falls through to the
  // base class like an unknown command.
  if (Debug_Mode) {
    if (Starts_With(text, "/colmesh")) {
      ClientObjectClass* target = Get_Target();
      if (target == nullptr) {
        Add_Chat_Message(17, "Nothing targetted for collision mesh display.");
        return true;
      }
      if (MainView == nullptr) return Command_Unavailable("Collision mesh display");
      Add_Chat_Message(17, MainView->Show_Collision_Mesh(target) ? "Creating collision mesh."
                                                                 : "Could not create collision mesh.");
      return true;
    }
    if (Starts_With(text, "/texfilter")) {
      const std::vector<std::string> words = Words(text);
      // A missing word, or one that is no number, gives 0. The next line holds the value between 0
      // and 2, so "/texfilter 7" sets 2 and "/texfilter -1" sets 0.
      const int n = words.size() > 1 ? std::atoi(words[1].c_str()) : 0;
      QF3D::Set_Texture_Filter(n < 0 ? 0 : (n < 2 ? n : 2));
      return true;
    }
    if (Equals_Any_Case(text, "/land")) {
      if (CameraManager != nullptr) CameraManager->Add_Request(13);
      CameraTargets[1] = 0;
      return true;
    }
    if (Equals_Any_Case(text, "/shore")) {
      if (MainView == nullptr) return Command_Unavailable("Shore line capture");
      // A capture that wrote nothing says so.
      Add_Chat_Message(17, MainView->Capture_Shore("shore.tga") ? "Shore line captured in shore.tga"
                                                                : "Shore line not captured: shore.tga could not be written.");
      return true;
    }
    // Compared as a whole, like "/rescue" further up, so the shorter command does not swallow this
    // one.
    if (Equals_Any_Case(text, "/rescue details")) {
      IncapacitanceDetailsRequestPacket details(PlayerID);
      Send_Packet(&details);
      return true;
    }
    if (Starts_With(text, "/latency")) return Latency_Command(text);
    if (std::strcmp(text, "/verb") == 0) {
      // The request needs the target's game id, so without a target the player gets an answer and
      // nothing is sent.
      if (ClientObjectClass* target = Get_Target()) {
        VerbRequestPacketClass verb(PlayerID, target->Get_Game_ID(), 0);
        Send_Packet(&verb);
      } else {
        Add_Chat_Message(12, "You don't have anyone targeted.");
      }
      return true;
    }
    if (std::strcmp(text, "/snoop") == 0) {
      Send_Debug(PlayerID, 32, 0);
      return true;
    }
    if (std::strcmp(text, "/time get") == 0) {
      RequestTimePacketClass request;
      Send_Packet(&request);
      return true;
    }
    if (std::strcmp(text, "/time correct") == 0) {
      Resync_Time();
      return true;
    }
    if (std::strcmp(text, "/profile_log_begin") == 0) {
      Add_Chat_Message(0, "PROFILE_LOG_BEGIN - use profile_log_end when done.");
      Profile_Log_Begin();
      ProfilingEnabled.store(true, std::memory_order_relaxed);
      return true;
    }
    if (std::strcmp(text, "/profile_log_end") == 0) {
      Profile_Log_End("profile_log.qfprofile");
      ProfilingEnabled.store(false, std::memory_order_relaxed);
      Add_Chat_Message(0, "PROFILE_LOG_END - data saved to profile_log.qfprofile");
      return true;
    }
  }
  if (std::strcmp(text, "/texture_flush") == 0) {
    QF3D::Invalidate_Textures();
    Add_Chat_Message(0, "TEXTURES FLUSHED");
    return true;
  }
  return ClientClass::Handle_Command(text);
}

bool SpaceClientClass::Command_Unavailable(const char* what) {
  // Returns true so that callers can return this call directly: the command was recognised and
  // answered, and no later test should try it.
  Add_Chat_Message_Format(17, "%s is not available.", what);
  return true;
}

bool SpaceClientClass::Art_Name_Command() {
  // The developer display is for ships named as the developers' own ("[DEV]"), and the radar answers
  // only while the program runs with the developer switch. It only shows, on this client, names the
  // client already holds; it asks the server for nothing.
  ClientObjectClass* ship = Get_Player_Object();
  // Here and at the name test the command is claimed without an answer, so a player whose ship
  // does not carry the tag sees nothing happen.
  if (ship == nullptr) return true;
  StringClass name;
  ship->Get_Name(name);
  if (std::strstr(name.Peek_Buffer(), "[DEV]") == nullptr) return true;
  bool showing = false;
  if (!Areas.Hud->Toggle_Radar_Names(this, &showing)) return Command_Unavailable("The radar's name display");
  Add_Chat_Message(17, showing ? "Showing of objects under mouse." : "No longer showing name of objects under mouse.");
  return true;
}

void SpaceClientClass::Clear_Memory() {
  // The counters are read before anything is freed; the answers below print these values minus the
  // new readings. If 120 textures existed and 90 remain, the answer is "30 textures freed".
  const long long texture_memory = TextureClass::Get_Total_Texture_Memory();
  const long long texture_count = TextureClass::Get_Total_Texture_Count();
  const long long system_memory = static_cast<long long>(FastAllocatorClass::Get_Instance().Get_Used_Bytes());
  // The hook is a function pointer that may be unset, hence the test. The asset manager and the
  // audio system may be missing too, and their steps are then skipped.
  if (DX8Hooks.Mesh_Renderer_Invalidate != nullptr) DX8Hooks.Mesh_Renderer_Invalidate();
  DX8Wrapper::Resource_Manager_Discard_Bytes(0);
  if (QF3DAssetManager* assets = QF3DAssetManager::Get_Instance()) assets->Free_Unused_Assets();
  if (QFAudioClass* audio = QFAudioClass::Get_Instance()) audio->Flush_Cache();
  Add_Chat_Message(17, "Freeing unused textures and geometry:");
  // The differences are long long, but %d reads an int from the argument list, so the casts are
  // required and not just tidy.
  Add_Chat_Message_Format(17, "%d textures freed", static_cast<int>(texture_count - TextureClass::Get_Total_Texture_Count()));
  Add_Chat_Message_Format(17, "%d bytes of texture memory freed",
                          static_cast<int>(texture_memory - TextureClass::Get_Total_Texture_Memory()));
  Add_Chat_Message_Format(
      17, "%d bytes of system memory freed",
      static_cast<int>(system_memory - static_cast<long long>(FastAllocatorClass::Get_Instance().Get_Used_Bytes())));
}

bool SpaceClientClass::Manoeuvre_Command(const char* text) {
  for (const ManoeuvreWord& word : MANOEUVRE_WORDS) {
    // The first row whose word begins the text wins, and anything typed after the word is ignored.
    if (!Starts_With(text, word.Word)) continue;
    TriggerEmotePacketClass emote(PlayerID, word.Emote);
    Send_Packet(&emote);
    return true;
  }
  return false;
}

// Takes the text after the command word. An empty argument fits no letter, so a plain "/logoff" or
// "/quit" goes to the desktop.
bool SpaceClientClass::Logoff_Command(const char* argument, bool immediate) {
  int32_t kind = LOGOFF_DESKTOP;
  for (const LogoffTarget& target : LOGOFF_TARGETS) {
    if (argument != nullptr && Starts_With_Any_Case(argument, target.Letter)) {
      kind = target.Kind;
      break;
    }
  }
  // Not immediate: the session waits for the server's confirmation.
  Log_Off(kind);
  // Log_Off has run in both cases; /quit also sets the session's result now. A new kind in
  // LOGOFF_TARGETS needs a case here, or the assertion fires.
  if (immediate) {
    switch (kind) {
      case LOGOFF_DESKTOP: Result = RESULT_DESKTOP; break;
      case LOGOFF_LOGIN: Result = RESULT_LOGIN; break;
      case LOGOFF_CHARACTER_SELECT: Result = RESULT_CHARACTER_SELECT; break;
      default: G_ASSERT(0); break;
    }
  }
  return true;
}

bool SpaceClientClass::Group_Command(const char* text) {
  // Without a connection there is nobody to ask, so the command is refused before its words are
  // looked at; even "/group help" gets no answer then.
  if (Connection == nullptr) {
    G_ASSERT(Connection);
    return false;
  }
  struct GroupWord {
    const char* Word;
    int8_t Action;
    bool NeedsTarget;
    const char* NoTarget;
  };
  // NeedsTarget rows act on the targeted object and print NoTarget when there is none, so such a
  // row must supply that text. The others keep it null, as it is never read for them.
  static constexpr GroupWord WORDS[] = {
      {"/group invite", 11, true, "Cannot invite - no target."}, {"/group accept", 12, false, nullptr},
      {"/group refuse", 13, false, nullptr},                     {"/group disband", 14, false, nullptr},
      {"/group remove", 15, false, nullptr},                     {"/group kick", 16, true, "Target required."},
  };
  for (const GroupWord& word : WORDS) {
    // The whole text must match, in lower case and without trailing blanks.
    if (std::strcmp(text, word.Word) != 0) continue;
    // Actions without a target carry the player's own id. With object 52 targeted, "/group kick"
    // sends action 16 for 52, while "/group accept" sends action 12 for the player.
    int32_t target = PlayerID;
    if (word.NeedsTarget) {
      ClientObjectClass* object = Get_Target();
      if (object == nullptr) {
        Add_Chat_Message(11, word.NoTarget);
        return true;
      }
      target = object->Get_Game_ID();
    }
    ActionPacketClass action(PlayerID, word.Action, target, 0);
    Send_Packet(&action);
    return true;
  }
  if (std::strcmp(text, "/group help") == 0) {
    Add_Chat_Message(10, "Usage: /group [invite | accept | refuse | disband | kick | help]");
    Add_Chat_Message(10, "For commands that need an object to act on, the target is used.");
    return true;
  }
  return false;
}

bool SpaceClientClass::Chat_Command(const char* text) {
  // The chat panel's current window may take the line as its own command first.
  if (ChatPanel != nullptr && ChatPanel->Chat_Window_Command(text)) return true;
  const char* line = text + std::strlen("/chat");
  // The words are counted after "/chat", so the verb is words[0] and Rest_After_Words(line, 1) is
  // what follows the verb.
  const std::vector<std::string> words = Words(line);
  if (words.empty()) return false;
  const std::string& verb = words[0];
  // Fills the one request packet that the verbs below share; parts a verb does not use stay empty.
  // It returns true so that a branch can send and report the command as handled in one statement.
  auto send = [this](int32_t type, const std::string& target, const std::string& channel, const std::string& body) {
    ClientChatRequestPacketClass request(type, RequestPlayerID);
    request.PlayerName = target;
    request.ChannelName = channel;
    request.Text = body;
    Send_Packet(&request);
    return true;
  };
  if (verb == "tell") {
    // Three words mean verb, person and at least one word of text, so the body cannot be empty.
    // "tell Bob hi there" sends "hi there" to Bob. Unlike Send_Tell, this path neither prints the
    // message, nor lets the player's figure speak it, nor sets the partner for /reply.
    if (words.size() < 3) return false;
    return send(1, words[1], "", Rest_After_Words(line, 2));
  }
  if (verb == "all") {
    const std::string rest = Rest_After_Words(line, 1);
    if (rest.empty()) return false;
    return send(3, "", "", rest);
  }
  struct PersonVerb {
    const char* Word;
    int32_t Type;
  };
  static constexpr PersonVerb PERSON_VERBS[] = {{"ignore", 10}, {"unignore", 11}, {"friend", 8}, {"unfriend", 9}};
  for (const PersonVerb& person : PERSON_VERBS) {
    if (verb != person.Word) continue;
    // The whole rest of the line is the person here, so a name with blanks stays in one piece. The
    // channel verbs further down take a single word instead.
    const std::string rest = Rest_After_Words(line, 1);
    if (rest.empty()) return false;
    return send(person.Type, rest, "", "");
  }
  if (verb == "list") {
    // Needs the name of a list; an unknown name is refused just like a missing one.
    if (words.size() < 2) return false;
    static constexpr PersonVerb LISTS[] = {{"ignores", 23}, {"friends", 24}, {"channels", 25}, {"all_channels", 26}};
    for (const PersonVerb& list : LISTS) {
      if (words[1] == list.Word) return send(list.Type, "", "", "");
    }
    return false;
  }
  if (verb == "channel") {
    // The channel name comes before the action: in "channel Trade say hello" words[1] is the
    // channel, words[2] the action, and the text starts after three words.
    if (words.size() < 3) return false;
    const std::string& channel = words[1];
    const std::string& what = words[2];
    static constexpr PersonVerb PLAIN[] = {{"create", 4}, {"remove", 5}, {"exit", 7}, {"members", 27}};
    for (const PersonVerb& plain : PLAIN) {
      if (what == plain.Word) return send(plain.Type, "", channel, "");
    }
    // The password is optional, and without one the request carries an empty text.
    if (what == "enter") return send(6, "", channel, words.size() > 3 ? words[3] : std::string());
    if (what == "say") {
      const std::string rest = Rest_After_Words(line, 3);
      if (rest.empty()) return false;
      // Type 0 with a channel name is also what the short forms in Channel_Command send.
      return send(0, "", channel, rest);
    }
    static constexpr PersonVerb PERSON[] = {{"invite", 12}, {"uninvite", 13}, {"ban", 14},    {"unban", 15},
                                            {"gag", 16},    {"ungag", 17},    {"kick", 20},   {"owner", 18},
                                            {"unowner", 19}};
    for (const PersonVerb& person : PERSON) {
      if (what != person.Word) continue;
      // These actions need a person as the fourth word. It is tested after the action is
      // recognised, and nothing is sent without it.
      if (words.size() < 4) return false;
      return send(person.Type, words[3], channel, "");
    }
    if (what == "access" || what == "password") {
      if (words.size() < 4) return false;
      // Both actions carry their single word in the text field and differ in the type alone: 21
      // for access, 22 for password.
      return send(what == "access" ? 21 : 22, "", channel, words[3]);
    }
    return false;
  }
  if (verb == "help") {
    static const char* const HELP[] = {
        "/chat tell PERSON TEXT...",
        "/chat all TEXT",
        "/chat ignore PERSON",
        "/chat unignore PERSON",
        "/chat friend PERSON",
        "/chat unfriend PERSON",
        "/chat list channels",
        "/chat list all_channels",
        "/chat list ignores",
        "/chat list friends",
        "/chat channel CHANNEL create ",
        "/chat channel CHANNEL remove ",
        "/chat channel CHANNEL enter [PASSWORD]",
        "/chat channel CHANNEL exit ",
        "/chat channel CHANNEL say TEXT",
        "/chat channel CHANNEL invite PERSON",
        "/chat channel CHANNEL uninvite PERSON",
        "/chat channel CHANNEL ban\tPERSON",
        "/chat channel CHANNEL unban PERSON",
        "/chat channel CHANNEL gag PERSON",
        "/chat channel CHANNEL ungag PERSON",
        "/chat channel CHANNEL owner PERSON",
        "/chat channel CHANNEL unowner PERSON",
        "/chat channel CHANNEL access TYPE",
        "/chat channel CHANNEL password PASSWORD",
        "/chat channel CHANNEL members",
    };
    for (const char* help : HELP) Add_Chat_Message(17, help);
    return true;
  }
  return false;
}

bool SpaceClientClass::Latency_Command(const char* text) {
  if (Connection == nullptr) {
    G_ASSERT(Connection);
    return false;
  }
  const std::string line(text);
  if (line == "/latency get send" || line == "/latency get recv") {
    const bool send = line == "/latency get send";
    uint32_t value = 0;
    // The first argument selects the operation: 0 and 1 read the send and receive latency into
    // value, 2 and 3 further down set them from it. A refusal by the connection makes the whole
    // command return false.
    if (!Connection->Latency_Control(send ? 0 : 1, &value)) return false;
    Add_Chat_Message_Format(17, send ? "Send latency = %u" : "Receive latency = %u", value);
    return true;
  }
  unsigned value = 0;
  char tail = 0;
  // The extra %c catches anything after the number. "send = 50" converts one item and is accepted;
  // "send = 50ms" converts two, and even a trailing blank does, so the result 1 proves that the
  // line ended with the number.
  if (std::sscanf(text, "/latency set send = %u%c", &value, &tail) == 1 ||
      std::sscanf(text, "/latency set recv = %u%c", &value, &tail) == 1) {
    // The connection takes the address of a uint32_t, while sscanf's %u needs an unsigned, hence
    // the second variable.
    uint32_t setting = value;
    if (!Connection->Latency_Control(Starts_With(text, "/latency set send") ? 2 : 3, &setting)) return false;
    Add_Chat_Message(17, "ok");
    return true;
  }
  // The interval the steering predictions of the player's ship span, until the next time exchange
  // measures the round trip again.
  if (std::sscanf(text, "/latency set waggle = %u%c", &value, &tail) == 1) {
    Last_Round_Trip_Time = value;
    Add_Chat_Message(17, "ok");
    return true;
  }
  return false;
}

bool SpaceClientClass::Color_Command(const char* text) {
  // The changed colors are saved straight away, here and in /setcolor, so no separate save command
  // is needed.
  if (Starts_With(text, "/resetcolor")) {
    Set_Default_Chat_Colors();
    Save_Chat_Colors();
    Add_Chat_Message(13, "All text colors have been reset to default values.");
    return true;
  }
  if (Starts_With(text, "/setcolor")) {
    const std::vector<std::string> words = Words(text + std::strlen("/setcolor"));
    // Type, red, green and blue are all required; words after the fourth are ignored.
    if (words.size() < 4) {
      Add_Chat_Message(10, "Usage: /setcolor <type> <red> <green> <blue>");
      Add_Chat_Message(10, COLOR_TYPE_LINE);
      Add_Chat_Message(10, "red, green & blue = numbers between 0.0 to 1.0.");
      return true;
    }
    const ColorType* type = Find_Color_Type(words[0]);
    Vector3 color;
    // The components are read into a local color, so a bad blue value after a good red and green
    // leaves the stored color as it was. An unknown type ends the test before the numbers are
    // read, and both kinds of mistake get the same answer.
    if (type != nullptr && Read_Float(words[1], &color.x) && Read_Float(words[2], &color.y) &&
        Read_Float(words[3], &color.z)) {
      Set_Chat_Color(type->Type, color);
      Save_Chat_Colors();
      // Printed under the type just changed, after the color is set, so the player sees the new
      // color on the confirmation itself.
      Add_Chat_Message(type->Type, (std::string("This is the new ") + type->Name).c_str(), true);
      return true;
    }
    Save_Chat_Colors();
    Add_Chat_Message(13, "Invalid type specified. No text colors have changed.");
    Add_Chat_Message(10, "Usage: /setcolor <type> <red> <green> <blue>");
    Add_Chat_Message(10, COLOR_TYPE_LINE);
    Add_Chat_Message(10, "red, green & blue = numbers between 0.0 and 1.0.");
    return true;
  }
  if (Starts_With(text, "/seecolor")) {
    const std::vector<std::string> words = Words(text + std::strlen("/seecolor"));
    // A known type is answered with a line of that type. An unknown one gets an error and then the
    // usage lines; no type at all gets the usage lines alone.
    if (!words.empty()) {
      if (const ColorType* type = Find_Color_Type(words[0])) {
        Add_Chat_Message(type->Type, (std::string("This is the current ") + type->Name).c_str(), true);
        return true;
      }
      Add_Chat_Message(13, "Invalid type specified.");
    }
    Add_Chat_Message(10, "Usage: /seecolor <type>");
    Add_Chat_Message(10, COLOR_TYPE_LINE);
    return true;
  }
  return false;
}

bool SpaceClientClass::Hud_Command(const char* text) {
  static constexpr const char* CLOSE = "Gutter_Icon_Min_Distance";
  static constexpr const char* FAR = "Gutter_Icon_Max_Distance";
  static constexpr const char* SCALE = "Gutter_Icon_Min_Scale";
  if (Starts_With(text, "/resethud")) {
    Add_Chat_Message(1, "Hud option values have been reset.");
    // These three defaults appear again as fallbacks in the reads below, so a change must be made
    // in both places.
    Set_Option_Float(CLOSE, 1000.0f);
    Set_Option_Float(FAR, 6000.0f);
    Set_Option_Float(SCALE, 0.5f);
    return true;
  }
  if (!Starts_With(text, "/sethud")) return false;
  const std::vector<std::string> words = Words(text + std::strlen("/sethud"));
  // The distances are handled as whole numbers, which is what the %d answers print. Both are read
  // up front because each limits the other.
  const int close = static_cast<int>(Option_Float(CLOSE, 1000.0f));
  const int far = static_cast<int>(Option_Float(FAR, 6000.0f));
  if (!words.empty()) {
    const std::string& type = words[0];
    const bool has_value = words.size() > 1;
    float value = 0.0f;
    // A value that is not a number is out of range.
    const bool number = has_value && Read_Float(words[1], &value);
    // Both distances share one branch. The checks run in order: no value shows the current one,
    // then the range from 100 to 20000, then the order of the two. With 1000 and 6000 set,
    // "closedist 7000" is in range but refused, as is "fardist 800"; to move both up, raise
    // fardist first.
    if (type == "closedist" || type == "fardist") {
      const bool is_close = type == "closedist";
      if (!has_value) {
        Add_Chat_Message_Format(13, is_close ? "Current HUD closedist value is %d." : "Current HUD fardist value is %d.",
                                is_close ? close : far);
      } else if (!number || value < 100.0f || value > 20000.0f) {
        Add_Chat_Message(13, is_close ? "closedist value out of range." : "fardist value out of range.");
      } else if (is_close && static_cast<int>(value) >= far) {
        Add_Chat_Message_Format(13, "closedist must be less than fardist. Current fardist is %d.", far);
      } else if (!is_close && static_cast<int>(value) <= close) {
        Add_Chat_Message_Format(13, "fardist must be more than closedist. Current closedist is %d", close);
      } else {
        // The fraction is cut off before storing, so 1500.9 is kept as 1500, the number the answer
        // shows.
        Set_Option_Float(is_close ? CLOSE : FAR, static_cast<float>(static_cast<int>(value)));
        Add_Chat_Message_Format(13, is_close ? "HUD closedist value is now set at %d." : "HUD fardist value is now set at %d.",
                                static_cast<int>(value));
      }
      return true;
    }
    if (type == "minscale") {
      if (!has_value) {
        Add_Chat_Message_Format(13, "Current HUD minscale value is %0.2f.", Option_Float(SCALE, 0.5f));
      } else if (!number || value < 0.25f || value > 1.0f) {
        Add_Chat_Message(13, "minscale value out of range.");
      } else {
        Set_Option_Float(SCALE, value);
        Add_Chat_Message_Format(13, "HUD minscale value is now set at %0.2f", value);
      }
      return true;
    }
    // Falls through to the usage lines, which also answer a bare "/sethud".
    Add_Chat_Message(13, "Invalid type specified.");
  }
  Add_Chat_Message(10, "Usage: /sethud <type> <value>");
  Add_Chat_Message(10, "type = closedist, fardist, minscale");
  Add_Chat_Message(10, "value = between 100 & 20000 for closedist, fardist");
  Add_Chat_Message(10, "value = between 0.25 & 1.0 for minscale");
  return true;
}

// Shared by /tell, /t and /reply. The caller passes its own usage text, so a mistake is answered
// in the form the player typed. It returns true even when nothing was sent, because the usage
// answer settles the command.
bool SpaceClientClass::Send_Tell(const char* argument, const char* usage) {
  std::string line(argument);
  // The limit covers the name and the message together, so a long name leaves less room for the
  // text.
  if (line.size() > 512) line.resize(512);
  std::vector<std::string> parts;
  // Asks for two parts: the first is the name and the second is taken as the whole message, so
  // "Bob hi there" becomes "Bob" and "hi there". A name therefore cannot contain a blank.
  Split_Words(line.c_str(), " \t", 2, &parts);
  std::string name;
  std::string message;
  if (!parts.empty()) Trim_Copy(parts[0].c_str(), &name);
  if (parts.size() > 1) Trim_Copy(parts[1].c_str(), &message);
  if (name.empty() || message.empty()) {
    Add_Chat_Message(10, usage);
    return true;
  }
  ClientChatRequestPacketClass request(1, RequestPlayerID);
  request.PlayerName = name;
  request.Text = message;
  // The player's own figure speaks the message, and its speech goes along for the partner's figure.
  ChatEditStreamClass speech;
  // Find_Avatar builds the model if it has not been used yet. Without a model the message is still
  // sent, just without speech.
  if (AvatarClass* model = Find_Avatar(Get_Player_ID())) {
    // The message is parsed before the stream is fetched, and the stream is attached before the
    // packet is sent further down. The stream is declared outside this block so that it still
    // exists at that point.
    model->Parse_Speech(message.c_str());
    speech = model->Get_Speech_Stream();
    request.Set_Attached_Data(speech);
    model->Say_Text(message.c_str(), true, false);
  }
  Send_Packet(&request);
  Add_Chat_Message_Format(10, "To %s: %s", name.c_str(), message.c_str());
  // Reply_Command sends to this name, so after "/tell Bob hi" a "/reply" goes to Bob.
  TellPartner = name;
  return true;
}

bool SpaceClientClass::Tell_Command(const char* text) {
  if (Starts_With(text, "/tell")) return Send_Tell(text + 5, "Usage: /tell <player> <message>.");
  // The short form must stand alone or be followed by a blank. Otherwise "/time get", "/ter" and
  // "/texfilter" would be taken as tells, since this runs before the tests for them.
  if (std::strcmp(text, "/t") == 0 || Starts_With(text, "/t ")) return Send_Tell(text + 2, "Usage: /t <player> <message>.");
  return false;
}

bool SpaceClientClass::Reply_Command(const char* text) {
  const char* argument = nullptr;
  if (Starts_With(text, "/reply")) {
    argument = text + 6;
  } else if (std::strcmp(text, "/r") == 0 || Starts_With(text, "/r ")) {
    argument = text + 2;
  } else {
    return false;
  }
  std::string rest;
  Trim_Copy(argument, &rest);
  if (rest.empty()) {
    // Without a message the chat entry starts a reply.
    if (ChatPanel == nullptr) return Command_Unavailable("Reply mode");
    ChatPanel->Enter_Reply_Mode();
    return true;
  }
  // There is no partner until a name has been stored in TellPartner, so a reply before that has
  // nowhere to go.
  if (TellPartner.empty()) {
    Add_Chat_Message(11, "Unable to reply - nothing to reply to.");
    return true;
  }
  // Puts the partner in front and lets Send_Tell split the line again: with partner Bob, "/reply
  // hi there" becomes "Bob hi there". The joined string lives until the call returns, and
  // Send_Tell copies it before it writes TellPartner.
  return Send_Tell((TellPartner + " " + rest).c_str(), "Usage: /tell <player> <message>.");
}

bool SpaceClientClass::Channel_Command(const char* text) {
  for (const ChannelShortcut& shortcut : CHANNEL_SHORTCUTS) {
    const size_t length = std::strlen(shortcut.Word);
    // The word must be followed by the end or a blank, so "/general" is not read as "/gen".
    // Looking at text[length] stays inside the string, because strncmp has already matched that
    // many characters.
    if (std::strncmp(text, shortcut.Word, length) != 0 || (text[length] != '\0' && text[length] != ' ')) continue;
    // The private channel's row has a null name, and a std::string must not be made from null.
    std::string channel = shortcut.Channel != nullptr ? shortcut.Channel : "";
    if (shortcut.Option == nullptr) {
      // The private channel is the chat panel's; without it there is nothing to monitor.
      channel = ChatPanel != nullptr ? ChatPanel->Get_Private_Channel() : std::string();
      if (channel.empty()) {
        Add_Chat_Message(11, "Not monitoring a private channel.");
        return true;
      }
    } else if (!Option_On(shortcut.Option)) {
      // The channel's option is off or cannot be found. The command is claimed all the same, so
      // the text is not offered to the later tests.
      Add_Chat_Message(11, "Not monitoring that channel.");
      return true;
    }
    std::string message;
    Trim_Copy(text + length, &message);
    // Checked after the channel, so a bare "/gen" on a channel that is switched off reports the
    // channel and not the missing message.
    if (message.empty()) {
      Add_Chat_Message(11, "No message to send.");
      return true;
    }
    ClientChatRequestPacketClass request(0, RequestPlayerID);
    request.ChannelName = channel;
    request.Text = message;
    Send_Packet(&request);
    return true;
  }
  return false;
}
