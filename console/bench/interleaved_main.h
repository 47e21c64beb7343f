// The main of a comparison benchmark: its benchmarks run interleaved, each
// repetition of each in random order (Google Benchmark's random
// interleaving), so that a change in the machine's load during the run falls
// on what is compared and on its baseline alike. A flag given on the command
// line still wins (it comes after the default).
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

#define KT_BENCHMARK_INTERLEAVED_MAIN()                                       \
  int main(int argc, char** argv) {                                           \
    static char interleave[] = "--benchmark_enable_random_interleaving=true"; \
    std::vector<char*> args(argv, argv + argc);                               \
    args.insert(args.begin() + (argc > 0 ? 1 : 0), interleave);               \
    int count = static_cast<int>(args.size());                                \
    args.push_back(nullptr);                                                  \
    benchmark::Initialize(&count, args.data());                               \
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1; \
    benchmark::RunSpecifiedBenchmarks();                                      \
    benchmark::Shutdown();                                                    \
    return 0;                                                                 \
  }
