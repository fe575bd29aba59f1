#pragma once
// What the option, help and petition dialogs ask of the game session: sounds, messages to the server,
// chat lines, the log-off, the options file, the graphics settings, the software cursor, the key
// manager, the player's target, the view's dialog box and the session the pictures bind to. The program's form (Make_Session_Option_Services)
// speaks to the space client; tests give their own.

#include <cstdint>
#include <memory>
#include <string>

class ControlKeysManager;
class HudClientInterface;
class PacketClass;
class SpaceClientClass;

class OptionServices {
 public:
  virtual ~OptionServices() = default;
  virtual void Play_Sound(const char* name) = 0;
  virtual bool Send_Packet(PacketClass* packet) = 0;
  // A chat line of the session's message type (13 notices).
  virtual void Add_Chat_Message(int32_t type, const char* text) = 0;
  virtual bool In_Starbase_View() = 0;
  // The player id of the session's Start message, and the client's second object id.
  virtual int32_t Get_Request_Player_ID() = 0;
  virtual int32_t Get_Second_Object_ID() = 0;
  // 1 to the desktop, 2 to the login screen, 3 to the character selection.
  virtual void Log_Off(int32_t kind) = 0;
  // Writes the options file; false when it could not be written.
  virtual bool Save_Options() = 0;
  // The current view reads and applies the graphics options again.
  virtual void Reapply_Graphics() = 0;
  virtual void Show_Cursor(bool shown) = 0;
  virtual ControlKeysManager* Find_Key_Manager() = 0;
  // The targeted player's name ("Owner", else "Name", else "Unknown"); false without a player targeted.
  virtual bool Get_Target_Player_Name(std::string& name) = 0;
  // The view's dialog box: shows the type with the text (width 320); false without one.
  virtual bool Show_Dialog(const char* type, const char* text) = 0;
  // The answer to the type (1 yes or OK, 2 no), 0 while none.
  virtual uint32_t Take_Dialog_Result(const char* type) = 0;
  virtual void Close_Dialog(const char* type) = 0;
  // The debug mode of the session ("/debug").
  virtual bool Get_Debug_Mode() = 0;
  // The session as the in-game pictures see it (the support avatar's picture binds to it); null without.
  virtual HudClientInterface* Get_Hud_Client() = 0;
};

std::shared_ptr<OptionServices> Make_Session_Option_Services(SpaceClientClass* client);
