#pragma once
// Small helpers the player's files share for the on-screen interface.
#include <string>
#include <string_view>

#include "platform/scene/world.h"
#include "platform/ui/graphics.h"

namespace game::interface {

inline vd::Object find(std::string_view path) { return vd::world().find(path); }

inline void set_text(vd::Object o, const std::string& text) {
    if (auto* t = o.get<vd::ui::Text>()) t->text = text;
}

// The first text label among the children of `o` (the Use button's "Use" or "Shoot").
inline vd::ui::Text* child_text(vd::Object o) {
    for (std::size_t i = 0; i < o.child_count(); ++i)
        if (auto* t = o.child(i).get_in_children<vd::ui::Text>()) return t;
    return nullptr;
}

inline void set_raw_texture(vd::Object o, const char* texture) {
    if (auto* r = o.get<vd::ui::RawImage>()) r->texture = texture;
}

}  // namespace game::interface
