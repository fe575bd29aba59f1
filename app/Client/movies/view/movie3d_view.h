#pragma once
// The movie viewer: plays a canned movie of "movie3d.ini" (movie3d_ini.h): its animated models, one
// carrying the camera on its bone "camera" and one the player's ship on its bone "Ship", lit from a
// scene-settings file and accompanied by the models' sounds. It is finished when the first model
// runs no animation of key 0 any more, or its key-0 animation has played to its end without cycling.

#include <cstdint>
#include <memory>
#include <vector>

#include "Qflib/ini.h"
#include "app/Client/figures/charview.h"
#include "app/Client/session/session_areas.h"
#include "app/Client/interface/ui_mesh.h"
#include "app/Client/movies/movie3d_ini.h"

class CameraClass;
class LightClass;
class ModelSoundSetClass;
class MovieClientInterface;
class ProxyRObj;
class RenderObjClass;
class SceneClass;
class SceneSettingsClass;

class Movie3DViewClass : public SessionMovieView, public UIMeshObserver {
 public:
  static constexpr unsigned VIEW_MODE = 3;
  static constexpr int STEP_FRAMES = 5;

  // The movie of the index (0: [TEST] of the file, 1 to 5 the built-in rows). The client interface
  // (owned; may be null) gives the player's ship and takes the camera.
  Movie3DViewClass(void* owner, int32_t movie_index, MovieClientInterface* client = nullptr);
  // The same with the file's text already read (tests and the fuzz entry).
  Movie3DViewClass(void* owner, int32_t movie_index, MovieClientInterface* client, const INIClass* ini);
  ~Movie3DViewClass() override;

  bool Init() override;
  void Create_Interface() {}
  void Render(bool clear) override;
  void Shutdown() override;
  void Think() override;
  void Set_Active(bool active);

  bool Is_Finished() const;
  bool Has_Ended() override { return Is_Finished(); }
  void Show_As_Current(bool current) override { Set_Active(current); }
  bool Is_Started() const { return Started; }
  bool Is_Playing() const { return Playing; }
  const Movie3DPlan& Get_Plan() const { return Plan; }
  size_t Get_Model_Count() const { return Models.size(); }
  UIMeshClass* Peek_Model(size_t index) const { return index < Models.size() ? Models[index].get() : nullptr; }
  CameraClass* Peek_Camera() const { return Camera; }
  SceneClass* Peek_Scene() const { return Scene; }
  LightClass* Peek_Light() const { return Light; }
  ProxyRObj* Peek_Ship_Proxy() const { return ShipProxy; }
  int Get_Frame_Count() const { return FrameCount; }

  // ---- UIMeshObserver: the models' animation events go to the model sounds ----
  void On_Mesh_Event(UIMeshClass& mesh, const UIMeshNotification& note) override;

 private:
  bool Load_Movie();
  void Load_Lights();

  std::unique_ptr<MovieClientInterface> Client;
  CameraClass* Camera = nullptr;
  SceneClass* Scene = nullptr;
  std::vector<std::unique_ptr<UIMeshClass>> Models;
  std::unique_ptr<ModelSoundSetClass> Sounds;
  std::unique_ptr<SceneSettingsClass> ViewerSettings;
  LightClass* Light = nullptr;
  ProxyRObj* ShipProxy = nullptr;
  int32_t CameraIndex = -1;
  std::unique_ptr<INIClass> OwnIni;
  const INIClass* Ini = nullptr;
  int FrameCount = 0;
  int32_t MovieIndex = 0;
  Movie3DPlan Plan;
  bool Started = false;
  bool Playing = false;
  bool Shut = false;
  bool FirstModelDone = false;
};
