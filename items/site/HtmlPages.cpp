#include "HtmlPages.h"

#include "HtmlEntities.h"
#include "IoError.h"
#include "Win1251.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include "platform/Platform.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

namespace zorvik {

namespace {

constexpr std::size_t ChunkSize = 64 * 1024;
// How far the page is looked through for a <meta> naming its encoding: browsers look at
// its first kilobyte, pages made by hand sometimes put a long comment first.
constexpr std::size_t SniffLimit = 64 * 1024;

bool IsHtmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Runs of spaces, tabs and line ends as one space, none at either end, as a browser shows a
// title or an option. No-break spaces stay: an author put them there to be seen.
std::string Folded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool space = false;
    for (const char c : text) {
        if (IsHtmlSpace(c)) {
            space = !out.empty();
            continue;
        }
        if (space)
            out.push_back(' ');
        space = false;
        out.push_back(c);
    }
    return out;
}

// The first count characters of a UTF-8 text.
std::string CutToCharacters(std::string text, std::size_t count)
{
    std::size_t at = 0;
    for (std::size_t seen = 0; at < text.size(); ++at)
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && seen++ == count)
            break;
    text.resize(at);
    return text;
}

std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The file of a page, read a chunk at a time. A pipe or a device in a page's place would
// hold the reader for good, so it is refused as no page.
class PageFile {
public:
    explicit PageFile(const std::string& path)
        : m_path(path)
    {
        int err = 0;
        m_file = platform::OpenForReading(path, err);
        if (!m_file)
            throw IoError::FromErrno(err, path);
        platform::Facts facts;
        if (const int failed = platform::FactsOf(m_file, facts); failed != 0)
            throw IoError::FromErrno(failed, path);
        if (facts.kind != platform::Kind::Regular)
            throw IoError(5, path);
        m_size = facts.size;
    }
    std::uint64_t Size() const { return m_size; }

    // Up to ChunkSize bytes appended to out; false at the end of the file.
    bool Read(std::string& out)
    {
        const std::size_t had = out.size();
        out.resize(had + ChunkSize);
        int err = 0;
        const std::int64_t got = platform::Read(m_file, out.data() + had, ChunkSize, err);
        if (got < 0) {
            out.resize(had);
            throw IoError::FromErrno(err, m_path);
        }
        out.resize(had + std::size_t(got));
        return got > 0;
    }

private:
    FileHandle m_file;
    std::string m_path;
    std::uint64_t m_size = 0;
};

// --- Encodings -----------------------------------------------------------------------------

enum class Charset { Unknown, Utf8, Windows1251, Other };

struct NamedCharset {
    Charset kind = Charset::Unknown;
    std::string label; // for Other
};

NamedCharset CharsetNamed(std::string_view name)
{
    std::string label = Lower(Folded(name));
    if (label.empty())
        return {};
    if (label == "utf-8" || label == "utf8"
        || label == "unicode-1-1-utf-8"
        // A page that says it is UTF-16 and has no byte-order mark is read as UTF-8, as
        // browsers read it: its <meta> could not have been read otherwise.
        || label == "utf-16" || label == "utf-16le" || label == "utf-16be")
        return { Charset::Utf8, {} };
    if (label == "windows-1251" || label == "cp1251" || label == "x-cp1251")
        return { Charset::Windows1251, {} };
    // Browsers read Latin-1 and ASCII labels as Windows-1252, which holds them both.
    if (label == "iso-8859-1" || label == "latin1" || label == "us-ascii" || label == "ascii"
        || label == "l1")
        label = "windows-1252";
    if (!platform::Converter::ForLabel(label))
        return {};
    return { Charset::Other, label };
}

// The charset a content type names: "text/html; charset=koi8-r".
std::string CharsetOfContentType(std::string_view content)
{
    const std::string lower = Lower(content);
    for (std::size_t at = lower.find("charset"); at != std::string::npos;
         at = lower.find("charset", at + 1)) {
        std::size_t i = at + 7;
        while (i < lower.size() && IsHtmlSpace(lower[i]))
            ++i;
        if (i >= lower.size() || lower[i] != '=')
            continue;
        ++i;
        while (i < lower.size() && IsHtmlSpace(lower[i]))
            ++i;
        char quote = 0;
        if (i < lower.size() && (lower[i] == '"' || lower[i] == '\''))
            quote = lower[i++];
        const std::size_t start = i;
        while (i < lower.size() && lower[i] != quote && lower[i] != ';' && !IsHtmlSpace(lower[i]))
            ++i;
        return std::string(content.substr(start, i - start));
    }
    return {};
}

