/*
 * Hands the session its concrete views and camera manager through the SessionViewArea interface,
 * so session code need not name these classes. Each call makes a new object and keeps no pointer
 * to it.
 */
#include "app/Client/views/session_view_area.h"

#include "app/Client/views/camera_manager.h"
#include "app/Client/views/loadingview.h"
#include "app/Client/views/mainview.h"
#include "app/Client/views/sbaseview.h"

namespace {

class GameViewArea final : public SessionViewArea {
 public:
  SessionMainView* Create_Main_View(ClientTask* task) override { return new MainView(task); }
  SessionLoadingView* Create_Loading_View(ClientTask* task) override { return new LoadingView(task); }
  // The starbase's number is the argument of its ambient sound.
  SessionStarbaseView* Create_Starbase_View(ClientTask* task, int32_t starbase_id) override {
    return new StarbaseViewClass(task, starbase_id);
  }
  SessionCameraManager* Create_Camera_Manager(SpaceClientClass* client) override {
    return new CameraManagerClass(client);
  }
};

}  // namespace

// The area is built on the first call and the same object is returned afterwards; it holds no
// state of its own.
SessionViewArea& Game_View_Area() {
  static GameViewArea area;
  return area;
}
