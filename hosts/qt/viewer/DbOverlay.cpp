#include "DbOverlay.h"

#include "Nrv_geodb.h"
#include "Nrv_geomap.h"
#include "geodb_drawing.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>

namespace cartaris::viewer {

namespace {

/// The latitude/longitude box of what Map shows, from positions along the
/// edges of the visible part of its image; nothing when the calibration
/// converts none of them.
std::optional<tools::TGeoBox> ViewBox(const TGeoMap& Map) {
    const TPoint a = Map.ControlToMapImage(Point(0, 0));
    const TPoint b = Map.ControlToMapImage(Point(Map.Width(), Map.Height()));
    const int32_t x0 = std::clamp(std::min(a.X, b.X), 0, Map.MapImgWidth());
    const int32_t x1 = std::clamp(std::max(a.X, b.X), 0, Map.MapImgWidth());
    const int32_t y0 = std::clamp(std::min(a.Y, b.Y), 0, Map.MapImgHeight());
    const int32_t y1 = std::clamp(std::max(a.Y, b.Y), 0, Map.MapImgHeight());
    constexpr double inf = std::numeric_limits<double>::infinity();
    tools::TGeoBox box{inf, inf, -inf, -inf};
    // Enough samples for the curved edges of conic and warped calibrations.
    constexpr int steps = 16;
    const auto take = [&](int32_t x, int32_t y) {
        bool okLat = false;
        bool okLong = false;
        const double lat = Map.CalcLatitude(x, y, okLat);
        const double lon = Map.CalcLongitude(x, y, okLong);
        if (!okLat || !okLong)
            return;
        box = {std::min(box.LatLow, lat), std::min(box.LongLow, lon), std::max(box.LatHigh, lat),
               std::max(box.LongHigh, lon)};
    };
    for (int i = 0; i <= steps; ++i) {
        const int32_t x = x0 + (x1 - x0) * i / steps;
        const int32_t y = y0 + (y1 - y0) * i / steps;
        take(x, y0);
        take(x, y1);
        take(x0, y);
        take(x1, y);
    }
    if (box.LatLow > box.LatHigh)
        return std::nullopt;
    // A margin for lines that bulge between the samples.
    const double margin = std::max(box.LatHigh - box.LatLow, box.LongHigh - box.LongLow) / steps;
    return tools::TGeoBox{box.LatLow - margin, box.LongLow - margin, box.LatHigh + margin,
                          box.LongHigh + margin};
}

void DrawPlace(TCanvas& C, TPoint P, const std::string& Name, bool Town) {
    const int32_t r = Town ? 2 : 3;
    C.Pen().SetColor(kDbPlaceColor);
    C.Brush().SetColor(kDbPlaceColor);
    C.Brush().SetStyle(bsSolid);
    C.Rectangle(P.X - r, P.Y - r, P.X + r + 1, P.Y + r + 1);
    TLMTextProperties caption;
    caption.Text = Name;
    caption.Size = Town ? 7 : 8;
    caption.FontName = "Arial";
    caption.Transparent = true;
    caption.dx = r + 2;
    caption.dy = -r - 2;
    caption.VAlignment = vaBottom;
    DrawLandMarkCaption(C, P, caption);
}

} // namespace

DbOverlay::DbOverlay() = default;
DbOverlay::~DbOverlay() = default;

bool DbOverlay::open(const QString& Base, QString& Error) {
    // Opening makes the files that are missing: ask for the ones it needs.
    const QString base = QFileInfo(Base).suffix().startsWith(QStringLiteral("nrvg"))
                             ? QFileInfo(Base).path() + '/' + QFileInfo(Base).completeBaseName()
                             : Base;
    if (!QFileInfo::exists(base + QStringLiteral(".nrvgdd")) ||
        !QFileInfo::exists(base + QStringLiteral(".nrvgds"))) {
        Error = QObject::tr("'%1' is no geographic database.").arg(Base);
        return false;
    }
    try {
        auto db = std::make_unique<TGeoDB>(nullptr);
        db->SetReadOnly(true);
        db->SetDBName(QFileInfo(base).absoluteFilePath().toStdString());
        FDB = std::move(db);
        return true;
    } catch (const std::exception& e) {
        Error = QObject::tr("The database '%1' cannot be read: %2")
                    .arg(Base, QString::fromStdString(e.what()));
        return false;
    }
}

QString DbOverlay::name() const {
    return FDB ? QString::fromStdString(FDB->DBName()) : QString();
}

void DbOverlay::attach(TGeoMap& Map) {
    Map.OnDataRendered = [this, &Map, before = Map.OnDataRendered](TObject* Sender,
                                                                   TCanvas& Canvas) {
        if (before)
            before(Sender, Canvas);
        draw(Map, Canvas);
    };
}

void DbOverlay::draw(const TGeoMap& Map, TCanvas& C) const {
    if (!FDB || !FShown || Map.MapImgWidth() <= 0)
        return;
    const std::optional<tools::TGeoBox> box = ViewBox(Map);
    if (!box)
        return;
    const auto pixel = [&](double Lat, double Long) -> std::optional<TPoint> {
        int32_t x = 0;
        int32_t y = 0;
        if (!Map.CalcPixelCoords(Lat, Long, x, y))
            return std::nullopt;
        return Map.MapImageToControl(Point(x, y));
    };
    std::vector<TgdbData> places;
    C.Pen().SetWidth(1);
    C.Pen().SetStyle(psSolid);
    tools::DrawDatabaseLines(*FDB, C, *box, pixel, kDbWaterColor,
                             [&](const TgdbData& D) { places.push_back(D); });
    // Places last, so that no line crosses their names.
    for (const TgdbData& d : places)
        if (const std::optional<TPoint> p = pixel(d.LatLow, d.LongLow))
            DrawPlace(C, *p, tools::ItemName(d), d.ItemKind == gitTown);
}

TOnDrawMapDataEvent DbOverlay::generatedMapDrawing() const {
    if (!FDB)
        return {};
    return [db = FDB.get()](TObject*, TCanvas& C, double LatLow, double LongLow, double LatHigh,
                            double LongHigh, int32_t Wid, int32_t Hgt) {
        const tools::TGeoBox box{LatLow, LongLow, LatHigh, LongHigh};
        const auto pixel = [&](double Lat, double Long) -> std::optional<TPoint> {
            const tools::TPixelD p = tools::GeneratedMapPixel(box, Wid, Hgt, Lat, Long);
            return Point(static_cast<int32_t>(std::lround(p.X)),
                         static_cast<int32_t>(std::lround(p.Y)));
        };
        std::vector<TgdbData> places;
        C.Pen().SetWidth(1);
        C.Pen().SetStyle(psSolid);
        tools::DrawDatabaseLines(*db, C, box, pixel, kDbWaterColor,
                                 [&](const TgdbData& D) { places.push_back(D); });
        for (const TgdbData& d : places)
            DrawPlace(C, *pixel(d.LatLow, d.LongLow), tools::ItemName(d), d.ItemKind == gitTown);
    };
}

} // namespace cartaris::viewer
