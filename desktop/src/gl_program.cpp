/*
 * Builds a shader program from two sources by compiling each, linking them when both compiled, and
 * handing back the program's name or 0. The `error` string carries failure from step to step, so
 * it must come in empty: text left in it would stop the link.
 */
#include "desktop/src/gl_program.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include "desktop/src/shader_source.h"

namespace desktop {

namespace {

// Returns the shader even when it fails to compile; the caller knows the failure by `error` and
// deletes the shader either way.
GLuint compile(GLenum kind, const char* source, std::string& error, const char* defines) {
    GLuint s = glCreateShader(kind);
    const std::string text = shaderSource(source, kShaderTarget, defines);
    const char* targetSource = text.c_str();
    glShaderSource(s, 1, &targetSource, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = log;
    }
    return s;
}

}  // namespace

unsigned linkProgram(const char* vertexSource, const char* fragmentSource, std::string& error, const char* defines) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, error, defines);
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, error, defines);
    GLuint program = 0;
    if (error.empty()) {
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            error = "the shader does not link";
            glDeleteProgram(program);
            program = 0;
        }
    }
    // A shader still attached to a program is only marked here and goes when that program does.
    glDeleteShader(vs);
    glDeleteShader(fs);
    return program;
}

}  // namespace desktop
