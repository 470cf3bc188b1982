/*
 * Seeds card and print-form rows through the data module's cursors, runs outside programs with a
 * one-minute wait, and turns pdftotext's bounding-box output into word records that tests search
 * by text and page. addCard and addForm append a row and post it. setItem instead locates an
 * existing form by Isim and edits it, so a form must be added before its items are changed.
 * pdfWords reports positions in points, and pt converts report pixels to points so the two can be
 * compared.
 */
#pragma once

// A small address book for printing tests: persons and institutions, cards with and without
// numbers, a category that holds a quote, and print forms beside the seeded ones.

#include "data/cursor.h"
#include "data/datamodule.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <QVector>

namespace printfixture {

// Decodes the UTF-8 bytes of a source literal so Turkish letters reach the QString intact.
inline QString u(const char* s) {
    return QString::fromUtf8(s);
}

/// Adds a card; returns its Kod.
inline int addCard(TDMKuvPro& dm, const QVariantMap& values) {
    // Opens the card table on first use. The Kod returned is read back from the cursor after post,
    // and callers keep it to find the card again.
    data::Cursor& c = *dm.MustFirmaTanTbl;
    if (!c.isOpen())
        c.open();
    c.append();
    // Fields not named in values are left as append gives them.
    for (auto it = values.begin(); it != values.end(); ++it) c.setValue(it.key(), it.value());
    c.post();
    return c.value(QStringLiteral("Kod")).toInt();
}

/// Adds a print form row with 18 item strings (missing ones: "Öğe n;0;0;0;0;Arial;8").
inline void addForm(TDMKuvPro& dm, const QString& name, const QMap<int, QString>& items) {
    data::Cursor& f = *dm.FormT;
    if (!f.isOpen())
        f.open();
    f.append();
    f.setValue(QStringLiteral("Isim"), name);
    // Every column from Str1 to Str18 is written, so the row is complete even when items is empty
    // or sparse.
    for (int n = 1; n <= 18; ++n)
        f.setValue(QStringLiteral("Str%1").arg(n),
                   items.value(n, QStringLiteral("Öğe %1;0;0;0;0;Arial;8").arg(n)));
    f.post();
}

/// Sets one item string of a print form.
inline void setItem(TDMKuvPro& dm, const QString& form, int n, const QString& s) {
    data::Cursor& f = *dm.FormT;
    if (!f.isOpen())
        f.open();
    // A missing form stops the whole test process rather than editing whatever row the cursor is
    // on.
    if (!f.locate(QStringLiteral("Isim"), form))
        qFatal("no form");
    f.edit();
    f.setValue(QStringLiteral("Str%1").arg(n), s);
    f.post();
}

// Kod values of the five fixture cards; each stays 0 until addCards fills it.
struct Kods {
    int person = 0, institution = 0, noNumber = 0, quote = 0, bank2 = 0;
};

/// The fixture cards.
inline Kods addCards(TDMKuvPro& dm) {
    Kods k;
    // The person card has CRLF breaks inside the home address and phone values, and a home address
    // kept apart from the work one.
    k.person = addCard(dm, {{"Isim", u("Ahmet Yılmaz")},
                            {"Hitap", u("Sayın")},
                            {"Kariyer", u("Dr.")},
                            {"Firma", u("Yılmaz Ticaret")},
                            {"MF", u("A")},
                            {"KisiKurum", false},
                            {"Adres", u("Sanayi Sok. 3")},
                            {"Ili", u("Ankara")},
                            {"EvAdres", u("Bağdat Cad.\r\nNo 12")},
                            {"EvSemt", u("Suadiye")},
                            {"EvPostaKodu", 34740},
                            {"EvIlce", u("Kadıköy")},
                            {"EvIl", u("İstanbul")},
                            {"Telefon", u("0212 555 11 22\r\n0532 111 22 33")},
                            {"EvTelefon", u("0216 333 44 55")}});
    // The institution has KisiKurum true, an empty Isim and Semt, a zero PostaKodu, and a work
    // city that differs from its home city.
    k.institution = addCard(dm, {{"Isim", QString()},
                                 {"Kariyer", u("Genel Müdür")},
                                 {"Firma", u("Çağ Bankası A.Ş.")},
                                 {"MF", u("B")},
                                 {"KisiKurum", true},
                                 {"Adres", u("Atatürk Cad.\r\nNo 5")},
                                 {"Semt", QString()},
                                 {"PostaKodu", 0},
                                 {"Ilce", u("Kadıköy")},
                                 {"Ili", u("İzmir")},
                                 {"EvIl", u("Bursa")},
                                 {"Telefon", u("0232 444 55 66")}});
    // No phone, fax or other number field is given for this card.
    k.noNumber =
        addCard(dm, {{"Isim", u("Şükrü Numarasız")}, {"Firma", u("Sessiz Ltd.")}, {"MF", u("A")}});
    // Its MF is a single apostrophe.
    k.quote = addCard(dm, {{"Isim", u("Tırnak Öztürk")}, {"MF", u("'")}, {"Fax", u("0312 999")}});
    // A second institution whose Isim and Firma are the same text.
    k.bank2 = addCard(dm, {{"Isim", u("Öz Bankası")},
                           {"Firma", u("Öz Bankası")},
                           {"MF", u("B")},
                           {"KisiKurum", true},
                           {"Fax", u("0212 000 00 00")}});
    return k;
}

/// A word of a PDF as pdftotext -bbox gives it (points, page 1-based).
struct PdfWord {
    int page = 0;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    QString text;
};

/// What a run of the batch tool gave: its exit status (-1 when it crashed) and its output.
struct BatchRun {
    int rc = -1;
    QString out, err;
};

inline BatchRun runBatch(const QString& program, const QStringList& args,
                         const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(60000);
    BatchRun r;
    // rc is the exit code only for a normal exit; a crash gives -1.
    r.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Like runBatch, but it inherits the environment and keeps only standard output. Exit status and
// errors are dropped, so a program that cannot start yields an empty string.
inline QString runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QVector<PdfWord> pdfWords(const QString& pdf) {
    const QString out =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // Matches one word element per output line. It is static so the pattern is compiled once.
    static const QRegularExpression wordRe(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QVector<PdfWord> words;
    int page = 0;
    // Each line containing "<page " raises the counter before that page's words, so the first
    // page's words get page 1.
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("<page ")))
            ++page;
        const auto m = wordRe.match(line);
        if (!m.hasMatch())
            continue;
        PdfWord w;
        w.page = page;
        w.xMin = m.captured(1).toDouble();
        w.yMin = m.captured(2).toDouble();
        w.xMax = m.captured(3).toDouble();
        w.yMax = m.captured(4).toDouble();
        w.text = m.captured(5);
        // Turns the XML entities in the word text back into plain characters.
        w.text.replace(QLatin1String("&amp;"), QLatin1String("&"))
            .replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&apos;"), QLatin1String("'"));
        words.push_back(w);
    }
    return words;
}

// page 0 means any page. A word matches only when its whole text is equal, case included.
inline QVector<PdfWord> find(const QVector<PdfWord>& words, const QString& text, int page = 0) {
    QVector<PdfWord> out;
    for (const PdfWord& w : words)
        if (w.text == text && (page == 0 || w.page == page))
            out.push_back(w);
    return out;
}

/// Report pixels to PDF points.
inline double pt(double px) {
    // Converts at 96 pixels per inch to 72 points per inch: 96 px gives 72 pt, and 10 px gives 7.5
    // pt.
    return px * 72.0 / 96.0;
}

}  // namespace printfixture
