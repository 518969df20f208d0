// The geographic database: named items (borders, towns, cities, lakes,
// rivers, roads, routes, BLOBs) with polygons, bounding boxes and meta
// information, kept in seven files that share one base path, and searched
// through five sorted indexes held in memory.
//
// Files of the base path B (all little-endian, no signatures):
//   B.nrvgds  summary file, one 120-byte TgdbData per entry
//   B.nrvgdd  data file: the 260-byte TgdbSystemData, then appended blocks
//             (polygon points, or a 1024-byte TMetaInfo and the BLOB bytes)
//   B.nrvgi0  item-identifier index, B.nrvgi1..4 the edge indexes
//             (southern, northern, western, eastern), 8 bytes per entry
//
// Write order. Every change reaches the files in an order that leaves a
// database which opens, whatever moment the writing process dies at:
//   1. adding: the header with the advanced HighestID; the item's block,
//      appended to the data file and flushed to the disk; then the summary
//      record; then the five indexes;
//   2. replacing: the new block, appended and flushed; the record, overwritten
//      in place; then the indexes;
//   3. deleting: the last record written over the deleted one and flushed;
//      the summary file cut by one record; then the indexes.
// Index files are never rewritten in place: each is written to B.nrvgiK.tmp
// and renamed over the old one. So a record never refers to bytes that are
// not yet written, and a dead writer leaves at worst: an unreferenced tail in
// the data file (harmless), a partial record at the end of the summary file,
// a doubled last record (a delete cut short), or indexes that lag behind.
// Opening repairs those: it drops the partial record and the doubled record,
// raises HighestID to the largest identifier in use, and checks every index
// entry against the records (count, permutation, order, key), rebuilding the
// indexes that disagree. CheckGeoDB (Nrv_gdbcheck.h) reports what is broken
// without opening, so without repairing anything. The flushes make the order
// hold against a power failure as well; while lazy writing is on they are
// left out (the order still protects against a killed process) and made at
// the moments the indexes are saved.
//
// What repairs never do. Opening discards only what it can account for: the
// bytes of a record cut short, a record that is an exact copy of another,
// and index entries (the indexes are derived from the records). It never
// cuts or rewrites the blocks of the data file. TGeoDB::Repairs tells what
// an opening mended, naming every item it dropped.
//
// Garbage collection writes a new data file and a new summary file beside the
// old ones (B.nrvgdd.gctmp, B.nrvgds.gctmp), renames the new summary file to
// B.nrvgds.gcok (the commit), then renames both into place. Opening finishes
// a collection that reached the commit and discards one that did not. When
// the old files are to be kept, they go into the folder B.gc-backup.tmp
// (prepared with copies of the index files before the commit, the old data
// and summary files moved in after it), which is then renamed to the first
// free name of B.gc-backup, B.gc-backup-2, B.gc-backup-3, ...: a database of
// its own, as it was before the collection.
//
// One writer at a time. An opening for writing (the default) takes an
// advisory lock, flock on the file B.nrvglock, and holds it until the
// database is closed; the lock file is removed then. A second writer, in
// this process or another, is refused. Readers (SetReadOnly) take no lock.
#pragma once

#include "Nrv_gdbcheck.h"
#include "Nrv_nrvbase.h"
#include "Plt_classes.h"
#include "Plt_export.h"
#include "Plt_rtl.h"
#include "Plt_streams.h"
#include "Plt_types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cartaris {

namespace gdbfile {
class TWriteLock;
}

/// Kind and storage class of an item. Polygon kinds own a list of points in
/// the data file, gitTown owns nothing there, gitBLOB owns a meta-information
/// block and its bytes; gitUndefined and larger values own nothing.
enum TgdbItem : uint8_t {
    gitBorder = 0,
    gitTown = 1,
    gitCity = 2,
    gitLake = 3,
    gitRiver = 4,
    gitRoad = 5,
    gitRoute = 6,
    gitBLOB = 7,
    gitUndefined = 8,
};

/// One value per string of TMetaInfo, in field order.
enum TMetaItem : uint8_t {
    miKwd = 0,
    miCaption = 1,
    miFilePath = 2,
    miDescriptor = 3,
    miComment = 4
};

/// Display names of the item kinds, indexed by TgdbItem.
inline constexpr std::array<std::string_view, 9> GDB_ITEMNAMES = {
    "Border", "Town", "City", "Lake", "River", "Road", "Route", "BLOB", "Undefined"};

