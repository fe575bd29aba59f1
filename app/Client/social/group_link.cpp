/*
 * Holds the program-wide hook table and makes session links through it. The hook must be set
 * before Make_Group_Link is called, which otherwise returns null.
 */
#include "app/Client/social/group_link.h"

#include <array>

namespace {

GroupLinkHooks& Table() {
  static GroupLinkHooks hooks;
  return hooks;
}

constexpr std::array SLOTS = {
    TESS_HOOK_MEMBER(GroupLinkHooks, Get_Group_Link_Hooks(), Make_Link, Client),
};
static_assert(Every_Member_Listed<GroupLinkHooks>(SLOTS));

}  // namespace

// Returns the replaced table, so a caller can put it back afterwards.
GroupLinkHooks Set_Group_Link_Hooks(const GroupLinkHooks& hooks) {
  const GroupLinkHooks previous = Table();
  Table() = hooks;
  return previous;
}

const GroupLinkHooks& Get_Group_Link_Hooks() { return Table(); }

std::unique_ptr<GroupSessionLink> Make_Group_Link(void* client) {
  if (Table().Make_Link == nullptr || client == nullptr) return nullptr;
  return std::unique_ptr<GroupSessionLink>(Table().Make_Link(client));
}

HookSlotTable Group_Link_Hook_Slots() { return SLOTS; }
