/*
 * Data-driven Qt Test cases for the card rules that need no window: packing three choices into one
 * Ay number, Turkish upper-casing and capitalisation while typing, the key filter, which controls
 * are enabled in each card state, the question and ordered steps of Esc and close, the panel
 * picked by a category letter, the mode tables, the firm messages and Turkish prefix matching.
 * Each *_data slot adds named rows, and its partner slot fetches one row at a time and compares
 * the rule's result with it.
 */
#include "card/cardrules.h"

#include <QTest>

using namespace card;

// The rule structs and the step vector are registered as metatypes so that QTest::addColumn and
// QFETCH can carry them as row values.
Q_DECLARE_METATYPE(card::KeyInput)
Q_DECLARE_METATYPE(card::KeyResult)
Q_DECLARE_METATYPE(card::ControlStates)
Q_DECLARE_METATYPE(card::GuardInput)
Q_DECLARE_METATYPE(std::vector<card::GuardStep>)
Q_DECLARE_METATYPE(card::Panel)

class TestCardRules : public QObject {
    Q_OBJECT
private slots:
    void ay_data();
    void ay();
    void ayPackRoundTrips();
    void upper_data();
    void upper();
    void typing_data();
    void typing();
    void keys_data();
    void keys();
    void states_data();
    void states();
    void guard_data();
    void guard();
    void panels_data();
    void panels();
    void modes();
    void firmMessages();
    void prefix_data();
    void prefix();
};

// The rows fix the packing. The units digit holds the first choice plus one, the tens digit the
// second plus one and the hundreds digit the third plus one. A digit of 0 or 1 gives choice 0. For
// example 323 unpacks as units 3 to g 2, tens 2 to p 1 and hundreds 3 to s 2.
void TestCardRules::ay_data() {
    QTest::addColumn<int>("ay");
    QTest::addColumn<int>("g");
    QTest::addColumn<int>("p");
    QTest::addColumn<int>("s");
    QTest::newRow("nothing stored") << 0 << 0 << 0 << 0;
    // A negative number unpacks to all zeros rather than to negative indexes.
    QTest::newRow("negative") << -5 << 0 << 0 << 0;
    QTest::newRow("three empty items") << 111 << 0 << 0 << 0;
    QTest::newRow("Erkek Aylık Sigortalı") << 222 << 1 << 1 << 1;
    QTest::newRow("Kadın Aylık Emekli") << 323 << 2 << 1 << 2;
    // 42 has no hundreds digit, so the third choice is 0, while units 2 gives g 1 and tens 4 gives
    // p 3.
    QTest::newRow("Günlük, no insurance digit") << 42 << 1 << 3 << 0;
    // Digit 9 points past each list, so each choice falls back to 0 instead of an index out of
    // range.
    QTest::newRow("digits past the lists") << 999 << 0 << 0 << 0;
}

void TestCardRules::ay() {
    QFETCH(int, ay);
    QFETCH(int, g);
    QFETCH(int, p);
    QFETCH(int, s);
    QCOMPARE(unpackAy(ay), (AyChoices{g, p, s}));
}

// Every combination inside the bounds used here, three by four by three, must come back unchanged
// from pack then unpack. The last two checks pin the packed form itself: a default AyChoices packs
// to 111, not to 0.
void TestCardRules::ayPackRoundTrips() {
    for (int g = 0; g < 3; ++g)
        for (int p = 0; p < 4; ++p)
            for (int s = 0; s < 3; ++s) QCOMPARE(unpackAy(packAy({g, p, s})), (AyChoices{g, p, s}));
    QCOMPARE(packAy({}), 111);
    QCOMPARE(packAy({2, 1, 2}), 323);
}

