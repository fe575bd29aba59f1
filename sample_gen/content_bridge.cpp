// The ship's bridge in the session archive: the bridge models of the three races ("t_i_bridge",
// "o_i_bridge", "k_i_bridge"; X forward, Z up, 1 unit = 1 foot), each with its pilot's chair
// "main_chair", the four camera bones and the chair's six turn animations; "bridgesounds.ini" with the hum and chirps of each race's bridge; the camera modes of
// "spacecam.ini" (first person and the chase camera); and the personalities the bridge's pilot plays
// (Personality02 to Personality09, every one of them seated, 08 the male and 09 the female pilot) with
// their body animations: the seated rest and the gestures for loss of control, a hard stop, a warp, a
// hit, leaning into a left or right turn and a touch of the controls.

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "sample_gen/avatar_rig.h"
#include "sample_gen/byte_writer.h"
#include "sample_gen/ini_text.h"
#include "sample_gen/q3d_builder.h"
#include "sample_gen/sample_content.h"
#include "sample_gen/screen_table.h"

namespace {

constexpr float PI = std::numbers::pi_v<float>;

// ---- the bridge model ----

// The cameras look down on the pilot's shoulders by this angle (radians).
constexpr float CAMERA_TILT = 0.25f;
constexpr Vec3 CAMERA_OFFSET{-5.0f, 0.0f, 7.0f};  // from the chair, behind and above the pilot
constexpr float FRONT_SLIDE = 2.0f;              // the chair's run toward the front console
constexpr int TURN_FRAMES = 31;                  // one second at 30 frames

Q3DMesh Glowing(Q3DMesh mesh, const std::string& name, Q3DColor colour) {
  Q3DMesh m = Coloured(std::move(mesh), name, colour);
  m.Materials[0].Emissive = colour;
  return m;
}

// A console's screen shines with its own light alone: the sector's lights that reach the bridge (the
// sun, the fill, the camera's light) would wash its colour out to white.
Q3DMesh Screen(Q3DMesh mesh, const std::string& name, Q3DColor colour) {
  Q3DMesh m = Glowing(std::move(mesh), name, colour);
  m.Materials[0].Diffuse = m.Materials[0].Ambient = {0, 0, 0};
  return m;
}

// A camera bone looking along `forward` (a horizontal unit vector), tilted down by CAMERA_TILT: the
// camera looks along its own -Z with +Y up.
Quat Camera_Rotation(Vec3 forward) {
  const float s = std::sin(CAMERA_TILT), c = std::cos(CAMERA_TILT);
  const Vec3 up{forward.x * s, forward.y * s, c};
  const Vec3 back{-forward.x * c, -forward.y * c, s};
  return From_Columns(Cross(up, back), up, back);
}

// The races' bridges share one plan; their hulls and consoles differ in colour.
struct BridgeStyle {
  const char* Model;
  Q3DColor Hull, Deck, Console;
};
constexpr BridgeStyle BRIDGES[3] = {{"t_i_bridge", {46, 52, 62}, {36, 40, 48}, {62, 72, 92}},
                                    {"o_i_bridge", {58, 46, 66}, {40, 34, 46}, {84, 64, 96}},
                                    {"k_i_bridge", {62, 52, 40}, {44, 38, 30}, {96, 78, 56}}};

Q3DModel Bridge(const BridgeStyle& style, int* chair_pivot) {
  Q3DModel model;
  model.Name = style.Model;
  model.Tree = Q3DTree(model.Name);
  model.Tree.Add("root", 0);
  const Q3DColor hull = style.Hull, deck = style.Deck, console = style.Console;
  model.Add_Part(Glowing(Make_Box({4, 0, -0.25f}, {24, 20, 0.5f}), "floor", deck));
  model.Add_Part(Glowing(Make_Box({4, 0, 12.25f}, {24, 20, 0.5f}), "ceiling", deck));
  Q3DMesh walls = Make_Box({4, 10, 6}, {24, 0.5f, 12});
  walls.Append(Make_Box({4, -10, 6}, {24, 0.5f, 12}));
  walls.Append(Make_Box({-8, 0, 6}, {0.5f, 20, 12}));
  model.Add_Part(Glowing(walls, "walls", hull));
  // The window frame ahead: a sill, a lintel and two posts round an opening onto space.
  Q3DMesh frame = Make_Box({14, 0, 1.5f}, {0.5f, 20, 3});
  frame.Append(Make_Box({14, 0, 11}, {0.5f, 20, 2}));
  frame.Append(Make_Box({14, 8.5f, 6}, {0.5f, 3, 12}));
  frame.Append(Make_Box({14, -8.5f, 6}, {0.5f, 3, 12}));
  model.Add_Part(Glowing(frame, "window", {70, 78, 92}));
  // The main console before the chair with its screen strip, and a console with a screen on each side.
  model.Add_Part(Glowing(Make_Box({5, 0, 2}, {2, 8, 4}), "console", console));
  model.Add_Part(Screen(Make_Box({4.2f, 0, 4.1f}, {1.6f, 6, 0.2f}), "screen", {60, 200, 220}));
  model.Add_Part(Glowing(Make_Box({0, 8, 3}, {6, 2, 6}), "console_lt", console));
  model.Add_Part(Screen(Make_Box({0, 6.9f, 4.5f}, {4, 0.2f, 2}), "screen_lt", {220, 160, 60}));
  model.Add_Part(Glowing(Make_Box({0, -8, 3}, {6, 2, 6}), "console_rt", console));
  model.Add_Part(Screen(Make_Box({0, -6.9f, 4.5f}, {4, 0.2f, 2}), "screen_rt", {80, 220, 120}));
  // The pilot's chair turns (and slides forward) on main_chair; the pilot sits on it and the main
  // camera rides with it.
  *chair_pivot = model.Tree.Add("main_chair", 0);
  Q3DMesh chair = Make_Box({0.3f, 0, 1.2f}, {2, 2, 0.6f});
  chair.Append(Make_Box({-0.9f, 0, 2.5f}, {0.4f, 2, 2}));
  model.Add_Part(Glowing(chair, "chair", {110, 40, 40}), *chair_pivot);
  model.Tree.Add("cam_main", *chair_pivot, CAMERA_OFFSET, Camera_Rotation({1, 0, 0}));
  // The other places' cameras stand where the main camera comes to at the end of each turn.
  model.Tree.Add("cam_left", 0, {-CAMERA_OFFSET.y, CAMERA_OFFSET.x, CAMERA_OFFSET.z}, Camera_Rotation({0, 1, 0}));
  model.Tree.Add("cam_right", 0, {CAMERA_OFFSET.y, -CAMERA_OFFSET.x, CAMERA_OFFSET.z}, Camera_Rotation({0, -1, 0}));
  model.Tree.Add("cam_front", 0, {CAMERA_OFFSET.x + FRONT_SLIDE, CAMERA_OFFSET.y, CAMERA_OFFSET.z}, Camera_Rotation({1, 0, 0}));
  return model;
}

// The chair's turn from one place to another: its heading (about Z) and its slide toward the front,
// eased in and out.
Q3DRawAnim Chair_Turn(const std::string& model, int chair, const char* suffix, float heading_from, float heading_to,
                      float slide_from, float slide_to) {
  Q3DRawAnim a;
  a.Name = model + suffix;
  a.TreeName = model;
  a.FrameRate = 30;
  a.NumFrames = TURN_FRAMES;
  std::vector<Quat> turn;
  std::vector<float> slide;
  for (int f = 0; f < TURN_FRAMES; ++f) {
    const float t = float(f) / float(TURN_FRAMES - 1);
    const float e = 0.5f - 0.5f * std::cos(PI * t);
    turn.push_back(Axis_Angle({0, 0, 1}, heading_from + (heading_to - heading_from) * e));
    slide.push_back(slide_from + (slide_to - slide_from) * e);
  }
  a.Add_Rotation(chair, turn);
  a.Add_Translation(chair, 0, slide);
  return a;
}

std::vector<Q3DRawAnim> Chair_Turns(const std::string& model, int chair) {
  const float left = PI / 2, right = -PI / 2;
  return {Chair_Turn(model, chair, "-ml", 0, left, 0, 0),          Chair_Turn(model, chair, "-mr", 0, right, 0, 0),
          Chair_Turn(model, chair, "-mf", 0, 0, 0, FRONT_SLIDE),    Chair_Turn(model, chair, "-rl", right, left, 0, 0),
          Chair_Turn(model, chair, "-lf", left, 0, 0, FRONT_SLIDE), Chair_Turn(model, chair, "-rf", right, 0, 0, FRONT_SLIDE)};
}

// ---- the bridge's sounds ----

constexpr int SAMPLE_RATE = 22050;

ByteVector Wav(const std::vector<float>& samples) {
  ByteWriter w;
  const auto data_size = static_cast<uint32_t>(samples.size() * 2);
  w.Raw("RIFF", 4);
  w.U32(36 + data_size);
  w.Raw("WAVEfmt ", 8);
  w.U32(16);
  w.U16(1);
  w.U16(1);
  w.U32(SAMPLE_RATE);
  w.U32(SAMPLE_RATE * 2);
  w.U16(2);
  w.U16(16);
  w.Raw("data", 4);
  w.U32(data_size);
  for (float s : samples) w.U16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::fmax(-1.0f, std::fmin(1.0f, s)) * 32000.0f))));
  return std::move(w.Data);
}

