#pragma once
// What an interface draws: labels and images. Headless they are only state; the renderer draws
// them into their element's box (see layout.h), in draw order.
//
//   Text       a label: text, colour, font size (canvas units)
//   Image      a coloured, optionally textured rectangle; with hit_test on it catches taps, so
//              a transparent full-screen Image blocks everything below it
//   RawImage   a texture shown as is (a camera feed, an ad); its enabled switch shows or hides it
#include <string>

#include "platform/scene/component.h"

namespace vd::ui {

class Text : public Behaviour<Text> {
public:
    static constexpr const char* kType = "Text";
    std::string text;
    Color color{1, 1, 1, 1};
    float size = 32;
    void fields(Fields& f) override {
        f.field("text", text);
        f.field("color", color);
        f.field("size", size, kNonNegative);
    }
};

class Image : public Behaviour<Image> {
public:
    static constexpr const char* kType = "Image";
    Color color{1, 1, 1, 1};
    bool hit_test = true;
    std::string texture;  // empty: a plain rectangle of the colour
    void fields(Fields& f) override {
        f.field("color", color);
        f.field("hit_test", hit_test);
        f.field("texture", texture);
    }
};

class RawImage : public Behaviour<RawImage> {
public:
    static constexpr const char* kType = "RawImage";
    std::string texture;
    Color color{1, 1, 1, 1};
    bool hit_test = true;
    void fields(Fields& f) override {
        f.field("texture", texture);
        f.field("color", color);
        f.field("hit_test", hit_test);
    }
};

}  // namespace vd::ui
