// Particle emitter definitions: the chunk family written and read back, version-1 files, malformed
// chunks refused, and the prototype loader in the asset manager.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Qflib/chunkio.h"
#include "engine/core/assetmgr.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/device/texture.h"
#include "engine/models/particles/emitter_def.h"
#include "engine/models/particles/particle_buffer.h"
#include "engine/models/particles/particle_emitter.h"
#include "particle_fixtures.h"
#include "platform/kernel/byte_order.h"
#include "tests/engine/mesh/mesh_fixtures.h"
#include "tests/support/chunk_buffer.h"
#include "tests/support/report_capture.h"

using namespace parttest;

namespace {

// The payload of the first sub-chunk of the given id inside the top-level chunk of `bytes`.
Bytes Sub_Chunk(const Bytes& bytes, uint32_t id) {
  // Starts past the outer chunk's own header, a 4-byte id and a 4-byte length, so the walk begins
  // at the first sub-chunk.
  size_t at = 8;
  while (at + 8 <= bytes.size()) {
    const uint32_t cid = bytes::Get_LE32(&bytes[at]);
    // The top bit of the length word is no part of the size. Left in, it would carry the step far
    // past the end of the bytes.
    const uint32_t len = bytes::Get_LE32(&bytes[at + 4]) & 0x7FFFFFFFu;
    if (cid == id) return Bytes(bytes.begin() + long(at + 8), bytes.begin() + long(at + 8 + len));
    at += 8 + len;
  }
  // A missing id gives empty bytes, so the callers' comparisons with a filled record fail and
  // their size checks stop the test before any field is read.
  return {};
}

Bytes V2_Payload(uint32_t render_mode = 0) {
  // Everything but the first word and the render mode at byte 92 stays zero. That includes the
  // kinds of the two random sources, at bytes 4 and 36, which a test may overwrite.
  Bytes v2(ParticleEmitterDefClass::INFO_V2_SIZE, 0);
  bytes::Put_LE32(v2.data(), 1);
  bytes::Put_LE32(v2.data() + 92, render_mode);
  return v2;
}

// 0x505 with the given key counts (start keys included) and as many keys as `keys` lists.
Bytes Props_Payload(uint32_t colors, uint32_t opacities, uint32_t sizes, const Bytes& keys,
                    const uint8_t (&random_rgb)[3] = {0, 0, 0}) {
  // Forty bytes come before the keys: three counts (12), the random colour with its fourth byte
  // (4), two floats (8) and 16 zero bytes. The counts are written as given and never compared with
  // the keys, so a test can announce more keys than it supplies.
  return Cat({Le32(colors), Le32(opacities), Le32(sizes), Bytes{random_rgb[0], random_rgb[1], random_rgb[2], 0},
              Floats({0.0f, 0.0f}), Bytes(16, 0), keys});
}

// A colour key takes 8 bytes, a float time and four bytes of colour. A scalar key, a time and a
// value as two floats, has the same size.
Bytes Color_Key(float time, uint8_t r, uint8_t g, uint8_t b) { return Cat({Floats({time}), Bytes{r, g, b, 0}}); }

// The sub-chunks are joined exactly in the order given, so a test can repeat one, leave one out or
// add an unknown one.
Bytes Emitter(std::initializer_list<Bytes> sub_chunks) { return Chunk(0x500, Cat(sub_chunks), true); }

const uint8_t WHITE[4] = {255, 255, 255, 255};
// The fourth byte is the alpha. As an end colour this fades the opacity to 0 while the colour
// itself goes to red.
const uint8_t CLEAR_RED[4] = {255, 0, 0, 0};

// The start of a later-version file with a plain track of one key each.
Bytes Plain_Start(const char* name = "Plain") {
  // The three counts of 1 cover the start keys alone, so no track changes over time: white,
  // opacity 1 and size 1. The file is complete as it stands, and further sub-chunks can follow it.
  return Cat({Chunk(0x501, Header_Payload(0x20000, name)), Chunk(0x502, User_Payload(0, "")),
              Chunk(0x503, Info_V1("", 1.0f, 1.0f, 10.0f, 0.0f, WHITE, WHITE)), Chunk(0x504, V2_Payload()),
              Chunk(0x505, Props_Payload(1, 1, 1, Cat({Color_Key(0, 255, 255, 255), Floats({0, 1}), Floats({0, 1})})))});
}

}  // namespace

