/*
 * Fills a knowledge base with made-up texts drawn from one seeded generator, all in a single
 * transaction. The settings row goes in first, then each application followed by its problems,
 * which carry the id the database gave that application. Every draw moves the generator on, so
 * adding, removing or reordering a draw changes all the texts after it for the same seed. A
 * failing insert or commit throws DaoError.
 */
#include "bench/generate/KnowledgeBaseFiller.h"

#include "platform/dao/DaoError.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <random>

namespace {

// Words are picked by index, so inserting or moving one changes the texts of existing seeds. Some
// fit in Windows-1252, such as café, and others do not, such as Łódź; the emoji takes two UTF-16
// units.
const QStringList kWords = {
    QStringLiteral("printer"), QStringLiteral("wachtrij"), QStringLiteral("netwerk"), QStringLiteral("schijf"),
    QStringLiteral("gebruiker"), QStringLiteral("wachtwoord"), QStringLiteral("verbinding"), QStringLiteral("server"),
    QStringLiteral("instellingen"), QStringLiteral("map"), QStringLiteral("bestand"), QStringLiteral("opnieuw"),
    QStringLiteral("starten"), QStringLiteral("de"), QStringLiteral("het"), QStringLiteral("een"), QStringLiteral("niet"),
    QStringLiteral("werkt"), QStringLiteral("na"), QStringLiteral("update"), QStringLiteral("foutmelding"),
    QStringLiteral("café"), QStringLiteral("naïve"), QStringLiteral("€ 25"), QStringLiteral("Łódź"),
    QStringLiteral("“rapport”"), QStringLiteral("geïnstalleerd"), QStringLiteral("ß"), QStringLiteral("😀"),
    QStringLiteral("Zürich"), QStringLiteral("probleem"), QStringLiteral("oplossing"), QStringLiteral("klik"),
    QStringLiteral("op"), QStringLiteral("knop"), QStringLiteral("venster"), QStringLiteral("sluit"),
    QStringLiteral("controleer"), QStringLiteral("of"), QStringLiteral("aan"), QStringLiteral("staat"),
};

// Each entry is drawn on its own, so an opening tag need not be followed by its closing one.
const QStringList kMarkup = {
    QStringLiteral("<b>"), QStringLiteral("</b>"), QStringLiteral("<i>"), QStringLiteral("</i>"),
    QStringLiteral("<br>"), QStringLiteral("<pre>net use h: \\\\server\\home</pre>"),
    QStringLiteral("<a href=\"http://intranet/faq\">faq</a>"), QStringLiteral("<ul><li>stap</li></ul>"),
};

class TextMaker {
public:
    explicit TextMaker(unsigned seed) : random_(seed) {}

    // Both bounds are included, which is why the callers pass size() - 1. The standard fixes the
    // output of mt19937 but not how the distribution maps it, so another standard library may give
    // other texts for a seed.
    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    // A text of length characters (give or take a word); withMarkup adds tags and line breaks.
    QString Text(int length, bool withMarkup)
    {
        QString text;
        text.reserve(length + 64);
        // Index in text where the current line begins.
        int line = 0;
        while (text.size() < length) {
            if (!text.isEmpty())
                text += QLatin1Char(' ');
            // One chance in fifteen. Without markup the test stops before the draw, so plain texts
            // use fewer numbers from the generator.
            if (withMarkup && Between(0, 14) == 0)
                text += kMarkup.at(Between(0, kMarkup.size() - 1));
            else
                text += kWords.at(Between(0, kWords.size() - 1));
            // The limit is drawn anew after each word: no line breaks at 60 characters or fewer,
            // and one past 110 always does.
            if (withMarkup && text.size() - line > Between(60, 110)) {
                text += QStringLiteral("\r\n");
                line = text.size();
            }
        }
        return text;
    }

private:
    std::mt19937 random_;
};

// QSqlQuery reports failure by its return value alone; throwing here leaves FillKnowledgeBase
// before its commit.
void Exec(QSqlQuery &query)
{
    if (!query.exec())
        throw dao::DaoError(query.lastError().text());
}

}  // namespace

