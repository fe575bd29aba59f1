#pragma once
// What the HUD windows around the cockpit (message lines, buff and shortcut bars, mouse steering, the
// bridge, the talk windows and the hot keys) ask of the game session. The session fills it through
// SessionHudLink (session_hud_link.h); tests give a fake that records what is sent and played.
//
// Main thread only; the session outlives every window that holds a link.

#include <cstdint>

class ClientObjectClass;
class HudClientInterface;
class PacketClass;
class SoftwareMouseClass;
class TargetFindClass;
class ViewClass;

class HudSessionLink {
 public:
  virtual ~HudSessionLink() = default;

  // ---- the session ----
  virtual int32_t Get_Player_ID() = 0;
  virtual bool Send_Packet(PacketClass& packet) = 0;
  // The client's time in milliseconds.
  virtual int64_t Get_Client_Time() = 0;
  // A chat line of the type in the chat window.
  virtual void Add_Chat_Message(int32_t type, const char* text) = 0;
  virtual bool Is_Incapacitated() = 0;
  // True while the session's current view is its main view; true while it is the starbase view.
  virtual bool Is_Main_View_Current() = 0;
  virtual bool In_Starbase_View() = 0;
  // The software mouse of the session, or null.
  virtual SoftwareMouseClass* Get_Software_Mouse() = 0;

  // ---- sounds ----
  // An interface sound by name (mode 2).
  virtual void Play_Sound(const char* name) = 0;
  // A speech file of a conversation: a handle, or null when nothing could be played.
  virtual void* Play_Dialog_Sound(const char* file) = 0;
  virtual bool Is_Sound_Playing(void* handle) = 0;
  // Stops the sound and drops the handle.
  virtual void Stop_Sound(void* handle) = 0;

  // ---- flight ----
  // The player's ship steered locally by (turn, tilt); the local steering stopped.
  virtual void Steer(float turn, float tilt) = 0;
  virtual void Stop_Steering() = 0;
  // The ship moved locally (direction, value) as the throttle does.
  virtual void Move(int32_t direction, int32_t value) = 0;
  virtual void Reset_Chase_Camera() = 0;
  // The session's target finder that asks the server for every target it chooses, or null.
  virtual TargetFindClass* Get_Target_Finder() = 0;
  // The main view's current target, or null.
  virtual ClientObjectClass* Get_Target() = 0;
  // The session as the picture-in-picture windows see it.
  virtual HudClientInterface* Get_Hud_Client() = 0;
};
