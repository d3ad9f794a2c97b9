#pragma once
// The bare names of the pages a run wrote, in the order written. A run over a large
// knowledge base lists tens of thousands of short names, so they are kept packed in one
// UTF-8 buffer instead of one string object each.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <iterator>

class UploadFileList {
public:
    UploadFileList() = default;
    UploadFileList(const QStringList &names);  // NOLINT: a list of names is one

    qsizetype size() const { return ends_.size(); }
    bool isEmpty() const { return ends_.isEmpty(); }
    QString at(qsizetype index) const;
    QString operator[](qsizetype index) const { return at(index); }
    QString last() const { return at(size() - 1); }
    void append(const QString &name);
    UploadFileList &operator<<(const QString &name)
    {
        append(name);
        return *this;
    }
    void clear();
    QStringList toList() const;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = QString;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = QString;
        const_iterator(const UploadFileList *list, qsizetype index) : list_(list), index_(index) {}
        QString operator*() const { return list_->at(index_); }
        const_iterator &operator++()
        {
            ++index_;
            return *this;
        }
        bool operator==(const const_iterator &o) const { return index_ == o.index_; }
        bool operator!=(const const_iterator &o) const { return index_ != o.index_; }

    private:
        const UploadFileList *list_;
        qsizetype index_;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    bool operator==(const UploadFileList &o) const { return bytes_ == o.bytes_ && ends_ == o.ends_; }

private:
    QByteArray bytes_;
    QVector<quint32> ends_;  // end of each name in bytes_
};