TEST(EmitterDef, EveryPartSurvivesASaveAndLoad) {
  ParticleEmitterDefClass def;
  Fill_Definition(def);
  const Bytes saved = Saved(def);
  ASSERT_FALSE(saved.empty());

  ParticleEmitterDefClass back;
  ASSERT_EQ(Load(saved, back), ParticleEmitterDefClass::LOAD_OK);
  // Comparing a second save with the first also covers written fields that none of the getters
  // below reads.
  EXPECT_EQ(Saved(back), saved) << "a loaded definition writes the same bytes";
  EXPECT_STREQ(back.Get_Name(), "SparkFountain01");
  EXPECT_EQ(back.Get_Version(), 0x00020000u);
  EXPECT_STREQ(back.Get_User_Text(), "engine trail");
  EXPECT_EQ(back.Get_User_Kind(), 7u);
  EXPECT_EQ(back.Get_Texture_Name(), "spark.tga") << "the folder part is dropped";
  EXPECT_EQ(back.Get_Lifetime(), 2.0f);
  EXPECT_EQ(back.Get_Emission_Rate(), 20.0f);
  EXPECT_EQ(back.Get_Velocity(), Vector3(0, 0, 4));
  EXPECT_EQ(back.Get_Acceleration(), Vector3(0, 0, -2));
  EXPECT_EQ(back.Get_Burst_Size(), 3u);
  EXPECT_EQ(back.Get_Outward_Vel(), 0.5f);
  EXPECT_EQ(back.Get_Vel_Inherit(), 0.25f);
  EXPECT_EQ(back.Get_Extra_Seconds(), 3.0f);
  EXPECT_EQ(back.Get_Shader().Get_Bits(), ShaderClass::Preset_Alpha_Blend_Unlit.Get_Bits());
  EXPECT_EQ(back.Get_Render_Mode(), 1u);
  EXPECT_EQ(back.Get_Frame_Mode(), 2u);

  auto volume = back.Get_Creation_Volume();
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->Class_ID(), RandomVectorClass::CLASSID_BOX);
  EXPECT_EQ(static_cast<BoxRandomVectorClass&>(*volume).Get_Extents(), Vector3(0.5f, 0.25f, 1.0f));
  auto velocity = back.Get_Velocity_Random();
  ASSERT_NE(velocity, nullptr);
  EXPECT_EQ(velocity->Class_ID(), RandomVectorClass::CLASSID_CYLINDER);
  EXPECT_EQ(static_cast<CylinderRandomVectorClass&>(*velocity).Get_Height(), 2.0f);
  EXPECT_EQ(static_cast<CylinderRandomVectorClass&>(*velocity).Get_Radius(), 0.5f);

  ParticleVectorTrack color;
  back.Get_Color_Track(color);
  EXPECT_EQ(color.Start, Vector3(1, 1, 1));
  // The track counts only the keys after the start, while the counts written in 0x505 include it.
  // The assertion also guards the indexing by 1 in the next lines.
  ASSERT_EQ(color.Key_Count(), 2u);
  EXPECT_EQ(color.KeyTimes[1], 1.0f);
  EXPECT_EQ(color.Values[1], Vector3(0, 0, 1));
  ParticleScalarTrack rotation;
  back.Get_Rotation_Track(rotation);
  EXPECT_EQ(rotation.Start, 0.25f);
  EXPECT_EQ(rotation.Random, 0.5f);
  EXPECT_EQ(back.Get_Start_Angle_Random(), 0.75f);
  ParticleScalarTrack blur;
  back.Get_Blur_Time_Track(blur);
  EXPECT_EQ(blur.Start, 0.01f);
  // A track with only a start value has no keys, though its record still stores that start as a
  // key at time 0.
  EXPECT_EQ(blur.Key_Count(), 0u);

  const Q3DLinePropertiesStruct line = back.Get_Line_Properties();
  EXPECT_EQ(line.Flags, 0x02000009u);
  EXPECT_EQ(line.SubdivisionLevel, 3u);
  EXPECT_EQ(line.NoiseAmplitude, 0.5f);
  EXPECT_EQ(line.MergeAbortFactor, 1.5f);
  EXPECT_EQ(line.TextureTileFactor, 2.0f);
  EXPECT_EQ(line.UPerSec, 0.25f);
  EXPECT_EQ(line.VPerSec, -0.5f);
}

