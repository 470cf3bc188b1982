/*
 * Keeps the process-wide dialog state: the installed service, a console fallback used while none
 * is installed, the application title and whether the program's exception handler is on. The
 * convenience calls and showException all go through service(), so they reach whichever service is
 * current. filterEntries and FilterEntry::extension parse the same pipe-separated filter format
 * that the Qt service turns into Qt's form.
 */
#include "dialogs/service.h"

#include "data/errors.h"

#include <cstdio>

namespace dialogs {
namespace {

class ConsoleService : public Service {
public:
    // Prints the message to stderr. It answers with the default button, else the first offered in
    // the order Ok, Yes, No, Cancel, else Ok; Yes|No with no default gives Yes.
    Button message(const Message& m) override {
        std::fprintf(stderr, "[%s] %s\n", qPrintable(m.caption), qPrintable(m.text));
        if (m.defaultButton != NoButton)
            return m.defaultButton;
        for (Button b : {Ok, Yes, No, Cancel})
            if (m.buttons & b)
                return b;
        return Ok;
    }
    QString saveFile(const FileRequest&) override { return {}; }
    QString openFile(const FileRequest&) override { return {}; }
    bool askText(TextRequest&) override { return false; }
};

ConsoleService console;
// Not owned; nullptr means the console service is used.
Service* current = nullptr;
QString title;
bool appHandler = false;

}  // namespace

// The first pattern of the form "*.ext" whose ext has no wildcard: "*.XLS;*.XLSX" gives "XLS",
// while "*.*" gives "*" and is skipped.
QString FilterEntry::extension() const {
    for (const QString& p : patterns) {
        const QString ext = p.startsWith(QLatin1String("*.")) ? p.mid(2) : QString();
        if (!ext.isEmpty() && !ext.contains(QLatin1Char('*')) && !ext.contains(QLatin1Char('?')))
            return ext;
    }
    return {};
}

// Pairs the parts as qtFilter does, dropping a trailing name with no pattern; patterns are trimmed
// and empty ones skipped.
QList<FilterEntry> filterEntries(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QList<FilterEntry> out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        FilterEntry e;
        e.description = parts[i];
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            e.patterns << p.trimmed();
        out << e;
    }
    return out;
}

Service& service() {
    return current ? *current : console;
}
void install(Service* s) {
    current = s;
}

void inform(const QString& caption, const QString& text, Icon icon) {
    service().message({caption, text, icon, Ok, Ok});
}

void warn(const QString& caption, const QString& text) {
    service().message({caption, text, Icon::Warning, Ok, Ok});
}

bool ask(const QString& caption, const QString& text) {
    return service().message({caption, text, Icon::Question, Yes | No, Yes}) == Yes;
}

void setApplicationTitle(const QString& t) {
    title = t;
}
QString applicationTitle() {
    return title;
}

// An Abort is shown not at all. A conversion error shows the fixed text with no caption, only
// after installAppException. Any other data::Error shows its message, and other exceptions show
// what() read in the local 8-bit encoding.
void showException(const std::exception& e) {
    if (dynamic_cast<const data::Abort*>(&e))
        return;
    const auto* de = dynamic_cast<const data::Error*>(&e);
    if (appHandler && de && de->code() == data::Error::Code::Conversion) {
        service().message({QString(), QStringLiteral("Yanlış girdiniz!"), Icon::Error, Ok, Ok});
        return;
    }
    const QString text = de ? de->message() : QString::fromLocal8Bit(e.what());
    service().message({title, text, Icon::Error, Ok, Ok});
}

void installAppException() {
    appHandler = true;
}
bool appExceptionInstalled() {
    return appHandler;
}
void resetAppException() {
    appHandler = false;
}

}  // namespace dialogs
