// The quick plan's additional savings, the survival test of the solver, the holding company's
// correction and the wind-up measures.
#include <gtest/gtest.h>
