/*
 * Encodes and decodes the fixed little-endian byte layouts of summary records, the data file
 * header and BLOB meta blocks. It also supplies the file operations the database builds on: whole
 * and sliced reads, replacing a file through a temporary and a rename, copying, and syncing a
 * folder so that renames last. Garbage collection keeps its state in file names: LiveFiles tells
 * opening which summary and data files to use while a commit file stands, and FinishCollection
 * renames them into place or discards the temporaries. TWriteLock keeps a second writer out with
 * an flock on a lock file that is unlinked on release.
 */
#include "Nrv_gdbfiles.h"

#include "Plt_files.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cartaris::gdbfile {

namespace {

// Little-endian whatever the host: byte i holds bits 8i to 8i+7, so 0x0102 is stored as 02 01 00
// 00 00 00 00 00.
void PutU64(uint8_t* p, uint64_t u) noexcept {
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(u >> (8 * i));
}

uint64_t GetU64(const uint8_t* p) noexcept {
    uint64_t u = 0;
    for (int i = 0; i < 8; ++i)
        u |= static_cast<uint64_t>(p[i]) << (8 * i);
    return u;
}

// A short string of capacity N: length byte, then N characters, the unused
// ones filled with Fill.
template <std::size_t N> void PutShort(uint8_t* p, const TShortString<N>& s, char Fill) noexcept {
    // Fill first covers all N bytes and the text is then copied over the front. So "Oslo" in a
    // capacity of 59 gives length byte 4, four characters and 55 fill bytes; b.size() must not
    // exceed N.
    const std::string_view b = s.bytes();
    p[0] = static_cast<uint8_t>(b.size());
    std::memset(p + 1, static_cast<unsigned char>(Fill), N);
    std::memcpy(p + 1, b.data(), b.size());
}

// A length byte above the capacity (a damaged file) is cut to the capacity.
template <std::size_t N> TShortString<N> GetShort(const uint8_t* p) {
    // A length byte of 70 in a field of capacity 59 reads as 59 characters, so the read never
    // leaves the 1 + N bytes of the field.
    const std::size_t len = p[0] < N ? p[0] : N;
    TShortString<N> s;
    s.SetBytes(std::string_view(reinterpret_cast<const char*>(p + 1), len));
    return s;
}

} // namespace

void PutF32(uint8_t* p, float v) noexcept {
    // Bit for bit: the IEEE pattern of the float is stored as a 32-bit integer, so NaN payloads
    // and negative zero come back unchanged.
    PutI32(p, std::bit_cast<int32_t>(v));
}
float GetF32(const uint8_t* p) noexcept {
    return std::bit_cast<float>(GetI32(p));
}
void PutF64(uint8_t* p, double v) noexcept {
    PutU64(p, std::bit_cast<uint64_t>(v));
}
double GetF64(const uint8_t* p) noexcept {
    return std::bit_cast<double>(GetU64(p));
}

// The name takes 4..63 (a length byte plus 59 characters) and the date double takes 80..87. The
// memset zeroes the gaps 69..71, 109..111 and 117..119, so equal records always encode to equal
// bytes, which SameRecord relies on.
void EncodeData(const TgdbData& d, uint8_t* p) noexcept {
    std::memset(p, 0, SumRecSize);
    PutI32(p + 0, d.ItemId);
    PutShort(p + 4, d.Name, ' ');
    PutF32(p + 64, d.Altitude);
    p[68] = d.ClassFlag;
    PutI32(p + 72, d.Tag);
    PutI32(p + 76, d.BlobOffset);
    PutF64(p + 80, d.Date);
    PutI32(p + 88, d.StateFlag);
    PutF32(p + 92, d.LatLow);
    PutF32(p + 96, d.LatHigh);
    PutF32(p + 100, d.LongLow);
    PutF32(p + 104, d.LongHigh);
    p[108] = d.ItemKind;
    PutI32(p + 112, d.NumPoints);
    p[116] = d.Closed ? 1 : 0;
}

