/*
 * Tests the garage's showroom pieces: a carousel that copies model templates and shows one at a
 * time, and two turntable components that spin their object. The carousel tests write small
 * templates to a temporary content folder, load them through a SceneManager, then click real
 * Button components and check which copy is on. Copies are made in the carousel's start step and
 * listeners are added when it is enabled, so its references must be set before it goes live. The
 * turntable tests run both components side by side for a number of frames and compare the
 * orientation with the expected turn.
 */
#include "engine/core/paths.h"
#include "engine/scene/scene_manager.h"
#include "garage/showroom_carousel.h"
#include "garage/turntables.h"
#include "tests/support/world_fixture.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace av;
using av::test::WorldTest;

namespace {

// Model templates "modelo0" to "modelo3" in a temporary content folder.
class CarouselTest : public WorldTest {
protected:
    CarouselTest()
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folder, which the destructor deletes.
        content = std::filesystem::temp_directory_path() / ("avenida-vitrine-" + std::to_string(::getpid()));
        std::filesystem::create_directories(content / "scenes");
        std::filesystem::create_directories(content / "templates");
        // File modelo2.json holds an object named "Modelo2" with one child, so a copy's name tells
        // which template it came from.
        for (int i = 0; i < 4; ++i)
            std::ofstream(content / "templates" / ("modelo" + std::to_string(i) + ".json"))
                << R"({"object": {"name": "Modelo)" << i << R"(", "children": [{"name": "Roda"}]}})";
        // The content root outlives the fixture, so the old value is kept and put back by the
        // destructor.
        previous_content = content_root();
        set_content_root(content);
        scenes = std::make_unique<SceneManager>(world);
    }
    ~CarouselTest() override
    {
        // The manager goes first, while the content root and the files it loaded from are still in
        // place.
        scenes.reset();
        set_content_root(previous_content);
        std::filesystem::remove_all(content);
    }

    // A carousel at (5, 1, 2) turned 30 degrees about y, with its two buttons.
    selecao& build(int models, bool with_next = true, bool with_previous = true)
    {
        GameObject& root = make("Vitrine");
        root.transform.set_local_position(Vec3(5.0f, 1.0f, 2.0f));
        root.transform.set_local_rotation(euler(0.0f, 30.0f, 0.0f));
        selecao& carousel = root.add_component<selecao>();
        next = &make("Proximo").add_component<Button>();
        previous = &make("Anterior").add_component<Button>();
        // At most 4, the number of templates the constructor writes. They are added in order, so
        // an index in _myObjects is also the template number.
        for (int i = 0; i < models; ++i)
            carousel._myPrefabs.emplace_back(scenes->find_template("modelo" + std::to_string(i)));
        if (with_next)
            carousel._nextButton = next;
        if (with_previous)
            carousel._previousButton = previous;
        // The buttons go live before the carousel, whose enabling step adds listeners to them.
        live(next->game_object());
        live(previous->game_object());
        live(root);
        // The start step makes the copies, so _myObjects is filled from here on.
        tick();
        return carousel;
    }
    // Which copies are on, by their template number.
    static std::vector<int> shown(const selecao& carousel)
    {
        std::vector<int> out;
        for (std::size_t i = 0; i < carousel._myObjects.size(); ++i)
            if (carousel._myObjects[i]->active_self())
                out.push_back(static_cast<int>(i));
        return out;
    }

    std::filesystem::path content, previous_content;
    std::unique_ptr<SceneManager> scenes;
    Button *next = nullptr, *previous = nullptr;
};

