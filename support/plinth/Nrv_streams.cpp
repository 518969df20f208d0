/*
 * Finds the next listed tag in a tag-and-text file and writes CR LF-ended lines in Windows-1252.
 * Two adapters, one over a text file and one over a block-buffered stream, give readNextTag the
 * same peek/get/decode calls, so the scanner is one template run by both public entry points.
 * readNextTag scans to '<', skips comments, reads a name and the rest of the tag, and reads the
 * text that follows only for a listed name. When the stream adapter is destroyed, it seeks back
 * over bytes it buffered but never handed out.
 */
#include "Nrv_streams.h"

#include "Plt_rtl.h"

#include <algorithm>
#include <array>

namespace cartaris {

namespace {

// Byte sources with one byte of look-ahead; -1 marks the end.
class TextFileSource {
public:
    explicit TextFileSource(TTextFile& F) : FFile(F) {}
    // Both calls return -1 when the file is not open for input, which the scanner treats as end of
    // input.
    int peek() { return FFile.IsInput() ? FFile.PeekByte() : -1; }
    int get() { return FFile.IsInput() ? FFile.ReadByte() : -1; }
    // Decoding goes through the file's own conversion, so Text follows the file's encoding.
    std::string decode(std::string_view bytes) const { return FFile.DecodeText(bytes); }

private:
    TTextFile& FFile;
};

// Reads the stream in blocks and, when done, seeks back over what was read
// ahead, so the stream ends up just after the consumed bytes.
class StreamSource {
public:
    explicit StreamSource(TStream& S) : FStream(S) {}
    // FLen - FPos is the number of bytes read ahead but not consumed. For example, with 4096 bytes
    // buffered and 100 consumed, it seeks back 3996. Exceptions are swallowed because a destructor
    // must not throw.
    ~StreamSource() {
        if (FLen > FPos) {
            try {
                FStream.Seek(-static_cast<int64_t>(FLen - FPos), soCurrent);
            } catch (...) {
                // Streams that cannot seek back are read to their end anyway.
            }
        }
    }
    StreamSource(const StreamSource&) = delete;
    StreamSource& operator=(const StreamSource&) = delete;

    // The unsigned char cast keeps bytes 0x80 to 0xFF non-negative, so only -1 means end of input.
    int peek() { return fill() ? static_cast<unsigned char>(FBuf[FPos]) : -1; }
    int get() { return fill() ? static_cast<unsigned char>(FBuf[FPos++]) : -1; }
    static std::string decode(std::string_view bytes) { return Win1252ToUtf8(bytes); }

private:
    // Refills only when the buffer is used up. Once a Read yields 0 (a negative count is clamped
    // to 0), FEnd stays set and no further Read is made. FPos resets to 0 before the read, so FLen
    // - FPos stays the count of unconsumed bytes.
    bool fill() {
        if (FPos < FLen)
            return true;
        if (FEnd)
            return false;
        FPos = 0;
        FLen = static_cast<std::size_t>(
            std::max<int64_t>(0, FStream.Read(FBuf.data(), static_cast<int64_t>(FBuf.size()))));
        FEnd = FLen == 0;
        return !FEnd;
    }

