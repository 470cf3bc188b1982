#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QLockFile;
class QLocalServer;

/// One program at a time on a data folder: the first start holds a lock file in the folder and
/// listens on a local socket; a second start finds the lock, asks the first to come to the
/// front (handing over the files it was given) and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& dataFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    /// True when this start holds the folder (and now listens for later starts).
    bool claim();
    /// After a failed claim: why the folder could not be held when no running program holds
    /// it (a full disk, a folder that may not be written); empty when another start holds it.
    QString problem() const { return problem_; }
    /// Asks the start that holds the folder to come to the front and to open `files`; true
    /// when it answered.
    bool handOver(const QStringList& files = {}, int timeoutMs = 3000);

    /// The socket name of a data folder (the same for every start on that folder).
    static QString socketName(const QString& dataFolder);

signals:
    /// A later start asked this one to come to the front.
    void activationRequested();
    /// A later start handed over the files it was given (after activationRequested).
    void filesReceived(const QStringList& files);

private:
    QString folder_;
    QString problem_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

/// Brings the program's front window (the modal window on top, else the active one) forward.
void raiseFrontWindow();
