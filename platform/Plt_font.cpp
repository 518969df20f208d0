// Text engine: face resolution (alias table + fontconfig), FreeType glyphs,
// the glyph cache and antialiased drawing; then TFont's members and the two
// entry points the canvas's text operations call.
#include "Plt_font.h"

#include "Plt_graphics.h"
#include "Plt_rtl.h"
#include "Plt_simd.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <numbers>
#include <tuple>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#define CARTARIS_TEXT_SSE2 1
#endif
#if CARTARIS_X86_64
#include <immintrin.h>
#endif

namespace cartaris::detail {

namespace {

// ---------------------------------------------------------------------------
// Alias table. fontconfig alone maps the classic Windows UI faces onto
// DejaVu Sans, which is about a tenth wider and breaks captions laid out
// for them; the Liberation families share the Windows faces' advance widths.

constexpr std::string_view kDefaultFamily = "Liberation Sans";
constexpr std::string_view kDefaultFixedFamily = "Liberation Mono";

struct TAlias {
    std::string_view From; // lower case
    std::string_view To;
};

constexpr TAlias kAliases[] = {
    {"", "Liberation Sans"},
    {"default", "Liberation Sans"},
    {"ms sans serif", "Liberation Sans"},
    {"microsoft sans serif", "Liberation Sans"},
    {"ms shell dlg", "Liberation Sans"},
    {"ms shell dlg 2", "Liberation Sans"},
    {"tahoma", "Liberation Sans"},
    {"arial", "Liberation Sans"},
    {"helvetica", "Liberation Sans"},
    {"segoe ui", "Liberation Sans"},
    {"sans", "Liberation Sans"},
    {"sans-serif", "Liberation Sans"},
    {"sans serif", "Liberation Sans"},
    // Vera's descendant keeps Verdana's wide proportions.
    {"verdana", "DejaVu Sans"},
    {"times new roman", "Liberation Serif"},
    {"times", "Liberation Serif"},
    {"ms serif", "Liberation Serif"},
    {"serif", "Liberation Serif"},
    {"courier new", "Liberation Mono"},
    {"courier", "Liberation Mono"},
    {"fixedsys", "Liberation Mono"},
    {"monospace", "Liberation Mono"},
};

std::string Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return std::string(s);
}

// Quarter-pixel pen positions: enough to keep spacing even at caption sizes,
// few enough that a face's cache stays small (4 phases across, 16 rotated).
constexpr int kPhaseBits = 2;
constexpr int kPhases = 1 << kPhaseBits;

constexpr int32_t kMaxEm = 2048; // larger requests are drawn at this size
constexpr int32_t kDefaultEm = 11;
constexpr std::size_t kMaxCacheBytes = std::size_t{64} << 20;
constexpr std::size_t kMaxInstances = 256;

constexpr std::size_t kCoverageSlack = 8;

struct TGlyph {
    int32_t Left = 0, Top = 0; // offset of the first pixel from the pen origin, y down
    int32_t Width = 0, Height = 0;
    // Width * Height, 0..255, then kCoverageSlack zeros: blending reads a
    // row's coverage eight bytes at a time.
    std::vector<uint8_t> Coverage;
};

struct TCharInfo {
    FT_UInt Index = 0;
    FT_Pos Advance = 0; // 26.6 pixels along the base line
    bool Known = false;
};

struct TFaceFile {
    FT_Face Face = nullptr;
    std::string Path;
};

struct TResolved {
    TFaceResolution Info;
    TFaceFile* File = nullptr;
    bool SynBold = false;
    bool SynItalic = false;
};

} // namespace

class TFontInstance {
public:
    TFontInstance() = default;
    TFontInstance(const TFontInstance&) = delete;
    TFontInstance& operator=(const TFontInstance&) = delete;
    ~TFontInstance();

    TFaceFile* File = nullptr;
    FT_Size Size = nullptr;
    TFontMetrics M;
    bool SynBold = false, SynItalic = false;
    int32_t Escapement = 0; // 0..3599
    double Cos = 1, Sin = 0;
    FT_Pos BoldStrength = 0; // 26.6
    std::array<TCharInfo, 128> Ascii{};
    std::unordered_map<char32_t, TCharInfo> Chars;
    std::unordered_map<uint32_t, TGlyph> Glyphs; // code point << 8 | phase y << 4 | phase x
    // The glyphs of ASCII characters by code point and phase, pointing into
    // Glyphs (whose elements stay put), so that captions skip the hashing.
    std::vector<const TGlyph*> AsciiGlyphs;
    std::size_t Bytes = 0;

    const TCharInfo& Char(char32_t c);
    const TGlyph& Glyph(char32_t c, int phx, int phy);
    /// Forgets every character and glyph.
    void DropGlyphs() noexcept;

private:
    void Render(const TCharInfo& ci, int phx, int phy, TGlyph& g);
};

