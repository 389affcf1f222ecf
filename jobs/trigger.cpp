/*
 * Each trigger event writes the object's active state directly; no count of colliders is kept.
 */
#include "jobs/trigger.h"
#include "engine/scene/registry.h"

void Trigger::on_trigger_enter(av::Collider&) { Objeto->set_active(true); }

void Trigger::on_trigger_exit(av::Collider&) { Objeto->set_active(false); }

AV_REGISTER(Trigger, av::field("Objeto", &Trigger::Objeto))
