/*
 * Connects the session's sound interface to the ambience classes and writes their developer
 * listings to the chat. The shared area object makes sector sounds on request and lists a
 * starbase's sound, while a sector sound lists itself.
 */
#include "app/Client/screens/session_sound_area.h"

#include <string>

#include "app/Client/screens/ambience.h"
#include "app/Client/session/sclient.h"
#include "app/Client/views/sbaseview.h"
#include "app/Client/views/view_debug_keys.h"

namespace {

constexpr int32_t DEBUG_CHAT_TYPE = 17;

class GameSoundArea final : public SessionSoundArea {
 public:
  SessionSectorSound* Create_Sector_Sound(int32_t sector_id) override { return new SectorSoundClass(sector_id); }

  // Without a client, or when its view is not a starbase view, nothing is written; a starbase view
  // without a sound gets a one-line notice.
  void Starbase_Sound_Listing(SpaceClientClass* client) override {
    auto* starbase_view = client != nullptr ? dynamic_cast<StarbaseViewClass*>(client->Peek_Starbase_View()) : nullptr;
    if (starbase_view == nullptr) return;
    StarbaseSoundClass* sound = starbase_view->Peek_Sound();
    if (sound == nullptr) {
      client->Add_Chat_Message(DEBUG_CHAT_TYPE, "The starbase has no ambient sound.");
      return;
    }
    client->Add_Chat_Message_Format(DEBUG_CHAT_TYPE, "Starbase sound: room %d.", starbase_view->Get_Current_Room());
    for (const std::string& line : Ambient_Sound_Listing(*sound)) client->Add_Chat_Message(DEBUG_CHAT_TYPE, line.c_str());
  }
};

}  // namespace

// The object is made at the first call and stays valid until the program shuts down.
SessionSoundArea& Game_Sound_Area() {
  static GameSoundArea area;
  return area;
}

void SectorSoundClass::Debug_Listing(SpaceClientClass* client) {
  if (client == nullptr) return;
  client->Add_Chat_Message_Format(DEBUG_CHAT_TYPE, "Sector sound: band %d of %d.", Get_Current_Band(),
                                  int(Get_Bands().size()));
  for (const std::string& line : Ambient_Sound_Listing(*this)) client->Add_Chat_Message(DEBUG_CHAT_TYPE, line.c_str());
}
