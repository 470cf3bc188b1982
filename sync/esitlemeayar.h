#pragma once

#include "sync/settings.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TEsitlemeAyar;
}

namespace cardsync {

/// "Eşitleme Ayarları": the address book's URL, the login, an optional certificate file and
/// the leave for plain http; "Dene" connects and says what it found, "Kaydet" writes
/// carddav.ini for its owner only.
class TEsitlemeAyar : public QDialog {
    Q_OBJECT
public:
    /// Shows the settings of the file at path (the user's carddav.ini unless another is named).
    explicit TEsitlemeAyar(QWidget* parent = nullptr, const QString& path = settingsPath());
    ~TEsitlemeAyar() override;

    void setSettings(const Settings& s);
    Settings settings() const;
    /// What "Dene" last said.
    QString result() const;

    void DeneClick();
    void KaydetClick();
    void CAFileSecClick();

private:
    std::unique_ptr<Ui::TEsitlemeAyar> ui;
    QString path_;
};

}  // namespace cardsync
