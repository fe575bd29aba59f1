/*
 * Draws the contents of a slot on a mesh, with texts and a mark as overlays, and builds the slot's
 * tooltip and key. Create_Slot_Render picks the renderer for a window and runs Init, which must
 * succeed before the renderer can be placed in a scene. From then on Set_Slot and Add_To_Scene
 * force a Refresh, while other calls may leave it unforced and let the inventory renderer look for
 * changes itself. The mesh carries the icon, its container is what enters the scene, and overlays
 * hang on the mesh's bone in that container. Each renderer holds references to its slot data,
 * mesh, container and default texture until it is destroyed.
 */
#include "app/Client/inventory/slot_render.h"

#include <array>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/Client/interface/font_sys.h"
#include "app/Client/inventory/inv_data.h"
#include "app/Client/inventory/inv_item_source.h"
#include "app/Client/inventory/inv_renders.h"
#include "app/Client/inventory/manu_render.h"
#include "app/Client/inventory/skill_render.h"
#include "app/Client/inventory/slot_interface.h"
#include "app/Client/item/item_property.h"
#include "app/Client/session/client_item.h"
#include "app/Client/session/sclient.h"
#include "app/shared/auxdata/delta_time.h"
#include "app/shared/ro_funcs.h"
#include "base/report/debug_report.h"
#include "engine/core/assetmgr.h"
#include "engine/core/rendobj.h"
#include "engine/device/texture.h"

// ---- numbers and keys ----

namespace {

// The index is the number itself, from 0 to 20; zero shows as a blank, not as an empty string.
constexpr std::array<const char*, 21> _RomanNumerals = {
    " ",  "I",  "II",  "III",  "IV", "V",  "VI",  "VII",  "VIII", "IX", "X",
    "XI", "XII", "XIII", "XIV", "XV", "XVI", "XVII", "XVIII", "XIX", "XX",
};

}  // namespace

const char* Roman_Numeral(int value) {
  if (value < 0) {
    Fail_If_Reported("value < 0", TESS_SOURCE_NAME, __LINE__);
    return "?";
  }
  if (value >= static_cast<int>(_RomanNumerals.size())) {
    Fail_If_Reported("value >= (sizeof(_RomanNumerals) / sizeof(char *))", TESS_SOURCE_NAME, __LINE__);
    return "?";
  }
  return _RomanNumerals[static_cast<size_t>(value)];
}

std::string Format_Credits(int64_t amount) {
  // Groups of three from the top; the magnitude is taken unsigned so that the lowest value has one too.
  const bool negative = amount < 0;
  // Negating the lowest int64_t directly would overflow; in unsigned arithmetic it gives 2^63 as
  // wanted.
  uint64_t magnitude = negative ? uint64_t(0) - static_cast<uint64_t>(amount) : static_cast<uint64_t>(amount);
  // Seven groups of three digits are enough for any 64-bit value, which has at most 20 digits.
  std::array<unsigned, 7> groups{};
  int count = 0;
  // The body runs at least once, so that zero yields one group and prints as "0".
  do {
    groups[static_cast<size_t>(count++)] = static_cast<unsigned>(magnitude % 1000u);
    magnitude /= 1000u;
  } while (magnitude != 0);
  std::string text = negative ? "-" : "";
  char piece[8];
  for (int i = count - 1; i >= 0; --i) {
    // Only the leading group goes without padding: -1234567 is split into 567, 234 and 1, then
    // written as "-1", ",234" and ",567", while 1005 becomes "1,005".
    std::snprintf(piece, sizeof(piece), i == count - 1 ? "%u" : ",%03u", groups[static_cast<size_t>(i)]);
    text += piece;
  }
  return text;
}

// The content is written as it is, so it must not contain "/>", where Read_Key_Element would end
// it early.
void Append_Key_Element(std::string& out, const std::string& content) {
  out += '<';
  out += content;
  out += "/>";
}

