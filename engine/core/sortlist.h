#pragma once
// Static sort lists: render objects queued by sort level and drawn after the scene, highest level
// first. The standard list keeps one list per level 1..32; level 0 and levels beyond 32 are not
// queued. The list holds a reference on each queued entry (the same object may be queued twice).

#include "Qflib/multilist.h"

class RenderContextClass;
class RenderObjClass;

class StaticSortListClass {
 public:
  virtual ~StaticSortListClass() = default;
  virtual void Add_To_List(RenderObjClass* obj, unsigned level) = 0;
  virtual void Render_And_Clear(RenderContextClass& context) = 0;
};

class StandardSortListClass : public StaticSortListClass {
 public:
  static constexpr unsigned MAX_SORT_LEVEL = 32;

  StandardSortListClass() = default;
  ~StandardSortListClass() override;

  void Add_To_List(RenderObjClass* obj, unsigned level) override;
  // From level 32 down to 1: takes each object off, renders it as the scene does, releases it; the
  // mesh renderer is flushed after each level in which something was drawn.
  void Render_And_Clear(RenderContextClass& context) override;

  int Count(unsigned level) const;

 private:
  MultiLinkListClass Lists[MAX_SORT_LEVEL + 1];
};
