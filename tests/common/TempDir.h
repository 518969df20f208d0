// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cartaris::testing {

class TempDir {
public:
    TempDir() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "cartaris-test-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        FPath = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    /// Path of a file in the folder.
    std::string operator/(std::string_view Name) const { return FPath + "/" + std::string(Name); }
    const std::string& path() const { return FPath; }

    /// Writes raw bytes to a file of the folder and returns its path.
    std::string write(std::string_view Name, std::string_view Bytes) const {
        const std::string p = *this / Name;
        std::ofstream(p, std::ios::binary) << Bytes;
        return p;
    }

    /// The raw bytes of a file.
    static std::string read(const std::string& Path) {
        std::ifstream in(Path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::string FPath;
};

} // namespace cartaris::testing
