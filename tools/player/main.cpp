#include <cstdio>

int main() {
    std::puts("player: nothing to boot yet");
    return 0;
}
