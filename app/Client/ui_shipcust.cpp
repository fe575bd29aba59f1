/*
 * Runs the ship creation screen: button commands change the editor's private record, and the ship
 * in the picture view is rebuilt, recoloured or renamed from that record. Handle_Command applies
 * edits at once, but for a tab change or for leaving it only sets flags, which Think acts on at
 * its next call. Set_Mode tears down and recreates what hangs on the current screen model:
 * buttons, texts, palette and name entry. Rebuild_Ship, Apply_Look and Apply_Name copy the
 * editor's record into the ship first, so changes belong in the editor, not in the ship. While a
 * dialog is open GadgetsDisabled blocks commands, and Think restores the buttons when it closes.
 */
#include "app/Client/ui_shipcust.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Qflib/random.h"
#include "app/Client/charview.h"
#include "app/Client/decal.h"
#include "app/Client/env_map_manager.h"
#include "app/Client/font_sys.h"
#include "app/Client/interface_scene.h"
#include "app/Client/render_obj_gadget.h"
#include "app/Client/ship_model.h"
#include "app/Client/ship_pip.h"
#include "app/Client/shiputils.h"
#include "app/Client/signal_map.h"
#include "app/Client/tasks/tsk_login.h"
#include "app/Client/text_gadget.h"
#include "app/Client/ui_palette.h"
#include "app/Client/tutorial_manager.h"
#include "base/report/debug_report.h"
#include "app/input/input.h"
#include "app/shared/ro_funcs.h"
#include "engine/core/assetmgr.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/device/texture.h"
#include "engine/math/vector2.h"

namespace {

constexpr const char* CATEGORY = "Ship Creation";
constexpr const char* STEP_SOUND = "ButtonClick02.wav";
constexpr uint32_t EVENT_MASK = 5;
constexpr uint32_t BUTTON_FLAGS = 3;
constexpr int SHIP_BACKGROUND = 100005;
constexpr int NAME_ENTRY_FLAGS = 0x6C0;

// One row per mode. Tab is the command id of the tab to light, which does not follow the mode
// number: paint is mode 1 but its tab is command 4, while insignia is mode 2 with tab 2.
struct ModeSetup {
  const char* Model;
  const char* Texts;
  const char* Confirm;
  const char* Exit;
  const char* Random;
  uint32_t Tab;
  // Unused places are null and are skipped when the lines are queued.
  const char* Narration[3];
};

// Indexed directly by the Mode value, so the rows must stay in the order hull, paint, insignia,
// name.
const ModeSetup MODES[4] = {
    {"FA_SHIP01", "fa_ship01.ini", "confirm_fa_ship01", "exit_fa_ship01", "RANDOM_fa_ship01", 1,
     {"1492_00_302se.mp3", "1492_00_303se.mp3", nullptr}},
    {"FA_SHIP02", "fa_ship02.ini", "confirm_fa_ship02", "exit_fa_ship02", "RANDOM_fa_ship02", 4,
     {"1492_00_306se.mp3", "1492_00_307se.mp3", "1492_00_308se.mp3"}},
    {"FA_SHIP03", "fa_ship03.ini", "confirm_fa_ship03", "exit_fa_ship03", "RANDOM_fa_ship03", 2,
     {"1492_00_311se.mp3", nullptr, nullptr}},
    {"FA_SHIP04", "fa_ship04.ini", "confirm_fa_ship04", "exit_fa_ship04", "RANDOM_fa_ship04", 3,
     {"1492_00_312se.mp3", nullptr, nullptr}},
};

// Indexed by the hull style; Refresh_Selection shows the label whose index equals the style and
// hides the other two. The wing labels work the same way.
const char* const HULL_LABELS[3] = {"HULL00_fa_ship01", "HULL01_fa_ship01", "HULL02_fa_ship01"};
const char* const WING_LABELS[3] = {"WING00_fa_ship01", "WING01_fa_ship01", "WING02_fa_ship01"};

// Seeded once, on the first call, and shared by later screens, which go on with the same sequence.
// The "| 1" keeps the seed from being zero: a time of 0 gives 1, and 1000 gives 1001.
RandomClass& Screen_Random() {
  static RandomClass random(uint32_t(QF3D::Get_Sync_Time()) | 1u);
  return random;
}

bool Tutorial_Step_Recorded(const char* step) {
  (void)step;
  // The tutorial manager keeps one flag for the whole introduction; the ship steps are never recorded.
  return false;
}

}  // namespace

// Null tells the caller that the mode is not the ship mode or that there is no view. Otherwise the
// caller receives a new screen, with both flags false so that the editor starts a fresh ship.
InterfaceClass* Create_Ship_Customize_Screen(CharacterViewClass* view, int mode, const LayerClass& layer) {
  if (view == nullptr || mode != CHARACTER_SHIP_CUSTOMIZE) return nullptr;
  return new ShipCustomizeInterface(view, layer, false, false);
}

