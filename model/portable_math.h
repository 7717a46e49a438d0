// Sine, cosine and hypotenuse that give the same bits on every platform.
// The C libraries differ in the last bits of these functions (glibc's and
// the Windows runtime's sin, cos and hypot disagree on a few in a thousand
// arguments, hypot on one in eight), and a direction or a coverage that
// differs in its last bit moves a particle or a pixel. These use only
// additions, multiplications and square roots, which IEEE arithmetic
// rounds the same way everywhere (given SSE2 scalar maths on 32-bit x86).
#pragma once

namespace motes {

// Within 2 units in the last place of the true value for |radians| up to
// about 820000. Larger arguments are first reduced modulo the double
// nearest 2π, exactly but not to the true remainder; infinities and NaN
// give NaN.
double PortableSin(double radians);
double PortableCos(double radians);

// sqrt(x² + y²) without intermediate overflow or underflow, within 1 unit
// in the last place; infinite if either is, NaN if either is NaN and
// neither is infinite.
double PortableHypot(double x, double y);

}  // namespace motes
