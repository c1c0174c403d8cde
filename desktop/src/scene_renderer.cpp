/*
 * Draws a world's meshes, lines, decals, trails and particles with OpenGL, one camera after
 * another. init must succeed before draw, as it links the programs and makes the buffers that
 * later calls bind. Each frame the enabled mesh renderers are turned once into a list of placed
 * pieces; for every camera with a visible rectangle, that list is sorted into batches for the
 * sun's depth map, if there is a sun, and then again for the picture. Both passes fill the same
 * batch sets and scratch vectors, so one pass must be drawn before the next is gathered. Small
 * meshes are placed and merged on the CPU, large ones drawn as instances.
 */
#include "desktop/src/scene_renderer.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <span>
#include <string_view>

#include "desktop/src/character_pose.h"
#include "desktop/src/gl_program.h"
#include "desktop/src/view_frustum.h"
#include "engine/anim/animator.h"
#include "engine/math/mathf.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_world.h"
#include "engine/render/renderer.h"

namespace desktop {

using engine::Color;
using engine::Matrix4x4;
using engine::Vector3;

namespace {

// The locations are a contract with the vertex layouts: bindLayout feeds 0 to 2, setInstanceLayout
// 3 to 8, and the merged layout in init feeds 0, 2 and 8 and leaves the others to the constants of
// setSingleInstance. The shadow program uses this same source with the sun's matrix as
// uViewProjection, so a change here moves the shadows too.
constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aExtra;  // light a mesh corner gives off; a billboard corner's place on it
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aModel0;  // per instance from here on
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aTint;
layout(location = 8) in vec4 aEmissionGrid;  // emission, grid cell size (0: none)
uniform mat4 uViewProjection;
// Few values passed on: the software rasteriser sets up and stores every one of them per triangle.
out vec4 vColor;
out vec3 vWorld;
out vec4 vEmissionGrid;  // all light given off, grid cell size; a billboard's corner in xy
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vColor = aColor * aTint;
    vEmissionGrid = vec4(aEmissionGrid.rgb + aExtra, aEmissionGrid.w);
    vec4 world = model * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    gl_Position = uViewProjection * world;
}
)";

// uLit picks the path: 0 writes the colour as it comes, for ribbons and decals, 1 shades a
// surface, 2 draws a round particle. init links the source twice, once with POINT_LIGHTS as 0 so
// that the loop drops out. A point light fades with the square of what is left of its range:
// halfway out the falloff is 0.5, so a quarter of the light arrives.
constexpr const char* kFragmentShader = R"(#version 330 core
in vec4 vColor;
in vec3 vWorld;
in vec4 vEmissionGrid;
uniform sampler2DShadow uShadowMap;
uniform mat4 uShadowViewProjection;
uniform int uShadows;
uniform vec3 uEye;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform int uLit;
uniform int uPointCount;
uniform vec4 uPointPosition[4];  // xyz, range
uniform vec3 uPointColor[4];
#ifndef POINT_LIGHTS
#define POINT_LIGHTS 1
#endif
out vec4 fragColor;
void main() {
    vec4 base = vColor;
    if (uLit == 0) { fragColor = base; return; }
    if (uLit == 2) {  // a particle: a soft round spot on its square
        float r = length(vEmissionGrid.xy * 2.0 - 1.0);
        fragColor = vec4(base.rgb, base.a * (1.0 - smoothstep(0.5, 1.0, r)));
        return;
    }
    // Flat shading from the surface itself: every face one normal, turned towards the eye.
    vec3 n = normalize(cross(dFdx(vWorld), dFdy(vWorld)));
    if (dot(n, uEye - vWorld) < 0.0) n = -n;
    float cell = vEmissionGrid.w;
    if (cell > 0.0) {
        // Tiles in world space, on the plane the face lies in: they slide by as things move over them.
        vec3 a = abs(n);
        vec2 uv = (a.y > 0.5 ? vWorld.xz : (a.x > a.z ? vWorld.zy : vWorld.xy)) / cell;
        vec2 f = abs(fract(uv) - 0.5);
        float seam = smoothstep(0.45, 0.49, max(f.x, f.y));
        float checker = mod(floor(uv.x) + floor(uv.y), 2.0);
        base.rgb *= (1.0 - 0.06 * checker) * (1.0 - 0.3 * seam);
    }
    float diffuse = max(dot(n, -uLightDirection), 0.0);
    // Faces turned from the sun are dark without asking the shadow map.
    if (uShadows != 0 && diffuse > 0.0) {
        vec4 shadow = uShadowViewProjection * vec4(vWorld, 1.0);
        vec3 s = shadow.xyz / shadow.w * 0.5 + 0.5;
        if (all(greaterThan(s, vec3(0.0))) && all(lessThan(s, vec3(1.0)))) {
            diffuse *= texture(uShadowMap, s);  // filtered: the edge blends over a texel
        }
    }
    // Sky from above, bounce from below; the sun kept below full so light floors still show what is on them.
    vec3 light = uAmbient * (0.8 + 0.3 * n.y) + uLightColor * diffuse * 0.75;
#if POINT_LIGHTS
    for (int i = 0; i < uPointCount; ++i) {
        vec3 toLight = uPointPosition[i].xyz - vWorld;
        float d = length(toLight);
        float falloff = clamp(1.0 - d / uPointPosition[i].w, 0.0, 1.0);
        light += uPointColor[i] * max(dot(n, toLight / max(d, 1e-4)), 0.0) * falloff * falloff;
    }
#endif
    fragColor = vec4(base.rgb * light + vEmissionGrid.rgb, base.a);
}
)";

// Depth only, from the sun, for the shadow map.
constexpr const char* kShadowFragmentShader = R"(#version 330 core
void main() {}
)";

// Texels along each side. shadowView makes the map 16 of its snapping steps wide, and 1024 / 16
// gives the 64 texels a step that it counts on, so the two must be changed together.
constexpr int kShadowMapSize = 1024;
constexpr float kShadowDepth = 200;  // how far the sun's view of the ground reaches
// Sixteen floats of model matrix and then the eight of a piece's look, in the order add writes
// them; setInstanceLayout reads them as six vec4 attributes.
constexpr int kInstanceFloats = 24;
constexpr int kMergedFloats = 11;  // position, colour, emission with grid cell size
// Counted in the shared vertices that upload leaves, not in triangle corners. It is also the size
// of drawMerged's table of placed corners, so a mesh above it must never reach that method.
constexpr std::size_t kMergedVertexLimit = 256;
constexpr std::size_t kFlushedCorners = 3 * 6000;  // a merged draw is handed on in parts of so many

using Vertex = SceneRenderer::Vertex;

// The glow fills the three floats after the position, which the vertex shader adds to the
// instance's emission. Its alpha is dropped, as the fourth emission value carries the grid cell
// size.
void addVertex(std::vector<Vertex>& out, const Vector3& p, const Color& c = Color::white(),
               const Color& glow = Color{0, 0, 0, 0}) {
    out.push_back({p.x, p.y, p.z, glow.r, glow.g, glow.b, c.r, c.g, c.b, c.a});
}

// Takes the corners in order around the edge and splits them along the diagonal from a to c. The
// normal serves only to choose the winding; it is not stored, because the fragment shader derives
// one from the surface.
void addQuad(std::vector<Vertex>& out, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
             const Vector3& n) {
    // Wound clockwise seen from the side the normal points to, as mesh files are, so back faces cull.
    const bool flip = Vector3::dot(Vector3::cross(c - a, b - a), n) < 0;
    const std::array<Vector3, 6> order = flip ? std::array<Vector3, 6>{a, c, b, a, d, c} : std::array<Vector3, 6>{a, b, c, a, c, d};
    for (std::size_t t = 0; t < 6; t += 3) {
        // Quads that close at a pole have one triangle of no area: leave it out.
        if (Vector3::cross(order[t + 2] - order[t], order[t + 1] - order[t]).sqrMagnitude() < 1e-12f) continue;
        for (std::size_t k = t; k < t + 3; ++k) addVertex(out, order[k]);
    }
}

// For each axis the next two in cyclic order span the face, and both signs of the axis give its
// two sides. With i = 0 and s = 1 the centre is (0.5, 0, 0) and the face spreads along Y and Z.
// Six faces of two triangles make 36 corners.
std::vector<Vertex> cube() {
    std::vector<Vertex> v;
    const float h = 0.5f;
    const Vector3 axes[3] = {Vector3::right(), Vector3::up(), Vector3::forward()};
    for (int i = 0; i < 3; ++i) {
        const Vector3 n = axes[i];
        const Vector3 u = axes[(i + 1) % 3];
        const Vector3 w = axes[(i + 2) % 3];
        for (float s : {1.0f, -1.0f}) {
            const Vector3 c = n * (h * s);
            addQuad(v, c - u * h - w * h, c + u * h - w * h, c + u * h + w * h, c - u * h + w * h, n * s);
        }
    }
    return v;
}