// Turns a page's bytes, coming a chunk at a time, into UTF-8 for the parser. A character
// split between two chunks waits for the rest; bytes that name no character become U+FFFD.
class Decoder {
public:
    // Sniffing: UTF-8 while the bytes are valid UTF-8, Windows-1251 from the first byte
    // that is not, for a page that names no encoding.
    enum class Mode { Utf8, Windows1251, Utf16LE, Utf16BE, Other, Sniffing };

    explicit Decoder(Mode mode, const std::string& label = {})
        : m_mode(mode)
    {
        if (mode == Mode::Other) {
            m_converter = platform::Converter::ForLabel(label);
            if (!m_converter)
                m_mode = Mode::Sniffing;
        }
    }

    std::string Decode(std::string_view bytes, bool last)
    {
        std::string in = std::move(m_pending);
        m_pending.clear();
        in.append(bytes);
        std::string out;
        switch (m_mode) {
        case Mode::Windows1251:
            return Cp1251ToUtf8(in);
        case Mode::Other:
            m_converter->Convert(in, out, m_pending, last);
            return out;
        case Mode::Utf16LE:
        case Mode::Utf16BE:
            DecodeUtf16(in, out, last);
            return out;
        case Mode::Utf8:
        case Mode::Sniffing:
            DecodeUtf8Text(in, out, last);
            return out;
        }
        return out;
    }

private:
    void DecodeUtf8Text(std::string_view in, std::string& out, bool last)
    {
        out.reserve(in.size());
        std::size_t pos = 0;
        while (pos < in.size()) {
            if (m_mode == Mode::Windows1251) {
                out += Cp1251ToUtf8(in.substr(pos));
                return;
            }
            const auto byte = static_cast<unsigned char>(in[pos]);
            if (byte < 0x80) {
                out.push_back(char(byte));
                ++pos;
                continue;
            }
            const Utf8Lead lead = Utf8LeadOf(byte);
            if (!last && lead.following > 0 && pos + std::size_t(lead.following) >= in.size()
                && StartsValid(in.substr(pos), lead)) {
                m_pending.assign(in.substr(pos));
                return;
            }
            std::size_t next = pos;
            const char32_t c = DecodeUtf8(in, next);
            const bool broken = c == 0xFFFD
                && !(next - pos == 3 && in.substr(pos, 3) == std::string_view("\xEF\xBF\xBD"));
            if (broken && m_mode == Mode::Sniffing) {
                m_mode = Mode::Windows1251;
                continue;
            }
            AppendUtf8(out, c);
            pos = next;
        }
    }

    // A page with a UTF-16 byte-order mark. A character cut at the end of a piece (an odd
    // byte, or the first half of a surrogate pair) waits for the rest; a lone half is U+FFFD.
    void DecodeUtf16(std::string_view in, std::string& out, bool last)
    {
        const bool little = m_mode == Mode::Utf16LE;
        const auto unit = [&](std::size_t at) {
            const auto a = static_cast<unsigned char>(in[at]);
            const auto b = static_cast<unsigned char>(in[at + 1]);
            return char32_t(little ? a | (b << 8) : (a << 8) | b);
        };
        std::size_t at = 0;
        while (at + 1 < in.size()) {
            const char32_t first = unit(at);
            if (first >= 0xD800 && first <= 0xDBFF) {
                if (at + 3 >= in.size() && !last)
                    break;
                const char32_t second = at + 3 < in.size() ? unit(at + 2) : 0;
                if (second >= 0xDC00 && second <= 0xDFFF) {
                    AppendUtf8(out, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
                    at += 4;
                    continue;
                }
                AppendUtf8(out, 0xFFFD);
            } else {
                AppendUtf8(out, first >= 0xDC00 && first <= 0xDFFF ? 0xFFFD : first);
            }
            at += 2;
        }
        if (at < in.size()) {
            if (last)
                AppendUtf8(out, 0xFFFD);
            else
                m_pending.assign(in.substr(at));
        }
    }

    // Whether the bytes so far are the beginning of a valid sequence.
    static bool StartsValid(std::string_view bytes, const Utf8Lead& lead)
    {
        for (std::size_t i = 1; i < bytes.size(); ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            const unsigned char lo = i == 1 ? lead.secondLo : 0x80;
            const unsigned char hi = i == 1 ? lead.secondHi : 0xBF;
            if (b < lo || b > hi)
                return false;
        }
        return true;
    }

    Mode m_mode;
    std::unique_ptr<platform::Converter> m_converter;
    std::string m_pending;
};

// --- The parser ----------------------------------------------------------------------------

// --- What the parser would drop --------------------------------------------------------------

// The parser drops control characters, raw or as numeric references (&#27;), cuts a text at
// &#0;, and reads &#150; as U+0096; a browser keeps them, gives U+FFFD and reads Windows-1252.
// So numeric references are read here first, as a browser reads them, and control characters
// go through the parser in disguise: as characters of the last private-use plane, which
// Restored turns back.
constexpr char32_t Disguise = 0x10FF00;

// A text from the parser with its control characters back.
std::string Restored(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t from = 0;;) {
        const std::size_t at = text.find("\xF4\x8F\xBC", from);
        if (at == std::string_view::npos || at + 3 >= text.size()) {
            out.append(text.substr(from));
            return out;
        }
        const auto last = static_cast<unsigned char>(text[at + 3]);
        out.append(text.substr(from, at - from));
        if (last >= 0x80 && last <= 0x9F)
            out.push_back(static_cast<char>(last - 0x80));
        else
            out.append(text.substr(at, 4));
        from = at + 4;
    }
}

