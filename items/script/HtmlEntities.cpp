#include "HtmlEntities.h"

#include "Win1251.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace zorvik {

namespace {

// Our own table rather than libxml2's htmlEntityLookup, which knows HTML 4's names alone: a
// browser also takes the legacy ones without their ';', and the uppercase &QUOT; &AMP; &LT;
// &GT; &COPY; &REG; and &numero;, which Russian pages use.

// U+00A0 to U+00FF, in order. Browsers take all of these without their ';' too.
constexpr std::array<std::string_view, 96> Latin1 = { "nbsp", "iexcl", "cent", "pound", "curren",
    "yen", "brvbar", "sect", "uml", "copy", "ordf", "laquo", "not", "shy", "reg", "macr", "deg",
    "plusmn", "sup2", "sup3", "acute", "micro", "para", "middot", "cedil", "sup1", "ordm", "raquo",
    "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc", "Atilde", "Auml", "Aring",
    "AElig", "Ccedil", "Egrave", "Eacute", "Ecirc", "Euml", "Igrave", "Iacute", "Icirc", "Iuml",
    "ETH", "Ntilde", "Ograve", "Oacute", "Ocirc", "Otilde", "Ouml", "times", "Oslash", "Ugrave",
    "Uacute", "Ucirc", "Uuml", "Yacute", "THORN", "szlig", "agrave", "aacute", "acirc", "atilde",
    "auml", "aring", "aelig", "ccedil", "egrave", "eacute", "ecirc", "euml", "igrave", "iacute",
    "icirc", "iuml", "eth", "ntilde", "ograve", "oacute", "ocirc", "otilde", "ouml", "divide",
    "oslash", "ugrave", "uacute", "ucirc", "uuml", "yacute", "thorn", "yuml" };

struct Named {
    std::string_view name;
    char32_t character;
    bool legacy; // taken without its ';' as well
};

// The rest of HTML 4's names, with two that pages here use.
constexpr Named Others[] = { { "quot", U'"', true }, { "QUOT", U'"', true }, { "amp", U'&', true },
    { "AMP", U'&', true }, { "lt", U'<', true }, { "LT", U'<', true }, { "gt", U'>', true },
    { "GT", U'>', true }, { "COPY", 0xA9, true }, { "REG", 0xAE, true }, { "apos", U'\'', false },
    { "numero", 0x2116, false }, { "OElig", 0x152, false }, { "oelig", 0x153, false },
    { "Scaron", 0x160, false }, { "scaron", 0x161, false }, { "Yuml", 0x178, false },
    { "fnof", 0x192, false }, { "circ", 0x2C6, false }, { "tilde", 0x2DC, false },
    { "thetasym", 0x3D1, false }, { "upsih", 0x3D2, false }, { "piv", 0x3D6, false },
    { "ensp", 0x2002, false }, { "emsp", 0x2003, false }, { "thinsp", 0x2009, false },
    { "zwnj", 0x200C, false }, { "zwj", 0x200D, false }, { "lrm", 0x200E, false },
    { "rlm", 0x200F, false }, { "ndash", 0x2013, false }, { "mdash", 0x2014, false },
    { "lsquo", 0x2018, false }, { "rsquo", 0x2019, false }, { "sbquo", 0x201A, false },
    { "ldquo", 0x201C, false }, { "rdquo", 0x201D, false }, { "bdquo", 0x201E, false },
    { "dagger", 0x2020, false }, { "Dagger", 0x2021, false }, { "bull", 0x2022, false },
    { "hellip", 0x2026, false }, { "permil", 0x2030, false }, { "prime", 0x2032, false },
    { "Prime", 0x2033, false }, { "lsaquo", 0x2039, false }, { "rsaquo", 0x203A, false },
    { "oline", 0x203E, false }, { "frasl", 0x2044, false }, { "euro", 0x20AC, false },
    { "image", 0x2111, false }, { "weierp", 0x2118, false }, { "real", 0x211C, false },
    { "trade", 0x2122, false }, { "alefsym", 0x2135, false }, { "larr", 0x2190, false },
    { "uarr", 0x2191, false }, { "rarr", 0x2192, false }, { "darr", 0x2193, false },
    { "harr", 0x2194, false }, { "crarr", 0x21B5, false }, { "lArr", 0x21D0, false },
    { "uArr", 0x21D1, false }, { "rArr", 0x21D2, false }, { "dArr", 0x21D3, false },
    { "hArr", 0x21D4, false }, { "forall", 0x2200, false }, { "part", 0x2202, false },
    { "exist", 0x2203, false }, { "empty", 0x2205, false }, { "nabla", 0x2207, false },
    { "isin", 0x2208, false }, { "notin", 0x2209, false }, { "ni", 0x220B, false },
    { "prod", 0x220F, false }, { "sum", 0x2211, false }, { "minus", 0x2212, false },
    { "lowast", 0x2217, false }, { "radic", 0x221A, false }, { "prop", 0x221D, false },
    { "infin", 0x221E, false }, { "ang", 0x2220, false }, { "and", 0x2227, false },
    { "or", 0x2228, false }, { "cap", 0x2229, false }, { "cup", 0x222A, false },
    { "int", 0x222B, false }, { "there4", 0x2234, false }, { "sim", 0x223C, false },
    { "cong", 0x2245, false }, { "asymp", 0x2248, false }, { "ne", 0x2260, false },
    { "equiv", 0x2261, false }, { "le", 0x2264, false }, { "ge", 0x2265, false },
    { "sub", 0x2282, false }, { "sup", 0x2283, false }, { "nsub", 0x2284, false },
    { "sube", 0x2286, false }, { "supe", 0x2287, false }, { "oplus", 0x2295, false },
    { "otimes", 0x2297, false }, { "perp", 0x22A5, false }, { "sdot", 0x22C5, false },
    { "lceil", 0x2308, false }, { "rceil", 0x2309, false }, { "lfloor", 0x230A, false },
    { "rfloor", 0x230B, false }, { "lang", 0x27E8, false }, { "rang", 0x27E9, false },
    { "loz", 0x25CA, false }, { "spades", 0x2660, false }, { "clubs", 0x2663, false },
    { "hearts", 0x2665, false }, { "diams", 0x2666, false } };

// The Greek letters, capitals from U+0391 and small ones from U+03B1, in order; U+03A2 has
// no letter and U+03C2 is the final sigma.
constexpr std::array<std::string_view, 25> Greek = { "alpha", "beta", "gamma", "delta", "epsilon",
    "zeta", "eta", "theta", "iota", "kappa", "lambda", "mu", "nu", "xi", "omicron", "pi", "rho",
    "sigmaf", "sigma", "tau", "upsilon", "phi", "chi", "psi", "omega" };

struct Found {
    char32_t character;
    bool legacy;
};

std::optional<Found> Lookup(std::string_view name)
{
    for (std::size_t i = 0; i < Latin1.size(); ++i)
        if (Latin1[i] == name)
            return Found { static_cast<char32_t>(0xA0 + i), true };
    for (const Named& entry : Others)
        if (entry.name == name)
            return Found { entry.character, entry.legacy };
    for (std::size_t i = 0; i < Greek.size(); ++i) {
        if (Greek[i] == name)
            return Found { static_cast<char32_t>(0x3B1 + i), false };
        // The capitals are the same names with a capital first letter, but for the final sigma.
        if (Greek[i] != "sigmaf" && name.size() == Greek[i].size() && name[0] == Greek[i][0] - 32
            && name.substr(1) == Greek[i].substr(1))
            return Found { static_cast<char32_t>(0x391 + i), false };
    }
    return std::nullopt;
}

// What browsers make of the numbers 128 to 159, which name control characters: the
// characters Windows-1252 has at those bytes (0 where it has none and the number stands).
constexpr std::array<char16_t, 32> Windows1252 = { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026,
    0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C,
    0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178 };

bool IsAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

int DigitValue(char c, bool hex)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hex && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::size_t NumericReference(std::string_view text, char32_t& character)
{
    std::size_t at = 2;
    const bool hex = at < text.size() && (text[at] == 'x' || text[at] == 'X');
    if (hex)
        ++at;
    const std::size_t digits = at;
    std::uint32_t value = 0;
    for (int d; at < text.size() && (d = DigitValue(text[at], hex)) >= 0; ++at)
        value = std::min<std::uint32_t>(
            value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d), 0x110000);
    if (at == digits)
        return 0;
    if (at < text.size() && text[at] == ';')
        ++at;
    char32_t c = value;
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    else if (c >= 0x80 && c <= 0x9F && Windows1252[c - 0x80] != 0)
        c = Windows1252[c - 0x80];
    character = c;
    return at;
}