namespace {

// One lock and one FreeType library for the process. Recursive because an
// instance's destructor takes it too (to release its FreeType size) and may
// run while the cache is trimmed under it.
struct TEngine {
    std::recursive_mutex Lock;
    FT_Library Library = nullptr;
    bool FcReady = false;
    std::map<std::string, std::unique_ptr<TFaceFile>> Files;
    std::map<std::string, TResolved> Resolved; // lower-case name + style
    using TKey = std::tuple<TFaceFile*, int32_t, int32_t, bool, bool, int32_t>;
    std::map<TKey, TFontInstancePtr> Instances;
    // The last faces fonts asked for, so that a font switched back and forth
    // (a map's captions, every few of them turned) finds its face again
    // without resolving its name.
    std::array<std::pair<TFontRequest, std::shared_ptr<const TFontFace>>, 8> RecentFaces;
    std::size_t NextRecent = 0;
    uint64_t Hits = 0, Misses = 0;
    std::size_t Bytes = 0;

    TEngine() {
        if (FT_Init_FreeType(&Library) != 0)
            Library = nullptr;
        FcReady = FcInit() == FcTrue;
    }
};

// Never destroyed: fonts held by static objects may outlive any destruction order.
TEngine& Engine() {
    static TEngine* e = new TEngine;
    return *e;
}

TFaceFile* OpenFile(TEngine& e, const std::string& path, int index) {
    const std::string key = path + '#' + std::to_string(index);
    auto it = e.Files.find(key);
    if (it != e.Files.end())
        return it->second.get();
    if (!e.Library)
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(e.Library, path.c_str(), index, &face) != 0)
        return nullptr;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    auto f = std::make_unique<TFaceFile>();
    f->Face = face;
    f->Path = path;
    return e.Files.emplace(key, std::move(f)).first->second.get();
}

// fontconfig's best match for a family and style; Exact tells whether the
// match is that family (fontconfig always returns something).
struct TMatch {
    std::string File, Family;
    int Index = 0, Weight = FC_WEIGHT_REGULAR, Slant = FC_SLANT_ROMAN;
    bool Exact = false;
};

// Family names compare without case and blanks ("DejaVuSans" = "dejavu sans").
bool SameFamily(std::string_view a, std::string_view b) {
    auto squeeze = [](std::string_view s) {
        std::string r;
        for (char c : s)
            if (c != ' ')
                r += c;
        return LowerCase(r);
    };
    return squeeze(a) == squeeze(b);
}

bool MatchFamily(const std::string& family, bool bold, bool italic, TMatch& out) {
    FcPattern* pat = FcPatternCreate();
    if (!pat)
        return false;
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcPatternAddBool(pat, FC_OUTLINE, FcTrue);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    FcPattern* m = FcFontMatch(nullptr, pat, &res);
    FcPatternDestroy(pat);
    if (!m)
        return false;
    bool ok = false;
    FcChar8* file = nullptr;
    if (FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch && file) {
        ok = true;
        out.File = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(m, FC_INDEX, 0, &out.Index);
        FcPatternGetInteger(m, FC_WEIGHT, 0, &out.Weight);
        FcPatternGetInteger(m, FC_SLANT, 0, &out.Slant);
        FcChar8* fam = nullptr;
        for (int i = 0; FcPatternGetString(m, FC_FAMILY, i, &fam) == FcResultMatch; ++i) {
            if (i == 0)
                out.Family = reinterpret_cast<const char*>(fam);
            if (SameFamily(reinterpret_cast<const char*>(fam), family)) {
                out.Exact = true;
                out.Family = reinterpret_cast<const char*>(fam);
            }
        }
    }
    FcPatternDestroy(m);
    return ok;
}

const TResolved& Resolve(TEngine& e, std::string_view face, bool bold, bool italic, bool fixed) {
    const std::string name = Trimmed(face);
    const std::string lower = LowerCase(name);
    const std::string key =
        lower + (bold ? "|b" : "|-") + (italic ? "i" : "-") + (fixed ? "f" : "-");
    auto it = e.Resolved.find(key);
    if (it != e.Resolved.end())
        return it->second;

    TResolved r;
    r.Info.Requested = std::string(face);
    std::string family = name;
    for (const TAlias& a : kAliases)
        if (a.From == lower) {
            family = std::string(a.To);
            r.Info.Aliased = true;
            break;
        }
    TMatch m;
    bool found = e.FcReady && MatchFamily(family, bold, italic, m) && m.Exact;
    if (found)
        r.File = OpenFile(e, m.File, m.Index);
    if (!r.File) {
        // Unknown or unusable: the default face, not fontconfig's choice.
        r.Info.FellBack = !r.Info.Aliased;
        m = TMatch{};
        const std::string fallback(fixed ? kDefaultFixedFamily : kDefaultFamily);
        if (e.FcReady && MatchFamily(fallback, bold, italic, m))
            r.File = OpenFile(e, m.File, m.Index);
    }
    if (r.File) {
        r.Info.Family = m.Family;
        r.Info.File = r.File->Path;
        r.SynBold = bold && m.Weight < FC_WEIGHT_DEMIBOLD;
        r.SynItalic = italic && m.Slant == FC_SLANT_ROMAN;
    }
    return e.Resolved.emplace(key, std::move(r)).first->second;
}

int32_t Scale(double units, int32_t em, int upem) {
    return Rnd(units * em / upem);
}

