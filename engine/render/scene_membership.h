#pragma once
// Counts the times a mesh renderer, mesh filter, camera or light began or stopped
// taking part in its world (enabled on an active object, or no longer so), and keeps
// a log of the latest renderers and filters that did. A renderer that keeps lists of
// them walks the world again only when the count moves, and then only when the log
// cannot tell it what changed.
#include <vector>

namespace av {
class Component;
}

namespace av::scene_membership {

unsigned revision();
// A camera or a light: lists kept of the world are made again.
void changed();
// A mesh renderer or mesh filter that began (taking_part) or stopped taking part.
void changed(const Component& c, bool taking_part);

struct Change {
    const Component* component; // one that stopped taking part may be gone: only compared
    bool taking_part;
};
// Appends the changes after revision `since`, in order; false if the log no longer
// holds them all or one of them was a camera's or a light's.
bool changes_since(unsigned since, std::vector<Change>& out);

}
