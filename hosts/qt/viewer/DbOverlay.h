// A geographic database drawn over the map: its borders, lakes, rivers,
// towns and cities, only those whose boxes meet the view, after the control
// has drawn its own data. Also draws the database on generated maps.
#pragma once

#include "Nrv_gmtypes.h"

#include <QString>

#include <memory>

namespace cartaris {
class TCanvas;
class TGeoDB;
class TGeoMap;
} // namespace cartaris

namespace cartaris::viewer {

/// Colours of the overlay (TColor, blue in the high byte).
inline constexpr TColor kDbBorderColor = 0x800080;
inline constexpr TColor kDbWaterColor = 0xFF0000;
inline constexpr TColor kDbPlaceColor = 0x0000FF;

class DbOverlay {
public:
    DbOverlay();
    ~DbOverlay();

    /// Opens the database of base path Base (the name without extension)
    /// read-only, replacing the one open; false, with Error set and the old
    /// one kept, when there is none or it cannot be read.
    bool open(const QString& Base, QString& Error);
    bool isOpen() const { return FDB != nullptr; }
    /// The base path of the open database; '' when none is open.
    QString name() const;

    bool shown() const { return FShown; }
    /// Repaint the maps afterwards.
    void setShown(bool Value) { FShown = Value; }

    /// Draws over Map after its data, keeping the handler Map had before
    /// (which runs first). For each map once.
    void attach(TGeoMap& Map);
    /// Draws the items meeting Map's view onto Canvas, which shows the
    /// control's pixels; nothing while hidden or without a database.
    void draw(const TGeoMap& Map, TCanvas& Canvas) const;
    /// Draws the database on a generated map; an empty handler when no
    /// database is open.
    TOnDrawMapDataEvent generatedMapDrawing() const;

private:
    std::unique_ptr<TGeoDB> FDB;
    bool FShown = true;
};

} // namespace cartaris::viewer
