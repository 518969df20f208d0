// Checking a database's files as they lie on the disk. Opening a database
// through TGeoDB repairs what it finds; the checker opens every file for
// reading only and changes nothing, so it can tell what is broken before
// anything is mended (and whether mending would lose data).
#pragma once

#include "Plt_export.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cartaris {

/// The seven files of a database, in the order of GDB_FILEEXTS.
enum TgdbFile : uint8_t {
    gfiSummary = 0,
    gfiData = 1,
    gfiIndex0 = 2, ///< item identifiers; gfiIndex0 + k is index file k
    gfiIndex1 = 3,
    gfiIndex2 = 4,
    gfiIndex3 = 5,
    gfiIndex4 = 6,
};

/// The extension of each file, appended to the base path.
inline constexpr std::array<std::string_view, 7> GDB_FILEEXTS = {
    ".nrvgds", ".nrvgdd", ".nrvgi0", ".nrvgi1", ".nrvgi2", ".nrvgi3", ".nrvgi4"};

/// The broken invariants the checker tells apart.
enum TgdbFault : uint8_t {
    gftUnreadable = 0,    ///< the file is missing or cannot be read
    gftShortHeader,       ///< the data file is shorter than its 260-byte header
    gftPartialRecord,     ///< the summary file ends in a partial record
    gftIdNotPositive,     ///< an item identifier below 1
    gftIdAboveHighest,    ///< an item identifier above the header's HighestID
    gftIdTwice,           ///< an item identifier an earlier entry uses as well
    gftNameTooLong,       ///< a name length byte above 59
    gftNegativeCount,     ///< a negative point count or BLOB size
    gftNoBlock,           ///< a block of some bytes, but a negative offset
    gftBlockOutside,      ///< a block not wholly inside the data file, after the header
    gftPartialIndexEntry, ///< an index file ends in a partial entry
    gftIndexLength,       ///< an index holds another number of entries than there are records
    gftIndexRange,        ///< an index entry names a record that does not exist
    gftIndexTwice,        ///< an index names a record a second time
    gftIndexKey,          ///< an index entry's key is not its record's
    gftIndexOrder,        ///< an index entry's key is below the one before it
    gftUnknownKind,       ///< an item kind above gitUndefined
    /// A box edge that is not finite or lies beyond ±90° (latitudes) or ±180°
    /// (longitudes), a southern edge north of the northern one or a western
    /// edge east of the eastern one, or a town's box that is not one point. A
    /// polygon item may hold the inverted box of an item without points (90,
    /// -90, 180, -180).
    gftBadBox,
    gftBadClosedFlag, ///< a polygon item's Closed byte neither 0 nor 1
    /// A garbage collection reached its commit and was cut short; the files
    /// checked are the ones completing it puts in place.
    gftPendingCollection,
    /// Not a fault: the listing of an index file's entry faults (the four
    /// above) stops after five; this problem tells how many more were found.
    gftMoreIndexFaults,
};
/// The number of kinds of faults (gftMoreIndexFaults is none).
inline constexpr std::size_t GDB_FAULTCOUNT = gftMoreIndexFaults;

/// Whether opening the database through TGeoDB mends a fault of this kind:
/// it creates a missing file (a missing summary file empty, so its items are
/// lost), completes a header cut short, drops a partial record, raises
/// HighestID, rebuilds the indexes and completes a garbage collection.
/// Identifiers, names and blocks it leaves as they stand. A file that exists
/// but cannot be read is not mended: opening fails.
constexpr bool OpeningRepairs(TgdbFault Fault) noexcept {
    switch (Fault) {
    case gftIdNotPositive:
    case gftIdTwice:
    case gftNameTooLong:
    case gftNegativeCount:
    case gftNoBlock:
    case gftBlockOutside:
    case gftUnknownKind:
    case gftBadBox:
    case gftBadClosedFlag:
        return false;
    default:
        return true;
    }
}

/// One problem the checker found.
struct TgdbProblem {
    TgdbFault Fault = gftUnreadable;
    TgdbFile File = gfiSummary;
    /// The file's path: the base path and its extension; while a garbage
    /// collection waits to be completed, the new summary and data files it
    /// puts in place (B.nrvgds.gcok, B.nrvgdd.gctmp).
    std::string Path;
    /// 1-based entry number of the record concerned (the summary record at
    /// fault, or the record an index entry names); 0 where none applies.
    int64_t Entry = 0;
    /// 1-based position of the index entry at fault; 0 where none applies.
    int64_t IndexEntry = 0;
    /// The problem in words, without the path ("entry 7: identifier 0 not
    /// positive"); for gftMoreIndexFaults "N more faults".
    std::string Text;

    /// Path + ": " + Text, the line a report prints.
    std::string Line() const { return Path + ": " + Text; }
};

/// What CheckGeoDB found.
struct TgdbCheckReport {
    /// In file order: the summary and data files' problems (header, partial
    /// record, then entry by entry), then index files 0 to 4.
    std::vector<TgdbProblem> Problems;
    /// The number of faults found of each kind, including those the listing
    /// of an index file leaves out.
    std::array<int64_t, GDB_FAULTCOUNT> Faults{};
    int64_t Records = 0;   ///< whole records in the summary file
    int32_t HighestID = 0; ///< the header's, as opening would read it
    int64_t DataSize = 0;  ///< bytes of the data file (0 when it is unreadable)
    /// Bytes of the data file that the blocks of records occupy, each byte
    /// counted once; blocks the file does not hold whole are left out.
    int64_t BlockBytes = 0;
    /// Bytes after the header that no such block occupies: what a garbage
    /// collection would free.
    int64_t UnreferencedBytes = 0;

    /// No invariant is broken.
    bool Sound() const noexcept { return Problems.empty(); }
    int64_t Count(TgdbFault Fault) const noexcept {
        return Fault < GDB_FAULTCOUNT ? Faults[Fault] : 0;
    }
};

/// Checks the files of the database at the base path Base (Base + ".nrvgds"
/// and so on; nothing is removed from it, so TGeoDB::DBName's value serves)
/// against the invariants of the format: record and index lengths, unique
/// positive identifiers no greater than HighestID, the domain of every field
/// that has one (name length, kind, box, Closed byte, point count or BLOB
/// size), blocks inside the data file, and indexes that are sorted
/// permutations holding their records' keys. ClassFlag, Tag, StateFlag,
/// Altitude and Date are the host's and take any value. The problems of a
/// kind, a box or a Closed byte name the item as `entry N ("name"): `, the
/// name escaped by EscapeControls. Every file is opened for reading only,
/// none is created or changed, and nothing is repaired. A garbage collection
/// that reached its commit is reported (gftPendingCollection), and the files
/// it puts in place are checked, as opening will find them. Missing or
/// unreadable files are problems, not errors; throws only std::bad_alloc.
CARTARIS_API TgdbCheckReport CheckGeoDB(const std::string& Base);

/// Text as a report prints it on one line: the control characters
/// (U+0000..U+001F, U+007F..U+009F) as \t, \n, \r or \xNN, and the
/// backslash as \\; everything else (UTF-8) as it stands. A name from a
/// damaged record cannot break the line it is printed on, and the text reads
/// back unambiguously.
CARTARIS_API std::string EscapeControls(std::string_view Utf8);

} // namespace cartaris
