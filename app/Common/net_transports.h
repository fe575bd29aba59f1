#pragma once
// Plugs the transports and wrappers into the connection factory (ConnectionFactoryHooks): TCP
// connections, the packet log of "-NET_DEBUG", the statistics of "-PACKET_STATS" and the local listener
// registry. The UDP slot is left as it was. Called once by the program's start-up; tests swap the
// hooks with Set_Connection_Factory_Hooks.

void Install_Network_Transports();
