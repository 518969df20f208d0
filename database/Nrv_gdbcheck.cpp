// CheckGeoDB: the invariants of a database, read from its files as they lie
// on the disk, with the unit's own record decoding and index walk.
#include "Nrv_gdbcheck.h"

#include "Nrv_gdbfiles.h"
#include "Nrv_gdbindex.h"
#include "Plt_files.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace cartaris {

using namespace gdbfile;

namespace {

// Entry faults listed per index file; a broken index has as many as entries.
constexpr int64_t ListedIndexFaults = 5;

std::string Num(int64_t v) {
    return std::to_string(v);
}

// A box edge: the shortest text that reads back as the same value.
std::string Edge(float v) {
    char buf[32];
    // to_chars without a format writes the shortest form and no terminator, so the string runs
    // from buf up to the end pointer it returns. 32 bytes hold any float.
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// The box of a polygon item without points (90, -90, 180, -180).
bool EmptyPolygonBox(const TgdbData& d) noexcept {
    // Exact comparisons: only this precise inverted box counts as the sentinel.
    return d.LatLow == 90 && d.LatHigh == -90 && d.LongLow == 180 && d.LongHigh == -180;
}

// What is wrong with a record's box; "" when nothing is.
std::string BoxFault(const TgdbData& d) {
    const float e[4] = {d.LatLow, d.LatHigh, d.LongLow, d.LongHigh};
    // The empty-polygon sentinel is accepted before the range and order tests, because it would
    // fail the order tests (a south edge of 90 lies north of a north edge of -90).
    if (IsPolygonKind(d.ItemKind) && EmptyPolygonBox(d))
        return {};
    if (!std::all_of(std::begin(e), std::end(e), [](float v) { return std::isfinite(v); }))
        return "not finite";
    // Edges of exactly ±90 or ±180 pass; NaN and infinities were already rejected by the
    // finiteness test.
    if (std::fabs(d.LatLow) > 90 || std::fabs(d.LatHigh) > 90 || std::fabs(d.LongLow) > 180 ||
        std::fabs(d.LongHigh) > 180)
        return "beyond 90 degrees of latitude or 180 of longitude";
    if (d.LatLow > d.LatHigh)
        return "its southern edge lies north of its northern edge";
    if (d.LongLow > d.LongHigh)
        return "its western edge lies east of its eastern edge";
    // A town needs a single point, so LatLow 10 with LatHigh 10.5 fails even though the order test
    // passed.
    if (d.ItemKind == gitTown && (d.LatLow != d.LatHigh || d.LongLow != d.LongHigh))
        return "not one point, as a town's is";
    return {};
}

// Reads the summary records once into parallel vectors, then checks the header, the records and
// the five indexes against them. Run moves the report out, so each checker serves one run.
class TChecker {
public:
    // LiveFiles decides which summary and data files are read; while a garbage collection is
    // pending, these are the files that completing it puts in place.
    explicit TChecker(std::string Base) : FBase(std::move(Base)), FLive(LiveFiles(FBase)) {}

    TgdbCheckReport Run() {
        // The order matters. ReadSummary fills FRecs and FSummarySize, and ReadDataHead fills
        // DataSize and HighestID, all of which the record checks use; the indexes are compared
        // with FRecs. Problems are appended in the order of the report.
        ReportPendingCollection();
        ReadSummary();
        ReadDataHead();
        if (FReport.DataSize < HeaderSize)
            Problem(gftShortHeader, gfiData,
                    "shorter than the " + Num(HeaderSize) + "-byte header (" +
                        Num(FReport.DataSize) + " bytes)");
        if (FSummarySize % SumRecSize != 0)
            Problem(gftPartialRecord, gfiSummary,
                    "ends in a partial record (" + Num(FSummarySize % SumRecSize) + " bytes)");
        CheckRecords();
        CheckIndex<TIxItemIDRec>(0);
        for (int k = 1; k <= 4; ++k)
            CheckIndex<TIxLLRec>(k);
        return std::move(FReport);
    }

private:
    std::string Path(TgdbFile File) const {
        // The summary and data paths come from FLive, while the index paths are always the base
        // path plus their extension.
        if (File == gfiSummary)
            return FLive.Summary;
        if (File == gfiData)
            return FLive.Data;
        return FBase + std::string(GDB_FILEEXTS[File]);
    }

    void ReportPendingCollection() {
        if (FLive.PendingCollection)
            Problem(gftPendingCollection, gfiSummary,
                    "a garbage collection reached its commit and was cut short; opening "
                    "completes it");
    }

    void Problem(TgdbFault Fault, TgdbFile File, std::string Text, int64_t Entry = 0,
                 int64_t IndexEntry = 0) {
        // gftMoreIndexFaults equals GDB_FAULTCOUNT and has no counter, so it is listed but not
        // counted.
        if (Fault < GDB_FAULTCOUNT)
            ++FReport.Faults[Fault];
        FReport.Problems.push_back(
            TgdbProblem{Fault, File, Path(File), Entry, IndexEntry, std::move(Text)});
    }

    void ReadSummary() {
        try {
            // The callback runs once per whole record. The returned size modulo SumRecSize reveals
            // a trailing partial record. The name length and the Closed byte are kept as stored so
            // the later checks test the raw bytes.
            FSummarySize = ReadSummaryFile(Path(gfiSummary), [this](const uint8_t* p) {
                FRecs.push_back(DecodeData(p));
                FNameLengths.push_back(StoredNameLength(p));
                FClosedBytes.push_back(StoredClosedByte(p));
            });
        } catch (const EInOutError&) {
            // Records decoded before a read error stay in FRecs and are still checked and counted.
            Problem(gftUnreadable, gfiSummary, "missing or unreadable");
        }
        FReport.Records = static_cast<int64_t>(FRecs.size());
    }

    // The size and the header, which is read as opening reads it: a header
    // cut short is completed from a new database's.
    void ReadDataHead() {
        std::vector<uint8_t> head;
        try {
            RefuseFolder(Path(gfiData));
            TFileStream f(Path(gfiData), fmOpenRead);
            FReport.DataSize = f.Size();
            // The buffer is sized to min(DataSize, HeaderSize), then shrunk to the bytes that Read
            // actually returned.
            head.resize(static_cast<std::size_t>(std::min(FReport.DataSize, HeaderSize)));
            head.resize(
                static_cast<std::size_t>(f.Read(head.data(), static_cast<int64_t>(head.size()))));
        } catch (const EInOutError&) {
            FReport.DataSize = 0;
            Problem(gftUnreadable, gfiData, "missing or unreadable");
        }
        // This also runs after a read error with an empty head, so HighestID comes from the
        // completed default header.
        FReport.HighestID = DecodeHead(head, TgdbSystemData{}).HighestID;
    }

    void CheckRecords() {
        // Maps each identifier to the first entry that uses it, so a duplicate names that first
        // entry.
        std::unordered_map<int32_t, int64_t> ids;
        ids.reserve(FRecs.size());
        // Byte ranges of the blocks the data file holds, for the figures.
        std::vector<std::pair<int64_t, int64_t>> blocks;
        for (std::size_t r = 0; r < FRecs.size(); ++r) {
            const TgdbData& d = FRecs[r];
            const auto entry = static_cast<int64_t>(r) + 1;
            const std::string what = "entry " + Num(entry) + ": ";
            const std::string id = "identifier " + Num(d.ItemId);
            // For example, with HighestID 40, identifier 41 is reported as above the highest, and
            // identifier 0 as not positive.
            if (d.ItemId <= 0)
                Problem(gftIdNotPositive, gfiSummary, what + id + " not positive", entry);
            else if (d.ItemId > FReport.HighestID)
                Problem(gftIdAboveHighest, gfiSummary,
                        what + id + " above the highest handed out (" + Num(FReport.HighestID) +
                            ")",
                        entry);
            if (const auto [it, fresh] = ids.emplace(d.ItemId, entry); !fresh)
                Problem(gftIdTwice, gfiSummary,
                        what + id + " also used by entry " + Num(it->second), entry);
            if (FNameLengths[r] > TgdbName::Capacity())
                Problem(gftNameTooLong, gfiSummary,
                        what + "name length " + Num(FNameLengths[r]) + " above " +
                            Num(static_cast<int64_t>(TgdbName::Capacity())),
                        entry);
            CheckDomain(d, FClosedBytes[r], entry);
            // Only blocks that pass CheckBlock and hold at least one byte enter the byte figures.
            if (CheckBlock(d, entry, what) && BlockLength(d) > 0)
                blocks.emplace_back(d.BlobOffset, d.BlobOffset + BlockLength(d));
        }
        // The blocks are sorted by start, and each one adds only the bytes beyond the furthest end
        // so far. For example, [260,300) and [280,320) add 40 and then 20, so overlapping bytes
        // count once.
        std::sort(blocks.begin(), blocks.end());
        int64_t end = 0;
        for (const auto& [from, to] : blocks) {
            FReport.BlockBytes += std::max<int64_t>(0, to - std::max(from, end));
            end = std::max(end, to);
        }
        // Clamped at 0 for a data file shorter than its header.
        FReport.UnreferencedBytes =
            std::max<int64_t>(0, FReport.DataSize - HeaderSize - FReport.BlockBytes);
    }

    // The fields whose values have a meaning to the database: the kind, the
    // box it searches and the Closed flag. (The name's length and the
    // block's count and place have their own checks.)
    void CheckDomain(const TgdbData& d, uint8_t ClosedByte, int64_t Entry) {
        const std::string what =
            "entry " + Num(Entry) + " (\"" + EscapeControls(d.Name.str()) + "\"): ";
        if (d.ItemKind > gitUndefined) {
            Problem(gftUnknownKind, gfiSummary,
                    what + "kind " + Num(int64_t{d.ItemKind}) + " unknown", Entry);
            return; // the rest of the record means nothing then
        }
        if (const std::string fault = BoxFault(d); !fault.empty())
            Problem(gftBadBox, gfiSummary,
                    what + "box (south " + Edge(d.LatLow) + ", north " + Edge(d.LatHigh) +
                        ", west " + Edge(d.LongLow) + ", east " + Edge(d.LongHigh) + ") " + fault,
                    Entry);
        // The Closed byte is checked only for polygon kinds; other kinds may hold any value there.
        if (IsPolygonKind(d.ItemKind) && ClosedByte > 1)
            Problem(gftBadClosedFlag, gfiSummary,
                    what + "closed flag " + Num(int64_t{ClosedByte}) + ", not 0 or 1", Entry);
    }

    // Whether the record's block is held whole; records of the kinds that own
    // none pass.
    bool CheckBlock(const TgdbData& d, int64_t Entry, const std::string& What) {
        if (!IsPolygonKind(d.ItemKind) && d.ItemKind != gitBLOB)
            return true;
        const int64_t len = BlockLength(d);
        // A negative length is reported first, and the block's other tests are skipped.
        if (len < 0) {
            Problem(gftNegativeCount, gfiSummary,
                    What +
                        (d.ItemKind == gitBLOB ? "negative BLOB size " : "negative point count ") +
                        Num(d.NumPoints),
                    Entry);
            return false;
        }
        // A negative offset is accepted for an empty block.
        if (d.BlobOffset < 0 && len > 0) {
            Problem(gftNoBlock, gfiSummary, What + "has no block for its " + Num(len) + " bytes",
                    Entry);
            return false;
        }
        // DataSize is 0 when the data file could not be read.
        if (!BlockHeld(d, FReport.DataSize)) {
            Problem(gftBlockOutside, gfiSummary,
                    What + "its block (" + Num(len) + " bytes at " + Num(d.BlobOffset) +
                        ") lies outside the data file (" + Num(FReport.DataSize) + " bytes)",
                    Entry);
            return false;
        }
        return true;
    }

    template <class Rec> void CheckIndex(int k) {
        // Index 0 holds item identifiers (TIxItemIDRec); indexes 1 to 4 use TIxLLRec, and k
        // selects both the file and the key that WalkIndex compares.
        const auto file = static_cast<TgdbFile>(gfiIndex0 + k);
        std::vector<Rec> ix;
        bool partial = false;
        try {
            ix = ReadIndexFile<Rec>(Path(file), partial);
        } catch (const EInOutError&) {
            Problem(gftUnreadable, file, "missing or unreadable");
            // A file that exists but cannot be read goes on with an empty ix, so it also draws a
            // length problem unless there are no records.
            if (!FileExists(Path(file)))
                return;
        }
        if (partial)
            Problem(gftPartialIndexEntry, file, "ends in a partial entry");
        const auto n = static_cast<int64_t>(FRecs.size());
        // A length mismatch stops the walk, since a permutation of the records must have exactly
        // one entry per record.
        if (static_cast<int64_t>(ix.size()) != n) {
            Problem(gftIndexLength, file,
                    Num(static_cast<int64_t>(ix.size())) + " entries for " + Num(n) + " records");
            return;
        }
        int64_t found = 0;
        gdbindex::WalkIndex(ix, FRecs, k, [&](TgdbFault Fault, std::size_t I, int32_t R) {
            // Past the fifth fault, a fault is counted straight into Faults without being listed.
            // Problem counts the listed ones, so every fault is counted once.
            if (++found > ListedIndexFaults) {
                ++FReport.Faults[Fault];
                return true;
            }
            const auto at = static_cast<int64_t>(I) + 1;
            // R is the 0-based record number, so the entry number is R + 1.
            const int64_t entry = int64_t{R} + 1;
            switch (Fault) {
            case gftIndexRange:
                // A record out of range has no entry to name, so Entry stays 0.
                Problem(Fault, file,
                        "entry " + Num(at) + " points to record " + Num(R) + ", outside 0.." +
                            Num(n - 1),
                        0, at);
                break;
            case gftIndexTwice:
                Problem(Fault, file, "record " + Num(R) + " listed twice", entry, at);
                break;
            case gftIndexKey:
                Problem(Fault, file,
                        "entry " + Num(at) + " holds another key than record " + Num(R), entry, at);
                break;
            default:
                // The default case covers gftIndexOrder, which compares an entry with the one
                // before it.
                Problem(Fault, file, "entries " + Num(at - 1) + " and " + Num(at) + " out of order",
                        entry, at);
                break;
            }
            return true;
        });
        // For example, 8 faults give 5 listed problems and "3 more faults".
        if (found > ListedIndexFaults)
            Problem(gftMoreIndexFaults, file, Num(found - ListedIndexFaults) + " more faults");
    }

    std::string FBase;
    TLiveFiles FLive;
    TgdbCheckReport FReport;
    int64_t FSummarySize = 0;
    std::vector<TgdbData> FRecs;
    std::vector<uint8_t> FNameLengths; ///< as stored, in record order
    std::vector<uint8_t> FClosedBytes; ///< as stored, in record order
};

} // namespace

TgdbCheckReport CheckGeoDB(const std::string& Base) {
    return TChecker(Base).Run();
}

std::string EscapeControls(std::string_view Utf8) {
    std::string out;
    out.reserve(Utf8.size());
    auto hex = [&out](unsigned v) {
        static constexpr char digits[] = "0123456789abcdef";
        out += "\\x";
        out += digits[v >> 4];
        out += digits[v & 15];
    };
    // The loop works byte by byte; multibyte UTF-8 sequences are copied unchanged, except for the
    // C1 controls.
    for (std::size_t i = 0; i < Utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(Utf8[i]);
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c < 0x20 || c == 0x7f)
            hex(c);
        else if (c == 0xc2 && i + 1 < Utf8.size() &&
                 static_cast<unsigned char>(Utf8[i + 1]) >= 0x80 &&
                 static_cast<unsigned char>(Utf8[i + 1]) <= 0x9f)
            hex(static_cast<unsigned char>(Utf8[++i])); // U+0080..U+009F
        else
            out += static_cast<char>(c);
    }
    return out;
}

} // namespace cartaris
