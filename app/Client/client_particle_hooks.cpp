/*
 * Lets the client read and replace the colour keys and texture of a particle emitter through plain
 * function pointers, without knowing the emitter's classes. The functions here reach the emitter's
 * buffer through Buffer_Of and do nothing when there is none. The colours travel as one flat list,
 * so a caller can read it, change the values and hand it back.
 */
#include "app/Client/client_particle_hooks.h"

#include <vector>

#include "app/Client/figures/client_mesh_hooks.h"
#include "engine/core/rendobj.h"
#include "engine/models/particles/particle_buffer.h"
#include "engine/models/particles/particle_emitter.h"

namespace {

// The class ID check makes the downcast valid; null or another kind of render object gives null.
ParticleBufferClass* Buffer_Of(RenderObjClass* emitter) {
  if (emitter == nullptr || emitter->Class_ID() != RenderObjClass::CLASSID_PARTICLEEMITTER) return nullptr;
  return static_cast<ParticleEmitterClass*>(emitter)->Peek_Particle_Buffer();
}

// Three keys give five colours: start, random part, then three values. On false the caller's list
// is left untouched.
bool Get_Colors(RenderObjClass* emitter, std::vector<Vector3>& colors) {
  ParticleBufferClass* buffer = Buffer_Of(emitter);
  if (buffer == nullptr) return false;
  ParticleVectorTrack track;
  buffer->Get_Color_Keys(track);
  colors.clear();
  colors.push_back(track.Start);
  colors.push_back(track.Random);
  for (unsigned k = 0; k < track.Key_Count(); ++k) colors.push_back(track.Values[k]);
  return true;
}

// Takes the list in the form Get_Colors gives; the key times stay. A list of another length is not
// this emitter's and changes nothing.
void Set_Colors(RenderObjClass* emitter, const std::vector<Vector3>& colors) {
  ParticleBufferClass* buffer = Buffer_Of(emitter);
  if (buffer == nullptr) return;
  ParticleVectorTrack track;
  // Reading the current track first keeps the key times, which the colour list does not carry.
  buffer->Get_Color_Keys(track);
  if (colors.size() != 2 + size_t(track.Key_Count())) return;
  track.Start = colors[0];
  track.Random = colors[1];
  track.KeyTimes.resize(track.Key_Count());
  track.Values.assign(colors.begin() + 2, colors.end());
  buffer->Set_Color_Keys(track);
}

TextureClass* Peek_Texture(RenderObjClass* emitter) {
  ParticleBufferClass* buffer = Buffer_Of(emitter);
  return buffer ? buffer->Peek_Texture() : nullptr;
}

void Set_Texture(RenderObjClass* emitter, TextureClass* texture) {
  if (ParticleBufferClass* buffer = Buffer_Of(emitter)) buffer->Set_Texture(texture);
}

}  // namespace

void Fill_Client_Emitter_Hooks(ClientMeshHooks& hooks) {
  hooks.Get_Emitter_Colors = Get_Colors;
  hooks.Set_Emitter_Colors = Set_Colors;
  hooks.Peek_Emitter_Texture = Peek_Texture;
  hooks.Set_Emitter_Texture = Set_Texture;
}
