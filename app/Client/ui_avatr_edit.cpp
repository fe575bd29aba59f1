/*
 * Holds the rules of the appearance editor apart from its screen: part selectors, colour targets,
 * metals, the tattoo and body pads, and random figures. Changes go out through Figure, whose
 * description is also the source of the starting values, while Assets answers which variants exist
 * and reads palette colours. Init_Part_Selectors has to run before parts are stepped or
 * randomized, because it finds each selector's highest variant. Pad and marker positions count y
 * opposite to the palette and tattoo coordinates, so y is flipped wherever a value crosses over.
 */
#include "app/Client/ui_avatr_edit.h"

#include <algorithm>
#include <cstdio>

#include "Qflib/random.h"
#include "app/Client/small_controls.h"
#include "base/report/debug_report.h"

namespace {

constexpr const char* CATEGORY = "Avatar Creation";
// Variant numbers are two digits in the asset names.
constexpr int MAX_VARIANTS = 99;

// Weight base, weight span, height base, height span by race x 2 + gender.
constexpr int HeightWeightTable[6][4] = {
    {150, 50, 64, 18}, {110, 35, 60, 16}, {150, 50, 68, 16},
    {110, 25, 64, 14}, {200, 60, 72, 18}, {160, 30, 68, 16},
};

// Followed by the race letter this makes the prefix of the asset names: gender 1 and race 1 give
// "AFO".
const char* Gender_Code(int gender) { return gender == 1 ? "AF" : "AM"; }
const char* Race_Letter(int race) {
  static const char* const letters[AVATAR_RACE_COUNT] = {"T", "O", "K"};
  return letters[race >= 0 && race < AVATAR_RACE_COUNT ? race : 0];
}

// Relies on the four clothing targets being consecutive. Callers subtract 2 from such a target to
// get the part number 1..4 that Desc_Metal and Set_Metal take.
bool Is_Clothing(int target) { return target >= TARGET_SHIRT_PRIMARY && target <= TARGET_PANTS_SECONDARY; }

int Desc_Metal(const AvatarDescClass& d, int part) {
  switch (part) {
    case 1: return d.shirt_primary_metal;
    case 2: return d.shirt_secondary_metal;
    case 3: return d.pants_primary_metal;
    case 4: return d.pants_secondary_metal;
    default: return AVATAR_METAL_NONE;
  }
}

// These are palette coordinates as Palette_Texel takes them, so y is not yet flipped the way
// Positions stores it.
Vector2 Default_Position(const AvatarDescClass& d, int target) {
  switch (target) {
    case TARGET_HAIR: return d.Get_Hair_Offset();
    case TARGET_EYE: return d.Get_Eye_Offset();
    case TARGET_SKIN: return d.Get_Skin_Offset();
    case TARGET_SHIRT_PRIMARY: return d.Get_Shirt_Primary_Offset();
    case TARGET_SHIRT_SECONDARY: return d.Get_Shirt_Secondary_Offset();
    case TARGET_PANTS_PRIMARY: return d.Get_Pants_Primary_Offset();
    default: return d.Get_Pants_Secondary_Offset();
  }
}

int Desc_Part(const AvatarDescClass& d, int which) {
  switch (which) {
    case SELECT_HEAD: return d.head_type;
    case SELECT_HAIR: return d.hair_num;
    case SELECT_BEARD: return d.beard_num;
    case SELECT_FACE: return d.head_texture_num;
    case SELECT_TATTOO: return d.tattoo_texture_num;
    case SELECT_GOGGLES: return d.goggle_num;
    default: return d.ear_num;
  }
}

// Keeps v within 0..1.
float Unit(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Returns true when the value had to be replaced, which is how Sanitize_Appearance learns that the
// description changed.
template <typename T>
bool Pin(T& value, int low, int high, int fallback, const char* what) {
  if (value >= low && value <= high) return false;
  DEBUG_WARN(CATEGORY, "%s %d is outside %d..%d; using %d", what, int(value), low, high, fallback);
  value = static_cast<T>(fallback);
  return true;
}

}  // namespace

const char* Appearance_Palette_Name(AppearancePalette palette) {
  return palette == PALETTE_SKIN ? "fa_skin_color.tga" : "fa_avatar_color.tga";
}

// Both pad axes add weight, but only y adds height, and fractions are cut off. Race 0, gender 0 at
// (0.5, 0.5) gives 50 x 0.5 + 50 x 0.5 + 150 = 200 pounds and 18 x 0.5 + 64 = 73 inches, which
// Height_Text writes as "6 ft, 1 inch".
HeightWeight Height_Weight_Of(int race, int gender, float x, float y) {
  int index = std::clamp(race, 0, AVATAR_RACE_COUNT - 1) * 2 + std::clamp(gender, 0, 1);
  const int* row = HeightWeightTable[index];
  HeightWeight hw;
  hw.Pounds = static_cast<int>(float(row[1]) * x + float(row[1]) * y + float(row[0]));
  hw.Inches = static_cast<int>(float(row[3]) * y + float(row[2]));
  return hw;
}

std::string Weight_Text(const HeightWeight& hw) {
  char text[32];
  std::snprintf(text, sizeof(text), "%d lbs", hw.Pounds);
  return text;
}

std::string Height_Text(const HeightWeight& hw) {
  char text[40];
  std::snprintf(text, sizeof(text), "%d ft, %d inch", hw.Inches / 12, hw.Inches % 12);
  return text;
}

// Checks number ranges only; whether a variant has a model is decided later by
// Init_Part_Selectors. The results are joined with |= rather than ||, since || would stop at the
// first replaced field and leave the rest unchecked.
bool Sanitize_Appearance(AvatarDescClass& d) {
  bool changed = false;
  changed |= Pin(d.race, 0, AVATAR_RACE_COUNT - 1, 0, "Race");
  changed |= Pin(d.gender, 0, AVATAR_GENDER_COUNT - 1, 0, "Gender");
  changed |= Pin(d.profession, 0, AVATAR_PLAYER_PROFESSION_COUNT - 1, 0, "Profession");
  changed |= Pin(d.body_type, 0, 2, 0, "Body type");
  changed |= Pin(d.pants_type, 0, 2, 0, "Pants type");
  changed |= Pin(d.head_type, 0, MAX_VARIANTS, 0, "Head type");
  changed |= Pin(d.hair_num, 0, MAX_VARIANTS, 0, "Hair");
  changed |= Pin(d.beard_num, 0, MAX_VARIANTS, 0, "Beard");
  changed |= Pin(d.head_texture_num, 0, MAX_VARIANTS, 0, "Face");
  changed |= Pin(d.tattoo_texture_num, 0, MAX_VARIANTS, 0, "Tattoo");
  changed |= Pin(d.goggle_num, 0, MAX_VARIANTS, 0, "Goggles");
  changed |= Pin(d.ear_num, 0, MAX_VARIANTS, 0, "Ears");
  changed |= Pin(d.shirt_primary_metal, AVATAR_METAL_NONE, AVATAR_METAL_LAST, AVATAR_METAL_NONE, "Metal");
  changed |= Pin(d.shirt_secondary_metal, AVATAR_METAL_NONE, AVATAR_METAL_LAST, AVATAR_METAL_NONE, "Metal");
  changed |= Pin(d.pants_primary_metal, AVATAR_METAL_NONE, AVATAR_METAL_LAST, AVATAR_METAL_NONE, "Metal");
  changed |= Pin(d.pants_secondary_metal, AVATAR_METAL_NONE, AVATAR_METAL_LAST, AVATAR_METAL_NONE, "Metal");
  return changed;
}

AvatarAppearanceEditor::AvatarAppearanceEditor(AppearanceFigure& figure, AppearanceAssets& assets, RandomClass& random)
    : Figure(figure), Assets(assets), Rand(random) {
  for (Vector2& p : Positions) p = Vector2(0.5f, 0.5f);
}

// An empty or reversed range gives low without drawing a number, so a selector whose Highest is 0
// stays at 0.
int AvatarAppearanceEditor::Random(int low, int high) { return high <= low ? low : Rand.Get_Range(low, high); }

// Finds how many variants each part has for the figure's gender and race by asking for the assets
// by name, then sets each selector to the description's value. The prefix depends on both, so the
// selectors must be built again when either changes.
void AvatarAppearanceEditor::Init_Part_Selectors() {
  const AvatarDescClass& d = Figure.Get_Desc();
  char prefix[8];
  std::snprintf(prefix, sizeof(prefix), "%s%s", Gender_Code(d.gender), Race_Letter(d.race));
  struct Kind {
    const char* tag;
    const char* format;  // the name of variant n
    bool texture;
  };
  static const Kind kinds[SELECTOR_COUNT] = {
      {"HEAD", "%shead%02d", false},       {"HAIR", "%shair%02d", false},   {"BEARD", "%sbeard%02d", false},
      {"FACE", "%sFACETEX%02d.tga", true}, {"TATTOO", "atattoo%02d.tga", true}, {"EYE", "%sGOGGLE%02d", false},
      {"EAR", "%sEAR%02d", false},
  };
  for (int i = 0; i < SELECTOR_COUNT; ++i) {
    CycleSelector& s = Selectors[i];
    s.Tag = kinds[i].tag;
    s.Highest = 0;
    // Counting stops at the first missing number: with 01, 02 and 04 present, Highest is 2 and 04
    // cannot be reached. Variant 0 is not looked up, as it is valid without an asset of its own.
    for (int n = 1; n <= MAX_VARIANTS; ++n) {
      char name[64];
      // Tattoo names carry no gender or race, so their format takes the number alone; passing the
      // prefix as well would put the wrong argument into %02d.
      if (i == SELECT_TATTOO)
        std::snprintf(name, sizeof(name), kinds[i].format, n);
      else
        std::snprintf(name, sizeof(name), kinds[i].format, prefix, n);
      const bool found = kinds[i].texture ? Assets.Has_Texture(name) : Assets.Has_Model(name);
      if (!found) break;
      s.Highest = n;
    }
    int current = Desc_Part(d, i);
    // Hair and beard stay as the description has them (a character made elsewhere may carry one this
    // set has no model for); the selector steps on from there.
    const bool kept = i == SELECT_HAIR || i == SELECT_BEARD;
    if (current < 0 || current > s.Highest) {
      if (kept) {
        DEBUG_WARN(CATEGORY, "%s %d of %s has no model (0..%d); kept as it is", s.Tag.c_str(), current, prefix,
                   s.Highest);
      } else {
        DEBUG_WARN(CATEGORY, "%s %d of %s has no model (0..%d); using 0", s.Tag.c_str(), current, prefix, s.Highest);
        current = 0;
        // Written back to the figure, so that its description and the selector agree on 0.
        Apply_Part(i, current);
      }
    }
    s.Current = current;
  }
  if (Is_Female() && Selectors[SELECT_HAIR].Highest == 0)
    DEBUG_WARN(CATEGORY, "No hair model for %s: the hair stays 0", prefix);
}

// Changes the figure only; the caller keeps the selector's Current in step and calls
// Update_Clothing where it is needed.
void AvatarAppearanceEditor::Apply_Part(int which, int index) {
  switch (which) {
    case SELECT_HEAD: Figure.Set_Head_Type(index); break;
    case SELECT_HAIR: Figure.Set_Hair(index); break;
    case SELECT_BEARD: Figure.Set_Beard(index); break;
    case SELECT_FACE: Figure.Set_Head_Texture(index); break;
    case SELECT_TATTOO: Figure.Set_Tattoo(index); break;
    case SELECT_GOGGLES: Figure.Set_Goggles(index); break;
    default: Figure.Set_Ears(index); break;
  }
}

// Handles the stepper buttons, where an odd command means next and an even one previous. True
// means the command belongs here, even if nothing changed; false leaves it to the caller.
bool AvatarAppearanceEditor::Step_Part(int command) {
  if (command >= 38 && command <= 41) {
    const AvatarDescClass& d = Figure.Get_Desc();
    int body = d.body_type;
    int pants = d.pants_type;
    // Refers to whichever local is being stepped, since Build_Body needs both styles at once. The
    // three styles wrap: 39 takes body 2 to 0, and 38 takes body 0 to 2.
    int& style = command <= 39 ? body : pants;
    style = (command % 2 == 1) ? (style + 1) % 3 : (style <= 0 ? 2 : style - 1);
    Figure.Build_Body(body, pants);
    Figure.Update_Clothing();
    return true;
  }
  if (command < 18 || command > 31) return false;
  static const int order[7] = {SELECT_HAIR, SELECT_BEARD, SELECT_HEAD, SELECT_FACE, SELECT_TATTOO, SELECT_GOGGLES,
                               SELECT_EARS};
  // Two commands share each entry of the order table: 22 and 23 both give (command - 18) / 2 = 2,
  // the head, with 23 stepping forward.
  const int which = order[(command - 18) / 2];
  const bool next = (command % 2) == 1;
  CycleSelector& s = Selectors[which];
  if (which == SELECT_BEARD && Is_Female()) return true;  // no beard buttons for a female figure
  if (which == SELECT_HAIR && Is_Female() && s.Highest < 1) return true;  // nothing but 0 to show
  next ? s.Next() : s.Previous();
  // Hair 0 is skipped for a female figure by stepping once more in the same direction. The check
  // above makes sure there is another variant to land on.
  if (which == SELECT_HAIR && Is_Female() && s.Current == 0) next ? s.Next() : s.Previous();
  Apply_Part(which, s.Current);
  // Whether the tattoo can be moved and how large it may grow depend on the one chosen, so the
  // limits are read again after it is applied.
  if (which == SELECT_TATTOO) Update_Tattoo_Controls();
  if (which != SELECT_FACE && which != SELECT_TATTOO) Figure.Update_Clothing();
  return true;
}

int AvatarAppearanceEditor::Target_Of_Button(int button) {
  switch (button) {
    case 32: return TARGET_HAIR;
    case 33: return TARGET_EYE;
    case 34: return TARGET_SKIN;
    case 42: return TARGET_SHIRT_PRIMARY;
    case 43: return TARGET_SHIRT_SECONDARY;
    case 44: return TARGET_PANTS_PRIMARY;
    case 45: return TARGET_PANTS_SECONDARY;
    default: return -1;
  }
}

// The inverse of Target_Of_Button. The table is indexed by target, so its order must follow the
// target numbers, and both functions must change together.
int AvatarAppearanceEditor::Button_Of_Target(int target) {
  static const int buttons[TARGET_COUNT] = {32, 33, 34, 42, 43, 44, 45};
  return target >= 0 && target < TARGET_COUNT ? buttons[target] : -1;
}

AppearancePalette AvatarAppearanceEditor::Palette_Of_Target(int target) {
  return target == TARGET_SKIN ? PALETTE_SKIN : PALETTE_AVATAR;
}

// Palette_Texel is not told which palette to read, so the right one has to be shown before a
// colour is looked up.
void AvatarAppearanceEditor::Show(AppearancePalette palette) {
  ShownPalette = palette;
  Assets.Show_Palette(palette);
}

void AvatarAppearanceEditor::Select_Color_Target(int button) {
  const int target = Target_Of_Button(button);
  if (REPORT_IF(target < 0)) return;
  Target = target;
  // For clothing, Metal follows the part just selected; for hair, eyes and skin it keeps its last
  // value.
  if (Is_Clothing(target)) Metal = Desc_Metal(Figure.Get_Desc(), target - 2);
  Show(Palette_Of_Target(target));
}

void AvatarAppearanceEditor::Apply_Color(int target, const Vector3& color) { Figure.Set_Target_Color(target, color); }

// Sets a target's colour from one of three places: with source and saved, the stored marker
// position; with source alone, the description's own position; without source, a random one. The
// target's palette stays shown afterwards, so callers that go through several targets show the
// selected one's palette again at the end.
void AvatarAppearanceEditor::Pick_Color(int target, bool source, bool saved) {
  if (REPORT_IF(target < 0 || target >= TARGET_COUNT)) return;
  Show(Palette_Of_Target(target));
  float s, t;
  if (source && saved) {
    s = Positions[target].x;
    t = 1.0f - Positions[target].y;
  } else if (source) {
    const Vector2 p = Default_Position(Figure.Get_Desc(), target);
    s = p.x;
    t = p.y;
  } else {
    s = float(Random(0, 100)) * 0.01f;
    t = float(Random(0, 100)) * 0.01f;
  }
  Vector3 color;
  if (Assets.Palette_Texel(s, t, color)) {
    Apply_Color(target, color);
  } else {
    DEBUG_WARN(CATEGORY, "Palette %s is missing; the colour stays", Appearance_Palette_Name(ShownPalette));
  }
  if (!source && Is_Clothing(target)) Figure.Set_Metal(target - 2, Random(-1, 2));
  // Stored flipped, as the marker counts y the other way: a palette t of 0.2 is kept as 0.8, and
  // the saved branch turns it back into 0.2. The position is kept even when the palette is missing
  // and the colour stays.
  if (!(source && saved)) Positions[target] = Vector2(s, 1.0f - t);
}

void AvatarAppearanceEditor::Pick_Default_Colors() {
  // Skin is the one target with a palette of its own, so taking it first leaves a single palette
  // for the others.
  Pick_Color(TARGET_SKIN, true, false);
  for (int target : {TARGET_HAIR, TARGET_EYE, TARGET_SHIRT_PRIMARY, TARGET_SHIRT_SECONDARY, TARGET_PANTS_PRIMARY,
                     TARGET_PANTS_SECONDARY})
    Pick_Color(target, true, false);
  Show(Palette_Of_Target(Target));
}

// Applies the colour under the marker to the selected target. A v of 0.25 reads the palette at t =
// 0.75.
void AvatarAppearanceEditor::Drag_Color(float u, float v) {
  u = std::clamp(u, 0.01f, 0.99f);
  v = std::clamp(v, 0.01f, 0.99f);
  Positions[Target] = Vector2(u, v);
  Vector3 color;
  if (Assets.Palette_Texel(u, 1.0f - v, color)) {
    Apply_Color(Target, color);
  } else {
    DEBUG_WARN(CATEGORY, "Palette %s is missing; the colour stays", Appearance_Palette_Name(ShownPalette));
  }
  if (Is_Clothing(Target)) {
    // A colour picked by hand takes the metal off that clothing part.
    Metal = AVATAR_METAL_NONE;
    Figure.Set_Metal(Target - 2, Metal);
  }
  Figure.Update_Clothing();
}

// Ignored outside the body tab. When no clothing target is selected the metal is remembered, but
// no part of the figure gets it.
void AvatarAppearanceEditor::Select_Metal(int metal) {
  if (Tab != TAB_BODY) return;
  Metal = std::clamp(metal, AVATAR_METAL_NONE, AVATAR_METAL_LAST);
  if (Is_Clothing(Target)) Figure.Set_Metal(Target - 2, Metal);
  Figure.Update_Clothing();
}

// BodyPull is kept beside the weights because Get_Height_Weight works from the pad position and
// not from the weights.
void AvatarAppearanceEditor::Set_Body_Pull(float x, float y) {
  float weights[AVATAR_MORPH_COUNT];
  Palette_Position_To_Weights(x, y, weights);
  Figure.Set_Weights(weights);
  BodyPull = Vector2(x, y);
}

// Shifts a pad position within 0..1, or replaces it with a random one, in which case dx and dy
// have no effect. With zero shifts it just hands the current position to the figure again, which
// Scale_Tattoo relies on.
void AvatarAppearanceEditor::Move_Pad(int pad, bool random, float dx, float dy) {
  Vector2 p = pad == PAD_BODY ? BodyPull : TattooOffset;
  p = Vector2(Unit(p.x + dx), Unit(p.y + dy));
  if (random) p = Vector2(float(Random(0, 100)) * 0.01f, float(Random(0, 100)) * 0.01f);
  if (pad == PAD_TATTOO) {
    TattooOffset = p;
    // The third component carries the scale: a pad position of (0.5, 0.2) at scale 1 is sent as
    // (0.5, 0.8, 1).
    Figure.Set_Tattoo_Offset(Vector3(p.x, 1.0f - p.y, TattooScale));
  } else {
    Set_Body_Pull(p.x, p.y);
  }
}

void AvatarAppearanceEditor::Drag_Pad(int pad, float u, float v) {
  if (pad == PAD_BODY) {
    Set_Body_Pull(u, v);
  } else {
    TattooOffset = Vector2(u, v);
    // Mode 0 changes no size; it passes the new offset through Move_Pad, which limits it to 0..1
    // and gives it to the figure.
    Scale_Tattoo(0);
  }
}

// Reads the current tattoo's limits from the description, so the tattoo must already be set on the
// figure. On the head tab a tattoo that cannot move is centred, and both scale buttons go off
// unless it may grow beyond 1.
void AvatarAppearanceEditor::Update_Tattoo_Controls() {
  bool movable = false;
  int max_scale = 1;
  Figure.Get_Desc().Get_Facial_Feature_Info(movable, max_scale);
  TattooMovable = movable;
  TattooMaxScale = std::max(float(max_scale), 0.5f);
  if (Tab == TAB_HEAD) {
    if (!movable) TattooOffset = Vector2(0.5f, 0.5f);
    ScaleInOn = ScaleOutOn = TattooMaxScale > 1.0f;
    if (!ScaleInOn) TattooScale = 1.0f;
  }
  // Fits the old size to the new tattoo: a scale of 3 carried over to a maximum of 2 becomes 2.
  TattooScale = std::max(std::min(TattooScale, TattooMaxScale), 0.5f);
  Scale_Tattoo(0);
}

void AvatarAppearanceEditor::Scale_Tattoo(int mode) {
  // A step is a thirtieth of the present size, so it looks even at any scale: 1.5 shrinks by 0.05
  // to 1.45. Reaching a limit turns that direction's button off, and each step turns the opposite
  // one on.
  const float step = TattooScale / 30.0f;
  if (mode == 1) {
    TattooScale = std::max(TattooScale - step, 0.5f);
    if (TattooScale <= 0.5f) ScaleInOn = false;
    ScaleOutOn = true;
  } else if (mode == 2) {
    TattooScale = std::min(TattooScale + step, TattooMaxScale);
    if (TattooScale >= TattooMaxScale) ScaleOutOn = false;
    ScaleInOn = true;
  }
  Move_Pad(PAD_TATTOO, false, 0.0f, 0.0f);
}

void AvatarAppearanceEditor::Randomize_Body_Pull() {
  const float x = float(Random(0, 100)) * 0.01f;
  const float y = float(Random(0, 100)) * 0.01f;
  Set_Body_Pull(x, y);
}

void AvatarAppearanceEditor::Randomize_Tattoo() {
  CycleSelector& s = Selectors[SELECT_TATTOO];
  s.Current = Random(0, s.Highest);
  Figure.Set_Tattoo(s.Current);
  // Comes before the random scale, whose range depends on the TattooMaxScale set here.
  Update_Tattoo_Controls();
  if (s.Current == 3) {
    TattooOffset = Vector2(0.5f, 0.5f);
    TattooScale = 1.0f;
  } else {
    const float x = float(Random(0, 100)) * 0.01f;
    const float y = float(Random(0, 100)) * 0.01f;
    TattooOffset = Vector2(x, y);
    // Drawn in tenths: a maximum of 2 gives a range of 5 to 20, or scales 0.5 to 2.0. A maximum of
    // 0.5 leaves only 0.5.
    TattooScale = float(Random(5, std::max(5, int(TattooMaxScale * 10.0f)))) * 0.1f;
  }
  Scale_Tattoo(0);
}

// Randomizes what the open tab covers: the head tab its parts and colours, the body tab the
// clothes and build, the gender tab or no tab both.
void AvatarAppearanceEditor::Randomize_Appearance() {
  auto pick = [this](int which, int low) {
    CycleSelector& s = Selectors[which];
    // A low above Highest is pulled down, so a female figure without hair models gets 0 instead of
    // a variant that does not exist.
    s.Current = Random(std::min(low, s.Highest), s.Highest);
    Apply_Part(which, s.Current);
  };
  if (Tab == TAB_GENDER || Tab == TAB_HEAD || Tab == TAB_NONE) {
    pick(SELECT_HEAD, 0);
    if (Is_Female()) {
      pick(SELECT_HAIR, 1);
      Selectors[SELECT_BEARD].Current = 0;
      Figure.Set_Beard(0);
    } else {
      pick(SELECT_HAIR, 0);
      pick(SELECT_BEARD, 0);
    }
    pick(SELECT_GOGGLES, 0);
    pick(SELECT_EARS, 0);
    Pick_Color(TARGET_SKIN, false, false);
    Pick_Color(TARGET_HAIR, false, false);
    Pick_Color(TARGET_EYE, false, false);
    pick(SELECT_FACE, 0);
    Randomize_Tattoo();
    Move_Pad(PAD_TATTOO, false, 0.0f, 0.0f);
  }
  if (Tab == TAB_GENDER || Tab == TAB_BODY || Tab == TAB_NONE) {
    const int body = Random(0, 2);
    const int pants = Random(0, 2);
    Figure.Build_Body(body, pants);
    for (int target = TARGET_SHIRT_PRIMARY; target <= TARGET_PANTS_SECONDARY; ++target)
      Pick_Color(target, false, false);
    Randomize_Body_Pull();
    Move_Pad(PAD_BODY, false, 0.0f, 0.0f);
  }
  // Pick_Color may have drawn new metals, so the selected part's metal is read again.
  if (Is_Clothing(Target)) Metal = Desc_Metal(Figure.Get_Desc(), Target - 2);
  Figure.Update_Clothing();
  Show(Palette_Of_Target(Target));
}

HeightWeight AvatarAppearanceEditor::Get_Height_Weight() const {
  const AvatarDescClass& d = Figure.Get_Desc();
  return Height_Weight_Of(d.race, d.gender, BodyPull.x, BodyPull.y);
}
