#pragma once
// The four panels of the item examination window and the router that fills them.
//
//   builder --Add_Property--> router --visitor--> title (name, icon, type line)
//                                               |-> description (text at once)
//                                               |-> attributes / specials / options (stored only)
//   window: Show (attributes, specials, options) sorts each stored list by sort order and builds rows.
//
// The attribute and special panels always show their header ("Attributes", "Specials"); the options panel
// shows its frame only when the item has at least one option. Every row whose property has a tooltip puts
// an element gadget over itself in the window's gadget collection, so the tooltip shows when the pointer
// rests on it. Rows are built while the window is inactive and released on its deactivation (Clear).
//
// The text entries come from "FA_IEI00.INI": "ATTRIBUTES_IEI00", "SPECIALS_IEI00", "OPTIONS_IEI00",
// "ATTRIBUTE00_IEI00", "ATTRIBUTE00_VAR_IEI00", "ATT00_UNIT_IEI00", "OPTION00_IEI00", "DETAILS00_IEI00"
// and "SPECIALS00_IEI00" with "_BOLD" and/or "_UNUSABLE" appended. Main thread only.

#include <string>
#include <vector>

#include "Qflib/ref_ptr.h"
#include "app/Client/interface/dynawin.h"
#include "app/Client/interface/dynawin_elements.h"
#include "app/Client/interface/gadget.h"
#include "app/Client/item/item_property.h"

class ItemExaminationTitle;

// A gadget over the rectangle of one dynamic-window element (tooltips of the examination rows, the
// close icon). With its position bit set it reports the element's render object and that object's
// position (what a highlight of the gadget draws over); without it, none.
class DynamicElementGadget : public GadgetClass {
 public:
  enum : uint8_t { REPORTS_POSITION = 0x08 };

  explicit DynamicElementGadget(DynamicWindowBase* element);
  bool Hit_Test(float x, float y) override;
  void Get_Bounding_Box(float centre[3], float extent[3]) const override;
  RenderObjClass* Get_Render_Object() override;
  RenderObjClass* Get_Render_Object(Vector3* position);
  DynamicWindowBase* Peek_Element() const { return Element; }
  void Set_Reports_Position(bool on) { ObjectState = on ? (ObjectState | REPORTS_POSITION) : (ObjectState & ~REPORTS_POSITION); }
  uint8_t Get_Object_State() const { return ObjectState; }

 private:
  DynamicWindowBase* Element;  // the row that owns the gadget
  uint8_t ObjectState = 0;
};

// The special's text entry for one segment: "SPECIALS00_IEI00" [+ "_BOLD"] [+ "_UNUSABLE"].
std::string Special_Segment_Entry(bool bold, bool usable);

class ItemAttributeObject : public HorizontalDynamicWindow {
 public:
  ItemAttributeObject(ClientItemPropertyAttribute& attribute, GadgetCollectionInterface* collection);
  ~ItemAttributeObject() override;
  GadgetClass* Peek_Tooltip_Gadget() const { return TooltipGadget; }

 private:
  GadgetCollectionInterface* Collection;
  GadgetClass* TooltipGadget = nullptr;
};

class ItemSpecialObject : public HorizontalDynamicWindow {
 public:
  ItemSpecialObject(ClientItemPropertySpecial& special, GadgetCollectionInterface* collection);
  ~ItemSpecialObject() override;
  GadgetClass* Peek_Tooltip_Gadget() const { return TooltipGadget; }
  // The entry names of the segment texts, in order.
  const std::vector<std::string>& Get_Segment_Entries() const { return SegmentEntries; }

 private:
  GadgetCollectionInterface* Collection;
  GadgetClass* TooltipGadget = nullptr;
  std::vector<std::string> SegmentEntries;
};

class ItemOptionObject : public HorizontalDynamicWindow {
 public:
  ItemOptionObject(const RefPtr<ClientItemPropertyOption>& option, GadgetCollectionInterface* collection);
  ~ItemOptionObject() override;
  void On_Toggle(ToggleButtonStateEvent* event, ToggleButtonDynamicWindow* sender);
  ToggleButtonDynamicWindow* Peek_Toggle() const { return Toggle.Peek(); }
  GadgetClass* Peek_Tooltip_Gadget() const { return TooltipGadget; }