// Cell: a positive requested height, which the cell then matches exactly; 0
// for an em request, whose ascent and descent are rounded up so that the
// glyphs stay inside the cell.
void ComputeMetrics(TFontInstance& fi, FT_Face face, int32_t em, int32_t cell) {
    const int upem = face->units_per_EM;
    double asc = face->ascender, desc = -static_cast<double>(face->descender);
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        asc = os2->usWinAscent;
        desc = os2->usWinDescent;
    }
    TFontMetrics& m = fi.M;
    m.Em = em;
    if (cell > 0 && asc + desc > 0) {
        m.Ascent = std::clamp<int32_t>(Rnd(cell * asc / (asc + desc)), 1, cell);
        m.Descent = cell - m.Ascent;
    } else {
        m.Ascent = std::max<int32_t>(1, static_cast<int32_t>(std::ceil(asc * em / upem - 1e-6)));
        m.Descent = std::max<int32_t>(0, static_cast<int32_t>(std::ceil(desc * em / upem - 1e-6)));
    }
    m.Height = m.Ascent + m.Descent;
    m.InternalLeading = std::max<int32_t>(0, m.Height - em);

    m.UnderlineThick = std::max<int32_t>(1, Scale(face->underline_thickness, em, upem));
    const double ulCentre = -static_cast<double>(face->underline_position) * em / upem;
    m.UnderlinePos = Rnd(ulCentre - m.UnderlineThick / 2.0);
    m.UnderlinePos =
        std::clamp<int32_t>(m.UnderlinePos, 0, std::max<int32_t>(0, m.Descent - m.UnderlineThick));
    int32_t soPos = em * 11 / 40, soSize = m.UnderlineThick;
    if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
        soPos = Scale(os2->yStrikeoutPosition, em, upem);
        soSize = std::max<int32_t>(1, Scale(os2->yStrikeoutSize, em, upem));
    }
    m.StrikeOutThick = soSize;
    m.StrikeOutPos = std::clamp<int32_t>(-soPos, -m.Ascent, 0);
}

int32_t EmOf(const TFontRequest& rq, FT_Face face) {
    int64_t em;
    if (rq.Height < 0) {
        em = -static_cast<int64_t>(rq.Height);
    } else if (rq.Height > 0) {
        // Cell height: the em is the share of it that the face's cell gives.
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        double cell = static_cast<double>(face->ascender) - face->descender;
        if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0)
            cell = static_cast<double>(os2->usWinAscent) + os2->usWinDescent;
        if (cell <= 0)
            cell = face->units_per_EM;
        em = Rnd(rq.Height * static_cast<double>(face->units_per_EM) / cell);
    } else {
        em = kDefaultEm;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(em, 1, kMaxEm));
}

void TrimCache(TEngine& e) {
    if (e.Bytes > kMaxCacheBytes) {
        for (auto& [k, fi] : e.Instances)
            fi->DropGlyphs();
        e.Bytes = 0;
    }
    if (e.Instances.size() > kMaxInstances) {
        for (auto it = e.Instances.begin(); it != e.Instances.end();) {
            if (it->second.use_count() == 1) {
                e.Bytes -= it->second->Bytes;
                it = e.Instances.erase(it);
            } else {
                ++it;
            }
        }
    }
}

} // namespace

TFontInstance::~TFontInstance() {
    // The size hangs in its face's list, which other instances share.
    std::lock_guard lock(Engine().Lock);
    if (Size)
        FT_Done_Size(Size);
}

const TCharInfo& TFontInstance::Char(char32_t c) {
    TCharInfo* ci;
    if (c < 128) {
        ci = &Ascii[c];
    } else {
        const auto [it, fresh] = Chars.try_emplace(c);
        ci = &it->second;
        if (fresh) {
            // Counted so that texts of many distinct characters stay bounded too.
            constexpr std::size_t kEntry = sizeof(TCharInfo) + 32;
            Bytes += kEntry;
            Engine().Bytes += kEntry;
        }
    }
    if (!ci->Known) {
        FT_Face face = File->Face;
        FT_Activate_Size(Size);
        ci->Index = FT_Get_Char_Index(face, c);
        // Unhinted advances: widths then scale linearly and do not depend on
        // the rotation, as the pen moves in fractions of a pixel anyway.
        if (FT_Load_Glyph(face, ci->Index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0)
            ci->Advance = (face->glyph->linearHoriAdvance + 512) >> 10;
        if (SynBold)
            ci->Advance += BoldStrength;
        ci->Known = true;
    }
    return *ci;
}

void TFontInstance::DropGlyphs() noexcept {
    Glyphs.clear();
    Chars.clear();
    AsciiGlyphs.clear();
    Bytes = 0;
}

const TGlyph& TFontInstance::Glyph(char32_t c, int phx, int phy) {
    TEngine& e = Engine();
    const TGlyph** ascii = nullptr;
    if (c < 128) {
        if (AsciiGlyphs.empty())
            AsciiGlyphs.assign(std::size_t{128} * kPhases * kPhases, nullptr);
        ascii = &AsciiGlyphs[(c * kPhases + static_cast<uint32_t>(phy)) * kPhases +
                             static_cast<uint32_t>(phx)];
        if (*ascii) {
            ++e.Hits;
            return **ascii;
        }
    }
    const uint32_t key = (static_cast<uint32_t>(c) << 8) | static_cast<uint32_t>(phy << 4 | phx);
    auto [it, fresh] = Glyphs.try_emplace(key);
    if (ascii)
        *ascii = &it->second;
    if (!fresh) {
        ++e.Hits;
        return it->second;
    }
    ++e.Misses;
    Render(Char(c), phx, phy, it->second);
    const std::size_t b = it->second.Coverage.size() + sizeof(TGlyph) + 16;
    Bytes += b;
    e.Bytes += b;
    return it->second;
}

void TFontInstance::Render(const TCharInfo& ci, int phx, int phy, TGlyph& g) {
    FT_Face face = File->Face;
    FT_Activate_Size(Size);
    FT_Set_Transform(face, nullptr, nullptr);
    // Light hinting snaps only vertically, so it keeps the fractional pen
    // positions; a rotated outline is left unhinted.
    const FT_Int32 flags =
        FT_LOAD_NO_BITMAP | (Escapement == 0 ? FT_LOAD_TARGET_LIGHT : FT_LOAD_NO_HINTING);
    if (FT_Load_Glyph(face, ci.Index, flags) != 0)
        return;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
        return;
    FT_Outline* o = &slot->outline;
    if (SynBold)
        FT_Outline_EmboldenXY(o, BoldStrength, BoldStrength);
    if (SynItalic) {
        FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000}; // about 12 degrees
        FT_Outline_Transform(o, &shear);
    }
    if (Escapement != 0) {
        FT_Matrix rot{static_cast<FT_Fixed>(std::lrint(Cos * 65536)),
                      static_cast<FT_Fixed>(std::lrint(-Sin * 65536)),
                      static_cast<FT_Fixed>(std::lrint(Sin * 65536)),
                      static_cast<FT_Fixed>(std::lrint(Cos * 65536))};
        FT_Outline_Transform(o, &rot);
    }
    // FreeType's y axis points up; the phase is measured downwards.
    FT_Outline_Translate(o, phx * (64 / kPhases), -phy * (64 / kPhases));
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0)
        return;
    g.Left = slot->bitmap_left;
    g.Top = -slot->bitmap_top;
    g.Width = static_cast<int32_t>(bm.width);
    g.Height = static_cast<int32_t>(bm.rows);
    g.Coverage.resize(static_cast<std::size_t>(g.Width) * g.Height + kCoverageSlack);
    for (int32_t y = 0; y < g.Height; ++y) {
        const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
        std::memcpy(&g.Coverage[static_cast<std::size_t>(y) * g.Width], src, g.Width);
    }
}

