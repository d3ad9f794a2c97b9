#pragma once
// The seven markup buttons Command2(0) to Command2(6): each puts its tags around the
// selection of the solution box, the hyperlink button after asking for the link target.
#include <QObject>
#include <QString>
#include <array>

class QPlainTextEdit;
class QPushButton;
class QWidget;
class MainWindowPort;

class MarkupActions : public QObject {
    Q_OBJECT
public:
    // Makes the buttons on parent, working on solution; the link box bears programFileName.
    MarkupActions(MainWindowPort &window, QPlainTextEdit *solution, const QString &programFileName, QWidget *parent);

    QPushButton *Button(int index) const { return Command2.at(index); }

private:
    void Command2_Click(int Index);
    void InsertMarkup(const QString &opening, const QString &closing);
    QString DefaultLinkTarget();

    MainWindowPort &window_;
    QPlainTextEdit *solution_;
    QString programFileName_;
    std::array<QPushButton *, 7> Command2{};
};
