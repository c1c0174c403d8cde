#pragma once

#include <string>
#include <string_view>

namespace desktop {

// The GLSL a shader is compiled as: OpenGL 3.3 core on the desktop, OpenGL ES 3.0 on the phone.
enum class ShaderTarget { Desktop, Es };

#ifdef __ANDROID__
inline constexpr ShaderTarget kShaderTarget = ShaderTarget::Es;
#else
inline constexpr ShaderTarget kShaderTarget = ShaderTarget::Desktop;
#endif

// A shader is written once, in the GLSL both targets share, under any version line; this gives it
// the target's version line in place of that one (ES also gets default precisions, which it
// requires), then `defines` (lines such as "#define NAME 0\n" that pick a variant). Line numbers in
// compiler messages stay those of the source.
inline std::string shaderSource(std::string_view source, ShaderTarget target, std::string_view defines = {}) {
    if (source.starts_with("#version")) {
        const std::size_t end = source.find('\n');
        source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
    }
    std::string text = target == ShaderTarget::Es ? "#version 300 es\n"
                                                    "precision highp float;\n"
                                                    "precision highp int;\n"
                                                    "precision highp sampler2DShadow;\n"
                                                    "#line 2\n"
                                                  : "#version 330 core\n";
    if (!defines.empty()) {
        text += defines;
        text += "#line 2\n";
    }
    text += source;
    return text;
}

}  // namespace desktop
