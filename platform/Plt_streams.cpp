#include "Plt_streams.h"

#include "Plt_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace cartaris {

int64_t TStream::Size() {
    const int64_t pos = Seek(0, soCurrent);
    const int64_t end = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return end;
}

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
    if (Count < 0 || (Count > 0 && Read(Buffer, Count) != Count))
        throw EStreamError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
    if (Count < 0 || (Count > 0 && Write(Buffer, Count) != Count))
        throw EStreamError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
    if (Count == 0) {
        Source.SetPosition(0);
        Count = Source.Size();
    }
    std::vector<uint8_t> buf(static_cast<std::size_t>(std::min<int64_t>(Count, 1 << 16)));
    int64_t done = 0;
    while (done < Count) {
        const auto n = std::min<int64_t>(Count - done, static_cast<int64_t>(buf.size()));
        Source.ReadBuffer(buf.data(), n);
        WriteBuffer(buf.data(), n);
        done += n;
    }
    return done;
}

// ---------------------------------------------------------------------------

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
    const int64_t avail = Size() - FPos;
    if (Count <= 0 || avail <= 0)
        return 0;
    const int64_t n = std::min(Count, avail);
    std::memcpy(Buffer, FData.data() + FPos, static_cast<std::size_t>(n));
    FPos += n;
    return n;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
    if (Count <= 0)
        return 0;
    if (FPos + Count > Size())
        FData.resize(static_cast<std::size_t>(FPos + Count));
    std::memcpy(FData.data() + FPos, Buffer, static_cast<std::size_t>(Count));
    FPos += Count;
    return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    const int64_t base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPos : Size();
    if ((Offset < 0 && base + Offset < 0) ||
        (Offset > 0 && base > std::numeric_limits<int64_t>::max() - Offset))
        throw EStreamError("Stream seek error");
    // A position past the end is allowed; the next Write fills the gap with zeros.
    FPos = base + Offset;
    return FPos;
}

void TMemoryStream::SetSize(int64_t NewSize) {
    if (NewSize < 0)
        throw EStreamError("Stream size error");
    FData.resize(static_cast<std::size_t>(NewSize));
    FPos = std::min(FPos, NewSize);
}

void TMemoryStream::Clear() noexcept {
    FData.clear();
    FData.shrink_to_fit();
    FPos = 0;
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
    TFileStream f(FileName, fmOpenRead);
    LoadFromStream(f);
}

void TMemoryStream::SaveToFile(const std::string& FileName) const {
    ReplaceFileContents(
        FileName, std::string_view(reinterpret_cast<const char*>(FData.data()), FData.size()));
}

void TMemoryStream::LoadFromStream(TStream& Stream) {
    Stream.SetPosition(0);
    const int64_t n = Stream.Size();
    std::vector<uint8_t> data(static_cast<std::size_t>(n));
    Stream.ReadBuffer(data.data(), n);
    FData = std::move(data);
    FPos = 0;
}

void TMemoryStream::SaveToStream(TStream& Stream) const {
    Stream.WriteBuffer(FData.data(), static_cast<int64_t>(FData.size()));
}

// ---------------------------------------------------------------------------

TFileStream::TFileStream(const std::string& FileName, TFileMode Mode) : FFileName(FileName) {
    int flags = O_CLOEXEC;
    switch (Mode) {
    case fmOpenRead:
        flags |= O_RDONLY;
        break;
    case fmOpenWrite:
        flags |= O_WRONLY;
        break;
    case fmOpenReadWrite:
        flags |= O_RDWR;
        break;
    case fmCreate:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
    }
    do {
        FHandle = ::open(FileName.c_str(), flags, 0666);
    } while (FHandle < 0 && errno == EINTR);
    if (FHandle < 0)
        throw EInOutError(Mode == fmCreate ? "cannot create" : "cannot open", FileName, errno);
}

TFileStream::~TFileStream() {
    if (FHandle >= 0)
        ::close(FHandle);
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
    int64_t done = 0;
    auto* p = static_cast<char*>(Buffer);
    while (done < Count) {
        const ssize_t n = ::read(FHandle, p + done, static_cast<std::size_t>(Count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EInOutError("cannot read", FFileName, errno);
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
    int64_t done = 0;
    const auto* p = static_cast<const char*>(Buffer);
    while (done < Count) {
        const ssize_t n = ::write(FHandle, p + done, static_cast<std::size_t>(Count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EInOutError("cannot write", FFileName, errno);
        done += n;
    }
    return done;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    const int whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
    const off_t r = ::lseek(FHandle, static_cast<off_t>(Offset), whence);
    if (r < 0)
        throw EStreamError("Stream seek error");
    return static_cast<int64_t>(r);
}

void TFileStream::SetSize(int64_t NewSize) {
    if (NewSize < 0)
        throw EStreamError("Stream size error");
    if (::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0)
        throw EInOutError("cannot resize", FFileName, errno);
    if (Position() > NewSize)
        SetPosition(NewSize);
}

void TFileStream::FlushToDisk() {
    if (::fsync(FHandle) != 0)
        throw EInOutError("cannot flush", FFileName, errno);
}

} // namespace cartaris
