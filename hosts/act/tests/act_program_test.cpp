// The act program: placeholder until written.
#include <gtest/gtest.h>
