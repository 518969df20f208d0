#include "Plt_textfile.h"

#include "Plt_files.h"
#include "Plt_rtl.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace cartaris {

namespace {
constexpr std::size_t kBufSize = 1 << 16;
}

TTextFile::~TTextFile() {
    // Unwinding past a file being written must not put half a text in place.
    FOut.reset();
    if (FFd >= 0)
        ::close(FFd);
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
    FOut = std::make_unique<TReplacingFile>(FFileName);
    FUtf8 = false;
    FBuf.resize(kBufSize);
    FBufPos = FBufLen = 0;
}

void TTextFile::Close() {
    if (FOut) {
        // Closed in any case; on a failure the new text is dropped.
        const std::unique_ptr<TReplacingFile> out = std::move(FOut);
        const std::size_t pending = std::exchange(FBufPos, 0);
        if (const int err = out->Write(FBuf.data(), pending); err != 0)
            throw EInOutError("cannot write", FFileName, err);
        out->Commit();
        return;
    }
    if (FFd >= 0) {
        ::close(FFd);
        FFd = -1;
        FBufPos = FBufLen = 0;
    }
}

bool TTextFile::fill() {
    if (FFd < 0)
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
    const std::size_t pending = std::exchange(FBufPos, 0);
    if (const int err = FOut->Write(FBuf.data(), pending); err != 0) {
        FOut.reset(); // a text with a hole must never be put in place
        throw EInOutError("cannot write", FFileName, err);
    }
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