/// A point: degrees, latitude north positive, longitude east positive.
struct TSCoords {
    float Latit = 0;
    float Longit = 0;
    friend bool operator==(const TSCoords&, const TSCoords&) = default;
};

using TgdbPolygon = std::vector<TSCoords>;

/// Item name, at most 59 single-byte characters.
using TgdbName = TShortString<59>;

/// The summary record of one item (120 bytes in the summary file).
struct TgdbData {
    int32_t ItemId = 0; ///< unique, assigned from HighestID, kept when replaced
    TgdbName Name;      ///< stored with the unused characters as spaces
    float Altitude = 0; ///< as given by the caller
    uint8_t ClassFlag = 0;
    int32_t Tag = 0;
    int32_t BlobOffset = -1; ///< offset of the item's block in the data file; -1: none
    TDateTime Date = 0;      ///< a BLOB read from a file: that file's modification time
    int32_t StateFlag = 0;
    float LatLow = 0; ///< bounding box, degrees
    float LatHigh = 0;
    float LongLow = 0;
    float LongHigh = 0;
    TgdbItem ItemKind = gitUndefined;
    /// The count of the record's block, the same four bytes in the summary
    /// file under two names: the number of points of a polygon kind, the
    /// number of data bytes of a BLOB (Size); 0 for the other kinds.
    int32_t NumPoints = 0;
    bool Closed = false; ///< polygon kinds: the line closes on itself

    /// The count under its BLOB name.
    int32_t Size() const noexcept { return NumPoints; }
    void SetSize(int32_t Value) noexcept { NumPoints = Value; }
};

/// Field-wise equality (reals by value), for hosts and tests.
CARTARIS_API bool operator==(const TgdbData& a, const TgdbData& b) noexcept;

/// The database header (the first 260 bytes of the data file).
struct TgdbSystemData {
    int32_t HighestID = 0; ///< last identifier handed out
    int32_t DBVersion = 4;
    TShortString<63> Description; ///< at most 60 characters are ever written
    int32_t Revision = 0;
    std::array<uint8_t, 184> Reserved{}; ///< carried unchanged
    friend bool operator==(const TgdbSystemData&, const TgdbSystemData&) = default;
};

/// The meta information stored in front of a BLOB's bytes (1024 bytes).
struct TMetaInfo {
    TShortString<255> Keywords;
    TShortString<127> Caption;
    TShortString<127> FilePath; ///< set by the file-based BLOB operations
    TShortString<255> Descriptor;
    TShortString<255> Comment;
    friend bool operator==(const TMetaInfo&, const TMetaInfo&) = default;
};

/// Entry of the item-identifier index. In the files and the tables `index` is
/// the zero-based record number; the accessors return the entry number.
struct TIxItemIDRec {
    int32_t ItemID = 0;
    int32_t index = 0;
    friend bool operator==(const TIxItemIDRec&, const TIxItemIDRec&) = default;
};

/// Entry of an edge index (see TIxItemIDRec for `index`).
struct TIxLLRec {
    float LLValue = 0;
    int32_t index = 0;
    friend bool operator==(const TIxLLRec&, const TIxLLRec&) = default;
};

using TIxItemIDRecArray = std::vector<TIxItemIDRec>;
using TIxLLRecArray = std::vector<TIxLLRec>;

/// A position with height, for hosts; no operation uses it.
struct TPositionData {
    double Latit = 0;
    double Longit = 0;
    double Height = 0;
};

/// Errors of the database unit; the message begins with the component's name
/// and the operation ("Component \"DB\": AddData: cannot open database.").
class CARTARIS_API ENRVGeoDBError : public ENRVError {
public:
    using ENRVError::ENRVError;
};

// ---------------------------------------------------------------------------
// Free functions of the unit.

/// Whether the kind owns a list of points in the data file: gitBorder,
/// gitCity, gitLake, gitRiver, gitRoad, gitRoute.
CARTARIS_API bool IsPolygonKind(TgdbItem Kind) noexcept;

/// Bytes of the record's block in the data file: 8 per point for a polygon
/// kind, 1024 + Size for a BLOB; 0 for the kinds that own no block, -1 when
/// the count is negative.
CARTARIS_API int64_t BlockLength(const TgdbData& Rec) noexcept;

/// Whether the block of a polygon or BLOB record lies wholly inside a data
/// file of DataSize bytes, after its header. False for the kinds that own no
/// block and for a negative count.
CARTARIS_API bool BlockHeld(const TgdbData& Rec, int64_t DataSize) noexcept;