    TStream& FStream;
    std::array<char, 4096> FBuf{};
    std::size_t FPos = 0;
    std::size_t FLen = 0;
    bool FEnd = false;
};

bool isSpace(int c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Folds only ASCII A-Z ('A' is 65, plus 32 gives 'a' at 97). Every other byte, including UTF-8
// bytes of non-ASCII names, must match exactly.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Consumes a comment body up to and including "-->"; false at the end of input.
template <class Source> bool skipComment(Source& s) {
    // dashes counts consecutive '-'. "--->" still ends the comment, while "-- >" does not, because
    // the space resets the count.
    int dashes = 0;
    for (int c = s.get(); c >= 0; c = s.get()) {
        if (c == '>' && dashes >= 2)
            return true;
        dashes = c == '-' ? dashes + 1 : 0;
    }
    return false;
}

// Consumes the rest of a tag up to '>' into attrs (quotes respected within a
// line). Returns false at the end of input; stops before a '<' outside quotes.
template <class Source> bool readRestOfTag(Source& s, std::string& attrs) {
    bool quoted = false;
    // Peeks before consuming, so a stray '<' stays unread for the next scan. The terminating '>'
    // is returned before it is appended, so it never reaches attrs, but quotes and line-end bytes
    // do.
    for (int c = s.peek(); c >= 0; c = s.peek()) {
        if (!quoted && c == '<')
            return true;
        s.get();
        if (c == '\n' || c == '\r')
            quoted = false;
        else if (c == '"')
            quoted = !quoted;
        else if (c == '>' && !quoted)
            return true;
        attrs += static_cast<char>(c);
    }
    return false;
}

template <class Source>
int32_t readNextTag(Source& s, std::span<const std::string_view> TagNames, int32_t HighIx,
                    std::string& Text, std::string& Attributes) {
    Text.clear();
    Attributes.clear();
    // Clamps HighIx + 1 into 0 to TagNames.size(). With HighIx 2 and five names, only names 0 to 2
    // are checked. With HighIx -1 or less, nothing is listed, every tag is skipped and the result
    // is HighIx at the end of input.
    const auto listed =
        std::min<std::size_t>(TagNames.size(), static_cast<std::size_t>(std::max(HighIx + 1, 0)));
    std::string name;
    std::string attrs;
    for (;;) {
        int c = s.get();
        while (c >= 0 && c != '<')
            c = s.get();
        if (c < 0)
            return HighIx;

        // "<!--" opens a comment; "<!" or "<!-" alone start an ordinary name.
        name.clear();
        // A '!' and a lone '-' are already consumed and kept, so "<!-x" yields the name "!-x".
        if (s.peek() == '!') {
            name += static_cast<char>(s.get());
            if (s.peek() == '-') {
                name += static_cast<char>(s.get());
                if (s.peek() == '-') {
                    s.get();
                    if (!skipComment(s))
                        return HighIx;
                    continue;
                }
            }
        }
        // The name stops at a blank, '>', '<', or a '/' after its first character. "</geomap>"
        // therefore keeps "/geomap", while "<br/>" gives "br" and leaves the '/' for attrs.
        for (c = s.peek(); c >= 0 && !isSpace(c) && c != '>' && c != '<'; c = s.peek()) {
            if (c == '/' && !name.empty())
                break;
            name += static_cast<char>(s.get());
        }

        attrs.clear();
        if (!readRestOfTag(s, attrs))
            return HighIx;

        std::size_t ix = 0;
        while (ix < listed && !sameName(name, TagNames[ix]))
            ++ix;
        // Unlisted tags are dropped; their trailing text is skipped by the next scan for '<'.
        if (ix == listed)
            continue;

        // Only the single last character is stripped. For "<a x=\"1\" />", attrs keeps " x=\"1\" "
        // with its trailing blank.
        if (!attrs.empty() && attrs.back() == '/')
            attrs.pop_back();
        std::string text;
        // The loop stops before '<' without consuming it, so the next call starts on that tag.
        for (c = s.peek(); c >= 0 && c != '<'; c = s.peek())
            text += static_cast<char>(s.get());
        // Decoding happens only for the chosen tag, so skipped tags cost no conversion.
        Text = s.decode(text);
        Attributes = s.decode(attrs);
        return static_cast<int32_t>(ix);
    }
}

} // namespace

int32_t ReadNextTagInTextFile(TTextFile& F, std::span<const std::string_view> TagNames,
                              int32_t HighIx, std::string& Text, std::string& Attributes) {
    TextFileSource s(F);
    return readNextTag(s, TagNames, HighIx, Text, Attributes);
}

int32_t ReadNextTagInStream(TStream& S, std::span<const std::string_view> TagNames, int32_t HighIx,
                            std::string& Text, std::string& Attributes) {
    // The StreamSource destructor runs as this function returns, after readNextTag, and
    // repositions the stream then.
    StreamSource s(S);
    return readNextTag(s, TagNames, HighIx, Text, Attributes);
}

void WriteLnStream(TStream& S, std::string_view Text) {
    std::string line = Utf8ToWin1252(Text);
    // CR LF is appended after conversion, so the line end is written as the exact two bytes.
    line += "\r\n";
    S.WriteBuffer(line.data(), static_cast<int64_t>(line.size()));
}

} // namespace cartaris
