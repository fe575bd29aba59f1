#pragma once
// The item property model: everything the client shows about one item (name, icon, the line under the
// name, the description, its numbers, the requirements, its maker, effects, restrictions and the
// switches the player can set) is a list of small immutable property objects. The builder
// (item_property_builder.h) makes them in a fixed order and hands each to a consumer at once; a consumer
// sorts them by kind with a visitor.
//
//   kinds        base                          Accept calls
//   options      ClientItemPropertyOption      Visit_Option      (a switch: Get_State, Set_State)
//   specials     ClientItemPropertySpecial     Visit_Special     (a line of segments, Is_Usable)
//   attributes   ClientItemPropertyAttribute   Visit_Attribute   (label, value text, units)
//   header kinds (item_property_classes.h)     Visit_Name, _Category, _Icon, _Type, _Description
//
// Properties are reference counted (created with one reference, held through RefPtr) and live on the
// main thread. A failed creation gives null; consumers accept null (reported "!property").

#include <cstdint>
#include <string>
#include <vector>

#include "Qflib/ref_ptr.h"
#include "Qflib/refcount.h"

class ClientItemPropertyVisitor;

class ClientItemProperty : public RefCountedClass {
 public:
  ~ClientItemProperty() override = default;
  virtual int32_t Get_Group() const { return 0; }
  virtual std::string Get_Tooltip() const = 0;
  virtual void Accept(ClientItemPropertyVisitor& visitor);

 protected:
  ClientItemProperty() = default;
};

class ClientItemPropertyOption : public ClientItemProperty {
 public:
  int32_t Get_Group() const override { return Group; }
  std::string Get_Tooltip() const override { return Tooltip; }
  void Accept(ClientItemPropertyVisitor& visitor) override;
  virtual bool Get_State() const = 0;
  // Asks for the new state (the change shows once the server's data carries it).
  virtual void Set_State(bool on) = 0;

  int32_t Get_Sort_Order() const { return SortOrder; }
  const std::string& Get_Label() const { return Label; }

 protected:
  ClientItemPropertyOption(int32_t sort_order, std::string label, std::string tooltip, int32_t group)
      : SortOrder(sort_order), Label(std::move(label)), Tooltip(std::move(tooltip)), Group(group) {}

  const int32_t SortOrder;
  const std::string Label;
  const std::string Tooltip;
  const int32_t Group;
};

// One piece of a special's label; a bold segment uses the bold variant of the font.
struct ClientItemPropertyTextSegment {
  std::string Text;
  bool Bold = false;
  bool operator==(const ClientItemPropertyTextSegment& o) const { return Text == o.Text && Bold == o.Bold; }
};

class ClientItemPropertySpecial : public ClientItemProperty {
 public:
  int32_t Get_Group() const override { return Group; }
  std::string Get_Tooltip() const override { return Tooltip; }
  void Accept(ClientItemPropertyVisitor& visitor) override;
  virtual std::vector<ClientItemPropertyTextSegment> Get_Label_Segments() const = 0;
  // False when the player does not meet what this line demands.
  virtual bool Is_Usable() const = 0;

  int32_t Get_Sort_Order() const { return SortOrder; }
  int32_t Get_Comparison() const { return Comparison; }
  // The segments joined, for reading a line as a whole.
  std::string Get_Label_Text() const;

 protected:
  ClientItemPropertySpecial(int32_t sort_order, std::string tooltip, int32_t group, int32_t comparison)
      : SortOrder(sort_order), Tooltip(std::move(tooltip)), Group(group), Comparison(comparison) {}

  const int32_t SortOrder;
  const std::string Tooltip;
  const int32_t Group;
  const int32_t Comparison;
};

// Comparison classes of instance against template: worse, equal (or not compared), better.
enum : int32_t { ITEM_COMPARE_WORSE = 0, ITEM_COMPARE_EQUAL = 1, ITEM_COMPARE_BETTER = 2 };

class ClientItemPropertyAttribute : public ClientItemProperty {
 public:
  int32_t Get_Group() const override { return Group; }
  std::string Get_Tooltip() const override { return Tooltip; }
  void Accept(ClientItemPropertyVisitor& visitor) override;
  virtual std::string Get_Value_Text() const = 0;

  int32_t Get_Sort_Order() const { return SortOrder; }
  const std::string& Get_Label() const { return Label; }
  const std::string& Get_Units() const { return Units; }
  int32_t Get_Comparison() const { return Comparison; }

 protected:
  ClientItemPropertyAttribute(int32_t sort_order, std::string label, std::string units, std::string tooltip,
                              int32_t group, int32_t comparison)
      : SortOrder(sort_order),
        Label(std::move(label)),
        Units(std::move(units)),
        Tooltip(std::move(tooltip)),
        Group(group),
        Comparison(comparison) {}

  const int32_t SortOrder;
  const std::string Label;
  const std::string Units;
  const std::string Tooltip;
  const int32_t Group;
  const int32_t Comparison;
};

class ClientItemPropertyName;
class ClientItemPropertyCategory;
class ClientItemPropertyIcon;
class ClientItemPropertyType;
class ClientItemPropertyDescription;

// Every operation but Visit_Property passes the property on to Visit_Property, which does nothing.
class ClientItemPropertyVisitor {
 public:
  virtual void Visit_Option(ClientItemPropertyOption& property);
  virtual void Visit_Special(ClientItemPropertySpecial& property);
  virtual void Visit_Attribute(ClientItemPropertyAttribute& property);
  virtual void Visit_Description(ClientItemPropertyDescription& property);
  virtual void Visit_Type(ClientItemPropertyType& property);
  virtual void Visit_Category(ClientItemPropertyCategory& property);
  virtual void Visit_Icon(ClientItemPropertyIcon& property);
  virtual void Visit_Name(ClientItemPropertyName& property);
  virtual void Visit_Property(ClientItemProperty& property);

 protected:
  ~ClientItemPropertyVisitor() = default;
};

// Receives the properties of one build. Add_Property gets its own reference (by value) and may keep it.
class ClientItemPropertyConsumer {
 public:
  virtual void Reset() = 0;
  // Must accept null (the result of a failed creation).
  virtual void Add_Property(RefPtr<ClientItemProperty> property) = 0;

 protected:
  ~ClientItemPropertyConsumer() = default;
};

// Orders by sort order; a null left side is never less (FAIL_IF "!lhs"), a null right side makes a
// non-null left one less (FAIL_IF "!rhs").
bool operator<(const RefPtr<ClientItemPropertyOption>& lhs, const RefPtr<ClientItemPropertyOption>& rhs);
bool operator<(const RefPtr<ClientItemPropertySpecial>& lhs, const RefPtr<ClientItemPropertySpecial>& rhs);
bool operator<(const RefPtr<ClientItemPropertyAttribute>& lhs, const RefPtr<ClientItemPropertyAttribute>& rhs);