/// Empties a record: blank name (59 spaces), ItemId, ClassFlag, Tag,
/// StateFlag, the box and Altitude 0, BlobOffset -1, ItemKind gitUndefined,
/// Closed false, Date now (local time). NumPoints/Size is kept.
CARTARIS_API void ClearGdbData(TgdbData& GdbData);

/// Empties the five strings of a meta information.
CARTARIS_API void ClearMetaInfo(TMetaInfo& MetaInfo);

/// The location of a town: (LatLow, LongLow).
CARTARIS_API TSCoords ExtractLocation(const TgdbData& GdbData);

/// A latitude limited to -90..90 as DegreeToStr text of its absolute value,
/// followed by " S" (negative) or " N".
CARTARIS_API std::string GeoLatitude(double Latit, TDegreeFormat Format, int32_t Decimals);

/// A longitude limited to -180..180, followed by " W" (negative) or " E".
CARTARIS_API std::string GeoLongitude(double Longit, TDegreeFormat Format, int32_t Decimals);

/// Whether a name matches a pattern, both in the single-byte code page (as
/// TgdbName::bytes() holds them), ignoring case as SearchData does: '*'
/// stands for any run of characters and '?' for any one character, anywhere
/// in the pattern. For hosts that search names more freely than SearchData.
CARTARIS_API bool GdbNameMatches(std::string_view Pattern, std::string_view Name) noexcept;

/// The header of the database named DBName (any extension is removed), read
/// from its data file without opening the database. Throws EInOutError when
/// the data file cannot be read or is shorter than the 260-byte header.
CARTARIS_API TgdbSystemData ReadSystemInformation(const std::string& DBName);

// ---------------------------------------------------------------------------

/// Copies the files Files of the database at base path Base (those that
/// exist; any extension of Base is removed) into a new folder beside it,
/// under their own names, each flushed to the disk: Base + Tag, or the first
/// free one of Base + Tag + "-2", "-3", ... Returns the folder's path.
/// Throws EInOutError (the folder and the copies made so far are removed).
CARTARIS_API std::string KeepGeoDBCopies(const std::string& Base, std::string_view Tag,
                                         const std::vector<TgdbFile>& Files);

// ---------------------------------------------------------------------------

/// The database component. One database at a time is open; the summary
/// records and the five indexes live in memory, and every change is written
/// through to the files at once (the index files only later while lazy
/// writing is on). No file stays open between calls, but the lock file of a
/// database open for writing (see the file comment). File-system failures
/// surface as EInOutError. Entry numbers are 1-based positions in the
/// summary file; they change when an item is deleted, item identifiers never.
/// Not safe for concurrent use within one process. Besides the messages named
/// below, the writers raise ENRVGeoDBError with "<operation>: no item
/// identifier left.", "data file too large." or "polygon too large." when an
/// identifier or a block offset would no longer fit its 32-bit field; no
/// record is added or changed then. On a database opened for reading only,
/// every operation that would write (the Add, Replace and Update operations,
/// DeleteData, SetDescription, SetRevision, RecalcIndexes,
/// GarbageCollection) raises ENRVGeoDBError "<operation>: database is opened
/// for reading only." instead.
class CARTARIS_API TGeoDB : public TComponent {
public:
    explicit TGeoDB(TComponent* AOwner);
    /// Saves pending indexes (failures are swallowed: a destructor cannot
    /// report them, and the next opening rebuilds the indexes anyway).
    ~TGeoDB() override;

    // -- Properties ---------------------------------------------------------

    /// The base path of the open database (the name given, without its
    /// extension); empty when none is open.
    std::string DBName() const;
    /// Opens the database of this base path, creating missing files; checks
    /// it and repairs what a dead writer may have left (see the file comment).
    /// Files that exist but cannot be read are reported, never recreated.
    /// Repairs that cannot be written back (read-only storage) are kept in
    /// memory only; the next opening makes them again.
    /// The empty string closes. While lazy writing is on, the indexes of the
    /// database that was open are saved first. Throws EInOutError, and
    /// ENRVGeoDBError "SetDBName: database is in use by another process."
    /// when opening for writing while another writer (another process, or
    /// another TGeoDB) has the database open; after a failed opening no
    /// database is open.
    void SetDBName(const std::string& Value);

    bool ReadOnly() const noexcept { return FReadOnly; }
    /// Whether the next opening is for reading only (default false): it takes
    /// no lock, so it works while a writer has the database open (whose later
    /// changes it does not see), and it writes nothing: missing index files
    /// are built in memory, repairs are made in memory only, a garbage
    /// collection that reached its commit is read from its new files. A
    /// missing summary or data file is an EInOutError then. The database open
    /// now keeps the mode it was opened in.
    void SetReadOnly(bool Value) noexcept { FReadOnly = Value; }

