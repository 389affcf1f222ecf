#pragma once
// A skin from the web: the player types the address of an image, a button calls
// skin(), and the image becomes the main texture of this object's own material.
// Nothing is stored; the skin lasts as long as the object. A failure also shows, for
// a few seconds, on the optional label `Aviso` (its object hides itself again).
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/widgets.h"

#include <string>

class URL_texture : public av::Component {
    AV_COMPONENT(URL_texture)
public:
    std::string url;
    av::Ref<av::InputField> inputText;
    av::Ref<av::Text> Aviso; // optional: where a failed skin says so to the player

    // Reads the address typed now and starts a download; each click is a run of its own.
    void skin();

private:
    av::Routine CarregarTextura();
    void avisar(const std::string& texto);
};
