/*
 * Reads each user card's name, company, three phone columns and e-mail in Kod order into a
 * SimilarCards collector, then turns each pair it finds into a SimilarCardPair carrying both
 * cards' Isim and Firma, fetched by Kod with one reused statement.
 */
#include "interchange/similar.h"

#include "data/reservedrows.h"
#include "data/sqlite.h"
#include "interchange/duplicates.h"

namespace interchange {

QVector<SimilarCardPair> findSimilarCards(data::Connection& c) {
    SimilarCards similar;
    {
        // a UID is one card's within a file: the same UID can only meet a card from elsewhere,
        // so here the name, numbers and e-mails decide
        data::Statement st = c.prepare(
            QStringLiteral(
                "SELECT Kod, Isim, Firma, Telefon, EvTelefon, Fax, EMail FROM Mustfirmadata "
                "WHERE %1 ORDER BY Kod")
                .arg(data::userCardsSql()));
        // One CardKeys is reused across rows; every field is assigned on each step, so nothing
        // carries over from the previous card.
        CardKeys card;
        while (st.step()) {
            card.kod = int(st.int64(0));
            card.isim = st.text(1);
            card.firma = st.text(2);
            card.phones = {st.text(3), st.text(4), st.text(5)};
            card.mails = {st.text(6)};
            similar.add(card);
        }
    }
    QVector<SimilarCardPair> out;
    out.reserve(similar.pairs().size());
    data::Statement name =
        c.prepare(QStringLiteral("SELECT Isim, Firma FROM Mustfirmadata WHERE Kod = ?"));
    // When no row has the Kod, isim and firma keep their empty defaults.
    auto read = [&](int kod, QString& isim, QString& firma) {
        // The statement must be reset before it is rebound and stepped again for the next Kod.
        name.reset();
        name.bind(1, kod);
        if (name.step()) {
            isim = name.text(0);
            firma = name.text(1);
        }
    };
    for (const SimilarPair& p : similar.pairs()) {
        SimilarCardPair s;
        s.firstKod = p.first;
        s.secondKod = p.second;
        read(p.first, s.firstIsim, s.firstFirma);
        read(p.second, s.secondIsim, s.secondFirma);
        out.push_back(s);
    }
    return out;
}

}  // namespace interchange