TgdbData DecodeData(const uint8_t* p) {
    TgdbData d;
    d.ItemId = GetI32(p + 0);
    d.Name = GetShort<59>(p + 4);
    d.Altitude = GetF32(p + 64);
    d.ClassFlag = p[68];
    d.Tag = GetI32(p + 72);
    d.BlobOffset = GetI32(p + 76);
    d.Date = GetF64(p + 80);
    d.StateFlag = GetI32(p + 88);
    d.LatLow = GetF32(p + 92);
    d.LatHigh = GetF32(p + 96);
    d.LongLow = GetF32(p + 100);
    d.LongHigh = GetF32(p + 104);
    d.ItemKind = static_cast<TgdbItem>(p[108]);
    d.NumPoints = GetI32(p + 112);
    // Any non-zero byte reads as true; a bool must never hold another value.
    d.Closed = p[116] != 0;
    return d;
}

uint8_t StoredNameLength(const uint8_t* p) noexcept {
    return p[4];
}

uint8_t StoredClosedByte(const uint8_t* p) noexcept {
    return p[116];
}

// The description takes 8..71 (a length byte plus 63 zero-filled characters) and the reserved
// bytes start at 76. Any byte of the 260 that the reserved array does not reach stays zero from
// the memset.
void EncodeHeader(const TgdbSystemData& h, uint8_t* p) noexcept {
    std::memset(p, 0, HeaderSize);
    PutI32(p + 0, h.HighestID);
    PutI32(p + 4, h.DBVersion);
    PutShort(p + 8, h.Description, '\0');
    PutI32(p + 72, h.Revision);
    std::memcpy(p + 76, h.Reserved.data(), h.Reserved.size());
}

TgdbSystemData DecodeHeader(const uint8_t* p) {
    TgdbSystemData h;
    h.HighestID = GetI32(p + 0);
    h.DBVersion = GetI32(p + 4);
    h.Description = GetShort<63>(p + 8);
    h.Revision = GetI32(p + 72);
    std::memcpy(h.Reserved.data(), p + 76, h.Reserved.size());
    return h;
}

// Fallback is encoded first and the file's bytes are then laid over its start. With a 6-byte head,
// HighestID and the first two bytes of DBVersion come from the file and every later byte comes
// from Fallback.
TgdbSystemData DecodeHead(const std::vector<uint8_t>& Head, const TgdbSystemData& Fallback) {
    uint8_t h[HeaderSize];
    EncodeHeader(Fallback, h);
    std::copy_n(Head.begin(), std::min<std::size_t>(Head.size(), HeaderSize), h);
    return DecodeHeader(h);
}

// Each area is 1 + N bytes: 256 + 128 + 128 + 256 + 256 ends exactly at MetaSize, so all 1024
// bytes are written without a memset.
void EncodeMeta(const TMetaInfo& m, uint8_t* p) noexcept {
    PutShort(p + 0, m.Keywords, '\0');
    PutShort(p + 256, m.Caption, '\0');
    PutShort(p + 384, m.FilePath, '\0');
    PutShort(p + 512, m.Descriptor, '\0');
    PutShort(p + 768, m.Comment, '\0');
}

TMetaInfo DecodeMeta(const uint8_t* p) {
    TMetaInfo m;
    m.Keywords = GetShort<255>(p + 0);
    m.Caption = GetShort<127>(p + 256);
    m.FilePath = GetShort<127>(p + 384);
    m.Descriptor = GetShort<255>(p + 512);
    m.Comment = GetShort<255>(p + 768);
    return m;
}

// 24 bytes hold the longest int64 text, 20 characters for the minimum value, plus the terminator.
std::string IntText(int64_t V) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(V));
    return buf;
}

// Comparing encodings makes two equal NaN patterns equal and tells 0.0 from -0.0, which a
// field-by-field == would not.
bool SameRecord(const TgdbData& a, const TgdbData& b) noexcept {
    uint8_t ea[SumRecSize];
    uint8_t eb[SumRecSize];
    EncodeData(a, ea);
    EncodeData(b, eb);
    return std::memcmp(ea, eb, SumRecSize) == 0;
}

void RefuseFolder(const std::string& Path) {
    // Only an existing folder is refused; a missing path falls through, and the open that follows
    // reports it.
    if (TSearchRec r; FindFile(Path, r) && r.Directory)
        throw EInOutError("cannot read", Path, EISDIR);
}

