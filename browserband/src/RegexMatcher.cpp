#include "RegexMatcher.h"
