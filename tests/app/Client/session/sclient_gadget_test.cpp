// The server's gadget message: the gadget found by name in the view that takes input, its toggle state,
// enabling and flashing in the order of the function bits; a missing gadget is reported.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Client/figures/charview.h"
#include "app/Client/interface/gadget.h"
#include "app/Client/interface/gadget_list_manager.h"
#include "app/Client/interface/toggle_gadget.h"
#include "app/Client/session/sclient.h"
#include "app/Packets/pkgadget.h"
#include "session_test_connection.h"
#include "tests/support/report_capture.h"

namespace gadgettest {

// Runs gadget messages against a view with two gadgets and reads the effect from this log and from
// the gadgets' enabled state. Message builds a packet by hand, Process_Packet lets the client look
// the name up in the view's manager, and the toggle gadget logs each call it gets, so the order of
// the calls can be compared as well.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

class ToggleGadget : public GadgetClass, public ToggleButtonGadgetInterface {
 public:
  ToggleGadget() : GadgetClass(0) {}
  void Set_Toggle_State(bool on) override { Log().push_back(on ? "on" : "off"); }
  // Logs and then passes the call on, because Is_Enabled is answered by the base class.
  void Set_Enabled(bool enable) override {
    Log().push_back(enable ? "enabled" : "disabled");
    GadgetClass::Set_Enabled(enable);
  }
};

class PlainGadget : public GadgetClass {
 public:
  PlainGadget() : GadgetClass(0) {}
};

class GadgetView : public ClientViewClass {
 public:
  GadgetView() : ClientViewClass(nullptr) {}
  GadgetListManager* Get_Gadget_Manager() override { return &Manager; }
  GadgetListManager Manager;
};

class GadgetClient : public SpaceClientClass {
 public:
  GadgetClient() : SpaceClientClass(nullptr, Absent_Session_Areas()) {}
  using SpaceClientClass::CurrentView;
  using SpaceClientClass::InputView;
};

// The name travels with its closing zero and Size counts it, so CTA gives a Size of 4.
std::unique_ptr<GadgetPacketClass> Message(const std::string& name, int32_t function) {
  RawPacketClass raw(GadgetPacketClass::TYPE, 0);
  auto m = std::make_unique<GadgetPacketClass>(raw);
  m->Name.assign(name.begin(), name.end());
  m->Name.push_back('\0');
  m->Size = int16_t(m->Name.size());
  m->Function = function;
  return m;
}

TEST(GadgetMessage, FunctionBitsActInOrderAndAMissingGadgetIsReported) {
  Log().clear();
  GadgetClient client;
  std::vector<std::string> sent;
  client.Install_Connection(std::make_unique<sessiontest::DescribingConnection>(&sent));
  GadgetView view;
  auto* toggle = new ToggleGadget;
  toggle->Set_Name("CTA");
  toggle->Add_To_Manager(&view.Manager, 1);
  auto* plain = new PlainGadget;
  plain->Set_Name("MAP");
  plain->Add_To_Manager(&view.Manager, 1);
  client.CurrentView = client.InputView = &view;

  // 1 | 4 | 16 is 21: bit 1 switches on and bit 4 enables. Bit 16 leaves nothing in the log, since
  // the gadget here records only the toggle and enable calls.
  EXPECT_TRUE(Message(toggle->Get_Name(), 1 | 4 | 16)->Process_Packet(&client));
  EXPECT_EQ(Log(), (std::vector<std::string>{"on", "enabled"}));
  Log().clear();
  EXPECT_TRUE(Message(toggle->Get_Name(), 2 | 8 | 32)->Process_Packet(&client));
  EXPECT_EQ(Log(), (std::vector<std::string>{"off", "disabled"}));
  EXPECT_FALSE(toggle->Is_Enabled());
  // A gadget that is no toggle button skips the toggle bits and takes the rest.
  EXPECT_TRUE(Message(plain->Get_Name(), 1 | 8)->Process_Packet(&client));
  EXPECT_FALSE(plain->Is_Enabled());

  ReportCapture reports;
  // A name that is not found still counts as a processed message; only the report tells of it.
  EXPECT_TRUE(Message("NOSUCH", 4)->Process_Packet(&client));
  EXPECT_TRUE(reports.Contains("!gadget"));
  // The view is declared after the client and so is destroyed first; the client must let go of it.
  // The gadgets are destroyed while their manager still exists.
  client.CurrentView = client.InputView = nullptr;
  Destroy_Gadget(toggle);
  Destroy_Gadget(plain);
}

}  // namespace gadgettest
