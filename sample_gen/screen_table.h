#pragma once
// Interface screens built from one table each: flat models in layout units (640 x 480 centred on the
// origin, y up, facing the interface camera) and their screen-text files, so that node names, the
// texts' Attach names and the layout manifest's rectangles all come from the same rows.

#include <functional>
#include <string>
#include <vector>

#include "sample_gen/q3d_builder.h"
#include "sample_gen/sample_set.h"

class IniText;

constexpr int8_t SORT_PANEL = 8;
constexpr int8_t SORT_BUTTON = 6;
constexpr int8_t SORT_MARKER = 4;
constexpr const char* BUTTON_TEXTURE = "fe_button.tga";
// The button picture with a chevron at its left or right end, for step buttons.
constexpr const char* ARROW_LEFT_TEXTURE = "fe_button_left.tga";
constexpr const char* ARROW_RIGHT_TEXTURE = "fe_button_right.tga";
// The button picture with a larger chevron in its middle, for step buttons that carry no label (the
// chevron keeps clear of the button's rim at any width).
constexpr const char* ARROW_LEFT_PLAIN_TEXTURE = "fe_arrow_left.tga";
constexpr const char* ARROW_RIGHT_PLAIN_TEXTURE = "fe_arrow_right.tga";
// Wide button pictures with a chevron pointing up or down at the left end, for the buttons that make
// something taller or shorter.
constexpr const char* ARROW_UP_WIDE_TEXTURE = "fe_button_up.tga";
constexpr const char* ARROW_DOWN_WIDE_TEXTURE = "fe_button_down.tga";
// A dark field with a rim, for the boxes text is typed in.
constexpr const char* FIELD_TEXTURE = "fe_field.tga";
// Square button pictures with a symbol, for the view controls that carry no label: straight arrows
// move (pan) the view, curved ones turn it, the circling arrow and the target put turn and pan back,
// the magnifiers zoom. Index by direction: 0 up, 1 down, 2 left, 3 right.
constexpr const char* ICON_MOVE[4] = {"fe_icon_move_up.tga", "fe_icon_move_dn.tga", "fe_icon_move_lt.tga", "fe_icon_move_rt.tga"};
constexpr const char* ICON_TURN[4] = {"fe_icon_turn_up.tga", "fe_icon_turn_dn.tga", "fe_icon_turn_lt.tga", "fe_icon_turn_rt.tga"};
constexpr const char* ICON_TURN_BACK = "fe_icon_turn.tga";
constexpr const char* ICON_PAN_BACK = "fe_icon_pan.tga";
constexpr const char* ICON_ZOOM_IN = "fe_icon_zoom_in.tga";
constexpr const char* ICON_ZOOM_OUT = "fe_icon_zoom_out.tga";
// Metal swatches for the metal buttons: the ship's chrome, bronze and copper; the clothing's gold,
// steel and copper, each with its name.
constexpr const char* SHIP_METAL_SWATCH[3] = {"fe_metal_chrome.tga", "fe_metal_bronze.tga", "fe_metal_copper.tga"};
constexpr const char* CLOTH_METAL_SWATCH[3] = {"fe_metal_gold.tga", "fe_metal_steel.tga", "fe_metal_copper_named.tga"};

struct UiNode {
  std::string Node;
  float X, Y, W, H;  // centre and size in layout units, also for nodes under a parent
  Q3DColor Color;    // panels: their colour; buttons draw the button picture
  bool Button;
  // The label on the node: its StringID and text (none when Label is null).
  const char* Label;
  const char* Text;
  const char* Texture = nullptr;  // a panel showing this picture instead of a colour (UVs 0..1)
  const char* Parent = nullptr;   // the node whose pivot carries this one (null: the root)
  bool Hidden = false;            // starts hidden
  int8_t Sort = 0;                // 0: the panel or button level
  bool TwoSided = false;         // drawn from behind too (a button the screen turns about its upright)
  // A plate with a face on each side, each showing the picture the right way round: a button the
  // screen turns about its upright that carries words.
  bool Coin = false;
  // A frame that something is drawn into (a picture of its own): the node is a model of its own,
  // "<screen>.<node>", with the node's face and the bones "tl" and "br" at its top left and bottom
  // right corners.
  bool Corners = false;
  // A face whose picture moves (a bar, a scrolling stripe): its Texture, blended by its alpha and
  // tinted with Color, mapped by this mapper. Code 0: none.
  Q3DMapper Mapper = {};
  // The Texture is blended by its alpha, so that what lies behind shows where it is clear: a frame
  // around a picture, or a click area over one.
  bool SeeThrough = false;
  // A picture shown twice as bright as its texels (the creator's colour palettes, whose texels are
  // the material colour picked and whose swatches show it lit).
  bool Doubled = false;
  // Drawn over whatever is drawn before it, whatever the depth, and leaving the depth as it was: the
  // picture a drag carries over the windows and the scene, which what is drawn after it (the question
  // boxes) still covers.
  bool OverAll = false;
};

