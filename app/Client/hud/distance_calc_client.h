#pragma once
// Distances between client objects as the targeting and the HUD read them: between their surfaces
// (bounding spheres of the objects' scale), never below 0.

class ClientObjectClass;

float Get_Object_Distance(ClientObjectClass* a, ClientObjectClass* b);
float Get_Object_Distance_Squared(ClientObjectClass* a, ClientObjectClass* b);
