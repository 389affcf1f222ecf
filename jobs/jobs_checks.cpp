// The jobs' content checks for `avenida check`: references that the jobs and zones
// use but the scene leaves out, and zones that can never report an entry. At run
// time each one stops a click, an event or every tick at that step.
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/content_checks.h"
#include "jobs/contador.h"
#include "jobs/contagem.h"
#include "jobs/distancia.h"
#include "jobs/trabalho.h"
#include "jobs/trigger.h"

#include <string>

namespace {

// Trigger events reach the trigger collider's own object, and the object of the
// body that a collider below it belongs to.
bool has_trigger_volume(const av::GameObject& o)
{
    // One collider that reports to `o` is enough, so a trigger that reports elsewhere does not end
    // the search.
    for (auto* c : o.get_components_in_children<av::Collider>(true)) {
        if (!c->is_trigger())
            continue;
        if (&c->game_object() == &o)
            return true;
        // For a trigger on a child, the body decides: with the Rigidbody on `o` the volume counts,
        // with it on another object the loop tries the next collider.
        auto* body = c->game_object().get_component_in_parent<av::Rigidbody>();
        if (body && &body->game_object() == &o)
            return true;
    }
    return false;
}

// A template because the references checked here differ in type: objects, a text and an image. It
// only needs `ref` to convert to bool, and it warns without stopping, so one object can collect
// several warnings.
template <class Ref> void require(av::ContentCheck& check, const av::GameObject& o, const char* field, const Ref& ref,
                                  const char* why)
{
    if (!ref)
        check.warn(o, std::string(field) + " is not set: " + why);
}

// Looks at each object with a Trabalho and names every missing reference separately.
void jobs(av::ContentCheck& check)
{
    check.for_each_object([&](av::GameObject& o) {
        auto* t = o.get_component<Trabalho>();
        if (!t)
            return;
        // Pairs each field's name with a pointer to the reference, so the loop below reads the
        // component itself rather than copies. Carga1 is left out because no operation uses it. A
        // new reference used by an operation needs a row here.
        const std::pair<const char*, const av::Ref<av::GameObject>*> fields[] = {
            {"Carretinha", &t->Carretinha},       {"Mochila", &t->Mochila},
            {"CarroCorreios", &t->CarroCorreios}, {"MotoEntrega", &t->MotoEntrega},
            {"PointCorreios", &t->PointCorreios}, {"PointEntregador", &t->PointEntregador},
            {"PointCarretinha1", &t->PointCarretinha1}, {"PointCarretinha2", &t->PointCarretinha2},
            {"PointCarretinha3", &t->PointCarretinha3}, {"PointCarretinha4", &t->PointCarretinha4},
            {"Carga2", &t->Carga2}, {"Carga3", &t->Carga3}, {"Carga4", &t->Carga4},
            {"Carga5", &t->Carga5}, {"Carga6", &t->Carga6}, {"EstacioneVeiculo", &t->EstacioneVeiculo},
        };
        // The completions call `pay` after their last switch, so a missing object there means no
        // money.
        for (auto& [name, ref] : fields)
            require(check, o, name, *ref, "the operations that use it stop there, before paying");
    });
}

// The four kinds are tested independently: an object that carries several of them gets the
// warnings of each. The texts depend on the order of the statements in those components, so
// reordering a tick or a start step can make a warning untrue.
void zones(av::ContentCheck& check)
{
    check.for_each_object([&](av::GameObject& o) {
        if (auto* t = o.get_component<Trigger>()) {
            require(check, o, "Objeto", t->Objeto, "every entry and leave stops");
            if (!has_trigger_volume(o))
                check.warn(o, "has a Trigger but no trigger collider: nothing ever enters");
        }
        if (auto* d = o.get_component<Distancia>()) {
            // PontoB is read first, for the distance, and Botao only after the log line, hence the
            // two different consequences.
            require(check, o, "PontoB", d->PontoB, "the frame tick stops before measuring");
            require(check, o, "Botao", d->Botao, "the frame tick stops after logging");
        }
        // The tick shows the button before it writes the label: without Botao the label is not
        // reached either, while without TextoContador the button still appears.
        if (auto* c = o.get_component<Contagem>()) {
            require(check, o, "Botao", c->Botao, "the count runs out but nothing is shown");
            require(check, o, "TextoContador", c->TextoContador, "the label is never written");
        }
        if (auto* k = o.get_component<CONTADOR>()) {
            require(check, o, "_Imagem", k->_Imagem, "the start stops at once and the checkpoint never fires");
            // The clip is tested only after the wait, when the image has been hidden again and
            // just before the destroy call, so the object stays.
            if (!k->AudioImagem)
                check.warn(o, "AudioImagem is not set: the checkpoint shows its image but is never removed");
            // The start step uses the image first, then the audio source, then gathers the
            // colliders.
            if (!o.get_component<av::AudioSource>())
                check.warn(o, "has no AudioSource: the start stops before collecting the colliders");
            if (!has_trigger_volume(o))
                check.warn(o, "has a CONTADOR but no trigger collider: nothing ever enters");
        }
    });
}

}

AV_CONTENT_CHECK(jobs_trabalho, jobs)
AV_CONTENT_CHECK(jobs_zones, zones)