TEST(EmitterDef, WrittenRecordsHoldTheirFieldsByteForByte) {
  ParticleEmitterDefClass def;
  Fill_Definition(def);
  // The components are chosen to lie inside, below and above the range a byte can hold, so that
  // each way of converting them shows in the saved record. The random part 0.2 becomes 0.2 * 255 =
  // 51.
  def.Set_Color_Track(Colors(Vector3(1.0f, -0.5f, 2.0f), Vector3(0.2f, 0, 0), {0.5f}, {Vector3(0, 1, 0)}));
  def.Set_User_Text(nullptr);
  const Bytes saved = Saved(def);
  ASSERT_GE(saved.size(), 8u);
  EXPECT_EQ(bytes::Get_LE32(saved.data()), 0x500u);

  const Bytes header = Sub_Chunk(saved, 0x501);
  // Four bytes of version and a 16-byte name field. "SparkFountain01" has 15 characters, so it
  // fills the field up to the ending zero at byte 19.
  ASSERT_EQ(header.size(), 20u);
  EXPECT_EQ(bytes::Get_LE32(header.data()), 0x00020000u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(header.data() + 4)), "SparkFountain01");
  EXPECT_EQ(header[19], 0);

  EXPECT_EQ(Sub_Chunk(saved, 0x502), Cat({Le32(7), Le32(0), Le32(0)})) << "a null user text is the header alone";

  const Bytes props = Sub_Chunk(saved, 0x505);
  // Counts with their start keys; colour random bytes r, g, b and a written 0; then the keys.
  const Bytes expected_props = Cat({Le32(2), Le32(2), Le32(2), Bytes{51, 0, 0, 0}, Floats({0.25f, 0.125f}),
                                    Bytes(16, 0),
                                    // 1.0 -> 255, a negative component -> 0, 2.0 -> low eight bits of 510
                                    Color_Key(0.0f, 255, 0, 254), Color_Key(0.5f, 0, 255, 0),
                                    Floats({0.0f, 1.0f, 2.0f, 0.0f}), Floats({0.0f, 0.5f, 1.0f, 1.5f})});
  EXPECT_EQ(props, expected_props);

  const Bytes rotation = Sub_Chunk(saved, 0x50A);
  // Unlike 0x505, this record's count leaves the start key out: the count is 1, but two pairs
  // follow, the start 0.25 at time 0 and the key 1.0 at time 1. The two floats after the count are
  // the random rotation and the random start angle.
  EXPECT_EQ(rotation, Cat({Le32(1), Floats({0.5f, 0.75f}), Le32(0), Floats({0.0f, 0.25f, 1.0f, 1.0f})}));
  // With no keys the count is 0 and the start pair is still there, so a reader must take one pair
  // more than the count says.
  EXPECT_EQ(Sub_Chunk(saved, 0x50C), Cat({Le32(0), Floats({0.0f}), Le32(0), Floats({0.0f, 0.01f})}));
  const Bytes extra = Sub_Chunk(saved, 0x50D);
  ASSERT_EQ(extra.size(), 40u);
  EXPECT_EQ(Bytes(extra.begin(), extra.begin() + 4), Floats({3.0f}));
  // The seconds fill only the first 4 of the 40 bytes; the other 36 are written as zeros.
  EXPECT_EQ(Bytes(extra.begin() + 4, extra.end()), Bytes(36, 0));
}

