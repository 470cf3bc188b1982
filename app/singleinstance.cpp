/*
 * Keeps one running program per data folder. claim takes the folder's lock file and, when it gets
 * the lock, listens on a local socket whose name is derived from the folder path. A later start
 * whose claim fails calls handOver, which sends its files and waits for the answer. The server
 * gathers the "file" lines of each connection and, on "end", answers and emits activationRequested
 * and then filesReceived. raiseFrontWindow is what a receiver can use to bring the modal or active
 * window forward.
 */
#include "app/singleinstance.h"

#include "data/storefile.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QUrl>
#include <QWidget>
#include <memory>

SingleInstance::SingleInstance(const QString& dataFolder, QObject* parent)
    : QObject(parent), folder_(QFileInfo(dataFolder).absoluteFilePath()) {}

SingleInstance::~SingleInstance() = default;

// The name is "tizgen-" followed by the first 16 hex digits of the SHA-1 of the absolute UTF-8
// path. The same folder always gives the same name, and the path's characters never reach the
// socket name.
QString SingleInstance::socketName(const QString& dataFolder) {
    const QByteArray path = QFileInfo(dataFolder).absoluteFilePath().toUtf8();
    return QStringLiteral("tizgen-") +
           QString::fromLatin1(QCryptographicHash::hash(path, QCryptographicHash::Sha1).toHex().left(16));
}

bool SingleInstance::claim() {
    // The folder is created first so that the lock file can be made on the very first start.
    QDir().mkpath(folder_);
    lock_ = std::make_unique<QLockFile>(data::programLockFile(folder_));
    // a lock left by a killed program is taken over (QLockFile checks the holder is alive)
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(100)) {
        // problem_ is set from the lock error, and the unique_ptr is reset so that no QLockFile is
        // kept for a lock this start does not hold.
        problem_ = data::lockFileProblem(lock_->error(), folder_);
        lock_.reset();
        return false;
    }
    server_ = new QLocalServer(this);
    // Clears a socket that an ended holder may have left behind, which would make listen fail.
    // This runs only while this start holds the lock.
    QLocalServer::removeServer(socketName(folder_));
    // UserAccessOption limits connections to the same user.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->listen(socketName(folder_));
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            // "one", one line "file PATH" per file, "end"
            auto files = std::make_shared<QStringList>();
            connect(s, &QLocalSocket::readyRead, this, [this, s, files] {
                while (s->canReadLine()) {
                    // canReadLine guarantees a whole line, and chopped(1) drops its '\n'.
                    const QByteArray line = s->readLine().chopped(1);
                    if (line.startsWith("file "))
                        *files << QUrl::fromEncoded(line.mid(5)).toLocalFile();
                    if (line != "end")
                        continue;
                    // The "tamam" answer is what handOver waits for. The list is cleared, so a
                    // second message on the same socket starts empty.
                    s->write("tamam\n");
                    s->flush();
                    emit activationRequested();
                    if (!files->isEmpty())
                        emit filesReceived(*files);
                    files->clear();
                }
            });
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    return true;
}

// Each wait may take the full timeout: up to three times timeoutMs in all. The result is true only
// when the answer holds "tamam".
bool SingleInstance::handOver(const QStringList& files, int timeoutMs) {
    QLocalSocket s;
    s.connectToServer(socketName(folder_));
    if (!s.waitForConnected(timeoutMs))
        return false;
    QByteArray message = "one\n";
    for (const QString& f : files) {
        // the other program may stand in another folder: the whole path, as a URL (one line
        // whatever the name holds)
        message += "file " + QUrl::fromLocalFile(QFileInfo(f).absoluteFilePath()).toEncoded() + '\n';
    }
    message += "end\n";
    s.write(message);
    s.waitForBytesWritten(timeoutMs);  // false when flushed already
    return s.waitForReadyRead(timeoutMs) && s.readAll().contains("tamam");
}

// Falls back to the last visible top-level widget in Qt's list when there is neither a modal nor
// an active window.
void raiseFrontWindow() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w)
        w = QApplication::activeWindow();
    if (!w) {
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible())
                w = t;
    }
    if (!w)
        return;
    // showNormal also restores a minimised window before it is raised and activated.
    w->showNormal();
    w->raise();
    w->activateWindow();
}
