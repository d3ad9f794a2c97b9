// helpqen --test-connection, without a window: the stored settings tried as they are.
#include "app/headless/HeadlessFeedback.h"
#include "app/headless/HeadlessRun.h"
#include "kb/KnowledgeBase.h"
#include "platform/dao/DaoError.h"
#include "publish/ConnectionTest.h"
#include "settings/ConnectionSettings.h"
#include "settings/SettingsRecord.h"
#include "util/ClassAlgemeenCore.h"

int RunTestConnectionCommand(const HeadlessContext &context)
{
    HeadlessFeedback feedback(context.out, context.err);
    ConnectionProbeInput input;
    try {
        std::unique_ptr<dao::Database> dbHelp = kb::OpenKnowledgeBase(context.programDir, context.line.databaseUrl);
        SettingsRecord record(*dbHelp);
        if (!record.HasRow()) {
            feedback.Fail(QStringLiteral("er zijn nog geen instellingen bewaard (Instellingen is leeg)."));
            return 1;
        }
        // The password readable, as the settings window and the generation run get it.
        const QStringList texts = record.Texts(context.programDir);
        input.host = texts.at(SettingsRecord::kHost);
        input.user = texts.at(SettingsRecord::kUsernaam);
        input.password = texts.at(SettingsRecord::kWachtwoord);
        input.ftpDirectory = texts.at(SettingsRecord::kFtpDirectory);
        const Result<ConnectionSettings> connection = ReadConnectionSettings(*dbHelp);
        if (!connection) {
            feedback.Fail(connection.message());
            return 1;
        }
        input.connection = *connection;
    } catch (const dao::DaoError &error) {
        feedback.Fail(error.Message());
        return 1;
    }
    if (input.host.trimmed().isEmpty()) {
        feedback.Fail(QStringLiteral("de instelling host is leeg: er is geen FTP-server om te testen."));
        return 1;
    }

    ClassAlgemeenCore objAlgemeen(context.programDir, QStringLiteral("helpqen"));
    if (input.password.isEmpty())
        feedback.ShowStatus(QStringLiteral("Er is geen wachtwoord bewaard; de test meldt zich aan zonder wachtwoord."));
    const ConnectionProbeReport report = TestConnection(input, objAlgemeen);
    for (const QString &line : report.findings)
        feedback.ShowStatus(line);
    return report.settingsWork ? 0 : 1;
}
