#pragma once
// Counts the times a mesh renderer, mesh filter, camera or light began or stopped
// taking part in its world (enabled on an active object, or no longer so). A renderer
// that keeps lists of them walks the world again only when the count moves.
namespace av::scene_membership {

unsigned revision();
void changed();

}
