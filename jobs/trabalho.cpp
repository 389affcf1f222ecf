/*
 * Runs the jobs purely by switching scene objects on and off and adding a reward to the shared
 * balance. A start operation switches on a job's objects and its destination point; the matching
 * completion switches them off and then pays. The trailer starts also depend on the parked flag,
 * which trailer completions clear and the tick sets again. No record of the running job is kept
 * here: other code, such as the job hint, tells it from the points' active flags.
 */
#include "jobs/trabalho.h"
#include "engine/scene/registry.h"
#include "progress/data_game.h"

namespace {

void on(const av::Ref<av::GameObject>& object) { object->set_active(true); }
void off(const av::Ref<av::GameObject>& object) { object->set_active(false); }
// Adds to a static balance that belongs to DataGame, not to this component: with 100 there and a
// reward of 50 it becomes 150.
void pay(float amount) { DataGame::Result = DataGame::Result + amount; }

}

// Every frame, so the flag is 1 at any click except right after a trailer
// completion, until this component's next tick.
void Trabalho::update() { CarroEstacionado = 1.0f; }

// Sets the same value as the tick, so a click takes effect without waiting for the next frame.
void Trabalho::VeiculoEstacionado() { CarroEstacionado = 1.0f; }

// Neither reads the parked flag nor touches the parking prompt, unlike the trailer starts.
void Trabalho::EntregaCarroCorreiosV()
{
    on(CarroCorreios);
    on(PointCorreios);
}

// Clears a parking prompt that a refused trailer start may have left on, but does not ask for a
// parked car itself.
void Trabalho::EntregaEntregadorV()
{
    off(EstacioneVeiculo);
    on(Mochila);
    on(MotoEntrega);
    on(PointEntregador);
    on(Carga2);
}

// The trailer starts: while the flag is 0 they only ask the player to park.
void Trabalho::EntregaCarretinha1V()
{
    // Returns before any job object changes, so a refused start leaves only the prompt on and the
    // route does not count as running.
    if (CarroEstacionado == 0.0f) {
        on(EstacioneVeiculo);
        return;
    }
    // Takes away the prompt of an earlier refused click. The trailer is shared by the four routes;
    // the point and the cargo are what tell this one apart.
    off(EstacioneVeiculo);
    on(Carretinha);
    on(PointCarretinha1);
    on(Carga3);
}

// Same steps as route 1, with Carga4 as the cargo. The cargo numbers run two ahead of the route
// numbers: route 1 uses Carga3 and route 4 uses Carga6.
void Trabalho::EntregaCarretinha2V()
{
    if (CarroEstacionado == 0.0f) {
        on(EstacioneVeiculo);
        return;
    }
    off(EstacioneVeiculo);
    on(Carretinha);
    on(PointCarretinha2);
    on(Carga4);
}

void Trabalho::EntregaCarretinha3V()
{
    if (CarroEstacionado == 0.0f) {
        on(EstacioneVeiculo);
        return;
    }
    off(EstacioneVeiculo);
    on(Carretinha);
    on(PointCarretinha3);
    on(Carga5);
}

void Trabalho::EntregaCarretinha4V()
{
    if (CarroEstacionado == 0.0f) {
        on(EstacioneVeiculo);
        return;
    }
    off(EstacioneVeiculo);
    on(Carretinha);
    on(PointCarretinha4);
    on(Carga6);
}

// The completions pay whether or not their job was started.
void Trabalho::EntregarCarroCorreiosV()
{
    // Payment comes last in each completion, so a switch that fails on a missing object stops the
    // operation before the balance changes.
    off(CarroCorreios);
    off(PointCorreios);
    pay(ValorCorreios);
}

// Carga2 stays on: the delivery man keeps his cargo.
void Trabalho::EntregarEntregadorV()
{
    off(Mochila);
    off(MotoEntrega);
    off(PointEntregador);
    pay(ValorEntregador);
}

