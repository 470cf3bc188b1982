#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

/// A small file system of its own (a tmpfs of the given size, "4m") mounted on a temporary
/// folder, for tests of a full disk; unmounted when the object goes. Mounting needs root and
/// a system that allows it: where it cannot, mounted() is false and why() says so (the test
/// skips with that message).
class SmallDisk {
public:
    explicit SmallDisk(const QString& size);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    QString why() const { return why_; }
    QString path() const { return dir_.path(); }
    /// Fills the disk to the last byte with a file named "dolu".
    void fill();

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    QString why_;
};

}  // namespace testsupport
