// Effects in the game session entered headless (tests/support/session_run.h): the sector server sends
// effect messages that create effects on the client's objects, place them at a point, run a beam
// between two objects, follow a chain to its linked effect and stop an effect; the render-state
// messages switch an object's track; and an object that goes away ends an endless effect on it at the
// end of its cycle. The effects are the program's own, in the space scene of the program's main view.
// A damaged ship's rebuilt model ends the damage effect of its old one; the docking and landing camera
// messages end the warp of the player's ship (and the docking fades the music out); the sound channels
// move on in frames that draw nothing.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/Audio/footsteps.h"
#include "app/Audio/music_manager.h"
#include "app/Client/figures/charview.h"
#include "app/Client/world/eff_line.h"
#include "app/Client/world/eff_robj.h"
#include "app/Client/world/rs_track.h"
#include "app/Packets/pk_fields.h"
#include "app/Packets/pkeffect.h"
#include "app/Packets/pkitem.h"
#include "app/Packets/pkjobemote.h"
#include "app/Packets/pklifecycle.h"
#include "app/Packets/pksound_skill.h"
#include "app/Packets/pktime.h"
#include "engine/audio/sound_effect.h"
#include "engine/core/camera.h"
#include "engine/core/scene.h"
#include "engine/core/segline.h"
#include "tests/support/session_run.h"
#include "tests/support/session_scripts.h"

namespace {

// The session sample set's effects and the ship's model as a render-state track (sample_gen/sample_content.h).
constexpr int16_t SESSION_EFFECT_ENDLESS_ID = 363;
constexpr int16_t SESSION_EFFECT_BEAM_ID = 364;
constexpr int16_t SESSION_EFFECT_CHAIN_ID = 365;
constexpr int16_t SESSION_ASSET_SHIP_TRACK = 2002;
constexpr int32_t SESSION_ASSET_SHIP = 2001;
constexpr const char* SESSION_DAMAGE_LOOP_SOUND = "Hull_Breach_Loop";

constexpr int32_t OTHER_SHIP = 500;
constexpr int32_t TRACK_SHIP = 600;
constexpr int32_t HURT_SHIP = 700;
constexpr int32_t STATION = 300;
constexpr int32_t PLAYER = 100;  // the opening's player (sessionpeer::OpeningOptions)

sessionpeer::ScriptMessage Send_Object_Effect(int32_t effect_id, int32_t object, int16_t duration, int16_t descriptor) {
  return sessionpeer::Send("object effect", ObjectEffectPacketClass::TYPE, [=](RawPacketClass& raw) {
    raw.Write_Long(effect_id);
    Write_Unsigned(raw, 0);
    raw.Write_Long(object);
    raw.Write_Short(duration);
    raw.Write_Short(descriptor);
    raw.Write_Float(1.0f);
    Write_Vector3(raw, Vector3(0, 0, 0));
  });
}

sessionpeer::ScriptMessage Send_Point_Effect(int32_t effect_id, const Vector3& at, int16_t descriptor) {
  return sessionpeer::Send("point effect", PointEffectPacketClass::TYPE, [=](RawPacketClass& raw) {
    raw.Write_Long(effect_id);
    Write_Unsigned(raw, 0);
    Write_Vector3(raw, at);
    raw.Write_Short(0);
    raw.Write_Short(descriptor);
    raw.Write_Float(1.0f);
    Write_Vector3(raw, Vector3(0, 0, 0));
  });
}

sessionpeer::ScriptMessage Send_Beam(int32_t effect_id, int32_t source, int32_t target, int16_t descriptor) {
  return sessionpeer::Send("object to object effect", ObjectToObjectEffectPacketClass::TYPE, [=](RawPacketClass& raw) {
    raw.Write_Long(effect_id);
    Write_Unsigned(raw, 0);
    raw.Write_Long(source);
    raw.Write_String("");
    raw.Write_Long(target);
    raw.Write_Short(0);
    raw.Write_Short(descriptor);
    Write_Vector3(raw, Vector3(0, 0, 0));
    raw.Write_Short(0);
    raw.Write_Short(0);
    raw.Write_Byte(0);
    raw.Write_Float(1.0f);
    Write_Vector3(raw, Vector3(0, 0, 0));
    raw.Write_Float(1.0f);
  });
}

sessionpeer::ScriptMessage Send_Remove_Effect(int32_t effect_id) {
  return sessionpeer::Send("remove effect", RemoveEffectPacketClass::TYPE,
                           [=](RawPacketClass& raw) { raw.Write_Long(effect_id); });
}

sessionpeer::ScriptMessage Send_Remove_Object(int32_t game_id) {
  return sessionpeer::Send("remove object", RemovePacketClass::TYPE, [=](RawPacketClass& raw) { raw.Write_Long(game_id); });
}

sessionpeer::ScriptMessage Send_Render_State(int16_t type, int32_t game_id, uint32_t state) {
  return sessionpeer::Send("render state", type, [=](RawPacketClass& raw) {
    raw.Write_Long(game_id);
    Write_Unsigned(raw, state);
    if (type == InitRenderStatePacketClass::TYPE) Write_Unsigned(raw, 0);
  });
}

sessionpeer::ScriptMessage Send_Change_Base_Asset(int32_t game_id, int32_t base_asset) {
  return sessionpeer::Send("change base asset", ChangeBaseAssetPacketClass::TYPE, [=](RawPacketClass& raw) {
    raw.Write_Long(game_id);
    raw.Write_Long(base_asset);
    raw.Write_Float(1.0f);
    for (int i = 0; i < 3; ++i) raw.Write_Float(0.0f);
  });
}

sessionpeer::ScriptMessage Send_Camera_Control(int32_t message, int32_t game_id) {
  return sessionpeer::Send_Message("camera control", [=] {
    return sessionpeer::Built<CameraControlPacketClass>([=](CameraControlPacketClass& m) {
      m.Message = message;
      m.GameID = game_id;
    });
  });
}

// A sound on a channel of the session's sound channels, queued behind the channel's sound or at once.
sessionpeer::ScriptMessage Send_Channel_Sound(const char* name, int32_t channel, bool queue) {
  return sessionpeer::Send("sound", SoundPacketClass::TYPE, [=](RawPacketClass& raw) {
    const int32_t length = int32_t(std::strlen(name)) + 1;
    raw.Write_Long(length);
    raw.Write(name, length);
    raw.Write_Long(channel);
    raw.Write_Byte(queue ? 1 : 0);
  });
}

class SessionEffectsRun : public sessiontest::SessionRun {
 protected:
  // Sends the messages and lets the session process them.
  void Send(const sessionpeer::Script& script, uint32_t ms = 200) {
    sessionpeer::Add_To_Peer(*Sector, script);
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
    Simulate_Ms(ms);
  }