    /// What the opening of the database open now mended, one line each:
    /// every item dropped ("dropped entry 9 (id 9): a partial record of 50
    /// bytes at the end of the summary file", "dropped id 17: index file 0
    /// names it (entry 17), no record holds it"), every index file rebuilt
    /// ("rebuilt index file B.nrvgi3"), the header completed or its
    /// HighestID raised, a missing summary or data file created beside
    /// existing files. Empty when it opened sound, and when no database is
    /// open.
    const std::vector<std::string>& Repairs() const noexcept { return FRepairs; }

    bool LazyWrite() const noexcept { return FLazyWrite; }
    /// Switching it off saves the indexes. While on, the index files are
    /// written only when it is switched off, by GarbageCollection, and on
    /// closing or destruction;
    /// additions then cost O(log N) each (the indexes are put in order once,
    /// before the next lookup or save).
    void SetLazyWrite(bool Value);

    int32_t NumEntries() const noexcept { return FNumSumItems; }

    /// Progress in percent, with this component as sender; called only when
    /// set and OnPercDoneEnabled() is true.
    TOnPercentDoneEvent OnPercentDone;
    bool OnPercDoneEnabled() const noexcept { return FOnPercDoneEnabled; }
    void SetOnPercDoneEnabled(bool Value) noexcept { FOnPercDoneEnabled = Value; }

    std::string Description() const { return FSystemData.Description.str(); }
    /// Keeps the first 60 characters and rewrites the header; dropped when no
    /// database is open. Throws ENRVGeoDBError when the header cannot be
    /// written (the value stays in memory).
    void SetDescription(const std::string& Value);
    int32_t Revision() const noexcept { return FSystemData.Revision; }
    /// As SetDescription.
    void SetRevision(int32_t Value);
    /// The header's format version: 4 for databases made here; another value
    /// is reported as it stands.
    int32_t DBVersion() const noexcept { return FSystemData.DBVersion; }

    /// Copy of entry ix (1..NumEntries; smaller ix read entry 1, larger the
    /// last). With no entries: a record with ItemId 0 and ItemKind gitUndefined.
    TgdbData Data(int32_t ix) const;
    /// The ix-th entry (clamped as Data) of an index in ascending key order,
    /// `index` holding the entry number. With no entries: {0, 0}.
    TIxItemIDRec IxItemID(int32_t ix) const;
    TIxLLRec IxLatLow(int32_t ix) const;
    TIxLLRec IxLatHigh(int32_t ix) const;
    TIxLLRec IxLongLow(int32_t ix) const;
    TIxLLRec IxLongHigh(int32_t ix) const;

    // -- Lookups ------------------------------------------------------------

    /// 1-based position in the index at which the value would be inserted:
    /// 1 for an empty index, NumEntries + 1 above all keys; with equal keys,
    /// the equal entry the bisection meets first. Edge keys are compared as
    /// doubles; NaN keys sort above all numbers.
    int32_t GetClosestItemIDIx(int32_t ItemID) const;
    int32_t GetClosestLatLowIx(double Latit) const;
    int32_t GetClosestLatHighIx(double Latit) const;
    int32_t GetClosestLongLowIx(double Longit) const;
    int32_t GetClosestLongHighIx(double Longit) const;
    /// Entry number of the item with this identifier; 0 when there is none.
    int32_t SearchForItemID(int32_t ItemID) const;

    /// The entries whose bounding box meets the box LatLo..LatHi,
    /// LongLo..LongHi (degrees, edges included): with Within false every box
    /// that intersects it (touching counts), with Within true every box that
    /// lies wholly inside it. LongLo > LongHi is a box across the 180th
    /// meridian (LongLo..180 and -180..LongHi); each entry is reported once.
    /// Entries whose own box is inverted (a polygon without points) or holds
    /// NaN are never found; an inverted latitude range or a NaN edge of the
    /// query finds nothing. Entries receives the 1-based entry numbers in no
    /// defined order (its earlier content is dropped); returns their count.
    /// The first search after a change builds a compact copy of the boxes in
    /// O(N); each search then costs O(log N) plus a sequential scan of the
    /// narrower of its latitude and longitude bands.
    int32_t FindInBox(double LatLo, double LatHi, double LongLo, double LongHi,
                      std::vector<int32_t>& Entries, bool Within = false) const;

