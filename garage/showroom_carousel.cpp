/*
 * Builds a ring of hidden copies and moves one visible copy round it. The enable step binds the
 * buttons, the start step fills _myObjects, and each click changes _currentIndex before Select
 * swaps the visible copy. _nextObject remembers what is on show between clicks.
 */
#include "garage/showroom_carousel.h"
#include "engine/core/world.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_manager.h"

void selecao::on_enable()
{
    if (!m_next_bound) {
        _nextButton->on_click.add_listener(*this, "Next", [this] { Next(); });
        m_next_bound = true;
    }
    if (!m_previous_bound) {
        _previousButton->on_click.add_listener(*this, "Previous", [this] { Previous(); });
        m_previous_bound = true;
    }
}

void selecao::start()
{
    // With fewer than two models there is nothing to step between, so no copies are made.
    if (_myPrefabs.size() < 2)
        return;
    av::SceneManager& scenes = av::SceneManager::current();
    for (const av::TemplateRef& model : _myPrefabs) {
        av::GameObject& copy = scenes.instantiate(*model, transform().position(), transform().rotation());
        // Every copy stands at the world origin, turned like the carousel.
        copy.transform.set_position(av::Vec3(0.0f));
        // Each copy starts hidden, so only the one chosen after the loop shows.
        copy.set_active(false);
        _myObjects.emplace_back(copy);
    }
    // _currentIndex is a registered field, so it picks the opening copy and must lie within the
    // ring.
    av::GameObject& first = *_myObjects[_currentIndex];
    // Both references start at the same copy, which gives the first Select something to switch
    // off.
    _nextObject = first;
    _previousObject = first;
    first.set_active(true);
}

void selecao::Next()
{
    const int count = static_cast<int>(_myObjects.size());
    // With three copies, 0 goes to 1, and 2 wraps to 0.
    _currentIndex = _currentIndex < count - 1 ? _currentIndex + 1 : 0;
    Select();
}

void selecao::Previous()
{
    const int count = static_cast<int>(_myObjects.size());
    // With three copies, 0 wraps to 2.
    _currentIndex = _currentIndex > 0 ? _currentIndex - 1 : count - 1;
    Select();
}

// Off before on, so a step from a copy to itself leaves it on.
void selecao::Select()
{
    // Saved first, because the next line overwrites the reference to the copy still on show.
    _previousObject = _nextObject;
    _nextObject = _myObjects[_currentIndex];
    _previousObject->set_active(false);
    _nextObject->set_active(true);
}

AV_REGISTER(selecao, av::field("_myPrefabs", &selecao::_myPrefabs), av::field("_myObjects", &selecao::_myObjects),
            av::field("_currentIndex", &selecao::_currentIndex), av::field("_nextButton", &selecao::_nextButton),
            av::field("_previousButton", &selecao::_previousButton), av::field("_nextObject", &selecao::_nextObject),
            av::field("_previousObject", &selecao::_previousObject))
