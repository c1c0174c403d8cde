#include "desktop/src/scene_renderer.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>

#include "desktop/src/character_pose.h"
#include "engine/anim/animator.h"
#include "engine/math/mathf.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_world.h"
#include "engine/render/renderer.h"
#include "desktop/src/shader_source.h"

namespace desktop {

using engine::Color;
using engine::Matrix4x4;
using engine::Vector3;

namespace {

constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec4 vColor;
out vec3 vWorld;
void main() {
    vNormal = mat3(uModel) * aNormal;
    vColor = aColor;
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    gl_Position = uViewProjection * world;
}
)";

constexpr const char* kFragmentShader = R"(#version 330 core
in vec3 vNormal;
in vec4 vColor;
uniform vec4 uColor;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform int uLit;
uniform int uPointCount;
uniform vec4 uPointPosition[4];  // xyz, range
uniform vec3 uPointColor[4];
in vec3 vWorld;
out vec4 fragColor;
void main() {
    vec4 base = uColor * vColor;
    if (uLit == 0) { fragColor = base; return; }
    vec3 n = normalize(vNormal);
    float diffuse = max(dot(n, -uLightDirection), 0.0);
    // Kept below full brightness so light floors still show what is drawn over them.
    vec3 light = uAmbient + uLightColor * diffuse * 0.7;
    for (int i = 0; i < uPointCount; ++i) {
        vec3 toLight = uPointPosition[i].xyz - vWorld;
        float d = length(toLight);
        float falloff = clamp(1.0 - d / uPointPosition[i].w, 0.0, 1.0);
        light += uPointColor[i] * max(dot(n, toLight / max(d, 1e-4)), 0.0) * falloff * falloff;
    }
    fragColor = vec4(base.rgb * light, base.a);
}
)";

struct Vertex {
    float px, py, pz;
    float nx, ny, nz;
    float r, g, b, a;
};

void addVertex(std::vector<Vertex>& out, const Vector3& p, const Vector3& n, const Color& c = Color::white()) {
    out.push_back({p.x, p.y, p.z, n.x, n.y, n.z, c.r, c.g, c.b, c.a});
}

void addQuad(std::vector<Vertex>& out, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
             const Vector3& n) {
    for (const Vector3& p : {a, b, c, a, c, d}) addVertex(out, p, n);
}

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

// A surface of revolution around Y from a profile of (radius, height) points.
std::vector<Vertex> lathe(const std::vector<std::pair<float, float>>& profile, int segments) {
    std::vector<Vertex> v;
    auto point = [&](std::size_t i, int s) {
        const float a = 2 * engine::mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
        return Vector3{profile[i].first * std::sin(a), profile[i].second, profile[i].first * std::cos(a)};
    };
    for (std::size_t i = 0; i + 1 < profile.size(); ++i) {
        for (int s = 0; s < segments; ++s) {
            const Vector3 a = point(i, s), b = point(i, s + 1), c = point(i + 1, s + 1), d = point(i + 1, s);
            Vector3 n = Vector3::cross(b - a, d - a);
            if (n.sqrMagnitude() < 1e-10f) n = Vector3::cross(c - b, d - b);
            const Vector3 mid = (a + b + c + d) * 0.25f;
            n = n.normalized();
            if (Vector3::dot(n, Vector3{mid.x, 0, mid.z}) < 0 && std::abs(n.y) < 0.99f) n = -n;
            addQuad(v, a, b, c, d, n);
        }
    }
    return v;
}

std::vector<Vertex> sphere(float radius, float centerY, float fromAngle, float toAngle, int rings) {
    std::vector<std::pair<float, float>> profile;
    for (int i = 0; i <= rings; ++i) {
        const float a = fromAngle + (toAngle - fromAngle) * static_cast<float>(i) / static_cast<float>(rings);
        profile.emplace_back(radius * std::sin(a), centerY - radius * std::cos(a));
    }
    return lathe(profile, 16);
}

