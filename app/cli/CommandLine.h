#pragma once
// The command line of helpqen. Without options the main window opens; every option but
// --database runs without a window and needs no display.
#include <QString>
#include <QStringList>

struct CommandLine {
    enum class Mode { Window, Generate, Search, TestConnection, Check, CopyDatabase, History, Restore, Help, Misuse };
    Mode mode = Mode::Window;
    QString databaseUrl;      // --database URL; empty: dezizor.mdb beside the program
    QStringList searchWords;  // --search WORDS
    QString copyFrom;         // --copy-database FROM TO
    QString copyTo;
    qint64 historyId = 0;     // --history PROBLEEMID, --restore VERSIEID
    QString misuse;           // what was wrong, for Mode::Misuse
};

// Parses the arguments after the program name. Never touches a display.
CommandLine ParseCommandLine(const QStringList &arguments);

// The usage text printed by --help and after a misuse.
QString UsageText();
