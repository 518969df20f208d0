// TGeoDB: the writers AddData and ReplaceData, the typed item operations,
// deleting, reading polygons, and the record and coordinate functions.
#include "Nrv_geodb.h"

#include "Nrv_gdbfiles.h"
#include "Nrv_math1.h"
#include "Plt_files.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace cartaris {

using namespace gdbfile;

namespace {

// Offsets and sizes live in 32-bit record fields, so the data file and every block must stay
// within 2^31 - 1 bytes.
constexpr int64_t MaxOffset = std::numeric_limits<int32_t>::max();

} // namespace

// ---------------------------------------------------------------------------
// Free functions

bool operator==(const TgdbData& a, const TgdbData& b) noexcept {
    // Floats are compared with ==, so unlike SameRecord a record holding a NaN differs from itself
    // and 0.0 equals -0.0.
    return a.ItemId == b.ItemId && a.Name == b.Name && a.Altitude == b.Altitude &&
           a.ClassFlag == b.ClassFlag && a.Tag == b.Tag && a.BlobOffset == b.BlobOffset &&
           a.Date == b.Date && a.StateFlag == b.StateFlag && a.LatLow == b.LatLow &&
           a.LatHigh == b.LatHigh && a.LongLow == b.LongLow && a.LongHigh == b.LongHigh &&
           a.ItemKind == b.ItemKind && a.NumPoints == b.NumPoints && a.Closed == b.Closed;
}

// The six kinds whose data block is a list of points; gitBLOB has its own block, and every other
// kind has none.
bool IsPolygonKind(TgdbItem Kind) noexcept {
    return Kind == gitBorder || Kind == gitCity || Kind == gitLake || Kind == gitRiver ||
           Kind == gitRoad || Kind == gitRoute;
}

// A 10-point road gives 80 bytes, and a BLOB of size 500 gives 1524 (the meta block plus the
// payload). -1 flags a negative count, and 0 means the kind has no block.
int64_t BlockLength(const TgdbData& Rec) noexcept {
    if (IsPolygonKind(Rec.ItemKind))
        return Rec.NumPoints < 0 ? -1 : PointSize * Rec.NumPoints;
    if (Rec.ItemKind == gitBLOB)
        return Rec.Size() < 0 ? -1 : MetaSize + Rec.Size();
    return 0;
}

// The block must start after the 260-byte header and end inside the data file: a polygon at offset
// 300 with 10 points needs at least 380 bytes.
bool BlockHeld(const TgdbData& Rec, int64_t DataSize) noexcept {
    const int64_t len = BlockLength(Rec);
    if (len < 0 || (Rec.ItemKind != gitBLOB && !IsPolygonKind(Rec.ItemKind)))
        return false;
    return Rec.BlobOffset >= HeaderSize && Rec.BlobOffset + len <= DataSize;
}

void ClearGdbData(TgdbData& GdbData) {
    // The clock is split into whole seconds and leftover nanoseconds for the conversion to local
    // time.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    GdbData.Name = TgdbName{};
    GdbData.ItemId = 0;
    GdbData.ClassFlag = 0;
    GdbData.Tag = 0;
    GdbData.BlobOffset = -1;
    GdbData.ItemKind = gitUndefined;
    GdbData.Closed = false;
    GdbData.Date = UnixTimeToLocalDateTime(ns / 1000000000, ns % 1000000000);
    GdbData.StateFlag = 0;
    GdbData.LatLow = 0;
    GdbData.LatHigh = 0;
    GdbData.LongLow = 0;
    GdbData.LongHigh = 0;
    GdbData.Altitude = 0;
}

void ClearMetaInfo(TMetaInfo& MetaInfo) {
    MetaInfo = TMetaInfo{};
}

// The south-west corner of the box; for a town, whose box is a single point, this is its location.
TSCoords ExtractLocation(const TgdbData& GdbData) {
    return TSCoords{GdbData.LatLow, GdbData.LongLow};
}

std::string GeoLatitude(double Latit, TDegreeFormat Format, int32_t Decimals) {
    // Out-of-range values are clamped, so 95 reads as 90 N. The sign picks the hemisphere letter,
    // and only the magnitude is formatted.
    const double v = std::clamp(Latit, -90.0, 90.0);
    return DegreeToStr(std::fabs(v), Format, Decimals) + (v < 0 ? " S" : " N");
}