// The rows cover the pairs a plain toUpper gets wrong for Turkish, i to dotted İ and dotless ı to
// I, plus ASCII letters, letters already upper-case, and non-letters that must pass through
// unchanged.
void TestCardRules::upper_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    const char* pairs[][2] = {{"i", "İ"}, {"ı", "I"}, {"ğ", "Ğ"}, {"ş", "Ş"}, {"ç", "Ç"},
                              {"ö", "Ö"}, {"ü", "Ü"}, {"a", "A"}, {"z", "Z"}, {"I", "I"},
                              {"İ", "İ"}, {"5", "5"}, {"@", "@"}, {"'", "'"}};
    for (auto& p : pairs) QTest::newRow(p[0]) << QString::fromUtf8(p[0]) << QString::fromUtf8(p[1]);
}

void TestCardRules::upper() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    // Only the first character of each row is used, since turkishUpperChar takes a single QChar.
    QCOMPARE(QString(turkishUpperChar(in.at(0))), out);
}

// Types a text key by key through the rule, as a field would receive it.
static QString typeThrough(const QString& keys, const QString& start = {}) {
    QString t = start;
    // Each key is appended as capitalised returns it for the text typed so far, so the rule sees
    // the field as it stood before that key arrived.
    for (QChar c : keys) t += capitalised(t, c);
    return t;
}

// Each row gives the keys typed and the field text expected once every key has passed through
// capitalised: a capital at the start and after a blank or a full stop, and rows where the rule
// must hold back.
void TestCardRules::typing_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    QTest::newRow("name") << "ahmet yılmaz"
                          << "Ahmet Yılmaz";
    QTest::newRow("dotted i") << "istanbul"
                              << "İstanbul";
    QTest::newRow("dotless i") << "ışık"
                               << "Işık";
    QTest::newRow("after a full stop") << "a.b"
                                       << "A.B";
    // The word after an apostrophe and a blank stays small, so a suffix is written as typed.
    QTest::newRow("suffix after apostrophe") << "ahmet' in"
                                             << "Ahmet' in";
    // After the '@' the full stops raise no capital, so only the part before it is capitalised.
    QTest::newRow("e-mail") << "ali.veli@orvu.com.tr"
                            << "Ali.Veli@orvu.com.tr";
    // A text that begins with www is left small throughout, full stops included.
    QTest::newRow("web address") << "www.orvu.com"
                                 << "www.orvu.com";
    // A word starting with w stays small even after a blank.
    QTest::newRow("w stays small") << "ali wolf"
                                   << "Ali wolf";
    // Capitals the user types are kept, not lowered.
    QTest::newRow("capitals kept") << "ANKARA"
                                   << "ANKARA";
}

void TestCardRules::typing() {
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QCOMPARE(typeThrough(typed), field);
}

