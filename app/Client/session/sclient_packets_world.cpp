// The space client's handlers of the server's effects, damage, render states, sector set-up, starbase
// moves and sounds. Every handler runs in its own profile scope and consumes its message whatever
// happened; a missing object, view or window is reported where the message expects one and the message
// is dropped.

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "Qflib/profile.h"
#include "app/Client/session/sclient.h"
#include "app/Audio/footsteps.h"
#include "app/Client/session/session_effects.h"
#include "app/Client/world/client_object.h"
#include "app/Client/world/eff_o.h"
#include "app/Packets/pkeffect.h"
#include "app/Packets/pkhandoff.h"
#include "app/Packets/pkmanufacture.h"
#include "app/Packets/pkserverparams.h"
#include "app/Packets/pksound_skill.h"
#include "app/Packets/pkstarbase.h"
#include "app/Packets/pktime.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"

namespace {

// The class id of a render object that is a render-state track.
constexpr int RENDER_STATE_TRACK_CLASS_ID = 0x10001;
// How long a floating damage text stays, and how it moves.
constexpr int32_t DAMAGE_TEXT_MS = 2000;
// The two values go to Show_Damage_Text as motion0 and motion1. The second is twice as large for
// the critical text, so the number and the word raised by one hit on the same victim do not move
// in step.
constexpr float DAMAGE_TEXT_MOTION[2] = {0.0f, 0.1f};
constexpr float CRITICAL_TEXT_MOTION[2] = {0.0f, 0.2f};

// The effect's kind is not the one its packet needs: logged and asserted; the effect runs unconfigured.
void Report_Wrong_Kind(const char* format, int32_t descriptor_id) {
  Debug_Error("A/V Effects", "error", __FILE__, __LINE__, format, descriptor_id);
  G_ASSERT(0);
}

void Set_Binary_Source(EffectObjectClass* effect, int32_t object_id, const LegoIdentifier& mount) {
  // An invalid mount gives an empty chain, which is also what On_Object_Effect passes as it names
  // no mount. The string is held in a named local so that the buffer handed over on the next line
  // stays valid for the length of the call.
  const StringClass chain = mount.Is_Invalid() ? StringClass() : mount.To_String();
  Set_Effect_Source(*effect, object_id, chain.Peek_Buffer());
}

// The duration an effect packet asks for: negative means endless.
int32_t Packet_Duration(int16_t duration) { return duration < 0 ? -1 : int32_t(duration); }

// The render-state track of an object, or null: an unknown object and any other render object are left
// alone; an object without a render object is reported and its message dropped.
RenderObjClass* Render_State_Track(SpaceClientClass& client, int32_t game_id) {
  ClientObjectClass* object = client.Find_Object(game_id);
  if (object == nullptr) return nullptr;
  RenderObjClass* render_object = object->Peek_Render_Obj();
  if (REPORT_IF(!render_object)) return nullptr;
  if (render_object->Class_ID() != RENDER_STATE_TRACK_CLASS_ID) return nullptr;
  return render_object;
}

// The four render-state handlers come through here and differ just in the operation and the link
// id. The inner call has four arguments with the track first, so it picks another overload and
// does not recurse.
void Apply_Render_State(SpaceClientClass& client, int32_t game_id, int32_t operation, uint32_t state_id,
                        int32_t link_id) {
  RenderObjClass* track = Render_State_Track(client, game_id);
  if (track == nullptr) return;
  Apply_Render_State(track, operation, state_id, link_id);
}

}  // namespace

// ---- effects ----

EffectObjectClass* SpaceClientClass::Start_Packet_Effect(int32_t descriptor_id, int32_t effect_id, int32_t duration,
                                                         uint32_t time_stamp, float scale, const Vector3& hsv_shift,
                                                         float speedup, int32_t linked_descriptor_id) {
  // The packet's stamp is on the server's clock, while the effect is started on the client's, so
  // it is converted before the effect is made.
  const uint32_t start = Server_To_Client_Time(time_stamp);
  EffectObjectClass* effect = Create_Session_Effect(*this, descriptor_id, effect_id, duration, start, scale, hsv_shift,
                                                    speedup, linked_descriptor_id, false);
  if (REPORT_IF(!effect)) return nullptr;
  return effect;
}

