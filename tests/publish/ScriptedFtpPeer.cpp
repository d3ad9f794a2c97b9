/*
 * Plays the server side of an FTP conversation as a PeerScript directs, including broken and badly
 * timed transfers. OnControlData cuts the incoming bytes into lines; OnCommand records each line
 * and answers it from the script or with a built-in reply. PORT, EPSV or PASV must precede a
 * transfer, because OnStor and OnListing take their data connection from what it left behind.
 * Uploads are kept in the map received, which also serves SIZE, renames and listings. The work
 * hangs on Qt signals and timers, so the peer needs a running event loop.
 */
#include "tests/publish/ScriptedFtpPeer.h"

#include <algorithm>

#include <QTcpSocket>

#include <sys/socket.h>

ScriptedFtpPeer::ScriptedFtpPeer(const PeerScript &script) : script_(script)
{
    // The files the script says the peer holds are there from the start, as if uploaded before.
    received = script.held;
    server_.listen(QHostAddress::LocalHost, 0);
    drip_.setInterval(1);
    connect(&drip_, &QTimer::timeout, this, &ScriptedFtpPeer::Drip);
    // The timer is only prepared here; OnCommand starts it at the command the script names.
    keepAlive_.setInterval(200);
    connect(&keepAlive_, &QTimer::timeout, this, [this] { Reply(script_.keepAlive); });
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        QTcpSocket *socket = server_.nextPendingConnection();
        // One control connection is served; a further one is cut at once while control_ is set.
        if (control_) {
            socket->abort();
            return;
        }
        control_ = socket;
        // Without this the system could gather the single bytes of Drip into larger packets.
        control_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(control_, &QIODevice::readyRead, this, &ScriptedFtpPeer::OnControlData);
        if (!script_.greeting.isEmpty())
            Reply(script_.greeting);
    });
}

ScriptedFtpPeer::~ScriptedFtpPeer()
{
    // The sockets' last signals must not reach a half-destroyed peer.
    for (QTcpSocket *socket : findChildren<QTcpSocket *>())
        socket->disconnect(this);
    // The control socket came from server_, so it is disconnected by name, whether or not the
    // search above found it.
    if (control_)
        control_->disconnect(this);
}

void ScriptedFtpPeer::Reply(const QByteArray &bytes)
{
    // Timers and data sockets may still want to answer after the control connection has gone;
    // their reply is then dropped.
    if (!control_ || bytes.isEmpty())
        return;
    if (!script_.byteByByte) {
        control_->write(bytes);
        control_->flush();
        return;
    }
    // New replies join the end of the queue, so they keep their order even when one is still being
    // sent.
    outgoing_ += bytes;
    if (!drip_.isActive())
        drip_.start();
}

void ScriptedFtpPeer::Drip()
{
    if (!control_ || outgoing_.isEmpty()) {
        drip_.stop();
        return;
    }
    // One byte for each tick of the timer: the client may see "2", "2" and "0" apart and has to
    // join them.
    control_->write(outgoing_.left(1));
    control_->flush();
    outgoing_.remove(0, 1);
}

void ScriptedFtpPeer::OnControlData()
{
    incoming_ += control_->readAll();
    qsizetype end;
    // One read may hold several commands or part of one. From "TYPE I\r\nPA" the TYPE is handled
    // and "PA" waits for the rest.
    while ((end = incoming_.indexOf("\r\n")) >= 0) {
        const QString line = QString::fromUtf8(incoming_.left(end));
        incoming_.remove(0, end + 2);
        OnCommand(line);
        if (!control_)
            return;
    }
}