  // The session with sound (on the null device) entered and its sector opened: the player's ship
  // "Dawn Runner" at the origin (the player's own object too when `own_ship`), the other objects and
  // what more the script sends; then a second of frames.
  void Open_Sector(const std::vector<sessionpeer::SessionObject>& others, bool own_ship = false,
                   sessionpeer::Script more = {}) {
    Audio = true;
    ASSERT_TRUE(Start_Session(false));
    ASSERT_TRUE(Enter_Game());
    sessionpeer::OpeningOptions o;
    o.WithLogin = false;
    o.WithLogoff = false;
    if (own_ship) o.ShipID = o.PlayerID;
    Ship = o.ShipID;
    o.Objects.push_back(sessionpeer::Sample_Ship(Ship, 1, "Dawn Runner", Vector3(0, 0, 0)));
    o.Objects.insert(o.Objects.end(), others.begin(), others.end());
    sessionpeer::Script opening = sessionpeer::Opening_Script(o);
    for (sessionpeer::ScriptMessage& m : more) opening.push_back(std::move(m));
    sessionpeer::Add_To_Peer(*Sector, opening);
    ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
    Simulate_Ms(1000);
    ASSERT_NE(Space_Client(), nullptr);
  }

  // The player's ship (its own object, with the player's figure, so that the session's music plays) and
  // a station; then the ship enters warp: the drive starts (state 1) and the ship is in warp (state 2).
  void Open_Warping_Ship() {
    ASSERT_NO_FATAL_FAILURE(Open_Sector({sessionpeer::Sample_Station(STATION)}, true,
                                        {sessionscripts::Figure(PLAYER, "Ilsa", "Marr")}));
    ASSERT_EQ(Space_Client()->Get_Second_Object_ID(), Ship);
    Send({Warp_State(1)});
    Send({Warp_State(2)});
    ClientObjectClass* ship = Space_Client()->Find_Object(Ship);
    ASSERT_NE(ship, nullptr);
    for (auto slot : {ClientObjectClass::WARP_SOUND, ClientObjectClass::WARP_SECONDARY_SOUND}) {
      ASSERT_NE(ship->Peek_Sound(slot), nullptr) << slot;
      ASSERT_TRUE(ship->Peek_Sound(slot)->Is_Playing()) << "the warp loop " << slot << " plays in warp";
    }
    WarpEffect = ship->Warp_Effect_ID();
    ASSERT_NE(WarpEffect, 0);
    ASSERT_NE(Space_Client()->Find_Effect(WarpEffect), nullptr) << "the ship's warp glow";
  }
  sessionpeer::ScriptMessage Warp_State(int32_t state) const {
    return sessionscripts::Ship_Update(Ship, [state](ShipAuxData& data) { data.GlobalWarpState->Set(state); });
  }
  // The ship's warp after a docking or landing camera message: its loops and its glow have ended, and
  // a warp start that follows is not shown.
  void Expect_Warp_Ended(int32_t message) {
    ClientObjectClass* ship = Space_Client()->Find_Object(Ship);
    ASSERT_NE(ship, nullptr);
    for (auto slot : {ClientObjectClass::WARP_SOUND, ClientObjectClass::WARP_SECONDARY_SOUND})
      EXPECT_FALSE(ship->Peek_Sound(slot) != nullptr && ship->Peek_Sound(slot)->Is_Playing())
          << "message " << message << ": warp loop " << slot << " still plays";
    EXPECT_EQ(ship->Warp_Effect_ID(), 0) << message;
    // The glow ends at the end of its half-second cycle.
    EffectObjectClass* glow = Space_Client()->Find_Effect(WarpEffect);
    EXPECT_TRUE(glow == nullptr || glow->Get_Flag(EffectObjectClass::FLAG_STOPPING)) << "message " << message << ": the warp glow runs on";
    Send({Warp_State(1)}, 600);
    EXPECT_EQ(Space_Client()->Find_Effect(WarpEffect), nullptr) << message;
    EXPECT_EQ(ship->Warp_Effect_ID(), 0) << "message " << message << ": a later warp start was shown";
  }

