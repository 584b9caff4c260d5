#pragma once
// BreakScript: a box that holds an item. Breaking it leaves a fresh item, named exactly after
// the item so that it is found by that name, where the box stood.
#include <string>

#include "platform/scene/component.h"

namespace game {

class BreakScript : public vd::Behaviour<BreakScript> {
public:
    static constexpr const char* kType = "BreakScript";
    std::string go;  // the item inside, and the name of its template

    void fields(vd::Fields& f) override { f.field("go", go); }
    // The caller destroys the box object itself, when it broke: false (and the box left whole)
    // when the item's template cannot be loaded, so that no item is lost; false also for a box
    // already broken in this frame, which has nothing more to give.
    bool breakbox();

private:
    bool broken_ = false;
};

}  // namespace game
