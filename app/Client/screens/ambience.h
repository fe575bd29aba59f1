#pragma once
// Ambience of places, read from INI files into the channels of the ambient sound manager: space
// sectors ("sectorsounds%d.ini", one channel per height band, chosen by the listener's height), the
// five rooms of a starbase ("starbasesounds%d.ini", with sounds tracked on bones of the room models)
// and the ship's bridge ("bridgesounds.ini", one channel per race). Times are ms of the caller's clock.

#include <memory>
#include <vector>

#include "app/Audio/ambient_sound.h"
#include "app/Client/session/session_areas.h"

class INIClass;
class RenderObjClass;
class UIMeshClass;

// Section "General" of each file.
struct AmbienceSettings {
  int FadeOut = 500;  // ms
  float DefaultMinDelay = 10.0f;  // seconds
  float DefaultMaxDelay = 20.0f;
  float DefaultMinPan = 0.5f;
  float DefaultMaxPan = 0.5f;

  void Read(const INIClass& ini);
  // Entries 1..count of a channel section: looping and random sounds.
  void Read_Channel(AmbientSoundManagerClass& manager, const INIClass& ini, const char* section, int channel,
                    int count, bool fixed_positions) const;
};

class SectorSoundClass : public AmbientSoundManagerClass, public SessionSectorSound {
 public:
  struct Band {
    int Channel;
    float MaxElevation;
    float MinElevation;
  };
  static constexpr float NO_ELEVATION = -9999.999f;

  explicit SectorSoundClass(int sector_id);
  ~SectorSoundClass() override;
  void Reload();
  void Update(int now, float elevation);
  // ---- the session's operations ----
  void Update_For_Listener(uint32_t now, float elevation) override { Update(static_cast<int>(now), elevation); }
  void Debug_Listing(SpaceClientClass* client) override;

  const std::vector<Band>& Get_Bands() const { return Bands; }
  int Get_Current_Band() const { return CurrentBand; }
  const AmbienceSettings& Get_Settings() const { return Settings; }

 private:
  void Load();

  AmbienceSettings Settings;
  int SectorID;
  std::vector<Band> Bands;
  int CurrentBand = -1;
};

class StarbaseSoundClass : public AmbientSoundManagerClass {
 public:
  enum { HANGAR = 0, MAIN_HALL, BAZAAR, NPC_LOUNGE, PLAYER_LOUNGE, ROOM_COUNT };

  explicit StarbaseSoundClass(int starbase_id);
  ~StarbaseSoundClass() override;
  void Load_Room(int room, const char* section_name);
  void Add_Tracked_Sounds(int room, RenderObjClass* object, const char* section_name);
  void Set_Room(int room, int now);
  void Reset(int room, int now);
  void Update(int now, UIMeshClass* mesh);

  const AmbienceSettings& Get_Settings() const { return Settings; }

 private:
  void Load();
  // The given section when the file has it, else the room's own.
  const char* Section_For(int room, const char* name) const;

  AmbienceSettings Settings;
  int StarbaseID;
  std::unique_ptr<INIClass> Ini;
};

class BridgeSoundsClass : public AmbientSoundManagerClass {
 public:
  BridgeSoundsClass();
  ~BridgeSoundsClass() override;
  void Set_Channel(int channel, int now);
  void Update(int now) { AmbientSoundManagerClass::Update(now); }
  void Fade_Out() { Stop_Active(Settings.FadeOut); }
  void Reset(int now);

  const AmbienceSettings& Get_Settings() const { return Settings; }

 private:
  void Load();

  AmbienceSettings Settings;
  int ResetChannel = 0;
};