TEST(EmitterDef, TextureNamesAreCutToTheirFieldAndLoseTheirFolders) {
  ParticleEmitterDefClass def;
  def.Set_Texture_Name(std::string(300, 'x').c_str());
  // The name field has 260 bytes and one is needed for the ending zero, so 300 characters are cut
  // to 259.
  EXPECT_EQ(def.Get_Texture_Name(), std::string(259, 'x'));
  def.Set_Texture_Name("a\\b\\c.tga");
  EXPECT_EQ(def.Get_Texture_Name(), "c.tga");
  def.Set_Texture_Name(nullptr);
  // A null name is accepted and reads back as an empty string, not as a null.
  EXPECT_EQ(def.Get_Texture_Name(), "");
}

namespace {

// An asset manager whose textures all have one surface format.
class FormatAssets : public QF3DAssetManager {
 public:
  explicit FormatAssets(TextureFormat format) : Format(format) {}
  // The requested format is ignored and the fixed one used, so the test decides what surface the
  // definition sees. Each name is recorded to show which textures were asked for, and how often.
  TextureClass* Get_Texture(const char* name, unsigned, TextureFormat, bool) override {
    Names.push_back(name);
    return new TextureClass(4, 4, Format);
  }
  TextureFormat Format;
  std::vector<std::string> Names;
};

}  // namespace

TEST(EmitterDef, VersionOneFilesTakeTheirShaderFromTheTextureAndFadeOverTheFadeTime) {
  // The formats with a full alpha channel, A8R8G8B8 and DXT5, must give alpha blending; R5G6B5 and
  // DXT1 must give additive blending. DXT1 belongs to the second group although it can hold one
  // bit of alpha.
  struct Case {
    TextureFormat format;
    ShaderClass shader;
  } cases[] = {{TF_A8R8G8B8, ShaderClass::Preset_Alpha_Blend_Unlit},
               {TF_R5G6B5, ShaderClass::Preset_Additive_Unlit},
               {TF_DXT5, ShaderClass::Preset_Alpha_Blend_Unlit},
               {TF_DXT1, ShaderClass::Preset_Additive_Unlit}};
  for (const Case& c : cases) {
    // The manager is not passed to Load, yet its Names show the request: having it alive during
    // the load is enough, so it must be declared before the definition is read.
    FormatAssets assets(c.format);
    // A version-1 file ends with 0x503. The shader, the burst size and the tracks, which later
    // versions store in their own records, have to be derived from this one.
    const Bytes file = Emitter({Chunk(0x501, Header_Payload(0x10000, "Old")), Chunk(0x502, User_Payload(3, "x")),
                                Chunk(0x503, Info_V1("smoke.tga", 0.75f, 3.0f, 5.0f, 2.0f, WHITE, CLEAR_RED,
                                                     500.0f, 0.25f))});
    ParticleEmitterDefClass def;
    ASSERT_EQ(Load(file, def), ParticleEmitterDefClass::LOAD_OK);
    EXPECT_EQ(def.Get_Shader().Get_Bits(), c.shader.Get_Bits()) << "format " << int(c.format);
    ASSERT_EQ(assets.Names.size(), 1u);
    EXPECT_EQ(assets.Names[0], "smoke.tga");
    EXPECT_EQ(def.Get_Burst_Size(), 1u);

    ParticleVectorTrack color;
    ParticleScalarTrack opacity, size;
    def.Get_Color_Track(color);
    def.Get_Opacity_Track(opacity);
    def.Get_Size_Track(size);
    EXPECT_EQ(color.Start, Vector3(1, 1, 1));
    ASSERT_EQ(color.Key_Count(), 1u);
    // The key sits at the fade time of 2 seconds, not at the lifetime of 3, so a particle keeps
    // its end colour for its last second.
    EXPECT_EQ(color.KeyTimes[0], 2.0f);
    EXPECT_EQ(color.Values[0], Vector3(1, 0, 0));
    EXPECT_EQ(opacity.Start, 1.0f);
    ASSERT_EQ(opacity.Key_Count(), 1u);
    EXPECT_EQ(opacity.Values[0], 0.0f);
    EXPECT_EQ(size.Start, 0.75f);
    EXPECT_EQ(size.Key_Count(), 0u);
    const Q3DRandomVolumeStruct volume = def.Get_Creation_Volume_Record();
    EXPECT_EQ(volume.Kind, 0u);
    EXPECT_FLOAT_EQ(volume.Value[0], 0.5f) << "thousandths of a unit";
    // Only the position's random part is stored in thousandths: 500 became 0.5 above, while the
    // velocity's 0.25 is taken unchanged.
    EXPECT_EQ(def.Get_Velocity_Random_Record().Value[2], 0.25f);
  }
}

