// Throughput and memory of generation and of the code page 932 conversion.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>

#include "Cp932.h"
#include "GenerationSettings.h"
#include "HeapCounter.h"
#include "SourceGenerator.h"

namespace {

using namespace pelmora;

std::string Sjis(std::string_view utf8) {
    std::string out;
    cp932::FromUtf8(utf8, out);
    return out;
}

// Rows as a sheet gives them: item name, description, type; most types known, some not.
std::string MakeRows(int count) {
    static const char* const kNames[] = {"userId",    "userName",    "address", "telNo",
                                         "birthDay",  "mailAddress", "count",   "amount",
                                         "createdAt", "updatedBy",   "status",  "remarks"};
    static const char* const kDescriptions[] = {"利用者ID", "利用者名",       "住所",     "電話番号",
                                                "生年月日", "メールアドレス", "件数",     "金額（税込）",
                                                "作成日時", "更新者",         "状態区分", "備考"};
    static const char* const kTypes[] = {"String",  "int",  "boolean", "Long", "Double", "List",
                                         "Integer", "文字", "数値",    "Date", "short",  "Vector"};
    std::mt19937 rng(42);
    std::string rows;
    for (int i = 0; i < count; ++i) {
        rows += kNames[rng() % 12];
        rows += std::to_string(i);
        rows += '\t';
        rows += Sjis(kDescriptions[rng() % 12]);
        rows += '\t';
        rows += Sjis(kTypes[rng() % 12]);
        rows += "\r\n";
    }
    return rows;
}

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
