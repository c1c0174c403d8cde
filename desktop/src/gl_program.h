#pragma once

#include <string>

namespace desktop {

// Compiles and links a vertex and a fragment shader for the target's GLSL (shader_source.h). Needs a
// current GL context; on failure returns 0 with the compiler's or linker's words in `error`. `defines`
// (whole "#define" lines) pick a variant of the sources.
unsigned linkProgram(const char* vertexSource, const char* fragmentSource, std::string& error, const char* defines = "");

}  // namespace desktop
