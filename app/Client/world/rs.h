#pragma once
// Render states: numbered, switchable pieces of an object's appearance (a model to show, an animation
// to blend in, a sound, a message, an extra render pass, a model hung on a bone, or a link to another
// state), the lists that hold them, the factory that reads them from "rs.ini" and the table of lists.
//
// A list read from the file is a prototype and is never switched itself. Each render-state track
// (rs_track.h) owns an instance list over one prototype; the instance receives copies of the
// prototype's states on first use (Find_State) or all at once (Instantiate_All) and switches them.
//
// "rs.ini": list i is read while the section "<i>\STATE0" exists. A list's own section "<i>" holds its
// RST_* keys; its states are the sections "<i>\STATE<k>" for k = 0, 1, ... up to the first missing
// one. A state section names its TYPE ("object", "message", "link", "bone", "effect_pass", "sound",
// "anim"); a section without TYPE, or with another word, makes no state but still counts, so that a
// state without ID takes its index k as its id. States are added at the head of a list's chain, so the
// state defined last wins when two share an id.
//
// Every walk over a list's active states visits the states that were active when the walk began and
// are still active when their turn comes: a state that ends (and so leaves the active states) during
// its own update does not rob the states after it of their update, and a state switched on during a
// walk waits for the next one.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/vector3.h"

class INIClass;
class RenderContextClass;
class RenderObjClass;
class RenderStateListClass;
class RenderStateTrackClass;

// RS_* bits of a state's Flags.
enum : uint32_t {
  RS_DELETE = 0x00001,
  RS_DEACTIVATE = 0x00002,
  RS_STOP = 0x00004,
  RS_ACTIVATE_NEXT = 0x00008,
  RS_ENABLED = 0x00010,
  RS_ACTIVATE_NEXT_ONCE = 0x00020,
  RS_STOP_ONCE = 0x00040,
  RS_PRECACHED = 0x00100,
  RS_DATA_PRESENT = 0x00200,
  RS_INSTANCE_DATA = 0x00400,
  RS_REMOVE_PROTOTYPE = 0x00800,
  RS_STATIONARY = 0x04000,
  RS_SOUND_SILENT = 0x08000,  // set on sound states read from the file: they never start a sound
  RS_STARTS_ENABLED = 0x10000,
  RS_DONT_STOP_SOUND = 0x20000,
  RS_DONT_LOOP_SOUND = 0x40000,
  // The bits an instance keeps of its prototype's flags.
  RS_INSTANCE_FLAG_MASK = 0x6051F,
  // The bits the states set and clear by bit number at run time.
  RS_MUTABLE_FLAG_MASK = 0x300,
};
// Bit numbers for Set_Flag and Clear_Flag.
enum : int { RS_PRECACHED_BIT = 8, RS_DATA_PRESENT_BIT = 9 };

// RST_* bits of a list's (and its track's) TrackFlags.
enum : uint8_t {
  RST_COMBO_CURRENT = 0x02,  // run time: the track's animation blend is up to date
  RST_USE_CULLING = 0x08,
  RST_HINT_STATIONARY = 0x10,
  RST_SHADOW_SOURCE = 0x20,
  RST_PROJECTION_TARGET = 0x40,
  RST_SIMPLE_SHADOW = 0x80,
};

// The longest text a state key holds (a 260-byte buffer).
constexpr int RS_MAX_TEXT = 259;
// How many states after the first a chain walk visits.
constexpr int RS_CHAIN_LIMIT = 50;

class RenderStateClass {
 public:
  RenderStateClass(RenderStateListClass* list, int id, int link_id, uint32_t flags);
  // The copy of a prototype state for an instance list: id, link id and init string, the flags that
  // instances keep; no source file, no link yet.
  RenderStateClass(RenderStateListClass* list, const RenderStateClass& prototype);
  virtual ~RenderStateClass();
  RenderStateClass(const RenderStateClass&) = delete;
  RenderStateClass& operator=(const RenderStateClass&) = delete;

