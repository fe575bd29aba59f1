#pragma once
// The program's main view (the view area's) on a test's session that has no cockpit. The view's target
// is the object the cockpit's target display shows (MainViewTargetHooks::Get_Shown_Target); without a
// cockpit the test names it. The view finds its session through its task, which the test's session has
// not: the client view hooks give the session while the view lives. The session is not told of the view.
//
//   viewtest::ShownTargetView main(&client);
//   client.Set_Main_View(main.Get());
//   main.Show_Target(object);                 // client.Get_Target() is now object

#include <memory>

#include "app/Client/figures/charview.h"
#include "app/Client/session/sclient.h"
#include "app/Client/views/main_view_target.h"
#include "app/Client/views/session_view_area.h"

class ClientObjectClass;

namespace viewtest {

class ShownTargetView {
 public:
  explicit ShownTargetView(SpaceClientClass* client) {
    Session() = client;
    Shown() = nullptr;
    PreviousViews = Get_Client_View_Hooks();
    ClientViewHooks views = PreviousViews;
    views.Get_Client = [](void*) -> void* { return Session(); };
    Set_Client_View_Hooks(views);
    PreviousTarget = Get_Main_View_Target_Hooks();
    MainViewTargetHooks target = PreviousTarget;
    target.Get_Shown_Target = [](ClientViewClass*, ClientObjectClass** shown) {
      *shown = Shown();
      return true;
    };
    Set_Main_View_Target_Hooks(target);
    View.reset(Game_View_Area().Create_Main_View(reinterpret_cast<ClientTask*>(&Task)));
  }
  ~ShownTargetView() {
    View.reset();
    Set_Main_View_Target_Hooks(PreviousTarget);
    Set_Client_View_Hooks(PreviousViews);
    Shown() = nullptr;
    Session() = nullptr;
  }
  ShownTargetView(const ShownTargetView&) = delete;
  ShownTargetView& operator=(const ShownTargetView&) = delete;

  SessionMainView* Get() const { return View.get(); }
  // The target the cockpit's display shows (null: none).
  void Show_Target(ClientObjectClass* object) { Shown() = object; }

 private:
  static SpaceClientClass*& Session() {
    static SpaceClientClass* session = nullptr;
    return session;
  }
  static ClientObjectClass*& Shown() {
    static ClientObjectClass* shown = nullptr;
    return shown;
  }

  int Task = 0;
  ClientViewHooks PreviousViews;
  MainViewTargetHooks PreviousTarget;
  std::unique_ptr<SessionMainView> View;
};

}  // namespace viewtest
