/*
 * Checks typed HTML in two stages. CheckFragment scans one text with a stack of open tags and
 * returns its structural faults at once, together with its links to pages of the site. HtmlChecker
 * runs it on the titles, texts and names a run passes in, keeps the faults, and holds links and
 * images back because their targets are settled later. Findings compares those with the recorded
 * pages, deletions and stored image ids, so it needs KnowImages and the last page report to come
 * first. FindingsReport turns the sorted result into lines for one message.
 */
#include "site/HtmlCheck.h"

#include "kb/ImageData.h"
#include "kb/RemovalRecord.h"
#include "site/VisibleText.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// Only tags whose nesting is followed have their own value. TH counts as Td, and Other stands for
// the rest, such as P or IMG, which the scan passes over.
enum class Tag { Table, Tr, Td, A, Font, B, I, U, Ul, Other };

Tag TagOf(QStringView name)
{
    static const struct {
        const char *name;
        Tag tag;
    } kTags[] = {{"table", Tag::Table}, {"tr", Tag::Tr}, {"td", Tag::Td}, {"th", Tag::Td}, {"a", Tag::A},
                 {"font", Tag::Font},   {"b", Tag::B},   {"i", Tag::I},   {"u", Tag::U},   {"ul", Tag::Ul}};
    for (const auto &entry : kTags)
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.tag;
    return Tag::Other;
}

QString Shown(Tag tag)
{
    switch (tag) {
    case Tag::Table: return QStringLiteral("TABLE");
    case Tag::Tr: return QStringLiteral("TR");
    case Tag::Td: return QStringLiteral("TD");
    case Tag::A: return QStringLiteral("A");
    case Tag::Font: return QStringLiteral("FONT");
    case Tag::B: return QStringLiteral("B");
    case Tag::I: return QStringLiteral("I");
    case Tag::U: return QStringLiteral("U");
    case Tag::Ul: return QStringLiteral("UL");
    case Tag::Other: break;
    }
    // Other is never pushed on the open stack nor kept as a stray closer, so this empty text does
    // not reach a finding.
    return QString();
}

// Decides how heavy a fault is: a table part left open or closed too often damages the page's
// layout, while other markup left open gets the milder LeavesMarkupOpen.
bool IsTableTag(Tag tag) { return tag == Tag::Table || tag == Tag::Tr || tag == Tag::Td; }

// The value of the attribute name in the inside of a tag (after its name), or a null text.
QString AttributeValue(QStringView inside, QLatin1String name)
{
    // Each pass reads one name and its optional value, quoted or bare. Slashes before a name are
    // skipped like spaces, and when an attribute is repeated the first one wins.
    qsizetype i = 0;
    while (i < inside.size()) {
        while (i < inside.size() && (inside.at(i).isSpace() || inside.at(i) == QLatin1Char('/')))
            ++i;
        const qsizetype nameStart = i;
        while (i < inside.size() && !inside.at(i).isSpace() && inside.at(i) != QLatin1Char('=')
               && inside.at(i) != QLatin1Char('>'))
            ++i;
        const QStringView attribute = inside.mid(nameStart, i - nameStart);
        while (i < inside.size() && inside.at(i).isSpace())
            ++i;
        QString value;
        if (i < inside.size() && inside.at(i) == QLatin1Char('=')) {
            ++i;
            while (i < inside.size() && inside.at(i).isSpace())
                ++i;
            if (i < inside.size() && (inside.at(i) == QLatin1Char('"') || inside.at(i) == QLatin1Char('\''))) {
                const QChar quote = inside.at(i);
                const qsizetype end = inside.indexOf(quote, i + 1);
                value = inside.mid(i + 1, (end < 0 ? inside.size() : end) - i - 1).toString();
                i = end < 0 ? inside.size() : end + 1;
            } else {
                const qsizetype start = i;
                while (i < inside.size() && !inside.at(i).isSpace())
                    ++i;
                value = inside.mid(start, i - start).toString();
            }
        }
        // A null result means the attribute is absent, so one without a value must come back empty
        // but not null; CheckFragment tells the two apart with isNull.
        if (attribute.compare(name, Qt::CaseInsensitive) == 0)
            return value.isNull() ? QStringLiteral("") : value;
        // A ">" left over here is neither skipped as space nor taken into a name, so without this
        // step the loop would stay on it for ever.
        if (attribute.isEmpty() && i == nameStart)
            ++i;
    }
    return QString();
}