  // ---- the kinds' operations ----
  virtual RenderStateClass* Clone(RenderStateListClass* /*list*/) { return nullptr; }
  virtual void Restart(RenderStateTrackClass* /*track*/, int /*param*/) {}
  virtual void Free_Data() {}
  virtual bool Load_Data() { return true; }
  virtual int Activate(RenderStateTrackClass* /*track*/) { return 0; }
  virtual void Deactivate(RenderStateTrackClass* /*track*/) { Unlink_Active(); }
  virtual void Primary_Changed(RenderStateTrackClass* /*track*/) {}
  virtual RenderObjClass* Peek_Render_Object() { return nullptr; }
  virtual void Set_User_Data(void* /*value*/, bool /*recursive*/) {}
  virtual void Pre_Render(RenderStateTrackClass* /*track*/, RenderContextClass& /*context*/) {}
  virtual void Post_Render(RenderStateTrackClass* /*track*/, RenderContextClass& /*context*/) {}
  virtual void Update(RenderStateTrackClass* /*track*/, float /*seconds*/) {}
  virtual void Set_Start_Time(float /*seconds*/) {}
  virtual void Apply_Animation(RenderStateTrackClass* /*track*/) {}
  virtual void Activate_Next_Once() {}
  virtual void Set_Instance_Params(float /*scale*/, const Vector3& /*hsv_shift*/) {}
  virtual void Fade_Out(float /*milliseconds*/) {}
  virtual void Fade_In(float /*milliseconds*/) {}

  // ---- the common part ----
  // Puts the state, with the states that already follow it, at the head of the list's chain.
  void Add_To_List(RenderStateListClass* list);
  void Set_Source_Filename(const char* name);
  void Set_Init_String(const char* text);
  const char* Get_Source_Filename() const { return HasSourceFile ? SourceFile.c_str() : nullptr; }
  const char* Get_Init_String() const { return HasInitString ? InitString.c_str() : nullptr; }
  // The linked state (copied from the prototype when needed); null without one.
  RenderStateClass* Get_Link();
  RenderStateClass* Peek_Link() const { return Link; }
  // Only RS_PRECACHED_BIT and RS_DATA_PRESENT_BIT; any other bit number is reported and ignored.
  void Set_Flag(int bit);
  void Clear_Flag(int bit);
  bool Test_Flag(uint32_t mask) const { return (Flags & mask) != 0; }
  uint32_t Get_Flags() const { return Flags; }
  bool Is_Enabled() const { return (Flags & RS_ENABLED) != 0; }
  // Sets the enabled bit and moves the state to the tail of its list's active states.
  void Link_Active();
  // Clears the enabled bit and takes the state out of the active states.
  void Unlink_Active();
  bool Is_In_Active_States() const { return InActiveStates; }
  // The rule that ends a state whose time is up.
  void End(RenderStateTrackClass* track, float overshoot_seconds, RenderStateClass* next_state);

  int Get_ID() const { return ID; }
  int Get_Link_ID() const { return LinkID; }
  RenderStateListClass* Get_Render_State_List() const { return List; }
  RenderStateClass* Get_Next() const { return Next; }

 protected:
  // For the kinds: the link id and link of a re-aimed link state; the run-time bits.
  void Set_Link_ID(int id) {
    LinkID = id;
    Link = nullptr;
  }
  void Set_Flags_Raw(uint32_t bits) { Flags |= bits; }
  void Clear_Flags_Raw(uint32_t bits) { Flags &= ~bits; }
  // NextID looked up on first need in the state's own list; reported with "NextRenderState" when
  // the id names no state.
  RenderStateClass* Find_Next_State(int next_id, RenderStateClass*& cache);

 private:
  friend class RenderStateListClass;

  RenderStateClass* ActiveNext = nullptr;
  RenderStateClass* ActivePrev = nullptr;
  bool InActiveStates = false;
  RenderStateClass* Next = nullptr;
  RenderStateListClass* List;
  std::string SourceFile;
  bool HasSourceFile = false;
  int ID;
  int LinkID;
  RenderStateClass* Link = nullptr;
  std::string InitString;
  bool HasInitString = false;
  uint32_t Flags;
};

class RenderStateFactoryClass;

