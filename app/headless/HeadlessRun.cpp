#include "app/headless/HeadlessRun.h"

#include "app/headless/HeadlessFeedback.h"
#include "kb/KnowledgeBase.h"
#include "platform/dao/DaoError.h"
#include "site/GenerateWebSite.h"
#include "util/ClassAlgemeenCore.h"

#include <QCoreApplication>
#include <cstring>

namespace {

const char kHelp[] =
    "Gebruik: helpqen --generate\n"
    "  Maakt zonder venster de web site uit de kennisbank naast het programma en publiceert hem als de instelling ftp aan staat.\n"
    "  Meldingen gaan naar standaarduitvoer, een fout naar standaardfout; de afsluitstatus is 0 alleen als alles gelukt is.\n";

}  // namespace

bool IsHeadlessRequest(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--generate") == 0 || std::strcmp(argv[i], "--help") == 0)
            return true;
    return false;
}

int RunHeadless(int argc, char **argv, const PublisherFactory &makePublisher)
{
    // No QApplication: the run must work where there is no display.
    int appArgc = argc;
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(appArgc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("helpqen"));
    return RunHeadlessIn(QCoreApplication::applicationDirPath(), QCoreApplication::arguments().mid(1), makePublisher,
                         stdout, stderr);
}

int RunHeadlessIn(const QString &programDir, const QStringList &arguments, const PublisherFactory &makePublisher,
                  std::FILE *out, std::FILE *err)
{
    if (arguments.contains(QStringLiteral("--help"))) {
        std::fputs(kHelp, out);
        std::fflush(out);
        return 0;
    }
    HeadlessFeedback feedback(out, err);
    for (const QString &argument : arguments) {
        if (argument != QLatin1String("--generate")) {
            feedback.Fail(QStringLiteral("onbekende optie '%1' (helpqen --help zegt wat kan).").arg(argument));
            return 2;
        }
    }
    if (arguments.isEmpty()) {
        feedback.Fail(QStringLiteral("geef --generate of --help."));
        return 2;
    }

    std::unique_ptr<dao::Database> dbHelp;
    try {
        dbHelp = kb::OpenKnowledgeBase(programDir);
    } catch (const dao::DaoError &error) {
        feedback.Fail(error.Message());
        return 1;
    }
    ClassAlgemeenCore objAlgemeen(programDir, QStringLiteral("helpqen"));
    std::unique_ptr<SitePublisher> publisher = makePublisher ? makePublisher(objAlgemeen) : nullptr;
    RunValues runValues;
    const bool ok = GenerateWebSite(*dbHelp, runValues, feedback, publisher.get());
    if (!ok && !feedback.Warned())
        feedback.Fail(QStringLiteral("de pagina's zijn niet (alle) gepubliceerd; Verwerking is niet gewijzigd."));
    return ok ? 0 : 1;
}