namespace {

// Registers a made effect with the main view's space scene and camera.
void Register_Effect(SpaceClientClass& client, EffectObjectClass* effect) {
  // Without a main view the effect is still handed to Add_Effect, with a null scene and camera,
  // rather than dropped.
  SessionMainView* view = client.Peek_Main_View();
  SceneClass* scene = view != nullptr ? view->Peek_Scene() : nullptr;
  CameraClass* camera = view != nullptr ? view->Peek_Camera() : nullptr;
  client.Add_Effect(effect, scene, camera);
}

}  // namespace

// The six effect handlers share these steps: make the effect with Start_Packet_Effect, check that
// it is unary or binary as the packet needs, configure it, then register it. Configuration comes
// before registration, so an effect of the right kind is added with its source or target already
// set.
void SpaceClientClass::On_Object_Effect(const ObjectEffectPacketClass& message) {
  ProfileScopeClass scope("ObjectEffectPacketClass::Process_Packet()");
  // Packet_Duration folds negative durations into -1: -5 becomes -1, while 300 stays 300. The
  // speedup of 1.0 and the linked descriptor of -1 are fixed here instead of being read from the
  // message.
  EffectObjectClass* effect = Start_Packet_Effect(message.EffectDescID, message.EffectID, Packet_Duration(message.Duration),
                                                  message.TimeStamp, message.Scale, message.HSVShift, 1.0f, -1);
  if (effect == nullptr) return;
  if (effect->As_Unary() != nullptr) {
    Set_Effect_Source(*effect, message.GameID, "");
  } else {
    Report_Wrong_Kind("A non-unary effect descriptor %d was given for an effect on an object", message.EffectDescID);
  }
  // Registration happens on both branches. An effect of the wrong kind has already been created,
  // so it is registered without a source instead of being abandoned.
  Register_Effect(*this, effect);
}

void SpaceClientClass::On_Point_Effect(const PointEffectPacketClass& message) {
  ProfileScopeClass scope("PointEffectPacketClass::Process_Packet()");
  EffectObjectClass* effect = Start_Packet_Effect(message.EffectDescID, message.EffectID, Packet_Duration(message.Duration),
                                                  message.TimeStamp, message.Scale, message.HSVShift, 1.0f, -1);
  if (effect == nullptr) return;
  if (effect->As_Unary() != nullptr) {
    Set_Effect_Transform(*effect, message.Location);
  } else {
    Report_Wrong_Kind("A non-unary effect descriptor %d was given for an effect on a point", message.EffectDescID);
  }
  Register_Effect(*this, effect);
}

namespace {

// A template lets two packet types with the same field names share one body. The caller must have
// checked As_Binary first, because nothing here tests the kind again.
template <typename Packet>
void Configure_Between_Objects(EffectObjectClass* effect, const Packet& message) {
  Set_Binary_Source(effect, message.SourceGameID, message.SourceLego);
  Set_Effect_Target_Object(*effect, message.TargetGameID);
  Set_Effect_Outside_Target_Radius(*effect, message.OutsideTargetRadius != 0);
  Set_Effect_Target_Offset(*effect, message.ArcAngle, message.ArcHeight, message.TargetOffset);
}

}  // namespace

void SpaceClientClass::On_Object_To_Object_Effect(const ObjectToObjectEffectPacketClass& message) {
  ProfileScopeClass scope("ObjectToObjectEffectPacketClass::Process_Packet()");
  EffectObjectClass* effect =
      Start_Packet_Effect(message.EffectDescID, message.EffectID, Packet_Duration(message.Duration), message.TimeStamp,
                          message.Scale, message.HSVShift, message.Speedup, -1);
  if (effect == nullptr) return;
  if (effect->As_Binary() != nullptr) {
    Configure_Between_Objects(effect, message);
  } else {
    Report_Wrong_Kind("A non-binary effect descriptor %d was given for an effect between two objects",
                      message.EffectDescID);
  }
  Register_Effect(*this, effect);
}

void SpaceClientClass::On_Object_To_Object_Duration_Linked_Effect(
    const ObjectToObjectDurationLinkedEffectPacketClass& message) {
  ProfileScopeClass scope("ObjectToObjectDurationLinkedEffectPacketClass::Process_Packet()");
  // This handler passes a duration of 0 and a linked descriptor id, where the other effect
  // handlers pass the packet's duration and -1. The length is thus left to the linked effect
  // rather than to a number in the call.
  EffectObjectClass* effect = Start_Packet_Effect(message.EffectDescID, message.EffectID, 0, message.TimeStamp,
                                                  message.Scale, message.HSVShift, message.Speedup,
                                                  message.DurationLinkedEffectDescID);
  if (effect == nullptr) return;
  if (effect->As_Binary() != nullptr) {
    Configure_Between_Objects(effect, message);
  } else {
    Report_Wrong_Kind("A non-binary effect descriptor %d was given for a duration-linked effect between two objects",
                      message.EffectDescID);
  }
  Register_Effect(*this, effect);
}