// Builds in order of dependence: the decal counts go to the editor, the editor's record and the
// decals shape the ship, and the ship's hull goes into the picture view. Set_Mode comes after
// these because it fills the buttons from the editor and the decal list.
ShipCustomizeInterface::ShipCustomizeInterface(CharacterViewClass* view, const LayerClass& layer, bool keep_ship,
                                               bool character_exists)
    : InterfaceClass(view), View(view), Task(ui_screen::Login_Task_Of(view)) {
  // The picture scene and the mode's models belong to this screen in the sort list.
  LocalInterfaceSort sort(this);
  (void)layer;
  // As every screen: the view objects the last screen flagged go (the appearance editor's stage).
  View->Remove_All_View_RObjs();
  DecalMaterials = std::make_unique<DecalMaterialManagerClass>();
  DecalMaterials->Init("decal_textures.ini", "decal_swatches.ini", "secret_decal_textures.ini");
  // There are ten insignia buttons, D00 to D09, and one place in the list stands for no decal,
  // which leaves nine to fill with textures.
  if (DecalMaterials->Texture_Count() < 9)
    DEBUG_WARN(CATEGORY, "only %d texture decals; the insignia buttons past them stay empty",
               DecalMaterials->Texture_Count());

  const AvatarDescClass& desc = View->Get_Edit_Desc();
  Editor.Begin(View->Get_Ship_Desc(), keep_ship, character_exists, desc.race, desc.profession,
               DecalMaterials->Texture_Count(), DecalMaterials->Swatch_Count(), DecalMaterials->Secret_Count());

  // The opening lines are queued before Set_Mode adds those of the hull mode, so the order heard
  // is 300, 301, 302, 303.
  View->Clear_Narrator_Queue();
  if (!Tutorial_Step_Recorded("ShipCreationGeometry")) {
    View->Queue_Narrator_Line("1492_00_300se.mp3");
    View->Queue_Narrator_Line("1492_00_301se.mp3");
  }
  if (EnvironmentMapManagerClass* maps = View->Peek_Env_Maps()) maps->Get_Env_Map(SHIP_BACKGROUND, false);

  PIP = new ShipPIPGadget(ShipPIPGadget::KIND_SHIP);
  PIP->Set_View(View);
  PIP->Setup_Lights(ShipPIPGadget::KIND_SHIP);
  PIP->Set_Rect(Vector2(640.0f, 480.0f), Vector2(0.0f, 0.0f), 28);
  // Behind every button, also those of later modes: it takes only the clicks that miss them.
  PIP->Set_Sort_Order(1);
  Add_Gadget(PIP, COMMAND_SHIP_VIEW);

  View->Narrator_Walk(true);
  // Escape is bound here and not through Add_Button, so Remove_Buttons leaves it in place when the
  // mode changes.
  Add_Key(ui_screen::Key(ui_screen::KEY_ESCAPE), COMMAND_QUIT);

  Ship = std::make_unique<ShipModelClass>(Editor.Record(), View->Peek_Env_Maps(), Editor.Decal_Number(),
                                          DecalMaterials.get());
  // A view that already holds an object has it replaced; an empty one gets its first.
  if (PIP->Peek_Object() != nullptr)
    PIP->Replace_Object(Ship->Peek_Hull());
  else
    PIP->Set_Object(Ship->Peek_Hull());

  // ModeValue already stands at hull with no model, buttons or palette made, so the teardown part
  // of Set_Mode finds nothing to remove.
  Set_Mode(MODE_HULL);
  Apply_Look();
  Apply_Name();
  // Taken here so that the first Think measures from now. From a LastTick of 0, a clock at 500000
  // would give a step of 500 seconds.
  LastTick = QF3D::Get_Sync_Time();
  Get_Signal_Map().Connect<GadgetClass>(nullptr, this, &ShipCustomizeInterface::On_Gadget_Flashing);
}

// Takes things down against the order of building: the picture view lets go of the hull before the
// ship is cleared, and the ship goes before the decal materials it was built with.
ShipCustomizeInterface::~ShipCustomizeInterface() {
  if (Is_Active()) Deactivate();
  // Must name the same sender, object and method as the Connect in the constructor, or the signal
  // map would keep a handler for a destroyed screen.
  Get_Signal_Map().Disconnect<GadgetClass>(nullptr, this, &ShipCustomizeInterface::On_Gadget_Flashing);
  if (PIP != nullptr) {
    PIP->Remove_Object();
    PIP->Clear();
    Remove_Gadget(PIP);
    PIP = nullptr;
  }
  if (NameEntry != nullptr) {
    if (NameEntry->Has_Focus()) NameEntry->Set_Focus(false);
    Remove_Gadget(NameEntry);
    NameEntry = nullptr;
  }
  Remove_Buttons();
  Destroy_Palette();
  Texts.Release();
  if (BlackTexture != nullptr) {
    BlackTexture->Release_Ref();
    BlackTexture = nullptr;
  }
  // The next screen may have put its own model in the slot already.
  if (Model != nullptr) {
    if (View->Peek_View_RObj(0) == Model) View->Remove_View_RObj(0);
    // Gives back the reference Set_Mode took. It is the screen's own, so it is released whether or
    // not the view's slot still holds this model.
    Model->Release_Ref();
    Model = nullptr;
  }
  if (Ship != nullptr) Ship->Clear();
  Ship.reset();
  DecalMaterials.reset();
}

// ---- buttons and modes ----

void ShipCustomizeInterface::Add_Button(uint32_t id, const char* name, const char* label, uint16_t key, int group) {
  // The entry is recorded even when there is no model or the part yields no button, so selection
  // by id still works and users of Button must allow for null. Ids must be unique within a mode,
  // since a second entry would overwrite the first and lose its gadget.
  ShipScreenGadget entry;
  entry.Name = name;
  entry.Label = label;
  entry.Key = key;
  entry.GroupId = group;
  if (Model != nullptr) {
    entry.Button = ui_screen::Add_Part_Button(*this, Model, name, EVENT_MASK, BUTTON_FLAGS, id);
    Give_Layer(entry.Button);
    // The key is bound to the same command id as the button, so pressing Enter runs the same path
    // as clicking CONFIRM.
    if (entry.Button != nullptr && key != 0) Add_Key(ui_screen::Key(key), id);
  }
  Buttons[id] = entry;
}

void ShipCustomizeInterface::Give_Layer(GadgetClass* gadget) const {
  // Gadgets of a later mode come after the screen joined its view: they take the view's layer here.
  if (gadget == nullptr || View->Get_Interface_Scene() == nullptr) return;
  gadget->Set_Layer(LayerClass(View->Get_Interface_Scene(), View->Get_Interface_Camera()));
}

void ShipCustomizeInterface::Remove_Buttons() {
  for (auto& [id, entry] : Buttons) {
    if (entry.Key != 0) Remove_Key(ui_screen::Key(entry.Key));
    if (entry.Button != nullptr) Remove_Gadget(entry.Button);
  }
  Buttons.clear();
}

