#include "FileAccess.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>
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
std::optional<ReplaceStep> g_killStep;
bool g_skipFlush = false;

// True (with errno set) when the test seam asks this step to fail. A step the seam asks to be
// killed at ends the process there, as a power cut or kill -9 would.
bool Injected(ReplaceStep step) {
    if (g_killStep && *g_killStep == step)
        ::raise(SIGKILL);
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

// Temporary files are named after the file they replace, ".NAME.tmpDDDDDD", so that the next save
// of the same file finds those a killed save left behind. A name too long for that takes a hash of
// the name instead, ".HHHHHHHHHHHHHHHH.tmpDDDDDD" (27 bytes), so that the temporary name fits
// whenever the file's own name does.
constexpr std::string_view kTempMark = ".tmp";
constexpr std::size_t kTempDigits = 6;

std::string HashedName(std::string_view name) {
    std::uint64_t h = 14695981039346656037ull; // FNV-1a
    for (char c : name) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

// The part of a temporary name before its digits: the readable form, or the hashed one.
std::string TempStem(std::string_view name, bool hashed) {
    std::string stem(1, '.');
    stem += hashed ? HashedName(name) : std::string(name);
    stem += kTempMark;
    return stem;
}

bool IsTempOf(std::string_view entry, std::string_view name) {
    for (bool hashed : {false, true}) {
        const std::string stem = TempStem(name, hashed);
        if (entry.size() != stem.size() + kTempDigits || !entry.starts_with(stem))
            continue;
        const std::string_view digits = entry.substr(stem.size());
        if (digits.find_first_not_of("0123456789") == std::string_view::npos)
            return true;
    }
    return false;
}

// Six digits for a temporary name. Not for secrecy (the name is made with O_EXCL or linked without
// replacing anything, and a taken name is simply tried again) but to make a clash unlikely: the
// clock, the process and a counter, mixed. std::random_device would cost more than the rest of a
// save's own work.
std::string TempDigits() {
    static std::uint64_t counter = 0;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    std::uint64_t x = static_cast<std::uint64_t>(now.tv_nsec) ^
                      (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                      (static_cast<std::uint64_t>(::getpid()) << 42) ^ (++counter * 0x9E3779B97F4A7C15ull);
    // splitmix64's finaliser
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    std::string digits = std::to_string(x % 1000000);
    digits.insert(0, kTempDigits - digits.size(), '0');
    return digits;
}

// Removes the temporary files of `name` that saves killed before their rename left in `folder`.
// A save holds a lock on its temporary file from before the file has a name until after its
// rename, so a file that can be locked here belongs to no running save. Best effort: what cannot
// be removed stays, and the save goes on.
void RemoveStaleTemporaries(const fs::path& folder, std::string_view name) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view entry = e->d_name;
        if (!IsTempOf(entry, name))
            continue;
        int raw = ::openat(dirFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (raw < 0 && errno == EACCES)
            raw = ::openat(dirFd, e->d_name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (raw < 0)
            continue;
        Fd fd(raw);
        struct stat held {
        }, named{};
        if (::fstat(fd.Get(), &held) != 0 || !S_ISREG(held.st_mode) ||
            ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // Still the file that was locked, not one a new save has linked under the same name since.
        if (::fstatat(dirFd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino)
            ::unlinkat(dirFd, e->d_name, 0);
    }
    ::closedir(dir);
}

// Gives the unnamed file behind `fd` the name `temp`. Through /proc first, which any user may do;
// AT_EMPTY_PATH needs a privilege that only some processes hold.
int LinkUnnamed(int fd, const fs::path& temp) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT)
        return -1;
    return ::linkat(fd, "", AT_FDCWD, temp.c_str(), AT_EMPTY_PATH);
}

} // namespace

void InjectReplaceFailureForTesting(std::optional<ReplaceStep> step, int errorNumber) {
    g_failStep = step;
    g_failErrno = errorNumber;
}

void InjectReplaceKillForTesting(std::optional<ReplaceStep> step) {
    g_killStep = step;
}

void SkipReplaceFlushForBenchmarking(bool skip) {
    g_skipFlush = skip;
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

    const std::string name = target.filename().string();
    RemoveStaleTemporaries(folder, name);

    // The temporary file lives beside the target: rename() only replaces atomically within one
    // file system, and the same folder is the one place sure to be on the target's. It is made
    // without a name where the file system can, and named only just before the rename, so that a
    // save killed while it writes leaves nothing at all; and it is locked before it has a name
    // until after the rename, which tells the cleaning above which files no save is working on.
    bool unnamed = true;
    int rawFd = Injected(ReplaceStep::CreateTemp)
                    ? -1
                    : ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    fs::path temp;
    // The readable name unless it is longer than any Linux file system takes; a file system that
    // takes fewer bytes answers ENAMETOOLONG and the hashed name is tried next. Asking pathconf
    // first would cost a statfs on every save.
    bool hashed = 1 + name.size() + kTempMark.size() + kTempDigits > NAME_MAX;
    auto nextTemp = [&] { temp = folder / (TempStem(name, hashed) + TempDigits()); };
    if (rawFd < 0) {
        // No unnamed files here (an old kernel, some network file systems): a named one, locked
        // at once.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return Fail(Reason(errno));
        unnamed = false;
        for (int attempt = 0; attempt < 100 && rawFd < 0; ++attempt) {
            nextTemp();
            rawFd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (rawFd < 0 && errno == ENAMETOOLONG && !hashed) {
                hashed = true;
                continue;
            }
            if (rawFd < 0 && errno != EEXIST)
                return Fail(Reason(errno));
        }
        if (rawFd < 0)
            return Fail("no free temporary file name in " + folder.string());
    }
    Fd fd(rawFd);
    // Never blocks: nobody else can reach this file yet.
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0 && !unnamed) {
        const int e = errno;
        ::unlink(temp.c_str());
        return Fail(Reason(e));
    }

    bool named = !unnamed;
    auto abandon = [&](int e) {
        if (named)
            ::unlink(temp.c_str());
        return Fail(Reason(e));
    };

    if (existed) {
        // Best effort: the new file keeps the old one's owner (only the superuser can give a file
        // away) and permission bits. Each change is a journalled inode update, so only what
        // differs is changed: usually nothing, since the file is the user's own.
        struct stat made {};
        if (::fstat(fd.Get(), &made) != 0)
            return abandon(errno);
        // A change of owner clears the set-user-ID and set-group-ID bits, so the bits are set
        // again after one.
        const bool otherOwner = made.st_uid != old.st_uid || made.st_gid != old.st_gid;
        if (otherOwner && ::fchown(fd.Get(), old.st_uid, old.st_gid) != 0) {
            // Not the owner's to give: the file keeps ours.
        }
        if ((otherOwner || (made.st_mode & 07777) != (old.st_mode & 07777)) &&
            ::fchmod(fd.Get(), old.st_mode & 07777) != 0)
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
    if (Injected(ReplaceStep::Flush) || (!g_skipFlush && ::fsync(fd.Get()) != 0))
        return abandon(errno);
    if (unnamed) {
        if (Injected(ReplaceStep::Link))
            return abandon(errno);
        for (int attempt = 0; attempt < 100 && !named; ++attempt) {
            nextTemp();
            if (LinkUnnamed(fd.Get(), temp) == 0) {
                named = true;
            } else if (errno == ENAMETOOLONG && !hashed) {
                hashed = true;
            } else if (errno != EEXIST) {
                return abandon(errno);
            }
        }
        if (!named)
            return Fail("no free temporary file name in " + folder.string());
    }
    // The folder is not synced after the rename: whichever entry a crash leaves behind, old file
    // or new, is whole, and the save stays fast.
    if (Injected(ReplaceStep::Rename) || ::rename(temp.c_str(), target.c_str()) != 0)
        return abandon(errno);
    // Only now may the lock go: a close before the rename would let a save of the same file take
    // the temporary file for a stale one.
    if (::close(fd.Release()) != 0)
        return Fail(Reason(errno));
    return {};
}

} // namespace pelmora