std::vector<Vertex> primitive(engine::PrimitiveShape shape) {
    using engine::PrimitiveShape;
    const float pi = engine::mathf::PI;
    switch (shape) {
        case PrimitiveShape::Cube: return cube();
        case PrimitiveShape::Sphere: return sphere(0.5f, 0, 0, pi, 12);
        case PrimitiveShape::Cylinder: {
            auto v = lathe({{0, -1}, {0.5f, -1}, {0.5f, 1}, {0, 1}}, 16);
            return v;
        }
        case PrimitiveShape::Capsule: {
            auto v = sphere(0.5f, -0.5f, 0, pi / 2, 6);
            auto mid = lathe({{0.5f, -0.5f}, {0.5f, 0.5f}}, 16);
            auto top = sphere(0.5f, 0.5f, pi / 2, pi, 6);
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
    return cube();
}

GLuint compile(GLenum kind, const char* source, std::string& error) {
    GLuint s = glCreateShader(kind);
    const std::string text = shaderSource(source, kShaderTarget);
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

void setMatrix(GLint location, const Matrix4x4& m) { glUniformMatrix4fv(location, 1, GL_FALSE, m.m); }

// What a renderer's first material looks like: its main colour tinted, brightened when it flashes.
Color surfaceColor(const engine::Renderer& r) {
    const engine::Material* m = r.drawnMaterial(0);
    if (!m) return Color{0.8f, 0.8f, 0.8f, 1};
    Color c = m->color();
    if (m->hasProperty("_TintColor")) c = c * m->getColor("_TintColor");
    if (m->hasProperty("_MaskedColorA")) c = c * m->getColor("_MaskedColorA");
    if (m->hasProperty("_BaseColor")) c = c * m->getColor("_BaseColor");
    if (m->hasProperty("_DamageFX")) c = Color::lerp(c, Color{1, 0.2f, 0.2f, c.a}, m->getFloat("_DamageFX"));
    if (m->hasProperty("_FrozenMix")) c = Color::lerp(c, Color{0.5f, 0.8f, 1, c.a}, m->getFloat("_FrozenMix"));
    if (m->hasProperty("_BurningMix")) c = Color::lerp(c, Color{1, 0.5f, 0.1f, c.a}, m->getFloat("_BurningMix"));
    if (m->hasProperty("_EmissionColor")) {
        const Color e = m->getColor("_EmissionColor");
        c = Color{c.r + e.r * 0.5f, c.g + e.g * 0.5f, c.b + e.b * 0.5f, c.a};
    }
    return c;
}

}  // namespace

SceneRenderer::~SceneRenderer() {
    for (auto& m : meshes_) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteVertexArrays(1, &m.vao);
    }
    for (auto& [asset, m] : assetMeshes_) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteVertexArrays(1, &m.vao);
    }
    if (dynamicVbo_) glDeleteBuffers(1, &dynamicVbo_);
    if (dynamicVao_) glDeleteVertexArrays(1, &dynamicVao_);
    if (program_) glDeleteProgram(program_);
}

namespace {
void bindLayout() {
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(6 * sizeof(float)));
}
}  // namespace

bool SceneRenderer::init(std::string& error) {
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader, error);
    GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader, error);
    if (!error.empty()) return false;
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        error = "the scene shader does not link";
        return false;
    }
    uModel_ = glGetUniformLocation(program_, "uModel");
    uViewProjection_ = glGetUniformLocation(program_, "uViewProjection");
    uColor_ = glGetUniformLocation(program_, "uColor");
    uLightDirection_ = glGetUniformLocation(program_, "uLightDirection");
    uLightColor_ = glGetUniformLocation(program_, "uLightColor");
    uAmbient_ = glGetUniformLocation(program_, "uAmbient");
    uLit_ = glGetUniformLocation(program_, "uLit");
    uPointCount_ = glGetUniformLocation(program_, "uPointCount");
    uPointPosition_ = glGetUniformLocation(program_, "uPointPosition");
    uPointColor_ = glGetUniformLocation(program_, "uPointColor");

    for (int s = 0; s <= static_cast<int>(engine::PrimitiveShape::Quad); ++s) {
        const auto vertices = primitive(static_cast<engine::PrimitiveShape>(s));
        GpuMesh m;
        glGenVertexArrays(1, &m.vao);
        glBindVertexArray(m.vao);
        glGenBuffers(1, &m.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                     GL_STATIC_DRAW);
        bindLayout();
        m.count = static_cast<int>(vertices.size());
        meshes_.push_back(m);
    }
    glGenVertexArrays(1, &dynamicVao_);
    glBindVertexArray(dynamicVao_);
    glGenBuffers(1, &dynamicVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, dynamicVbo_);
    bindLayout();
    glBindVertexArray(0);
    return true;
}

