#pragma once
// What the sky pieces need of the in-space main view: its world scene, its camera, its backdrop scene
// and its orbital manager. The main view implements it; the sun-glare test and the backdrop interface
// take it as a constructor argument, so nothing waits for a hook. Any answer may be null while the
// view is being built or torn down, and each user reports and skips its step then.

class CameraClass;
class OrbitalManager;
class SceneClass;

class MainViewInterface {
 public:
  virtual SceneClass* Get_World_Scene() = 0;
  virtual CameraClass* Get_Camera() = 0;
  virtual SceneClass* Get_Backdrop_Scene() = 0;
  virtual OrbitalManager* Get_Orbital_Manager() = 0;

 protected:
  ~MainViewInterface() = default;
};
