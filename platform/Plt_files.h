// File helpers of the framework and its input/output error.
//
// Paths are UTF-8 and use '/' as the folder delimiter; the helpers never
// touch the file system unless their name says so.
#pragma once

#include "Plt_export.h"
#include "Plt_types.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cartaris {

/// A file operation failed. Carries the path, the system's error number and
/// its text; what() reads e.g. `cannot open "/maps/a.jpg": No such file or directory`.
class CARTARIS_API EInOutError : public std::runtime_error {
public:
    /// Action: what was attempted ("cannot open"); ErrorCode: the errno value
    /// (0 when the failure is not the system's, e.g. a malformed file).
    EInOutError(std::string_view Action, std::string Path, int ErrorCode);
    /// A failure that is not an errno, e.g. a truncated file: Reason is its text.
    EInOutError(std::string_view Action, std::string Path, std::string_view Reason);

    const std::string& Path() const noexcept { return FPath; }
    int ErrorCode() const noexcept { return FErrorCode; }
    const std::string& Reason() const noexcept { return FReason; }

private:
    std::string FPath;
    int FErrorCode = 0;
    std::string FReason;
};

/// True when Path names an existing regular file (a folder is not a file).
CARTARIS_API bool FileExists(const std::string& Path);

/// The existing file that Path names but for the case of its letters
/// (compared as LowerCase does), folder by folder: Path itself when it
/// exists; "" when nothing matches, or when a folder holds more than one
/// entry that matches. Calibrations and atlases written on case-insensitive
/// systems name their files in lower case.
CARTARIS_API std::string FindFileIgnoringCase(const std::string& Path);

/// True when Path names an existing folder.
CARTARIS_API bool DirectoryExists(const std::string& Path);

/// The part after the last '/': "/a/b.jpg" -> "b.jpg".
CARTARIS_API std::string ExtractFileName(std::string_view Path);

/// The part up to and including the last '/': "/a/b.jpg" -> "/a/"; "" without a folder.
CARTARIS_API std::string ExtractFilePath(std::string_view Path);

/// The extension of the file name part, with its dot: "/a.b/c.jpg" -> ".jpg"; "" without one.
CARTARIS_API std::string ExtractFileExt(std::string_view Path);

/// Renames a file. Never replaces an existing file of the new name (that
/// file's data would be lost): returns false then, as on any failure.
CARTARIS_API bool RenameFile(const std::string& OldName, const std::string& NewName);

/// The file Path names once symbolic links are followed; Path itself when it
/// does not exist yet.
CARTARIS_API std::string ResolvedFilePath(const std::string& Path);

/// A file written whole or not at all: created under a temporary name in the
/// folder of Path (symbolic links followed) and renamed over Path only by
/// Commit, so a writer that fails or is dropped leaves no partial file and an
/// existing file untouched. Destroyed without Commit, it removes the
/// temporary file.
class CARTARIS_API TReplacingFile {
public:
    /// Throws EInOutError "cannot create" with Path and the system's reason.
    explicit TReplacingFile(const std::string& Path);
    ~TReplacingFile();
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;

    /// The temporary file, for a writer that opens it by name.
    const std::string& TemporaryPath() const noexcept { return FTemp; }
    /// Appends Bytes through the file's own descriptor; returns 0 or the errno.
    int Write(const void* Bytes, std::size_t Count) noexcept;
    /// Flushes the file to disk, gives it the permissions of the file it
    /// replaces, and renames it over Path. Throws EInOutError "cannot write".
    void Commit();

private:
    std::string FPath;   // as given, for messages
    std::string FTarget; // links resolved
    std::string FTemp;
    int FFd = -1;
};

/// Puts Bytes into the file Path (through a symbolic link, the file it points
/// to) by way of a new file in the same folder that is then renamed over it,
/// so that the file holds the old or the new bytes whatever happens
/// meanwhile, never a part. An existing file's permissions carry over.
/// Throws EInOutError.
CARTARIS_API void ReplaceFileContents(const std::string& Path, std::string_view Bytes);

/// Deletes a file; false when it does not exist or cannot be deleted.
CARTARIS_API bool DeleteFile(const std::string& Path);

/// What a file search reports of one entry.
struct TSearchRec {
    std::string Name;   ///< name part, without folder
    int64_t Size = 0;   ///< bytes
    TDateTime Time = 0; ///< last modification, local time
    bool Directory = false;
};

/// Looks Path up in the file system (files and folders alike, whatever their
/// attributes; no wildcards). Returns false, leaving Rec alone, when absent.
CARTARIS_API bool FindFile(const std::string& Path, TSearchRec& Rec);

/// Seconds and nanoseconds since the Unix epoch to a local-time TDateTime.
CARTARIS_API TDateTime UnixTimeToLocalDateTime(int64_t Seconds, int64_t Nanoseconds = 0);

} // namespace cartaris