    /// The first entry from StartSearchAt (values below 1 start at 1) whose
    /// name matches Name, ignoring case (Windows-1252 letters); a trailing
    /// '*' in Name matches any rest, elsewhere it is an ordinary character.
    /// ItemType gitUndefined (or larger) admits every kind, ClassNumber 0
    /// every class. Returns 0 when none matches. Call again with the result
    /// + 1 to walk all matches.
    int32_t SearchData(const TgdbName& Name, TgdbItem ItemType, int32_t StartSearchAt,
                       uint8_t ClassNumber) const;
    /// As above for any kind and class, from entry 1.
    int32_t SearchData(const TgdbName& Name) const;

    // -- Items --------------------------------------------------------------

    /// Adds a polygon item; the box is computed from the points (the given
    /// edges are ignored; no points give the box 90, -90, 180, -180).
    /// Reports progress 0, per point, 100. Returns the new entry number, -1
    /// when no database is open. Throws ENRVGeoDBError ("AddData: cannot open
    /// database.") when the header cannot be rewritten, EInOutError when
    /// another file cannot be written.
    int32_t AddBorder(const TgdbName& Name, const TgdbPolygon& Polygon, bool ClosedLine,
                      TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh, float LongLow,
                      float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag);
    int32_t AddCity(const TgdbName& Name, const TgdbPolygon& Polygon, bool ClosedLine,
                    TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh, float LongLow,
                    float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag);
    /// Stores Closed true.
    int32_t AddLake(const TgdbName& Name, const TgdbPolygon& Polygon, TDateTime Date,
                    int32_t StateFlag, float LatLow, float LatHigh, float LongLow, float LongHigh,
                    float Altitude, uint8_t ClassNumber, int32_t UserTag);
    /// AddRiver, AddRoad, AddRoute store Closed false.
    int32_t AddRiver(const TgdbName& Name, const TgdbPolygon& Polygon, TDateTime Date,
                     int32_t StateFlag, float LatLow, float LatHigh, float LongLow, float LongHigh,
                     float Altitude, uint8_t ClassNumber, int32_t UserTag);
    int32_t AddRoad(const TgdbName& Name, const TgdbPolygon& Polygon, TDateTime Date,
                    int32_t StateFlag, float LatLow, float LatHigh, float LongLow, float LongHigh,
                    float Altitude, uint8_t ClassNumber, int32_t UserTag);
    int32_t AddRoute(const TgdbName& Name, const TgdbPolygon& Polygon, TDateTime Date,
                     int32_t StateFlag, float LatLow, float LatHigh, float LongLow, float LongHigh,
                     float Altitude, uint8_t ClassNumber, int32_t UserTag);
    /// A town is a point: its box is the location on all four edges.
    int32_t AddTown(const TgdbName& Name, TDateTime Date, int32_t StateFlag,
                    const TSCoords& Location, float Altitude, uint8_t ClassNumber, int32_t UserTag);

    /// Replace entry DBEntry (1..NumEntries; otherwise, or with no database
    /// open, nothing happens), keeping its ItemId. The kind may change; a new
    /// block is appended, the old one stays unreferenced.
    void ReplaceBorder(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon,
                       bool ClosedLine, TDateTime Date, int32_t StateFlag, float LatLow,
                       float LatHigh, float LongLow, float LongHigh, float Altitude,
                       uint8_t ClassNumber, int32_t UserTag);
    void ReplaceCity(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon,
                     bool ClosedLine, TDateTime Date, int32_t StateFlag, float LatLow,
                     float LatHigh, float LongLow, float LongHigh, float Altitude,
                     uint8_t ClassNumber, int32_t UserTag);
    void ReplaceLake(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon,
                     TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh, float LongLow,
                     float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag);
    void ReplaceRiver(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon,
                      TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh, float LongLow,
                      float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag);
    void ReplaceRoad(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon,
                     TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh, float LongLow,
                     float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag);
    void ReplaceRoute(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon,
                      TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh, float LongLow,
                      float LongHigh, float Altitude, uint8_t ClassNumber, int32_t UserTag);
    void ReplaceTown(int32_t DBEntry, const TgdbName& Name, TDateTime Date, int32_t StateFlag,
                     const TSCoords& Location, float Altitude, uint8_t ClassNumber,
                     int32_t UserTag);

    /// Removes entry DbEntry; the last entry takes its number. Its block stays
    /// in the data file. Out of range or no database open: nothing.
    void DeleteData(int32_t DbEntry);

