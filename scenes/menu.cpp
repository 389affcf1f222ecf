/*
 * The button's value goes unchanged to the current scene manager.
 */
#include "scenes/menu.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_manager.h"

void Menu::ChangeScene(const std::string& value) { av::SceneManager::current().load(value); }

AV_REGISTER(Menu, av::operation("ChangeScene", &Menu::ChangeScene))
