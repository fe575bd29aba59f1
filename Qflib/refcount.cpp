#include "Qflib/refcount.h"

#include "Qflib/ref_ptr.h"
#include "Qflib/widestring.h"
#include "base/report/debug_report.h"

void RefCountedClass::Destroy_Self() { delete this; }

RefCountedClass::~RefCountedClass() = default;

void RefCountedClass::Release_Ref() const {
  // A release without a reference would destroy the object a second time: report it and keep away.
  G_ASSERT(NumRefs > 0);
  if (NumRefs <= 0) return;
  if (--NumRefs == 0) const_cast<RefCountedClass*>(this)->Destroy_Self();
}

void RefPtr_Null_Dereference() {
  // The report names the holder's source, as every report of this module does.
  G_Assert_Failed("0 != Referent", "ref_ptr.h", 356);
  throw WideStringClass(u"Internal error: an empty object reference was used.");
}