    /// The points of a polygon entry (DBEntry below 1 reads entry 1). False,
    /// Polygon unchanged, for another kind, an entry beyond NumEntries, a
    /// negative BlobOffset or a block the data file does not hold whole.
    /// Progress 0, every NumPoints/100 + 1 points, then 100.
    [[nodiscard]] bool RetrievePolygon(int32_t DBEntry, TgdbPolygon& Polygon);

    /// Replaces Name, Date, StateFlag, Altitude, ClassFlag and Tag of entry
    /// DbEntry with those of GdbData; identifier, kind, box, block and point
    /// count stay, so the indexes stay right. The record is rewritten in
    /// place. False when out of range or no database is open.
    bool UpdateBasicData(int32_t DbEntry, const TgdbData& GdbData);

    // -- BLOBs --------------------------------------------------------------
    // The nine parameters Date .. UserTag are stored as given (the box is not
    // computed). File-based forms take Date and Size from the file, store the
    // path cut to 127 characters as FilePath and report progress per 16384
    // bytes read; throw EInOutError when the file cannot be opened (the meta
    // block has been appended by then, no record is added or changed) and
    // ENRVGeoDBError when it holds 2 GiB or more. Memory forms throw
    // ENRVGeoDBError for a negative size or a null pointer with a positive
    // size, before anything is written.

    /// The bytes of FileName, named by its file-name part.
    int32_t AddBLOB(const std::string& FileName, TDateTime Date, int32_t StateFlag, float LatLow,
                    float LatHigh, float LongLow, float LongHigh, float Altitude,
                    uint8_t ClassNumber, int32_t UserTag, const TMetaInfo& MInfo);
    /// The bytes of FileName, named by the file-name part of FNameInDB.
    int32_t AddBLOB(const std::string& FileName, const std::string& FNameInDB, TDateTime Date,
                    int32_t StateFlag, float LatLow, float LatHigh, float LongLow, float LongHigh,
                    float Altitude, uint8_t ClassNumber, int32_t UserTag, const TMetaInfo& MInfo);
    /// As above, then the stored FilePath is replaced by OrgFilePath.
    int32_t AddBLOB(const std::string& FileName, const std::string& FNameInDB,
                    const std::string& OrgFilePath, TDateTime Date, int32_t StateFlag, float LatLow,
                    float LatHigh, float LongLow, float LongHigh, float Altitude,
                    uint8_t ClassNumber, int32_t UserTag, const TMetaInfo& MInfo);
    /// SizeOfBLOBData bytes from PBLOBData.
    int32_t AddBLOB(const TgdbName& Name, TDateTime Date, int32_t StateFlag, float LatLow,
                    float LatHigh, float LongLow, float LongHigh, float Altitude,
                    uint8_t ClassNumber, int32_t UserTag, const TMetaInfo& MInfo,
                    const void* PBLOBData, int32_t SizeOfBLOBData);
    /// The whole content of Data, whatever its position.
    int32_t AddBLOB(const TgdbName& Name, TDateTime Date, int32_t StateFlag, float LatLow,
                    float LatHigh, float LongLow, float LongHigh, float Altitude,
                    uint8_t ClassNumber, int32_t UserTag, const TMetaInfo& MInfo,
                    TMemoryStream& Data);

    void ReplaceBLOB(int32_t DBEntry, const std::string& FileName, TDateTime Date,
                     int32_t StateFlag, float LatLow, float LatHigh, float LongLow, float LongHigh,
                     float Altitude, uint8_t ClassNumber, int32_t UserTag, const TMetaInfo& MInfo);
    void ReplaceBLOB(int32_t DBEntry, const TgdbName& Name, TDateTime Date, int32_t StateFlag,
                     float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude,
                     uint8_t ClassNumber, int32_t UserTag, const TMetaInfo& MInfo,
                     const void* PBLOBData, int32_t SizeOfBLOBData);
    void ReplaceBLOB(int32_t DBEntry, const TgdbName& Name, TDateTime Date, int32_t StateFlag,
                     float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude,
                     uint8_t ClassNumber, int32_t UserTag, const TMetaInfo& MInfo,
                     TMemoryStream& Data);