struct UiText {
  const char* Id;
  const char* Text;
  const char* Font;
  const char* Color;
  const char* Attach;  // null: placed by Offset; else centred on that node
  float OffsetX, OffsetY;  // placed texts: their left edge and top as fractions of the screen from its top left
  const char* EffectOn;
  // Further keys, "Key=Value;Key=Value". Our own keys, not written: "Lines" (a placed text's box is as
  // high as so many lines), "Set=none" (an attached text outside the model's set of texts) and
  // "Parent=<node>" (a placed text's box hangs under that node and moves with it).
  const char* More = nullptr;
};

// A button row: its label's StringID is `label`, its text `text`.
UiNode Ui_Button(std::string node, float x, float y, float w, float h, const char* label = nullptr, const char* text = nullptr);
UiNode Ui_Panel(std::string node, float x, float y, float w, float h, Q3DColor color);

// Where the windows a player uses together open, so that none covers another: the PDA's cargo page on
// the screen's right (x 129..315, y 135..-77), between the chat's speaker picture in the top right
// corner (down to y 140) and the cockpit's target display (up to y -82); the windows it opens beside
// (the terminals, the trade window, the equipment page and the vault) from the screen's left edge
// (BESIDE_CARGO_X) up to x 120, clear of the chat below them. WINDOW_ROW_Y is the middle of that row in
// space (y 182..-82 for a window 264 high, under the cockpit's top bar).
constexpr float CARGO_PAGE_X = 222, CARGO_PAGE_Y = 29, WINDOW_ROW_Y = 50;
constexpr float BESIDE_CARGO_X = -318;

// Moves a whole screen's rows by (dx, dy) layout units: a window laid out about the origin put where it
// opens on the screen.
void Move_Nodes(std::vector<UiNode>& nodes, float dx, float dy);

// The upright scroll bar of a window's list: a track 12 units wide from `top` down to `bottom`, its ends
// the hidden bones "slider_00_min" and "slider_00_max" that the list's slider hangs between.
void Add_List_Slider_Track(std::vector<UiNode>& nodes, float x, float top, float bottom, Q3DColor color);

// Adds "<model>.q3d" and the screen-text file (none when its name is empty: a model without texts),
// and the nodes' rectangles to the set's layout
// manifest. A row whose parent is not an earlier row, or a text attached to no row, fails the set.
// `settings` adds sections of the screen's own to the text file (a screen that keeps its settings
// there).
void Add_Screen(SampleSet& set, const std::string& model_name, const std::string& text_file, const std::vector<UiNode>& nodes,
                const std::vector<UiText>& extra_texts, const std::function<void(IniText&)>& settings = {});

// Another screen-text file of a model that Add_Screen made (a second look of the same window): the
// nodes' labels and the texts, which must hang on nodes of that model.
void Add_Screen_Texts(SampleSet& set, const std::string& model_name, const std::string& text_file, const std::vector<UiNode>& nodes,
                      const std::vector<UiText>& extra_texts);

// v turned by q.
Vec3 Rotate(Quat q, Vec3 v);
// The mesh turned by q, then moved by `offset` (positions and normals).
Q3DMesh Transformed(Q3DMesh mesh, Quat q, Vec3 offset);
// A one-material mesh: lit with this diffuse colour (and half of it as ambient).
Q3DMesh Coloured(Q3DMesh mesh, const std::string& name, Q3DColor diffuse, const std::string& material = "paint");
