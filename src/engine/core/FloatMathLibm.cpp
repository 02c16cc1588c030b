// The C library's math functions as the game, glm, Bullet and Recast/Detour call them, routed to
// the ones that give the same bits natively and in the browser. The linker sends every call to
// sinf (and the rest) from the program's own objects and static libraries here
// (--wrap=sinf: src/engine/CMakeLists.txt); the shared libraries (SDL, Mesa, OpenAL) keep the
// C library's, which is none of the game's business.
// No math header here: their declarations differ between the C libraries (noexcept or not).
#include "engine/core/FloatMath.h"

namespace fm = engine::floatmath;

extern "C" {
// NOLINTBEGIN(readability-identifier-naming,bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
double __wrap_sin(double x) { return fm::Sin(x); }
double __wrap_cos(double x) { return fm::Cos(x); }
double __wrap_tan(double x) { return fm::Tan(x); }
double __wrap_atan(double x) { return fm::Atan(x); }
double __wrap_atan2(double y, double x) { return fm::Atan2(y, x); }
double __wrap_asin(double x) { return fm::Asin(x); }
double __wrap_acos(double x) { return fm::Acos(x); }
double __wrap_exp(double x) { return fm::Exp(x); }
double __wrap_exp2(double x) { return fm::Exp2(x); }
double __wrap_expm1(double x) { return fm::Expm1(x); }
double __wrap_log(double x) { return fm::Log(x); }
double __wrap_log2(double x) { return fm::Log2(x); }
double __wrap_log10(double x) { return fm::Log10(x); }
double __wrap_pow(double x, double y) { return fm::Pow(x, y); }
double __wrap_tanh(double x) { return fm::Tanh(x); }
// The compiler joins a sin and a cos of one angle into one call of this.
void __wrap_sincos(double x, double* s, double* c) {
  *s = fm::Sin(x);
  *c = fm::Cos(x);
}

float __wrap_sinf(float x) { return static_cast<float>(fm::Sin(x)); }
float __wrap_cosf(float x) { return static_cast<float>(fm::Cos(x)); }
float __wrap_tanf(float x) { return static_cast<float>(fm::Tan(x)); }
float __wrap_atanf(float x) { return static_cast<float>(fm::Atan(x)); }
float __wrap_atan2f(float y, float x) { return static_cast<float>(fm::Atan2(y, x)); }
float __wrap_asinf(float x) { return static_cast<float>(fm::Asin(x)); }
float __wrap_acosf(float x) { return static_cast<float>(fm::Acos(x)); }
float __wrap_expf(float x) { return static_cast<float>(fm::Exp(x)); }
float __wrap_exp2f(float x) { return static_cast<float>(fm::Exp2(x)); }
float __wrap_expm1f(float x) { return static_cast<float>(fm::Expm1(x)); }
float __wrap_logf(float x) { return static_cast<float>(fm::Log(x)); }
float __wrap_log2f(float x) { return static_cast<float>(fm::Log2(x)); }
float __wrap_log10f(float x) { return static_cast<float>(fm::Log10(x)); }
float __wrap_powf(float x, float y) { return static_cast<float>(fm::Pow(x, y)); }
float __wrap_tanhf(float x) { return static_cast<float>(fm::Tanh(x)); }
void __wrap_sincosf(float x, float* s, float* c) {
  *s = static_cast<float>(fm::Sin(x));
  *c = static_cast<float>(fm::Cos(x));
}
// NOLINTEND(readability-identifier-naming,bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
}
