#pragma once
// The rules of the appearance editor, apart from its screen: the part selectors, the colour targets and
// their palette positions, metals, the body pull, the tattoo placement and scale, random appearance and
// the height and weight display. The screen (ui_avatr) turns clicks and drags into these calls; the
// figure and the assets are reached through the two small interfaces below.

#include <string>

#include "app/shared/avatar_desc.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"

class RandomClass;

// What the editor changes on the figure. Every setter also keeps the figure's description.
class AppearanceFigure {
 public:
  virtual ~AppearanceFigure() = default;
  virtual const AvatarDescClass& Get_Desc() const = 0;
  virtual void Set_Head_Type(int n) = 0;
  virtual void Set_Hair(int n) = 0;
  virtual void Set_Beard(int n) = 0;
  virtual void Set_Goggles(int n) = 0;
  virtual void Set_Ears(int n) = 0;
  virtual void Set_Head_Texture(int n) = 0;
  virtual void Set_Tattoo(int n) = 0;
  virtual void Set_Tattoo_Offset(const Vector3& offset) = 0;
  virtual void Build_Body(int body_type, int pants_type) = 0;
  // The same five weights for the head and the body.
  virtual void Set_Weights(const float weights[AVATAR_MORPH_COUNT]) = 0;
  // The colour of a colour target (0 hair .. 6 pants secondary).
  virtual void Set_Target_Color(int target, const Vector3& color) = 0;
  // Metal -1..2 of clothing part 1..4.
  virtual void Set_Metal(int part, int metal) = 0;
  virtual void Update_Clothing() = 0;
};

// The images the editor picks colours from.
enum AppearancePalette { PALETTE_AVATAR = 0, PALETTE_SKIN = 1 };
const char* Appearance_Palette_Name(AppearancePalette palette);

// What the editor asks of the assets.
class AppearanceAssets {
 public:
  virtual ~AppearanceAssets() = default;
  virtual bool Has_Model(const char* name) = 0;
  virtual bool Has_Texture(const char* name) = 0;
  // The palette image now shown; the texel at image coordinate (s, t), t counted from the image's top.
  // False when the image is missing.
  virtual void Show_Palette(AppearancePalette palette) = 0;
  virtual bool Palette_Texel(float s, float t, Vector3& color) = 0;
};

// One part over its numbered variants: 0 (none, or the first look) and 1..Highest.
struct CycleSelector {
  std::string Tag;
  int Current = 0;
  int Highest = 0;
  void Next() { Current = Current >= Highest ? 0 : Current + 1; }
  // From a number past the highest (kept from a description), previous goes to the highest.
  void Previous() { Current = Current <= 0 || Current > Highest ? Highest : Current - 1; }
};

enum AppearanceSelector {
  SELECT_HEAD = 0, SELECT_HAIR, SELECT_BEARD, SELECT_FACE, SELECT_TATTOO, SELECT_GOGGLES, SELECT_EARS,
  SELECTOR_COUNT
};

enum AppearanceTarget {
  TARGET_HAIR = 0, TARGET_EYE, TARGET_SKIN, TARGET_SHIRT_PRIMARY, TARGET_SHIRT_SECONDARY, TARGET_PANTS_PRIMARY,
  TARGET_PANTS_SECONDARY, TARGET_COUNT
};

enum AppearanceTab { TAB_GENDER = 0, TAB_HEAD = 1, TAB_BODY = 2, TAB_NONE = 3 };
enum AppearancePad { PAD_BODY = 0, PAD_TATTOO = 1 };

// Weight (lbs) and height (inches) of a race and gender at a body pull.
struct HeightWeight {
  int Pounds = 0;
  int Inches = 0;
};
HeightWeight Height_Weight_Of(int race, int gender, float x, float y);
// "%d lbs" and "%d ft, %d inch".
std::string Weight_Text(const HeightWeight& hw);
std::string Height_Text(const HeightWeight& hw);

// Brings race, gender, profession, styles and metals that lie outside their tables back to pinned
// values (0, or no metal), with a report; true when something changed. Part numbers are checked against
// the assets when the selectors are built.
bool Sanitize_Appearance(AvatarDescClass& desc);