void SceneRenderer::draw(engine::World& world, int width, int height) {
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.08f, 0.09f, 0.11f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    engine::RenderWorld* rw = world.findService<engine::RenderWorld>();
    if (!rw) return;

    // The first directional light sets the shading; a soft light from above when there is none.
    Vector3 lightDir = Vector3{0.3f, -1, 0.4f}.normalized();
    Color lightColor{0.9f, 0.9f, 0.85f, 1};
    for (engine::Light* l : rw->lights().items()) {
        if (!l->isActiveAndEnabled() || l->lightType != engine::LightType::Directional) continue;
        lightDir = l->transform().forward();
        lightColor = l->color * l->intensity;
        break;
    }

    glUseProgram(program_);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);  // the engine's frame is left-handed: windings come out mirrored
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUniform3f(uLightDirection_, lightDir.x, lightDir.y, lightDir.z);
    glUniform3f(uLightColor_, lightColor.r, lightColor.g, lightColor.b);
    glUniform3f(uAmbient_, 0.25f, 0.25f, 0.3f);
    // The nearest few point and spot lights add their glow (spots are taken as points).
    std::vector<float> pointPositions, pointColors;
    for (engine::Light* l : rw->lights().items()) {
        if (!l->isActiveAndEnabled() || l->lightType == engine::LightType::Directional || pointColors.size() >= 12) continue;
        const Vector3 p = l->transform().position();
        pointPositions.insert(pointPositions.end(), {p.x, p.y, p.z, std::max(0.01f, l->range)});
        pointColors.insert(pointColors.end(), {l->color.r * l->intensity, l->color.g * l->intensity, l->color.b * l->intensity});
    }
    const int points = static_cast<int>(pointColors.size() / 3);
    glUniform1i(uPointCount_, points);
    if (points > 0) {
        glUniform4fv(uPointPosition_, points, pointPositions.data());
        glUniform3fv(uPointColor_, points, pointColors.data());
    }

    for (engine::Camera* cam : engine::Camera::allCameras(world)) {
        const engine::Rect px = cam->pixelRect();
        const int x = static_cast<int>(px.x), y = static_cast<int>(px.y);
        const int w = static_cast<int>(px.width), h = static_cast<int>(px.height);
        if (w <= 0 || h <= 0) continue;
        glViewport(x, y, w, h);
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
        setMatrix(uViewProjection_, viewProjection);
        drawRenderers(*rw, *cam);
        drawLines(*rw, *cam);
        drawParticles(*rw, *cam);
        glDisable(GL_SCISSOR_TEST);
    }
    glBindVertexArray(0);
    glUseProgram(0);
}

void SceneRenderer::drawRenderers(engine::RenderWorld& rw, engine::Camera& cam) {
    glUniform1i(uLit_, 1);
    for (engine::Renderer* r : rw.renderers().items()) {
        if (!r->isActiveAndEnabled()) continue;
        if (!((cam.cullingMask >> r->gameObject().layer()) & 1)) continue;
        auto* mr = dynamic_cast<engine::MeshRenderer*>(r);
        if (!mr) continue;
        const GpuMesh& m = mr->mesh ? meshFor(*mr->mesh) : meshes_[static_cast<std::size_t>(mr->shape)];
        const Color c = surfaceColor(*r);
        glUniform4f(uColor_, c.r, c.g, c.b, c.a);
        Matrix4x4 model = r->transform().localToWorldMatrix();
        if (auto* animator = r->getComponentInParent<engine::Animator>(); animator && animator->isActiveAndEnabled())
            model = statePose(*animator, rw.world().time().time) * armPose(*animator, r->transform()) * model;
        setMatrix(uModel_, model);
        glBindVertexArray(m.vao);
        glDrawArrays(GL_TRIANGLES, 0, m.count);
    }
}

