// The switches the program's start-up sets, judged where each takes effect, through the real start-up of
// the creator (windowed and full screen) and of a game session: the figure meshes made afterwards take
// part in fog, a picture drawn 1:1 by the 2D renderer puts each texel on its own pixel, the engine's
// settings for the creator, the profile log that the session's typed commands record, and the polygon
// budget that the space detail option gives every view of space.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Qflib/profile.h"
#include "app/Client/views/mainview.h"
#include "app/kernel/options.h"
#include "engine/core/assetmgr.h"
#include "engine/core/qf3d.h"
#include "engine/core/rendobj.h"
#include "engine/device/draw2d.h"
#include "engine/device/surface.h"
#include "engine/device/texture.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/meshdata.h"
#include "engine/mesh/shader.h"
#include "tests/support/creator_run.h"
#include "tests/support/pixel_frame.h"
#include "tests/support/session_run.h"

namespace switchrun {

// One switch: what it is, and a judge that says what is wrong where it acts (empty when it holds).
struct Row {
  const char* Switch;
  std::function<std::string()> Judge;
};

void Judge_Rows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    const std::string fault = row.Judge();
    EXPECT_EQ(fault, "") << row.Switch;
  }
}

void Count_Fogged_Meshes(RenderObjClass* object, int& meshes, int& fogged) {
  if (object->Class_ID() == RenderObjClass::CLASSID_MESH) {
    ++meshes;
    if (static_cast<MeshClass*>(object)->Peek_Model()->Get_Single_Shader(0).Get_Fog_Mode() != ShaderClass::FOG_DISABLE)
      ++fogged;
  }
  for (int i = 0; i < object->Get_Num_Sub_Objects(); ++i) {
    RenderObjClass* sub = object->Get_Sub_Object(i);
    Count_Fogged_Meshes(sub, meshes, fogged);
    sub->Release_Ref();
  }
}

// Figures made now, bodies and heads of both genders and several races: how many of their meshes
// leave the fog off ("" when every one takes part in fog).
std::string Unfogged_Figure_Meshes() {
  QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
  if (assets == nullptr) return "no asset manager";
  int meshes = 0, fogged = 0;
  for (const char* name : {"AMTBODY0000", "AFOBODY0102", "AMKHEAD01", "AFTHEAD00"}) {
    RenderObjClass* figure = assets->Create_Render_Obj(name);
    if (figure == nullptr) return std::string("no figure ") + name;
    Count_Fogged_Meshes(figure, meshes, fogged);
    figure->Release_Ref();
  }
  if (meshes == 0) return "the figures have no meshes";
  return fogged == meshes ? "" : std::to_string(fogged) + " of " + std::to_string(meshes) + " figure meshes fogged";
}

// A 16 x 16 picture of white and black columns, filtered linearly, drawn 1:1 by the device's 2D renderer
// in a frame of the running program and read back: "" when the row through its middle alternates white
// and black, else the sixteen pixels' green values.
std::string Columns_Not_One_To_One() {
  constexpr int SIDE = 16, X = 400, Y = 300;
  auto* surface = new SurfaceClass(SIDE, SIDE, TF_A8R8G8B8);
  int pitch = 0;
  auto* bytes = static_cast<uint8_t*>(surface->Lock(&pitch));
  if (bytes == nullptr) {
    surface->Release_Ref();
    return "the picture cannot be written";
  }
  for (int y = 0; y < SIDE; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(bytes + y * pitch);
    for (int x = 0; x < SIDE; ++x) row[x] = x % 2 == 0 ? 0xFFFFFFFFu : 0xFF000000u;
  }
  surface->Unlock();
  auto* texture = new TextureClass(surface, 1);
  surface->Release_Ref();
  texture->Set_Min_Filter(TextureClass::FILTER_BEST);
  texture->Set_Mag_Filter(TextureClass::FILTER_BEST);
  texture->Set_Mip_Mapping(TextureClass::FILTER_NONE);

  pixels::Frame frame(800, 600);
  QF3D::Begin_Render(true, true, Vector3(0, 0, 0));
  {
    Draw2DClass quad(texture);
    quad.Set_Coordinate_Range({0, 0, 800, 600});
    quad.Add_Quad({float(X), float(Y), float(X + SIDE), float(Y + SIDE)}, 0xFFFFFFFF);
    quad.Render();
  }
  const bool read = frame.Read();
  QF3D::End_Render(true);
  texture->Release_Ref();
  if (!read) return "the frame cannot be read back";

  std::string row;
  bool columns = true;
  for (int x = 0; x < SIDE; ++x) {
    const int g = frame.At(X + x, Y + SIDE / 2).g;
    columns = columns && (x % 2 == 0 ? g >= 0xF8 : g <= 0x07);
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x ", unsigned(g));
    row += hex;
  }
  return columns ? "" : "the row reads " + row;
}

std::string Unless(bool holds, const char* fault) { return holds ? "" : fault; }

