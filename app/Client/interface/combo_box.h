#pragma once
// The combo box: a drop-down list built from an interface model ("Combo00" unless named). A text field
// shows the selected item (or a fixed caption), an arrow toggles the list, the rows unfold by the
// model's second animation at 50 rows a second, and a vertical slider appears when there are more items
// than rows. It is an interface of its own; it tells its owner of a selection and of the list starting
// to open and having closed by sending the two commands it was given. Its texts use the entry
// "Combobox_Default" of "fc_combobox.ini". At most one combo box is open at a time.

#include <string>
#include <vector>

#include "app/Client/interface/interface_view.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/interface/ui_mesh.h"

class FontSys;
class GadgetSlider;
class RenderObjClass;
class SubObjectButtonClass;

// One text row of the list (and the text field), hit-tested against its own text.
class ComboBoxRowGadget : public SubObjectGadgetClass {
 public:
  static constexpr uint32_t EVENT_MASK = 5;
  ComboBoxRowGadget(RenderObjClass* parent, UIMeshClass* combo, int width, int bone);

  // Makes the text object, attached to the combo model at the row's bone and clipped to the row.
  void Create_Text();
  bool Hit_Test(float x, float y) override;
  void Set_Text(const char* text);
  const char* Get_Text() const;
  FontSys* Peek_Text() const { return Text; }
  int Get_Width() const { return Width; }
  // The combo box's parent transform object (null in the variant without one).
  RenderObjClass* Peek_Parent() const { return Parent; }

  bool Hover = false;
  bool Selected = false;
  bool Marked = false;

 private:
  RenderObjClass* Parent;
  FontSys* Text = nullptr;  // the gadget's render object
  UIMeshClass* Combo;
  int Width;
  int Bone;
  float HalfHeight = 0.0f;
};

class ComboBoxClass : public InterfaceClass {
 public:
  enum State { CLOSED = 0, OPENING = 1, CLOSING = 2, OPEN = 3 };
  static constexpr float ROWS_PER_SECOND = 50.0f;

  // Built in the owner's view and activated.
  ComboBoxClass(InterfaceClass* owner, RenderObjClass* parent, RenderObjClass* attach_object, const char* bone_name,
                uint32_t select_command, uint32_t open_close_command, int layout_frame, int max_rows,
                const char* model_name);
  // Ordered by the sort value; the text field takes 70% of its width. Not activated.
  ComboBoxClass(InterfaceClass* owner, int sort_value, RenderObjClass* attach_object, const char* bone_name,
                uint32_t select_command, uint32_t open_close_command, int layout_frame, int max_rows,
                const char* model_name);

  void Add_Item(const char* text);
  void Add_Items(const char* const* texts);
  void Clear_Items();
  void Select(int index);
  void Find_Item(const char* text);
  void Set_Caption(const char* text);
  void Set_Menu_Mode(bool on);
  void Set_Gadgets_Enabled(bool enabled);
  void Close_List();
  void Mark_Rows(int first, int limit);

  bool Handle_Command(uint32_t command) override;
  void Think() override { Update(); }
  virtual void Update();

  int Get_State() const { return StateValue; }
  float Get_Open_Amount() const { return OpenAmount; }
  int Get_Selected() const { return SelectedItem; }
  int Get_First_Visible() const { return FirstVisible; }
  int Get_Rows_In_Use() const { return RowsInUse; }
  int Get_Item_Count() const { return int(Items.size()); }
  const std::string& Get_Item(int index) const { return Items[size_t(index)]; }
  const char* Get_Field_Text() const;
  ComboBoxRowGadget* Peek_Row(int index) const { return index >= 0 && index < int(Rows.size()) ? Rows[size_t(index)] : nullptr; }
  ComboBoxRowGadget* Peek_Text_Field() const { return TextField; }
  SubObjectButtonClass* Peek_Arrow() const { return Arrow; }
  GadgetSlider* Peek_Slider() const { return Slider; }
  UIMeshClass& Get_Model() { return Model; }
  static ComboBoxClass* Get_Open_Combo();

 protected:
  ~ComboBoxClass() override;

 private:
  void Setup(bool narrow_field);
  void Toggle();
  void Animate();
  void Refresh_Rows();
  void Update_First_Row();
  void Show_In_Field(int index);
  void Setup_Slider();
  void Send(uint32_t command);
  bool Scrolls() const { return int(Items.size()) > RowsInUse; }

  UIMeshClass Model;
  int AttachBone = 0;
  RenderObjClass* AttachObject = nullptr;
  std::string ModelName;
  UIAnimBlend Blend;
  UIAnimEntry Motions[2];
  RenderObjClass* Parent = nullptr;
  int LayoutFrame = 0;
  int MaxRows = 0;
  int RowsInUse = 0;
  InterfaceClass* Owner = nullptr;
  uint32_t SelectCommand = 0;
  uint32_t OpenCloseCommand = 0;
  int StateValue = CLOSED;
  float OpenAmount = 0.0f;
  SubObjectButtonClass* Arrow = nullptr;
  ComboBoxRowGadget* TextField = nullptr;
  GadgetSlider* Slider = nullptr;
  int FirstVisible = 0;
  int SelectedItem = 0;
  std::vector<std::string> Items;
  std::vector<ComboBoxRowGadget*> Rows;
  std::string Caption;
  bool MenuMode = false;
  RenderObjClass* DropDown = nullptr;
};
