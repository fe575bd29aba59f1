#pragma once
// The start-up step "group, trade and job windows": the space client's link of the group, trade and job
// windows (the session's group record, objects, target finder, money and trade offer, the inventory
// panels, the credit popup and the PDA page), and the windows' hooks.

void Install_Group_Windows();
void Remove_Group_Windows();
