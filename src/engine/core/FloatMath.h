#pragma once
// The math functions the game, Bullet and Recast/Detour call (sin, atan2, exp, pow...), computed
// the same way on every platform: the C libraries' own versions (glibc natively, musl in the
// browser) round a few inputs in a thousand differently, and one differing bit in a rival's
// steering is a different match a second later. Built from +, -, *, / and sqrt in double (all
// correctly rounded everywhere), so a float result is off by at most a rounding, and identical
// on every platform. FloatMathLibm.cpp routes the program's calls of the C library's functions
// here (the shared libraries keep the C library's).
namespace engine::floatmath {

double Sin(double x);
double Cos(double x);
double Tan(double x);
double Atan(double x);
double Atan2(double y, double x);
double Asin(double x);
double Acos(double x);
double Exp(double x);
double Exp2(double x);
double Expm1(double x);
double Log(double x);
double Log2(double x);
double Log10(double x);
double Pow(double x, double y);
double Tanh(double x);

}  // namespace engine::floatmath