std::vector<uint8_t> ReadFile(const std::string& Path) {
    RefuseFolder(Path);
    TFileStream f(Path, fmOpenRead);
    const int64_t n = f.Size();
    // The buffer is sized from the length seen at opening, so a file that grows meanwhile is read
    // only up to that length.
    std::vector<uint8_t> buf(static_cast<std::size_t>(n));
    f.SetPosition(0);
    // The file may shrink meanwhile; keep what was read.
    buf.resize(static_cast<std::size_t>(f.Read(buf.data(), n)));
    return buf;
}

std::vector<uint8_t> ReadFileHead(const std::string& Path, int64_t Count) {
    TFileStream f(Path, fmOpenRead);
    std::vector<uint8_t> buf(static_cast<std::size_t>(Count));
    buf.resize(static_cast<std::size_t>(f.Read(buf.data(), Count)));
    return buf;
}

bool ReadBlock(TFileStream& F, int64_t Offset, int64_t Length,
               const std::function<void(const uint8_t*, int64_t, int64_t)>& Take) {
    std::vector<uint8_t> buf(static_cast<std::size_t>(std::min(Length, BlobBufSize)));
    F.SetPosition(Offset);
    for (int64_t done = 0; done < Length;) {
        const int64_t want = std::min(Length - done, BlobBufSize);
        // A short read means the file ends before Offset + Length. The partial slice is dropped,
        // and slices already handed to Take stay handed over.
        if (F.Read(buf.data(), want) != want)
            return false; // the file shrank meanwhile
        done += want;
        Take(buf.data(), want, done);
    }
    return true;
}

void RenameOver(const std::string& From, const std::string& To) {
    if (std::rename(From.c_str(), To.c_str()) != 0)
        throw EInOutError("cannot rename to", To, errno);
}

void ReplaceFile(const std::string& Path, const std::string& Suffix, const uint8_t* Bytes,
                 int64_t Count, bool Flush) {
    const std::string tmp = Path + Suffix;
    try {
        {
            // The inner scope closes the stream before the rename, so all bytes are written, and
            // with Flush synced, before Path names the new file.
            TFileStream f(tmp, fmCreate);
            f.WriteBuffer(Bytes, Count);
            if (Flush)
                f.FlushToDisk();
        }
        RenameOver(tmp, Path);
    } catch (...) {
        // On any failure the temporary file is removed, written or not, and the exception is
        // rethrown unchanged.
        std::remove(tmp.c_str());
        throw;
    }
}

