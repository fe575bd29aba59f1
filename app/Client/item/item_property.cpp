/*
 * Routes item properties to the visitor operation for their kind and orders them for display.
 * Accept picks the operation; a visitor that leaves it alone falls through to Visit_Property,
 * which ignores the property. The three comparison operators share one template that compares sort
 * orders and puts nulls last.
 */
#include "app/Client/item/item_property.h"

#include "app/Client/item/item_property_classes.h"
#include "base/report/debug_report.h"

// Each class needs its own Accept body, because the call must name the Visit operation that
// matches it; a subclass without an override is visited as its nearest base that has one.
void ClientItemProperty::Accept(ClientItemPropertyVisitor& visitor) { visitor.Visit_Property(*this); }
void ClientItemPropertyOption::Accept(ClientItemPropertyVisitor& visitor) { visitor.Visit_Option(*this); }
void ClientItemPropertySpecial::Accept(ClientItemPropertyVisitor& visitor) { visitor.Visit_Special(*this); }
void ClientItemPropertyAttribute::Accept(ClientItemPropertyVisitor& visitor) { visitor.Visit_Attribute(*this); }

std::string ClientItemPropertySpecial::Get_Label_Text() const {
  std::string text;
  for (const ClientItemPropertyTextSegment& segment : Get_Label_Segments()) text += segment.Text;
  return text;
}

void ClientItemPropertyVisitor::Visit_Option(ClientItemPropertyOption& property) { Visit_Property(property); }
void ClientItemPropertyVisitor::Visit_Special(ClientItemPropertySpecial& property) { Visit_Property(property); }
void ClientItemPropertyVisitor::Visit_Attribute(ClientItemPropertyAttribute& property) { Visit_Property(property); }
void ClientItemPropertyVisitor::Visit_Description(ClientItemPropertyDescription& property) { Visit_Property(property); }
void ClientItemPropertyVisitor::Visit_Type(ClientItemPropertyType& property) { Visit_Property(property); }
void ClientItemPropertyVisitor::Visit_Category(ClientItemPropertyCategory& property) { Visit_Property(property); }
void ClientItemPropertyVisitor::Visit_Icon(ClientItemPropertyIcon& property) { Visit_Property(property); }
void ClientItemPropertyVisitor::Visit_Name(ClientItemPropertyName& property) { Visit_Property(property); }
void ClientItemPropertyVisitor::Visit_Property(ClientItemProperty& /*property*/) {}

namespace {
template <class T>
bool Sort_Less(const RefPtr<T>& lhs, const RefPtr<T>& rhs) {
  // The left side is tested first, so two nulls are not less in either direction, as sorting
  // requires. Orders 3 and 5 make the first one less; with 6 and 6 neither is.
  if (lhs == nullptr) {
    Fail_If_Reported("!lhs", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (rhs == nullptr) {
    Fail_If_Reported("!rhs", TESS_SOURCE_NAME, __LINE__);
    return true;
  }
  return lhs->Get_Sort_Order() < rhs->Get_Sort_Order();
}
}  // namespace

bool operator<(const RefPtr<ClientItemPropertyOption>& lhs, const RefPtr<ClientItemPropertyOption>& rhs) {
  return Sort_Less(lhs, rhs);
}
bool operator<(const RefPtr<ClientItemPropertySpecial>& lhs, const RefPtr<ClientItemPropertySpecial>& rhs) {
  return Sort_Less(lhs, rhs);
}
bool operator<(const RefPtr<ClientItemPropertyAttribute>& lhs, const RefPtr<ClientItemPropertyAttribute>& rhs) {
  return Sort_Less(lhs, rhs);
}