TEST(EmitterDef, ATrackEndingBlackEndsBelowItsRandomPart) {
  const uint8_t random[3] = {51, 0, 0};  // 0.2
  // The two rounds differ only by a grey key in the middle, which decides whether the last key is
  // lowered.
  for (int keys : {1, 2}) {
    Bytes color_keys = Color_Key(0, 255, 255, 255);
    if (keys == 2) color_keys = Cat({color_keys, Color_Key(0.5f, 128, 128, 128)});
    color_keys = Cat({color_keys, Color_Key(1.0f, 0, 0, 0)});
    const Bytes file = Emitter({Chunk(0x501, Header_Payload(0x20000, "Black")), Chunk(0x502, User_Payload(0, "")),
                                Chunk(0x503, Info_V1("", 1, 1, 1, 0, WHITE, WHITE)), Chunk(0x504, V2_Payload()),
                                Chunk(0x505, Props_Payload(uint32_t(keys + 1), 1, 1,
                                                           Cat({color_keys, Floats({0, 1}), Floats({0, 1})}),
                                                           random))});
    ParticleEmitterDefClass def;
    ASSERT_EQ(Load(file, def), ParticleEmitterDefClass::LOAD_OK);
    ParticleVectorTrack color;
    def.Get_Color_Track(color);
    ASSERT_EQ(color.Key_Count(), unsigned(keys));
    EXPECT_FLOAT_EQ(color.Random.x, 0.2f);
    // With two keys after the start, black is lowered by the random part to (-0.2, 0, 0), so
    // adding the full random 0.2 brings red back to 0 and no higher. With a single key, plain
    // black is kept.
    const Vector3 expected = keys == 2 ? Vector3(-color.Random.x, 0, 0) : Vector3(0, 0, 0);
    EXPECT_EQ(color.Values.back(), expected) << keys << " keys after the start";
  }
}

