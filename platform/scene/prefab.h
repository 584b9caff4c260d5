#pragma once
// A stored object tree: a template that is cloned at run time, or a scene's list of roots.
// Its components are configured but never attached; cloning copies them onto new objects.
#include <memory>
#include <string>
#include <vector>

#include "platform/math/vec.h"
#include "platform/scene/component.h"

namespace vd {

struct PrefabNode {
    // An object reference in a field, resolved by scene path when the tree is cloned.
    struct PathRef {
        std::size_t component;
        std::string field;
        std::string path;
    };

    std::string name;
    bool active = true;
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1};
    std::vector<std::unique_ptr<Component>> components;
    std::vector<PathRef> refs;
    std::vector<PrefabNode> children;
};

struct Prefab {
    std::string name;  // the template or scene name
    std::string file;  // where it was read from, for messages
    std::vector<PrefabNode> roots;  // a template has exactly one
};

}  // namespace vd
