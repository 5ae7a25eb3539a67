// The run driver: one call of the program.
#pragma once

namespace mendwise {

/// Runs the program and returns its exit status.
int run_main(int argc, const char* const* argv);

}  // namespace mendwise
