#pragma once
// The showroom carousel: one copy of each model template, one copy on show at a
// time, and two buttons that step forward and back around the ring of copies. It
// only shows things; nothing reads its state.
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/scene/template.h"
#include "engine/ui/widgets.h"

#include <vector>

class selecao : public av::Component {
    AV_COMPONENT(selecao)
public:
    std::vector<av::TemplateRef> _myPrefabs;      // the models, in display order
    av::Array<av::Ref<av::GameObject>> _myObjects; // their copies, made by the start step
    int _currentIndex = 0;                        // the copy on show
    av::Ref<av::Button> _nextButton;
    av::Ref<av::Button> _previousButton;
    av::Ref<av::GameObject> _nextObject;          // the copy on show
    av::Ref<av::GameObject> _previousObject;      // the copy on show before the last step

    void on_enable() override;
    void start() override;

private:
    void Next();
    void Previous();
    void Select();

    // Each button is bound once: enabling the carousel again adds no second
    // listener, which would make one click move two places.
    bool m_next_bound = false;
    bool m_previous_bound = false;
};