SubObjectButtonClass* ShipCustomizeInterface::Peek_Button(uint32_t command) const {
  auto it = Buttons.find(command);
  return it != Buttons.end() ? it->second.Button : nullptr;
}

bool ShipCustomizeInterface::Is_Selected(uint32_t command) const {
  auto it = Buttons.find(command);
  return it != Buttons.end() && it->second.Selected;
}

// A selected button is shown by constant flashing, so clearing one means dropping both the
// keep-flashing bit and the flashing itself.
void ShipCustomizeInterface::Clear_Group(int group) {
  for (auto& [id, entry] : Buttons) {
    if (entry.GroupId != group || !entry.Selected) continue;
    entry.Selected = false;
    if (entry.Button != nullptr) {
      entry.Button->Set_State_Bits(GADGET_STATE_KEEP_FLASHING, false);
      entry.Button->Stop_Flashing();
    }
  }
}

// Gives radio-button behaviour: one lit entry per group. The tabs share GROUP_PLAIN with the
// arrows and camera buttons, so selecting another plain button would put out the current tab. An
// unknown id returns before the old selection is cleared.
void ShipCustomizeInterface::Select_In_Group(uint32_t id) {
  auto it = Buttons.find(id);
  if (it == Buttons.end()) return;
  Clear_Group(it->second.GroupId);
  it->second.Selected = true;
  if (SubObjectButtonClass* button = it->second.Button) {
    button->Set_State_Bits(GADGET_STATE_KEEP_FLASHING, true);
    button->Start_Flashing();
  }
}

// Switches the buttons without regard to their own conditions. After turning them on, callers must
// run the refresh methods, which disable again what has to stay off, such as empty decal buttons
// or the finish buttons of a metal part.
void ShipCustomizeInterface::Enable_All(bool on) {
  for (auto& [id, entry] : Buttons) {
    if (entry.Button != nullptr) entry.Button->Set_Enabled(on);
    if (entry.Label != nullptr) Texts.Set_Alpha(entry.Label, on ? 1.0f : ui_screen::DIM_ALPHA);
  }
  if (Palette.Gadget != nullptr) Palette.Gadget->Set_Enabled(on);
  if (PIP != nullptr) PIP->Set_Enabled(on);
}

void ShipCustomizeInterface::Queue_Narration(int mode) {
  static const char* const STEPS[4] = {"ShipCreationGeometry", "ShipCreationColor", "ShipCreationDecal",
                                       "ShipCreationName"};
  // Hull mode does not clear the queue, because on opening the constructor has just put its two
  // lines there. A later return to the hull tab is covered by Handle_Command, which clears the
  // queue on the click.
  if (mode != MODE_HULL) View->Clear_Narrator_Queue();
  if (Tutorial_Step_Recorded(STEPS[mode])) return;
  for (const char* line : MODES[mode].Narration)
    if (line != nullptr) View->Queue_Narrator_Line(line);
}

