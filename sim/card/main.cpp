// tessaly-simcard: placeholder until the simulated card lands.
#include <cstdio>
int main() {
  std::fprintf(stderr, "tessaly-simcard: not built yet\n");
  return 1;
}
