#pragma once
// Compiling and linking a GLSL ES program on the current context.
#include <GLES3/gl3.h>

#include <string>

namespace vd::render {

// The linked program, or 0 with the compiler's or linker's message in error.
GLuint link_program(const char* vertex, const char* fragment, std::string& error);

}  // namespace vd::render
