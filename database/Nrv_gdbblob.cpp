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

const TgdbPolygon NoPoints;

// The meta information a file-based operation stores: FilePath is the path
// the bytes are read from, cut to its 127 characters before it is used.
TMetaInfo WithFilePath(const TMetaInfo& MInfo, const std::string& FileName) {
    TMetaInfo m = MInfo;
    m.FilePath = FileName;
    return m;
}

} // namespace

int32_t TGeoDB::AddBLOB(const std::string& FileName, TDateTime Date, int32_t StateFlag,
                        float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude,
                        uint8_t ClassNumber, int32_t UserTag, const TMetaInfo& MInfo) {
    return AddData(TgdbName(ExtractFileName(FileName)), NoPoints, false, gitBLOB, ClassNumber, Date,
                   StateFlag, LatLow, LatHigh, LongLow, LongHigh, Altitude, UserTag,
                   WithFilePath(MInfo, FileName), nullptr, 0, true);
}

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
    const int32_t result = AddBLOB(FileName, FNameInDB, Date, StateFlag, LatLow, LatHigh, LongLow,
                                   LongHigh, Altitude, ClassNumber, UserTag, MInfo);
    TMetaInfo m;
    if (GetMetaInfo(NumEntries(), m)) {
        m.FilePath = OrgFilePath;
        UpdateMetaInfo(NumEntries(), m);
    }
    return result;
}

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
    if (!IsOpen())
        return -1;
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
    ReplaceData(DBEntry, TgdbName(ExtractFileName(FileName)), NoPoints, false, gitBLOB, ClassNumber,
                Date, StateFlag, LatLow, LatHigh, LongLow, LongHigh, Altitude, UserTag,
                WithFilePath(MInfo, FileName), nullptr, 0, true);
}

void TGeoDB::ReplaceBLOB(int32_t DBEntry, const TgdbName& Name, TDateTime Date, int32_t StateFlag,
                         float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude,
                         uint8_t ClassNumber, int32_t UserTag, const TMetaInfo& MInfo,
                         const void* PBLOBData, int32_t SizeOfBLOBData) {
    ReplaceData(DBEntry, Name, NoPoints, false, gitBLOB, ClassNumber, Date, StateFlag, LatLow,
                LatHigh, LongLow, LongHigh, Altitude, UserTag, MInfo, PBLOBData, SizeOfBLOBData,
                false);
}

void TGeoDB::ReplaceBLOB(int32_t DBEntry, const TgdbName& Name, TDateTime Date, int32_t StateFlag,
                         float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude,
                         uint8_t ClassNumber, int32_t UserTag, const TMetaInfo& MInfo,
                         TMemoryStream& Data) {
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
    d.SetPosition(Offset);
    d.ReadBuffer(meta, MetaSize);
    return DecodeMeta(meta);
}

int32_t BlobPercent(int32_t Size, int64_t Remaining) {
    return Rnd(std::max(0.0, static_cast<double>(Size - Remaining) / Size) * 100.0);
}

} // namespace

bool TGeoDB::RetrieveBLOB(int32_t DBEntry, const std::string& Filepath, TMetaInfo& MetaInfo) {
    if (!IsOpen())
        return false;
    TFileStream d(FNameGDD, fmOpenRead);
    const int32_t e = std::max(DBEntry, 1);
    if (e > FNumSumItems)
        return false;
    const TgdbData& rec = FSumData[static_cast<std::size_t>(e - 1)];
    if (rec.ItemKind != gitBLOB || !BlockHeld(rec, d.Size()))
        return false;
    Progress(0);
    MetaInfo = ReadMeta(d, rec.BlobOffset);

    std::string path = Filepath;
    if (path.empty() || path.back() == '\\' || path.back() == '/') {
        // A trailing backslash names a folder as well; on this platform the
        // folder delimiter is '/'.
        if (!path.empty())
            path.back() = '/';
        path += ReduceStringToFN83CompliantChars(rec.Name.str());
    }
    if (path.empty())
        throw ENRVGeoDBError(Msg("RetrieveBLOB", "invalid filename."));

    bool complete = true;
    {
        TFileStream t(path, fmCreate);
        std::vector<uint8_t> buf(BlobBufSize);
        int64_t r = rec.Size;
        while (r > 0) {
            const int64_t got = d.Read(buf.data(), BlobBufSize);
            if (got == 0) {
                complete = false; // the data file shrank meanwhile
                break;
            }
            const int64_t w = std::min(got, r);
            t.WriteBuffer(buf.data(), w);
            r -= w;
            Progress(BlobPercent(rec.Size, r));
        }
    }
    Progress(100);
    return complete;
}

