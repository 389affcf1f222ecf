#pragma once
// A linked GLSL program and the locations of its uniforms. Needs a current context.
#include "engine/math/math.h"
#include "engine/render/opengl/gl.h"

#include <string>
#include <unordered_map>

namespace av {

class GlProgram {
public:
    GlProgram() = default;
    // Compiles and links; a shader that does not compile is a programming error of
    // the engine, so it throws with the driver's log.
    GlProgram(const char* vertex_source, const char* fragment_source, const char* name);
    ~GlProgram();
    GlProgram(GlProgram&& other) noexcept;
    GlProgram& operator=(GlProgram&& other) noexcept;
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    void use() const { glUseProgram(m_id); }
    GLint location(const char* uniform);

    void set(const char* uniform, int value) { glUniform1i(location(uniform), value); }
    void set(const char* uniform, float value) { glUniform1f(location(uniform), value); }
    void set(const char* uniform, const Vec2& v) { glUniform2f(location(uniform), v.x, v.y); }
    void set(const char* uniform, const Vec3& v) { glUniform3f(location(uniform), v.x, v.y, v.z); }
    void set(const char* uniform, const Vec4& v) { glUniform4f(location(uniform), v.x, v.y, v.z, v.w); }
    void set(const char* uniform, const Mat4& m);

private:
    GLuint m_id = 0;
    std::unordered_map<std::string, GLint> m_locations;
};

}
