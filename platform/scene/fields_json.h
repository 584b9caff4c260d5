#pragma once
// A component's fields as JSON, for the console and tests.
#include <nlohmann/json.hpp>

#include "platform/scene/component.h"

namespace vd {

nlohmann::json fields_to_json(Component& component);
nlohmann::json to_json(Vec3 v);
nlohmann::json to_json(Color c);
// An object reference as its scene path from the root ("Canvas/Take"), or null when absent.
nlohmann::json path_or_null(Object object);
std::string path_of(Object object);

}  // namespace vd