bool TGeoDB::RetrieveBLOB(int32_t DBEntry, TMetaInfo& MetaInfo, void* PBLOBData,
                          int32_t SizeOfBLOBData) {
    if (!IsOpen())
        return false;
    Progress(0);
    bool result = false;
    {
        TFileStream d(FNameGDD, fmOpenRead);
        const int32_t e = std::max(DBEntry, 1);
        if (e <= FNumSumItems) {
            const TgdbData& rec = FSumData[static_cast<std::size_t>(e - 1)];
            if (rec.ItemKind == gitBLOB && BlockHeld(rec, d.Size())) {
                MetaInfo = ReadMeta(d, rec.BlobOffset);
                if (SizeOfBLOBData < rec.Size)
                    throw ENRVGeoDBError(
                        Msg("RetrieveBLOB", "BLOB to be retrieved is larger than SizeOfBlobData."));
                auto* dst = static_cast<uint8_t*>(PBLOBData);
                int64_t r = rec.Size;
                result = true;
                while (r > 0) {
                    const int64_t got = d.Read(dst + (rec.Size - r), std::min(r, BlobBufSize));
                    if (got == 0) {
                        result = false;
                        break;
                    }
                    r -= got;
                    Progress(BlobPercent(rec.Size, r));
                }
            }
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
        const int32_t e = std::max(DBEntry, 1);
        if (e <= FNumSumItems) {
            const TgdbData& rec = FSumData[static_cast<std::size_t>(e - 1)];
            if (rec.ItemKind == gitBLOB && BlockHeld(rec, d.Size())) {
                BlobStream.SetSize(rec.Size);
                BlobStream.SetPosition(0);
                MetaInfo = ReadMeta(d, rec.BlobOffset);
                std::vector<uint8_t> buf(BlobBufSize);
                int64_t r = rec.Size;
                result = true;
                while (r > 0) {
                    const int64_t got = d.Read(buf.data(), std::min(r, BlobBufSize));
                    if (got == 0) {
                        result = false;
                        break;
                    }
                    BlobStream.WriteBuffer(buf.data(), got);
                    r -= got;
                    Progress(BlobPercent(rec.Size, r));
                }
            }
        }
    }
    // The closing report is 0, as hosts of this operation have always seen it.
    Progress(0);
    return result;
}

bool TGeoDB::GetMetaInfo(int32_t DBEntry, TMetaInfo& MetaInfo) {
    if (!IsOpen() || DBEntry < 1 || DBEntry > FNumSumItems)
        return false;
    const TgdbData& rec = FSumData[static_cast<std::size_t>(DBEntry - 1)];
    if (rec.ItemKind != gitBLOB)
        return false;
    TFileStream d(FNameGDD, fmOpenRead);
    if (!BlockHeld(rec, d.Size()))
        return false;
    MetaInfo = ReadMeta(d, rec.BlobOffset);
    return true;
}

bool TGeoDB::UpdateMetaInfo(int32_t DBEntry, const TMetaInfo& MetaInfo) {
    if (!IsOpen() || DBEntry < 1 || DBEntry > FNumSumItems)
        return false;
    const TgdbData& rec = FSumData[static_cast<std::size_t>(DBEntry - 1)];
    if (rec.ItemKind != gitBLOB)
        return false;
    TFileStream d(FNameGDD, fmOpenReadWrite);
    if (!BlockHeld(rec, d.Size()))
        return false;
    uint8_t meta[MetaSize];
    EncodeMeta(MetaInfo, meta);
    d.SetPosition(rec.BlobOffset);
    d.WriteBuffer(meta, MetaSize);
    return true;
}

} // namespace cartaris