void ScriptedFtpPeer::OnCommand(const QString &line)
{
    transcript << line;
    const QString word = line.section(QLatin1Char(' '), 0, 0).toUpper();
    // Everything after the first blank, so a file name with blanks stays whole.
    const QString argument = line.section(QLatin1Char(' '), 1);
    if (!script_.keepAliveAfter.isEmpty() && word == script_.keepAliveAfter)
        keepAlive_.start();
    // The most exact rule wins: a reply for the whole line, then one for the command word, then
    // the built-in behaviour. A scripted reply also replaces the action, so a STOR answered here
    // opens no data connection.
    if (script_.repliesByLine.contains(line)) {
        Reply(script_.repliesByLine.value(line));
        if (script_.repliesByLine.value(line).startsWith("421"))
            control_->disconnectFromHost();
        return;
    }
    if (script_.replies.contains(word)) {
        Reply(script_.replies.value(word));
        return;
    }
    if (word == QLatin1String("USER"))
        Reply("331 Password required\r\n");
    else if (word == QLatin1String("PASS"))
        Reply("230 Logged in\r\n");
    else if (word == QLatin1String("CWD"))
        Reply("250 Directory successfully changed.\r\n");
    else if (word == QLatin1String("TYPE"))
        Reply(argument == QLatin1String("I") ? "200 Switching to Binary mode.\r\n" : "200 Switching to ASCII mode.\r\n");
    else if (word == QLatin1String("PORT")) {
        const QStringList n = argument.split(QLatin1Char(','));
        if (n.size() != 6) {
            Reply("501 Illegal PORT command.\r\n");
            return;
        }
        portHost_ = QStringList(n.mid(0, 4)).join(QLatin1Char('.'));
        // The last two numbers are the high and low byte of the port: "127,0,0,1,195,80" means 195
        // * 256 + 80 = 50000 on 127.0.0.1.
        portPort_ = static_cast<quint16>(n[4].toUInt() * 256 + n[5].toUInt());
        Reply("200 PORT command successful.\r\n");
    } else if (word == QLatin1String("EPSV") || word == QLatin1String("PASV"))
        OnPassive(word == QLatin1String("EPSV"));
    else if (word == QLatin1String("STOR"))
        OnStor(argument);
    else if (word == QLatin1String("NLST"))
        OnListing(Form::Names, argument);
    else if (word == QLatin1String("MLSD"))
        OnListing(Form::Machine, argument);
    else if (word == QLatin1String("LIST"))
        OnListing(Form::Long, argument);
    else if (word == QLatin1String("FEAT"))
        Reply("211-Features:\r\n MDTM\r\n SIZE\r\n211 End\r\n");
    else if (word == QLatin1String("SIZE")) {
        if (received.contains(argument))
            Reply("213 " + QByteArray::number(received.value(argument).size()) + "\r\n");
        else
            Reply("550 No such file.\r\n");
    }
    else if (word == QLatin1String("RNFR")) {
        renameFrom_ = argument;
        Reply("350 Ready for RNTO.\r\n");
    } else if (word == QLatin1String("RNTO")) {
        // take removes the old entry while its bytes move to the new name, so the file is not
        // listed twice.
        received[argument] = received.take(renameFrom_);
        Reply("250 Rename successful.\r\n");
    } else if (word == QLatin1String("DELE"))
        Reply("250 Deleted.\r\n");
    else if (word == QLatin1String("MKD"))
        Reply("257 \"" + argument.toUtf8() + "\" created.\r\n");
    else if (word == QLatin1String("QUIT"))
        Reply("221 Goodbye.\r\n");
    else
        Reply("502 Command not implemented.\r\n");
}

void ScriptedFtpPeer::OnPassive(bool extended)
{
    // Each EPSV or PASV gets a listener of its own on a new port; an unused earlier one is given
    // up.
    delete passive_;
    passive_ = new QTcpServer(this);
    passive_->listen(QHostAddress::LocalHost, 0);
    connect(passive_, &QTcpServer::newConnection, this, [this] {
        passiveData_ = passive_->nextPendingConnection();
        // The listener owns the sockets it accepts and is deleted before the transfer starts.
        // Without a new parent the data socket would be deleted with it.
        passiveData_->setParent(this);
    });
    const quint16 port = passive_->serverPort();
    if (extended)
        Reply("229 Entering Extended Passive Mode (|||" + QByteArray::number(port) + "|)\r\n");
    else
        Reply("227 Entering Passive Mode (" + script_.pasvAddress + "," + QByteArray::number(port / 256) + ","
              + QByteArray::number(port % 256) + ").\r\n");
}

