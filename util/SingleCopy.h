#pragma once
// Finding another running copy of this program (same executable, same user) and asking
// it to come forward. Copies meet at a local socket in the user's private runtime
// directory, named after the executable; each end checks that the other runs as the
// same user.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QWidget;

class SingleCopy : public QObject {
    Q_OBJECT
public:
    // The socket path for this executable and this user.
    static QString ServerName();

    // Connects to another copy; nullptr when none answers within timeoutMs.
    static std::unique_ptr<QLocalSocket> ConnectToOther(int timeoutMs);

    // Asks the other copy to bring forward its window titled `title` (or whose title begins
    // with it) and to type `keys` (send-keys notation) into it; returns when it has
    // processed them. Throws AlgemeenError when it has no such window, refuses the keys or
    // does not answer within timeoutMs.
    static void ActivateOther(QLocalSocket &other, const QString &title, const QString &keys, int timeoutMs);

    SingleCopy();
    ~SingleCopy() override;

    // Starts answering later copies. When another copy turns out to be listening already,
    // returns false and hands over a connection to it in *other.
    bool Listen(int timeoutMs, std::unique_ptr<QLocalSocket> *other);
    bool IsListening() const;

    // The window of this copy that a later copy asks for by title: the visible top-level
    // window with exactly that title, else one whose title begins with it, else, when the
    // title is the program's title, the active or first visible window.
    static QWidget *WindowByTitle(const QString &title);

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket *socket);
    void Answer(QLocalSocket *socket, const QByteArray &line);

    std::unique_ptr<QLocalServer> server_;
    // The window each connected copy asked for, to type its keys into.
    QHash<QLocalSocket *, QPointer<QWidget>> targets_;
};
