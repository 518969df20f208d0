// The framing of the database harness (FuzzGeoDBOne, FuzzHarness.h): one
// input holds the seven files of a database and what to do with it.
//
// Framing of the input:
//   byte 0        flags: bit 0 also change the database (add, replace,
//                 delete, update, collect garbage) and open it once more;
//                 bit 1 with lazy writing on
//   bytes 1..14   seven 16-bit little-endian lengths, in the file order
//                 .nrvgds .nrvgdd .nrvgi0 .nrvgi1 .nrvgi2 .nrvgi3 .nrvgi4;
//                 0xFFFF leaves that file out
//   then          the files' bytes one after another; a file gets at most
//                 what is left, and missing length bytes count as 0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cartaris::fuzz {

inline constexpr int NumGeoDBFiles = 7;
/// The extensions of the seven files, in framing order.
inline constexpr std::array<const char*, NumGeoDBFiles> GeoDBExtensions = {
    ".nrvgds", ".nrvgdd", ".nrvgi0", ".nrvgi1", ".nrvgi2", ".nrvgi3", ".nrvgi4"};
inline constexpr uint16_t AbsentFile = 0xFFFF;

enum : uint8_t { hfMutate = 1, hfLazy = 2 };

/// Frames seven files as FuzzGeoDBOne reads them; Absent[k] leaves file k out.
/// Files longer than 0xFFFE bytes are cut.
std::vector<uint8_t> FrameGeoDB(uint8_t Flags, const std::array<std::string, NumGeoDBFiles>& Files,
                                const std::array<bool, NumGeoDBFiles>& Absent = {});

} // namespace cartaris::fuzz