void ScriptedFtpPeer::OnStor(const QString &name)
{
    if (passive_) {
        // The client connects before it sends STOR; its connection may not be taken yet.
        if (!passiveData_)
            passive_->waitForNewConnection(2000);  // takes it through newConnection
        QTcpSocket *data = passiveData_;
        // Cleared so that the next transfer cannot pick up this one's socket.
        passiveData_ = nullptr;
        delete passive_;
        if (!data) {
            Reply("425 Can't open data connection.\r\n");
            return;
        }
        // The entry exists from here on, empty, so a transfer that breaks off at once still leaves
        // a file of size 0 and loses the old content.
        received[name].clear();
        if (!script_.beginAfterData)
            Reply(script_.storBegin);
        if (script_.passiveDataCloses) {
            data->abort();
            Reply("426 Connection closed; transfer aborted.\r\n");
            return;
        }
        TakeData(data, name);
        return;
    }
    // The transfer is announced but no data connection follows, which leaves the client waiting.
    if (!script_.storConnects) {
        Reply(script_.storBegin);
        return;
    }
    received[name].clear();
    auto *data = new QTcpSocket(this);
    // Binding to another local address makes the data connection come from a different address
    // than the control connection.
    if (script_.dataSource != QHostAddress(QHostAddress::LocalHost))
        data->bind(script_.dataSource, 0);
    // The opening reply comes together with the closing one, before the connection is tried, or
    // once it stands.
    if (script_.beginAfterData)
        ;  // with storEnd
    else if (script_.beginBeforeConnect)
        Reply(script_.storBegin);
    else
        connect(data, &QAbstractSocket::connected, this, [this] { Reply(script_.storBegin); });
    TakeData(data, name);
    connect(data, &QAbstractSocket::errorOccurred, this, [this, data](QAbstractSocket::SocketError error) {
        // The client closing its side is the normal end of an upload, and the disconnected handler
        // in TakeData answers it.
        if (error == QAbstractSocket::RemoteHostClosedError)
            return;
        // Only a connection that failed altogether gets 425. The mark keeps a second error or the
        // disconnected handler from sending another reply.
        if (data->state() == QAbstractSocket::UnconnectedState && !data->property("stopped").toBool()) {
            data->setProperty("stopped", true);
            Reply("425 Can't open data connection.\r\n");
        }
    });
    data->connectToHost(QHostAddress(portHost_), portPort_);
}

void ScriptedFtpPeer::OnListing(Form form, const QString &folder)
{
    QByteArray listing = script_.listing;
    if (listing.isEmpty())
        for (auto it = received.cbegin(); it != received.cend(); ++it) {
            // The names form lists the full keys of all folders and ignores the argument; the
            // other two forms list one folder.
            if (form == Form::Names) {
                listing += it.key().toUtf8() + "\r\n";
                continue;
            }
            // "www/a.html" belongs to folder "www" with name "a.html". Without a slash the
            // position is -1: the folder becomes empty and mid(0) keeps the whole name.
            const qsizetype slash = it.key().lastIndexOf(QLatin1Char('/'));
            if (it.key().left(std::max<qsizetype>(slash, 0)) != folder)
                continue;
            const QByteArray size = QByteArray::number(it.value().size());
            const QByteArray name = it.key().mid(slash + 1).toUtf8();
            if (form == Form::Machine)
                listing += "type=file;size=" + size + "; " + name + "\r\n";
            else
                listing += "-rw-r--r--    1 1000     1000     " + size.rightJustified(8, ' ') + " Dec 26 09:38 " + name
                           + "\r\n";
        }
    QTcpSocket *data = nullptr;
    if (passive_) {
        if (!passiveData_)
            passive_->waitForNewConnection(2000);
        data = passiveData_;
        passiveData_ = nullptr;
        delete passive_;
    } else {
        data = new QTcpSocket(this);
        data->connectToHost(QHostAddress(portHost_), portPort_);
        // After two seconds without a connection the listing is answered with 425, as in the
        // passive case.
        if (!data->waitForConnected(2000))
            data = nullptr;
    }
    if (!data) {
        Reply("425 Can't open data connection.\r\n");
        return;
    }
    Reply("150 Here comes the directory listing.\r\n");
    data->write(listing);
    // Connected before the close is asked for, so the signal cannot be missed. disconnectFromHost
    // first sends what was written, so 226 follows the listing.
    connect(data, &QAbstractSocket::disconnected, this, [this] { Reply("226 Directory send OK.\r\n"); });
    data->disconnectFromHost();
}

