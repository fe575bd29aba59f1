/*
 * Fills the session's two tables of function pointers so that the session can create, poll,
 * activate and delete movie views without knowing their classes. Installing copies each table,
 * replaces the movie entries and writes the table back, so that its other entries survive. The
 * views reach the client through a small adapter made here, which they own.
 */
#include "app/Client/movies/view/movie_hooks.h"

#include "app/Client/movies/view/movie3d_view.h"
#include "app/Client/movies/view/movie_client.h"
#include "app/Client/movies/view/movie_view.h"
#include "app/Client/session/sclient.h"
#include "app/Client/session/session_hooks.h"

namespace {

// The session's side of a movie: its space client, whose listener camera is the client's current one.
class SessionMovieClient : public MovieClientInterface {
 public:
  explicit SessionMovieClient(SpaceClientClass* client) : Client(client) {}
  SpaceClientClass* Get_Client() override { return Client; }
  void Set_Camera(CameraClass* camera) override {
    if (Client != nullptr) Client->Set_Listener_Camera(camera);
  }

 private:
  SpaceClientClass* Client;
};

// Null without a task or without a Get_Client hook. The static cast checks nothing at run time, so
// that hook must give a SpaceClientClass.
SpaceClientClass* Client_Of_Task(ClientTask* task) {
  const ClientViewHooks& hooks = Get_Client_View_Hooks();
  return task != nullptr && hooks.Get_Client != nullptr ? static_cast<SpaceClientClass*>(hooks.Get_Client(task)) : nullptr;
}

}  // namespace

void Install_Movie_View_Hooks() {
  SessionMovieHooks movies = Get_Session_Movie_Hooks();
  movies.Create_Scripted_Movie_View = [](ClientTask* task, const char* script, SpaceClientClass* client) -> ClientViewClass* {
    return new ScriptedMovieViewClass(task, script, new SessionMovieClient(client));
  };
  movies.Is_Scripted_Movie_Finished = [](ClientViewClass* view) {
    auto* movie = dynamic_cast<ScriptedMovieViewClass*>(view);
    // A null view or one of another class counts as finished, so that a caller polling for the end
    // does not wait on it.
    return movie == nullptr || movie->Is_Finished();
  };
  movies.Delete_Scripted_Movie_View = [](ClientViewClass* view) { delete view; };
  movies.Set_Movie_View_Active = [](ClientViewClass* view, bool active) {
    // Both casts give null for a foreign view, so one hook serves both kinds of movie view and
    // leaves others alone.
    if (auto* scripted = dynamic_cast<ScriptedMovieViewClass*>(view)) scripted->Set_Active(active);
    if (auto* viewer = dynamic_cast<Movie3DViewClass*>(view)) viewer->Set_Active(active);
  };
  Set_Session_Movie_Hooks(movies);

  SessionViewHooks views = Get_Session_View_Hooks();
  views.Create_Movie_View = [](ClientTask* task) -> ClientViewClass* {
    SpaceClientClass* client = Client_Of_Task(task);
    return new Movie3DViewClass(task, 0, client != nullptr ? new SessionMovieClient(client) : nullptr);
  };
  views.Is_Movie_Finished = [](ClientViewClass* view) {
    auto* movie = dynamic_cast<Movie3DViewClass*>(view);
    return movie == nullptr || movie->Is_Finished();
  };
  Set_Session_View_Hooks(views);
}

void Remove_Movie_View_Hooks() {
  // This table is emptied whole, while the view table below loses just its two movie entries.
  Set_Session_Movie_Hooks(SessionMovieHooks{});
  SessionViewHooks views = Get_Session_View_Hooks();
  views.Create_Movie_View = nullptr;
  views.Is_Movie_Finished = nullptr;
  Set_Session_View_Hooks(views);
}
