#pragma once
// One column of a recordset's current row, by position or by name.
#include <QString>
#include <QVariant>

namespace dao {

class Recordset;

class Field {
public:
    Field(Recordset *recordset, int position);

    QString Name() const;
    int Position() const { return position_; }
    // Null for a missing value; QDate/QDateTime for dates, bool for yes/no.
    QVariant Value() const;
    bool IsNull() const;
    // The value as text: "" for Null, "True"/"False", dates in the short (or general) form.
    QString Text() const;
    // Only between AddNew or Edit and Update. Throws DaoError when the value does not
    // convert to the column's kind.
    void SetValue(const QVariant &value);

private:
    Recordset *recordset_;
    int position_;
};

// The text form of a value as the program shows it.
QString ValueText(const QVariant &value);

}  // namespace dao
