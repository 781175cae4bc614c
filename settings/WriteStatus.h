// The outcome of every write in the settings layer: an INI value, a file replaced on disk, a whole
// settings file saved. A refused or failed write has changed nothing.
#pragma once

#include <string>
#include <utility>

namespace pelmora {

struct WriteStatus {
    bool ok = true;
    std::string reason; // why the write was refused or failed (English), empty when ok
    explicit operator bool() const { return ok; }

    static WriteStatus Refused(std::string why) { return WriteStatus{false, std::move(why)}; }
};

} // namespace pelmora
