/*
 * Keeps two tables keyed by name: factories that turn a component type name into a new component,
 * and reset callbacks that are run together in name order. Registering a name again replaces its
 * entry.
 */
#include "platform/scene/registry.h"

#include <map>

namespace vd {
namespace {
// Created on first use, so registration during static initialisation finds a live map. std::less<>
// lets a string_view be looked up without building a string.
std::map<std::string, ComponentFactory, std::less<>>& factories() {
    static std::map<std::string, ComponentFactory, std::less<>> f;
    return f;
}
std::map<std::string, std::function<void()>>& resets() {
    static std::map<std::string, std::function<void()>> r;
    return r;
}
}  // namespace

void register_component(std::string name, ComponentFactory factory) { factories()[std::move(name)] = std::move(factory); }

std::unique_ptr<Component> make_component(std::string_view name) {
    auto it = factories().find(name);
    return it == factories().end() ? nullptr : it->second();
}

std::vector<std::string> component_types() {
    std::vector<std::string> out;
    for (const auto& [name, factory] : factories()) out.push_back(name);
    return out;
}

void register_class_reset(std::string name, std::function<void()> reset) { resets()[std::move(name)] = std::move(reset); }

void reset_class_state() {
    for (auto& [name, reset] : resets()) reset();
}

}  // namespace vd
