// Loading and saving a settings file holding the default settings: from the disk (what the open and
// save commands cost) and in memory (parse and apply, assemble and serialize).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "GenerationSettings.h"
#include "IniFile.h"
#include "SettingsFile.h"

namespace {

namespace fs = std::filesystem;

// One scratch folder for the run, removed at exit.
const fs::path& BenchDir() {
    static const struct Dir {
        fs::path path;
        Dir() {
            std::string tmpl = (fs::temp_directory_path() / "pelmora-bench-XXXXXX").string();
            if (!::mkdtemp(tmpl.data()))
                throw std::runtime_error("mkdtemp failed");
            path = tmpl;
        }
        ~Dir() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } dir;
    return dir.path;
}

std::string DefaultFileBytes() {
    pelmora::IniFile ini;
    if (!pelmora::StoreSettings(pelmora::DefaultSettings(), ini))
        throw std::logic_error("defaults cannot be stored");
    return ini.Serialize();
}

void BM_LoadSettingsFile(benchmark::State& state) {
    const fs::path file = BenchDir() / "load.ini";
    if (!pelmora::SaveSettings(file, pelmora::DefaultSettings()))
        throw std::runtime_error("cannot prepare " + file.string());
    pelmora::GenerationSettings s = pelmora::DefaultSettings();
    for (auto _ : state) {
        const pelmora::LoadResult r = pelmora::LoadSettings(file, s);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_LoadSettingsFile)->Unit(benchmark::kMicrosecond);

// A whole save: read the old file, assemble the new one, write a temporary file, fsync, rename.
void BM_SaveSettingsFile(benchmark::State& state) {
    const fs::path file = BenchDir() / "save.ini";
    const pelmora::GenerationSettings s = pelmora::DefaultSettings();
    for (auto _ : state) {
        const pelmora::SaveResult r = pelmora::SaveSettings(file, s);
        if (!r)
            state.SkipWithError(r.message.c_str());
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_SaveSettingsFile)->Unit(benchmark::kMicrosecond);

void BM_ParseAndApply(benchmark::State& state) {
    const std::string bytes = DefaultFileBytes();
    pelmora::GenerationSettings s = pelmora::DefaultSettings();
    for (auto _ : state) {
        pelmora::ApplySettings(pelmora::IniFile::Parse(bytes), s);
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseAndApply)->Unit(benchmark::kMicrosecond);

void BM_StoreAndSerialize(benchmark::State& state) {
    const pelmora::GenerationSettings s = pelmora::DefaultSettings();
    const std::string old = DefaultFileBytes();
    for (auto _ : state) {
        pelmora::IniFile ini = pelmora::IniFile::Parse(old);
        const bool ok = static_cast<bool>(pelmora::StoreSettings(s, ini));
        std::string bytes = ini.Serialize();
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_StoreAndSerialize)->Unit(benchmark::kMicrosecond);

} // namespace
