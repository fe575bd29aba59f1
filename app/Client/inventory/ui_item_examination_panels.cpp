/*
 * Holds the panels of the item window, the rows inside them and the router that fills them. The
 * router is a visitor: Add_Property lets a property call back the visit for its own kind, which
 * stores it in a list panel or passes it straight to the title or description. Show then turns
 * stored properties into row objects, and Clear drops rows and properties together. Rows register
 * tooltip gadgets with the window's gadget collection and take them out again in their
 * destructors, so the collection must outlive the rows. Ticking an option writes directly into the
 * shared property object.
 */
#include "app/Client/inventory/ui_item_examination_panels.h"

#include <algorithm>

#include "app/Client/interface/signal_map.h"
#include "app/Client/inventory/ui_item_examination_title.h"
#include "app/Client/item/item_property_classes.h"
#include "base/report/debug_report.h"
#include "engine/core/rendobj.h"

namespace {

// A text element appended to a container; a missing entry is reported and skipped.
void Append_Text(StackDynamicWindow& container, const char* entry, const std::string& text, int flags) {
  RefPtr<DynamicTextWindow> element = Create_Text_Window(entry, text.c_str(), flags);
  if (!element) {
    Fail_If_Reported("!text", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  container.Append(RefPtr<DynamicWindowBase>(element.Peek()));
}

// The tooltip gadget of a row, or null when the property has no tooltip.
GadgetClass* Add_Tooltip_Gadget(DynamicWindowBase* row, const ClientItemProperty& property,
                                GadgetCollectionInterface* collection, int sort_offset, bool quick, const char* name) {
  const std::string text = property.Get_Tooltip();
  // A property without a tooltip gets no gadget; the rows keep the null and Remove_Tooltip_Gadget
  // accepts it.
  if (text.empty() || collection == nullptr) return nullptr;
  auto* gadget = new DynamicElementGadget(row);
  gadget->Set_Tool_Tip_Text(text.c_str());
  if (quick) gadget->Set_State_Bits(GADGET_STATE_QUICK_TOOLTIP, true);
  if (name != nullptr) gadget->Set_Name(name);
  // The id comes from the collection itself, so that rows created and destroyed over time need not
  // manage numbers of their own.
  collection->Add_Gadget(gadget, collection->Next_ID(), sort_offset);
  return gadget;
}

void Remove_Tooltip_Gadget(GadgetClass*& gadget, GadgetCollectionInterface* collection) {
  if (gadget == nullptr) return;
  // Taken out of the collection before it is destroyed, so the collection is not left pointing at
  // a dead gadget. The reference parameter lets the caller's pointer be nulled too, which makes a
  // second call harmless.
  if (collection != nullptr) collection->Remove_Gadget(gadget);
  Destroy_Gadget(gadget);
  gadget = nullptr;
}

// Sorts by ascending sort order (the order of equal ones is not kept).
template <class T>
void Sort_Stored(std::vector<RefPtr<T>>& stored) {
  std::sort(stored.begin(), stored.end(), [](const RefPtr<T>& a, const RefPtr<T>& b) { return a < b; });
}

}  // namespace

// ---- element gadget ----

DynamicElementGadget::DynamicElementGadget(DynamicWindowBase* element) : GadgetClass(0x55), Element(element) {}

bool DynamicElementGadget::Hit_Test(float x, float y) {
  // An element that is not in a scene is not on screen and cannot be hit, whatever its last box
  // was.
  if (Element == nullptr || Element->Peek_Scene() == nullptr) return false;
  // Converts screen fractions, with y running down, to the layout's 640 by 480 space, with its
  // origin in the middle and y running up. For example x 0.75 and y 0.25 give 160 and 120. Extents
  // are half sizes, and a point exactly on the edge counts as inside.
  const float px = x * 640.0f - 320.0f;
  const float py = 240.0f - y * 480.0f;
  const DynamicWindowBox box = Element->Get_Bounding_Box();
  return px >= box.Center.x - box.Extent.x && px <= box.Center.x + box.Extent.x && py >= box.Center.y - box.Extent.y &&
         py <= box.Center.y + box.Extent.y;
}

void DynamicElementGadget::Get_Bounding_Box(float centre[3], float extent[3]) const {
  centre[0] = centre[1] = centre[2] = 0.0f;
  extent[0] = extent[1] = extent[2] = 0.0f;
  if (Element == nullptr) return;
  const DynamicWindowBox box = Element->Get_Bounding_Box();
  // The inverse of the conversion in Hit_Test: a centre of 160, 120 becomes 0.75, 0.25. The two
  // must change together, or the reported box and the clickable area drift apart.
  centre[0] = (box.Center.x + 320.0f) / 640.0f;
  centre[1] = (240.0f - box.Center.y) / 480.0f;
  // Extents are lengths, so they are scaled but neither shifted nor flipped: a half width of 64
  // becomes 0.1. Depth stays 0.
  extent[0] = box.Extent.x / 640.0f;
  extent[1] = box.Extent.y / 480.0f;
}

RenderObjClass* DynamicElementGadget::Get_Render_Object() { return Get_Render_Object(nullptr); }

RenderObjClass* DynamicElementGadget::Get_Render_Object(Vector3* position) {
  // With the flag clear, the caller's position is left unwritten. With it set, position is written
  // even when there is no render object, as zeros.
  if ((ObjectState & REPORTS_POSITION) == 0) return nullptr;
  // The cast yields null both for a null element and for one that is not a render object leaf,
  // such as a row container, so one test below covers both.
  auto* leaf = dynamic_cast<DynamicRenderObjectWindow*>(Element);
  RenderObjClass* object = leaf != nullptr ? leaf->Peek_Render_Object() : nullptr;
  if (position != nullptr) *position = object != nullptr ? object->Get_Position() : Vector3(0, 0, 0);
  return object;
}

std::string Special_Segment_Entry(bool bold, bool usable) {
  // The suffix order is part of the entry name: a bold segment of an unusable special gives
  // SPECIALS00_IEI00_BOLD_UNUSABLE. Each of the four combinations needs its entry in the font
  // file, or Append_Text reports it and leaves the segment out.
  std::string entry = "SPECIALS00_IEI00";
  if (bold) entry += "_BOLD";
  if (!usable) entry += "_UNUSABLE";
  return entry;
}

// ---- rows ----

ItemAttributeObject::ItemAttributeObject(ClientItemPropertyAttribute& attribute, GadgetCollectionInterface* collection)
    : HorizontalDynamicWindow(DWF_EXPAND_X | DWF_EXPAND_Y), Collection(collection) {
  Append_Text(*this, "ATTRIBUTE00_IEI00", attribute.Get_Label(), DWF_EXPAND_X | DWF_ALIGN_LEFT);
  auto value = RefPtr<HorizontalDynamicWindow>::Adopt(new HorizontalDynamicWindow(0));
  // Value and unit share a box at least 65 wide, while the label expands into the rest. This keeps
  // the values of different rows in one column as long as they fit that width.
  value->Set_Min_Size(Vector2(65.0f, 0.0f));
  // The added space is the only gap between value and unit, since they are separate text elements
  // with separate entries: a value of 12 is laid out as "12 " followed by its unit.
  Append_Text(*value, "ATTRIBUTE00_VAR_IEI00", attribute.Get_Value_Text() + " ", DWF_ALIGN_LEFT);
  Append_Text(*value, "ATT00_UNIT_IEI00", attribute.Get_Units(), DWF_ALIGN_LEFT);
  Append(RefPtr<DynamicWindowBase>(value.Peek()));
  TooltipGadget = Add_Tooltip_Gadget(this, attribute, Collection, -2, true, nullptr);
}

ItemAttributeObject::~ItemAttributeObject() {
  // The gadget holds a bare pointer to this row, so it has to go before the row does.
  Remove_Tooltip_Gadget(TooltipGadget, Collection);
  Clear_Children(true);
}

ItemSpecialObject::ItemSpecialObject(ClientItemPropertySpecial& special, GadgetCollectionInterface* collection)
    : HorizontalDynamicWindow(DWF_ALIGN_LEFT), Collection(collection) {
  // Usability belongs to the whole special while boldness belongs to a segment, so one row can mix
  // two entries but not usable and unusable ones.
  const bool usable = special.Is_Usable();
  for (const ClientItemPropertyTextSegment& segment : special.Get_Label_Segments()) {
    SegmentEntries.push_back(Special_Segment_Entry(segment.Bold, usable));
    Append_Text(*this, SegmentEntries.back().c_str(), segment.Text, DWF_ALIGN_BOTTOM | DWF_ALIGN_LEFT);
  }
  TooltipGadget = Add_Tooltip_Gadget(this, special, Collection, -2, true, nullptr);
}

ItemSpecialObject::~ItemSpecialObject() {
  Remove_Tooltip_Gadget(TooltipGadget, Collection);
  Clear_Children(true);
}

ItemOptionObject::ItemOptionObject(const RefPtr<ClientItemPropertyOption>& option, GadgetCollectionInterface* collection)
    : HorizontalDynamicWindow(DWF_EXPAND_X | DWF_EXPAND_Y), Option(option), Collection(collection) {
  Toggle = Create_Toggle_Window({"if_check_off.tga", "if_check_on.tga"}, Vector2(16.0f, 16.0f), Collection, 0);
  if (Toggle) {
    Toggle->Set_Min_Size(Vector2(24.0f, 0.0f));
    // The state is set before the signal is connected, so showing the property's current value is
    // not taken for a click by the player. A missing option shows as unticked.
    Toggle->Set_State(Option && Option->Get_State() ? 1 : 0);
    Get_Signal_Map().Connect<ToggleButtonDynamicWindow>(Toggle.Peek(), this, &ItemOptionObject::On_Toggle);
    // Remembers that the connection was made, because the toggle can fail to be created and the
    // destructor must then not disconnect.
    Connected = true;
    Append(RefPtr<DynamicWindowBase>(Toggle.Peek()));
  } else {
    Fail_If_Reported("!Toggle", TESS_SOURCE_NAME, __LINE__);
  }
  Append_Text(*this, "OPTION00_IEI00", Option ? Option->Get_Label() : std::string(), DWF_EXPAND_X | DWF_ALIGN_LEFT);
  if (Option) TooltipGadget = Add_Tooltip_Gadget(this, *Option, Collection, -1, false, "ItemOptionObject");
}

ItemOptionObject::~ItemOptionObject() {
  // Disconnects while Toggle still holds the sender, since sender, receiver and method together
  // name the connection. Left in place, a later toggle event could reach a destroyed row.
  if (Connected) Get_Signal_Map().Disconnect<ToggleButtonDynamicWindow>(Toggle.Peek(), this, &ItemOptionObject::On_Toggle);
  Remove_Tooltip_Gadget(TooltipGadget, Collection);
  Clear_Children(true);
  Toggle = nullptr;
  Option = nullptr;
}

void ItemOptionObject::On_Toggle(ToggleButtonStateEvent* event, ToggleButtonDynamicWindow* /*sender*/) {
  if (event == nullptr) {
    Fail_If_Reported("!event", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  if (!Option) {
    Fail_If_Reported("!Option", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  // The row shares this object with the panel's stored list, so the new state is in the property
  // at once and nothing has to be copied back when the window closes.
  Option->Set_State(event->State != 0);
}

// ---- panels ----

ItemExaminationAttributes::ItemExaminationAttributes(GadgetCollectionInterface* collection)
    : DynamicBackgroundWindow("ITEM_EXAMINATION_ATTRIBUTES", DWF_EXPAND_X | DWF_EXPAND_Y), Collection(collection) {
  auto contents = RefPtr<VerticalDynamicWindow>::Adopt(new VerticalDynamicWindow(DWF_EXPAND_X | DWF_EXPAND_Y));
  contents->Set_Min_Size(Vector2(120.0f, 40.0f));
  Append_Text(*contents, "ATTRIBUTES_IEI00", "Attributes", DWF_EXPAND_X | DWF_EXPAND_Y);
  // Rows go into this inner list and not beside the heading, so Clear can remove them without
  // rebuilding the heading.
  List = RefPtr<VerticalDynamicWindow>::Adopt(new VerticalDynamicWindow(DWF_EXPAND_X | DWF_EXPAND_Y));
  contents->Append(RefPtr<DynamicWindowBase>(List.Peek()));
  Set_Contents(RefPtr<DynamicWindowBase>(contents.Peek()));
}

ItemExaminationAttributes::~ItemExaminationAttributes() {
  List->Clear_Children(true);
  Clear_Children(true);
  Stored.clear();
}

void ItemExaminationAttributes::Add_Attribute(const RefPtr<ClientItemPropertyAttribute>& property) {
  Stored.push_back(property);
}

void ItemExaminationAttributes::Show() {
  Sort_Stored(Stored);
  // Rows are added to the list without emptying it first, so Clear must come between two builds.
  // With three attributes built twice and no Clear, Stored would hold six and the list 3 + 6 = 9
  // rows.
  for (const RefPtr<ClientItemPropertyAttribute>& property : Stored) {
    if (!property) continue;
    List->Append(RefPtr<DynamicWindowBase>::Adopt(new ItemAttributeObject(*property, Collection)));
  }
}

void ItemExaminationAttributes::Clear() {
  // Destroying the rows also withdraws their tooltip gadgets from the window.
  List->Clear_Children(true);
  Stored.clear();
}

ItemExaminationSpecials::ItemExaminationSpecials(GadgetCollectionInterface* collection)
    : DynamicBackgroundWindow("ITEM_EXAMINATION_SPECIALS", DWF_EXPAND_X | DWF_EXPAND_Y), Collection(collection) {
  auto contents = RefPtr<VerticalDynamicWindow>::Adopt(new VerticalDynamicWindow(DWF_EXPAND_X | DWF_EXPAND_Y));
  Append_Text(*contents, "SPECIALS_IEI00", "Specials", 0);
  List = RefPtr<VerticalDynamicWindow>::Adopt(new VerticalDynamicWindow(DWF_EXPAND_X | DWF_EXPAND_Y | DWF_ALIGN_LEFT));
  contents->Append(RefPtr<DynamicWindowBase>(List.Peek()));
  Set_Contents(RefPtr<DynamicWindowBase>(contents.Peek()));
}

ItemExaminationSpecials::~ItemExaminationSpecials() {
  List->Clear_Children(true);
  Clear_Children(true);
  Stored.clear();
}

void ItemExaminationSpecials::Add_Special(const RefPtr<ClientItemPropertySpecial>& property) { Stored.push_back(property); }

void ItemExaminationSpecials::Show() {
  Sort_Stored(Stored);
  for (const RefPtr<ClientItemPropertySpecial>& property : Stored) {
    if (!property) continue;
    // The row copies the label segments into text elements while it is constructed, so later
    // changes to the property do not show until the rows are built again.
    List->Append(RefPtr<DynamicWindowBase>::Adopt(new ItemSpecialObject(*property, Collection)));
  }
}

void ItemExaminationSpecials::Clear() {
  List->Clear_Children(true);
  Stored.clear();
}

ItemExaminationOptions::ItemExaminationOptions(GadgetCollectionInterface* collection)
    : VerticalDynamicWindow(DWF_EXPAND_X | DWF_ALIGN_BOTTOM), Collection(collection) {
  // The frame with its heading is prepared here but not attached to this panel; Show does that
  // when there is something to list.
  Frame = RefPtr<DynamicBackgroundWindow>::Adopt(new DynamicBackgroundWindow("ITEM_EXAMINATION_OPTIONS", DWF_EXPAND_X));
  auto contents = RefPtr<VerticalDynamicWindow>::Adopt(new VerticalDynamicWindow(DWF_EXPAND_X | DWF_EXPAND_Y));
  Append_Text(*contents, "OPTIONS_IEI00", "Options", 0);
  List = RefPtr<VerticalDynamicWindow>::Adopt(new VerticalDynamicWindow(DWF_EXPAND_X | DWF_EXPAND_Y));
  contents->Append(RefPtr<DynamicWindowBase>(List.Peek()));
  Frame->Set_Contents(RefPtr<DynamicWindowBase>(contents.Peek()));
}

ItemExaminationOptions::~ItemExaminationOptions() {
  List->Clear_Children(true);
  // Detaches the frame from this panel while the Frame member still holds it, so its own children
  // can be cleared on the next line.
  Clear_Children(false);
  Frame->Clear_Children(true);
  Frame = nullptr;
  Stored.clear();
}

void ItemExaminationOptions::Add_Option(const RefPtr<ClientItemPropertyOption>& property) { Stored.push_back(property); }

void ItemExaminationOptions::Show() {
  // Without options the frame stays unattached, so neither its background nor its heading appears.
  if (Stored.empty()) return;
  Append(RefPtr<DynamicWindowBase>(Frame.Peek()));
  Sort_Stored(Stored);
  for (const RefPtr<ClientItemPropertyOption>& property : Stored) {
    if (!property) continue;
    // Unlike the other rows, this one receives the reference-counted pointer, because it must
    // write to the property after Show has returned.
    List->Append(RefPtr<DynamicWindowBase>::Adopt(new ItemOptionObject(property, Collection)));
  }
}

void ItemExaminationOptions::Clear() {
  List->Clear_Children(true);
  // Takes the frame out again but keeps it in the Frame member for reuse. If it stayed attached,
  // the next Show would append the same frame a second time.
  Clear_Children(false);
  Stored.clear();
}

ItemExaminationDescription::ItemExaminationDescription()
    : DynamicBackgroundWindow("ITEM_EXAMINATION_DESCRIPTION", DWF_EXPAND_X | DWF_EXPAND_Y | DWF_ALIGN_LEFT) {
  Text_Element = Create_Multi_Line_Text_Window("DETAILS00_IEI00", Vector2(150.0f, 60.0f),
                                               DWF_EXPAND_X | DWF_EXPAND_Y | DWF_ALIGN_LEFT | DWF_ALIGN_TOP);
  if (Text_Element) Set_Contents(RefPtr<DynamicWindowBase>(Text_Element.Peek()));
  else Fail_If_Reported("!Text_Element", TESS_SOURCE_NAME, __LINE__);
}

ItemExaminationDescription::~ItemExaminationDescription() {
  Clear_Children(true);
  Text_Element = nullptr;
}

void ItemExaminationDescription::Set_Text(const std::string& text) {
  // Unchanged text skips the layout. From a different text, setting A, A and then B raises
  // Layout_Count by two.
  if (text == Current_Text) return;
  Current_Text = text;
  ++Layout_Count;
  if (!Text_Element) return;
  // Returns the element to the constructor's minimum size before the new text goes in.
  Text_Element->Set_Min_Size(Vector2(150.0f, 60.0f));
  Text_Element->Set_Text(Current_Text.c_str());
}

// ---- router ----

ItemExaminationPropertyRouter::ItemExaminationPropertyRouter(ItemExaminationTitle* title,
                                                             ItemExaminationAttributes* attributes,
                                                             ItemExaminationSpecials* specials,
                                                             ItemExaminationOptions* options,
                                                             ItemExaminationDescription* description)
    : Title(title), Attributes(attributes), Specials(specials), Options(options), Description(description) {
  // A missing target is asserted once here; the visits below still test their pointers and drop
  // properties that have nowhere to go.
  if (Title == nullptr || Attributes == nullptr || Specials == nullptr || Options == nullptr || Description == nullptr)
    G_Assert_Failed("0 != Referent", TESS_SOURCE_NAME, __LINE__);
}

void ItemExaminationPropertyRouter::Reset() {
  // The three list panels are left alone here; the window empties them through their own Clear
  // when it closes.
  if (Title != nullptr) Title->Clear();
  if (Description != nullptr) Description->Clear();
}

void ItemExaminationPropertyRouter::Add_Property(RefPtr<ClientItemProperty> property) {
  if (!property) {
    Fail_If_Reported("!property", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  // Double dispatch: the property picks the visit that matches its class, so no type test is
  // needed here. The by-value parameter holds a reference for the length of the call.
  property->Accept(*this);
}

void ItemExaminationPropertyRouter::Visit_Option(ClientItemPropertyOption& property) {
  // A new counted pointer is made from the plain reference, so the panel keeps the property alive
  // after the builder has let go of it.
  if (Options != nullptr) Options->Add_Option(RefPtr<ClientItemPropertyOption>(&property));
}

void ItemExaminationPropertyRouter::Visit_Special(ClientItemPropertySpecial& property) {
  if (Specials != nullptr) Specials->Add_Special(RefPtr<ClientItemPropertySpecial>(&property));
}

void ItemExaminationPropertyRouter::Visit_Attribute(ClientItemPropertyAttribute& property) {
  if (Attributes != nullptr) Attributes->Add_Attribute(RefPtr<ClientItemPropertyAttribute>(&property));
}

void ItemExaminationPropertyRouter::Visit_Description(ClientItemPropertyDescription& property) {
  // Takes effect immediately, so if a build delivers two descriptions the later one replaces the
  // earlier.
  if (Description != nullptr) Description->Set_Text(property.Get_Text());
}

void ItemExaminationPropertyRouter::Visit_Type(ClientItemPropertyType& property) {
  if (Title != nullptr) Title->Set_Type(property);
}

// Categories are accepted and put into no panel by this router.
void ItemExaminationPropertyRouter::Visit_Category(ClientItemPropertyCategory& /*property*/) {}

void ItemExaminationPropertyRouter::Visit_Icon(ClientItemPropertyIcon& property) {
  if (Title != nullptr) Title->Set_Icon(property);
}

void ItemExaminationPropertyRouter::Visit_Name(ClientItemPropertyName& property) {
  if (Title != nullptr) Title->Set_Name(property);
}

void ItemExaminationPropertyRouter::Visit_Property(ClientItemProperty& /*property*/) {
  // Reached by a property that was dispatched to the general visit. A new kind of property
  // therefore needs its own visit here before a builder may send it.
  G_Assert_Failed("0", "ui_item_examination_property_router", __LINE__);
}
