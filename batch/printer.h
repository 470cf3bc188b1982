#pragma once

#include <QString>

namespace batch {

/// The --printer choice of the print and labels commands: "--printer" (the default queue) or
/// "--printer=NAME".
struct PrinterChoice {
    bool wanted = false;
    QString queue;  ///< empty: the default queue
};

/// Reads "--printer" or "--printer=NAME" into the choice; false for any other word.
bool readPrinterArg(const QString& arg, PrinterChoice& choice);

/// Sends a PDF file to a CUPS queue (the default one when the choice names none), titled for
/// the queue's job list. Returns an empty text when the queue took the job (jobText then says
/// which), else the reason in Turkish: no such queue, no default queue, no print system
/// running, or the queue's refusal.
QString sendToPrinter(const QString& pdf, const PrinterChoice& choice, const QString& title,
                      QString* jobText = nullptr);

}  // namespace batch
