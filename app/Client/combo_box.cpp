/*
 * Runs a drop-down list over an animated model: a text field and an arrow open it, row gadgets
 * show a window of the items, and a slider moves that window. Gadget commands arrive in
 * Handle_Command, which changes the state or the selection, and Update then moves the opening
 * animation on each call until the list is fully open or closed. Rows are a view only:
 * FirstVisible, SelectedItem and OpenAmount decide what Refresh_Rows puts in them. The owner hears
 * of selections and of opening and closing through the two commands given at construction.
 * OpenCombo is shared by the boxes and names the one opened last.
 */
#include "app/Client/combo_box.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/Client/font_ini_loader.h"
#include "app/Client/font_sys.h"
#include "app/Client/gd_slider.h"
#include "base/report/debug_report.h"
#include "app/input/input.h"
#include "app/shared/ro_funcs.h"
#include "engine/core/assetmgr.h"
#include "engine/core/assetsub.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/math/aabox.h"

namespace {

constexpr const char* INI_NAME = "fc_combobox.ini";
constexpr const char* TEXT_ENTRY = "Combobox_Default";
constexpr const char* DEFAULT_MODEL = "Combo00";

ComboBoxClass* OpenCombo = nullptr;

const char* Model_Name(const char* name) { return name != nullptr && name[0] != '\0' ? name : DEFAULT_MODEL; }

// A missing model counts as x = 0, so the callers need no check of their own.
float Bone_X(RenderObjClass* model, const char* bone) {
  return model != nullptr ? model->Get_Bone_Transform(bone).Get_Translation().x : 0.0f;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rows.

ComboBoxRowGadget::ComboBoxRowGadget(RenderObjClass* parent, UIMeshClass* combo, int width, int bone)
    : SubObjectGadgetClass(nullptr, EVENT_MASK), Parent(parent), Combo(combo), Width(width), Bone(bone) {}

// Builds the row's text at its bone. The bone must already stand in its laid-out place, since the
// clip rectangle is computed here from the text's position.
void ComboBoxRowGadget::Create_Text() {
  auto* text = new FontSys(TEXT_ENTRY, nullptr, nullptr);
  Set_Render_Object(text);
  // The gadget's render object keeps the text alive from here on; Text is only a borrowed pointer.
  text->Release_Ref();
  Text = text;
  RenderObjClass* model = Combo != nullptr ? Combo->Peek_Render_Obj() : nullptr;
  if (model != nullptr) model->Attach_To_Bone(Text, Bone);
  const Vector3 p = Text->Get_Position();
  // Extent is half the box's size, so the clip rectangle below runs from p.y + HalfHeight at the
  // top to p.y - HalfHeight at the bottom.
  HalfHeight = Text->Get_Bounding_Box().Extent.y;
  Text->Set_Mouse_Over_Enabled(false);
  Text->Set_Clip_Rect(int(p.x), int(p.y + HalfHeight), int(p.x) + Width, int(p.y - HalfHeight));
}

// Tests the mouse against the row's width instead of the text's own outline, so short texts can be
// hit along the whole row. It also sets the highlight colour as a side effect.
bool ComboBoxRowGadget::Hit_Test(float x, float y) {
  if (Text == nullptr || Text->Is_Hidden() || !Text->Is_In_Scene() || !Is_Enabled()) return false;
  // The mouse comes in as 0 to 1 from the top left and is turned into a 640 by 480 space with its
  // origin in the middle and y upwards: (0.75, 0.25) becomes (160, 120).
  const int mx = int(x * 640.0f - 320.0f);
  const int my = int(-(y * 480.0f - 240.0f));
  const Vector3 p = Text->Get_Position();
  Hover = float(mx) >= p.x && float(mx) <= p.x + float(Width) && std::fabs(float(my) - p.y) <= 0.9f * HalfHeight;
  // The selected row stays highlighted without the mouse unless it is marked; a marked row lights
  // up only under the mouse.
  Text->Use_Alt_Color((Hover || (Selected && !Marked)) ? 1 : 0);
  return Hover;
}

void ComboBoxRowGadget::Set_Text(const char* text) {
  if (Text != nullptr) Text->Change_Text(text, 0);
}

const char* ComboBoxRowGadget::Get_Text() const { return Text != nullptr ? Text->Get_Text() : ""; }

// ---------------------------------------------------------------------------------------------
// The combo box.

ComboBoxClass::ComboBoxClass(InterfaceClass* owner, RenderObjClass* parent, RenderObjClass* attach_object,
                             const char* bone_name, uint32_t select_command, uint32_t open_close_command,
                             int layout_frame, int max_rows, const char* model_name)
    : InterfaceClass(owner != nullptr ? owner->Get_View() : nullptr), Model(Model_Name(model_name), 0),
      AttachObject(attach_object), ModelName(Model_Name(model_name)), Parent(parent), LayoutFrame(layout_frame),
      MaxRows(std::max(0, max_rows)), Owner(owner), SelectCommand(select_command),
      OpenCloseCommand(open_close_command) {
  // The box holds its own reference on the attach object; the destructor gives it back after
  // detaching the model.
  if (AttachObject != nullptr) AttachObject->Add_Ref();
  if (AttachObject != nullptr) AttachBone = AttachObject->Get_Bone_Index(bone_name);
  Setup(false);
  if (owner != nullptr) Set_View(owner->Get_View(), true);
}

ComboBoxClass::ComboBoxClass(InterfaceClass* owner, int sort_value, RenderObjClass* attach_object,
                             const char* bone_name, uint32_t select_command, uint32_t open_close_command,
                             int layout_frame, int max_rows, const char* model_name)
    : InterfaceClass(owner != nullptr ? owner->Get_View() : nullptr), Model(Model_Name(model_name), 0),
      AttachObject(attach_object), ModelName(Model_Name(model_name)), LayoutFrame(layout_frame),
      MaxRows(std::max(0, max_rows)), Owner(owner), SelectCommand(select_command),
      OpenCloseCommand(open_close_command) {
  // This form has no parent object; it takes a sort value instead and asks Setup for the narrower
  // text field.
  Set_Sort_Mode(sort_value);
  if (AttachObject != nullptr) AttachObject->Add_Ref();
  if (AttachObject != nullptr) AttachBone = AttachObject->Get_Bone_Index(bone_name);
  Setup(true);
  if (owner != nullptr) Set_View(owner->Get_View(), false);
}

// Lays out the model and creates the gadgets. The order matters: the blended animations must be
// applied before any bone position is measured, and MaxRows may shrink to what the model offers.
void ComboBoxClass::Setup(bool narrow_field) {
  // Paired with the Release_Ini in the destructor.
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance(); loader != nullptr) loader->Load_Ini(INI_NAME);
  RenderObjClass* model = Model.Peek_Render_Obj();

  // The layout animation held at its frame, and the opening one at the open amount.
  char name[300];
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  for (int m = 0; m < 2; ++m) {
    // For the model Combo00 the names are Combo00.Combo00-1 for the layout and Combo00.Combo00-2
    // for the opening.
    std::snprintf(name, sizeof name, "%s.%s-%d", ModelName.c_str(), ModelName.c_str(), m + 1);
    Motions[m].Anim = assets != nullptr ? assets->Get_HAnim(name) : nullptr;
    Motions[m].Weight = 1.0f;
    Blend.Add(&Motions[m]);
  }
  Motions[0].Frame = float(LayoutFrame);
  Motions[1].Frame = 0.0f;
  if (model == nullptr) {
    // Nothing to lay out: no rows, arrow, field or slider; items are kept.
    MaxRows = 0;
    return;
  }
  Blend.Apply_To(model);
  model->Set_Sort_Level(4);

  // The reference from this lookup is kept until the destructor releases it.
  DropDown = model->Get_Sub_Object_By_Name("DROP_DOWN00");
  if (DropDown != nullptr) {
    DropDown->Set_Sort_Level(4);
    DropDown->Set_Hidden(true);
  }
  G_ASSERT(AttachBone);
  if (AttachObject != nullptr) AttachObject->Attach_To_Bone(model, AttachBone);

  // Bone index 0 means the bone was not found. Without both field bones there is no right edge to
  // measure widths from, so no rows are made.
  if (REPORT_IF(model->Get_Bone_Index("TEXTFIELD00") == 0 || model->Get_Bone_Index("TEXTFIELD01") == 0)) MaxRows = 0;
  const float x1 = Bone_X(model, "TEXTFIELD01");
  for (int n = 1; n <= MaxRows; ++n) {
    std::snprintf(name, sizeof name, "TBONE%02d", n);
    const int bone = model->Get_Bone_Index(name);
    if (bone == 0) {
      // Only as many rows as the model has row bones.
      DEBUG_WARN("combo box", "%s has no bone %s: %d rows", ModelName.c_str(), name, n - 1);
      MaxRows = n - 1;
      break;
    }
    // A row reaches from its own bone to the x of TEXTFIELD01.
    auto* row = new ComboBoxRowGadget(Parent, &Model, int(x1 - Bone_X(model, name)), bone);
    row->Create_Text();
    row->Set_Sort_Order(3);
    row->Set_Enabled(false);
    row->Set_Hidden(true);
    // Rows send commands from 3 upward, the first row 3 and the second 4; Handle_Command subtracts
    // the 3 again. Commands 1 and 2 belong to the arrow, the field and the slider.
    Add_Gadget(row, uint32_t(n + 2));
    Rows.push_back(row);
  }

  Arrow = new SubObjectButtonClass(model, "ARROWBOX00", 5, 3);
  Make_Render_Obj_Unique(Arrow->Peek_Render_Object(), false);
  Arrow->Set_Sort_Order(4);
  Add_Gadget(Arrow, 1);

  if (model->Get_Bone_Index("TEXTFIELD00") != 0) {
    float width = x1 - Bone_X(model, "TEXTFIELD00");
    // A measured width of 200 becomes 140.
    if (narrow_field) width *= 0.7f;
    TextField = new ComboBoxRowGadget(Parent, &Model, int(width), model->Get_Bone_Index("TEXTFIELD00"));
    TextField->Create_Text();
    TextField->Set_Sort_Order(5);
    if (TextField->Peek_Text() != nullptr) TextField->Peek_Text()->Set_Sort_Level(5);
    // The same command as the arrow, so a click on the field opens and closes the list too.
    Add_Gadget(TextField, 1);
  }

  Slider = new GadgetSlider(false, Parent);
  Slider->Set_Sort_Order(4);
  Add_Gadget(Slider, 2);
  SelectedItem = 0;
}

ComboBoxClass::~ComboBoxClass() {
  // Keeps Get_Open_Combo from handing out a destroyed box.
  if (OpenCombo == this) OpenCombo = nullptr;
  if (Is_Active()) Deactivate();
  // With the items gone, the refresh blanks and disables the rows in use.
  Items.clear();
  Refresh_Rows();
  if (AttachObject != nullptr) {
    if (RenderObjClass* model = Model.Peek_Render_Obj(); model != nullptr) AttachObject->Remove_Sub_Object(model);
    AttachObject->Release_Ref();
  }
  if (DropDown != nullptr) DropDown->Release_Ref();
  for (UIAnimEntry& m : Motions)
    if (m.Anim != nullptr && AssetHooks.Anim_Release != nullptr) AssetHooks.Anim_Release(m.Anim);
  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance(); loader != nullptr) loader->Release_Ini(INI_NAME);
}