// A link to a page of this site: "qen12.html" or "appl3.html", possibly with "./", an
// anchor or a query behind it.
bool SitePageLink(const QString &href, HtmlLink *link)
{
    // The pattern is anchored at the start, so a link with a host, a leading slash or "../" does
    // not match and is not checked. "./qen12.html#top" gives problemPage true and id 12;
    // "appl3.html" gives false and 3.
    static const QRegularExpression page(QStringLiteral("^(?:\\./)?(qen|appl)(\\d+)\\.html?(?:[#?].*)?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = page.match(href.trimmed());
    if (!m.hasMatch())
        return false;
    link->problemPage = m.captured(1).compare(QLatin1String("qen"), Qt::CaseInsensitive) == 0;
    link->id = m.captured(2).toInt();
    link->href = href.trimmed();
    return true;
}

}  // namespace

// Opening tags go on the stack, a closing tag removes its match, and what remains at the end was
// left open. Links are gathered on the way, so one inside a comment is not seen.
FragmentCheck CheckFragment(QStringView html)
{
    FragmentCheck result;
    std::vector<Tag> open;
    QVector<Tag> strayClosers;
    auto topIs = [&](Tag tag) { return !open.empty() && open.back() == tag; };
    // Closes the innermost open tag, not looking past the table it is in for a cell or row.
    auto close = [&](Tag tag) {
        // Everything opened after the match goes with it: with TABLE, TR, TD open, a closing TABLE
        // empties the stack, and the unclosed row and cell are no fault.
        for (size_t i = open.size(); i-- > 0;) {
            if (open[i] == tag) {
                open.resize(i);
                return true;
            }
            // A cell or row outside an inner table cannot be closed from within it, so with TD,
            // TABLE open a closing TD finds no match and counts as stray.
            if ((tag == Tag::Td || tag == Tag::Tr) && open[i] == Tag::Table)
                return false;
        }
        return false;
    };

    qsizetype i = 0;
    while (i < html.size()) {
        const qsizetype lt = html.indexOf(QLatin1Char('<'), i);
        if (lt < 0)
            break;
        if (html.mid(lt, 4) == QLatin1String("<!--")) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), lt + 4);
            if (end < 0) {
                // The scan stops here and skips the reports on stray and open tags, since all that
                // follows is inside the comment. Links found before it are kept.
                result.findings.append({HtmlFault::OpenComment,
                                        QStringLiteral("opent een commentaar (<!--) dat niet met --> sluit")});
                return result;
            }
            i = end + 3;
            continue;
        }
        const bool closing = lt + 1 < html.size() && html.at(lt + 1) == QLatin1Char('/');
        const qsizetype nameStart = lt + (closing ? 2 : 1);
        if (nameStart >= html.size() || !(html.at(nameStart).isLetter() || html.at(nameStart) == QLatin1Char('!'))) {
            i = lt + 1;  // a "<" that is text
            continue;
        }
        qsizetype nameEnd = nameStart;
        while (nameEnd < html.size() && html.at(nameEnd).isLetterOrNumber())
            ++nameEnd;
        // A ">" between quotes does not end the tag. A quote that is never closed therefore hides
        // every later ">" and the tag is reported as unended.
        QChar quote;
        qsizetype end = -1;
        for (qsizetype j = nameEnd; j < html.size(); ++j) {
            const QChar c = html.at(j);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
            } else if (c == QLatin1Char('>')) {
                end = j;
                break;
            }
        }
        const QStringView name = html.mid(nameStart, nameEnd - nameStart);
        // Unlike an open comment, this only leaves the loop: stray closers and tags still open
        // from the text before it are reported as well.
        if (end < 0) {
            result.findings.append({HtmlFault::UnendedTag,
                                    QStringLiteral("heeft een tag <%1%2 zonder >").arg(closing ? "/" : "", name)});
            break;
        }
        const Tag tag = TagOf(name);
        if (tag == Tag::A && !closing) {
            const QString href = AttributeValue(html.mid(nameEnd, end - nameEnd), QLatin1String("href"));
            HtmlLink link;
            if (!href.isNull() && SitePageLink(VisibleText(href).trimmed(), &link))
                result.links.append(link);
        }
        i = end + 1;
        if (tag == Tag::Other)
            continue;
        if (!closing) {
            // A cell or row ends where the next one starts, as browsers read it.
            if (tag == Tag::Td && topIs(Tag::Td))
                open.pop_back();
            // The cell goes first because the row lies beneath it on the stack: with TABLE, TR, TD
            // open, a new TR pops both and is pushed on TABLE. Only the top is looked at, so a B
            // still open in the cell prevents this.
            if (tag == Tag::Tr) {
                if (topIs(Tag::Td))
                    open.pop_back();
                if (topIs(Tag::Tr))
                    open.pop_back();
            }
            open.push_back(tag);
            continue;
        }
        // A closer without a match is a fault only for table parts, because those would close the
        // page's own table; a loose closing B is ignored. Each kind is kept once.
        if (!close(tag) && IsTableTag(tag) && !strayClosers.contains(tag))
            strayClosers.append(tag);
    }
    for (Tag tag : strayClosers)
        result.findings.append({HtmlFault::ClosesPageTable,
                                QStringLiteral("sluit de tabel van de pagina met </%1>").arg(Shown(tag))});
    QVector<Tag> reported;
    // Goes from the innermost tag outwards and reports each kind once with its count, so two open
    // B tags give one finding with "(2 keer)".
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if (reported.contains(*it))
            continue;
        reported.append(*it);
        const int count = int(std::count(open.begin(), open.end(), *it));
        const QString times = count > 1 ? QStringLiteral(" (%1 keer)").arg(count) : QString();
        result.findings.append({IsTableTag(*it) ? HtmlFault::LeavesTableOpen : HtmlFault::LeavesMarkupOpen,
                                QStringLiteral("laat <%1> open%2").arg(Shown(*it), times)});
    }
    return result;
}

