/*
 * Checks how the world behaves through its object handles: path lookup, deferred destruction, hook
 * order across frames, parenting, cloning, scene loading and restart. The fixture starts a new
 * process for each test, which builds a few objects and then steps with run_frame, or with
 * flush_destroys where only the removal matters. Hook order is read from the shared journal, which
 * some tests clear after their set-up so that its entries come from the steps alone. A raw
 * component pointer is not dereferenced once its component has been destroyed.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/app/frame.h"
#include "platform/math/rotation.h"
#include "platform/scene/resources.h"
#include "probe.h"

namespace vd {
namespace {

using test::journal;
using test::Probe;

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override { test::start_test_process(); }
    // Bound when the fixture is constructed, before SetUp restarts the process. This works because
    // world() gives the same object across restarts, which a test further down checks.
    World& w = world();
};

TEST_F(SceneTest, a_one_name_path_finds_only_active_objects_anywhere) {
    Object canvas = w.create("Canvas");
    Object panel = w.create("PausePanel", canvas);
    Object slider = w.create("Slider", panel);
    panel.set_active(false);

    EXPECT_EQ(w.find("Canvas"), canvas);
    EXPECT_FALSE(w.find("PausePanel"));  // inactive
    EXPECT_FALSE(w.find("Slider"));      // active itself, but under an inactive parent
    // Further names select direct children, active or not.
    EXPECT_EQ(w.find("Canvas/PausePanel/Slider"), slider);
    EXPECT_FALSE(w.find("Canvas/Slider"));  // not a direct child
    EXPECT_FALSE(w.find("Canvas/PausePanel/Nothing"));
    EXPECT_FALSE(w.find("Nothing"));
    // An empty path gives an empty handle, not some root object.
    EXPECT_FALSE(w.find(""));
}

TEST_F(SceneTest, names_are_matched_exactly_with_spaces_and_case) {
    Object camera = w.create("Main Camera");
    Object canvas = w.create("Canvas");
    Object menu = w.create("Main Menu", canvas);
    Object message = w.create("Message", canvas);
    Object panel = w.create("RewardPanel", canvas);
    Object panel_message = w.create("Message", panel);

    EXPECT_EQ(w.find("Main Camera"), camera);
    EXPECT_FALSE(w.find("main camera"));
    EXPECT_FALSE(w.find("MainCamera"));
    EXPECT_EQ(w.find("Canvas/Main Menu"), menu);
    EXPECT_EQ(w.find("Canvas/Message"), message);
    EXPECT_EQ(w.find("Canvas/RewardPanel/Message"), panel_message);
    EXPECT_NE(message, panel_message);
}

TEST_F(SceneTest, a_name_shared_by_several_finds_the_earliest_active_one) {
    Object first = w.create("Item");
    Object second = w.create("Item");
    EXPECT_EQ(w.find("Item"), first);
    first.set_active(false);
    EXPECT_EQ(w.find("Item"), second);
    // Renamed while inactive, then shown again: "Item" must still give the second object, so a
    // lookup has to follow the current name and not the one given at creation.
    first.set_name("Other");
    first.set_active(true);
    EXPECT_EQ(w.find("Item"), second);
    EXPECT_EQ(w.find("Other"), first);
}

TEST_F(SceneTest, destroy_takes_effect_at_the_end_of_the_frame_and_fails_every_handle) {
    Object box = w.create("Box");
    Object lid = w.create("Lid", box);
    Probe* probe = lid.add<Probe>();
    // The raw pointer dangles after the flush, so the later check goes through this Ref, which
    // turns false instead.
    Ref<Probe> ref = probe;
    w.destroy(box);
    // Still there during the frame that asked for it.
    EXPECT_TRUE(box);
    EXPECT_EQ(w.find("Box/Lid"), lid);
    EXPECT_TRUE(ref);

    w.flush_destroys();
    EXPECT_FALSE(box);
    EXPECT_FALSE(lid);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(w.find("Box"));
    // A dead handle may still be asked for its name and answers with an empty string.
    EXPECT_EQ(box.name(), "");
    EXPECT_EQ(journal().back(), "probe.destroy");

    // The freed slot is reused, but the old handles never see the new object.
    Object reused = w.create("New");
    // The index alone can't identify an object: the new one has the same index as the dead box,
    // yet the box's handle stays false. Handles must therefore compare more than the index.
    EXPECT_EQ(reused.id().index, box.id().index);
    EXPECT_FALSE(box);
    EXPECT_FALSE(lid);
}

TEST_F(SceneTest, a_destroyed_component_leaves_its_object) {
    Object o = w.create("Box");
    Probe* p = o.add<Probe>();
    w.destroy(p);
    // The component stays attached until the flush, so code later in the same frame still sees it.
    EXPECT_EQ(o.get<Probe>(), p);
    w.flush_destroys();
    EXPECT_EQ(o.get<Probe>(), nullptr);
    EXPECT_TRUE(o);
}

TEST_F(SceneTest, start_runs_once_before_the_first_step_and_waits_for_an_inactive_object) {
    Object shown = w.create("Shown");
    Object hidden = w.create("Hidden");
    hidden.set_active(false);
    // This object is active, so its enable was logged inside add(), before the tag became "a".
    // Clearing the journal below removes that entry.
    shown.add<Probe>()->tag = "a";
    Probe* b = hidden.add<Probe>();
    b->tag = "b";
    journal().clear();

    run_frame();
    run_frame();
    // Two frames give one start and two updates. Nothing appears for "b", whose object is
    // inactive: no enable, start or update.
    EXPECT_EQ(journal(), (std::vector<std::string>{"a.start", "a.update", "a.update"}));

    journal().clear();
    hidden.set_active(true);
    run_frame();
    // Activation enables "b" first, then its pending start runs ahead of the whole update pass,
    // even before the update of "a", which was added earlier. "a" does not start again.
    EXPECT_EQ(journal(), (std::vector<std::string>{"b.enable", "b.start", "a.update", "b.update"}));
}

class Spawner : public Behaviour<Spawner> {
public:
    static constexpr const char* kType = "Spawner";
    bool frame_steps() const override { return true; }
    void update() override {
        // The flag limits this to one object over the two frames the test runs. The tag is set
        // after add() has returned, so the enable entry carries the default tag and the later
        // entries say "late".
        if (!done) world().create("Spawned").add<Probe>()->tag = "late";
        done = true;
    }
    bool done = false;
};

TEST_F(SceneTest, a_component_made_during_the_steps_starts_in_the_next_frame) {
    w.create("S").add<Spawner>();
    run_frame();
    // The new probe takes frame steps, but it arrived while updates were running, so this frame
    // gives it neither a start nor an update.
    EXPECT_EQ(journal(), (std::vector<std::string>{"probe.enable"}));  // enabled when added, not started
    run_frame();
    EXPECT_EQ(journal(), (std::vector<std::string>{"probe.enable", "late.start", "late.update"}));
}

// Makes a crowd of objects from a hook, enough to move the world's object storage.
class Crowd : public Behaviour<Crowd> {
public:
    static constexpr const char* kType = "Crowd";
    void on_enable() override { make(); }
    void on_transform_set() override { make(); }
    void make() {
        // Set-up also activates objects and so fires these hooks. The gate keeps those calls from
        // being counted or creating anything.
        if (!armed) return;
        ++calls;
        // The members carry no Crowd component, so creating them cannot set off these hooks again.
        for (int i = 0; i < 1000; ++i) world().create("Crowd member");
    }
    bool armed = false;
    int calls = 0;
};

TEST_F(SceneTest, hooks_that_make_many_objects_leave_the_rest_of_the_tree_notified) {
    struct Case {
        const char* hook;
        std::function<void(Object)> trigger;
    };
    const Case cases[] = {
        {"enable", [](Object o) { o.set_active(true); }},
        {"transform set", [](Object o) { o.set_position({1, 2, 3}); }},
    };
    for (const auto& c : cases) {
        // Each case begins with an empty world. The fixture's reference stays usable because the
        // restart keeps the world at the same address.
        test::start_test_process();
        Object parent = w.create("Parent");
        parent.set_active(false);
        Object child = w.create("Child", parent);
        // Two on the object, so its node is read again after the first hook; one on a child.
        std::vector<Crowd*> crowds = {parent.add<Crowd>(), parent.add<Crowd>(), child.add<Crowd>()};
        // In the "enable" case the trigger is the activation itself, so the parent stays inactive
        // here. The transform case needs active objects, and activating them before arming keeps
        // their on_enable out of the counts.
        if (std::string(c.hook) != "enable") parent.set_active(true);
        for (Crowd* crowd : crowds) crowd->armed = true;
        const std::size_t before = w.object_count();

        c.trigger(parent);
        for (std::size_t i = 0; i < crowds.size(); ++i)
            EXPECT_EQ(crowds[i]->calls, 1) << c.hook << ", component " << i;
        // Three components make 1000 objects each, so 3000 more. A smaller total means a hook was
        // skipped after the storage moved, a larger one that a hook ran twice.
        EXPECT_EQ(w.object_count(), before + 3000) << c.hook;
        EXPECT_EQ(parent.get<Crowd>(), crowds[0]) << c.hook;
        EXPECT_EQ(child.parent(), parent) << c.hook;
    }
}

TEST_F(SceneTest, disabling_a_component_stops_its_steps_and_reports_the_change) {
    Object o = w.create("O");
    Probe* p = o.add<Probe>();
    run_frame();
    p->set_enabled(false);
    run_frame();
    EXPECT_EQ(p->updates, 1);
    // As the last entry, this also shows that the frame after disabling logged no update.
    EXPECT_EQ(journal().back(), "probe.disable");
    p->set_enabled(true);
    run_frame();
    EXPECT_EQ(p->updates, 2);
}

TEST_F(SceneTest, parenting_keeps_the_world_placement_or_the_local_one) {
    Object aircraft = w.create("Aircraft");
    aircraft.set_position({10, 20, 30});
    aircraft.set_euler_angles({0, 90, 0});
    Object player = w.create("Player");
    player.set_position({11, 20, 30});

    player.set_parent(aircraft, true);
    EXPECT_NEAR(glm::distance(player.position(), Vec3(11, 20, 30)), 0, 1e-4f);
    // World +x is the turned parent's local +z.
    EXPECT_NEAR(glm::distance(player.local_position(), Vec3(0, 0, 1)), 0, 1e-4f);

    aircraft.set_position({10, 20, 40});  // children follow their parent
    EXPECT_NEAR(glm::distance(player.position(), Vec3(11, 20, 40)), 0, 1e-4f);

    // These are world angles. Taken as local ones they would add to the aircraft's 90 degrees, and
    // at 180 the item below would sit at (-1, 0, -1) from the player.
    player.set_euler_angles({0, 90, 0});
    Object item = w.create("Item");
    item.set_local_position({1, 0, 1});
    item.set_parent(player, false);  // local placement kept: (1, 0, 1) in the player's frame
    EXPECT_NEAR(glm::distance(item.local_position(), Vec3(1, 0, 1)), 0, 1e-4f);
    // A yaw of 90 degrees turns local +z to world +x and local +x to world -z, so (1, 0, 1)
    // becomes (1, 0, -1).
    EXPECT_NEAR(glm::distance(item.position(), player.position() + Vec3(1, 0, -1)), 0, 1e-4f);

    // An empty handle as parent detaches the item. With the world placement kept, it holds its
    // position and the 90 degree turn it had from the player, so its forward is world +x.
    item.set_parent({}, true);
    EXPECT_FALSE(item.parent());
    EXPECT_NEAR(glm::distance(item.position(), player.position() + Vec3(1, 0, -1)), 0, 1e-4f);
    EXPECT_NEAR(glm::distance(item.forward(), Vec3(1, 0, 0)), 0, 1e-4f);
}

TEST_F(SceneTest, an_object_cannot_become_its_own_descendant) {
    Object a = w.create("A");
    Object b = w.create("B", a);
    // The request would close a loop, a under b under a. It is ignored and the existing link stays
    // as it was.
    a.set_parent(b);
    EXPECT_FALSE(a.parent());
    EXPECT_EQ(b.parent(), a);
}

TEST_F(SceneTest, a_clone_is_a_deep_active_copy_named_after_its_template) {
    auto bullet = resources().template_("Bullet");
    ASSERT_TRUE(bullet) << resources().last_error();
    Object clone = w.instantiate(*bullet, {1, 2, 3}, from_euler({0, 90, 0}));
    EXPECT_EQ(clone.name(), "Bullet(Clone)");
    EXPECT_TRUE(clone.active_in_scene());
    EXPECT_EQ(w.find("Bullet(Clone)"), clone);
    EXPECT_NEAR(glm::distance(clone.position(), Vec3(1, 2, 3)), 0, 1e-5f);
    ASSERT_EQ(clone.child_count(), 1u);
    EXPECT_EQ(clone.child(0).name(), "Trail");  // children keep their own names
    Probe* p = clone.get_in_children<Probe>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->tag, "bullet");
    p->tag = "changed";  // clones share nothing with the template or each other
    // Made after the first clone was edited, so a shared component or a template changed by the
    // edit would show "changed" here.
    Object second = w.instantiate(*bullet);
    EXPECT_EQ(second.get_in_children<Probe>()->tag, "bullet");
}

TEST_F(SceneTest, loading_replaces_the_scene_at_the_end_of_the_frame_and_keeps_survivors) {
    ASSERT_TRUE(w.load_now("First"));
    Object keeper = w.create("AdManager(Clone)");
    keeper.keep_across_loads();
    Object old = w.find("Holder");
    ASSERT_TRUE(old);
    // The reference field was resolved by path after the whole scene was made.
    EXPECT_EQ(old.get<Probe>()->target, w.find("Holder/Target"));

    ASSERT_TRUE(w.request_load("Second"));
    // A refused request must not disturb the accepted one: "Second" is still loaded at the end of
    // the frame.
    EXPECT_FALSE(w.request_load("NoSuchScene"));
    run_frame();  // the load happens at the end of this frame
    EXPECT_EQ(w.scene_name(), "Second");
    EXPECT_FALSE(old);
    EXPECT_TRUE(keeper);
    EXPECT_EQ(w.find("AdManager(Clone)"), keeper);
    EXPECT_TRUE(w.find("OnlyInSecond"));
    EXPECT_FALSE(w.find("Holder"));
}

TEST_F(SceneTest, the_frame_prologue_runs_first_in_each_frame) {
    std::vector<std::string> order;
    w.create("O").add<Probe>()->tag = "p";
    journal().clear();
    set_frame_prologue([&] { order.push_back("prologue, journal " + std::to_string(journal().size())); });
    run_frame();
    run_frame();
    // An empty function removes the prologue. The lambda holds references to locals of this test,
    // so it must be gone before the test returns; the third frame shows that it no longer runs.
    set_frame_prologue({});
    run_frame();
    // The first frame finds the cleared journal. It then logs a start and an update, so the second
    // prologue sees 2 entries, and none yet from its own frame.
    EXPECT_EQ(order, (std::vector<std::string>{"prologue, journal 0", "prologue, journal 2"}));
}

TEST_F(SceneTest, a_reference_to_the_world_taken_before_a_new_process_reaches_the_new_world) {
    World& before = world();
    before.create("Old");
    test::start_test_process();
    EXPECT_EQ(&before, &world());
    EXPECT_FALSE(before.find("Old"));
    EXPECT_EQ(before.object_count(), 0u);
    EXPECT_TRUE(before.create("New"));
}

TEST_F(SceneTest, a_reset_restores_every_class_default) {
    // Static, because the registered callback may be kept after this test returns and must not
    // refer to a dead local.
    static int counter = 0;
    register_class_reset("Counter", [] { counter = 5; });
    counter = 1;
    reset_class_state();
    // The counter began at 0 and was then set to 1, so 5 can only come from the callback.
    EXPECT_EQ(counter, 5);
}

}  // namespace
}  // namespace vd
