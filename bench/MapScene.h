// The whole-view scene of the map benchmarks: a 1920 x 1080 control showing
// a 2000 x 1500 map image at magnification 1 under a biquadratic calibration
// (a conic map, north up), graticule lines and markers, and N visible
// landmarks cycling through circle, square, triangle, cross and arrow at
// size 4-5, each with a 10-character caption at 8 pt (every fourth turned by
// 30 degrees). Beside the control: the landmarks inside the view, the
// graticule polylines in control pixels and the image, as the peers draw them.
#pragma once

#include "Nrv_gmcontrol.h"

#include <QImage>
#include <QPoint>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace cartaris::bench::scene {

constexpr int32_t W = 1920, H = 1080, ImgW = 2000, ImgH = 1500;
constexpr TPoint ViewTopLeft{40, 210};
constexpr int32_t CaptionDx = 7, CaptionDy = -6;
constexpr double GratStep = 0.1;
constexpr TLandMarkElement Kinds[] = {lmCircle, lmSquare, lmTriangle, lmCross, lmArrowTo};

// The conic map of bench_map.cpp, apex above the image (north up).
constexpr double Ax = 1000, Ay = -6000, Kr = -0.0025, Dr = 66.5, Kt = -0.8, Dt = 10.0;
inline double ConicLat(double x, double y) {
    return Kr * std::hypot(x - Ax, y - Ay) + Dr;
}
inline double ConicLong(double x, double y) {
    return Kt * std::atan((x - Ax) / (y - Ay)) + Dt;
}

inline uint64_t Next(uint64_t& s) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
}

// One landmark as drawn: control pixel, symbol and caption.
struct TMark {
    TPoint P;
    TSymbolProperties Symbol;
    TLMTextProperties Caption;
    std::string Text;
};

struct TScene {
    std::unique_ptr<TGeoMap> Map;
    std::vector<TMark> Marks;                   // the landmarks inside the view
    std::vector<std::vector<QPoint>> GratLines; // control pixels
    std::vector<QPoint> GratMarks;              // intersections
    QImage Image;                               // the map image, for the peers
};

// A map image with some structure, so that copying it is not trivially
// compressible by anything.
inline const TBitmap& MapImage() {
    static TBitmap image(ImgW, ImgH);
    static const bool painted = [] {
        uint32_t* px = image.Bits();
        for (int32_t y = 0; y < ImgH; ++y)
            for (int32_t x = 0; x < ImgW; ++x)
                px[std::size_t(y) * ImgW + x] = uint32_t(x * 7 + y * 3) & 0xFFFFFFu;
        return true;
    }();
    (void)painted;
    return image;
}

// The scene with N landmarks spread over the view.
inline std::unique_ptr<TScene> MakeScene(int32_t N) {
    auto sc = std::make_unique<TScene>();
    auto& map = sc->Map;
    map = std::make_unique<TGeoMap>(nullptr);
    map->SetSuppressPaint(true);
    map->SetBounds(0, 0, W, H);
    const TBitmap& image = MapImage();
    map->SetMapBitMap(image);
    sc->Image = QImage(reinterpret_cast<const uchar*>(image.Bits()), ImgW, ImgH, ImgW * 4,
                       QImage::Format_RGB32)
                    .copy();
    TCalibData cal;
    for (int32_t i = 0; i < 20; ++i)
        for (int32_t j = 0; j < 10; ++j) {
            const int32_t x = 50 + i * 100 + (j * 7) % 13, y = 40 + j * 150 + (i * 5) % 11;
            cal.CalQuads[++cal.NumCalQuads] = {ConicLat(x, y), ConicLong(x, y), x, y};
        }
    map->SetCalibData(cal);
    map->SetCalibModel(cmBiquadraticPn);
    map->SetMagnification(1.0);
    map->SetTopLeft(ViewTopLeft);
    map->SetGratLineDist(GratStep);
    map->SetShowGrat(sgPointsAndLines);

    uint64_t s = 0x2545F4914F6CDD1Du;
    for (int32_t i = 0; i < N; ++i) {
        const double x = ViewTopLeft.X + 10 + double(Next(s) % (W - 20));
        const double y = ViewTopLeft.Y + 10 + double(Next(s) % (H - 20));
        TLandMark lm;
        lm.Latitude = ConicLat(x, y);
        lm.Longitude = ConicLong(x, y);
        lm.SymbolProps = {Kinds[i % 5], 4 + i % 2, clBlack, clYellow, false, 30, 12};
        char text[16];
        std::snprintf(text, sizeof text, "Mark%06d", i % 1000000);
        lm.Caption.Text = text;
        lm.Caption.Size = 8;
        lm.Caption.FontName = "Liberation Sans";
        lm.Caption.FGColor = clNavy;
        lm.Caption.Transparent = true;
        lm.Caption.dx = CaptionDx;
        lm.Caption.dy = CaptionDy;
        lm.Caption.Direction = i % 4 == 3 ? 30 : 0;
        map->AddLandMark(lm.Latitude, lm.Longitude, 0.0);
        map->SetLandMarkData(map->NumLandMarks(), lm);
        int32_t px = 0, py = 0;
        if (!map->CalcPixelCoords(lm.Latitude, lm.Longitude, px, py))
            continue;
        const TPoint p = map->MapImageToControl(TPoint{px, py});
        if (p.X > 0 && p.X < W && p.Y > 0 && p.Y < H)
            sc->Marks.push_back({p, lm.SymbolProps, lm.Caption, text});
    }

    // Graticule polylines through the calibration: parallels and meridians
    // every GratStep over the image, 64 points each.
    const auto toControl = [&](double lat, double lon, QPoint& q) {
        int32_t px = 0, py = 0;
        if (!map->CalcPixelCoords(lat, lon, px, py))
            return false;
        const TPoint p = map->MapImageToControl(TPoint{px, py});
        q = QPoint(p.X, p.Y);
        return true;
    };
    const double latLo = ConicLat(0, ImgH), latHi = ConicLat(ImgW / 2.0, 0);
    const double lonLo = ConicLong(0, 0), lonHi = ConicLong(ImgW, 0);
    const double lat0 = std::ceil(latLo / GratStep) * GratStep;
    const double lon0 = std::ceil(lonLo / GratStep) * GratStep;
    for (double lat = lat0; lat <= latHi; lat += GratStep) {
        std::vector<QPoint> line;
        for (int32_t k = 0; k < 64; ++k) {
            QPoint q;
            if (toControl(lat, lonLo + (lonHi - lonLo) * k / 63, q))
                line.push_back(q);
        }
        sc->GratLines.push_back(std::move(line));
        for (double lon = lon0; lon <= lonHi; lon += GratStep) {
            QPoint q;
            if (toControl(lat, lon, q))
                sc->GratMarks.push_back(q);
        }
    }
    for (double lon = lon0; lon <= lonHi; lon += GratStep) {
        std::vector<QPoint> line;
        for (int32_t k = 0; k < 64; ++k) {
            QPoint q;
            if (toControl(latLo + (latHi - latLo) * k / 63, lon, q))
                line.push_back(q);
        }
        sc->GratLines.push_back(std::move(line));
    }
    map->SetSuppressPaint(false);
    return sc;
}

inline TScene& Scene() {
    static const auto scene = MakeScene(20000);
    return *scene;
}

} // namespace cartaris::bench::scene