bool Disguised(char32_t c)
{
    return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

class ReferenceFilter {
public:
    std::string Filter(std::string_view text, bool last)
    {
        std::string in = std::move(m_carry);
        m_carry.clear();
        in.append(text);
        std::string out;
        out.reserve(in.size());
        for (std::size_t from = 0;;) {
            std::size_t at = from;
            while (
                at < in.size() && in[at] != '&' && !Disguised(static_cast<unsigned char>(in[at])))
                ++at;
            out.append(std::string_view(in).substr(from, at - from));
            if (at == in.size())
                return out;
            if (in[at] != '&') {
                AppendUtf8(out, Disguise + static_cast<unsigned char>(in[at]));
                from = at + 1;
                continue;
            }
            if (at + 1 >= in.size() || in[at + 1] != '#') {
                if (at + 1 >= in.size() && !last) {
                    m_carry = in.substr(at);
                    return out;
                }
                out.push_back('&');
                from = at + 1;
                continue;
            }
            // A reference whose digits run to the end of what came so far may go on.
            std::size_t end = at + 2;
            if (end < in.size() && (in[end] == 'x' || in[end] == 'X'))
                ++end;
            while (end < in.size() && std::isxdigit(static_cast<unsigned char>(in[end])))
                ++end;
            if (end >= in.size() && !last && in.size() - at < 32) {
                m_carry = in.substr(at);
                return out;
            }
            char32_t c = 0;
            const std::size_t taken = NumericReference(std::string_view(in).substr(at), c);
            if (taken == 0 || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'') {
                // The parser reads these as they are; decoded here, they would be markup.
                const std::size_t keep = taken == 0 ? 1 : taken;
                out.append(std::string_view(in).substr(at, keep));
                from = at + keep;
                continue;
            }
            AppendUtf8(out, c < 0x20 ? Disguise + c : c);
            from = at + taken;
        }
    }

private:
    // The start of a reference that the next piece may complete.
    std::string m_carry;
};

// libxml2's push parser over UTF-8 given a piece at a time, telling a subclass of the
// elements and the text. Its own ideas of the encoding are switched off: the Decoder has
// decided already. It builds no tree, so a page costs what the subclass keeps of it.
class HtmlReader {
public:
    HtmlReader()
    {
        xmlSAXHandler sax {};
        sax.startElement = [](void* self, const xmlChar* name, const xmlChar** attributes) {
            static_cast<HtmlReader*>(self)->Start(Text(name), attributes);
        };
        sax.endElement = [](void* self, const xmlChar* name) {
            static_cast<HtmlReader*>(self)->End(Text(name));
        };
        sax.characters = [](void* self, const xmlChar* text, int length) {
            static_cast<HtmlReader*>(self)->Characters(
                { reinterpret_cast<const char*>(text), std::size_t(length) });
        };
        sax.cdataBlock = sax.characters;
        m_context
            = htmlCreatePushParserCtxt(&sax, this, nullptr, 0, nullptr, XML_CHAR_ENCODING_UTF8);
        if (!m_context)
            throw std::bad_alloc();
        htmlCtxtUseOptions(m_context,
            HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET
                | HTML_PARSE_IGNORE_ENC | HTML_PARSE_NOBLANKS);
    }
    virtual ~HtmlReader() { htmlFreeParserCtxt(m_context); }
    HtmlReader(const HtmlReader&) = delete;
    HtmlReader& operator=(const HtmlReader&) = delete;

    // False once the subclass has all it wants.
    bool Feed(std::string_view utf8, bool last)
    {
        if (m_done)
            return false;
        // The parser holds text until it sees the '<' after it (or the '>' of a tag it is
        // in): a page of a gigabyte without one would be held whole. Past a few megabytes of
        // such text, what follows is passed over until one comes; nothing a page's title or
        // drop-down needs is that long.
        const xmlParserInputPtr input = m_context->input;
        const std::size_t waiting
            = input && input->cur && input->end ? std::size_t(input->end - input->cur) : 0;
        if (!last && waiting > WaitingLimit && utf8.find_first_of("<>") == std::string_view::npos)
            return true;
        // The parser takes an int length; pieces here are a chunk or so.
        htmlParseChunk(m_context, utf8.data(), int(utf8.size()), last ? 1 : 0);
        return !m_done;
    }

    static constexpr std::size_t WaitingLimit = std::size_t(4) << 20;

protected:
    static std::string_view Text(const xmlChar* text)
    {
        return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
    }
    static std::optional<std::string_view> Attribute(
        const xmlChar** attributes, std::string_view name)
    {
        for (const xmlChar** a = attributes; a && a[0]; a += 2)
            if (Text(a[0]) == name)
                return Text(a[1]);
        return std::nullopt;
    }
    void Stop()
    {
        m_done = true;
        xmlStopParser(m_context);
    }

    virtual void Start(std::string_view name, const xmlChar** attributes) = 0;
    virtual void End(std::string_view name) = 0;
    virtual void Characters(std::string_view text) = 0;

private:
    htmlParserCtxtPtr m_context = nullptr;
    bool m_done = false;
};

// Looks through the head for the encoding a <meta> names.
class MetaSniffer : public HtmlReader {
public:
    std::string charset;

private:
    void Start(std::string_view name, const xmlChar** attributes) override
    {
        if (name == "body") {
            Stop();
            return;
        }
        if (name != "meta")
            return;
        if (const auto value = Attribute(attributes, "charset")) {
            Found(*value);
            return;
        }
        const auto equiv = Attribute(attributes, "http-equiv");
        const auto content = Attribute(attributes, "content");
        if (equiv && content && Lower(Folded(*equiv)) == "content-type")
            Found(CharsetOfContentType(*content));
    }
    void End(std::string_view name) override
    {
        if (name == "head")
            Stop();
    }
    void Characters(std::string_view) override { }

    void Found(std::string_view label)
    {
        if (charset.empty() && CharsetNamed(label).kind != Charset::Unknown) {
            charset = std::string(label);
            Stop();
        }
    }
};

class TitleReader : public HtmlReader {
public:
    std::string title, heading;
    bool titleDone = false;

private:
    void Start(std::string_view name, const xmlChar**) override
    {
        if (name == "title" && !titleDone && m_inTitle == 0)
            ++m_inTitle;
        else if (name == "h1" && !m_headingDone && m_inHeading == 0)
            ++m_inHeading;
    }
    void End(std::string_view name) override
    {
        if (name == "title" && m_inTitle > 0) {
            m_inTitle = 0;
            // An empty title is no title: the heading may still say what the page is.
            titleDone = !Folded(title).empty();
            if (titleDone)
                Stop();
            else {
                title.clear();
                m_titleSpace = false;
            }
        } else if (name == "h1" && m_inHeading > 0) {
            m_inHeading = 0;
            m_headingDone = true;
        }
    }
    void Characters(std::string_view raw) override
    {
        const std::string text = Restored(raw);
        if (m_inTitle > 0 && Take(title, m_titleSpace, text)) {
            // As much of the title as is kept: the rest of it can be megabytes.
            titleDone = true;
            Stop();
        } else if (m_inHeading > 0 && Take(heading, m_headingSpace, text)) {
            m_inHeading = 0;
            m_headingDone = true;
        }
    }

    // Appends text to into with its whitespace folded as it comes, space telling that a run of
    // it is pending; true once into holds more than is kept of it.
    static bool Take(std::string& into, bool& space, std::string_view text)
    {
        for (const char c : text) {
            if (IsHtmlSpace(c)) {
                space = !into.empty();
                continue;
            }
            if (std::exchange(space, false))
                into.push_back(' ');
            into.push_back(c);
        }
        // A character takes at most four bytes.
        return into.size() > TitleCharacters * 4;
    }

    int m_inTitle = 0;
    int m_inHeading = 0;
    bool m_headingDone = false;
    bool m_titleSpace = false, m_headingSpace = false;
};

class SelectReader : public HtmlReader {
public:
    std::vector<PageSelect> selects;

private:
    void Start(std::string_view name, const xmlChar** attributes) override
    {
        if (name == "select") {
            // A select never holds another: a browser ends the first one here.
            CloseOption();
            m_inSelect = true;
            m_inGroup = false;
            PageSelect& select = selects.emplace_back();
            select.id = std::string(Attribute(attributes, "id").value_or(""));
            select.name = std::string(Attribute(attributes, "name").value_or(select.id));
            return;
        }
        if (!m_inSelect)
            return;
        if (name == "optgroup") {
            CloseOption();
            m_inGroup = true;
            PageOption label;
            label.text = Folded(Restored(Attribute(attributes, "label").value_or("")));
            label.group = true;
            selects.back().options.push_back(std::move(label));
        } else if (name == "option") {
            CloseOption();
            m_option = PageOption {};
            m_option->inGroup = m_inGroup;
            m_option->selected = Attribute(attributes, "selected").has_value();
            const auto value = Attribute(attributes, "value");
            m_hasValue = value.has_value();
            m_option->value = Restored(value.value_or(""));
        }
    }
    void End(std::string_view name) override
    {
        if (name == "option") {
            CloseOption();
        } else if (name == "optgroup") {
            CloseOption();
            m_inGroup = false;
        } else if (name == "select") {
            CloseOption();
            m_inSelect = false;
        }
    }
    void Characters(std::string_view text) override
    {
        if (m_option)
            m_text.append(Restored(text));
    }

    void CloseOption()
    {
        if (!m_option)
            return;
        m_option->text = Folded(m_text);
        // An option without a value sends its text, as a browser's form would.
        if (!m_hasValue)
            m_option->value = m_option->text;
        selects.back().options.push_back(std::move(*m_option));
        m_option.reset();
        m_text.clear();
    }

    bool m_inSelect = false;
    bool m_inGroup = false;
    std::optional<PageOption> m_option;
    bool m_hasValue = false;
    std::string m_text;
};

// --- A page's read -------------------------------------------------------------------------

// The decoder a page's first bytes call for; the byte-order mark, if any, is taken off them.
std::unique_ptr<Decoder> DecoderFor(PageFile& file, std::string& head)
{
    while (head.size() < 3 && file.Read(head)) { }
    if (head.starts_with(Utf8ByteOrderMark)) {
        head.erase(0, Utf8ByteOrderMark.size());
        return std::make_unique<Decoder>(Decoder::Mode::Utf8);
    }
    if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) {
        const bool little = head[0] == '\xFF';
        head.erase(0, 2);
        return std::make_unique<Decoder>(little ? Decoder::Mode::Utf16LE : Decoder::Mode::Utf16BE);
    }
    // The head is looked through as Windows-1251, which gives every byte a character and
    // leaves ASCII, the only thing a <meta> is read for, as it is.
    MetaSniffer sniffer;
    Utf8Validator validator;
    std::size_t looked = 0;
    for (bool more = true;;) {
        const std::string_view fresh = std::string_view(head).substr(looked);
        validator.Feed(fresh);
        looked = head.size();
        if (!sniffer.Feed(Cp1251ToUtf8(fresh), !more) || !more || looked >= SniffLimit)
            break;
        more = file.Read(head);
    }
    const NamedCharset named = CharsetNamed(sniffer.charset);
    switch (named.kind) {
    case Charset::Utf8:
        return std::make_unique<Decoder>(Decoder::Mode::Utf8);
    case Charset::Windows1251:
        return std::make_unique<Decoder>(Decoder::Mode::Windows1251);
    case Charset::Other:
        return std::make_unique<Decoder>(Decoder::Mode::Other, named.label);
    case Charset::Unknown:
        break;
    }
    if (!validator.Valid())
        return std::make_unique<Decoder>(Decoder::Mode::Windows1251);
    return std::make_unique<Decoder>(Decoder::Mode::Sniffing);
}

