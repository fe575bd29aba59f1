#pragma once
// Plugs the transports and wrappers into the connection factory (ConnectionFactoryHooks): TCP
// connections, the packet log of "-NET_DEBUG", the statistics of "-PACKET_STATS" and the local listener
// registry. The UDP slot is left as it was. One step of the client's hook installation
// (Install_Client_Engine_Hooks); tests swap the hooks with Set_Connection_Factory_Hooks after it.

void Install_Network_Transports();
