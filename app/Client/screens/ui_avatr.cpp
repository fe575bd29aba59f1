/*
 * Runs the appearance editor: it turns button commands, held buttons and drags into changes of the
 * player's figure. Handle_Command takes single clicks and keys, while Think polls held buttons,
 * drags and dialog boxes; both pass the change to Editor, which works on the figure through
 * ScreenFigure and on models and palettes through ScreenAssets. After a change the screen brings
 * its markers, labels and figure picture up to date. The description is copied to the view by
 * Store_Description, which has to run before the figure is removed. Palette, pad and tattoo
 * positions are kept per gender in the view, so that switching gender or coming back from the ship
 * screen can restore them.
 */
#include "app/Client/screens/ui_avatr.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "Qflib/random.h"
#include "app/Audio/sound_library.h"
#include "app/Client/figures/avatar.h"
#include "app/Client/figures/charview.h"
#include "app/Client/figures/charview_figure.h"
#include "app/Client/figures/env_map_manager.h"
#include "app/Client/interface/font_ini_loader.h"
#include "app/Client/interface/font_manager.h"
#include "app/Client/interface/font_sys.h"
#include "app/Client/interface/interface_scene.h"
#include "app/Client/interface/render_obj_gadget.h"
#include "app/Client/figures/ship_pip.h"
#include "app/Client/interface/signal_map.h"
#include "app/Client/tasks/tsk_login.h"
#include "app/Client/screens/ui_palette.h"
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

constexpr const char* CATEGORY = "Avatar Creation";
constexpr const char* CLICK_SOUND = "Login_Mouse_Click";
constexpr const char* STEP_SOUND = "ButtonClick02.wav";
constexpr const char* HOVER_SOUND = "Login_Mouse_Over_Buttons";
constexpr uint32_t EVENT_MASK = 0x55;
constexpr uint32_t BUTTON_FLAGS = 3;
// One press of a move button shifts the body pull by this part of the pad's width or height, so
// ten presses add up to 0.5, the distance from the centre to an edge.
constexpr float PAD_STEP = 0.05f;
// The figure's picture is drawn under every level of the screen (as the ship screen's ship is), so
// that zoomed in or panned it never covers a button, label or pad.
constexpr int FIGURE_SCENE_LEVEL = 28;

const char* const TEST_LINES[5] = {
    "Roger wilco",
    "The quick brown fox jumped over the lazy dog",
    "I dunno what you are talking about",
    "I am so happy that I can dance and clap my hands all day long",
    "My ship crashed on me and exploded to pieces",
};

// One row of a button table: the command it sends, the sub-object of the screen model it sits on,
// and a text label shown and hidden together with the row. The label may be null. Part has to
// match the model's own spelling, because a part that isn't found leaves the row without a button.
struct EditorButton {
  uint32_t Command;
  const char* Part;
  const char* Label;
};

const EditorButton AvatarGadgetTableA[] = {
    {1, "gender_tab", "male_fe_avatar00"}, {2, "head_tab", "head_fe_avatar00"},
    {3, "body_tab", "physique_fe_avatar00"}, {4, "random", "random_fe_avatar00"},
    {5, "turn", nullptr}, {6, "turn_left", nullptr}, {7, "turn_right", nullptr}, {8, "zoom_in", nullptr},
    {9, "zoom_out", nullptr}, {10, "pan", nullptr}, {11, "pan_up", nullptr}, {12, "pan_down", nullptr},
    {13, "pan_left", nullptr}, {14, "pan_right", nullptr}, {15, "confirm", "confirm_fe_avatar00"},
    {16, "exit", "exit_fe_avatar00"},
};

// The label of a row need not describe its button. Headings such as "hair_title_fe_avatar00" have
// no button of their own and are placed on a neighbouring row so that Set_Group shows and hides
// them with the tab. Both rows of a left and right pair may name the same label, which does no
// harm because it gets the same state twice.
const EditorButton AvatarGadgetTableB[] = {
    {18, "hair_left", "style_fe_avatar00"}, {19, "hair_right", "hair_title_fe_avatar00"},
    {20, "beard_left", "beard_fe_avatar00"}, {21, "beard_right", "face_title_fe_avatar00"},
    {22, "head_type_left", "head_type_fe_avatar00"}, {23, "head_type_right", "acc_title_fe_avatar00"},
    {24, "face_left", "face_type_fe_avatar00"}, {25, "face_right", "face_type_fe_avatar00"},
    {26, "tattoo_left", "details_fe_avatar00"}, {27, "tattoo_right", "details_fe_avatar00"},
    {28, "eye_left", "glasses_fe_avatar00"}, {29, "eye_right", "glasses_fe_avatar00"},
    {30, "ear_left", "ear_fe_avatar00"}, {31, "ear_right", "ear_fe_avatar00"},
    {32, "hair_color", "hair_color_fe_avatar00"}, {33, "eye_color", "eye_color_fe_avatar00"},
    {34, "skin_color", "skin_color_fe_avatar00"}, {35, "scale_in", "head_text_fe_avatar00"},
    {36, "scale_out", nullptr},
};

const EditorButton AvatarGadgetTableC[] = {
    {38, "shirt_style_lef", "shirt_style_fe_avatar00"}, {39, "shirt_style_rig", "body_title_fe_avatar00"},
    {40, "pant_style_left", "pant_style_fe_avatar00"}, {41, "pant_style_righ", "cloth_title_fe_avatar00"},
    {42, "p_shirt_color", "p_shirt_color_fe_avatar00"}, {43, "s_shirt_color", "s_shirt_color_fe_avatar00"},
    {44, "p_pant_color", "p_pant_color_fe_avatar00"}, {45, "s_pant_color", "s_pant_color_fe_avatar00"},
    {46, "move_up", "height_text_fe_avatar00"}, {47, "move_down", "height_var_fe_avatar00"},
    {48, "move_left", "weight_text_fe_avatar00"}, {49, "move_right", "weight_var_fe_avatar00"},
    {50, "metal00", "metals_fe_avatar00"}, {51, "metal01", "body_text_fe_avatar00"}, {52, "metal02", nullptr},
};

// Tutorial items already narrated in this run of the program.
std::set<std::string>& Narrated_Items() {
  static std::set<std::string> items;
  return items;
}

// True only for the first call with a given item, since insert reports whether the item was new.
// The set outlives the screen, so a narration isn't repeated when the editor is opened again.
bool First_Time(const char* item) { return Narrated_Items().insert(item).second; }

InputEvent Key(uint16_t code) {
  InputEvent key;
  key.Code = code;
  return key;
}