TEST(EmitterDef, LaterSubChunksComeInAnyOrderAndTheLastOfAnIdWins) {
  // Two line records that differ only in the subdivision level at byte 4, so the value read back
  // tells which of them was used.
  Bytes first_line(64, 0), second_line(64, 0);
  bytes::Put_LE32(first_line.data() + 4, 2);
  bytes::Put_LE32(second_line.data() + 4, 5);
  // The five leading records keep their fixed order; the freedom begins after them. The unknown id
  // 0x777 must be stepped over by its length, or the second 0x509 and the 0x50C behind it would
  // not be found.
  const Bytes file =
      Emitter({Plain_Start(), Chunk(0x50D, Cat({Floats({9.0f}), Bytes(36, 0)})),
               Chunk(0x50B, Cat({Le32(1), Floats({0.5f}), Le32(0), Le32(0), Floats({0, 1, 0.5f, 4})})),
               Chunk(0x509, first_line), Chunk(0x777, Bytes{1, 2, 3}), Chunk(0x509, second_line),
               Chunk(0x50C, Cat({Le32(0), Floats({0.0f}), Le32(0), Floats({0, 0.02f})}))});
  ParticleEmitterDefClass def;
  ASSERT_EQ(Load(file, def), ParticleEmitterDefClass::LOAD_OK);
  EXPECT_EQ(def.Get_Line_Properties().SubdivisionLevel, 5u);
  EXPECT_EQ(def.Get_Extra_Seconds(), 9.0f);
  ParticleScalarTrack frame, blur;
  def.Get_Frame_Track(frame);
  def.Get_Blur_Time_Track(blur);
  EXPECT_EQ(frame.Start, 1.0f);
  ASSERT_EQ(frame.Key_Count(), 1u);
  EXPECT_EQ(frame.Values[0], 4.0f);
  EXPECT_EQ(blur.Start, 0.02f);
}

TEST(EmitterDef, MalformedChunksAreRefusedWithAReport) {
  // One 8-byte key for each of the three lists, 24 bytes in all, which is the right amount for
  // counts of 1, 1 and 1.
  const Bytes keys3 = Cat({Color_Key(0, 1, 1, 1), Floats({0, 1}), Floats({0, 1})});
  const Bytes start = Cat({Chunk(0x501, Header_Payload(0x20000, "Bad")), Chunk(0x502, User_Payload(0, "")),
                           Chunk(0x503, Info_V1("", 1, 1, 1, 0, WHITE, WHITE)), Chunk(0x504, V2_Payload())});
  // Several counts are picked to defeat 32-bit arithmetic. 0x20000000 keys of 8 bytes make 2^32,
  // which wraps to 0; 0xFFFFFFFF + 0xFFFFFFFF + 2 also wraps to 0; and a rotation count of
  // 0xFFFFFFFF becomes 0 once its start key is added. A size check on such wrapped values would
  // accept the chunk.
  struct Case {
    const char* what;
    Bytes file;
  } cases[] = {
      {"no user data", Emitter({Chunk(0x501, Header_Payload(0x20000, "Bad")),
                                Chunk(0x503, Info_V1("", 1, 1, 1, 0, WHITE, WHITE))})},
      {"user text longer than its chunk",
       Emitter({Chunk(0x501, Header_Payload(0x20000, "Bad")),
                Chunk(0x502, Cat({Le32(0), Le32(0xFFFFFFFFu), Le32(0), Bytes{'a', 0}}))})},
      {"short header", Emitter({Chunk(0x501, Bytes(10, 0))})},
      {"short info", Emitter({Chunk(0x501, Header_Payload(0x10000, "Bad")), Chunk(0x502, User_Payload(0, "")),
                              Chunk(0x503, Bytes(100, 0))})},
      {"no second record", Emitter({Chunk(0x501, Header_Payload(0x20000, "Bad")), Chunk(0x502, User_Payload(0, "")),
                                    Chunk(0x503, Info_V1("", 1, 1, 1, 0, WHITE, WHITE))})},
      {"a key list without its start key", Emitter({start, Chunk(0x505, Props_Payload(0, 1, 1, keys3))})},
      {"key counts past the chunk", Emitter({start, Chunk(0x505, Props_Payload(0x20000000u, 1, 1, keys3))})},
      {"key counts that wrap", Emitter({start, Chunk(0x505, Props_Payload(0xFFFFFFFFu, 0xFFFFFFFFu, 2, keys3))})},
      {"rotation keys past the chunk",
       Emitter({start, Chunk(0x505, Props_Payload(1, 1, 1, keys3)),
                Chunk(0x50A, Cat({Le32(0xFFFFFFFFu), Floats({0, 0}), Le32(0), Floats({0, 1})}))})},
      {"short line record", Emitter({start, Chunk(0x505, Props_Payload(1, 1, 1, keys3)), Chunk(0x509, Bytes(20, 0))})},
  };
  for (const Case& c : cases) {
    // Capture and definition are made anew for each case, so a report or a field left by an
    // earlier case cannot make a later one pass.
    ReportCapture reports;
    ParticleEmitterDefClass def;
    EXPECT_EQ(Load(c.file, def), ParticleEmitterDefClass::LOAD_ERROR) << c.what;
    EXPECT_GT(reports.Count(), 0u) << c.what;
  }
}

