// The renderer's shaders compile as desktop GLSL and as GLSL ES, found in the sources wherever they
// are written: every raw string literal that begins with a #version line is a shader.
#include "desktop/src/shader_source.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using desktop::ShaderTarget;

// One shader literal and the place it was found, which the test shows in its trace when a compile
// fails.
struct FoundShader {
    std::string where;  // file:line
    std::string source;
};

// Scans the text for raw string literals without parsing C++: it finds R", reads the delimiter up
// to the parenthesis, then looks for the matching close. Literals that do not begin with #version
// are passed over.
std::vector<FoundShader> shadersIn(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    std::vector<FoundShader> found;
    for (std::size_t at = text.find("R\""); at != std::string::npos; at = text.find("R\"", at + 2)) {
        const std::size_t open = text.find('(', at + 2);
        // C++ allows a delimiter of at most 16 characters, so a parenthesis further away means
        // this is no raw string. The search resumes just behind the R".
        if (open == std::string::npos || open - at - 2 > 16) continue;
        // For a literal opened with R"glsl( the closing text is )glsl", so a plain )" inside the
        // body does not end it.
        const std::string close = ")" + text.substr(at + 2, open - at - 2) + "\"";
        const std::size_t end = text.find(close, open);
        if (end == std::string::npos) continue;
        const std::string body = text.substr(open + 1, end - open - 1);
        if (body.starts_with("#version")) {
            // Newlines before the literal plus one give the line, counted from 1, on which it
            // opens.
            const auto line = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1;
            found.push_back({file.lexically_relative(OUTPOST_SOURCE_DIR).string() + ":" + std::to_string(line), body});
        }
        // Jumping to the end keeps an R" inside the body from being taken for a new literal.
        at = end;
    }
    return found;
}

std::vector<FoundShader> desktopShaders() {
    std::vector<FoundShader> all;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(OUTPOST_SOURCE_DIR) / "desktop")) {
        const fs::path& p = entry.path();
        if (p.extension() != ".cpp" && p.extension() != ".h") continue;
        for (FoundShader& s : shadersIn(p)) all.push_back(std::move(s));
    }
    return all;
}

// glslangValidator's verdict on the text as a shader of that stage: empty when it compiles.
std::string compileProblems(const std::string& text, const std::string& stage) {
    // The process id keeps test processes running side by side off each other's file, and the
    // extension tells the validator which stage to compile.
    const fs::path file = fs::temp_directory_path() / ("outpost_shader_test_" + std::to_string(::getpid()) + "." + stage);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the validator opens it.
    std::ofstream(file, std::ios::binary) << text;
    const std::string command = std::string(GLSLANG_VALIDATOR) + " " + file.string() + " 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "cannot run " + command;
    char chunk[512];
    while (std::fgets(chunk, sizeof chunk, pipe)) output += chunk;
    // pclose waits for the validator and returns its status; the output counts only when that is
    // not 0, since text may be printed on success too.
    const int status = ::pclose(pipe);
    fs::remove(file);
    return status == 0 ? std::string() : output;
}

TEST(Shaders, EveryShaderOfTheRendererCompilesForTheDesktopAndForGlslEs) {
    const std::vector<FoundShader> shaders = desktopShaders();
    ASSERT_FALSE(shaders.empty()) << "no shader found in desktop/";
    for (const FoundShader& s : shaders) {
        // A source that mentions gl_Position is taken for a vertex shader, any other for a
        // fragment shader.
        const std::string stage = s.source.find("gl_Position") != std::string::npos ? "vert" : "frag";
        // The scene shader is also built without its point lights.
        std::vector<std::string> variants{""};
        // The empty first variant is the source as written, so a shader with this switch is
        // compiled four times: two variants for two targets.
        if (s.source.find("POINT_LIGHTS") != std::string::npos) variants.push_back("#define POINT_LIGHTS 0\n");
        for (ShaderTarget target : {ShaderTarget::Desktop, ShaderTarget::Es}) {
            for (const std::string& defines : variants) {
                SCOPED_TRACE(s.where + (target == ShaderTarget::Es ? " as GLSL ES " : " as desktop GLSL ") + stage + " " + defines);
                EXPECT_EQ(compileProblems(desktop::shaderSource(s.source, target, defines), stage), "");
            }
        }
    }
}

// Guards the test above, which would pass without meaning if compileProblems returned an empty
// string for everything.
TEST(Shaders, TheCheckRefusesWhatGlslEsDoesNot) {
    // A desktop-only feature: the check must see the difference.
    const std::string source = "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(gl_FragCoord.xy, 0.0, 1.0) * double(1.0); }\n";
    EXPECT_NE(compileProblems(desktop::shaderSource(source, ShaderTarget::Es), "frag"), "");
}

TEST(Shaders, TheTargetsVersionLineReplacesTheSourcesOwn) {
    const struct {
        const char* source;
        ShaderTarget target;
        const char* defines;
        const char* expected;
    } cases[] = {
        {"#version 330 core\nvoid main() {}\n", ShaderTarget::Desktop, "", "#version 330 core\nvoid main() {}\n"},
        {"#version 330 core\nvoid main() {}\n", ShaderTarget::Es, "",
         "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n#line 2\n"
         "void main() {}\n"},
        {"void main() {}\n", ShaderTarget::Desktop, "", "#version 330 core\nvoid main() {}\n"},
        {"#version 410 core", ShaderTarget::Desktop, "", "#version 330 core\n"},
        // A variant's defines come after the version line; the source's lines keep their numbers.
        {"#version 330 core\nvoid main() {}\n", ShaderTarget::Desktop, "#define A 0\n",
         "#version 330 core\n#define A 0\n#line 2\nvoid main() {}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(desktop::shaderSource(c.source, c.target, c.defines), c.expected);
    }
}

}  // namespace
