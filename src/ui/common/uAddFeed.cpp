#include "ui/common/uAddFeed.h"

#include "engine/uSubscriptions.h"
#include "storage/uErrors.h"
#include "ui/common/dVelmora.h"
#include "ui/common/uUiLog.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

bool AskAndAddFeed(QWidget& parent, TdmVelmora& data) {
    QInputDialog dialog(&parent);
    dialog.setWindowTitle(QStringLiteral("Enter a new channel URL ..."));
    dialog.setLabelText(QStringLiteral("http://"));
    dialog.setTextValue(QString());
    if (auto* field = dialog.findChild<QLineEdit*>()) {
        field->setMaxLength(255);
        // Wide enough for a feed's address, and the dialog for its caption.
        field->setMinimumWidth(field->fontMetrics().horizontalAdvance(QLatin1Char('n')) * 64);
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QString url = dialog.textValue();
    cSubscription subscription;
    try {
        // The one way to subscribe: it checks for the address inside the
        // write transaction, so the same feed is never held twice.
        subscription = Subscribe(data.Database(), url);
    } catch (const EVelmoraError& error) {
        qCWarning(UiLog) << "channel not added:" << error.Message();
        QMessageBox::warning(&parent, QStringLiteral("Velmora"),
                             QStringLiteral("Can't add channel to database"));
        return false;
    }
    if (!subscription.Added) {
        QMessageBox::information(&parent, QStringLiteral("Velmora"),
                                 QStringLiteral("This channel is already in the database"));
        return false;
    }
    // Before the message, which waits for the user.
    emit data.ChannelsMayBeDue();
    QMessageBox::information(&parent, QStringLiteral("Velmora"),
                             QStringLiteral("Channel was successfully added to database"));
    return true;
}