void Play(const char* sound) { SoundLibraryClass::Play_Sound(sound, 2); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The figure the editor changes: the view's player figure when there is one, else a description of the
// screen's own (so the screen works the same without figures, and nothing is lost either way).

class AvatarCreationInterface::ScreenFigure : public AppearanceFigure {
 public:
  ScreenFigure(CharacterViewClass* view, const AvatarDescClass& desc) : View(view), Own(desc) {}

  // Looked up anew at each call and never stored, because switching gender and the developer
  // preset replace the view's figure while this object lives on. Null when there is no figure or
  // it is of another class.
  AvatarClass* Avatar() const { return dynamic_cast<AvatarClass*>(View->Peek_Player_Avatar()); }
  // The figure's description while there is a figure; the last one seen stays after it goes.
  const AvatarDescClass& Get_Desc() const override {
    if (AvatarClass* a = Avatar()) Own = a->Desc;
    return Own;
  }
  // The description to write to: the figure's own while it exists, else the screen's copy. Unlike
  // Get_Desc it doesn't bring Own up to date.
  AvatarDescClass& Desc() {
    AvatarClass* a = Avatar();
    return a != nullptr ? a->Desc : Own;
  }
  // Has to be called when a new description is put in place without a figure to take it from. With
  // a figure present, the next Get_Desc overwrites this value.
  void Reset(const AvatarDescClass& desc) { Own = desc; }

  // A numbered part: the figure's own call, and the number kept in the description either way.
  template <class Call>
  void Part(int8_t AvatarDescClass::*member, int n, Call call) {
    if (AvatarClass* a = Avatar()) call(a);
    Desc().*member = int8_t(n);
  }

  void Set_Head_Type(int n) override {
    Part(&AvatarDescClass::head_type, n, [n](AvatarClass* a) { a->Set_Head_Type(n); });
  }
  void Set_Hair(int n) override { Part(&AvatarDescClass::hair_num, n, [n](AvatarClass* a) { a->Set_Hair(n, true); }); }
  void Set_Beard(int n) override {
    Part(&AvatarDescClass::beard_num, n, [n](AvatarClass* a) { a->Set_Beard(n, true); });
  }
  void Set_Goggles(int n) override {
    Part(&AvatarDescClass::goggle_num, n, [n](AvatarClass* a) { a->Set_Goggles(n, true); });
  }
  void Set_Ears(int n) override { Part(&AvatarDescClass::ear_num, n, [n](AvatarClass* a) { a->Set_Ears(n, true); }); }
  void Set_Head_Texture(int n) override {
    Part(&AvatarDescClass::head_texture_num, n, [n](AvatarClass* a) { a->Set_Head_Texture(n); });
  }
  void Set_Tattoo(int n) override {
    Part(&AvatarDescClass::tattoo_texture_num, n, [n](AvatarClass* a) { a->Set_Tattoo(n); });
  }
  void Set_Tattoo_Offset(const Vector3& offset) override {
    if (AvatarClass* a = Avatar()) a->Set_Tattoo_Offset(offset);
    Desc().tattoo_offset = offset;
  }
  void Build_Body(int body_type, int pants_type) override {
    if (AvatarClass* a = Avatar()) a->Build_Body(body_type, pants_type, true);
    Desc().body_type = int8_t(body_type);
    Desc().pants_type = int8_t(pants_type);
  }
  // The description keeps the weights as the figure does: divided by their sum, so that they add up
  // to 1 (what is saved is the figure's description).
  void Set_Weights(const float weights[AVATAR_MORPH_COUNT]) override {
    // A live figure takes the raw weights and the method ends there; the division below serves
    // only the description kept without a figure. Weights that sum to 4, for example, turn a
    // weight of 1 into 0.25.
    if (AvatarClass* a = Avatar()) {
      a->Set_Head_Weights(weights);
      a->Set_Body_Weights(weights);
      return;
    }
    float sum = 0.0f;
    for (int i = 0; i < AVATAR_MORPH_COUNT; ++i) sum += weights[i];
    // Written as a negated comparison so that a NaN sum is refused along with zero and negative
    // ones. The old weights then stay as they were.
    if (!(sum > 0.0f) || !std::isfinite(sum)) return;
    for (int i = 0; i < AVATAR_MORPH_COUNT; ++i) Own.head_weight[i] = Own.body_weight[i] = weights[i] / sum;
  }
  // Hair colour is also written to the beard, so the two match in the description. Targets from
  // TARGET_SKIN on become a part number by subtraction: 0 is skin, 1 and 2 the shirt colours, 3
  // and 4 the pants colours. The slots array relies on this order, and target must not exceed
  // TARGET_SKIN + 4.
  void Set_Target_Color(int target, const Vector3& c) override {
    AvatarClass* a = Avatar();
    AvatarDescClass& d = Desc();
    switch (target) {
      case TARGET_HAIR:
        if (a != nullptr) a->Set_Hair_Color(c, true);
        d.hair_color = d.beard_color = c;
        break;
      case TARGET_EYE:
        if (a != nullptr) a->Set_Eye_Color(c);
        d.eye_color = c;
        break;
      default: {
        const int part = target - TARGET_SKIN;
        if (a != nullptr) a->Set_Color(part, c);
        Vector3* slots[5] = {&d.skin_color, &d.shirt_primary_color, &d.shirt_secondary_color,
                             &d.pants_primary_color, &d.pants_secondary_color};
        *slots[part] = c;
        break;
      }
    }
  }
  // Parts are numbered as in Set_Target_Color, where 0 is the skin. Skin has no metal, so only
  // parts 1 to 4 are written to the description, part 1 going to slots[0].
  void Set_Metal(int part, int metal) override {
    if (AvatarClass* a = Avatar()) a->Set_Metal(part, metal);
    AvatarDescClass& d = Desc();
    int32_t* slots[4] = {&d.shirt_primary_metal, &d.shirt_secondary_metal, &d.pants_primary_metal,
                         &d.pants_secondary_metal};
    if (part >= 1 && part <= 4) *slots[part - 1] = metal;
  }
  void Update_Clothing() override {
    if (AvatarClass* a = Avatar()) a->Update_Clothing_Materials(View->Peek_Env_Maps());
  }

 private:
  CharacterViewClass* View;
  mutable AvatarDescClass Own;
};

// Variants through the asset manager; the palette is the screen model's "COLOR_PALETTE" part.
class AvatarCreationInterface::ScreenAssets : public AppearanceAssets {
 public:
  // Tests for a model by creating it and releasing it at once. The manager's mesh load option is
  // global to it, so the old value is put back before the result is looked at, on success and
  // failure alike.
  bool Has_Model(const char* name) override {
    QF3DAssetManager* assets = QF3DAssetManager::Get_Instance();
    if (assets == nullptr) return false;
    const bool saved = assets->Get_Mesh_Load_Option();
    assets->Set_Mesh_Load_Option(true);
    RenderObjClass* object = assets->Create_Render_Obj(name);
    assets->Set_Mesh_Load_Option(saved);
    if (object == nullptr) return false;
    object->Release_Ref();
    return true;
  }
  bool Has_Texture(const char* name) override {
    TextureClass* texture = ui_palette::Find_Loaded_Texture(name);
    if (texture == nullptr) return false;
    texture->Release_Ref();
    return true;
  }
  // When the texture isn't found, the part keeps showing its former one, but ShownFound turns
  // false so that Palette_Texel refuses to read colours from the wrong palette. The reference from
  // Find_Loaded_Texture is released here once the part has been given the texture.
  void Show_Palette(AppearancePalette palette) override {
    Shown = palette;
    TextureClass* texture = ui_palette::Find_Loaded_Texture(Appearance_Palette_Name(palette));
    ShownFound = texture != nullptr;
    if (texture != nullptr && Part != nullptr) Set_Render_Obj_Texture(Part, texture, 0);
    if (texture != nullptr) texture->Release_Ref();
  }
  bool Palette_Texel(float s, float t, Vector3& color) override {
    if (!ShownFound || Part == nullptr) return false;
    const RenderObjColor c = Get_Render_Obj_Texel(Part, s, t);
    color = Vector3(c.R, c.G, c.B);
    return true;
  }

  // Set by Create_Color_Palette and not released here. While it is null, Palette_Texel gives no
  // colour, so the constructor creates the palette before it picks default colours.
  RenderObjClass* Part = nullptr;  // the palette part of the screen model

 private:
  AppearancePalette Shown = PALETTE_AVATAR;
  bool ShownFound = false;
};

// ---------------------------------------------------------------------------------------------

bool& AvatarCreationInterface::Developer_Keys() {
  static bool on = false;
  return on;
}

int& AvatarCreationInterface::Test_Line_Counter() {
  static int counter = 0;
  return counter;
}

const char* AvatarCreationInterface::Test_Line(int index) { return TEST_LINES[((index % 5) + 5) % 5]; }

InterfaceClass* Create_Avatar_Creation_Screen(CharacterViewClass* view, int mode, const LayerClass& layer) {
  if (view == nullptr || mode != CHARACTER_CREATION) return nullptr;
  return new AvatarCreationInterface(view, layer, false);
}

// The view must not be null, since the initialisers already use it; Create_Avatar_Creation_Screen
// checks this. Editor holds on to the figure and asset adapters, so these have to exist before it.
// The body then sets up the scene, the texts, the gadgets, the colours and the first tab, in an
// order where later steps use what earlier ones made.
AvatarCreationInterface::AvatarCreationInterface(CharacterViewClass* view, const LayerClass& layer, bool keep_colours)
    : InterfaceClass(view),
      View(view),
      Task(static_cast<LoginTaskClass*>(view->Get_Task())),
      Figure(std::make_unique<ScreenFigure>(view, view->Get_Edit_Desc())),
      Assets(std::make_unique<ScreenAssets>()),
      Editor(*Figure, *Assets, ProgramRandom) {
  LocalInterfaceSort sort(this);
  (void)layer;
  // A description read from a character file may carry numbers outside the tables.
  if (Sanitize_Appearance(View->Get_Edit_Desc())) Figure->Reset(View->Get_Edit_Desc());

  View->Remove_All_View_RObjs();
  View->Clear_Scene_Anim(0);
  View->Set_View_RObj(0, SCREEN_MODEL);
  if (CameraClass* camera = View->Peek_Main_Camera()) camera->Set_Clip_Planes(1.0f, 500.0f);
  // If the view already has object 1, it is kept with its camera and figure, and no new figure is
  // made.
  if (View->Peek_View_RObj(1) == nullptr) {
    View->Set_View_RObj(1, "FE01C");
    View->Set_Camera_Offsets(Vector3(0, 0, 0), Vector3(0, -90, -90), 60.0f);
    View->Create_Player_Avatar(View->Get_Edit_Desc(), false);
  }
  View->Show_Platform(false);
  Model = View->Peek_View_RObj(0);
  if (Model == nullptr) DEBUG_WARN(CATEGORY, "No screen model \"%s\": the editor has no buttons", SCREEN_MODEL);

  if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) {
    loader->Load_Ini(TEXT_FILE);
    // Remembered so that the destructor releases the text file only if it was loaded here.
    TextsLoaded = true;
  }
  if (Model != nullptr) {
    // The screen takes its own reference, matched by Release_Ref in the destructor, because the
    // texts and buttons are tied to this model for the life of the screen.
    Model->Add_Ref();
    if (FontManagerClass* fonts = FontManagerClass::Get_Instance()) fonts->Add_Render_Object_Texts(Model);
  }

  Create_Buttons();
  if (Model != nullptr) {
    // No table row has a command for these two parts, so they are hidden instead of standing there
    // as dead buttons.
    for (const char* part : {"turn_down", "turn_up"})
      if (RenderObjClass* hidden = Model->Get_Sub_Object_By_Name(part)) {
        hidden->Set_Hidden(true);
        hidden->Release_Ref();
      }
  }

  FigureGadget = new ShipPIPGadget(ShipPIPGadget::KIND_AVATAR);
  FigureGadget->Set_View(View);
  FigureGadget->Set_Rect(Vector2(640.0f, 480.0f), Vector2(0.0f, 0.0f), FIGURE_SCENE_LEVEL);
  // Behind every button and pad, so that it takes only the clicks that miss them.
  FigureGadget->Set_Sort_Order(1);
  Add_Gadget(FigureGadget, COMMAND_FIGURE);
  FigureGadget->Set_Object(View->Peek_Player_Avatar());

  Editor.Init_Part_Selectors();
  Add_Key(Key(27), COMMAND_QUIT);
  Add_Key(Key(13), COMMAND_CONFIRM);
  if (Developer_Keys()) {
    Add_Key(Key('S'), COMMAND_SAVE_DEFAULTS);
    Add_Key(Key('C'), COMMAND_GESTURES);
    Add_Key(Key('T'), COMMAND_TEST_LINE);
    Add_Key(Key('N'), COMMAND_NEXT_PRESET);
  }
  Create_Pull_Pads();
  Create_Color_Palette();

  // Coming back from the ship screen, the marker positions stored for this gender are read again
  // and the default colours are not picked, so the player's choices survive. Otherwise the
  // defaults are picked unless keep_colours forbids it.
  const bool from_ship = Task != nullptr && Task->Get_Previous_State() == LoginTaskClass::STATE_SHIP;
  if (from_ship) Read_Stores(Get_Desc().gender);
  if (!keep_colours && !from_ship) Editor.Pick_Default_Colors();

  if (EnvironmentMapManagerClass* maps = View->Peek_Env_Maps()) {
    // Indexed by race: race 0 takes 100003, race 1 takes 100004 and race 2 takes 100002. The race
    // has to be below AVATAR_RACE_COUNT.
    static const int backgrounds[AVATAR_RACE_COUNT] = {100003, 100004, 100002};
    maps->Get_Env_Map(backgrounds[Get_Desc().race], false);
  }
  Figure->Update_Clothing();
  Figure_Changed();

  Show_Tab_Gadgets(0, true);
  Show_Gender_Text();
  Select_Tab(TAB_GENDER);
  Update_Pad_Markers();

  View->Clear_Narrator_Queue();
  if (First_Time("AvatarCreationIntro")) View->Queue_Narrator_Line("1492_00_347se.mp3");
  LastTick = QF3D::Get_Sync_Time();
  Get_Signal_Map().Connect<GadgetClass>(nullptr, this, &AvatarCreationInterface::On_Gadget_Flashing);
}