  int32_t Ship = 0;
  int32_t WarpEffect = 0;
};

TEST_F(SessionEffectsRun, EffectMessagesCreatePlaceLinkAndStopEffectsOnTheSessionsObjects) {
  ASSERT_TRUE(Start_Session(false));
  ASSERT_TRUE(Enter_Game());
  sessionpeer::OpeningOptions o;
  o.WithLogin = false;
  o.WithLogoff = false;
  o.Objects.push_back(sessionpeer::Sample_Ship(o.ShipID, 1, "Dawn Runner", Vector3(0, 0, 0)));
  o.Objects.push_back(sessionpeer::Sample_Ship(OTHER_SHIP, 0, "Far Kestrel", Vector3(300, 0, 0)));
  sessionpeer::SessionObject tracked = sessionpeer::Sample_Ship(TRACK_SHIP, 0, "Tracked", Vector3(0, 300, 0));
  tracked.BaseAsset = SESSION_ASSET_SHIP_TRACK;
  o.Objects.push_back(tracked);
  sessionpeer::Add_To_Peer(*Sector, sessionpeer::Opening_Script(o));
  ASSERT_TRUE(Sector->Run()) << Sector->Transcript_Text();
  Simulate_Ms(1000);
  SpaceClientClass* client = Space_Client();
  ASSERT_NE(client, nullptr);
  ASSERT_NE(client->Find_Object(OTHER_SHIP), nullptr);
  // The effects go into the main view's space scene.
  SessionMainView* view = client->Peek_Main_View();
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->Peek_Camera(), nullptr);
  SceneClass* scene = view->Peek_Scene();
  ASSERT_NE(scene, nullptr);

