#pragma once
// What the character view asks of a character figure. The figures themselves (built from an avatar
// description, animated, speaking) live with the avatar model, which installs its services here; until
// it does, no figure is made and every per-frame step of the view skips the figure roles.

class AvatarDescClass;
class EnvironmentMapManagerClass;
class RenderObjClass;

class CharacterFigureServices {
 public:
  virtual ~CharacterFigureServices() = default;
  // A new figure with one reference for the caller, or null.
  virtual RenderObjClass* Create(const AvatarDescClass& /*desc*/, bool /*build*/, bool /*keep_morph_sources*/,
                                 EnvironmentMapManagerClass* /*env_maps*/) {
    return nullptr;
  }
  virtual void Enable_Update(RenderObjClass* /*figure*/, int /*level*/) {}
  // The motion flags: standing still, a new animation pending, never bored.
  virtual void Set_Motion(RenderObjClass* /*figure*/, bool /*stand_still*/, bool /*new_anim_pending*/,
                          bool /*never_bored*/) {}
  // The figure's step of a frame.
  virtual void Update(RenderObjClass* /*figure*/) {}
  virtual void Say_Text(RenderObjClass* /*figure*/, const char* /*text*/, bool /*interrupt*/, bool /*replace*/) {}
  // True once the figure has gone back to an idle animation (a gesture such as a walk-off is over).
  virtual bool Has_Picked_Idle(RenderObjClass* /*figure*/) { return true; }
  virtual void Start_Teleport(RenderObjClass* /*figure*/, int /*effect*/) {}
  virtual void End_Teleport(RenderObjClass* /*figure*/) {}
  virtual void Stop_Tutorial(RenderObjClass* /*figure*/) {}
  // The standing height of the figure.
  virtual float Get_Height(RenderObjClass* /*figure*/) { return 0.0f; }
  // While set, models load as avatar assets.
  virtual void Set_Avatar_Asset_Load(bool /*on*/) {}
};

// The installed services (never null: a set of services that makes no figure when none is installed).
CharacterFigureServices& Character_Figures();
// Installs services (null restores the empty set); returns the previous ones (null for the empty set).
CharacterFigureServices* Set_Character_Figure_Services(CharacterFigureServices* services);
// The installed services, null for the empty set.
CharacterFigureServices* Get_Character_Figure_Services();
