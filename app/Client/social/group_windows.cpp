#include "app/Client/social/group_windows.h"

#include <algorithm>
#include <vector>

#include "app/Client/session/session_packet_hooks.h"
#include "app/Client/social/group_link.h"
#include "app/Client/social/social_hooks.h"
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
  static std::vector<JobBoardInterface*> boards;
  return boards;
}

class ListedJobBoard : public JobBoardInterface {
 public:
  using JobBoardInterface::JobBoardInterface;
  void Listed() { Boards().push_back(this); }

 protected:
  ~ListedJobBoard() override { Boards().erase(std::remove(Boards().begin(), Boards().end(), this), Boards().end()); }
};

InterfaceClass* Create_Group_Window(SpaceClientClass* client) {
  auto* window = new GroupInterface(client, Make_Group_Link(client));
  window->Load_Layout();
  return window;
}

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

GroupOptionInterface* Open_Group_Options(SessionWindowClass* window) {
  ChatPanelInterface* panel = As_Chat_Panel(window);
  ChatPanelBaseClass* menu = panel != nullptr ? panel->Peek_Menu_Window() : nullptr;
  return menu != nullptr ? dynamic_cast<GroupOptionInterface*>(menu->As_Group_Option()) : nullptr;
}

}  // namespace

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
  MainViewWindowHooks windows = Get_Main_View_Window_Hooks();
  windows.Create_Group_Window = &Create_Group_Window;
  windows.Create_Trade_Window = [](SpaceClientClass* client) { return Create_Trade_Window(client); };
  Set_Main_View_Window_Hooks(windows);

  StarbaseFacilityHooks facilities = Get_Starbase_Facility_Hooks();
  facilities.Create_Job_Board = &Create_Job_Board;
  facilities.Create_Trade_Window = [](StarbaseViewClass*, void* client) { return Create_Trade_Window(client); };
  facilities.Get_Trade_Partner = [](InterfaceClass* window) {
    auto* trade = dynamic_cast<PlayerTradeInterface*>(window);
    return trade != nullptr ? trade->Get_Partner() : 0;
  };
  Set_Starbase_Facility_Hooks(facilities);

  SessionPacketHooks packet = Get_Session_Packet_Hooks();
  packet.Group_Signal = [](ClientViewClass* view, int32_t digit, const char* sender, const char* symbol) {
    if (GroupInterface* group = Group_Window_Of(view)) group->Show_Symbol(symbol, sender, digit);
  };
  packet.Group_CTA = [](ClientViewClass* view, int32_t operation, int32_t avatar_id) {
    GroupInterface* group = Group_Window_Of(view);
    if (group == nullptr) return false;
    if (operation == SessionPacketHooks::GROUP_CTA_OFF) group->Close_Formation_Panel();
    else if (operation == SessionPacketHooks::GROUP_CTA_ON) group->Flash_Formation_Button(true);
    else group->Flash_Member_Assist(avatar_id);
    return true;
  };
  packet.Has_Trade_Window = [](ClientViewClass* view) { return Trade_Window_Of(view) != nullptr; };
  packet.Trade_Window = [](ClientViewClass* view, int32_t operation, bool flag) {
    PlayerTradeInterface* trade = Trade_Window_Of(view);
    if (trade == nullptr) return;
    switch (operation) {
      case SessionPacketHooks::TRADE_ACTIVATE: trade->Activate(); break;
      case SessionPacketHooks::TRADE_DEACTIVATE: trade->Deactivate(); break;
      case SessionPacketHooks::TRADE_COMPLETED: trade->Trade_Completed(); break;
      case SessionPacketHooks::TRADE_AWAITING_CONFIRMATION: trade->Set_Awaiting(flag); break;
      case SessionPacketHooks::TRADE_CONFIRMED: trade->Set_Confirmed(flag); break;
      default: break;
    }
  };
  packet.Starbase_Has_Job_Board = [](ClientViewClass* view) {
    JobBoardInterface* board = Job_Board_Of(view);
    return board != nullptr && board->Get_State() == JobBoardInterface::UI_OPEN;
  };
  packet.Set_Job_List = [](ClientViewClass* view, const JobListPacketClass& jobs) {
    if (JobBoardInterface* board = Job_Board_Of(view)) board->Add_Jobs(jobs);
  };
  packet.Set_Job_Description = [](ClientViewClass* view, const JobDescriptionPacketClass& job) {
    if (JobBoardInterface* board = Job_Board_Of(view)) board->Show_Description(job);
  };
  packet.Delete_Job = [](ClientViewClass* view, int32_t job_id) {
    if (JobBoardInterface* board = Job_Board_Of(view)) board->Remove_Job(job_id);
  };
  packet.Job_Accept_Reply = [](ClientViewClass* view, const JobAcceptReplyPacketClass& reply) {
    if (JobBoardInterface* board = Job_Board_Of(view)) board->Accept_Reply(reply);
  };
  packet.Show_Find_Results = [](SessionWindowClass* window, const FindMemberPacketClass& results) {
    GroupOptionInterface* options = Open_Group_Options(window);
    if (options != nullptr && options->Peek_Finder()->Is_Active()) options->Peek_Finder()->Set_Players(results);
  };
  Set_Session_Packet_Hooks(packet);
}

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
  SessionPacketHooks packet = Get_Session_Packet_Hooks();
  packet.Group_Signal = nullptr;
  packet.Group_CTA = nullptr;
  packet.Has_Trade_Window = nullptr;
  packet.Trade_Window = nullptr;
  packet.Starbase_Has_Job_Board = nullptr;
  packet.Set_Job_List = nullptr;
  packet.Set_Job_Description = nullptr;
  packet.Delete_Job = nullptr;
  packet.Job_Accept_Reply = nullptr;
  packet.Show_Find_Results = nullptr;
  Set_Session_Packet_Hooks(packet);
}