TFaceResolution ResolveFace(std::string_view Face, bool Bold, bool Italic, bool FixedPitch) {
    TEngine& e = Engine();
    std::lock_guard lock(e.Lock);
    return Resolve(e, Face, Bold, Italic, FixedPitch).Info;
}

TFontInstancePtr AcquireFont(const TFontRequest& Request) {
    TEngine& e = Engine();
    std::lock_guard lock(e.Lock);
    const bool bold = Request.Weight >= 600;
    const TResolved& r = Resolve(e, Request.Face, bold, Request.Italic, Request.FixedPitch);
    if (!r.File)
        return nullptr;
    const int32_t em = EmOf(Request, r.File->Face);
    const int32_t esc = static_cast<int32_t>(((int64_t{Request.Escapement} % 3600) + 3600) % 3600);
    const int32_t cell = Request.Height > 0 ? std::min(Request.Height, 2 * kMaxEm) : 0;
    const TEngine::TKey key{r.File, em, cell, r.SynBold, r.SynItalic, esc};
    auto it = e.Instances.find(key);
    if (it != e.Instances.end())
        return it->second;
    TrimCache(e);

    auto fi = std::make_shared<TFontInstance>();
    fi->File = r.File;
    fi->SynBold = r.SynBold;
    fi->SynItalic = r.SynItalic;
    fi->Escapement = esc;
    FT_Face face = r.File->Face;
    if (FT_New_Size(face, &fi->Size) != 0)
        return nullptr;
    FT_Activate_Size(fi->Size);
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em)) != 0)
        return nullptr;
    ComputeMetrics(*fi, face, em, cell);
    // The strength FreeType's own emboldening uses: 1/24 em.
    fi->BoldStrength = std::max<FT_Pos>(16, static_cast<FT_Pos>(em) * 64 / 24);
    switch (esc) {
    case 0:
        fi->Cos = 1, fi->Sin = 0;
        break;
    case 900:
        fi->Cos = 0, fi->Sin = 1;
        break;
    case 1800:
        fi->Cos = -1, fi->Sin = 0;
        break;
    case 2700:
        fi->Cos = 0, fi->Sin = -1;
        break;
    default: {
        const double a = esc * std::numbers::pi / 1800.0;
        fi->Cos = std::cos(a);
        fi->Sin = std::sin(a);
    }
    }
    e.Instances.emplace(key, fi);
    return fi;
}

const TFontMetrics& Metrics(const TFontInstance& Font) noexcept {
    return Font.M;
}