 private:
  RefPtr<ClientItemPropertyOption> Option;
  GadgetCollectionInterface* Collection;
  GadgetClass* TooltipGadget = nullptr;
  RefPtr<ToggleButtonDynamicWindow> Toggle;
  bool Connected = false;
};

class ItemExaminationAttributes : public DynamicBackgroundWindow {
 public:
  explicit ItemExaminationAttributes(GadgetCollectionInterface* collection);
  ~ItemExaminationAttributes() override;
  void Add_Attribute(const RefPtr<ClientItemPropertyAttribute>& property);
  void Show();
  void Clear();
  VerticalDynamicWindow* Peek_List() const { return List.Peek(); }
  size_t Get_Stored_Count() const { return Stored.size(); }

 private:
  GadgetCollectionInterface* Collection;
  std::vector<RefPtr<ClientItemPropertyAttribute>> Stored;
  RefPtr<VerticalDynamicWindow> List;
};

class ItemExaminationSpecials : public DynamicBackgroundWindow {
 public:
  explicit ItemExaminationSpecials(GadgetCollectionInterface* collection);
  ~ItemExaminationSpecials() override;
  void Add_Special(const RefPtr<ClientItemPropertySpecial>& property);
  void Show();
  void Clear();
  VerticalDynamicWindow* Peek_List() const { return List.Peek(); }
  size_t Get_Stored_Count() const { return Stored.size(); }

 private:
  GadgetCollectionInterface* Collection;
  std::vector<RefPtr<ClientItemPropertySpecial>> Stored;
  RefPtr<VerticalDynamicWindow> List;
};

class ItemExaminationOptions : public VerticalDynamicWindow {
 public:
  explicit ItemExaminationOptions(GadgetCollectionInterface* collection);
  ~ItemExaminationOptions() override;
  void Add_Option(const RefPtr<ClientItemPropertyOption>& property);
  void Show();
  void Clear();
  VerticalDynamicWindow* Peek_List() const { return List.Peek(); }
  DynamicBackgroundWindow* Peek_Frame() const { return Frame.Peek(); }
  // Whether the frame (and with it the "Options" header) is in the panel.
  bool Is_Frame_Shown() const { return Get_Child_Count() > 0; }

 private:
  GadgetCollectionInterface* Collection;
  std::vector<RefPtr<ClientItemPropertyOption>> Stored;
  RefPtr<DynamicBackgroundWindow> Frame;
  RefPtr<VerticalDynamicWindow> List;
};

class ItemExaminationDescription : public DynamicBackgroundWindow {
 public:
  ItemExaminationDescription();
  ~ItemExaminationDescription() override;
  void Set_Text(const std::string& text);
  void Clear() { Set_Text(std::string()); }
  const std::string& Get_Current_Text() const { return Current_Text; }
  DynamicMultiLineTextWindow* Peek_Text_Element() const { return Text_Element.Peek(); }
  // How often the text has been laid out anew.
  int Get_Layout_Count() const { return Layout_Count; }

 private:
  RefPtr<DynamicMultiLineTextWindow> Text_Element;
  std::string Current_Text;
  int Layout_Count = 0;
};

class ItemExaminationPropertyRouter : public ClientItemPropertyConsumer, public ClientItemPropertyVisitor {
 public:
  ItemExaminationPropertyRouter(ItemExaminationTitle* title, ItemExaminationAttributes* attributes,
                                ItemExaminationSpecials* specials, ItemExaminationOptions* options,
                                ItemExaminationDescription* description);
  virtual ~ItemExaminationPropertyRouter() = default;

  void Reset() override;
  void Add_Property(RefPtr<ClientItemProperty> property) override;

  void Visit_Option(ClientItemPropertyOption& property) override;
  void Visit_Special(ClientItemPropertySpecial& property) override;
  void Visit_Attribute(ClientItemPropertyAttribute& property) override;
  void Visit_Description(ClientItemPropertyDescription& property) override;
  void Visit_Type(ClientItemPropertyType& property) override;
  void Visit_Category(ClientItemPropertyCategory& property) override;
  void Visit_Icon(ClientItemPropertyIcon& property) override;
  void Visit_Name(ClientItemPropertyName& property) override;
  void Visit_Property(ClientItemProperty& property) override;

 private:
  ItemExaminationTitle* Title;
  ItemExaminationAttributes* Attributes;
  ItemExaminationSpecials* Specials;
  ItemExaminationOptions* Options;
  ItemExaminationDescription* Description;
};
