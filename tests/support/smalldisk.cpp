/*
 * Mounts a tmpfs of a given size on a temporary folder so tests can run out of space, keeps the
 * reason when it cannot, unmounts on destruction, and fill() writes zeros until no byte more fits.
 */
#include "tests/support/smalldisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <unistd.h>

namespace testsupport {

SmallDisk::SmallDisk(const QString& size) {
    // Without an effective user id of root no mount is tried; why_ keeps the reason and mounted_
    // stays false.
    if (geteuid() != 0) {
        why_ = QStringLiteral("a small file system is mounted only as root");
        return;
    }
    QProcess mount;
    mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                          QStringLiteral("-o"), QStringLiteral("size=") + size,
                                          QStringLiteral("tmpfs"), dir_.path()});
    if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit ||
        mount.exitCode() != 0) {
        why_ = QStringLiteral("tmpfs could not be mounted here: ") +
               QString::fromLocal8Bit(mount.readAllStandardError()).trimmed();
        return;
    }
    mounted_ = true;
}

SmallDisk::~SmallDisk() {
    if (!mounted_)
        return;
    // The -l option detaches lazily, so an open file in the folder does not stop the unmount; dir_
    // removes the folder after this body runs.
    QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), dir_.path()});
}

void SmallDisk::fill() {
    QFile f(QDir(dir_.path()).filePath(QStringLiteral("dolu")));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return;
    const QByteArray block(4096, '\0');
    // Whole 4096-byte blocks go first; a short write means less than a block is left, and single
    // bytes then take up the rest.
    while (f.write(block) == block.size()) {
    }
    // the last partial block
    const QByteArray byte(1, '\0');
    while (f.write(byte) == 1) {
    }
}

}  // namespace testsupport
