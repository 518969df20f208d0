// TGeoDB: lifecycle, opening with its checks and repairs, the five indexes
// and the lookups. Item and BLOB storage are in Nrv_gdbitems.cpp and
// Nrv_gdbblob.cpp, maintenance in Nrv_gdbmaint.cpp.
#include "Nrv_geodb.h"

#include "Nrv_filesys.h"
#include "Nrv_gdbfiles.h"
#include "Nrv_gdbindex.h"
#include "Plt_files.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <unordered_set>
#include <utility>

namespace cartaris {

using namespace gdbfile;

TGeoDB::TGeoDB(TComponent* AOwner) : TComponent(AOwner), FLock(std::make_unique<TWriteLock>()) {}

TGeoDB::~TGeoDB() {
    FNumSumItems = 0;
    if (FLazyWrite && FIxUnsaved) {
        try {
            SaveIndexes();
        } catch (...) {
            // Nothing can report it here; the next opening rebuilds the indexes.
        }
    }
    // The lock goes with FLock, after the indexes are saved.
}

std::string TGeoDB::Msg(std::string_view Operation, std::string_view Text) const {
    std::string m = "Component \"" + Name() + "\": ";
    m += Operation;
    m += ": ";
    m += Text;
    return m;
}

void TGeoDB::Progress(int32_t Percent) {
    if (OnPercentDone && FOnPercDoneEnabled)
        OnPercentDone(this, Percent);
}

void TGeoDB::ResetHeader() noexcept {
    FSystemData = TgdbSystemData{};
}

void TGeoDB::RefuseReadOnly(std::string_view Operation) const {
    if (FOpenReadOnly)
        throw ENRVGeoDBError(Msg(Operation, "database is opened for reading only."));
}

// ---------------------------------------------------------------------------
// Opening and closing

std::string TGeoDB::DBName() const {
    return FNameGDS.empty() ? std::string() : StripExtension(FNameGDS);
}

void TGeoDB::SetDBName(const std::string& Value) {
    if (Value.empty()) {
        Close();
        return;
    }
    if (IsOpen() && FLazyWrite && FIxUnsaved)
        SaveIndexes();
    // Let go of the database open now first: opening it again takes its lock
    // anew.
    FLock->Release();
    const std::string base = StripExtension(Value);
    try {
        Open(base);
    } catch (...) {
        // No half-loaded database stays behind: a later operation must not
        // write tables that do not match the files.
        FNameIX = {};
        FLazyWrite = false;
        FIxUnsaved = false;
        Close();
        throw;
    }
}

void TGeoDB::Close() {
    if (FLazyWrite && FIxUnsaved)
        SaveIndexes();
    FNameIX = {};
    FLazyWrite = false;
    ResetHeader();
    FNameGDS.clear();
    FNameGDD.clear();
    FNumSumItems = 0;
    FSumData.clear();
    FIx0ItemId.clear();
    FIx1LatLo.clear();
    FIx2LatHi.clear();
    FIx3LongLo.clear();
    FIx4LongHi.clear();
    FIxSorted = 0;
    FIxUnsaved = false;
    FBoxByLatLow.clear();
    FBoxByLongLow.clear();
    FBoxesStale = true;
    FRepairs.clear();
    FOpenReadOnly = false;
    FLock->Release();
}

namespace {

void CreateEmpty(const std::string& Path) {
    TFileStream f(Path, fmCreate);
}

// How a repair names an item: id, kind and name.
std::string ItemText(const TgdbData& D) {
    std::string s = "id " + IntText(D.ItemId) + ", ";
    s += D.ItemKind < GDB_ITEMNAMES.size() ? std::string(GDB_ITEMNAMES[D.ItemKind])
                                           : "kind " + IntText(+D.ItemKind);
    s += " \"" + D.Name.str() + "\"";
    return s;
}

// The identifier at the start of the partial record that ends the summary
// file, when at least its four bytes are there.
std::optional<int32_t> PartialRecordId(const std::string& Path, int64_t WholeBytes) {
    TFileStream f(Path, fmOpenRead);
    f.SetPosition(WholeBytes);
    uint8_t id[4];
    if (f.Read(id, 4) != 4)
        return std::nullopt;
    return GetI32(id);
}

} // namespace

void TGeoDB::Open(const std::string& Base) {
    const bool write = !FReadOnly;
    if (write) {
        if (!FLock->Acquire(Base + LockSuffix))
            throw ENRVGeoDBError(Msg("SetDBName", "database is in use by another process."));
        FinishCollection(Base);
    }
    const std::string sumPath = Base + ".nrvgds";
    const std::string dataPath = Base + ".nrvgdd";
    // A reader leaves an interrupted collection to the next writer and reads
    // the files that writer will find.
    const TLiveFiles live = write ? TLiveFiles{sumPath, dataPath, false} : LiveFiles(Base);
    std::vector<std::string> repairs;
    const bool dataExisted = FileExists(live.Data);

    // Index files, in the order 1, 2, 3, 4, 0. Only missing files are
    // created: a file that exists but cannot be read is an error, never
    // something to truncate.
    std::array<std::string, 5> ixNames;
    TIxItemIDRecArray ix0;
    std::array<TIxLLRecArray, 4> ixLL;
    std::array<bool, 5> partial{};
    for (const int k : {1, 2, 3, 4, 0}) {
        ixNames[k] = IndexName(Base, k);
        if (write) {
            std::remove((ixNames[k] + TmpSuffix).c_str());
            if (!FileExists(ixNames[k]))
                CreateEmpty(ixNames[k]);
        } else if (!FileExists(ixNames[k])) {
            continue; // built in memory below
        }
        if (k == 0)
            ix0 = ReadIndexFile<TIxItemIDRec>(ixNames[k], partial[k]);
        else
            ixLL[k - 1] = ReadIndexFile<TIxLLRec>(ixNames[k], partial[k]);
    }

    TgdbSystemData header = FSystemData;
    if (!FileExists(live.Summary)) {
        if (!write)
            throw EInOutError("cannot open", live.Summary, ENOENT);
        CreateEmpty(sumPath);
        header = TgdbSystemData{};
        if (dataExisted)
            repairs.push_back("created the missing summary file, empty");
    }
    std::vector<TgdbData> recs;
    if (TSearchRec sr; FindFile(live.Summary, sr))
        recs.reserve(static_cast<std::size_t>(sr.Size / SumRecSize));
    const int64_t sumSize =
        ReadSummaryFile(live.Summary, [&recs](const uint8_t* p) { recs.push_back(DecodeData(p)); });

    bool writeHeader = false;
    if (!dataExisted) {
        if (!write)
            throw EInOutError("cannot open", live.Data, ENOENT);
        uint8_t h[HeaderSize];
        EncodeHeader(header, h);
        TFileStream f(dataPath, fmCreate);
        f.WriteBuffer(h, HeaderSize);
        if (sumSize > 0)
            repairs.push_back("created the missing data file");
    } else {
        // A header cut short keeps what is there and is completed from the
        // header in memory.
        const std::vector<uint8_t> head = ReadFileHead(live.Data, HeaderSize);
        header = DecodeHead(head, header);
        if (head.size() < static_cast<std::size_t>(HeaderSize)) {
            writeHeader = true;
            repairs.push_back("completed the header of the data file (" + IntText(head.size()) +
                              " of " + IntText(HeaderSize) + " bytes)");
        }
    }

    // Repairs of what a dead writer leaves (see the header comment).
    const int64_t wholeBytes = static_cast<int64_t>(recs.size()) * SumRecSize;
    bool cutSummary = sumSize != wholeBytes;
    std::optional<int32_t> partialId;
    if (cutSummary) {
        partialId = PartialRecordId(live.Summary, wholeBytes);
        std::string line = "dropped entry " + IntText(recs.size() + 1);
        if (partialId)
            line += " (id " + IntText(*partialId) + ")";
        repairs.push_back(line + ": a partial record of " + IntText(sumSize - wholeBytes) +
                          " bytes at the end of the summary file");
    }
    if (recs.size() >= 2) {
        const TgdbData& last = recs.back();
        for (std::size_t r = 0; r + 1 < recs.size(); ++r)
            if (recs[r].ItemId == last.ItemId && SameRecord(recs[r], last)) {
                repairs.push_back("dropped entry " + IntText(recs.size()) + ": a copy of entry " +
                                  IntText(r + 1) + " (" + ItemText(last) +
                                  ") left by a delete cut short");
                recs.pop_back(); // a delete that copied the last record and died
                cutSummary = true;
                break;
            }
    }
    // Identifiers are positive: a damaged negative counter restarts at 0.
    int32_t highest = std::max(header.HighestID, 0);
    for (const TgdbData& d : recs)
        highest = std::max(highest, d.ItemId);
    if (highest != header.HighestID) {
        repairs.push_back("raised HighestID from " + IntText(header.HighestID) + " to " +
                          IntText(highest));
        header.HighestID = highest;
        writeHeader = true;
    }

    std::array<bool, 5> rebuilt{};
    if (partial[0] || !gdbindex::IndexAgrees(ix0, recs)) {
        // Items the index knows and no record holds any more: name them
        // before their last trace goes.
        std::unordered_set<int32_t> held;
        held.reserve(recs.size());
        for (const TgdbData& d : recs)
            held.insert(d.ItemId);
        if (partialId)
            held.insert(*partialId);
        for (const TIxItemIDRec& e : ix0)
            if (held.insert(e.ItemID).second)
                repairs.push_back("dropped id " + IntText(e.ItemID) +
                                  ": index file 0 names it (entry " + IntText(e.index + 1) +
                                  "), no record holds it");
        gdbindex::BuildIndex(ix0, recs);
        rebuilt[0] = true;
    }
    for (int k = 1; k <= 4; ++k)
        if (partial[k] || !gdbindex::IndexAgrees(ixLL[k - 1], recs, k)) {
            gdbindex::BuildIndex(ixLL[k - 1], recs, k);
            rebuilt[k] = true;
        }
    for (int k = 0; k <= 4; ++k)
        if (rebuilt[k])
            repairs.push_back("rebuilt index file " + ixNames[k]);

    // Everything is read: the component takes the database over.
    FNameIX = ixNames;
    FNameGDS = sumPath;
    FNameGDD = live.Data;
    FSumData = std::move(recs);
    FNumSumItems = static_cast<int32_t>(FSumData.size());
    FSystemData = header;
    FIx0ItemId = std::move(ix0);
    FIx1LatLo = std::move(ixLL[0]);
    FIx2LatHi = std::move(ixLL[1]);
    FIx3LongLo = std::move(ixLL[2]);
    FIx4LongHi = std::move(ixLL[3]);
    FIxSorted = FSumData.size();
    FIxUnsaved = false;
    FBoxesStale = true;
    FRepairs = std::move(repairs);
    FOpenReadOnly = !write;
    if (!write)
        return;

    // Writing the repairs back may fail on read-only storage; the tables are
    // right all the same, and the next opening repairs the files again.
    try {
        if (cutSummary) {
            TFileStream f(FNameGDS, fmOpenReadWrite);
            f.SetSize(static_cast<int64_t>(FNumSumItems) * SumRecSize);
        }
        if (writeHeader)
            WriteHeader();
        for (int k = 0; k <= 4; ++k)
            if (rebuilt[k])
                SaveIndex(k);
    } catch (const EInOutError&) {
    } catch (const EStreamError&) {
    }
}

// ---------------------------------------------------------------------------
// Properties

void TGeoDB::SetLazyWrite(bool Value) {
    if (Value == FLazyWrite)
        return;
    FLazyWrite = Value;
    if (!Value && FIxUnsaved)
        SaveIndexes();
}

void TGeoDB::WriteHeader() {
    uint8_t h[HeaderSize];
    EncodeHeader(FSystemData, h);
    TFileStream f(FNameGDD, fmOpenReadWrite);
    f.SetPosition(0);
    f.WriteBuffer(h, HeaderSize);
}

void TGeoDB::SetDescription(const std::string& Value) {
    if (!IsOpen())
        return;
    RefuseReadOnly("SetDescription");
    const std::string bytes = Utf8ToWin1252(Value);
    FSystemData.Description.SetBytes(std::string_view(bytes).substr(0, 60));
    try {
        WriteHeader();
    } catch (const EInOutError&) {
        throw ENRVGeoDBError(Msg("SetDescription", "cannot open database."));
    } catch (const EStreamError&) {
        throw ENRVGeoDBError(Msg("SetDescription", "cannot open database."));
    }
}

void TGeoDB::SetRevision(int32_t Value) {
    if (!IsOpen())
        return;
    RefuseReadOnly("SetRevision");
    FSystemData.Revision = Value;
    try {
        WriteHeader();
    } catch (const EInOutError&) {
        throw ENRVGeoDBError(Msg("SetRevision", "cannot open database."));
    } catch (const EStreamError&) {
        throw ENRVGeoDBError(Msg("SetRevision", "cannot open database."));
    }
}

TgdbData TGeoDB::Data(int32_t ix) const {
    if (FNumSumItems == 0)
        return TgdbData{};
    const int32_t i = std::clamp(ix, 1, FNumSumItems);
    return FSumData[static_cast<std::size_t>(i - 1)];
}

namespace {

template <class Rec> Rec IxAt(const std::vector<Rec>& Ix, int32_t ix) {
    if (Ix.empty())
        return Rec{};
    Rec r = Ix[static_cast<std::size_t>(std::clamp(ix, 1, static_cast<int32_t>(Ix.size())) - 1)];
    r.index += 1;
    return r;
}

} // namespace

TIxItemIDRec TGeoDB::IxItemID(int32_t ix) const {
    SortPendingIndexEntries();
    return IxAt(FIx0ItemId, ix);
}
TIxLLRec TGeoDB::IxLatLow(int32_t ix) const {
    SortPendingIndexEntries();
    return IxAt(FIx1LatLo, ix);
}
TIxLLRec TGeoDB::IxLatHigh(int32_t ix) const {
    SortPendingIndexEntries();
    return IxAt(FIx2LatHi, ix);
}
TIxLLRec TGeoDB::IxLongLow(int32_t ix) const {
    SortPendingIndexEntries();
    return IxAt(FIx3LongLo, ix);
}
TIxLLRec TGeoDB::IxLongHigh(int32_t ix) const {
    SortPendingIndexEntries();
    return IxAt(FIx4LongHi, ix);
}

// ---------------------------------------------------------------------------
// Indexes

TIxLLRecArray& TGeoDB::LLIndex(int k) const {
    switch (k) {
    case 1:
        return FIx1LatLo;
    case 2:
        return FIx2LatHi;
    case 3:
        return FIx3LongLo;
    default:
        return FIx4LongHi;
    }
}

float TGeoDB::LLKey(int k, const TgdbData& Rec) const noexcept {
    return gdbindex::EdgeKey(k, Rec);
}

void TGeoDB::SortPendingIndexEntries() const {
    if (FIxSorted >= FIx0ItemId.size())
        return;
    const auto mid = static_cast<std::ptrdiff_t>(FIxSorted);
    gdbindex::MergeTail(FIx0ItemId, mid);
    for (int k = 1; k <= 4; ++k)
        gdbindex::MergeTail(LLIndex(k), mid);
    FIxSorted = FIx0ItemId.size();
}

void TGeoDB::RebuildIndex(int k) {
    if (k == 0)
        gdbindex::BuildIndex(FIx0ItemId, FSumData);
    else
        gdbindex::BuildIndex(LLIndex(k), FSumData, k);
}

void TGeoDB::SortIxInto(TIxLLRecArray& Ix, const TIxLLRec& Rec) {
    const std::size_t n = Ix.size() - 1;
    const std::size_t p = gdbindex::Bisect(
        n, [&](std::size_t i) { return static_cast<double>(Ix[i].LLValue); },
        static_cast<double>(Rec.LLValue));
    std::move_backward(Ix.begin() + static_cast<std::ptrdiff_t>(p),
                       Ix.begin() + static_cast<std::ptrdiff_t>(n), Ix.end());
    Ix[p] = Rec;
}

void TGeoDB::SortIxItemIDInto(TIxItemIDRecArray& Ix, const TIxItemIDRec& Rec) {
    const std::size_t n = Ix.size() - 1;
    const std::size_t p = gdbindex::Bisect(
        n, [&](std::size_t i) { return Ix[i].ItemID; }, Rec.ItemID);
    std::move_backward(Ix.begin() + static_cast<std::ptrdiff_t>(p),
                       Ix.begin() + static_cast<std::ptrdiff_t>(n), Ix.end());
    Ix[p] = Rec;
}

void TGeoDB::InsertIntoIndex(int32_t DBEntry, const TgdbData& Data) {
    const int32_t i = DBEntry - 1;
    SortIxItemIDInto(FIx0ItemId, TIxItemIDRec{Data.ItemId, i});
    for (int k = 1; k <= 4; ++k)
        SortIxInto(LLIndex(k), TIxLLRec{LLKey(k, Data), i});
}

void TGeoDB::RemoveIndexEntries(int32_t DBEntry) {
    const int32_t i = DBEntry - 1;
    const auto n = static_cast<std::size_t>(FNumSumItems);
    auto remove = [&](auto& Ix) {
        const std::size_t m = std::min(n, Ix.size());
        for (std::size_t p = 0; p < m; ++p)
            if (Ix[p].index == i) {
                std::move(Ix.begin() + static_cast<std::ptrdiff_t>(p + 1),
                          Ix.begin() + static_cast<std::ptrdiff_t>(m),
                          Ix.begin() + static_cast<std::ptrdiff_t>(p));
                return;
            }
    };
    remove(FIx0ItemId);
    for (int k = 1; k <= 4; ++k)
        remove(LLIndex(k));
}

void TGeoDB::SaveIndex(int k) {
    if (FNameIX[0].empty())
        return;
    SortPendingIndexEntries();
    std::vector<uint8_t> buf;
    if (k == 0) {
        buf.resize(FIx0ItemId.size() * IxRecSize);
        for (std::size_t i = 0; i < FIx0ItemId.size(); ++i) {
            PutI32(buf.data() + i * IxRecSize, FIx0ItemId[i].ItemID);
            PutI32(buf.data() + i * IxRecSize + 4, FIx0ItemId[i].index);
        }
    } else {
        const TIxLLRecArray& ix = LLIndex(k);
        buf.resize(ix.size() * IxRecSize);
        for (std::size_t i = 0; i < ix.size(); ++i) {
            PutF32(buf.data() + i * IxRecSize, ix[i].LLValue);
            PutI32(buf.data() + i * IxRecSize + 4, ix[i].index);
        }
    }
    // No flush: opening checks every entry against the records, so an index
    // file that did not reach the disk whole is rebuilt, never trusted.
    ReplaceFile(FNameIX[static_cast<std::size_t>(k)], TmpSuffix, buf.data(),
                static_cast<int64_t>(buf.size()), false);
}

void TGeoDB::SaveIndexes() {
    if (FNameIX[0].empty())
        return;
    if (FIxUnsaved) {
        // Lazy writing left the blocks and records unflushed; they must be on
        // the disk before indexes that refer to them.
        TFileStream(FNameGDD, fmOpenRead).FlushToDisk();
        TFileStream(FNameGDS, fmOpenRead).FlushToDisk();
    }
    for (int k = 0; k <= 4; ++k)
        SaveIndex(k);
    FIxUnsaved = false;
}

// ---------------------------------------------------------------------------
// Lookups

int32_t TGeoDB::GetClosestItemIDIx(int32_t ItemID) const {
    SortPendingIndexEntries();
    const auto& a = FIx0ItemId;
    return static_cast<int32_t>(gdbindex::Bisect(
               a.size(), [&](std::size_t i) { return a[i].ItemID; }, ItemID)) +
           1;
}

namespace {

int32_t ClosestLL(const TIxLLRecArray& a, double v) {
    return static_cast<int32_t>(gdbindex::Bisect(
               a.size(), [&](std::size_t i) { return static_cast<double>(a[i].LLValue); }, v)) +
           1;
}

} // namespace

int32_t TGeoDB::GetClosestLatLowIx(double Latit) const {
    SortPendingIndexEntries();
    return ClosestLL(FIx1LatLo, Latit);
}
int32_t TGeoDB::GetClosestLatHighIx(double Latit) const {
    SortPendingIndexEntries();
    return ClosestLL(FIx2LatHi, Latit);
}
int32_t TGeoDB::GetClosestLongLowIx(double Longit) const {
    SortPendingIndexEntries();
    return ClosestLL(FIx3LongLo, Longit);
}
int32_t TGeoDB::GetClosestLongHighIx(double Longit) const {
    SortPendingIndexEntries();
    return ClosestLL(FIx4LongHi, Longit);
}

int32_t TGeoDB::SearchForItemID(int32_t ItemID) const {
    SortPendingIndexEntries();
    const auto& a = FIx0ItemId;
    const std::size_t p = gdbindex::Bisect(
        a.size(), [&](std::size_t i) { return a[i].ItemID; }, ItemID);
    if (p < a.size() && a[p].ItemID == ItemID)
        return a[p].index + 1;
    return 0;
}

// ---------------------------------------------------------------------------
// Box search

namespace {

// Rounded away from the value by one step, so that an extent computed in
// doubles is never smaller, and a band's lower end never higher, than the
// exact value.
double Up(double v) noexcept {
    return std::nextafter(v, std::numeric_limits<double>::infinity());
}
double Down(double v) noexcept {
    return std::nextafter(v, -std::numeric_limits<double>::infinity());
}

// The boxes of Boxes (ordered by key, NaN last as gdbindex::KeyLess orders)
// whose key lies in From..To.
template <class Boxes, class Key> auto Band(const Boxes& B, Key key, double From, double To) {
    using E = typename Boxes::value_type;
    const auto first = std::partition_point(B.begin(), B.end(), [&](const E& b) {
        return gdbindex::KeyLess(static_cast<double>(key(b)), From);
    });
    const auto last = std::partition_point(first, B.end(), [&](const E& b) {
        return !gdbindex::KeyLess(To, static_cast<double>(key(b)));
    });
    return std::pair(first, last);
}

template <class Range, class Accept>
void Scan(const Range& R, Accept accept, std::vector<int32_t>& Entries) {
    for (auto it = R.first; it != R.second; ++it)
        if (accept(*it))
            Entries.push_back(it->Entry);
}

} // namespace

void TGeoDB::RebuildBoxes() const {
    SortPendingIndexEntries();
    if (!FBoxesStale)
        return;
    // The boxes in record order first, read sequentially; the two orders are
    // then gathered from this array of 20-byte entries, not from the records.
    const std::size_t n = FSumData.size();
    std::vector<TBoxEntry> byRecord(n);
    double latExt = 0;
    double longExt = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const TgdbData& d = FSumData[i];
        byRecord[i] =
            TBoxEntry{d.LatLow, d.LatHigh, d.LongLow, d.LongHigh, static_cast<int32_t>(i + 1)};
        // Inverted boxes and NaN are never found, so they set no extent.
        const double h = static_cast<double>(d.LatHigh) - static_cast<double>(d.LatLow);
        const double w = static_cast<double>(d.LongHigh) - static_cast<double>(d.LongLow);
        if (h > latExt)
            latExt = h;
        if (w > longExt)
            longExt = w;
    }
    auto gather = [&](std::vector<TBoxEntry>& Out, const TIxLLRecArray& Ix) {
        Out.clear();
        Out.reserve(Ix.size());
        for (const TIxLLRec& e : Ix)
            if (e.index >= 0 && static_cast<std::size_t>(e.index) < n)
                Out.push_back(byRecord[static_cast<std::size_t>(e.index)]);
    };
    gather(FBoxByLatLow, FIx1LatLo);
    gather(FBoxByLongLow, FIx3LongLo);
    FMaxLatExtent = latExt > 0 ? Up(latExt) : 0;
    FMaxLongExtent = longExt > 0 ? Up(longExt) : 0;
    FBoxesStale = false;
}

