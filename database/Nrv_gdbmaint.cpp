// TGeoDB: name search, index rebuilding, garbage collection, the debug dump,
// and reading a database header from outside.
#include "Nrv_geodb.h"

#include "Nrv_filesys.h"
#include "Nrv_gdbfiles.h"
#include "Plt_files.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <limits>
#include <sys/stat.h>

namespace cartaris {

using namespace gdbfile;

// ---------------------------------------------------------------------------
// Search

namespace {

// Lower case of a Windows-1252 byte: ASCII, the accented Latin letters
// (0xC0..0xDE except 0xD7) and the four letters the code page adds.
unsigned char FoldCase(unsigned char c) noexcept {
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<unsigned char>(c + 32);
    switch (c) {
    case 0x8A: // S caron
    case 0x8C: // OE
    case 0x8E: // Z caron
        return static_cast<unsigned char>(c + 16);
    case 0x9F: // Y diaeresis
        return 0xFF;
    default:
        return c;
    }
}

bool NameMatches(std::string_view Pattern, std::string_view Name) noexcept {
    bool prefix = false;
    if (!Pattern.empty() && Pattern.back() == '*') {
        prefix = true;
        Pattern.remove_suffix(1);
    }
    if (prefix ? Name.size() < Pattern.size() : Name.size() != Pattern.size())
        return false;
    for (std::size_t i = 0; i < Pattern.size(); ++i)
        if (FoldCase(static_cast<unsigned char>(Pattern[i])) !=
            FoldCase(static_cast<unsigned char>(Name[i])))
            return false;
    return true;
}

} // namespace

bool GdbNameMatches(std::string_view Pattern, std::string_view Name) noexcept {
    // Greedy with one step back: on a mismatch, the last '*' takes one more
    // character. Linear in practice, quadratic at worst.
    std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < Name.size()) {
        if (p < Pattern.size() && Pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < Pattern.size() &&
                   (Pattern[p] == '?' || FoldCase(static_cast<unsigned char>(Pattern[p])) ==
                                             FoldCase(static_cast<unsigned char>(Name[n])))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < Pattern.size() && Pattern[p] == '*')
        ++p;
    return p == Pattern.size();
}

int32_t TGeoDB::SearchData(const TgdbName& Name, TgdbItem ItemType, int32_t StartSearchAt,
                           uint8_t ClassNumber) const {
    for (int32_t e = std::max(StartSearchAt, 1); e <= FNumSumItems; ++e) {
        const TgdbData& d = FSumData[static_cast<std::size_t>(e - 1)];
        if (ItemType < gitUndefined && d.ItemKind != ItemType)
            continue;
        if (ClassNumber != 0 && d.ClassFlag != ClassNumber)
            continue;
        if (NameMatches(Name.bytes(), d.Name.bytes()))
            return e;
    }
    return 0;
}

int32_t TGeoDB::SearchData(const TgdbName& Name) const {
    return SearchData(Name, gitUndefined, 1, 0);
}

// ---------------------------------------------------------------------------
// Maintenance

void TGeoDB::RecalcIndexes() {
    if (!IsOpen())
        return;
    RefuseReadOnly("RecalcIndexes");
    for (int k = 0; k <= 4; ++k)
        RebuildIndex(k);
    FIxSorted = FIx0ItemId.size();
    FBoxesStale = true;
    SaveIndexes();
}

void TGeoDB::GarbageCollection() {
    GarbageCollection(true);
}

std::string TGeoDB::GarbageCollection(bool KeepBackup) {
    if (!IsOpen())
        return {};
    RefuseReadOnly("GarbageCollection");
    // An emptied or cut summary file opens as a sound database with fewer
    // items; collecting then would throw their blocks away for good.
    if (!FRepairs.empty())
        throw ENRVGeoDBError(Msg("GarbageCollection", "the database was repaired when it was "
                                                      "opened; open it again to collect garbage."));
    // The check reads the files, so the indexes go there first.
    if (FIxUnsaved)
        SaveIndexes();
    const std::string base = DBName();
    auto disagree = [this](const std::string& What) {
        return ENRVGeoDBError(
            Msg("GarbageCollection", "the database files disagree (" + What + ")."));
    };
    if (const TgdbCheckReport report = CheckGeoDB(base); !report.Sound())
        throw disagree(report.Problems.front().Line());

    const std::string dataTmp = FNameGDD + GcTmpSuffix;
    const std::string sumTmp = FNameGDS + GcTmpSuffix;
    const std::string commit = FNameGDS + GcCommitSuffix;
    const std::string stage = base + GcBackupTag + GcStageSuffix;
    const std::vector<std::string> names = FileNames(base);

    // Blocks in the order they lie in the old file; a block that several
    // records share is copied once.
    struct Block {
        int64_t Offset;
        int64_t Length;
        std::size_t Record;
    };
    std::vector<TgdbData> recs = FSumData;
    std::vector<Block> blocks;
    TFileStream old(FNameGDD, fmOpenRead);
    const int64_t oldSize = old.Size();
    for (std::size_t r = 0; r < recs.size(); ++r) {
        const TgdbData& d = recs[r];
        if (d.ItemKind != gitBLOB && !IsPolygonKind(d.ItemKind))
            continue;
        // The check has seen every block whole; the tables are the files'.
        if (!BlockHeld(d, oldSize))
            throw disagree("entry " + IntText(r + 1) + ": its block lies outside the data file");
        blocks.push_back(Block{d.BlobOffset, BlockLength(d), r});
    }
    std::sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) {
        return a.Offset != b.Offset ? a.Offset < b.Offset : a.Length < b.Length;
    });
    Progress(0);

    // Nothing to free: the blocks follow one another from the header to the
    // end of the file, and the new file would be the old one.
    int64_t end = HeaderSize;
    bool compact = true;
    for (std::size_t i = 0; i < blocks.size() && compact; ++i) {
        const bool shared = i > 0 && blocks[i].Offset == blocks[i - 1].Offset &&
                            blocks[i].Length == blocks[i - 1].Length;
        if (!shared) {
            compact = blocks[i].Offset == end;
            end += blocks[i].Length;
        }
    }
    if (compact && end == oldSize) {
        Progress(100);
        return {};
    }

    bool staged = false;
    try {
        {
            TFileStream out(dataTmp, fmCreate);
            uint8_t h[HeaderSize];
            EncodeHeader(FSystemData, h);
            out.WriteBuffer(h, HeaderSize);
            std::vector<uint8_t> buf(1 << 16);
            int64_t prevOffset = -1;
            int64_t prevLength = -1;
            int32_t prevNew = -1;
            int32_t lastReport = 0;
            for (std::size_t i = 0; i < blocks.size(); ++i) {
                const Block& b = blocks[i];
                if (b.Offset != prevOffset || b.Length != prevLength) {
                    prevNew = static_cast<int32_t>(out.Position());
                    old.SetPosition(b.Offset);
                    for (int64_t left = b.Length; left > 0;) {
                        const int64_t n = std::min<int64_t>(left, static_cast<int64_t>(buf.size()));
                        old.ReadBuffer(buf.data(), n);
                        out.WriteBuffer(buf.data(), n);
                        left -= n;
                    }
                    prevOffset = b.Offset;
                    prevLength = b.Length;
                }
                recs[b.Record].BlobOffset = prevNew;
                const int32_t pct =
                    Rnd(static_cast<double>(i + 1) * 100.0 / static_cast<double>(blocks.size()));
                if (pct != lastReport && pct < 100) {
                    Progress(pct);
                    lastReport = pct;
                }
            }
            out.FlushToDisk();
        }
        std::vector<uint8_t> sum(recs.size() * SumRecSize);
        for (std::size_t r = 0; r < recs.size(); ++r)
            EncodeData(recs[r], sum.data() + r * SumRecSize);
        {
            TFileStream out(sumTmp, fmCreate);
            out.WriteBuffer(sum.data(), static_cast<int64_t>(sum.size()));
            out.FlushToDisk();
        }
        if (KeepBackup) {
            // A folder left by an earlier collection is never emptied here:
            // the next opening gives it its name or removes its copies.
            if (::mkdir(stage.c_str(), 0777) != 0)
                throw EInOutError("cannot create", stage, errno);
            staged = true;
            // Not flushed: the indexes are rebuilt from the records, which
            // are moved into the folder whole after the commit.
            for (int k = 0; k <= 4; ++k)
                CopyFile(FNameIX[static_cast<std::size_t>(k)],
                         stage + "/" + names[static_cast<std::size_t>(gfiIndex0 + k)], false);
        }
        // The commit: from here on, opening finishes the collection.
        RenameOver(sumTmp, commit);
        SyncFolderOf(commit);
    } catch (...) {
        std::remove(dataTmp.c_str());
        std::remove(sumTmp.c_str());
        if (staged)
            RemoveFolderWith(stage, names);
        throw;
    }
    std::string kept;
    try {
        kept = FinishCollection(base);
    } catch (...) {
        // Committed but not in place: later writes would go to files that the
        // next opening replaces, so the database is closed; that opening
        // finishes the collection.
        try {
            Close();
        } catch (...) {
        }
        throw;
    }
    FSumData = std::move(recs);
    Progress(100);
    return kept;
}