FillFigures FillKnowledgeBase(dao::Database &db, const QString &htmlDir, int nApplications, int nProblems,
                              unsigned seed)
{
    TextMaker maker(seed);
    FillFigures figures;
    QSqlDatabase connection = db.Connection();
    // Without a transaction around them, the inserts would each be committed separately, which is
    // far slower.
    connection.transaction();

    QSqlQuery settings(connection);
    settings.prepare(QStringLiteral(
        "INSERT INTO Instellingen (htmldirectory, ftpdirectory, ftp, Verwerking, paginaheader, paginafooter, "
        "indexheader, indexfooter) VALUES (?, '/', 0, '1990-01-01', ?, ?, ?, ?)"));
    // Values bind in the order of the question marks: directory, page header and footer, index
    // header and footer. The fixed values in the statement take no place in that order.
    settings.addBindValue(htmlDir);
    settings.addBindValue(QStringLiteral("<HTML><HEADER><TITLE>Q.E.N.</TITLE></HEADER><BODY>\r\n<table width=100%>"));
    settings.addBindValue(QStringLiteral("</table>\r\n</BODY></HTML>"));
    settings.addBindValue(QStringLiteral("<HTML><HEADER><TITLE>Q.E.N. index</TITLE></HEADER><BODY>\r\n<table>"));
    settings.addBindValue(QStringLiteral("</table>\r\n</BODY></HTML>"));
    Exec(settings);

    QSqlQuery application(connection);
    application.prepare(QStringLiteral("INSERT INTO Applicatie (ApplicatieNaam, ApplicatieDatum) VALUES (?, ?)"));
    QSqlQuery problem(connection);
    problem.prepare(QStringLiteral(
        "INSERT INTO Probleem (ApplicatieID, Probleem, Uitwerking, Oplossing, Datum) VALUES (?, ?, ?, ?, ?)"));
    const QDate first(2015, 1, 1);
    for (int a = 0; a < nApplications; ++a) {
        // The number at the end keeps names different even when the same words are drawn twice.
        application.bindValue(0, QStringLiteral("%1 %2").arg(maker.Text(maker.Between(5, 25), false)).arg(a + 1));
        application.bindValue(1, first.addDays(maker.Between(0, 3000)).toString(Qt::ISODate));
        Exec(application);
        // Read before the problems go in, since their inserts change the connection's last id.
        const qint64 applicatieId = application.lastInsertId().toLongLong();
        ++figures.applications;
        for (int p = 0; p < nProblems; ++p) {
            QString title = maker.Text(maker.Between(30, 90), false).left(90);
            // Text can run past the length asked for, and cutting at 90 units may split the emoji.
            // A lone first half is not valid text, so it goes, leaving 89. The title is never
            // empty here, as at least 30 characters were asked for.
            if (title.back().isHighSurrogate())
                title.chop(1);
            const QString uitwerking = maker.Text(maker.Between(200, 2000), true);
            const QString oplossing = maker.Text(maker.Between(200, 4000), true);
            problem.bindValue(0, applicatieId);
            problem.bindValue(1, title);
            problem.bindValue(2, uitwerking);
            problem.bindValue(3, oplossing);
            // Day 3000 after the first of January 2015 is 20 March 2023, so every date falls after
            // the cut-off in the settings row.
            problem.bindValue(4, first.addDays(maker.Between(0, 3000)).toString(Qt::ISODate));
            Exec(problem);
            ++figures.problems;
            // Counts UTF-16 units, not bytes.
            figures.textCharacters += title.size() + uitwerking.size() + oplossing.size();
        }
    }
    if (!connection.commit())
        throw dao::DaoError(connection.lastError().text());
    return figures;
}