void SpaceClientClass::On_Object_To_Effect_Effect(const ObjectToEffectEffectPacketClass& message) {
  ProfileScopeClass scope("ObjectToEffectEffectPacketClass::Process_Packet()");
  // The target point comes from the target effect: without it there is nothing to aim at, so the
  // message is dropped before anything is made.
  EffectObjectClass* target = Find_Effect(message.TargetGameID);
  // TargetGameID is looked up among the effects, not the objects, so in this packet it holds an
  // effect id.
  if (REPORT_IF(!target)) return;
  EffectObjectClass* effect =
      Start_Packet_Effect(message.EffectDescID, message.EffectID, Packet_Duration(message.Duration), message.TimeStamp,
                          message.Scale, message.HSVShift, message.Speedup, -1);
  if (effect == nullptr) return;
  if (effect->As_Binary() != nullptr) {
    Set_Binary_Source(effect, message.SourceGameID, message.SourceLego);
    // What is aimed at is an effect, so there is no game object to name and the target object is
    // set to 0. The point set below does the aiming instead.
    Set_Effect_Target_Object(*effect, 0);
    // The point is worked out once, when the message arrives; nothing in this handler updates it
    // if the target effect moves later.
    Vector3 point = Effect_Position(*target, *effect);
    // An arced effect aimed at a binary target goes to the middle of that target: with its
    // position at (0, 0, 0) and its own target point at (10, 4, 0), the aim is (5, 2, 0). With
    // ArcHeight 0 or a target that is not binary, the position itself is used. As_Binary is tested
    // first so that Effect_Target_Point is asked just of a binary effect.
    if (message.ArcHeight != 0 && target->As_Binary() != nullptr) point = (point + Effect_Target_Point(*target)) * 0.5f;
    Set_Effect_Target_Point(*effect, point);
  } else {
    Report_Wrong_Kind("A non-binary effect descriptor %d was given for an effect between an object and an effect",
                      message.EffectDescID);
  }
  Register_Effect(*this, effect);
}

void SpaceClientClass::On_Object_To_Point_Effect(const ObjectToPointEffectPacketClass& message) {
  ProfileScopeClass scope("ObjectToPointEffectPacketClass::Process_Packet()");
  EffectObjectClass* effect =
      Start_Packet_Effect(message.EffectDescID, message.EffectID, Packet_Duration(message.Duration), message.TimeStamp,
                          message.Scale, message.HSVShift, message.Speedup, -1);
  if (effect == nullptr) return;
  if (effect->As_Binary() != nullptr) {
    Set_Binary_Source(effect, message.SourceGameID, message.SourceLego);
    Set_Effect_Target_Point(*effect, message.TargetPoint);
  } else {
    Report_Wrong_Kind("A non-binary effect descriptor %d was given for an effect between an object and a point",
                      message.EffectDescID);
  }
  Register_Effect(*this, effect);
}

void SpaceClientClass::On_Remove_Effect(const RemoveEffectPacketClass& message) {
  ProfileScopeClass scope("RemoveEffectPacketClass::Process_Packet()");
  EffectObjectClass* effect = Find_Effect(message.EffectID);
  // An unknown id is passed over without a report, so a removal that comes after the effect is
  // gone is not treated as an error.
  if (effect == nullptr) return;
  effect->Stop();
}

// ---- damage ----

void SpaceClientClass::Show_Damage_Text(const char* text, const char* name, int32_t /*type*/, float motion0,
                                        float motion1, int32_t victim) {
  // The id is made on the client and negated to keep it apart from positive ids: a next proximity
  // id of 12 gives effect id -12.
  const int32_t effect_id = -Next_Proximity_ID();
  EffectObjectClass* effect = Create_Floating_Text_Effect(*this, effect_id, Peek_Current_Time(), DAMAGE_TEXT_MS, text,
                                                          name, motion0, motion1, victim);
  EffectObjectClass* txt_obj = effect;
  G_ASSERT(txt_obj);
  if (txt_obj == nullptr) return;
  // These texts go into the view's top scene, whereas Register_Effect uses the one from
  // Peek_Scene.
  SceneClass* scene = MainView != nullptr ? MainView->Peek_Top_Scene() : nullptr;
  CameraClass* camera = MainView != nullptr ? MainView->Peek_Camera() : nullptr;
  Add_Effect(effect, scene, camera);
}

