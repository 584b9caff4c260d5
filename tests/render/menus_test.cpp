// Every menu worked by the focus alone: the keyboard's arrows and Enter, and a gamepad's d-pad,
// stick and A, as SDL events through the offscreen window, with no pointer at all.
#include <SDL.h>

#include <set>
#include <string>

#include "platform/input/input.h"
#include "platform/ui/captions.h"
#include "platform/ui/controls.h"
#include "platform/ui/focus.h"
#include "platform/ui/layout.h"
#include "platform/ui/touch.h"
#include "platform/window/bindings.h"
#include "player/new_behaviour_script.h"
#include "screens/options_menu.h"
#include "tests/render/render_fixture.h"
#include "tests/render/sdl_events.h"

namespace vd::test {
namespace {

using ui::focus::Direction;

// How a direction is given: an arrow key, the d-pad, or a push of the left stick and back.
enum class Via { keys, dpad, stick };

void send(Direction d, Via via) {
    switch (via) {
        case Via::keys: {
            const SDL_Scancode codes[] = {SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT};
            key(codes[int(d)]);
            break;
        }
        case Via::dpad: {
            const SDL_GameControllerButton buttons[] = {SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                                                        SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT};
            pad_button(buttons[int(d)]);
            break;
        }
        case Via::stick: {
            const bool vertical = d == Direction::up || d == Direction::down;
            // SDL's y axis points down.
            const Sint16 full = d == Direction::up || d == Direction::left ? -32767 : 32767;
            pad_axis(vertical ? SDL_CONTROLLER_AXIS_LEFTY : SDL_CONTROLLER_AXIS_LEFTX, full);
            pad_axis(vertical ? SDL_CONTROLLER_AXIS_LEFTY : SDL_CONTROLLER_AXIS_LEFTX, 0);
            break;
        }
    }
}

std::string name_of(const ui::focus::Target& t) {
    std::string path;
    for (Object o = t.element; o; o = o.parent()) path = o.name() + (path.empty() ? "" : "/" + path);
    return t.row < 0 ? path : path + "#" + std::to_string(t.row);
}

class MenusTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (IsSkipped()) return;
        SDL_Event gained{};
        gained.type = SDL_WINDOWEVENT;
        gained.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        push(gained);
        // The executable's pause handler: Escape, Start and B close the options panel where it is
        // up, else toggle the pause menu where it is shown.
        window().set_handlers({[] {
                                   if (game::OptionsMenu::CloseShown()) return;
                                   auto* player = game::NewBehaviourScript::current();
                                   if (player && world().find(window::kPauseButton).active_in_scene())
                                       player->HideAndShowMenu();
                               },
                               {}});
    }
    void TearDown() override {
        if (display()) window().set_handlers({});
    }
    static window::Window& window() { return display()->window(); }
    static std::string focused() {
        const auto f = ui::focus::focused();
        return f ? name_of(*f) : "";
    }

    // Moves the focus, one direction a frame, toward `goal`: from each target the untried
    // direction that points most its way (so a way round is found where the straight one leads
    // back). False if it was not reached in 40 moves.
    static bool walk_to(const ui::focus::Target& goal, Via via) {
        std::set<std::pair<std::string, int>> tried;
        for (int i = 0; i < 40; ++i) {
            const auto f = ui::focus::focused();
            if (f && *f == goal) return true;
            Direction best = Direction::down;
            if (f) {
                const Vec2 off = goal.box.center() - f->box.center();
                float most = -1e30f;
                for (Direction d : {Direction::up, Direction::down, Direction::left, Direction::right}) {
                    if (tried.count({name_of(*f), int(d)})) continue;
                    const Vec2 axis = d == Direction::up     ? Vec2(0, 1)
                                      : d == Direction::down ? Vec2(0, -1)
                                      : d == Direction::left ? Vec2(-1, 0)
                                                             : Vec2(1, 0);
                    const float toward = off.x * axis.x + off.y * axis.y;
                    if (toward > most) most = toward, best = d;
                }
                tried.insert({name_of(*f), int(best)});
            }
            send(best, via);
            run_frame();
        }
        return false;
    }
    // Every target now on screen is reached by the focus; their names.
    static std::set<std::string> visit_all(Via via) {
        std::set<std::string> reached;
        for (const auto& t : ui::focus::targets()) {
            EXPECT_TRUE(walk_to(t, via)) << name_of(t) << " is not reached; the focus is on " << focused();
            reached.insert(focused());
        }
        return reached;
    }
    static bool reach(const char* path, Via via, int row = -1) {
        std::string wanted = path;
        if (row >= 0) wanted.append(1, '#').append(std::to_string(row));
        for (const auto& t : ui::focus::targets())
            if (name_of(t) == wanted) return walk_to(t, via);
        ADD_FAILURE() << path << " is not on screen";
        return false;
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) run_frame();
    }
};

