#include <cstdio>
int main() {
  std::fputs("standsim: not built yet\n", stderr);
  return 2;
}
