/*
 * Plays queued emotes on client objects, each a timed motion laid over the object's own movement,
 * with a sound. A table keyed by object pointer owns the emote data, which Bind_Emote_Data creates
 * on first use. Once installed, the hook leads to Update_Object_Emote, which enables a ready local
 * player when the camera is in its chase state and then calls Update to start, advance or end an
 * emote. While one plays, a procedural state wraps the object's positional state, which is put
 * back at the end.
 */
#include "app/Client/session/emote_data.h"

#include <cmath>
#include <memory>
#include <unordered_map>

#include "app/Audio/sound_library.h"
#include "app/Client/session/client.h"
#include "app/Client/session/sclient.h"
#include "app/Client/world/client_object.h"
#include "app/shared/motion/postate.h"
#include "base/report/debug_report.h"
#include "engine/audio/sound_effect.h"
#include "engine/math/qfmath.h"

namespace {

constexpr float EMOTE_TWO_PI = 6.2831855f;

struct EmoteEntry {
  const char* Sound;
  uint32_t Duration;
};
// The index is the emote number and must match the cases of Emote_Motion; durations are in
// milliseconds.
constexpr EmoteEntry EMOTES[EmoteDataClass::EMOTE_COUNT] = {
    {"wave.wav", 2000}, {"loop.wav", 3000}, {"loop.wav", 3000}, {"roll.wav", 2000},
    {"roll.wav", 2000}, {"spin.wav", 1000}, {"spin.wav", 1000},
};

// The unsigned cast turns -1 into 4294967295, so one comparison rejects negative numbers as well.
bool Emote_In_Table(int32_t number) { return static_cast<uint32_t>(number) < static_cast<uint32_t>(EmoteDataClass::EMOTE_COUNT); }

Matrix3x4 Emote_Rotation_X(float a) {
  const float c = std::cos(a);
  const float s = std::sin(a);
  return Matrix3x4(1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0);
}

// A loop's frame: X along the circle, Y kept, columns normalised when not zero.
Matrix3x4 Emote_Loop_Frame(float b, const Vector3& translation) {
  Vector3 x(std::cos(b), 0.0f, std::sin(b));
  Vector3 z(-std::sin(b), 0.0f, std::cos(b));
  const float lx = x.Length2();
  if (lx != 0.0f) x *= Fast_Inv_Sqrt(lx);
  const float lz = z.Length2();
  if (lz != 0.0f) z *= Fast_Inv_Sqrt(lz);
  return Matrix3x4(x.x, 0.0f, z.x, translation.x, x.y, 1.0f, z.y, translation.y, x.z, 0.0f, z.z, translation.z);
}

// The procedural state an emote puts on its object: it owns the object's own state while it plays.
class EmoteProceduralState : public ProceduralPositionalStateClass {
 public:
  EmoteProceduralState(uint32_t time, const Matrix3x4& transform, std::unique_ptr<PositionalStateClass> inner)
      : ProceduralPositionalStateClass(time, transform, inner.release()) {}
  // Deletes the wrapped state unless Release_Inner has already taken it out.
  ~EmoteProceduralState() override { delete Inner; }
  EmoteProceduralState(const EmoteProceduralState&) = delete;
  EmoteProceduralState& operator=(const EmoteProceduralState&) = delete;
  std::unique_ptr<PositionalStateClass> Release_Inner() {
    std::unique_ptr<PositionalStateClass> inner(Inner);
    // Without this the destructor would delete a state the caller now owns.
    Inner = nullptr;
    return inner;
  }
};

// Keys are object addresses, so an entry must go when its object does, or a later object at the
// same address would inherit it.
std::unordered_map<ClientObjectClass*, std::unique_ptr<EmoteDataClass>>& Bound_Emote_Data() {
  static std::unordered_map<ClientObjectClass*, std::unique_ptr<EmoteDataClass>> table;
  return table;
}

// Without a client the time stays 0, so an emote on such an object does not advance.
uint32_t Emote_Now(ClientObjectClass& object) {
  return object.Peek_Client() != nullptr ? object.Peek_Client()->Get_Client_Time() : 0u;
}

// Null if any link from object to space client is absent; callers take that as having no camera.
SpaceClientClass* Emote_Space_Client(ClientObjectClass& object) {
  if (object.Peek_Client() == nullptr) return nullptr;
  ClientClass* session = object.Peek_Client()->Peek_Session();
  return session != nullptr ? session->As_Space_Client() : nullptr;
}

void Emote_Camera_Request(ClientObjectClass& object, int32_t request) {
  SpaceClientClass* client = Emote_Space_Client(object);
  if (client == nullptr || client->Peek_Camera_Manager() == nullptr) return;
  client->Peek_Camera_Manager()->Add_Request(request);
}

}  // namespace

const char* Emote_Sound_Name(int32_t number) { return Emote_In_Table(number) ? EMOTES[number].Sound : nullptr; }
uint32_t Emote_Duration_Ms(int32_t number) { return Emote_In_Table(number) ? EMOTES[number].Duration : 0u; }