// Takes apart what the constructor set up. The signal is disconnected so that no later event
// reaches a destroyed screen, and the pads and palette are removed from the interface before their
// controls are released. The model's texts go before the model reference does, because the model
// is the key they are found by.
AvatarCreationInterface::~AvatarCreationInterface() {
  if (Is_Active()) Deactivate();
  Get_Signal_Map().Disconnect<GadgetClass>(nullptr, this, &AvatarCreationInterface::On_Gadget_Flashing);
  for (ColorPaletteControl& pad : Pads) {
    if (pad.Gadget != nullptr) Remove_Gadget(pad.Gadget);
    pad.Release();
  }
  if (Palette.Gadget != nullptr) Remove_Gadget(Palette.Gadget);
  Palette.Release();
  if (FigureGadget != nullptr) FigureGadget->Remove_Object();
  if (Model != nullptr) {
    if (FontManagerClass* fonts = FontManagerClass::Get_Instance()) fonts->Remove_Render_Object_Texts(Model);
    Model->Release_Ref();
    Model = nullptr;
  }
  if (TextsLoaded)
    if (FontIniLoaderClass* loader = FontIniLoaderClass::Get_Instance()) loader->Release_Ini(TEXT_FILE);
  View->Remove_View_RObj(0);
}

void AvatarCreationInterface::Create_Buttons() {
  // Fills one table from its rows. A row is added even when its button is missing, with a null
  // pointer, so that its label still follows the tab; users of the table therefore have to expect
  // null buttons.
  auto make = [this](const EditorButton* rows, size_t count, std::vector<ButtonEntry>& out) {
    for (size_t i = 0; i < count; ++i) {
      SubObjectButtonClass* button = nullptr;
      if (Model != nullptr) {
        button = new SubObjectButtonClass(Model, rows[i].Part, EVENT_MASK, BUTTON_FLAGS);
        if (button->Peek_Render_Object() == nullptr) {
          DEBUG_WARN(CATEGORY, "The screen model has no part \"%s\"", rows[i].Part);
          delete button;
          button = nullptr;
        } else {
          Make_Render_Obj_Unique(button->Peek_Render_Object(), false);
          Add_Gadget(button, rows[i].Command);
        }
      }
      out.push_back({rows[i].Command, button, rows[i].Label});
    }
  };
  make(AvatarGadgetTableA, std::size(AvatarGadgetTableA), TableA);
  make(AvatarGadgetTableB, std::size(AvatarGadgetTableB), TableB);
  make(AvatarGadgetTableC, std::size(AvatarGadgetTableC), TableC);
}

