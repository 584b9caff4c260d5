#pragma once
// Component types by name, so scene files can make components and fill their fields.
//
//   register_component<MazeGen>()   once per process, before the first scene loads
//   make_component("MazeGen")       a default-made component, or null for an unknown name
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/component.h"

namespace vd {

using ComponentFactory = std::function<std::unique_ptr<Component>()>;

void register_component(std::string name, ComponentFactory factory);
template <class T>
void register_component() {
    register_component(T::kType, [] { return std::make_unique<T>(); });
}
std::unique_ptr<Component> make_component(std::string_view name);
std::vector<std::string> component_types();

// Class-level state: each class that keeps state once per process registers how to restore its
// class defaults, and reset_class_state() restores them all (a new process inside a test).
void register_class_reset(std::string name, std::function<void()> reset);
void reset_class_state();

}  // namespace vd
