#pragma once
// The folded words of a stored text for the site's index, in one pass and without a string
// per word: the same words, by the same rules, as kb::SearchText::FoldStored gives (a test
// holds the two together), at the speed a run over the whole knowledge base needs.
#include <QString>
#include <QStringView>

#include <vector>

// Appends the folded words of stored to out, each followed by one space.
void AppendFoldedWords(QStringView stored, QString &out);

// The distinct folded words of one or more stored texts. Reused from problem to problem,
// so a run makes no string per word.
class FoldedWordSet {
public:
    void Clear();
    void Add(QStringView stored);
    // The words, sorted; valid until the next Add or Clear.
    std::vector<QStringView> Sorted() const;

private:
    struct Word {
        qsizetype start;
        qsizetype length;
    };
    void Grow();

    QString text_;
    std::vector<Word> words_;
    std::vector<int> table_;
};
