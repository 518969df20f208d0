// Landmark symbols: drawing one symbol on a canvas, and the symbol repository,
// a component that keeps a numbered list of named symbol definitions with a
// one-level backup and a file of its own.
//
// A repository file looks like this (CR LF line ends, Windows-1252):
//
//   <?xml version="1.0"?>
//
//   <!-- TGeoMap Landmark Repository / Korvellum -->
//   <lmsymbols sig="Korvellum" vers="1.0" id="ID">
//   <symbol element="Plus" name="Summit" category="3" colorfg="00000000"
//           colorbg="0000FFFF" size="6" transp="FALSE" dir="0" leng="0" />   (one line each)
//   </lmsymbols>
//
// It may share a file with calibration and landmark sections.
#pragma once

#include "Nrv_gmtypes.h"
#include "Plt_classes.h"
#include "Plt_export.h"
#include "Plt_graphics.h"
#include "Plt_rtl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cartaris {

class TTextFile;

/// A named, categorised symbol of a repository.
struct TSymbol {
    TSymbolProperties Properties{};
    TShortString<40> Name{}; ///< display name, at most 40 single-byte characters
    int32_t Category = 0;    ///< free grouping number
    friend bool operator==(const TSymbol&, const TSymbol&) = default;
};

/// Draws a landmark symbol centred on the pixel (X, Y): Element in the line
/// colour ColorFG, filled (and, for plus and cross, haloed) in ColorBG unless
/// Transparent. Size is the half-extent of every shape and the barb length of
/// the arrows; Direction (degrees clockwise from up) turns the triangle and
/// the arrows, Length is the arrows' shaft. Lines follow the canvas's rule
/// (end point excluded) and use the pen's width, style and mode.
///
/// Sets the pen colour and, for the filled shapes, the brush colour and style
/// (clear for a transparent circle), and leaves them so. lmUserDef draws
/// nothing and changes nothing; any value outside the enumeration draws a
/// small cross of half-extent 4.
///
/// Any Size, Length and Direction is safe and costs only the visible pixels.
/// Geometry is computed in 64 bits; a shape whose corners lie beyond the
/// int32 range is clipped to the canvas first, which keeps horizontal,
/// vertical and diagonal lines exact and moves the pixels of other slanted
/// edges by at most one.
CARTARIS_API void DrawLandMarkSymbolOnCanvas(TCanvas& Canvas, int32_t X, int32_t Y,
                                             TLandMarkElement Element, TColor ColorFG,
                                             TColor ColorBG, int32_t Size, int32_t Direction,
                                             int32_t Length, bool Transparent);

/// A red-filled black cross of size 8 (direction 90, length 40), no name, category 0.
CARTARIS_API TSymbol DefaultSymbolRecord();

/// A numbered list of symbols, entries 1..NumEntries, with a one-level backup.
class CARTARIS_API TSymbolRepository : public TComponent {
public:
    /// Empty, with an empty backup.
    explicit TSymbolRepository(TComponent* AOwner);

    int32_t NumEntries() const noexcept { return static_cast<int32_t>(FSymbols.size()); }
    /// For a >= 0 the count becomes a: entries 1..min(a, count) keep their
    /// values, new ones are all zero (lmPlus, size 0, colours 0, no name).
    /// Negative values are ignored. Throws std::bad_alloc (repository
    /// unchanged) when the entries do not fit in memory.
    void SetNEntries(int32_t a);

    /// Entry ix (1..NumEntries); DefaultSymbolRecord() for any other ix.
    TSymbol GetValues(int32_t ix) const;
    /// Replaces entry ix; ignored outside 1..NumEntries.
    void SetValues(int32_t ix, const TSymbol& v);

    /// Sets every entry to DefaultSymbolRecord(); the count stays.
    void Clear();
    /// Copies the entries into the backup (a second Backup overwrites the first).
    void Backup();
    /// Makes the backup the entries again (count included); the backup stays.
    void Restore();

    /// From another repository: entries and backup, as independent copies.
    /// Other sources as TComponent does.
    void Assign(const TPersistent& Source) override;
    /// Into another repository through its Assign; otherwise as TComponent does.
    void AssignTo(TPersistent& Dest) const override;

    /// Writes the repository under DataID as the file FName (the layout at the
    /// top of this header, names written as stored). The text goes to a new
    /// file in the same folder that is then renamed over FName, so FName holds
    /// the old or the new file whatever happens. Throws EInOutError when the
    /// file cannot be created or written; FName is unchanged then.
    void StoreOnFile(const std::string& FName, const std::string& DataID) const;

    /// Reads on in F, which must be open for reading, to the first
    /// repository header with identifier DataID (compared without regard to
    /// ASCII case; an empty DataID takes the first header), then reads its
    /// symbol tags up to "</geomap>" or the end of the file. Absent
    /// attributes read as empty: numbers 0, no name, not transparent,
    /// element lmCross; unknown element names give lmCross too; numbers
    /// beyond the int32 range saturate. Returns false, the repository
    /// unchanged, when there is no such header. The backup is not touched.
    /// Throws EInOutError when reading fails (repository unchanged).
    bool ReadFromOpenXMLFile(TTextFile& F, const std::string& DataID);
    /// Opens FName and reads it with ReadFromOpenXMLFile; false (repository
    /// unchanged) when the file cannot be opened.
    bool LoadFromFile(const std::string& FName, const std::string& DataID);

private:
    std::vector<TSymbol> FSymbols;    // entries 1..NumEntries at 0..NumEntries-1
    std::vector<TSymbol> FSymbolsBak; // the backup
};

} // namespace cartaris
