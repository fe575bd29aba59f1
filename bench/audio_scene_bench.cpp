// The sound scene's frame update: 1,000 placed 3D sounds (one shared second of a looping mono tone,
// drop-off radius 40) spread over 1,000 x 1,000 units, a listener that walks across them, and the
// audio manager's whole frame step on OpenAL Soft's null output (the scene's culling, then every
// playing sound's own step). The figure is the share of a 16 ms frame ("frame_share").
//
// Peer: the same sounds and the same frame step, with the scene's grid replaced by a plain loop
// that measures every sound against the listener and culls it (the work a scene without cull
// systems does). Both sides move the listener the same way.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/qfaudio.h"
#include "engine/audio/sound3d.h"
#include "engine/audio/sound_buffer.h"
#include "engine/audio/sound_scene.h"
#include "platform/kernel/byte_order.h"
#include "platform/registry/registry.h"

namespace {

constexpr int SOUNDS = 1000;
constexpr float RADIUS = 40.0f;
constexpr float FRAME_MS = 16.0f;

std::string Tone_Wave() {
  const int frames = 22050;
  std::string data(size_t(frames) * 2, '\0');
  for (int i = 0; i < frames; ++i)
    bytes::Put_LE16(&data[size_t(i) * 2], uint16_t(int16_t(8000.0 * std::sin(i * 2.0 * 3.14159265 * 440.0 / 22050.0))));
  std::string w = "RIFF0000WAVEfmt ";
  auto put32 = [&](uint32_t v) { char b[4]; bytes::Put_LE32(b, v); w.append(b, 4); };
  auto put16 = [&](uint16_t v) { char b[2]; bytes::Put_LE16(b, v); w.append(b, 2); };
  put32(16); put16(1); put16(1); put32(22050); put32(44100); put16(2); put16(16);
  w += "data";
  put32(uint32_t(data.size()));
  w += data;
  bytes::Put_LE32(&w[4], uint32_t(w.size() - 8));
  return w;
}

struct World {
  World() {
    folder = (std::filesystem::temp_directory_path() / "tess_audio_scene_bench").string();
    std::filesystem::create_directories(folder);
    plat::Set_Registry_Store_Path(folder + "/registry.ini");
    audio = new QFAudioClass;
    audio->Initialize("Software\\Bench\\Sound");
    const std::string image = Tone_Wave();
    auto* buffer = new SoundBufferClass;
    buffer->Load_From_Memory(reinterpret_cast<const uint8_t*>(image.data()), int(image.size()));
    uint32_t seed = 12345;
    auto next = [&] { seed = seed * 1103515245u + 12345u; return float((seed >> 8) & 0xFFFF) / 65535.0f; };
    for (int i = 0; i < SOUNDS; ++i) {
      auto* s = new Sound3DClass;
      s->Set_Buffer(buffer);
      s->Set_Loop_Count(0);
      s->Set_DropOff_Radius(RADIUS);
      s->Set_Max_Vol_Radius(10.0f);
      s->Set_Position(Vector3(next() * 1000.0f - 500.0f, next() * 1000.0f - 500.0f, 0.0f));
      sounds.push_back(s);
    }
    buffer->Release_Ref();
  }
  ~World() {
    for (Sound3DClass* s : sounds) {
      if (s->Is_In_Scene()) s->Remove_From_Scene();
      s->Stop();
      s->Release_Ref();
    }
    delete audio;
    plat::Set_Registry_Store_Path("");
    std::filesystem::remove_all(folder);
  }
  Matrix3x4 Listener_At(int frame) const {
    Matrix3x4 m;
    const float t = float(frame % 2000) / 2000.0f;
    m.Set_Translation(Vector3(t * 900.0f - 450.0f, 100.0f * std::sin(t * 6.2831853f), 0.0f));
    return m;
  }
  std::string folder;
  QFAudioClass* audio = nullptr;
  std::vector<Sound3DClass*> sounds;
};

template <class Step>
void Timed_Frames(benchmark::State& state, Step step) {
  int frame = 0;
  double seconds = 0.0;
  int64_t frames = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    step(frame++);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++frames;
  }
  state.counters["frame_share"] = frames > 0 ? seconds / double(frames) / (FRAME_MS / 1000.0) : 0.0;
}

void Scene_Frame_Update(benchmark::State& state) {
  World w;
  for (Sound3DClass* s : w.sounds) s->Add_To_Scene(true);
  SoundSceneClass* scene = w.audio->Get_Sound_Scene();
  Timed_Frames(state, [&](int frame) {
    scene->Set_Transform(w.Listener_At(frame));
    w.audio->On_Frame_Update(16);
  });
}

void Plain_Loop_Frame_Update(benchmark::State& state) {
  World w;
  for (Sound3DClass* s : w.sounds) {
    s->Set_Culled(true);
    s->Play(true);
  }
  Timed_Frames(state, [&](int frame) {
    const Matrix3x4 listener = w.Listener_At(frame);
    const Vector3 p = listener.Get_Translation();
    for (Sound3DClass* s : w.sounds) {
      const Vector3 d = s->Get_Position() - p;
      const bool heard = d.x * d.x + d.y * d.y + d.z * d.z <= RADIUS * RADIUS;
      if (heard) s->Set_Listener_Transform(listener);
      s->Set_Culled(!heard);
    }
    w.audio->On_Frame_Update(16);
  });
}

}  // namespace

BENCHMARK(Scene_Frame_Update)->Unit(benchmark::kMicrosecond);
BENCHMARK(Plain_Loop_Frame_Update)->Unit(benchmark::kMicrosecond);
