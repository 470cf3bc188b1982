/*
 * Answers the program's dialog calls from queued test data instead of showing anything. The
 * constructor installs the object through dialogs::install and the destructor removes it, so calls
 * come here only while it lives. Each call records its request and then takes the next queued
 * answer, file, filter choice or text from the front of its list; an empty queue falls back to a
 * default. clear resets the records and the beep count but keeps the queues.
 */
#include "tests/support/scripted.h"

#include <QFileInfo>

namespace testsupport {

ScriptedDialogs::ScriptedDialogs() {
    dialogs::install(this);
}
ScriptedDialogs::~ScriptedDialogs() {
    dialogs::install(nullptr);
}

dialogs::Button ScriptedDialogs::message(const dialogs::Message& m) {
    messages << m;
    if (onMessage)
        onMessage(m);
    if (!answers.isEmpty())
        return answers.takeFirst();
    // Without a queued answer, the message's default button wins, then the first of Ok, Yes, No
    // and Cancel among its buttons, and Ok last.
    if (m.defaultButton != dialogs::NoButton)
        return m.defaultButton;
    for (dialogs::Button b : {dialogs::Ok, dialogs::Yes, dialogs::No, dialogs::Cancel})
        if (m.buttons & b)
            return b;
    return dialogs::Ok;
}

QString ScriptedDialogs::saveFile(const dialogs::FileRequest& r) {
    fileRequests << r;
    return files.isEmpty() ? QString() : files.takeFirst();
}

dialogs::ChosenFile ScriptedDialogs::chooseSaveFile(const dialogs::FileRequest& r) {
    dialogs::ChosenFile c;
    c.path = saveFile(r);
    // A queued filter choice is taken even when no file is queued.
    c.filterIndex = filterChoices.isEmpty() ? r.filterIndex : filterChoices.takeFirst();
    if (c.path.isEmpty())
        return {};
    const QList<dialogs::FilterEntry> entries = dialogs::filterEntries(r.filter);
    QString ext = c.filterIndex >= 0 && c.filterIndex < entries.size()
                      ? entries[c.filterIndex].extension()
                      : QString();
    if (ext.isEmpty())
        ext = r.defaultExtension;
    // An extension is appended only when the path has none: out with filter extension csv becomes
    // out.csv, while out.txt stays as it is.
    if (QFileInfo(c.path).suffix().isEmpty() && !ext.isEmpty())
        c.path += QLatin1Char('.') + ext;
    return c;
}

QString ScriptedDialogs::openFile(const dialogs::FileRequest& r) {
    fileRequests << r;
    return files.isEmpty() ? QString() : files.takeFirst();
}

bool ScriptedDialogs::askText(dialogs::TextRequest& r) {
    textRequests << r;
    // With no queued text it returns false and leaves r.value untouched.
    if (texts.isEmpty())
        return false;
    r.value = texts.takeFirst();
    return true;
}

QStringList ScriptedDialogs::texts_shown() const {
    QStringList out;
    for (const auto& m : messages) out << m.text;
    return out;
}

QStringList ScriptedDialogs::captions() const {
    QStringList out;
    for (const auto& m : messages) out << m.caption;
    return out;
}

void ScriptedDialogs::clear() {
    messages.clear();
    fileRequests.clear();
    textRequests.clear();
    beeps = 0;
}

}  // namespace testsupport
