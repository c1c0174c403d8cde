/*
 * Draws a mesh off screen into a texture of its own and remembers the result by the mesh's
 * address. A request first looks in that store; on a miss, the shared program, buffers and
 * framebuffer are made if this is the first one, then the mesh is flattened to coloured corners,
 * framed, and drawn as an outline with the lit model over it. Both the set-up and the drawing run
 * under a guard object that puts the caller's GL bindings and switches back on every way out.
 */
#include "desktop/src/icon_renderer.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "desktop/src/gl_program.h"
#include "engine/math/color.h"
#include "engine/math/matrix4x4.h"
#include "engine/render/mesh.h"

namespace desktop {

using engine::Color;
using engine::Matrix4x4;
using engine::Vector3;

namespace {

// The corners arrive already in view space, so only the projection is left to apply. It is
// orthographic, which keeps w at 1, so the offset added in clip space shifts every corner by the
// same number of pixels.
constexpr const char* kIconVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;  // in the view's own space
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec3 aEmission;
uniform mat4 uProjection;
uniform vec2 uOffset;  // where an outline pass shifts the model, in clip space
out vec3 vView;
out vec4 vColor;
out vec3 vEmission;
void main() {
    vView = aPosition;
    vColor = aColor;
    vEmission = aEmission;
    gl_Position = uProjection * vec4(aPosition, 1.0) + vec4(uOffset, 0.0, 0.0);
}
)";

// The face normal comes from how the position changes between neighbouring pixels, so the mesh
// needs no normals, and turning it to the viewer makes the triangles' winding irrelevant. Light
// scales the colour from 0.45 to 1.15: a grey of 0.5 facing the light gives 0.575. Emission is
// added on top, and the sum is cut at 1.
constexpr const char* kIconFragmentShader = R"(#version 330 core
in vec3 vView;
in vec4 vColor;
in vec3 vEmission;
uniform int uOutline;
out vec4 fragColor;
void main() {
    if (uOutline != 0) { fragColor = vec4(0.04, 0.05, 0.07, 1.0); return; }
    // Flat faces, each turned to the viewer, who looks along +z; the light from the upper left in front.
    vec3 n = normalize(cross(dFdx(vView), dFdy(vView)));
    if (n.z > 0.0) n = -n;
    float diffuse = max(dot(n, normalize(vec3(-0.5, 0.7, -0.6))), 0.0);
    fragColor = vec4(min(vColor.rgb * (0.45 + 0.7 * diffuse) + vEmission, vec3(1.0)), 1.0);
}
)";

// The corner layout, 3 + 4 + 3 floats, is shared by cornersInView, the attribute offsets in
// prepare and the shader's inputs; they must change together.
constexpr int kFloats = 10;  // position, colour, emission
// The largest picture, in pixels; the model fills it along its longer side.
constexpr float kMaxWidth = 1024, kMaxHeight = 256;
// Must stay at least as wide as the outline, or the picture's edge would cut the outline off.
constexpr float kMargin = 10;  // pixels around the model, room for its outline
constexpr float kOutline = 5;  // the outline's width in pixels
// Where the eye sits as seen from the model: on its right (+X), a little above and behind, so the
// side reads with some of the top.
const Vector3 kViewFrom{1.0f, 0.45f, -0.3f};

// What it takes from the GL state, given back when it goes.
class SavedState {
public:
    // Reads the state at construction, so it must be made before the first bind or switch it is
    // meant to undo.
    SavedState() {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer_);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer_);
        glGetIntegerv(GL_VIEWPORT, viewport_.data());
        glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao_);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer_);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_);
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer_);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_.data());
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask_);
        for (std::size_t i = 0; i < kCaps.size(); ++i) enabled_[i] = glIsEnabled(kCaps[i]);
    }
    // Draw and read framebuffers are put back apart, since binding GL_FRAMEBUFFER replaces both
    // and the caller may have had two different ones.
    ~SavedState() {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer_));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer_));
        glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
        glUseProgram(static_cast<GLuint>(program_));
        glBindVertexArray(static_cast<GLuint>(vao_));
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer_));
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture_));
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer_));
        glClearColor(clear_[0], clear_[1], clear_[2], clear_[3]);
        glDepthMask(depthMask_);
        for (std::size_t i = 0; i < kCaps.size(); ++i) {
            if (enabled_[i]) glEnable(kCaps[i]);
            else glDisable(kCaps[i]);
        }
    }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