std::string KeepGeoDBCopies(const std::string& Base, std::string_view Tag,
                            const std::vector<TgdbFile>& Files) {
    const std::string base = StripExtension(Base);
    const std::vector<std::string> names = FileNames(base);
    std::string folder;
    for (;;) {
        folder = FreeFolderName(base, std::string(Tag));
        if (::mkdir(folder.c_str(), 0777) == 0)
            break;
        if (errno != EEXIST)
            throw EInOutError("cannot create", folder, errno);
    }
    try {
        for (const TgdbFile f : Files)
            if (const std::string from = base + std::string(GDB_FILEEXTS[f]); FileExists(from))
                CopyFile(from, folder + "/" + names[f], true);
    } catch (...) {
        RemoveFolderWith(folder, names);
        throw;
    }
    SyncFolderOf(folder + "/");
    SyncFolderOf(folder);
    return folder;
}

// ---------------------------------------------------------------------------
// Debug dump

namespace {

template <class T> std::string Num(T v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Text is appended piece by piece, never built by a chain of +: GCC 12
// warns falsely (-Wrestrict) on such chains in optimised builds.
template <class... Parts> void Put(std::string& s, const Parts&... parts) {
    ((s += parts), ...);
}

std::string KindName(TgdbItem k) {
    if (k <= gitUndefined)
        return std::string(GDB_ITEMNAMES[k]);
    std::string s;
    Put(s, "Undefined(", Num(+k), ")");
    return s;
}

} // namespace

void TGeoDB::ExportDataDebug(const std::string& FName) {
    if (!IsOpen())
        return;
    SortPendingIndexEntries();
    std::string s;
    Put(s, "Database ", DBName(), "\n");
    Put(s, "Header: HighestID=", Num(FSystemData.HighestID),
        " DBVersion=", Num(FSystemData.DBVersion), " Revision=", Num(FSystemData.Revision),
        " Description=\"", FSystemData.Description.str(), "\"\n");
    Put(s, "Entries: ", Num(FNumSumItems), "\n");
    for (int32_t e = 1; e <= FNumSumItems; ++e) {
        const TgdbData& d = FSumData[static_cast<std::size_t>(e - 1)];
        Put(s, "[", Num(e), "] ItemId=", Num(d.ItemId), " Kind=", KindName(d.ItemKind), " Name=\"",
            d.Name.str(), "\" Date=", Num(d.Date), " StateFlag=", Num(d.StateFlag),
            " Altitude=", Num(d.Altitude), " ClassFlag=", Num(+d.ClassFlag), " Tag=", Num(d.Tag),
            " BlobOffset=", Num(d.BlobOffset), " LatLow=", Num(d.LatLow),
            " LatHigh=", Num(d.LatHigh), " LongLow=", Num(d.LongLow),
            " LongHigh=", Num(d.LongHigh));
        if (d.ItemKind == gitBLOB)
            Put(s, " Size=", Num(d.Size()));
        else if (IsPolygonKind(d.ItemKind))
            Put(s, " NumPoints=", Num(d.NumPoints), " Closed=", d.Closed ? "1" : "0");
        s += "\n";
    }
    s += "Index 0 ItemID:\n";
    for (std::size_t i = 0; i < FIx0ItemId.size(); ++i)
        Put(s, "  ", Num(i + 1), ": ", Num(FIx0ItemId[i].ItemID), " -> [",
            Num(FIx0ItemId[i].index + 1), "]\n");
    static constexpr const char* names[] = {"", "LatLow", "LatHigh", "LongLow", "LongHigh"};
    for (int k = 1; k <= 4; ++k) {
        Put(s, "Index ", Num(k), " ", names[k], ":\n");
        const TIxLLRecArray& ix = LLIndex(k);
        for (std::size_t i = 0; i < ix.size(); ++i)
            Put(s, "  ", Num(i + 1), ": ", Num(ix[i].LLValue), " -> [", Num(ix[i].index + 1),
                "]\n");
    }
    TFileStream f(FName, fmCreate);
    f.WriteBuffer(s.data(), static_cast<int64_t>(s.size()));
}

// ---------------------------------------------------------------------------

TgdbSystemData ReadSystemInformation(const std::string& DBName) {
    const std::string path = StripExtension(DBName) + ".nrvgdd";
    const std::vector<uint8_t> head = ReadFileHead(path, HeaderSize);
    if (head.size() < static_cast<std::size_t>(HeaderSize))
        throw EInOutError("cannot read", path, "shorter than the database header");
    return DecodeHeader(head.data());
}

} // namespace cartaris
