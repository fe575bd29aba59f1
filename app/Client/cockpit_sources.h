#pragma once
// The start-up step "cockpit sources": the target display's resource list over the inventory's item
// records, and the player's skill levels, filled into the cockpit hooks.

void Install_Cockpit_Sources();
void Remove_Cockpit_Sources();