// Each row builds a KeyInput from the key, the kind of control in focus, the text already in it
// and whether the record is being edited, then sets any extra flag the case needs. The expected
// KeyResult pairs an action with the character handed on, or an empty QChar when nothing is handed
// on.
void TestCardRules::keys_data() {
    QTest::addColumn<KeyInput>("in");
    QTest::addColumn<KeyResult>("out");
    auto in = [](QChar c, Focus f, const QString& t, bool editing) {
        KeyInput k;
        k.c = c;
        k.focus = f;
        k.text = t;
        k.recordEditing = editing;
        return k;
    };
    // Enter and Esc are given as character codes 13 and 27.
    const QChar cr(13), esc(27);
    // Enter never reaches a memo as a line break. It moves the focus on.
    QTest::newRow("enter moves on")
        << in(cr, Focus::Memo, "a", true) << KeyResult{KeyAction::MoveOn, {}};
    KeyInput dropped = in(cr, Focus::Other, "", false);
    dropped.listDropped = true;
    // With a list dropped down, Enter is handed back unchanged so the list can take the choice.
    QTest::newRow("enter chooses in a dropped list") << dropped << KeyResult{KeyAction::Give, cr};
    QTest::newRow("esc guards") << in(esc, Focus::DataEdit, "", true)
                                << KeyResult{KeyAction::Guard, {}};
    // A blank typed after a blank in a memo becomes a line break, code 13. In an empty memo, or in
    // a one-line edit, the blank stays a blank.
    QTest::newRow("double space breaks a memo line")
        << in(' ', Focus::Memo, "Cad. ", true) << KeyResult{KeyAction::Give, cr};
    QTest::newRow("space in an empty memo")
        << in(' ', Focus::Memo, "", true) << KeyResult{KeyAction::Give, ' '};
    QTest::newRow("double space in an edit")
        << in(' ', Focus::DataEdit, "a ", true) << KeyResult{KeyAction::Give, ' '};
    // In browse, with recordEditing false, plus starts an add and minus a delete. The following
    // rows show when they are typed instead.
    QTest::newRow("plus adds") << in('+', Focus::DataEdit, "", false)
                               << KeyResult{KeyAction::Add, {}};
    QTest::newRow("plus in a memo")
        << in('+', Focus::Memo, "", true) << KeyResult{KeyAction::Give, '+'};
    // Clearing ekleEnabled stands for a change in progress, where plus is text and does not start
    // an add.
    KeyInput changing = in('+', Focus::DataEdit, "0212", true);
    changing.ekleEnabled = false;
    QTest::newRow("plus typed during a change") << changing << KeyResult{KeyAction::Give, '+'};
    // A number field takes plus as typed even while adding, so a phone number can begin with it.
    KeyInput number = in('+', Focus::DataEdit, "", true);
    number.numberField = true;
    QTest::newRow("plus in a number field while adding") << number << KeyResult{KeyAction::Give, '+'};
    QTest::newRow("minus deletes")
        << in('-', Focus::DataEdit, "", false) << KeyResult{KeyAction::Delete, {}};
    // With cikartEnabled cleared while editing, minus is typed into the field.
    KeyInput minus = in('-', Focus::DataEdit, "", true);
    minus.cikartEnabled = false;
    QTest::newRow("minus typed while editing") << minus << KeyResult{KeyAction::Give, '-'};
    // In browse, letters are dropped, so a field that is not being edited takes nothing.
    QTest::newRow("browse discards letters")
        << in('a', Focus::DataEdit, "", false) << KeyResult{KeyAction::Discard, {}};
    // The first letter of an empty edit is raised, with i becoming the dotted İ.
    QTest::newRow("first letter capital")
        << in(u'i', Focus::DataEdit, "", true) << KeyResult{KeyAction::Give, QChar(u'İ')};
    QTest::newRow("memo capitalises too")
        << in('a', Focus::Memo, "x ", true) << KeyResult{KeyAction::Give, 'A'};
    // Focus::Other takes letters as typed, without capitalisation.
    QTest::newRow("a list takes letters as typed")
        << in('a', Focus::Other, "", true) << KeyResult{KeyAction::Give, 'a'};
}

void TestCardRules::keys() {
    QFETCH(KeyInput, in);
    QFETCH(KeyResult, out);
    const KeyResult r = keyFilter(in);
    // The action and the character must both match. For actions that hand nothing on, the expected
    // character is an empty QChar.
    QCOMPARE(int(r.action), int(out.action));
    QCOMPARE(r.c, out.c);
}

