// The framework's text file: assigned a name, opened for reading (Reset) or
// writing (Rewrite), read line by line or byte by byte, written in pieces.
//
// Files are Windows-1252 with CR LF line ends, the single-byte code page of
// the library's own formats; text crosses this boundary as UTF-8. A file that
// starts with a UTF-8 byte-order mark is read as UTF-8 instead (files edited
// by hand on other systems). Readers accept LF, CR LF and a lone CR.
//
// Every failure is an EInOutError with the file name and errno: opening,
// reading and writing as the system reports them, and misuse (Assign while
// open: EBUSY; writing to a file not open for writing: EBADF). Reading at
// the end is no error: ReadLn returns "", ReadByte and PeekByte -1.
#pragma once

#include "Plt_export.h"
#include "Plt_files.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cartaris {

class CARTARIS_API TTextFile {
public:
    TTextFile() = default;
    /// Closes a file open for reading. A file open for writing and not closed
    /// is dropped: the file it was to replace stays as it was.
    ~TTextFile();
    TTextFile(const TTextFile&) = delete;
    TTextFile& operator=(const TTextFile&) = delete;

    /// Names the file for the next Reset or Rewrite. The file must be closed.
    void Assign(const std::string& FileName);
    const std::string& FileName() const noexcept { return FFileName; }

    /// Opens the assigned file for reading; throws EInOutError.
    void Reset();
    /// As Reset, but reports failure as false (the framework's I/O result).
    bool TryReset() noexcept;
    /// Opens a new file for writing that replaces the assigned one at Close:
    /// until then (and for ever, when writing fails) the assigned file keeps
    /// what it held. Throws EInOutError.
    void Rewrite();
    /// Flushes and closes; a file written puts its text in place of the
    /// assigned file now. Throws EInOutError when the data cannot be written
    /// (the assigned file then keeps what it held). Closing a closed file does
    /// nothing.
    void Close();

    bool IsOpen() const noexcept { return FFd >= 0 || FOut; }
    bool IsInput() const noexcept { return FFd >= 0; }
    bool IsOutput() const noexcept { return FOut != nullptr; }

    // -- reading ------------------------------------------------------------
    /// True when no byte is left (also when the file is not open for reading).
    /// Reading (also by Eof, ReadLn, PeekByte, ReadByte) throws EInOutError
    /// "cannot read" when the system fails.
    bool Eof();
    /// Reads the rest of the current line without its end; "" at the end of the file.
    std::string ReadLn();
    /// As ReadLn, into Line (whose capacity is reused: the fast form for long files).
    void ReadLn(std::string& Line);
    /// The next byte without consuming it, or -1 at the end.
    int PeekByte() {
        return FBufPos < FBufLen || fill() ? static_cast<unsigned char>(FBuf[FBufPos]) : -1;
    }
    /// The next byte, or -1 at the end.
    int ReadByte() {
        return FBufPos < FBufLen || fill() ? static_cast<unsigned char>(FBuf[FBufPos++]) : -1;
    }
    /// Bytes read with ReadByte, as UTF-8 in the file's encoding.
    std::string DecodeText(std::string_view Bytes) const;

    // -- writing ------------------------------------------------------------
    /// Writes UTF-8 text in the file's encoding; throws EInOutError when not
    /// open for writing and "cannot write" when the system fails a write of
    /// the buffer (data still buffered reach the file at Close).
    void Write(std::string_view Text);
    /// Writes Text and a CR LF line end.
    void WriteLn(std::string_view Text = {});

private:
    bool fill();
    void flush();
    void requireOutput() const;

    std::string FFileName;
    int FFd = -1;                         // open for reading
    std::unique_ptr<TReplacingFile> FOut; // open for writing
    bool FUtf8 = false;
    std::vector<char> FBuf;
    std::size_t FBufPos = 0; // reading: next byte; writing: bytes pending
    std::size_t FBufLen = 0;
};

} // namespace cartaris