class AvatarAppearanceEditor {
 public:
  AvatarAppearanceEditor(AppearanceFigure& figure, AppearanceAssets& assets, RandomClass& random);

  // Counts the variants of the figure's race and gender and takes the current ones from its
  // description; numbers past the variants found fall back (with a report) to 0, or to hair 1 for a
  // female figure when one exists.
  void Init_Part_Selectors();
  const CycleSelector& Get_Selector(int which) const { return Selectors[which]; }

  // A step command: 18..31 the head parts, 38..41 shirt and pants styles. False for other ids.
  bool Step_Part(int command);

  // Colour targets: the button ids 32..34 and 42..45.
  static int Target_Of_Button(int button);
  static int Button_Of_Target(int target);
  static AppearancePalette Palette_Of_Target(int target);
  void Select_Color_Target(int button);
  int Get_Color_Target() const { return Target; }
  // source: a stored position (saved: the editor's, else the description's default), else random.
  void Pick_Color(int target, bool source, bool saved);
  // Sets every colour from the description's default positions (skin first).
  void Pick_Default_Colors();
  // A drag on the palette to (u, v), measured from its bottom-left, both 0..1: clamped to 0.01..0.99,
  // the texel at (u, 1 - v) colours the current target; a clothing target loses its metal.
  void Drag_Color(float u, float v);
  Vector2 Get_Position(int target) const { return Positions[target]; }
  void Set_Position(int target, const Vector2& p) { Positions[target] = p; }

  // Metal -1..2 for the current clothing target (on the body tab only).
  void Select_Metal(int metal);
  int Get_Metal() const { return Metal; }

  void Set_Tab(int tab) { Tab = tab; }
  int Get_Tab() const { return Tab; }

  // The body pull sets the head and body weights.
  void Set_Body_Pull(float x, float y);
  Vector2 Get_Body_Pull() const { return BodyPull; }
  void Move_Pad(int pad, bool random, float dx, float dy);
  // A drag on a pad to (u, v) (not clamped further).
  void Drag_Pad(int pad, float u, float v);

  void Update_Tattoo_Controls();
  // 0 apply, 1 smaller, 2 larger.
  void Scale_Tattoo(int mode);
  Vector2 Get_Tattoo_Offset() const { return TattooOffset; }
  float Get_Tattoo_Scale() const { return TattooScale; }
  void Set_Tattoo_Placement(const Vector2& offset, float scale) {
    TattooOffset = offset;
    TattooScale = scale;
  }
  float Get_Tattoo_Max_Scale() const { return TattooMaxScale; }
  bool Is_Tattoo_Movable() const { return TattooMovable; }
  bool Can_Scale_In() const { return ScaleInOn; }
  bool Can_Scale_Out() const { return ScaleOutOn; }

  // Random appearance for the tab: the gender tab everything, the head tab the head, the body tab the
  // body. The selectors follow the parts chosen.
  void Randomize_Appearance();

  HeightWeight Get_Height_Weight() const;

  // The palette the current target picks from.
  AppearancePalette Get_Shown_Palette() const { return ShownPalette; }

 private:
  void Show(AppearancePalette palette);
  void Apply_Part(int which, int index);
  void Apply_Color(int target, const Vector3& color);
  void Randomize_Body_Pull();
  void Randomize_Tattoo();
  int Random(int low, int high);
  bool Is_Female() const { return Figure.Get_Desc().gender == 1; }

  AppearanceFigure& Figure;
  AppearanceAssets& Assets;
  RandomClass& Rand;
  CycleSelector Selectors[SELECTOR_COUNT];
  Vector2 Positions[TARGET_COUNT];
  int Tab = TAB_NONE;
  int Target = TARGET_HAIR;
  int Metal = AVATAR_METAL_NONE;
  Vector2 BodyPull{0.5f, 0.5f};
  Vector2 TattooOffset{0.5f, 0.5f};
  float TattooScale = 1.0f;
  float TattooMaxScale = 1.0f;
  bool TattooMovable = false;
  bool ScaleInOn = false;
  bool ScaleOutOn = false;
  AppearancePalette ShownPalette = PALETTE_AVATAR;
};
