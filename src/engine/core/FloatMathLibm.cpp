// The C library's math functions, replaced in the whole program (the game, glm, Bullet,
// Recast/Detour) by the ones that give the same bits natively and in the browser. The program's
// own definitions come first: the linker takes them over libm's, natively for the shared
// libraries too, as the executable exports what they import.
// No math header here: their declarations differ between the C libraries (noexcept or not).
#include "engine/core/FloatMath.h"

namespace fm = engine::floatmath;

extern "C" {
// NOLINTBEGIN(readability-identifier-naming)
double sin(double x) { return fm::Sin(x); }
double cos(double x) { return fm::Cos(x); }
double tan(double x) { return fm::Tan(x); }
double atan(double x) { return fm::Atan(x); }
double atan2(double y, double x) { return fm::Atan2(y, x); }
double asin(double x) { return fm::Asin(x); }
double acos(double x) { return fm::Acos(x); }
double exp(double x) { return fm::Exp(x); }
double exp2(double x) { return fm::Exp2(x); }
double expm1(double x) { return fm::Expm1(x); }
double log(double x) { return fm::Log(x); }
double log2(double x) { return fm::Log2(x); }
double log10(double x) { return fm::Log10(x); }
double pow(double x, double y) { return fm::Pow(x, y); }
double tanh(double x) { return fm::Tanh(x); }
void sincos(double x, double* s, double* c) {
  *s = fm::Sin(x);
  *c = fm::Cos(x);
}

float sinf(float x) { return static_cast<float>(fm::Sin(x)); }
float cosf(float x) { return static_cast<float>(fm::Cos(x)); }
float tanf(float x) { return static_cast<float>(fm::Tan(x)); }
float atanf(float x) { return static_cast<float>(fm::Atan(x)); }
float atan2f(float y, float x) { return static_cast<float>(fm::Atan2(y, x)); }
float asinf(float x) { return static_cast<float>(fm::Asin(x)); }
float acosf(float x) { return static_cast<float>(fm::Acos(x)); }
float expf(float x) { return static_cast<float>(fm::Exp(x)); }
float exp2f(float x) { return static_cast<float>(fm::Exp2(x)); }
float expm1f(float x) { return static_cast<float>(fm::Expm1(x)); }
float logf(float x) { return static_cast<float>(fm::Log(x)); }
float log2f(float x) { return static_cast<float>(fm::Log2(x)); }
float log10f(float x) { return static_cast<float>(fm::Log10(x)); }
float powf(float x, float y) { return static_cast<float>(fm::Pow(x, y)); }
float tanhf(float x) { return static_cast<float>(fm::Tanh(x)); }
void sincosf(float x, float* s, float* c) {
  *s = static_cast<float>(fm::Sin(x));
  *c = static_cast<float>(fm::Cos(x));
}
// NOLINTEND(readability-identifier-naming)
}