// Swaps the screen model and everything made from it. The old gadgets go while their model is
// still referenced, then the new model is loaded, buttons are added, and last the palette, decals
// or name entry are filled in from the editor.
void ShipCustomizeInterface::Set_Mode(int mode) {
  // A mode outside 0 to 3 is reported and refused before anything is removed, so the current mode
  // stays usable.
  if (REPORT_IF(mode < MODE_HULL || mode > MODE_NAME)) return;
  LocalInterfaceSort sort(this);
  const bool was_active = Is_Active();
  if (was_active) Deactivate();
  Remove_Buttons();
  Texts.Release();
  // ModeValue still names the mode being left here. It must not be set to the new one until this
  // teardown is done, or the wrong palette decision would be made.
  if (ModeValue == MODE_PAINT || ModeValue == MODE_NAME) Destroy_Palette();
  if (BlackTexture != nullptr) {
    BlackTexture->Release_Ref();
    BlackTexture = nullptr;
  }
  if (NameEntry != nullptr) {
    if (NameEntry->Has_Focus()) NameEntry->Set_Focus(false);
    Remove_Gadget(NameEntry);
    NameEntry = nullptr;
  }

  if (Model != nullptr) {
    Model->Release_Ref();
    Model = nullptr;
  }
  View->Remove_View_RObj(0);
  const ModeSetup& setup = MODES[std::clamp(mode, int(MODE_HULL), int(MODE_NAME))];  // checked above
  View->Set_View_RObj(0, setup.Model);
  Model = View->Peek_View_RObj(0);
  if (Model != nullptr)
    Model->Add_Ref();
  else
    DEBUG_WARN(CATEGORY, "No screen model \"%s\": the ship screen has no buttons", setup.Model);
  Texts.Load(setup.Texts, Model);
  ModeValue = mode;

  Add_Button(COMMAND_HULL_TAB, "HULL_TAB", "hull_tab_fa_ship", 0, GROUP_PLAIN);
  Add_Button(COMMAND_INSIGNIA_TAB, "INSIGNIA_TAB", "insignia_tab_fa_ship", 0, GROUP_PLAIN);
  Add_Button(COMMAND_NAME_TAB, "NAME_TAB", "name_tab_fa_ship", 0, GROUP_PLAIN);
  Add_Button(COMMAND_PAINT_TAB, "PAINT_TAB", "paint_tab_fa_ship", 0, GROUP_PLAIN);
  Add_Button(COMMAND_CONFIRM, "CONFIRM", setup.Confirm, ui_screen::KEY_ENTER, GROUP_PLAIN);
  Add_Button(COMMAND_EXIT, "EXIT", setup.Exit, 0, GROUP_PLAIN);
  Add_Button(COMMAND_RANDOM, "RANDOM", setup.Random, 0, GROUP_PLAIN);
  static const char* const CAMERA[] = {"TURN_UP", "TURN_DOWN", "TURN_LEFT", "TURN_RIGHT"};
  // The command is the first id plus the index, so the names must stand in enum order: index 2 is
  // TURN_LEFT, command 14.
  for (uint32_t i = 0; i < 4; ++i) Add_Button(COMMAND_TURN_UP + i, CAMERA[i], nullptr, 0, GROUP_PLAIN);
  static const char* const PAN[] = {"PAN_LEFT", "PAN_RIGHT", "PAN_UP", "PAN_DOWN", "ZOOM_IN", "ZOOM_OUT", "PAN", "TURN"};
  // Same rule as above: index 5 is ZOOM_OUT, 43 + 5 = 48, and index 6 is PAN, 49.
  for (uint32_t i = 0; i < 8; ++i) Add_Button(COMMAND_PAN_LEFT + i, PAN[i], nullptr, 0, GROUP_PLAIN);

  switch (mode) {
    case MODE_HULL:
      Add_Button(COMMAND_HULL_LEFT, "HULL_LEFT", nullptr, 0, GROUP_PLAIN);
      Add_Button(COMMAND_HULL_RIGHT, "HULL_RIGHT", nullptr, 0, GROUP_PLAIN);
      Add_Button(COMMAND_WING_LEFT, "WING_LEFT", nullptr, 0, GROUP_PLAIN);
      Add_Button(COMMAND_WING_RIGHT, "WING_RIGHT", nullptr, 0, GROUP_PLAIN);
      break;
    case MODE_PAINT:
      Add_Button(COMMAND_FLAT, "FLAT", "flat_fa_ship02", 0, GROUP_FINISH);
      Add_Button(COMMAND_GLOSSY, "GLOSSY", "glossy_fa_ship02", 0, GROUP_FINISH);
      // The metals are plain buttons because the chosen one is marked by turning faster in
      // Spin_Metal_Buttons, not by flashing.
      Add_Button(COMMAND_METAL0, "METAL00", nullptr, 0, GROUP_PLAIN);
      Add_Button(COMMAND_METAL0 + 1, "METAL01", nullptr, 0, GROUP_PLAIN);
      Add_Button(COMMAND_METAL0 + 2, "METAL02", nullptr, 0, GROUP_PLAIN);
      // Finish, setting and part have separate groups, so each keeps its own lit button while the
      // others change.
      Add_Button(COMMAND_PRIMARY, "PRIMARY", "primary_fa_ship02", 0, GROUP_SETTING);
      Add_Button(COMMAND_SECONDARY, "SECONDARY", "secondary_fa_ship02", 0, GROUP_SETTING);
      Add_Button(COMMAND_HULL, "HULL", "hull_fa_ship02", 0, GROUP_PARTS);
      Add_Button(COMMAND_WING, "WING", "wing_fa_ship02", 0, GROUP_PARTS);
      Add_Button(COMMAND_PROFESSION, "PROFESSION", "profession_fa_ship02", 0, GROUP_PARTS);
      Add_Button(COMMAND_ENGINE, "ENGINE", "engine_fa_ship02", 0, GROUP_PARTS);
      break;
    case MODE_INSIGNIA: {
      Add_Button(COMMAND_DECAL0, "D00", "NONE_fa_ship03", 0, GROUP_DECALS);
      // "D%02u" with 1 to 9 needs three characters and the terminator: index 7 gives "D07",
      // command 36.
      char name[8];
      for (uint32_t i = 1; i < 10; ++i) {
        std::snprintf(name, sizeof(name), "D%02u", i);
        Add_Button(COMMAND_DECAL0 + i, name, nullptr, 0, GROUP_DECALS);
      }
      Add_Button(COMMAND_LEFT, "LEFT", nullptr, 0, GROUP_PLAIN);
      Add_Button(COMMAND_RIGHT, "RIGHT", nullptr, 0, GROUP_PLAIN);
      break;
    }
    case MODE_NAME:
      Add_Button(COMMAND_NAME, "NAME", "NAME_fa_ship04", 0, GROUP_PLAIN);
      break;
    default:
      break;
  }
  Select_In_Group(setup.Tab);

  // Needs the buttons added above: the decal page paints their meshes, and the name entry hides a
  // text loaded with the model.
  switch (mode) {
    case MODE_PAINT:
      Create_Palette("fa_ship_color.tga");
      Place_Marker(Editor.Setting().PaletteU, Editor.Setting().PaletteV);
      break;
    case MODE_INSIGNIA:
      // Used for buttons that show no decal. The reference is held until the next Set_Mode or the
      // destructor gives it back.
      BlackTexture = ui_palette::Find_Loaded_Texture("BLACK.TGA");
      Refresh_Decal_Page();
      break;
    case MODE_NAME:
      Create_Name_Entry();
      Create_Palette("fa_name_color.tga");
      Place_Marker(Editor.Record().NamePaletteU, Editor.Record().NamePaletteV);
      break;
    default:
      break;
  }
  Refresh_Selection();
  Queue_Narration(mode);
  // Restores the active state taken away at the top. The second test covers a screen that the view
  // already shows but that was not active.
  if (was_active || View->Peek_Interface() == this) Activate();
}

