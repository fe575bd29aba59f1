#include "Qflib/listclass.h"

#include "base/report/debug_report.h"

void ListNodeClass::Link(ListNodeClass* node) {
  // Linking a node after itself, or after a node that stands in no list (or after the tail
  // sentinel), would break the chain: report and leave everything as it is.
  FAIL_IF(node == nullptr || node == this || NextNode == nullptr);
  if (node == nullptr || node == this || NextNode == nullptr) return;
  node->Unlink();
  node->PrevNode = this;
  node->NextNode = NextNode;
  NextNode->PrevNode = node;
  NextNode = node;
}

void ListNodeClass::Unlink() {
  if (NextNode == nullptr || PrevNode == nullptr) return;
  PrevNode->NextNode = NextNode;
  NextNode->PrevNode = PrevNode;
  NextNode = nullptr;
  PrevNode = nullptr;
}

ListNodeClass* ListNodeClass::Get_Next() const {
  if (NextNode == nullptr || NextNode->NextNode == nullptr) return nullptr;
  return NextNode;
}

ListNodeClass* ListNodeClass::Get_Prev() const {
  if (PrevNode == nullptr || PrevNode->PrevNode == nullptr) return nullptr;
  return PrevNode;
}

ListClass::ListClass() {
  HeadNode.NextNode = &TailNode;
  TailNode.PrevNode = &HeadNode;
}

ListClass::~ListClass() {
  while (HeadNode.NextNode != &TailNode) HeadNode.NextNode->Unlink();
  HeadNode.NextNode = nullptr;
  TailNode.PrevNode = nullptr;
}

ListNodeClass* ListClass::First() const {
  return HeadNode.NextNode == &TailNode ? nullptr : HeadNode.NextNode;
}

ListNodeClass* ListClass::Last() const {
  return TailNode.PrevNode == &HeadNode ? nullptr : TailNode.PrevNode;
}