// The frames of a profile log ("FRAME: <i> <ms> OK|SPIKE <node text>") whose node text is not empty.
int Timed_Frames(const std::string& log) {
  int timed = 0;
  for (size_t at = log.find("FRAME: "); at != std::string::npos; at = log.find("FRAME: ", at + 1)) {
    const std::string line = log.substr(at, log.find("\r\n", at) - at);
    int words = 0;
    for (size_t p = 0; p < line.size();) {
      while (p < line.size() && line[p] == ' ') ++p;
      if (p < line.size()) ++words;
      while (p < line.size() && line[p] != ' ') ++p;
    }
    if (words > 4) ++timed;
  }
  return timed;
}

using CreatorSwitches = creatortest::CreatorRun;

TEST_F(CreatorSwitches, TheDisplayStartUpSetsItsSwitchesWindowedAndFullScreen) {
  const std::vector<Row> rows = {
      {"fog on load", Unfogged_Figure_Meshes},
      {"2D screen bias", Columns_Not_One_To_One},
      {"static sort lists", [] { return Unless(QF3D::Are_Static_Sort_Lists_Enabled(), "off"); }},
      {"sort levels on load", [] { return Unless(QF3D::Are_Sort_Levels_From_Blend_Modes_On_Load(), "off"); }},
      {"doubled gradients on load", [] { return Unless(!QF3D::Is_Overbright_Modify_On_Load_Enabled(), "on"); }},
      {"background texture loading", [] { return Unless(!QF3D::Is_Background_Texture_Loading_Enabled(), "on"); }},
      {"translucent depth sorting", [] { return Unless(!QF3D::Is_Sorting_Enabled(), "on"); }},
      {"N-patch level", [] { return Unless(QF3D::Get_NPatch_Level() == 4, "not 4"); }},
  };
  for (const char* command_line : {"-W", ""}) {
    SCOPED_TRACE(*command_line != '\0' ? "windowed" : "full screen");
    ASSERT_TRUE(Start_App(command_line));
    Judge_Rows(rows);
    Stop_App();
  }
  // The device goes down with the program; one started again sets it up anew.
  EXPECT_FALSE(QF3D::Get_Screen_Bias());
}

class SessionSwitches : public sessiontest::SessionRun {
 protected:
  // Starts the chat entry, types the line key by key and sends it with Enter.
  void Type_Line(const std::string& text) {
    Space_Client()->Talk_To_Target(true);
    Simulate_Ms(50);
    Type_Text(text);
    Press_Key(VK_RETURN);
  }
  std::string Read_File(const std::string& name) const {
    std::ifstream in(Folder.File(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST_F(SessionSwitches, TheSessionsSwitchesActWhereTheyAreRead) {
  ASSERT_TRUE(Enter_Own_Ship_Sector());
  SpaceClientClass* client = Space_Client();
  auto* view = dynamic_cast<MainView*>(client->Peek_Main_View());
  ASSERT_NE(view, nullptr);

  const std::vector<Row> rows = {
      {"fog on load", Unfogged_Figure_Meshes},
      {"2D screen bias", Columns_Not_One_To_One},
      // The profile commands typed into the chat entry drive the switch every profile scope samples:
      // the log they write holds the frames' timings of the kernel's scopes.
      {"profiling",
       [&] {
         client->ClientClass::Set_Debug_Mode(true);
         Type_Line("/profile_log_begin");
         const bool on = ProfilingEnabled.load();
         Simulate_Ms(200);
         Type_Line("/profile_log_end");
         client->ClientClass::Set_Debug_Mode(false);
         const std::string log = Read_File("profile_log.qfprofile");
         if (log.rfind("Total frames: ", 0) != 0) return "no log: \"" + log.substr(0, 80) + "\"";
         if (log.find(" KernelClass::Run_One_Cycle\r\n") == std::string::npos) return "no scope named in the log:\n" + log;
         if (Timed_Frames(log) == 0) return "no frame of the log holds a timing:\n" + log;
         if (!on) return std::string("not on after /profile_log_begin");
         if (ProfilingEnabled.load()) return std::string("still on after /profile_log_end");
         return std::string();
       }},
      // At the top of the slider every view of space takes the budget the main view takes.
      {"space polygon budget",
       [&] {
         OptionsClass* options = OptionsClass::Get_Instance();
         if (options == nullptr) return std::string("no options");
         options->Find_Bool("Graphics_Default")->Value = false;
         options->Find_Float("Graphics_Space_Poly")->Value = 100.0f;
         view->Read_Graphics_Options();
         view->Apply_Graphics_Options();
         const int main_view = view->Get_Graphics_Settings().PolyBudget;
         const int others = Space_Poly_Budget(client->PolyBudget);
         options->Find_Bool("Graphics_Default")->Value = true;
         view->Read_Graphics_Options();
         view->Apply_Graphics_Options();
         if (main_view != 39999 || others != main_view)
           return "main view " + std::to_string(main_view) + ", the others " + std::to_string(others);
         return std::string();
       }},
  };
  Judge_Rows(rows);
}

}  // namespace switchrun