// A piece's stand-in when it is a few pixels on the screen: each of its parts as the box around it, in
// the part's first corner colour.
std::vector<Vertex> coarseOf(const engine::Mesh& mesh, const std::vector<engine::MeshPart>& parts) {
    static const std::vector<Vertex> unit = cube();
    std::vector<Vertex> out;
    for (const engine::MeshPart& part : parts) {
        // A part that claims more indices than the mesh has is cut at the end of the list, and one
        // that then has no corners left is passed over, so the first corner read below exists.
        const auto end = std::min(mesh.triangles.size(), static_cast<std::size_t>(part.firstIndex + part.indexCount));
        if (static_cast<std::size_t>(part.firstIndex) >= end) continue;
        const auto first = static_cast<std::size_t>(mesh.triangles[static_cast<std::size_t>(part.firstIndex)]);
        // The box starts as a point at the first corner. Starting from an empty default box
        // instead could stretch it to wherever that default lies.
        engine::Bounds box(mesh.vertices[first], Vector3::zero());
        for (auto k = static_cast<std::size_t>(part.firstIndex); k < end; ++k)
            box.encapsulate(mesh.vertices[static_cast<std::size_t>(mesh.triangles[k])]);
        const Color c = first < mesh.colors.size() ? mesh.colors[first] : Color::white();
        const Color glow = first < mesh.emission.size() ? mesh.emission[first] : Color{0, 0, 0, 0};
        const Vector3 size = box.size();
        // The unit cube's corners lie at plus and minus 0.5, so scaling by the full size lands
        // them on the box's faces: a part 2 wide gets corners 1 to either side of its centre.
        for (const Vertex& v : unit)
            addVertex(out, box.center + Vector3{v.px * size.x, v.py * size.y, v.pz * size.z}, c, glow);
    }
    return out;
}

// Round shapes are low-poly and flat-shaded: few sides, each face its own normal.
constexpr int kSegments = 8;

// A surface of revolution around Y from a profile of (radius, height) points.
std::vector<Vertex> lathe(const std::vector<std::pair<float, float>>& profile, int segments) {
    std::vector<Vertex> v;
    auto point = [&](std::size_t i, int s) {
        // Angle 0 points along +Z and grows towards +X. With 8 segments each step is 45 degrees,
        // and s = segments comes round to the start to close the ring.
        const float a = 2 * engine::mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
        return Vector3{profile[i].first * std::sin(a), profile[i].second, profile[i].first * std::cos(a)};
    };
    for (std::size_t i = 0; i + 1 < profile.size(); ++i) {
        for (int s = 0; s < segments; ++s) {
            const Vector3 a = point(i, s), b = point(i, s + 1), c = point(i + 1, s + 1), d = point(i + 1, s);
            Vector3 n = Vector3::cross(b - a, d - a);
            // Where the lower ring has radius 0, a and b are the same point and the first cross
            // product vanishes; the corner at b then supplies the normal.
            if (n.sqrMagnitude() < 1e-10f) n = Vector3::cross(c - b, d - b);
            const Vector3 mid = (a + b + c + d) * 0.25f;
            n = n.normalized();
            // Side faces get a normal pointing away from the Y axis. A face lying nearly flat
            // across the axis, such as a cylinder's cap, has no outward side to compare with and
            // keeps the sign of its cross product.
            if (Vector3::dot(n, Vector3{mid.x, 0, mid.z}) < 0 && std::abs(n.y) < 0.99f) n = -n;
            addQuad(v, a, b, c, d, n);
        }
    }
    return v;
}

// Angles run up from the lowest point: with radius 0.5 and centerY 0, angle 0 gives the profile
// point (0, -0.5), pi / 2 gives (0.5, 0) and pi gives (0, 0.5). A part of that range makes a cap,
// as the capsule needs. There is one more profile point than there are rings, so rings must be
// above 0.
std::vector<Vertex> sphere(float radius, float centerY, float fromAngle, float toAngle, int rings) {
    std::vector<std::pair<float, float>> profile;
    for (int i = 0; i <= rings; ++i) {
        const float a = fromAngle + (toAngle - fromAngle) * static_cast<float>(i) / static_cast<float>(rings);
        profile.emplace_back(radius * std::sin(a), centerY - radius * std::cos(a));
    }
    return lathe(profile, kSegments);
}

std::vector<Vertex> primitive(engine::PrimitiveShape shape) {
    using engine::PrimitiveShape;
    const float pi = engine::mathf::PI;
    switch (shape) {
        case PrimitiveShape::Cube: return cube();
        case PrimitiveShape::Sphere: return sphere(0.5f, 0, 0, pi, 6);
        case PrimitiveShape::Cylinder: {
            auto v = lathe({{0, -1}, {0.5f, -1}, {0.5f, 1}, {0, 1}}, kSegments);
            return v;
        }
        // The lower cap ends at height -0.5 with radius 0.5, just where the straight side starts,
        // and the upper cap starts at 0.5 where it ends. The whole runs from -1 to 1, as tall as
        // the cylinder.
        case PrimitiveShape::Capsule: {
            auto v = sphere(0.5f, -0.5f, 0, pi / 2, 3);
            auto mid = lathe({{0.5f, -0.5f}, {0.5f, 0.5f}}, kSegments);
            auto top = sphere(0.5f, 0.5f, pi / 2, pi, 3);
            v.insert(v.end(), mid.begin(), mid.end());
            v.insert(v.end(), top.begin(), top.end());
            return v;
        }
        case PrimitiveShape::Plane: {
            std::vector<Vertex> v;
            addQuad(v, {-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, Vector3::up());
            return v;
        }
        case PrimitiveShape::Quad: {
            std::vector<Vertex> v;
            addQuad(v, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, Vector3::back());
            return v;
        }
    }
    // A shape value with no case above is drawn as a cube.
    return cube();
}

// Writes to the program in use, so glUseProgram must come first. GL_FALSE passes the floats on
// untransposed: they are stored by column, with the translation in elements 12 to 14.
void setMatrix(GLint location, const Matrix4x4& m) { glUniformMatrix4fv(location, 1, GL_FALSE, m.m); }


// What a renderer's first material looks like: its main colour tinted, then shifted towards the damage,
// frozen and burning looks by how much of each its material asks for.
Color surfaceColor(const engine::Material* m) {
    // A renderer without a material shows as solid light grey. With one, the tints multiply first
    // and the effects blend afterwards, so a hit's red is not darkened by the tints.
    if (!m) return Color{0.8f, 0.8f, 0.8f, 1};
    Color c = m->color();
    if (m->hasProperty("_TintColor")) c = c * m->getColor("_TintColor");
    if (m->hasProperty("_BaseColor")) c = c * m->getColor("_BaseColor");
    // A body's colour mask takes the player's colour: the whole body, as models carry no mask texture.
    if (m->hasProperty("_MaskedColorA")) c = c * m->getColor("_MaskedColorA");
    // Each effect's target colour takes the alpha of c, so blending towards it changes the hue and
    // leaves the opacity alone. That matters because the alpha decides later whether a piece is
    // see-through and whether it casts a shadow.
    if (m->hasProperty("_DamageFX")) c = Color::lerp(c, Color{1, 0.2f, 0.2f, c.a}, m->getFloat("_DamageFX"));
    if (m->hasProperty("_FrozenMix")) c = Color::lerp(c, Color{0.5f, 0.8f, 1, c.a}, m->getFloat("_FrozenMix"));
    if (m->hasProperty("_BurningMix")) c = Color::lerp(c, Color{1, 0.5f, 0.1f, c.a}, m->getFloat("_BurningMix"));
    return c;
}

// Light a material gives off whatever shines on it: its emission, a hit's red flash, the glow of fire
// and the pale sheen of ice.
Color emission(const engine::Material* m) {
    if (!m) return Color{0, 0, 0, 0};
    Color e{0, 0, 0, 0};
    if (m->hasProperty("_EmissionColor")) {
        // Without a factor the emission counts as factor 1, and it is then halved: a channel of 1
        // gives off 0.5, and with factor 2 gives off 1.
        const float factor = m->hasProperty("_EmissionFactor") ? m->getFloat("_EmissionFactor") : 1;
        e = m->getColor("_EmissionColor") * (0.5f * factor);
    }
    // A property the material lacks adds nothing. The amount is held between 0 and 1, so a value
    // of 3 glows no brighter than 1, and the effects add up when several are active.
    auto add = [&](const char* property, const Color& glow) {
        if (!m->hasProperty(property)) return;
        const float f = std::clamp(m->getFloat(property), 0.0f, 1.0f);
        e = Color{e.r + glow.r * f, e.g + glow.g * f, e.b + glow.b * f, e.a};
    };
    add("_DamageFX", {0.6f, 0.1f, 0.1f, 0});
    add("_BurningMix", {0.7f, 0.25f, 0.0f, 0});
    add("_FrozenMix", {0.1f, 0.25f, 0.4f, 0});
    return e;
}

// Additive materials add their light to what lies behind: flashes, sparks, beams.
bool additive(const engine::Material* m) { return m && m->shader.find("Additive") != std::string::npos; }

// An additive material's tint, doubled as such shaders do so that a mid grey leaves colours as they are.
Color additiveTint(const engine::Material* m) {
    // m must not be null; callers ask additive(m) first, which is false for null. A grey of 0.5
    // doubles to 1 and leaves colours unchanged. Alpha doubles as well but stops at 1, while the
    // colour channels may go above it.
    const Color t = m->hasProperty("_TintColor") ? m->getColor("_TintColor") : m->color();
    return Color{t.r * 2, t.g * 2, t.b * 2, std::min(1.0f, t.a * 2)};
}

// Shadows are thrown down to this height: the levels' ground lies at y = 0, with room below it for
// pits and steps.
constexpr float kLowestShadow = -3;

// How far along the light `box`'s shadow runs until it has passed the lowest ground; with the sun
// near the horizon, as far as the shadow map reaches.
Vector3 shadowSweep(const engine::Bounds& box, const Vector3& light) {
    // The light must be a unit vector pointing down the rays. A box whose top is at y = 2 has 5 to
    // fall to reach -3; under a light with y = -0.5 the sweep is 5 / 0.5 = 10 long. A box wholly
    // below -3 gets no sweep at all.
    const float drop = std::max(0.0f, box.max().y - kLowestShadow);
    return light * (light.y < -0.05f ? std::min(kShadowDepth, drop / -light.y) : kShadowDepth);
}

// A model matrix's box around a local box: the centre moved, the extents spread over the turned axes.
engine::Bounds worldBounds(const Matrix4x4& model, const engine::Bounds& local) {
    // Taking absolute values adds up the reach of every local axis along each world axis, so the
    // result encloses the turned box, though often loosely: extents (1, 0, 0) turned 45 degrees
    // about Y become about (0.71, 0, 0.71). The matrix must be affine, as its bottom row is not
    // used.
    engine::Bounds b;
    b.center = model.multiplyPoint3x4(local.center);
    const Vector3 e = local.extents;
    b.extents = {std::abs(model(0, 0)) * e.x + std::abs(model(0, 1)) * e.y + std::abs(model(0, 2)) * e.z,
                 std::abs(model(1, 0)) * e.x + std::abs(model(1, 1)) * e.y + std::abs(model(1, 2)) * e.z,
                 std::abs(model(2, 0)) * e.x + std::abs(model(2, 1)) * e.y + std::abs(model(2, 2)) * e.z};
    return b;
}

engine::Bounds vertexBounds(const std::vector<Vertex>& vertices) {
    // No vertices give a default box. Otherwise the box grows from the first vertex, so that the
    // origin is not drawn into it by mistake.
    if (vertices.empty()) return {};
    engine::Bounds b{Vector3{vertices[0].px, vertices[0].py, vertices[0].pz}, Vector3::zero()};
    for (const Vertex& v : vertices) b.encapsulate(Vector3{v.px, v.py, v.pz});
    return b;
}

// Points attributes 3 to 8 of the bound vertex array into the bound array buffer, starting
// `offset` bytes in, with 96 bytes an instance. The divisor of 1 moves them on once an instance
// rather than once a vertex. GL 3.3 has no draw call that takes a first instance, so each batch's
// start has to be set this way.
void setInstanceLayout(GLsizeiptr offset) {
    for (GLuint i = 0; i < 6; ++i) {
        glEnableVertexAttribArray(3 + i);
        glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, kInstanceFloats * sizeof(float),
                              reinterpret_cast<void*>(offset + static_cast<GLsizeiptr>(i * 4 * sizeof(float))));
        glVertexAttribDivisor(3 + i, 1);
    }
}

}  // namespace

