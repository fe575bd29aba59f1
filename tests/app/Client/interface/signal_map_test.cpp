/*
 * Exercises SignalMap, which calls listener methods registered for a sender pointer, a sender type
 * and an event type. Listeners append their name to a shared log, so the log's contents give both
 * who was called and in which order. The harder cases change the map from inside a running Emit: a
 * listener's During function disconnects, connects, emits again or destroys the map, and the log
 * shows whom the emit still reached.
 */
#include "app/Client/interface/signal_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct EventA {
  int Value = 0;
};
struct EventB {
  int Value = 0;
};
// Has no data because only the address matters; separate objects still have distinct addresses and
// so act as distinct senders.
struct SenderType {};

// A listener whose reaction during a call is set by each test case.
struct Listener {
  std::string Name;
  std::vector<std::string>* Log = nullptr;
  // Left empty, the listener only logs.
  std::function<void()> During;
  void On_A(EventA*, SenderType*) {
    Log->push_back(Name);
    if (During) {
      // A reaction may clear During while it runs, which would destroy the closure and its
      // captures in mid-call. Running a copy keeps them alive until it returns.
      auto during = During;
      during();
    }
  }
  void On_Other_A(EventA*, SenderType*) { Log->push_back(Name + "'"); }
  void On_B(EventB*, SenderType*) { Log->push_back(Name + "-B"); }
  void On_Untyped(EventA*, void*) { Log->push_back(Name + "-untyped"); }
};

// Takes the sender as a bare pointer but registers it under SenderType, so tests can pass
// addresses that are no real object.
void Connect(SignalMap& map, const void* sender, Listener& l) {
  map.Connect<SenderType>(sender, &l, &Listener::On_A);
}
bool Disconnect(SignalMap& map, const void* sender, Listener& l) {
  return map.Disconnect<SenderType>(sender, &l, &Listener::On_A);
}

TEST(SignalMap, MatchesSenderAndEventTypeInConnectionOrder) {
  SignalMap map;
  std::vector<std::string> log;
  Listener a{"a", &log, {}}, b{"b", &log, {}};
  SenderType s1, s2;
  Connect(map, &s1, a);
  // Sits between the two EventA connections, so the first emit must skip it and still keep the
  // order a, b.
  map.Connect<SenderType>(&s1, &b, &Listener::On_B);
  Connect(map, &s1, b);
  Connect(map, &s2, a);
  // A null sender is a key of its own and not a wildcard: this receiver hears the emit with a null
  // sender and none of those from s1.
  map.Connect<void>(nullptr, &b, &Listener::On_Untyped);

  EventA ea;
  map.Emit<SenderType>(&s1, &ea);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
  log.clear();
  EventB eb;
  map.Emit<SenderType>(&s1, &eb);
  EXPECT_EQ(log, (std::vector<std::string>{"b-B"}));
  log.clear();
  map.Emit<void>(nullptr, &ea);
  EXPECT_EQ(log, (std::vector<std::string>{"b-untyped"}));
  log.clear();
  SenderType nobody;
  map.Emit<SenderType>(&nobody, &ea);
  EXPECT_TRUE(log.empty());
}

TEST(SignalMap, DisconnectNeedsTheSameListenerAndMethod) {
  SignalMap map;
  std::vector<std::string> log;
  Listener a{"a", &log, {}};
  SenderType s;
  Connect(map, &s, a);
  // Connecting twice registers twice. Each Disconnect takes away one registration, which is why
  // the emit below still logs a single "a".
  Connect(map, &s, a);
  // Same listener and same signature, but another method, so nothing may be removed.
  EXPECT_FALSE(map.Disconnect<SenderType>(&s, &a, &Listener::On_Other_A));
  EXPECT_FALSE(Disconnect(map, nullptr, a));
  EXPECT_TRUE(Disconnect(map, &s, a));
  EventA e;
  map.Emit<SenderType>(&s, &e);
  EXPECT_EQ(log, (std::vector<std::string>{"a"}));
  EXPECT_TRUE(Disconnect(map, &s, a));
  // Removing the last receiver also drops the sender's record, so senders that come and go leave
  // nothing behind.
  EXPECT_EQ(map.Sender_Count(), 0u);
  EXPECT_FALSE(Disconnect(map, &s, a));
}

TEST(SignalMap, SenderKeysKeepTheWholePointer) {
  // Two addresses that agree in their low 32 bits are two senders.
  if (sizeof(void*) < 8) GTEST_SKIP() << "32-bit pointers";
  SignalMap map;
  std::vector<std::string> log;
  Listener a{"a", &log, {}}, b{"b", &log, {}};
  // These addresses are never dereferenced by the test; they serve as keys only.
  const void* low = reinterpret_cast<const void*>(std::uintptr_t{0x1234});
  // Gives 0x10000001234, whose low 32 bits are 0x1234 as in the first address. A key cut to 32
  // bits would merge the two and log "a" as well.
  const void* high = reinterpret_cast<const void*>((std::uintptr_t{1} << 40) | 0x1234);
  Connect(map, low, a);
  Connect(map, high, b);
  EventA e;
  map.Emit<SenderType>(high, &e);
  EXPECT_EQ(log, (std::vector<std::string>{"b"}));
}

// What a receiver does while it is being called, and what the emit must then have called.
struct ReentryCase {
  // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits and
  // underscores, as GoogleTest requires.
  const char* Name;
  std::function<void(SignalMap&, const void*, Listener&, Listener&, Listener&)> Setup;
  std::vector<std::string> Calls;
  // Counts the sender's receivers once the emit has returned, showing that changes made during the
  // call really took effect.
  size_t ReceiversAfter;
};