TEST_F(MenusTest, every_menu_is_worked_with_the_keys_alone_and_with_a_gamepad_alone) {
    ASSERT_TRUE(world().load_now("main"));
    world().run_starts();
    run_frame();
    EXPECT_EQ(focused(), "") << "no focus is drawn until a key or the pad asks for it";

    // The start menu: with the keys, every button; the options panel over it and back; Play
    // with Enter.
    EXPECT_EQ(visit_all(Via::keys),
              (std::set<std::string>{"Canvas/Play", "Canvas/About", "Canvas/Exit", "Canvas/Options"}));
    ASSERT_TRUE(reach("Canvas/Options", Via::keys));
    key(SDL_SCANCODE_RETURN);
    run_frame();
    ASSERT_TRUE(world().find("Canvas/OptionsPanel").active_in_scene());
    const auto options = visit_all(Via::keys);
    for (const char* name : {"Sensitivity", "Fov", "Volume", "InvertLook", "Captions", "Back"})
        EXPECT_EQ(options.count(std::string("Canvas/OptionsPanel/") + name), 1u) << name;
    EXPECT_EQ(options.count("Canvas/Play"), 0u) << "the menu under the panel is out of reach";
    // Its keys-and-buttons panel: every command's button, the reset and Back; Escape closes it.
    ASSERT_TRUE(reach("Canvas/OptionsPanel/Controls", Via::keys));
    key(SDL_SCANCODE_RETURN);
    run_frame();
    ASSERT_TRUE(world().find("Canvas/ControlsPanel").active_in_scene());
    int on_panel = 0;
    for (const std::string& name : visit_all(Via::keys)) on_panel += name.rfind("Canvas/ControlsPanel/", 0) == 0;
    EXPECT_EQ(on_panel, 8 + 4 + 2);
    key(SDL_SCANCODE_ESCAPE);
    run_frame();
    EXPECT_FALSE(world().find("Canvas/ControlsPanel").active_in_scene());
    EXPECT_TRUE(world().find("Canvas/OptionsPanel").active_in_scene());
    ASSERT_TRUE(reach("Canvas/OptionsPanel/Back", Via::keys));
    key(SDL_SCANCODE_RETURN);
    run_frame();
    EXPECT_FALSE(world().find("Canvas/OptionsPanel").active_in_scene());
    ASSERT_TRUE(reach("Canvas/Play", Via::keys));
    key(SDL_SCANCODE_RETURN);
    for (int i = 0; i < 600 && !game::NewBehaviourScript::current(); ++i) run_frame();
    ASSERT_EQ(world().scene_name(), "SampleScene");
    frames(2);

    // The pause menu, with the pad alone: Start opens it, the stick and the d-pad reach every
    // button and the slider, left and right move the slider, A presses.
    pad_button(SDL_CONTROLLER_BUTTON_START);
    run_frame();
    ASSERT_TRUE(game::NewBehaviourScript::current()->pmenu);
    const auto pause = visit_all(Via::stick);
    for (const char* path : {"Canvas/PausePanel/Slider", "Canvas/PausePanel/MainButton", "Canvas/PausePanel/Cancel",
                             "Canvas/PausePanel/Reward", "Canvas/PausePanel/Captions",
                             "Canvas/PausePanel/Options"})
        EXPECT_EQ(pause.count(path), 1u) << path;
    EXPECT_EQ(pause.count("Canvas/Take"), 0u) << "what lies under the panel is not reached";
    // The options panel over the pause menu: the d-pad reaches all of it, B closes it alone.
    ASSERT_TRUE(reach("Canvas/PausePanel/Options", Via::dpad));
    pad_button(SDL_CONTROLLER_BUTTON_A);
    run_frame();
    ASSERT_TRUE(world().find("Canvas/OptionsPanel").active_in_scene());
    const auto options_in_play = visit_all(Via::dpad);
    for (const char* name : {"Sensitivity", "Fov", "Volume", "InvertLook", "Captions", "Back"})
        EXPECT_EQ(options_in_play.count(std::string("Canvas/OptionsPanel/") + name), 1u) << name;
    pad_button(SDL_CONTROLLER_BUTTON_B);
    run_frame();
    EXPECT_FALSE(world().find("Canvas/OptionsPanel").active_in_scene());
    EXPECT_TRUE(game::NewBehaviourScript::current()->pmenu) << "the pause menu is still up";
    ASSERT_TRUE(reach("Canvas/PausePanel/Slider", Via::dpad));
    auto* slider = world().find("Canvas/PausePanel/Slider").get<ui::Slider>();
    const float before = slider->value();
    send(Direction::left, Via::dpad);  // it starts at the top, the controller's own look speed
    run_frame();
    EXPECT_NEAR(slider->value(), before - ui::focus::kSliderStep, 1e-5f);
    EXPECT_EQ(focused(), "Canvas/PausePanel/Slider") << "left and right move the slider, not the focus";
    ASSERT_TRUE(reach("Canvas/PausePanel/Captions", Via::dpad));
    const bool captions = ui::captions::enabled();
    pad_button(SDL_CONTROLLER_BUTTON_A);
    run_frame();
    EXPECT_NE(ui::captions::enabled(), captions);
    // Resume with A: back in play, the focus is no longer drawn.
    ASSERT_TRUE(reach("Canvas/PausePanel/Cancel", Via::dpad));
    pad_button(SDL_CONTROLLER_BUTTON_A);
    run_frame();
    EXPECT_FALSE(game::NewBehaviourScript::current()->pmenu);
    EXPECT_FALSE(ui::focus::shown());

    // With the keys: Escape, then the video for a help.
    key(SDL_SCANCODE_ESCAPE);
    run_frame();
    ASSERT_TRUE(game::NewBehaviourScript::current()->pmenu);
    EXPECT_TRUE(ui::focus::shown());
    ASSERT_TRUE(reach("Canvas/PausePanel/Reward", Via::keys));
    key(SDL_SCANCODE_RETURN);
    run_frame();
    EXPECT_FALSE(world().find("Canvas/PausePanel/Reward").get<ui::Button>()->interactable) << "the video was asked for";
    // The reward panel and its list, as the video's reward opens it: Enter opens the list, the
    // arrows go down its rows, Enter chooses one and the focus is back on the list.
    world().find("Canvas/RewardPanel").set_active(true);
    run_frame();
    EXPECT_EQ(visit_all(Via::keys), (std::set<std::string>{"Canvas/RewardPanel/Dropdown", "Canvas/RewardPanel/Accept"}));
    ASSERT_TRUE(reach("Canvas/RewardPanel/Dropdown", Via::keys));
    key(SDL_SCANCODE_RETURN);
    run_frame();
    auto* dropdown = world().find("Canvas/RewardPanel/Dropdown").get<ui::Dropdown>();
    ASSERT_TRUE(dropdown->expanded());
    EXPECT_EQ(focused(), "Canvas/RewardPanel/Dropdown#0") << "opened on its chosen row";
    EXPECT_EQ(visit_all(Via::keys).size(), dropdown->options.size() + 1) << "the list and its rows, nothing else";
    ASSERT_TRUE(reach("Canvas/RewardPanel/Dropdown", Via::keys, 4));
    key(SDL_SCANCODE_RETURN);
    run_frame();
    EXPECT_EQ(dropdown->value(), 4);
    EXPECT_FALSE(dropdown->expanded());
    EXPECT_EQ(focused(), "Canvas/RewardPanel/Dropdown");

    // The game-over screen, with the d-pad: both buttons, and Main Menu pressed with A.
    ASSERT_TRUE(world().load_now("gameover"));
    world().run_starts();
    run_frame();
    EXPECT_EQ(visit_all(Via::dpad), (std::set<std::string>{"Canvas/Restart", "Canvas/Main Menu"}));
    ASSERT_TRUE(reach("Canvas/Main Menu", Via::dpad));
    pad_button(SDL_CONTROLLER_BUTTON_A);
    for (int i = 0; i < 600 && world().scene_name() != "main"; ++i) run_frame();
    EXPECT_EQ(world().scene_name(), "main");
}

