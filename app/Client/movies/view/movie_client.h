#pragma once
// What a movie view asks of the session it plays in: the client and the client's current camera.

class CameraClass;
class SpaceClientClass;

class MovieClientInterface {
 public:
  virtual ~MovieClientInterface() = default;
  virtual SpaceClientClass* Get_Client() = 0;
  // The camera becomes the client's current camera (one reference kept); null clears it.
  virtual void Set_Camera(CameraClass* camera) = 0;
};
