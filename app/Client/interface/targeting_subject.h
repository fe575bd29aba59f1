#pragma once
// The base that makes an object a subject of targeting: an object targets another through its target node,
// every object keeps the list of nodes that target it, and observers of its target subject hear when its
// target is acquired or lost. Objects without a node and a list (interfaces) take part in none of it.

#include <cstddef>
#include <memory>
#include <vector>

#include "app/Client/interface/event_subject.h"

class GClass;

// One object's link to its target; it sits in the target's targeting list.
struct TargetNode {
  TargetNode* Next = nullptr;
  TargetNode* Prev = nullptr;
  GClass* Target = nullptr;
  GClass* Owner = nullptr;
  struct TargetingList* List = nullptr;
  void Unlink();
};

// The nodes of every object that targets one object, newest first.
struct TargetingList {
  TargetNode* Head = nullptr;
  void Link_Head(TargetNode* node);
};

// A link in the global object list.
struct RegistryNode {
  RegistryNode* Next = nullptr;
  RegistryNode* Prev = nullptr;
  GClass* Object = nullptr;
  bool Linked = false;
  void Unlink();
};

// What the target subject tells its observers.
struct TargetNotification {
  enum Kind : int { ACQUIRED = 0, LOST = 1 };
  int Kind;
  GClass* Subject;
  GClass* Target;
};

class GClass {
 public:
  GClass();
  virtual ~GClass();
  GClass(const GClass&) = delete;
  GClass& operator=(const GClass&) = delete;

  virtual RegistryNode* Get_Registry_Node() { return nullptr; }
  virtual void Hook() {}
  virtual const char* Get_Name_Text() const { return nullptr; }
  virtual void Register();
  // Puts the object first in the global object list, ahead of those registered after it; an object
  // that is not in the list (or has no node, as a window) stays out of it.
  virtual void Move_To_Front();
  // Copies the name into buffer (size bytes, always terminated); true for index 0 of an object with a name.
  virtual bool Get_Name(int index, char* buffer, size_t size) const;
  virtual void Queue_For_Update();
  virtual int Query_0() const { return 0; }
  virtual int Query_1() const { return 0; }
  virtual int Query_2() const { return 0; }
  virtual int Query_3() const { return 0; }
  virtual int Query_4() const { return 0; }
  virtual bool Set_Target(GClass* target, TargetNode* node);
  bool Set_Target(GClass* target) { return Set_Target(target, Get_Target_Node()); }
  virtual void Clear_Target() { Clear_Target_Node(Get_Target_Node()); }
  virtual void Clear_Target_Node(TargetNode* node);
  virtual void On_Target_Removed(GClass* object);
  virtual void Release_Targeters();
  virtual void Add_Targeter(TargetNode* node);
  virtual GClass* Get_Target();
  virtual TargetNode* Get_Target_Node() { return nullptr; }
  virtual TargetingList* Get_Targeting_List() { return nullptr; }

  EventSubjectClass* Get_Target_Subject() { return TargetSubject.get(); }
  bool Is_Queued() const { return Queued; }

  // The objects waiting for an update, each once.
  static std::vector<GClass*>& Update_Queue();
  // The head of the global object list.
  static RegistryNode* Registry_Head();

 protected:
  // A derived class that supplies a node or a list calls this from its destructor, while both still exist.
  void Leave_Targeting();

 private:
  void Tell(int kind, GClass* target);

  bool Queued = false;
  std::unique_ptr<EventSubjectClass> TargetSubject;
};
