// Loading and saving a settings file holding the default settings: from the disk (what the open and
// save commands cost) and in memory (parse and apply, assemble and serialize). Then large files:
// the same file 1, 10 and 100 times as large, whose times must grow in step with the size, and the
// largest templates the format can hold.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "FileAccess.h"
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
// Arg 1 leaves out the fsync alone, so that the two lines side by side show what the save costs
// besides the disk's flush; BM_FsyncOnly shows the flush of a file of the same size by itself.
void BM_SaveSettingsFile(benchmark::State& state) {
    const bool withFsync = state.range(0) != 0;
    const fs::path file = BenchDir() / "save.ini";
    const pelmora::GenerationSettings s = pelmora::DefaultSettings();
    pelmora::SkipReplaceFlushForBenchmarking(!withFsync);
    for (auto _ : state) {
        const pelmora::SaveResult r = pelmora::SaveSettings(file, s);
        if (!r)
            state.SkipWithError(r.message.c_str());
        benchmark::DoNotOptimize(r);
    }
    pelmora::SkipReplaceFlushForBenchmarking(false);
    state.SetLabel(withFsync ? "with fsync" : "without fsync");
}
BENCHMARK(BM_SaveSettingsFile)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The fsync of a save by itself: rewrite a file of the default settings' size in place and flush it.
void BM_FsyncOnly(benchmark::State& state) {
    const fs::path file = BenchDir() / "fsync.ini";
    const std::string bytes = DefaultFileBytes();
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot create " + file.string());
    const int fd = ::fileno(f);
    for (auto _ : state) {
        if (::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()) ||
            ::fsync(fd) != 0)
            state.SkipWithError("write or fsync failed");
    }
    std::fclose(f);
}
BENCHMARK(BM_FsyncOnly)->Unit(benchmark::kMicrosecond);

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

// A large file, `scale` times: 35,000 lines of keys the program does not know before the templates
// and 30 lines of 100 bytes in each template, so that 100 times is a file of about 48 MB with
// 3,000 keys per template after 3.5 million lines.
pelmora::GenerationSettings LargeSettings(std::size_t templateLines, std::size_t lineBytes) {
    pelmora::GenerationSettings s = pelmora::DefaultSettings();
    for (std::string* t : {&s.CommentMember, &s.CommentGet, &s.CommentSet}) {
        t->clear();
        for (std::size_t i = 0; i < templateLines; ++i) {
            std::string line = "\t * " + std::to_string(i) + " ";
            line.resize(lineBytes, 'x');
            *t += line + "\r\n";
        }
    }
    return s;
}

std::string LargeFileBytes(std::size_t scale) {
    std::string before = "[Option]\r\n";
    for (std::size_t i = 0; i < 35000 * scale; ++i) {
        before += 'k';
        before += std::to_string(i);
        before += "=v\r\n";
    }
    pelmora::IniFile ini = pelmora::IniFile::Parse(before);
    if (!pelmora::StoreSettings(LargeSettings(30 * scale, 100), ini))
        throw std::logic_error("large settings cannot be stored");
    return ini.Serialize();
}

void WriteFile(const fs::path& file, const std::string& bytes) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
        throw std::runtime_error("cannot write " + file.string());
}

void BM_LoadLargeFile(benchmark::State& state) {
    const std::size_t scale = static_cast<std::size_t>(state.range(0));
    const fs::path file = BenchDir() / ("large-load-" + std::to_string(scale) + ".ini");
    const std::string bytes = LargeFileBytes(scale);
    WriteFile(file, bytes);
    pelmora::GenerationSettings s = pelmora::DefaultSettings();
    for (auto _ : state) {
        const pelmora::LoadResult r = pelmora::LoadSettings(file, s);
        if (!r.Complete())
            state.SkipWithError(r.error.c_str());
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
    fs::remove(file);
}
BENCHMARK(BM_LoadLargeFile)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// Saving over the large file: read it, keep its unknown keys, rewrite the templates, replace it.
void BM_SaveLargeFile(benchmark::State& state) {
    const std::size_t scale = static_cast<std::size_t>(state.range(0));
    const fs::path file = BenchDir() / ("large-save-" + std::to_string(scale) + ".ini");
    const std::string bytes = LargeFileBytes(scale);
    WriteFile(file, bytes);
    const pelmora::GenerationSettings s = LargeSettings(30 * scale, 100);
    for (auto _ : state) {
        const pelmora::SaveResult r = pelmora::SaveSettings(file, s);
        if (!r)
            state.SkipWithError(r.message.c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
    fs::remove(file);
}
BENCHMARK(BM_SaveLargeFile)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// The largest templates a load reads: as many keys as the 16,384-byte key list holds (3,498, "0" to
// "3497"), each a line of 2,047 bytes, in each of the three sections: about 21 MB.
void BM_LargestTemplates(benchmark::State& state) {
    const bool save = state.range(0) != 0;
    const fs::path file = BenchDir() / "largest.ini";
    const pelmora::GenerationSettings s = LargeSettings(3498, 2047);
    if (!pelmora::SaveSettings(file, s))
        throw std::runtime_error("cannot prepare " + file.string());
    pelmora::GenerationSettings loaded = pelmora::DefaultSettings();
    if (!pelmora::LoadSettings(file, loaded).Complete() || loaded != s)
        throw std::runtime_error("the largest templates do not load back");
    for (auto _ : state) {
        if (save) {
            if (!pelmora::SaveSettings(file, s))
                state.SkipWithError("save failed");
        } else {
            (void)pelmora::LoadSettings(file, loaded);
            benchmark::DoNotOptimize(loaded);
        }
    }
    state.counters["MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
    state.SetLabel(save ? "save" : "load");
    fs::remove(file);
}
BENCHMARK(BM_LargestTemplates)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
