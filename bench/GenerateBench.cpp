// Throughput and memory of generation and of the code page 932 conversion.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "CompiledGenerator.h"
#include "Cp932.h"
#include "GenerationSettings.h"
#include "HeapCounter.h"
#include "SourceChecks.h"
#include "SourceGenerator.h"

namespace {

using namespace pelmora;

std::string Sjis(std::string_view utf8) {
    std::string out;
    cp932::FromUtf8(utf8, out);
    return out;
}

// Rows as a sheet gives them: item name, description, type; most types known, some not (or, when
// `clean`, every type one the type table knows).
std::string MakeRows(int count, bool clean = false) {
    static const char* const kNames[] = {"userId",    "userName",    "address", "telNo",
                                         "birthDay",  "mailAddress", "count",   "amount",
                                         "createdAt", "updatedBy",   "status",  "remarks"};
    static const char* const kDescriptions[] = {"利用者ID", "利用者名",       "住所",     "電話番号",
                                                "生年月日", "メールアドレス", "件数",     "金額（税込）",
                                                "作成日時", "更新者",         "状態区分", "備考"};
    static const char* const kTypes[] = {"String",  "int",  "boolean", "Long", "Double", "List",
                                         "Integer", "文字", "数値",    "Date", "short",  "Vector"};
    std::vector<std::string> types;
    const GenerationSettings settings = DefaultSettings();
    for (const char* type : kTypes) {
        bool known = false;
        for (int row = 1; row < kTypeTableRows; ++row)
            known = known || settings.TypeTable[row].Notation == Sjis(type);
        if (known || !clean)
            types.push_back(Sjis(type));
    }
    std::mt19937 rng(42);
    std::string rows;
    for (int i = 0; i < count; ++i) {
        rows += kNames[rng() % 12];
        rows += std::to_string(i);
        rows += '\t';
        rows += Sjis(kDescriptions[rng() % 12]);
        rows += '\t';
        rows += types[rng() % types.size()];
        rows += "\r\n";
    }
    return rows;
}

// The realistic mix: Japanese descriptions, types in and out of the table, and every few rows an
// empty cell or a cell beyond the column order (an ignored column).
std::string MakeMixedRows(int count) {
    std::string rows = MakeRows(count);
    std::string mixed;
    mixed.reserve(rows.size() + static_cast<std::size_t>(count) * 8);
    int row = 0;
    cp932::ForEachLine(rows, [&](std::string_view line) {
        std::string l(line);
        if (row % 4 == 1)
            l.append("\t").append(Sjis("備考欄"));
        // The empty cell goes before the first tab; every row made has one.
        const std::string_view text = l;
        const std::size_t tab = text.find('\t');
        mixed += text.substr(0, tab);
        if (row % 4 == 3)
            mixed += '\t';
        mixed += text.substr(tab);
        mixed += "\r\n";
        ++row;
    });
    return mixed;
}

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The engine against memcpy of the same bytes, each timed in CPU seconds in every iteration, one
// right after the other, so both see the same machine load. Settings compiled once and blocks
// reused, as a caller that generates again does; memcpy copies into a buffer touched before.
void BM_EngineVsMemcpy(benchmark::State& state) {
    const GenerationSettings settings = DefaultSettings();
    const CompiledSettings compiled(settings);
    const std::string input = MakeMixedRows(static_cast<int>(state.range(0)));
    GeneratedSource out;
    GenerateSource(compiled, input, out);
    const std::string source = out.memMember + out.memConstructor + out.memGetSet;
    std::string target(source.size(), '\0');
    std::vector<double> engine, copy, paired;
    for (auto _ : state) {
        const double t0 = CpuSeconds();
        GenerateSource(compiled, input, out);
        benchmark::DoNotOptimize(out.memGetSet.data());
        const double t1 = CpuSeconds();
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
        const double t2 = CpuSeconds();
        engine.push_back(t1 - t0);
        copy.push_back(t2 - t1);
        paired.push_back((t1 - t0) / (t2 - t1));
    }
    const double bytes = static_cast<double>(source.size());
    const double e = Median(engine), c = Median(copy);
    state.counters["output_MB"] = bytes / 1e6;
    state.counters["engine_GB/cpu_s"] = bytes / e / 1e9;
    state.counters["memcpy_GB/cpu_s"] = bytes / c / 1e9;
    state.counters["engine/memcpy_time"] = e / c;
    // The ratio within each iteration, where both saw the same load on a shared machine, then its
    // median: steadier than the ratio of the two medians when the load changes during the run.
    state.counters["engine/memcpy_paired"] = Median(paired);
    state.SetBytesProcessed(static_cast<int64_t>(source.size()) * state.iterations());
}
BENCHMARK(BM_EngineVsMemcpy)->Arg(100000)->Iterations(30)->Unit(benchmark::kMillisecond);

// What pelmora-gen does with the rows besides converting and writing them: the same rows as
// BM_EngineVsMemcpy generated, and checked by a checker made and sized for the run, every finding's
// message made. The figure is generation's output bytes per CPU second of both together, one after
// the other on one thread, the yardstick for the command's end-to-end throughput when its checks
// cannot run beside the generation.
void BM_EngineWithChecks(benchmark::State& state) {
    const GenerationSettings settings = DefaultSettings();
    const CompiledSettings compiled(settings);
    const std::string input = MakeMixedRows(static_cast<int>(state.range(0)));
    GeneratedSource out;
    GenerateSource(compiled, input, out);
    const std::size_t bytes = out.memMember.size() + out.memConstructor.size() + out.memGetSet.size();
    std::vector<double> generation, checks, both;
    std::size_t findings = 0;
    std::string message;
    for (auto _ : state) {
        const double t0 = CpuSeconds();
        GenerateSource(compiled, input, out);
        benchmark::DoNotOptimize(out.memGetSet.data());
        const double t1 = CpuSeconds();
        {
            SourceChecker checker(settings);
            checker.Reserve(SourceChecker::LinesIn(input));
            checker.Add(input);
            for (const FindingRecord& record : checker.Records()) {
                message.clear();
                checker.AppendMessage(message, record);
                benchmark::DoNotOptimize(message.data());
            }
            findings = checker.Records().size();
        }
        const double t2 = CpuSeconds();
        generation.push_back(t1 - t0);
        checks.push_back(t2 - t1);
        both.push_back(t2 - t0);
    }
    const double b = static_cast<double>(bytes);
    state.counters["output_MB"] = b / 1e6;
    state.counters["findings"] = static_cast<double>(findings);
    state.counters["engine_GB/cpu_s"] = b / Median(generation) / 1e9;
    state.counters["checks_ms"] = Median(checks) * 1e3;
    state.counters["engine_with_checks_GB/cpu_s"] = b / Median(both) / 1e9;
}
BENCHMARK(BM_EngineWithChecks)->Arg(100000)->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_GenerateSource(benchmark::State& state) {
    const GenerationSettings settings = DefaultSettings();
    const std::string input = MakeRows(static_cast<int>(state.range(0)));
    std::size_t outBytes = 0;
    for (auto _ : state) {
        GeneratedSource g = GenerateSource(settings, input);
        outBytes = g.memMember.size() + g.memConstructor.size() + g.memGetSet.size();
        benchmark::DoNotOptimize(g);
    }
    state.SetBytesProcessed(static_cast<int64_t>(outBytes) * state.iterations());
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(state.range(0)) * state.iterations(),
                                                  benchmark::Counter::kIsRate);
    state.counters["output_MB"] = static_cast<double>(outBytes) / 1e6;
}
BENCHMARK(BM_GenerateSource)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The checks of the rows against the generation of the same rows, as the make-source command and
// pelmora-gen run both: each timed in CPU seconds in every iteration, taking turns at going first,
// medians printed. Both sides do what a caller does for each run: generation with the settings
// compiled once and its blocks reused (as pelmora-gen, which compiles once per run), the checks
// with a checker made for the run, its tables sized for the rows' lines, giving findings without
// their texts. The texts of every finding, as a caller that shows or prints them all writes them,
// are timed apart ("texts_ms"). Cases: a quarter of the rows with a type the table lacks; the
// realistic mix (those rows, and in every fourth row a cell past the column order, which is a
// finding of its own, and in every fourth an empty cell, passed over without one); clean rows.
void BM_ChecksVsGeneration(benchmark::State& state) {
    const GenerationSettings settings = DefaultSettings();
    const CompiledSettings compiled(settings);
    const int count = static_cast<int>(state.range(0));
    const std::string input =
        state.range(1) == 1 ? MakeMixedRows(count) : MakeRows(count, state.range(1) == 2);
    GeneratedSource out;
    std::vector<double> checks, generation, texts;
    std::size_t findings = 0;
    std::string text;
    bool checksFirst = true;
    for (auto _ : state) {
        // Taking turns at going first, so that neither always finds the caches as the other left them.
        auto check = [&] {
            const double t0 = CpuSeconds();
            SourceChecker checker(settings);
            checker.Reserve(SourceChecker::LinesIn(input));
            checker.Add(input);
            benchmark::DoNotOptimize(checker.Records().data());
            const double t1 = CpuSeconds();
            for (const FindingRecord& record : checker.Records()) {
                text.clear();
                checker.AppendMessage(text, record);
                benchmark::DoNotOptimize(text.data());
            }
            const double t2 = CpuSeconds();
            checks.push_back(t1 - t0);
            texts.push_back(t2 - t1);
            findings = checker.Records().size();
        };
        auto generate = [&] {
            const double t0 = CpuSeconds();
            GenerateSource(compiled, input, out);
            benchmark::DoNotOptimize(out.memGetSet.data());
            generation.push_back(CpuSeconds() - t0);
        };
        if (checksFirst) {
            check();
            generate();
        } else {
            generate();
            check();
        }
        checksFirst = !checksFirst;
    }
    const double c = Median(checks), g = Median(generation);
    state.counters["rows"] = count;
    state.counters["findings"] = static_cast<double>(findings);
    state.counters["checks_ms"] = c * 1e3;
    state.counters["texts_ms"] = Median(texts) * 1e3;
    state.counters["generation_ms"] = g * 1e3;
    state.counters["checks/generation"] = c / g;
}
BENCHMARK(BM_ChecksVsGeneration)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({10000, 2})
    ->ArgNames({"rows", "case"})
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);

