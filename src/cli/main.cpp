/*
 * Hands the program's arguments to the quorvik command and exits with its status.
 */
#include "cli.h"

int main(int argc, char** argv) { return quorvik::cli::run(argc, argv); }