ComboBoxClass* ComboBoxClass::Get_Open_Combo() { return OpenCombo; }

void ComboBoxClass::Send(uint32_t command) {
  if (Owner != nullptr) Owner->Handle_Command(command);
}

const char* ComboBoxClass::Get_Field_Text() const { return TextField != nullptr ? TextField->Get_Text() : ""; }

// A caption takes over the field, so the selection is not shown while one is set. An index outside
// the list shows an empty text.
void ComboBoxClass::Show_In_Field(int index) {
  if (!Caption.empty() || TextField == nullptr) return;
  TextField->Set_Text(index >= 0 && index < int(Items.size()) ? Items[size_t(index)].c_str() : "");
}

bool ComboBoxClass::Handle_Command(uint32_t command) {
  if (command == 1) {
    Toggle();
    return true;
  }
  if (command == 2) {
    // The slider's value is the index of the item in the first row.
    if (Slider != nullptr) FirstVisible = int(Slider->Get_Value());
    Refresh_Rows();
    return true;
  }
  if (command < 3) return false;
  if (REPORT_IF(Items.empty())) {
    Show_In_Field(-1);
  } else {
    // With FirstVisible 4, command 5 (the third row) selects item 4 + 5 - 3 = 6. The upper limit
    // covers a row that lies past the last item.
    SelectedItem = std::min(FirstVisible + int(command) - 3, int(Items.size()) - 1);
    Show_In_Field(SelectedItem);
    Send(SelectCommand);
  }
  // The list is open when a row is clicked, so this starts the closing.
  Toggle();
  return true;
}