class SignalMapReentry : public testing::TestWithParam<ReentryCase> {};

TEST_P(SignalMapReentry, EmitSurvivesWhatTheReceiverDoes) {
  const ReentryCase& c = GetParam();
  auto map = std::make_unique<SignalMap>();
  std::vector<std::string> log;
  // The third listener is called d here because c is the case, but it logs as "c".
  Listener a{"a", &log, {}}, b{"b", &log, {}}, d{"c", &log, {}};
  SenderType s;
  // The reactions keep references to the map and listeners, which works because those objects live
  // until the end of this test body.
  c.Setup(*map, &s, a, b, d);
  EventA e;
  map->Emit<SenderType>(&s, &e);
  EXPECT_EQ(log, c.Calls);
  EXPECT_EQ(map->Receiver_Count(&s), c.ReceiversAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SignalMapReentry,
    testing::Values(
        ReentryCase{"DisconnectsItself",
                    [](SignalMap& m, const void* s, Listener& a, Listener& b, Listener& c) {
                      Connect(m, s, a), Connect(m, s, b), Connect(m, s, c);
                      // Removing the entry being called must not make the walk skip c, which moves
                      // up into its place.
                      b.During = [&m, s, &b] { Disconnect(m, s, b); };
                    },
                    {"a", "b", "c"}, 2},
        ReentryCase{"DisconnectsTheNext",
                    [](SignalMap& m, const void* s, Listener& a, Listener& b, Listener& c) {
                      Connect(m, s, a), Connect(m, s, b), Connect(m, s, c);
                      // b is removed before its turn, so it must not be called although it was
                      // connected when the emit began.
                      a.During = [&m, s, &b] { Disconnect(m, s, b); };
                    },
                    {"a", "c"}, 2},
        ReentryCase{"DisconnectsTheOnlyReceiver",
                    [](SignalMap& m, const void* s, Listener& a, Listener&, Listener&) {
                      Connect(m, s, a);
                      // The sender's last receiver goes while Emit is still calling it.
                      a.During = [&m, s, &a] { Disconnect(m, s, a); };
                    },
                    {"a"}, 0},
        ReentryCase{"DisconnectsEveryone",
                    [](SignalMap& m, const void* s, Listener& a, Listener& b, Listener& c) {
                      Connect(m, s, a), Connect(m, s, b), Connect(m, s, c);
                      a.During = [&m, s, &a, &b, &c] {
                        // Removes a later receiver, then the one running, then the next, so
                        // nothing is left to call after a.
                        Disconnect(m, s, c), Disconnect(m, s, a), Disconnect(m, s, b);
                      };
                    },
                    {"a"}, 0},
        ReentryCase{"ConnectsANewReceiver",
                    [](SignalMap& m, const void* s, Listener& a, Listener& b, Listener& c) {
                      Connect(m, s, a), Connect(m, s, b);
                      // A receiver added during an emit joins the end and is still reached by that
                      // same emit.
                      a.During = [&m, s, &a, &c] { Connect(m, s, c), a.During = nullptr; };
                    },
                    {"a", "b", "c"}, 3},
        ReentryCase{"EmitsAgain",
                    [](SignalMap& m, const void* s, Listener& a, Listener& b, Listener&) {
                      Connect(m, s, a), Connect(m, s, b);
                      a.During = [&m, s, &a, &b] {
                        // Without this the inner emit would call a's reaction again and never end.
                        // Traced: the outer emit logs a, the inner one logs a and b, b then
                        // disconnects itself, and the outer emit finds no b left to call.
                        a.During = nullptr;
                        b.During = [&m, s, &b] { Disconnect(m, s, b); };
                        EventA inner;
                        m.Emit<SenderType>(s, &inner);
                      };
                    },
                    {"a", "a", "b"}, 1}),
    [](const testing::TestParamInfo<ReentryCase>& info) { return std::string(info.param.Name); });

TEST(SignalMap, MapDestroyedDuringEmitStopsIt) {
  auto map = std::make_unique<SignalMap>();
  std::vector<std::string> log;
  Listener a{"a", &log, {}}, b{"b", &log, {}};
  SenderType s;
  Connect(*map, &s, a);
  Connect(*map, &s, b);
  // Destroys the map while its own Emit is on the stack. Emit must notice this and return without
  // touching its members or calling b.
  a.During = [&map] { map.reset(); };
  EventA e;
  map->Emit<SenderType>(&s, &e);
  EXPECT_EQ(log, (std::vector<std::string>{"a"}));
  EXPECT_EQ(map, nullptr);
}

TEST(SignalMap, TheTwoInstancesAreSeparate) {
  std::vector<std::string> log;
  Listener a{"a", &log, {}};
  SenderType s;
  Connect(Get_Signal_Map(), &s, a);
  EventA e;
  Get_Global_Signal_Map().Emit<SenderType>(&s, &e);
  EXPECT_TRUE(log.empty());
  Get_Signal_Map().Emit<SenderType>(&s, &e);
  EXPECT_EQ(log.size(), 1u);
  // The shared map outlives this test while listener a does not, so leaving the connection would
  // keep a dangling pointer for later emits.
  EXPECT_TRUE(Disconnect(Get_Signal_Map(), &s, a));
}

}  // namespace
