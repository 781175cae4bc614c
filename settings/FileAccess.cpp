#include "FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <system_error>
#include <utility>

namespace pelmora {

namespace fs = std::filesystem;

namespace {

std::string Reason(int errorNumber) {
    return std::generic_category().message(errorNumber);
}

std::optional<ReplaceStep> g_failStep;
int g_failErrno = EIO;

// True (with errno set) when the test seam asks this step to fail.
bool Injected(ReplaceStep step) {
    if (g_failStep && *g_failStep == step) {
        errno = g_failErrno;
        return true;
    }
    return false;
}

// Closes a descriptor once, on every way out.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

// The file a chain of symbolic links finally names (itself when it is no link).
fs::path FollowLinks(fs::path p) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec)))
            return p;
        const fs::path target = fs::read_symlink(p, ec);
        if (ec)
            return p;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return p;
}

WriteStatus Fail(std::string reason) {
    return WriteStatus::Refused(std::move(reason));
}

} // namespace

void InjectReplaceFailureForTesting(std::optional<ReplaceStep> step, int errorNumber) {
    g_failStep = step;
    g_failErrno = errorNumber;
}

FileReadResult ReadWholeFile(const fs::path& path, ReadableKinds kinds) {
    FileReadResult r;
    const bool regularOnly = kinds == ReadableKinds::RegularFile;
    // Non-blocking, so that a FIFO at the path cannot hang the program; it is refused below.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | (regularOnly ? O_NONBLOCK : 0)));
    if (fd.Get() < 0) {
        const int e = errno;
        r.status =
            (e == ENOENT || e == ENOTDIR) ? FileReadResult::Status::Missing : FileReadResult::Status::Failed;
        r.reason = Reason(e);
        return r;
    }
    r.opened = true;
    r.status = FileReadResult::Status::Failed;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        r.reason = Reason(errno);
        return r;
    }
    if (S_ISDIR(st.st_mode)) {
        r.reason = kReasonIsFolder;
        return r;
    }
    if (regularOnly && !S_ISREG(st.st_mode)) {
        r.reason = "is not a regular file";
        return r;
    }
    if (S_ISREG(st.st_mode) && st.st_size > 0)
        r.bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            r.reason = Reason(errno);
            r.bytes.clear();
            return r;
        }
        if (n == 0)
            break;
        r.bytes.append(buf, static_cast<std::size_t>(n));
    }
    r.status = FileReadResult::Status::Ok;
    return r;
}

WriteStatus ReplaceFileAtomically(const fs::path& path, std::string_view bytes) {
    if (path.empty())
        return Fail("no file name");
    const fs::path target = FollowLinks(path);
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();

    struct stat old {};
    bool existed = false;
    if (::stat(target.c_str(), &old) == 0) {
        existed = true;
        if (S_ISDIR(old.st_mode))
            return Fail(std::string(kReasonIsFolder));
        if (!S_ISREG(old.st_mode))
            return Fail("is not a regular file");
        // A file without any write permission is read-only for everybody, the superuser included:
        // the user marked it so on purpose.
        if ((old.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)
            return Fail("the file is read-only");
    } else if (errno != ENOENT) {
        return Fail(Reason(errno));
    }

    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return Fail("cannot create the folder " + folder.string() + ": " + ec.message());

    // A hidden temporary file beside the target: rename() only replaces atomically within one file
    // system, and the same folder is the one place sure to be on the target's.
    std::random_device rd;
    std::mt19937 rng(rd());
    std::string base(1, '.');
    base += target.filename().string();
    base += ".tmp";
    fs::path temp;
    int rawFd = -1;
    for (int attempt = 0; attempt < 100 && rawFd < 0; ++attempt) {
        temp = folder / (base + std::to_string(rng() % 1000000));
        if (Injected(ReplaceStep::CreateTemp))
            return Fail(Reason(errno));
        rawFd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (rawFd < 0 && errno != EEXIST)
            return Fail(Reason(errno));
    }
    if (rawFd < 0)
        return Fail("no free temporary file name in " + folder.string());
    Fd fd(rawFd);

    auto abandon = [&](int e) {
        ::unlink(temp.c_str());
        return Fail(Reason(e));
    };

    if (existed) {
        // Best effort: the new file keeps the old one's owner (only the superuser can give a file
        // away) and permission bits.
        if (::fchown(fd.Get(), old.st_uid, old.st_gid) != 0) {
            // Not the owner's to give: the file keeps ours.
        }
        if (::fchmod(fd.Get(), old.st_mode & 07777) != 0)
            return abandon(errno);
    }

    std::size_t done = 0;
    while (done < bytes.size()) {
        if (Injected(ReplaceStep::Write))
            return abandon(errno);
        const ssize_t n = ::write(fd.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return abandon(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    if (Injected(ReplaceStep::Flush) || ::fsync(fd.Get()) != 0)
        return abandon(errno);
    if (::close(fd.Release()) != 0)
        return abandon(errno);
    // The folder is not synced after the rename: whichever entry a crash leaves behind, old file
    // or new, is whole, and the save stays fast.
    if (Injected(ReplaceStep::Rename) || ::rename(temp.c_str(), target.c_str()) != 0)
        return abandon(errno);
    return {};
}

} // namespace pelmora
