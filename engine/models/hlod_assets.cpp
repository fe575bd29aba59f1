// The asset manager's loaders of hierarchical models: hierarchy models (0x300) through the asset
// hooks, HLODs (0x700), distance LODs (0x400), collections (0x420) and aggregates (0x600) as default
// loaders of every manager.

#include "engine/core/assetmgr.h"
#include "engine/models/aggregate.h"
#include "engine/models/collect.h"
#include "engine/models/distlod.h"
#include "engine/models/hlod.h"
#include "engine/models/hmdldef.h"

void HLODClass::Install_Asset_Hooks() {
  HierarchyModelDefClass::Install_Asset_Hooks();
  QF3DAssetManager::Add_Default_Loader(&TheHLODLoader);
  QF3DAssetManager::Add_Default_Loader(&TheDistanceLODLoader);
  QF3DAssetManager::Add_Default_Loader(&TheCollectionLoader);
  QF3DAssetManager::Add_Default_Loader(&TheAggregateLoader);
}

void HLODClass::Remove_Asset_Hooks() {
  HierarchyModelDefClass::Remove_Asset_Hooks();
  QF3DAssetManager::Remove_Default_Loader(&TheHLODLoader);
  QF3DAssetManager::Remove_Default_Loader(&TheDistanceLODLoader);
  QF3DAssetManager::Remove_Default_Loader(&TheCollectionLoader);
  QF3DAssetManager::Remove_Default_Loader(&TheAggregateLoader);
}
