/*
 * Builds the help menu's pieces: the version line, the support mailto link and the command that
 * opens it, the program icon drawn at five sizes, and the About box that shows that icon.
 * supportMailUrl escapes the body's double quotes and percent-encodes every part before parsing
 * the link in strict mode. writeToSupport shows the address in a message only when the desktop
 * cannot open the link.
 */
#include "helpcommands.h"

#include "data/desktop.h"
#include "reportui/captionwidth.h"

#include <QGridLayout>
#include <QIcon>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>

#ifndef TABULON_SUPPORT_MAIL
// Without a configured address, supportAddress returns an empty string.
#define TABULON_SUPPORT_MAIL ""
#endif

namespace tabulon {

QString versionText(const QString &version)
{
    // An empty version gives an empty line rather than the bare word.
    if (version.isEmpty())
        return QString();
    return QStringLiteral("Версия") + QChar(0x00A0) + u' ' + version;
}

QString supportAddress() { return QStringLiteral(TABULON_SUPPORT_MAIL); }

QUrl supportMailUrl(const QString &statusText, const QString &address, const QString &version)
{
    QString body = statusText;
    // The backslash goes before each double quote before the encoding, so it is encoded too.
    body.replace(u'"', QStringLiteral("\\\""));
    const QString subject = QStringLiteral("Tabulon ") + version;
    // Only the unreserved characters stay as they are (RFC 3986); everything else, the
    // delimiters "&", "=", "?", "#" and "%" among them, becomes %XX of its UTF-8 bytes.
    QByteArray link = "mailto:" + QUrl::toPercentEncoding(address, "@") + "?subject="
        + QUrl::toPercentEncoding(subject) + "&body=" + QUrl::toPercentEncoding(body);
    // For example, a body a&b=c arrives as a%26b%3Dc; only the address keeps its @ unencoded.
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}

void writeToSupport(Desktop &desktop, const QString &statusText, const QString &address)
{
    // Returns when the desktop opened the link; otherwise the message gives the address to copy by
    // hand.
    if (desktop.openUrl(supportMailUrl(statusText, address)))
        return;
    desktop.message(Message{QStringLiteral("Почтовая программа не открылась. Напишите в техническую поддержку "
                                           "по адресу:\n\n%1").arg(address),
                            QStringLiteral("Тех.поддержка"), MessageButton::Ok, MessageButton::Ok, MessageIcon::Information, true});
}

QIcon applicationIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // Everything is drawn in 64 units and scaled per size: at 16 px one unit is a quarter
        // pixel, at 128 px two pixels.
        p.scale(size / 64.0, size / 64.0);
        // A calendar sheet with a gauge: the yearly schedule of instrument checks.
        QLinearGradient sheet(0, 8, 0, 60);
        sheet.setColorAt(0, QColor(250, 250, 250));
        sheet.setColorAt(1, QColor(222, 228, 238));
        p.setPen(QPen(QColor(40, 60, 110), 2.5));
        p.setBrush(sheet);
        p.drawRoundedRect(QRectF(6, 10, 52, 48), 5, 5);
        p.fillRect(QRectF(7.3, 11.3, 49.4, 11), QColor(190, 40, 40));
        p.setBrush(QColor(40, 60, 110));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(17, 4, 5, 12), 2, 2);
        p.drawRoundedRect(QRectF(42, 4, 5, 12), 2, 2);
        p.setPen(QPen(QColor(40, 60, 110), 3));
        p.setBrush(Qt::NoBrush);
        // Qt arc angles are in sixteenths of a degree: 0 to 180*16 draws the upper half of the
        // dial.
        p.drawArc(QRectF(16, 28, 32, 32), 0, 180 * 16);
        p.setPen(QPen(QColor(30, 130, 50), 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(32, 44), QPointF(42, 33));
        p.setBrush(QColor(40, 60, 110));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(32, 44), 3.5, 3.5);
        // Ends the painting before the pixmap is added to the icon.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

QMessageBox *makeAboutBox(QWidget *owner, const QString &version)
{
    const QString title = QStringLiteral("Графики");
    auto *box = new QMessageBox(owner);
    // The box deletes itself when closed, so the caller only shows it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("AboutBox"));
    box->setWindowTitle(QStringLiteral("О программе ") + title);
    box->setTextFormat(Qt::PlainText);
    box->setText(title);
    box->setInformativeText(version);
    box->setIconPixmap(applicationIcon().pixmap(64, 64));
    box->setStandardButtons(QMessageBox::Ok);
    // A message box is only as wide as its text: the caption would be cut.
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout()))
        grid->addItem(new QSpacerItem(report::widthForCaption(*box), 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    return box;
}

} // namespace tabulon
