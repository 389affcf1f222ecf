/*
 * Passes the address on to the platform's browser call and keeps no state.
 */
#include "scenes/open_browser.h"
#include "engine/platform/browser.h"
#include "engine/scene/registry.h"

void OpenBrowser::OpenHTML(const std::string& url) { av::browser::open(url); }

AV_REGISTER(OpenBrowser, av::operation("OpenHTML", &OpenBrowser::OpenHTML))
