/*
 * Calls open_standard_descriptors first, then exits with the status that vistrak_main returns.
 */
#include "driver/run.h"

int main(int argc, char** argv) {
    vistrak::open_standard_descriptors();
    return vistrak::vistrak_main(argc, argv);
}