void SpaceClientClass::On_Damage(const DamagePacketClass& message) {
  ProfileScopeClass scope("DamagePacketClass::Process_Packet()");
  ClientObjectClass* avatar = Get_Player_Object();
  if (REPORT_IF(!avatar)) return;
  const int32_t player_id = avatar->Get_Game_ID();
  // This test and the one for the victim are separate, not an either-or: a player who damages
  // himself gets both the floating number and the shield display. Hits between others match
  // neither and show nothing.
  if (player_id == message.Source) {
    ClientViewClass* mainview = MainView;
    if (REPORT_IF(!mainview)) return;
    char text[32];
    // Adding 0.5 before the cast rounds positive damage to the nearest whole number: 12.4 shows 12
    // and 12.6 shows 13.
    std::snprintf(text, sizeof(text), "%d", int32_t(message.Damage + 0.5f));
    char name[32];
    std::snprintf(name, sizeof(name), "VictimDamage%d", message.Type);
    Show_Damage_Text(text, name, message.Type, DAMAGE_TEXT_MOTION[0], DAMAGE_TEXT_MOTION[1], message.Victim);
    if (message.Type == 3) {
      Show_Damage_Text("Critical!", "VictimCriticalDamage", message.Type, CRITICAL_TEXT_MOTION[0],
                       CRITICAL_TEXT_MOTION[1], message.Victim);
    }
  }
  if (player_id == message.Victim && MainView != nullptr) {
    Areas.Hud->Show_Shield_Damage(this, message.Damage, message.Type);
  }
}

// ---- render states ----

void SpaceClientClass::On_Init_Render_State(const InitRenderStatePacketClass& message) {
  ProfileScopeClass scope("InitRenderStatePacketClass::Process_Packet()");
  // A restart is the one operation here that carries a link id; the three handlers below pass 0.
  Apply_Render_State(*this, message.GameID, SESSION_RENDER_STATE_RESTART, message.RenderStateID, int32_t(message.LinkID));
}

void SpaceClientClass::On_Activate_Render_State(const ActivateRenderStatePacketClass& message) {
  ProfileScopeClass scope("ActivateRenderStatePacketClass::Process_Packet()");
  Apply_Render_State(*this, message.GameID, SESSION_RENDER_STATE_ACTIVATE, message.RenderStateID, 0);
}

void SpaceClientClass::On_Activate_Next_Render_State_Once(const ActivateNextRenderStateOncePacketClass& message) {
  ProfileScopeClass scope("ActivateNextRenderStateOncePacketClass::Process_Packet()");
  Apply_Render_State(*this, message.GameID, SESSION_RENDER_STATE_ACTIVATE_NEXT_ONCE, message.RenderStateID, 0);
}

void SpaceClientClass::On_Deactivate_Render_State(const DeactivateRenderStatePacketClass& message) {
  ProfileScopeClass scope("DeactivateRenderStatePacketClass::Process_Packet()");
  Apply_Render_State(*this, message.GameID, SESSION_RENDER_STATE_DEACTIVATE, message.RenderStateID, 0);
}

// ---- the sector ----

void SpaceClientClass::On_Server_Handoff(const ServerHandoffPacketClass& message) {
  ProfileScopeClass scope("ServerHandoffPacketClass::Process_Packet()");
  // Only the sector server this session is connected to may send it elsewhere: a hand-off that did not
  // arrive over that connection is refused.
  const bool from_sector_server = HandlingConnection != nullptr && HandlingConnection == Connection.get();
  // The null test in the check above matters: with no connection being handled and no sector
  // connection, both pointers would be null and compare equal. The refusal comes before
  // Clear_World, so a refused hand-off leaves the world, the clock values and the result
  // untouched.
  if (!from_sector_server) {
    FAIL_IF(!from_sector_server);
    return;
  }
  Clear_World();
  if (MainView != nullptr) MainView->Release_Backdrop();
  // These values belong to the sector being left. The clock correction, the drift average and its
  // sample count are reset together, since an old average kept beside a count of 0 would carry
  // over into the figures for the next server.
  PlanetValue = 0;
  DriftAverage = 0.0f;
  NotStarted = true;
  ClockCorrection = 0;
  DriftSampleCount = 0;
  Result = RESULT_HANDOFF;
  Ticket = message.Ticket;
  if (LoadingView != nullptr) {
    LoadingView->Start(message.SourceSector.c_str(), message.SourceSystem.c_str(), message.DestName.c_str(),
                       message.DestSystem.c_str());
  }
}

