// TGeoDB: BLOB items and their meta information.
#include "Nrv_geodb.h"

#include "Nrv_filesys.h"
#include "Nrv_gdbfiles.h"
#include "Plt_files.h"

#include <algorithm>
#include <limits>

namespace cartaris {

using namespace gdbfile;

namespace {

// An empty point list, handed to AddData and ReplaceData by every BLOB operation in this file,
// because a BLOB item carries bytes instead of points.
const TgdbPolygon NoPoints;

// The meta information a file-based operation stores: FilePath is the path
// the bytes are read from, cut to its 127 characters before it is used.
TMetaInfo WithFilePath(const TMetaInfo& MInfo, const std::string& FileName) {
    // Works on a copy, so only the stored meta information gets the path and the caller's MInfo
    // stays unchanged.
    TMetaInfo m = MInfo;
    m.FilePath = FileName;
    return m;
}

} // namespace

// Adds a BLOB item named after the last component of FileName, with the full FileName stored as
// FilePath. The trailing true with a null pointer and size 0 has AddData take the bytes from that
// file, not from memory. Returns AddData's result.
int32_t TGeoDB::AddBLOB(const std::string& FileName, TDateTime Date, int32_t StateFlag,
                        float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude,
                        uint8_t ClassNumber, int32_t UserTag, const TMetaInfo& MInfo) {
    return AddData(TgdbName(ExtractFileName(FileName)), NoPoints, false, gitBLOB, ClassNumber, Date,
                   StateFlag, LatLow, LatHigh, LongLow, LongHigh, Altitude, UserTag,
                   WithFilePath(MInfo, FileName), nullptr, 0, true);
}

// The item's name comes from FNameInDB, while the bytes and the stored FilePath come from
// FileName. For example, FileName "/tmp/x.bin" with FNameInDB "maps/a.png" gives the name "a.png"
// and the FilePath "/tmp/x.bin".
int32_t TGeoDB::AddBLOB(const std::string& FileName, const std::string& FNameInDB, TDateTime Date,
                        int32_t StateFlag, float LatLow, float LatHigh, float LongLow,
                        float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag,
                        const TMetaInfo& MInfo) {
    return AddData(TgdbName(ExtractFileName(FNameInDB)), NoPoints, false, gitBLOB, ClassNumber,
                   Date, StateFlag, LatLow, LatHigh, LongLow, LongHigh, Altitude, UserTag,
                   WithFilePath(MInfo, FileName), nullptr, 0, true);
}

int32_t TGeoDB::AddBLOB(const std::string& FileName, const std::string& FNameInDB,
                        const std::string& OrgFilePath, TDateTime Date, int32_t StateFlag,
                        float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude,
                        uint8_t ClassNumber, int32_t UserTag, const TMetaInfo& MInfo) {
    // Adds the item first, then rewrites the meta information of the entry numbered NumEntries()
    // so that its FilePath is OrgFilePath. If GetMetaInfo fails, FilePath stays FileName and the
    // add's result is still returned.
    const int32_t result = AddBLOB(FileName, FNameInDB, Date, StateFlag, LatLow, LatHigh, LongLow,
                                   LongHigh, Altitude, ClassNumber, UserTag, MInfo);
    TMetaInfo m;
    if (GetMetaInfo(NumEntries(), m)) {
        m.FilePath = OrgFilePath;
        UpdateMetaInfo(NumEntries(), m);
    }
    return result;
}

// Takes SizeOfBLOBData bytes from PBLOBData; the final false tells AddData that the bytes are in
// memory, not in a file.
int32_t TGeoDB::AddBLOB(const TgdbName& Name, TDateTime Date, int32_t StateFlag, float LatLow,
                        float LatHigh, float LongLow, float LongHigh, float Altitude,
                        uint8_t ClassNumber, int32_t UserTag, const TMetaInfo& MInfo,
                        const void* PBLOBData, int32_t SizeOfBLOBData) {
    return AddData(Name, NoPoints, false, gitBLOB, ClassNumber, Date, StateFlag, LatLow, LatHigh,
                   LongLow, LongHigh, Altitude, UserTag, MInfo, PBLOBData, SizeOfBLOBData, false);
}

int32_t TGeoDB::AddBLOB(const TgdbName& Name, TDateTime Date, int32_t StateFlag, float LatLow,
                        float LatHigh, float LongLow, float LongHigh, float Altitude,
                        uint8_t ClassNumber, int32_t UserTag, const TMetaInfo& MInfo,
                        TMemoryStream& Data) {
    // A closed database returns -1 before the stream is looked at.
    if (!IsOpen())
        return -1;
    // Checked before the size is narrowed to int32_t, so a stream larger than 2147483647 bytes
    // throws instead of being stored cut short.
    if (Data.Size() > std::numeric_limits<int32_t>::max())
        throw ENRVGeoDBError(Msg("AddData", "BLOB too large."));
    return AddData(Name, NoPoints, false, gitBLOB, ClassNumber, Date, StateFlag, LatLow, LatHigh,
                   LongLow, LongHigh, Altitude, UserTag, MInfo, Data.Memory(),
                   static_cast<int32_t>(Data.Size()), false);
}

void TGeoDB::ReplaceBLOB(int32_t DBEntry, const std::string& FileName, TDateTime Date,
                         int32_t StateFlag, float LatLow, float LatHigh, float LongLow,
                         float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag,
                         const TMetaInfo& MInfo) {
    // Replaces entry DBEntry with a file's bytes, renames it after the file and stores the full
    // path as FilePath, in the same way as the first AddBLOB.
    ReplaceData(DBEntry, TgdbName(ExtractFileName(FileName)), NoPoints, false, gitBLOB, ClassNumber,
                Date, StateFlag, LatLow, LatHigh, LongLow, LongHigh, Altitude, UserTag,
                WithFilePath(MInfo, FileName), nullptr, 0, true);
}

void TGeoDB::ReplaceBLOB(int32_t DBEntry, const TgdbName& Name, TDateTime Date, int32_t StateFlag,
                         float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude,
                         uint8_t ClassNumber, int32_t UserTag, const TMetaInfo& MInfo,
                         const void* PBLOBData, int32_t SizeOfBLOBData) {
    // The memory counterpart; checking DBEntry is left to ReplaceData.
    ReplaceData(DBEntry, Name, NoPoints, false, gitBLOB, ClassNumber, Date, StateFlag, LatLow,
                LatHigh, LongLow, LongHigh, Altitude, UserTag, MInfo, PBLOBData, SizeOfBLOBData,
                false);
}

void TGeoDB::ReplaceBLOB(int32_t DBEntry, const TgdbName& Name, TDateTime Date, int32_t StateFlag,
                         float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude,
                         uint8_t ClassNumber, int32_t UserTag, const TMetaInfo& MInfo,
                         TMemoryStream& Data) {
    // A closed database or an entry outside 1..FNumSumItems returns silently, before the size
    // check, so these cases never throw.
    if (!IsOpen() || DBEntry < 1 || DBEntry > FNumSumItems)
        return;
    if (Data.Size() > std::numeric_limits<int32_t>::max())
        throw ENRVGeoDBError(Msg("ReplaceData", "BLOB too large."));
    ReplaceData(DBEntry, Name, NoPoints, false, gitBLOB, ClassNumber, Date, StateFlag, LatLow,
                LatHigh, LongLow, LongHigh, Altitude, UserTag, MInfo, Data.Memory(),
                static_cast<int32_t>(Data.Size()), false);
}

// ---------------------------------------------------------------------------
// Retrieval

namespace {

TMetaInfo ReadMeta(TFileStream& d, int32_t Offset) {
    uint8_t meta[MetaSize];
    // The meta block sits at BlobOffset and the BLOB's bytes follow it, which is why ReadBlobBytes
    // starts at BlobOffset + MetaSize.
    d.SetPosition(Offset);
    d.ReadBuffer(meta, MetaSize);
    return DecodeMeta(meta);
}

} // namespace

bool TGeoDB::ReadBlobBytes(TFileStream& D, const TgdbData& Rec,
                           const std::function<void(const uint8_t*, int64_t, int64_t)>& Take) {
    // Held as a double so that Done / size divides in floating point. For a 1000-byte BLOB with
    // Done at 500, the progress reported is Rnd(50.0).
    const double size = Rec.Size();
    // Streams the record's Size() bytes through ReadBlock. Each chunk goes to Take with its length
    // and the running total, followed by a progress report. Returns ReadBlock's result.
    return ReadBlock(D, int64_t{Rec.BlobOffset} + MetaSize, Rec.Size(),
                     [&](const uint8_t* Bytes, int64_t Count, int64_t Done) {
                         Take(Bytes, Count, Done);
                         Progress(Rnd(static_cast<double>(Done) / size * 100.0));
                     });
}

bool TGeoDB::RetrieveBLOB(int32_t DBEntry, const std::string& Filepath, TMetaInfo& MetaInfo) {
    if (!IsOpen())
        return false;
    TFileStream d(FNameGDD, fmOpenRead);
    // An entry number below 1 is clamped to entry 1. A missing record, or a block that does not
    // lie inside the data file, returns false before any output file is created.
    const TgdbData* rec = BlockRecord(std::max(DBEntry, 1), true);
    if (rec == nullptr || !BlockHeld(*rec, d.Size()))
        return false;
    Progress(0);
    // The meta information is read before the target path is built, so MetaInfo is already
    // overwritten when an invalid path throws.
    MetaInfo = ReadMeta(d, rec->BlobOffset);

    std::string path = Filepath;
    // An empty path, or one that ends in a separator, names a folder, and the record's name is
    // appended after it has been reduced to 8.3-compliant characters. For example, "out\" becomes
    // "out/" followed by the reduced name.
    if (path.empty() || path.back() == '\\' || path.back() == '/') {
        // A trailing backslash names a folder as well; on this platform the
        // folder delimiter is '/'.
        if (!path.empty())
            path.back() = '/';
        path += ReduceStringToFN83CompliantChars(rec->Name.str());
    }
    // The path can be empty here only when the reduced name is empty as well.
    if (path.empty())
        throw ENRVGeoDBError(Msg("RetrieveBLOB", "invalid filename."));

    bool complete = false;
    {
        // fmCreate creates or truncates the target. The inner scope closes the file before the
        // final progress report; a read that ends early leaves a partial file and returns false.
        TFileStream t(path, fmCreate);
        complete = ReadBlobBytes(d, *rec, [&t](const uint8_t* Bytes, int64_t Count, int64_t) {
            t.WriteBuffer(Bytes, Count);
        });
    }
    Progress(100);
    return complete;
}

bool TGeoDB::RetrieveBLOB(int32_t DBEntry, TMetaInfo& MetaInfo, void* PBLOBData,
                          int32_t SizeOfBLOBData) {
    if (!IsOpen())
        return false;
    // Progress starts at 0 even when the record turns out to be missing.
    Progress(0);
    bool result = false;
    {
        TFileStream d(FNameGDD, fmOpenRead);
        const TgdbData* rec = BlockRecord(std::max(DBEntry, 1), true);
        if (rec != nullptr && BlockHeld(*rec, d.Size())) {
            MetaInfo = ReadMeta(d, rec->BlobOffset);
            // A buffer that is too small throws after MetaInfo has already been filled in and
            // before any byte is copied.
            if (SizeOfBLOBData < rec->Size())
                throw ENRVGeoDBError(
                    Msg("RetrieveBLOB", "BLOB to be retrieved is larger than SizeOfBlobData."));
            auto* dst = static_cast<uint8_t*>(PBLOBData);
            result =
                ReadBlobBytes(d, *rec, [dst](const uint8_t* Bytes, int64_t Count, int64_t Done) {
                    // Done includes the current chunk, so Done - Count is the chunk's offset in
                    // the buffer: chunks of 4096 and 904 bytes land at 0 and at 4096.
                    std::copy_n(Bytes, Count, dst + (Done - Count));
                });
        }
    }
    Progress(100);
    return result;
}

bool TGeoDB::RetrieveBLOB(int32_t DBEntry, TMetaInfo& MetaInfo, TMemoryStream& BlobStream) {
    if (!IsOpen())
        return false;
    Progress(0);
    bool result = false;
    {
        TFileStream d(FNameGDD, fmOpenRead);
        const TgdbData* rec = BlockRecord(std::max(DBEntry, 1), true);
        if (rec != nullptr && BlockHeld(*rec, d.Size())) {
            // The stream is sized to the BLOB and rewound so that the writes fill it from the
            // start. If the read fails, the stream keeps its new size.
            BlobStream.SetSize(rec->Size());
            BlobStream.SetPosition(0);
            MetaInfo = ReadMeta(d, rec->BlobOffset);
            result =
                ReadBlobBytes(d, *rec, [&BlobStream](const uint8_t* Bytes, int64_t Count, int64_t) {
                    BlobStream.WriteBuffer(Bytes, Count);
                });
        }
    }
    // The closing report is 0, as hosts of this operation have always seen it.
    Progress(0);
    return result;
}

bool TGeoDB::GetMetaInfo(int32_t DBEntry, TMetaInfo& MetaInfo) {
    // Unlike the retrievals, this performs neither an IsOpen check nor the clamp to entry 1;
    // DBEntry goes to BlockRecord as given.
    const TgdbData* rec = BlockRecord(DBEntry, true);
    if (rec == nullptr)
        return false;
    TFileStream d(FNameGDD, fmOpenRead);
    if (!BlockHeld(*rec, d.Size()))
        return false;
    MetaInfo = ReadMeta(d, rec->BlobOffset);
    return true;
}

bool TGeoDB::UpdateMetaInfo(int32_t DBEntry, const TMetaInfo& MetaInfo) {
    if (IsOpen())
        RefuseReadOnly("UpdateMetaInfo");
    const TgdbData* rec = BlockRecord(DBEntry, true);
    if (rec == nullptr)
        return false;
    // fmOpenReadWrite opens the existing data file without truncating it.
    TFileStream d(FNameGDD, fmOpenReadWrite);
    if (!BlockHeld(*rec, d.Size()))
        return false;
    uint8_t meta[MetaSize];
    EncodeMeta(MetaInfo, meta);
    // Only the MetaSize bytes at BlobOffset are overwritten; the BLOB's bytes after them are left
    // as they are.
    d.SetPosition(rec->BlobOffset);
    d.WriteBuffer(meta, MetaSize);
    return true;
}

} // namespace cartaris
