// Byte layouts of the database files and the small file helpers the database
// needs. Internal to the database unit; not installed.
#pragma once

#include "Nrv_geodb.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace cartaris::gdbfile {

inline constexpr int64_t SumRecSize = 120;
inline constexpr int64_t HeaderSize = 260;
inline constexpr int64_t IxRecSize = 8;
inline constexpr int64_t MetaSize = 1024;
inline constexpr int64_t PointSize = 8;
/// Transfer buffer of the BLOB operations.
inline constexpr int64_t BlobBufSize = 16384;

inline void PutI32(uint8_t* p, int32_t v) noexcept {
    const auto u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}
inline int32_t GetI32(const uint8_t* p) noexcept {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[3]) << 24);
}
void PutF32(uint8_t* p, float v) noexcept;
float GetF32(const uint8_t* p) noexcept;
void PutF64(uint8_t* p, double v) noexcept;
double GetF64(const uint8_t* p) noexcept;

/// 120 bytes; unused name characters are spaces, padding zero.
void EncodeData(const TgdbData& d, uint8_t* p) noexcept;
TgdbData DecodeData(const uint8_t* p);
/// The name's length byte of an encoded record as it stands (DecodeData cuts
/// a longer one to 59).
uint8_t StoredNameLength(const uint8_t* p) noexcept;
/// The Closed byte of an encoded record as it stands (DecodeData reads any
/// byte but 0 as true).
uint8_t StoredClosedByte(const uint8_t* p) noexcept;
/// 260 bytes.
void EncodeHeader(const TgdbSystemData& h, uint8_t* p) noexcept;
TgdbSystemData DecodeHeader(const uint8_t* p);
/// The header from the first bytes of a data file; the bytes a file cut short
/// lacks come from Fallback.
TgdbSystemData DecodeHead(const std::vector<uint8_t>& Head, const TgdbSystemData& Fallback);
/// 1024 bytes; unused characters zero.
void EncodeMeta(const TMetaInfo& m, uint8_t* p) noexcept;
TMetaInfo DecodeMeta(const uint8_t* p);

/// V in decimal. Through snprintf, not std::to_string, whose out-of-line
/// helper template GCC may emit as an exported weak symbol.
std::string IntText(int64_t V);

/// Same fields, reals compared bit for bit.
bool SameRecord(const TgdbData& a, const TgdbData& b) noexcept;

/// Throws EInOutError (EISDIR) when Path names a folder. A folder opens for
/// reading, but seeking tells no length of it (its end lies near 2^63), so
/// every reader that sizes a buffer from a file's length calls this first.
void RefuseFolder(const std::string& Path);

/// The whole file. Throws EInOutError.
std::vector<uint8_t> ReadFile(const std::string& Path);
/// Up to Count bytes from the start of the file (fewer when it is shorter).
std::vector<uint8_t> ReadFileHead(const std::string& Path, int64_t Count);

/// Calls Each with the 120 bytes of every whole record of the summary file,
/// in order, reading it in slices so that a large file is never held whole.
/// Returns the file's length. Throws EInOutError.
template <class Visit> int64_t ReadSummaryFile(const std::string& Path, Visit Each) {
    RefuseFolder(Path);
    TFileStream f(Path, fmOpenRead);
    const int64_t size = f.Size();
    f.SetPosition(0);
    const int64_t n = size / SumRecSize;
    constexpr int64_t sliceRecs = 8192;
    std::vector<uint8_t> buf(static_cast<std::size_t>(std::min(n, sliceRecs) * SumRecSize));
    for (int64_t done = 0; done < n;) {
        const int64_t want = std::min(sliceRecs, n - done);
        const int64_t got = f.Read(buf.data(), want * SumRecSize) / SumRecSize;
        for (int64_t i = 0; i < got; ++i)
            Each(buf.data() + i * SumRecSize);
        if (got < want)
            break; // shrank while reading
        done += got;
    }
    return size;
}

/// Whole 8-byte entries of an index file; Partial tells whether bytes of a
/// further entry follow. Throws EInOutError.
template <class Rec> std::vector<Rec> ReadIndexFile(const std::string& Path, bool& Partial) {
    const std::vector<uint8_t> raw = ReadFile(Path);
    Partial = raw.size() % IxRecSize != 0;
    std::vector<Rec> ix(raw.size() / IxRecSize);
    for (std::size_t i = 0; i < ix.size(); ++i) {
        const uint8_t* p = raw.data() + i * IxRecSize;
        if constexpr (std::is_same_v<Rec, TIxItemIDRec>)
            ix[i] = TIxItemIDRec{GetI32(p), GetI32(p + 4)};
        else
            ix[i] = TIxLLRec{GetF32(p), GetI32(p + 4)};
    }
    return ix;
}

