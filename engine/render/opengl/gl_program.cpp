/*
 * Builds a program from two shader sources and owns its OpenGL id. Compiling comes before linking,
 * and a failure in either deletes what was made and throws with the log. Moving hands over the id
 * and leaves 0 behind, so a single object deletes the program.
 */
#include "engine/render/opengl/gl_program.h"

#include <glm/gtc/type_ptr.hpp>
#include <stdexcept>
#include <utility>

namespace av {

namespace {

GLuint compile(GLenum kind, const char* source, const char* name)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        glDeleteShader(shader);
        throw std::runtime_error(std::string("shader ") + name + (kind == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)") +
                                 " does not compile: " + log);
    }
    return shader;
}

}

GlProgram::GlProgram(const char* vertex_source, const char* fragment_source, const char* name)
{
    GLuint vs = compile(GL_VERTEX_SHADER, vertex_source, name);
    GLuint fs = 0;
    try {
        fs = compile(GL_FRAGMENT_SHADER, fragment_source, name);
    } catch (...) {
        // No object owns the vertex shader yet, so it would leak if the exception simply passed
        // through.
        glDeleteShader(vs);
        throw;
    }
    m_id = glCreateProgram();
    glAttachShader(m_id, vs);
    glAttachShader(m_id, fs);
    glLinkProgram(m_id);
    // Attached shaders are only marked for deletion here and go when the program does.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(m_id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(m_id, sizeof log, nullptr, log);
        // The destructor does not run when a constructor throws, so the program must be deleted
        // here.
        glDeleteProgram(m_id);
        m_id = 0;
        throw std::runtime_error(std::string("shader ") + name + " does not link: " + log);
    }
}

GlProgram::~GlProgram()
{
    if (m_id)
        glDeleteProgram(m_id);
}

GlProgram::GlProgram(GlProgram&& other) noexcept
    : m_id(std::exchange(other.m_id, 0)), m_locations(std::move(other.m_locations))
{
}

GlProgram& GlProgram::operator=(GlProgram&& other) noexcept
{
    // Without this check, assigning an object to itself would delete the program it keeps.
    if (this != &other) {
        if (m_id)
            glDeleteProgram(m_id);
        m_id = std::exchange(other.m_id, 0);
        // Locations hold for one linked program only, so they travel with its id.
        m_locations = std::move(other.m_locations);
    }
    return *this;
}

GLint GlProgram::location(const char* uniform)
{
    // A name the program does not use gives -1, which is cached too; OpenGL ignores values set at
    // -1.
    auto it = m_locations.find(uniform);
    if (it == m_locations.end())
        it = m_locations.emplace(uniform, glGetUniformLocation(m_id, uniform)).first;
    return it->second;
}

// The value goes to the program in use, so use() must come first. GL_FALSE fits because glm stores
// matrices by column, as OpenGL expects.
void GlProgram::set(const char* uniform, const Mat4& m) { glUniformMatrix4fv(location(uniform), 1, GL_FALSE, glm::value_ptr(m)); }

}