private:
    // The switches saved and restored; `enabled_` holds their states at the same indices, so its
    // size has to match.
    static constexpr std::array<GLenum, 4> kCaps{GL_DEPTH_TEST, GL_CULL_FACE, GL_BLEND, GL_SCISSOR_TEST};
    GLint drawFramebuffer_ = 0, readFramebuffer_ = 0, program_ = 0, vao_ = 0, arrayBuffer_ = 0, texture_ = 0,
          renderbuffer_ = 0;
    std::array<GLint, 4> viewport_{};
    std::array<GLfloat, 4> clear_{};
    GLboolean depthMask_ = GL_TRUE;
    std::array<GLboolean, 4> enabled_{};
};

// The model's triangles as corners in the view's space (each corner its own, so faces stay flat).
std::vector<float> cornersInView(const engine::Mesh& model, const Matrix4x4& view) {
    std::vector<float> out;
    out.reserve(model.triangles.size() * kFloats);
    for (const int t : model.triangles) {
        const auto v = static_cast<std::size_t>(t);
        const Vector3 p = view.multiplyPoint3x4(model.vertices[v]);
        // Meshes may carry fewer colours or emissions than vertices: the missing ones count as
        // white and as no glow.
        const Color c = v < model.colors.size() ? model.colors[v] : Color::white();
        const Color e = v < model.emission.size() ? model.emission[v] : Color{0, 0, 0, 0};
        out.insert(out.end(), {p.x, p.y, p.z, c.r, c.g, c.b, c.a, e.r, e.g, e.b});
    }
    return out;
}

}  // namespace

IconRenderer::~IconRenderer() {
    if (!prepared_) return;  // nothing made, and maybe no GL context to speak to
    // Icons that could not be made hold texture 0, which glDeleteTextures ignores.
    for (auto& [model, icon] : icons_) glDeleteTextures(1, &icon.texture);
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteRenderbuffers(1, &depth_);
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
}

// A failed picture is stored too, as an empty icon, so it is not tried again each frame. Changes
// made to a mesh after its first request do not show. The returned reference stays good as more
// icons are added, because an unordered_map does not move its elements when it grows.
const IconRenderer::Icon& IconRenderer::icon(const engine::Mesh& model) {
    auto it = icons_.find(&model);
    if (it == icons_.end()) it = icons_.emplace(&model, prepare() ? picture(model) : Icon{}).first;
    return it->second;
}

bool IconRenderer::prepare() {
    if (prepared_) return program_ != 0;
    // Set before linking, so a program that fails to link is not built again; later calls see
    // `program_` at 0 and return false.
    prepared_ = true;
    SavedState saved;
    std::string error;
    program_ = linkProgram(kIconVertexShader, kIconFragmentShader, error);
    if (!program_) return false;
    uProjection_ = glGetUniformLocation(program_, "uProjection");
    uOffset_ = glGetUniformLocation(program_, "uOffset");
    uOutline_ = glGetUniformLocation(program_, "uOutline");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    // The buffer has to be bound before the attribute pointers are set, as each pointer records
    // the buffer bound at that moment in the vertex array.
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const auto stride = static_cast<GLsizei>(kFloats * sizeof(float));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(7 * sizeof(float)));
    glGenFramebuffers(1, &framebuffer_);
    glGenRenderbuffers(1, &depth_);
    return true;
}