std::string GeoLongitude(double Longit, TDegreeFormat Format, int32_t Decimals) {
    const double v = std::clamp(Longit, -180.0, 180.0);
    return DegreeToStr(std::fabs(v), Format, Decimals) + (v < 0 ? " W" : " E");
}

// ---------------------------------------------------------------------------
// The writers

TgdbData TGeoDB::BuildRecord(const TgdbName& Name, TgdbItem ItemKind, uint8_t ClassNumber,
                             TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh,
                             float LongLow, float LongHigh, float Altitude, int32_t UserTag) const {
    // BlobOffset -1 and NumPoints 0 mean no block until WriteBlock sets them. The box given here
    // is kept only for kinds without points, since WriteBlock recomputes it for polygons.
    TgdbData r;
    r.Name = Name;
    r.BlobOffset = -1;
    r.ClassFlag = ClassNumber;
    r.Tag = UserTag;
    r.Date = Date;
    r.StateFlag = StateFlag;
    r.LatLow = LatLow;
    r.LatHigh = LatHigh;
    r.LongLow = LongLow;
    r.LongHigh = LongHigh;
    r.Altitude = Altitude;
    r.ItemKind = ItemKind;
    r.NumPoints = 0;
    r.Closed = false;
    return r;
}

void TGeoDB::WriteBlock(std::string_view Operation, TgdbData& Rec, const TgdbPolygon& Polygon,
                        bool ClosedLine, const TMetaInfo& MInfo, const void* PBLOBData,
                        int32_t SizeOfBLOBData, bool BLOBFromFile) {
    // Starting from an inverted box (low 90, high -90) lets the first point set all four edges; an
    // empty polygon keeps the inverted box.
    if (IsPolygonKind(Rec.ItemKind)) {
        Rec.Closed = ClosedLine;
        Rec.LatLow = 90;
        Rec.LatHigh = -90;
        Rec.LongLow = 180;
        Rec.LongHigh = -180;
        for (const TSCoords& c : Polygon) {
            if (c.Latit < Rec.LatLow)
                Rec.LatLow = c.Latit;
            if (c.Latit > Rec.LatHigh)
                Rec.LatHigh = c.Latit;
            if (c.Longit < Rec.LongLow)
                Rec.LongLow = c.Longit;
            if (c.Longit > Rec.LongHigh)
                Rec.LongHigh = c.Longit;
        }
        // Every block is appended at the end of the data file; the block a replaced record used
        // stays where it was.
        TFileStream f(FNameGDD, fmOpenReadWrite);
        const int64_t off = f.Seek(0, soEnd);
        if (off > MaxOffset)
            throw ENRVGeoDBError(Msg(Operation, "data file too large."));
        const auto n = static_cast<int64_t>(Polygon.size());
        // Dividing keeps the test itself from overflowing: at offset 1,000,000 up to (2147483647 -
        // 1000000) / 8 = 268,310,455 points fit.
        if (n > (MaxOffset - off) / PointSize)
            throw ENRVGeoDBError(Msg(Operation, "polygon too large."));
        Rec.BlobOffset = static_cast<int32_t>(off);
        Rec.NumPoints = static_cast<int32_t>(n);
        // Points go out in slices rather than one system call each; every
        // point is reported once the slice holding it is written.
        constexpr int64_t slice = 2048;
        std::vector<uint8_t> buf(static_cast<std::size_t>(std::min(n, slice) * PointSize));
        for (int64_t j0 = 0; j0 < n; j0 += slice) {
            const int64_t m = std::min(slice, n - j0);
            for (int64_t j = 0; j < m; ++j) {
                const TSCoords& c = Polygon[static_cast<std::size_t>(j0 + j)];
                PutF32(buf.data() + j * PointSize, c.Latit);
                PutF32(buf.data() + j * PointSize + 4, c.Longit);
            }
            f.WriteBuffer(buf.data(), m * PointSize);
            for (int64_t j = j0; j < j0 + m; ++j)
                Progress(Rnd(static_cast<double>(j) * 100.0 / static_cast<double>(n)));
        }
        // With FLazyWrite the flush is skipped and left to the system.
        if (n > 0 && !FLazyWrite)
            f.FlushToDisk();
    } else if (Rec.ItemKind == gitBLOB) {
        uint8_t meta[MetaSize];
        EncodeMeta(MInfo, meta);
        if (BLOBFromFile) {
            const std::string src = MInfo.FilePath.str();
            TSearchRec sr;
            // When the source file is found, its time and size go into the record, and a file over
            // the limit is refused before anything is written.
            if (FindFile(src, sr)) {
                if (sr.Size > MaxOffset)
                    throw ENRVGeoDBError(Msg(Operation, "BLOB too large."));
                Rec.Date = sr.Time;
                Rec.SetSize(static_cast<int32_t>(sr.Size));
            }
            TFileStream d(FNameGDD, fmOpenReadWrite);
            const int64_t off = d.Seek(0, soEnd);
            if (off > MaxOffset)
                throw ENRVGeoDBError(Msg(Operation, "data file too large."));
            Rec.BlobOffset = static_cast<int32_t>(off);
            d.WriteBuffer(meta, MetaSize);
            TFileStream s(src, fmOpenRead);
            const int64_t total = s.Size();
            std::vector<uint8_t> buf(BlobBufSize);
            int64_t copied = 0;
            for (int64_t k = 1;; ++k) {
                const int64_t got = s.Read(buf.data(), BlobBufSize);
                if (got == 0)
                    break;
                // Checked before each write, so the stored payload never exceeds MaxOffset bytes
                // even if the source grew since it was looked up.
                if (copied + got > MaxOffset)
                    throw ENRVGeoDBError(Msg(Operation, "BLOB too large."));
                d.WriteBuffer(buf.data(), got);
                copied += got;
                if (total > 0)
                    Progress(Rnd(static_cast<double>(k) * BlobBufSize * 100.0 /
                                 static_cast<double>(total)));
            }
            // The bytes actually stored, should the file have changed since
            // it was looked up.
            Rec.NumPoints = static_cast<int32_t>(copied);
            if (!FLazyWrite)
                d.FlushToDisk();
        } else {
            // A size of 0 with a null pointer passes CheckBlobArgs; then only the meta block is
            // written.
            const int64_t n = SizeOfBLOBData;
            TFileStream d(FNameGDD, fmOpenReadWrite);
            const int64_t off = d.Seek(0, soEnd);
            if (off > MaxOffset)
                throw ENRVGeoDBError(Msg(Operation, "data file too large."));
            Rec.BlobOffset = static_cast<int32_t>(off);
            Rec.NumPoints = SizeOfBLOBData;
            d.WriteBuffer(meta, MetaSize);
            const auto* src = static_cast<const uint8_t*>(PBLOBData);
            int64_t k = 0;
            // Whole 16384-byte slices first, then the rest: 40000 bytes give two full slices
            // (32768) and a final write of 7232.
            for (; (k + 1) * BlobBufSize <= n; ++k) {
                d.WriteBuffer(src + k * BlobBufSize, BlobBufSize);
                Progress(
                    Rnd(static_cast<double>(k + 1) * BlobBufSize * 100.0 / static_cast<double>(n)));
            }
            if (k * BlobBufSize < n)
                d.WriteBuffer(src + k * BlobBufSize, n - k * BlobBufSize);
            if (!FLazyWrite)
                d.FlushToDisk();
        }
    }
}

