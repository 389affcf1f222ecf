#pragma once
// The quality buttons: each operation chooses one of the three quality levels, with
// its costly changes applied at once, and remembers it for the next runs.
#include "engine/core/object.h"

class Graficos : public av::Component {
    AV_COMPONENT(Graficos)
public:
    void Low();
    void Medium();
    void High();
};