// Only sets the direction; Animate does the movement. A list caught while closing turns round from
// where it is, and an empty one does not open.
void ComboBoxClass::Toggle() {
  switch (StateValue) {
    case CLOSED:
      if (Items.empty()) return;
      Update_First_Row();
      Refresh_Rows();
      StateValue = OPENING;
      break;
    case CLOSING: StateValue = OPENING; break;
    default: StateValue = CLOSING; break;
  }
}

// Scrolls so that the selected item is in view without running past the end: with 12 items, 8 rows
// and item 10 selected, the first row shows item min(10, 4) = 4. Without a working slider the list
// starts at item 0.
void ComboBoxClass::Update_First_Row() {
  if (Scrolls() && Slider != nullptr && Slider->Is_Enabled())
    FirstVisible = std::min(SelectedItem, int(Items.size()) - RowsInUse);
  else
    FirstVisible = 0;
}

void ComboBoxClass::Setup_Slider() {
  if (Slider == nullptr) return;
  Slider->Setup(Model.Peek_Render_Obj(), false, 0);
  // With 12 items in 8 rows there are 12 - 8 + 1 = 5 possible first rows, 0 to 4.
  Slider->Set_Range(float(int(Items.size()) - RowsInUse + 1), 1.0f, false);
  Slider->Set_Enabled(true);
  Slider->Layout(false);
  Slider->Set_Value(float(FirstVisible), false);
}

