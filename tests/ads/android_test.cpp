/*
 * Exercises the bridge that reaches Android classes, fields and methods by name, and the thread
 * its UI work runs on. A test finds the player class, reads its current activity, posts work with
 * run_on_ui_thread() and waits in flush_ui() before it reads what that work did. Names and
 * arguments that do not fit are checked apart from this.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/android/android.h"
#include "platform/core/log.h"
#include "platform/core/task_queue.h"

namespace vd::android {
namespace {

class AndroidTest : public ::testing::Test {
protected:
    // The test's own thread becomes the main one, which on_main_thread() in the posted work is
    // measured against; reset() brings back an activity that an earlier test took away.
    void SetUp() override {
        set_main_thread();
        reset();
    }
    static Ref activity() { return find_class(kPlayerClass)->field("currentActivity"); }
};

TEST_F(AndroidTest, a_toast_shown_through_run_on_ui_thread_runs_there_and_logs_its_text) {
    LogCapture log;
    const Ref current = activity();
    ASSERT_TRUE(current);
    // Both flags start at the opposite of what is expected, so work that never ran fails the test
    // as well.
    bool ui = false;
    bool main = true;
    ASSERT_TRUE(run_on_ui_thread([&, current] {
        ui = on_ui_thread();
        main = on_main_thread();
        Ref toast = find_class("android.widget.Toast")->call("makeText", {current, "The exit is near", 0});
        if (toast) toast->call("show", {});
    }));
    ASSERT_TRUE(flush_ui());

    EXPECT_TRUE(ui);
    EXPECT_FALSE(main);
    EXPECT_FALSE(on_ui_thread());
    EXPECT_TRUE(log.contains("Toast: The exit is near"));
    ASSERT_EQ(toasts().size(), 1u);
    EXPECT_EQ(toasts()[0].text, "The exit is near");

    reset();
    EXPECT_TRUE(toasts().empty());
}

TEST_F(AndroidTest, with_no_current_activity_nothing_reaches_the_ui_thread_until_a_new_process) {
    set_current_activity(false);
    EXPECT_FALSE(activity());
    bool ran = false;
    EXPECT_FALSE(run_on_ui_thread([&] { ran = true; }));
    ASSERT_TRUE(flush_ui());
    EXPECT_FALSE(ran);

    reset();
    EXPECT_TRUE(activity());
}

TEST_F(AndroidTest, unknown_names_and_wrong_arguments_give_null_and_a_log_line) {
    const std::pair<const char*, std::function<Ref()>> cases[] = {
        {"unknown class", [] { return find_class("android.widget.Nothing") ? activity() : nullptr; }},
        {"unknown field", [] { return find_class(kPlayerClass)->field("lastActivity"); }},
        {"unknown class method", [] { return find_class("android.widget.Toast")->call("cancelAll", {}); }},
        {"unknown object method", [] { return activity()->call("finish", {}); }},
        {"makeText without a context", [] { return find_class("android.widget.Toast")->call("makeText", {"hi", 0}); }},
        {"runOnUiThread without a runnable", [] { return activity()->call("runOnUiThread", {"run"}); }},
    };
    for (const auto& [what, call] : cases) {
        SCOPED_TRACE(what);
        // A fresh capture for each case keeps the count at one line: the lookups before the
        // failing one must log nothing.
        LogCapture log;
        EXPECT_FALSE(call());
        EXPECT_EQ(log.lines().size(), 1u);
    }
}

}  // namespace
}  // namespace vd::android