// A low hum of two voices that ends where it starts (it loops), and a short falling chirp.
std::vector<float> Hum(float base) {
  const int n = SAMPLE_RATE * 2;
  std::vector<float> out(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float t = float(i) / float(SAMPLE_RATE);
    out[size_t(i)] = 0.25f * std::sin(2 * PI * base * t) + 0.12f * std::sin(2 * PI * base * 1.5f * t);
  }
  return out;
}

std::vector<float> Chirp(float from, float to) {
  const int n = SAMPLE_RATE / 8;
  std::vector<float> out(static_cast<size_t>(n));
  float phase = 0;
  for (int i = 0; i < n; ++i) {
    const float k = float(i) / float(n);
    phase += 2 * PI * (from + (to - from) * k) / float(SAMPLE_RATE);
    out[size_t(i)] = 0.5f * std::sin(phase) * (1.0f - k);
  }
  return out;
}

void Add_Bridge_Sounds(SampleSet& set) {
  const char* races[3] = {"Terran", "Ossimar", "Kaldri"};
  const float hums[3] = {55.0f, 65.0f, 48.0f};
  IniText ini;
  ini.Put_Float("General", "FadeOut", 0.5f).Put_Float("General", "DefaultMinDelay", 4.0f).Put_Float("General", "DefaultMaxDelay", 8.0f);
  ini.Put_Float("General", "DefaultMinPan", 0.3f).Put_Float("General", "DefaultMaxPan", 0.7f);
  for (int r = 0; r < 3; ++r) {
    const std::string hum = std::string("bridge_hum_") + races[r] + ".wav";
    const std::string chirp = std::string("bridge_chirp_") + races[r] + ".wav";
    set.Add(hum, Wav(Hum(hums[r])));
    set.Add(chirp, Wav(Chirp(2400.0f - 300.0f * float(r), 1200.0f)));
    ini.Put(races[r], "LoopingAmbient1", hum).Put(races[r], "NonLoopingAmbient1", chirp);
    ini.Put_Float(races[r], "MinDelay1", SESSION_BRIDGE_CHIRP_MIN_SECONDS).Put_Float(races[r], "MaxDelay1", SESSION_BRIDGE_CHIRP_MAX_SECONDS);
  }
  Add_Ini_File(set, "bridgesounds.ini", ini);
}

