// What the files of `cartaris db` share: the options, the error, opening a
// database, filters, text helpers and the progress bar. db.cpp holds the
// command table and the commands on items; db_geojson.cpp import and export,
// db_blob.cpp the BLOB commands.
#pragma once

#include "cli_input.h"

#include "Nrv_geodb.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cartaris::cli::gdb {

// A failure of a db command; the command table prints it as one line.
struct DbError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct DbOptions {
    std::string Db;
    // filters of list, bbox and export
    std::string Kind;
    int ClassFilter = -1; // -1: any
    std::string Name;
    // list and bbox
    bool Json = false;
    bool NoHeader = false;
    // bbox
    std::vector<std::string> Box;
    bool Within = false;
    // show, get-blob, delete
    int64_t Entry = 0;
    bool ById = false;
    bool Points = false;
    // import, export, put-blob, get-blob
    std::string File;
    std::string Path;
    std::string DefaultKind;
    std::string Description;
    bool Quiet = false;
    bool Progress = false;
    // import
    bool Update = false;
    bool Strict = false;
    bool Verbose = false;
    // put-blob
    std::string BlobName, Caption, Keywords, Descriptor, Comment;
    std::vector<std::string> BlobBox;
    int Class = 0;
    int Tag = 0;
    // get-blob
    bool Force = false;
    // check
    bool Repair = false;
    // gc
    bool NoBackup = false;
};

// ---------------------------------------------------------------------------
// Text

// The shortest text that reads back as the same single-precision value.
std::string Num(float V);
// A JSON string literal of UTF-8 text.
std::string JsonString(std::string_view S);
// A name as the commands print it: control characters and the backslash
// escaped, so that it stays on its line and in its column.
std::string ShownName(const TgdbName& Name);
// A kind by its name ("town", any case) or number 0..8.
std::optional<TgdbItem> ParseKind(const std::string& Text);
std::string KindName(TgdbItem Kind);
// TDateTime (days since 1899-12-30, time as the fraction) as
// "YYYY-MM-DDTHH:MM:SS"; a number when outside the years 100 to 9999.
std::string DateText(TDateTime D);
// "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM:SS" (or a space for the T) as TDateTime;
// nothing when the text is not such a date.
std::optional<TDateTime> ParseDate(const std::string& Text);
// An angle argument in degrees (ParseAngle) within ±90 or ±180; What names
// it in the message.
double AngleArg(const std::string& Text, AngleKind Kind, const char* What);

// A progress bar on standard error: "[#######.............]  35%".
class ProgressBar {
public:
    explicit ProgressBar(bool On) : FOn(On) {}
    ~ProgressBar() { Done(); }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;
    void Show(int64_t Done, int64_t Total) {
        if (FOn && Total > 0)
            Percent(static_cast<int>(Done * 100 / Total));
    }
    void Percent(int P) {
        P = std::clamp(P, 0, 100);
        if (!FOn || P == FLast)
            return;
        FLast = P;
        const int filled = P / 5;
        std::fprintf(stderr, "\r[%.*s%.*s] %3d%%", filled, "####################", 20 - filled,
                     "....................", P);
        std::fflush(stderr);
    }
    void Done() {
        if (FOn && FLast >= 0)
            std::fputc('\n', stderr);
        FLast = -1;
    }

private:
    bool FOn;
    int FLast = -1;
};

// Shown on a terminal for long jobs unless --quiet, and always with --progress.
bool WantProgress(const DbOptions& O, int64_t Work);

// ---------------------------------------------------------------------------
// Opening

// The base path of the database a command names (its extension removed).
std::string BaseOf(const std::string& Path);
// How a command opens a database. A reader takes no lock and writes nothing,
// so it works while another process writes the database; a writer is
// refused while another one has it open.
enum class Access { Read, Write };
// The database at Path; a DbError when its files are not there (the
// component would create them, and commands that read must not leave an
// empty database behind a mistyped path).
std::unique_ptr<TGeoDB> OpenExisting(const std::string& Path, Access Mode = Access::Read);
// The database at Path, created when missing.
std::unique_ptr<TGeoDB> OpenOrCreate(const std::string& Path);
// The entry number a command names: an entry number, or with --id an item
// identifier.
int32_t ResolveEntry(const TGeoDB& DB, const DbOptions& O);

// ---------------------------------------------------------------------------
// Filters of list, bbox and export

struct Filter {
    std::optional<TgdbItem> Kind;
    std::optional<uint8_t> Class;
    // A pattern of single-byte characters for GdbNameMatches; none: any name.
    // A pattern with a character the code page lacks matches nothing, as no
    // stored name holds one.
    std::optional<std::string> Name;
    bool NameUnmatchable = false;
};

Filter MakeFilter(const DbOptions& O);
// Entry numbers that pass the filter, in entry order.
std::vector<int32_t> Select(const TGeoDB& DB, const Filter& F);

// ---------------------------------------------------------------------------
// Commands of db_geojson.cpp and db_blob.cpp

int RunImport(const DbOptions& O);
int RunExport(const DbOptions& O);
int RunPutBlob(const DbOptions& O);
int RunGetBlob(const DbOptions& O);

} // namespace cartaris::cli::gdb
