// Helpers shared by the engine, settings and command-line tests: code page 932 literals, scratch
// folders, fixtures, byte-exact file access, readable failure messages and running a command.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Cp932.h"

namespace pelmora::test {

// UTF-8 literal to code page 932 bytes; a typo that cannot be encoded fails loudly.
inline std::string Sjis(std::string_view utf8) {
    std::string out;
    cp932::ConversionError err;
    if (!cp932::FromUtf8(utf8, out, &err))
        throw std::invalid_argument(err.message);
    return out;
}

inline std::string Utf8(std::string_view bytes) {
    return cp932::ToUtf8Lossy(bytes);
}

inline std::string DataPath(std::string_view rel) {
    const char* root = std::getenv("PELMORA_TEST_DATA");
    return std::string(root ? root : "tests/data") + "/" + std::string(rel);
}

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f)
        throw std::runtime_error("cannot open " + path.string());
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f)
        throw std::runtime_error("cannot write " + path.string());
}

// Tabs, line ends and bytes above 0x7E made visible in failure messages.
inline std::string Visible(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == '\t') {
            out += "<TAB>";
        } else if (c == '\r') {
            out += "<CR>";
        } else if (c == '\n') {
            out += "<LF>\n";
        } else if (c < 0x20 || c > 0x7E) {
            static const char* hex = "0123456789ABCDEF";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// A scratch folder, removed with everything in it at the end of the test. Open to every user, so
// that an unprivileged child process can reach what the test puts there.
class TempDir {
  public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "pelmora-test-XXXXXX").string();
        if (!::mkdtemp(tmpl.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
        std::filesystem::permissions(path_, std::filesystem::perms::all);
    }
    ~TempDir() {
        std::error_code ec;
        // Folders made read-only by a test must become writable again to be emptied.
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
        }
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

struct CommandResult {
    int status = -1;
    std::string out, err;
};

// Runs `command` through the shell in `dir` with `stdinText` on standard input, capturing both
// output streams byte for byte.
inline CommandResult RunCommand(const std::string& command, const std::filesystem::path& dir,
                                std::string_view stdinText = {}) {
    static int counter = 0;
    const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const auto tmp = std::filesystem::temp_directory_path();
    const auto in = tmp / ("pelmora-in-" + tag), out = tmp / ("pelmora-out-" + tag),
               err = tmp / ("pelmora-err-" + tag);
    WriteBytes(in, stdinText);
    const std::string cmd = "cd '" + dir.string() + "' && " + command + " <'" + in.string() + "' >'" +
                            out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(cmd.c_str());
    CommandResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = ReadBytes(out);
    r.err = ReadBytes(err);
    std::filesystem::remove(in);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return r;
}

// Whether a JDK is on the PATH; tests that compile Java skip without one.
inline bool HaveJavac() {
    return std::system("javac -version >/dev/null 2>&1") == 0;
}

// Compiles `files` with javac in one run, in the given source encoding ("UTF-8", "windows-31j"),
// into `dir`; status 0 on success, javac's diagnostics in `out`.
inline CommandResult Javac(const std::vector<std::filesystem::path>& files, std::string_view encoding,
                           const std::filesystem::path& dir) {
    std::string command =
        "javac -encoding " + std::string(encoding) + " -Xlint:none -d '" + dir.string() + "'";
    for (const std::filesystem::path& f : files)
        command += " '" + f.string() + "'";
    return RunCommand(command + " 2>&1", dir);
}

} // namespace pelmora::test
