#pragma once
// stb_truetype trusts every offset and count in a font file: a truncated or damaged font makes
// it read (and, through a glyph's bitmap box, write) outside its buffers. This walks the file
// first, read for read the way stb_truetype walks it while baking the characters
// [first, first + count) at pixel_height into a square atlas, with every read checked against
// the file's size and its table's extent.
#include <string>
#include <vector>

namespace vd::render {

// What is wrong with the font ("glyf: a glyph's data past its end"), or empty when stb_truetype
// may be handed it. Only fonts with TrueType outlines pass; collections and CFF are refused.
std::string truetype_damage(const std::vector<unsigned char>& font, int first, int count, float pixel_height,
                            int atlas_size);

}  // namespace vd::render