void TGeoDB::WriteSummaryRecord(int32_t Record, const TgdbData& Rec) {
    uint8_t buf[SumRecSize];
    EncodeData(Rec, buf);
    TFileStream f(FNameGDS, fmOpenReadWrite);
    // By record number, not at the end: a partial record left by a dead
    // writer is overwritten instead of shifting every later record.
    f.SetPosition(static_cast<int64_t>(Record) * SumRecSize);
    f.WriteBuffer(buf, SumRecSize);
}

namespace {

// Only in-memory BLOB data is checked: a negative size, or a positive size without data, is
// refused, while size 0 with a null pointer passes.
void CheckBlobArgs(const std::string& Message, TgdbItem Kind, bool FromFile, const void* P,
                   int32_t Size) {
    if (Kind == gitBLOB && !FromFile && (Size < 0 || (Size > 0 && P == nullptr)))
        throw ENRVGeoDBError(Message);
}

} // namespace

int32_t TGeoDB::AddData(const TgdbName& Name, const TgdbPolygon& Polygon, bool ClosedLine,
                        TgdbItem ItemKind, uint8_t ClassNumber, TDateTime Date, int32_t StateFlag,
                        float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude,
                        int32_t UserTag, const TMetaInfo& MInfo, const void* PBLOBData,
                        int32_t SizeOfBLOBData, bool BLOBFromFile) {
    if (!IsOpen())
        return -1;
    RefuseReadOnly("AddData");
    CheckBlobArgs(Msg("AddData", "invalid BLOB data."), ItemKind, BLOBFromFile, PBLOBData,
                  SizeOfBLOBData);
    // HighestID is the last identifier handed out; at the int32 maximum none can follow.
    if (FSystemData.HighestID == std::numeric_limits<int32_t>::max())
        throw ENRVGeoDBError(Msg("AddData", "no item identifier left."));
    Progress(0);
    // The raised HighestID is written to the header before any block or record. A crash later can
    // waste an identifier but not hand it out twice.
    ++FSystemData.HighestID;
    try {
        // Header write failures are reported as the database's own error.
        WriteHeader();
    } catch (const EInOutError&) {
        throw ENRVGeoDBError(Msg("AddData", "cannot open database."));
    } catch (const EStreamError&) {
        throw ENRVGeoDBError(Msg("AddData", "cannot open database."));
    }
    TgdbData rec = BuildRecord(Name, ItemKind, ClassNumber, Date, StateFlag, LatLow, LatHigh,
                               LongLow, LongHigh, Altitude, UserTag);
    rec.ItemId = FSystemData.HighestID;
    // The block goes out before the summary record, so the record written carries the block's
    // final offset, count and, for polygons, the box.
    WriteBlock("AddData", rec, Polygon, ClosedLine, MInfo, PBLOBData, SizeOfBLOBData, BLOBFromFile);
    // Record number FNumSumItems places the new record right after the last whole one.
    WriteSummaryRecord(FNumSumItems, rec);

    ++FNumSumItems;
    FSumData.push_back(rec);
    FBoxesStale = true;
    // Zero-based record number, the form the index entries hold.
    const int32_t i = FNumSumItems - 1;
    if (FLazyWrite) {
        // Appended unordered; put in order once, before the next lookup or
        // save, so that a bulk load costs O(N log N) instead of O(N^2).
        FIx0ItemId.push_back(TIxItemIDRec{rec.ItemId, i});
        for (int k = 1; k <= 4; ++k)
            LLIndex(k).push_back(TIxLLRec{LLKey(k, rec), i});
        FIxUnsaved = true;
    } else {
        // Entries still unordered are put in order first. Each index then gets one empty slot,
        // which InsertIntoIndex fills at the new record's place.
        SortPendingIndexEntries();
        FIx0ItemId.emplace_back();
        for (int k = 1; k <= 4; ++k)
            LLIndex(k).emplace_back();
        InsertIntoIndex(FNumSumItems, rec);
        // All entries are in order now, so none are left pending.
        FIxSorted = FIx0ItemId.size();
        SaveIndexes();
    }
    Progress(100);
    // The one-based record number of the new item, the numbering DBEntry uses everywhere.
    return FNumSumItems;
}