void Trabalho::EntregarCarretinha1V()
{
    // Switches off the trailer that all four routes use, whichever of them had put it on.
    off(Carretinha);
    off(PointCarretinha1);
    off(Carga3);
    pay(ValorCarretinha1);
    // Makes a trailer start clicked before the next tick show the parking prompt instead of
    // starting. Mail and delivery completions leave the flag alone.
    CarroEstacionado = 0.0f;
}

void Trabalho::EntregarCarretinha2V()
{
    off(Carretinha);
    off(PointCarretinha2);
    off(Carga4);
    pay(ValorCarretinha2);
    CarroEstacionado = 0.0f;
}

// Routes 3 and 4 switch their cargo off before their point.
void Trabalho::EntregarCarretinha3V()
{
    off(Carretinha);
    off(Carga5);
    off(PointCarretinha3);
    pay(ValorCarretinha3);
    CarroEstacionado = 0.0f;
}

void Trabalho::EntregarCarretinha4V()
{
    off(Carretinha);
    off(Carga6);
    off(PointCarretinha4);
    pay(ValorCarretinha4);
    CarroEstacionado = 0.0f;
}

// The registered names are strings written apart from the members, so renaming a member does not
// rename what is looked up by name.
AV_REGISTER(Trabalho, av::field("Carretinha", &Trabalho::Carretinha), av::field("Mochila", &Trabalho::Mochila),
            av::field("CarroCorreios", &Trabalho::CarroCorreios), av::field("MotoEntrega", &Trabalho::MotoEntrega),
            av::field("PointCorreios", &Trabalho::PointCorreios),
            av::field("PointEntregador", &Trabalho::PointEntregador),
            av::field("PointCarretinha1", &Trabalho::PointCarretinha1),
            av::field("PointCarretinha2", &Trabalho::PointCarretinha2),
            av::field("PointCarretinha3", &Trabalho::PointCarretinha3),
            av::field("PointCarretinha4", &Trabalho::PointCarretinha4), av::field("Carga1", &Trabalho::Carga1),
            av::field("Carga2", &Trabalho::Carga2), av::field("Carga3", &Trabalho::Carga3),
            av::field("Carga4", &Trabalho::Carga4), av::field("Carga5", &Trabalho::Carga5),
            av::field("Carga6", &Trabalho::Carga6), av::field("ValorCorreios", &Trabalho::ValorCorreios),
            av::field("ValorEntregador", &Trabalho::ValorEntregador),
            av::field("ValorCarretinha1", &Trabalho::ValorCarretinha1),
            av::field("ValorCarretinha2", &Trabalho::ValorCarretinha2),
            av::field("ValorCarretinha3", &Trabalho::ValorCarretinha3),
            av::field("ValorCarretinha4", &Trabalho::ValorCarretinha4),
            av::field("CarroEstacionado", &Trabalho::CarroEstacionado),
            av::field("EstacioneVeiculo", &Trabalho::EstacioneVeiculo),
            av::operation("VeiculoEstacionado", &Trabalho::VeiculoEstacionado),
            av::operation("EntregaCarroCorreiosV", &Trabalho::EntregaCarroCorreiosV),
            av::operation("EntregaEntregadorV", &Trabalho::EntregaEntregadorV),
            av::operation("EntregaCarretinha1V", &Trabalho::EntregaCarretinha1V),
            av::operation("EntregaCarretinha2V", &Trabalho::EntregaCarretinha2V),
            av::operation("EntregaCarretinha3V", &Trabalho::EntregaCarretinha3V),
            av::operation("EntregaCarretinha4V", &Trabalho::EntregaCarretinha4V),
            av::operation("EntregarCarroCorreiosV", &Trabalho::EntregarCarroCorreiosV),
            av::operation("EntregarEntregadorV", &Trabalho::EntregarEntregadorV),
            av::operation("EntregarCarretinha1V", &Trabalho::EntregarCarretinha1V),
            av::operation("EntregarCarretinha2V", &Trabalho::EntregarCarretinha2V),
            av::operation("EntregarCarretinha3V", &Trabalho::EntregarCarretinha3V),
            av::operation("EntregarCarretinha4V", &Trabalho::EntregarCarretinha4V))