QString HtmlFinding::Text() const
{
    const QString who = ProbleemID ? QStringLiteral("Probleem %1 \"%2\"").arg(ProbleemID).arg(title)
                                   : QStringLiteral("Applicatie %1 \"%2\"").arg(ApplicatieID).arg(title);
    // All three texts go in with one arg call, so a "%2" typed in a title is not taken for a place
    // marker.
    return QStringLiteral("%1: %2 %3").arg(who, field, what);
}

// Structural faults are final and stored at once. Links and images are stored with an empty what,
// which Findings fills in if the target turns out to be missing.
void HtmlChecker::Add(int ProbleemID, int ApplicatieID, const QString &title, const QString &field, const QString &text,
                      bool collectLinks)
{
    const FragmentCheck check = CheckFragment(text);
    for (const FragmentFinding &f : check.findings)
        findings_.append({f.fault, ProbleemID, ApplicatieID, title, field, f.what});
    if (!collectLinks)
        return;
    for (const HtmlLink &link : check.links)
        links_.append({{HtmlFault::DeadLink, ProbleemID, ApplicatieID, title, field, QString()}, link});
    for (int id : kb::ImageRefs(text))
        images_.append({{HtmlFault::MissingImage, ProbleemID, ApplicatieID, title, field, QString()}, id});
}

void HtmlChecker::CheckProblem(int ProbleemID, int ApplicatieID, const QString &title, const QString &uitwerking,
                               const QString &oplossing)
{
    CheckProblemTitle(ProbleemID, ApplicatieID, title);
    Add(ProbleemID, ApplicatieID, title, QStringLiteral("de uitwerking"), uitwerking, true);
    Add(ProbleemID, ApplicatieID, title, QStringLiteral("de oplossing"), oplossing, true);
}

// A title arrives both with the problem's own page and with each listing, so only the first call
// for a ProbleemID counts; otherwise one fault would be reported several times.
void HtmlChecker::CheckProblemTitle(int ProbleemID, int ApplicatieID, const QString &title)
{
    if (checkedTitles_.contains(ProbleemID))
        return;
    checkedTitles_.insert(ProbleemID);
    Add(ProbleemID, ApplicatieID, title, QStringLiteral("de titel"), title, true);
}