// Each row gives a card state, whether the view has cards, and the ControlStates that cs builds in
// its argument order: ekle, kayitFront, degis, cikart, yazdir, navLists, pickLists,
// fieldsEditable, choicesEnabled.
void TestCardRules::states_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("hasCards");
    QTest::addColumn<ControlStates>("expected");
    auto cs = [](bool ekle, bool kayit, bool degis, bool cikart, bool yazdir, bool nav, bool pick,
                 bool edit, bool choices) {
        ControlStates s;
        s.ekle = ekle;
        s.kayitFront = kayit;
        s.degis = degis;
        s.cikart = cikart;
        s.yazdir = yazdir;
        s.navLists = nav;
        s.pickLists = pick;
        s.fieldsEditable = edit;
        s.choicesEnabled = choices;
        return s;
    };
    QTest::newRow("browse") << int(CardState::Browse) << true
                            << cs(true, false, true, true, true, true, false, false, false);
    // An empty view leaves only ekle on in browse, since there is no card to change, delete, print
    // or walk through.
    QTest::newRow("browse, empty table")
        << int(CardState::Browse) << false
        << cs(true, false, false, false, false, false, false, false, false);
    // Adding looks the same with or without cards: fields, pick lists and choices are open, while
    // navigation and printing are off.
    QTest::newRow("adding") << int(CardState::Adding) << true
                            << cs(true, true, false, false, false, false, true, true, true);
    QTest::newRow("adding into an empty table")
        << int(CardState::Adding) << false
        << cs(true, true, false, false, false, false, true, true, true);
    // Changing keeps degis enabled, as it saves the change, and turns ekle, cikart, printing and
    // navigation off.
    QTest::newRow("changing") << int(CardState::Changing) << true
                              << cs(false, false, true, false, false, false, true, true, true);
}

void TestCardRules::states() {
    QFETCH(int, state);
    QFETCH(bool, hasCards);
    QFETCH(ControlStates, expected);
    // The structs are compared with operator==, so a failing row reports only that they differ,
    // not which flag.
    QVERIFY(controlStates(CardState(state), hasCards) == expected);
}

// Each row gives the situation at Esc or close, whether guardAsks should put the unsaved-data
// question, and the exact ordered steps guardSteps must return for the scripted answer.
void TestCardRules::guard_data() {
    using S = GuardStep;
    QTest::addColumn<GuardInput>("in");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<std::vector<GuardStep>>("steps");
    auto gi = [](bool list, CardState s, bool yes, bool closing, bool saved) {
        GuardInput g;
        g.listDropped = list;
        g.state = s;
        g.answerYes = yes;
        g.closing = closing;
        g.filterSaved = saved;
        return g;
    };
    // With a list dropped down, Esc belongs to the list: there is no question, and the only step
    // hands the key back.
    QTest::newRow("esc on a dropped list leaves the filter alone")
        << gi(true, CardState::Browse, false, false, true) << false
        << std::vector<S>{S::HandBackKey};
    // Esc in browse closes the window. With filterSaved false there is no filter to restore, so
    // RestoreFilter is left out.
    QTest::newRow("esc in browse before any add closes, filter untouched")
        << gi(false, CardState::Browse, false, false, false) << false
        << std::vector<S>{S::CloseWindow, S::EkleToFront, S::ResetTag};
    // When the window is already closing there is no CloseWindow step, and the filter saved by an
    // earlier add is restored.
    QTest::newRow("closing in browse after an add")
        << gi(false, CardState::Browse, false, true, true) << false
        << std::vector<S>{S::EkleToFront, S::ResetTag, S::RestoreFilter};
    // Adding and changing always ask. Yes first undoes the card with DropNewCard or CancelChange,
    // then ends editing and applies the button rule, then runs the same three tail steps as
    // browse.
    QTest::newRow("esc while adding, yes drops the card and stays open")
        << gi(false, CardState::Adding, true, false, true) << true
        << std::vector<S>{S::DropNewCard, S::EndEditing, S::ButtonRule,
                          S::EkleToFront, S::ResetTag,   S::RestoreFilter};
    // No while adding gives no steps at all, so typing goes on. No while a change is being closed
    // gives KeepOpen, which refuses the close.
    QTest::newRow("esc while adding, no changes nothing")
        << gi(false, CardState::Adding, false, false, true) << true << std::vector<S>{};
    QTest::newRow("closing while changing, no keeps the window")
        << gi(false, CardState::Changing, false, true, true) << true << std::vector<S>{S::KeepOpen};
    QTest::newRow("closing while changing, yes cancels")
        << gi(false, CardState::Changing, true, true, true) << true
        << std::vector<S>{S::CancelChange, S::EndEditing, S::ButtonRule,
                          S::EkleToFront,  S::ResetTag,   S::RestoreFilter};
}