// Null means either that no row has the command or that the model lacks the part. Callers need to
// test the result or pass it to something that accepts null, such as Set_Gadget_Shown.
SubObjectButtonClass* AvatarCreationInterface::Peek_Button(uint32_t command) const {
  for (const auto* table : {&TableA, &TableB, &TableC})
    for (const ButtonEntry& e : *table)
      if (e.Command == command) return e.Button;
  return nullptr;
}

void AvatarCreationInterface::Create_Pull_Pads() {
  struct PadRow {
    const char* Area;
    const char* Pull;
    uint32_t Command;
  } pads[2] = {{"BODY_AREA", "BODY_PULL", COMMAND_BODY_PAD}, {"HEAD_AREA", "HEAD_PULL", COMMAND_TATTOO_PAD}};
  // The row number is also the index into Pads, so the rows must stay in the order of PAD_BODY and
  // PAD_TATTOO. A missing pad is reported and skipped, and the other one still works.
  for (int i = 0; i < 2; ++i) {
    if (Model == nullptr) continue;
    if (!ui_palette::Make_Pick_Area(Model, pads[i].Area, pads[i].Pull, BUTTON_FLAGS, Pads[i])) {
      DEBUG_WARN(CATEGORY, "The screen model has no pad \"%s\"", pads[i].Area);
      continue;
    }
    Add_Gadget(Pads[i].Gadget, pads[i].Command, true, true);
  }
}

void AvatarCreationInterface::Create_Color_Palette() {
  if (Model == nullptr) return;
  if (!ui_palette::Make_Pick_Area(Model, "COLOR_PALETTE", "PULL_COLOR", BUTTON_FLAGS, Palette)) {
    DEBUG_WARN(CATEGORY, "The screen model has no colour palette");
    return;
  }
  Assets->Part = static_cast<RenderObjGadgetClass*>(Palette.Gadget)->Peek_Render_Object();
  Add_Gadget(Palette.Gadget, COMMAND_PALETTE, true, true);
  Update_Palette_Marker();
}

// u and v are fractions of the gadget's box, 0 at its low edge and 1 at its high edge. With centre
// 100 and half extent 20, u = 0.25 gives 100 - 20 + 2 * 20 * 0.25 = 90. The depth of the marker is
// kept, so it stays in front of or behind the area as the model has it.
void AvatarCreationInterface::Place_Marker(ColorPaletteControl& control, float u, float v) {
  if (control.Gadget == nullptr || control.Marker == nullptr) return;
  float c[3] = {}, e[3] = {};
  control.Gadget->Get_Bounding_Box(c, e);
  Matrix3x4 m = control.Marker->Get_Transform();
  const Vector3 t = m.Get_Translation();
  m.Set_Translation(Vector3(c[0] - e[0] + 2.0f * e[0] * u, c[1] - e[1] + 2.0f * e[1] * v, t.z));
  control.Marker->Set_Transform(m);
  control.U = u;
  control.V = v;
}

// The palette has a single marker for all colour targets, so this has to run whenever the selected
// target or its position changes.
void AvatarCreationInterface::Update_Palette_Marker() {
  const Vector2 p = Editor.Get_Position(Editor.Get_Color_Target());
  Place_Marker(Palette, p.x, p.y);
}