// Reads the page through reader until it has what it wants, the file ends or limit bytes
// were read.
void ReadPage(
    PageFile& file, HtmlReader& reader, std::size_t limit, const ReadProgress& progress = {})
{
    std::string bytes;
    std::unique_ptr<Decoder> decoder = DecoderFor(file, bytes);
    ReferenceFilter references;
    std::size_t total = bytes.size();
    for (;;) {
        std::string next;
        const bool more = total < limit && file.Read(next);
        std::string text = decoder->Decode(bytes, !more);
        // A browser passes over a NUL byte in a page's text and in a drop-down; the parser would
        // keep every one of them waiting, a gigabyte of them too.
        text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
        if (!reader.Feed(references.Filter(text, !more), !more) || !more)
            return;
        if (progress && !progress(total, std::max(total, file.Size())))
            throw ReadCancelled();
        total += next.size();
        bytes = std::move(next);
    }
}

} // namespace

PageTitle ReadPageTitle(const std::string& path)
{
    try {
        PageFile file(path);
        TitleReader reader;
        ReadPage(file, reader, TitleReadLimit);
        return { CutToCharacters(
                     Folded(reader.titleDone ? reader.title : reader.heading), TitleCharacters),
            {} };
    } catch (const IoError& error) {
        return { {}, WithFullStop(error.what()) };
    }
}

