#include "engine/render/scene_membership.h"

namespace av::scene_membership {

namespace {
unsigned count = 0;
}

unsigned revision() { return count; }
void changed() { ++count; }

}