// Brings labels, lit buttons and enabled states into line with the editor. It changes nothing in
// the editor, so it can be called after any edit.
void ShipCustomizeInterface::Refresh_Selection() {
  switch (ModeValue) {
    case MODE_HULL:
      for (int i = 0; i < 3; ++i) {
        if (FontSys* text = Texts.Find(HULL_LABELS[i])) text->Set_Hidden(i != Editor.Record().HullStyle);
        if (FontSys* text = Texts.Find(WING_LABELS[i])) text->Set_Hidden(i != Editor.Record().WingStyle);
      }
      break;
    case MODE_PAINT: {
      const ShipPartSettingsClass& s = Editor.Setting();
      Select_In_Group(Editor.Current_Setting() == 0 ? COMMAND_PRIMARY : COMMAND_SECONDARY);
      Select_In_Group(s.IsMatte ? COMMAND_FLAT : COMMAND_GLOSSY);
      // Indexed by the editor's part number, in which profession is 1 and wing is 2; the commands
      // have them the other way round. Part 1 therefore lights command 25.
      static const uint32_t PARTS[4] = {COMMAND_HULL, COMMAND_PROFESSION, COMMAND_WING, COMMAND_ENGINE};
      Select_In_Group(PARTS[Editor.Current_Part()]);
      // A metal takes the place of colour and finish, so the marker is hidden and the two finish
      // buttons are disabled and dimmed until a colour is picked.
      const bool painted = s.Metal == SHIP_METAL_NONE;
      if (Palette.Marker != nullptr) Palette.Marker->Set_Hidden(!painted);
      for (uint32_t id : {uint32_t(COMMAND_FLAT), uint32_t(COMMAND_GLOSSY)}) {
        if (SubObjectButtonClass* b = Peek_Button(id)) b->Set_Enabled(painted && !GadgetsDisabled);
        // Indexing the map would create an empty entry for a missing id. That does not happen
        // here, because Set_Mode adds both finish buttons in paint mode.
        if (const char* label = Buttons[id].Label) Texts.Set_Alpha(label, painted ? 1.0f : ui_screen::DIM_ALPHA);
      }
      break;
    }
    case MODE_INSIGNIA:
      if (SubObjectButtonClass* b = Peek_Button(COMMAND_RIGHT)) b->Set_Enabled(Editor.Can_Page_Right());
      if (SubObjectButtonClass* b = Peek_Button(COMMAND_LEFT)) b->Set_Enabled(Editor.Can_Page_Left());
      break;
    default:
      break;
  }
  Select_In_Group(MODES[ModeValue].Tab);
}

void ShipCustomizeInterface::Refresh_Decal_Page() {
  Clear_Group(GROUP_DECALS);
  // Hidden first and shown again below only if this page has position 0, the place that stands for
  // no decal.
  if (FontSys* none = Texts.Find("NONE_fa_ship03")) none->Set_Hidden(true);
  for (int i = 0; i < ShipScreenEditor::PAGE_BUTTONS; ++i) {
    SubObjectButtonClass* button = Peek_Button(COMMAND_DECAL0 + uint32_t(i));
    RenderObjClass* mesh = button != nullptr ? button->Peek_Render_Object() : nullptr;
    if (mesh == nullptr) continue;
    // Position 0 is no decal and a position above it is one more than its texture index, so
    // position 4 shows texture 3. A negative position is past the end of the list.
    const int position = Editor.Button_Position(i);
    // A button past the end of the list stands for nothing: black, and it cannot be chosen.
    button->Set_Enabled(position >= 0 && !GadgetsDisabled);
    if (position == 0) {
      if (FontSys* none = Texts.Find("NONE_fa_ship03")) none->Set_Hidden(false);
    }
    TextureClass* texture = position > 0 ? DecalMaterials->Peek_Texture(position - 1) : BlackTexture;
    if (texture != nullptr) Set_Render_Obj_Texture(mesh, texture, 0);
  }
  // A negative result means there is no button to light on this page, and the group stays cleared.
  const int selected = Editor.Selected_Button();
  if (selected >= 0) Select_In_Group(COMMAND_DECAL0 + uint32_t(selected));
}

// ---- the ship ----

void ShipCustomizeInterface::Rebuild_Ship() {
  // Needed when the hull or wing style changes; colours and decals can go through the cheaper
  // Apply_Look.
  if (Ship == nullptr) return;
  // Assigns only the customization part of the ship model and leaves its render objects alone. It
  // must come before Build, which works from these fields.
  static_cast<ShipCustomizationClass&>(*Ship) = Editor.Record();
  Ship->Build(View->Peek_Env_Maps(), Editor.Decal_Number(), DecalMaterials.get());
  // Build may leave a different hull object, so the view is given the current one and the name is
  // put on it again.
  if (PIP != nullptr) PIP->Replace_Object(Ship->Peek_Hull());
  Apply_Name();
}

void ShipCustomizeInterface::Apply_Look() {
  if (Ship == nullptr) return;
  // Copies the record first, so that the environment maps and decal below are applied to the
  // present settings of the existing ship.
  static_cast<ShipCustomizationClass&>(*Ship) = Editor.Record();
  Ship->Apply_Env_Maps(View->Peek_Env_Maps());
  Ship->Apply_Decal(Editor.Decal_Number(), DecalMaterials.get());
}

void ShipCustomizeInterface::Apply_Name() {
  if (Ship == nullptr) return;
  static_cast<ShipCustomizationClass&>(*Ship) = Editor.Record();
  // Without a hull there is nothing to carry the name; the record still holds it for the next
  // call.
  if (RenderObjClass* hull = Ship->Peek_Hull())
    Set_Ship_Name_Texture(hull, Editor.Record().ShipName, Editor.Record().ShipNameColor);
}

// ---- palette ----

void ShipCustomizeInterface::Create_Palette(const char* image) {
  if (Model == nullptr) return;
  // On failure the screen goes on without a palette: Place_Marker returns early and Palette_Color
  // answers white.
  if (!ui_palette::Make_Pick_Area(Model, "COLOR_PALETTE", "PULL_COLOR", BUTTON_FLAGS, Palette)) {
    DEBUG_WARN(CATEGORY, "The screen model has no colour palette");
    return;
  }
  auto* gadget = static_cast<RenderObjGadgetClass*>(Palette.Gadget);
  PaletteTexture = ui_palette::Find_Loaded_Texture(image);
  if (PaletteTexture == nullptr)
    DEBUG_WARN(CATEGORY, "ColorSliderTexture: no palette image \"%s\"", image);
  else
    Set_Render_Obj_Texture(gadget->Peek_Render_Object(), PaletteTexture, 0);
  Give_Layer(gadget);
  Add_Gadget(gadget, COMMAND_PALETTE, true, true);
}

void ShipCustomizeInterface::Destroy_Palette() {
  if (Palette.Gadget != nullptr) Remove_Gadget(Palette.Gadget);
  Palette.Release();
  // Ends a drag in progress, so that it is not carried over to the palette of the next mode.
  PaletteDragging = false;
  if (PaletteTexture != nullptr) {
    PaletteTexture->Release_Ref();
    PaletteTexture = nullptr;
  }
}

