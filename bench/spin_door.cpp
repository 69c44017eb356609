// What a door costs that polls its line without ever sleeping: the same
// read-and-check-the-clock loop, spinning, for comparison in the benchmark.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const int fd = open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return 1;
  const double seconds = std::atof(argv[2]);
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  volatile unsigned long turns = 0;
  for (;;) {
    char byte;
    if (read(fd, &byte, 1) == 1 && write(fd, &byte, 1) != 1) return 1;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (static_cast<double>(now.tv_sec - start.tv_sec) > seconds) break;
    turns = turns + 1;
  }
  return 0;
}
