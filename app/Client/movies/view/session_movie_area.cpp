/*
 * Lets a session create its two kinds of movie view through one shared factory, each view reaching
 * the session's space client through a small adapter.
 */
#include "app/Client/movies/view/session_movie_area.h"

#include "app/Client/movies/view/movie3d_view.h"
#include "app/Client/movies/view/movie_client.h"
#include "app/Client/movies/view/movie_view.h"
#include "app/Client/session/sclient.h"

namespace {

// The session's side of a movie: its space client, whose listener camera is the client's current one.
class SessionMovieClient : public MovieClientInterface {
 public:
  explicit SessionMovieClient(SpaceClientClass* client) : Client(client) {}
  SpaceClientClass* Get_Client() override { return Client; }
  void Set_Camera(CameraClass* camera) override {
    // The scripted path wraps even a null client, so the pointer is tested here and the camera
    // change is then dropped.
    if (Client != nullptr) Client->Set_Listener_Camera(camera);
  }

 private:
  SpaceClientClass* Client;
};

class GameMovieArea final : public SessionMovieArea {
 public:
  SessionMovieView* Create_Movie_View(ClientTask* task, SpaceClientClass* client) override {
    return new Movie3DViewClass(task, 0, client != nullptr ? new SessionMovieClient(client) : nullptr);
  }
  SessionMovieView* Create_Scripted_Movie_View(ClientTask* task, const char* script, SpaceClientClass* client) override {
    // The view takes ownership of the adapter, which only borrows the space client.
    return new ScriptedMovieViewClass(task, script, new SessionMovieClient(client));
  }
};

}  // namespace

SessionMovieArea& Game_Movie_Area() {
  // Built on the first call and shared by later ones; it holds no state.
  static GameMovieArea area;
  return area;
}