/// Reads Length bytes of F from Offset on, BlobBufSize at a time (a multiple
/// of the point size), handing each slice to Take(Bytes, Count, Done), Done
/// counting the bytes handed over so far with this slice. False, the slice
/// cut short not handed over, when the file ends first.
bool ReadBlock(TFileStream& F, int64_t Offset, int64_t Length,
               const std::function<void(const uint8_t*, int64_t, int64_t)>& Take);

/// Writes Bytes to Path + Suffix, optionally flushes it, and renames it over
/// Path, so that Path holds either the old or the new bytes. Throws
/// EInOutError (the temporary file is removed then).
void ReplaceFile(const std::string& Path, const std::string& Suffix, const uint8_t* Bytes,
                 int64_t Count, bool Flush);
/// Renames over an existing file (std::rename); throws EInOutError.
void RenameOver(const std::string& From, const std::string& To);
/// Makes the renames in the folder of Path durable; failures are ignored
/// (some file systems cannot sync folders, and the data is written already).
void SyncFolderOf(const std::string& Path) noexcept;

/// Index file name of index k (0..4) of base path Base.
std::string IndexName(const std::string& Base, int k);

/// Copies the file From to To (created or replaced), optionally flushed to
/// the disk. Throws EInOutError.
void CopyFile(const std::string& From, const std::string& To, bool Flush);
/// Removes the files Names from Folder, then the folder if it is empty then;
/// failures are ignored.
void RemoveFolderWith(const std::string& Folder, const std::vector<std::string>& Names) noexcept;

/// The first of Base + Tag, Base + Tag + "-2", "-3", ... that names nothing.
std::string FreeFolderName(const std::string& Base, const std::string& Tag);

/// The name part of every file of the database at base path Base, in the
/// order of GDB_FILEEXTS.
std::vector<std::string> FileNames(const std::string& Base);

inline const std::string TmpSuffix = ".tmp";
inline const std::string GcTmpSuffix = ".gctmp";
inline const std::string GcCommitSuffix = ".gcok";
/// The lock file beside the database, present while a writer has it open.
inline const std::string LockSuffix = ".nrvglock";
/// Backup folders of garbage collection: Base + GcBackupTag (+ "-2", ...);
/// the one being filled is Base + GcBackupTag + GcStageSuffix.
inline const std::string GcBackupTag = ".gc-backup";
inline const std::string GcStageSuffix = ".tmp";

/// The summary and data files that opening ends up with. Normally the
/// database's own; while a garbage collection that reached its commit waits
/// to be completed, its new files: the summary B.nrvgds.gcok, and the data
/// file B.nrvgdd.gctmp until that is renamed into place.
struct TLiveFiles {
    std::string Summary;
    std::string Data;
    bool PendingCollection = false;
};
TLiveFiles LiveFiles(const std::string& Base);

/// Completes or discards an interrupted garbage collection of the database
/// at Base (see Nrv_geodb.h). After the commit: moves the old data and
/// summary files into the backup folder being filled (when there is one),
/// renames the new files into place and gives that folder its free backup
/// name, which is returned (empty when no backup was asked for). Before the
/// commit: removes the temporary files and the folder with its copies. A
/// folder already holding old files (the renaming of the folder was cut
/// short) is given its name. Throws EInOutError.
std::string FinishCollection(const std::string& Base);

/// The advisory lock that keeps a second writer out of a database: an
/// exclusive flock on the lock file, taken without waiting. flock belongs to
/// the open file, so it excludes a second opening in the same process as
/// well, and the system drops it when the holder dies (a killed writer
/// leaves at most the empty file, which the next writer takes over).
class TWriteLock {
public:
    TWriteLock() = default;
    ~TWriteLock() { Release(); }
    TWriteLock(const TWriteLock&) = delete;
    TWriteLock& operator=(const TWriteLock&) = delete;

    /// Takes the lock on the file Path, creating it. False when another
    /// holder has it. Where the file cannot be created (read-only storage)
    /// nothing can be written either: true, unlocked. Throws EInOutError on
    /// other failures.
    bool Acquire(const std::string& Path);
    /// Removes the lock file and drops the lock; nothing when none is held.
    void Release() noexcept;

private:
    int FFd = -1;
    std::string FPath;
};

} // namespace cartaris::gdbfile