TEST_F(CarouselTest, CopiesStandAtTheOriginTurnedLikeTheCarouselWithTheFirstOnShow)
{
    selecao& carousel = build(3);
    ASSERT_EQ(carousel._myObjects.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        GameObject& copy = *carousel._myObjects[i];
        EXPECT_EQ(copy.name, "Modelo" + std::to_string(i));
        // The carousel stands at (5, 1, 2), so a copy that took over its position would be well
        // away from the origin. The rotation, in contrast, is taken over.
        EXPECT_NEAR(glm::length(copy.transform.position()), 0.0f, 1e-5f);
        EXPECT_LT(angle_between(copy.transform.rotation(), euler(0.0f, 30.0f, 0.0f)), 0.01f);
    }
    EXPECT_EQ(shown(carousel), std::vector<int>{0});
    // Before the first click both pointers name the copy on show.
    EXPECT_EQ(carousel._nextObject, carousel._myObjects[0].get());
    EXPECT_EQ(carousel._previousObject, carousel._myObjects[0].get());
}

TEST_F(CarouselTest, ButtonsStepAroundTheRingInBothDirections)
{
    struct Case {
        int models;
        const char* clicks; // n next, p previous
        std::vector<int> shown_after_each;
    };
    // With four models, "pnnp" goes from 0 back around to 3, forward around to 0, on to 1 and back
    // to 0, which crosses the end of the ring both ways.
    const Case cases[] = {
        {3, "nnnn", {1, 2, 0, 1}},
        {3, "ppp", {2, 1, 0}},
        {4, "pnnp", {3, 0, 1, 0}},
        {2, "nnpp", {1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicks);
        selecao& carousel = build(c.models);
        for (std::size_t i = 0; c.clicks[i]; ++i) {
            // Taken before the click, because afterwards _previousObject must be the copy that was
            // on show until then.
            const int before = carousel._currentIndex;
            ASSERT_TRUE((c.clicks[i] == 'n' ? next : previous)->click());
            EXPECT_EQ(carousel._currentIndex, c.shown_after_each[i]);
            EXPECT_EQ(shown(carousel), std::vector<int>{c.shown_after_each[i]});
            EXPECT_EQ(carousel._previousObject, carousel._myObjects[before].get());
        }
        // Each row builds its own carousel and buttons, so the old carousel is switched off first.
        carousel.game_object().set_active(false);
    }
}

TEST_F(CarouselTest, FewerThanTwoModelsMakeNoCopiesAndTheButtonsFailAtSelect)
{
    for (int models : {0, 1}) {
        SCOPED_TRACE(models);
        log::clear_captured();
        selecao& carousel = build(models);
        EXPECT_TRUE(carousel._myObjects.empty());
        // A single model is not copied either; the carousel needs two before it makes anything.
        EXPECT_EQ(world.find("Modelo0"), nullptr);
        next->click();
        EXPECT_EQ(carousel._currentIndex, 0);
        previous->click();
        // The index is changed before the copy is looked up, so a failed step still leaves it at
        // -1, the value the message reports.
        EXPECT_EQ(carousel._currentIndex, -1);
        EXPECT_EQ(log_lines(), (std::vector<std::string>{
                                   "selecao.Next failed: index 0 is outside an array of 0 (Vitrine)",
                                   "selecao.Previous failed: index -1 is outside an array of 0 (Vitrine)"}));
        carousel.game_object().set_active(false);
    }
}

TEST_F(CarouselTest, MissingButtonsAndModelsStopTheirStep)
{
    // No next button: neither listener is added.
    selecao& no_next = build(3, false, true);
    // The next button is looked at first, and its absence ends the step before the previous button
    // gets its listener. In the opposite case below, next is already bound when the missing
    // previous button stops the step.
    EXPECT_EQ(previous->on_click.listener_count(), 0u);
    EXPECT_TRUE(logged("selecao.on_enable failed: missing Button reference (Vitrine)"));
    no_next.game_object().set_active(false);

    // No previous button: next alone is bound.
    selecao& no_previous = build(3, true, false);
    EXPECT_EQ(next->on_click.listener_count(), 1u);
    next->click();
    EXPECT_EQ(shown(no_previous), std::vector<int>{1});
    no_previous.game_object().set_active(false);

    // An empty model entry: the copies before it stay off and none is shown.
    log::clear_captured();
    GameObject& root = make("Vitrine2");
    selecao& gap = root.add_component<selecao>();
    gap._myPrefabs = {TemplateRef(scenes->find_template("modelo0")), TemplateRef(),
                      TemplateRef(scenes->find_template("modelo2"))};
    gap._nextButton = next;
    gap._previousButton = previous;
    live(root);
    tick();
    // Copying stops at the gap, so the valid third entry is not copied either. The first copy was
    // switched off when it was made, and the step that would show it is not reached.
    ASSERT_EQ(gap._myObjects.size(), 1u);
    EXPECT_FALSE(gap._myObjects[0]->active_self());
    EXPECT_EQ(log_lines(), std::vector<std::string>{"selecao.start failed: missing template reference (Vitrine2)"});
}

TEST_F(CarouselTest, EnablingAgainDoesNotBindTheButtonsTwice)
{
    selecao& carousel = build(3);
    // Goes through both ways of being enabled again, the component's own switch and its object's.
    carousel.set_enabled(false);
    carousel.set_enabled(true);
    carousel.game_object().set_active(false);
    carousel.game_object().set_active(true);
    EXPECT_EQ(next->on_click.listener_count(), 1u);
    EXPECT_EQ(previous->on_click.listener_count(), 1u);
    // One click must move one place. A second listener on the button would carry the carousel on
    // to copy 2.
    next->click();
    EXPECT_EQ(shown(carousel), std::vector<int>{1});
}

class TurntableTest : public WorldTest {};

// The object's orientation as a turn about `axis` from where it started.
template <class T> float turned_about(T& table, const Quat& start, const Vec3& axis, float expected_degrees)
{
    // Returns how far the object is from the expected orientation, so 0 is a match. The turn
    // stands to the right of start, which makes it a turn about the object's own axis; the other
    // order would turn it about its parent's.
    return angle_between(table.transform().local_rotation(), start * angle_axis(expected_degrees, axis));
}

TEST_F(TurntableTest, TurnsTenTimesVelocidadeDegreesPerSecondOfScaledTimeAboutItsOwnAxis)
{
    struct Case {
        const char* name;
        float velocidade, time_scale;
        int frames;        // of 1/60 s
        float degrees;     // the expected turn
    };
    // The default 20 gives 200 degrees per second, so 108 frames, or 1.8 s, make 360 and 30 frames
    // make 100. At half clock speed those 30 frames count as 0.25 s, which gives 50.
    const Case cases[] = {
        {"default rate: a full turn in 1.8 s", 20.0f, 1.0f, 108, 360.0f},
        {"default rate, 0.5 s", 20.0f, 1.0f, 30, 100.0f},
        {"negative turns the other way", -5.0f, 1.0f, 60, -50.0f},
        {"zero stops it", 0.0f, 1.0f, 60, 0.0f},
        {"half-speed clock", 20.0f, 0.5f, 30, 50.0f},
        {"paused clock", 20.0f, 0.0f, 60, 0.0f},
    };
    const Quat start = euler(90.0f, 0.0f, 45.0f); // tilted, so the local axis differs from the world's
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& flat = make("Emblema");
        GameObject& car = make("Carro");
        flat.transform.set_local_rotation(start);
        car.transform.set_local_rotation(start);
        auto& rotacao = flat.add_component<Rotacao>();
        auto& rotacao_carro = car.add_component<RotacaoCarro>();
        // Rows with 20 leave the field alone, so they test the default of each component and not a
        // value set here.
        if (c.velocidade != 20.0f) {
            rotacao.velocidade = c.velocidade;
            rotacao_carro.velocidade = c.velocidade;
        }
        live(flat);
        live(car);
        world.time().scale = c.time_scale;
        tick(c.frames);
        // The two components share rate and sign and differ in the axis: forward for Rotacao, up
        // for RotacaoCarro.
        EXPECT_LT(turned_about(rotacao, start, world_forward, c.degrees), 0.05f);
        EXPECT_LT(turned_about(rotacao_carro, start, world_up, c.degrees), 0.05f);
        world.destroy(flat);
        world.destroy(car);
        // Back to normal speed, so a slowed or paused clock does not carry over from one row to
        // the next.
        world.time().scale = 1.0f;
        tick();
    }
}

}
