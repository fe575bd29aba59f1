/*
 * Builds the group, trade, job board and group options windows for the views and finds them again
 * later. Creation runs through function pointers that Install_Group_Window_Hooks puts into the
 * hook sets of the main view and the starbase view, while the chat panel's options window comes
 * from Make_Group_Option_Window. A creator makes a group link for its client, then loads the
 * layout before it returns the window. The finders go from a view to its window by a checked cast;
 * job boards are found through a shared list of live boards.
 */
#include "app/Client/social/group_windows.h"

#include <algorithm>
#include <vector>

#include "app/Client/social/group_link.h"
#include "app/Client/social/ui_chat_panel.h"
#include "app/Client/social/ui_group.h"
#include "app/Client/social/ui_groupfind.h"
#include "app/Client/social/ui_groupopt.h"
#include "app/Client/social/ui_jobs.h"
#include "app/Client/social/ui_ptrade.h"
#include "app/Client/views/mainview.h"
#include "app/Client/views/mainview_windows.h"
#include "app/Client/views/sbaseview.h"
#include "app/Client/views/sbaseview_hooks.h"

namespace {

// The job boards alive, each with its starbase view.
std::vector<JobBoardInterface*>& Boards() {
  // Made on the first call. The pointers hold no reference, so an entry is good only while its
  // board lives; the destructor of ListedJobBoard takes it out.
  static std::vector<JobBoardInterface*> boards;
  return boards;
}

// The inherited constructors do not enter the board in the list, so Create_Job_Board must call
// Listed once right after construction.
class ListedJobBoard : public JobBoardInterface {
 public:
  using JobBoardInterface::JobBoardInterface;
  void Listed() { Boards().push_back(this); }

 protected:
  // Without this, Job_Board_Of would walk over a dead pointer. It does no harm when the board was
  // never listed.
  ~ListedJobBoard() override { Boards().erase(std::remove(Boards().begin(), Boards().end(), this), Boards().end()); }
};

InterfaceClass* Create_Group_Window(SpaceClientClass* client) {
  auto* window = new GroupInterface(client, Make_Group_Link(client));
  window->Load_Layout();
  return window;
}

// Takes void* so that the main view and the starbase view can share it, each through a lambda with
// the signature its hook needs.
InterfaceClass* Create_Trade_Window(void* client) {
  auto* window = new PlayerTradeInterface(client, Make_Group_Link(client));
  window->Load_Layout();
  return window;
}

InterfaceClass* Create_Job_Board(StarbaseViewClass* view, void* client) {
  auto* board = new ListedJobBoard(view, Make_Group_Link(client));
  board->Listed();
  board->Load_Layout();
  return board;
}

}  // namespace

GroupOptionInterface* Group_Options_Of(ChatPanelInterface* panel) {
  ChatPanelBaseClass* menu = panel != nullptr ? panel->Peek_Menu_Window() : nullptr;
  return menu != nullptr ? dynamic_cast<GroupOptionInterface*>(menu->As_Group_Option()) : nullptr;
}

GroupInterface* Group_Window_Of(ClientViewClass* view) {
  auto* main_view = dynamic_cast<MainView*>(view);
  return main_view != nullptr ? dynamic_cast<GroupInterface*>(main_view->Peek_Windows().GroupWindow) : nullptr;
}

PlayerTradeInterface* Trade_Window_Of(ClientViewClass* view) {
  if (auto* main_view = dynamic_cast<MainView*>(view))
    return dynamic_cast<PlayerTradeInterface*>(main_view->Peek_Windows().TradeWindow);
  if (auto* starbase = dynamic_cast<StarbaseViewClass*>(view))
    return dynamic_cast<PlayerTradeInterface*>(starbase->Peek_Trade_Window());
  return nullptr;
}

JobBoardInterface* Job_Board_Of(ClientViewClass* view) {
  auto* starbase = dynamic_cast<StarbaseViewClass*>(view);
  if (starbase == nullptr) return nullptr;
  // With several boards on one view the one created first wins, as boards are appended in order of
  // creation.
  for (JobBoardInterface* board : Boards())
    if (board->Peek_Starbase_View() == starbase) return board;
  return nullptr;
}

ChatPanelBaseClass* Make_Group_Option_Window(ChatPanelInterface* panel, int32_t kind) {
  if (kind != CHAT_DIALOG_GROUP_OPTIONS) return nullptr;
  auto* window = new GroupOptionInterface(panel, Make_Group_Link(panel != nullptr ? panel->Get_Key_Context() : nullptr));
  window->Load_Layout();
  return window;
}

void Install_Group_Window_Hooks() {
  // Starts from the hooks in place and writes the whole set back, so that any other hook in it
  // keeps its value.
  MainViewWindowHooks windows = Get_Main_View_Window_Hooks();
  windows.Create_Group_Window = &Create_Group_Window;
  windows.Create_Trade_Window = [](SpaceClientClass* client) { return Create_Trade_Window(client); };
  Set_Main_View_Window_Hooks(windows);

  StarbaseFacilityHooks facilities = Get_Starbase_Facility_Hooks();
  facilities.Create_Job_Board = &Create_Job_Board;
  facilities.Create_Trade_Window = [](StarbaseViewClass*, void* client) { return Create_Trade_Window(client); };
  facilities.Get_Trade_Partner = [](InterfaceClass* window) {
    auto* trade = dynamic_cast<PlayerTradeInterface*>(window);
    // A window of another kind, or null, gives partner 0.
    return trade != nullptr ? trade->Get_Partner() : 0;
  };
  Set_Starbase_Facility_Hooks(facilities);
}

// Clears the five hooks set at installation. Windows already made and the list of boards are not
// touched.
void Remove_Group_Window_Hooks() {
  MainViewWindowHooks windows = Get_Main_View_Window_Hooks();
  windows.Create_Group_Window = nullptr;
  windows.Create_Trade_Window = nullptr;
  Set_Main_View_Window_Hooks(windows);
  StarbaseFacilityHooks facilities = Get_Starbase_Facility_Hooks();
  facilities.Create_Job_Board = nullptr;
  facilities.Create_Trade_Window = nullptr;
  facilities.Get_Trade_Partner = nullptr;
  Set_Starbase_Facility_Hooks(facilities);
}
