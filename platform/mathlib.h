// The trigonometric functions of the C math library, which is opened on their first use
// rather than linked: loading it costs a program that never needs it a good part of its
// start (its relocations and the choice of each function's variant for the processor).
#pragma once

double MkMathSin(double x);
double MkMathCos(double x);
double MkMathTan(double x);
