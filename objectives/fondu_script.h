#pragma once
// FonduScript: the fade to black and back at the win, with a two-second freeze at its darkest.
// 220 frame steps plus the freeze; it runs once per win.
#include "platform/scene/component.h"

namespace game {

class FonduScript : public vd::Behaviour<FonduScript> {
public:
    static constexpr const char* kType = "FonduScript";
    bool fondu = false;  // running; set by the win
    bool p2 = false;     // in the second half, back to clear
    float count = 0;     // 0 to 110

    void fields(vd::Fields& f) override {
        f.field("fondu", fondu);
        f.field("p2", p2);
    }
    bool frame_steps() const override { return true; }
    void update() override;
};

}  // namespace game
