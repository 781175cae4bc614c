// Running pelmora-gen in-process: cli::Run with its streams pointed at buffers, in a fresh scratch
// folder that is the working folder for the test, so relative file names stay short.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "CliApp.h"
#include "TestSupport.h"

namespace pelmora::test {

struct GenResult {
    int status = -1;
    std::string out, err;
};

// Words of a command line split at blanks; no quoting (file names with blanks go in a vector).
inline std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

inline GenResult RunGen(const std::vector<std::string>& args, const std::string& stdinText = "") {
    std::istringstream in(stdinText);
    std::ostringstream out, err;
    GenResult r;
    r.status = cli::Run(args, in, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

inline GenResult RunGen(const std::string& args, const std::string& stdinText = "") {
    return RunGen(Words(args), stdinText);
}

class CliTest : public testing::Test {
  protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
    }
    void TearDown() override { std::filesystem::current_path(previous_); }

    TempDir dir_;

  private:
    std::filesystem::path previous_;
};

} // namespace pelmora::test
