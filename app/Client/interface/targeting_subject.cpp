/*
 * Links objects through nodes that they supply themselves: a target node sits in the targeting
 * list of the object it points at, and a registry node sits in one global list. Set_Target lets
 * the target link the node through Add_Targeter, then reports the change to observers if the node
 * is the object's own. The lists own no nodes, so an object must leave them through
 * Leave_Targeting before its nodes go.
 */
#include "app/Client/interface/targeting_subject.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/report/debug_report.h"

namespace {

RegistryNode*& Registry_Head_Ref() {
  static RegistryNode* head = nullptr;
  return head;
}

}  // namespace

// Does no harm to a node in no list, as its pointers are null. Target is left as it is, so callers
// that end the targeting clear it themselves.
void TargetNode::Unlink() {
  if (List != nullptr && List->Head == this) List->Head = Next;
  if (Prev != nullptr) Prev->Next = Next;
  if (Next != nullptr) Next->Prev = Prev;
  Next = Prev = nullptr;
  List = nullptr;
}

void TargetingList::Link_Head(TargetNode* node) {
  // Leaving the old list first lets a node change targets, or be linked again to the same one,
  // without breaking either chain.
  node->Unlink();
  node->Next = Head;
  if (Head != nullptr) Head->Prev = node;
  Head = node;
  node->List = this;
}

void RegistryNode::Unlink() {
  if (!Linked) return;
  if (Registry_Head_Ref() == this) Registry_Head_Ref() = Next;
  if (Prev != nullptr) Prev->Next = Next;
  if (Next != nullptr) Next->Prev = Prev;
  Next = Prev = nullptr;
  Linked = false;
}

GClass::GClass() : TargetSubject(new (std::nothrow) EventSubjectClass) { G_ASSERT(0 != TargetSubject); }

GClass::~GClass() {
  // A queued object leaves the update queue, so that its reader never meets a destroyed object.
  if (Queued) {
    auto& queue = Update_Queue();
    queue.erase(std::remove(queue.begin(), queue.end(), this), queue.end());
  }
}

std::vector<GClass*>& GClass::Update_Queue() {
  static std::vector<GClass*> queue;
  return queue;
}

RegistryNode* GClass::Registry_Head() { return Registry_Head_Ref(); }

void GClass::Register() {
  RegistryNode* node = Get_Registry_Node();
  if (node == nullptr) return;
  node->Unlink();
  node->Object = this;
  node->Next = Registry_Head_Ref();
  if (node->Next != nullptr) node->Next->Prev = node;
  Registry_Head_Ref() = node;
  node->Linked = true;
}

void GClass::Move_To_Front() {
  RegistryNode* node = Get_Registry_Node();
  if (node == nullptr || !node->Linked || Registry_Head_Ref() == node) return;
  node->Unlink();
  node->Object = this;
  node->Next = Registry_Head_Ref();
  if (node->Next != nullptr) node->Next->Prev = node;
  Registry_Head_Ref() = node;
  node->Linked = true;
}

bool GClass::Get_Name(int index, char* buffer, size_t size) const {
  const char* name = Get_Name_Text();
  if (name == nullptr || buffer == nullptr || size == 0) return false;
  // One byte is kept for the terminator: "Tank" with size 4 becomes "Tan".
  size_t length = std::min(std::strlen(name), size - 1);
  std::memcpy(buffer, name, length);
  buffer[length] = '\0';
  // For another index the name has still been copied, though the result is false.
  return index == 0;
}

void GClass::Queue_For_Update() {
  if (Queued) return;
  Queued = true;
  Update_Queue().push_back(this);
}

void GClass::Tell(int kind, GClass* target) {
  if (TargetSubject == nullptr) return;
  // The note lives on the stack, so its address is good only during Notify.
  TargetNotification note{kind, this, target};
  TargetSubject->Notify(&note);
}

bool GClass::Set_Target(GClass* target, TargetNode* node) {
  if (target == nullptr) {
    Clear_Target_Node(node);
    return true;
  }
  if (REPORT_IF(node == nullptr)) return false;
  const bool own = node == Get_Target_Node();
  // Sent before the node changes, so observers still find the old target in it. Setting the same
  // target again sends LOST, then ACQUIRED.
  if (own && node->Target != nullptr) Tell(TargetNotification::LOST, node->Target);
  node->Owner = this;
  // Add_Targeter returns nothing; whether it took the node shows in node->Target.
  target->Add_Targeter(node);
  if (node->Target != target) {
    // The target keeps no targeting list: the node targets nothing rather than its old target.
    node->Unlink();
    node->Target = nullptr;
    return false;
  }
  if (own) Tell(TargetNotification::ACQUIRED, target);
  return true;
}

void GClass::Clear_Target_Node(TargetNode* node) {
  if (node == nullptr) return;
  if (node == Get_Target_Node() && node->Target != nullptr) Tell(TargetNotification::LOST, node->Target);
  node->Unlink();
  node->Target = nullptr;
}

void GClass::On_Target_Removed(GClass* object) {
  TargetNode* node = Get_Target_Node();
  if (node != nullptr && node->Target == object) Clear_Target_Node(node);
}

void GClass::Release_Targeters() {
  TargetingList* list = Get_Targeting_List();
  if (list == nullptr) return;
  // Head is read afresh each time, because clearing a node takes it out of this list.
  while (TargetNode* node = list->Head) {
    if (node->Owner != nullptr) node->Owner->Clear_Target_Node(node);
    // A node whose owner does not unlink it must not hold the walk.
    if (list->Head == node) {
      node->Unlink();
      node->Target = nullptr;
    }
  }
}

void GClass::Add_Targeter(TargetNode* node) {
  TargetingList* list = Get_Targeting_List();
  G_ASSERT(Get_Targeting_List() != NULL);
  if (list == nullptr || node == nullptr) return;
  node->Target = this;
  list->Link_Head(node);
}

GClass* GClass::Get_Target() {
  TargetNode* node = Get_Target_Node();
  G_ASSERT(Get_Target_Node());
  return node != nullptr ? node->Target : nullptr;
}

// The getters are virtual and their base versions return null, so from the base destructor this
// would find nothing to unlink.
void GClass::Leave_Targeting() {
  Release_Targeters();
  if (TargetNode* node = Get_Target_Node()) Clear_Target_Node(node);
  if (RegistryNode* node = Get_Registry_Node()) node->Unlink();
}