IconRenderer::Icon IconRenderer::picture(const engine::Mesh& model) {
    const Vector3 centre = model.bounds().center;
    // The eye sits one unit from the centre; under an orthographic projection that distance does
    // not affect the model's size in the picture.
    const Matrix4x4 view = Matrix4x4::lookAt(centre + kViewFrom.normalized(), centre, Vector3::up());
    const std::vector<float> corners = cornersInView(model, view);
    // Starts inside out, so the first corner replaces both ends. Measuring in view space fits the
    // frame to the model as seen, not to its own axes.
    Vector3 low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
    for (std::size_t i = 0; i < corners.size(); i += kFloats) {
        low = Vector3::min(low, {corners[i], corners[i + 1], corners[i + 2]});
        high = Vector3::max(high, {corners[i], corners[i + 1], corners[i + 2]});
    }
    const Vector3 size = high - low;
    // A model without triangles, or seen edge-on, has no area to picture, and its zero size would
    // be divided by below. Zero depth is fine, as the projection adds a unit in front and behind.
    if (corners.empty() || size.x <= 0 || size.y <= 0) return {};
    // Pixels per model unit, the smaller of the two fits. A model 4 by 1 units in view allows 1004
    // / 4 = 251 across and 236 / 1 = 236 up, so 236 is taken and the picture becomes 964 by 256.
    const float perUnit = std::min((kMaxWidth - 2 * kMargin) / size.x, (kMaxHeight - 2 * kMargin) / size.y);
    Icon icon;
    icon.width = static_cast<int>(std::ceil(size.x * perUnit + 2 * kMargin));
    icon.height = static_cast<int>(std::ceil(size.y * perUnit + 2 * kMargin));
    // The margin turned back into model units: at 236 pixels per unit, 10 pixels are about 0.042.
    const float left = low.x - kMargin / perUnit, bottom = low.y - kMargin / perUnit;
    // Upside down, so the first row in memory is the picture's top, as the UI reads textures.
    const Matrix4x4 projection = Matrix4x4::ortho(left, left + static_cast<float>(icon.width) / perUnit,
                                                  bottom + static_cast<float>(icon.height) / perUnit, bottom,
                                                  low.z - 1, high.z + 1);

    SavedState saved;
    glGenTextures(1, &icon.texture);
    glBindTexture(GL_TEXTURE_2D, icon.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, icon.width, icon.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    // The one depth buffer serves all icons, so its storage is made anew at each picture's size.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, icon.width, icon.height);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, icon.texture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glDeleteTextures(1, &icon.texture);
        return {};
    }
    glViewport(0, 0, icon.width, icon.height);
    // The caller may have left any of these set. Scissoring would also limit the clear below, and
    // a closed depth mask would keep the depth buffer from being cleared.
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glUseProgram(program_);
    glUniformMatrix4fv(uProjection_, 1, GL_FALSE, projection.m);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners.size() * sizeof(float)), corners.data(), GL_STATIC_DRAW);
    const auto count = static_cast<GLsizei>(corners.size() / kFloats);
    // The outline: the silhouette in dark, shifted every way, under the model.
    glDisable(GL_DEPTH_TEST);
    glUniform1i(uOutline_, 1);
    // Clip space is 2 units across the picture, so a pixel is 2 / width: at 964 pixels wide, 5
    // pixels are about 0.0104.
    const float dx = 2 * kOutline / static_cast<float>(icon.width), dy = 2 * kOutline / static_cast<float>(icon.height);
    for (int i = 0; i < 8; ++i) {
        // An eighth of a turn per pass, in radians, so the eight copies go once around the model.
        const float a = static_cast<float>(i) * 0.785398f;
        glUniform2f(uOffset_, dx * std::cos(a), dy * std::sin(a));
        glDrawArrays(GL_TRIANGLES, 0, count);
    }
    // With the depth test off, the outline passes wrote no depth, so the model is tested only
    // against itself and covers the outline wherever they overlap.
    glEnable(GL_DEPTH_TEST);
    glUniform1i(uOutline_, 0);
    glUniform2f(uOffset_, 0, 0);
    glDrawArrays(GL_TRIANGLES, 0, count);

    // Detached so that the framebuffer, reused for the next picture, no longer holds this texture.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindTexture(GL_TEXTURE_2D, icon.texture);
    // The smaller levels are computed from the finished drawing, so this has to come after the
    // last draw; the minifying filter set next reads them.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return icon;
}

}  // namespace desktop
