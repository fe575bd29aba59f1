/*
 * Two debugging windows that edit lights while the scene shows the result, one for a sector and
 * one for a starbase room. Each keeps its own copy of the lights, and Think compares the sliders
 * with the values last seen and follows drags on a colour palette, sending changes to the live
 * lights at once. The palette code in light_palette is shared. Files are written only by the save
 * command, which needs an environment switch. Without a model the sliders are null and the Values
 * arrays stand in for them.
 */
#include "app/Client/options/ui_light_editors.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/Client/interface/gd_slider.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/views/starbase_lights.h"
#include "app/input/input.h"
#include "app/shared/ro_funcs.h"
#include "app/Client/world/orbitalmanager.h"
#include "base/report/debug_report.h"
#include "engine/core/light.h"
#include "engine/core/rendobj.h"

// Only the exact value "1" counts; "true" or "01" does not. Editing the live lights is not held
// back by this.
bool Light_Editor_Saving_Allowed() {
  const char* value = std::getenv("TESSIVAL_DEVELOPER");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

namespace light_palette {

// Both parts must be present. On failure whichever one was found is released and the palette stays
// as it was, so the caller adds no gadget.
bool Create(RenderObjClass* model, ColorPaletteControl& palette) {
  if (model == nullptr) return false;
  RenderObjClass* part = model->Get_Sub_Object_By_Name("COLOR_PALETTE");
  RenderObjClass* marker = model->Get_Sub_Object_By_Name("PULL_COLOR");
  if (part == nullptr || marker == nullptr) {
    DEBUG_WARN("options", "the light editor's model has no colour palette");
    if (part != nullptr) part->Release_Ref();
    if (marker != nullptr) marker->Release_Ref();
    return false;
  }
  Make_Render_Obj_Unique(part, false);
  Make_Render_Obj_Unique(marker, true);
  auto* button = new UVScrollButtonClass(part, nullptr, 0.0f, 0.0f, BUTTON_FLAGS);
  button->Set_State_Bits(GADGET_STATE_NO_FLASH, true);
  button->Set_Sort_Order(-1);
  // Gives back this function's own reference to the part. The marker's reference is not released
  // here but stays with the palette.
  part->Release_Ref();
  palette.Gadget = button;
  palette.Marker = marker;
  return true;
}

// The point is recorded even when there is no gadget or marker to move.
void Place_Marker(ColorPaletteControl& palette, float u, float v) {
  palette.U = u;
  palette.V = v;
  if (palette.Gadget == nullptr || palette.Marker == nullptr) return;
  float c[3] = {}, e[3] = {};
  palette.Gadget->Get_Bounding_Box(c, e);
  Matrix3x4 m = palette.Marker->Get_Transform();
  const Vector3 t = m.Get_Translation();
  // c is the rectangle's centre and e its half size, so u runs from the left edge at 0 to the
  // right edge at 1. With centre 100, half width 50 and u 0.25 the marker goes to 50 + 25 = 75.
  // Its depth is kept.
  m.Set_Translation(Vector3(c[0] - e[0] + 2.0f * e[0] * u, c[1] - e[1] + 2.0f * e[1] * v, t.z));
  palette.Marker->Set_Transform(m);
}

// Black without a gadget. The palette's v grows upwards from the lower edge, while the texel
// lookup is given 1 - v.
Vector3 Color_At(const ColorPaletteControl& palette, float u, float v) {
  auto* button = static_cast<RenderObjGadgetClass*>(palette.Gadget);
  if (button == nullptr) return Vector3(0, 0, 0);
  const RenderObjColor c = Get_Render_Obj_Texel(button->Peek_Render_Object(), u, 1.0f - v);
  return Vector3(c.R, c.G, c.B);
}

// Returns true while a drag holds the palette, and only then writes u and v. The dragging flag
// belongs to the caller and lasts from one frame to the next.
bool Drag(ColorPaletteControl& palette, bool& dragging, float& u, float& v) {
  auto* button = static_cast<UVScrollButtonClass*>(palette.Gadget);
  if (button == nullptr) return false;
  // Only a press on the palette starts a drag; a held button alone does not.
  if (button->Was_Pressed()) dragging = true;
  const bool touching = button->Was_Pressed() || button->Was_Held() || GadgetClass::Left_Sticky() == button;
  bool holds = false;
  if (dragging && touching && button->Is_Enabled()) {
    // The pointer in layout units (640 x 480, centred), clamped into the palette's rectangle.
    float c[3] = {}, e[3] = {};
    button->Get_Bounding_Box(c, e);
    float mx = 0.0f, my = 0.0f;
    Input_Get_Mouse_Position(mx, my);
    // Turns the pointer's fractions into layout units with y pointing up: mx 0.5 becomes 0, my 0
    // becomes 240 and my 1 becomes -240. Clamping keeps a drag that leaves the palette on its
    // edge.
    const float x = std::clamp(mx * 640.0f - 320.0f, c[0] - e[0], c[0] + e[0]);
    const float y = std::clamp(240.0f - my * 480.0f, c[1] - e[1], c[1] + e[1]);
    // A rectangle without width or height gives the middle instead of dividing by zero.
    u = e[0] > 0.0f ? (x - (c[0] - e[0])) / (2.0f * e[0]) : 0.5f;
    v = e[1] > 0.0f ? (y - (c[1] - e[1])) / (2.0f * e[1]) : 0.5f;
    holds = true;
  }
  // Ends the drag only after this frame's position has been taken.
  if (button->Was_Released() || !touching) dragging = false;
  button->Clear_Button_Presses();
  return holds;
}

}  // namespace light_palette

namespace {

// A slider reaches its range less one page: range 4 and page 0.01 allow up to 3.99. A page larger
// than the range leaves only 0.
float Clamp_To(float value, float range, float page) { return std::clamp(value, 0.0f, std::max(0.0f, range - page)); }

}  // namespace

// ---- sector ----

SectorLightEditorInterface::SectorLightEditorInterface(ChatPanelInterface* panel, std::shared_ptr<OptionServices> services,
                                                       OrbitalSource orbitals)
    : OptionDialogBase(panel, std::move(services)), Orbitals(std::move(orbitals)) {}

SectorLightEditorInterface::~SectorLightEditorInterface() {
  for (GadgetSlider* slider : Sliders)
    if (slider != nullptr) slider->Clear_Parts();
  // The palette's button leaves the gadget list before the palette is released. The starbase
  // editor instead leaves its button to the list.
  if (Palette.Gadget != nullptr) Remove_Gadget(Palette.Gadget);
  Palette.Release();
}

void SectorLightEditorInterface::Load_Layout() {
  Load_Mesh("light01a", "fa_light01a.ini");
  Reset_Defaults();
  Add_Button(1, "exit", nullptr);
  Add_Button(2, "save", "save_light01a");
  static const char* const labels[] = {"key_light01a", "rev_key_light01a", "camera_light01a", "rev_camera_light01a",
                                       "ambient_light01a"};
  char name[24];
  for (int i = 0; i < LIGHT_COUNT; ++i) {
    std::snprintf(name, sizeof(name), "light%02d", i);
    // Light i answers to command 3 + i, the numbers Handle_Command turns back into an index.
    Add_Button(3 + static_cast<uint32_t>(i), name, labels[i]);
  }
  for (int i = 0; i < 4; ++i) {
    // Without a mesh the sliders stay null, and Get_Slider answers from Values.
    if (InterfaceMesh == nullptr) break;
    Sliders[i] = Add_Slider(9 + static_cast<uint32_t>(i));
    Sliders[i]->Setup(InterfaceMesh, true, i);
  }
  for (int i = 0; i < 3; ++i) {
    // The range goes first because Set_Slider clamps against it. These sliders start at 0, so a
    // position is shown with POSITION_OFFSET added, and a slider standing at that offset means
    // position 0.
    Set_Range(i, 1.9f, 0.1f);
    Set_Slider(i, POSITION_OFFSET);
  }
  Set_Range(3, 4.0f, 0.01f);
  Set_Slider(3, 0.5f);
  if (light_palette::Create(InterfaceMesh, Palette)) Add_Gadget(Palette.Gadget, 14, true, true);
  if (InterfaceMesh != nullptr) Add_Background(true, Vector3(0, 0, 0));
  // Escape sends the same command as the exit button.
  Add_Escape(1);
}

void SectorLightEditorInterface::Set_Range(int i, float range, float page) {
  Ranges[i] = range;
  Pages[i] = page;
  if (Sliders[i] != nullptr) Sliders[i]->Set_Range(range, page, true);
  // A narrower range pulls the kept value in: 2.5 becomes 0.99 when the range drops from 4 to 1
  // with a page of 0.01.
  Values[i] = Clamp_To(Values[i], range, page);
}

float SectorLightEditorInterface::Get_Slider_Max(int i) const { return Ranges[i] - Pages[i]; }

void SectorLightEditorInterface::Set_Slider(int i, float value) {
  Values[i] = Clamp_To(value, Ranges[i], Pages[i]);
  if (Sliders[i] != nullptr) Sliders[i]->Set_Value(Values[i], true);
}

float SectorLightEditorInterface::Get_Slider(int i) const {
  return Sliders[i] != nullptr ? Sliders[i]->Get_Value() : Values[i];
}

void SectorLightEditorInterface::Reset_Defaults() {
  for (Light& light : Lights) light = Light{};
}

// Fills the editor's copy from the live lights after the saved file has been applied to them. The
// fourth colour value is the intensity, and positions get the offset that Write_Light takes off
// again.
void SectorLightEditorInterface::Load_Lights() {
  OrbitalManager* orbitals = Orbitals ? Orbitals() : nullptr;
  if (orbitals == nullptr) return;
  // The saved file puts the live lights back; without one the editor keeps its defaults.
  if (!orbitals->Load_Sector_Lights(nullptr)) return;
  for (int i = 0; i < LIGHT_COUNT; ++i) {
    const float* c = orbitals->Get_Light_Color(i);
    Lights[i].Color = Vector3(c[0], c[1], c[2]);
    Lights[i].Intensity = c[3];
    Lights[i].Palette = orbitals->Get_Picker_Position(i);
    const Vector3 p = orbitals->Get_Light_Position(i);
    Lights[i].Shown = Vector3(p.x + POSITION_OFFSET, p.y + POSITION_OFFSET, p.z + POSITION_OFFSET);
  }
}

void SectorLightEditorInterface::Activate() {
  if (Is_Active()) return;
  OptionDialogBase::Activate();
  // Loading comes before selecting, since a selection fills the sliders from Lights.
  Load_Lights();
  Select_Light(0);
}

// Does nothing for an index out of range or for the light already selected.
void SectorLightEditorInterface::Select_Light(int i) {
  if (i < 0 || i >= LIGHT_COUNT || i == Selected) return;
  Selected = i;
  const Light& light = Lights[i];
  Set_Slider(0, light.Shown.x);
  Set_Slider(1, light.Shown.y);
  Set_Slider(2, light.Shown.z);
  // The ambient light's intensity ends at 0.99, the others' at 3.99. The range has to be in place
  // before the value is set.
  Set_Range(3, i == AMBIENT ? 1.0f : 4.0f, 0.01f);
  Set_Slider(3, light.Intensity);
  // Remembers what the sliders really hold, not what the light asked for. A value the slider
  // clamped would otherwise look like a move by the user and be written to the light.
  for (int k = 0; k < 4; ++k) Seen[k] = Get_Slider(k);
  Place_Marker(light.Palette.x, light.Palette.y);
  for (int k = 0; k < LIGHT_COUNT; ++k) {
    GadgetClass* button = Peek_Gadget_Of(3 + static_cast<uint32_t>(k));
    if (button == nullptr) continue;
    if (k == i) button->Start_Flashing(true);
    else button->Stop_Flashing();
  }
}

// Changes only the live light and its picker position; nothing goes to disk here.
void SectorLightEditorInterface::Write_Light(int i) {
  OrbitalManager* orbitals = Orbitals ? Orbitals() : nullptr;
  if (orbitals == nullptr) return;
  const Light& light = Lights[i];
  orbitals->Set_Light_Color(i, light.Color.x, light.Color.y, light.Color.z, light.Intensity);
  orbitals->Set_Picker_Position(i, light.Palette.x, light.Palette.y, light.Palette.z);
  orbitals->Set_Light_Position(i, light.Shown.x - POSITION_OFFSET, light.Shown.y - POSITION_OFFSET, light.Shown.z - POSITION_OFFSET);
}

// Runs every frame but writes only when a slider differs from Seen, so an untouched editor leaves
// the live light alone.
void SectorLightEditorInterface::Read_Sliders() {
  if (Selected < 0) return;
  bool changed = false;
  for (int k = 0; k < 4; ++k) changed = changed || Get_Slider(k) != Seen[k];
  if (!changed) return;
  Light& light = Lights[Selected];
  light.Shown = Vector3(Get_Slider(0), Get_Slider(1), Get_Slider(2));
  light.Intensity = Get_Slider(3);
  Write_Light(Selected);
  for (int k = 0; k < 4; ++k) Seen[k] = Get_Slider(k);
}

void SectorLightEditorInterface::Pick_Color(float u, float v, const Vector3& color) {
  if (Selected < 0) return;
  Lights[Selected].Color = color;
  Lights[Selected].Palette = Vector3(std::clamp(u, 0.0f, 1.0f), std::clamp(v, 0.0f, 1.0f), 0.0f);
  Write_Light(Selected);
}

// Besides moving the marker, this takes the colour under it into the editor's copy of the selected
// light. The live light gets it only with the next Write_Light.
void SectorLightEditorInterface::Place_Marker(float u, float v) {
  light_palette::Place_Marker(Palette, u, v);
  if (Selected < 0 || Palette.Gadget == nullptr) return;
  Lights[Selected].Color = light_palette::Color_At(Palette, u, v);
  Lights[Selected].Palette = Vector3(u, v, 0.0f);
}

void SectorLightEditorInterface::Update_Palette() {
  float u = 0.0f, v = 0.0f;
  if (!light_palette::Drag(Palette, PaletteDragging, u, v)) return;
  // Calls the shared function and not the member of the same name, because Pick_Color stores the
  // colour and writes the light itself.
  light_palette::Place_Marker(Palette, u, v);
  Pick_Color(u, v, light_palette::Color_At(Palette, u, v));
}

void SectorLightEditorInterface::Think() {
  OptionDialogBase::Think();
  Read_Sliders();
  Update_Palette();
}

// Drops edits that were not saved: the copy is reset, refilled from the saved file and written to
// the live lights. Without a saved file they get the editor's defaults.
void SectorLightEditorInterface::Write_Lights() {
  Reset_Defaults();
  Load_Lights();
  if (Orbitals && Orbitals() != nullptr)
    for (int i = 0; i < LIGHT_COUNT; ++i) Write_Light(i);
}

bool SectorLightEditorInterface::Handle_Command(uint32_t command) {
  // Comes before the switch, so an unknown command clicks too.
  Click();
  switch (command) {
    case 1: Write_Lights(); Close_Self(); return true;
    case 2: {
      OrbitalManager* orbitals = Orbitals ? Orbitals() : nullptr;
      if (orbitals == nullptr) return true;
      // A refused save is told in the chat and still counts as handled.
      if (!Light_Editor_Saving_Allowed()) {
        Services->Add_Chat_Message(13, "Saving lights needs the developer switch (TESSIVAL_DEVELOPER=1).");
        return true;
      }
      orbitals->Save_Sector_Lights();
      return true;
    }
    default:
      // Commands 3 to 7 select lights 0 to 4.
      if (command >= 3 && command <= 7) {
        Select_Light(static_cast<int>(command) - 3);
        return true;
      }
      return false;
  }
}

// ---- starbase ----

StarbaseLightEditorInterface::StarbaseLightEditorInterface(ChatPanelInterface* panel, std::shared_ptr<OptionServices> services,
                                                           RoomSource room)
    : OptionDialogBase(panel, std::move(services)), Room(std::move(room)) {}

StarbaseLightEditorInterface::~StarbaseLightEditorInterface() {
  // Hides the room's light markers if the window is destroyed while open, so the room must still
  // exist at that point.
  if (Is_Active()) Deactivate();
  for (GadgetSlider* slider : Sliders)
    if (slider != nullptr) slider->Clear_Parts();
  // The gadget list destroys the palette's button; the marker is the editor's.
  Palette.Gadget = nullptr;
  Palette.Release();
}

void StarbaseLightEditorInterface::Load_Layout() {
  Load_Mesh("light02a", "fa_light02a.ini");
  Reset_Defaults();
  Add_Button(1, "exit", nullptr);
  Add_Button(2, "save", "save_light02a");
  Add_Button(3, "light00", "previous_light02a");
  Add_Button(4, "light01", "next_light02a");
  Add_Button(5, "light02", "diffuse_light02a");
  Add_Button(6, "light03", "ambient_light02a");
  // In slider order: near, far, intensity, fill. Set_Slider holds the matching upper limits and
  // has to change along with these.
  static const float ranges[] = {1000.0f, 1000.0f, 3.0f, 3.0f};
  static const float pages[] = {0.1f, 0.1f, 0.01f, 0.01f};
  for (int i = 0; i < 4; ++i) {
    if (InterfaceMesh == nullptr) break;
    Sliders[i] = Add_Slider(8 + static_cast<uint32_t>(i));
    Sliders[i]->Setup(InterfaceMesh, true, i);
    Sliders[i]->Set_Range(ranges[i], pages[i], true);
  }
  Values[NEAR_SLIDER] = Values[FAR_SLIDER] = 500.0f;
  Values[INTENSITY_SLIDER] = 0.5f;
  Values[FILL_SLIDER] = 0.75f;
  for (int i = 0; i < 4; ++i) Set_Slider(i, Values[i]);
  if (light_palette::Create(InterfaceMesh, Palette)) Add_Gadget(Palette.Gadget, 13);
  if (InterfaceMesh != nullptr) Add_Background(true, Vector3(0, 0, 0));
  Add_Escape(1);
}

void StarbaseLightEditorInterface::Set_Slider(int i, float value) {
  // Each limit is the range less the page from Load_Layout: 1000 - 0.1 and 3 - 0.01.
  static const float max_values[] = {999.9f, 999.9f, 2.99f, 2.99f};
  Values[i] = std::clamp(value, 0.0f, max_values[i]);
  if (Sliders[i] != nullptr) Sliders[i]->Set_Value(Values[i], true);
}

void StarbaseLightEditorInterface::Reset_Defaults() {
  for (Light& light : Lights) light = Light{};
  Ambient = Vector3(0, 0, 0);
  AmbientPalette = Vector3(0, 0, 0);
  Fill = 0.75f;
}

void StarbaseLightEditorInterface::Activate() {
  if (Is_Active()) return;
  OptionDialogBase::Activate();
  EditMode = LIGHT_MODE;
  // The room is looked up once for each opening and kept, and RoomLights points at its lights, so
  // it has to stay alive while the editor is open.
  BoundRoom = Room ? Room() : nullptr;
  // The key comes before Load_Lights, which uses it for every lookup in the table.
  if (BoundRoom != nullptr) BoundRoom->Get_Light_Key(&Key[0], &Key[1], &Key[2]);
  Load_Lights();
  Selected = -1;
  Select_Light(0);
}

void StarbaseLightEditorInterface::Deactivate() {
  if (!Is_Active()) return;
  OptionDialogBase::Deactivate();
  if (BoundRoom != nullptr) BoundRoom->Hide_Light_Markers();
}

// Colour, intensity and distances come from the room's live lights. The table supplies the palette
// points, the fill and the ambient colour. Lights beyond MAX_LIGHTS are left out of the editor.
void StarbaseLightEditorInterface::Load_Lights() {
  StarbaseLightTableClass* table = Get_Starbase_Light_Table();
  table->Load_Starbase_Lights();
  RoomLights = BoundRoom != nullptr ? BoundRoom->Get_Lights() : std::vector<LightClass*>{};
  LightCount = std::min(static_cast<int>(RoomLights.size()), MAX_LIGHTS);
  for (int i = 0; i < LightCount; ++i) {
    LightClass* light = RoomLights[static_cast<size_t>(i)];
    light->Get_Diffuse(&Lights[i].Color);
    Lights[i].Intensity = light->Get_Intensity();
    light->Get_Far_Attenuation_Range(Lights[i].Near, Lights[i].Far);
    Lights[i].Palette = table->Get_Starbase_Offset(Key[0], Key[1], Key[2], i);
  }
  Fill = table->Get_Starbase_Fill(Key[0], Key[1], Key[2]);
  Ambient = table->Get_Starbase_Ambient(Key[0], Key[1], Key[2]);
  // The ambient light's palette point is kept in the same table as the lights' points, under an
  // index of its own.
  AmbientPalette = table->Get_Starbase_Offset(Key[0], Key[1], Key[2], AMBIENT_INDEX);
}

void StarbaseLightEditorInterface::Show_Slider(int i, bool shown) {
  // Recorded even without a slider; Read_Sliders takes no value from a slider that is hidden.
  SliderShown[i] = shown;
  if (Sliders[i] != nullptr) {
    Sliders[i]->Set_Hidden(!shown);
    Sliders[i]->Set_Enabled(shown);
  }
}

// Also serves to redraw after a change of mode, so unlike the sector editor it does not skip the
// light already selected.
void StarbaseLightEditorInterface::Select_Light(int i) {
  Selected = i;
  if (BoundRoom != nullptr && i >= 0 && i < LightCount) BoundRoom->Show_Light_Marker(i, nullptr);
  // Ambient light has no distances or intensity, so those sliders and all four value texts are
  // cleared. Selected is kept, and going back to light mode returns to the same light.
  if (EditMode == AMBIENT_MODE) {
    for (int k : {NEAR_SLIDER, FAR_SLIDER, INTENSITY_SLIDER}) Show_Slider(k, false);
    Show_Text("GO_light02a", "Ambient Light");
    for (const char* name : {"near_light02a", "far_light02a", "Int_light02a", "Fill_light02a"}) Show_Text(name, " ");
    light_palette::Place_Marker(Palette, AmbientPalette.x, AmbientPalette.y);
    return;
  }
  for (int k : {NEAR_SLIDER, FAR_SLIDER, INTENSITY_SLIDER}) Show_Slider(k, true);
  if (i >= 0 && i < LightCount) {
    Set_Slider(NEAR_SLIDER, Lights[i].Near);
    Set_Slider(FAR_SLIDER, Lights[i].Far);
    Set_Slider(INTENSITY_SLIDER, Lights[i].Intensity);
    if (BoundRoom != nullptr) BoundRoom->Show_Light_Radius(i, Lights[i].Far, nullptr);
  }
  Set_Slider(FILL_SLIDER, Fill);
  for (int k = 0; k < 4; ++k) Seen[k] = Values[k];
  if (i >= 0 && i < LightCount) light_palette::Place_Marker(Palette, Lights[i].Palette.x, Lights[i].Palette.y);
  char title[32];
  std::snprintf(title, sizeof(title), "Light %02d", i);
  Show_Text("GO_light02a", title);
  // The values equal Seen at this point, so only the forced read refreshes the texts and the live
  // light.
  Read_Sliders(true);
}

// Takes the visible sliders into Values and, in light mode with a valid selection, applies them to
// the light and the room. With force it applies them even when nothing moved.
void StarbaseLightEditorInterface::Read_Sliders(bool force) {
  for (int k = 0; k < 4; ++k)
    if (Sliders[k] != nullptr && SliderShown[k]) Values[k] = Sliders[k]->Get_Value();
  bool changed = force;
  for (int k = 0; k < 4; ++k) changed = changed || Values[k] != Seen[k];
  if (!changed || EditMode != LIGHT_MODE || Selected < 0 || Selected >= LightCount) return;
  Light& light = Lights[Selected];
  light.Near = Values[NEAR_SLIDER];
  light.Far = Values[FAR_SLIDER];
  light.Intensity = Values[INTENSITY_SLIDER];
  Fill = Values[FILL_SLIDER];
  // Near may not pass far: near 600 with far 500 becomes 500, and the slider is moved back to
  // match.
  if (light.Near > light.Far) {
    light.Near = light.Far;
    Set_Slider(NEAR_SLIDER, light.Near);
  }
  LightClass* live = RoomLights[static_cast<size_t>(Selected)];
  live->Set_Far_Attenuation_Range(light.Near, light.Far);
  // At 0 the live light still gets 0.01, while the text and the editor's copy show 0. Save_Lights
  // stores the live light, so 0.01 is what gets saved.
  live->Set_Intensity(std::max(light.Intensity, 0.01f));
  if (BoundRoom != nullptr) {
    BoundRoom->Set_Fill(Fill);
    BoundRoom->Show_Light_Radius(Selected, light.Far, nullptr);
  }
  // Taken after the near correction, so that it does not count as a new move in the next frame.
  for (int k = 0; k < 4; ++k) Seen[k] = Values[k];
  char text[32];
  std::snprintf(text, sizeof(text), "Near %d", static_cast<int>(light.Near));
  Show_Text("near_light02a", text);
  std::snprintf(text, sizeof(text), "Far %d", static_cast<int>(light.Far));
  Show_Text("far_light02a", text);
  std::snprintf(text, sizeof(text), "Int %0.2f", light.Intensity);
  Show_Text("Int_light02a", text);
  std::snprintf(text, sizeof(text), "Fill %0.2f", Fill);
  Show_Text("Fill_light02a", text);
}

// In ambient mode the colour goes to the whole room, otherwise to the selected light. The point is
// clamped to 0..1 before it is stored.
void StarbaseLightEditorInterface::Pick_Color(float u, float v, const Vector3& color) {
  const Vector3 point(std::clamp(u, 0.0f, 1.0f), std::clamp(v, 0.0f, 1.0f), 0.0f);
  if (EditMode == AMBIENT_MODE) {
    Ambient = color;
    AmbientPalette = point;
    if (BoundRoom != nullptr) BoundRoom->Set_Ambient(color);
    return;
  }
  if (Selected < 0 || Selected >= LightCount) return;
  Lights[Selected].Color = color;
  Lights[Selected].Palette = point;
  RoomLights[static_cast<size_t>(Selected)]->Set_Diffuse(color);
}

// Puts the live lights, their palette points, the fill and the ambient values into the table under
// the room's key, then writes the table. False when saving is not allowed or the table reports
// nothing saved.
bool StarbaseLightEditorInterface::Save_Lights() {
  if (!Light_Editor_Saving_Allowed()) {
    Services->Add_Chat_Message(13, "Saving lights needs the developer switch (TESSIVAL_DEVELOPER=1).");
    return false;
  }
  StarbaseLightTableClass* table = Get_Starbase_Light_Table();
  for (int i = 0; i < LightCount; ++i) {
    table->Store_Starbase_Light(Key[0], Key[1], Key[2], i, *RoomLights[static_cast<size_t>(i)]);
    table->Put_Starbase_Offset(Key[0], Key[1], Key[2], i, Lights[i].Palette);
  }
  table->Put_Starbase_Fill(Key[0], Key[1], Key[2], Fill);
  table->Put_Starbase_Ambient(Key[0], Key[1], Key[2], Ambient);
  table->Put_Starbase_Offset(Key[0], Key[1], Key[2], AMBIENT_INDEX, AmbientPalette);
  return table->Save_Starbase_Lights() > 0;
}

void StarbaseLightEditorInterface::Update_Palette() {
  float u = 0.0f, v = 0.0f;
  if (!light_palette::Drag(Palette, PaletteDragging, u, v)) return;
  light_palette::Place_Marker(Palette, u, v);
  Pick_Color(u, v, light_palette::Color_At(Palette, u, v));
}

void StarbaseLightEditorInterface::Think() {
  OptionDialogBase::Think();
  Read_Sliders(false);
  Update_Palette();
}

bool StarbaseLightEditorInterface::Handle_Command(uint32_t command) {
  Click();
  switch (command) {
    // Unlike the sector editor's exit, nothing here puts back the values from before the edits.
    case 1: Close_Self(); return true;
    case 2: Save_Lights(); return true;
    case 3:
      // Steps backwards and wraps from the first light to the last; with no lights the command
      // does nothing.
      if (LightCount > 0) Select_Light(Selected <= 0 ? LightCount - 1 : Selected - 1);
      return true;
    case 4:
      if (LightCount > 0) Select_Light(Selected >= LightCount - 1 ? 0 : Selected + 1);
      return true;
    case 5:
    case 6:
      // The mode is set first because Select_Light reads it to decide which sliders and texts to
      // show.
      EditMode = command == 5 ? LIGHT_MODE : AMBIENT_MODE;
      Select_Light(Selected);
      return true;
    default: return false;
  }
}
