// The desktop stand-in for the Android bridge.
#include "platform/android/android.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "platform/core/log.h"

namespace vd::android {
namespace {

using Method = std::function<Ref(const Args&)>;
using Methods = std::map<std::string, Method, std::less<>>;

class FakeObject final : public Object {
public:
    // Both arguments are taken by value and moved in, so the object owns its handlers and whatever
    // their closures captured.
    FakeObject(std::string class_name, Methods methods)
        : class_name_(std::move(class_name)), methods_(std::move(methods)) {}
    std::string class_name() const override { return class_name_; }
    // A null result has two meanings: the method is unknown, which also writes a log line, or the
    // handler had nothing to return. Callers cannot tell them apart from the value alone.
    Ref call(std::string_view method, const Args& args) override {
        auto it = methods_.find(method);
        if (it == methods_.end()) {
            log("android: {} has no method {}", class_name_, method);
            return nullptr;
        }
        return it->second(args);
    }

private:
    std::string class_name_;
    Methods methods_;
};

class FakeClass final : public Class {
public:
    using Field = std::function<Ref()>;
    // Each field is a getter rather than a stored object, so a read gives the value of that
    // moment; "currentActivity" relies on this to follow the activity switch.
    FakeClass(std::string name, std::map<std::string, Field, std::less<>> fields, Methods methods)
        : name_(std::move(name)), fields_(std::move(fields)), methods_(std::move(methods)) {}
    std::string name() const override { return name_; }
    Ref field(std::string_view name) const override {
        auto it = fields_.find(name);
        if (it == fields_.end()) {
            log("android: {} has no field {}", name_, name);
            return nullptr;
        }
        return it->second();
    }
    Ref call(std::string_view method, const Args& args) override {
        auto it = methods_.find(method);
        if (it == methods_.end()) {
            log("android: {} has no method {}", name_, method);
            return nullptr;
        }
        return it->second(args);
    }

private:
    std::string name_;
    std::map<std::string, Field, std::less<>> fields_;
    Methods methods_;
};

// A thread with a queue, started on first use. Posting and stopping happen on the main thread.
class UiThread {
public:
    ~UiThread() { stop(); }

    void post(std::function<void()> task) {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        // True for the first task and again after stop() has joined the old thread. stopping_ must
        // be cleared before the new thread looks at it, or run() would leave at once. The new
        // thread blocks on mutex_ until post() returns, and then finds the task already queued.
        if (!thread_.joinable()) {
            stopping_ = false;
            thread_ = std::thread([this] { run(); });
        }
        wake_.notify_one();
    }

    // Drops what has not run yet.
    void stop() {
        {
            // The inner block frees the mutex before the join. The thread needs it to wake and see
            // stopping_, so joining with it held would wait forever.
            std::lock_guard lock(mutex_);
            stopping_ = true;
            tasks_.clear();
        }
        wake_.notify_one();
        // A task already running is finished first, so stop() takes as long as that task does.
        // Afterwards thread_ is no longer joinable, which lets a later post() start a fresh
        // thread.
        if (thread_.joinable()) thread_.join();
    }

