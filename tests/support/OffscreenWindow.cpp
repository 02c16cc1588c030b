/*
 * Opens one offscreen window, and a renderer if asked, for a whole test suite, keeping them in
 * static members that each test's SetUp checks.
 */
#include "support/OffscreenWindow.h"

#include <cstdlib>

namespace render::test {

std::unique_ptr<Window> OffscreenWindow::window_;
std::unique_ptr<Renderer> OffscreenWindow::renderer_;
std::string OffscreenWindow::error_;
bool OffscreenWindow::withRenderer_ = true;

void UseOffscreenVideo() {
  // Without a display variable SDL's offscreen driver is the one that comes up, drawing through EGL.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
}

void OffscreenWindow::OpenWindow(WindowOptions options, bool withRenderer) {
  // Comes before Window::Create because SDL reads these variables when its video starts.
  UseOffscreenVideo();
  withRenderer_ = withRenderer;
  error_.clear();
  options.vsync = false;
  window_ = Window::Create(options, &error_);
  // The renderer is built on the window, so it is tried after it and released before it.
  if (window_ && withRenderer) renderer_ = Renderer::Create(*window_, {}, &error_);
}

void OffscreenWindow::TearDownTestSuite() {
  renderer_.reset();
  window_.reset();
}

void OffscreenWindow::SetUp() {
  if (!window_) GTEST_SKIP() << "no OpenGL ES 3 context could be created at all: " << error_;
  if (withRenderer_) {
    ASSERT_TRUE(renderer_) << error_;
  }
}

}  // namespace render::test