// Mode 0 is the first-person view from the ship (the bridge's when it is on), mode 1 the chase camera
// as the camera manager starts it: 75 units behind the ship and raised by a tilt of 15 degrees, so that
// it looks down onto the hull and the ship shows its back and its length, not only its stern.
void Add_Camera_Modes(SampleSet& set) {
  IniText ini;
  const float modes[2][5] = {{0, 0, 0, 90, 0}, {0, 1, 15, 90, 0}};
  for (int m = 0; m < 2; ++m) {
    char section[16];
    std::snprintf(section, sizeof section, "Mode%02d", m);
    ini.Put_Float(section, "Heading", modes[m][0]).Put_Float(section, "Distance", modes[m][1]);
    ini.Put_Float(section, "Tilt", modes[m][2]).Put_Float(section, "FOV", modes[m][3]);
    ini.Put_Float(section, "ElevationOffset", modes[m][4]);
  }
  Add_Ini_File(set, "spacecam.ini", ini);
}

// ---- the pilot ----

Quat Times(Quat a, Quat b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

struct PilotAnim {
  int Number;
  const char* Tags;
  float Seconds;
};

// Animation 1 is the seated rest, which every idle and talking choice of the figure plays; the others
// are the bridge's gestures.
constexpr PilotAnim PILOT_ANIMS[] = {
    {1, "breathe1 breathe2 breathe3 breathe4 stand_still sit_breathe bored bored1 bored2 bored3 bored4 talk1 talk2 talk3 "
        "talk4 talk5 idle_talk1 idle_talk2 idle_talk3 idle_talk4 idle_talk5 sit_talk1 sit_talk2 sit_talk3 sit_talk4 sit_talk5",
     3.0f},
    {2, "lose_control", 2.0f},
    {3, "stop_hard", 1.0f},
    {4, "start_warp", 1.5f},
    {5, "get_hit1 get_hit2 get_hit3 get_hit4", 0.8f},
    {6, "left_turn_small", 1.0f},
    {7, "right_turn_small", 1.0f},
    {8, "use_controls1 use_controls2 use_controls3 use_controls4", 1.0f},
};
constexpr int PILOT_RATE = 20;

// One pilot animation on one skeleton: the figure sits (the pelvis lowered onto the seat, thighs
// forward, calves down, hands forward on the controls) and moves as the gesture asks; t runs 0..1
// over the animation, so that a held gesture's value is its pose.
Q3DRawAnim Pilot_Anim(const Skeleton& s, const std::string& name, const PilotAnim& def) {
  Q3DRawAnim a;
  a.Name = name;
  a.TreeName = s.Tree.Name;
  a.FrameRate = PILOT_RATE;
  a.NumFrames = static_cast<uint32_t>(def.Seconds * PILOT_RATE) + 1;
  const int n = static_cast<int>(a.NumFrames);
  const Vec3 X{1, 0, 0}, Y{0, 1, 0};
  std::vector<float> pelvis_z;
  std::vector<Quat> spine, head, left_thigh, right_thigh, left_calf, right_calf, left_arm, right_arm, left_fore, right_fore;
  for (int f = 0; f < n; ++f) {
    const float t = float(f) / float(n - 1);
    float lean_forward = 0, lean_side = 0, head_back = 0, reach = 0, flail = 0;
    switch (def.Number) {
      case 1: lean_forward = 0.03f * std::sin(2 * PI * t); break;
      case 2:
        flail = 1.1f * std::sin(4 * PI * t);
        lean_side = 0.2f * std::sin(6 * PI * t);
        break;
      case 3: lean_forward = 0.5f * std::sin(PI * t); break;
      case 4:
        lean_forward = -0.3f * t;
        head_back = 0.25f * t;
        break;
      case 5: lean_side = 0.4f * std::sin(2 * PI * t) * (1 - t); break;
      case 6: lean_side = -0.35f * t; break;
      case 7: lean_side = 0.35f * t; break;
      default: reach = 0.6f * std::sin(PI * t); break;
    }
    pelvis_z.push_back(-1.4f * s.World[size_t(s.Tree.Find("PELVIS"))].z / 3.0f);
    spine.push_back(Times(Axis_Angle(X, lean_side), Axis_Angle(Y, lean_forward)));
    head.push_back(Axis_Angle(Y, -head_back));
    left_thigh.push_back(Axis_Angle(Y, -PI / 2));
    right_thigh.push_back(Axis_Angle(Y, -PI / 2));
    left_calf.push_back(Axis_Angle(Y, PI / 2));
    right_calf.push_back(Axis_Angle(Y, PI / 2));
    left_arm.push_back(Times(Axis_Angle(X, -flail), Axis_Angle(Y, -0.5f)));
    right_arm.push_back(Times(Axis_Angle(X, flail), Axis_Angle(Y, -0.5f - reach)));
    left_fore.push_back(Axis_Angle(Y, -0.9f));
    right_fore.push_back(Axis_Angle(Y, -0.9f + 0.5f * reach));
  }
  a.Add_Translation(s.Tree.Find("PELVIS"), 2, pelvis_z);
  a.Add_Rotation(s.Tree.Find("SPINE"), spine);
  a.Add_Rotation(s.Tree.Find("K_HEAD"), head);
  a.Add_Rotation(s.Tree.Find("LEFTTHIGH"), left_thigh);
  a.Add_Rotation(s.Tree.Find("RIGHTTHIGH"), right_thigh);
  a.Add_Rotation(s.Tree.Find("LEFTCALF"), left_calf);
  a.Add_Rotation(s.Tree.Find("RIGHTCALF"), right_calf);
  a.Add_Rotation(s.Tree.Find("LEFTUPPERARM"), left_arm);
  a.Add_Rotation(s.Tree.Find("RIGHTUPPERARM"), right_arm);
  a.Add_Rotation(s.Tree.Find(" LEFTFOREARM"), left_fore);
  a.Add_Rotation(s.Tree.Find(" RIGHTFOREARM"), right_fore);
  return a;
}

void Add_Pilot_Personality(SampleSet& set, int number, bool female) {
  const bool pilot = number >= SESSION_PILOT_PERSONALITY;
  std::vector<PersonalityFileAnim> anims;
  for (const PilotAnim& def : PILOT_ANIMS) anims.push_back({def.Number, def.Tags});
  Add_Personality_File(set, number, female, std::string(pilot ? "Pilot" : "Crew") + (female ? " (female)" : " (male)"),
                       pilot ? "Flies the ship from the bridge's chair." : "Keeps a post on the bridge.", anims);
  // "AMDEFAULTSKEL.ABANIMpp-nn" and its female twin share one file named after the part after the
  // period.
  const Skeleton male = Make_Skeleton("AMDEFAULTSKEL", 1.0f);
  const Skeleton woman = Make_Skeleton("AFDEFAULTSKEL", 0.94f);
  for (const PilotAnim& def : PILOT_ANIMS) {
    char anim[32];
    std::snprintf(anim, sizeof anim, "ABANIM%02d-%02d", number, def.Number);
    ByteVector bytes;
    std::string error;
    bool ok = Encode_Anim(Pilot_Anim(male, anim, def), bytes, &error);
    ok = ok && Encode_Anim(Pilot_Anim(woman, anim, def), bytes, &error);
    Add_Chunk_File(set, std::string(anim) + ".q3d", ok, std::move(bytes), error);
  }
}

}  // namespace

