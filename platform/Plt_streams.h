// Byte streams of the framework: the abstract TStream, a growable memory
// stream and a file stream.
//
// What is thrown: EStreamError when a stream cannot deliver or take the bytes
// a Buffer form asks for, or cannot take a position or size; EInOutError
// (with the path and errno) when the system fails a file operation: opening,
// reading, writing, resizing, flushing. Reading at the end is no error: Read
// returns 0. A memory stream throws only std::bad_alloc when it cannot grow
// and EStreamError for an impossible position or size.
#pragma once

#include "Plt_export.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace cartaris {

/// A stream could not deliver or take the bytes asked for ("Stream read
/// error", "Stream write error") or was asked for an impossible position.
class CARTARIS_API EStreamError : public std::runtime_error {
public:
    explicit EStreamError(const std::string& Msg) : std::runtime_error(Msg) {}
};

enum TSeekOrigin : uint8_t { soBeginning = 0, soCurrent = 1, soEnd = 2 };

/// A positioned sequence of bytes. Read and Write move the position by the
/// number of bytes transferred and return that number; the Buffer forms
/// transfer all bytes or throw. Errors of a system call surface from Read,
/// Write, Seek and SetSize as the implementation documents them.
class CARTARIS_API TStream {
public:
    virtual ~TStream() = default;

    /// Reads up to Count bytes; returns the number read (0 at the end).
    virtual int64_t Read(void* Buffer, int64_t Count) = 0;
    /// Writes up to Count bytes; returns the number written.
    virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
    /// Moves the position; returns the new one. A negative result position throws EStreamError.
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
    virtual int64_t Size();
    /// Cuts or extends the stream (extension reads as zero bytes).
    virtual void SetSize(int64_t NewSize) = 0;

    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t Pos) { Seek(Pos, soBeginning); }

    /// Reads exactly Count bytes or throws EStreamError("Stream read error")
    /// (also for a negative Count); Read's own errors pass through.
    void ReadBuffer(void* Buffer, int64_t Count);
    /// Writes exactly Count bytes or throws EStreamError("Stream write error")
    /// (also for a negative Count); Write's own errors pass through.
    void WriteBuffer(const void* Buffer, int64_t Count);
    /// Copies Count bytes from Source's position (0: all of Source, from its
    /// start); returns the number copied. Throws EStreamError when Source
    /// holds fewer bytes or this stream takes fewer, and the errors of both
    /// streams' Read, Write and Seek.
    int64_t CopyFrom(TStream& Source, int64_t Count);
};

/// A stream held in memory. Read and Write never fail (Write throws
/// std::bad_alloc when the memory cannot grow); Seek throws EStreamError for
/// a negative or overflowing position, SetSize for a negative size.
class CARTARIS_API TMemoryStream : public TStream {
public:
    TMemoryStream() = default;

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override { return static_cast<int64_t>(FData.size()); }
    void SetSize(int64_t NewSize) override;

    /// The bytes; valid until the size changes.
    uint8_t* Memory() noexcept { return FData.data(); }
    const uint8_t* Memory() const noexcept { return FData.data(); }
    void Clear() noexcept;

    /// Replaces the contents with the whole file; position 0. Throws
    /// EInOutError when the file cannot be opened or read, EStreamError when
    /// it shrinks while being read; the contents are unchanged then.
    void LoadFromFile(const std::string& FileName);
    /// Writes the contents to a new file. Throws EInOutError when it cannot be
    /// created or written.
    void SaveToFile(const std::string& FileName) const;
    /// Replaces the contents with all of Stream, from its start; position 0.
    /// Stream's errors pass through (EStreamError when it delivers fewer
    /// bytes than its size); the contents are unchanged then.
    void LoadFromStream(TStream& Stream);
    /// Writes the contents at Stream's position; Stream's errors pass through.
    void SaveToStream(TStream& Stream) const;

private:
    std::vector<uint8_t> FData;
    int64_t FPos = 0;
};

/// File open modes of TFileStream.
enum TFileMode : uint8_t {
    fmOpenRead = 0,      ///< existing file, reading only
    fmOpenWrite = 1,     ///< existing file, writing only
    fmOpenReadWrite = 2, ///< existing file, both
    fmCreate = 3,        ///< new or emptied file, both
};

/// A stream over a file, unbuffered: each Read and Write is one system call,
/// so callers that transfer small fields should assemble them in memory first.
/// Read and Write throw EInOutError ("cannot read", "cannot write") when the
/// system fails them; Seek throws EStreamError for a position the system
/// refuses (a negative one); SetSize throws EStreamError for a negative size
/// and EInOutError ("cannot resize") when the system fails.
class CARTARIS_API TFileStream : public TStream {
public:
    /// Opens or creates FileName; throws EInOutError with the path and the reason.
    TFileStream(const std::string& FileName, TFileMode Mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    void SetSize(int64_t NewSize) override;

    const std::string& FileName() const noexcept { return FFileName; }
    /// Forces written data to the storage device; throws EInOutError.
    void FlushToDisk();

private:
    std::string FFileName;
    int FHandle = -1;
};

} // namespace cartaris