// Turns a palette point with u and v from 0 to 1 into an offset from the centre, using the box's
// half sizes. With u = 0.75 and a half width of 40 the offset is (1.5 - 1) * 40 = 20.
void ShipCustomizeInterface::Place_Marker(float u, float v) {
  if (Palette.Gadget == nullptr || Palette.Marker == nullptr) return;
  float c[3] = {}, e[3] = {};
  Palette.Gadget->Get_Bounding_Box(c, e);
  const Vector3 offset((2.0f * u - 1.0f) * e[0], (2.0f * v - 1.0f) * e[1], 0.0f);
  // The marker's bone hangs at the palette's centre: the offset is taken relative to it.
  const int bone = Model != nullptr ? Model->Get_Sub_Object_Bone(Palette.Marker) : 0;
  // With a bone of its own the marker is moved through that bone. Otherwise its transform is set
  // directly, keeping its depth so that it stays at the same distance from the palette.
  if (bone > 0) {
    Model->Take_Bone_Control(bone);
    Matrix3x4 m;
    m.Set_Translation(offset);
    Model->Set_Controlled_Bone_Transform(bone, m, false);
  } else {
    Matrix3x4 m = Palette.Marker->Get_Transform();
    m.Set_Translation(Vector3(offset.x, offset.y, m.Get_Translation().z));
    Palette.Marker->Set_Transform(m);
  }
  Palette.U = u;
  Palette.V = v;
}

Vector3 ShipCustomizeInterface::Palette_Color(float u, float v) const {
  if (Palette.Gadget == nullptr || PaletteTexture == nullptr) return Vector3(1.0f, 1.0f, 1.0f);
  auto* gadget = static_cast<RenderObjGadgetClass*>(Palette.Gadget);
  // The marker puts a larger v higher up, while the texel lookup counts the other way, hence 1 -
  // v: a point at v = 0.75 is read at 0.25.
  const RenderObjColor c = Get_Render_Obj_Texel(gadget->Peek_Render_Object(), u, 1.0f - v);
  return Vector3(c.R, c.G, c.B);
}

// Called once per Think. PaletteDragging carries the state of the drag from one call to the next.
void ShipCustomizeInterface::Drag_Palette() {
  const ui_palette::PickDrag drag = ui_palette::Drag_Pick_Area(Palette.Gadget, PaletteDragging);
  // The first press on the palette drops the metal, and the refresh brings back the marker and the
  // finish buttons before a colour is taken.
  if (drag.Started && ModeValue == MODE_PAINT) {
    Editor.Setting().Metal = SHIP_METAL_NONE;
    Refresh_Selection();
  }
  if (!drag.Held) return;
  const float u = drag.UV.x, v = drag.UV.y;
  const Vector3 color = Palette_Color(u, v);
  Place_Marker(u, v);
  // While held, each call samples the colour and applies it, so the ship follows the pointer.
  // Colour and point are stored together, which lets Place_Marker find the spot again later.
  if (ModeValue == MODE_PAINT) {
    Editor.Pick_Color(color, u, v);
    Apply_Look();
    Refresh_Selection();
  } else {
    Editor.Set_Name_Color(color, u, v);
    Apply_Name();
  }
}

void ShipCustomizeInterface::Spin_Metal_Buttons(float dt) {
  for (int m = 0; m < SHIP_METAL_COUNT; ++m) {
    SubObjectButtonClass* button = Peek_Button(COMMAND_METAL0 + uint32_t(m));
    RenderObjClass* object = button != nullptr ? button->Peek_Render_Object() : nullptr;
    if (object == nullptr) continue;
    // The chosen metal turns faster than the rest. Scaling by dt keeps the speed independent of
    // the frame rate: in 0.05 seconds it turns by 0.1, the others by 0.015.
    const float rate = m == Editor.Setting().Metal ? 2.0f : 0.3f;
    Matrix3x4 transform = object->Get_Transform();
    transform.Rotate_Y(rate * dt);
    object->Set_Transform(transform);
  }
}

// ---- name ----

void ShipCustomizeInterface::Create_Name_Entry() {
  if (Model == nullptr) return;
  NameEntry = new TextGadgetClass(this, NAME_LENGTH, "NAME_fa_ship04", Model, NAME_ENTRY_FLAGS, nullptr);
  const char* name = Editor.Record().ShipName;
  // A name already in the record takes the place of the prompt text; with an empty name the prompt
  // stays visible.
  if (name[0] != '\0') {
    if (FontSys* prompt = Texts.Find("NAME_fa_ship04")) prompt->Set_Hidden(true);
    NameEntry->Set_Text(name);
  }
  // Remembers the starting text, so that Update_Name does not take it for something newly typed.
  ShownName = name;
  Give_Layer(NameEntry);
  Add_Gadget(NameEntry, COMMAND_NAME_ENTRY);
}

// Polls the entry, as typing sends no command that is handled here.
void ShipCustomizeInterface::Update_Name() {
  if (NameEntry == nullptr) return;
  char* text = NameEntry->Get_Text();
  const std::string typed = text != nullptr ? text : "";
  // The array from Get_Text belongs to the caller, so it is freed once the string has its copy.
  delete[] text;
  // Compares with the last typed text and not with the editor's name, so the name texture is made
  // again only when the player changes something.
  if (typed != ShownName) {
    ShownName = typed;
    Editor.Set_Name(typed.c_str());
    Apply_Name();
  }
  NameEntry->Update_Display();
}

// ---- commands ----

