#pragma once
// The manufacturing categories that items carry as their subcategory: each category's display name and
// the name of its icon texture. Category -1 is "no category" (empty name, "im_default.tga"); a number
// outside the table is reported and gives the same.
//
//   100-103 weapons and ammunition, 110-111 devices, 120-122 reactor, engine, shield, 130 consumable,
//   140-183 components, 200-211 raw materials (their icon, like the consumable's, is "im_03.tga")

#include <cstdint>

const char* Get_Manufacturing_Category_Name(int32_t category);
const char* Get_Manufacturing_Category_Icon(int32_t category);
