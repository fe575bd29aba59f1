/*
 * Looks up a category number in a fixed table and returns its display name or icon file. Both
 * public functions go through Find_Category and differ only in the column they return and in their
 * fallback for an unknown number.
 */
#include "app/Client/inventory/manufacturing_category_ui_util.h"

#include "base/report/debug_report.h"

namespace {

// Both strings are literals, so the pointers handed out stay valid for the whole run and callers
// must not free them.
struct CategoryRow {
  int32_t Category;
  const char* Name;
  const char* Icon;
};

// The rows are searched by Category and not by position, so gaps in the numbering do no harm. The
// icon's digits don't follow the category number: 141 has "im_101.tga".
constexpr CategoryRow CATEGORIES[] = {
    {-1, "", "im_default.tga"},
    {100, "Beam Weapon", "im_000.tga"},
    {101, "Projectile Weapon", "im_001.tga"},
    {102, "Missile Launcher", "im_002.tga"},
    {103, "Ammunition", "im_003.tga"},
    {110, "Device", "im_010.tga"},
    {111, "Drone", "im_011.tga"},
    {120, "Reactor", "im_020.tga"},
    {121, "Engine", "im_021.tga"},
    {122, "Shield", "im_022.tga"},
    {130, "Consumable", "im_03.tga"},
    {140, "Software", "im_100.tga"},
    {141, "Electronic Item", "im_101.tga"},
    {142, "Computer", "im_102.tga"},
    {150, "Power Converter", "im_110.tga"},
    {151, "Power Coupling", "im_111.tga"},
    {152, "Power Core", "im_112.tga"},
    {153, "Power Generator", "im_113.tga"},
    {160, "Casing", "im_120.tga"},
    {161, "Engine Frame", "im_121.tga"},
    {162, "Drone Frame", "im_122.tga"},
    {163, "Mount", "im_123.tga"},
    {170, "Firing Mechanism", "im_130.tga"},
    {171, "Ammunition Feeder", "im_131.tga"},
    {172, "Beam Optic", "im_132.tga"},
    {173, "Weapon Barrel", "im_133.tga"},
    {180, "Ammunition Slug", "im_140.tga"},
    {181, "Warhead", "im_141.tga"},
    {182, "Propellant", "im_142.tga"},
    {183, "Shell Casing", "im_143.tga"},
    {200, "Optic Gem", "im_03.tga"},
    {201, "Metal", "im_03.tga"},
    {202, "Conductor", "im_03.tga"},
    {203, "Alloy", "im_03.tga"},
    {204, "Radioactive", "im_03.tga"},
    {205, "Catalyst", "im_03.tga"},
    {206, "Hydrocarbon", "im_03.tga"},
    {207, "Silicate", "im_03.tga"},
    {208, "Magnetic", "im_03.tga"},
    {209, "Gemstone", "im_03.tga"},
    {210, "Gas", "im_03.tga"},
    {211, "Core Metal", "im_03.tga"},
};

// A linear search in which the first match wins, so a number entered twice would hide its later
// row. A miss is reported here, once for each lookup, and the callers turn the null into their
// fallback.
const CategoryRow* Find_Category(int32_t category) {
  for (const CategoryRow& row : CATEGORIES)
    if (row.Category == category) return &row;
  G_Assert_Failed("0", TESS_SOURCE_NAME, __LINE__);
  return nullptr;
}

}  // namespace

const char* Get_Manufacturing_Category_Name(int32_t category) {
  const CategoryRow* row = Find_Category(category);
  return row != nullptr ? row->Name : "";
}

// The fallback is the same file that row -1 names; the two should be changed together.
const char* Get_Manufacturing_Category_Icon(int32_t category) {
  const CategoryRow* row = Find_Category(category);
  return row != nullptr ? row->Icon : "im_default.tga";
}