// The checks alone on many rows, where the table of every name no longer fits in a cache and each
// row's look into it waits for memory: a checker made, sized and fed the rows as pelmora-gen does,
// timed in CPU seconds per run (median), with its page faults. The cases at 10,000 rows are the
// same work in cache, for comparison of the nanoseconds a row. Cases: clean rows; the realistic
// mix; clean rows under JavaBeans names, where a row looks into three tables.
void BM_ChecksLarge(benchmark::State& state) {
    GenerationSettings settings = DefaultSettings();
    if (state.range(1) == 3)
        settings.MethodNameType = MethodNaming::JavaBeans;
    const int count = static_cast<int>(state.range(0));
    const std::string input = state.range(1) == 1 ? MakeMixedRows(count) : MakeRows(count, true);
    const auto readAhead = static_cast<SourceChecker::ReadAhead>(state.range(2));
    std::vector<double> times, faults;
    std::size_t findings = 0;
    for (auto _ : state) {
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        const double t0 = CpuSeconds();
        {
            SourceChecker checker(settings);
            checker.SetReadAhead(readAhead);
            checker.Reserve(SourceChecker::LinesIn(input));
            checker.Add(input);
            benchmark::DoNotOptimize(checker.Records().data());
            findings = checker.Records().size();
        }
        times.push_back(CpuSeconds() - t0);
        getrusage(RUSAGE_SELF, &after);
        faults.push_back(static_cast<double>(after.ru_minflt - before.ru_minflt));
    }
    const double t = Median(times);
    state.counters["rows"] = count;
    state.counters["findings"] = static_cast<double>(findings);
    state.counters["checks_ms"] = t * 1e3;
    state.counters["ns/row"] = t * 1e9 / count;
    state.counters["page_faults"] = Median(faults);
}
BENCHMARK(BM_ChecksLarge)
    ->Args({10000, 2, 0})
    ->Args({1000000, 2, 0})
    ->Args({1000000, 1, 0})
    ->Args({10000, 3, 0})
    ->Args({1000000, 3, 0})
    // Where reading ahead starts to pay: the same rows with the rows always read ahead (1) and
    // always checked as read (2), around the size whose table fills the second-level cache.
    ->ArgsProduct({{10000, 30000, 60000, 100000, 300000}, {2, 3}, {1, 2}})
    ->ArgNames({"rows", "case", "ahead"})
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

