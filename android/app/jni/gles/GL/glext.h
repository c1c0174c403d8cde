// Nothing beyond OpenGL ES 3.0 is used: see gl.h beside this file.
#pragma once
