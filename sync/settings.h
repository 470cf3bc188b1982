#pragma once

// The namespace is cardsync: "sync" is taken by the C library's sync().

#include <QByteArray>
#include <QString>

namespace cardsync {

/// The address book on a CardDAV server that the cards are kept equal with.
struct Settings {
    QString url;     ///< URL: the address-book collection ("https://sunucu/dav/ayse/rehber/")
    QString user;    ///< User
    QString pass;    ///< Pass
    QString caFile;  ///< CAFile: certificates to trust beside the system's ones
    bool insecure = false;  ///< Insecure=yes: plain http to a server on another machine
};

/// The settings file: $XDG_CONFIG_HOME/tizgen/carddav.ini (~/.config/tizgen/carddav.ini).
QString settingsPath();

/// Reads "Key=Value" lines (keys in any letter case; "[section]", ";" and "#" lines skipped;
/// blanks around a value and double quotes around it dropped). Unknown keys are ignored.
Settings parseSettings(const QByteArray& bytes);
/// The file's text for the settings.
QByteArray settingsText(const Settings& s);

/// What reading the settings file gave: the settings, or the text of a refusal.
struct SettingsRead {
    Settings settings;
    bool exists = false;
    QString refusal;  ///< empty when the file could be used (or is not there)
};

/// Reads the settings file. A file that others may read or change is refused, since the
/// password stands in it as plain text. A missing file gives empty settings.
SettingsRead readSettings(const QString& path);
/// Writes the settings file readable by its owner only (its folder too), whole or not at all.
/// Returns an empty text, or what went wrong.
QString writeSettings(const QString& path, const Settings& s);

/// The first reason the settings cannot be used, in Turkish, or an empty text: a URL, user
/// and password are needed; https always, plain http only to a server on this machine
/// (localhost, 127.0.0.0/8, ::1) or with Insecure=yes.
QString settingsProblem(const Settings& s);
/// True when the settings send the password and the cards without encryption.
bool unencrypted(const Settings& s);

}  // namespace cardsync
