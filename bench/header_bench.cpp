// SPDX-License-Identifier: MIT
// How long the receiver takes to read a transfer header.
#include <benchmark/benchmark.h>
#include <string>

#include "transfer/header.h"

namespace {

void Parse(benchmark::State& state, const std::string& bytes) {
    TransferHeader header;
    int offset = 0;
    for (auto _ : state) {
        bool ok = ParseTransferHeader(bytes.data(), (int)bytes.size(), &header, &offset);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(header);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes.size());
}

// The usual header, with the first chunk of data behind it.
void BM_ParseTypical(benchmark::State& state) {
    std::string bytes = "Filename:photo.jpg\nFile-size:700\n\n" + std::string(700, 'd');
    Parse(state, bytes);
}
BENCHMARK(BM_ParseTypical);

// Lines at their limits.
void BM_ParseLongest(benchmark::State& state) {
    std::string bytes = "X:" + std::string(517, 'p') + "\nFilename:" + std::string(259, 'n') +
                        "\nFile-size:5368709120\n\n";
    Parse(state, bytes);
}
BENCHMARK(BM_ParseLongest);

// A whole buffer with no blank line: the most a sender can make it read.
void BM_ParseNoBlankLine(benchmark::State& state) {
    Parse(state, std::string(20480, 'a'));
}
BENCHMARK(BM_ParseNoBlankLine);

// The gathering check after each read of a header sent a byte at a time.
void BM_GatherByteByByte(benchmark::State& state) {
    std::string bytes = "Filename:" + std::string(259, 'n') + "\nFile-size:1\n\n";
    for (auto _ : state) {
        int n = 1;
        while (!IsTransferHeaderComplete(bytes.data(), n))
            ++n;
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_GatherByteByByte);

} // namespace

BENCHMARK_MAIN();
