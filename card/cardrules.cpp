/*
 * The card window's rules as plain functions over values: packing the three choice lists into one
 * Ay number and back, Turkish capitals for typed characters, the key filter that decides what each
 * typed character does, the table of control states per window state, the ordered steps of the
 * discard guard, and each mode's caption, filter and default category. The window fills a KeyInput
 * or GuardInput from its controls, calls these, and applies the answer; nothing here touches a
 * cursor or a widget. The only shared state is the static category list.
 */
#include "card/cardrules.h"

#include "data/collation.h"
#include "data/reservedrows.h"

namespace card {

// Each position is shifted up by one, so an empty item is stored as digit 1, not 0. For example,
// gender 2 (Kadın), period 1 (Aylık) and insurance 0 give 3 + 20 + 100 = 123.
int packAy(const AyChoices& c) {
    return (c.gender + 1) + 10 * (c.period + 1) + 100 * (c.insurance + 1);
}

AyChoices unpackAy(int ay) {
    AyChoices c;
    // A stored 0 or a negative value gives the default-constructed choices, all three 0.
    if (ay < 1)
        return c;
    // pos turns a stored digit back into a list position. Digit 0 gives -1, and a digit past the
    // list gives a position at or above items; both count as position 0.
    const auto pos = [](int digit, int items) {
        const int p = digit - 1;
        return p >= 0 && p < items ? p : 0;
    };
    // Units and tens are read from ay % 100, so the hundreds never leak into them. Trace of 123:
    // gender pos(3,3) = 2, period pos(2,4) = 1, insurance pos(1,3) = 0. Trace of 1234: gender
    // pos(4,3) falls outside and gives 0, and insurance pos(12,3) also gives 0.
    c.gender = pos((ay % 100) % 10, 3);
    c.period = pos((ay % 100) / 10, 4);
    c.insurance = pos(ay / 100, 3);
    return c;
}

// QString::toUpper does not follow a locale and would turn 'i' into 'I', so the dotted and dotless
// i are mapped by hand before it.
QChar turkishUpperChar(QChar c) {
    if (c == QChar(u'i'))
        return QChar(u'İ');
    if (c == QChar(u'ı'))
        return QChar(u'I');
    if (c.isLower()) {
        const QString up = QString(c).toUpper();
        // A letter whose capital takes more than one character ('ß' becomes "SS") keeps its lower
        // form, because one QChar cannot hold the capital.
        return up.size() == 1 ? up.at(0) : c;
    }
    return c;
}

QChar capitalised(const QString& t, QChar c) {
    // An e-mail or web address in the text, or a typed 'w', is never capitalised, whatever comes
    // before it.
    if (t.contains(QLatin1Char('@')) || t.contains(QLatin1String("www")) || c == QLatin1Char('w'))
        return c;
    // Empty text is the start of the field, so the capital is given. Otherwise the last character
    // must be a space or a full stop, or c passes unchanged.
    if (!t.isEmpty()) {
        const QChar last = t.at(t.size() - 1);
        if (last != QLatin1Char(' ') && last != QLatin1Char('.'))
            return c;
        // An apostrophe before the separator keeps the letter small: for t = "Tizgen' " and c =
        // 'e', the character before the space is '\'', so 'e' is returned.
        if (t.size() > 2 && t.at(t.size() - 2) == QLatin1Char('\''))
            return c;
    }
    return turkishUpperChar(c);
}

KeyResult keyFilter(const KeyInput& in) {
    const QChar c = in.c;
    // Enter is handed to a dropped-down list so that the list takes it. Otherwise it moves the
    // focus on and never breaks a memo line.
    if (c == QChar(13))
        return in.listDropped ? KeyResult{KeyAction::Give, c} : KeyResult{KeyAction::MoveOn, {}};
    // Esc always goes to the discard guard, in every state and every control.
    if (c == QChar(27))
        return {KeyAction::Guard, {}};
    if (c == QLatin1Char(' ')) {
        // A second space at the end of a memo becomes a line break: typing a space after "Ankara "
        // gives '\r'. A space is passed before the browsing test below, so it reaches the control
        // even while the card is not being edited.
        if (in.focus == Focus::Memo && in.text.endsWith(QLatin1Char(' ')))
            return {KeyAction::Give, QChar(13)};
        return {KeyAction::Give, c};
    }
    // "+" adds and saves, but in a memo and in a number field it is written: "+90 216 ..."
    // typed into Fax must not save half a card
    if (c == QLatin1Char('+')) {
        if (in.focus == Focus::Memo || in.numberField || !in.ekleEnabled)
            return {KeyAction::Give, c};
        return {KeyAction::Add, {}};
    }
    if (c == QLatin1Char('-'))
        return in.cikartEnabled ? KeyResult{KeyAction::Delete, {}} : KeyResult{KeyAction::Give, c};
    // Every other character is dropped while the cursor is neither editing nor serving a dropped
    // list. Space, Enter, Esc, '+' and '-' were settled above, so this rule does not reach them.
    if (!in.recordEditing && !in.listDropped)
        return {KeyAction::Discard, {}};
    // Only data fields and memos get a capital at the start of a word; other controls receive the
    // key as typed.
    if (in.focus == Focus::Memo || in.focus == Focus::DataEdit)
        return {KeyAction::Give, capitalised(in.text, c)};
    return {KeyAction::Give, c};
}

bool ControlStates::operator==(const ControlStates& o) const {
    return ekle == o.ekle && kayitFront == o.kayitFront && degis == o.degis && cikart == o.cikart &&
           yazdir == o.yazdir && navLists == o.navLists && pickLists == o.pickLists &&
           fieldsEditable == o.fieldsEditable && choicesEnabled == o.choicesEnabled;
}

// Browse enables Değiş, Çıkart, Yazdır and the navigation lists only when the view has cards.
// Adding keeps Ekle enabled, because it saves the new card, and shows its "Kayıt" face. Changing
// disables Ekle, so only Değiş saves. Every flag not set here keeps the struct's default.
ControlStates controlStates(CardState s, bool hasCards) {
    ControlStates r;
    switch (s) {
        case CardState::Browse:
            r.ekle = true;
            r.degis = r.cikart = r.yazdir = r.navLists = hasCards;
            break;
        case CardState::Adding:
            r.ekle = true;
            r.kayitFront = true;
            r.pickLists = r.fieldsEditable = r.choicesEnabled = true;
            break;
        case CardState::Changing:
            r.ekle = false;
            r.degis = true;
            r.pickLists = r.fieldsEditable = r.choicesEnabled = true;
            break;
    }
    return r;
}

bool guardAsks(const GuardInput& in) {
    // The question is asked only during an add or a change, and never while a list is dropped,
    // because Esc then only closes the list.
    return !in.listDropped && in.state != CardState::Browse;
}

std::vector<GuardStep> guardSteps(const GuardInput& in) {
    using S = GuardStep;
    if (in.listDropped)
        return {S::HandBackKey};
    std::vector<S> steps;
    if (in.state != CardState::Browse) {
        // "No" leaves the pending card as it is. When the window is closing it also gives
        // KeepOpen, so the close is abandoned; from Esc nothing happens at all.
        if (!in.answerYes)
            return in.closing ? std::vector<S>{S::KeepOpen} : std::vector<S>{};
        steps.push_back(in.state == CardState::Adding ? S::DropNewCard : S::CancelChange);
        steps.push_back(S::EndEditing);
        steps.push_back(S::ButtonRule);
    } else if (!in.closing) {
        // Esc while browsing closes the window; a close already under way needs no CloseWindow
        // step.
        steps.push_back(S::CloseWindow);
    }
    // These steps are reached on every path except a dropped list and a "No" answer.
    steps.push_back(S::EkleToFront);
    steps.push_back(S::ResetTag);
    if (in.filterSaved)
        steps.push_back(S::RestoreFilter);
    return steps;
}

Panel panelFor(const QString& mf) {
    // Codes are compared trimmed and upper-cased: " b" and "B" both give Musteri, an empty code
    // gives Musteri too, and a code such as "A" shows no panel.
    const QString m = mf.trimmed().toUpper();
    if (m.isEmpty() || m == QLatin1String("B") || m == QLatin1String("M"))
        return Panel::Musteri;
    if (m == QLatin1String("F") || m == QLatin1String("I"))
        return Panel::Firma;
    if (m == QLatin1String("G") || m == QLatin1String("P") || m == QLatin1String("S"))
        return Panel::Personel;
    return Panel::None;
}

QString modeCaption(int mode) {
    switch (mode) {
        case 0:
            return QString::fromUtf8("Adres ve Telefon Tizgeni");
        case 1:
            return QString::fromUtf8("Müşteri Tanım");
        case 2:
            return QString::fromUtf8("Firma Tanım");
        case 3:
            return QString::fromUtf8("Personel Tanım");
        case 4:
            return QString::fromUtf8("Gelir Tanım");
        default:
            return QString();
    }
}

QString modeFilter(int mode) {
    switch (mode) {
        // Mode 0 leaves out only the reserved rows; modes 1 to 4 filter by category. Any other
        // mode returns an empty string, which the window reads as "leave the filter alone".
        case 0:
            return data::notReservedFilter();
        case 1:
            return QStringLiteral("MF='M'");
        case 2:
            return QStringLiteral("MF='F'Or MF='I'");
        case 3:
            return QStringLiteral("MF='P'");
        case 4:
            return QStringLiteral("MF='G'");
        default:
            return QString();
    }
}

QString exportFilter(int mode) {
    // Mode 1 gives "(MF='M') And " followed by the reserved-row filter. For mode 0 the
    // reserved-row filter stands on both sides.
    return QStringLiteral("(%1) And %2").arg(modeFilter(mode), data::notReservedFilter());
}

QString defaultCategory(int mode, int startAction) {
    switch (mode) {
        case 0:
        case 1:
            return QStringLiteral("M");
        case 2:
            // Mode 2 gives "I" only for start action 2 and "F" for any other start action; modes 0
            // and 1 share "M".
            return startAction == 2 ? QStringLiteral("I") : QStringLiteral("F");
        case 3:
            return QStringLiteral("P");
        case 4:
            return QStringLiteral("G");
        default:
            return QString();
    }
}

QString firmMessage(const QString& mf, const QString& phone) {
    const QString cr(QChar(13));
    // The code is trimmed and upper-cased as in panelFor. E, H and K build the text around the
    // given support phone, and any code not listed gives an empty message.
    const QString m = mf.trimmed().toUpper();
    if (m == QLatin1String("A"))
        return QString::fromUtf8("Bu bir arkadaş, onun için gelemiyor.") + cr +
               QString::fromUtf8("Tizgen' e gitmelisiniz.");
    if (m == QLatin1String("B"))
        return QString::fromUtf8("Bu bir banka, onun için gelemiyor.") + cr +
               QString::fromUtf8("Banka Tanım' a gitmelisiniz.");
    if (m == QLatin1String("M"))
        return QString::fromUtf8("Bu bir müşteri, onun için gelemiyor.") + cr +
               QString::fromUtf8("Müşteri Tanım' a gitmelisiniz.");
    if (m == QLatin1String("P"))
        return QString::fromUtf8("Bu bir personel, onun için gelemiyor.") + cr +
               QString::fromUtf8("Personel Tanım' a gitmelisiniz.");
    if (m == QLatin1String("S"))
        return QString::fromUtf8("Bu bir masraf ismi, onun için gelemiyor.") + cr +
               QString::fromUtf8("Masraf Tanım' a gitmelisiniz.");
    if (m == QLatin1String("E"))
        return QString::fromUtf8("Bir hesabın boş kalması lâzım. ") + phone +
               QString::fromUtf8("' ü arayın!");
    if (m == QLatin1String("H"))
        return QString::fromUtf8("Hata var, hemen ") + phone + QString::fromUtf8("' ü arayın!");
    if (m == QLatin1String("K"))
        return QString::fromUtf8("Kasa hesabına ulaştınız. ") + phone +
               QString::fromUtf8("' ü arayın!");
    return QString();
}

QString firmCaption(int mode) {
    switch (mode) {
        case 1:
            return QString::fromUtf8("Müşteri tanımdasınız. ");
        case 2:
            return QString::fromUtf8("Firma tanımdasınız. ");
        case 3:
            return QString::fromUtf8("Personel tanımdasınız. ");
        case 4:
            return QString::fromUtf8("Gelir tanımdasınız. ");
        default:
            return QString();
    }
}

bool beginsWithTurkish(const QString& text, const QString& prefix) {
    // Both sides are lowered by data::turkishLower and then compared as prefixes, so an empty
    // prefix matches any text.
    return data::turkishLower(text).startsWith(data::turkishLower(prefix));
}

const std::vector<Category>& categories() {
    // A function-local static, built on the first call and shared afterwards. Its order is the row
    // order of the Kategor list, and the window maps a row number straight to an entry.
    static const std::vector<Category> list = {
        {QString::fromUtf8("Akraba"), QStringLiteral("A")},
        {QString::fromUtf8("Bankalar"), QStringLiteral("B")},
        {QString::fromUtf8("Firmalar"), QStringLiteral("F")},
        {QString::fromUtf8("Gelirler"), QStringLiteral("G")},
        {QString::fromUtf8("Müşteri"), QStringLiteral("M")},
        {QString::fromUtf8("Personel"), QStringLiteral("P")},
        {QString::fromUtf8("maSraf"), QStringLiteral("S")},
    };
    return list;
}

QChar categoryCode(QChar c) {
    // Each code is a single capital letter: 'm' becomes 'M', which is found. 'i' becomes 'İ',
    // which is no code, so a null QChar is returned.
    const QChar up = turkishUpperChar(c);
    for (const Category& cat : categories())
        if (cat.code.at(0) == up)
            return up;
    return QChar();
}

}  // namespace card