void ScriptedFtpPeer::TakeData(QTcpSocket *data, const QString &name)
{
    if (script_.readOnly >= 0)
        data->setReadBufferSize(script_.readOnly);  // the rest stays unread in the system
    // With keepOnly 100, two blocks of 60 bytes leave 100 stored, while the client still gets the
    // normal closing reply. The name is captured by value because the handlers outlive this call.
    auto keep = [this, name](const QByteArray &bytes) {
        QByteArray &stored = received[name];
        stored += bytes;
        if (script_.keepOnly >= 0 && stored.size() > script_.keepOnly)
            stored.truncate(script_.keepOnly);
    };
    if (script_.slowReader) {
        const int chunk = script_.slowReaderBytes;
        // Qt takes in no more than one portion ahead, so the client feels the slowness once the
        // system's buffers are full. A portion of 1000 bytes every 20 ms makes at most 50000 bytes
        // a second.
        data->setReadBufferSize(chunk);
        auto *tick = new QTimer(data);
        connect(tick, &QTimer::timeout, data, [data, keep, chunk] { keep(data->read(chunk)); });
        tick->start(20);
    }
    connect(data, &QIODevice::readyRead, this, [this, data, keep, name] {
        if (data->property("stopped").toBool() || script_.slowReader)
            return;
        if (script_.readOnly >= 0 || script_.resetMidway) {
            // With readOnly 100 and 60 bytes stored, at most 40 more are read. The lower bound of
            // 1 serves resetMidway without a readOnly, where the difference would be negative.
            keep(data->read(std::max<qint64>(script_.readOnly - received.value(name).size(), 1)));
            if (script_.resetMidway) {
                // A linger time of 0 makes the close send a reset instead of an orderly end.
                const linger now{1, 0};  // close at once with a reset
                ::setsockopt(int(data->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
            } else if (received.value(name).size() < script_.readOnly) {
                return;
            }
            // Set before abort, which emits disconnected at once; that handler would otherwise
            // send the closing reply a second time.
            data->setProperty("stopped", true);
            data->abort();
            Reply(script_.storEnd);
            return;
        }
        keep(data->readAll());
        if (script_.midway == PeerScript::Midway::None)
            return;
        data->setProperty("stopped", true);
        if (script_.midway == PeerScript::Midway::Reply421) {
            Reply("421 Service not available, closing control connection.\r\n");
            // Lets the 421 go out before closing, where the other branch cuts the control
            // connection without a word.
            control_->disconnectFromHost();
        } else {
            control_->abort();
        }
        data->abort();
    });
    // In FTP's stream mode the client marks the end of the file by closing the data connection, so
    // this is where a complete upload is answered.
    connect(data, &QAbstractSocket::disconnected, this, [this, data, keep] {
        if (data->property("stopped").toBool())
            return;
        data->setProperty("stopped", true);
        // Bytes the slow reader had not yet fetched are collected here, before the reply.
        if (data->isOpen())
            keep(data->readAll());
        // With beginAfterData both replies are handed over as one block, so the client can find
        // them in a single read.
        Reply(script_.beginAfterData ? script_.storBegin + script_.storEnd : script_.storEnd);
    });
    // Bytes that came before the handlers were connected have already had their signal. It is
    // repeated from the event loop, after the caller has finished; if data is deleted first, the
    // timer's call is dropped.
    if (data->state() == QAbstractSocket::ConnectedState && data->bytesAvailable() > 0)
        QTimer::singleShot(0, data, [data] { emit data->readyRead(); });
}