bool ShipCustomizeInterface::Handle_Command(uint32_t command) {
  // While a dialog is open every command is refused, including those from keys.
  if (GadgetsDisabled) return false;
  // Commands that return early make no sound, and a null sound silences one that succeeds. The
  // result is true only for leaving and quitting.
  const char* sound = STEP_SOUND;
  bool result = false;
  switch (command) {
    case COMMAND_HULL_TAB:
    case COMMAND_INSIGNIA_TAB:
    case COMMAND_NAME_TAB:
    case COMMAND_PAINT_TAB:
      Select_In_Group(command);
      // The lit tab is the message: Think looks up which tab is selected. Calling Set_Mode here
      // would remove the button whose click is being handled.
      ModePending = true;
      View->Clear_Narrator_Queue();
      break;
    case COMMAND_CONFIRM:
    case COMMAND_EXIT:
      // Only notes the choice, with 5 for confirm and 0 for exit. The view's record is written in
      // Think, after the name entry has been read once more.
      LeaveCode = command == COMMAND_CONFIRM ? 5 : 0;
      Leaving = true;
      if (NameEntry != nullptr && NameEntry->Has_Focus()) NameEntry->Set_Focus(false);
      View->Clear_Narrator_Queue();
      sound = ui_screen::CLICK_SOUND;
      result = true;
      break;
    case COMMAND_HULL_LEFT:
    case COMMAND_HULL_RIGHT:
      Editor.Step_Hull(command == COMMAND_HULL_LEFT ? -1 : 1);
      Refresh_Selection();
      Rebuild_Ship();
      break;
    case COMMAND_WING_LEFT:
    case COMMAND_WING_RIGHT:
      Editor.Step_Wing(command == COMMAND_WING_LEFT ? -1 : 1);
      Refresh_Selection();
      Rebuild_Ship();
      break;
    case COMMAND_RANDOM: {
      RandomClass& random = Screen_Random();
      // Random colours are read from the palette image at the chosen point, so the marker can be
      // placed on the colour that was drawn.
      auto sample = [this](float u, float v) { return Palette_Color(u, v); };
      switch (ModeValue) {
        case MODE_HULL:
          Editor.Random_Styles(random);
          Rebuild_Ship();
          break;
        case MODE_PAINT:
          Editor.Random_Paint(random, sample);
          Apply_Look();
          Place_Marker(Editor.Setting().PaletteU, Editor.Setting().PaletteV);
          break;
        case MODE_INSIGNIA:
          Editor.Random_Decal(random);
          Refresh_Decal_Page();
          Apply_Look();
          break;
        case MODE_NAME:
          Editor.Random_Name_Color(random, sample);
          Place_Marker(Editor.Record().NamePaletteU, Editor.Record().NamePaletteV);
          Apply_Name();
          break;
        default:
          break;
      }
      Refresh_Selection();
      break;
    }
    case COMMAND_FLAT:
    case COMMAND_GLOSSY:
      // A metal has no finish to choose. The buttons are disabled in that state as well, and this
      // test holds the rule for the command itself.
      if (ModeValue != MODE_PAINT || Editor.Setting().Metal != SHIP_METAL_NONE) return false;
      Editor.Set_Matte(command == COMMAND_FLAT);
      Apply_Look();
      Refresh_Selection();
      break;
    case COMMAND_METAL0:
    case COMMAND_METAL0 + 1:
    case COMMAND_METAL0 + 2:
      if (ModeValue != MODE_PAINT) return false;
      // Command 18 is metal 0, so command 19 chooses metal 1.
      Editor.Set_Metal(int(command - COMMAND_METAL0));
      Apply_Look();
      Refresh_Selection();
      break;
    case COMMAND_PRIMARY:
    case COMMAND_SECONDARY:
      if (ModeValue != MODE_PAINT) return false;
      Editor.Select_Setting(command == COMMAND_PRIMARY ? 0 : 1);
      // Each setting remembers its own palette point, so the marker jumps to that of the newly
      // selected one.
      Place_Marker(Editor.Setting().PaletteU, Editor.Setting().PaletteV);
      Refresh_Selection();
      break;
    case COMMAND_HULL:
    case COMMAND_WING:
    case COMMAND_PROFESSION:
    case COMMAND_ENGINE: {
      if (ModeValue != MODE_PAINT) return false;
      // Turns the command order into the editor's part numbers: WING is 24 - 23 = 1, which gives
      // part 2. It must stay the inverse of the table in Refresh_Selection.
      static const int PARTS[4] = {0, 2, 1, 3};
      Editor.Select_Part(PARTS[command - COMMAND_HULL]);
      Place_Marker(Editor.Setting().PaletteU, Editor.Setting().PaletteV);
      Refresh_Selection();
      break;
    }
    case COMMAND_NAME:
      if (NameEntry == nullptr) return false;
      if (FontSys* prompt = Texts.Find("NAME_fa_ship04")) prompt->Set_Hidden(true);
      NameEntry->Set_Focus(true);
      sound = ui_screen::CLICK_SOUND;
      break;
    case COMMAND_QUIT:
      GadgetsDisabled = false;
      // Tells Think to poll the view's quit box until it is finished.
      OwnQuitBox = true;
      View->Ask_Quit();
      View->Clear_Narrator_Queue();
      sound = ui_screen::CLICK_SOUND;
      result = true;
      break;
    case COMMAND_LEFT:
      if (ModeValue != MODE_INSIGNIA) return false;
      Editor.Page_Left();
      Refresh_Decal_Page();
      Refresh_Selection();
      sound = nullptr;
      break;
    case COMMAND_RIGHT:
      if (ModeValue != MODE_INSIGNIA) return false;
      Editor.Page_Right();
      Refresh_Decal_Page();
      Refresh_Selection();
      sound = nullptr;
      break;
    case COMMAND_PAN:
      if (PIP != nullptr) PIP->Reset_Pan();
      break;
    case COMMAND_TURN:
      if (PIP != nullptr) PIP->Reset_View();
      break;
    default:
      if (command >= COMMAND_DECAL0 && command < COMMAND_DECAL0 + ShipScreenEditor::PAGE_BUTTONS) {
        // Choose_Button refuses a button that stands for no list entry, and then neither the page
        // nor the ship is touched.
        if (ModeValue != MODE_INSIGNIA || !Editor.Choose_Button(int(command - COMMAND_DECAL0))) return false;
        Refresh_Decal_Page();
        Apply_Look();
        break;
      }
      return false;  // held buttons and the rest act in Think
  }
  if (sound != nullptr) ui_screen::Play(sound);
  return result;
}