  // An endless glow on the other ship, a beam from it to the player's ship, a short glow at a point
  // whose end starts the one-second glow there.
  Send({Send_Object_Effect(71, OTHER_SHIP, -1, SESSION_EFFECT_ENDLESS_ID), Send_Beam(72, OTHER_SHIP, o.ShipID, SESSION_EFFECT_BEAM_ID),
        Send_Point_Effect(73, Vector3(5, 6, 7), SESSION_EFFECT_CHAIN_ID)});
  auto* glow = dynamic_cast<RObjEffectClass*>(client->Find_Effect(71));
  ASSERT_NE(glow, nullptr);
  EXPECT_EQ(glow->Get_State(), uint32_t(EffectObjectClass::STATE_RUNNING));
  EXPECT_EQ(glow->Get_Duration(), INFINITE_DURATION);
  EXPECT_EQ(glow->Peek_Render_Object()->Peek_Scene(), scene);
  EXPECT_EQ(glow->Peek_Render_Object()->Get_Transform().Get_Translation(), Vector3(300, 0, 0));

  auto* beam = dynamic_cast<LineEffectClass*>(client->Find_Effect(72));
  ASSERT_NE(beam, nullptr);
  EXPECT_EQ(beam->Peek_Line()->Peek_Scene(), scene);
  EXPECT_EQ(beam->Get_Flag(LineEffectClass::FLAG_TARGET_IS_PLAYER),
            client->Get_Object_Session()->Get_Player_Game_ID() == o.ShipID);
  EXPECT_EQ(beam->Get_Source_Point(), Vector3(300, 0, 0));
  EXPECT_EQ(beam->Get_Target_Point(), Vector3(0, 0, 0));

  auto* chain = dynamic_cast<RObjEffectClass*>(client->Find_Effect(73));
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->Get_Transform().Get_Translation(), Vector3(5, 6, 7));
  Simulate_Ms(500);
  // The short glow has ended and its linked glow runs at the same point.
  ASSERT_EQ(client->Find_Effect(73), chain);
  EXPECT_EQ(chain->Get_State(), uint32_t(EffectObjectClass::STATE_FINISHED));
  auto* linked = dynamic_cast<RObjEffectClass*>(chain->Peek_Next_Linked_Effect());
  ASSERT_NE(linked, nullptr);
  EXPECT_EQ(linked->Get_State(), uint32_t(EffectObjectClass::STATE_RUNNING));
  EXPECT_EQ(linked->Get_Transform().Get_Translation(), Vector3(5, 6, 7));

  // The server stops the beam: it ends at once (no cycle) and leaves the scene and the table.
  SegmentedLineClass* line = beam->Peek_Line();
  line->Add_Ref();
  Send({Send_Remove_Effect(72)});
  EXPECT_EQ(client->Find_Effect(72), nullptr);
  EXPECT_EQ(line->Peek_Scene(), nullptr);
  line->Release_Ref();
  Simulate_Ms(1500);
  EXPECT_EQ(client->Find_Effect(73), nullptr);  // the chain is done

  // Messages 43 to 46 switch the states of the object's render-state track.
  ClientObjectClass* tracked_object = client->Find_Object(TRACK_SHIP);
  ASSERT_NE(tracked_object, nullptr);
  ASSERT_NE(tracked_object->Peek_Render_Obj(), nullptr);
  ASSERT_EQ(tracked_object->Peek_Render_Obj()->Class_ID(), RenderStateTrackClass::CLASSID_RENDER_STATE_TRACK);
  auto* track = static_cast<RenderStateTrackClass*>(tracked_object->Peek_Render_Obj());
  // The base asset switches the model's state on: the track draws the ship's model.
  EXPECT_TRUE(track->Is_State_Enabled(0));
  RenderObjClass* model = track->Peek_Wrapped_Object();
  ASSERT_NE(model, nullptr) << "the track's primary object";
  EXPECT_FALSE(model->Is_Hidden());
  Send({Send_Render_State(DeactivateRenderStatePacketClass::TYPE, TRACK_SHIP, 0)});
  EXPECT_FALSE(track->Is_State_Enabled(0));
  EXPECT_TRUE(model->Is_Hidden()) << "the model goes with its state";
  // Activating the primary state's id again shows its model once more.
  Send({Send_Render_State(ActivateRenderStatePacketClass::TYPE, TRACK_SHIP, 0)});
  EXPECT_EQ(track->Peek_Wrapped_Object(), model);
  EXPECT_FALSE(model->Is_Hidden());
  // A restart and "next once" of a model state (which has no next) leave the model shown.
  Send({Send_Render_State(InitRenderStatePacketClass::TYPE, TRACK_SHIP, 0),
        Send_Render_State(ActivateNextRenderStateOncePacketClass::TYPE, TRACK_SHIP, 0)});
  EXPECT_EQ(track->Peek_Wrapped_Object(), model);
  EXPECT_FALSE(model->Is_Hidden());
  Send({Send_Render_State(DeactivateRenderStatePacketClass::TYPE, TRACK_SHIP, 0)});
  EXPECT_TRUE(model->Is_Hidden());

  // The other ship goes away: its endless glow ends at the end of its half-second cycle.
  const uint32_t started = glow->Get_Start_Time();
  Send({Send_Remove_Object(OTHER_SHIP)}, 20);
  EXPECT_EQ(client->Find_Object(OTHER_SHIP), nullptr);
  // Unless the frame that followed already reached the cycle's end, the glow still runs, its
  // duration cut to whole cycles.
  if (client->Find_Effect(71) == glow) {
    EXPECT_NE(glow->Get_Duration(), INFINITE_DURATION);
    EXPECT_EQ(glow->Get_Duration() % 500u, 0u);
    EXPECT_GE(glow->Get_Duration(), client->Peek_Current_Time() - started - 20);
  }
  Simulate_Ms(600);
  EXPECT_EQ(client->Find_Effect(71), nullptr);
}