    // id_ is atomic because other threads ask while run() sets or clears it. With no thread
    // running it holds the empty id, which equals no running thread's id, so the answer is false.
    bool current() const { return std::this_thread::get_id() == id_.load(); }

private:
    void run() {
        id_ = std::this_thread::get_id();
        std::unique_lock lock(mutex_);
        while (true) {
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            // Checked before the queue is touched, so a stop wins over waiting tasks.
            if (stopping_) break;
            // The task is moved out and run with the mutex released, so the main thread can go on
            // posting during a long task. Tasks run one at a time, in posting order.
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
        // The system may give a finished thread's id to a new one; clearing it keeps current()
        // from answering true there.
        id_ = std::thread::id();
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::thread thread_;
    std::atomic<std::thread::id> id_{};
};

const Arg* arg(const Args& args, std::size_t i) { return i < args.size() ? &args[i] : nullptr; }
// Null both for a missing argument and for one of another type, so one pointer test covers count
// and type: with {activity, "hi"}, arg_as<int>(args, 2) is null, and so is arg_as<int>(args, 1).
template <class T>
const T* arg_as(const Args& args, std::size_t i) {
    const Arg* a = arg(args, i);
    return a ? std::get_if<T>(a) : nullptr;
}

Ref make_activity();

struct State {
    std::mutex mutex;  // the toasts and the activity switch; the UI thread reads them too
    std::vector<Toast> toasts;
    bool activity_present = true;
    // Safe to run while the state itself is being built: make_activity() only stores a closure
    // that calls state() later, when a method is called.
    Ref activity = make_activity();
    UiThread ui;  // last: stopped first at exit, while the rest still stands
};

State& state() {
    static State s;
    return s;
}

// The closure keeps its own copy of the text, so a toast can be shown after the makeText arguments
// are gone. Showing the same toast twice records two entries.
Ref make_toast(std::string text) {
    return std::make_shared<FakeObject>(
        "android.widget.Toast", Methods{{"show", [text](const Args&) -> Ref {
                                             log("Toast: {}", text);
                                             State& s = state();
                                             // "show" usually runs on the UI thread while toasts()
                                             // may be copying the list on the main one.
                                             std::lock_guard lock(s.mutex);
                                             s.toasts.push_back({text, std::chrono::steady_clock::now()});
                                             return nullptr;
                                         }}});
}

Ref make_activity() {
    return std::make_shared<FakeObject>(
        "android.app.Activity", Methods{{"runOnUiThread", [](const Args& args) -> Ref {
                                             const Ref* r = arg_as<Ref>(args, 0);
                                             // Two null checks: r is null when the argument is not
                                             // an object reference, *r when it is a reference to
                                             // nothing.
                                             if (args.size() != 1 || !r || !*r) {
                                                 log("android: runOnUiThread takes one runnable");
                                                 return nullptr;
                                             }
                                             // The reference is copied into the task, which keeps
                                             // the runnable alive until the UI thread reaches it,
                                             // even though the caller's argument list is gone by
                                             // then.
                                             state().ui.post([r = *r] { r->call("run", {}); });
                                             return nullptr;
                                         }}});
}

// Filled once on first use and constant afterwards, so lookups need no lock.
const std::map<std::string, std::shared_ptr<Class>, std::less<>>& classes() {
    static const std::map<std::string, std::shared_ptr<Class>, std::less<>> c = [] {
        std::map<std::string, std::shared_ptr<Class>, std::less<>> c;
        c.emplace(kPlayerClass, std::make_shared<FakeClass>(
                                    std::string(kPlayerClass),
                                    std::map<std::string, FakeClass::Field, std::less<>>{
                                        {"currentActivity",
                                         [] {
                                             State& s = state();
                                             std::lock_guard lock(s.mutex);
                                             // Returns a shared reference taken under the lock; a
                                             // caller still holding it keeps that activity alive
                                             // after reset() puts a new one in place.
                                             return s.activity_present ? s.activity : nullptr;
                                         }}},
                                    Methods{}));
        c.emplace("android.widget.Toast",
                  std::make_shared<FakeClass>(
                      "android.widget.Toast", std::map<std::string, FakeClass::Field, std::less<>>{},
                      Methods{{"makeText", [](const Args& args) -> Ref {
                                   const Ref* context = arg_as<Ref>(args, 0);
                                   const std::string* text = arg_as<std::string>(args, 1);
                                   // The duration must be present and an int, but its value has no
                                   // effect here.
                                   if (args.size() != 3 || !context || !*context || !text || !arg_as<int>(args, 2)) {
                                       log("android: Toast.makeText takes (context, text, duration)");
                                       return nullptr;
                                   }
                                   return make_toast(*text);
                               }}}));
        return c;
    }();
    return c;
}

}  // namespace

std::shared_ptr<Class> find_class(std::string_view name) {
    auto it = classes().find(name);
    if (it == classes().end()) {
        log("android: no class {}", name);
        return nullptr;
    }
    return it->second;
}

// An empty fn gives a runnable whose "run" does nothing.
Ref runnable(std::function<void()> fn) {
    return std::make_shared<FakeObject>("java.lang.Runnable", Methods{{"run", [fn](const Args&) -> Ref {
                                                                          if (fn) fn();
                                                                          return nullptr;
                                                                      }}});
}

// True means the callback was queued, not that it has run; flush_ui() waits for that.
bool run_on_ui_thread(std::function<void()> fn) {
    auto player = find_class(kPlayerClass);
    Ref activity = player ? player->field("currentActivity") : nullptr;
    if (!activity) return false;
    activity->call("runOnUiThread", {runnable(std::move(fn))});
    return true;
}

bool on_ui_thread() { return state().ui.current(); }

void set_current_activity(bool present) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.activity_present = present;
}

std::vector<Toast> toasts() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.toasts;
}

// Posts a marker behind the tasks already queued: with A and B waiting, it runs third, so its
// promise is kept only after both. The promise is shared because std::function needs a copyable
// closure, and because a marker that runs after the 10 s have passed must still find it alive.
bool flush_ui() {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    state().ui.post([done] { done->set_value(); });
    return ran.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

void reset() {
    State& s = state();
    // Stopped before the mutex is taken: the running task may be a toast's "show" that wants the
    // same mutex, and joining it with the lock held would deadlock. It also means no late toast
    // can land after the list is cleared.
    s.ui.stop();
    std::lock_guard lock(s.mutex);
    s.toasts.clear();
    s.activity_present = true;
    s.activity = make_activity();
}

}  // namespace vd::android