namespace {

FT_Pos Advance26(TFontInstance& f, std::string_view s) {
    FT_Pos pen = 0;
    for (std::size_t i = 0; i < s.size();)
        pen += f.Char(DecodeUtf8(s, i)).Advance;
    return pen;
}

int32_t PixelsOf(FT_Pos p26) {
    return static_cast<int32_t>(std::clamp<FT_Pos>((p26 + 32) >> 6, 0, INT32_MAX));
}

inline uint32_t Blend(uint32_t d, uint32_t s, uint32_t a) {
    a += a >> 7; // 0..256
    const uint32_t na = 256 - a;
    const uint32_t rb = (((s & 0xFF00FF) * a + (d & 0xFF00FF) * na) >> 8) & 0xFF00FF;
    const uint32_t g = (((s & 0x00FF00) * a + (d & 0x00FF00) * na) >> 8) & 0x00FF00;
    return 0xFF000000u | rb | g;
}

struct TClip {
    int32_t L, T, R, B;
    bool Empty() const { return L >= R || T >= B; }
};

TClip ClipOf(const TTextTarget& t) {
    TClip c{std::max(0, t.Clip.Left), std::max(0, t.Clip.Top), std::min(t.Width, t.Clip.Right),
            std::min(t.Height, t.Clip.Bottom)};
    return c;
}

// Fills the convex quadrilateral q (pixel-centre rule: a pixel is filled when
// its centre lies inside), clipped.
void FillQuad(const TTextTarget& t, const TClip& c, const std::array<double, 8>& q, uint32_t px) {
    double ymin = q[1], ymax = q[1];
    for (int k = 1; k < 4; ++k) {
        ymin = std::min(ymin, q[2 * k + 1]);
        ymax = std::max(ymax, q[2 * k + 1]);
    }
    const int64_t y0 = std::max<int64_t>(c.T, static_cast<int64_t>(std::floor(ymin)));
    const int64_t y1 = std::min<int64_t>(c.B, static_cast<int64_t>(std::ceil(ymax)) + 1);
    for (int64_t y = y0; y < y1; ++y) {
        const double yc = static_cast<double>(y) + 0.5;
        double xl = 1e300, xr = -1e300;
        for (int k = 0; k < 4; ++k) {
            const double ax = q[2 * k], ay = q[2 * k + 1];
            const double bx = q[(2 * k + 2) % 8], by = q[(2 * k + 3) % 8];
            if ((ay <= yc && yc < by) || (by <= yc && yc < ay)) {
                const double x = ax + (yc - ay) * (bx - ax) / (by - ay);
                xl = std::min(xl, x);
                xr = std::max(xr, x);
            }
        }
        if (xl > xr)
            continue;
        const int64_t x0 = std::max<int64_t>(c.L, static_cast<int64_t>(std::ceil(xl - 0.5)));
        const int64_t x1 = std::min<int64_t>(c.R, static_cast<int64_t>(std::ceil(xr - 0.5)));
        uint32_t* row = t.Pixels + y * t.Stride;
        for (int64_t x = x0; x < x1; ++x)
            row[x] = px;
    }
}

// Coverage bytes k..k+n-1 of a row (n <= 8) as one word, the bytes beyond
// the row zero; reading eight bytes stays inside the glyph's slack.
inline uint64_t CoverageWord(const uint8_t* src, int64_t n) {
    uint64_t c;
    std::memcpy(&c, src, 8);
    return n >= 8 ? c : c & ((uint64_t{1} << (8 * n)) - 1);
}

void BlendScalar(uint32_t* dst, uint64_t c, int64_t n, uint32_t px) {
    for (int64_t k = 0; k < n; ++k, c >>= 8) {
        const uint32_t a = static_cast<uint32_t>(c & 0xFF);
        if (a == 255)
            dst[k] = px;
        else if (a != 0)
            dst[k] = Blend(dst[k], px, a);
    }
}

// Several pixels of Blend at once, exactly: per channel (s a' + d (256 - a'))
// >> 8 with a' = a + a / 128, which gives s for a = 255; pixels without
// coverage keep every bit, as the scalar loop leaves them alone (they are
// read and written back unchanged).
#if CARTARIS_TEXT_SSE2
inline void Blend4(uint32_t* dst, uint32_t c, __m128i src16) {
    const __m128i zero = _mm_setzero_si128();
    __m128i a = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(c)), zero);
    a = _mm_add_epi16(a, _mm_srli_epi16(a, 7));
    const __m128i keep = _mm_cmpeq_epi32(_mm_unpacklo_epi16(a, zero), zero);
    const __m128i aa = _mm_unpacklo_epi16(a, a);
    const __m128i alo = _mm_unpacklo_epi32(aa, aa), ahi = _mm_unpackhi_epi32(aa, aa);
    const __m128i full = _mm_set1_epi16(256);
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
    const __m128i dlo = _mm_unpacklo_epi8(d, zero), dhi = _mm_unpackhi_epi8(d, zero);
    const __m128i rlo = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(src16, alo), _mm_mullo_epi16(dlo, _mm_sub_epi16(full, alo))),
        8);
    const __m128i rhi = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(src16, ahi), _mm_mullo_epi16(dhi, _mm_sub_epi16(full, ahi))),
        8);
    const __m128i r =
        _mm_or_si128(_mm_packus_epi16(rlo, rhi), _mm_set1_epi32(static_cast<int>(0xFF000000u)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                     _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, r)));
}
#endif

