#include "driver/run.h"

int main(int argc, char** argv) { return vistrak::vistrak_main(argc, argv); }