TEST_F(MenusTest, the_focus_is_drawn_as_a_frame_around_its_element) {
    ASSERT_TRUE(world().load_now("main"));
    world().run_starts();
    run_frame();
    const Object play = world().find("Canvas/Play");
    const auto p0 = shot("menu-unfocused");
    ASSERT_TRUE(reach("Canvas/Play", Via::keys));
    const auto p1 = shot("menu-focused");
    // A band just outside the button's box: dark before, the frame's amber after.
    Area a = area_of(play, p1);
    const Area above{a.x0, a.y0 - 2, a.x1, a.y0};
    auto amber = [](Rgb c) { return c.r > 200 && c.g > 140 && c.b < 120; };
    EXPECT_EQ(count(p0, above, amber), 0);
    EXPECT_GE(count(p1, above, amber), above.x1 - above.x0) << "a row of it at least";
}

TEST_F(MenusTest, a_key_is_rebound_by_pressing_it_and_one_already_taken_is_refused) {
    window::bindings() = window::defaults();
    ASSERT_TRUE(world().load_now("main"));
    world().run_starts();
    run_frame();
    auto press_button = [](const char* path) {
        ASSERT_TRUE(ui::tap(*ui::center_of(world().find(path))).handled) << path;
        run_frame();
    };
    auto label = [](const char* path) { return world().find(path).get_in_children<ui::Text>()->text; };
    auto message = [&] { return label("Canvas/ControlsPanel/Message"); };
    press_button("Canvas/Options");
    press_button("Canvas/OptionsPanel/Controls");
    ASSERT_TRUE(world().find("Canvas/ControlsPanel").active_in_scene());
    EXPECT_EQ(label("Canvas/ControlsPanel/Key-take"), "Take: E");
    EXPECT_EQ(label("Canvas/ControlsPanel/Pad-take"), "Take: A");

    press_button("Canvas/ControlsPanel/Key-take");
    EXPECT_EQ(label("Canvas/ControlsPanel/Key-take"), "Take: ...");
    key(SDL_SCANCODE_G);
    run_frame();
    EXPECT_EQ(window::bindings().keys[int(window::Command::take)], "G");
    EXPECT_EQ(label("Canvas/ControlsPanel/Key-take"), "Take: G");

    press_button("Canvas/ControlsPanel/Key-take");
    key(SDL_SCANCODE_F);
    run_frame();
    EXPECT_EQ(window::bindings().keys[int(window::Command::take)], "G") << "F is Use's";
    EXPECT_EQ(message(), "F is Use / Shoot's already: not changed");
    press_button("Canvas/ControlsPanel/Key-use");
    key(SDL_SCANCODE_UP);
    run_frame();
    EXPECT_EQ(message(), "Up is kept for the menus: not changed");
    press_button("Canvas/ControlsPanel/Key-use");
    key(SDL_SCANCODE_ESCAPE);
    run_frame();
    EXPECT_EQ(window::bindings().keys[int(window::Command::use)], "F");
    EXPECT_TRUE(world().find("Canvas/ControlsPanel").active_in_scene()) << "Escape gave up the wait, nothing else";

    press_button("Canvas/ControlsPanel/Pad-use");
    pad_button(SDL_CONTROLLER_BUTTON_Y);
    run_frame();
    EXPECT_EQ(window::bindings().pad[int(window::Command::use)], "y");
    press_button("Canvas/ControlsPanel/Reset");
    EXPECT_EQ(window::bindings(), window::defaults());
    press_button("Canvas/ControlsPanel/Key-take");
    key(SDL_SCANCODE_G);
    run_frame();
    key(SDL_SCANCODE_ESCAPE);  // closes the controls panel, then the options panel
    key(SDL_SCANCODE_ESCAPE);
    run_frame();
    EXPECT_FALSE(world().find("Canvas/OptionsPanel").active_in_scene());

    // In play, G takes and E no longer does.
    ASSERT_TRUE(world().load_now("SampleScene"));
    world().run_starts();
    run_frame();
    Object player = world().find("RigidBodyFPSController");
    player.get<input::FirstPersonController>()->face(world().find("Letter").position());
    run_frame();
    ASSERT_TRUE(world().find("Canvas/Take").active_in_scene());
    int takes = 0;
    world().find("Canvas/Take").get<ui::Button>()->add_click([&takes] { ++takes; });
    key(SDL_SCANCODE_E);
    run_frame();
    EXPECT_EQ(takes, 0);
    key(SDL_SCANCODE_G);
    run_frame();
    EXPECT_EQ(takes, 1);
    window::bindings() = window::defaults();
}

}  // namespace
}  // namespace vd::test
