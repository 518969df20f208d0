/*
 * File-system helpers on POSIX calls: existence tests, path splitting, case-insensitive lookup,
 * rename without replacing, local time for file times, and whole-file replacement. TReplacingFile
 * writes to a unique temporary file beside the resolved target. Commit copies the target's mode,
 * syncs, closes and renames the temporary over the target. The destructor closes and removes the
 * temporary unless Commit succeeded. ReplaceFileContents runs that sequence: construct, Write,
 * Commit.
 */
#include "Plt_files.h"

#include "Plt_rtl.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

namespace cartaris {

namespace {

// Builds messages such as: cannot create "a/b.txt": followed by the reason text.
std::string describe(std::string_view Action, const std::string& Path, std::string_view Reason) {
    std::string s(Action);
    s += " \"";
    s += Path;
    s += "\": ";
    s += Reason;
    return s;
}

// A code of 0 gives "unknown error" instead of strerror's text for 0.
std::string errnoText(int ErrorCode) {
    return ErrorCode == 0 ? std::string("unknown error") : std::string(std::strerror(ErrorCode));
}

} // namespace

EInOutError::EInOutError(std::string_view Action, std::string Path, int ErrorCode)
    : std::runtime_error(describe(Action, Path, errnoText(ErrorCode))), FPath(std::move(Path)),
      FErrorCode(ErrorCode), FReason(errnoText(ErrorCode)) {}

EInOutError::EInOutError(std::string_view Action, std::string Path, std::string_view Reason)
    : std::runtime_error(describe(Action, Path, Reason)), FPath(std::move(Path)), FReason(Reason) {}

bool FileExists(const std::string& Path) {
    struct stat st {};
    return !Path.empty() && ::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FindFileIgnoringCase(const std::string& Path) {
    if (Path.empty())
        return {};
    if (FileExists(Path))
        return Path;
    // An absolute path starts from "/", and pos then skips its leading slash; empty parts from
    // doubled or trailing slashes are skipped below.
    std::string found = Path[0] == '/' ? "/" : "";
    std::size_t pos = found.size();
    while (pos <= Path.size()) {
        std::size_t end = Path.find('/', pos);
        if (end == std::string::npos)
            end = Path.size();
        const std::string part = Path.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty())
            continue;
        struct stat st {};
        std::string exact = found + part;
        // A component that exists as written is kept. Otherwise its directory is scanned for a
        // case-insensitive match, and no match or more than one gives an empty result. Example:
        // "Docs/readme.TXT" becomes "docs/README.txt" when each of those is the only match.
        if (::lstat(exact.c_str(), &st) != 0) {
            DIR* dir = ::opendir(found.empty() ? "." : found.c_str());
            if (dir == nullptr)
                return {};
            const std::string wanted = LowerCase(part);
            int matches = 0;
            while (const dirent* e = ::readdir(dir))
                if (LowerCase(e->d_name) == wanted && ++matches == 1)
                    exact = found + e->d_name;
            ::closedir(dir);
            if (matches != 1)
                return {};
        }
        found = exact;
        // A slash is added only between components, never after the last.
        if (end < Path.size())
            found += '/';
    }
    // The result must still name a regular file.
    return FileExists(found) ? found : std::string();
}

bool DirectoryExists(const std::string& Path) {
    struct stat st {};
    return !Path.empty() && ::stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ExtractFileName(std::string_view Path) {
    const auto p = Path.rfind('/');
    return std::string(p == std::string_view::npos ? Path : Path.substr(p + 1));
}

std::string ExtractFilePath(std::string_view Path) {
    const auto p = Path.rfind('/');
    return p == std::string_view::npos ? std::string() : std::string(Path.substr(0, p + 1));
}

std::string ExtractFileExt(std::string_view Path) {
    const auto slash = Path.rfind('/');
    const auto dot = Path.rfind('.');
    // A dot before the last slash belongs to a directory: "a.b/c" gives "", and "x.tar.gz" gives
    // ".gz".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return std::string(Path.substr(dot));
}

// Returns false when NewName already exists, so an existing file is never replaced.
bool RenameFile(const std::string& OldName, const std::string& NewName) {
    if (OldName.empty() || NewName.empty())
        return false;
    if (::renameat2(AT_FDCWD, OldName.c_str(), AT_FDCWD, NewName.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL or ENOSYS means the flag is not supported here; any other error is a real failure.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // The file system cannot rename without replacing: a hard link fails on
    // an existing target just as atomically.
    if (::link(OldName.c_str(), NewName.c_str()) == 0)
        return ::unlink(OldName.c_str()) == 0;
    if (errno == EEXIST)
        return false;
    // No hard links either (some network and FAT file systems).
    return !FileExists(NewName) && !DirectoryExists(NewName) &&
           std::rename(OldName.c_str(), NewName.c_str()) == 0;
}

std::string ResolvedFilePath(const std::string& Path) {
    std::string path = Path;
    // Resolving symbolic links places the temporary file and the rename beside the real file. If
    // realpath fails, for example because the file does not exist yet, the path is kept as given.
    if (char* real = ::realpath(Path.c_str(), nullptr)) {
        path = real;
        std::free(real);
    }
    return path;
}

TReplacingFile::TReplacingFile(const std::string& Path)
    : FPath(Path), FTarget(ResolvedFilePath(Path)) {
    if (Path.empty())
        throw EInOutError("cannot create", Path, ENOENT);
    // Found now rather than when the finished job is renamed over it.
    if (DirectoryExists(FTarget))
        throw EInOutError("cannot create", Path, EISDIR);
    // Tries names ending in the process id and attempts 0 to 99. O_EXCL makes a taken name fail
    // with EEXIST, which moves on to the next attempt. Any other error, or a collision on attempt
    // 99, throws.
    for (int attempt = 0; FFd < 0; ++attempt) {
        FTemp = FTarget + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        FFd = ::open(FTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (FFd < 0 && (errno != EEXIST || attempt == 99))
            throw EInOutError("cannot create", Path, errno);
    }
}

TReplacingFile::~TReplacingFile() {
    if (FFd >= 0)
        ::close(FFd);
    if (!FTemp.empty())
        ::unlink(FTemp.c_str());
}

// Returns 0 or the errno value. Interrupted and partial writes are resumed until every byte is
// written.
int TReplacingFile::Write(const void* Bytes, std::size_t Count) noexcept {
    const auto* p = static_cast<const char*>(Bytes);
    while (Count > 0) {
        const ssize_t n = ::write(FFd, p, Count);
        if (n < 0 && errno != EINTR)
            return errno;
        if (n > 0) {
            p += n;
            Count -= static_cast<std::size_t>(n);
        }
    }
    return 0;
}

// The temporary is synced and closed before the rename, so the target never shows partial
// contents.
void TReplacingFile::Commit() {
    struct stat st {};
    if (::stat(FTarget.c_str(), &st) == 0)
        (void)::fchmod(FFd, st.st_mode & 07777); // best effort: some file systems have no modes
    int err = ::fsync(FFd) == 0 ? 0 : errno;
    if (::close(FFd) != 0 && err == 0)
        err = errno;
    // The descriptor is already closed, so the destructor must not close it again.
    FFd = -1;
    if (err == 0 && ::rename(FTemp.c_str(), FTarget.c_str()) != 0)
        err = errno;
    if (err != 0)
        throw EInOutError("cannot write", FPath, err); // the destructor removes the file
    // Clearing FTemp keeps the destructor from unlinking the renamed file.
    FTemp.clear();
}

void ReplaceFileContents(const std::string& Path, std::string_view Bytes) {
    TReplacingFile file(Path);
    if (const int err = file.Write(Bytes.data(), Bytes.size()); err != 0)
        throw EInOutError("cannot write", Path, err);
    file.Commit();
}

bool DeleteFile(const std::string& Path) {
    return !Path.empty() && ::unlink(Path.c_str()) == 0;
}

TDateTime UnixTimeToLocalDateTime(int64_t Seconds, int64_t Nanoseconds) {
    const auto t = static_cast<time_t>(Seconds);
    std::tm local{};
    if (::localtime_r(&t, &local) == nullptr)
        return 0;
    // Days from 1899-12-30 to the Unix epoch, plus the local civil time.
    const int64_t offset = local.tm_gmtoff;
    // 25569 is the day count from 1899-12-30 to 1970-01-01. Example: Seconds 0 at an offset of
    // 3600 gives 25569 + 1/24, about 25569.0417.
    const double days = static_cast<double>(Seconds + offset) / 86400.0 + 25569.0;
    return days + static_cast<double>(Nanoseconds) / 86400e9;
}

// Describes one existing path, not a pattern. stat follows links, so Size and Time belong to the
// link's target.
bool FindFile(const std::string& Path, TSearchRec& Rec) {
    struct stat st {};
    if (Path.empty() || ::stat(Path.c_str(), &st) != 0)
        return false;
    Rec.Name = ExtractFileName(Path);
    Rec.Size = static_cast<int64_t>(st.st_size);
    Rec.Time = UnixTimeToLocalDateTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    Rec.Directory = S_ISDIR(st.st_mode);
    return true;
}

} // namespace cartaris
