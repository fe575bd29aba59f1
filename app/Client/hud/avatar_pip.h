#pragma once
// A live picture of one character (or of another game object's model) inside a window: the speaker in the
// chat panel, the trade partners, the speaking NPC in the talk windows. It owns a small scene with a camera
// and a light, draws the shown model through a proxy, places its viewport on a rectangle of the host window's
// model and hands the scene to the user-interface view, which renders it inside the interface with a tenth
// of the space polygon budget. To show another character the owner clears the picture first.

#include <cstdint>

#include "engine/math/vector3.h"

class AvatarClass;
class CameraClass;
class HudClientInterface;
class LightClass;
class ProxyRObj;
class RenderObjClass;
class SceneClass;
class UIViewClass;
class InterfaceClass;

class AvatarPIPClass {
 public:
  AvatarPIPClass();
  ~AvatarPIPClass();
  AvatarPIPClass(const AvatarPIPClass&) = delete;
  AvatarPIPClass& operator=(const AvatarPIPClass&) = delete;

  // Binds the picture to the view its window is drawn in (the session's current view for a window not in
  // one yet) and the host model; false (reported) for a missing link.
  bool Init(HudClientInterface* client, RenderObjClass* viewport_model, bool close_up,
            InterfaceClass* window = nullptr);
  // Shows the given avatar, else the avatar of that id (0: the one the player's record names), else the
  // client object of that id; starts the speech text. True when the avatar was found by its id here.
  bool Show_Avatar(const char* speech, int32_t avatar_id, AvatarClass* avatar);
  void Clear_Avatar();
  void Set_Model(RenderObjClass* model);
  void Update_Viewport(bool force);

  // The budget handed to the view for a shown model.
  float Get_Poly_Budget() const;

  SceneClass* Peek_Scene() const { return Scene; }
  CameraClass* Peek_Camera() const { return Camera; }
  LightClass* Peek_Light() const { return Light; }
  ProxyRObj* Peek_Proxy() const { return Proxy; }
  RenderObjClass* Peek_Model() const { return Model; }
  AvatarClass* Peek_Avatar() const { return Avatar; }
  UIViewClass* Peek_View() const { return PIPView; }

 private:
  void Place_Camera();

  HudClientInterface* Client = nullptr;
  UIViewClass* PIPView = nullptr;
  CameraClass* Camera = nullptr;
  SceneClass* Scene = nullptr;
  RenderObjClass* ViewportModel = nullptr;
  float LastWidth = 0.0f, LastHeight = 0.0f;
  Vector3 LastPosition{0, 0, 0};
  LightClass* Light = nullptr;
  AvatarClass* Avatar = nullptr;
  RenderObjClass* Model = nullptr;
  ProxyRObj* Proxy = nullptr;
  bool CloseUp = false;
};
