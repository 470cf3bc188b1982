#include "controls/outsidewatch.h"

#include "data/outsidechanges.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace controls {

namespace {

class Watch : public QObject {
public:
    Watch(data::OutsideChanges* changes, int idleMs) : QObject(changes), changes_(changes) {
        qApp->installEventFilter(this);
        timer_.setInterval(idleMs);
        connect(&timer_, &QTimer::timeout, this, &Watch::look);
        timer_.start();
    }
    ~Watch() override {
        if (qApp)
            qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::WindowActivate && o->isWidgetType() &&
            static_cast<QWidget*>(o)->isWindow())
            // after the activation itself: a window's own activation handler runs first
            QTimer::singleShot(0, this, &Watch::look);
        return false;
    }

private:
    void look() {
        // a dropped-down list or menu keeps its rows until it closes
        if (QApplication::activePopupWidget())
            return;
        // so does a window waiting for an answer ("Silinsin mi?", a file to choose): the answer
        // is about the card it was asked on, which must still be the current one afterwards
        if (QWidget* modal = QApplication::activeModalWidget();
            modal && qstrncmp(modal->metaObject()->className(), "Q", 1) == 0)
            return;
        try {
            changes_->check();
        } catch (const std::exception&) {
            // the file cannot be read just now: the next look tries again
        }
    }

    data::OutsideChanges* changes_;
    QTimer timer_;
};

}  // namespace

void watchOutsideChanges(data::OutsideChanges* changes, int idleMs) {
    if (changes && QApplication::instance())
        new Watch(changes, idleMs);
}

}  // namespace controls
