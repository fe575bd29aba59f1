#pragma once
// The client's one place for plugging the libraries into each other and into the client.
//
// The device layer, the engine core, the audio library, the kernel and the client's interface code
// reach what is built above them only through hook slots (Qflib/hook_census.h); nothing fills them by
// itself. Install_Client_Engine_Hooks runs one ordered list of install steps, in the order the
// libraries build on each other, and with it every slot whose need is "Client" is filled;
// Remove_Client_Engine_Hooks runs the same list backwards. Both may be called twice.
//
// When to call it: at start-up, before the asset manager and the device are created (the device's
// creation runs the renderers' and presets' creation entries) and before the sound library's Init
// (which offers its player record to whatever registration hook is installed then; installed later,
// the animated sounds of models would stay silent). Remove after the device is released.
//
// The start-up check: after the program's start-up (input, engine, sound library, asset manager and the
// program's own steps), Check_Client_Hook_Slots(true) reports every slot left empty that is required
// by name; right after the install, Check_Client_Hook_Slots(false) checks the "Client" slots alone.

#include <span>
#include <vector>

#include "Qflib/hook_census.h"

struct SessionAreas;

void Install_Client_Engine_Hooks();
void Remove_Client_Engine_Hooks();

// The client tables alone (one of the install steps): RenderObjMeshHooks, ClientMeshHooks, UIMeshHooks,
// DynaWinFrameHooks and DynaWinQuadHooks.
void Fill_Client_Mesh_Tables();
void Clear_Client_Mesh_Tables();

// The audio library's view of render objects (sounds attached to objects and bones) and of the engine's
// frame step (one of the install steps).
void Install_Client_Audio_Hooks();
void Remove_Client_Audio_Hooks();

// The world scene's effects for the ship helpers (stopping a listed effect) (one of the install steps).
void Install_Effect_Hooks();
void Remove_Effect_Hooks();
// The game areas of the program (views and cameras, HUD, chat and social windows, scripted movies, sector
// sound, developer tools), which every game session of the program is made with.
const SessionAreas& Program_Session_Areas();

// One install step: what it fills, and how it is undone.
struct ClientHookStep {
  const char* Name;
  void (*Install)();
  void (*Remove)();
};
// The steps in install order.
std::span<const ClientHookStep> Client_Hook_Steps();

// The slot tables of every library the client builds on, in build order, and the client's own.
std::span<const HookSlotTable> Client_Hook_Slot_Tables();
// The client library's own slots.
HookSlotTable Client_Library_Hook_Slots();
// The required slots left empty, by name (after_start_up: "StartUp" slots count too).
std::vector<const char*> Empty_Client_Hook_Slots(bool after_start_up);
// Reports each of them through the failure report and answers whether there was none.
bool Check_Client_Hook_Slots(bool after_start_up);