#if CARTARIS_X86_64
// The same in eight pixels, as d + (((s - d) 128) (2 a') >> 16): that is
// d + floor((s - d) a' / 256), Blend's value, with one multiplication.
CARTARIS_TARGET_AVX2 inline void Blend8(uint32_t* dst, uint64_t c, __m256i src16) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i a = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(c)));
    const __m256i keep = _mm256_cmpeq_epi32(a, zero);
    a = _mm256_slli_epi32(_mm256_add_epi32(a, _mm256_srli_epi32(a, 7)), 1);
    a = _mm256_or_si256(a, _mm256_slli_epi32(a, 16));
    // Each 128-bit lane holds pixels 0-3 (4-7): the low unpacks take pixels
    // 0, 1 (4, 5) and their alphas, the high ones 2, 3 (6, 7).
    const __m256i alo = _mm256_unpacklo_epi32(a, a), ahi = _mm256_unpackhi_epi32(a, a);
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
    const __m256i dlo = _mm256_unpacklo_epi8(d, zero), dhi = _mm256_unpackhi_epi8(d, zero);
    const __m256i rlo = _mm256_add_epi16(
        dlo, _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(src16, dlo), 7), alo));
    const __m256i rhi = _mm256_add_epi16(
        dhi, _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(src16, dhi), 7), ahi));
    const __m256i r = _mm256_or_si256(_mm256_packus_epi16(rlo, rhi),
                                      _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst),
                        _mm256_or_si256(_mm256_and_si256(keep, d), _mm256_andnot_si256(keep, r)));
}

// Rows of at most 8 pixels (small text) take one step each.
CARTARIS_TARGET_AVX2 void BlitRowsAvx2(uint32_t* dst, int64_t Stride, const uint8_t* src,
                                       int64_t Pitch, int64_t n, int64_t Rows, int64_t Room,
                                       uint32_t px) {
    const __m256i src16 =
        _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(px)), _mm256_setzero_si256());
    for (int64_t y = 0; y < Rows; ++y, dst += Stride, src += Pitch)
        for (int64_t k = 0; k < n; k += 8) {
            const uint64_t c = CoverageWord(src + k, n - k);
            if (c == 0)
                continue;
            if (k + 8 <= Room)
                Blend8(dst + k, c, src16);
            else
                BlendScalar(dst + k, c, std::min<int64_t>(8, n - k), px);
        }
}
#endif

// Blends the glyph's coverage in colour px. Whole steps may read and write
// back pixels beyond the glyph up to the bitmap's row end (Room), never
// beyond it.
void BlitGlyph(const TTextTarget& t, const TClip& c, const TGlyph& g, int64_t ox, int64_t oy,
               uint32_t px) {
    const int64_t gx = ox + g.Left, gy = oy + g.Top;
    const int64_t x0 = std::max<int64_t>(gx, c.L), x1 = std::min<int64_t>(gx + g.Width, c.R);
    const int64_t y0 = std::max<int64_t>(gy, c.T), y1 = std::min<int64_t>(gy + g.Height, c.B);
    if (x0 >= x1 || y0 >= y1)
        return;
    const uint8_t* src = g.Coverage.data() + (y0 - gy) * g.Width + (x0 - gx);
    uint32_t* dst = t.Pixels + y0 * t.Stride + x0;
    const int64_t n = x1 - x0, room = t.Width - x0;
#if CARTARIS_X86_64
    if (HasAvx2()) {
        BlitRowsAvx2(dst, t.Stride, src, g.Width, n, y1 - y0, room, px);
        return;
    }
#endif
#if CARTARIS_TEXT_SSE2
    const __m128i src16 =
        _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(px)), _mm_setzero_si128());
#endif
    for (int64_t y = y0; y < y1; ++y, dst += t.Stride, src += g.Width)
        for (int64_t k = 0; k < n; k += 8) {
            const uint64_t w = CoverageWord(src + k, n - k);
            if (w == 0)
                continue;
#if CARTARIS_TEXT_SSE2
            if (k + 8 <= room) {
                Blend4(dst + k, static_cast<uint32_t>(w), src16);
                Blend4(dst + k + 4, static_cast<uint32_t>(w >> 32), src16);
                continue;
            }
#endif
            BlendScalar(dst + k, w, std::min<int64_t>(8, n - k), px);
        }
}

// Corners of the band t0..t1 (measured down from the cell's top) of a text of
// length w whose cell starts at (x, y) and runs along (cos, -sin).
std::array<double, 8> Band(const TFontInstance& f, double x, double y, double w, double t0,
                           double t1) {
    const double dx = f.Cos, dy = -f.Sin, nx = f.Sin, ny = f.Cos;
    return {x + t0 * nx,          y + t0 * ny,          x + w * dx + t0 * nx, y + w * dy + t0 * ny,
            x + w * dx + t1 * nx, y + w * dy + t1 * ny, x + t1 * nx,          y + t1 * ny};
}

} // namespace

int32_t TextAdvance(TFontInstance& Font, std::string_view Utf8) {
    std::lock_guard lock(Engine().Lock);
    return PixelsOf(Advance26(Font, Utf8));
}

