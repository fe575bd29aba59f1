#pragma once
// The particle entries of the client mesh hooks, over the engine's particle emitters: the colour
// keys of an emitter's buffer (start colour, random part, then every key value) and its texture.

struct ClientMeshHooks;

// Fills the emitter entries of the hooks (the other entries are left as they are).
void Fill_Client_Emitter_Hooks(ClientMeshHooks& hooks);