// t runs from 0 to 1 over the emote. Each numbered motion is the identity at both ends, apart from
// rounding, so the object neither jumps at the start nor at the finish.
Matrix3x4 Emote_Motion(int32_t number, float t, float loop_radius) {
  const float r = loop_radius;
  Matrix3x4 m = Matrix3x4::Identity;
  switch (number) {
    case 0:
      // Two full swings of at most 0.25 radians, about 14 degrees; the first peak is at t = 0.125.
      return Emote_Rotation_X(0.25f * std::sin(2.0f * EMOTE_TWO_PI * t));
    case 1: {
      // The quarter-turn offset starts the circle at the object's own position: t = 0 gives (0, 0,
      // 0), t = 0.25 gives (r, 0, r) and t = 0.5 gives (0, 0, 2r).
      const float a = EMOTE_TWO_PI * (t - 0.25f);
      return Emote_Loop_Frame(EMOTE_TWO_PI * t, Vector3(r * std::cos(a), 0.0f, r * (std::sin(a) + 1.0f)));
    }
    case 2: {
      // The mirror of case 1 along Z: t = 0.25 gives (r, 0, -r) and t = 0.5 gives (0, 0, -2r).
      const float a = EMOTE_TWO_PI * (0.25f - t);
      return Emote_Loop_Frame(-EMOTE_TWO_PI * t, Vector3(r * std::cos(a), 0.0f, r * (std::sin(a) - 1.0f)));
    }
    case 3:
      return Emote_Rotation_X(EMOTE_TWO_PI * t);
    case 4:
      m.Rotate_X(-EMOTE_TWO_PI * t);
      return m;
    case 5:
      m.Rotate_Z(2.0f * EMOTE_TWO_PI * t);
      return m;
    case 6:
      m.Rotate_Z(-2.0f * EMOTE_TWO_PI * t);
      return m;
    default:
      return m;
  }
}

EmoteDataClass::EmoteDataClass(ClientObjectClass* object) : Object(object) {
  if (Object != nullptr) Attach_Observer_Link(this, &Link, Object);
}

EmoteDataClass::~EmoteDataClass() { Drop_Sound(); }

void EmoteDataClass::Drop_Sound() {
  if (Sound != nullptr) Sound->Release_Ref();
  Sound = nullptr;
}

void EmoteDataClass::Client_Object_Destroyed(ObjectObserverLinkClass* /*link*/) {
  // The object's motion goes with it; the data goes too (this call is its last use).
  ClientObjectClass* object = Object;
  // The local copy still supplies the key. The erase destroys this instance, so no member may be
  // touched after it.
  Object = nullptr;
  Bound_Emote_Data().erase(object);
}

// The queue is left as it is; Update returns at once until Enabled is set again.
void EmoteDataClass::Stop() {
  Enabled = false;
  Current = NO_EMOTE;
  End_Procedural();
}

void EmoteDataClass::Begin_Procedural() {
  if (Object == nullptr) return;
  const uint32_t now = Emote_Now(*Object);
  PositionalStateClass& state = Object->Get_Positional_State();
  const int type = state.Get_Type();
  // Relies on the enumerators' order: client-side kinds are numbered from CLIENT_SIDE_LINEAR
  // upwards.
  if (type >= PositionalStateClass::CLIENT_SIDE_LINEAR) {
    // A client-side state already drives the object; it stays.
    G_ASSERT(0);
    return;
  }
  // Sampled before the next statement takes the state out of the object, so the wrapper starts at
  // the current pose.
  const Matrix3x4 start = state.Get_Transform(now);
  Object->Set_Positional_State(std::make_unique<EmoteProceduralState>(now, start, Object->Take_Positional_State()));
}

void EmoteDataClass::End_Procedural() {
  if (Object == nullptr) return;
  // Any other kind of state is left alone, which makes this harmless to call when no emote is
  // playing.
  auto* procedural = dynamic_cast<EmoteProceduralState*>(&Object->Get_Positional_State());
  if (procedural == nullptr) return;
  // The inner state must come out first, because the wrapper would delete it when it is replaced.
  std::unique_ptr<PositionalStateClass> inner = procedural->Release_Inner();
  Object->Set_Positional_State(std::move(inner));
}

