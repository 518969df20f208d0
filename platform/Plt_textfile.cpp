#include "Plt_textfile.h"

#include "Plt_files.h"
#include "Plt_rtl.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace cartaris {

namespace {
constexpr std::size_t kBufSize = 1 << 16;
}

TTextFile::~TTextFile() {
    try {
        Close();
    } catch (...) {
        // A destructor cannot report; callers who care call Close.
    }
}

void TTextFile::Assign(const std::string& FileName) {
    if (IsOpen())
        throw EInOutError("cannot assign an open file", FFileName, EBUSY);
    FFileName = FileName;
}

bool TTextFile::TryReset() noexcept {
    try {
        Reset();
        return true;
    } catch (...) {
        return false;
    }
}

void TTextFile::Reset() {
    Close();
    int fd;
    do {
        fd = ::open(FFileName.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw EInOutError("cannot open", FFileName, errno);
    FFd = fd;
    FWriting = false;
    FBuf.resize(kBufSize);
    FBufPos = FBufLen = 0;
    FUtf8 = false;
    if (PeekByte() == 0xEF && FBufLen - FBufPos >= 3 &&
        std::memcmp(FBuf.data() + FBufPos, "\xEF\xBB\xBF", 3) == 0) {
        FUtf8 = true;
        FBufPos += 3;
    }
}

void TTextFile::Rewrite() {
    Close();
    int fd;
    do {
        fd = ::open(FFileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw EInOutError("cannot create", FFileName, errno);
    FFd = fd;
    FWriting = true;
    FUtf8 = false;
    FBuf.resize(kBufSize);
    FBufPos = FBufLen = 0;
}

void TTextFile::Close() {
    if (FFd < 0)
        return;
    const int fd = FFd;
    int err = 0;
    if (FWriting) {
        try {
            flush();
        } catch (...) {
            FFd = -1;
            ::close(fd);
            throw;
        }
    }
    FFd = -1;
    if (::close(fd) != 0 && FWriting)
        err = errno;
    FBufPos = FBufLen = 0;
    if (err != 0 && err != EINTR)
        throw EInOutError("cannot write", FFileName, err);
}

bool TTextFile::fill() {
    if (FFd < 0 || FWriting)
        return false;
    if (FBufPos < FBufLen)
        return true;
    ssize_t n;
    do {
        n = ::read(FFd, FBuf.data(), FBuf.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        throw EInOutError("cannot read", FFileName, errno);
    FBufPos = 0;
    FBufLen = static_cast<std::size_t>(n);
    return n > 0;
}

bool TTextFile::Eof() {
    return !fill();
}

std::string TTextFile::ReadLn() {
    std::string line;
    ReadLn(line);
    return line;
}

void TTextFile::ReadLn(std::string& Line) {
    std::string& bytes = Line;
    bytes.clear();
    while (fill()) {
        const char* start = FBuf.data() + FBufPos;
        const std::size_t avail = FBufLen - FBufPos;
        // The line feed bounds the search for a carriage return, so a file
        // without CRs is still scanned once.
        const auto* lf = static_cast<const char*>(std::memchr(start, '\n', avail));
        const char* limit = lf != nullptr ? lf : start + avail;
        const auto* cr = static_cast<const char*>(
            std::memchr(start, '\r', static_cast<std::size_t>(limit - start)));
        const char* stop = cr != nullptr ? cr : lf;
        if (stop == nullptr) {
            bytes.append(start, avail);
            FBufPos = FBufLen;
            continue;
        }
        bytes.append(start, static_cast<std::size_t>(stop - start));
        FBufPos += static_cast<std::size_t>(stop - start) + 1;
        if (*stop == '\r' && PeekByte() == '\n')
            ++FBufPos;
        break;
    }
    if (!FUtf8 && !IsAscii(bytes))
        bytes = Win1252ToUtf8(bytes);
}

std::string TTextFile::DecodeText(std::string_view Bytes) const {
    return FUtf8 ? std::string(Bytes) : Win1252ToUtf8(Bytes);
}

void TTextFile::requireOutput() const {
    if (!IsOutput())
        throw EInOutError("file not open for output", FFileName, EBADF);
}

void TTextFile::flush() {
    std::size_t done = 0;
    while (done < FBufPos) {
        const ssize_t n = ::write(FFd, FBuf.data() + done, FBufPos - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            FBufPos = 0;
            throw EInOutError("cannot write", FFileName, errno);
        }
        done += static_cast<std::size_t>(n);
    }
    FBufPos = 0;
}

void TTextFile::Write(std::string_view Text) {
    requireOutput();
    const std::string bytes = Utf8ToWin1252(Text);
    for (std::size_t done = 0; done < bytes.size();) {
        if (FBufPos == FBuf.size())
            flush();
        const std::size_t n = std::min(bytes.size() - done, FBuf.size() - FBufPos);
        std::memcpy(FBuf.data() + FBufPos, bytes.data() + done, n);
        FBufPos += n;
        done += n;
    }
}

void TTextFile::WriteLn(std::string_view Text) {
    Write(Text);
    Write("\r\n");
}

} // namespace cartaris
