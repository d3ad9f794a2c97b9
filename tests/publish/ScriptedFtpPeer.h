#pragma once
// An FTP server that plays a script, for what real servers do not do on demand: odd reply
// framing, refusals, a data connection from elsewhere, silence, a close in the middle.
// It records every command line and the bytes each STOR brought.
#include "settings/ConnectionSettings.h"

#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTimer>

class QTcpSocket;

struct PeerScript {
    enum class Midway { None, Reply421, CloseControl };

    QByteArray greeting = "220 Scripted peer ready\r\n";  // empty: the peer says nothing
    QMap<QString, QByteArray> replies;                    // by command word, instead of the usual one
    QMap<QString, QByteArray> repliesByLine;              // by whole command line, before the above
    bool storConnects = true;                             // connect to the PORT address on STOR
    bool beginBeforeConnect = false;                      // storBegin at once, the connection after it
    bool beginAfterData = false;                          // storBegin only once the whole file arrived
    QByteArray storBegin = "150 Opening BINARY mode data connection\r\n";  // empty: no reply
    QByteArray storEnd = "226 Transfer complete\r\n";     // after the data connection closed
    Midway midway = Midway::None;                         // after the first bytes of data
    QHostAddress dataSource = QHostAddress(QHostAddress::LocalHost);
    bool byteByByte = false;                              // every reply byte in a segment of its own
    int keepOnly = -1;                // keeps only this many bytes of each file, still answering storEnd
    QString keepAliveAfter;           // after the reply to this command word, send keepAlive ...
    QByteArray keepAlive;             // ... every 200 ms, for ever
    QByteArray pasvAddress = "127,0,0,1";  // the address the PASV reply names
    bool passiveDataCloses = false;   // on STOR: 150, then the data connection closed at once
    bool slowReader = false;          // takes the data slowly, for as long as it comes ...
    int slowReaderBytes = 65536;      // ... that many bytes every 20 ms
    int readOnly = -1;                // reads this many bytes of each file, closes the data connection
                                      // with the rest unread (a reset), still answering storEnd
    bool resetMidway = false;         // resets the data connection after the first bytes, then storEnd
    QByteArray listing;               // what NLST, MLSD and LIST send; empty: the files received
                                      // (MLSD and LIST: those of the folder asked, with their
                                      // sizes; LIST in vsftpd's ls -l form)
    QMap<QString, QByteArray> held;   // files on the server before the run, as if received
    ConnectionSettings client;        // how the client under test connects in this row
};
Q_DECLARE_METATYPE(PeerScript)

class ScriptedFtpPeer : public QObject {
    Q_OBJECT
public:
    explicit ScriptedFtpPeer(const PeerScript &script);
    ~ScriptedFtpPeer() override;
    quint16 Port() const { return server_.serverPort(); }

    QStringList transcript;
    QMap<QString, QByteArray> received;

private:
    void OnControlData();
    void OnCommand(const QString &line);
    void OnStor(const QString &name);
    enum class Form { Names, Machine, Long };
    void OnListing(Form form, const QString &folder);
    void OnPassive(bool extended);
    void TakeData(QTcpSocket *data, const QString &name);
    void Reply(const QByteArray &bytes);
    void Drip();

    PeerScript script_;
    QTcpServer server_;
    QPointer<QTcpSocket> control_;
    QByteArray incoming_;
    QByteArray outgoing_;
    QTimer drip_;
    QTimer keepAlive_;
    QString portHost_;
    quint16 portPort_ = 0;
    QString renameFrom_;
    QPointer<QTcpServer> passive_;
    QPointer<QTcpSocket> passiveData_;
};