// Returns the position after the element so that elements can be read in a row: "<12/><3/>" gives
// "12" and leaves "<3/>". A wrong start is reported, a missing end just gives null; content may be
// null to skip an element.
const char* Read_Key_Element(const char* text, std::string* content) {
  if (text == nullptr || *text != '<') {
    Fail_If_Reported("*serial_string != '<'", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  const char* end = std::strstr(text + 1, "/>");
  if (end == nullptr) return nullptr;
  if (content != nullptr) content->assign(text + 1, end);
  return end + 2;
}

// Reads an optional sign and the digits after it, and stops at the first other character; content
// without digits gives 0. Numbers beyond 32 bits are held at the nearest limit.
int32_t Key_Number(const std::string& content) {
  size_t at = 0;
  bool negative = false;
  if (at < content.size() && (content[at] == '-' || content[at] == '+')) negative = content[at++] == '-';
  int64_t value = 0;
  for (; at < content.size() && content[at] >= '0' && content[at] <= '9'; ++at) {
    value = value * 10 + (content[at] - '0');
    // The bound is 2^31, one above INT32_MAX, so that "-2147483648" still comes out exact; a
    // positive value that high is cut to INT32_MAX below.
    if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;  // keeps growing bounded
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// ---- the base renderer ----

SlotDataRender::~SlotDataRender() {
  if (AddedToScene) {
    Fail_If_Reported("AddedToScene", TESS_SOURCE_NAME, __LINE__);
    if (Container != nullptr && Container->Peek_Scene() != nullptr) Container->Remove();
    AddedToScene = false;
  }
  // A mesh handed to Init can outlive this renderer, so it gets its first texture back. This has
  // to happen while both references are still held.
  if (Mesh != nullptr && Default_Texture != nullptr && Mesh->Class_ID() == RenderObjClass::CLASSID_MESH)
    Set_Render_Obj_Texture(Mesh, Default_Texture, 0);
  if (Default_Texture != nullptr) Default_Texture->Release_Ref();
  if (Mesh != nullptr) Mesh->Release_Ref();
  if (Container != nullptr) Container->Release_Ref();
  if (SlotData != nullptr) SlotData->Release_Ref();
}

bool SlotDataRender::Init(SlotDataClass* slot_data, RenderObjClass* object) {
  if (slot_data == nullptr) {
    Fail_If_Reported("!SlotData", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (SlotData != slot_data) {
    // The new reference is taken before the old one is given up, and the same slot data again
    // changes nothing.
    slot_data->Add_Ref();
    if (SlotData != nullptr) SlotData->Release_Ref();
    SlotData = slot_data;
  }
  RenderObjClass* loaded = nullptr;
  if (object != nullptr) {
    // Either way object ends up with one reference, which Mesh takes over below. That also makes a
    // second Init with the same mesh work, as the old reference is released only afterwards.
    object->Add_Ref();
  } else if (QF3DAssetManager* assets = QF3DAssetManager::Get_Instance()) {
    loaded = assets->Create_Render_Obj(Get_Model_Name());
    if (loaded != nullptr) {
      object = loaded->Get_Sub_Object(0);
      if (object != nullptr) Make_Render_Obj_Unique(object, false);
    }
  }
  if (object == nullptr) {
    if (loaded != nullptr) loaded->Release_Ref();
    Fail_If_Reported("!Mesh", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (Mesh != nullptr) Mesh->Release_Ref();
  Mesh = object;
  if (Default_Texture != nullptr) Default_Texture->Release_Ref();
  Default_Texture = Get_Render_Obj_Texture(Mesh, 0);
  if (Default_Texture != nullptr) {
    // The mesh's own texture is only borrowed and needs a reference, while the one from the asset
    // manager is kept without another; the destructor releases one in both cases.
    Default_Texture->Add_Ref();
  } else if (QF3DAssetManager* assets = QF3DAssetManager::Get_Instance()) {
    Default_Texture = assets->Get_Texture(BLANK_TEXTURE);
  }
  if (Container != nullptr) Container->Release_Ref();
  Container = Mesh->Get_Container();
  if (Container != nullptr) Container->Add_Ref();
  // The loaded model is let go only now that Container holds its own reference; released earlier,
  // it could be destroyed together with the container.
  if (loaded != nullptr) {
    if (Container != loaded) Fail_If_Reported("!loaded || (Container == loaded)", TESS_SOURCE_NAME, __LINE__);
    loaded->Release_Ref();
  }
  // A mesh outside any container is refused, since there would be no bone to hang overlays on and
  // nothing to add to a scene. What was taken so far is released by the destructor.
  if (Container == nullptr) {
    Fail_If_Reported("false", TESS_SOURCE_NAME, __LINE__);
    Bone = 0;
    return false;
  }
  Bone = Container->Get_Sub_Object_Bone(Mesh);
  return true;
}

void SlotDataRender::Write_Key(std::string& out) {
  out.clear();
  Append_Key_Element(out, std::to_string(Slot));
}

// Moves to the slot in the key, which also refreshes the picture, and returns the rest of the text
// for further elements. A malformed key leaves the slot as it was.
const char* SlotDataRender::Read_Key(const char* text) {
  std::string content;
  const char* rest = Read_Key_Element(text, &content);
  if (rest == nullptr) return nullptr;
  Set_Slot(Key_Number(content));
  return rest;
}

const char* SlotDataRender::Get_Tool_Tip(std::string* text) {
  if (text != nullptr) text->clear();
  return nullptr;
}

void SlotDataRender::Refresh(bool force) {
  // Without force nothing is redrawn; finding out whether something changed is left to the
  // overriding classes, which pass force on when it did.
  if (!force || Mesh == nullptr) return;
  TextureClass* texture = nullptr;  // one reference held here
  // Slot -1 stands for no slot and shows the empty picture; any other slot asks the derived class
  // for its icon and colour.
  if (Slot == -1) {
    const char* name = Get_Empty_Texture_Name();
    QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
    if (name != nullptr && name[0] != '\0' && assets != nullptr) texture = assets->Get_Texture(name, 1, TF_UNKNOWN, true);
  } else {
    texture = Get_Icon_Texture();
    Vector3 colour(1, 1, 1);
    if (Get_Colour(&colour)) Set_Render_Obj_Emissive(Mesh, colour.x, colour.y, colour.z);
  }
  if (texture == nullptr && Default_Texture != nullptr) {
    texture = Default_Texture;
    // The extra reference balances the release at the end, which would otherwise use up the one
    // Default_Texture holds.
    texture->Add_Ref();
  }
  ShownTexture = texture;
  if (texture != nullptr && Mesh->Class_ID() == RenderObjClass::CLASSID_MESH) Set_Render_Obj_Texture(Mesh, texture, 0);
  if (texture != nullptr) texture->Release_Ref();
}

int SlotDataRender::Set_Sort_Level(int level) {
  if (Mesh != nullptr) Set_Sort_Level_Recursive(Mesh, level, false);
  return level;
}

void SlotDataRender::Set_Slot(int32_t slot) {
  Slot = slot;
  // Forced even when the number is unchanged, and virtual, so a derived renderer updates its
  // overlays too.
  Refresh(true);
}

void SlotDataRender::Copy_From(SlotDataRender* other) {
  if (other == nullptr) {
    Fail_If_Reported("!render", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  // Only the slot number is taken over; the slot data stays this renderer's own, so both should
  // show the same data.
  Set_Slot(other->Slot);
}

bool SlotDataRender::Add_To_Scene(SceneClass* scene) {
  if (scene == nullptr) {
    Fail_If_Reported("!scene", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (Container == nullptr) {
    Fail_If_Reported("!robj", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (AddedToScene) {
    Fail_If_Reported("!AddedToScene", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  // A container that someone else put into a scene is refused, because AddedToScene must stand
  // only for this renderer's own placement.
  if (Container->Peek_Scene() != nullptr) {
    Fail_If_Reported("!robj->Peek_Scene()", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  Container->Add(scene);
  AddedToScene = true;
  // Brings the picture up to date on entry, as unforced refreshes before this may have drawn
  // nothing.
  Refresh(true);
  return true;
}

void SlotDataRender::Remove_From_Scene() {
  if (!AddedToScene) return;
  if (Container != nullptr && Container->Peek_Scene() != nullptr) Container->Remove();
  else Fail_If_Reported("robj->Peek_Scene()", TESS_SOURCE_NAME, __LINE__);
  // Cleared even if the container had already left its scene, so that the renderer can be added
  // again.
  AddedToScene = false;
}

void SlotDataRender::Set_Position(const Vector3& position) {
  if (Container != nullptr) Container->Set_Position(position);
}

bool SlotDataRender::Is_Attached(RenderObjClass* overlay) const {
  return overlay != nullptr && Container != nullptr && overlay->Get_Container() == Container;
}

// Hangs the overlay on the mesh's bone. Calling it again for an overlay already here does nothing
// and succeeds, so refreshes may repeat it; an overlay in another container is refused and has to
// be detached there first.
bool SlotDataRender::Attach_Render_Object(RenderObjClass* overlay) {
  if (overlay == nullptr) {
    Fail_If_Reported("!robj", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  RenderObjClass* his = overlay->Get_Container();
  if (his == nullptr) {
    if (Container == nullptr) {
      Fail_If_Reported("!container", TESS_SOURCE_NAME, __LINE__);
      return false;
    }
    return Container->Attach_To_Bone(overlay, Bone);
  }
  if (his != Container) {
    Fail_If_Reported("robj->Get_Container() == container", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  return true;
}

bool SlotDataRender::Detach_Render_Object(RenderObjClass* overlay) {
  if (overlay == nullptr) {
    Fail_If_Reported("!robj", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  RenderObjClass* his = overlay->Get_Container();
  // An overlay that hangs nowhere counts as detached, so this too can be repeated without harm.
  if (his == nullptr) return true;
  if (Container == nullptr) {
    Fail_If_Reported("!mine", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  if (his != Container) {
    Fail_If_Reported("his != mine", TESS_SOURCE_NAME, __LINE__);
    return false;
  }
  return Container->Remove_Sub_Object(overlay);
}

// ---- the inventory renderer ----

namespace {

// Clears the flag when a requirement of the item is not met; other properties are passed by.
class UsabilityProbe : public ClientItemPropertyConsumer, private ClientItemPropertyVisitor {
 public:
  void Reset() override { Usable = true; }
  void Add_Property(RefPtr<ClientItemProperty> property) override {
    if (property) property->Accept(*this);
  }
  bool Usable = true;

 private:
  void Visit_Special(ClientItemPropertySpecial& property) override {
    // The flag is only ever lowered here, so one unmet requirement decides, whatever properties
    // follow; Reset raises it again.
    if (!property.Is_Usable()) Usable = false;
  }
};

}  // namespace

InvRender::InvRender(bool with_level) {
  // Without a level the text is never made, which is why each use of Level_Text tests for null.
  if (with_level) Level_Text = new FontSys("INVENTORY_LEVEL", nullptr, "");
  Count_Text = new FontSys("INVENTORY_COUNT", nullptr, "");
}

InvRender::~InvRender() {
  for (FontSys* text : {Level_Text, Count_Text}) {
    if (text == nullptr) continue;
    // Overlays leave the container before their reference is dropped. The container is still
    // there, as the base destructor releases it after this one.
    if (Is_Attached(text)) Detach_Render_Object(text);
    text->Release_Ref();
  }
  if (CannotUse != nullptr) {
    if (Is_Attached(CannotUse)) Detach_Render_Object(CannotUse);
    CannotUse->Release_Ref();
  }
}

bool InvRender::Init(SlotDataClass* slot_data, RenderObjClass* object) {
  if (CannotUse == nullptr) {
    if (QF3DAssetManager* assets = QF3DAssetManager::Get_Instance()) CannotUse = assets->Create_Render_Obj("item_noskill");
    // A missing mark is reported but does not stop the renderer; the refresh goes without it. One
    // that was made is kept over further calls of Init.
    if (CannotUse == nullptr) Fail_If_Reported("CannotUseIndicator", TESS_SOURCE_NAME, __LINE__);
  }
  return SlotDataRender::Init(slot_data, object);
}

InvDataClass* InvRender::Peek_Inv_Data() const { return SlotData != nullptr ? SlotData->As_Inv_Data() : nullptr; }

int InvRender::Set_Sort_Level(int level) {
  SlotDataRender::Set_Sort_Level(level);
  // The texts get the level just under the mesh's, but not below zero: level 5 gives them 4, level
  // 0 gives 0.
  const int below = level > 0 ? level - 1 : 0;
  if (Level_Text != nullptr) Level_Text->Set_Sort_Level(below);
  if (Count_Text != nullptr) Count_Text->Set_Sort_Level(below);
  return level;
}

// Refresh of the base class releases the texture it gets from here, so a reference has to come
// with it. Ammo in the slot takes precedence over the item holding it.
TextureClass* InvRender::Get_Icon_Texture() {
  InvDataClass* inventory = Peek_Inv_Data();
  if (Slot == -1 || inventory == nullptr) return nullptr;
  ClientItemClass* item = inventory->Get_Ammo_Peek().Peek_Item_Template(Slot, false);
  if (item == nullptr) item = inventory->Get_Inventory_Peek().Peek_Item_Template(Slot, false);
  return item != nullptr ? item->Get_Icon_Texture() : nullptr;
}

void InvRender::Show_Count(int32_t count) {
  if (Count_Text == nullptr) return;
  // A single item shows no number, and neither does an empty slot.
  if (count < 2) {
    if (Is_Attached(Count_Text)) Detach_Render_Object(Count_Text);
    return;
  }
  Count_Text->Change_Text_Printf(1, "%d", count);
  Attach_Render_Object(Count_Text);
}

void InvRender::Refresh(bool force) {
  if (SlotData == nullptr) {
    Fail_If_Reported("!sd", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  InvDataClass* inventory = Peek_Inv_Data();
  if (inventory == nullptr) {
    G_Assert_Failed("id", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  SpaceClientClass* client = inventory->Get_Client();
  if (client == nullptr) {
    Fail_If_Reported("!Peek_Inv_Data()->Get_Client()", TESS_SOURCE_NAME, __LINE__);
    return;
  }
  const uint32_t now = client->Peek_Current_Time();
  int32_t count = 0;
  int32_t level = 0;
  bool evaluated = false;
  if (Slot != -1) {
    InvDataPeek& primary = inventory->Get_Inventory_Peek();
    InvDataPeek& ammo = inventory->Get_Ammo_Peek();
    ClientItemClass* item = primary.Peek_Item_Template(Slot, false);
    // Status belongs to the last read only, so it has to be checked after each one before the next
    // overwrites it. A change found in any of them turns this into a forced refresh.
    if (primary.Get_Status() == InvDataPeek::PEEK_CHANGED) force = true;
    if (item != nullptr) {
      count = primary.Get_Stack_Count(Slot);
      if (primary.Get_Status() == InvDataPeek::PEEK_CHANGED) force = true;
      // Loaded ammo replaces the item's own count: an item with stack count 1 and 200 rounds of
      // ammo shows 200.
      if (ammo.Peek_Item_Template(Slot, false) != nullptr) {
        count = ammo.Get_Stack_Count(Slot);
        if (ammo.Get_Status() == InvDataPeek::PEEK_CHANGED) force = true;
      }
      level = item->Get_Tech_Level();
    }
    // An unforced call can end here, which spares building the item's properties. Skipping the
    // base refresh loses nothing, since that does nothing without force.
    if (!force && Client_Time_Until(static_cast<int64_t>(NextCheckTime), now) <= 0) return;
    if (item != nullptr) {
      UsabilityProbe probe;
      Build_Slot_Item_Properties(inventory, Slot, probe);
      Usable = probe.Usable;
    } else {
      // An empty slot has no requirements to fail, so the mark comes off.
      Usable = true;
    }
    NextCheckTime = now + CHECK_WINDOW_MS;
    evaluated = true;
  } else {
    Usable = true;
  }
  // For slot -1 both numbers are still zero, so a forced refresh takes both texts down.
  if (force) {
    if (Level_Text != nullptr) {
      // Levels below 1 hide the text, so the blank numeral for zero is not used here; a level
      // above 20 shows as "?".
      if (level < 1) {
        if (Is_Attached(Level_Text)) Detach_Render_Object(Level_Text);
      } else {
        Level_Text->Change_Text_Printf(1, "%s", Roman_Numeral(level));
        Attach_Render_Object(Level_Text);
      }
    }
    Show_Count(count);
  }
  // The mark follows every evaluation, forced or not, so that it never shows a stale answer.
  if ((force || evaluated) && CannotUse != nullptr) {
    if (!Usable) Attach_Render_Object(CannotUse);
    else if (Is_Attached(CannotUse)) Detach_Render_Object(CannotUse);
  }
  // Passes on force as raised above, so a change found in the data also redraws the icon.
  SlotDataRender::Refresh(force);
}

// Fills text with the lines and returns the name "NORMAL_SLOT" with it; null comes back only when
// there is no string to fill. Without inventory data the text stays empty.
const char* InvRender::Get_Tool_Tip(std::string* text) {
  if (text == nullptr) {
    Fail_If_Reported("!string", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  text->clear();
  InvDataClass* inventory = Peek_Inv_Data();
  if (inventory == nullptr) return "NORMAL_SLOT";
  InvDataPeek& primary = inventory->Get_Inventory_Peek();
  ClientItemClass* item = Slot != -1 ? primary.Peek_Item_Template(Slot, false) : nullptr;
  char line[96];
  if (item != nullptr) {
    *text += item->Get_Name();
    *text += "\n";
    const float structure = primary.Get_Structure(Slot);
    // The reading -1 means there is no value, and its line is left out. Otherwise a fraction
    // becomes a percentage: 0.85 prints as 85%.
    if (structure != -1.0f) {
      std::snprintf(line, sizeof(line), "Structure %0.0f%%\n", double(structure) * 100.0);
      *text += line;
    }
    const float quality = primary.Get_Quality(Slot);
    if (quality != -1.0f) {
      std::snprintf(line, sizeof(line), "Quality %0.0f%%\n", double(quality) * 100.0);
      *text += line;
    }
    // The price in whole credits, kept within 64 bits; the line is never cut.
    const double price = std::trunc(double(primary.Get_Price(Slot)));
    // The limit lies a little under 2^63, because casting a double outside the int64_t range is
    // undefined. The comparison is negated so that a NaN fails it as well and takes the bounded
    // branch.
    const int64_t credits = !(std::fabs(price) < 9.0e18) ? (price > 0 ? INT64_MAX : INT64_MIN) : static_cast<int64_t>(price);
    if (credits != -1 && credits != 0) *text += "Price " + Format_Credits(credits) + "\n";
    if (item->Get_Category() == 14) {
      const int32_t average = primary.Get_Ave_Cost(Slot);
      if (average != 0) *text += "Avg. Cost " + Format_Credits(average) + "\n";
    }
    return "NORMAL_SLOT";
  }
  // Reached when there is no item to describe: the tooltip then names what the slot can hold.
  const int32_t mount = primary.Get_Mount_Type(Slot);
  const uint32_t bits = static_cast<uint32_t>(mount);
  // The order matters. The value -1 has every bit set and would match both masks, so it is tested
  // before them. A value with bits from both counts as a weapon slot: 3 contains 0x2 and stops at
  // the first mask, while 9 has only 0x8 and 0x1 and reaches the second.
  if (mount == 0) *text = "Unused Slot\n";
  else if (mount == -1) *text = "Empty Slot\n";
  else if (mount == 4) *text = "Shields Slot\n";
  else if (mount == 128) *text = "Engine Slot\n";
  else if (mount == 256) *text = "Reactor Slot\n";
  else if ((bits & 0x38042u) != 0) *text = "Weapon Slot\n";
  else if ((bits & 0x41009u) != 0) *text = "Device Slot\n";
  else *text = "Empty Slot\n";
  return "NORMAL_SLOT";
}

// ---- the factory ----

namespace {
SlotRenderHooks RenderHooks;
}

// Replaces the whole set at once and returns the former one, so that a caller can put it back
// later.
SlotRenderHooks Set_Slot_Render_Hooks(const SlotRenderHooks& hooks) {
  SlotRenderHooks previous = RenderHooks;
  RenderHooks = hooks;
  return previous;
}
const SlotRenderHooks& Get_Slot_Render_Hooks() { return RenderHooks; }

HookSlotTable Slot_Render_Hook_Slots() {
  // The owned count comes from the session's PDA window.
  static constexpr std::array SLOTS = {
      TESS_HOOK_MEMBER(SlotRenderHooks, Get_Slot_Render_Hooks(), Count_Owned_Items, Client),
  };
  // Stops the build when a member of SlotRenderHooks is not listed in the table above, so a new
  // hook has to be added there too.
  static_assert(Every_Member_Listed<SlotRenderHooks>(SLOTS));
  return SLOTS;
}

SlotDataRender* Create_Slot_Render(int kind, SlotDataInterface* window, RenderObjClass* object) {
  if (window == nullptr) {
    Fail_If_Reported("!iface", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  // A window kind of zero or more is enough to count as inventory, even without the interface.
  // Inventory is tested before skills below and wins if both hold.
  const bool inventory = window->As_Inv_Interface() != nullptr || window->Get_Window_Kind() >= 0;
  const bool skills = window->As_Skill_Interface() != nullptr;
  const int32_t window_kind = window->Get_Window_Kind();
  SlotDataRender* render = nullptr;
  if (kind == SlotDataRender::KIND_GADGET || kind == SlotDataRender::KIND_DRAG) {
    if (inventory) {
      // Kind 7 has its own renderer only for the gadget in the window; dragged from there, an item
      // falls through to the plain InvRender with its level text.
      if (window_kind == 7 && kind == SlotDataRender::KIND_GADGET) render = new InvTradeRender();
      else if (window_kind == 12 || window_kind == 13) render = new InvManuRender();
      else render = new InvRender(true);
    } else if (skills) {
      render = new SkillRender();
    }
  } else if (kind == SlotDataRender::KIND_SHORTCUT) {
    if (inventory) {
      // Shortcuts exist only for these four inventory kinds; any other leaves render null, which
      // is reported below.
      if (window_kind == 0 || window_kind == 10) render = new InvCargoShortcutRender();
      else if (window_kind == 1 || window_kind == 11) render = new InvEquipShortcutRender();
    } else if (skills) {
      render = new SkillRender();
    }
  }
  if (render == nullptr) {
    Fail_If_Reported("!render", TESS_SOURCE_NAME, __LINE__);
    return nullptr;
  }
  if (!render->Init(window->Peek_Slot_Data(), object)) {
    // The failed renderer is given up through its only reference, and its destructor releases
    // whatever Init had already taken. On success that reference passes to the caller.
    render->Release_Ref();
    return nullptr;
  }
  return render;
}
