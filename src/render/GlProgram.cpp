/*
 * Builds a GL program from two shader sources, gathering the driver's error messages in the
 * caller's log and leaving no GL object behind on failure.
 */
#include "render/GlProgram.h"

#include <array>

#include <GLES3/gl3.h>

namespace render {
namespace {

GLuint CompileShader(GLenum type, const std::string& source, std::string& log) {
  const GLuint shader = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // A longer message is cut to 2047 characters, as GL keeps the last byte for the terminating
    // zero.
    std::array<char, 2048> buffer{};
    glGetShaderInfoLog(shader, static_cast<GLsizei>(buffer.size()), nullptr, buffer.data());
    log += buffer.data();
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

unsigned LinkProgram(const std::string& vertex, const std::string& fragment, std::string& log) {
  // Both stages compile before either is checked, so one failed call can log the errors of both.
  const GLuint vs = CompileShader(GL_VERTEX_SHADER, vertex, log);
  const GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragment, log);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Attached shaders are only flagged here and go when the program does, so a failed link needs to
  // delete just the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    std::array<char, 2048> buffer{};
    glGetProgramInfoLog(program, static_cast<GLsizei>(buffer.size()), nullptr, buffer.data());
    log += buffer.data();
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

}  // namespace render
