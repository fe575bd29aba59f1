#pragma once
// The client's one place for plugging the engine libraries into each other and into the client.
//
// The engine core, the device layer and the client's interface code reach meshes, shaders, trees,
// animations, particles and sounds only through hook tables and registration calls; nothing fills
// them by itself. Install_Client_Engine_Hooks fills every one of them, in the order the libraries
// build on each other, and fills the client's own mesh tables (render-object functions, client
// meshes, interface meshes, dynamic-window frames and quads) from the real classes.
//
// When to call it: at start-up, before the device is created (the device's creation runs the
// renderers' and presets' creation entries) and before the sound library's Init (which offers its
// player record to whatever registration hook is installed then; installed later, the animated
// sounds of models would stay silent). Remove_Client_Engine_Hooks undoes it in reverse order after
// the device is released; both may be called twice.

void Install_Client_Engine_Hooks();
void Remove_Client_Engine_Hooks();

// The client tables alone (what Install/Remove do last and first): RenderObjMeshHooks,
// ClientMeshHooks, UIMeshHooks, DynaWinFrameHooks and DynaWinQuadHooks.
void Fill_Client_Mesh_Tables();
void Clear_Client_Mesh_Tables();