const std::vector<std::string>& Bridge_Bones() {
  static const std::vector<std::string> bones = {"main_chair", "cam_main", "cam_left", "cam_right", "cam_front"};
  return bones;
}

const std::vector<std::string>& Bridge_Models() {
  static const std::vector<std::string> models = {BRIDGES[0].Model, BRIDGES[1].Model, BRIDGES[2].Model};
  return models;
}

void Add_Bridge_Content(SampleSet& set) {
  for (const BridgeStyle& style : BRIDGES) {
    int chair = 0;
    Add_Model_File(set, Bridge(style, &chair));
    for (const Q3DRawAnim& anim : Chair_Turns(style.Model, chair)) {
      ByteVector bytes;
      std::string error;
      const bool ok = Encode_Anim(anim, bytes, &error);
      Add_Chunk_File(set, anim.Name + ".q3d", ok, std::move(bytes), error);
    }
  }
  if (set.Ok()) Add_Bridge_Sounds(set);
  if (set.Ok()) Add_Camera_Modes(set);
  // The personalities are numbered without a gap after the narrator's two (0 and 1).
  for (int p = 2; p <= SESSION_PILOT_PERSONALITY + 1 && set.Ok(); ++p) Add_Pilot_Personality(set, p, p % 2 == 1);
}