void SpaceClientClass::On_Set_Client_Type(const SetClientTypePacketClass& message) {
  ProfileScopeClass scope("SetClientTypePacketClass::Process_Packet()");
  // The numbers are mapped one by one, so the packet's 0, 1 and 2 need not equal the CLIENT_TYPE
  // constants. Any other type asserts and leaves the client type as it was.
  switch (message.Type) {
    case 0: Set_Client_Type(CLIENT_TYPE_SPACE); break;
    case 1: Set_Client_Type(CLIENT_TYPE_PLANET); break;
    case 2: Set_Client_Type(CLIENT_TYPE_GAS_GIANT); break;
    default: G_ASSERT(0); break;
  }
}

void SpaceClientClass::On_Server_Parameters(const ServerParametersPacketClass& message) {
  ProfileScopeClass scope("ServerParametersPacketClass::Process_Packet()");
  ServerParametersStruct& p = ServerParameters;
  p.ZBandMin = message.ZBandMin;
  p.ZBandMax = message.ZBandMax;
  p.XMin = message.XMin;
  p.YMin = message.YMin;
  p.XMax = message.XMax;
  p.YMax = message.YMax;
  p.FogNear = message.FogNear;
  p.FogFar = message.FogFar;
  p.DebrisMode = message.DebrisMode;
  p.LightBackdrop = message.LightBackdrop != 0;
  p.FogBackdrop = message.FogBackdrop != 0;
  p.SwapBackdrop = message.SwapBackdrop != 0;
  p.BackdropFogNear = message.BackdropFogNear;
  p.BackdropFogFar = message.BackdropFogFar;
  p.MaxTilt = message.MaxTilt;
  p.AutoLevel = message.AutoLevel != 0;
  p.ImpulseRate = message.ImpulseRate;
  p.DecayVelocity = message.DecayVelocity;
  p.DecaySpin = message.DecaySpin;
  Set_Backdrop_Asset(message.BackdropBaseAsset);
  if (MainView != nullptr) MainView->Set_Sector(message.SectorNum);
  // The sector number is stored with or without a view; the return below skips just the work that
  // needs one.
  Set_Sector_Number(int32_t(message.SectorNum));
  if (MainView == nullptr) return;
  // The branch depends on ClientType as it stands now, so a planet or gas giant type has to be set
  // before this message is handled. For a space client neither call is made and PlanetValue keeps
  // its value.
  if (ClientType == CLIENT_TYPE_PLANET) {
    PlanetValue = MainView->Set_Planet_Sector(message.SectorNum);
  } else if (ClientType == CLIENT_TYPE_GAS_GIANT) {
    MainView->Set_Gas_Giant_Sector(message.SectorNum);
  }
}

void SpaceClientClass::On_Set_ZBand(const SetZBandPacketClass& message) {
  ProfileScopeClass scope("SetZBandPacketClass::Process_Packet()");
  // This overwrites the band that On_Server_Parameters stored and leaves the other parameters
  // alone, so the later message wins.
  ServerParameters.ZBandMin = message.Min;
  ServerParameters.ZBandMax = message.Max;
}

void SpaceClientClass::On_Set_BBox(const SetBBoxPacketClass& message) {
  ProfileScopeClass scope("SetBBoxPacketClass::Process_Packet()");
  ServerParameters.XMin = message.XMin;
  ServerParameters.YMin = message.YMin;
  ServerParameters.XMax = message.XMax;
  ServerParameters.YMax = message.YMax;
}

void SpaceClientClass::On_Mode_Change(const ModeChangePacketClass& message) {
  ProfileScopeClass scope("ModeChangePacketClass::Process_Packet(void * instance)");
  if (message.Mode == 0) {
    Enter_Cockpit_Mode();
  } else if (message.Mode == 1) {
    Enter_Resource_Mode();
  }
}