void AvatarCreationInterface::Update_Pad_Markers() {
  const Vector2 body = Editor.Get_Body_Pull();
  Place_Marker(Pads[PAD_BODY], body.x, body.y);
  const Vector2 tattoo = Editor.Get_Tattoo_Offset();
  Place_Marker(Pads[PAD_TATTOO], tattoo.x, tattoo.y);
  Update_Palette_Marker();
}

// Hands the view's current figure to the picture gadget. Needed above all after the figure was
// removed and created again, when the gadget would otherwise go on with the former object.
void AvatarCreationInterface::Figure_Changed() {
  if (FigureGadget != nullptr) FigureGadget->Replace_Object(View->Peek_Player_Avatar());
}

// Either pointer may be null. A gadget is disabled as well as hidden, and one that isn't a render
// object gadget can only be disabled.
void AvatarCreationInterface::Set_Gadget_Shown(GadgetClass* gadget, RenderObjClass* marker, bool show) {
  if (gadget != nullptr) {
    gadget->Set_Enabled(show);
    if (RenderObjGadgetClass* g = gadget->As_Render_Obj_Gadget()) g->Set_Hidden(!show);
  }
  if (marker != nullptr) marker->Set_Hidden(!show);
}

// The label is looked up in the text set registered for the screen model. A null label, as in
// table rows without text, or an unknown one is ignored.
void AvatarCreationInterface::Set_Text_Shown(const char* label, bool show) {
  FontManagerClass* fonts = FontManagerClass::Get_Instance();
  if (label == nullptr || fonts == nullptr || Model == nullptr) return;
  if (TextSetClass* set = fonts->Find_Text_Set(Model))
    if (FontSys* text = set->Find_Text(label)) text->Set_Hidden(!show);
}

const char* AvatarCreationInterface::Get_Text(const char* name) const {
  FontManagerClass* fonts = FontManagerClass::Get_Instance();
  if (fonts == nullptr || Model == nullptr) return nullptr;
  TextSetClass* set = fonts->Find_Text_Set(Model);
  FontSys* text = set != nullptr ? set->Find_Text(name) : nullptr;
  return text != nullptr ? text->Get_Text() : nullptr;
}

void AvatarCreationInterface::Change_Text(const char* label, const char* text) {
  FontManagerClass* fonts = FontManagerClass::Get_Instance();
  if (fonts == nullptr || Model == nullptr) return;
  TextSetClass* set = fonts->Find_Text_Set(Model);
  FontSys* found = set != nullptr ? set->Find_Text(label) : nullptr;
  // The text is changed only when it differs, because Show_Height_Weight calls this on every Think
  // while the body tab is open.
  if (found != nullptr && std::string(found->Get_Text()) != text) found->Change_Text(text, 0);
}

void AvatarCreationInterface::Show_Gender_Text() {
  Change_Text("male_fe_avatar00", Get_Desc().gender == 1 ? "Gender: Female" : "Gender: Male");
}

void AvatarCreationInterface::Set_Group(const std::vector<ButtonEntry>& group, bool show) {
  for (const ButtonEntry& e : group) {
    Set_Gadget_Shown(e.Button, nullptr, show);
    Set_Text_Shown(e.Label, show);
  }
}

// Shows or hides what belongs to one tab. The palette is shared by the head and body tabs, so
// hiding one tab also hides it for the other; hide the old tabs first and show the new one last.
// The gender tab uses neither palette nor pads and hides them whatever show says. The tattoo pad
// is only ever hidden here, and Update_Tattoo_Gadgets decides when it appears.
void AvatarCreationInterface::Show_Tab_Gadgets(int tab, bool show) {
  switch (tab) {
    case TAB_GENDER:
      Set_Gadget_Shown(Palette.Gadget, Palette.Marker, false);
      Set_Gadget_Shown(Pads[PAD_BODY].Gadget, Pads[PAD_BODY].Marker, false);
      Set_Gadget_Shown(Pads[PAD_TATTOO].Gadget, Pads[PAD_TATTOO].Marker, false);
      break;
    case TAB_HEAD:
      Set_Group(TableB, show);
      Set_Gadget_Shown(Palette.Gadget, Palette.Marker, show);
      Set_Gadget_Shown(Pads[PAD_BODY].Gadget, Pads[PAD_BODY].Marker, false);
      // A female figure has no beard choice. The group above has just shown everything, so the
      // beard buttons are hidden afterwards; the label of row 21 is a heading of the tab and stays
      // visible.
      if (show && Get_Desc().gender == 1) {
        Set_Gadget_Shown(Peek_Button(20), nullptr, false);
        Set_Gadget_Shown(Peek_Button(21), nullptr, false);
        Set_Text_Shown("beard_fe_avatar00", false);
      }
      break;
    case TAB_BODY:
      Set_Group(TableC, show);
      Set_Gadget_Shown(Palette.Gadget, Palette.Marker, show);
      Set_Gadget_Shown(Pads[PAD_BODY].Gadget, Pads[PAD_BODY].Marker, show);
      Set_Gadget_Shown(Pads[PAD_TATTOO].Gadget, Pads[PAD_TATTOO].Marker, false);
      break;
    default:
      break;
  }
}

void AvatarCreationInterface::Update_Tattoo_Gadgets() {
  // Random appearance calls this on whatever tab is open. Without the check, head gadgets would
  // appear on the other tabs.
  if (Editor.Get_Tab() != TAB_HEAD) return;
  Set_Gadget_Shown(Pads[PAD_TATTOO].Gadget, Pads[PAD_TATTOO].Marker, Editor.Is_Tattoo_Movable());
  // The size buttons exist only for a tattoo whose largest scale is above 1. Each one also
  // disappears when no step is left in its direction.
  const bool scaling = Editor.Get_Tattoo_Max_Scale() > 1.0f;
  Set_Gadget_Shown(Peek_Button(COMMAND_SCALE_IN), nullptr, scaling && Editor.Can_Scale_In());
  Set_Gadget_Shown(Peek_Button(COMMAND_SCALE_OUT), nullptr, scaling && Editor.Can_Scale_Out());
  // The size steps' label names their row: it goes with them, rather than standing alone.
  Set_Text_Shown("head_text_fe_avatar00", scaling);
}

