/*
 * Fills a knowledge base with invented applications and problems inside one transaction. A
 * generator first makes up a vocabulary, then strings words from it into names, titles and texts,
 * which go in through two prepared inserts. Vocabulary, lengths and texts all draw on one random
 * engine, so adding, dropping or reordering a single draw changes everything generated after it.
 * The caller gets the vocabulary in rank order and the totals counted while inserting.
 */
#include "bench/search/SearchFiller.h"

#include "platform/dao/DaoError.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>
#include <random>

namespace {

// Some syllables, such as "ver" and "rij", stand here twice and so are drawn twice as often. The
// accented ones must stay UTF-8, as they are decoded with fromUtf8.
const char *const kSyllables[] = {
    "ver", "be", "ont", "ge", "schijf", "net", "werk", "print", "er", "wacht", "rij", "map", "bes", "tand",
    "in", "stel", "ling", "en", "op", "start", "ser", "ver", "ge", "bruik", "koppel", "scherm", "toets", "bord",
    "muis", "kaart", "lijst", "rapport", "fout", "mel", "ding", "pro", "bleem", "los", "sing", "ca", "fé",
    "zü", "rich", "naï", "ve", "łódź", "stra", "ße", "ex", "cel", "word", "out", "look", "agen", "da", "post",
    "vak", "mail", "adres", "docu", "ment", "tabel", "cel", "grafiek", "kolom", "rij", "filter", "sor", "teer",
};

// QSqlQuery reports a failed statement only through its return value; throwing stops the fill at
// the first one.
void Exec(QSqlQuery &query)
{
    if (!query.exec())
        throw dao::DaoError(query.lastError().text());
}

class Maker {
public:
    Maker(unsigned seed, int vocabularySize) : random_(seed)
    {
        QSet<QString> seen;
        // Different syllables can join into the same word, so duplicates are drawn again. The loop
        // ends only if the syllables can form vocabularySize distinct words.
        while (words_.size() < vocabularySize) {
            QString word;
            const int parts = Between(1, 4);
            for (int i = 0; i < parts; ++i)
                word += QString::fromUtf8(kSyllables[Between(0, int(std::size(kSyllables)) - 1)]);
            if (!seen.contains(word)) {
                seen.insert(word);
                words_ << word;
            }
        }
        // Zipf: the word of rank r is used in proportion to 1 / r.
        double sum = 0;
        // For three words the running sums are 1, 1.5 and 1.83.
        for (int r = 1; r <= vocabularySize; ++r) {
            sum += 1.0 / r;
            cumulative_.push_back(sum);
        }
    }

    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    const QString &Word()
    {
        const double x = std::uniform_real_distribution<double>(0, cumulative_.back())(random_);
        // The first sum not below x picks the word: with sums 1, 1.5 and 1.83, x = 1.2 gives index
        // 1, the second word, whose share is 0.5 / 1.83, about 27%.
        const auto it = std::lower_bound(cumulative_.begin(), cumulative_.end(), x);
        return words_.at(int(it - cumulative_.begin()));
    }

    QString Text(int length, bool withMarkup)
    {
        static const char *const markup[] = {"<B>", "</B>", "<I>", "</I>", "<BR>\r\n", "<LI>", "<PRE>net use h:</PRE>",
                                             "<FONT COLOR=red>", "</FONT>", "<A HREF=\"http://intranet/faq\">", "</A>",
                                             "&eacute;", "&amp;", "&#233;"};
        QString text;
        text.reserve(length + 32);
        // Length counts UTF-16 units, markup included, and is a minimum: the last word may run
        // past it.
        while (text.size() < length) {
            if (!text.isEmpty())
                text += Between(0, 12) == 0 ? QStringLiteral(", ") : QStringLiteral(" ");
            if (withMarkup && Between(0, 10) == 0)
                text += QString::fromLatin1(markup[Between(0, int(std::size(markup)) - 1)]);
            // A copy, so that the capital below leaves the vocabulary as it is.
            QString word = Word();
            if (Between(0, 15) == 0)
                word[0] = word[0].toUpper();
            text += word;
        }
        return text;
    }

    const QStringList &Words() const { return words_; }

private:
    std::mt19937 random_;
    QStringList words_;
    std::vector<double> cumulative_;
};

}  // namespace

SearchFill FillForSearch(dao::Database &db, int nApplications, int nProblems, int bigCount, unsigned seed)
{
    Maker maker(seed, 30000);
    SearchFill fill;
    fill.vocabulary = maker.Words();
    QSqlDatabase connection = db.Connection();
    connection.transaction();
    QSqlQuery application(connection);
    application.prepare(QStringLiteral("INSERT INTO Applicatie (ApplicatieNaam, ApplicatieDatum) VALUES (?, '2020-01-01')"));
    QSqlQuery problem(connection);
    problem.prepare(QStringLiteral(
        "INSERT INTO Probleem (ApplicatieID, Probleem, Uitwerking, Oplossing, Datum) VALUES (?, ?, ?, ?, '2020-01-01')"));
    const int others = nApplications - 1;
    const int rest = nProblems - bigCount;
    for (int a = 0; a < nApplications; ++a) {
        // The number at the end keeps names distinct even when the random text repeats.
        const QString name = QStringLiteral("%1 %2").arg(maker.Text(maker.Between(4, 20), false)).arg(a + 1);
        application.bindValue(0, name);
        Exec(application);
        const qint64 id = application.lastInsertId().toLongLong();
        // The remainder goes one each to the first of the others: 27,767 problems over 299
        // applications give 259 of them 93 and 40 of them 92.
        const int count = a == 0 ? bigCount : rest / others + (a - 1 < rest % others ? 1 : 0);
        if (a == 0) {
            fill.bigApplication = name;
            fill.bigCount = count;
        }
        for (int p = 0; p < count; ++p) {
            // 0.5 to 5 KB in all.
            const int total = maker.Between(500, 5000);
            const QString title = maker.Text(maker.Between(20, 80), false);
            // As total is at least 500, the upper bound is at least 250 and never falls below the
            // lower.
            const int elaboration = maker.Between(100, total / 2);
            const QString uitwerking = maker.Text(elaboration, true);
            const QString oplossing = maker.Text(std::max(100, total - elaboration - int(title.size())), true);
            problem.bindValue(0, id);
            problem.bindValue(1, title);
            problem.bindValue(2, uitwerking);
            problem.bindValue(3, oplossing);
            Exec(problem);
            ++fill.problems;
            fill.textBytes += title.toUtf8().size() + uitwerking.toUtf8().size() + oplossing.toUtf8().size();
        }
    }
    if (!connection.commit())
        throw dao::DaoError(connection.lastError().text());
    return fill;
}
