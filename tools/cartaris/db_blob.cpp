// `cartaris db put-blob` and `cartaris db get-blob`: files stored as BLOB items.
#include "db_common.h"

#include "Nrv_filesys.h"
#include "Plt_files.h"
#include "Plt_streams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>

namespace cartaris::cli::gdb {

namespace {

// A new, empty file beside Target for the bytes to go to first: a failure
// then leaves Target as it was, and nobody sees half of it.
std::string TempBeside(const std::string& Target) {
    const std::string stem = ExtractFilePath(Target) + "." + ExtractFileName(Target) + "." +
                             std::to_string(::getpid()) + "-";
    for (int n = 1;; ++n) {
        std::string tmp = stem + std::to_string(n) + ".part";
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return tmp;
        }
        if (errno != EEXIST)
            throw DbError("cannot write '" + Target + "': " + std::strerror(errno));
    }
}

[[noreturn]] void Exists(const std::string& Target) {
    throw DbError("'" + Target + "' exists (--force overwrites it)");
}

// Renames Tmp to Target. Without Overwrite a file that appeared there
// meanwhile stays; where the file system cannot promise that, the check made
// before the bytes were fetched has to do.
void PutInPlace(const std::string& Tmp, const std::string& Target, bool Overwrite) {
    int r = -1;
    if (!Overwrite) {
        r = ::renameat2(AT_FDCWD, Tmp.c_str(), AT_FDCWD, Target.c_str(), RENAME_NOREPLACE);
        if (r != 0 && errno == EEXIST) {
            std::remove(Tmp.c_str());
            Exists(Target);
        }
    }
    if (r != 0 && std::rename(Tmp.c_str(), Target.c_str()) != 0) {
        const int err = errno;
        std::remove(Tmp.c_str());
        throw DbError("cannot write '" + Target + "': " + std::strerror(err));
    }
}

} // namespace

int RunPutBlob(const DbOptions& O) {
    // The component appends the meta block before it opens the file; a
    // missing file would leave those bytes behind.
    TSearchRec rec;
    if (!FindFile(O.File, rec) || rec.Directory)
        throw DbError("cannot open '" + O.File + "': no such file");
    std::ifstream probe(O.File, std::ios::binary);
    if (!probe)
        throw DbError("cannot open '" + O.File + "': " + std::strerror(errno));
    float box[4] = {0, 0, 0, 0};
    if (!O.BlobBox.empty()) {
        box[0] = static_cast<float>(AngleArg(O.BlobBox[0], AngleKind::Latitude, "LATLO"));
        box[1] = static_cast<float>(AngleArg(O.BlobBox[1], AngleKind::Latitude, "LATHI"));
        box[2] = static_cast<float>(AngleArg(O.BlobBox[2], AngleKind::Longitude, "LONGLO"));
        box[3] = static_cast<float>(AngleArg(O.BlobBox[3], AngleKind::Longitude, "LONGHI"));
    }
    TMetaInfo m;
    m.Keywords = O.Keywords;
    m.Caption = O.Caption;
    m.Descriptor = O.Descriptor;
    m.Comment = O.Comment;
    const auto db = OpenOrCreate(O.Db);
    const int32_t e =
        db->AddBLOB(O.File, O.BlobName.empty() ? O.File : O.BlobName, 0, 0, box[0], box[1], box[2],
                    box[3], 0, static_cast<uint8_t>(O.Class), O.Tag, m);
    const TgdbData d = db->Data(e);
    if (!O.Quiet)
        std::cout << "entry " << e << ", id " << d.ItemId << ": " << ShownName(d.Name) << ", "
                  << d.Size() << " bytes\n";
    return 0;
}

int RunGetBlob(const DbOptions& O) {
    const auto db = OpenExisting(O.Db);
    const int32_t e = ResolveEntry(*db, O);
    const TgdbData d = db->Data(e);
    if (d.ItemKind != gitBLOB)
        throw DbError("entry " + std::to_string(e) + " is a " + KindName(d.ItemKind) +
                      ", not a BLOB");
    TMetaInfo m;
    if (O.Path == "-") {
        TMemoryStream s;
        if (!db->RetrieveBLOB(e, m, s))
            throw DbError("the data file does not hold the bytes of entry " + std::to_string(e));
        std::cout.write(reinterpret_cast<const char*>(s.Memory()), s.Size());
        std::cout.flush();
        return std::cout ? 0 : 1;
    }
    // A folder gets the item's name, as the component names it.
    std::string target = O.Path;
    if (!target.empty() && target.back() != '/' && DirectoryExists(target))
        target += '/';
    if (target.empty() || target.back() == '/')
        target += ReduceStringToFN83CompliantChars(d.Name.str());
    if (DirectoryExists(target))
        throw DbError("'" + target + "' is a folder");
    if (FileExists(target) && !O.Force)
        Exists(target);
    const std::string tmp = TempBeside(target);
    bool whole = false;
    try {
        whole = db->RetrieveBLOB(e, tmp, m);
    } catch (...) {
        std::remove(tmp.c_str());
        throw;
    }
    if (!whole) {
        std::remove(tmp.c_str());
        throw DbError("the data file does not hold the bytes of entry " + std::to_string(e));
    }
    PutInPlace(tmp, target, O.Force);
    if (!O.Quiet)
        std::cout << "wrote " << target << " (" << d.Size() << " bytes)\n";
    return 0;
}

} // namespace cartaris::cli::gdb
