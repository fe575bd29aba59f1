/*
 * Turns the time between two frames into a smoothed rate and a page of device counts, and shows
 * interface layouts listed in an ini file. Think drives the first part: it updates the average,
 * draws the page through the link, then moves the lowest and highest marks, which Handle_Command
 * resets. In the second part Activate fills two lists, loaded texts and windows, and Deactivate
 * empties them, undoing the work through the same font singletons. The two parts share no state.
 */
#include "app/Client/hud/frameint.h"

#include <cstdio>

#include "Qflib/cmdline.h"
#include "app/Client/hud/mesh_interface.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/ui_mesh.h"
#include "base/report/debug_report.h"
#include "engine/core/qf3d.h"
#include "engine/device/dx8wrapper.h"

FrameDeviceCounts FrameDeviceCounts::From_Device() {
  FrameDeviceCounts c;
  c.Polygons = DX8Wrapper::Get_Last_Frame_Polygons();
  c.Vertices = DX8Wrapper::Get_Last_Frame_Vertices();
  c.Calls = DX8Wrapper::Get_Last_Frame_DX8_Calls();
  c.VertexBuffers = DX8Wrapper::Get_Last_Frame_Vertex_Buffer_Changes();
  c.IndexBuffers = DX8Wrapper::Get_Last_Frame_Index_Buffer_Changes();
  c.Textures = DX8Wrapper::Get_Last_Frame_Texture_Changes();
  c.Materials = DX8Wrapper::Get_Last_Frame_Material_Changes();
  c.Lights = DX8Wrapper::Get_Last_Frame_Light_Changes();
  c.RenderStates = DX8Wrapper::Get_Last_Frame_Render_State_Changes();
  c.StageStates = DX8Wrapper::Get_Last_Frame_Texture_Stage_State_Changes();
  c.Matrices = DX8Wrapper::Get_Last_Frame_Matrix_Changes();
  c.FreeTextureBytes = DX8Wrapper::Get_Free_Texture_RAM();
  return c;
}

FrameInterface::FrameInterface(ViewClass* view, FrameStatsLink* link) : InterfaceClass(view), Link(link) {
  InputEvent key;
  key.Code = RESET_KEY;
  key.Flags = RESET_KEY_FLAGS;
  // The key is bound to command 0, the one command Handle_Command accepts.
  Add_Key(key, 0);
}

std::string FrameInterface::Build_Page(float lowest, float highest, float average, float rate,
                                       const FrameDeviceCounts& counts) {
  std::string page = "\n\n\n\n\n\n\n\n\n\n\n\n\n\n------------------------------------------------------\n";
  char piece[160];
  auto add = [&page, &piece](int length) {
    // snprintf returns the length the text would have needed, not what it wrote. A result of 200
    // therefore appends the 159 characters that fit, and a negative result, an error, appends
    // nothing.
    if (length > 0) page.append(piece, static_cast<size_t>(length) < sizeof piece ? static_cast<size_t>(length) : sizeof piece - 1);
  };
  add(std::snprintf(piece, sizeof piece, "Frame Rate = %4.0f / %4.0f / %4.0f\n", lowest, highest, average));
  // The per-second figure uses this frame's own rate, not the average: 5000 polygons at a rate of
  // 60 make 300000, shown as 300k. The division drops the remainder.
  add(std::snprintf(piece, sizeof piece, "%d Polys/frame (%dk pps)\n", static_cast<int>(counts.Polygons),
                    static_cast<int>(static_cast<unsigned>(static_cast<float>(counts.Polygons) * rate) / 1000u)));
  add(std::snprintf(piece, sizeof piece, "%d Verts/frame (%dk vps)\n", static_cast<int>(counts.Vertices),
                    static_cast<int>(static_cast<unsigned>(static_cast<float>(counts.Vertices) * rate) / 1000u)));
  add(std::snprintf(piece, sizeof piece, "%d DX8 calls\n", static_cast<int>(counts.Calls)));
  add(std::snprintf(piece, sizeof piece, "%d VB changes\n", static_cast<int>(counts.VertexBuffers)));
  add(std::snprintf(piece, sizeof piece, "%d IB changes\n", static_cast<int>(counts.IndexBuffers)));
  add(std::snprintf(piece, sizeof piece, "%d texture changes\n", static_cast<int>(counts.Textures)));
  add(std::snprintf(piece, sizeof piece, "%d material changes\n", static_cast<int>(counts.Materials)));
  add(std::snprintf(piece, sizeof piece, "%d light changes\n", static_cast<int>(counts.Lights)));
  add(std::snprintf(piece, sizeof piece, "%d RS changes\n", static_cast<int>(counts.RenderStates)));
  add(std::snprintf(piece, sizeof piece, "%d TSS changes\n", static_cast<int>(counts.StageStates)));
  add(std::snprintf(piece, sizeof piece, "%d Mtx changes\n", static_cast<int>(counts.Matrices)));
  add(std::snprintf(piece, sizeof piece, "%d bytes free (AGP + Vid)\n", static_cast<int>(counts.FreeTextureBytes)));
  return page;
}

