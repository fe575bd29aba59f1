#pragma once
// Replicated arrays: containers created with a fixed number of elements named "0", "1", ... so that
// both ends number them alike. DeltaArrayClass<T> holds typed leaves, DeltaItemArrayClass<T> nodes of
// class T (records, strings). The array creates its elements and destroys them, in index order.

#include <memory>
#include <string>
#include <vector>

#include "app/shared/auxdata/delta.h"
#include "app/shared/auxdata/delta_template.h"

template <class T>
class DeltaArrayClass : public DeltaContainerClass {
 public:
  using Element = DeltaTemplateClass<T>;

  DeltaArrayClass(const char* name, int count, const T& value = DeltaValueTraits<T>::Default())
      : DeltaContainerClass(name) {
    TypeId = Type_Id();
    for (int i = 0; i < count; ++i) {
      Elements.push_back(std::make_unique<Element>(std::to_string(i).c_str(), value));
      Add_Child(Elements.back().get());
    }
  }
  ~DeltaArrayClass() override {
    for (auto& element : Elements) element.reset();
  }

  static int32_t Type_Id() {
    static const int32_t id = Next_Delta_Type_Id();
    return id;
  }

  int Get_Count() const { return static_cast<int>(Elements.size()); }
  Element* Get_Element(int i) const { return (i >= 0 && i < Get_Count()) ? Elements[i].get() : nullptr; }

 private:
  std::vector<std::unique_ptr<Element>> Elements;
};

template <class T>
class DeltaItemArrayClass : public DeltaContainerClass {
 public:
  DeltaItemArrayClass(const char* name, int count) : DeltaContainerClass(name) {
    TypeId = Type_Id();
    for (int i = 0; i < count; ++i) {
      Elements.push_back(std::make_unique<T>(std::to_string(i).c_str()));
      Add_Child(Elements.back().get());
    }
  }
  ~DeltaItemArrayClass() override {
    for (auto& element : Elements) element.reset();
  }

  static int32_t Type_Id() {
    static const int32_t id = Next_Delta_Type_Id();
    return id;
  }

  int Get_Count() const { return static_cast<int>(Elements.size()); }
  T* Get_Element(int i) const { return (i >= 0 && i < Get_Count()) ? Elements[i].get() : nullptr; }

 protected:
  std::vector<std::unique_ptr<T>> Elements;
};
