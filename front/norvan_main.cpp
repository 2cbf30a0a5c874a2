// The monitor program.
#include "front/startup.h"

int main(int argc, char** argv) { return nv::RunNorvan(argc, argv); }
