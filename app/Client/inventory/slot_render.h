#pragma once
// Slot renderers: one slot of a slot-data object drawn onto one mesh of a window model, with the overlays
// that sit on the same bone (stack count, item level, the cannot-use mark), the slot's tooltip text, and
// the slot number as a short key text by which a shortcut is stored and found again.
//
// Key texts: a slot is one element "<" number "/>" (slot 12 gives <12/>; an empty value "</>"). A reader
// wants the text to begin with "<", takes the content up to the first "/>" and reads the number from its
// leading digits (an optional sign first); it hands back the text after the element.
//
// Renderers are reference counted (created with one reference, held through RefPtr) and live on the
// main thread. Create_Slot_Render picks the class for the window and the use:
//   kind 0 (a slot button) and 2 (the drag picture): an inventory window gives InvRender (its vendor list,
//     kind 7, an InvTradeRender for buttons), a manufacturing window (kinds 12, 13) an InvManuRender and
//     a skill window a SkillRender;
//   kind 1 (a shortcut): the ship's and the PDA's cargo (0, 10) an InvCargoShortcutRender, their
//     equipment windows (1, 11) an InvEquipShortcutRender, skill windows a SkillRender; other windows
//     have no shortcut renderer ("!render", null).

#include <cstdint>
#include <string>

#include "Qflib/hook_census.h"
#include "Qflib/refcount.h"
#include "engine/math/vector3.h"

class FontSys;
class InvDataClass;
class InvRender;
class RenderObjClass;
class SceneClass;
class SlotDataClass;
class SlotDataInterface;
class SpaceClientClass;
class TextureClass;

// The Roman numeral of 0 to 20 (" " for 0); "?" with a report outside.
const char* Roman_Numeral(int value);
// The amount in decimal digits grouped by three with commas ("1,234,567"); a minus sign first for a
// negative amount.
std::string Format_Credits(int64_t amount);

// Appends one key element with the content ("</>" for an empty one).
void Append_Key_Element(std::string& out, const std::string& content);
// Reads one key element: its content, and the text after it; null when the text does not begin with "<"
// (reported) or has no "/>".
const char* Read_Key_Element(const char* text, std::string* content);
// The number of a content: its leading decimal digits after an optional sign, kept within 32 bits (0
// without digits).
int32_t Key_Number(const std::string& content);

class SlotDataRender : public RefCountedClass {
 public:
  enum : int { KIND_GADGET = 0, KIND_SHORTCUT = 1, KIND_DRAG = 2 };
  static constexpr const char* BLANK_TEXTURE = "BLANK4.TGA";

  SlotDataRender() = default;
  SlotDataRender(const SlotDataRender&) = delete;
  SlotDataRender& operator=(const SlotDataRender&) = delete;

  // Binds to the slot data and the render object (without one, the model Get_Model_Name gives, its first
  // sub-object); false when there is no slot data, no object or no container.
  virtual bool Init(SlotDataClass* slot_data, RenderObjClass* object);
  // The slot as one key element (the text is emptied first).
  virtual void Write_Key(std::string& out);
  // Reads one element and shows its slot; the text after it, or null.
  virtual const char* Read_Key(const char* text);
  virtual SlotDataRender* As_Slot_Data_Render() { return this; }
  virtual InvRender* As_Inv_Render() { return nullptr; }
  virtual SlotDataRender* As_Manu_Render() { return nullptr; }
  virtual SlotDataRender* As_Skill_Render() { return nullptr; }
  virtual SlotDataRender* As_Inv_Trade_Render() { return nullptr; }
  // The tooltip's key in "GD_SLOT_DATA" and its argument text; null when there is none.
  virtual const char* Get_Tool_Tip(std::string* text);
  // With force the texture is chosen again (an icon, or the empty texture for slot -1).
  virtual void Refresh(bool force);
  virtual int Set_Sort_Level(int level);
  // The slot's icon with one reference for the caller, or null.
  virtual TextureClass* Get_Icon_Texture() { return nullptr; }
  virtual bool Get_Colour(Vector3* /*rgb*/) { return false; }
  virtual void On_Press() {}
  virtual void Set_Slot(int32_t slot);
  virtual void Copy_From(SlotDataRender* other);
  virtual const char* Get_Model_Name() const { return "InvItem"; }
  virtual const char* Get_Empty_Texture_Name() const { return "item_dark.TGA"; }

