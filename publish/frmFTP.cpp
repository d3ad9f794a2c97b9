/*
 * Wires the signals of three sockets to the two objects that act on them. What the control socket
 * receives, its TLS and its loss go to modFTP; the data sockets' events go to FtpDataConnection
 * with the index of the socket that raised them. Connect and SendReady also set flags in
 * modDSSock, which its waits poll, so an event must reach a handler here before such a wait can
 * end early. The constructor connects the signals first and then sets up the sockets.
 */
#include "publish/frmFTP.h"

#include "publish/FtpDataConnection.h"
#include "publish/modDSSock.h"
#include "publish/modFTP.h"

using dssocket::DsSocket;

frmFTP::frmFTP(modFTP &ftp, FtpDataConnection &data, modDSSock &dssock) : ftp_(ftp), data_(data), dssock_(dssock)
{
    connect(&dsSocket1, &DsSocket::Connect, this, &frmFTP::dsSocket1_Connect);
    connect(&dsSocket1, &DsSocket::SendReady, this, &frmFTP::dsSocket1_SendReady);
    connect(&dsSocket1, &DsSocket::Receive, this, [this](const QByteArray &data) { ftp_.dsSocket1_Receive(data); });
    connect(&dsSocket1, &DsSocket::Close, this, &frmFTP::dsSocket1_Close);
    connect(&dsSocket1, &DsSocket::Encrypted, this, [this] { ftp_.dsSocket1_Encrypted(); });
    // The lambdas capture i by value, so each socket keeps reporting its own index after the loop
    // has ended.
    for (int i = 0; i < 2; ++i) {
        DsSocket *socket = &dsSocket2[i];
        connect(socket, &DsSocket::Connect, this, [this, i] { dsSocket2_Connect(i); });
        connect(socket, &DsSocket::SendReady, this, [this, i] { dsSocket2_SendReady(i); });
        connect(socket, &DsSocket::Accept, this, [this, i](int id) { dsSocket2_Accept(i, id); });
        connect(socket, &DsSocket::Encrypted, this, [this, i] { data_.dsSocket2_Encrypted(i); });
        connect(socket, &DsSocket::Close, this,
                [this, i](int code, const QString &desc) { dsSocket2_Close(i, code, desc); });
        connect(socket, &DsSocket::Receive, this, [this, i](const QByteArray &data) { data_.dsSocket2_Receive(i, data); });
        connect(socket, &DsSocket::Delivered, this, [this, i] { data_.dsSocket2_Delivered(i); });
        connect(socket, &DsSocket::NotDelivered, this,
                [this, i](const QString &reason) { data_.dsSocket2_NotDelivered(i, reason); });
    }
    Form_Load();
}

void frmFTP::Form_Load()
{
    // modFTP starts with a block size of 0, so this value holds only once the form has been made.
    ftp_.intBlockSize = 32000;
    dsSocket1.SetLineMode(true);
    // 10 is the line feed that ends each reply line.
    dsSocket1.SetEndOfLineChar(10);
    // The server awaits each command line; a page goes out in blocks of intBlockSize.
    dsSocket1.SetWriteAtOnce(true);
    dsSocket2[1].SetWriteAtOnce(true);
}

void frmFTP::dsSocket1_Connect()
{
    dssock_.blnConnected = true;
}

void frmFTP::dsSocket1_SendReady()
{
    dssock_.blnSendReady = true;
}

void frmFTP::dsSocket1_Close(int ErrorCode, const QString &ErrorDesc)
{
    // Cleared before modFTP hears of the loss, so whatever its handler does already finds the flag
    // down.
    dssock_.blnConnected = false;
    ftp_.dsSocket1_Close(ErrorCode, ErrorDesc);
}

void frmFTP::dsSocket2_Connect(int Index)
{
    // The flag is set before the data connection reacts, in the same order as blnSendReady below.
    dssock_.blnConnected = true;
    data_.dsSocket2_Connect(Index);
}

void frmFTP::dsSocket2_SendReady(int Index)
{
    dssock_.blnSendReady = true;
    data_.dsSocket2_SendReady(Index);
}

void frmFTP::dsSocket2_Accept(int Index, int SocketID)
{
    data_.dsSocket2_Accept(Index, SocketID);
}

void frmFTP::dsSocket2_Close(int Index, int ErrorCode, const QString &ErrorDesc)
{
    // Unlike the control socket's close, this leaves blnConnected as it is; ConnectSocket clears
    // it before each new connect.
    data_.dsSocket2_Close(Index, ErrorCode, ErrorDesc);
}
