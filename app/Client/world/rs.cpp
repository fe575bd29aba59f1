/*
 * Builds lists of switchable states from INI sections and runs them. The table makes a prototype
 * list for each number; the list constructor walks the sections, and the factory turns them into
 * states at the head of the chain. Instance lists start empty and clone from their prototype, one
 * state on lookup or all together. A state can sit in two linked structures: the chain, which owns
 * and deletes it, and the active list, which Link_Active and Unlink_Active maintain and the
 * update, render and animation walks follow. Prototypes are held by plain pointer, so they must
 * outlive their instance lists.
 */
#include "app/Client/world/rs.h"

#include <cctype>
#include <cstring>
#include <string>

#include "Qflib/ini.h"
#include "app/Client/world/rs_hanim.h"
#include "app/Client/world/rs_pass.h"
#include "app/Client/world/rs_robj.h"
#include "app/Client/world/rs_sound.h"
#include "app/Client/world/rs_track.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"

namespace {

std::string State_Section(const char* list_name, int index) {
  return std::string(list_name) + "\\STATE" + std::to_string(index);
}

// A text key read as into a 260-byte buffer.
std::string Read_Text(const INIClass& ini, const char* section, const char* key) {
  char buffer[RS_MAX_TEXT + 1];
  ini.Get_String(section, key, "", buffer, int(sizeof(buffer)));
  return buffer;
}

void Load_Model_File(const std::string& file) {
  if (file.empty()) return;
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  FAIL_IF(assets == nullptr);
  if (assets != nullptr) assets->Load_3D_Assets(file.c_str());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The common part of a state.

RenderStateClass::RenderStateClass(RenderStateListClass* list, int id, int link_id, uint32_t flags)
    : List(list), ID(id), LinkID(link_id), Flags(flags) {}

// The mask 0x6051F drops, among others, the one-time bits, RS_DATA_PRESENT and RS_SOUND_SILENT.
// Flags 0x10218 become 0x18: RS_ACTIVATE_NEXT and RS_ENABLED stay, RS_DATA_PRESENT and
// RS_STARTS_ENABLED go. A copy can thus carry RS_ENABLED without being in the active states. Link
// stays null, so that Get_Link resolves it in the copy's own list and not in the prototype.
RenderStateClass::RenderStateClass(RenderStateListClass* list, const RenderStateClass& prototype)
    : List(list),
      ID(prototype.ID),
      LinkID(prototype.LinkID),
      InitString(prototype.InitString),
      HasInitString(prototype.HasInitString),
      Flags(prototype.Flags & RS_INSTANCE_FLAG_MASK) {}

RenderStateClass::~RenderStateClass() = default;

// The list owns the state from here on. The state must not be in that chain already: the last
// state would then point back to the head, and walks over the chain would not end.
void RenderStateClass::Add_To_List(RenderStateListClass* list) {
  if (list == nullptr) return;
  RenderStateClass* last = this;
  while (last->Next != nullptr) last = last->Next;
  list->Add_At_Head(this, last);
}

void RenderStateClass::Set_Source_Filename(const char* name) {
  HasSourceFile = name != nullptr;
  SourceFile = name != nullptr ? name : "";
}

void RenderStateClass::Set_Init_String(const char* text) {
  HasInitString = text != nullptr;
  InitString = text != nullptr ? text : "";
}

// The lookup may copy the linked state into this list and so change its chain. A hit is cached; a
// miss is searched again on the next call.
RenderStateClass* RenderStateClass::Get_Link() {
  if (LinkID != -1 && Link == nullptr && List != nullptr) Link = List->Find_State(LinkID);
  return Link;
}

void RenderStateClass::Set_Flag(int bit) {
  // The range is tested before the shift, which is undefined for counts below 0 or above 31. Bits
  // 8 and 9 pass the mask 0x300; bit 4 gives 0x10 and is refused.
  const bool mutable_bit = bit >= 0 && bit < 32 && ((1u << bit) & RS_MUTABLE_FLAG_MASK) != 0;
  if (!mutable_bit) {
    G_Assert_Failed("((1<<flag) & RS_MUTABLE_FLAG_MASK)", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  Flags |= 1u << bit;
}

void RenderStateClass::Clear_Flag(int bit) {
  const bool mutable_bit = bit >= 0 && bit < 32 && ((1u << bit) & RS_MUTABLE_FLAG_MASK) != 0;
  if (!mutable_bit) {
    G_Assert_Failed("((1<<flag) & RS_MUTABLE_FLAG_MASK)", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  Flags &= ~(1u << bit);
}

void RenderStateClass::Link_Active() {
  Flags |= RS_ENABLED;
  if (List == nullptr) return;
  // An active state is taken out first, because appending it a second time would overwrite its own
  // links and cut the list.
  if (InActiveStates) List->Remove_Active(this);
  List->Append_Active(this);
}

void RenderStateClass::Unlink_Active() {
  Flags &= ~uint32_t(RS_ENABLED);
  if (List != nullptr && InActiveStates) List->Remove_Active(this);
}

void RenderStateClass::End(RenderStateTrackClass* track, float overshoot_seconds, RenderStateClass* next_state) {
  if (track == nullptr) return;
  // Deactivation comes before activation, so that a state naming itself as its next one ends up
  // switched on. With none of these three flags, End changes nothing.
  if (Flags & (RS_DEACTIVATE | RS_ACTIVATE_NEXT | RS_ACTIVATE_NEXT_ONCE)) track->Deactivate_Chain(this, RS_CHAIN_LIMIT);
  if (Flags & (RS_ACTIVATE_NEXT | RS_ACTIVATE_NEXT_ONCE)) {
    // The one-time bit is used up even when there is no next state, while RS_ACTIVATE_NEXT stays
    // for later ends.
    Flags &= ~uint32_t(RS_ACTIVATE_NEXT_ONCE);
    if (next_state != nullptr) {
      // The start time is set once the state is on: an animation state finds its animation only when
      // it is activated, and activation keeps the frame.
      track->Activate_Chain(next_state, RS_CHAIN_LIMIT);
      next_state->Set_Start_Time(overshoot_seconds);
    }
  }
}

RenderStateClass* RenderStateClass::Find_Next_State(int next_id, RenderStateClass*& cache) {
  if (next_id == -1) return nullptr;
  // The cache is the caller's own pointer, so the search stops after the first hit. An unknown id
  // leaves it null and is reported on each call; -1 means no next state and is not reported.
  if (cache == nullptr && List != nullptr) cache = List->Find_State(next_id);
  if (cache == nullptr) G_Assert_Failed("NextRenderState", TESS_SOURCE_NAME, __LINE__);
  return cache;
}

// ---------------------------------------------------------------------------------------------
// Lists.

uint32_t Read_Render_State_Flags(const INIClass& ini, const char* section) {
  // RS_DATA_PRESENT and RS_SOUND_SILENT have no key, so this function never sets them. RS_STOP and
  // RS_ENABLED both true give 0x04 | 0x10 = 0x14.
  static constexpr struct {
    const char* Key;
    uint32_t Bit;
  } KEYS[] = {
      {"RS_DELETE", RS_DELETE},
      {"RS_DEACTIVATE", RS_DEACTIVATE},
      {"RS_STOP", RS_STOP},
      {"RS_ACTIVATE_NEXT", RS_ACTIVATE_NEXT},
      {"RS_ENABLED", RS_ENABLED},
      {"RS_REMOVE_PROTOTYPE", RS_REMOVE_PROTOTYPE},
      {"RS_PRECACHED", RS_PRECACHED},
      {"RS_INSTANCE_DATA", RS_INSTANCE_DATA},
      {"RS_ACTIVATE_NEXT_ONCE", RS_ACTIVATE_NEXT_ONCE},
      {"RS_STOP_ONCE", RS_STOP_ONCE},
      {"RS_STATIONARY", RS_STATIONARY},
      {"RS_STARTS_ENABLED", RS_STARTS_ENABLED},
      {"RS_DONT_STOP_SOUND", RS_DONT_STOP_SOUND},
      {"RS_DONT_LOOP_SOUND", RS_DONT_LOOP_SOUND},
  };
  uint32_t flags = 0;
  for (const auto& key : KEYS)
    if (ini.Get_Bool(section, key.Key, false)) flags |= key.Bit;
  return flags;
}

RenderStateListClass::RenderStateListClass(const INIClass& ini, const char* name, RenderStateFactoryClass& factory)
    : Name(name != nullptr ? name : "") {
  const char* own = Name.c_str();
  if (ini.Get_Bool(own, "RST_USE_CULLING", false)) TrackFlags |= RST_USE_CULLING;
  if (ini.Get_Bool(own, "RST_HINT_STATIONARY", false)) TrackFlags |= RST_HINT_STATIONARY;
  // The shadow and projection bits bring culling with them: a shadow source gives 0x28, a simple
  // shadow 0xA8. Keys only add bits, so RST_SIMPLE_SHADOW makes a shadow source even where
  // RST_SHADOW_SOURCE is false.
  if (ini.Get_Bool(own, "RST_SHADOW_SOURCE", false)) TrackFlags |= RST_SHADOW_SOURCE | RST_USE_CULLING;
  if (ini.Get_Bool(own, "RST_PROJECTION_TARGET", false)) TrackFlags |= RST_PROJECTION_TARGET | RST_USE_CULLING;
  if (ini.Get_Bool(own, "RST_SIMPLE_SHADOW", false))
    TrackFlags |= RST_SIMPLE_SHADOW | RST_SHADOW_SOURCE | RST_USE_CULLING;
  for (int k = 0;; ++k) {
    const std::string section = State_Section(own, k);
    if (ini.Find_Section(section.c_str()) == nullptr) break;
    std::string type = Read_Text(ini, section.c_str(), "TYPE");
    if (type.empty()) continue;
    // The factory compares with lower-case words. The cast is needed because tolower is undefined
    // for negative character values other than EOF.
    for (char& c : type) c = char(std::tolower(static_cast<unsigned char>(c)));
    factory.Create_State(this, ini, section.c_str(), type.c_str(), k);
  }
}

RenderStateListClass::RenderStateListClass(RenderStateListClass* prototype)
    : Prototype(prototype),
      TrackFlags(prototype != nullptr ? prototype->TrackFlags : 0),
      Name(prototype != nullptr ? prototype->Name : "") {}

RenderStateListClass::~RenderStateListClass() {
  // The chain owns its states, the first one first.
  RenderStateClass* state = States;
  States = nullptr;
  ActiveHead = ActiveTail = nullptr;
  PrimaryState = nullptr;
  while (state != nullptr) {
    RenderStateClass* next = state->Next;
    state->Next = nullptr;
    // The mark is cleared before the delete, so that an Unlink_Active during destruction does not
    // follow links to neighbours that are already gone.
    state->InActiveStates = false;
    delete state;
    state = next;
  }
}

void RenderStateListClass::Add_At_Head(RenderStateClass* first, RenderStateClass* last) {
  first->List = this;
  for (RenderStateClass* s = first; s != last; s = s->Next) s->Next->List = this;
  last->Next = States;
  States = first;
}

void RenderStateListClass::Append_Active(RenderStateClass* state) {
  state->ActivePrev = ActiveTail;
  state->ActiveNext = nullptr;
  if (ActiveTail != nullptr) ActiveTail->ActiveNext = state;
  else ActiveHead = state;
  ActiveTail = state;
  state->InActiveStates = true;
}

void RenderStateListClass::Remove_Active(RenderStateClass* state) {
  // An unlinked state has null neighbours; without this test the code below would take it for the
  // only active state and empty the list.
  if (!state->InActiveStates) return;
  if (state->ActivePrev != nullptr) state->ActivePrev->ActiveNext = state->ActiveNext;
  else ActiveHead = state->ActiveNext;
  if (state->ActiveNext != nullptr) state->ActiveNext->ActivePrev = state->ActivePrev;
  else ActiveTail = state->ActivePrev;
  state->ActiveNext = state->ActivePrev = nullptr;
  state->InActiveStates = false;
}

std::vector<RenderStateClass*> RenderStateListClass::Get_Active_States() const {
  std::vector<RenderStateClass*> states;
  for (RenderStateClass* s = ActiveHead; s != nullptr; s = s->ActiveNext) states.push_back(s);
  return states;
}

template <class Call>
void RenderStateListClass::Walk_Active(Call call, bool check_enabled) {
  // States are never destroyed while their list lives, so the pointers stay good for the walk.
  const std::vector<RenderStateClass*> states = Get_Active_States();
  for (RenderStateClass* state : states) {
    // With A, B and C active, an update of A that ends B and starts D leads to visits of A and C
    // only. A state taken out and linked again before its turn is still visited, once, at its old
    // place.
    if (!state->InActiveStates) continue;
    if (check_enabled && !state->Is_Enabled())
      G_Assert_Failed("state->Is_Enabled()", TESS_SOURCE_NAME, __LINE__);
    call(state);
  }
}

void RenderStateListClass::Update_Active(RenderStateTrackClass* track, float seconds) {
  Walk_Active([&](RenderStateClass* s) { s->Update(track, seconds); }, true);
}

void RenderStateListClass::Pre_Render_Active(RenderStateTrackClass* track, RenderContextClass& context) {
  Walk_Active([&](RenderStateClass* s) { s->Pre_Render(track, context); }, true);
}

void RenderStateListClass::Post_Render_Active(RenderStateTrackClass* track, RenderContextClass& context) {
  Walk_Active([&](RenderStateClass* s) { s->Post_Render(track, context); }, true);
}

void RenderStateListClass::Apply_Animation_Active(RenderStateTrackClass* track) {
  Walk_Active([&](RenderStateClass* s) { s->Apply_Animation(track); }, false);
}

void RenderStateListClass::Set_User_Data_All(void* value, bool recursive) {
  // Inactive states are reached too, but states that Find_State copies later do not receive the
  // value.
  for (RenderStateClass* s = States; s != nullptr; s = s->Next) s->Set_User_Data(value, recursive);
}

RenderStateClass* RenderStateListClass::Find_Instanced_State(int id) const {
  if (id == -1) return nullptr;
  // The search starts at the head, so the most recently added state answers when ids repeat.
  for (RenderStateClass* s = States; s != nullptr; s = s->Next)
    if (s->ID == id) return s;
  return nullptr;
}

RenderStateClass* RenderStateListClass::Find_State(int id) {
  if (id == -1) return nullptr;
  if (RenderStateClass* own = Find_Instanced_State(id)) return own;
  if (Prototype == nullptr) return nullptr;
  // Only the prototype's own states are searched, so a lookup never adds states to the prototype.
  RenderStateClass* prototype = Prototype->Find_Instanced_State(id);
  if (prototype == nullptr) return nullptr;
  // Loading comes before Clone, so that the copy can draw on the prototype's loaded data. The
  // result is not tested, and a kind that does not override Clone gives null.
  prototype->Load_Data();
  RenderStateClass* copy = prototype->Clone(this);
  if (copy == nullptr) return nullptr;
  copy->Add_To_List(this);
  return copy;
}

void RenderStateListClass::Instantiate_All(float scale, const Vector3& hsv_shift) {
  if (Prototype == nullptr) return;
  // The prototype chain runs from the last state defined to the first, and adding at the head
  // turns it round: 2, 1, 0 becomes 0, 1, 2. Existing copies are not looked for, so a second call
  // adds another set.
  for (RenderStateClass* prototype = Prototype->States; prototype != nullptr; prototype = prototype->Next) {
    prototype->Load_Data();
    RenderStateClass* copy = prototype->Clone(this);
    if (copy == nullptr) continue;
    copy->Set_Instance_Params(scale, hsv_shift);
    copy->Add_To_List(this);
  }
}

// ---------------------------------------------------------------------------------------------
// The factory.

RenderStateFactoryClass& RenderStateFactoryClass::Get() {
  static RenderStateFactoryClass factory;
  return factory;
}

// The returned code tells which word was recognised, not whether a state was made: "object"
// without an OBJECT text still answers TYPE_OBJECT.
int RenderStateFactoryClass::Create_State(RenderStateListClass* list, const INIClass& ini, const char* section,
                                          const char* type, int index) {
  if (list == nullptr || section == nullptr || type == nullptr) return TYPE_UNKNOWN;
  const int id = ini.Get_Int(section, "ID", index);
  auto text = [&](const char* key) { return Read_Text(ini, section, key); };
  auto link = [&] { return ini.Get_Int(section, "LINK", -1); };
  RenderStateClass* state = nullptr;
  int code = TYPE_UNKNOWN;

  if (std::strcmp(type, "object") == 0) {
    code = TYPE_OBJECT;
    const std::string object = text("OBJECT");
    if (object.empty()) return code;
    const uint32_t flags = Read_Render_State_Flags(ini, section);
    const std::string file = text("FILE");
    const int next = ini.Get_Int(section, "NEXT", -1);
    const int link_id = link();
    const std::string init = text("INITSTR");
    // The text alone cannot tell a missing key from an empty one; an INITSTR that is present but
    // empty still counts as an init string.
    const bool has_init = ini.Find_Entry(section, "INITSTR") != nullptr;
    const float duration = ini.Get_Float(section, "DURATION", 0.0f);
    // Only a precached state has its model file loaded while the list is read; otherwise just the
    // file name is kept.
    if (flags & RS_PRECACHED) Load_Model_File(file);
    state = new RenderStateRObjClass(list, id, link_id, flags, object.c_str(), next, duration);
    if (!file.empty()) state->Set_Source_Filename(file.c_str());
    if (has_init) state->Set_Init_String(init.c_str());
  } else if (std::strcmp(type, "message") == 0) {
    code = TYPE_MESSAGE;
    const int message = ini.Get_Int(section, "MESSAGE", 0);
    const uint32_t flags = Read_Render_State_Flags(ini, section);
    state = new RenderStateMessageClass(list, id, link(), flags, message);
  } else if (std::strcmp(type, "link") == 0) {
    code = TYPE_LINK;
    const uint32_t flags = Read_Render_State_Flags(ini, section);
    state = new RenderStateLinkClass(list, id, link(), flags);
  } else if (std::strcmp(type, "bone") == 0) {
    code = TYPE_BONE;
    const std::string bone = text("BONE");
    const int link_id = link();
    const uint32_t flags = Read_Render_State_Flags(ini, section);
    const std::string object = text("OBJECT");
    const int message = ini.Get_Int(section, "MESSAGE", 0);
    const int next = ini.Get_Int(section, "NEXT", -1);
    const float duration = ini.Get_Float(section, "DURATION", 0.0f);
    const std::string init = text("INITSTR");
    const bool has_init = ini.Find_Entry(section, "INITSTR") != nullptr;
    const std::string file = text("FILE");
    if (!object.empty() && (flags & RS_PRECACHED)) Load_Model_File(file);
    // Without OBJECT the bone state gets a null model name, and FILE is neither loaded nor kept.
    state = new RenderStateBoneClass(list, id, link_id, flags, object.empty() ? nullptr : object.c_str(), next,
                                     duration, bone.c_str(), message);
    if (!object.empty() && !file.empty()) state->Set_Source_Filename(file.c_str());
    if (has_init) state->Set_Init_String(init.c_str());
  } else if (std::strcmp(type, "effect_pass") == 0) {
    code = TYPE_EFFECT_PASS;
    const int link_id = link();
    const uint32_t flags = Read_Render_State_Flags(ini, section);
    (void)ini.Get_Int(section, "NEXT", -1);  // read, without effect
    const std::string file = text("FILE");
    if (file.empty()) {
      G_Assert_Failed("0", TESS_SOURCE_NAME, __LINE__);
      return code;
    }
    state = RenderStateEffectPassClass::Create_From_File(list, id, link_id, flags, file.c_str());
  } else if (std::strcmp(type, "sound") == 0) {
    code = TYPE_SOUND;
    const int message = ini.Get_Int(section, "MESSAGE", 0);
    const int link_id = link();
    const uint32_t flags = Read_Render_State_Flags(ini, section);
    const std::string sound = text("SOUND");
    state = new RenderStateSoundClass(list, id, link_id, flags, message, sound.empty() ? nullptr : sound.c_str());
  } else if (std::strcmp(type, "anim") == 0) {
    code = TYPE_ANIM;
    state = RenderStateHAnimClass::Create_From_Ini(list, ini, section, id);
  }

  // An unknown word leaves the pointer null and adds nothing. Otherwise the list takes ownership
  // here.
  if (state != nullptr) state->Add_To_List(list);
  return code;
}

// ---------------------------------------------------------------------------------------------
// The table.

RenderStateListTableClass::~RenderStateListTableClass() { Release_All(); }

bool RenderStateListTableClass::Load(const char* file_name) {
  INIClass ini;
  if (file_name == nullptr || !ini.Load_File(file_name)) {
    Fail_If_Reported("render-state definition file missing or empty", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  return Load(ini);
}

bool RenderStateListTableClass::Load(const INIClass& ini) {
  int i = 0;
  for (;; ++i) {
    const std::string name = std::to_string(i);
    if (ini.Find_Section(State_Section(name.c_str(), 0).c_str()) == nullptr) break;
    // Room is added in steps: list 0 grows an empty table to 10 slots, list 10 grows it to 20.
    // Slots without a list stay null. Growing moves only the owning pointers, so list addresses
    // held elsewhere stay good.
    if (size_t(i) >= Lists.size()) Lists.resize(size_t(i) + GROWTH);
    // Loading again destroys the list that had this number, so no instance list may still have it
    // as its prototype.
    Lists[size_t(i)] = std::make_unique<RenderStateListClass>(ini, name.c_str(), RenderStateFactoryClass::Get());
  }
  return i > 0;
}

RenderStateListClass* RenderStateListTableClass::Get(int index) const {
  // A list number comes from a base-asset record: both bounds are checked.
  if (index < 0 || size_t(index) >= Lists.size()) return nullptr;
  return Lists[size_t(index)].get();
}

RenderStateListClass* RenderStateListTableClass::Create_For_Object(const char* name) {
  if (name == nullptr || name[0] == 0) return nullptr;
  const std::string file = std::string(name) + ".Q3D";
  // The ending takes 4 of the 259 characters, so names of up to 255 are accepted; a longer one
  // would not fit the buffer through which the factory reads FILE.
  if (file.size() > size_t(RS_MAX_TEXT)) {
    Fail_If_Reported("model name too long for a render-state list", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  // The new number is the slot count, not the count of lists: with 3 lists in 10 slots, the model
  // gets number 10 and the table grows to 11. Empty slots are not reused.
  const size_t n = Lists.size();
  const std::string list_name = std::to_string(n);
  const std::string section = State_Section(list_name.c_str(), 0);
  INIClass ini;
  ini.Put_String(section.c_str(), "ID", "0");
  ini.Put_String(section.c_str(), "TYPE", "object");
  ini.Put_String(section.c_str(), "OBJECT", name);
  // RS_PRECACHED is not written, so the model file is not loaded here; the state only remembers
  // its name.
  ini.Put_String(section.c_str(), "FILE", file.c_str());
  Lists.resize(n + 1);
  Lists[n] = std::make_unique<RenderStateListClass>(ini, list_name.c_str(), RenderStateFactoryClass::Get());
  return Lists[n].get();
}

void RenderStateListTableClass::Release_All() {
  // The emptied slots remain, so Get answers null for the old numbers and Create_For_Object goes
  // on counting from the same capacity.
  for (auto& list : Lists) list.reset();
}