class RenderStateListClass {
 public:
  // A prototype list read from the file: the RST_* keys of the section `name`, then the states
  // "<name>\STATE<k>" up to the first missing section.
  RenderStateListClass(const INIClass& ini, const char* name, RenderStateFactoryClass& factory);
  // An empty instance list over a prototype.
  explicit RenderStateListClass(RenderStateListClass* prototype);
  virtual ~RenderStateListClass();
  RenderStateListClass(const RenderStateListClass&) = delete;
  RenderStateListClass& operator=(const RenderStateListClass&) = delete;

  // Copies every prototype state into this list (in file order) with the scale and colour shift.
  virtual void Instantiate_All(float scale, const Vector3& hsv_shift);

  // The state of the id in this list; in an instance list, copied from the prototype on first use.
  // -1 gives null.
  RenderStateClass* Find_State(int id);
  // This list's own state of the id, never copying.
  RenderStateClass* Find_Instanced_State(int id) const;

  void Update_Active(RenderStateTrackClass* track, float seconds);
  void Pre_Render_Active(RenderStateTrackClass* track, RenderContextClass& context);
  void Post_Render_Active(RenderStateTrackClass* track, RenderContextClass& context);
  void Apply_Animation_Active(RenderStateTrackClass* track);
  void Set_User_Data_All(void* value, bool recursive);

  RenderStateClass* Peek_States() const { return States; }
  // The active states, first activated first.
  std::vector<RenderStateClass*> Get_Active_States() const;
  RenderStateClass* Get_Primary_State() const { return PrimaryState; }
  void Set_Primary_State(RenderStateClass* state) { PrimaryState = state; }
  RenderStateListClass* Get_Prototype() const { return Prototype; }
  uint8_t Get_Track_Flags() const { return TrackFlags; }
  const char* Get_Name() const { return Name.c_str(); }

 private:
  friend class RenderStateClass;
  void Add_At_Head(RenderStateClass* first, RenderStateClass* last);
  void Append_Active(RenderStateClass* state);
  void Remove_Active(RenderStateClass* state);
  template <class Call>
  void Walk_Active(Call call, bool check_enabled);

  RenderStateClass* States = nullptr;
  RenderStateClass* ActiveHead = nullptr;
  RenderStateClass* ActiveTail = nullptr;
  RenderStateClass* PrimaryState = nullptr;
  RenderStateListClass* Prototype = nullptr;
  uint8_t TrackFlags = 0;
  std::string Name;
};

// Reads one state section and adds the state at the head of the list's chain.
class RenderStateFactoryClass {
 public:
  enum : int {
    TYPE_OBJECT = 0,
    TYPE_MESSAGE = 1,
    TYPE_BONE = 2,
    TYPE_SOUND = 3,
    TYPE_ANIM = 4,
    TYPE_LINK = 5,
    TYPE_EFFECT_PASS = 6,
    TYPE_UNKNOWN = -1,
  };
  virtual ~RenderStateFactoryClass() = default;
  // type is the lower-cased TYPE value; index the section's number k. The type code of the word.
  virtual int Create_State(RenderStateListClass* list, const INIClass& ini, const char* section, const char* type,
                           int index);

  static RenderStateFactoryClass& Get();
};

// The RS_* keys of a state section.
uint32_t Read_Render_State_Flags(const INIClass& ini, const char* section);

// The game client's table of prototype lists, by number.
class RenderStateListTableClass {
 public:
  static constexpr int GROWTH = 10;

  RenderStateListTableClass() = default;
  ~RenderStateListTableClass();
  RenderStateListTableClass(const RenderStateListTableClass&) = delete;
  RenderStateListTableClass& operator=(const RenderStateListTableClass&) = delete;

  // Reads the lists of the INI file (through the reading factory); the lists read before stay.
  // False when the file holds no list 0.
  bool Load(const char* file_name);
  bool Load(const INIClass& ini);
  // The list of the number, or null (also for any number below 0).
  RenderStateListClass* Get(int index) const;
  // A new one-state list for a model: state 0 of TYPE "object" with OBJECT the name and FILE
  // "<name>.Q3D", stored under the current capacity. Null for a null, empty or over-long name.
  RenderStateListClass* Create_For_Object(const char* name);
  void Release_All();
  int Get_Capacity() const { return int(Lists.size()); }

 private:
  std::vector<std::unique_ptr<RenderStateListClass>> Lists;
};
