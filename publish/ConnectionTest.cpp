#include "publish/ConnectionTest.h"

ConnectionProbeReport TestConnection(const ConnectionProbeInput &, ClassAlgemeenCore &)
{
    ConnectionProbeReport report;
    report.findings << QStringLiteral("De verbindingstest is nog niet beschikbaar.");
    return report;
}
