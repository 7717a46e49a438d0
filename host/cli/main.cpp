// motes: the reference host's command line.
#include "host/cli/cli.h"

int main(int argc, char** argv) {
  motes::host::Cli cli;
  return cli.Run(argc, argv);
}