    /// Writes the bytes of BLOB entry DBEntry (below 1: entry 1) to Filepath
    /// (created or overwritten). An empty Filepath, or one ending in '\' or
    /// '/', gets the item name reduced to 8.3 characters appended (a
    /// trailing '\' is taken as '/'). False, nothing written, when no database
    /// is open, the entry is not a BLOB or its block is not held whole by the
    /// data file. Throws ENRVGeoDBError ("RetrieveBLOB: invalid filename.")
    /// when the path stays empty.
    [[nodiscard]] bool RetrieveBLOB(int32_t DBEntry, const std::string& Filepath,
                                    TMetaInfo& MetaInfo);
    /// Copies the bytes to PBLOBData. Throws ENRVGeoDBError ("RetrieveBLOB:
    /// BLOB to be retrieved is larger than SizeOfBlobData.") when they do not
    /// fit (MetaInfo is filled, the buffer untouched).
    [[nodiscard]] bool RetrieveBLOB(int32_t DBEntry, TMetaInfo& MetaInfo, void* PBLOBData,
                                    int32_t SizeOfBLOBData);
    /// Replaces the stream's content with the bytes (its position ends after
    /// them); the stream is untouched when the result is false. Reports
    /// progress 0 both first and last.
    [[nodiscard]] bool RetrieveBLOB(int32_t DBEntry, TMetaInfo& MetaInfo,
                                    TMemoryStream& BlobStream);

    /// The meta information of BLOB entry DBEntry (1..NumEntries). False,
    /// MetaInfo unchanged, for another kind or a block not held by the file.
    [[nodiscard]] bool GetMetaInfo(int32_t DBEntry, TMetaInfo& MetaInfo);
    /// Overwrites the meta information of BLOB entry DBEntry in place (the
    /// bytes stay where they are). False when GetMetaInfo would be.
    bool UpdateMetaInfo(int32_t DBEntry, const TMetaInfo& MetaInfo);

    // -- Maintenance --------------------------------------------------------

    /// Rebuilds the five indexes from the summary records and saves them.
    /// Nothing when no database is open.
    void RecalcIndexes();
    /// GarbageCollection(true).
    void GarbageCollection();
    /// Rewrites the data file with only the blocks that records refer to (in
    /// their old order, a block shared by several records once) and updates
    /// every BlobOffset; the indexes are saved first (also while lazy writing
    /// is on). With KeepBackup the old summary and data files, with copies of
    /// the index files, are kept in the folder B.gc-backup (or B.gc-backup-2,
    /// ... the first free name) beside the base path B, and its path is
    /// returned; otherwise they are removed and "" is returned. A data file
    /// that holds nothing else than the blocks, in their order, is left as it
    /// is ("" returned, no backup). Crash-safe (see the file comment).
    /// Progress 0, per record, 100. Nothing when no database is open.
    /// Never drops a block that a record refers to: throws ENRVGeoDBError,
    /// changing nothing, with "GarbageCollection: the database was repaired
    /// when it was opened; open it again to collect garbage." when Repairs()
    /// is not empty (opening mends an emptied summary file into an empty
    /// database, whose blocks only the data file still holds), and with
    /// "GarbageCollection: the database files disagree
    /// (<the first problem CheckGeoDB reports>)." when the files break an
    /// invariant, for instance a record whose block the data file lacks.
    std::string GarbageCollection(bool KeepBackup);
    /// Writes a readable UTF-8 dump of the header, every record and the five
    /// indexes to FName. Nothing when no database is open.
    void ExportDataDebug(const std::string& FName);

private:
    int32_t AddData(const TgdbName& Name, const TgdbPolygon& Polygon, bool ClosedLine,
                    TgdbItem ItemKind, uint8_t ClassNumber, TDateTime Date, int32_t StateFlag,
                    float LatLow, float LatHigh, float LongLow, float LongHigh, float Altitude,
                    int32_t UserTag, const TMetaInfo& MInfo, const void* PBLOBData,
                    int32_t SizeOfBLOBData, bool BLOBFromFile);
    void ReplaceData(int32_t DBEntry, const TgdbName& Name, const TgdbPolygon& Polygon,
                     bool ClosedLine, TgdbItem ItemKind, uint8_t ClassNumber, TDateTime Date,
                     int32_t StateFlag, float LatLow, float LatHigh, float LongLow, float LongHigh,
                     float Altitude, int32_t UserTag, const TMetaInfo& MInfo, const void* PBLOBData,
                     int32_t SizeOfBLOBData, bool BLOBFromFile);
    /// Step 4 of both writers: the record without its block.
    TgdbData BuildRecord(const TgdbName& Name, TgdbItem ItemKind, uint8_t ClassNumber,
                         TDateTime Date, int32_t StateFlag, float LatLow, float LatHigh,
                         float LongLow, float LongHigh, float Altitude, int32_t UserTag) const;
    /// Step 5 of both writers: appends the item's block and completes Rec.
    void WriteBlock(std::string_view Operation, TgdbData& Rec, const TgdbPolygon& Polygon,
                    bool ClosedLine, const TMetaInfo& MInfo, const void* PBLOBData,
                    int32_t SizeOfBLOBData, bool BLOBFromFile);
    void WriteSummaryRecord(int32_t Record, const TgdbData& Rec);
    void WriteHeader();
    /// The record of entry DBEntry (1..NumEntries) when it is a BLOB (Blob)
    /// or of a polygon kind (!Blob); nullptr otherwise. Its block is read
    /// only when BlockHeld: a record whose block the data file does not hold
    /// whole is damaged, and reading would run past the end.
    const TgdbData* BlockRecord(int32_t DBEntry, bool Blob) const noexcept;
    /// Reads the bytes of the BLOB record Rec from D, slice by slice, into
    /// Take (as gdbfile::ReadBlock), reporting progress after each slice.
    bool ReadBlobBytes(TFileStream& D, const TgdbData& Rec,
                       const std::function<void(const uint8_t*, int64_t, int64_t)>& Take);