// An id that matches no known object is accepted, since the client may not hold the starbase as an
// object yet. Refused are a known object that is not a starbase and the player's own or second
// object. Id 0 skips that comparison, so it is not refused merely because one of those ids is 0.
bool SpaceClientClass::Can_Be_Starbase(int32_t id) {
  if (id != 0 && (id == Get_Player_ID() || id == Get_Second_Object_ID())) return false;
  ClientObjectClass* object = Find_Object(id);
  return object == nullptr || object->Is_Starbase();
}

void SpaceClientClass::On_Starbase_Set(const StarbaseSetPacketClass& message) {
  ProfileScopeClass scope("StarbaseSetPacketClass::Process_Packet(void * instance)");
  if (message.Action == 0) {
    // An order to dock at a ship (or any object that is not a starbase) is refused: the session stays.
    if (REPORT_IF(!Can_Be_Starbase(message.StarbaseID))) return;
    Enter_Starbase(false, message.StarbaseID);
  } else if (message.Action == 1) {
    // Space is the fallback: an ExitMode of 7 asserts, and where execution goes on the starbase is
    // still left, with space as the next type.
    int32_t next_type = CLIENT_TYPE_SPACE;
    switch (message.ExitMode) {
      case 0: next_type = CLIENT_TYPE_SPACE; break;
      case 1: next_type = CLIENT_TYPE_PLANET; break;
      case 2: next_type = CLIENT_TYPE_GAS_GIANT; break;
      default: G_ASSERT(!"Bad exit mode in StarbaseSetPacketClass::Process_Packet()"); break;
    }
    Leave_Starbase(false, message.StarbaseID, next_type);
  }
}

void SpaceClientClass::On_Starbase_Tow(const StarbaseTowPacketClass& message) {
  ProfileScopeClass scope("StarbaseTowPacketClass::Process_Packet(void * instance)");
  // A tow ends inside a starbase, so its id passes the same check as a docking order in
  // On_Starbase_Set.
  if (REPORT_IF(!Can_Be_Starbase(message.StarbaseID1))) return;
  Enter_Starbase(false, message.StarbaseID1);
}

void SpaceClientClass::On_Manufacture_Set(const ManufactureSetPacketClass& message) {
  ProfileScopeClass scope("ManufactureSetPacketClass::Process_Packet(void * instance)");
  // Just the id is kept; no window is opened here.
  ManufactureLabID = message.ManufactureID;
}

// ---- sounds ----

void SpaceClientClass::On_Sound(const SoundPacketClass& message) {
  ProfileScopeClass scope("SoundPacketClass::Process_Packet(void * instance)");
  // The manager has sixteen channels: any other channel is refused before it reaches it.
  if (REPORT_IF(message.Channel < 0 || message.Channel >= SOUND_CHANNEL_COUNT)) return;
  if (message.Is_Queued()) {
    ChannelSounds->Queue_Sound(message.Get_Sound_Name(), message.Channel);
  } else {
    ChannelSounds->Play_On_Channel(message.Get_Sound_Name(), message.Channel);
  }
}

void SpaceClientClass::On_Sound_Command(const SoundCommandPacketClass& message) {
  ProfileScopeClass scope("SoundCommandPacketClass::Process_Packet(void * instance)");
  // This command covers all the channels, so message.Channel is not read and the range check
  // further down does not apply.
  if (message.Command == SoundCommandPacketClass::COMMAND_STOP_AND_CLEAR_ALL) {
    for (int32_t channel = 0; channel < SOUND_CHANNEL_COUNT; ++channel) {
      ChannelSounds->Stop_Channel(channel);
      ChannelSounds->Clear_Queue(channel);
    }
    return;
  }
  // Other commands leave before the channel check, so they cause no report about a channel number.
  if (message.Command != SoundCommandPacketClass::COMMAND_STOP &&
      message.Command != SoundCommandPacketClass::COMMAND_STOP_AND_CLEAR) {
    return;
  }
  if (REPORT_IF(message.Channel < 0 || message.Channel >= SOUND_CHANNEL_COUNT)) return;
  ChannelSounds->Stop_Channel(message.Channel);
  // A plain stop leaves the channel's queue as it is; the queue is emptied just for
  // stop-and-clear.
  if (message.Command == SoundCommandPacketClass::COMMAND_STOP_AND_CLEAR) ChannelSounds->Clear_Queue(message.Channel);
}