  // The container joins the scene (the texture chosen again).
  bool Add_To_Scene(SceneClass* scene);
  void Remove_From_Scene();
  void Set_Position(const Vector3& position);
  // An overlay on the slot's bone of the container.
  bool Attach_Render_Object(RenderObjClass* overlay);
  bool Detach_Render_Object(RenderObjClass* overlay);

  int32_t Get_Slot() const { return Slot; }
  SlotDataClass* Peek_Slot_Data() const { return SlotData; }
  RenderObjClass* Peek_Mesh() const { return Mesh; }
  RenderObjClass* Peek_Container() const { return Container; }
  int Get_Bone() const { return Bone; }
  bool Is_Added_To_Scene() const { return AddedToScene; }
  // The texture the last forced refresh chose for the mesh (not referenced).
  TextureClass* Peek_Shown_Texture() const { return ShownTexture; }

 protected:
  ~SlotDataRender() override;
  // True when the overlay hangs in our container.
  bool Is_Attached(RenderObjClass* overlay) const;

  SlotDataClass* SlotData = nullptr;
  RenderObjClass* Mesh = nullptr;
  RenderObjClass* Container = nullptr;
  int Bone = 0;
  int32_t Slot = -1;
  TextureClass* Default_Texture = nullptr;
  TextureClass* ShownTexture = nullptr;
  bool AddedToScene = false;
};

// An item slot of an inventory: the icon (the ammunition's when the equipment slot is loaded), the stack
// count from 2 on, the level as a Roman numeral, and the cannot-use mark while the player does not meet
// the item's requirements. The requirements are evaluated on a forced refresh and otherwise while the
// last evaluation is younger than 3000 ms; every evaluation shows its result.
class InvRender : public SlotDataRender {
 public:
  static constexpr uint32_t CHECK_WINDOW_MS = 3000;

  explicit InvRender(bool with_level);

  bool Init(SlotDataClass* slot_data, RenderObjClass* object) override;
  InvRender* As_Inv_Render() override { return this; }
  const char* Get_Tool_Tip(std::string* text) override;
  void Refresh(bool force) override;
  int Set_Sort_Level(int level) override;
  TextureClass* Get_Icon_Texture() override;
  virtual void Show_Count(int32_t count);

  InvDataClass* Peek_Inv_Data() const;
  FontSys* Peek_Level_Text() const { return Level_Text; }
  FontSys* Peek_Count_Text() const { return Count_Text; }
  RenderObjClass* Peek_Cannot_Use() const { return CannotUse; }
  bool Is_Usable() const { return Usable; }
  uint64_t Get_Next_Check_Time() const { return NextCheckTime; }

 protected:
  ~InvRender() override;

  FontSys* Level_Text = nullptr;
  FontSys* Count_Text = nullptr;
  uint64_t NextCheckTime = 0;
  RenderObjClass* CannotUse = nullptr;
  bool Usable = true;
};

// What the renderers ask of the windows built above them: the client's start-up fills it.
struct SlotRenderHooks {
  // How many items of the template the player owns over the PDA's inventories, and in how many slots.
  void (*Count_Owned_Items)(SpaceClientClass* client, int32_t template_id, int32_t* count, int32_t* slots) = nullptr;
};
SlotRenderHooks Set_Slot_Render_Hooks(const SlotRenderHooks& hooks);
const SlotRenderHooks& Get_Slot_Render_Hooks();
HookSlotTable Slot_Render_Hook_Slots();

// A new renderer of that kind for the window, bound to the window's slot data and the object (null: the
// renderer's own model); null with a report when there is none.
SlotDataRender* Create_Slot_Render(int kind, SlotDataInterface* window, RenderObjClass* object);