// A ship whose hull is badly hurt crackles: its damage look starts a looping sound, an effect of the
// session's effect table. When the server rebuilds the ship's model (a new base asset), the damage
// effect of the old model ends with it: it leaves the table and its sound stops, and the new model gets
// a damage look, and a crackle, of its own. A ship repaired and rebuilt in one go is quiet afterwards.
TEST_F(SessionEffectsRun, ARebuiltModelEndsTheDamageEffectOfTheOldOne) {
  sessionpeer::SessionObject hurt = sessionpeer::Sample_Ship(HURT_SHIP, 0, "Scorched Tern", Vector3(0, 150, 0));
  hurt.Fill = [named = hurt.Fill](AuxRecordNode& tree) {
    named(tree);
    if (auto* ship = dynamic_cast<ShipAuxData*>(&tree)) {
      ship->MaxHullPoints->Set(100.0f);
      ship->HullPoints->Set(20.0f);
    }
  };
  ASSERT_NO_FATAL_FAILURE(Open_Sector({hurt}));
  SpaceClientClass* client = Space_Client();
  ClientObjectClass* ship = client->Find_Object(HURT_SHIP);
  ASSERT_NE(ship, nullptr);
  // The crackle of the ship's damage look: its effect id, and its sound (held here).
  const auto crackle = [&](int32_t& id) -> SoundEffectClass* {
    id = static_cast<int32_t>(ship->Get_Damage_Effect_Handle());
    EffectObjectClass* effect = id != 0 ? client->Find_Effect(id) : nullptr;
    if (effect == nullptr) return nullptr;
    EXPECT_STREQ(effect->Get_Sound_Name(), SESSION_DAMAGE_LOOP_SOUND);
    SoundEffectClass* sound = effect->Peek_Sound();
    if (sound != nullptr) sound->Add_Ref();
    return sound;
  };

  int32_t first = 0;
  SoundEffectClass* sound = crackle(first);
  ASSERT_NE(sound, nullptr) << "the hurt ship crackles";
  EXPECT_TRUE(sound->Is_Playing());
  Send({Send_Change_Base_Asset(HURT_SHIP, SESSION_ASSET_SHIP)});
  EXPECT_EQ(client->Find_Effect(first), nullptr) << "the old model's damage effect runs on";
  EXPECT_FALSE(sound->Is_Playing()) << "the old model's crackle plays on";
  sound->Release_Ref();
  int32_t second = 0;
  sound = crackle(second);
  ASSERT_NE(sound, nullptr) << "the new model's own damage look";
  EXPECT_NE(second, first);
  EXPECT_TRUE(sound->Is_Playing());

  // Repaired and rebuilt in the same frame: the new model has no damage look to replace the old one's.
  Send({sessionscripts::Ship_Update(HURT_SHIP, [](ShipAuxData& data) {
          data.MaxHullPoints->Set(100.0f);
          data.HullPoints->Set(100.0f);
        }),
        Send_Change_Base_Asset(HURT_SHIP, SESSION_ASSET_SHIP)});
  EXPECT_EQ(client->Find_Effect(second), nullptr) << "the damage effect outlives its model";
  EXPECT_FALSE(sound->Is_Playing()) << "the repaired ship crackles on";
  EXPECT_EQ(ship->Get_Damage_Effect_Handle(), 0u);
  sound->Release_Ref();
}

