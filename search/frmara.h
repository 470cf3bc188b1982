#pragma once

#include <QDialog>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;
class TDMKuvPro;

namespace controls {
class DBEdit;
}

namespace search {

class ModemLink;

/// The number picker and dialer: lists the numbers of a card, composes the dial string with
/// the settings in use and dials it through the modem (ComPort set) or hands it to the
/// desktop's telephone program as a tel: link (no modem port).
class TFrmAra : public QDialog {
    Q_OBJECT
public:
    static constexpr int shortHeight = 141;
    static constexpr int tallHeight = 191;

    explicit TFrmAra(TDMKuvPro* dm, QWidget* parent = nullptr);
    ~TFrmAra() override;

    /// The card whose numbers are listed (its Kod); 0 for the card the contact cursor is on.
    void setKod(int kod) { kod_ = kod; }
    /// How long "Çevir" waits for the modem's answer (Timer1).
    void setDialTimeout(int ms);
    /// The dial string of the last "Çevir".
    QString lastDialString() const { return lastDial_; }
    ModemLink* modem() const { return modem_; }

    void FormActivate();
    void TelefonChange();
    void DBEdit3Change();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void Timer1Timer();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void setTall(bool tall);
    void fitSize();
    void showExtension();
    void showTransfer();
    QString setting(const char* field) const;
    void setInputColour(QWidget* w, bool focused);
    void handOff(const QString& number);

    TDMKuvPro* dm_;
    int kod_ = 0;
    bool tall_ = false;
    QString lastDial_;
    QLabel* Label1;
    QComboBox* Telefon;
    QLabel* Label6;
    QLineEdit* Edit1;
    QFrame* Bevel52;
    QLabel* Label7;
    QLineEdit* Edit2;
    QFrame* Bevel5;
    QLabel* Label3;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton2;
    QToolButton* SpeedButton3;
    QLabel* Label2;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label8;
    controls::DBEdit* DBEdit1;
    controls::DBEdit* DBEdit2;
    controls::DBEdit* DBEdit3;
    QTimer* Timer1;
    ModemLink* modem_;
};

}  // namespace search
