/*
 * The level name goes straight to the current scene manager, with no check here.
 */
#include "scenes/level_loader.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_manager.h"

void LevelLoader::LoadLevel(const std::string& levelName) { av::SceneManager::current().load(levelName); }

AV_REGISTER(LevelLoader, av::operation("LoadLevel", &LevelLoader::LoadLevel))
