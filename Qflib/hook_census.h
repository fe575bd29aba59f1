#pragma once
// The census of hook slots.
//
// A hook slot is a function pointer (or a registration) through which a lower library reaches a
// higher one: an entry of a hook table such as DX8Hooks, or a pointer behind a setter. Each library
// that declares slots lists every one of them in one table of HookSlot records: the slot's name, a
// query of its current value, and what it needs. Every entry of every hook table is listed, also of
// the tables whose empty entries fall back on the module's own step (they are never empty). A single
// setter whose null puts back a built-in step (the Direct3D factory, the texture lookup, message
// boxes, the browser launch, the text sounds, font pictures, and the clocks and sources that tests
// replace) is not a slot: nothing can leave it empty.
//
// Needs:
//   Client    the client's install (Install_Client_Engine_Hooks, app/Client/client_hooks) fills it;
//   StartUp   the program's start-up fills it after that install: the input layer, the engine's Init,
//             the sound library, the asset manager, or the program's own start-up steps;
//   Platform  stays empty: the platform part it would reach does not exist here (the embedded
//             browser); where the slot is declared a comment names the part;
//   Running   filled only while its feature runs (movie capture), empty otherwise.
//
// The client's hook module gathers the tables of every library in build order and checks them: after
// its install every Client slot must be filled, after the program's start-up every Client and
// StartUp slot; each one left empty is reported by name.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

enum class HookNeed : uint8_t { Client, StartUp, Platform, Running };

struct HookSlot {
  const char* Name = nullptr;
  uintptr_t (*Peek)() = nullptr;  // the slot's value, 0 when it is empty
  HookNeed Need = HookNeed::Client;
};

using HookSlotTable = std::span<const HookSlot>;

// The value of a function pointer as a number (0 for null).
template <class Function>
constexpr uintptr_t Hook_Value(Function function) {
  static_assert(sizeof(Function) == sizeof(uintptr_t));
  return std::bit_cast<uintptr_t>(function);
}

// A slot reached by an expression: TESS_HOOK_SLOT("DX8Hooks.Apply_Shader", DX8Hooks.Apply_Shader, Client).
#define TESS_HOOK_SLOT(name, expression, need) \
  HookSlot { name, [] { return Hook_Value(expression); }, HookNeed::need }
// A member of a hook table, named "<table type>::<member>".
#define TESS_HOOK_MEMBER(Table, object, member, need) TESS_HOOK_SLOT(#Table "::" #member, (object).member, need)

// Tables of the members of one hook struct, joined into a library's table. Every_Member_Listed holds
// when the list has as many entries as the struct (made only of function pointers) has members.
template <class Table, size_t N>
constexpr bool Every_Member_Listed(const std::array<HookSlot, N>&) {
  return sizeof(Table) == N * sizeof(void (*)());
}

template <size_t... N>
constexpr std::array<HookSlot, (N + ... + 0)> Join_Hook_Slots(const std::array<HookSlot, N>&... parts) {
  std::array<HookSlot, (N + ... + 0)> all{};
  size_t at = 0;
  auto append = [&](const auto& part) {
    for (const HookSlot& slot : part) all[at++] = slot;
  };
  (append(parts), ...);
  return all;
}

// The names of the slots that are empty though their need asks for them: Client slots always, StartUp
// slots too when after_start_up is set. In table order.
std::vector<const char*> Empty_Required_Hook_Slots(std::span<const HookSlotTable> tables, bool after_start_up);

// Reports each of those through the program's failure report ("hook slot left empty: <name>") and
// answers whether there was none.
bool Report_Empty_Hook_Slots(std::span<const HookSlotTable> tables, bool after_start_up);

// The base library's own slots (the message pump step).
HookSlotTable Base_Library_Hook_Slots();