// Moves OpenAmount, measured in rows, by the frame time and carries out what is due at each end.
// In the resting states it returns at once. Where gadgets are switched or rebuilt, an active box
// is deactivated first and activated again afterwards.
void ComboBoxClass::Animate() {
  if (StateValue == CLOSED || StateValue == OPEN) return;
  const float rate = float(QF3D::Get_Frame_Time()) * 0.001f * ROWS_PER_SECOND;
  const bool was_active = Is_Active();
  if (StateValue == OPENING) {
    // True only when opening from fully closed: a list turned round while closing still shows its
    // drop-down, so the owner gets no second opening message. Without a drop-down object the open
    // amount decides.
    if (DropDown != nullptr ? DropDown->Is_Hidden() : OpenAmount <= 0.0f) {
      OpenCombo = this;
      Send(OpenCloseCommand);
      if (was_active) Deactivate();
      if (DropDown != nullptr) DropDown->Set_Hidden(false);
      if (Scrolls()) Setup_Slider();
      // Must follow Setup_Slider, which enables the slider; with the slider disabled the first row
      // would be item 0 whatever is selected.
      Update_First_Row();
      if (was_active) Activate();
    }
    OpenAmount += rate;
    if (OpenAmount >= float(RowsInUse)) {
      OpenAmount = float(RowsInUse);
      StateValue = OPEN;
      if (was_active) Deactivate();
      if (Scrolls() && Slider != nullptr) {
        // The first setup ran before FirstVisible was worked out, so the slider is built again and
        // takes the value that now holds.
        Slider->Clear_Parts();
        Setup_Slider();
      }
      if (was_active) Activate();
    }
  } else {
    OpenAmount -= rate;
    if (OpenAmount < 0.0f) {
      OpenAmount = 0.0f;
      StateValue = CLOSED;
      if (DropDown != nullptr) DropDown->Set_Hidden(true);
      if (!Rows.empty()) {
        Rows[0]->Set_Enabled(false);
        Rows[0]->Set_Hidden(true);
      }
      if (OpenCombo == this) OpenCombo = nullptr;
      if (Scrolls() && Slider != nullptr) {
        if (was_active) Deactivate();
        Slider->Clear_Parts();
        Slider->Set_Enabled(false);
        if (was_active) Activate();
      }
    }
  }
  Refresh_Rows();
  // One frame of the opening animation stands for one row, so the model opens in step with the
  // rows.
  Motions[1].Frame = OpenAmount;
  Blend.Apply_To(Model.Peek_Render_Obj());
  if (Scrolls() && Slider != nullptr && Slider->Has_Parts()) Slider->Layout(false);
  // Sent last, when rows, model and state are already settled, so the owner may act on a closed
  // list.
  if (StateValue == CLOSED) Send(OpenCloseCommand);
}

void ComboBoxClass::Refresh_Rows() {
  for (int i = 0; i < RowsInUse && i < int(Rows.size()); ++i) {
    ComboBoxRowGadget* row = Rows[size_t(i)];
    const int item = FirstVisible + i;
    // At an open amount of 2.5, rows 0, 1 and 2 show. The test against zero is needed because row
    // 0 would otherwise pass in a closed list.
    if (float(i) <= OpenAmount && OpenAmount != 0.0f && item >= 0 && item < int(Items.size())) {
      row->Set_Enabled(true);
      if (row->Get_Object_State() & RenderObjGadgetClass::HIDDEN) row->Set_Hidden(false);
      row->Set_Text(Items[size_t(item)].c_str());
      row->Selected = item == SelectedItem;
    } else {
      row->Set_Enabled(false);
      if (!(row->Get_Object_State() & RenderObjGadgetClass::HIDDEN)) row->Set_Hidden(true);
      row->Set_Text(" ");
    }
  }
}

