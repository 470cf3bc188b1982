/*
 * Runs a tape calculator dialog. The tape's text lives in the TapeEdit widget while the arithmetic
 * lives in tape_, and run() is the one path between them. Each operator button, the clear and
 * hand-over buttons, typed characters, Insert and activation go through run(), which loads the
 * widget's lines and caret into tape_, applies one operation and writes the result back. The
 * hand-over button also closes the dialog. A refused key beeps, and an exception is shown to the
 * user.
 */
#include "calc/hspmakina.h"

#include "calc/tapeedit.h"
#include "dialogs/service.h"
#include "ui_hspmakina.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QShortcutEvent>

namespace calc {

THspMakina::THspMakina(const TapeLocale& locale, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::THspMakina>()), tape_(locale) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(172, 207);

    TapeEdit* l = ui_->Liste;
    QPalette pal = l->palette();
    pal.setColor(QPalette::Base, QColor(0, 128, 128));
    pal.setColor(QPalette::Text, QColor(0, 255, 0));
    pal.setColor(QPalette::Highlight, QColor(0, 96, 96));
    pal.setColor(QPalette::HighlightedText, QColor(0, 255, 0));
    l->setPalette(pal);
    // A fixed-pitch face keeps the rule of "=" as wide as the total under it.
    QFont tapeFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    tapeFont.setBold(true);
    tapeFont.setPointSize(9);
    l->setFont(tapeFont);
    // a screen reader reads the tape as text, line by line, and the operation keys as words
    l->setAccessibleName(QString::fromUtf8("Hesap şeridi"));
    const struct {
        QPushButton* button;
        const char* word;
    } words[] = {{ui_->Button1, "Topla"}, {ui_->Button2, "Çıkar"}, {ui_->Button5, "Sonuç"},
                 {ui_->Button3, "Çarp"},  {ui_->Button4, "Böl"},   {ui_->Button6, "Temizle"},
                 {ui_->Button7, "Aktar"}};
    for (const auto& w : words) w.button->setAccessibleName(QString::fromUtf8(w.word));
    // Characters and Insert typed into the tape come back here, so typing and clicking meet in the
    // same run() path.
    l->onCharacter = [this](QChar c) { EkranKeyPress(c); };
    l->onInsert = [this] { ListeKeyDown(Qt::Key_Insert); };

    QFont opFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    opFont.setBold(true);
    opFont.setPointSize(11);
    QFont textFont(QStringLiteral("Arial"), 9);
    for (QPushButton* b : {ui_->Button1, ui_->Button2, ui_->Button3, ui_->Button4, ui_->Button5,
                           ui_->Button6, ui_->Button7}) {
        // Buttons never take focus from the tape, so typing goes on after a click. With
        // auto-default off, Enter never clicks one of them.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        // Clear and hand-over carry words in a small text face; the operators get the larger fixed
        // face.
        b->setFont(b == ui_->Button6 || b == ui_->Button7 ? textFont : opFont);
    }
    operatorButton(ui_->Button1, Op::Plus);
    operatorButton(ui_->Button2, Op::Minus);
    operatorButton(ui_->Button3, Op::Times);
    operatorButton(ui_->Button4, Op::Divide);
    operatorButton(ui_->Button5, Op::Equals);
    connect(ui_->Button6, &QPushButton::clicked, this, [this] {
        run([this] {
            tape_.clear();
            return Tape::After::Nothing;
        });
    });
    connect(ui_->Button7, &QPushButton::clicked, this, [this] {
        run([this] {
            tape_.handOver();
            return Tape::After::Close;
        });
    });
    // Only these two buttons are filtered, matching the two objects eventFilter() checks.
    ui_->Button6->installEventFilter(this);
    ui_->Button7->installEventFilter(this);
    l->setFocus();
}

THspMakina::~THspMakina() = default;

TapeEdit* THspMakina::liste() const {
    return ui_->Liste;
}

QStringList THspMakina::shownLines() const {
    // A throwaway Tape with the same locale reads the widget's lines, so callers get them as a
    // tape holds them, and tape_ and the caret stay untouched.
    Tape t(tape_.locale());
    t.setLines(ui_->Liste->lines(), 0);
    return t.lines();
}

void THspMakina::operatorButton(QPushButton* b, Op op) {
    connect(b, &QPushButton::clicked, this, [this, op] {
        run([this, op] {
            tape_.applyOperator(op);
            return Tape::After::Nothing;
        });
    });
}

void THspMakina::run(const std::function<Tape::After()>& op) {
    // The user may have edited the widget since the last operation, so tape_ is reloaded from it
    // before every operation, never the other way round.
    tape_.setLines(ui_->Liste->lines(), ui_->Liste->caretLine());
    Tape::After after = Tape::After::Nothing;
    try {
        after = op();
    } catch (const std::exception& e) {
        // a refused key changed nothing; an operation that could not be done dropped itself
        ui_->Liste->showLines(tape_.lines(), tape_.currentLine());
        ui_->Liste->setFocus();
        dialogs::showException(e);
        return;
    }
    ui_->Liste->showLines(tape_.lines(), tape_.currentLine());
    ui_->Liste->setFocus();
    // A refused key leaves the tape as it was and only beeps; Close shuts the dialog after the
    // handed-over tape is shown.
    if (after == Tape::After::Refused)
        dialogs::service().beep();
    if (after == Tape::After::Close)
        close();
}

bool THspMakina::eventFilter(QObject* o, QEvent* e) {
    // Alt+T and Alt+A act at once: a button's own accelerator would click it 100 ms later,
    // after the digits typed right behind it.
    if (e->type() == QEvent::Shortcut && (o == ui_->Button6 || o == ui_->Button7) &&
        !static_cast<QShortcutEvent*>(e)->isAmbiguous()) {
        static_cast<QPushButton*>(o)->click();
        // Consuming the shortcut keeps it from reaching the button, so the button's own delayed
        // click does not follow.
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void THspMakina::EkranKeyPress(QChar key) {
    if (key == QLatin1Char('\b')) {
        run([this] {
            tape_.backspace();
            return Tape::After::Nothing;
        });
        return;
    }
    run([this, key] { return tape_.key(key); });
}

void THspMakina::ListeKeyDown(int key) {
    if (key != Qt::Key_Insert)
        return;
    // insertThousands() reporting false counts as a refused key, which beeps.
    run([this] { return tape_.insertThousands() ? Tape::After::Nothing : Tape::After::Refused; });
}

void THspMakina::FormActivate() {
    // A remembered result of 0 leaves the tape as it is.
    if (rememberedResult() == 0)
        return;
    run([this] {
        tape_.showRemembered(rememberedResult());
        return Tape::After::Nothing;
    });
}

bool THspMakina::event(QEvent* e) {
    // This runs on every show and every activation, so the remembered result is offered whenever
    // the dialog comes to the front.
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show)
        FormActivate();
    return QDialog::event(e);
}

}  // namespace calc