namespace {
// A shadow map's depth texture and the frame buffer that draws into it; `compare` for sampling it as
// a shadow, its edges filtered.
bool makeDepthTarget(unsigned& texture, unsigned& framebuffer, bool compare) {
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                 nullptr);
    // Linear filtering together with the comparison mode blends the results of neighbouring depth
    // tests, which softens the shadow's edge. A target that is only copied from needs neither.
    const GLint filter = compare ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (compare) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
    // The frame buffer has no colour attachment; unless drawing and reading colour are both turned
    // off, GL 3.3 may report it as incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return complete;
}

// Names of 0 are skipped and both are set to 0 afterwards, so releasing the same target twice does
// nothing the second time.
void releaseDepthTarget(unsigned& texture, unsigned& framebuffer) {
    if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
    if (texture) glDeleteTextures(1, &texture);
    texture = framebuffer = 0;
}
}  // namespace

SceneRenderer::~SceneRenderer() {
    auto release = [](GpuMesh& m) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
        glDeleteVertexArrays(1, &m.vao);
    };
    for (auto& m : meshes_) release(m);
    for (auto& [asset, pieces] : assetMeshes_) {
        for (auto& m : pieces) release(m);
    }
    for (auto& [piece, stand] : coarse_) release(stand);
    if (instanceVbo_) glDeleteBuffers(1, &instanceVbo_);
    if (mergedVbo_) glDeleteBuffers(1, &mergedVbo_);
    if (mergedEbo_) glDeleteBuffers(1, &mergedEbo_);
    if (mergedVao_) glDeleteVertexArrays(1, &mergedVao_);
    if (dynamicVbo_) glDeleteBuffers(1, &dynamicVbo_);
    if (dynamicVao_) glDeleteVertexArrays(1, &dynamicVao_);
    for (auto& [cam, kept] : keptShadows_) {
        releaseDepthTarget(kept.map, kept.framebuffer);
        releaseDepthTarget(kept.shown, kept.shownFramebuffer);
    }
    if (shadowProgram_) glDeleteProgram(shadowProgram_);
    if (withPoints_.id) glDeleteProgram(withPoints_.id);
    if (sunOnly_.id) glDeleteProgram(sunOnly_.id);
}

namespace {
// Describes Vertex to the bound vertex array: position at byte 0, the extra triple at 12, colour
// at 24. Each attribute remembers the array buffer bound at the time of the call, so both must be
// bound beforehand. ribbon and drawParticles push floats in this same order.
void bindLayout() {
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(6 * sizeof(float)));
}

// Ribbons and billboards are drawn in world space with their own colours: one identity instance.
void setSingleInstance() {
    // These constants apply only where the bound vertex array has the attribute's own array
    // switched off. The merged layout feeds 8 itself and takes its zero for 1 from here; the
    // dynamic layout feeds 1 and takes its zero for 8. They are context state, not part of a
    // vertex array, so they are set before each such draw.
    const Matrix4x4 id = Matrix4x4::identity();
    glVertexAttrib3f(1, 0, 0, 0);
    for (GLuint i = 0; i < 4; ++i) glVertexAttrib4fv(3 + i, id.m + i * 4);
    glVertexAttrib4f(7, 1, 1, 1, 1);
    glVertexAttrib4f(8, 0, 0, 0, 0);
}
}  // namespace

// The sampler's unit stays 0, so it is set once here, which needs the program in use. A uniform
// that a variant does not use gets location -1, and GL ignores writes there; draw can therefore
// set the point count on either program without asking which it has.
SceneRenderer::SceneProgram SceneRenderer::locate(unsigned id) {
    auto at = [&](const char* name) { return glGetUniformLocation(id, name); };
    glUseProgram(id);
    glUniform1i(at("uShadowMap"), 0);
    glUseProgram(0);
    return {id, at("uViewProjection"), at("uShadowViewProjection"), at("uShadows"), at("uEye"), at("uLightDirection"),
            at("uLightColor"), at("uAmbient"), at("uLit"), at("uPointCount"), at("uPointPosition"), at("uPointColor")};
}

// `error` must be empty on entry, as any text in it is taken for a failed link. Returns false with
// the reason in `error` when a program does not link or no depth target can be made; the renderer
// must not draw then.
bool SceneRenderer::init(std::string& error) {
    const unsigned withPoints = linkProgram(kVertexShader, kFragmentShader, error);
    const unsigned sunOnly = error.empty() ? linkProgram(kVertexShader, kFragmentShader, error, "#define POINT_LIGHTS 0\n") : 0;
    if (error.empty()) shadowProgram_ = linkProgram(kVertexShader, kShadowFragmentShader, error);
    if (!error.empty()) return false;
    withPoints_ = locate(withPoints);
    sunOnly_ = locate(sunOnly);
    uShadowViewProjectionCaster_ = glGetUniformLocation(shadowProgram_, "uViewProjection");

    GLint extensions = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    // Core profiles list extensions one name at a time instead of in a single string. The flag
    // chooses between the two ways restoreShown copies depth.
    for (GLint i = 0; i < extensions; ++i) {
        const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (name && std::string_view(name) == "GL_ARB_copy_image") copyImage_ = true;
    }
    // Makes a depth target and drops it again, so that a driver unable to provide one is reported
    // at start-up. The targets really used are made for each camera in keptShadowFor.
    unsigned probe = 0, probeFramebuffer = 0;
    const bool drawable = makeDepthTarget(probe, probeFramebuffer, true);
    releaseDepthTarget(probe, probeFramebuffer);
    if (!drawable) {
        error = "no frame buffer for the shadow map";
        return false;
    }

    // This buffer must exist before the first upload, which ties each mesh's instance attributes
    // to it. The loop then uploads the shapes in the order of their enum values, because collect
    // uses the value as the index into meshes_.
    glGenBuffers(1, &instanceVbo_);
    for (int s = 0; s <= static_cast<int>(engine::PrimitiveShape::Quad); ++s)
        meshes_.push_back(upload(primitive(static_cast<engine::PrimitiveShape>(s))));
    glGenVertexArrays(1, &mergedVao_);
    glBindVertexArray(mergedVao_);
    glGenBuffers(1, &mergedVbo_);
    glGenBuffers(1, &mergedEbo_);
    glBindBuffer(GL_ARRAY_BUFFER, mergedVbo_);
    // The index buffer's binding is stored in the vertex array, unlike the array buffer's. Binding
    // it once here is enough for drawMergedVertices, which binds only the vertex array before it
    // uploads indices.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mergedEbo_);
    const auto stride = static_cast<GLsizei>(kMergedFloats * sizeof(float));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    // Emission and grid cell size sit after three floats of position and four of colour. In this
    // layout they vary by vertex, not by instance, since each vertex already carries its own
    // instance's values.
    glEnableVertexAttribArray(8);
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(7 * sizeof(float)));
    glGenVertexArrays(1, &dynamicVao_);
    glBindVertexArray(dynamicVao_);
    glGenBuffers(1, &dynamicVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, dynamicVbo_);
    bindLayout();
    glBindVertexArray(0);
    return true;
}

