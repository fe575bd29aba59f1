#pragma once
// Reading a manufacturing lab's replicated data as the terminal screens read it: the category tree
// ("PrimaryCategories": top categories, their categories, their visible subcategories with IDs), the
// recipe lists ("KnownFormula", "PreviousAttempts") up to their first unnamed entry. Everything comes
// from the server; positions out of range, members of another type and a missing lab give nothing.

#include <cstdint>
#include <string>

#include "app/shared/auxdata/object_trees.h"

using LabCategoryArray = DeltaItemArrayClass<MfgPrimaryCategoryRecord>;

bool Lab_Category_Visible(const MfgSubcategoryRecord* third);
// A category offers something when one of its subcategories is visible; a top category when one of its
// categories does.
bool Lab_Second_Offers(const MfgCategoryRecord* second);
bool Lab_Top_Offers(const MfgPrimaryCategoryRecord* top);
LabCategoryArray* Lab_Categories(DeltaContainerClass* lab);
// The subcategory at a path (null when any step is out of range) and its ID (-1 without one).
MfgSubcategoryRecord* Lab_Subcategory(DeltaContainerClass* lab, int32_t top, int32_t second, int32_t third);
int32_t Lab_Third_Level_ID(DeltaContainerClass* lab, int32_t top, int32_t second, int32_t third);
// The path of the subcategory with that ID; false (path untouched) when none has it.
bool Lab_Find_Category(DeltaContainerClass* lab, int32_t id, int32_t path[3]);
// The names of a recipe list up to its first empty name, at most max; the count copied.
int Lab_Recipe_Names(DeltaContainerClass* lab, const char* list, std::string* names, int max);
// The entry of a recipe list at a position, or null.
MfgFormulaRecord* Lab_Recipe(DeltaContainerClass* lab, const char* list, int32_t position);