    void SaveIndex(int k);
    void SaveIndexes();
    void InsertIntoIndex(int32_t DBEntry, const TgdbData& Data);
    void RemoveIndexEntries(int32_t DBEntry);
    void SortIxInto(TIxLLRecArray& Ix, const TIxLLRec& Rec);
    void SortIxItemIDInto(TIxItemIDRecArray& Ix, const TIxItemIDRec& Rec);
    /// Puts entries appended while lazy writing into order.
    void SortPendingIndexEntries() const;
    /// Builds index k (0..4) from FSumData.
    void RebuildIndex(int k);
    TIxLLRecArray& LLIndex(int k) const;
    float LLKey(int k, const TgdbData& Rec) const noexcept;

    void Open(const std::string& Base);
    void Close();
    /// Raises ENRVGeoDBError for Operation on a database opened read-only.
    void RefuseReadOnly(std::string_view Operation) const;
    void ResetHeader() noexcept;
    void Progress(int32_t Percent);
    std::string Msg(std::string_view Operation, std::string_view Text) const;
    bool IsOpen() const noexcept { return !FNameGDD.empty(); }

    std::string FNameGDS;
    std::string FNameGDD;
    std::array<std::string, 5> FNameIX;
    std::vector<TgdbData> FSumData;
    int32_t FNumSumItems = 0;
    bool FLazyWrite = false;
    // Mutable: lazy writing defers their ordering to the first lookup.
    mutable TIxItemIDRecArray FIx0ItemId;
    mutable TIxLLRecArray FIx1LatLo;
    mutable TIxLLRecArray FIx2LatHi;
    mutable TIxLLRecArray FIx3LongLo;
    mutable TIxLLRecArray FIx4LongHi;
    bool FOnPercDoneEnabled = true;
    TgdbSystemData FSystemData;
    /// Leading entries of every index known to be in key order.
    mutable std::size_t FIxSorted = 0;

    /// A bounding box and its entry number: the search copy of the southern
    /// and western edge indexes, read sequentially instead of the records.
    struct TBoxEntry {
        float LatLow;
        float LatHigh;
        float LongLow;
        float LongHigh;
        int32_t Entry;
    };
    /// Brings FBoxByLatLow, FBoxByLongLow and the largest extents up to date.
    void RebuildBoxes() const;
    // In the order of FIx1LatLo and FIx3LongLo; rebuilt before the first
    // search after any change of the indexes.
    mutable std::vector<TBoxEntry> FBoxByLatLow;
    mutable std::vector<TBoxEntry> FBoxByLongLow;
    /// Largest LatHigh - LatLow and LongHigh - LongLow of the boxes, rounded
    /// up: how far below a band an intersecting box may begin.
    mutable double FMaxLatExtent = 0;
    mutable double FMaxLongExtent = 0;
    mutable bool FBoxesStale = true;
    /// The index files lag behind the tables.
    bool FIxUnsaved = false;

    bool FReadOnly = false;     ///< the mode of the next opening
    bool FOpenReadOnly = false; ///< the mode of the database open now
    std::vector<std::string> FRepairs;
    /// Held while a database is open for writing. A pointer, so that the
    /// header does not show the unit's internal file helpers.
    std::unique_ptr<gdbfile::TWriteLock> FLock;
};

} // namespace cartaris