void FrameInterface::Think() {
  uint32_t step = QF3D::Get_Sync_Time() - QF3D::Get_Previous_Sync_Time();
  // The step is in milliseconds. Raising 0 to 1 avoids a division by zero and caps the measured
  // rate at 1000.
  if (step <= 1) step = 1;
  const float rate = static_cast<float>(1.0 / (static_cast<double>(step) * 0.001));
  // A step of 16 gives a rate of 62.5. The average moves a tenth of the way to it each frame, so
  // from 60 it goes to 60.25. It starts at 0 and climbs over the first frames.
  Average = Average * 0.9f + rate * 0.1f;
  // The page is built before the marks below are moved, so its lowest and highest values are those
  // reached up to the previous frame.
  if (Link != nullptr && Link->Get_Debug_Display_Mode() == 1)
    Link->Draw_Text(Build_Page(Lowest, Highest, Average, rate, FrameDeviceCounts::From_Device()).c_str(), PAGE_COLOR);
  Debug_Say_Level("Render", "", TESS_SOURCE_NAME, __LINE__, 0, 0, "Frame Rate = %4.0f\n", static_cast<double>(Average));
  // The marks follow the smoothed average, so a single slow frame pulls them by only a tenth of
  // its difference.
  if (Average < Lowest) Lowest = Average;
  if (Average > Highest) Highest = Average;
}

bool FrameInterface::Handle_Command(uint32_t command) {
  if (command == 0) {
    // Average is left alone, so the next Think sets the marks from the current smoothed rate.
    // Highest takes any average above 0, while Lowest moves only once the average falls below
    // START_LOWEST.
    Lowest = START_LOWEST;
    Highest = 0.0f;
    return true;
  }
  G_Assert_Failed("0", TESS_SOURCE_NAME, __LINE__);
  return false;
}

// ---- the interface test loader ----

UITestInterface::UITestInterface(ViewClass* view, const LayerClass& layer)
    : InterfaceClass(view), Layer(layer) {}

UITestInterface::~UITestInterface() {
  for (MeshInterfaceClass* window : Windows) {
    // Each window is taken off its view before the reference held since Activate is given up.
    window->Set_View(nullptr, false);
    window->Release_Ref();
  }
  Windows.clear();
}

void UITestInterface::Activate() {
  LocalInterfaceSort sort(this);
  CommandLineClass command_line;
  Description.Clear();
  Description.Load_File(command_line.Find("-UITEST_CODE") != nullptr ? "fontcode.ini" : "fontart.ini");
  if (!Is_Active()) InterfaceClass::Activate();
  char section_value[255];
  Description.Get_String("UITEST", "Section", "", section_value, sizeof section_value);
  // With no section named, the interface is already active but has no texts or windows; Deactivate
  // still works on the empty lists.
  if (section_value[0] == '\0') return;
  char section[300];
  std::snprintf(section, sizeof section, "UITEST\\%s", section_value);
  // Keys are counted from load0 and the first missing or empty one ends the list: with load0,
  // load1 and load3 present, load3 is never read. The mesh keys below follow the same rule.
  for (int n = 0;; ++n) {
    char key[32], value[256];
    std::snprintf(key, sizeof key, "load%d", n);
    if (Description.Get_String(section, key, "", value, sizeof value) <= 0) break;
    // The name is recorded for every entry, so Deactivate can release each load once. After a
    // second Activate a name stands in the list twice and is released twice.
    LoadedTexts.emplace_back(value);
    if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Load_Ini(value);
  }
  for (int n = 0;; ++n) {
    char key[32], value[256];
    std::snprintf(key, sizeof key, "mesh%d", n);
    if (Description.Get_String(section, key, "", value, sizeof value) <= 0) break;
    auto* window = new MeshInterfaceClass(new UIMeshClass(value, 1), Get_View(), Layer);
    Windows.push_back(window);
    window->Set_View(Get_View(), true);
    // The window may have no mesh, or the mesh no render object; the window is then still shown,
    // only without registered texts.
    RenderObjClass* model = window->Peek_Mesh() != nullptr ? window->Peek_Mesh()->Peek_Render_Obj() : nullptr;
    if (FontManagerClass* fonts = FontManagerClass::Get_Instance(); fonts != nullptr && model != nullptr)
      fonts->Add_Render_Object_Texts(model);
  }
}

void UITestInterface::Deactivate() {
  Description.Clear();
  while (!Windows.empty()) {
    MeshInterfaceClass* window = Windows.front();
    window->Set_View(nullptr, false);
    // The model is reached through the window, so its texts must be taken out of the font manager
    // before Release_Ref, which may destroy both.
    RenderObjClass* model = window->Peek_Mesh() != nullptr ? window->Peek_Mesh()->Peek_Render_Obj() : nullptr;
    if (FontManagerClass* fonts = FontManagerClass::Get_Instance(); fonts != nullptr && model != nullptr)
      fonts->Remove_Render_Object_Texts(model);
    window->Release_Ref();
    Windows.erase(Windows.begin());
  }
  // The text files are released only after all windows are gone, the reverse of the order in which
  // Activate set them up.
  while (!LoadedTexts.empty()) {
    if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(LoadedTexts.front().c_str());
    LoadedTexts.erase(LoadedTexts.begin());
  }
  if (Is_Active()) InterfaceClass::Deactivate();
}
