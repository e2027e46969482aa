// The yardstick of start-up: a process that prints the banner of vistrak
// and ends, with nothing read and nothing computed.
#include <cstdio>

int main() {
    std::printf("\nVistrak  version %s\n\n", "1.0");
    return 0;
}
