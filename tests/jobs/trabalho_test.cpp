/*
 * Clicks a button bound by name to each Trabalho operation and compares the objects' active flags,
 * DataGame::Result and CarroEstacionado with what the tables say. One table ties field names to
 * members, so that a test can empty a reference by name; the other lists each operation's switches
 * in order and its payment. The first two tests run through that whole table, the rest follow
 * sequences of clicks and frame ticks. CarroEstacionado decides whether a trailer route may start:
 * a completion clears it and a frame tick or VeiculoEstacionado sets it, so the place of tick() in
 * a sequence matters.
 */
#include "engine/ui/widgets.h"
#include "jobs/trabalho.h"
#include "progress/data_game.h"
#include "tests/support/world_fixture.h"

#include <map>
#include <string>
#include <vector>

using namespace av;
using namespace av::test;

namespace {

using Field = Ref<GameObject> Trabalho::*;

// Pairs a field's name, which is also the name of the object made for it, with the pointer to the
// member, so one loop can fill every field or find one by its name.
struct ObjectField {
    const char* name;
    Field member;
};

const std::vector<ObjectField> object_fields{
    {"Carretinha", &Trabalho::Carretinha},           {"Mochila", &Trabalho::Mochila},
    {"CarroCorreios", &Trabalho::CarroCorreios},     {"MotoEntrega", &Trabalho::MotoEntrega},
    {"PointCorreios", &Trabalho::PointCorreios},     {"PointEntregador", &Trabalho::PointEntregador},
    {"PointCarretinha1", &Trabalho::PointCarretinha1}, {"PointCarretinha2", &Trabalho::PointCarretinha2},
    {"PointCarretinha3", &Trabalho::PointCarretinha3}, {"PointCarretinha4", &Trabalho::PointCarretinha4},
    {"Carga1", &Trabalho::Carga1},                   {"Carga2", &Trabalho::Carga2},
    {"Carga3", &Trabalho::Carga3},                   {"Carga4", &Trabalho::Carga4},
    {"Carga5", &Trabalho::Carga5},                   {"Carga6", &Trabalho::Carga6},
    {"EstacioneVeiculo", &Trabalho::EstacioneVeiculo},
};

// An operation's switches in their order, and what it pays.
struct Step {
    const char* object;
    bool on;
};
struct JobCase {
    const char* operation;
    std::vector<Step> steps;
    float paid = 0.0f;        // added to Result after the steps
    // True when the operation also sets CarroEstacionado back to 0.
    bool clears_parked = false;
};

// The payments are distinct so that a wrong one shows.
constexpr float correios = 120.0f, entregador = 75.5f, c1 = 1000.0f, c2 = 2000.0f, c3 = 3000.0f, c4 = 4000.0f;

// The order of the steps is part of what is tested, and it is not uniform: completions 1 and 2
// hide the point before the load, 3 and 4 the load before the point. The last step tells a start
// from a completion, so a start has to end with a switch to on.
const std::vector<JobCase> job_cases{
    {"EntregaCarroCorreiosV", {{"CarroCorreios", true}, {"PointCorreios", true}}},
    {"EntregaEntregadorV",
     {{"EstacioneVeiculo", false}, {"Mochila", true}, {"MotoEntrega", true}, {"PointEntregador", true}, {"Carga2", true}}},
    {"EntregaCarretinha1V", {{"EstacioneVeiculo", false}, {"Carretinha", true}, {"PointCarretinha1", true}, {"Carga3", true}}},
    {"EntregaCarretinha2V", {{"EstacioneVeiculo", false}, {"Carretinha", true}, {"PointCarretinha2", true}, {"Carga4", true}}},
    {"EntregaCarretinha3V", {{"EstacioneVeiculo", false}, {"Carretinha", true}, {"PointCarretinha3", true}, {"Carga5", true}}},
    {"EntregaCarretinha4V", {{"EstacioneVeiculo", false}, {"Carretinha", true}, {"PointCarretinha4", true}, {"Carga6", true}}},
    {"EntregarCarroCorreiosV", {{"CarroCorreios", false}, {"PointCorreios", false}}, correios},
    {"EntregarEntregadorV", {{"Mochila", false}, {"MotoEntrega", false}, {"PointEntregador", false}}, entregador},
    {"EntregarCarretinha1V", {{"Carretinha", false}, {"PointCarretinha1", false}, {"Carga3", false}}, c1, true},
    {"EntregarCarretinha2V", {{"Carretinha", false}, {"PointCarretinha2", false}, {"Carga4", false}}, c2, true},
    {"EntregarCarretinha3V", {{"Carretinha", false}, {"Carga5", false}, {"PointCarretinha3", false}}, c3, true},
    {"EntregarCarretinha4V", {{"Carretinha", false}, {"Carga6", false}, {"PointCarretinha4", false}}, c4, true},
};

class TrabalhoTest : public WorldTest {
protected:
    GameObject& root = make("Cidade");
    Trabalho& jobs = root.add_component<Trabalho>();
    GameObject& hud = make("Botao", &root);
    Button& button = hud.add_component<Button>();
    std::map<std::string, GameObject*> objects;

