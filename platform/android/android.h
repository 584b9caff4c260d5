#pragma once
// The Android bridge: Java classes and objects reached by name.
//
//   find_class(name)                        a class, or null when there is none
//   cls->field("currentActivity")           a class-level field holding an object, possibly null
//   cls->call("makeText", {activity, text, 0})   a class-level method; the object it returns
//   object->call("show", {})                a method of an object; the object it returns, if any
//   runnable(fn)                            a callback wrapped as a Runnable object
//   run_on_ui_thread(fn)                    the current activity's runOnUiThread(runnable(fn));
//                                           false, and fn dropped, when there is no activity
//
// An unknown class, method or field gives null and one log line; nothing throws.
//
// On the desktop a stand-in answers with a few fake classes:
//   kPlayerClass          the class-level field "currentActivity": the activity, present unless
//                         set_current_activity(false)
//   the activity          "runOnUiThread"(runnable) runs it on the stand-in's own UI thread
//   android.widget.Toast  "makeText"(activity, text, duration) gives a toast; its "show" writes
//                         "Toast: <text>" to the log and records it in toasts()
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vd::android {

class Object;
using Ref = std::shared_ptr<Object>;
using Arg = std::variant<Ref, std::string, int>;
using Args = std::vector<Arg>;

class Object {
public:
    virtual ~Object() = default;
    virtual std::string class_name() const = 0;
    virtual Ref call(std::string_view method, const Args& args) = 0;
};

class Class {
public:
    virtual ~Class() = default;
    virtual std::string name() const = 0;
    virtual Ref field(std::string_view name) const = 0;
    virtual Ref call(std::string_view method, const Args& args) = 0;
};

// The class whose "currentActivity" field holds the running activity.
constexpr std::string_view kPlayerClass = "vardenhal.Player";

std::shared_ptr<Class> find_class(std::string_view name);
Ref runnable(std::function<void()> fn);
bool run_on_ui_thread(std::function<void()> fn);
bool on_ui_thread();

// The desktop stand-in.
struct Toast {
    std::string text;
    std::chrono::steady_clock::time_point shown_at;  // a short toast stays about 2 s
};

void set_current_activity(bool present);
std::vector<Toast> toasts();  // oldest first
// Waits until the UI thread has run everything posted before the call; false after 10 s.
// Main thread only: from the UI thread it would wait for itself.
bool flush_ui();
// A new process: the UI thread's queue dropped, the toasts forgotten, the activity present.
void reset();

}  // namespace vd::android