void TestCardRules::guard() {
    QFETCH(GuardInput, in);
    QFETCH(bool, asks);
    QFETCH(std::vector<GuardStep>, steps);
    QCOMPARE(guardAsks(in), asks);
    QVERIFY(guardSteps(in) == steps);
}

void TestCardRules::panels_data() {
    QTest::addColumn<QString>("mf");
    QTest::addColumn<Panel>("panel");
    QTest::newRow("empty") << "" << Panel::Musteri;
    QTest::newRow("B") << "B" << Panel::Musteri;
    QTest::newRow("M") << "M" << Panel::Musteri;
    QTest::newRow("F") << "F" << Panel::Firma;
    QTest::newRow("I") << "I" << Panel::Firma;
    QTest::newRow("G") << "G" << Panel::Personel;
    QTest::newRow("P") << "P" << Panel::Personel;
    QTest::newRow("S") << "S" << Panel::Personel;
    QTest::newRow("A") << "A" << Panel::None;
    QTest::newRow("K") << "K" << Panel::None;
}

void TestCardRules::panels() {
    QFETCH(QString, mf);
    QFETCH(Panel, panel);
    QCOMPARE(panelFor(mf), panel);
}

void TestCardRules::modes() {
    // defaultCategory takes the mode and then the start action: mode 2 gives F, but with action 2
    // it gives I.
    QCOMPARE(defaultCategory(0, 0), QString("M"));
    QCOMPARE(defaultCategory(2, 0), QString("F"));
    QCOMPARE(defaultCategory(2, 2), QString("I"));
    QCOMPARE(defaultCategory(3, 0), QString("P"));
    QCOMPARE(defaultCategory(4, 0), QString("G"));
    // Mode 5 has no default category and no caption. modeFilter(2) must match the exact SQL text,
    // spacing included.
    QCOMPARE(defaultCategory(5, 0), QString());
    QCOMPARE(modeFilter(2), QString("MF='F'Or MF='I'"));
    QCOMPARE(modeCaption(5), QString());
}

void TestCardRules::firmMessages() {
    // firmMessage picks its text by category letter. B gives the bank text, K gives the
    // cash-account text with the second argument placed in it as the number to call, and any other
    // letter gives an empty string.
    QCOMPARE(firmMessage("B", "x"),
             QString("Bu bir banka, onun için gelemiyor.\rBanka Tanım' a gitmelisiniz."));
    QCOMPARE(firmMessage("K", "0 212 000 00 00"),
             QString("Kasa hesabına ulaştınız. 0 212 000 00 00' ü arayın!"));
    QCOMPARE(firmMessage("Y", "x"), QString());
    QCOMPARE(firmCaption(1), QString("Müşteri tanımdasınız. "));
    QCOMPARE(firmCaption(0), QString());
}

void TestCardRules::prefix_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("found");
    QTest::newRow("i finds İ") << "İsmail"
                               << "i" << true;
    QTest::newRow("ı finds I") << "Işık"
                               << "ı" << true;
    QTest::newRow("i does not find I") << "Işık"
                                       << "i" << false;
    QTest::newRow("I does not find İ") << "İsmail"
                                       << "I" << false;
    QTest::newRow("case ignored") << "ahmet"
                                  << "AHM" << true;
    QTest::newRow("empty prefix") << "x"
                                  << "" << true;
}

void TestCardRules::prefix() {
    QFETCH(QString, text);
    QFETCH(QString, prefix);
    QFETCH(bool, found);
    QCOMPARE(beginsWithTurkish(text, prefix), found);
}

// QTEST_GUILESS_MAIN runs the class with a QCoreApplication, which is enough because no test here
// creates a widget.
QTEST_GUILESS_MAIN(TestCardRules)
#include "test_cardrules.moc"