// Turns a plain list of triangle corners into indexed buffers and keeps copies of the vertices and
// indices on the CPU, where drawMerged and addSkinned read them. instanceVbo_ must already have
// been made.
SceneRenderer::GpuMesh SceneRenderer::upload(const std::vector<Vertex>& triangles) {
    // Corners that faces share are shaded once: the faces take their normals from the surface.
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    // Corners match on position and colour; the glow is not part of the key, so a shared vertex
    // carries the glow of the first corner seen. A cube's 36 corners come down to 8 vertices.
    std::map<std::array<float, 7>, std::uint32_t> seen;
    for (const Vertex& v : triangles) {
        auto [it, added] = seen.try_emplace({v.px, v.py, v.pz, v.r, v.g, v.b, v.a}, static_cast<std::uint32_t>(vertices.size()));
        if (added) vertices.push_back(v);
        indices.push_back(it->second);
    }
    GpuMesh m;
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STATIC_DRAW);
    bindLayout();
    glGenBuffers(1, &m.ebo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    // Binding another array buffer now leaves attributes 0 to 2 on the mesh's own one, as each
    // attribute keeps the buffer that was bound when it was set.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    setInstanceLayout(0);
    glBindVertexArray(0);
    m.count = static_cast<int>(indices.size());
    m.bounds = vertexBounds(vertices);
    auto at = [&](std::size_t k) { return Vector3{vertices[indices[k]].px, vertices[indices[k]].py, vertices[indices[k]].pz}; };
    // One plane a triangle, in index order: plane t belongs to indices 3t to 3t + 2, and
    // drawMerged relies on that pairing.
    for (std::size_t k = 0; k + 2 < indices.size(); k += 3) m.planes.push_back(facePlane(at(k), at(k + 1), at(k + 2)));
    m.vertices = std::move(vertices);
    m.indices = std::move(indices);
    return m;
}