namespace {

// A numeric reference at text[0] == '&', text[1] == '#'. Returns the bytes it takes, or 0
// when it is none (no digits).
std::size_t Numeric(std::string_view text, std::string& out)
{
    char32_t c = 0;
    const std::size_t taken = NumericReference(text, c);
    if (taken > 0)
        AppendUtf8(out, c);
    return taken;
}

// A named reference at text[0] == '&'. Returns the bytes it takes, or 0 when it is none.
std::size_t Name(std::string_view text, std::string& out)
{
    std::size_t end = 1;
    while (end < text.size() && IsAlnum(text[end]))
        ++end;
    const std::string_view name = text.substr(1, end - 1);
    // No name is longer than "thetasym", none taken without ';' longer than "frac12": a
    // run of letters however long costs no more than these few look-ups.
    if (name.size() <= 8 && end < text.size() && text[end] == ';') {
        if (const auto found = Lookup(name)) {
            AppendUtf8(out, found->character);
            return end + 1;
        }
    }
    // Without its ';' the longest name that browsers take so wins: "&notin" is "¬in".
    for (std::size_t length = std::min<std::size_t>(name.size(), 6); length > 0; --length) {
        const auto found = Lookup(name.substr(0, length));
        if (found && found->legacy) {
            AppendUtf8(out, found->character);
            return 1 + length;
        }
    }
    return 0;
}

} // namespace

std::string DecodeHtmlEntities(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t from = 0;;) {
        const std::size_t at = utf8.find('&', from);
        out.append(utf8.substr(from, at - from));
        if (at == std::string_view::npos)
            return out;
        const std::string_view rest = utf8.substr(at);
        std::size_t taken = 0;
        if (rest.size() > 1 && rest[1] == '#')
            taken = Numeric(rest, out);
        else if (rest.size() > 1 && IsAlnum(rest[1]))
            taken = Name(rest, out);
        if (taken == 0) {
            out.push_back('&');
            taken = 1;
        }
        from = at + taken;
    }
}

} // namespace zorvik