void SyncFolderOf(const std::string& Path) noexcept {
    std::string folder = ExtractFilePath(Path);
    if (folder.empty())
        folder.push_back('.'); // not = ".": GCC 12 warns falsely (-Wrestrict) on it
    // O_DIRECTORY makes the open fail unless the path is a folder; any failure just skips the
    // sync.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

// Base "roads" and k 2 give "roads.nrvgi2".
std::string IndexName(const std::string& Base, int k) {
    std::string name = Base;
    name += ".nrvgi";
    name += std::to_string(k);
    return name;
}

void CopyFile(const std::string& From, const std::string& To, bool Flush) {
    RefuseFolder(From);
    TFileStream in(From, fmOpenRead);
    TFileStream out(To, fmCreate);
    std::vector<uint8_t> buf(1 << 16);
    // Reads until Read returns zero, so a file whose length changes during the copy is copied as
    // far as it reaches.
    for (int64_t n; (n = in.Read(buf.data(), static_cast<int64_t>(buf.size()))) > 0;)
        out.WriteBuffer(buf.data(), n);
    if (Flush)
        out.FlushToDisk();
}

void RemoveFolderWith(const std::string& Folder, const std::vector<std::string>& Names) noexcept {
    // Only the named files are removed; rmdir fails, and the failure is ignored, if anything else
    // remains in the folder.
    for (const std::string& n : Names)
        std::remove((Folder + "/" + n).c_str());
    (void)::rmdir(Folder.c_str());
}

std::vector<std::string> FileNames(const std::string& Base) {
    const std::string name = ExtractFileName(Base);
    std::vector<std::string> names;
    for (const std::string_view ext : GDB_FILEEXTS)
        names.push_back(name + std::string(ext));
    return names;
}

TLiveFiles LiveFiles(const std::string& Base) {
    TLiveFiles f{Base + std::string(GDB_FILEEXTS[gfiSummary]),
                 Base + std::string(GDB_FILEEXTS[gfiData]), false};
    // A commit file means a collection wrote its new files but was not completed. Its summary is
    // then the live one, and so is the temporary data file while it still exists; once renamed,
    // the data file already sits under its normal name.
    if (const std::string commit = f.Summary + GcCommitSuffix; FileExists(commit)) {
        f.Summary = commit;
        if (const std::string data = f.Data + GcTmpSuffix; FileExists(data))
            f.Data = data;
        f.PendingCollection = true;
    }
    return f;
}

std::string FreeFolderName(const std::string& Base, const std::string& Tag) {
    // The first try is Base + Tag itself, and n = 2 gives Base + Tag + "-2". Any entry FindFile
    // finds, file or folder, makes a name count as taken.
    for (int n = 1;; ++n) {
        std::string name = Base + Tag;
        if (n > 1)
            name += "-" + std::to_string(n);
        TSearchRec r;
        if (!FindFile(name, r))
            return name;
    }
}

std::string FinishCollection(const std::string& Base) {
    const std::string sum = Base + std::string(GDB_FILEEXTS[gfiSummary]);
    const std::string data = Base + std::string(GDB_FILEEXTS[gfiData]);
    const std::string commit = sum + GcCommitSuffix;
    const std::string dataTmp = data + GcTmpSuffix;
    const std::string stage = Base + GcBackupTag + GcStageSuffix;
    const bool committed = FileExists(commit);
    const bool backup = DirectoryExists(stage);
    if (!committed && !backup) {
        // The usual case: at most the temporary files of a collection that
        // did not reach its commit.
        std::remove(dataTmp.c_str());
        std::remove((sum + GcTmpSuffix).c_str());
        return {};
    }
    const std::vector<std::string> names = FileNames(Base);
    const std::string keptData = stage + "/" + names[gfiData];
    const std::string keptSum = stage + "/" + names[gfiSummary];
    if (committed) {
        // While the commit stands, a data file beside the new one and any
        // summary file are the old ones.
        if (backup && FileExists(dataTmp) && FileExists(data))
            RenameOver(data, keptData);
        if (backup && FileExists(sum))
            RenameOver(sum, keptSum);
        if (FileExists(dataTmp))
            RenameOver(dataTmp, data);
        // The commit file is renamed last, so an interrupted run repeats this branch on the next
        // call, and each earlier step checks for its file first.
        RenameOver(commit, sum);
    } else {
        std::remove(dataTmp.c_str());
        std::remove((sum + GcTmpSuffix).c_str());
        // Before the commit the folder holds only copies of index files.
        if (!FileExists(keptData) && !FileExists(keptSum)) {
            RemoveFolderWith(stage, names);
            return {};
        }
    }
    std::string kept;
    if (backup) {
        kept = FreeFolderName(Base, GcBackupTag);
        RenameOver(stage, kept);
    }
    SyncFolderOf(sum);
    return kept;
}

bool TWriteLock::Acquire(const std::string& Path) {
    Release();
    // The file may be removed by a holder that lets go between our opening
    // and our locking it; the lock then sits on a file nobody else finds.
    for (;;) {
        int fd = ::open(Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        // On read-only storage or a permission denial the existing file is opened for reading
        // instead, which flock accepts as well.
        if (fd < 0 && (errno == EROFS || errno == EACCES || errno == EPERM)) {
            fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return true; // no lock file and none can be made: nothing can be written
        }
        if (fd < 0)
            throw EInOutError("cannot create", Path, errno);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(fd);
            if (err == EWOULDBLOCK)
                return false;
            throw EInOutError("cannot lock", Path, err);
        }
        struct stat held {};
        struct stat named {};
        // The lock counts only if the path still names the locked file (same device and inode).
        // Otherwise a releasing holder unlinked it, and the loop opens afresh.
        if (::fstat(fd, &held) == 0 && ::stat(Path.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            FFd = fd;
            FPath = Path;
            return true;
        }
        ::close(fd);
    }
}

void TWriteLock::Release() noexcept {
    if (FFd < 0)
        return;
    // Removed while still held, so that whoever opened it meanwhile finds
    // it gone and makes a new one.
    (void)::unlink(FPath.c_str());
    ::close(FFd);
    // -1 marks no lock held, so a second Release or the destructor does nothing.
    FFd = -1;
    FPath.clear();
}

} // namespace cartaris::gdbfile
