#include "sample_gen/screen_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <utility>

#include "sample_gen/ini_text.h"
#include "sample_gen/sample_content.h"

UiNode Ui_Button(std::string node, float x, float y, float w, float h, const char* label, const char* text) {
  return {std::move(node), x, y, w, h, {}, true, label, text};
}

UiNode Ui_Panel(std::string node, float x, float y, float w, float h, Q3DColor color) {
  return {std::move(node), x, y, w, h, color, false, nullptr, nullptr};
}

namespace {

constexpr float PLACED_TEXT_WIDTH = 200.0f;

// Words the direction table does not hold centre the text on its point, both ways.
constexpr const char* CENTRED = "MIDDLE,CENTRE";

Q3DMesh Panel_Mesh(const UiNode& n) {
  Q3DMesh m = Make_Quad(n.X, n.Y, n.W, n.H);
  // The back face: the front turned half about the upright through the node's centre.
  if (n.Coin) m.Append(Transformed(Make_Quad(0, 0, n.W, n.H), Quat{0, 1, 0, 0}, Vec3{n.X, n.Y, 0}));
  m.Name = n.Node;
  Q3DVertexMaterial mat;
  mat.Name = n.Button ? "button" : "panel";
  mat.Ambient = {0, 0, 0};
  mat.Diffuse = {0, 0, 0};
  // The gadgets write the emissive colour of buttons (dim when pressed or off, full when on).
  mat.Emissive = n.Button || n.Texture != nullptr ? Q3DColor{255, 255, 255} : n.Color;
  m.Materials.push_back(mat);
  m.SortLevel = n.Sort != 0 ? n.Sort : n.Button ? SORT_BUTTON : SORT_PANEL;
  if (n.Button || n.Texture != nullptr) {
    m.Textures.push_back(n.Texture != nullptr ? n.Texture : BUTTON_TEXTURE);
    m.Shaders.push_back(Q3DShader::Opaque(true));
    if (n.Doubled) m.Shaders.back().PrimaryGradient = Q3D_GRADIENT_MODULATE2X;
  }
  if (n.Mapper.Code != 0) {
    m.Materials[0].Emissive = n.Color;
    m.Materials[0].Mappers[0] = n.Mapper;
    m.Shaders = {Q3DShader::Alpha_Blend(true)};
  }
  if (n.SeeThrough) m.Shaders = {Q3DShader::Alpha_Blend(true)};
  if (n.OverAll) {
    if (m.Shaders.empty()) m.Shaders.push_back(Q3DShader::Opaque(!m.Textures.empty()));
    for (Q3DShader& s : m.Shaders) s.DepthCompare = 7, s.DepthMask = 0;  // always passes, writes no depth
  }
  if (n.Hidden) m.Attributes |= 0x1000;
  if (n.TwoSided) m.Attributes |= Q3D_TWO_SIDED;
  // Pivots sit at the node's centre so that texts attached to them are placed there.
  for (Vec3& p : m.Positions) p = p - Vec3{n.X, n.Y, 0};
  return m;
}

void Put_More(IniText& ini, const std::string& section, const char* more) {
  if (more == nullptr) return;
  std::string rest = more;
  while (!rest.empty()) {
    const size_t end = rest.find(';');
    const std::string pair = rest.substr(0, end);
    const size_t eq = pair.find('=');
    const std::string key = eq != std::string::npos ? pair.substr(0, eq) : std::string();
    if (eq != std::string::npos && key != "Lines" && key != "Set" && key != "Parent") ini.Put(section, key, pair.substr(eq + 1));
    rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
  }
}

// The height of a line of each font, in layout units, with a little room.
float Line_Height(const char* font) {
  const std::string f = font != nullptr ? font : "";
  return f == "title" ? 38.0f : f == "space12" ? 28.0f : 20.0f;
}

// The font of a button's label: the largest whose glyph cell (15, 19 and 29 pixels of the 800 x 600
// screen, 0.8 layout units each) stands inside the button with a unit to spare above and below.
const char* Button_Label_Font(float height) {
  if (height >= 29.0f * 0.8f + 2.0f) return "space12";
  if (height >= 19.0f * 0.8f + 2.0f) return "space8";
  return "space6";
}

// The value of `key` in a "Key=Value;Key=Value" list, or 0.
float More_Float(const char* more, const char* key) {
  if (more == nullptr) return 0.0f;
  const std::string list = more, wanted = std::string(key) + "=";
  const size_t at = list.find(wanted);
  return at == std::string::npos ? 0.0f : std::strtof(list.c_str() + at + wanted.size(), nullptr);
}

// The text value of `key` in a "Key=Value;Key=Value" list, or "".
std::string More_Text(const char* more, const char* key) {
  if (more == nullptr) return "";
  const std::string list = more, wanted = std::string(key) + "=";
  const size_t at = list.find(wanted);
  if (at == std::string::npos) return "";
  const size_t from = at + wanted.size(), end = list.find(';', from);
  return list.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// A text whose StringID begins with an upper-case W is laid out in lines of its box's width, each
// "Spacing" line heights above the one before it (layout y grows upwards): such a text gets -1, so that
// its lines go down the box in reading order, unless it gives a spacing of its own.
bool Laid_Out_In_Lines(const char* id) { return id != nullptr && id[0] == 'W'; }

// Names the placed texts' boxes hang under, kept for the nodes that point at them.
std::deque<std::string>& Parent_Names() {
  static std::deque<std::string> names;
  return names;
}

}  // namespace

void Move_Nodes(std::vector<UiNode>& nodes, float dx, float dy) {
  for (UiNode& node : nodes) {
    node.X += dx;
    node.Y += dy;
  }
}

void Add_List_Slider_Track(std::vector<UiNode>& nodes, float x, float top, float bottom, Q3DColor color) {
  UiNode track = Ui_Panel("slider_00_track", x, (top + bottom) / 2, 12, top - bottom, color);
  track.Sort = SORT_PANEL - 1;
  nodes.push_back(track);
  for (const auto& [name, y] : {std::pair<const char*, float>{"slider_00_min", top}, {"slider_00_max", bottom}}) {
    UiNode end = Ui_Panel(name, x, y, 2, 2, color);
    end.Hidden = true;
    nodes.push_back(end);
  }
}

namespace {

// The screen's text file and, with the model, its model and layout rows.
void Build_Screen(SampleSet& set, const std::string& model_name, const std::string& text_file, const std::vector<UiNode>& table_nodes,
                  const std::vector<UiText>& extra_texts, const std::function<void(IniText&)>& settings, bool with_model) {
  // A text is drawn only where it hangs on a node of its model, so a text placed by position gets a
  // hidden box of its own there ("TXTnn"): as wide as its line (or its "Width"), as high as its line
  // (or "Lines" lines, our own key, for wrapped texts), the text from the box's top left corner.
  std::vector<UiNode> nodes = table_nodes;
  std::vector<std::string> placed_boxes;
  for (const UiText& t : extra_texts) {
    if (t.Attach != nullptr) {
      placed_boxes.emplace_back();
      continue;
    }
    if (!with_model) {
      set.Fail(text_file + ": " + t.Id + " is placed by position, which needs a box in the model " + model_name + " already made");
      return;
    }
    char name[8];
    std::snprintf(name, sizeof name, "TXT%02d", int(placed_boxes.size()));
    const float width = More_Float(t.More, "Width") > 0 ? More_Float(t.More, "Width") : PLACED_TEXT_WIDTH;
    const float height = Line_Height(t.Font) * std::max(1.0f, More_Float(t.More, "Lines"));
    const float left = t.OffsetX * 640.0f - 320.0f, top = 240.0f - t.OffsetY * 480.0f;
    UiNode box = Ui_Panel(name, left + width / 2, top - height / 2, width, height, {0, 0, 0});
    box.Hidden = true;
    // "Parent=<node>" (our own key): the box hangs under that node and moves with it.
    const std::string parent = More_Text(t.More, "Parent");
    if (!parent.empty()) {
      Parent_Names().push_back(parent);
      box.Parent = Parent_Names().back().c_str();
    }
    nodes.push_back(box);
    placed_boxes.push_back(name);
  }
  Q3DModel model;
  model.Name = model_name;
  model.Tree = Q3DTree(model_name);
  IniText ini;
  int index = 0;
  int wrap_index = 0;  // "WRAP-%d" sections are numbered on their own, from 0
  const auto find_row = [&nodes](const char* name, size_t before) -> const UiNode* {
    for (size_t i = 0; i < before; ++i) {
      if (nodes[i].Node == name) return &nodes[i];
    }
    return nullptr;
  };
  for (size_t i = 0; i < nodes.size(); ++i) {
    const UiNode& n = nodes[i];
    int parent = 0;
    Vec3 at{n.X, n.Y, 0};
    if (n.Parent != nullptr) {
      const UiNode* p = find_row(n.Parent, i);
      if (p == nullptr) {
        set.Fail(model_name + ": " + n.Node + " hangs under " + n.Parent + ", which is not an earlier node");
        return;
      }
      parent = model.Tree.Find(n.Parent);
      at = at - Vec3{p->X, p->Y, 0};
    }
    if (n.Corners) {
      model.Tree.Add(n.Node, parent, at);
      Q3DModel frame;
      frame.Name = model_name + "." + n.Node;
      frame.Tree = Q3DTree(frame.Name);
      frame.Add_Part(Panel_Mesh(n), 0);
      frame.Tree.Add("tl", 0, {-n.W / 2, n.H / 2, 0});
      frame.Tree.Add("br", 0, {n.W / 2, -n.H / 2, 0});
      model.Nested.push_back(std::move(frame));
    } else {
      model.Add_Part(Panel_Mesh(n), parent, at);
    }
    char line[160];
    std::snprintf(line, sizeof line, "%s\t%s\t%g\t%g\t%g\t%g\t%s", model_name.c_str(), n.Node.c_str(), double(n.X), double(n.Y), double(n.W),
                  double(n.H), n.Button ? "button" : "panel");
    if (with_model) set.Layout.push_back(line);
    if (n.Label == nullptr) continue;
    const std::string s = "STR-" + std::to_string(index++);
    ini.Put(s, "StringID", n.Label).Put(s, "String0", n.Text).Put(s, "RenderObj", model_name).Put(s, "Attach", n.Node);
    // Centred on the button both ways: the pivot sits at the button's centre.
    ini.Put(s, "FontType", Button_Label_Font(n.H)).Put(s, "Color", "WHITE").Put(s, "Justify", CENTRED);
    if (Laid_Out_In_Lines(n.Label)) ini.Put(s, "Spacing", -1);
  }
  for (size_t k = 0; k < extra_texts.size(); ++k) {
    const UiText& t = extra_texts[k];
    const bool wrapped = std::strncmp(t.Id, "WRAP", 4) == 0;
    const std::string s = wrapped ? "WRAP-" + std::to_string(wrap_index++) : "STR-" + std::to_string(index++);
    ini.Put(s, "StringID", t.Id).Put(s, "FontType", t.Font).Put(s, "Color", t.Color);
    if (t.Text[0] != '\0') ini.Put(s, "String0", t.Text);  // none: blank until the screen sets it
    if (t.Attach != nullptr) {
      if (find_row(t.Attach, nodes.size()) == nullptr) {
        set.Fail(text_file + ": " + t.Id + " is attached to " + t.Attach + ", which " + model_name + " lacks");
        return;
      }
      // "Set=none" (our own key): the entry names no model, so the model's set of texts leaves it to
      // the gadget that makes a text from it.
      const bool in_set = t.More == nullptr || std::strstr(t.More, "Set=none") == nullptr;
      if (in_set) ini.Put(s, "RenderObj", model_name);
      ini.Put(s, "Attach", t.Attach).Put(s, "Justify", CENTRED);
    } else {
      // On its own box, from the box's left edge (the offset is in fractions of the screen).
      const float width = More_Float(t.More, "Width") > 0 ? More_Float(t.More, "Width") : PLACED_TEXT_WIDTH;
      const float height = Line_Height(t.Font) * std::max(1.0f, More_Float(t.More, "Lines"));
      ini.Put(s, "RenderObj", model_name).Put(s, "Attach", placed_boxes[k]);
      ini.Put_Floats(s, "Offset", {-width / 2.0f / 640.0f, (height / 2.0f - 2.0f) / 480.0f});
      ini.Put(s, "Justify", "TOP,LEFT");
    }
    if (t.EffectOn != nullptr) ini.Put(s, "EffectOn", t.EffectOn);
    if (Laid_Out_In_Lines(t.Id) && More_Text(t.More, "Spacing").empty()) ini.Put(s, "Spacing", -1);
    Put_More(ini, s, t.More);
  }
  if (settings) settings(ini);
  if (with_model) Add_Model_File(set, model);
  if (!text_file.empty()) Add_Ini_File(set, text_file, ini);
}

}  // namespace

void Add_Screen(SampleSet& set, const std::string& model_name, const std::string& text_file, const std::vector<UiNode>& nodes,
                const std::vector<UiText>& extra_texts, const std::function<void(IniText&)>& settings) {
  Build_Screen(set, model_name, text_file, nodes, extra_texts, settings, true);
}

void Add_Screen_Texts(SampleSet& set, const std::string& model_name, const std::string& text_file, const std::vector<UiNode>& nodes,
                      const std::vector<UiText>& extra_texts) {
  Build_Screen(set, model_name, text_file, nodes, extra_texts, {}, false);
}

Vec3 Rotate(Quat q, Vec3 v) {
  const Vec3 u{q.x, q.y, q.z};
  const Vec3 t = Cross(u, v) * 2.0f;
  return v + t * q.w + Cross(u, t);
}

Q3DMesh Transformed(Q3DMesh mesh, Quat q, Vec3 offset) {
  for (Vec3& p : mesh.Positions) p = Rotate(q, p) + offset;
  for (Vec3& n : mesh.Normals) n = Rotate(q, n);
  return mesh;
}

Q3DMesh Coloured(Q3DMesh mesh, const std::string& name, Q3DColor diffuse, const std::string& material) {
  mesh.Name = name;
  Q3DVertexMaterial m;
  m.Name = material;
  m.Diffuse = diffuse;
  m.Ambient = {static_cast<uint8_t>(diffuse.R / 2), static_cast<uint8_t>(diffuse.G / 2), static_cast<uint8_t>(diffuse.B / 2)};
  mesh.Materials.push_back(m);
  return mesh;
}
