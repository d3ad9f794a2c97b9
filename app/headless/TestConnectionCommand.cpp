// helpqen --test-connection, without a window: the stored settings tried as they are.
#include "app/headless/HeadlessFeedback.h"
#include "app/headless/HeadlessRun.h"
#include "kb/KnowledgeBase.h"
#include "platform/dao/DaoError.h"
#include "publish/ConnectionTest.h"
#include "settings/SettingsRow.h"
#include "util/ClassAlgemeenCore.h"

// Tries the stored FTP settings and reports the findings as status lines. The settings are first
// read from the knowledge base into the probe input; a row, password or connection that cannot be
// read, or a blank host, ends the run with exit 1 before anything is tried. After the test,
// settingsWork in the report decides between 0 and 1.
int RunTestConnectionCommand(const HeadlessContext &context)
{
    HeadlessFeedback feedback(context.out, context.err);
    // Declared outside the try block so that the values outlive dbHelp, which is released before
    // the connection test starts.
    ConnectionProbeInput input;
    try {
        std::unique_ptr<dao::Database> dbHelp = kb::OpenKnowledgeBase(context.programDir, context.line.databaseUrl);
        const Result<SettingsRow> settings = ReadSettings(*dbHelp);
        if (!settings) {
            feedback.Fail(settings.message());
            return 1;
        }
        // A stored password that cannot be opened is not "no password": say why.
        if (!settings->password) {
            feedback.Fail(settings->password.message());
            return 1;
        }
        if (!settings->connection) {
            feedback.Fail(settings->connection.message());
            return 1;
        }
        // Host, user and directory may be unset and then become empty strings; of these only the
        // host is checked below.
        input.host = settings->host.value_or(QString());
        input.user = settings->user.value_or(QString());
        input.password = *settings->password;
        input.ftpDirectory = settings->ftpDirectory.value_or(QString());
        input.connection = *settings->connection;
    } catch (const dao::DaoError &error) {
        feedback.Fail(error.Message());
        return 1;
    }
    if (input.host.trimmed().isEmpty()) {
        feedback.Fail(QStringLiteral("de instelling host is leeg: er is geen FTP-server om te testen."));
        return 1;
    }

    ClassAlgemeenCore objAlgemeen(context.logDir, QStringLiteral("helpqen"));
    // A password that could not be read has already ended the run, so empty here means none is
    // stored; the test still goes ahead.
    if (input.password.isEmpty())
        feedback.ShowStatus(QStringLiteral("Er is geen wachtwoord bewaard; de test meldt zich aan zonder wachtwoord."));
    const ConnectionProbeReport report = TestConnection(input, objAlgemeen);
    for (const QString &line : report.findings)
        feedback.ShowStatus(line);
    return report.settingsWork ? 0 : 1;
}