int32_t DrawText(const TTextTarget& Target, TFontInstance& Font, int32_t X, int32_t Y,
                 std::string_view Utf8, const TTextPaint& Paint) {
    TEngine& e = Engine();
    std::lock_guard lock(e.Lock);
    TrimCache(e); // only here: glyph references below must stay valid
    const TClip c = ClipOf(Target);
    if (!Target.Pixels || c.Empty())
        return PixelsOf(Advance26(Font, Utf8));
    const TFontMetrics& m = Font.M;
    const uint32_t fg = Paint.TextPixel | 0xFF000000u;

    // The glyphs' pen sums the advances too: the width is measured first
    // only for a background that goes below them.
    if (Paint.Opaque)
        FillQuad(Target, c, Band(Font, X, Y, PixelsOf(Advance26(Font, Utf8)), 0, m.Height),
                 Paint.BackPixel | 0xFF000000u);
    FT_Pos total = 0;

    if (Font.Escapement == 0) {
        const int64_t base = int64_t{Y} + m.Ascent;
        int64_t pen = int64_t{X} * 64;
        for (std::size_t i = 0; i < Utf8.size();) {
            const char32_t ch = DecodeUtf8(Utf8, i);
            const int64_t q = (pen + 32 / kPhases) >> (6 - kPhaseBits);
            const int phx = static_cast<int>(q & (kPhases - 1));
            BlitGlyph(Target, c, Font.Glyph(ch, phx, 0), q >> kPhaseBits, base, fg);
            pen += Font.Char(ch).Advance;
        }
        total = pen - int64_t{X} * 64;
    } else {
        // Base line start: the cell's top left corner moved down the cell by the ascent.
        const double bx = X + m.Ascent * Font.Sin, by = Y + m.Ascent * Font.Cos;
        FT_Pos pen = 0;
        for (std::size_t i = 0; i < Utf8.size();) {
            const char32_t ch = DecodeUtf8(Utf8, i);
            const double s = pen / 64.0;
            const auto qx = static_cast<int64_t>(std::floor((bx + s * Font.Cos) * kPhases + 0.5));
            const auto qy = static_cast<int64_t>(std::floor((by - s * Font.Sin) * kPhases + 0.5));
            const TGlyph& g = Font.Glyph(ch, static_cast<int>(qx & (kPhases - 1)),
                                         static_cast<int>(qy & (kPhases - 1)));
            BlitGlyph(Target, c, g, qx >> kPhaseBits, qy >> kPhaseBits, fg);
            pen += Font.Char(ch).Advance;
        }
        total = pen;
    }
    const int32_t width = PixelsOf(total);

    if (Paint.Underline) {
        const double t0 = m.Ascent + m.UnderlinePos;
        FillQuad(Target, c, Band(Font, X, Y, width, t0, t0 + m.UnderlineThick), fg);
    }
    if (Paint.StrikeOut) {
        const double t0 = m.Ascent + m.StrikeOutPos;
        FillQuad(Target, c, Band(Font, X, Y, width, t0, t0 + m.StrikeOutThick), fg);
    }
    return width;
}

TGlyphCacheStats GlyphCacheStats() {
    TEngine& e = Engine();
    std::lock_guard lock(e.Lock);
    TGlyphCacheStats s;
    s.Hits = e.Hits;
    s.Misses = e.Misses;
    s.Instances = e.Instances.size();
    for (auto& [k, fi] : e.Instances)
        s.Glyphs += fi->Glyphs.size();
    return s;
}

void ClearGlyphCache() {
    TEngine& e = Engine();
    std::lock_guard lock(e.Lock);
    for (auto& [k, fi] : e.Instances)
        fi->DropGlyphs();
    std::erase_if(e.Instances, [](const auto& kv) { return kv.second.use_count() == 1; });
    e.Bytes = 0;
    e.Hits = e.Misses = 0;
}

} // namespace cartaris::detail

// ---------------------------------------------------------------------------
// TFont

