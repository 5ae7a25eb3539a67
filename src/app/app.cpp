#include "app/app.h"

#include <cstdio>

namespace mendwise {

int run_main(int, const char* const*) {
  std::fputs("MendWise v0.1.0\nRule-based grammar corrector for the AI content pipeline\n", stdout);
  return 0;
}

}  // namespace mendwise