void SceneRenderer::draw(engine::World& world, int width, int height) {
    stats_ = {};
    ++frames_;
    glViewport(0, 0, width, height);
    // A scissor box left on would limit the clear below to part of the window.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.08f, 0.09f, 0.11f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    engine::RenderWorld* rw = world.findService<engine::RenderWorld>();
    if (!rw) return;

    // The first directional light sets the shading and casts the shadows; a soft light from above
    // without shadows when there is none.
    Vector3 lightDir = Vector3{0.3f, -1, 0.4f}.normalized();
    Color lightColor{0.9f, 0.9f, 0.85f, 1};
    bool sun = false;
    for (engine::Light* l : rw->lights().items()) {
        if (!l->isActiveAndEnabled() || l->lightType != engine::LightType::Directional) continue;
        lightDir = l->transform().forward();
        lightColor = l->color * l->intensity;
        sun = true;
        break;
    }

    // The nearest few point and spot lights add their glow (spots are taken as points); a muzzle's
    // light dimmed to nothing between shots is left out.
    std::vector<float> pointPositions, pointColors;
    for (engine::Light* l : rw->lights().items()) {
        // Three floats a light, so 12 floats are four lights, the size of the shader's arrays.
        // Raising this limit means raising those arrays with it.
        if (!l->isActiveAndEnabled() || l->lightType == engine::LightType::Directional || l->intensity <= 0 ||
            pointColors.size() >= 12)
            continue;
        const Vector3 p = l->transform().position();
        // The shader divides by the range, so it is kept above zero.
        pointPositions.insert(pointPositions.end(), {p.x, p.y, p.z, std::max(0.01f, l->range)});
        pointColors.insert(pointColors.end(), {l->color.r * l->intensity, l->color.g * l->intensity, l->color.b * l->intensity});
    }
    const int points = static_cast<int>(pointColors.size() / 3);
    // Scenes without point lights run the program that has no light loop. All uniforms below go
    // through program_, since the two programs may have different locations for the same name.
    program_ = points > 0 ? &withPoints_ : &sunOnly_;

    glUseProgram(program_->id);
    glEnable(GL_DEPTH_TEST);
    // Front faces wind clockwise in the engine's left-handed frame, which GL's right-handed window sees mirrored.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUniform3f(program_->lightDirection, lightDir.x, lightDir.y, lightDir.z);
    glUniform3f(program_->lightColor, lightColor.r, lightColor.g, lightColor.b);
    glUniform3f(program_->ambient, 0.25f, 0.25f, 0.3f);
    glUniform1i(program_->pointCount, points);
    if (points > 0) {
        glUniform4fv(program_->pointPosition, points, pointPositions.data());
        glUniform3fv(program_->pointColor, points, pointColors.data());
    }

    // Done once for all cameras: nothing in a piece depends on who looks at it. Every gather below
    // reads this list.
    collect(*rw);
    for (engine::Camera* cam : engine::Camera::allCameras(world)) {
        const engine::Rect px = cam->pixelRect();
        const int x = static_cast<int>(px.x), y = static_cast<int>(px.y);
        const int w = static_cast<int>(px.width), h = static_cast<int>(px.height);
        if (w <= 0 || h <= 0) continue;
        glViewport(x, y, w, h);
        // The viewport does not limit glClear, but the scissor does; without it, one camera's
        // clear would wipe the pictures of others in a split screen.
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, w, h);
        if (cam->clearFlags == engine::CameraClearFlags::Skybox || cam->clearFlags == engine::CameraClearFlags::SolidColor) {
            const Color bg = cam->backgroundColor;
            glClearColor(bg.r, bg.g, bg.b, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else if (cam->clearFlags == engine::CameraClearFlags::Depth) {
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        const Matrix4x4 viewProjection = cam->projectionMatrix() * cam->viewMatrix();
        const ViewFrustum seen(viewProjection);
        // Turns a box into its size in pixels for this camera, which decides whether a piece is
        // drawn in full, as boxes or not at all. The sun's pass is given the same sizing, so what
        // is small on screen is treated as small in the shadow map as well.
        const Sizing sizing{cam->transform().position(),
                            cam->orthographic ? orthographicScale(cam->orthographicSize, static_cast<float>(h))
                                              : perspectiveScale(cam->fieldOfView, static_cast<float>(h))};
        glUniform1i(program_->shadows, sun ? 1 : 0);
        if (sun) {
            const Matrix4x4 shadowViewProjection = shadowView(*cam, lightDir);
            KeptShadow& kept = keptShadowFor(*cam);
            Casters casters{seen, lightDir, shadowViewProjection, kept.keeper, {}};
            drawShadowMap(sizing, casters, kept);
            // drawShadowMap leaves its own viewport and program set, so both are put back before
            // the camera's uniforms are written. It also may bind other textures through new depth
            // targets, hence the binding of the shown map after it.
            glViewport(x, y, w, h);
            glUseProgram(program_->id);
            setMatrix(program_->shadowViewProjection, shadowViewProjection);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, kept.shown);
        }
        setMatrix(program_->viewProjection, viewProjection);
        const Vector3 eye = cam->transform().position();
        glUniform3f(program_->eye, eye.x, eye.y, eye.z);
        // Solid things go first and fill the depth buffer, so that the ribbons and particles after
        // them are hidden where they should be and blend over a finished background.
        drawRenderers(*cam, seen, sizing);
        drawLines(*rw, *cam);
        drawParticles(*rw, *cam);
        glDisable(GL_SCISSOR_TEST);
    }
    glBindVertexArray(0);
    glUseProgram(0);
    // The rasteriser threads draw the scene while the caller builds what goes over it.
    glFlush();
}

SceneRenderer::Instance& SceneRenderer::BatchSet::add(const GpuMesh& mesh) {
    // One batch a mesh, found through the index. The returned reference lasts only until the next
    // instance joins the same batch, so it has to be filled at once.
    auto [it, added] = index.try_emplace(&mesh, batches.size());
    if (added) batches.push_back({&mesh, {}});
    return batches[it->second].instances.emplace_back();
}

// The batches stay, with the memory of their instance lists, for the next pass to reuse. Batches
// may therefore be empty, and drawBatches skips those.
void SceneRenderer::BatchSet::clear() {
    for (Batch& b : batches) b.instances.clear();
}

void SceneRenderer::BatchSet::sortNearFirst() {
    for (Batch& b : batches)
        std::sort(b.instances.begin(), b.instances.end(), [](const Instance& a, const Instance& c) { return a.depth < c.depth; });
    std::stable_sort(batches.begin(), batches.end(),
                     [](const Batch& a, const Batch& b) { return a.instances.size() > b.instances.size(); });
    // Sorting has moved the batches, so the index must follow; otherwise the next add would put an
    // instance under another mesh.
    for (std::size_t i = 0; i < batches.size(); ++i) index[batches[i].mesh] = i;
}

void SceneRenderer::collect(engine::RenderWorld& rw) {
    pieces_.clear();
    bent_.clear();
    figures_.clear();
    looks_.clear();
    const double now = rw.world().time().time;
    for (engine::Renderer* r : rw.renderers().items()) {
        if (!r->isActiveAndEnabled()) continue;
        auto* mr = engine::componentAs<engine::MeshRenderer>(r);
        if (!mr) continue;
        // A renderer with a mesh asset draws all its pieces, and one without draws a single
        // built-in shape; the span lets the loop below treat both alike.
        const std::span<const GpuMesh> pieces =
            mr->mesh ? std::span<const GpuMesh>(meshFor(*mr->mesh)) : std::span<const GpuMesh>(&meshes_[static_cast<std::size_t>(mr->shape)], 1);
        Matrix4x4 model = r->transform().localToWorldMatrix();
        std::vector<Matrix4x4> moves;
        bool posed = false;
        if (auto* animator = r->getComponentInParent<engine::Animator>()) {
            // Several renderers often hang under one animator, so its figure is posed for the
            // first of them and reused by the rest this frame. An enabled animator gives the pose
            // at the current time, a disabled one the ragdoll's.
            auto [at, fresh] = figures_.try_emplace(animator);
            if (fresh) at->second = animator->enabled() ? poseFigure(*animator, now) : ragdollFigure(*animator);
            const FigurePose& figure = at->second;
            model = partPlace(figure, *animator, *r);
            moves = partMoves(figure, *animator, *mr, model);
            posed = true;
        }
        // Renderers that share a material (a crowd, until a hit gives one its own) look it up once a frame.
        const engine::Material* material = r->drawnMaterial(0);
        auto [known, fresh] = looks_.try_emplace(material);
        if (fresh) {
            const Color c = surfaceColor(material);
            const Color e = emission(material);
            const float grid = material && material->hasProperty("_GridSize") ? material->getFloat("_GridSize") : 0;
            // Colour first, then emission with the grid cell size in place of its alpha, matching
            // aTint and aEmissionGrid. A cell size of 0 means no tiles.
            known->second = {c.r, c.g, c.b, c.a, e.r, e.g, e.b, grid};
        }
        const std::array<float, 8>& look = known->second;
        const int layer = r->gameObject().layer();
        // See-through things let the light through.
        const bool castsShadow = mr->castShadows && look[3] >= 0.99f;
        int bent = -1;
        for (const GpuMesh& m : pieces) {
            Piece& p = pieces_.emplace_back();
            p.renderer = r;
            p.mesh = &m;
            // A piece whose node has a move of its own gets it applied before the model matrix.
            // Node -1, or one beyond the list, stays where the renderer is.
            p.placed = m.node >= 0 && static_cast<std::size_t>(m.node) < moves.size() ? model * moves[static_cast<std::size_t>(m.node)] : model;
            p.box = worldBounds(p.placed, m.bounds);
            if (posed) p.box.expand(1.0f);  // a posed part may swing out of its resting box
            p.look = look;
            p.layer = layer;
            p.castsShadow = castsShadow;
            // The bent vertices are worked out once for the renderer and shared by all its skinned
            // pieces through their index in bent_.
            if (m.skinned) {
                if (bent < 0) {
                    bent = static_cast<int>(bent_.size());
                    bent_.push_back(bentVertices(*mr->mesh, moves));
                }
                // bentVertices was already given the moves, so the piece goes back to the model
                // matrix alone; keeping the node's move would apply it twice. The box keeps the
                // place worked out above.
                p.placed = model;
                p.bent = bent;
            }
        }
    }
}

// Sorts pieces_ into the batch sets for one view. Without `casters` it is a camera's pass and
// counts statistics; with them it is the sun's, where `view` is the sun's box and still casters
// are told apart from moving ones. Everything from the previous gather is dropped first.
void SceneRenderer::gather(int layers, const ViewFrustum& view, const Vector3& eye, const Sizing& sizing, Casters* casters) {
    const bool castersOnly = casters != nullptr;
    for (BatchSet* set : {&opaque_, &transparent_, &settling_}) set->clear();
    keptPieces_.clear();
    skinnedVertices_.clear();
    for (const Piece& p : pieces_) {
        // Each layer is a bit of the mask: mask 5 shows layers 0 and 2. The sun's pass gives -1,
        // which has every bit set, and leaves out pieces that cast no shadow.
        if (!((layers >> p.layer) & 1) || (castersOnly && !p.castsShadow)) continue;
        if (!view.canSee(p.box)) {
            if (!castersOnly) ++stats_.culled;
            continue;
        }
        BatchSet* into = p.look[3] < 0.99f ? &transparent_ : &opaque_;
        ShadowKeeper::Role role = ShadowKeeper::Role::Moving;
        if (casters) {
            // Bent pieces change every frame; the kept map takes every still caster in the sun's view,
            // wherever the camera looks, as the camera may turn to its shadow before the map is drawn again.
            if (p.bent < 0) role = casters->keeper.note({p.renderer, p.mesh}, p.placed);
            // A moving caster outside the picture still counts if its shadow may fall into it, so
            // the box is tested along with its sweep down the light. Still casters skip this test.
            if (role == ShadowKeeper::Role::Moving && !casters->seen.canSee(p.box, shadowSweep(p.box, casters->light))) continue;
            if (role != ShadowKeeper::Role::Moving) into = &settling_;
        }
        const Detail detail = detailFor(pixelRadius(p.box, sizing.eye, sizing.scale));
        // A still caster too small to see now may be near when the kept map is next drawn.
        const GpuMesh* drawn = drawnAs(*p.mesh, detail == Detail::None && into != &opaque_ ? Detail::Box : detail);
        if (!drawn) {
            if (!castersOnly) ++stats_.culled;
            continue;
        }
        if (!castersOnly) ++stats_.instances;
        if (p.bent >= 0) {
            // Whatever is drawn over the shown map marks its texels here, so that the next frame
            // can put the kept depth back in just that area.
            if (casters) casters->drawn.add(texelsOf(p.box, casters->sun));
            addSkinned(*p.mesh, bent_[static_cast<std::size_t>(p.bent)], p.placed, p.look.data());
            continue;
        }
        // The kept map already holds these unless it turns out to need redrawing, which is known
        // only once all casters have been noted. They are set aside until then.
        if (role == ShadowKeeper::Role::Kept) {
            keptPieces_.push_back({&p, drawn});  // drawn only when the kept map is drawn again
            continue;
        }
        if (casters) casters->drawn.add(texelsOf(p.box, casters->sun));
        add(*into, p, *drawn, (p.box.center - eye).sqrMagnitude());
        if (!castersOnly && drawn != p.mesh) ++stats_.boxed;
    }
    // The still casters go into the kept map as they come: depth alone costs little to draw over.
    opaque_.sortNearFirst();
    // See-through things blend over what lies behind them: far ones first.
    for (Batch& b : transparent_.batches)
        std::sort(b.instances.begin(), b.instances.end(), [](const Instance& a, const Instance& c) { return a.depth > c.depth; });
}

// The depth is a squared distance: it serves only for ordering, and squaring does not change the
// order.
void SceneRenderer::add(BatchSet& into, const Piece& p, const GpuMesh& drawn, float depth) {
    Instance& in = into.add(drawn);
    in.depth = depth;
    std::copy(p.placed.m, p.placed.m + 16, in.data.begin());
    std::copy(p.look.begin(), p.look.end(), in.data.begin() + 16);
}

void SceneRenderer::drawRenderers(engine::Camera& cam, const ViewFrustum& view, const Sizing& sizing) {
    gather(cam.cullingMask, view, cam.transform().position(), sizing, nullptr);
    glUniform1i(program_->lit, 1);
    const Vector3 eye = cam.transform().position(), forward = cam.transform().forward();
    // Where the viewer is, as one vector for the face tests: w = 1 marks a point, the eye, and w =
    // 0 a direction, back towards an orthographic camera, for which all rays are parallel.
    const engine::Vector4 viewer = cam.orthographic ? engine::Vector4{-forward.x, -forward.y, -forward.z, 0}
                                                    : engine::Vector4{eye.x, eye.y, eye.z, 1};
    // Solid things cover what is behind them: the rasteriser need not read back and blend every pixel.
    glDisable(GL_BLEND);
    drawBatches(opaque_, viewer);
    drawSkinned();
    glEnable(GL_BLEND);
    drawBatches(transparent_, viewer);
}

Matrix4x4 SceneRenderer::shadowView(const engine::Camera& cam, const Vector3& lightDir) {
    // The map covers the ground around where the camera looks, as far out as its view reaches there.
    const Vector3 eye = cam.transform().position();
    const Vector3 forward = cam.transform().forward();
    // How far along the view the ground at y = 0 lies: from height 10 with forward.y = -0.5 it is
    // 20. A camera looking level or upwards never meets the ground and keeps the default of 20.
    float along = 20;
    if (forward.y < -0.05f) along = std::min(200.0f, std::max(0.0f, -eye.y / forward.y));
    const float fovReach = std::tan(cam.fieldOfView * engine::mathf::Deg2Rad * 0.5f) * cam.aspect();
    // Half the width to cover, with 30 percent to spare. At 20 along, with a 60 degree field of
    // view and a 16:9 picture, it is about 26.7; the step is then 4 and the map reaches 32 each
    // way. That makes a texel 64 / 1024 = 0.0625, and a step 64 texels.
    const float reach = std::clamp(cam.orthographic ? cam.orthographicSize * cam.aspect() : along * fovReach * 1.3f, 8.0f, 60.0f);
    // In steps of the sun's own axes, so that a camera creeping along keeps the sun's view, and its kept
    // map, until it has gone a step; a step is 64 texels, so static shadows do not crawl when it moves
    // on. The map reaches a step further to cover where the camera looks within one.
    const float step = std::ceil(reach / 7);
    const float half = step * 8;
    // lookAt needs an up vector that is not parallel to the view, so a sun straight overhead uses
    // forward instead.
    const Vector3 up = std::abs(lightDir.y) > 0.99f ? Vector3::forward() : Vector3::up();
    const Matrix4x4 turned = Matrix4x4::lookAt(Vector3::zero(), lightDir, up);
    const Vector3 looked = turned.multiplyPoint(eye + forward * along);
    // Rounds to the nearest step: with step 4, both 9 and 7 become 8. All three axes are snapped,
    // the one along the light too, so the matrix comes out the same until the camera has moved far
    // enough.
    auto snap = [&](float v) { return std::round(v / step) * step; };
    const Vector3 center = turned.inverse().multiplyPoint({snap(looked.x), snap(looked.y), snap(looked.z)});
    // The sun's eye stands 100 before the centre and sees from 1 to 200, which covers about 100 on
    // either side of the centre along the light.
    const Matrix4x4 view = Matrix4x4::lookAt(center - lightDir * 100, center, up);
    return Matrix4x4::ortho(-half, half, -half, half, 1, kShadowDepth) * view;
}

void SceneRenderer::drawShadowMap(const Sizing& sizing, Casters& casters, KeptShadow& kept) {
    // The camera's scissor box is in window coordinates and would cut the map, so it goes off here
    // and comes back at the end.
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, kShadowMapSize, kShadowMapSize);
    glUseProgram(shadowProgram_);
    setMatrix(uShadowViewProjectionCaster_, casters.sun);
    // Pushed away from the sun so that lit faces do not shadow themselves.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    // Carries the middle of the sun's near plane back into the world, as the point from which
    // gather measures distances to order the casters.
    const Matrix4x4 toWorld = casters.sun.inverse();
    // The order matters: begin takes the sun's matrix, gather notes each still caster, and only
    // then can finish say whether the kept map must be drawn anew.
    casters.keeper.begin(casters.sun);
    gather(-1, ViewFrustum(casters.sun), toWorld.multiplyPoint({0, 0, -1}), sizing, &casters);
    const bool redraw = casters.keeper.finish();
    const engine::Vector4 sun{-casters.light.x, -casters.light.y, -casters.light.z, 0};
    if (redraw) {
        // A redraw starts from a cleared map, so the casters set aside join the settling ones and
        // all still casters are drawn together.
        for (const auto& [piece, drawn] : keptPieces_) add(settling_, *piece, *drawn, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, kept.framebuffer);
        glClear(GL_DEPTH_BUFFER_BIT);
        drawBatches(settling_, sun);
    }
    // The shown map is the kept one but where last frame's moving casters were drawn over it.
    restoreShown(kept, redraw ? TexelRect{0, 0, kShadowMapSize, kShadowMapSize} : kept.dirty);
    glBindFramebuffer(GL_FRAMEBUFFER, kept.shownFramebuffer);
    // Without a redraw the settling casters are missing from the kept map, so they are drawn
    // straight onto the shown one. After a redraw they have already come across with the copy.
    if (!redraw) drawBatches(settling_, sun);
    drawBatches(opaque_, sun);
    drawSkinned();
    // Remembered for the next frame, whose restore wipes these casters off the shown map before
    // drawing them in their new places.
    kept.dirty = casters.drawn;
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (scissor) glEnable(GL_SCISSOR_TEST);
}

