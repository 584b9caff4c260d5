#pragma once
// The functions that game code hooks onto a control (a click, a changed value).
//
//   add(fn)     fn runs on every later event, after those added before it
//   run(args)   runs each once, in the order added
//
// Handlers are code, not scene data: a copy (a component cloned from a template) starts with
// none, since a copied handler would still act on the original's owner.
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace vd::ui {

template <class... Args>
class Handlers {
public:
    using Handler = std::function<void(Args...)>;

    Handlers() = default;
    Handlers(const Handlers&) {}
    Handlers& operator=(const Handlers&) { return *this; }

    void add(Handler handler) { list_.push_back(std::move(handler)); }
    void clear() { list_.clear(); }
    std::size_t size() const { return list_.size(); }

    // Runs a copy of the list: a handler may add others (they run from the next event on) or
    // tear down the scene that owns these handlers.
    void run(Args... args) const {
        const auto list = list_;
        for (const auto& handler : list) handler(args...);
    }

private:
    std::vector<Handler> list_;
};

}  // namespace vd::ui