    TrabalhoTest()
    {
        // Result is static and outlives the fixture, so a payment from an earlier test would
        // otherwise carry over.
        DataGame::Result = 0.0f;
        for (auto& f : object_fields) {
            GameObject& o = make(f.name, &root);
            objects[f.name] = &o;
            (jobs.*f.member).reset(&o);
        }
        jobs.ValorCorreios = correios;
        jobs.ValorEntregador = entregador;
        jobs.ValorCarretinha1 = c1;
        jobs.ValorCarretinha2 = c2;
        jobs.ValorCarretinha3 = c3;
        jobs.ValorCarretinha4 = c4;
        live(root);
    }

    // A click on a button bound to the operation, as the scene binds it.
    void click(const std::string& operation)
    {
        // Replaces the whole list, so one click runs one operation. click() returns true even when
        // the operation fails inside; that shows only in the log and in the state.
        button.on_click.bindings = {ClickBinding{Ref<Component>(jobs), operation, ""}};
        ASSERT_TRUE(button.click());
    }
    bool active(const std::string& name) { return objects.at(name)->active_self(); }
    void set_all(bool on)
    {
        for (auto& [name, o] : objects)
            o->set_active(on);
    }
    // Each object's own flag, taken before and after a click, so a change to an object the
    // operation should not touch is caught as well.
    std::map<std::string, bool> flags()
    {
        std::map<std::string, bool> out;
        for (auto& [name, o] : objects)
            out[name] = o->active_self();
        return out;
    }
};

// Every operation from the opposite state of each of its switches: exactly its
// objects change, the payment is added once, and the trailer completions clear
// the parked flag.
TEST_F(TrabalhoTest, EachOperationSwitchesItsObjectsAndPays)
{
    for (const JobCase& job : job_cases) {
        SCOPED_TRACE(job.operation);
        // Read from the last step because several starts begin by switching EstacioneVeiculo off;
        // the first step would pass them for completions.
        const bool starting = job.steps.back().on;
        set_all(!starting);
        // A total other than zero tells adding from assigning: the delivery-man completion must
        // give 85.5, not 75.5.
        DataGame::Result = 10.0f;
        // Parked, so that the trailer starts go through, and so that a completion has a flag to
        // clear.
        jobs.CarroEstacionado = 1.0f;
        std::map<std::string, bool> expected = flags();
        for (const Step& s : job.steps)
            expected[s.object] = s.on;
        click(job.operation);
        EXPECT_EQ(flags(), expected);
        EXPECT_EQ(DataGame::Result, 10.0f + job.paid);
        EXPECT_EQ(jobs.CarroEstacionado, job.clears_parked ? 0.0f : 1.0f);
    }
}

// A reference left empty stops the operation at its step: the switches before it
// stay done, the later ones and the payment do not happen. Removing each step's
// object in turn pins down the order of the steps.
TEST_F(TrabalhoTest, AMissingObjectStopsTheOperationAtItsStep)
{
    for (const JobCase& job : job_cases) {
        for (std::size_t missing = 0; missing < job.steps.size(); ++missing) {
            SCOPED_TRACE(std::string(job.operation) + " without " + job.steps[missing].object);
            const bool starting = job.steps.back().on;
            set_all(!starting);
            DataGame::Result = 10.0f;
            jobs.CarroEstacionado = 1.0f;
            Field member = nullptr;
            for (auto& f : object_fields)
                if (std::string(f.name) == job.steps[missing].object)
                    member = f.member;
            (jobs.*member).reset();
            // The object itself still exists and stays in the map; only the field is emptied. Its
            // flag must therefore keep the value it had.
            std::map<std::string, bool> expected = flags();
            // Only the steps before the gap count. For EntregarCarretinha3V without Carga5,
            // Carretinha goes off while Carga5 and PointCarretinha3 stay on.
            for (std::size_t i = 0; i < missing; ++i)
                expected[job.steps[i].object] = job.steps[i].on;
            // The message is the same whichever step is missing, so a line left from the previous
            // round would satisfy the check below.
            log::clear_captured();
            click(job.operation);
            EXPECT_EQ(flags(), expected);
            EXPECT_EQ(DataGame::Result, 10.0f);
            // The flag is cleared only after the switches have succeeded, so a completion cut
            // short leaves the vehicle parked.
            EXPECT_EQ(jobs.CarroEstacionado, 1.0f);
            EXPECT_TRUE(logged(std::string("Trabalho.") + job.operation +
                               " failed: missing GameObject reference (Cidade)"));
            (jobs.*member).reset(objects.at(job.steps[missing].object));
        }
    }
}

TEST_F(TrabalhoTest, ATrailerStartWhileNotParkedOnlyAsksToPark)
{
    set_all(false);
    jobs.CarroEstacionado = 0.0f; // as a scene may store it: no frame tick has run yet
    click("EntregaCarretinha1V");
    EXPECT_TRUE(active("EstacioneVeiculo"));
    EXPECT_FALSE(active("Carretinha"));
    EXPECT_FALSE(active("PointCarretinha1"));
    EXPECT_FALSE(active("Carga3"));

    // This start does not look at the parked flag, which is still 0 here.
    click("EntregaEntregadorV");
    EXPECT_FALSE(active("EstacioneVeiculo")) << "the delivery-man start hides the request unconditionally";

    tick(); // the frame tick parks the vehicle
    EXPECT_EQ(jobs.CarroEstacionado, 1.0f);
    click("EntregaCarretinha1V");
    EXPECT_TRUE(active("Carretinha"));
    EXPECT_TRUE(active("PointCarretinha1"));

    // A completion clears the flag until the next frame tick: a second route asked
    // for in between only shows the request.
    click("EntregarCarretinha1V");
    click("EntregaCarretinha4V");
    EXPECT_TRUE(active("EstacioneVeiculo"));
    EXPECT_FALSE(active("Carretinha"));
    EXPECT_FALSE(active("PointCarretinha4"));
    // Sets the flag without a frame passing, the other way to let a route start.
    click("VeiculoEstacionado");
    click("EntregaCarretinha4V");
    EXPECT_TRUE(active("PointCarretinha4"));
    EXPECT_FALSE(active("EstacioneVeiculo"));

    click("EntregarCarretinha4V");
    tick();
    click("EntregaCarretinha2V");
    EXPECT_TRUE(active("PointCarretinha2")) << "one frame tick later the route starts";
}

TEST_F(TrabalhoTest, TheRoutesShareOneTrailer)
{
    set_all(false);
    // Puts the parked flag at 1; it then stays set through both starts, so the second route can
    // begin while the first is still open.
    tick();
    click("EntregaCarretinha1V");
    click("EntregaCarretinha2V");
    click("EntregarCarretinha1V");
    // Completing route 1 takes the trailer away from route 2 as well, whose point and load stay on
    // because they are its own.
    EXPECT_FALSE(active("Carretinha"));
    EXPECT_TRUE(active("PointCarretinha2"));
    EXPECT_TRUE(active("Carga4"));
    EXPECT_FALSE(active("Carga1")) << "no operation switches Carga1";
}

TEST_F(TrabalhoTest, PaymentsAreAddedEveryClickAsFloats)
{
    set_all(false);
    click("EntregarCarroCorreiosV"); // never started: pays all the same
    click("EntregarCarroCorreiosV");
    // No check that the job was started or already paid: two clicks give 240.
    EXPECT_EQ(DataGame::Result, 2 * correios);

    DataGame::Result = 0.1f;
    jobs.ValorEntregador = 0.2f;
    click("EntregarEntregadorV");
    // The expected sum is worked out in float like the total, so both round alike and exact
    // equality holds.
    EXPECT_EQ(DataGame::Result, 0.1f + 0.2f);
    // The amount is added as it stands: a negative one lowers the total, and zero leaves it
    // unchanged.
    jobs.ValorEntregador = -50.0f;
    click("EntregarEntregadorV");
    EXPECT_EQ(DataGame::Result, 0.1f + 0.2f - 50.0f);
    jobs.ValorEntregador = 0.0f;
    click("EntregarEntregadorV");
    EXPECT_EQ(DataGame::Result, 0.1f + 0.2f - 50.0f);
}

}
