// A writer process adds, replaces, updates and deletes items (polygons, towns,
// BLOBs) and collects garbage until it is killed with SIGKILL; the survivor
// must open without error and hold every item whose add returned, byte for
// byte, with at most the operation in flight undone.
//
// The writer records in a side log (one write(2) per record, which a killed
// process cannot lose) each operation before it starts, with the exact bytes
// it writes, and each operation that returned. Two ways to kill it:
//   - timed: the parent kills it after a random delay;
//   - at a write step: the writer kills itself just before or just after its
//     N-th file-changing system call (write, ftruncate, fsync, rename, unlink,
//     mkdir, rmdir, an open that may create or truncate), reached through
//     definitions of those calls in this executable that shadow the C
//     library's.
// Both draw from a seeded generator. CARTARIS_CRASH_KILLS sets the kills per
// test, CARTARIS_CRASH_SEED the seed; a failure names the seed and round.
#include "Nrv_geodb.h"
#include "Plt_streams.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// Write steps. Counting is switched on only in the writer process.

namespace {

// Set only by Writer in the child; while false, every hooked call below passes straight through
// uncounted, so the parent's own file work (log, pipe, folder removal, survivor checks) never
// counts or kills.
bool gCounting = false;
// Counted write steps so far in this writer; Writer resets it, and it is also read after each
// operation to tell whether the hooks are reached at all.
long gCalls = 0;
// One-based number of the write step to die at; since gCalls is incremented before it is compared,
// zero can never match and so means no planned kill.
long gKillAt = 0; // 0: never
// Chooses between dying with step gKillAt not yet run (false) and dying right after it returned
// (true).
bool gKillAfter = false;

// SIGKILL is used so the process ends at once, with no destructors, atexit handlers or stream
// flushes, which is what a crash leaves on the disk.
[[noreturn]] void DieNow() {
    ::kill(::getpid(), SIGKILL);
    ::_exit(99); // not reached
}

// Runs before each counted call: it advances the step count and, for a kill-before, dies before
// the call starts. With gKillAt = 3, the third counted call never happens.
void StepBefore() {
    if (!gCounting)
        return;
    ++gCalls;
    // For a kill-after the comparison is left to StepAfter, so the step runs first.
    if (gCalls == gKillAt && !gKillAfter)
        DieNow();
}

// Runs after the real call returned; gCalls still holds the number of that same call because only
// StepBefore increments it. With gKillAt = 3 the third call completes and then the writer dies.
void StepAfter() {
    if (gCounting && gCalls == gKillAt && gKillAfter)
        DieNow();
}

// Looks up the next definition of Name after this executable, which is the C library's function
// that the definitions below shadow; each caller keeps the result in a function-local static, so
// the lookup happens once per function.
template <class Fn> Fn* Real(const char* Name) {
    void* p = ::dlsym(RTLD_NEXT, Name);
    // Without the real function there is nothing to forward to, so the process stops rather than
    // calling through a null pointer.
    if (p == nullptr)
        std::abort();
    return reinterpret_cast<Fn*>(p);
}

// O_RDONLY is zero, so a read-only open yields false here and is not a write step; any open that
// may write, create or truncate is one.
bool MayChange(int Flags) {
    return (Flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
}

// Calls the C library's function Call with Args, as one write step when
// Counted: the writer may die just before or just after it.
template <class Fn, class... A> auto Stepped(Fn* Call, bool Counted, A... Args) {
    // Counted is false only for opens that cannot change files; every other hooked call passes
    // true.
    if (Counted)
        StepBefore();
    const auto r = Call(Args...);
    if (Counted)
        StepAfter();
    return r;
}

using OpenFn = int(const char*, int, ...);

// open and open64 take a mode only when they may create the file.
int SteppedOpen(OpenFn* Call, const char* Path, int Flags, va_list Ap) {
    // A variadic int argument is read as int because mode_t is promoted when passed through the
    // ellipsis; with no O_CREAT no mode was passed, and zero is forwarded instead of reading a
    // missing argument.
    const mode_t mode = (Flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(Ap, int)) : 0;
    return Stepped(Call, MayChange(Flags), Path, Flags, mode);
}

} // namespace

extern "C" {

// Every file change the database makes through write goes through here. LogRecord calls the system
// call directly, so side-log records never count as steps and never trigger a kill.
ssize_t write(int Fd, const void* Buf, size_t Count) {
    static const auto real = Real<ssize_t(int, const void*, size_t)>("write");
    return Stepped(real, true, Fd, Buf, Count);
}

ssize_t pwrite(int Fd, const void* Buf, size_t Count, off_t Offset) {
    static const auto real = Real<ssize_t(int, const void*, size_t, off_t)>("pwrite");
    return Stepped(real, true, Fd, Buf, Count, Offset);
}

int ftruncate(int Fd, off_t Length) {
    static const auto real = Real<int(int, off_t)>("ftruncate");
    return Stepped(real, true, Fd, Length);
}

int fsync(int Fd) {
    static const auto real = Real<int(int)>("fsync");
    return Stepped(real, true, Fd);
}

int fdatasync(int Fd) {
    static const auto real = Real<int(int)>("fdatasync");
    return Stepped(real, true, Fd);
}

int rename(const char* From, const char* To) {
    static const auto real = Real<int(const char*, const char*)>("rename");
    return Stepped(real, true, From, To);
}

int unlink(const char* Path) {
    static const auto real = Real<int(const char*)>("unlink");
    return Stepped(real, true, Path);
}

// remove is shadowed as well as unlink and rmdir, so removals done through it are counted too.
int remove(const char* Path) {
    static const auto real = Real<int(const char*)>("remove");
    return Stepped(real, true, Path);
}

int mkdir(const char* Path, mode_t Mode) {
    static const auto real = Real<int(const char*, mode_t)>("mkdir");
    return Stepped(real, true, Path, Mode);
}

int rmdir(const char* Path) {
    static const auto real = Real<int(const char*)>("rmdir");
    return Stepped(real, true, Path);
}

// The va_list is started before the lookup and ended after the forwarded call, because SteppedOpen
// reads the optional mode from it.
int open(const char* Path, int Flags, ...) {
    va_list ap;
    va_start(ap, Flags);
    static const auto real = Real<OpenFn>("open");
    const int r = SteppedOpen(real, Path, Flags, ap);
    va_end(ap);
    return r;
}

// open64 is shadowed separately because code built for large files may call it instead of open.
int open64(const char* Path, int Flags, ...) {
    va_list ap;
    va_start(ap, Flags);
    static const auto real = Real<OpenFn>("open64");
    const int r = SteppedOpen(real, Path, Flags, ap);
    va_end(ap);
    return r;
}

} // extern "C"

namespace {

using namespace cartaris;
using cartaris::testing::TempDir;
namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Items and the side log

bool IsPolygonKind(uint8_t k) {
    // These kinds carry a point list; towns and BLOBs do not.
    return k == gitBorder || k == gitCity || k == gitLake || k == gitRiver || k == gitRoad ||
           k == gitRoute;
}

// One generated item as the writer passes it to the database and the parent expects to read it
// back; Differs compares a stored entry with it field by field.
struct Item {
    uint8_t Kind = gitTown;
    std::string Name;
    double Date = 0;
    int32_t State = 0;
    // Ordered as LatLow, LatHigh, LongLow, LongHigh, the order Differs compares against the stored
    // record.
    std::array<float, 4> Box{}; // towns: the location twice; BLOBs: as given
    float Altitude = 0;
    uint8_t Class = 0;
    int32_t Tag = 0;
    bool Closed = false; // borders and cities only
    // Used only by the polygon kinds.
    std::vector<TSCoords> Points;
    // BLOB contents; empty for every other kind, like Caption and Keywords.
    std::vector<uint8_t> Bytes;
    std::string Caption, Keywords;
};

// Record types of the side log: each Begin record precedes an operation and carries what the
// parent needs to predict its result, and each End record is written after the operation returned.
enum : uint8_t {
    lgBeginAdd = 1,
    lgEndAdd,
    lgBeginReplace,
    lgEndReplace,
    lgBeginDelete,
    lgEndDelete,
    lgBeginUpdate,
    lgEndUpdate,
    lgBeginGC,
    lgEndGC,
    lgError,
};

// Serializes values into a byte buffer in host byte order and layout; In reads them back in the
// same order in the parent, which runs the same executable on the same machine.
class Out {
public:
    std::vector<uint8_t> B;
    // Copies the object representation as is, so T must be trivially copyable.
    template <class T> void Raw(const T& v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        B.insert(B.end(), p, p + sizeof(T));
    }
    // A string is a 32-bit length followed by its bytes, with no terminator.
    void Str(const std::string& s) {
        Raw(static_cast<uint32_t>(s.size()));
        B.insert(B.end(), s.begin(), s.end());
    }
    // The field order here must match In::GetItem exactly; a field added to one and not the other
    // shifts every later field.
    void Put(const Item& it) {
        Raw(it.Kind);
        Str(it.Name);
        Raw(it.Date);
        Raw(it.State);
        Raw(it.Box);
        Raw(it.Altitude);
        Raw(it.Class);
        Raw(it.Tag);
        Raw(it.Closed);
        Raw(static_cast<uint32_t>(it.Points.size()));
        for (const TSCoords& c : it.Points) {
            Raw(c.Latit);
            Raw(c.Longit);
        }
        Str(std::string(it.Bytes.begin(), it.Bytes.end()));
        Str(it.Caption);
        Str(it.Keywords);
    }
};

// Reads a payload written by Out, throwing when a field would run past the end instead of reading
// outside the buffer.
class In {
public:
    In(const uint8_t* p, std::size_t n) : P(p), N(n) {}
    // memcpy instead of a cast because the position inside the payload need not be aligned for T.
    template <class T> T Raw() {
        T v{};
        if (Pos + sizeof(T) > N)
            throw std::runtime_error("log record too short");
        std::memcpy(&v, P + Pos, sizeof(T));
        Pos += sizeof(T);
        return v;
    }
    // The length check uses the prefix just read, so a damaged length throws instead of
    // overrunning.
    std::string Str() {
        const auto n = Raw<uint32_t>();
        if (Pos + n > N)
            throw std::runtime_error("log record too short");
        std::string s(reinterpret_cast<const char*>(P + Pos), n);
        Pos += n;
        return s;
    }
    // Mirror of Out::Put, field for field.
    Item GetItem() {
        Item it;
        it.Kind = Raw<uint8_t>();
        it.Name = Str();
        it.Date = Raw<double>();
        it.State = Raw<int32_t>();
        it.Box = Raw<std::array<float, 4>>();
        it.Altitude = Raw<float>();
        it.Class = Raw<uint8_t>();
        it.Tag = Raw<int32_t>();
        it.Closed = Raw<bool>();
        // The point count is read first and sizes the vector, then the loop fills each point in
        // place.
        it.Points.resize(Raw<uint32_t>());
        for (TSCoords& c : it.Points) {
            c.Latit = Raw<float>();
            c.Longit = Raw<float>();
        }
        const std::string b = Str();
        it.Bytes.assign(b.begin(), b.end());
        it.Caption = Str();
        it.Keywords = Str();
        return it;
    }

private:
    const uint8_t* P;
    std::size_t N;
    std::size_t Pos = 0;
};

// One record per system call: a killed writer leaves whole records and at
// most the start of one more, which the reader drops.
void LogRecord(int Fd, uint8_t Type, const Out& Payload) {
    // Layout of a record: a 4-byte length counting the type byte plus the payload, then the type
    // byte, then the payload.
    std::vector<uint8_t> rec(5);
    const auto len = static_cast<uint32_t>(Payload.B.size() + 1);
    std::memcpy(rec.data(), &len, 4);
    rec[4] = Type;
    rec.insert(rec.end(), Payload.B.begin(), Payload.B.end());
    std::size_t done = 0;
    while (done < rec.size()) {
        // SYS_write through syscall bypasses the write defined above, so logging neither advances
        // gCalls nor can kill the writer. The loop handles short writes, though a whole record
        // usually goes out in one call, which is what keeps records whole.
        const long n = ::syscall(SYS_write, Fd, rec.data() + done, rec.size() - done);
        // A log that cannot be written makes the round meaningless; the exit status is not
        // SIGKILL, so the parent reports it.
        if (n <= 0)
            ::_exit(5);
        done += static_cast<std::size_t>(n);
    }
}

struct LogEntry {
    uint8_t Type = 0;
    std::vector<uint8_t> Payload;
};

// Splits the log file into records, stopping at the first one that is not whole, which can only be
// the last one after a kill.
std::vector<LogEntry> ReadLog(const std::string& Path) {
    const std::string raw = TempDir::read(Path);
    std::vector<LogEntry> out;
    std::size_t pos = 0;
    // A record needs at least the length and the type byte.
    while (pos + 5 <= raw.size()) {
        uint32_t len = 0;
        std::memcpy(&len, raw.data() + pos, 4);
        // A zero length cannot occur for a whole record, since the type byte alone counts one; it
        // and a record running past the end mark the torn tail.
        if (len == 0 || pos + 4 + len > raw.size())
            break;
        LogEntry e;
        e.Type = static_cast<uint8_t>(raw[pos + 4]);
        e.Payload.assign(raw.begin() + static_cast<std::ptrdiff_t>(pos + 5),
                         raw.begin() + static_cast<std::ptrdiff_t>(pos + 4 + len));
        out.push_back(std::move(e));
        pos += 4 + len;
    }
    return out;
}

// ---------------------------------------------------------------------------
// The writer

using Rng = std::mt19937_64;

// Both bounds are inclusive, so Uniform(R, 0, 3) == 0 holds with chance one in four.
int32_t Uniform(Rng& R, int32_t Lo, int32_t Hi) {
    return std::uniform_int_distribution<int32_t>(Lo, Hi)(R);
}
float UniformF(Rng& R, float Lo, float Hi) {
    return std::uniform_real_distribution<float>(Lo, Hi)(R);
}

// Builds a random item from R; since every draw comes from R in a fixed order, the same writer
// seed gives the same sequence of items and operations.
Item MakeItem(Rng& R, int32_t Serial) {
    static constexpr uint8_t kinds[] = {gitBorder, gitTown, gitCity,  gitLake,
                                        gitRiver,  gitRoad, gitRoute, gitBLOB};
    Item it;
    // Kind: BLOB with chance one in four plus one in eight of the rest, so 11 in 32; otherwise one
    // of the other seven kinds equally.
    it.Kind = Uniform(R, 0, 3) == 0 ? uint8_t{gitBLOB} : kinds[Uniform(R, 0, 7)];
    it.Name = "item " + std::to_string(Serial);
    // One name in four gets a suffix of non-ASCII bytes, so stored names are checked beyond ASCII.
    if (Uniform(R, 0, 3) == 0)
        it.Name += " \xC3\xA9l\xC3\xA8ve";
    // Pads the name with 'x' by up to 20 bytes but never past 40: "item 7" of 6 bytes plus 15
    // becomes 21 bytes, and a name already at 40 stays 40.
    it.Name.resize(std::min<std::size_t>(it.Name.size() + Uniform(R, 0, 20), 40), 'x');
    // Thousandths keep the dates spread over a range of 1000 above 45000 with fractional parts.
    it.Date = 45000.0 + Uniform(R, 0, 1000000) / 1000.0;
    it.State = Uniform(R, -5, 5);
    it.Altitude = UniformF(R, -400, 8000);
    it.Class = static_cast<uint8_t>(Uniform(R, 0, 255));
    it.Tag = Uniform(R, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    // A town stores its location as a box of zero extent: LatLow equals LatHigh and LongLow equals
    // LongHigh.
    if (it.Kind == gitTown) {
        const float lat = UniformF(R, -90, 90), lon = UniformF(R, -180, 180);
        it.Box = {lat, lat, lon, lon};
    } else if (it.Kind == gitBLOB) {
        it.Box = {UniformF(R, -90, 0), UniformF(R, 0, 90), UniformF(R, -180, 0),
                  UniformF(R, 0, 180)};
        // Sizes: 0 to 100 bytes with chance 4 in 10, 101 to 6000 with 4 in 10, and 16384 to 50000
        // with 2 in 10.
        const int32_t band = Uniform(R, 0, 9);
        const int32_t size = band < 4   ? Uniform(R, 0, 100)
                             : band < 8 ? Uniform(R, 101, 6000)
                                        : Uniform(R, 16384, 50000);
        it.Bytes.resize(static_cast<std::size_t>(size));
        for (uint8_t& b : it.Bytes)
            b = static_cast<uint8_t>(R());
        it.Caption = "caption " + std::to_string(Serial);
        it.Keywords = std::string(static_cast<std::size_t>(Uniform(R, 0, 255)), 'k');
    } else {
        // Lakes are always closed, borders and cities closed at random, the other line kinds
        // never; the coin is drawn only for borders and cities, thanks to short-circuit
        // evaluation.
        it.Closed = it.Kind == gitLake ||
                    ((it.Kind == gitBorder || it.Kind == gitCity) && Uniform(R, 0, 1) == 1);
        // Point counts: 0 to 40 with chance 15 in 20, 41 to 600 with 4 in 20, and 2049 to 4500
        // with 1 in 20.
        const int32_t band = Uniform(R, 0, 19);
        const int32_t n = band < 15   ? Uniform(R, 0, 40)
                          : band < 19 ? Uniform(R, 41, 600)
                                      : Uniform(R, 2049, 4500); // more than one slice
        it.Points.resize(static_cast<std::size_t>(n));
        for (TSCoords& c : it.Points)
            c = TSCoords{UniformF(R, -90, 90), UniformF(R, -180, 180)};
    }
    return it;
}

// Only the caption and keywords are set; everything else in the meta information keeps its
// defaults.
TMetaInfo MetaOf(const Item& It) {
    TMetaInfo m;
    m.Caption = It.Caption;
    m.Keywords = It.Keywords;
    return m;
}

// Returns the entry number the database reports for the new item, which Writer passes to Data to
// learn the identifier it got; the zeros in the line-kind calls are passed the same way for every
// kind.
int32_t AddItem(TGeoDB& Db, const Item& It, bool ViaStream) {
    const TgdbName name(It.Name);
    const auto& b = It.Box;
    // Polygon kinds and towns have a single form; only BLOBs test both the stream and the
    // pointer-and-length overloads, chosen by ViaStream.
    switch (It.Kind) {
    case gitBorder:
        return Db.AddBorder(name, It.Points, It.Closed, It.Date, It.State, 0, 0, 0, 0, It.Altitude,
                            It.Class, It.Tag);
    case gitCity:
        return Db.AddCity(name, It.Points, It.Closed, It.Date, It.State, 0, 0, 0, 0, It.Altitude,
                          It.Class, It.Tag);
    case gitLake:
        return Db.AddLake(name, It.Points, It.Date, It.State, 0, 0, 0, 0, It.Altitude, It.Class,
                          It.Tag);
    case gitRiver:
        return Db.AddRiver(name, It.Points, It.Date, It.State, 0, 0, 0, 0, It.Altitude, It.Class,
                           It.Tag);
    case gitRoad:
        return Db.AddRoad(name, It.Points, It.Date, It.State, 0, 0, 0, 0, It.Altitude, It.Class,
                          It.Tag);
    case gitRoute:
        return Db.AddRoute(name, It.Points, It.Date, It.State, 0, 0, 0, 0, It.Altitude, It.Class,
                           It.Tag);
    case gitTown:
        // The location is taken from the box as latitude b[0] and longitude b[2].
        return Db.AddTown(name, It.Date, It.State, TSCoords{b[0], b[2]}, It.Altitude, It.Class,
                          It.Tag);
    default:
        // The stream is filled before the call, so AddBLOB reads the bytes from it rather than
        // from the item.
        if (ViaStream) {
            TMemoryStream s;
            s.Write(It.Bytes.data(), static_cast<int64_t>(It.Bytes.size()));
            return Db.AddBLOB(name, It.Date, It.State, b[0], b[1], b[2], b[3], It.Altitude,
                              It.Class, It.Tag, MetaOf(It), s);
        }
        return Db.AddBLOB(name, It.Date, It.State, b[0], b[1], b[2], b[3], It.Altitude, It.Class,
                          It.Tag, MetaOf(It), It.Bytes.data(),
                          static_cast<int32_t>(It.Bytes.size()));
    }
}

// Same dispatch as AddItem, but the result replaces entry E in place; the kind of the new item may
// differ from the one it replaces.
void ReplaceItem(TGeoDB& Db, int32_t E, const Item& It, bool ViaStream) {
    const TgdbName name(It.Name);
    const auto& b = It.Box;
    switch (It.Kind) {
    case gitBorder:
        return Db.ReplaceBorder(E, name, It.Points, It.Closed, It.Date, It.State, 0, 0, 0, 0,
                                It.Altitude, It.Class, It.Tag);
    case gitCity:
        return Db.ReplaceCity(E, name, It.Points, It.Closed, It.Date, It.State, 0, 0, 0, 0,
                              It.Altitude, It.Class, It.Tag);
    case gitLake:
        return Db.ReplaceLake(E, name, It.Points, It.Date, It.State, 0, 0, 0, 0, It.Altitude,
                              It.Class, It.Tag);
    case gitRiver:
        return Db.ReplaceRiver(E, name, It.Points, It.Date, It.State, 0, 0, 0, 0, It.Altitude,
                               It.Class, It.Tag);
    case gitRoad:
        return Db.ReplaceRoad(E, name, It.Points, It.Date, It.State, 0, 0, 0, 0, It.Altitude,
                              It.Class, It.Tag);
    case gitRoute:
        return Db.ReplaceRoute(E, name, It.Points, It.Date, It.State, 0, 0, 0, 0, It.Altitude,
                               It.Class, It.Tag);
    case gitTown:
        return Db.ReplaceTown(E, name, It.Date, It.State, TSCoords{b[0], b[2]}, It.Altitude,
                              It.Class, It.Tag);
    default:
        if (ViaStream) {
            TMemoryStream s;
            s.Write(It.Bytes.data(), static_cast<int64_t>(It.Bytes.size()));
            return Db.ReplaceBLOB(E, name, It.Date, It.State, b[0], b[1], b[2], b[3], It.Altitude,
                                  It.Class, It.Tag, MetaOf(It), s);
        }
        return Db.ReplaceBLOB(E, name, It.Date, It.State, b[0], b[1], b[2], b[3], It.Altitude,
                              It.Class, It.Tag, MetaOf(It), It.Bytes.data(),
                              static_cast<int32_t>(It.Bytes.size()));
    }
}

// Exit statuses of a writer that ended on its own; ExitNoHook tells the parent that the hooked
// calls were never counted.
constexpr int ExitNoHook = 3;
constexpr int ExitError = 4;

// Runs in the child until it is killed; never returns.
[[noreturn]] void Writer(const std::string& Base, int LogFd, uint64_t Seed, long KillAt,
                         bool KillAfter) {
    // The counters are set before counting is switched on, so the database opening below is
    // already counted and can be the write step that kills.
    gCalls = 0;
    gKillAt = KillAt;
    gKillAfter = KillAfter;
    gCounting = true;
    Rng r(Seed);
    try {
        // Opening or creating the files happens here and in SetDBName, inside the try so that a
        // failed opening is logged as an error.
        TGeoDB db(nullptr);
        db.SetName("Writer");
        db.SetDBName(Base);
        // One writer in four starts with lazy writing; later operations may toggle it.
        db.SetLazyWrite(Uniform(r, 0, 3) == 0);
        for (int32_t serial = 1;; ++serial) {
            // Entries are numbered 1 to n, and the random targets below are drawn in that range.
            const int32_t n = db.NumEntries();
            const int32_t op = Uniform(r, 0, 99);
            Out o;
            // Adds until there are three entries; then 40 in 100 of the operations add while fewer
            // than 60 entries exist and 20 in 100 after that. With n = 10, op 45 is a replace, op
            // 70 a delete and op 85 an update.
            if (n < 3 || op < (n < 60 ? 40 : 20)) {
                const Item it = MakeItem(r, serial);
                o.Put(it);
                // The whole item is logged before the add starts, so the parent can check an add
                // that was in flight when the writer died.
                LogRecord(LogFd, lgBeginAdd, o);
                const int32_t e = AddItem(db, it, Uniform(r, 0, 1) == 1);
                Out end;
                // The identifier is only known once the add returned, so it is carried by the end
                // record.
                end.Raw(db.Data(e).ItemId);
                LogRecord(LogFd, lgEndAdd, end);
            } else if (op < 60) {
                // The target's identifier is read and logged before the replace, because entry
                // numbers may change and the parent matches items by identifier.
                const int32_t e = Uniform(r, 1, n);
                const Item it = MakeItem(r, serial);
                o.Raw(db.Data(e).ItemId);
                o.Put(it);
                LogRecord(LogFd, lgBeginReplace, o);
                ReplaceItem(db, e, it, Uniform(r, 0, 1) == 1);
                LogRecord(LogFd, lgEndReplace, Out{});
            } else if (op < 80) {
                const int32_t e = Uniform(r, 1, n);
                o.Raw(db.Data(e).ItemId);
                LogRecord(LogFd, lgBeginDelete, o);
                db.DeleteData(e);
                LogRecord(LogFd, lgEndDelete, Out{});
            } else if (op < 90) {
                const int32_t e = Uniform(r, 1, n);
                const Item it = MakeItem(r, serial);
                // Starts from the stored record so that only the basic fields change; the parent
                // applies the same change with WithBasicFields.
                TgdbData d = db.Data(e);
                d.Name = it.Name;
                d.Date = it.Date;
                d.StateFlag = it.State;
                d.Altitude = it.Altitude;
                d.ClassFlag = it.Class;
                d.Tag = it.Tag;
                o.Raw(d.ItemId);
                o.Put(it);
                LogRecord(LogFd, lgBeginUpdate, o);
                // A refusal is turned into an exception, so it reaches the parent as an lgError
                // record instead of passing unnoticed.
                if (!db.UpdateBasicData(e, d))
                    throw std::runtime_error("UpdateBasicData refused entry " + std::to_string(e));
                LogRecord(LogFd, lgEndUpdate, Out{});
            } else if (op < 93) {
                // Logged with an empty payload: the parent needs no data for a collection, only
                // whether one was in flight.
                LogRecord(LogFd, lgBeginGC, o);
                if (!db.Repairs().empty()) {
                    // Garbage is collected only in a database that opened
                    // sound; the repairs of this opening are on the disk.
                    const bool lazy = db.LazyWrite();
                    // Clearing the name and setting it again reopens the database, so the
                    // collection runs on a fresh opening; the lazy-write setting is restored
                    // because the reopening is not relied on to keep it.
                    db.SetDBName("");
                    db.SetDBName(Base);
                    db.SetLazyWrite(lazy);
                }
                // The coin is passed as GarbageCollection's only argument, so both of its values
                // are exercised.
                db.GarbageCollection(Uniform(r, 0, 1) == 1);
                LogRecord(LogFd, lgEndGC, Out{});
            } else {
                db.SetLazyWrite(!db.LazyWrite());
            }
            // Checked after each operation: if not even the first one reached a hooked call, the
            // definitions above do not shadow the library's and no kill at a write step can ever
            // happen.
            if (gCalls == 0)
                ::_exit(ExitNoHook);
        }
    } catch (const std::exception& e) {
        // The failure text goes into the log so the parent can show it next to the exit status.
        Out o;
        o.Str(e.what());
        LogRecord(LogFd, lgError, o);
        ::_exit(ExitError);
    }
    ::_exit(ExitError);
}

// ---------------------------------------------------------------------------
// The survivor

bool SameBits(float a, float b) {
    // Compares stored and expected floats bit for bit, so values such as 0 and -0 count as
    // different, which a float comparison would call equal.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Empty when entry E holds It whole (blocks compared byte for byte).
std::string Differs(TGeoDB& Db, int32_t E, const Item& It) {
    // Returns the first difference found, as text for the failure message; the order of the checks
    // decides which difference is named.
    const TgdbData d = Db.Data(E);
    if (d.ItemKind != It.Kind)
        return "kind " + std::to_string(d.ItemKind) + " instead of " + std::to_string(It.Kind);
    // The expected name goes through TgdbName as well, so whatever TgdbName does to a name is
    // applied on both sides.
    if (d.Name.str() != TgdbName(It.Name).str())
        return "name \"" + d.Name.str() + "\" instead of \"" + It.Name + "\"";
    if (d.Date != It.Date || d.StateFlag != It.State || !SameBits(d.Altitude, It.Altitude) ||
        d.ClassFlag != It.Class || d.Tag != It.Tag)
        return "basic fields differ";
    // Towns and BLOBs store the box as given; polygon kinds store the extent of their points.
    std::array<float, 4> box = It.Box;
    if (IsPolygonKind(It.Kind)) {
        // Starts inverted so any first point replaces every bound; with points (10, 20) and (-5,
        // 30) the box becomes {-5, 10, 20, 30}. For an empty polygon the inverted box itself is
        // expected.
        box = {90, -90, 180, -180};
        for (const TSCoords& c : It.Points) {
            box[0] = std::min(box[0], c.Latit);
            box[1] = std::max(box[1], c.Latit);
            box[2] = std::min(box[2], c.Longit);
            box[3] = std::max(box[3], c.Longit);
        }
    }
    if (!SameBits(d.LatLow, box[0]) || !SameBits(d.LatHigh, box[1]) ||
        !SameBits(d.LongLow, box[2]) || !SameBits(d.LongHigh, box[3]))
        return "bounding box differs";
    // Polygons are compared point for point on their raw bytes after the sizes match; the empty
    // check skips memcmp for empty vectors.
    if (IsPolygonKind(It.Kind)) {
        if (d.Closed != It.Closed)
            return "closed flag differs";
        TgdbPolygon poly;
        if (!Db.RetrievePolygon(E, poly))
            return "polygon cannot be read";
        // memcmp on TSCoords compares the float bits too, like SameBits.
        if (poly.size() != It.Points.size() ||
            (!poly.empty() &&
             std::memcmp(poly.data(), It.Points.data(), poly.size() * sizeof(TSCoords)) != 0))
            return "polygon of " + std::to_string(poly.size()) + " points differs (expected " +
                   std::to_string(It.Points.size()) + ")";
    } else if (It.Kind == gitBLOB) {
        if (d.Size() != static_cast<int32_t>(It.Bytes.size()))
            return "BLOB size " + std::to_string(d.Size()) + " instead of " +
                   std::to_string(It.Bytes.size());
        // The buffer has one spare byte so it is never empty, even for an empty BLOB; the spare
        // byte is dropped before comparing.
        std::vector<uint8_t> buf(It.Bytes.size() + 1);
        TMetaInfo m;
        if (!Db.RetrieveBLOB(E, m, buf.data(), d.Size()))
            return "BLOB cannot be read";
        // After this the buffer is exactly the BLOB's length again, so the vector comparison below
        // covers every byte.
        buf.pop_back();
        if (buf != It.Bytes)
            return "BLOB bytes differ";
        if (m.Caption.str() != It.Caption || m.Keywords.str() != It.Keywords)
            return "BLOB meta information differs";
    }
    return {};
}

// Gives the item as it stands after UpdateBasicData: kind, geometry, bytes and meta information
// from Base, the fields the writer changed from From.
Item WithBasicFields(Item Base, const Item& From) {
    Base.Name = From.Name;
    Base.Date = From.Date;
    Base.State = From.State;
    Base.Altitude = From.Altitude;
    Base.Class = From.Class;
    Base.Tag = From.Tag;
    return Base;
}

// The parent's picture of the database, carried across rounds until a fresh database is made;
// items are keyed by identifier, not by entry number.
struct Model {
    std::map<int32_t, Item> Items;
    // Each returned add must hand out an identifier above it, and CheckSurvivor raises it to the
    // file's counter.
    int32_t MaxId = 0; // largest identifier ever seen handed out
};

// What the parent knows after a round: the model with every operation that
// returned applied, and the one in flight.
struct InFlight {
    // Holds the Begin type of the operation with no End record; Id is the target of a replace,
    // update or delete, and It the item written by an add or replace or the fields of an update.
    uint8_t Type = 0; // 0: none
    int32_t Id = 0;
    Item It;
};

// Applies the log to the model; returns a failure text or empty.
std::string ApplyLog(const std::vector<LogEntry>& Log, Model& M, InFlight& Pending) {
    // Each Begin record overwrites Pending and each End record applies it, so after the loop
    // Pending describes only the operation still in flight, or none.
    Pending = InFlight{};
    for (const LogEntry& e : Log) {
        In in(e.Payload.data(), e.Payload.size());
        switch (e.Type) {
        // The model is not touched before the End record: an add that never returned may or may
        // not be in the survivor.
        case lgBeginAdd:
            Pending = InFlight{lgBeginAdd, 0, in.GetItem()};
            break;
        case lgBeginReplace:
        case lgBeginUpdate: {
            // The target is read before the item because the writer logged it in that order.
            InFlight p{e.Type, in.Raw<int32_t>(), {}};
            p.It = in.GetItem();
            Pending = p;
            break;
        }
        case lgBeginDelete:
            Pending = InFlight{lgBeginDelete, in.Raw<int32_t>(), {}};
            break;
        case lgBeginGC:
            Pending = InFlight{lgBeginGC, 0, {}};
            break;
        case lgEndAdd: {
            const auto id = in.Raw<int32_t>();
            // Identifiers must keep growing within a database; a reused or lower one means the
            // counter went back, for example after a kill.
            if (id <= M.MaxId)
                return "add returned identifier " + std::to_string(id) + ", not above " +
                       std::to_string(M.MaxId);
            // Uses the item from the matching Begin record, since the end record carries only the
            // identifier.
            M.Items[id] = Pending.It;
            M.MaxId = id;
            Pending = InFlight{};
            break;
        }
        case lgEndReplace:
            // The target must already be known; count is used so that a failed lookup does not add
            // an empty item to the map.
            if (!M.Items.count(Pending.Id))
                return "replaced an unknown identifier " + std::to_string(Pending.Id);
            M.Items[Pending.Id] = Pending.It;
            Pending = InFlight{};
            break;
        case lgEndUpdate:
            if (!M.Items.count(Pending.Id))
                return "updated an unknown identifier " + std::to_string(Pending.Id);
            // The update keeps the stored geometry and contents and takes only the basic fields
            // from the logged item.
            M.Items[Pending.Id] = WithBasicFields(M.Items[Pending.Id], Pending.It);
            Pending = InFlight{};
            break;
        case lgEndDelete:
            // erase returns the number of items removed, so anything but one means the deleted
            // identifier was unknown.
            if (M.Items.erase(Pending.Id) != 1)
                return "deleted an unknown identifier " + std::to_string(Pending.Id);
            Pending = InFlight{};
            break;
        case lgEndGC:
            Pending = InFlight{};
            break;
        // A writer exception ends the check at once with its text.
        case lgError:
            return "writer failed: " + in.Str();
        default:
            return "unknown log record";
        }
    }
    return {};
}

// Opens the survivor, compares it with the model and the operation in flight,
// and brings the model to what the survivor holds. Returns a failure text.
std::string CheckSurvivor(const std::string& Base, Model& M, const InFlight& Pending) {
    // Opens the files the killed writer left; this opening is what must succeed and, if needed,
    // repair them.
    TGeoDB db(nullptr);
    db.SetName("Survivor");
    try {
        db.SetDBName(Base);
    } catch (const std::exception& e) {
        return std::string("opening failed: ") + e.what();
    }
    const int32_t n = db.NumEntries();
    // Maps each stored identifier to its entry number; entries left in it after the loop below are
    // unknown to the model.
    std::map<int32_t, int32_t> entryOf;
    for (int32_t e = 1; e <= n; ++e) {
        const int32_t id = db.Data(e).ItemId;
        // emplace refuses a key already present, which catches an identifier held by two entries.
        if (!entryOf.emplace(id, e).second)
            return "identifier " + std::to_string(id) + " stored twice";
    }
    // Items known before the operation in flight.
    for (auto it = M.Items.begin(); it != M.Items.end();) {
        const int32_t id = it->first;
        const auto found = entryOf.find(id);
        // Only a replace, update or delete on this identifier may have changed it; an add in
        // flight touches no known item.
        const bool touched = Pending.Id == id && Pending.Type != lgBeginAdd;
        if (found == entryOf.end()) {
            // A missing item is allowed only when its delete was in flight, and then the model
            // follows the survivor.
            if (touched && Pending.Type == lgBeginDelete) {
                it = M.Items.erase(it);
                continue;
            }
            return "item " + std::to_string(id) + " (\"" + it->second.Name + "\") is lost";
        }
        const int32_t e = found->second;
        entryOf.erase(found);
        const std::string old = Differs(db, e, it->second);
        if (!old.empty()) {
            // A delete in flight may remove the item but must not alter it, and an untouched item
            // must match exactly.
            if (!touched || Pending.Type == lgBeginDelete)
                return "item " + std::to_string(id) + " damaged: " + old;
            // The survivor may hold the new state of a touched item, but only whole; a mix of old
            // and new fails below.
            const Item now = Pending.Type == lgBeginReplace
                                 ? Pending.It
                                 : WithBasicFields(it->second, Pending.It);
            const std::string neu = Differs(db, e, now);
            if (!neu.empty())
                return "item " + std::to_string(id) + " neither old (" + old + ") nor new (" + neu +
                       ")";
            it->second = now;
        }
        ++it;
    }
    // Anything else can only be the add in flight, whole.
    if (!entryOf.empty()) {
        // At most one unknown entry is allowed, and only while an add was in flight.
        if (entryOf.size() > 1 || Pending.Type != lgBeginAdd)
            return std::to_string(entryOf.size()) + " unknown item(s), first identifier " +
                   std::to_string(entryOf.begin()->first);
        const auto [id, e] = *entryOf.begin();
        // The new item must carry an identifier above every one seen so far, like a returned add.
        if (id <= M.MaxId)
            return "item in flight has an old identifier " + std::to_string(id);
        const std::string d = Differs(db, e, Pending.It);
        if (!d.empty())
            return "item in flight stored incomplete: " + d;
        // The model takes the add as done, so the next round expects the item.
        M.Items[id] = Pending.It;
        M.MaxId = id;
    }

    // The indexes as the accessors show them: sorted permutations whose keys
    // are the records'.
    auto checkIndex = [&](const char* Name, auto Get, auto Key) -> std::string {
        // Marks the entry numbers already produced by the index, so a repeat or one outside 1 to n
        // is found.
        std::vector<bool> seen(static_cast<std::size_t>(n) + 1);
        for (int32_t i = 1; i <= n; ++i) {
            const auto r = Get(i);
            if (r.index < 1 || r.index > n || seen[static_cast<std::size_t>(r.index)])
                return std::string(Name) + " is not a permutation";
            seen[static_cast<std::size_t>(r.index)] = true;
            // Key is applied both to the index record and to the entry it points to, so the index
            // key must equal the record's value.
            if (Key(r) != Key(db.Data(r.index)))
                return std::string(Name) + " key differs from the record";
            // Order is non-decreasing: equal keys next to each other pass.
            if (i > 1 && Key(r) < Key(Get(i - 1)))
                return std::string(Name) + " out of order";
        }
        return {};
    };
    // Overloads letting one generic lambda take the identifier from either an index record or a
    // data record.
    struct ByRec {
        static int32_t Id(const TIxItemIDRec& r) { return r.ItemID; }
        static int32_t Id(const TgdbData& d) { return d.ItemId; }
    };
    std::string bad = checkIndex(
        "IxItemID", [&](int32_t i) { return db.IxItemID(i); },
        [](const auto& x) { return ByRec::Id(x); });
    // Numbers 1 to 4 select the bound in both lambdas below: LatLow, LatHigh, LongLow, LongHigh.
    const std::array<std::pair<const char*, int>, 4> edges = {
        {{"IxLatLow", 1}, {"IxLatHigh", 2}, {"IxLongLow", 3}, {"IxLongHigh", 4}}};
    for (const auto& [name, k] : edges) {
        if (!bad.empty())
            break;
        // k is copied into the lambda because a structured binding cannot be captured directly
        // before C++20.
        auto get = [&, k = k](int32_t i) {
            return k == 1   ? db.IxLatLow(i)
                   : k == 2 ? db.IxLatHigh(i)
                   : k == 3 ? db.IxLongLow(i)
                            : db.IxLongHigh(i);
        };
        // An index record yields its stored value and a data record the field chosen by k, so both
        // sides of the key comparison use the same bound.
        auto key = [k = k](const auto& x) -> float {
            if constexpr (std::is_same_v<std::decay_t<decltype(x)>, TIxLLRec>)
                return x.LLValue;
            else
                return k == 1 ? x.LatLow : k == 2 ? x.LatHigh : k == 3 ? x.LongLow : x.LongHigh;
        };
        bad = checkIndex(name, get, key);
    }
    if (!bad.empty())
        return bad;
    // Each identifier must lead back to its own entry number.
    for (int32_t e = 1; e <= n; ++e)
        if (db.SearchForItemID(db.Data(e).ItemId) != e)
            return "SearchForItemID misses entry " + std::to_string(e);
    // Detaching the database ends the opening, so the checks below see only what was written to
    // the files.
    db.SetDBName("");

    // Repairs reached the files: whole records, indexes as long as the
    // summary, an identifier counter past every identifier handed out, and
    // no temporary files left behind; besides the seven files only the
    // backups of collections, each a sound database.
    if (fs::file_size(Base + ".nrvgds") != static_cast<uintmax_t>(n) * 120)
        return "summary file not cut to its records";
    // The five index files numbered 0 to 4 must each hold n fixed-size records, just like the
    // summary.
    for (int k = 0; k <= 4; ++k)
        if (fs::file_size(Base + ".nrvgi" + std::to_string(k)) != static_cast<uintmax_t>(n) * 8)
            return "index file " + std::to_string(k) + " not rewritten";
    // The counter is read from the files, after the opening and its repairs.
    const TgdbSystemData h = ReadSystemInformation(Base);
    if (h.HighestID < M.MaxId)
        return "HighestID " + std::to_string(h.HighestID) + " below identifier " +
               std::to_string(M.MaxId);
    // Raising MaxId to the counter means a later add must go above anything the counter may
    // already have handed out, even if the item is not stored.
    M.MaxId = h.HighestID; // identifiers up to it may have been handed out
    std::size_t files = 0;
    const std::string name = fs::path(Base).filename().string();
    // Only the database folder is walked; the side log sits one level up and is not counted.
    for (const auto& f : fs::directory_iterator(fs::path(Base).parent_path())) {
        const std::string entry = f.path().filename().string();
        // Every non-directory counts toward the expected seven files, whatever its name.
        if (!f.is_directory()) {
            ++files;
        } else if (entry.rfind(name + ".gc-backup", 0) == 0 &&
                   entry.find(".tmp") == std::string::npos) {
            // Each finished backup folder must hold a database that checks sound on its own; its
            // first problem is quoted.
            const TgdbCheckReport r = CheckGeoDB(f.path().string() + "/" + name);
            if (!r.Sound())
                return "backup " + entry + " is not sound: " + r.Problems.front().Line();
        } else {
            return "folder " + entry + " left in the database folder";
        }
    }
    // A file left over or one missing both change the count.
    if (files != 7)
        return std::to_string(files) + " files in the database folder instead of 7";
    return {};
}

// ---------------------------------------------------------------------------
// The rounds

enum class KillMode { Timed, AtWriteStep };

// An unset or empty variable gives the default; any other value is parsed as a decimal number.
long EnvLong(const char* Name, long Default) {
    const char* v = std::getenv(Name);
    if (v == nullptr || *v == '\0')
        return Default;
    return std::strtol(v, nullptr, 10);
}

// Builds with AddressSanitizer run 120 kills per test by default instead of 150.
long DefaultKills() {
#if defined(__SANITIZE_ADDRESS__)
    return 120;
#else
    return 150;
#endif
}

void RunKills(KillMode Mode) {
    // Each round makes one writer and kills it once, so kills is also the number of rounds.
    const long kills = EnvLong("CARTARIS_CRASH_KILLS", DefaultKills());
    const auto seed = static_cast<uint64_t>(EnvLong("CARTARIS_CRASH_SEED", 20240611));
    // The two modes draw from different sequences of the same seed, so a failure is reproduced by
    // its seed, mode and round.
    Rng rounds(seed * 2 + (Mode == KillMode::Timed ? 0 : 1));
    TempDir dir;
    const std::string folder = dir / "db";
    const std::string base = folder + "/world";
    const std::string logPath = dir / "writer.log";
    Model model;
    // Counts down the rounds left on the current database.
    long untilFresh = 0;
    long opsSeen = 0;
    for (long round = 1; round <= kills; ++round) {
        // The post-decrement means a fresh database is made when the counter has reached zero;
        // after it is set to 5, the next 5 rounds reuse the files and the sixth starts over, so
        // fresh databases come every 6 to 21 rounds.
        if (untilFresh-- <= 0) {
            // A new database now and then: keeps the files small and kills
            // writers while they create the files.
            fs::remove_all(folder);
            fs::create_directories(folder);
            model = Model{};
            // The model is cleared along with the files, since it describes only the current
            // database.
            untilFresh = Uniform(rounds, 5, 20);
        }
        // Drawn first in every round, so each writer's own choices come from a seed taken from the
        // round sequence.
        const uint64_t writerSeed = rounds();
        long killAt = 0;
        bool killAfter = false;
        long delayUs = 0;
        if (Mode == KillMode::AtWriteStep) {
            // The planned step lies between 1 and 160, so kills land in the first operations after
            // opening, often in the opening itself.
            killAt = Uniform(rounds, 1, 160);
            killAfter = Uniform(rounds, 0, 1) == 1;
        } else {
            // One delay in ten is at most a millisecond, the rest up to 40 ms.
            delayUs =
                Uniform(rounds, 0, 9) == 0 ? Uniform(rounds, 0, 1000) : Uniform(rounds, 0, 40000);
        }
        const std::string where =
            "seed " + std::to_string(seed) + ", round " + std::to_string(round) +
            (Mode == KillMode::Timed ? ", kill after " + std::to_string(delayUs) + " us"
                                     : ", kill " + std::string(killAfter ? "after" : "before") +
                                           " write step " + std::to_string(killAt));

        // The log is truncated each round, so it holds only this writer's records. O_CLOEXEC is
        // harmless here since the child runs no other program.
        const int logFd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(logFd, 0);
        // The delay counts from the moment the writer runs, not from the
        // fork: on a loaded machine the child may wait long to be scheduled,
        // and every kill would then land before its first operation.
        int started[2];
        // The pipe only carries the start signal below.
        ASSERT_EQ(::pipe2(started, O_CLOEXEC), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child signals the parent before Writer turns counting on, so that write is neither
        // counted nor able to kill it.
        if (pid == 0) {
            ::close(started[0]);
            const char go = 1;
            // A child that cannot signal exits with a status the parent reports as ending on its
            // own.
            if (::write(started[1], &go, 1) != 1)
                ::_exit(98);
            ::close(started[1]);
            Writer(base, logFd, writerSeed, killAt, killAfter);
        }
        ::close(logFd);
        ::close(started[1]);
        // Blocks until the child's byte arrives, retrying when a signal interrupts the read; a
        // read of zero, when the child exited first, also ends the wait.
        char go = 0;
        while (::read(started[0], &go, 1) < 0 && errno == EINTR) {
        }
        ::close(started[0]);

        int status = 0;
        // The delay starts only once the child has signalled.
        if (Mode == KillMode::Timed) {
            ::usleep(static_cast<useconds_t>(delayUs));
            ::kill(pid, SIGKILL);
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        } else {
            // The writer kills itself; it gets a generous while to get there.
            for (int waited = 0;; ++waited) {
                // Polls without blocking so the parent can give up on a writer that never reaches
                // its step.
                const pid_t w = ::waitpid(pid, &status, WNOHANG);
                ASSERT_GE(w, 0);
                if (w == pid)
                    break;
                // 60000 polls of at least 500 microseconds each give the writer about half a
                // minute or more.
                if (waited == 60000) {
                    ::kill(pid, SIGKILL);
                    ::waitpid(pid, &status, 0);
                    FAIL() << where << ": the writer never reached its write step";
                }
                ::usleep(500);
            }
        }
        // The log is read before the status is judged, so an error record can explain an
        // unexpected exit.
        const std::vector<LogEntry> log = ReadLog(logPath);
        // Only death by SIGKILL counts as a crash; any other ending means the writer stopped or
        // failed before its kill.
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
            std::string why;
            // The error text is shown only when the writer's last record was lgError.
            if (!log.empty() && log.back().Type == lgError) {
                In in(log.back().Payload.data(), log.back().Payload.size());
                why = in.Str();
            }
            FAIL() << where << ": writer ended on its own, status " << status
                   << (WIFEXITED(status) && WEXITSTATUS(status) == ExitNoHook
                           ? " (the write-step hooks are not reached)"
                           : "")
                   << " " << why;
        }
        // Counts every whole record, including Begin records of operations that never returned.
        opsSeen += static_cast<long>(log.size());

        InFlight pending;
        // The survivor is checked only when the log itself made sense.
        std::string failure = ApplyLog(log, model, pending);
        if (failure.empty())
            failure = CheckSurvivor(base, model, pending);
        // A failure ends the test with the seed and round in the message, so it can be reproduced
        // with CARTARIS_CRASH_SEED.
        ASSERT_EQ(failure, "") << where;
    }
    // The rounds must have reached the operations, not only the opening.
    EXPECT_GT(opsSeen, kills) << "log records over " << kills << " kills";
    std::printf("[ dbcrash  ] %ld kills, %ld log records\n", kills, opsSeen);
}

// Each test runs its own rounds in its own temporary folder.
TEST(GeoDBCrash, WriterKilledAfterRandomDelays) {
    RunKills(KillMode::Timed);
}

// Uses the round sequence seeded with seed * 2 + 1, distinct from the timed test's.
TEST(GeoDBCrash, WriterKilledAtWriteSteps) {
    RunKills(KillMode::AtWriteStep);
}

} // namespace