void HtmlChecker::CheckApplicationName(int ApplicatieID, const QString &naam)
{
    if (checkedNames_.contains(ApplicatieID))
        return;
    checkedNames_.insert(ApplicatieID);
    // ProbleemID 0 marks the finding as one about an application, which Text and the sort in
    // Findings rely on. Links in a name are not collected.
    Add(0, ApplicatieID, naam, QStringLiteral("de naam"), naam, false);
}

void HtmlChecker::ApplicationListed(int ApplicatieID, const QString &naam)
{
    CheckApplicationName(ApplicatieID, naam);
    indexLinks_.append({ApplicatieID, naam});
}

void HtmlChecker::PageDeleted(const QString &name)
{
    // Findings looks this name up as kb::ProblemPageName and kb::ApplicationPageName spell it, so
    // it has to arrive in that same form.
    deletedPages_.insert(name);
}

void HtmlChecker::SitePage(int ProbleemID, int ApplicatieID)
{
    problemPages_.insert(ProbleemID);
    applicationPages_.insert(ApplicatieID);
}

// Works on a copy and changes no member, so it can be called again. A page not yet passed to
// SitePage counts as missing.
QVector<HtmlFinding> HtmlChecker::Findings() const
{
    QVector<HtmlFinding> all = findings_;
    for (const PendingLink &pending : links_) {
        const bool exists = pending.link.problemPage ? problemPages_.contains(pending.link.id)
                                                     : applicationPages_.contains(pending.link.id);
        if (exists)
            continue;
        HtmlFinding finding = pending.finding;
        const QString page = pending.link.problemPage ? kb::ProblemPageName(pending.link.id)
                                                      : kb::ApplicationPageName(pending.link.id);
        finding.what = deletedPages_.contains(page)
                           ? QStringLiteral("verwijst naar %1, een pagina die deze run heeft verwijderd").arg(pending.link.href)
                           : QStringLiteral("verwijst naar %1, een pagina die de site niet heeft").arg(pending.link.href);
        all.append(finding);
    }
    for (const IndexLink &link : indexLinks_) {
        const QString page = kb::ApplicationPageName(link.ApplicatieID);
        if (deletedPages_.contains(page))
            all.append({HtmlFault::DeadLink, 0, link.ApplicatieID, link.naam, QStringLiteral("de index"),
                        QStringLiteral("verwijst naar %1, een pagina die deze run heeft verwijderd").arg(page)});
    }
    // With no ids from KnowImages the set is empty, and every image shown would be reported.
    for (const PendingImage &pending : images_) {
        if (storedImages_.contains(pending.id))
            continue;
        HtmlFinding finding = pending.finding;
        finding.what = QStringLiteral("toont afb/%1, een afbeelding die niet in de tabel Afbeelding staat").arg(pending.id);
        all.append(finding);
    }
    // Sorts by fault in enum order, then by id. Applications are moved up by 100000 to follow the
    // problems: problem 12 sorts as 12, application 3 as 100003. The stable sort keeps findings of
    // one problem and fault in the order they were found.
    std::stable_sort(all.begin(), all.end(), [](const HtmlFinding &a, const HtmlFinding &b) {
        if (a.fault != b.fault)
            return a.fault < b.fault;
        const int aId = a.ProbleemID ? a.ProbleemID : 100000 + a.ApplicatieID;
        const int bId = b.ProbleemID ? b.ProbleemID : 100000 + b.ApplicatieID;
        return aId < bId;
    });
    return all;
}

QStringList FindingsReport(const QVector<HtmlFinding> &findings, int limit)
{
    QStringList lines;
    if (findings.isEmpty())
        return lines;
    lines << (findings.size() == 1 ? QStringLiteral("De controle van de getypte HTML vond 1 fout:")
                                   : QStringLiteral("De controle van de getypte HTML vond %1 fouten:").arg(findings.size()));
    // limit counts findings, not lines, and the list must already be sorted for the worst to be
    // shown. With 25 findings and limit 20 the report has a heading, 20 findings and a line for
    // the other 5.
    for (qsizetype i = 0; i < findings.size() && i < limit; ++i)
        lines << findings.at(i).Text();
    if (findings.size() > limit)
        lines << QStringLiteral("... en nog %1; alle fouten staan in het logboek.").arg(findings.size() - limit);
    return lines;
}
