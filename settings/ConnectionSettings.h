#pragma once
// How to reach the FTP server beyond the eleven fields of Instellingen: the data
// connection's mode, the security of the connection and a certificate the user accepted.
// Kept in a table of its own (Verbinding, one row); no table or no row means active mode
// without encryption, which is how every knowledge base published before these existed.
#include "platform/Result.h"
#include "platform/dao/Database.h"

#include <QString>
#include <optional>

struct ConnectionSettings {
    enum class Mode { Actief, Passief };
    enum class Security { Geen, Ftps };

    Mode mode = Mode::Actief;
    Security security = Security::Geen;
    // Empty, or the SHA-256 fingerprint of the one certificate to accept, as hex pairs with
    // colons ("AB:CD:..."), as `openssl x509 -fingerprint -sha256` prints it.
    QString fingerprint;
    // Read from a Verbinding row: the user chose these settings, and publishing may use
    // what an older program did not (temporary names on the server).
    bool stored = false;
    // Logged-on sessions that share a run's pages, 1 to 8: 1 without a row or a value,
    // kNewRowConnections for a row made now.
    static constexpr int kNewRowConnections = 4;
    int verbindingen = 1;

    // The stored words: "actief"/"passief", "geen"/"ftps".
    static QString ModeText(Mode mode);
    static QString SecurityText(Security security);

    // The three texts as the settings window shows them, parsed and checked. The failure
    // names the field and what is wrong with it, in the window's words.
    static Result<ConnectionSettings> FromTexts(const QString &modus, const QString &beveiliging,
                                                const QString &vingerafdruk);
    // The fingerprint in the stored form (upper case, colons), or empty when text is not one;
    // openssl's label before it ("sha256 Fingerprint=") is left off.
    static QString NormalFingerprint(const QString &text);
    // True when both name the same certificate, without regard to case or surrounding spaces.
    static bool SameFingerprint(const QString &a, const QString &b);

    bool operator==(const ConnectionSettings &other) const
    {
        return mode == other.mode && security == other.security && fingerprint == other.fingerprint;
    }
};

// The stored row, or the defaults when the table or its row is missing. A value in the
// table that is not one of the stored words is a failure naming the field and the value.
Result<ConnectionSettings> ReadConnectionSettings(dao::Database &db);
// Validated values replace the row; the table is made first when missing. One transaction.
// verbindingen: the sessions of a run (held to 1-8); std::nullopt keeps the row's (one when
// it has none), and a new row gets kNewRowConnections.
Status StoreConnectionSettings(dao::Database &db, const ConnectionSettings &settings,
                               std::optional<int> verbindingen = std::nullopt);
