#pragma once
// Scenes and templates as JSON (the format is described in content/README.md).
//
// A bad file is refused with one message naming the file, the object path and the field, e.g.
//   content/scenes/SampleScene.json: Canvas/Take: component Button: field 'interactable': expected true or false
// and never crashes the game.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/scene/prefab.h"

namespace vd {

struct LoadResult {
    std::shared_ptr<Prefab> prefab;  // null on error
    std::string error;
};

// Resolves {"template": "Name"} values met in fields; returns null (and sets error) when it
// cannot.
using TemplateLookup = std::function<std::shared_ptr<const Prefab>(const std::string& name, std::string& error)>;

// kind: "scene" or "template"; the file name is used only in messages.
LoadResult parse_prefab(std::string_view text, const std::string& file, std::string_view kind,
                        const TemplateLookup& templates);
LoadResult load_prefab_file(const std::string& path, std::string_view kind, const TemplateLookup& templates);

}  // namespace vd