void TGeoDB::ReplaceData(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon,
                         bool ClosedLine, TgdbItem ItemKind, uint8_t ClassNumber, TDateTime Date,
                         int32_t StateFlag, float LatLow, float LatHigh, float LongLow,
                         float LongHigh, float Altitude, int32_t UserTag, const TMetaInfo& MInfo,
                         const void* PBLOBData, int32_t SizeOfBLOBData, bool BLOBFromFile) {
    if (!IsOpen())
        return;
    RefuseReadOnly("ReplaceData");
    // DBEntry is one-based; a number out of range returns without any change.
    if (DBEntry < 1 || DBEntry > FNumSumItems)
        return;
    CheckBlobArgs(Msg("ReplaceData", "invalid BLOB data."), ItemKind, BLOBFromFile, PBLOBData,
                  SizeOfBLOBData);
    Progress(0);
    const auto r = static_cast<std::size_t>(DBEntry - 1);
    TgdbData rec = BuildRecord(Name, ItemKind, ClassNumber, Date, StateFlag, LatLow, LatHigh,
                               LongLow, LongHigh, Altitude, UserTag);
    // A replacement keeps its item identifier; all its index entries are still removed and
    // reinserted below, since the box may have moved.
    rec.ItemId = FSumData[r].ItemId;
    WriteBlock("ReplaceData", rec, Polygon, ClosedLine, MInfo, PBLOBData, SizeOfBLOBData,
               BLOBFromFile);
    WriteSummaryRecord(DBEntry - 1, rec);
    FSumData[r] = rec;
    FBoxesStale = true;
    SortPendingIndexEntries();
    RemoveIndexEntries(DBEntry);
    InsertIntoIndex(DBEntry, rec);
    if (FLazyWrite)
        FIxUnsaved = true;
    else
        SaveIndexes();
    Progress(100);
}

