#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "render/Renderer.h"
#include "render/Window.h"

namespace render::test {

/// Points SDL at its offscreen video driver (EGL on Mesa), so windows open with no display server
/// around. Call before the first window of the process opens.
void UseOffscreenVideo();

/// A suite that draws: one offscreen window with its OpenGL ES 3 context, and a renderer on it
/// unless the suite asks for none, shared by all of the suite's tests and closed after the last.
/// On a machine where no context can be had at all its tests are skipped, not failed.
///
///   class MyTest : public render::test::OffscreenWindow {
///     static void SetUpTestSuite() { OpenWindow(); }
///   };
class OffscreenWindow : public ::testing::Test {
 protected:
  /// Opens the suite's window (vsync off) and, with `withRenderer`, its renderer. Call it from
  /// the suite's SetUpTestSuite.
  static void OpenWindow(WindowOptions options = {}, bool withRenderer = true);
  /// Closes the renderer, then the window.
  static void TearDownTestSuite();
  /// Skips the test without a window; fails it when the renderer was asked for and is missing.
  /// A suite overriding SetUp calls this first and returns when the test stopped.
  void SetUp() override;
  [[nodiscard]] bool Stopped() const { return IsSkipped() || HasFatalFailure(); }

  static std::unique_ptr<Window> window_;
  static std::unique_ptr<Renderer> renderer_;
  /// Why the window or the renderer could not be had.
  static std::string error_;

 private:
  static bool withRenderer_;
};

}  // namespace render::test