void AvatarCreationInterface::Select_Tab(int tab) {
  // Choosing the open head or body tab again does nothing, so the view isn't reset under the
  // player. The gender tab is let through, because its button switches the gender and the tab has
  // to be set up again.
  if (tab == Editor.Get_Tab() && (tab == TAB_HEAD || tab == TAB_BODY)) return;
  Editor.Set_Tab(tab);
  RenderObjClass* frame = Model != nullptr ? Model->Get_Sub_Object_By_Name("FRAME_COLOR") : nullptr;
  bool head_mode = false;
  switch (tab) {
    case TAB_GENDER:
      Show_Tab_Gadgets(TAB_HEAD, false);
      Show_Tab_Gadgets(TAB_BODY, false);
      Show_Tab_Gadgets(TAB_GENDER, true);
      if (frame != nullptr) frame->Set_Hidden(true);
      // Each tab starts on a fixed colour target, named by its button: hair colour (32) here and
      // on the head tab, the primary shirt colour (42) on the body tab.
      Editor.Select_Color_Target(32);
      break;
    case TAB_HEAD:
      Show_Tab_Gadgets(TAB_GENDER, false);
      Show_Tab_Gadgets(TAB_BODY, false);
      Show_Tab_Gadgets(TAB_HEAD, true);
      Editor.Update_Tattoo_Controls();
      Update_Tattoo_Gadgets();
      Editor.Move_Pad(PAD_TATTOO, false, 0.0f, 0.0f);
      if (frame != nullptr) frame->Set_Hidden(false);
      Editor.Select_Color_Target(32);
      head_mode = true;
      break;
    case TAB_BODY:
      Show_Tab_Gadgets(TAB_GENDER, false);
      Show_Tab_Gadgets(TAB_HEAD, false);
      Show_Tab_Gadgets(TAB_BODY, true);
      Editor.Move_Pad(PAD_BODY, false, 0.0f, 0.0f);
      if (frame != nullptr) frame->Set_Hidden(false);
      Editor.Select_Color_Target(42);
      break;
    default:
      break;
  }
  // Get_Sub_Object_By_Name gave a reference, which is returned here for all tabs at once.
  if (frame != nullptr) frame->Release_Ref();
  if (FigureGadget != nullptr) {
    FigureGadget->Set_Close_Up(head_mode);
    FigureGadget->Reset_Pan();
    FigureGadget->Reset_View();
  }
  if (RenderObjClass* figure = View->Peek_Player_Avatar()) View->Figure_Services().Set_Motion(figure, head_mode, false, true);
  Update_Pad_Markers();
  Update_Highlights();
}

// Makes the buttons of the open tab and the selected colour target flash and stops the others.
// Adding the tab number to COMMAND_GENDER gives the tab's command, so tabs and commands have to
// run in the same order.
void AvatarCreationInterface::Update_Highlights() {
  auto mark = [](SubObjectButtonClass* button, bool on) {
    if (button == nullptr) return;
    button->Set_State_Bits(GADGET_STATE_KEEP_FLASHING, on);
    if (on) button->Start_Flashing();
    else button->Stop_Flashing();
  };
  for (int tab = 0; tab < 3; ++tab) mark(Peek_Button(uint32_t(COMMAND_GENDER + tab)), Editor.Get_Tab() == tab);
  for (int target = 0; target < TARGET_COUNT; ++target)
    mark(Peek_Button(uint32_t(AvatarAppearanceEditor::Button_Of_Target(target))), Editor.Get_Color_Target() == target);
}

// Saves the marker positions, body pull and tattoo placement in the view under the given gender.
// Read_Stores is its mirror image; a value added to one has to be added to the other, or it is
// lost on a gender switch.
void AvatarCreationInterface::Write_Stores(int gender) {
  PalettePosition positions[TARGET_COUNT];
  for (int i = 0; i < TARGET_COUNT; ++i) {
    const Vector2 p = Editor.Get_Position(i);
    positions[i].U = p.x;
    positions[i].V = p.y;
  }
  View->Set_Palette_Positions(positions, TARGET_COUNT, gender);
  const Vector2 pull = Editor.Get_Body_Pull();
  View->Set_Pull_Position(PalettePosition{pull.x, pull.y}, gender);
  const Vector2 tattoo = Editor.Get_Tattoo_Offset();
  View->Set_Tattoo_Position(TattooPosition{tattoo.x, tattoo.y, Editor.Get_Tattoo_Scale()}, gender);
}

void AvatarCreationInterface::Read_Stores(int gender) {
  PalettePosition positions[TARGET_COUNT];
  View->Get_Palette_Positions(positions, TARGET_COUNT, gender);
  for (int i = 0; i < TARGET_COUNT; ++i) Editor.Set_Position(i, Vector2(positions[i].U, positions[i].V));
  const PalettePosition pull = View->Get_Pull_Position(gender);
  Editor.Set_Body_Pull(pull.U, pull.V);
  const TattooPosition tattoo = View->Get_Tattoo_Position(gender);
  Editor.Set_Tattoo_Placement(Vector2(tattoo.U, tattoo.V), tattoo.Scale);
}

// Call this while the figure still exists: the figure's description is the current one, and after
// its removal only the copy taken by the last Get_Desc is left.
void AvatarCreationInterface::Store_Description() {
  View->Get_Edit_Desc() = Get_Desc();
  Write_Stores(Get_Desc().gender);
}

// Each gender keeps its own look. The first switch makes a new description with the same race and
// profession, centred markers and default colours; from then on the two descriptions trade places.
// Going from male to female and back therefore restores the male figure as it was left.
void AvatarCreationInterface::Switch_Gender() {
  // A copy, not a reference, because the figure and the screen's own description are both replaced
  // below.
  const AvatarDescClass previous = Get_Desc();
  Write_Stores(previous.gender);
  const int gender = previous.gender == 1 ? 0 : 1;
  if (HasOtherGender) {
    View->Remove_Player_Avatar();
    // Done before the figure is created, so that the description is right even if the view makes
    // no figure.
    Figure->Reset(OtherGender);
    View->Create_Player_Avatar(OtherGender, false);
    Editor.Init_Part_Selectors();
    Read_Stores(gender);
  } else {
    AvatarDescClass fresh(previous.race, previous.profession, gender);
    View->Remove_Player_Avatar();
    Figure->Reset(fresh);
    View->Create_Player_Avatar(fresh, true);
    Editor.Init_Part_Selectors();
    for (int i = 0; i < TARGET_COUNT; ++i) Editor.Set_Position(i, Vector2(0.5f, 0.5f));
    Editor.Pick_Default_Colors();
    Editor.Set_Body_Pull(0.5f, 0.5f);
    Editor.Set_Tattoo_Placement(Vector2(0.5f, 0.5f), 1.0f);
  }
  // Only now may the kept description be overwritten, since the branch above has read from it.
  OtherGender = previous;
  HasOtherGender = true;
  Show_Gender_Text();
  Store_Description();
  Figure->Update_Clothing();
  if (RenderObjClass* figure = View->Peek_Player_Avatar()) View->Figure_Services().Set_Motion(figure, false, false, true);
  Figure_Changed();
  View->Clear_Narrator_Queue();
  View->Queue_Narrator_Line(gender == 1 ? "1492_00_350se.mp3" : "1492_00_349se.mp3");
}