const SceneRenderer::GpuMesh& SceneRenderer::meshFor(const engine::Mesh& mesh) {
    auto it = assetMeshes_.find(&mesh);
    if (it != assetMeshes_.end()) return it->second;
    // Flat shading: every triangle gets its own three vertices with its face normal.
    std::vector<Vertex> vertices;
    for (std::size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) {
        const Vector3 a = mesh.vertices[static_cast<std::size_t>(mesh.triangles[i])];
        const Vector3 b = mesh.vertices[static_cast<std::size_t>(mesh.triangles[i + 1])];
        const Vector3 c = mesh.vertices[static_cast<std::size_t>(mesh.triangles[i + 2])];
        // Clockwise from the front in a left-handed frame: this cross product points out of the face.
        const Vector3 n = Vector3::cross(c - a, b - a).normalized();
        for (const Vector3& p : {a, b, c}) addVertex(vertices, p, n);
    }
    GpuMesh m;
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STATIC_DRAW);
    bindLayout();
    m.count = static_cast<int>(vertices.size());
    return assetMeshes_.emplace(&mesh, m).first->second;
}

void SceneRenderer::drawDynamic(const std::vector<float>& data, int count) {
    glBindVertexArray(dynamicVao_);
    glBindBuffer(GL_ARRAY_BUFFER, dynamicVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, count);
}

namespace {
// A ribbon through world points, facing the camera, as triangles of Vertex floats.
void ribbon(const std::vector<Vector3>& points, const std::vector<float>& widths, const std::vector<Color>& colors,
            const Vector3& eye, std::vector<float>& out) {
    auto push = [&](const Vector3& p, const Color& c) {
        const float v[10] = {p.x, p.y, p.z, 0, 1, 0, c.r, c.g, c.b, c.a};
        out.insert(out.end(), v, v + 10);
    };
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const Vector3 a = points[i], b = points[i + 1];
        const Vector3 along = b - a;
        Vector3 side = Vector3::cross(along, eye - a).normalized();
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
    std::vector<float> data;
    const Vector3 eye = cam.transform().position();
    glUniform1i(uLit_, 0);
    setMatrix(uModel_, Matrix4x4::identity());
    for (engine::Renderer* r : rw.renderers().items()) {
        auto* line = dynamic_cast<engine::LineRenderer*>(r);
        if (!line || !line->isActiveAndEnabled()) continue;
        const std::vector<Vector3> pts = line->worldPositions();
        if (pts.size() < 2) continue;
        std::vector<float> widths;
        std::vector<Color> colors;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(pts.size() - 1);
            widths.push_back(engine::mathf::lerp(line->startWidth, line->endWidth, t));
            colors.push_back(Color::lerp(line->startColor, line->endColor, t));
        }
        ribbon(pts, widths, colors, eye, data);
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
            widths.push_back(engine::mathf::lerp(trail->endWidth, trail->startWidth, t));
            colors.push_back(Color::lerp(trail->endColor, trail->startColor, t));
        }
        ribbon(pts, widths, colors, eye, data);
    }
    if (!data.empty()) {
        glUniform4f(uColor_, 1, 1, 1, 1);
        drawDynamic(data, static_cast<int>(data.size() / 10));
    }
}

void SceneRenderer::drawParticles(engine::RenderWorld& rw, engine::Camera& cam) {
    std::vector<float> data;
    const engine::Quaternion facing = cam.transform().rotation();
    const Vector3 right = facing * Vector3::right(), up = facing * Vector3::up();
    for (engine::ParticleSystem* ps : rw.particleSystems().items()) {
        if (!ps->isActiveAndEnabled()) continue;
        Color tint = Color::white();
        if (ps->material) tint = ps->material->color();
        for (const engine::Particle& p : ps->particles()) {
            const Vector3 c = ps->worldPosition(p);
            const float h = p.size * 0.5f;
            const Color col = p.color * tint;
            const Vector3 corners[4] = {c - right * h - up * h, c + right * h - up * h, c + right * h + up * h,
                                        c - right * h + up * h};
            for (int i : {0, 1, 2, 0, 2, 3}) {
                const float v[10] = {corners[i].x, corners[i].y, corners[i].z, 0, 1, 0, col.r, col.g, col.b, col.a};
                data.insert(data.end(), v, v + 10);
            }
        }
    }
    if (data.empty()) return;
    glUniform1i(uLit_, 0);
    glUniform4f(uColor_, 1, 1, 1, 1);
    setMatrix(uModel_, Matrix4x4::identity());
    glDepthMask(GL_FALSE);
    drawDynamic(data, static_cast<int>(data.size() / 10));
    glDepthMask(GL_TRUE);
}

}  // namespace desktop