TEST(EmitterDef, ATextureNameWithoutItsEndingZeroIsCut) {
  Bytes info = Info_V1("", 1, 1, 1, 0, WHITE, WHITE);
  // Fills the whole 260-byte name field, leaving no zero in it. Reading it as a plain C string
  // would run on into the numbers that follow.
  std::fill(info.begin(), info.begin() + 260, uint8_t('t'));
  const Bytes file = Emitter({Chunk(0x501, Header_Payload(0x20000, "Long")), Chunk(0x502, User_Payload(0, "")),
                              Chunk(0x503, info), Chunk(0x504, V2_Payload()),
                              Chunk(0x505, Props_Payload(1, 1, 1, Cat({Color_Key(0, 1, 1, 1), Floats({0, 1, 0, 1})})))});
  ReportCapture reports;
  ParticleEmitterDefClass def;
  // The name is repaired and reported, but the load still succeeds, unlike the malformed chunks
  // above.
  ASSERT_EQ(Load(file, def), ParticleEmitterDefClass::LOAD_OK);
  EXPECT_EQ(def.Get_Texture_Name(), std::string(259, 't'));
  EXPECT_TRUE(reports.Contains("texture name"));
}

TEST(EmitterDef, AKindAboveThreeLeavesThatSourceOut) {
  Bytes v2 = V2_Payload();
  bytes::Put_LE32(v2.data() + 4, 4);   // creation volume: unknown kind
  // A source record takes 32 bytes, so the second one starts at 4 + 32 = 36, and its first value,
  // the radius, follows the kind at 40.
  bytes::Put_LE32(v2.data() + 36, 2);  // velocity random: a shell of radius 3
  bytes::Put_LE_Float(v2.data() + 40, 3.0f);
  const Bytes file = Emitter({Chunk(0x501, Header_Payload(0x20000, "Kinds")), Chunk(0x502, User_Payload(0, "")),
                              Chunk(0x503, Info_V1("", 1, 1, 1, 0, WHITE, WHITE)), Chunk(0x504, v2),
                              Chunk(0x505, Props_Payload(1, 1, 1, Cat({Color_Key(0, 1, 1, 1), Floats({0, 1, 0, 1})})))});
  ParticleEmitterDefClass def;
  ASSERT_EQ(Load(file, def), ParticleEmitterDefClass::LOAD_OK);
  // An unknown kind costs only its own source: the load succeeds, the getter returns null, and the
  // velocity source behind it is still read from its right place.
  EXPECT_EQ(def.Get_Creation_Volume(), nullptr);
  auto shell = def.Get_Velocity_Random();
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->Class_ID(), RandomVectorClass::CLASSID_SHELL);
  EXPECT_EQ(shell->Get_Maximum_Extent(), 3.0f);
}


