/*
 * Passes the command line to run_main and exits with its result.
 */
#include "app/app.h"

int main(int argc, char** argv) { return mendwise::run_main(argc, argv); }