std::vector<PageSelect> ReadPageSelects(const std::string& path, const ReadProgress& progress)
{
    PageFile file(path);
    SelectReader reader;
    ReadPage(file, reader, std::size_t(-1), progress);
    return std::move(reader.selects);
}

std::string CaptionFromText(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

ImportedMenu MenuFromSelect(const PageSelect& select, ItemTables& tables)
{
    ImportedMenu menu;
    const int total = int(std::min<std::size_t>(select.options.size(), 1u << 30));
    menu.count = std::min(total, MaxItems);
    menu.leftOut = total - menu.count;
    // The texts as UTF-8 first: one text that Windows-1251 cannot hold makes the menu UTF-8.
    std::vector<std::pair<std::string, std::string>> texts;
    texts.reserve(std::size_t(menu.count));
    for (int p = 0; p < menu.count; ++p) {
        const PageOption& option = select.options[std::size_t(p)];
        std::string caption = CaptionFromText(option.text);
        // The value stands in an attribute, where a browser reads a reference: its '&' goes
        // in as &amp;, so that "a&amp;b" does not become "a&b". Its quote is kept, as a save
        // writes it as &quot;, which reads back as the quote.
        std::string link;
        for (const char c : option.value)
            link += c == '&' ? std::string_view("&amp;") : std::string_view(&c, 1);
        if (FirstCharacterOutsideCp1251(caption) || FirstCharacterOutsideCp1251(link))
            menu.encoding = MenuEncoding::Utf8;
        texts.emplace_back(std::move(caption), std::move(link));
    }
    tables.ClearItems();
    for (int p = 0; p < menu.count; ++p) {
        const PageOption& option = select.options[std::size_t(p)];
        auto& [caption, link] = texts[std::size_t(p)];
        std::string converted = *MenuTextFromUtf8(caption, menu.encoding);
        if (option.inGroup)
            converted = AddIndent(converted, menu.encoding);
        tables.Captions[std::size_t(p)] = std::move(converted);
        tables.Links[std::size_t(p) + 1] = *MenuTextFromUtf8(link, menu.encoding);
        // The last one marked is the one a browser shows chosen.
        if (option.selected && !option.group)
            tables.SelectedNo = p + 1;
    }
    return menu;
}

std::string DescribeSelect(const PageSelect& select)
{
    std::string text = select.name.empty() ? std::string("без имени") : "«" + select.name + "»";
    std::string first;
    int shown = 0;
    for (const PageOption& option : select.options) {
        if (option.group || option.text.empty())
            continue;
        if (shown == 3) {
            first += ", …";
            break;
        }
        first += (shown++ ? ", " : "") + option.text;
    }
    text += ": " + std::to_string(select.options.size()) + " эл.";
    if (!first.empty())
        text += " (" + first + ")";
    return text;
}

} // namespace zorvik
