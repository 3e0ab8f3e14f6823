// Micro-benchmarks of the sketch's frame through the kit, against a recording renderer, and
// of the kit's pure number functions. The frame-rate lines go to /dev/null; the results go to
// the standard output the program was started with.
#include <benchmark/benchmark.h>
#include <ext/stdio_filebuf.h>
#include <unistd.h>

#include <cstdint>
#include <iostream>

#include "frame_loop.h"

namespace {

// One idle call and one display of the kit's run loop: figure, update, frame set-up, draw.
void BM_Frame(benchmark::State& state) {
    FrameLoop loop;
    for (auto _ : state) loop.frame();
    benchmark::DoNotOptimize(loop.app->triangles);
}
BENCHMARK(BM_Frame);

void BM_Update(benchmark::State& state) {
    FrameLoop loop;
    for (auto _ : state) loop.app->update();
    benchmark::DoNotOptimize(loop.app->triangles);
}
BENCHMARK(BM_Update);

void BM_Draw(benchmark::State& state) {
    FrameLoop loop;
    for (auto _ : state) {
        loop.recorder->reset();
        loop.app->draw();
    }
    benchmark::DoNotOptimize(loop.recorder->calls.data());
}
BENCHMARK(BM_Draw);

// Generator values spread over the whole range, cheaper than rand() itself.
struct Values {
    std::uint32_t s = 12345;
    int next() {
        s = s * 1664525u + 1013904223u;
        return static_cast<int>(s >> 1);
    }
};

void BM_RandomScale(benchmark::State& state) {
    Values v;
    for (auto _ : state) benchmark::DoNotOptimize(ofRandomScale(255.0f, v.next()));
}
BENCHMARK(BM_RandomScale);

void BM_RandomScaleRange(benchmark::State& state) {
    Values v;
    for (auto _ : state) benchmark::DoNotOptimize(ofRandomScaleRange(0.0f, 1024.0f, v.next()));
}
BENCHMARK(BM_RandomScaleRange);

void BM_RandomfScale(benchmark::State& state) {
    Values v;
    for (auto _ : state) benchmark::DoNotOptimize(ofRandomfScale(v.next()));
}
BENCHMARK(BM_RandomfScale);

// With the C library's generator, as setup draws its 450 values.
void BM_RandomWidth(benchmark::State& state) {
    FrameLoop loop;
    for (auto _ : state) benchmark::DoNotOptimize(ofRandomWidth());
}
BENCHMARK(BM_RandomWidth);

void BM_SmoothFrameRate(benchmark::State& state) {
    float figure = 60.0f;
    float interval = 0.001f;
    for (auto _ : state) {
        figure = ofSmoothFrameRate(figure, interval);
        benchmark::DoNotOptimize(figure);
        interval = interval < 0.02f ? interval + 0.001f : 0.001f;
    }
}
BENCHMARK(BM_SmoothFrameRate);

}  // namespace

int main(int argc, char** argv) {
    // FrameLoop points descriptor 1 at /dev/null while a case runs; the report keeps a copy.
    __gnu_cxx::stdio_filebuf<char> outBuf(dup(STDOUT_FILENO), std::ios::out);
    std::ostream out(&outBuf);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::ConsoleReporter reporter(isatty(STDOUT_FILENO)
                                            ? benchmark::ConsoleReporter::OO_ColorTabular
                                            : benchmark::ConsoleReporter::OO_Tabular);
    reporter.SetOutputStream(&out);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