TEST(EmitterDef, TheAssetManagerMakesEmittersOfLoadedDefinitions) {
  // The hooks are global, so they are reset here and again at the end to keep this test and its
  // neighbours from seeing each other's settings.
  QF3DHooks = QF3DEngineHooks{};
  // The loader has to be installed before the manager reads the file, as it is what turns 0x500
  // chunks into prototypes.
  ParticleEmitterLoaderClass::Install();
  ParticleEmitterDefClass def;
  Fill_Definition(def);
  def.Set_Texture_Name("");
  def.Set_Name("Sparks");
  // A good definition is followed by one whose header has only 3 bytes.
  meshtest::OpenableFile file(Cat({Saved(def), Emitter({Chunk(0x501, Bytes(3, 0))})}));
  {
    // This scope ends the manager before the loader is removed, and the capture, declared first,
    // outlives the manager.
    ReportCapture reports;
    QF3DAssetManager assets;
    assets.Load_3D_Assets(file);
    EXPECT_EQ(assets.Skipped_Chunks().count(0x500), 1u) << "the broken one is skipped";
    // The lookup ignores case: "sparks" finds the definition named "Sparks", and the object keeps
    // the name as it was written.
    RenderObjClass* obj = assets.Create_Render_Obj("sparks");
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->Class_ID(), RenderObjClass::CLASSID_PARTICLEEMITTER);
    EXPECT_STREQ(obj->Get_Name(), "Sparks");
    auto* emitter = static_cast<ParticleEmitterClass*>(obj);
    // 20 emissions a second are one every 1000 / 20 = 50 ms.
    EXPECT_EQ(emitter->Get_Emission_Period(), 50u);
    EXPECT_EQ(emitter->Get_Burst_Size(), 3);
    ASSERT_NE(emitter->Peek_Particle_Buffer(), nullptr);
    EXPECT_EQ(emitter->Peek_Particle_Buffer()->Get_Buffer_Size(), 180u);
    EXPECT_EQ(emitter->Peek_Particle_Buffer()->Get_Render_Mode(), 1u);
    obj->Release_Ref();
  }
  ParticleEmitterLoaderClass::Remove();
  QF3DHooks = QF3DEngineHooks{};
}

TEST(EmitterDef, VersionOneParticlesFadeOverTheFadeTimeAndKeepTheirSize) {
  const uint8_t start[4] = {255, 0, 0, 255}, end[4] = {0, 0, 255, 0};
  // The rate of 10 a second gives a burst every 100 ms, and the fade of 2 seconds is shorter than
  // the lifetime of 4, so the particle is still alive when it is checked.
  const Bytes file = Emitter({Chunk(0x501, Header_Payload(0x10000, "Fade")), Chunk(0x502, User_Payload(0, "")),
                              Chunk(0x503, Info_V1("", 0.75f, 4.0f, 10.0f, 2.0f, start, end))});
  ParticleEmitterDefClass def;
  ASSERT_EQ(Load(file, def), ParticleEmitterDefClass::LOAD_OK);
  Clock(0, 0);
  ParticleEmitterClass* emitter = ParticleEmitterClass::Create_From_Definition(def);
  // Peek adds no reference, so the buffer may be used only until the emitter is released at the
  // end.
  ParticleBufferClass* b = emitter->Peek_Particle_Buffer();
  ASSERT_NE(b, nullptr);
  emitter->Restart();
  Clock(0, 200);  // one burst, stamped at 100 ms
  emitter->Emit();
  // Moves the time on without another Emit, so the single particle ages from 100 to 1100 ms and no
  // second one joins it.
  Clock(200, 1100);
  b->Update_Bounding_Box();
  b->Evaluate_Properties();
  ASSERT_EQ(b->Get_Particle_Count(), 1u);
  // The property arrays are indexed by slot, not by the order of the live particles, so the slot
  // is looked up instead of assuming 0.
  const unsigned slot = b->Live_Slots()[0];
  // Aged 1000 ms of a 2000 ms fade: half way from red to blue, half way to clear.
  const Vector3 c = b->Peek_Color_Array()->Array[slot];
  EXPECT_NEAR(c.x, 0.5f, 1e-5);
  EXPECT_NEAR(c.z, 0.5f, 1e-5);
  EXPECT_NEAR(b->Peek_Opacity_Array()->Array[slot], 0.5f, 1e-5);
  EXPECT_EQ(b->Peek_Size_Array(), nullptr) << "the start size for every particle";
  EXPECT_EQ(b->Get_Max_Particle_Size(), 0.75f);
  emitter->Release_Ref();
}
