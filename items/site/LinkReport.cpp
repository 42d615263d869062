/*
 * Checks a menu's links against the site folder and puts the outcome into Russian text.
 * CheckAllLinks first makes sure the folder can be searched, then gathers the counts and the
 * missing items in a LinkReport. The text functions only read what it gathered: the summary and
 * the note share one helper for external and empty links, and an item's line is rebuilt from its
 * stored fixedLink.
 */
#include "LinkReport.h"

#include "IoError.h"
#include "LinkPaths.h"

#include "platform/Platform.h"

namespace zorvik {

namespace {

void RequireSearchableFolder(const std::string& dir)
{
    if (const int err = platform::SearchableFolder(dir); err != 0)
        throw IoError::FromErrno(err, dir);
}

} // namespace

std::string MissingLinkLine(const MissingLink& item)
{
    // MissingLink keeps no state of its own, so an empty fixedLink stands for a file that is not
    // there at all, a filled one for other letter case.
    LinkStatus status
        = StatusOf(item.fixedLink.empty() ? LinkState::Missing : LinkState::CaseDiffers);
    status.fixedLink = item.fixedLink;
    return StatusLine(status);
}

LinkReport CheckAllLinks(const ItemTables& tables, int count, const std::string& siteDir,
    MenuEncoding encoding, MissingTexts texts)
{
    RequireSearchableFolder(siteDir);
    LinkReport report;
    // Stops at MaxItems even when count is larger; a count of 0 or less checks nothing. Links is
    // indexed by the item number itself, Captions by the number less one.
    for (int n = 1; n <= count && n <= MaxItems; ++n) {
        const std::string& link = tables.Links[n];
        ++report.checked;
        LinkStatus status = CheckLink(siteDir, MenuTextToUtf8(link, encoding));
        switch (status.state) {
        case LinkState::CaseDiffers:
            ++report.caseDiffers;
            // A link in other letter case is also listed as missing, so the summary can give
            // caseDiffers as a part of missing.size().
            [[fallthrough]];
        case LinkState::Missing:
            if (texts == MissingTexts::Copied)
                report.missing.push_back(
                    { n, tables.Captions[n - 1], link, std::move(status.fixedLink) });
            else
                report.missing.push_back({ n, {}, {}, std::move(status.fixedLink) });
            break;
        case LinkState::External:
            ++report.external;
            break;
        case LinkState::NoLink:
            ++report.noLink;
            break;
        case LinkState::Present:
            break;
        }
    }
    return report;
}

namespace {

// "внешних ссылок (не проверялись): 2; элементов без ссылки: 1", the first word capitalised
// when it begins a sentence; empty when every link was looked for.
std::string UncheckedParts(const LinkReport& report, bool capital)
{
    std::string parts;
    const auto add = [&](std::string_view lower, std::string_view upper, int n) {
        if (n == 0)
            return;
        if (!parts.empty())
            parts += "; ";
        // Any separator is in parts by now, so only the first part written gets the capital: with
        // no external links and one empty link the text is "Элементов без ссылки: 1".
        parts += parts.empty() && capital ? upper : lower;
        parts += ": " + std::to_string(n);
    };
    add("внешних ссылок (не проверялись)", "Внешних ссылок (не проверялись)", report.external);
    add("элементов без ссылки", "Элементов без ссылки", report.noLink);
    return parts;
}

} // namespace

std::string LinkReportSummary(const LinkReport& report)
{
    std::string summary = "Проверено элементов: " + std::to_string(report.checked)
        + (report.missing.empty()
                ? "; все ссылки указывают на существующие файлы"
                : "; ссылок на несуществующие файлы: " + std::to_string(report.missing.size()));
    if (report.caseDiffers > 0)
        summary
            += " (из них регистр букв не совпадает: " + std::to_string(report.caseDiffers) + ")";
    if (const std::string parts = UncheckedParts(report, false); !parts.empty())
        summary += "; " + parts;
    return summary + ".";
}

std::string UncheckedLinksNote(const LinkReport& report)
{
    const std::string parts = UncheckedParts(report, true);
    return parts.empty() ? parts : parts + ".";
}

} // namespace zorvik