// ---------------------------------------------------------------------------
// Typed operations

namespace {
// Empty arguments for the typed operations, which pass neither points nor meta data.
const TgdbPolygon NoPoints;
const TMetaInfo NoMeta;
} // namespace

int32_t TGeoDB::AddBorder(const TgdbName& Name, const TgdbPolygon& Polygon, bool ClosedLine,
                          TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh,
                          float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber,
                          int32_t UserTag) {
    // Only borders and cities let the caller choose ClosedLine; lakes are always closed, and
    // rivers, roads and routes always open.
    return AddData(Name, Polygon, ClosedLine, gitBorder, ClassNumber, Date, StateFlag, LatLow,
                   LatHigh, LongLow, LongHigh, Altitude, UserTag, NoMeta, nullptr, 0, false);
}

int32_t TGeoDB::AddCity(const TgdbName& Name, const TgdbPolygon& Polygon, bool ClosedLine,
                        TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh,
                        float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber,
                        int32_t UserTag) {
    return AddData(Name, Polygon, ClosedLine, gitCity, ClassNumber, Date, StateFlag, LatLow,
                   LatHigh, LongLow, LongHigh, Altitude, UserTag, NoMeta, nullptr, 0, false);
}

int32_t TGeoDB::AddLake(const TgdbName& Name, const TgdbPolygon& Polygon, TDateTime Date,
                        int32_t StateFlag, float LatLow, float LatHigh, float LongLow,
                        float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag) {
    return AddData(Name, Polygon, true, gitLake, ClassNumber, Date, StateFlag, LatLow, LatHigh,
                   LongLow, LongHigh, Altitude, UserTag, NoMeta, nullptr, 0, false);
}

int32_t TGeoDB::AddRiver(const TgdbName& Name, const TgdbPolygon& Polygon, TDateTime Date,
                         int32_t StateFlag, float LatLow, float LatHigh, float LongLow,
                         float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag) {
    return AddData(Name, Polygon, false, gitRiver, ClassNumber, Date, StateFlag, LatLow, LatHigh,
                   LongLow, LongHigh, Altitude, UserTag, NoMeta, nullptr, 0, false);
}

int32_t TGeoDB::AddRoad(const TgdbName& Name, const TgdbPolygon& Polygon, TDateTime Date,
                        int32_t StateFlag, float LatLow, float LatHigh, float LongLow,
                        float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag) {
    return AddData(Name, Polygon, false, gitRoad, ClassNumber, Date, StateFlag, LatLow, LatHigh,
                   LongLow, LongHigh, Altitude, UserTag, NoMeta, nullptr, 0, false);
}

int32_t TGeoDB::AddRoute(const TgdbName& Name, const TgdbPolygon& Polygon, TDateTime Date,
                         int32_t StateFlag, float LatLow, float LatHigh, float LongLow,
                         float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag) {
    return AddData(Name, Polygon, false, gitRoute, ClassNumber, Date, StateFlag, LatLow, LatHigh,
                   LongLow, LongHigh, Altitude, UserTag, NoMeta, nullptr, 0, false);
}

int32_t TGeoDB::AddTown(const TgdbName& Name, TDateTime Date, int32_t StateFlag,
                        const TSCoords& Location, float Altitude, uint8_t ClassNumber,
                        int32_t UserTag) {
    // A town is a single point: its location fills both edges in each direction, giving a box of
    // zero size.
    return AddData(Name, NoPoints, false, gitTown, ClassNumber, Date, StateFlag, Location.Latit,
                   Location.Latit, Location.Longit, Location.Longit, Altitude, UserTag, NoMeta,
                   nullptr, 0, false);
}

void TGeoDB::ReplaceBorder(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon,
                           bool ClosedLine, TDateTime Date, int32_t StateFlag, float LatLow,
                           float LatHigh, float LongLow, float LongHigh, float Altitude,
                           uint8_t ClassNumber, int32_t UserTag) {
    ReplaceData(DBEntry, Name, Polygon, ClosedLine, gitBorder, ClassNumber, Date, StateFlag, LatLow,
                LatHigh, LongLow, LongHigh, Altitude, UserTag, NoMeta, nullptr, 0, false);
}

