/*
 * Walks the three levels of a lab's category tree and looks up entries in its recipe lists.
 * Visibility is decided at the lowest level and passed upwards: a top category asks its
 * categories, which ask their subcategories. Lab_Subcategory turns a path into a record, and
 * Lab_Find_Category turns an ID back into a path.
 */
#include "app/Client/inventory/lab_data.h"

#include <algorithm>

bool Lab_Category_Visible(const MfgSubcategoryRecord* third) {
  // A state of 0 hides the subcategory whatever its value says, so the state is tested first.
  return third != nullptr && third->Visible->Get_State() != 0 && third->Visible->Get();
}

bool Lab_Second_Offers(const MfgCategoryRecord* second) {
  if (second == nullptr) return false;
  for (int k = 0; k < second->Subcategories->Get_Count(); ++k)
    if (Lab_Category_Visible(second->Subcategories->Get_Element(k))) return true;
  return false;
}

bool Lab_Top_Offers(const MfgPrimaryCategoryRecord* top) {
  if (top == nullptr) return false;
  for (int j = 0; j < top->Categories->Get_Count(); ++j)
    if (Lab_Second_Offers(top->Categories->Get_Element(j))) return true;
  return false;
}

LabCategoryArray* Lab_Categories(DeltaContainerClass* lab) { return Find_Delta<LabCategoryArray>(lab, "PrimaryCategories"); }

MfgSubcategoryRecord* Lab_Subcategory(DeltaContainerClass* lab, int32_t top, int32_t second, int32_t third) {
  LabCategoryArray* tops = Lab_Categories(lab);
  // Each step goes on only if the one before gave a record, so a bad index at any level ends as
  // null.
  MfgPrimaryCategoryRecord* t = tops != nullptr ? tops->Get_Element(top) : nullptr;
  MfgCategoryRecord* c = t != nullptr ? t->Categories->Get_Element(second) : nullptr;
  return c != nullptr ? c->Subcategories->Get_Element(third) : nullptr;
}

int32_t Lab_Third_Level_ID(DeltaContainerClass* lab, int32_t top, int32_t second, int32_t third) {
  MfgSubcategoryRecord* s = Lab_Subcategory(lab, top, second, third);
  return s != nullptr ? int32_t(s->ID->Get()) : -1;
}

// Searches in tree order and stops at the first match, hidden subcategories included. A match in
// the third subcategory of the second category under the first top category gives the path 0, 1,
// 2.
bool Lab_Find_Category(DeltaContainerClass* lab, int32_t id, int32_t path[3]) {
  LabCategoryArray* tops = Lab_Categories(lab);
  for (int i = 0; tops != nullptr && i < tops->Get_Count(); ++i) {
    MfgPrimaryCategoryRecord* top = tops->Get_Element(i);
    for (int j = 0; j < top->Categories->Get_Count(); ++j) {
      MfgCategoryRecord* second = top->Categories->Get_Element(j);
      for (int k = 0; k < second->Subcategories->Get_Count(); ++k)
        if (int32_t(second->Subcategories->Get_Element(k)->ID->Get()) == id) {
          path[0] = i;
          path[1] = j;
          path[2] = k;
          return true;
        }
    }
  }
  return false;
}

int Lab_Recipe_Names(DeltaContainerClass* lab, const char* list, std::string* names, int max) {
  auto* recipes = Find_Delta<MfgFormulaArrayClass>(lab, list);
  // A negative max makes this negative too, so the loop does not run and the result is 0.
  const int entries = recipes != nullptr ? std::min(recipes->Get_Count(), max) : 0;
  int count = 0;
  for (; count < entries; ++count) {
    const char* name = recipes->Get_Element(count)->ItemName->Get();
    // Stopping here, rather than skipping the entry, keeps each index in names equal to the
    // position Lab_Recipe takes. If the third of five entries has no name, the result is 2.
    if (name == nullptr || name[0] == '\0') break;
    names[count] = name;
  }
  return count;
}

MfgFormulaRecord* Lab_Recipe(DeltaContainerClass* lab, const char* list, int32_t position) {
  auto* recipes = Find_Delta<MfgFormulaArrayClass>(lab, list);
  return recipes != nullptr ? recipes->Get_Element(position) : nullptr;
}