bool ShipCustomizeInterface::Handle_Server_Error(int kind, int code) { return Ship_Screen_Claims_Error(kind, code); }

bool ShipCustomizeInterface::Held(uint32_t id) const {
  SubObjectButtonClass* button = Peek_Button(id);
  // The null test matters: with nothing held the sticky gadgets may be null too, and a missing
  // button would otherwise count as held.
  return button != nullptr && (GadgetClass::Left_Sticky() == button || GadgetClass::Right_Sticky() == button);
}

// Sends the rates on each Think, so yaw, pan and zoom fall back to zero once their button is
// released. In each chain the first held button wins, so there is one turn and one pan direction
// at a time.
void ShipCustomizeInterface::Update_Camera_Buttons() {
  if (PIP == nullptr) return;
  // A yaw button leaves the pitch rate as it was.
  float yaw = 0.0f;
  if (Held(COMMAND_TURN_RIGHT)) yaw = 1.0f;
  else if (Held(COMMAND_TURN_LEFT)) yaw = -1.0f;
  else if (Held(COMMAND_TURN_UP)) PitchRate = 1.0f;
  else if (Held(COMMAND_TURN_DOWN)) PitchRate = -1.0f;
  else PitchRate = 0.0f;
  const float pitch = PitchRate;
  float pan_x = 0.0f, pan_y = 0.0f;
  if (Held(COMMAND_PAN_RIGHT)) pan_x = -1.0f;
  else if (Held(COMMAND_PAN_LEFT)) pan_x = 1.0f;
  else if (Held(COMMAND_PAN_UP)) pan_y = -1.0f;
  else if (Held(COMMAND_PAN_DOWN)) pan_y = 1.0f;
  const float zoom = Held(COMMAND_ZOOM_IN) ? -1.0f : Held(COMMAND_ZOOM_OUT) ? 1.0f : 0.0f;
  PIP->Set_Rates(yaw, pitch, pan_x, pan_y, zoom);
}

void ShipCustomizeInterface::Think() {
  const uint32_t now = QF3D::Get_Sync_Time();
  // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ticks,
  // or 0.032 seconds.
  const float dt = float(now - LastTick) / 1000.0f;
  LastTick = now;

  // Runs before the leaving step below, so letters typed just before CONFIRM still reach the
  // record.
  if (ModeValue == MODE_NAME) Update_Name();
  Update_Camera_Buttons();

  if (ModePending) {
    ModePending = false;
    static const uint32_t TABS[4] = {COMMAND_HULL_TAB, COMMAND_INSIGNIA_TAB, COMMAND_NAME_TAB, COMMAND_PAINT_TAB};
    static const int TAB_MODES[4] = {MODE_HULL, MODE_INSIGNIA, MODE_NAME, MODE_PAINT};
    int mode = -1;
    for (int i = 0; i < 4 && mode < 0; ++i)
      if (Is_Selected(TABS[i])) mode = TAB_MODES[i];
    // If no tab is selected this is reported and the current mode stays. Either way the rest of
    // this call is skipped, as the gadgets may just have been replaced.
    if (!REPORT_IF(mode < 0)) Set_Mode(mode);
    return;
  }

  if (Leaving) {
    // Cleared before the task is called, because the step change may replace this screen; nothing
    // of the screen is used after it.
    Leaving = false;
    if (LeaveCode == 5) {
      // Written before the next step starts, so that the step finds the finished ship. On EXIT the
      // view's record is left as it was.
      View->Get_Ship_Desc() = Editor.Confirmed();
      if (Task != nullptr) Task->Go_Next_Step();
    } else if (Task != nullptr) {
      Task->Go_Back_Step();
    }
    return;
  }

  if (OwnQuitBox) {
    if (View->Update_Quit_Box()) {
      OwnQuitBox = false;
      // The flag must be cleared before the refresh methods run, as they read it when deciding
      // which buttons to enable.
      GadgetsDisabled = false;
      Enable_All(true);
      Refresh_Decal_Page_If_Shown();
      Refresh_Selection();
    }
  }
  const bool open = ui_screen::Dialog_Open(View);
  if (open) {
    // Disables the buttons once, when the dialog appears. The return then holds the ship view, the
    // metals and the palette still for as long as it is open.
    if (!GadgetsDisabled) {
      GadgetsDisabled = true;
      Enable_All(false);
    }
    return;
  }
  // Reached once after a dialog has closed. If the quit box was handled above, the flag is already
  // clear and this is skipped.
  if (GadgetsDisabled) {
    GadgetsDisabled = false;
    Enable_All(true);
    Refresh_Decal_Page_If_Shown();
    Refresh_Selection();
  }

  if (PIP != nullptr) PIP->Update();
  if (ModeValue == MODE_PAINT) Spin_Metal_Buttons(dt);
  if (ModeValue == MODE_PAINT || ModeValue == MODE_NAME) Drag_Palette();
}

void ShipCustomizeInterface::Refresh_Decal_Page_If_Shown() {
  if (ModeValue == MODE_INSIGNIA) Refresh_Decal_Page();
}

// Connected without a sender, so it must check for itself that the gadget is one of this screen's
// buttons.
void ShipCustomizeInterface::On_Gadget_Flashing(FlashingGadgetEvent* event, GadgetClass*) {
  if (REPORT_IF(!event)) return;
  GadgetClass* gadget = event->Gadget;
  if (REPORT_IF(!gadget)) return;
  // Flashing counts as hovering only under the mouse; a button lit by Select_In_Group elsewhere
  // makes no sound.
  if ((gadget->Get_State() & GADGET_STATE_UNDER_MOUSE) == 0) return;
  for (uint32_t command : {5u, 6u, 11u, 27u, 28u, 41u, 42u})
    if (Peek_Button(command) == gadget) {
      ui_screen::Play(ui_screen::HOVER_SOUND);
      return;
    }
}