// To be called regularly: it drives the animation and, in menu mode, closes an open list when key
// 1 or 2 is down while the mouse is over neither the field nor a row.
void ComboBoxClass::Update() {
  Animate();
  if (!MenuMode || StateValue != OPEN) return;
  float x = 0.0f, y = 0.0f;
  Input_Get_Mouse_Position(x, y);
  if (TextField != nullptr && TextField->Hit_Test(x, y)) return;
  for (int i = 0; i < RowsInUse && i < int(Rows.size()); ++i)
    if (Rows[size_t(i)]->Hit_Test(x, y)) return;
  if (!Input_Is_Key_Down(1) && !Input_Is_Key_Down(2)) return;
  // Another box registered as open is shut at once, while this one closes with its animation.
  if (OpenCombo != nullptr && OpenCombo != this) OpenCombo->Close_List();
  OpenCombo = nullptr;
  StateValue = CLOSING;
}

void ComboBoxClass::Add_Item(const char* text) {
  // The rows in use grow with the items up to MaxRows; further items are reached by scrolling.
  RowsInUse = std::min(MaxRows, RowsInUse + 1);
  Items.emplace_back(text != nullptr ? text : "");
  // The first item becomes the selection without a message to the owner.
  if (Items.size() == 1) {
    SelectedItem = 0;
    Show_In_Field(0);
  }
}

void ComboBoxClass::Add_Items(const char* const* texts) {
  if (texts == nullptr) return;
  // The array must end with a null pointer.
  for (; *texts != nullptr; ++texts) Add_Item(*texts);
}

void ComboBoxClass::Clear_Items() {
  Items.clear();
  FirstVisible = 0;
  SelectedItem = 0;
  // Must run before RowsInUse is set to 0, as the refresh only reaches the rows in use and would
  // leave old texts standing.
  Refresh_Rows();
  RowsInUse = 0;
}

void ComboBoxClass::Select(int index) {
  if (REPORT_IF(Items.empty())) {
    SelectedItem = 0;
    Show_In_Field(-1);
    return;
  }
  // An index out of range is pulled to the nearest item: with 5 items, 9 selects item 4 and -1
  // item 0. Unlike Find_Item, this tells the owner.
  SelectedItem = std::clamp(index, 0, int(Items.size()) - 1);
  Show_In_Field(SelectedItem);
  Send(SelectCommand);
}

// Selects the first item that begins with the text, so "Me" finds "Medium"; case counts. Null, an
// empty text or no match gives item 0. The owner gets no message.
void ComboBoxClass::Find_Item(const char* text) {
  const size_t n = text != nullptr ? std::strlen(text) : 0;
  SelectedItem = 0;
  for (size_t i = 0; i < Items.size(); ++i) {
    if (Items[i].compare(0, n, text != nullptr ? text : "", n) == 0) {
      SelectedItem = int(i);
      break;
    }
  }
  Show_In_Field(Items.empty() ? -1 : SelectedItem);
}

void ComboBoxClass::Set_Caption(const char* text) {
  // A caption that is not empty stays in the field, because Show_In_Field then leaves the field
  // alone.
  Caption = text != nullptr ? text : "";
  if (TextField == nullptr) return;
  TextField->Set_Text(Caption.c_str());
  TextField->Set_Tool_Tip("UI_COMBO_BOX", Caption.c_str());
}

void ComboBoxClass::Set_Menu_Mode(bool on) {
  MenuMode = on;
  if (Arrow == nullptr) return;
  // The arrow goes away in menu mode, but the field still sends command 1 and opens the list.
  Arrow->Set_Enabled(!on);
  Arrow->Set_Hidden(on);
}

void ComboBoxClass::Set_Gadgets_Enabled(bool enabled) {
  if (Arrow != nullptr) Arrow->Set_Enabled(enabled);
  if (TextField != nullptr) TextField->Set_Enabled(enabled);
  // The list closes on enabling as well as on disabling.
  Close_List();
}

void ComboBoxClass::Close_List() {
  if (StateValue == CLOSED) return;
  StateValue = CLOSING;
  // An amount already below zero makes the Animate call finish the closing in one step, with its
  // clean-up and the message to the owner.
  OpenAmount = -1.0f;
  Animate();
}

void ComboBoxClass::Mark_Rows(int first, int limit) {
  // Marks rows from first up to but not including limit. Only rows in use are reached, so the
  // items must be added before.
  for (int i = std::max(first, 0); i < std::min(limit, RowsInUse) && i < int(Rows.size()); ++i) Rows[size_t(i)]->Marked = true;
}