// Returns true when the command was handled. Most cases only pick a sound, which is played once at
// the end; developer commands return early and stay silent. While a dialog box blocks the screen,
// all commands are refused.
bool AvatarCreationInterface::Handle_Command(uint32_t command) {
  if (Blocked) return false;
  const char* sound = nullptr;
  switch (command) {
    case COMMAND_GENDER:
      Switch_Gender();
      Editor.Set_Tab(TAB_NONE);
      Select_Tab(TAB_GENDER);
      sound = CLICK_SOUND;
      break;
    case COMMAND_HEAD:
    case COMMAND_BODY: {
      const bool head = command == COMMAND_HEAD;
      Select_Tab(head ? TAB_HEAD : TAB_BODY);
      View->Clear_Narrator_Queue();
      if (First_Time(head ? "AvatarCreationHead" : "AvatarCreationBody")) {
        View->Queue_Narrator_Line(head ? "1492_00_351se.mp3" : "1492_00_355se.mp3");
        View->Queue_Narrator_Line(head ? "1492_00_352se.mp3" : "1492_00_356se.mp3");
      }
      sound = CLICK_SOUND;
      break;
    }
    case COMMAND_RANDOM:
      Editor.Randomize_Appearance();
      Store_Description();
      Update_Tattoo_Gadgets();
      Update_Pad_Markers();
      Figure_Changed();
      sound = CLICK_SOUND;
      break;
    case COMMAND_TURN:
      if (FigureGadget != nullptr) FigureGadget->Reset_View();
      sound = STEP_SOUND;
      break;
    case COMMAND_PAN:
      if (FigureGadget != nullptr) FigureGadget->Reset_Pan();
      sound = STEP_SOUND;
      break;
    case COMMAND_CONFIRM:
      // Stored before the figure is removed in the next step, so that the task goes on with the
      // final description.
      Store_Description();
      View->Remove_Player_Avatar();
      View->Clear_Scene_Anim(1);
      View->Flag_View_RObj_Removal(1, true);
      View->Clear_Narrator_Queue();
      if (Task != nullptr) Task->Go_Next_Step();
      sound = CLICK_SOUND;
      break;
    // Unlike confirming, leaving stores nothing: the view keeps the description as it was last
    // stored.
    case COMMAND_EXIT:
      View->Remove_Player_Avatar();
      View->Clear_Scene_Anim(1);
      View->Clear_Scene_Anim(4);
      View->Remove_Narrator();
      View->Flag_View_RObj_Removal(1, true);
      View->Clear_Narrator_Queue();
      if (Task != nullptr) Task->Go_Back_Step();
      sound = CLICK_SOUND;
      break;
    case COMMAND_QUIT:
      View->Ask_Quit();
      // Blocked stops further commands, a second quit request included. OwnQuitBox tells Think
      // that it has to poll this box itself and lift the block when the poll returns true.
      Blocked = OwnQuitBox = true;
      View->Clear_Narrator_Queue();
      sound = CLICK_SOUND;
      break;
    case 32:
    case 33:
    case 34:
    case 42:
    case 43:
    case 44:
    case 45:
      Editor.Select_Color_Target(int(command));
      Update_Pad_Markers();
      Update_Highlights();
      sound = STEP_SOUND;
      break;
    case COMMAND_MOVE_UP:
    case COMMAND_MOVE_DOWN:
    case COMMAND_MOVE_LEFT:
    case COMMAND_MOVE_RIGHT: {
      // Only one of the two steps is non-zero. Up gives (0, 0.05) and left gives (-0.05, 0).
      const float dx = command == COMMAND_MOVE_LEFT ? -PAD_STEP : command == COMMAND_MOVE_RIGHT ? PAD_STEP : 0.0f;
      const float dy = command == COMMAND_MOVE_UP ? PAD_STEP : command == COMMAND_MOVE_DOWN ? -PAD_STEP : 0.0f;
      Editor.Move_Pad(PAD_BODY, false, dx, dy);
      Update_Pad_Markers();
      Figure_Changed();
      sound = STEP_SOUND;
      break;
    }
    case 50:
    case 51:
    case 52:
      Editor.Select_Metal(int(command) - 50);
      sound = STEP_SOUND;
      break;
    case COMMAND_SAVE_DEFAULTS: {
      // Tested here as well as when the keys were added, because the switch can be turned off
      // while the screen is open.
      if (!Developer_Keys()) return false;
      AvatarPaletteOffsets offsets;
      // The order has to follow the numbering of the colour targets, as the loop below pairs them
      // by index.
      Vector2* slots[TARGET_COUNT] = {&offsets.Hair, &offsets.Eye, &offsets.Skin, &offsets.ShirtPrimary,
                                      &offsets.ShirtSecondary, &offsets.PantsPrimary, &offsets.PantsSecondary};
      for (int i = 0; i < TARGET_COUNT; ++i) *slots[i] = Editor.Get_Position(i);
      AvatarDescClass desc = Get_Desc();
      desc.Save_Defaults(offsets);
      return true;
    }
    case COMMAND_GESTURES:
      if (!Developer_Keys()) return false;
      if (AvatarClass* a = Figure->Avatar()) a->Queue_All_Gestures();
      return true;
    case COMMAND_TEST_LINE: {
      if (!Developer_Keys()) return false;
      int& counter = Test_Line_Counter();
      counter = (counter + 1) % 5;
      if (RenderObjClass* figure = View->Peek_Player_Avatar())
        View->Figure_Services().Say_Text(figure, TEST_LINES[counter], true, false);
      return true;
    }
    case COMMAND_NEXT_PRESET:
      if (!Developer_Keys()) return false;
      View->Create_Preset_Avatar();
      Figure_Changed();
      return true;
    default:
      // Remaining commands are offered to the editor as steps of a part, and false means the
      // command isn't one of the screen's. A new tattoo (26, 27) may change whether the pad and
      // size buttons apply, so these are updated too.
      if (Editor.Step_Part(int(command))) {
        if (command == 26 || command == 27) Update_Tattoo_Gadgets();
        Figure_Changed();
        sound = STEP_SOUND;
        break;
      }
      return false;
  }
  if (sound != nullptr) Play(sound);
  return true;
}

// The null test matters: with no mouse button down the sticky pointers can be null too, and a
// missing button would then count as held.
bool AvatarCreationInterface::Held(uint32_t command) const {
  SubObjectButtonClass* button = Peek_Button(command);
  return button != nullptr && (GadgetClass::Left_Sticky() == button || GadgetClass::Right_Sticky() == button);
}