// The landing camera message (4) ends the warp of the player's ship.
TEST_F(SessionEffectsRun, TheLandingCameraMessageEndsTheShipsWarp) {
  ASSERT_NO_FATAL_FAILURE(Open_Warping_Ship());
  Send({Send_Camera_Control(4, STATION)});
  Expect_Warp_Ended(4);
}

// The docking camera message (5) ends the warp of the player's ship as well, plays the docking clamps
// on sound channel 2 and fades the session's music out over two seconds (the theme's own fade-out is
// longer).
TEST_F(SessionEffectsRun, TheDockingCameraMessageEndsTheShipsWarpAndFadesTheMusicOut) {
  ASSERT_NO_FATAL_FAILURE(Open_Warping_Ship());
  SpaceClientClass* client = Space_Client();
  MusicManagerClass* music = client->Peek_Music_Manager();
  ASSERT_NE(music, nullptr);
  // The theme starts after the session's first silence.
  ASSERT_TRUE(Wait_Until([music] {
    const int type = music->Get_Current_Music_Type();
    SoundEffectClass* theme = type >= 0 ? music->Get_List(type).Peek_Music() : nullptr;
    return theme != nullptr && theme->Is_Playing() && theme->Get_Fade_Mode() == SoundEffectClass::FADE_NONE;
  }, 20000)) << "no music";
  SoundEffectClass* theme = music->Get_List(music->Get_Current_Music_Type()).Peek_Music();
  theme->Add_Ref();

  Send({Send_Camera_Control(5, STATION)}, 20);
  Expect_Warp_Ended(5);
  SoundEffectClass* clamps = client->Peek_Channel_Sounds()->Peek_Channel(2);
  ASSERT_NE(clamps, nullptr) << "the docking clamps on channel 2";
  EXPECT_STREQ(clamps->Get_Filename(), "docking_clamps.wav");

  // Halfway through the fade the theme plays at about half its volume, and it has stopped after it.
  EXPECT_EQ(theme->Get_Fade_Mode(), SoundEffectClass::FADE_OUT);
  Simulate_Ms(380);  // a second after the message, with the warp start above
  EXPECT_TRUE(theme->Is_Playing());
  EXPECT_NEAR(theme->Get_Runtime_Volume(), 0.5f, 0.15f);
  Simulate_Ms(1200);
  EXPECT_FALSE(theme->Is_Playing()) << "the theme still plays " << theme->Get_Runtime_Volume();
  theme->Release_Ref();
}

// The session's sound channels are serviced in the frame's update, not in its drawing: a sound the
// server queues on a free channel starts in frames that draw nothing.
TEST_F(SessionEffectsRun, TheSoundChannelsMoveOnInFramesThatDrawNothing) {
  ASSERT_NO_FATAL_FAILURE(Open_Sector({}));
  SoundManagerClass* channels = Space_Client()->Peek_Channel_Sounds();
  ASSERT_NE(channels, nullptr);

  Kernel->Set_Rendering_Enabled(false);
  Send({Send_Channel_Sound("Docking_Init", 5, true)}, 1500);
  Kernel->Set_Rendering_Enabled(true);
  EXPECT_EQ(channels->Get_Queue_Length(5), 0) << "the queued sound still waits";
  SoundEffectClass* started = channels->Peek_Channel(5);
  ASSERT_NE(started, nullptr);
  EXPECT_STREQ(started->Get_Filename(), "docking_clamps.wav");
}

}  // namespace
