// The start-up window of the program in a process of its own, for the uninstall tests: the
// questions are answered from TIZGEN_TEST_ANSWER, in order ("Ok,Yes,No": "Ok", "Yes", anything else
// for No; a question without an answer there gets its default button), every message
// shown is written to standard output as "MESSAGE caption|text", and "CONTINUED" is written
// when the start goes on after the creation handler.
#include "app/bekle.h"
#include "tests/support/scripted.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    testsupport::ScriptedDialogs dialogs;
    for (const QByteArray& a : qgetenv("TIZGEN_TEST_ANSWER").split(','))
        dialogs.answers << (a == "Yes" ? dialogs::Yes : a == "Ok" ? dialogs::Ok : dialogs::No);
    dialogs.onMessage = [](const dialogs::Message& m) {
        std::printf("MESSAGE %s|%s\n", m.caption.toUtf8().constData(), m.text.toUtf8().constData());
        std::fflush(stdout);
    };
    auto* bekle = new TBekle;
    std::printf("CONTINUED\n");
    delete bekle;
    return 0;
}
