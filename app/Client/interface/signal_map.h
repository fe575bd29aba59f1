#pragma once
// Typed events between objects that do not know each other.
//
// A sender emits an event through a SignalMap; every receiver connected to that sender for that event type is
// called with the event and the sender. The map owns its receivers. An emit survives receivers that disconnect
// themselves or others, connect new receivers, emit again or clear the map while they run.

#include <cstdint>
#include <list>
#include <memory>
#include <type_traits>
#include <unordered_map>

// A type descriptor: one unique address per type, which also serves for types that are only declared.
// Null stands for "no type".
using SignalTypeId = const void*;
template <class T>
inline constexpr char Signal_Type_Tag = 0;
template <class T>
constexpr SignalTypeId Signal_Type_Of() {
  if constexpr (std::is_void_v<T>) return nullptr;
  else return &Signal_Type_Tag<T>;
}
inline bool Same_Signal_Type(SignalTypeId a, SignalTypeId b) { return a == b; }

class SignalBaseClass {
 public:
  virtual ~SignalBaseClass() = default;
  virtual SignalTypeId Get_Sender_Type() const { return nullptr; }
  virtual SignalTypeId Get_Event_Type() const { return nullptr; }
  virtual SignalTypeId Get_Callback_Type() const { return nullptr; }
  virtual bool Is_Same(const SignalBaseClass&) const { return false; }
  virtual void Invoke(void* /*sender*/, void* /*event*/) {}

  // Calls Method of Listener with (event, sender). Sender may be void: the sender then arrives untyped.
  template <class Sender, class Listener, class Event>
  class MemberCallback;
};

template <class Sender, class Listener, class Event>
class SignalBaseClass::MemberCallback : public SignalBaseClass {
 public:
  using Method = void (Listener::*)(Event*, Sender*);

  MemberCallback(Listener* listener, Method method) : ListenerObj(listener), Func(method) {}

  SignalTypeId Get_Sender_Type() const override {
    return Signal_Type_Of<Sender>();
  }
  SignalTypeId Get_Event_Type() const override { return Signal_Type_Of<Event>(); }
  SignalTypeId Get_Callback_Type() const override { return Signal_Type_Of<MemberCallback>(); }
  bool Is_Same(const SignalBaseClass& other) const override {
    if (!Same_Signal_Type(Get_Callback_Type(), other.Get_Callback_Type())) return false;
    const auto& o = static_cast<const MemberCallback&>(other);
    return o.ListenerObj == ListenerObj && o.Func == Func;
  }
  void Invoke(void* sender, void* event) override {
    // The call may disconnect (and so destroy) this receiver: nothing of it is touched afterwards.
    Listener* listener = ListenerObj;
    Method func = Func;
    (listener->*func)(static_cast<Event*>(event), static_cast<Sender*>(sender));
  }

 private:
  Listener* ListenerObj;
  Method Func;
};

class SignalMap {
 public:
  SignalMap() = default;
  ~SignalMap();
  SignalMap(const SignalMap&) = delete;
  SignalMap& operator=(const SignalMap&) = delete;

  // The map takes ownership of the receiver. The same callback connected twice runs twice.
  void connect(const void* sender, std::unique_ptr<SignalBaseClass> receiver);
  // Removes the first receiver that the probe names; the probe stays the caller's.
  bool disconnect(const void* sender, const SignalBaseClass& probe);
  // Calls every receiver of the sender whose event type is event_type, oldest connection first.
  void emit(const void* sender, void* event, SignalTypeId sender_type, SignalTypeId event_type);

  template <class Sender, class Listener, class Event>
  void Connect(const void* sender, Listener* listener, void (Listener::*method)(Event*, Sender*)) {
    connect(sender, std::make_unique<SignalBaseClass::MemberCallback<Sender, Listener, Event>>(listener, method));
  }
  template <class Sender, class Listener, class Event>
  bool Disconnect(const void* sender, Listener* listener, void (Listener::*method)(Event*, Sender*)) {
    const SignalBaseClass::MemberCallback<Sender, Listener, Event> probe(listener, method);
    return disconnect(sender, probe);
  }
  template <class Sender, class Event>
  void Emit(const void* sender, Event* event) {
    emit(sender, event, Signal_Type_Of<Sender>(), Signal_Type_Of<Event>());
  }

  size_t Sender_Count() const { return Senders.size(); }
  size_t Receiver_Count(const void* sender) const;

 private:
  using ReceiverList = std::list<std::unique_ptr<SignalBaseClass>>;
  struct ResumePoint {
    SignalMap* Map;
    ReceiverList* List;
    ReceiverList::iterator Next;
    bool Cleared;
  };

  void Clear_List(ReceiverList& list);

  std::unordered_map<const void*, ReceiverList> Senders;
};

// The interface module's map: gadget events, tooltips and screens.
SignalMap& Get_Signal_Map();
// The program-wide map: client objects, dynamic windows and other game modules.
SignalMap& Get_Global_Signal_Map();
