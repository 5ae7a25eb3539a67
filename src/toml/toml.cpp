// The TOML reader (toml++) that the rule files and the configuration are read with, compiled
// into the program: this file holds its definitions, so no shared library of it is loaded
// at start-up.
#define TOML_IMPLEMENTATION
#include <toml++/toml.h>
