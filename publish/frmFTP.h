#pragma once
// The hidden form of the FTP client: it holds the three sockets and routes their events.
// dsSocket1 carries the control connection; dsSocket2(0) listens for the data connection
// and dsSocket2(1) carries it. Never shown; no widget.
#include "platform/dssocket/DsSocket.h"

#include <QObject>
#include <array>

class FtpDataConnection;
class modDSSock;
class modFTP;

class frmFTP : public QObject {
    Q_OBJECT
public:
    frmFTP(modFTP &ftp, FtpDataConnection &data, modDSSock &dssock);

    dssocket::DsSocket dsSocket1;
    std::array<dssocket::DsSocket, 2> dsSocket2;

private:
    void Form_Load();
    void dsSocket1_Connect();
    void dsSocket1_SendReady();
    void dsSocket1_Close(int ErrorCode, const QString &ErrorDesc);
    void dsSocket2_Connect(int Index);
    void dsSocket2_SendReady(int Index);
    void dsSocket2_Accept(int Index, int SocketID);
    void dsSocket2_Close(int Index, int ErrorCode, const QString &ErrorDesc);

    modFTP &ftp_;
    FtpDataConnection &data_;
    modDSSock &dssock_;
};
