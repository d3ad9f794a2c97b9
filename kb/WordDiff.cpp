#include "kb/WordDiff.h"

#include <QHash>
#include <vector>

namespace kb {
namespace {

// Beyond this many edits the middle is reported as removed whole and added whole: the
// texts then differ throughout, and a finer difference says no more.
constexpr int kMostEdits = 2000;

QStringList Words(const QString &text)
{
    QStringList words;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).isLetterOrNumber())
            continue;
        if (i > start)
            words << text.mid(start, i - start);
        words << text.mid(i, 1);
        start = i + 1;
    }
    if (start < text.size())
        words << text.mid(start);
    return words;
}

void Append(QVector<DiffPiece> &pieces, DiffPiece::Kind kind, const QString &text)
{
    if (text.isEmpty())
        return;
    if (!pieces.isEmpty() && pieces.last().kind == kind)
        pieces.last().text += text;
    else
        pieces.append(DiffPiece{kind, text});
}

// The step onto diagonal k in round d, from the furthest points of round d - 1 (v, with
// diagonal 0 at offset): down from diagonal k + 1 or right from k - 1, whichever reaches
// further without leaving the n x m grid. x is -1 when neither can.
struct Move {
    bool down = false;
    int x = -1;
};

Move Choose(const std::vector<int> &v, int offset, int k, int d, int n, int m)
{
    Move move;
    if (d == 0)
        return Move{true, 0};
    if (k > -d) {
        const int from = v[offset + k - 1];
        if (from >= 0 && from + 1 <= n)
            move = Move{false, from + 1};
    }
    if (k < d) {
        const int from = v[offset + k + 1];
        if (from >= 0 && from - k <= m && from >= move.x)
            move = Move{true, from};
    }
    return move;
}

// Myers' greedy difference on word numbers a and b. Appends the pieces; false when more
// than kMostEdits edits would be needed.
bool Myers(const std::vector<int> &a, const std::vector<int> &b, const QStringList &aw, const QStringList &bw,
           int aFrom, int bFrom, QVector<DiffPiece> &pieces)
{
    const int n = int(a.size());
    const int m = int(b.size());
    const int most = std::min(n + m, kMostEdits);
    const int offset = most + 2;
    std::vector<int> v(2 * most + 5, -1);
    // Round d's view of round d - 1: diagonals -d-1 to d+1, diagonal 0 at d + 1.
    std::vector<std::vector<int>> trace;
    int found = -1;
    for (int d = 0; d <= most && found < 0; ++d) {
        trace.emplace_back(v.begin() + offset - d - 1, v.begin() + offset + d + 2);
        for (int k = -d; k <= d; k += 2) {
            const Move move = Choose(v, offset, k, d, n, m);
            int x = move.x;
            if (x >= 0) {
                int y = x - k;
                while (x < n && y < m && a[x] == b[y]) {
                    ++x;
                    ++y;
                }
                if (x == n && y == m) {
                    found = d;
                    v[offset + k] = x;
                    break;
                }
            }
            v[offset + k] = x;
        }
    }
    if (found < 0)
        return false;
    // Walk back through the rounds, collecting the steps from the end.
    struct Step {
        DiffPiece::Kind kind;
        int index;
    };
    std::vector<Step> steps;
    int x = n;
    int y = m;
    for (int d = found; d > 0; --d) {
        const int k = x - y;
        const Move move = Choose(trace[d], d + 1, k, d, n, m);
        const int prevX = move.down ? move.x : move.x - 1;
        const int prevY = prevX - (move.down ? k + 1 : k - 1);
        while (x > prevX && y > prevY) {
            --y;
            steps.push_back(Step{DiffPiece::Same, --x});
        }
        if (move.down)
            steps.push_back(Step{DiffPiece::Added, --y});
        else
            steps.push_back(Step{DiffPiece::Removed, --x});
    }
    while (x > 0 && y > 0) {
        --y;
        steps.push_back(Step{DiffPiece::Same, --x});
    }
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        const QString &word = step->kind == DiffPiece::Added ? bw.at(bFrom + step->index) : aw.at(aFrom + step->index);
        Append(pieces, step->kind, word);
    }
    return true;
}

}  // namespace

QVector<DiffPiece> WordDiff(const QString &before, const QString &after)
{
    const QStringList aw = Words(before);
    const QStringList bw = Words(after);
    QHash<QString, int> numbers;
    auto number = [&numbers](const QString &word) {
        auto it = numbers.find(word);
        if (it == numbers.end())
            it = numbers.insert(word, int(numbers.size()));
        return it.value();
    };
    // What both share at the start and the end needs no search.
    int head = 0;
    while (head < aw.size() && head < bw.size() && aw.at(head) == bw.at(head))
        ++head;
    int tail = 0;
    while (tail < aw.size() - head && tail < bw.size() - head && aw.at(aw.size() - 1 - tail) == bw.at(bw.size() - 1 - tail))
        ++tail;
    QVector<DiffPiece> pieces;
    for (int i = 0; i < head; ++i)
        Append(pieces, DiffPiece::Same, aw.at(i));
    std::vector<int> a;
    std::vector<int> b;
    for (int i = head; i < aw.size() - tail; ++i)
        a.push_back(number(aw.at(i)));
    for (int i = head; i < bw.size() - tail; ++i)
        b.push_back(number(bw.at(i)));
    if (!Myers(a, b, aw, bw, head, head, pieces)) {
        for (int i = head; i < aw.size() - tail; ++i)
            Append(pieces, DiffPiece::Removed, aw.at(i));
        for (int i = head; i < bw.size() - tail; ++i)
            Append(pieces, DiffPiece::Added, bw.at(i));
    }
    for (int i = aw.size() - tail; i < aw.size(); ++i)
        Append(pieces, DiffPiece::Same, aw.at(i));
    return pieces;
}

QString DiffAsText(const QVector<DiffPiece> &pieces)
{
    QString text;
    for (const DiffPiece &piece : pieces) {
        if (piece.kind == DiffPiece::Removed)
            text += QStringLiteral("[-") + piece.text + QStringLiteral("-]");
        else if (piece.kind == DiffPiece::Added)
            text += QStringLiteral("{+") + piece.text + QStringLiteral("+}");
        else
            text += piece.text;
    }
    return text;
}

}  // namespace kb
