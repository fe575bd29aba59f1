#pragma once
// Emotes: short show manoeuvres of a ship (a wave, a loop up or down, a roll or a spin to either side)
// that the server announces by number. Each object that has been sent one gets an EmoteDataClass bound
// to it; the object's frame step plays the queued emotes one after another, each with its sound, by
// moving the object's drawn transform along a fixed motion on top of its server-driven motion.
//
// The motion runs through a procedural positional state that wraps the object's own state while an
// emote plays; the wrapped state keeps taking the server's updates and is put back when the emote ends.
// The local player's emotes take the camera along: a camera request 20 when one starts from the free
// chase camera, 21 when it ends. Numbers outside 0..6 have no motion and no sound: they end at once.

#include <cstdint>
#include <deque>

#include "app/Client/world/observer.h"
#include "engine/math/matrix3x4.h"

class ClientObjectClass;
class SoundEffectClass;
class SpaceClientClass;

class EmoteDataClass : public ObserverRootClass {
 public:
  static constexpr int32_t EMOTE_COUNT = 7;
  static constexpr int32_t NO_EMOTE = 7;
  static constexpr int32_t CAMERA_REQUEST_BEGIN = 20;
  static constexpr int32_t CAMERA_REQUEST_END = 21;
  static constexpr int32_t CAMERA_STATE_CHASE = 1;

  explicit EmoteDataClass(ClientObjectClass* object);
  ~EmoteDataClass() override;
  EmoteDataClass(const EmoteDataClass&) = delete;
  EmoteDataClass& operator=(const EmoteDataClass&) = delete;

  ClientObjectClass* Peek_Client_Object() const { return Object; }
  void Queue_Emote(int32_t number) { Queue.push_back(number); }
  // One frame: starts the next queued emote when idle, moves the object, ends a finished emote.
  void Update();
  void Enable() { Enabled = true; }
  // Disables playback and puts the object's own motion back at once; the queue stays.
  void Stop();
  bool Is_Ready() const { return Current == NO_EMOTE && !Queue.empty(); }
  bool Is_Looping() const { return Current == 1 || Current == 2; }
  bool Is_Enabled() const { return Enabled; }
  int32_t Get_Current_Emote() const { return Current; }
  size_t Get_Queue_Length() const { return Queue.size(); }
  uint32_t Get_Start_Time() const { return StartTime; }
  // The positioned sound of the current emote (null for the player's ship, which plays it flat).
  SoundEffectClass* Peek_Sound() const { return Sound; }
  void Begin_Procedural();
  void End_Procedural();

  void Client_Object_Destroyed(ObjectObserverLinkClass* link) override;

 private:
  void Drop_Sound();

  ClientObjectClass* Object;
  std::deque<int32_t> Queue;
  uint32_t StartTime = 0;
  int32_t Current = NO_EMOTE;
  bool Enabled = true;
  SoundEffectClass* Sound = nullptr;  // one reference
  ObjectObserverLinkClass Link;
};

// The sound and length of an emote; null and 0 outside 0..6.
const char* Emote_Sound_Name(int32_t number);
uint32_t Emote_Duration_Ms(int32_t number);
// The motion of an emote at t in [0, 1], in the object's own frame; loop_radius is R (twice the
// object's radius). The identity outside 0..6.
Matrix3x4 Emote_Motion(int32_t number, float t, float loop_radius);

// The emote data bound to an object, or null; Bind_Emote_Data makes it on first use. The data goes
// when its object goes.
EmoteDataClass* Get_Emote_Data(ClientObjectClass& object);
EmoteDataClass& Bind_Emote_Data(ClientObjectClass& object);
// Deletes the object's emote data now (the object's own motion put back first); false when it had none.
bool Delete_Emote_Data(ClientObjectClass& object);
// What the notify-emote message does: appends the number to the object's queue.
void Queue_Emote(ClientObjectClass& object, int32_t number);
// The object's emote step of the frame (the client object's Update_Emote): for the local player's
// object a ready emote asks the camera for request 20 and enables playback when the camera is in its
// chase state; then the data's Update.
void Update_Object_Emote(ClientObjectClass& object);
// What the camera manager does when it leaves the emote camera: stops the local player's emotes.
void Stop_Local_Player_Emote(SpaceClientClass& client);

// Fills the client objects' Update_Emote entry (the program's start-up); Remove empties it.
void Install_Emote_Hooks();
void Remove_Emote_Hooks();
