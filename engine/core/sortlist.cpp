/*
 * Queues render objects by level and draws them later in one pass that empties the queue.
 * Add_To_List takes a reference for an accepted entry. That reference is given back once, by
 * Render_And_Clear after drawing or by the destructor for an entry still queued.
 */
#include "engine/core/sortlist.h"

#include "engine/core/qf3d_hooks.h"
#include "engine/core/rendobj.h"

StandardSortListClass::~StandardSortListClass() {
  for (MultiLinkListClass& list : Lists)
    while (MultiLinkObjectClass* obj = list.Remove_Head()) static_cast<RenderObjClass*>(obj)->Release_Ref();
}

void StandardSortListClass::Add_To_List(RenderObjClass* obj, unsigned level) {
  if (obj == nullptr || level < 1 || level > MAX_SORT_LEVEL) return;
  // The reference depends on the list accepting the entry; otherwise no later removal would
  // release it.
  if (Lists[level].Add_Tail(obj, false)) obj->Add_Ref();
}

void StandardSortListClass::Render_And_Clear(RenderContextClass& context) {
  for (unsigned level = MAX_SORT_LEVEL; level >= 1; --level) {
    bool drawn = false;
    while (MultiLinkObjectClass* head = Lists[level].Remove_Head()) {
      RenderObjClass* obj = static_cast<RenderObjClass*>(head);
      if (RenderHookClass* hook = obj->Get_Render_Hook()) {
        if (hook->Pre_Render(obj, context)) {
          obj->Render(context);
          drawn = true;
        }
        // Runs even when Pre_Render refused the drawing.
        hook->Post_Render(obj, context);
      } else {
        obj->Render(context);
        drawn = true;
      }
      // Released last, because the queue's reference may be the final one and the hook still uses
      // the object.
      obj->Release_Ref();
    }
    if (drawn && QF3DHooks.Mesh_Renderer_Flush) QF3DHooks.Mesh_Renderer_Flush();
  }
}

int StandardSortListClass::Count(unsigned level) const {
  if (level > MAX_SORT_LEVEL) return 0;
  int n = 0;
  for (MultiListIteratorClass it(Lists[level]); !it.Is_Done(); it.Next()) ++n;
  return n;
}
