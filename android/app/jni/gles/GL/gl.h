// The desktop renderer's GL header on the phone: OpenGL ES 3.0 has everything it draws with, and one
// call it spells differently.
#pragma once
#include <GLES3/gl3.h>

inline void glDrawBuffer(GLenum buffer) { glDrawBuffers(1, &buffer); }
