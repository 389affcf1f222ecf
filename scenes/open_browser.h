#pragma once
// The click target of link buttons: opens the web address that the button's binding
// names in the desktop's browser, and the game keeps running.
#include "engine/core/object.h"

#include <string>

class OpenBrowser : public av::Component {
    AV_COMPONENT(OpenBrowser)
public:
    // The address goes to the browser unchanged; the platform refuses (and logs) one
    // that it cannot pass safely, such as one that starts with "-".
    void OpenHTML(const std::string& url);
};