int32_t TGeoDB::FindInBox(double LatLo, double LatHi, double LongLo, double LongHi,
                          std::vector<int32_t>& Entries, bool Within) const {
    Entries.clear();
    if (!(LatLo <= LatHi) || std::isnan(LongLo) || std::isnan(LongHi))
        return 0;
    RebuildBoxes();
    if (FBoxByLatLow.empty())
        return 0;

    // Predicates on one box, compared in doubles; NaN edges fail them all.
    auto latOk = [=](const TBoxEntry& b) {
        const double lo = b.LatLow;
        const double hi = b.LatHigh;
        return lo <= hi && (Within ? lo >= LatLo && hi <= LatHi : lo <= LatHi && hi >= LatLo);
    };
    auto longOk = [=](const TBoxEntry& b, double A, double B) {
        const double lo = b.LongLow;
        const double hi = b.LongHigh;
        return lo <= hi && (Within ? lo >= A && hi <= B : lo <= B && hi >= A);
    };
    const bool crosses = LongLo > LongHi;
    // Longitude ranges searched: one, or two halves across the 180th meridian.
    const double a1 = LongLo;
    const double b1 = crosses ? 180.0 : LongHi;
    const double a2 = -180.0;
    const double b2 = LongHi;

    // A box that intersects the query begins at most one extent below it
    // (infinite edges give NaN here: then the band starts at the bottom).
    auto from = [Within](double Lo, double Extent) {
        if (Within || Extent == 0)
            return Lo;
        const double v = Lo - Extent;
        return std::isnan(v) ? -std::numeric_limits<double>::infinity() : Down(v);
    };
    const double latFrom = from(LatLo, FMaxLatExtent);
    auto longFrom = [&](double A) { return from(A, FMaxLongExtent); };
    auto latKey = [](const TBoxEntry& b) { return b.LatLow; };
    auto longKey = [](const TBoxEntry& b) { return b.LongLow; };

    // Scan whichever band holds fewer boxes; two bisections per range tell.
    const auto latBand = Band(FBoxByLatLow, latKey, latFrom, LatHi);
    const auto longBand1 = Band(FBoxByLongLow, longKey, longFrom(a1), b1);
    const auto longBand2 = crosses ? Band(FBoxByLongLow, longKey, longFrom(a2), b2)
                                   : std::pair(FBoxByLongLow.cend(), FBoxByLongLow.cend());
    const auto size = [](const auto& R) { return R.second - R.first; };

    if (size(latBand) <= size(longBand1) + size(longBand2)) {
        Scan(
            latBand,
            [&](const TBoxEntry& b) {
                return latOk(b) && (longOk(b, a1, b1) || (crosses && longOk(b, a2, b2)));
            },
            Entries);
    } else {
        Scan(
            longBand1, [&](const TBoxEntry& b) { return latOk(b) && longOk(b, a1, b1); }, Entries);
        // The second half skips what the first one reported.
        Scan(
            longBand2,
            [&](const TBoxEntry& b) { return latOk(b) && longOk(b, a2, b2) && !longOk(b, a1, b1); },
            Entries);
    }
    return static_cast<int32_t>(Entries.size());
}

} // namespace cartaris
