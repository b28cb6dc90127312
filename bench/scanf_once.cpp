// The comparator for long replies: reads one reply with the C runtime's own
// scanf("%d"), as the simplest program that takes such a reply would.
#include <cstdio>

int main() {
  int guess = 0;
  if (std::scanf("%d", &guess) == 1) {  // NOLINT(cert-err34-c): the comparator is scanf itself
    std::printf("%d\n", guess);
  }
  return 0;
}
