// Landmarks of TGeoMap: adding, removing, finding, the storage rule and
// class visibility.
#include "Nrv_dstruct.h"
#include "Nrv_gmcontrol.h"

#include <algorithm>
#include <limits>
#include <new>

namespace cartaris {

namespace {

// Does ClassFlag (0..255 one class, anything else all classes) select Class?
bool ClassSelected(int32_t ClassFlag, uint8_t Class) noexcept {
    return ClassFlag < 0 || ClassFlag > 255 || ClassFlag == Class;
}

double SquaredDistance(const TLandMark& LM, double Lat, double Long) noexcept {
    const double dLat = LM.Latitude - Lat;
    const double dLong = LM.Longitude - Long;
    return dLat * dLat + dLong * dLong;
}

// The default landmark at a position: what every overload starts from.
TLandMark DefaultAt(const TLandMark& Default, double Lat, double Long, double Altitude) {
    TLandMark lm = Default;
    lm.Latitude = Lat;
    lm.Longitude = Long;
    lm.Altitude = Altitude;
    return lm;
}

// Only distances below this count as near.
constexpr double kFarAway = 1e10;

// Sets a flag for as long as it lives, also when a handler throws.
class TFlagGuard {
public:
    explicit TFlagGuard(bool& Flag) noexcept : FFlag(Flag) { FFlag = true; }
    ~TFlagGuard() { FFlag = false; }
    TFlagGuard(const TFlagGuard&) = delete;
    TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
    bool& FFlag;
};

} // namespace

std::size_t TGeoMap::LandMarkCapacity(int32_t N) {
    return static_cast<std::size_t>((std::max(N, 1) - 1) / LandMarkBlock + 1) * LandMarkBlock;
}

void TGeoMap::ReserveLandMarks(int32_t N) {
    std::vector<TLandMark>& list = FMarks.FLandMarks;
    const std::size_t length = LandMarkCapacity(N);
    try {
        // Growing by one block at a time would copy the whole list every
        // thousand additions; the capacities underneath double instead.
        FLandMarkKeys.Reserve(static_cast<std::size_t>(N));
        if (length <= list.size())
            return;
        if (length > list.capacity())
            list.reserve(std::max(length, 2 * list.capacity()));
        list.resize(length);
    } catch (const std::bad_alloc&) {
        throw ENRVGeoMapError(ComponentMessage("insufficient memory"));
    } catch (const std::length_error&) {
        throw ENRVGeoMapError(ComponentMessage("insufficient memory"));
    }
}

void TGeoMap::ResetLandMarkStorage() noexcept {
    FMarks.FNumLandMarks = 0;
    FLandMarkKeys.Clear();
    std::vector<TLandMark>& list = FMarks.FLandMarks;
    if (list.size() > static_cast<std::size_t>(LandMarkBlock))
        list.resize(LandMarkBlock); // shrinking never allocates
    list.shrink_to_fit();           // non-binding: keeps the memory if it cannot move
}

// --- Keys ------------------------------------------------------------------------

TGeoMap::TLandMarkKeys::TLandMarkKeys(const std::vector<TLandMark>& List, int32_t N) {
    Reserve(static_cast<std::size_t>(N));
    for (int32_t k = 0; k < N; ++k)
        Push(List[static_cast<std::size_t>(k)]);
}

void TGeoMap::TLandMarkKeys::Reserve(std::size_t N) {
    if (N <= FLat.capacity())
        return;
    const std::size_t room = std::max(N, 2 * FLat.capacity());
    FLat.reserve(room);
    FLong.reserve(room);
    FClass.reserve(room);
}

void TGeoMap::TLandMarkKeys::Push(const TLandMark& LM) noexcept {
    FLat.push_back(LM.Latitude);
    FLong.push_back(LM.Longitude);
    FClass.push_back(LM.ClassFlag);
}

void TGeoMap::TLandMarkKeys::Set(std::size_t i, const TLandMark& LM) noexcept {
    FLat[i] = LM.Latitude;
    FLong[i] = LM.Longitude;
    FClass[i] = LM.ClassFlag;
}

void TGeoMap::TLandMarkKeys::Swap(std::size_t i, std::size_t j) noexcept {
    std::swap(FLat[i], FLat[j]);
    std::swap(FLong[i], FLong[j]);
    std::swap(FClass[i], FClass[j]);
}

void TGeoMap::TLandMarkKeys::Shrink(std::size_t N) noexcept {
    FLat.resize(N);
    FLong.resize(N);
    FClass.resize(N);
}

void TGeoMap::TLandMarkKeys::Clear() noexcept {
    // Swapped with empty arrays, which gives the memory back (clear keeps it).
    std::vector<double>().swap(FLat);
    std::vector<double>().swap(FLong);
    std::vector<uint8_t>().swap(FClass);
}

// --- Storage -------------------------------------------------------------------

void TGeoMap::PutLandMark(int32_t k, const TLandMark& LM) {
    const auto i = static_cast<std::size_t>(k - 1);
    FMarks.FLandMarks[i] = LM;
    FLandMarkKeys.Set(i, LM);
}

void TGeoMap::SwapLandMarks(int32_t j, int32_t k) noexcept {
    const auto a = static_cast<std::size_t>(j - 1);
    const auto b = static_cast<std::size_t>(k - 1);
    std::swap(FMarks.FLandMarks[a], FMarks.FLandMarks[b]);
    FLandMarkKeys.Swap(a, b);
}

void TGeoMap::RequireLandMarksUnlocked() const {
    if (FLandMarksLocked)
        throw ENRVGeoMapError(
            ComponentMessage("the landmarks cannot be changed while OnLandMarkAction runs"));
}

bool TGeoMap::LandMarkActionAllowed(TLandMarkAction Action, const TLandMark& LM) {
    bool allowed = true;
    if (OnLandMarkAction) {
        TFlagGuard lock(FLandMarksLocked);
        OnLandMarkAction(this, allowed, Action, LM);
    }
    return allowed;
}

// --- Adding ----------------------------------------------------------------

void TGeoMap::AppendLandMark(const TLandMark& LM) {
    RequireLandMarksUnlocked();
    if (!LandMarkActionAllowed(lmaAdd, LM))
        return;
    const int32_t n = FMarks.FNumLandMarks;
    if (n == std::numeric_limits<int32_t>::max())
        throw ENRVGeoMapError(ComponentMessage("insufficient memory"));
    ReserveLandMarks(n + 1);
    try {
        FMarks.FLandMarks[static_cast<std::size_t>(n)] = LM;
    } catch (const std::bad_alloc&) { // the font name's copy
        throw ENRVGeoMapError(ComponentMessage("insufficient memory"));
    }
    FLandMarkKeys.Push(LM); // reserved above: cannot fail
    FMarks.FNumLandMarks = n + 1;
    Repaint();
}

void TGeoMap::AddLandMark(double Lat, double Long, double Altitude) {
    AppendLandMark(DefaultAt(FMarks.FDefaultLM, Lat, Long, Altitude));
}

void TGeoMap::AddLandMark(double Lat, double Long, double Altitude, std::string_view Identifier,
                          TDateTime Time) {
    TLandMark lm = DefaultAt(FMarks.FDefaultLM, Lat, Long, Altitude);
    lm.Identifier = Identifier;
    lm.Time = Time;
    AppendLandMark(lm);
}

void TGeoMap::AddLandMark(double Lat, double Long, double Altitude, std::string_view CaptionText,
                          int32_t CaptionSize, TColor CaptionColor) {
    TLandMark lm = DefaultAt(FMarks.FDefaultLM, Lat, Long, Altitude);
    lm.Caption.Text = CaptionText;
    lm.Caption.Size = CaptionSize;
    lm.Caption.FGColor = CaptionColor;
    AppendLandMark(lm);
}

void TGeoMap::AddLandMark(double Lat, double Long, double Altitude, std::string_view Identifier,
                          TDateTime Time, std::string_view CaptionText, int32_t CaptionSize,
                          TColor CaptionColor) {
    TLandMark lm = DefaultAt(FMarks.FDefaultLM, Lat, Long, Altitude);
    lm.Identifier = Identifier;
    lm.Time = Time;
    lm.Caption.Text = CaptionText;
    lm.Caption.Size = CaptionSize;
    lm.Caption.FGColor = CaptionColor;
    AppendLandMark(lm);
}

void TGeoMap::AddLandMark(double Lat, double Long, double Altitude, TLandMarkElement Element,
                          uint8_t ClassFlag, std::string_view Identifier, TDateTime Time,
                          int32_t Tag, TColor ColorFG, TColor ColorBG, int32_t Size,
                          bool Transparent, int32_t Direction, int32_t Length) {
    TLandMark lm = DefaultAt(FMarks.FDefaultLM, Lat, Long, Altitude);
    lm.ClassFlag = ClassFlag;
    lm.Tag = Tag;
    lm.SymbolProps = TSymbolProperties{.Kind = Element,
                                       .Size = Size,
                                       .FGColor = ColorFG,
                                       .BGColor = ColorBG,
                                       .Transparent = Transparent,
                                       .Direction = Direction,
                                       .Length = Length};
    lm.Identifier = Identifier;
    lm.Time = Time;
    AppendLandMark(lm);
}

// --- Removing ----------------------------------------------------------------

void TGeoMap::DropLandMark(int32_t k) noexcept {
    const int32_t n = FMarks.FNumLandMarks;
    if (k < n)
        SwapLandMarks(k, n);
    if (n == 1) {
        ResetLandMarkStorage();
    } else {
        FMarks.FNumLandMarks = n - 1;
        FLandMarkKeys.Shrink(static_cast<std::size_t>(n - 1));
    }
}

template <class Pred> int32_t TGeoMap::RemoveMarkedLandMarks(Pred Selected) {
    RequireLandMarksUnlocked();
    const int32_t n = FMarks.FNumLandMarks;
    if (n == 0)
        return 0;
    BeginLandMarkRemoval();
    std::vector<TLandMark>& list = FMarks.FLandMarks;
    const auto at = [&list](int32_t k) -> TLandMark& {
        return list[static_cast<std::size_t>(k - 1)];
    };

    TBitFld marked(n);
    int32_t count = 0;
    for (int32_t k = 1; k <= n; ++k)
        if (Selected(at(k)) && LandMarkActionAllowed(lmaRemove, at(k))) {
            marked.SetBit(k, true);
            ++count;
        }

    if (count == n) {
        ResetLandMarkStorage();
    } else if (count > 0) {
        // Each gap, from the lowest up, takes the highest-numbered kept landmark.
        int32_t lo = 1;
        int32_t hi = n;
        for (;;) {
            while (lo <= n && !marked.GetBit(lo))
                ++lo;
            while (hi >= 1 && marked.GetBit(hi))
                --hi;
            if (lo < hi) {
                SwapLandMarks(lo, hi);
                marked.SetBit(hi, true);
                marked.SetBit(lo, false);
            }
            if (lo > hi)
                break;
        }
        FMarks.FNumLandMarks = hi;
        FLandMarkKeys.Shrink(static_cast<std::size_t>(hi));
    }
    Repaint();
    return count;
}

int32_t TGeoMap::RemoveLandMark(double Lat, double Long, int32_t ClassFlag, double Radius) {
    const double limit = Radius * Radius;
    return RemoveMarkedLandMarks([&](const TLandMark& lm) {
        return ClassSelected(ClassFlag, lm.ClassFlag) && SquaredDistance(lm, Lat, Long) < limit;
    });
}

int32_t TGeoMap::RemoveLandMark(const TRectDouble& Rect, int32_t ClassFlag) {
    return RemoveMarkedLandMarks([&](const TLandMark& lm) {
        return ClassSelected(ClassFlag, lm.ClassFlag) && Rect.Left < lm.Longitude &&
               lm.Longitude < Rect.Right && Rect.Bottom < lm.Latitude && lm.Latitude < Rect.Top;
    });
}

void TGeoMap::RemoveAllLandMarks(uint8_t ClassFlag) {
    RequireLandMarksUnlocked();
    if (FMarks.FNumLandMarks == 0) {
        Repaint();
        return;
    }
    RemoveMarkedLandMarks([ClassFlag](const TLandMark& lm) { return lm.ClassFlag == ClassFlag; });
}

void TGeoMap::RemoveAllLandMarks() {
    RequireLandMarksUnlocked();
    ResetLandMarkStorage();
    Repaint();
}

int32_t TGeoMap::RemoveLandMark(int32_t LmIndex) {
    RequireLandMarksUnlocked();
    if (FMarks.FNumLandMarks == 0)
        return 0;
    BeginLandMarkRemoval();
    int32_t result = 0;
    if (LmIndex >= 1 && LmIndex <= FMarks.FNumLandMarks &&
        LandMarkActionAllowed(lmaRemove,
                              FMarks.FLandMarks[static_cast<std::size_t>(LmIndex - 1)])) {
        DropLandMark(LmIndex);
        result = LmIndex;
    }
    Repaint();
    return result;
}

int32_t TGeoMap::RemoveLandMark(double Lat, double Long, int32_t ClassFlag) {
    // Nothing near: index 0, which still resets the highlight and repaints.
    return RemoveLandMark(FindLandMark(Lat, Long, ClassFlag));
}

void TGeoMap::RemoveLastLandMark() {
    RequireLandMarksUnlocked();
    if (FMarks.FNumLandMarks > 0) {
        BeginLandMarkRemoval();
        const int32_t n = FMarks.FNumLandMarks;
        if (LandMarkActionAllowed(lmaRemove, FMarks.FLandMarks[static_cast<std::size_t>(n - 1)]))
            DropLandMark(n);
    }
    Repaint();
}

// --- Finding and access ----------------------------------------------------------

int32_t TGeoMap::FindLandMark(double Lat, double Long, int32_t ClassFlag) const noexcept {
    const double* lats = FLandMarkKeys.Lat();
    const double* longs = FLandMarkKeys.Long();
    const uint8_t* classes = FLandMarkKeys.Class();
    const int32_t n = FMarks.FNumLandMarks;
    // One loop for each case, so that the search over all classes tests
    // nothing but the distance.
    const auto nearest = [&](auto Selected) {
        double best = kFarAway;
        int32_t found = 0;
        for (int32_t k = 0; k < n; ++k) {
            if (!Selected(classes[k]))
                continue;
            const double dLat = lats[k] - Lat;
            const double dLong = longs[k] - Long;
            const double d = dLat * dLat + dLong * dLong;
            if (d < best) {
                best = d;
                found = k + 1;
            }
        }
        return found;
    };
    if (ClassFlag < 0 || ClassFlag > 255)
        return nearest([](uint8_t) { return true; });
    return nearest([ClassFlag](uint8_t Class) { return Class == ClassFlag; });
}

TLandMark TGeoMap::GetLandMarkData(int32_t i) const {
    if (i < 1 || i > FMarks.FNumLandMarks)
        return TLandMark{};
    return FMarks.FLandMarks[static_cast<std::size_t>(i - 1)];
}

void TGeoMap::SetLandMarkData(int32_t i, const TLandMark& LandMark) {
    if (i < 1 || i > FMarks.FNumLandMarks)
        return;
    PutLandMark(i, LandMark);
    Repaint();
}

void TGeoMap::SetClassVisibility(uint8_t Index, bool Value) {
    FMarks.FLMClassVisible[Index] = Value;
    Repaint();
}

} // namespace cartaris
