/*
 * Places a player and some objects, runs frames and checks which objects Otimizacao leaves
 * switched on. culling hands the component a list, which it walks in order, measuring each
 * object's distance to the player and setting the object's active state from it. The tests fix the
 * limit at 100 units, the effect of an empty entry or an absent player, and what happens when the
 * component sits under an object that it switches off.
 */
#include "settings/otimizacao.h"
#include "tests/support/world_fixture.h"

#include <cmath>

using namespace av;
using namespace av::test;

namespace {

class OtimizacaoTest : public WorldTest {
protected:
    GameObject& player(Vec3 at = Vec3(0.0f))
    {
        GameObject& p = make("Jogador");
        p.tag = "Player";
        p.transform.set_local_position(at);
        live(p);
        return p;
    }
    GameObject& thing(const std::string& name, Vec3 at)
    {
        GameObject& o = make(name);
        o.transform.set_local_position(at);
        live(o);
        return o;
    }
    // A null pointer becomes an empty entry in the list. With a parent given, the new object is
    // not brought to life here; the caller has to do that.
    Otimizacao& culling(std::vector<GameObject*> objects, GameObject* parent = nullptr)
    {
        GameObject& o = make("Otimizacao", parent);
        Otimizacao& c = o.add_component<Otimizacao>();
        for (GameObject* x : objects)
            c._OBJETOS.emplace_back(x);
        if (!parent)
            live(o);
        return c;
    }
    static std::string failure(const char* reason) { return std::string("Otimizacao.update failed: ") + reason; }
};

TEST_F(OtimizacaoTest, ObjectsCloserThanTheMaximumAreActiveTheOthersNot)
{
    GameObject& p = player();
    GameObject& at_limit = thing("NoLimite", {100, 0, 0});
    // The largest float below 100 stays on while exactly 100 goes off, so the comparison is a
    // strict less-than.
    GameObject& closer = thing("PertoDoLimite", {std::nextafter(100.0f, 0.0f), 0, 0});
    // 60² + 80² = 10000, whose root is 100. Each axis alone is below the limit, so this one is off
    // only if the axes are combined.
    GameObject& diagonal = thing("Diagonal", {60, 0, 80}); // 100 exactly, in two axes
    GameObject& far = thing("Longe", {0, 0, -500});
    Otimizacao& c = culling({&at_limit, &closer, &diagonal, &p, &far});
    tick();
    EXPECT_FALSE(at_limit.active_self());
    EXPECT_TRUE(closer.active_self());
    EXPECT_FALSE(diagonal.active_self());
    EXPECT_TRUE(p.active_self()); // the player itself is at distance 0
    EXPECT_FALSE(far.active_self());
    EXPECT_FLOAT_EQ(c.DistanciaDoPlayer, 500.0f); // the last element's
    EXPECT_EQ(c.JOGADOR.get(), &p);

    // A switched-off object is measured still and comes back with the player.
    p.transform.set_local_position({0, 0, -450});
    // far is now 50 units from the player, and closer about 461 (100 along x, 450 along z).
    tick();
    EXPECT_TRUE(far.active_self());
    EXPECT_FALSE(closer.active_self());
    EXPECT_TRUE(log_lines().empty());
}

TEST_F(OtimizacaoTest, AnEmptyEntryStopsThePassThereEveryFrame)
{
    player();
    GameObject& before = thing("Antes", {500, 0, 0});
    GameObject& after = thing("Depois", {500, 0, 0});
    culling({&before, nullptr, &after});
    tick(2);
    // The entry before the gap is handled and the one after it keeps its state, although both are
    // 500 away.
    EXPECT_FALSE(before.active_self());
    EXPECT_TRUE(after.active_self());
    EXPECT_EQ(count_logged(failure("missing GameObject reference (Otimizacao)")), 2u);
}

TEST_F(OtimizacaoTest, WithoutAPlayerNothingIsSwitchedAndAnEmptyListIsFine)
{
    GameObject& far = thing("Longe", {500, 0, 0});
    Otimizacao& c = culling({&far});
    // With no entry to measure, the absent player is never needed, so this component logs nothing.
    Otimizacao& empty = culling({});
    tick();
    EXPECT_FALSE(c.JOGADOR);
    EXPECT_TRUE(far.active_self());
    EXPECT_EQ(count_logged(failure("missing GameObject reference (Otimizacao)")), 1u); // only the first one's
    // A player made later is not picked up.
    player();
    tick();
    // The new player stands 500 units from far, so far would be off had the component found it.
    // The second log line is the same failure again.
    EXPECT_TRUE(far.active_self());
    EXPECT_EQ(log_lines().size(), 2u);
    (void)empty;
}

TEST_F(OtimizacaoTest, CullingItsOwnAncestorSwitchesItselfOffForGood)
{
    GameObject& p = player();
    GameObject& bairro = thing("Bairro", {300, 0, 0});
    GameObject& casa = thing("Casa", {0, 0, 0});
    culling({&bairro, &casa}, &bairro);
    world.bring_to_life(bairro.child(0));
    tick(); // the district is 300 m away: off it goes, with the culling under it
    EXPECT_FALSE(bairro.active_self());
    EXPECT_TRUE(casa.active_self()); // the pass went on to its end
    p.transform.set_local_position({300, 0, 0});
    // The player now stands on the district, but a component under an inactive object gets no
    // update, so nothing switches the district back on.
    tick(3);
    EXPECT_FALSE(bairro.active_self());
}

}
