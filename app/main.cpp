/*
 * Hands the command line to Run and returns its exit code.
 */
#include "Program.h"

int main(int argc, char** argv) { return zarnick::app::Run(argc, argv); }