void SceneRenderer::restoreShown(const KeptShadow& kept, const TexelRect& r) const {
    if (r.empty()) return;
    const int w = r.x1 - r.x0, h = r.y1 - r.y0;
    // Copies between the textures directly, without touching any binding. Both were made by
    // makeDepthTarget with the same format and size, so the same rectangle fits both.
    if (copyImage_) {
        glCopyImageSubData(kept.map, GL_TEXTURE_2D, 0, r.x0, r.y0, 0, kept.shown, GL_TEXTURE_2D, 0, r.x0, r.y0, 0, w, h, 1);
        return;
    }
    // Depth can only be blitted with GL_NEAREST and between equal formats. The scissor box would
    // cut the blit, and drawShadowMap has turned it off. This leaves different frame buffers bound
    // for reading and drawing, which the caller's next bind replaces.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, kept.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, kept.shownFramebuffer);
    glBlitFramebuffer(r.x0, r.y0, r.x1, r.y1, r.x0, r.y0, r.x1, r.y1, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
}

SceneRenderer::TexelRect SceneRenderer::texelsOf(const engine::Bounds& box, const Matrix4x4& viewProjection) {
    // Starts inside out, so that any corner within the view sets both ends. The loop takes a
    // corner for each value of three bits, one bit an axis.
    float x0 = 1, y0 = 1, x1 = -1, y1 = -1;
    const Vector3 lo = box.min(), hi = box.max();
    for (int i = 0; i < 8; ++i) {
        const Vector3 p = viewProjection.multiplyPoint({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    // From -1..1 to texels: -0.5 lands on 256 and 0 on 512. One more texel on each side gives 255
    // to 513, so rounding cannot leave a touched texel out, and the clamp keeps the copy inside
    // the map.
    auto texel = [](float ndc) { return (ndc + 1) * 0.5f * kShadowMapSize; };
    auto clamped = [](float t) { return std::clamp(static_cast<int>(t), 0, kShadowMapSize); };
    return {clamped(std::floor(texel(x0)) - 1), clamped(std::floor(texel(y0)) - 1), clamped(std::ceil(texel(x1)) + 1),
            clamped(std::ceil(texel(y1)) + 1)};
}

void SceneRenderer::TexelRect::add(const TexelRect& r) {
    if (r.empty()) return;
    // An empty rectangle has no area to join, and its coordinates would only stretch the result,
    // so the other one is taken as it is. Joining {10, 10, 20, 20} and {30, 5, 40, 15} gives {10,
    // 5, 40, 20}, gap included.
    if (empty()) {
        *this = r;
        return;
    }
    x0 = std::min(x0, r.x0);
    y0 = std::min(y0, r.y0);
    x1 = std::max(x1, r.x1);
    y1 = std::max(y1, r.y1);
}

// Each camera has two depth targets: `map` holds still casters only and is just copied from, while
// `shown` is the copy that gets the moving ones on top and is sampled with comparison. The frame
// number marks when the pair was last used.
SceneRenderer::KeptShadow& SceneRenderer::keptShadowFor(const engine::Camera& cam) {
    auto [it, fresh] = keptShadows_.try_emplace(&cam);
    KeptShadow& kept = it->second;
    kept.used = frames_;
    if (fresh) {
        makeDepthTarget(kept.map, kept.framebuffer, false);
        makeDepthTarget(kept.shown, kept.shownFramebuffer, true);
    }
    // Split screen has up to four cameras; a camera gone with its scene is let go.
    constexpr std::size_t kKeptShadows = 4;
    while (keptShadows_.size() > kKeptShadows) {
        auto oldest = keptShadows_.begin();
        for (auto i = keptShadows_.begin(); i != keptShadows_.end(); ++i) {
            if (i->second.used < oldest->second.used) oldest = i;
        }
        releaseDepthTarget(oldest->second.map, oldest->second.framebuffer);
        releaseDepthTarget(oldest->second.shown, oldest->second.shownFramebuffer);
        keptShadows_.erase(oldest);
    }
    return kept;
}

// addSkinned writes every corner out in full, so the indices simply count up: 0, 1, 2 and so on.
// mergedIndices_ is borrowed from drawMerged, which must be done with it by then.
void SceneRenderer::drawSkinned() {
    if (skinnedVertices_.empty()) return;
    std::vector<std::uint32_t>& indices = mergedIndices_;
    indices.resize(skinnedVertices_.size() / kMergedFloats);
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint32_t>(i);
    drawMergedVertices(skinnedVertices_, indices);
}

void SceneRenderer::drawBatches(const BatchSet& set, const engine::Vector4& viewer) {
    const std::vector<Batch>& batches = set.batches;
    // Small meshes are placed on the CPU into one buffer per batch: the software rasteriser pays a
    // set-up per instance that outweighs a few dozen corners. Larger ones go as instanced draws.
    std::vector<float>& all = uploadScratch_;
    all.clear();
    // Collects the instances of the large meshes into one upload. The loop below must visit the
    // same batches in the same order, or its offsets would point at another batch's data.
    for (const Batch& b : batches) {
        if (b.instances.empty() || merged(*b.mesh)) continue;
        for (const Instance& in : b.instances) all.insert(all.end(), in.data.begin(), in.data.end());
    }
    if (!all.empty()) {
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(all.size() * sizeof(float)), all.data(), GL_STREAM_DRAW);
    }
    GLsizeiptr offset = 0;
    for (const Batch& b : batches) {
        if (b.instances.empty()) continue;
        if (merged(*b.mesh)) {
            drawMerged(b, viewer);
            continue;
        }
        glBindVertexArray(b.mesh->vao);
        setInstanceLayout(offset);
        const auto count = static_cast<GLsizei>(b.instances.size());
        glDrawElementsInstanced(GL_TRIANGLES, b.mesh->count, GL_UNSIGNED_INT, nullptr, count);
        ++stats_.drawCalls;
        stats_.triangles += static_cast<long>(b.mesh->count / 3) * count;
        // In bytes: a batch of 10 instances moves the next one on by 10 * 24 * 4 = 960.
        offset += static_cast<GLsizeiptr>(b.instances.size() * kInstanceFloats * sizeof(float));
    }
}

const SceneRenderer::GpuMesh* SceneRenderer::drawnAs(const GpuMesh& piece, Detail detail) const {
    if (detail == Detail::None) return nullptr;
    if (detail == Detail::Full || !piece.coarse) return &piece;
    const auto it = coarse_.find(&piece);
    return it == coarse_.end() ? &piece : &it->second;
}

bool SceneRenderer::merged(const GpuMesh& mesh) { return mesh.vertices.size() <= kMergedVertexLimit; }

void SceneRenderer::drawMerged(const Batch& batch, const engine::Vector4& viewer) {
    const GpuMesh& mesh = *batch.mesh;
    std::vector<float>& out = mergedVertices_;
    std::vector<std::uint32_t>& indices = mergedIndices_;
    out.clear();
    indices.clear();
    out.reserve(batch.instances.size() * mesh.vertices.size() * kMergedFloats);
    indices.reserve(batch.instances.size() * mesh.indices.size());
    // Where this instance's copy of each mesh corner went, once a face turned towards the viewer uses it.
    constexpr std::uint32_t kUnused = ~0u;
    std::array<std::uint32_t, kMergedVertexLimit> placedAs{};
    for (const Instance& in : batch.instances) {
        // Checked between instances only, so a part may run past the limit by up to one instance,
        // and no instance is split over two draws. The corners noted in placedAs therefore always
        // lie in the buffer being filled.
        if (indices.size() >= kFlushedCorners) {
            // The rasteriser threads start on what is ready while the rest is placed and set up.
            drawMergedVertices(out, indices);
            glFlush();
            out.clear();
            indices.clear();
        }
        const float* m = in.data.data();
        const float* tint = m + 16;
        Matrix4x4 model;
        std::copy(m, m + 16, model.m);
        // Bringing the viewer into the mesh's space lets the stored planes be tested as they are,
        // so faces turned away cost one test and their corners are never placed.
        const engine::Vector4 seenFrom = viewerInMesh(model, viewer);
        placedAs.fill(kUnused);
        for (std::size_t t = 0; t < mesh.planes.size(); ++t) {
            if (!facing(mesh.planes[t], seenFrom)) continue;
            for (std::size_t k = 3 * t; k < 3 * t + 3; ++k) {
                const std::uint32_t corner = mesh.indices[k];
                // The first face to use a corner places it, and later faces of the same instance
                // reuse that index. The table is reset for each instance, as the same corner lands
                // elsewhere in the next.
                if (placedAs[corner] == kUnused) {
                    placedAs[corner] = static_cast<std::uint32_t>(out.size() / kMergedFloats);
                    const Vertex& v = mesh.vertices[corner];
                    // Does on the CPU what the vertex shader does for instanced draws: place, tint
                    // and add the corner's own glow to the emission. The last value, the grid cell
                    // size, passes through unchanged.
                    out.insert(out.end(), {m[0] * v.px + m[4] * v.py + m[8] * v.pz + m[12],
                                           m[1] * v.px + m[5] * v.py + m[9] * v.pz + m[13],
                                           m[2] * v.px + m[6] * v.py + m[10] * v.pz + m[14],
                                           v.r * tint[0], v.g * tint[1], v.b * tint[2], v.a * tint[3],
                                           tint[4] + v.ex, tint[5] + v.ey, tint[6] + v.ez, tint[7]});
                }
                indices.push_back(placedAs[corner]);
            }
        }
    }
    if (!indices.empty()) drawMergedVertices(out, indices);
}

// Binding the vertex array also brings in its index buffer, so it must come before the index
// upload. glBufferData gives the buffers new contents each time, and draws already issued still
// use what they were given.
void SceneRenderer::drawMergedVertices(const std::vector<float>& vertices, const std::vector<std::uint32_t>& indices) {
    glBindVertexArray(mergedVao_);
    setSingleInstance();
    glBindBuffer(GL_ARRAY_BUFFER, mergedVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
    ++stats_.drawCalls;
    stats_.triangles += static_cast<long>(indices.size() / 3);
}

// Appends one vertex for each corner, with sources and indices running side by side in triangle
// order. The results are in world space, tinted and lit like drawMerged's, so both can go through
// the merged layout.
void SceneRenderer::addSkinned(const GpuMesh& piece, const std::vector<Vector3>& bent, const Matrix4x4& model,
                               const float* tint) {
    // Corners that share a position and colour were merged on upload: `indices` maps each corner to its vertex.
    for (std::size_t k = 0; k < piece.sources.size() && k < piece.indices.size(); ++k) {
        const Vertex& v = piece.vertices[piece.indices[k]];
        const auto source = static_cast<std::size_t>(piece.sources[k]);
        // A corner whose source lies beyond the bent list falls back to its resting position.
        const Vector3 p = model.multiplyPoint3x4(source < bent.size() ? bent[source] : Vector3{v.px, v.py, v.pz});
        skinnedVertices_.insert(skinnedVertices_.end(), {p.x, p.y, p.z, v.r * tint[0], v.g * tint[1], v.b * tint[2],
                                                         v.a * tint[3], tint[4] + v.ex, tint[5] + v.ey, tint[6] + v.ez, tint[7]});
    }
}

// Uploads a mesh the first time it is asked for and keeps the result under the mesh's address for
// as long as this renderer lives. The mesh is read only that once.
const std::vector<SceneRenderer::GpuMesh>& SceneRenderer::meshFor(const engine::Mesh& mesh) {
    auto it = assetMeshes_.find(&mesh);
    if (it != assetMeshes_.end()) return it->second;
    auto colorOf = [&](std::size_t v) { return v < mesh.colors.size() ? mesh.colors[v] : Color::white(); };
    auto glowOf = [&](std::size_t v) { return v < mesh.emission.size() ? mesh.emission[v] : Color{0, 0, 0, 0}; };
    // One piece a node when clips can move the nodes each on its own; otherwise one piece in all.
    std::vector<engine::MeshPart> parts = mesh.clips.empty() && !mesh.skinned() ? std::vector<engine::MeshPart>{} : mesh.parts;
    // A single part over all triangles; node -1 tells collect to place it by the renderer alone.
    if (parts.empty()) parts.push_back({-1, 0, static_cast<int>(mesh.triangles.size())});
    std::vector<GpuMesh> pieces;
    for (const engine::MeshPart& part : parts) {
        std::vector<Vertex> vertices;
        std::vector<int> sources;
        const auto end = std::min(mesh.triangles.size(), static_cast<std::size_t>(part.firstIndex + part.indexCount));
        for (auto k = static_cast<std::size_t>(part.firstIndex); k < end; ++k) {
            const auto v = static_cast<std::size_t>(mesh.triangles[k]);
            addVertex(vertices, mesh.vertices[v], colorOf(v), glowOf(v));
            sources.push_back(mesh.triangles[k]);
        }
        if (vertices.empty()) continue;
        pieces.push_back(upload(vertices));
        pieces.back().node = part.node;
        if (part.skin >= 0 && mesh.skinned()) {
            pieces.back().skinned = true;
            pieces.back().sources = std::move(sources);
        }
    }
    for (std::size_t i = 0; i < pieces.size() && i < parts.size(); ++i) {
        if (pieces[i].skinned) continue;
        const bool whole = parts[i].node < 0 && parts.size() == 1;
        std::vector<Vertex> stand = coarseOf(mesh, whole && !mesh.parts.empty() ? mesh.parts : std::vector<engine::MeshPart>{parts[i]});
        // Worth it only where it spares a good share of the triangles (both count three corners a triangle).
        if (stand.empty() || stand.size() * 5 > pieces[i].indices.size() * 3) continue;
        pieces[i].coarse = true;
        stand.swap(pieces[i].standIn);
    }
    // coarse_ uses the pieces' addresses as keys, so the pieces must first be in their final
    // place; keys taken before the move could point at storage that is gone.
    const std::vector<GpuMesh>& kept = assetMeshes_.emplace(&mesh, std::move(pieces)).first->second;
    for (const GpuMesh& piece : kept) {
        if (piece.coarse) coarse_.emplace(&piece, upload(piece.standIn));
    }
    return kept;
}

// The data must follow Vertex, ten floats each, and count is in vertices, not floats. Culling is
// on again afterwards, while blending, depth writes and uLit are left to the caller.
void SceneRenderer::drawDynamic(const std::vector<float>& data, int count) {
    // Ribbons and billboards face the camera whichever way they were wound.
    glDisable(GL_CULL_FACE);
    glBindVertexArray(dynamicVao_);
    setSingleInstance();
    glBindBuffer(GL_ARRAY_BUFFER, dynamicVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, count);
    glEnable(GL_CULL_FACE);
    ++stats_.drawCalls;
    stats_.triangles += count / 3;
}

namespace {
// A ribbon through world points, facing the camera, as triangles of Vertex floats.
void ribbon(const std::vector<Vector3>& points, const std::vector<float>& widths, const std::vector<Color>& colors,
            const Vector3& eye, std::vector<float>& out) {
    auto push = [&](const Vector3& p, const Color& c) {
        const float v[10] = {p.x, p.y, p.z, 0, 1, 0, c.r, c.g, c.b, c.a};
        out.insert(out.end(), v, v + 10);
    };
    // One quad for each pair of neighbouring points, so fewer than two points give nothing. widths
    // and colors need an entry for every point. A width of 0.2 puts the edges 0.1 to each side.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const Vector3 a = points[i], b = points[i + 1];
        const Vector3 along = b - a;
        Vector3 side = Vector3::cross(along, eye - a).normalized();
        // A segment of no length, or one pointing straight at the eye, has no sideways direction,
        // so a fixed axis stands in.
        if (side.sqrMagnitude() < 1e-6f) side = Vector3::right();
        const Vector3 sa = side * (widths[i] * 0.5f), sb = side * (widths[i + 1] * 0.5f);
        push(a - sa, colors[i]);
        push(a + sa, colors[i]);
        push(b + sb, colors[i + 1]);
        push(a - sa, colors[i]);
        push(b + sb, colors[i + 1]);
        push(b - sb, colors[i + 1]);
    }
}
}  // namespace

void SceneRenderer::drawLines(engine::RenderWorld& rw, engine::Camera& cam) {
    // Two lists because they blend differently: ordinary ribbons and decals go out in one draw,
    // additive ones in a second after it.
    std::vector<float> data, glowing;
    const Vector3 eye = cam.transform().position();
    glUniform1i(program_->lit, 0);
    for (engine::Renderer* r : rw.renderers().items()) {
        auto* line = dynamic_cast<engine::LineRenderer*>(r);
        if (!line || !line->isActiveAndEnabled()) continue;
        const std::vector<Vector3> pts = line->worldPositions();
        // A line needs two points, and the division by pts.size() - 1 below relies on it.
        if (pts.size() < 2) continue;
        const engine::Material* m = line->drawnMaterial(0);
        const bool glow = additive(m);
        const Color tint = glow ? additiveTint(m) : Color::white();
        std::vector<float> widths, haloWidths;
        std::vector<Color> colors, haloColors;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(pts.size() - 1);
            widths.push_back(engine::mathf::lerp(line->startWidth, line->endWidth, t));
            colors.push_back(Color::lerp(line->startColor, line->endColor, t) * tint);
            haloWidths.push_back(widths.back() * 5);
            haloColors.push_back(Color{colors.back().r, colors.back().g, colors.back().b, colors.back().a * 0.3f});
        }
        // A glowing line gets a faint wide halo under its bright core.
        if (glow) ribbon(pts, haloWidths, haloColors, eye, glowing);
        ribbon(pts, widths, colors, eye, glow ? glowing : data);
    }
    for (engine::Renderer* r : rw.renderers().items()) {
        auto* decal = dynamic_cast<engine::Decal*>(r);
        if (!decal || !decal->isActiveAndEnabled()) continue;
        const auto q = decal->corners();
        const engine::Material* m = decal->drawnMaterial(0);
        const Color c = decal->color * (m ? m->color() : Color::white());
        // Lifted a hair off the surface it lies on so the two do not fight over depth.
        const Vector3 lift = decal->transform().forward() * 0.01f;
        for (int i : {0, 1, 2, 0, 2, 3}) {
            const Vector3 p = q[static_cast<std::size_t>(i)] + lift;
            const float v[10] = {p.x, p.y, p.z, 0, 1, 0, c.r, c.g, c.b, c.a};
            data.insert(data.end(), v, v + 10);
        }
    }
    for (engine::TrailRenderer* trail : rw.trails().items()) {
        if (!trail->isActiveAndEnabled() || trail->points().size() < 2) continue;
        std::vector<Vector3> pts;
        std::vector<float> widths;
        std::vector<Color> colors;
        const auto& points = trail->points();
        for (std::size_t i = 0; i < points.size(); ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(points.size() - 1);
            pts.push_back(points[i].position);
            // Runs from the end values at the first point to the start values at the last, the
            // other way round from the lines above. Of three points the middle one gets the mean
            // of both.
            widths.push_back(engine::mathf::lerp(trail->endWidth, trail->startWidth, t));
            colors.push_back(Color::lerp(trail->endColor, trail->startColor, t));
        }
        ribbon(pts, widths, colors, eye, data);
    }
    if (!data.empty()) drawDynamic(data, static_cast<int>(data.size() / 10));
    if (!glowing.empty()) {
        // Additive light only adds up, so the order of these ribbons does not matter, provided
        // they do not write depth: a halo would otherwise hide the core drawn in the same place.
        // Both settings are put back for the draws that follow.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glDepthMask(GL_FALSE);
        drawDynamic(glowing, static_cast<int>(glowing.size() / 10));
        glDepthMask(GL_TRUE);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
}

void SceneRenderer::drawParticles(engine::RenderWorld& rw, engine::Camera& cam) {
    std::vector<float> blended, glowing;
    // Squares are spanned by the camera's own right and up axes, so they lie parallel to the
    // picture whichever way the camera is turned or tilted.
    const engine::Quaternion facing = cam.transform().rotation();
    const Vector3 right = facing * Vector3::right(), up = facing * Vector3::up();
    for (engine::ParticleSystem* ps : rw.particleSystems().items()) {
        if (!ps->isActiveAndEnabled()) continue;
        const engine::Material* m = ps->material.get();
        const bool glow = additive(m);
        const Color tint = glow ? additiveTint(m) : m ? m->color() : Color::white();
        std::vector<float>& out = glow ? glowing : blended;
        for (const engine::Particle& p : ps->particles()) {
            const Vector3 c = ps->worldPosition(p);
            const float h = p.size * 0.5f;
            const Color col = p.color * tint;
            const Vector3 corners[4] = {c - right * h - up * h, c + right * h - up * h, c + right * h + up * h,
                                        c - right * h + up * h};
            // Each corner's place on the square goes where meshes carry their glow. With uLit at 2
            // the shader measures from the middle, (0.5, 0.5): solid out to half the way to the
            // edge, then fading to nothing there.
            const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int i : {0, 1, 2, 0, 2, 3}) {
                const float v[10] = {corners[i].x, corners[i].y, corners[i].z, uv[i][0], uv[i][1], 0, col.r, col.g, col.b, col.a};
                out.insert(out.end(), v, v + 10);
            }
        }
    }
    if (blended.empty() && glowing.empty()) return;
    glUniform1i(program_->lit, 2);
    // Particles are drawn in no depth order, so they must not write depth, or a near one drawn
    // early would cut holes into those behind it. They are still tested against the solid things
    // already drawn.
    glDepthMask(GL_FALSE);
    if (!blended.empty()) drawDynamic(blended, static_cast<int>(blended.size() / 10));
    if (!glowing.empty()) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        drawDynamic(glowing, static_cast<int>(glowing.size() / 10));
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glDepthMask(GL_TRUE);
}

}  // namespace desktop