void TGeoDB::ReplaceCity(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon,
                         bool ClosedLine, TDateTime Date, int32_t StateFlag, float LatLow,
                         float LatHigh, float LongLow, float LongHigh, float Altitude,
                         uint8_t ClassNumber, int32_t UserTag) {
    ReplaceData(DBEntry, Name, Polygon, ClosedLine, gitCity, ClassNumber, Date, StateFlag, LatLow,
                LatHigh, LongLow, LongHigh, Altitude, UserTag, NoMeta, nullptr, 0, false);
}

void TGeoDB::ReplaceLake(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon,
                         TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh,
                         float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber,
                         int32_t UserTag) {
    ReplaceData(DBEntry, Name, Polygon, true, gitLake, ClassNumber, Date, StateFlag, LatLow,
                LatHigh, LongLow, LongHigh, Altitude, UserTag, NoMeta, nullptr, 0, false);
}

void TGeoDB::ReplaceRiver(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon,
                          TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh,
                          float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber,
                          int32_t UserTag) {
    ReplaceData(DBEntry, Name, Polygon, false, gitRiver, ClassNumber, Date, StateFlag, LatLow,
                LatHigh, LongLow, LongHigh, Altitude, UserTag, NoMeta, nullptr, 0, false);
}

void TGeoDB::ReplaceRoad(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon,
                         TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh,
                         float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber,
                         int32_t UserTag) {
    ReplaceData(DBEntry, Name, Polygon, false, gitRoad, ClassNumber, Date, StateFlag, LatLow,
                LatHigh, LongLow, LongHigh, Altitude, UserTag, NoMeta, nullptr, 0, false);
}

void TGeoDB::ReplaceRoute(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon,
                          TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh,
                          float LongLow, float LongHigh, float Altitude, uint8_t ClassNumber,
                          int32_t UserTag) {
    ReplaceData(DBEntry, Name, Polygon, false, gitRoute, ClassNumber, Date, StateFlag, LatLow,
                LatHigh, LongLow, LongHigh, Altitude, UserTag, NoMeta, nullptr, 0, false);
}

void TGeoDB::ReplaceTown(int32_t DBEntry, const TgdbName& Name, TDateTime Date, int32_t StateFlag,
                         const TSCoords& Location, float Altitude, uint8_t ClassNumber,
                         int32_t UserTag) {
    ReplaceData(DBEntry, Name, NoPoints, false, gitTown, ClassNumber, Date, StateFlag,
                Location.Latit, Location.Latit, Location.Longit, Location.Longit, Altitude, UserTag,
                NoMeta, nullptr, 0, false);
}

// ---------------------------------------------------------------------------
// Deleting and reading

void TGeoDB::DeleteData(int32_t DbEntry) {
    if (FNameGDS.empty())
        return;
    RefuseReadOnly("DeleteData");
    if (DbEntry < 1 || DbEntry > FNumSumItems)
        return;
    const int32_t last = FNumSumItems - 1;
    {
        TFileStream f(FNameGDS, fmOpenReadWrite);
        // Deletion moves the last record into the freed slot and shortens the file by one record,
        // so records stay contiguous. Deleting record 3 of 10 moves record 10 into place 3.
        if (DbEntry - 1 != last) {
            uint8_t buf[SumRecSize];
            EncodeData(FSumData[static_cast<std::size_t>(last)], buf);
            f.SetPosition(static_cast<int64_t>(DbEntry - 1) * SumRecSize);
            f.WriteBuffer(buf, SumRecSize);
            // The moved copy must be on the disk before the original is cut off.
            if (!FLazyWrite)
                f.FlushToDisk();
        }
        // Cutting the file drops the old copy of the last record, or the deleted record itself
        // when it was the last.
        f.SetSize(static_cast<int64_t>(last) * SumRecSize);
    }
    // The cache mirrors the file: the last record moves into the freed slot, and pop_back below
    // drops the old copy.
    FSumData[static_cast<std::size_t>(DbEntry - 1)] = FSumData[static_cast<std::size_t>(last)];
    FBoxesStale = true;

    SortPendingIndexEntries();
    // The deleted record's entries go first; the moved record's entries still name the old last
    // position until renumber changes them.
    RemoveIndexEntries(DbEntry);
    // Changes the first entry naming the old last record to its new place, looking only at the
    // first FNumSumItems entries.
    auto renumber = [&](auto& Ix) {
        const std::size_t m = std::min(static_cast<std::size_t>(FNumSumItems), Ix.size());
        for (std::size_t p = 0; p < m; ++p)
            if (Ix[p].index == last) {
                Ix[p].index = DbEntry - 1;
                break;
            }
    };
    renumber(FIx0ItemId);
    for (int k = 1; k <= 4; ++k)
        renumber(LLIndex(k));

    --FNumSumItems;
    FSumData.pop_back();
    const auto n = static_cast<std::size_t>(FNumSumItems);
    FIx0ItemId.resize(n);
    for (int k = 1; k <= 4; ++k)
        LLIndex(k).resize(n);
    FIxSorted = n;
    if (FLazyWrite)
        FIxUnsaved = true;
    else
        SaveIndexes();
}