// Peak heap growth during one run, against the size of what it produced.
void BM_GeneratePeakMemory(benchmark::State& state) {
    const GenerationSettings settings = DefaultSettings();
    const std::string input = MakeRows(static_cast<int>(state.range(0)));
    double ratio = 0;
    for (auto _ : state) {
        const std::size_t base = bench::HeapNow();
        bench::ResetHeapPeak();
        GeneratedSource g = GenerateSource(settings, input);
        const std::size_t out = g.memMember.size() + g.memConstructor.size() + g.memGetSet.size();
        ratio = static_cast<double>(bench::HeapPeak() - base) / static_cast<double>(out);
        state.counters["output_MB"] = static_cast<double>(out) / 1e6;
        state.counters["peak_MB"] = static_cast<double>(bench::HeapPeak() - base) / 1e6;
        benchmark::DoNotOptimize(g);
    }
    state.counters["peak/output"] = ratio;
}
BENCHMARK(BM_GeneratePeakMemory)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

std::string JapaneseText(std::size_t bytes) {
    const std::string para =
        "仕様書の項目名、データ型、説明を貼り付けて、ボタンを押すだけでソースを作成します。"
        "ｶﾀｶﾅ①②Ⅲ～＼ abc 123\r\n";
    std::string text;
    while (text.size() < bytes)
        text += para;
    return text;
}

void BM_Utf8ToCp932(benchmark::State& state) {
    const std::string utf8 = JapaneseText(10'000'000);
    std::string out;
    for (auto _ : state)
        benchmark::DoNotOptimize(cp932::FromUtf8(utf8, out));
    state.SetBytesProcessed(static_cast<int64_t>(utf8.size()) * state.iterations());
}
BENCHMARK(BM_Utf8ToCp932)->Unit(benchmark::kMillisecond);

void BM_Cp932ToUtf8(benchmark::State& state) {
    std::string sjis;
    cp932::FromUtf8(JapaneseText(10'000'000), sjis);
    std::string out;
    for (auto _ : state)
        benchmark::DoNotOptimize(cp932::ToUtf8(sjis, out));
    state.SetBytesProcessed(static_cast<int64_t>(sjis.size()) * state.iterations());
}
BENCHMARK(BM_Cp932ToUtf8)->Unit(benchmark::kMillisecond);

} // namespace
