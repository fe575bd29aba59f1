/*
 * Gives the game session its developer tools: toggling the QA brain and scripts on the current
 * client, and adding a second login task to the kernel. The QA calls are refused without the
 * developer switch or a client, while the second login does not ask for the switch.
 */
#include "app/Client/tasks/session_tools_area.h"

#include "app/Client/movies/qa/qa_automation.h"
#include "app/Client/movies/qa/qa_brain.h"
#include "app/Client/session/sclient.h"
#include "app/Client/tasks/tsk_login.h"
#include "app/Common/connect.h"
#include "app/kernel/kernel.h"

namespace {

// The QA scripts send through the client's connection of the moment, which a lost connection replaces.
class ClientConnection final : public ConnectionClass {
 public:
  SpaceClientClass* Client = nullptr;
  bool Send_Packet(PacketClass* packet) override { return Client != nullptr && Client->Send_Packet(packet); }
};

class GameToolsArea final : public SessionToolsArea {
 public:
  bool Has_QA_Tools() override { return QA_Tools_Allowed(); }

  bool Toggle_QA_Brain(SpaceClientClass* client) override {
    return Has_QA_Tools() && client != nullptr && QABrains::Toggle(client);
  }

  bool Toggle_QA_Script(SpaceClientClass* client, int32_t script) override {
    if (!Has_QA_Tools() || client == nullptr) return false;
    // The forwarder is pointed at this client before the script gets its address. The result is
    // the state after the toggle, so false can also mean that the script was just stopped.
    Forwarder.Client = client;
    QAAutomationClass& qa = QA_Automation();
    if (script == QA_ANALYZE_SCRIPT) {
      qa.Toggle_Analyze(client->Get_Player_ID(), &Forwarder);
      return qa.Is_Analyze_Running();
    }
    qa.Toggle_Manufacture(client->Get_Player_ID(), &Forwarder);
    return qa.Is_Manufacture_Running();
  }

  bool Start_Second_Client(int32_t initial_state) override {
    KernelClass* kernel = KernelClass::Get_Instance();
    if (kernel == nullptr) return false;
    auto* task = new LoginTaskClass(initial_state);
    if (kernel->Add_Task(task)) return true;
    // A task the kernel refused still belongs to this method.
    delete task;
    return false;
  }

 private:
  ClientConnection Forwarder;
};

}  // namespace

SessionToolsArea& Game_Tools_Area() {
  static GameToolsArea area;
  return area;
}