namespace cartaris {

namespace {

std::string FaceNameToUtf8(const char16_t (&name)[32]) {
    std::string out;
    for (std::size_t i = 0; i < 32 && name[i] != 0;) {
        char32_t c = name[i++];
        if (c >= 0xD800 && c <= 0xDBFF && i < 32 && name[i] >= 0xDC00 && name[i] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (name[i++] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        AppendUtf8(out, c);
    }
    return out;
}

// Cut to 31 units so the name stays terminated, never splitting a surrogate pair.
void Utf8ToFaceName(std::string_view s, char16_t (&name)[32]) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        const char32_t c = detail::DecodeUtf8(s, i);
        if (c >= 0x10000) {
            if (n + 2 > 31)
                break;
            name[n++] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            name[n++] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            if (n + 1 > 31)
                break;
            name[n++] = static_cast<char16_t>(c);
        }
    }
    for (; n < 32; ++n)
        name[n] = 0;
}

constexpr int32_t kFwNormal = 400, kFwBold = 700;

} // namespace

TFont::TFont() = default;
TFont::~TFont() = default;

int32_t TFont::Size() const noexcept {
    return -Rnd(FHeight * 72.0 / 96.0);
}

void TFont::SetName(const std::string& Value) {
    FName = Value;
    FHandle.reset();
    Changed();
}

void TFont::SetSize(int32_t Value) {
    if (Value != 0)
        SetHeight(-Rnd(Value * 96.0 / 72.0));
}

void TFont::SetHeight(int32_t Value) {
    FHeight = Value;
    FHandle.reset();
    Changed();
}

void TFont::SetStyle(TFontStyles Value) {
    FStyle = Value;
    FHandle.reset();
    Changed();
}

void TFont::SetColor(TColor Value) {
    FColor = Value;
    // The colour is no part of the description: the face stays cached.
    if (OnChange)
        OnChange(this);
}

void TFont::SetCharset(uint8_t Value) {
    FCharset = Value;
    FHandle.reset();
    Changed();
}

void TFont::SetPitch(TFontPitch Value) {
    FPitch = Value;
    FHandle.reset();
    Changed();
}

void TFont::SetOrientation(int32_t Value) {
    FOrientation = Value;
    FHandle.reset();
    Changed();
}

HFONT TFont::Handle() const {
    if (FHandle)
        return FHandle;
    TLogFont lf;
    lf.lfHeight = FHeight;
    lf.lfEscapement = FOrientation;
    lf.lfOrientation = FOrientation;
    lf.lfWeight = FStyle.Contains(fsBold) ? kFwBold : kFwNormal;
    lf.lfItalic = FStyle.Contains(fsItalic) ? 1 : 0;
    lf.lfUnderline = FStyle.Contains(fsUnderline) ? 1 : 0;
    lf.lfStrikeOut = FStyle.Contains(fsStrikeOut) ? 1 : 0;
    lf.lfCharSet = FCharset;
    // The system's pitch bits: 1 fixed, 2 variable.
    lf.lfPitchAndFamily = FPitch == fpFixed ? 1 : FPitch == fpVariable ? 2 : 0;
    Utf8ToFaceName(FName, lf.lfFaceName);
    return CreateFontIndirect(lf);
}

void TFont::SetHandle(HFONT Value) {
    if (Value) {
        const TLogFont& lf = *Value;
        FName = FaceNameToUtf8(lf.lfFaceName);
        FHeight = lf.lfHeight;
        TFontStyles st;
        if (lf.lfWeight >= 600)
            st.Include(fsBold);
        if (lf.lfItalic)
            st.Include(fsItalic);
        if (lf.lfUnderline)
            st.Include(fsUnderline);
        if (lf.lfStrikeOut)
            st.Include(fsStrikeOut);
        FStyle = st;
        FCharset = lf.lfCharSet;
        const int pitch = lf.lfPitchAndFamily & 3;
        FPitch = pitch == 1 ? fpFixed : pitch == 2 ? fpVariable : fpDefault;
        FOrientation = lf.lfEscapement;
    }
    FHandle = std::move(Value);
    Changed();
}

void TFont::Assign(const TPersistent& Source) {
    if (const auto* f = dynamic_cast<const TFont*>(&Source)) {
        if (f == this)
            return;
        FName = f->FName;
        FHeight = f->FHeight;
        FStyle = f->FStyle;
        FColor = f->FColor;
        FCharset = f->FCharset;
        FPitch = f->FPitch;
        FOrientation = f->FOrientation;
        FHandle = f->FHandle;
        FFace = f->FFace; // same description, same instance
        if (OnChange)
            OnChange(this);
        return;
    }
    TPersistent::Assign(Source);
}

void TFont::Changed() {
    FFace.reset();
    if (OnChange)
        OnChange(this);
}

namespace detail {

namespace {

std::shared_ptr<const TFontFace> FaceFor(const TFontRequest& Request) {
    TEngine& e = Engine();
    std::lock_guard lock(e.Lock);
    for (const auto& [rq, face] : e.RecentFaces)
        if (face && rq == Request)
            return face;
    auto face = std::make_shared<TFontFace>();
    face->Instance = AcquireFont(Request);
    e.RecentFaces[e.NextRecent] = {Request, face};
    e.NextRecent = (e.NextRecent + 1) % e.RecentFaces.size();
    return face;
}

// The font's instance, from its cache or acquired (and cached) now.
TFontInstance* InstanceOf(const TFont& Font) {
    auto& cache = Font.FaceCache();
    if (!cache) {
        TFontRequest rq;
        rq.Face = Font.Name();
        rq.Height = Font.Height();
        // The style mirrors the description's weight and slant (SetHandle
        // keeps them in step), and only bold or not matters to the engine:
        // no description needs to be made here.
        rq.Weight = Font.Style().Contains(fsBold) ? kFwBold : kFwNormal;
        rq.Italic = Font.Style().Contains(fsItalic);
        rq.FixedPitch = Font.Pitch() == fpFixed;
        rq.Escapement = Font.Orientation();
        cache = FaceFor(rq);
    }
    return cache->Instance.get();
}

} // namespace

int32_t DrawText(TBitmap& Bitmap, const TRect& Clip, const TFont& Font, int32_t X, int32_t Y,
                 std::string_view Utf8, bool Opaque, TColor Background) {
    TFontInstance* fi = InstanceOf(Font);
    if (!fi)
        return 0;
    if (Bitmap.Empty())
        return TextAdvance(*fi, Utf8);
    TTextTarget t;
    t.Pixels = Bitmap.Bits();
    t.Width = Bitmap.Width();
    t.Height = Bitmap.Height();
    t.Stride = Bitmap.Width();
    t.Clip = Clip;
    TTextPaint p;
    p.TextPixel = ColorToPixel(Font.Color());
    p.Opaque = Opaque;
    p.BackPixel = ColorToPixel(Background);
    p.Underline = Font.Style().Contains(fsUnderline);
    p.StrikeOut = Font.Style().Contains(fsStrikeOut);
    return DrawText(t, *fi, X, Y, Utf8, p);
}

TSize TextExtent(const TFont& Font, std::string_view Utf8) {
    TFontInstance* fi = InstanceOf(Font);
    if (!fi)
        return {0, 0};
    return {TextAdvance(*fi, Utf8), Metrics(*fi).Height};
}

} // namespace detail

} // namespace cartaris
