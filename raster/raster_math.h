// Elementary functions the vector drawing needs, written with the four
// basic operations and square root only, so that every build (the 32-bit
// Windows DLL and the Linux build) computes the same bits: the platforms'
// maths libraries round sin, cos, atan2 and pow differently in the last
// place, and a vertex a last-place apart can change a pixel.
//
// Accuracy: sin, cos and atan2 within a few units in the last place of
// double for the angles drawing uses (up to a few thousand turns); pow
// within about 8e-16 times (1 + |exponent * ln base|) relative, since it is
// exp(exponent * ln base) in plain double.
#pragma once

namespace motes::raster {

// Radians. Arguments beyond about 1e9 lose accuracy in the reduction by pi/2.
void SinCos(double radians, double* sine, double* cosine);
// Angle of (x, y) in radians, in [-pi, pi]; 0 for (0, 0).
double Atan2(double y, double x);
// base^exponent for base >= 0 and any finite exponent; 0^e is 0 for e > 0
// and 1 for e == 0. Negative or non-finite arguments give 0.
double Pow(double base, double exponent);

inline constexpr double kPi = 3.14159265358979323846;

}  // namespace motes::raster