// Starts at most one emote per call; after one ends, the next queued number waits for the
// following call.
void EmoteDataClass::Update() {
  if (!Enabled || Object == nullptr) return;
  const uint32_t now = Emote_Now(*Object);
  if (Current == NO_EMOTE) {
    if (Queue.empty()) return;
    Begin_Procedural();
    Current = Queue.front();
    Queue.pop_front();
    StartTime = now;
    // Numbers without a table entry have nothing to play; they end below.
    if (const char* sound = Emote_Sound_Name(Current)) {
      // Kind 1 gets a plain sound with no handle kept. For other kinds the handle is kept so that
      // the sound can follow the object.
      if (Object->Get_Object_Kind() == 1) {
        SoundLibraryClass::Play_Sound(sound, 2);
      } else {
        // Gives back the previous emote's handle before it is overwritten.
        Drop_Sound();
        Sound = SoundLibraryClass::Play_3D_Sound(sound, Matrix3x4::Identity, 1, 1.0f);
      }
    }
  }
  if (Emote_In_Table(Current)) {
    // Unsigned subtraction stays right when the clock wraps: 5 - 4294967291 gives 10.
    const uint32_t elapsed = now - StartTime;
    // 1500 ms into a 3000 ms loop gives t = 0.5; once t passes 1 the code falls through to the
    // ending below.
    const float t = static_cast<float>(elapsed) / static_cast<float>(EMOTES[Current].Duration);
    if (t <= 1.0f) {
      const Matrix3x4 motion = Emote_Motion(Current, t, 2.0f * Object->Get_Radius());
      PositionalStateClass& state = Object->Get_Positional_State();
      FAIL_IF(state.Get_Type() != PositionalStateClass::CLIENT_SIDE_PROCEDURAL);
      // The static_cast below is valid only for this kind of state.
      if (state.Get_Type() != PositionalStateClass::CLIENT_SIDE_PROCEDURAL) return;
      auto& procedural = static_cast<ProceduralPositionalStateClass&>(state);
      // Read from the wrapped state at the current time on each update, so the object's own
      // movement goes on beneath the emote.
      const Matrix3x4 base =
          procedural.Get_Inner_State() != nullptr ? procedural.Get_Inner_State()->Get_Transform(now) : Matrix3x4::Identity;
      Matrix3x4 moved;
      Matrix3x4::Multiply(base, motion, moved);
      procedural.Set_Procedural_Transform(now, moved);
      if (Sound != nullptr) Sound->Set_Transform(moved);
      return;
    }
  }
  Current = NO_EMOTE;
  End_Procedural();
  // Sent after each emote of the local player, even if more are queued.
  if (Object->Is_Local_Player()) Emote_Camera_Request(*Object, CAMERA_REQUEST_END);
}

EmoteDataClass* Get_Emote_Data(ClientObjectClass& object) {
  auto found = Bound_Emote_Data().find(&object);
  return found != Bound_Emote_Data().end() ? found->second.get() : nullptr;
}

EmoteDataClass& Bind_Emote_Data(ClientObjectClass& object) {
  std::unique_ptr<EmoteDataClass>& slot = Bound_Emote_Data()[&object];
  // The table holds pointers, so the returned reference survives later insertions and lasts until
  // this entry is erased.
  if (!slot) slot = std::make_unique<EmoteDataClass>(&object);
  return *slot;
}

bool Delete_Emote_Data(ClientObjectClass& object) {
  auto found = Bound_Emote_Data().find(&object);
  if (found == Bound_Emote_Data().end()) return false;
  // Moved out so that the entry is gone from the table before the object's state is put back; the
  // data itself is destroyed on return.
  std::unique_ptr<EmoteDataClass> data = std::move(found->second);
  Bound_Emote_Data().erase(found);
  data->End_Procedural();
  return true;
}

// Only queues the number; playing waits for an Update while Enabled is set.
void Queue_Emote(ClientObjectClass& object, int32_t number) { Bind_Emote_Data(object).Queue_Emote(number); }

void Update_Object_Emote(ClientObjectClass& object) {
  EmoteDataClass* data = Get_Emote_Data(object);
  if (data == nullptr) return;
  if (object.Is_Local_Player() && data->Is_Ready()) {
    SpaceClientClass* client = Emote_Space_Client(object);
    SessionCameraManager* camera = client != nullptr ? client->Peek_Camera_Manager() : nullptr;
    // In any other camera state nothing is enabled, and the test is repeated on the next call.
    if (camera != nullptr && camera->Get_State() == EmoteDataClass::CAMERA_STATE_CHASE) {
      camera->Add_Request(EmoteDataClass::CAMERA_REQUEST_BEGIN);
      data->Enable();
    }
  }
  data->Update();
}

void Stop_Local_Player_Emote(SpaceClientClass& client) {
  ClientObjectClass* player = client.Get_Player_Object();
  if (player == nullptr) return;
  if (EmoteDataClass* data = Get_Emote_Data(*player)) data->Stop();
}

void Install_Emote_Hooks() {
  // Starts from the current hooks so that the others are kept when the set is written back.
  ClientObjectHooks hooks = Get_Client_Object_Hooks();
  hooks.Update_Emote = &Update_Object_Emote;
  Set_Client_Object_Hooks(hooks);
}

// Clears the hook alone; emote data already in the table stays there.
void Remove_Emote_Hooks() {
  ClientObjectHooks hooks = Get_Client_Object_Hooks();
  hooks.Update_Emote = nullptr;
  Set_Client_Object_Hooks(hooks);
}
