// The floor of one run of the command: the file work that the extraction
// steps cannot do without over a given document, and nothing else.
//
//   bench_floor PLAN SOURCE OUTPUT TEMPORARY
//
// PLAN holds lines "source N", "temporary N" (one per marked page after the
// first) and "output N", the sizes one run of the command read and wrote,
// as bench/run.sh measured them. The floor reads the source once, writes
// and reads back a temporary file of each size and deletes it, then writes
// the output once. What it writes is the source's bytes: only the sizes
// matter here. Exit status 0 done, 1 a file call failed, 2 usage.
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/floor/floor_files.h"

namespace {

struct Plan {
  std::size_t source = 0;
  std::size_t output = 0;
  std::vector<std::size_t> temporaries;
};

bool ReadPlan(const char* path, Plan* plan) {
  std::ifstream in(path);
  if (!in) return false;
  bool has_source = false, has_output = false;
  std::string what;
  unsigned long long size;
  while (in >> what >> size) {
    if (what == "source") {
      plan->source = size;
      has_source = true;
    } else if (what == "output") {
      plan->output = size;
      has_output = true;
    } else if (what == "temporary") {
      plan->temporaries.push_back(size);
    } else {
      return false;
    }
  }
  return in.eof() && has_source && has_output;
}

int Failed() {
  std::fprintf(stderr, "bench_floor: %s\n", floor_bench::Failure().c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: bench_floor PLAN SOURCE OUTPUT TEMPORARY\n");
    return 2;
  }
  Plan plan;
  if (!ReadPlan(argv[1], &plan)) {
    std::fprintf(stderr, "bench_floor: %s is no plan\n", argv[1]);
    return 2;
  }
  const std::string source = argv[2], output = argv[3], temporary = argv[4];

  std::size_t largest = plan.source > plan.output ? plan.source : plan.output;
  for (std::size_t size : plan.temporaries) {
    if (size > largest) largest = size;
  }
  // Not cleared first: the reads fill it, and the floor does no more than
  // it must.
  std::unique_ptr<char[]> buffer(new char[largest > 0 ? largest : 1]);
  char* bytes = buffer.get();
  if (!floor_bench::ReadWholeFile(source, bytes, plan.source)) {
    return Failed();
  }
  for (std::size_t size : plan.temporaries) {
    if (!floor_bench::WriteWholeFile(temporary, bytes, size, true) ||
        !floor_bench::ReadWholeFile(temporary, bytes, size) ||
        !floor_bench::RemoveFile(temporary)) {
      return Failed();
    }
  }
  if (!floor_bench::WriteWholeFile(output, bytes, plan.output, false)) {
    return Failed();
  }
  return 0;
}