// Returns the cached record only when the number is in range and the kind matches: a BLOB when
// Blob is set, otherwise a polygon kind.
const TgdbData* TGeoDB::BlockRecord(int32_t DBEntry, bool Blob) const noexcept {
    if (DBEntry < 1 || DBEntry > FNumSumItems)
        return nullptr;
    const TgdbData& rec = FSumData[static_cast<std::size_t>(DBEntry - 1)];
    return (Blob ? rec.ItemKind == gitBLOB : IsPolygonKind(rec.ItemKind)) ? &rec : nullptr;
}

bool TGeoDB::RetrievePolygon(int32_t DBEntry, TgdbPolygon& Polygon) {
    if (!IsOpen())
        return false;
    Progress(0);
    bool result = false;
    {
        TFileStream f(FNameGDD, fmOpenRead);
        const TgdbData* rec = BlockRecord(std::max(DBEntry, 1), false);
        // The whole block must lie inside the data file's current length before the point array is
        // allocated or anything is read.
        if (rec != nullptr && BlockHeld(*rec, f.Size())) {
            const int64_t n = rec->NumPoints;
            // Progress every step points: 250 points give step 3 and about 83 reports, while fewer
            // than 100 points report each one.
            const int64_t step = n / 100 + 1;
            TgdbPolygon poly(static_cast<std::size_t>(n));
            result = ReadBlock(
                f, rec->BlobOffset, n * PointSize,
                [&](const uint8_t* Bytes, int64_t Count, int64_t Done) {
                    // Done counts bytes through this slice, so with 16384-byte slices the second
                    // slice holds points 2048 to 4095.
                    const int64_t first = (Done - Count) / PointSize;
                    for (int64_t i = first; i < Done / PointSize; ++i) {
                        const uint8_t* p = Bytes + (i - first) * PointSize;
                        poly[static_cast<std::size_t>(i)] = TSCoords{GetF32(p), GetF32(p + 4)};
                        if ((i + 1) % step == 0)
                            Progress(
                                Rnd(static_cast<double>(i + 1) * 100.0 / static_cast<double>(n)));
                    }
                });
            // Polygon changes only after the whole block was read; a file cut short leaves it
            // untouched and returns false.
            if (result)
                Polygon = std::move(poly);
        }
    }
    Progress(100);
    return result;
}

// Only descriptive fields change; kind, identifier, box and block stay, so no index or data block
// needs rewriting.
bool TGeoDB::UpdateBasicData(int32_t DbEntry, const TgdbData& GdbData) {
    if (!IsOpen())
        return false;
    RefuseReadOnly("UpdateBasicData");
    if (DbEntry < 1 || DbEntry > FNumSumItems)
        return false;
    TgdbData rec = FSumData[static_cast<std::size_t>(DbEntry - 1)];
    rec.Name = GdbData.Name;
    rec.Date = GdbData.Date;
    rec.StateFlag = GdbData.StateFlag;
    rec.Altitude = GdbData.Altitude;
    rec.ClassFlag = GdbData.ClassFlag;
    rec.Tag = GdbData.Tag;
    // The file record is written before the cache, so a failed write leaves the cache matching the
    // file.
    WriteSummaryRecord(DbEntry - 1, rec);
    FSumData[static_cast<std::size_t>(DbEntry - 1)] = rec;
    return true;
}

} // namespace cartaris