// Polled on every Think instead of being driven by commands. The rates are set even when they are
// zero, so that releasing a button stops the motion. Panning goes along one axis at a time, the
// first held button in the order right, left, up, down winning.
void AvatarCreationInterface::Update_View_Controls() {
  if (FigureGadget == nullptr) return;
  const float yaw = Held(COMMAND_TURN_LEFT) ? -2.0f : Held(COMMAND_TURN_RIGHT) ? 2.0f : 0.0f;
  float pan_x = 0.0f, pan_y = 0.0f;
  if (Held(COMMAND_PAN_RIGHT)) pan_x = -0.75f;
  else if (Held(COMMAND_PAN_LEFT)) pan_x = 0.75f;
  else if (Held(COMMAND_PAN_UP)) pan_y = -0.75f;
  else if (Held(COMMAND_PAN_DOWN)) pan_y = 0.75f;
  const float zoom = Held(COMMAND_ZOOM_IN) ? -1.0f : Held(COMMAND_ZOOM_OUT) ? 1.0f : 0.0f;
  FigureGadget->Set_Rates(yaw, 0.0f, pan_x, pan_y, zoom);
  // The tattoo grows or shrinks by one step per Think while its button is held. The buttons are
  // updated afterwards because the step may have reached a limit.
  if (Editor.Get_Tab() == TAB_HEAD) {
    if (Held(COMMAND_SCALE_IN)) Editor.Scale_Tattoo(1);
    else if (Held(COMMAND_SCALE_OUT)) Editor.Scale_Tattoo(2);
    if (Held(COMMAND_SCALE_IN) || Held(COMMAND_SCALE_OUT)) {
      Update_Tattoo_Gadgets();
      Update_Pad_Markers();
    }
  }
}

// The drag position uses the same fractions as Place_Marker. The marker is then placed from the
// position the editor holds, not from the mouse.
void AvatarCreationInterface::Drag_Color_Palette() {
  const ui_palette::PickDrag drag = ui_palette::Drag_Pick_Area(Palette.Gadget, PaletteDragging);
  if (!drag.Held) return;
  Editor.Drag_Color(drag.UV.x, drag.UV.y);
  Update_Palette_Marker();
}

// Only the held pad's own marker is moved, straight to the drag position. The figure picture is
// refreshed each time because the drag changes the figure itself.
void AvatarCreationInterface::Drag_Pad(int pad) {
  const ui_palette::PickDrag drag = ui_palette::Drag_Pick_Area(Pads[pad].Gadget, PadDragging[pad]);
  if (!drag.Held) return;
  Editor.Drag_Pad(pad, drag.UV.x, drag.UV.y);
  Place_Marker(Pads[pad], drag.UV.x, drag.UV.y);
  Figure_Changed();
}

void AvatarCreationInterface::Show_Height_Weight() {
  const HeightWeight hw = Editor.Get_Height_Weight();
  Change_Text("weight_var_fe_avatar00", Weight_Text(hw).c_str());
  Change_Text("height_var_fe_avatar00", Height_Text(hw).c_str());
}

// The chosen metal turns at 2.0 per second and the others at 0.3: with dt 0.05 that is 0.1 against
// 0.015 in one call. The rotation is added to the button's present transform, so the speed doesn't
// depend on the frame rate.
void AvatarCreationInterface::Spin_Metal_Buttons(float dt) {
  for (int m = 0; m < 3; ++m) {
    const float rate = m == Editor.Get_Metal() ? 2.0f : 0.3f;
    MetalSpin[m] += rate * dt;
    SubObjectButtonClass* button = Peek_Button(uint32_t(50 + m));
    RenderObjClass* object = button != nullptr ? button->Peek_Render_Object() : nullptr;
    if (object == nullptr) continue;
    Matrix3x4 transform = object->Get_Transform();
    transform.Rotate_Y(rate * dt);
    object->Set_Transform(transform);
  }
}

void AvatarCreationInterface::Think() {
  const uint32_t now = QF3D::Get_Sync_Time();
  // The unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFF0 to
  // 0x10 it gives 32, so 0.032 seconds.
  const float dt = float(now - LastTick) / 1000.0f;
  LastTick = now;

  Update_View_Controls();
  // The screen's own quit box is handled apart from other boxes; otherwise the branch below could
  // lift the block while the quit question is still being asked.
  if (OwnQuitBox) {
    if (View->Update_Quit_Box()) Blocked = OwnQuitBox = false;
  } else {
    InterfaceClass* box = View->Get_Dialog_Box();
    const bool open = box != nullptr && box->Is_Active();
    // Blocked doubles as a memory of the last state, so the gadgets are switched once when a box
    // opens and once when it closes, not on every Think.
    if (open && !Blocked) {
      Blocked = true;
      Show_Tab_Gadgets(TAB_GENDER, false);
      if (FigureGadget != nullptr) FigureGadget->Set_Enabled(false);
    } else if (!open && Blocked) {
      Blocked = false;
      Show_Tab_Gadgets(TAB_GENDER, true);
      if (FigureGadget != nullptr) FigureGadget->Set_Enabled(true);
    }
  }
  // Drags and spinning metals pause while a box is open. The figure's picture and motion below go
  // on, so it doesn't freeze behind the box.
  if (!Blocked) {
    if (Editor.Get_Tab() == TAB_HEAD) Drag_Pad(PAD_TATTOO);
    if (Editor.Get_Tab() == TAB_BODY) Drag_Pad(PAD_BODY);
    if (Editor.Get_Tab() == TAB_BODY) Show_Height_Weight();
    Drag_Color_Palette();
    if (Editor.Get_Tab() == TAB_BODY) Spin_Metal_Buttons(dt);
  }
  if (FigureGadget != nullptr) FigureGadget->Update();
  if (RenderObjClass* figure = View->Peek_Player_Avatar()) View->Figure_Services().Update(figure);
}

// The signal is connected without naming a gadget, so the handler itself looks for the screen's
// tab, random, confirm and exit buttons. The mouse test tells hovering from the flashing that
// Update_Highlights starts, which has to stay silent.
void AvatarCreationInterface::On_Gadget_Flashing(FlashingGadgetEvent* event, GadgetClass*) {
  if (REPORT_IF(!event)) return;
  GadgetClass* gadget = event->Gadget;
  if (REPORT_IF(!gadget)) return;
  for (uint32_t command : {1u, 2u, 3u, 4u, 15u, 16u}) {
    if (Peek_Button(command) == gadget && (gadget->Get_State() & GADGET_STATE_UNDER_MOUSE) != 0) {
      Play(HOVER_SOUND);
      return;
    }
  }
}

const AvatarDescClass& AvatarCreationInterface::Get_Desc() const { return Figure->Get_Desc(); }
